#include "engine/core/Sequence.h"

#include <new>

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {
// Waits compare against accumulated frame times; allow for float rounding so that
// 120 frames of 1/60 s count as 2 s.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("timed sequence threw: ") + e.what());
    } catch (...) {
        Log::Error("timed sequence threw an unknown exception");
    }
    std::abort();
}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        if (_handle) _handle.destroy();
        _handle = std::exchange(other._handle, {});
    }
    return *this;
}

Sequence::~Sequence() {
    if (_handle) _handle.destroy();
}

bool Sequence::ChildAwaiter::await_suspend(Handle parent) {
    // The child runs in its parent's scheduler, whichever scheduler resumed the caller.
    SequenceScheduler* s = parent.promise().scheduler;
    if (!s || !child) return false;
    const uint64_t parentId = s->RunningId();
    const int parentIndex = s->IndexOf(parentId);
    Component* owner = parentIndex >= 0 ? s->_entries[parentIndex].owner : nullptr;
    childId = s->StartEntry(owner, child, parentId);
    child = {};
    if (!s->IsRunning(SequenceHandle{childId})) return false;  // ended at once
    parent.promise().wait = SequenceWait{SequenceWait::Kind::Sequence, 0.0, 0, childId};
    return true;
}

void WaitSeconds::await_suspend(Sequence::Handle h) const {
    h.promise().wait = SequenceWait{SequenceWait::Kind::GameTime, Time::GameTime() + seconds,
                                    Time::FrameCount(), 0};
}

void WaitRealSeconds::await_suspend(Sequence::Handle h) const {
    h.promise().wait = SequenceWait{SequenceWait::Kind::RealTime, Time::UnscaledTime() + seconds,
                                    Time::FrameCount(), 0};
}

void NextFrame::await_suspend(Sequence::Handle h) const {
    h.promise().wait = SequenceWait{SequenceWait::Kind::Frame, 0.0, Time::FrameCount(), 0};
}

bool WaitSequence::await_suspend(Sequence::Handle h) const {
    const SequenceScheduler* s = h.promise().scheduler;
    if (!s || !s->IsRunning(handle)) return false;
    h.promise().wait = SequenceWait{SequenceWait::Kind::Sequence, 0.0, 0, handle.id};
    return true;
}

SequenceScheduler::~SequenceScheduler() {
    for (auto& e : _entries)
        if (!e.dead && e.handle) e.handle.destroy();
}

namespace {

// Frames are rounded up to 64 bytes; up to 4 KB each size keeps a free list. Sanitizer
// builds allocate every frame afresh, so that a use after its end is still caught.
constexpr std::size_t kFrameGrain = 64;
constexpr std::size_t kPooledClasses = 64;
// GCC says AddressSanitizer with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKIRMORA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(SKIRMORA_ADDRESS_SANITIZER)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif

struct FreeFrame {
    FreeFrame* next;
};

FreeFrame*& FreeList(std::size_t sizeClass) {
    thread_local FreeFrame* lists[kPooledClasses] = {};
    return lists[sizeClass];
}

std::size_t SizeClass(std::size_t size) { return (size + kFrameGrain - 1) / kFrameGrain; }

// Frames of the common sizes made once per thread, before any sequence runs: the first time a
// fight has more of one size running at once than ever before takes a kept one.
void StockFrames() {
    constexpr std::size_t kStockedClasses = 16;  // up to 1 KB; the small ones most
    thread_local bool stocked = false;
    if (!kPoolFrames || stocked) return;
    stocked = true;
    for (std::size_t c = 1; c <= kStockedClasses; ++c)
        for (int i = 0, n = c <= 4 ? 96 : 16; i < n; ++i) {
            FreeFrame*& list = FreeList(c);
            list = ::new (::operator new(c * kFrameGrain)) FreeFrame{list};
        }
}

}  // namespace

SequenceScheduler::SequenceScheduler() {
    StockFrames();
    _entries.reserve(256);
    _runningStack.reserve(32);
}

void* Sequence::promise_type::operator new(std::size_t size) {
    const std::size_t c = SizeClass(size);
    if (!kPoolFrames || c >= kPooledClasses) return ::operator new(size);
    FreeFrame*& list = FreeList(c);
    if (FreeFrame* f = list) {
        list = f->next;
        return f;
    }
    return ::operator new(c * kFrameGrain);
}

void Sequence::promise_type::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = SizeClass(size);
    if (!kPoolFrames || c >= kPooledClasses) {
        ::operator delete(frame);
        return;
    }
    FreeFrame*& list = FreeList(c);
    list = ::new (frame) FreeFrame{list};
}

SequenceHandle SequenceScheduler::Start(Component* owner, Sequence sequence) {
    if (!sequence.Valid()) return {};
    return SequenceHandle{StartEntry(owner, sequence.Release(), 0)};
}

uint64_t SequenceScheduler::StartEntry(Component* owner, Sequence::Handle h, uint64_t parent) {
    const uint64_t id = _nextId++;
    h.promise().scheduler = this;
    _entries.push_back(Entry{id, h, owner, parent, false, false});
    Resume(_entries.size() - 1);
    return id;
}

