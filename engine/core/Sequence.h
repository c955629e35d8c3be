#pragma once
// Timed sequences: C++20 coroutines that a component owns and the frame loop resumes.
//
//   Engine::Sequence Intro() {
//       panel->SetActive(true);
//       co_await Engine::WaitSeconds(2);      // game time: frozen while the time scale is 0
//       co_await Engine::WaitRealSeconds(1);  // real time
//       co_await Engine::NextFrame();
//       co_await FadeOut();                   // another sequence, run to its end
//       panel->SetActive(false);
//   }
//   StartSequence(Intro());
//
// A started sequence runs at once up to its first wait. Stopping it (or deactivating its
// component's object) destroys the coroutine with its locals.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Engine {

class Component;
class Sequence;
class SequenceScheduler;

/// Identifies a started sequence; 0 is "none". Stays valid (and inert) after it ends.
struct SequenceHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const SequenceHandle&) const = default;
};

struct SequenceWait {
    enum class Kind : uint8_t { None, GameTime, RealTime, Frame, Sequence };
    Kind kind = Kind::None;
    double until = 0.0;    // GameTime, RealTime: resume at or after this time
    uint64_t frame = 0;    // Frame: resume in a later frame than this
    uint64_t sequence = 0; // Sequence: resume once this one has ended
};

class Sequence {
public:
    struct promise_type {
        SequenceWait wait;
        // The scheduler running this sequence (set as it starts): the awaitables start
        // children and look up other sequences there.
        SequenceScheduler* scheduler = nullptr;
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception();
        // Coroutine frames come from per-size free lists: a sequence started every few
        // frames (a trap, a blink) allocates only the first time.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : _handle(h) {}
    Sequence(Sequence&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Sequence& operator=(Sequence&& other) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    /// Gives up ownership of the coroutine (the scheduler takes it).
    Handle Release() { return std::exchange(_handle, {}); }
    bool Valid() const { return static_cast<bool>(_handle); }

    /// `co_await Child()` starts the child under the same component and waits for its end.
    struct ChildAwaiter {
        Handle child;
        uint64_t childId = 0;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release()}; }

private:
    Handle _handle;
};

/// Waits this many seconds of game time (at least until the next frame).
struct WaitSeconds {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

/// Waits this many seconds of real time, which runs on while the time scale is 0.
struct WaitRealSeconds {
    explicit WaitRealSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

/// Waits until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

/// Waits until a started sequence has ended (at once if it already has).
struct WaitSequence {
    explicit WaitSequence(SequenceHandle h) : handle(h) {}
    SequenceHandle handle;
    bool await_ready() const noexcept { return false; }
    /// Goes on at once (no suspension) when the sequence waited for is not running.
    bool await_suspend(Sequence::Handle h) const;
    void await_resume() const noexcept {}
};

/// Runs the sequences of one world. Owned by World; game code uses Component's calls.
class SequenceScheduler {
public:
    SequenceScheduler();
    ~SequenceScheduler();
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    SequenceHandle Start(Component* owner, Sequence sequence);
    void Stop(SequenceHandle handle);
    void StopAll(const Component* owner);
    bool IsRunning(SequenceHandle handle) const;
    /// Resumes every sequence whose wait is over; each at most once per call.
    void Tick();
    size_t Count() const;

    /// The id of this scheduler's sequence whose resume has not returned yet (the innermost).
    uint64_t RunningId() const { return _running; }

private:
    struct Entry {
        uint64_t id;
        Sequence::Handle handle;
        Component* owner;
        uint64_t parent;  // started by `co_await` from this sequence, or 0
        bool dead;
        bool stopRequested;
    };
    friend struct Sequence::ChildAwaiter;

    uint64_t StartEntry(Component* owner, Sequence::Handle h, uint64_t parent);
    void Resume(size_t index);
    void ResumeWaitersOf(uint64_t id);
    void Kill(size_t index);
    int IndexOf(uint64_t id) const;
    struct Clock {
        uint64_t frames;
        double gameTime;
        double unscaledTime;
        static Clock Now();
    };
    bool Ready(const Entry& e, const Clock& now) const;
    void Compact();

    std::vector<Entry> _entries;
    std::vector<uint64_t> _runningStack;
    uint64_t _nextId = 1;
    uint64_t _running = 0;
    int _depth = 0;
    bool _needsCompact = false;
};

}  // namespace Engine
