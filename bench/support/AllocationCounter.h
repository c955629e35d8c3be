#pragma once
// Counts every heap allocation of the benchmark process (global operator new replaced in
// AllocationCounter.cpp), so that benchmarks can report allocations per call or frame.

/// Heap allocations so far in this process.
long long AllocationCount();

/// While on, each allocation writes "allocation N bytes" and the call stack's addresses to
/// stderr (backtrace_symbols_fd; resolve them with addr2line), to find who allocates.
void SetAllocationTrace(bool on);