void SequenceScheduler::Resume(size_t index) {
    const uint64_t id = _entries[index].id;
    Sequence::Handle h = _entries[index].handle;
    h.promise().wait = SequenceWait{};
    const uint64_t previousRunning = _running;
    _running = id;
    _runningStack.push_back(id);
    ++_depth;
    h.resume();
    --_depth;
    _runningStack.pop_back();
    _running = previousRunning;
    // The vector may have grown while the sequence ran (nothing is compacted meanwhile): find
    // the entry again, where it was unless it moved.
    const int i = index < _entries.size() && _entries[index].id == id ? static_cast<int>(index) : IndexOf(id);
    if (i < 0) return;
    Entry& e = _entries[i];
    if (!e.dead && (h.done() || e.stopRequested)) {
        const bool finished = h.done();
        Kill(i);
        // Whoever awaits this one goes on in this frame, not one later.
        if (finished) ResumeWaitersOf(id);
    }
    Compact();
}

void SequenceScheduler::ResumeWaitersOf(uint64_t id) {
    ++_depth;  // no compaction while walking by index
    for (size_t j = 0; j < _entries.size(); ++j) {
        const Entry& w = _entries[j];
        if (w.dead || w.stopRequested) continue;
        const SequenceWait& wait = w.handle.promise().wait;
        if (wait.kind != SequenceWait::Kind::Sequence || wait.sequence != id) continue;
        if (std::find(_runningStack.begin(), _runningStack.end(), w.id) != _runningStack.end()) continue;
        Resume(j);
    }
    --_depth;
}

void SequenceScheduler::Kill(size_t index) {
    Entry& e = _entries[index];
    if (e.dead) return;
    const uint64_t id = e.id;
    // A sequence whose resume has not returned yet (it is running, or starting a child)
    // cannot be destroyed now: it ends when control comes back to the scheduler.
    if (std::find(_runningStack.begin(), _runningStack.end(), id) != _runningStack.end()) {
        e.stopRequested = true;
        return;
    }
    e.dead = true;
    Sequence::Handle h = e.handle;
    e.handle = {};
    _needsCompact = true;
    // Children started with `co_await` belong to this one.
    for (size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].parent == id && !_entries[i].dead) Kill(i);
    if (h) h.destroy();
}

void SequenceScheduler::Stop(SequenceHandle handle) {
    const int i = IndexOf(handle.id);
    if (i >= 0) Kill(i);
    Compact();
}

void SequenceScheduler::StopAll(const Component* owner) {
    for (size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].owner == owner && !_entries[i].dead) Kill(i);
    Compact();
}

bool SequenceScheduler::IsRunning(SequenceHandle handle) const {
    const int i = IndexOf(handle.id);
    return i >= 0 && !_entries[i].dead && !_entries[i].stopRequested;
}

int SequenceScheduler::IndexOf(uint64_t id) const {
    if (id == 0) return -1;
    // Entries stay sorted by id: binary search.
    auto it = std::lower_bound(_entries.begin(), _entries.end(), id,
                               [](const Entry& e, uint64_t v) { return e.id < v; });
    if (it == _entries.end() || it->id != id) return -1;
    return static_cast<int>(it - _entries.begin());
}

SequenceScheduler::Clock SequenceScheduler::Clock::Now() {
    return Clock{Time::FrameCount(), Time::GameTime(), Time::UnscaledTime()};
}

bool SequenceScheduler::Ready(const Entry& e, const Clock& now) const {
    const SequenceWait& w = e.handle.promise().wait;
    switch (w.kind) {
        case SequenceWait::Kind::None: return true;
        case SequenceWait::Kind::GameTime: return now.frames > w.frame && now.gameTime + kTimeEpsilon >= w.until;
        case SequenceWait::Kind::RealTime: return now.frames > w.frame && now.unscaledTime + kTimeEpsilon >= w.until;
        case SequenceWait::Kind::Frame: return now.frames > w.frame;
        case SequenceWait::Kind::Sequence: return !IsRunning(SequenceHandle{w.sequence});
    }
    return true;
}

void SequenceScheduler::Tick() {
    ++_depth;
    const size_t count = _entries.size();
    // The clock read once, and again after any sequence ran.
    Clock now = Clock::Now();
    for (size_t i = 0; i < count; ++i) {
        const Entry& e = _entries[i];
        if (e.dead || e.stopRequested || !Ready(e, now)) continue;
        Resume(i);
        now = Clock::Now();
    }
    --_depth;
    Compact();
}

void SequenceScheduler::Compact() {
    if (_depth > 0 || !_needsCompact) return;
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [](const Entry& e) { return e.dead; }),
                   _entries.end());
    _needsCompact = false;
}

size_t SequenceScheduler::Count() const {
    size_t n = 0;
    for (const auto& e : _entries)
        if (!e.dead) ++n;
    return n;
}

}  // namespace Engine
