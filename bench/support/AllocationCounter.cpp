// Counts every heap allocation of the process, so that benchmarks can report allocations per
// frame. Kept in its own file so that no call site sees the replaced functions inline.
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
// Initialised at compile time, so allocations made by static constructors in other files are
// counted too.
std::atomic<long long> gAllocations{0};
std::atomic<bool> gTrace{false};
// Set while this thread is inside Trace: an allocation made by the tracing itself is counted but
// not traced, which would recurse without end.
thread_local bool tTracing = false;

// Formats into a stack buffer and writes straight to the descriptor, since a stream or string
// could allocate.
void Trace(std::size_t size) {
    if (!gTrace.load(std::memory_order_relaxed) || tTracing) return;
    tTracing = true;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "allocation %zu bytes\n", size);
    if (n > 0) (void)!write(2, line, static_cast<size_t>(n));
    void* frames[24];
    backtrace_symbols_fd(frames, backtrace(frames, 24), 2);
    tTracing = false;
}

void* Allocate(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace(size);
    // malloc(0) may return null, which would look like a failure here; operator new owes a valid
    // pointer even for size 0.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace(size);
    const std::size_t a = static_cast<std::size_t>(align);
    // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 20 bytes at 16
    // become 32, and 0 becomes 16.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a + (size == 0 ? a : 0))) return p;
    throw std::bad_alloc();
}
}  // namespace

#include "bench/support/AllocationCounter.h"

long long AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

void SetAllocationTrace(bool on) {
    if (on) {
        // The first backtrace loads the unwinder, which allocates: do it before tracing.
        void* frames[2];
        backtrace(frames, 2);
    }
    gTrace.store(on, std::memory_order_relaxed);
}

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
// Memory from malloc and from aligned_alloc both goes back through free, so all forms of delete
// are alike.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
