#pragma once
// Counts every heap allocation of the benchmark process (global operator new replaced in
// AllocationCounter.cpp), so that benchmarks can report allocations per call or frame.

/// Heap allocations so far in this process.
long long AllocationCount();
