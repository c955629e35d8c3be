#pragma once
// Multicast event: subscribers are called synchronously in subscription order.
// Subscribing or unsubscribing from inside a handler is safe: a handler added while the
// event is being raised is first called by the next raise; one removed is not called again.
//
// A component that follows another's event keeps a Subscription, which removes its handler
// when reset or destroyed (and does nothing once the event itself is gone):
//
//   _healthSubscription = health->ONHealthChanged.Connect(this, &HealthBar::OnHealthChanged);
//   ...
//   _healthSubscription.Reset();  // or let the field's destruction do it
//
// Subscribe returns a bare id for handlers that live as long as the event does.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace Engine {

/// Handle of one subscription; 0 is "none".
using SubscriptionId = uint64_t;

namespace detail {
/// Lets a Subscription reach its event while the event lives; owned by the event.
struct EventAnchor {
    void* event;
    void (*remove)(void* event, SubscriptionId id);
};
}  // namespace detail

/// Owns one handler on one event: move-only, unsubscribes when reset, reassigned or destroyed.
class Subscription {
public:
    Subscription() = default;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept
        : _anchor(std::move(other._anchor)), _id(std::exchange(other._id, 0)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            Reset();
            _anchor = std::move(other._anchor);
            _id = std::exchange(other._id, 0);
        }
        return *this;
    }
    ~Subscription() { Reset(); }

    /// Removes the handler if the event still exists; safe to call repeatedly.
    void Reset() {
        if (auto anchor = _anchor.lock()) anchor->remove(anchor->event, _id);
        _anchor.reset();
        _id = 0;
    }

    /// True while the handler is subscribed to a living event.
    bool Active() const { return _id != 0 && !_anchor.expired(); }

private:
    template <class... Args>
    friend class Event;
    Subscription(std::weak_ptr<detail::EventAnchor> anchor, SubscriptionId id) : _anchor(std::move(anchor)), _id(id) {}

    std::weak_ptr<detail::EventAnchor> _anchor;
    SubscriptionId _id = 0;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // A copy takes the handlers but not the Subscriptions, which stay with the original;
    // a move takes both.
    Event(const Event& other) : _entries(other._entries), _lastId(other._lastId), _removedCount(other._removedCount) {}
    Event(Event&& other) noexcept
        : _entries(std::move(other._entries)),
          _anchor(std::move(other._anchor)),
          _lastId(other._lastId),
          _removedCount(std::exchange(other._removedCount, 0)) {
        if (_anchor) _anchor->event = this;
    }
    Event& operator=(const Event& other) {
        if (this != &other) {
            _entries = other._entries;
            _anchor.reset();
            _lastId = other._lastId;
            _removedCount = other._removedCount;
        }
        return *this;
    }
    Event& operator=(Event&& other) noexcept {
        if (this != &other) {
            _entries = std::move(other._entries);
            _anchor = std::move(other._anchor);
            if (_anchor) _anchor->event = this;
            _lastId = other._lastId;
            _removedCount = std::exchange(other._removedCount, 0);
        }
        return *this;
    }

    SubscriptionId Subscribe(Handler handler) {
        const SubscriptionId id = ++_lastId;
        _entries.push_back(Entry{id, std::move(handler), false});
        return id;
    }

    /// Subscribes a member function of `target`.
    template <class T>
    SubscriptionId Subscribe(T* target, void (T::*method)(Args...)) {
        return Subscribe([target, method](Args... args) { (target->*method)(args...); });
    }

    /// Subscribes a handler owned by the returned Subscription.
    [[nodiscard]] Subscription Connect(Handler handler) {
        const SubscriptionId id = Subscribe(std::move(handler));
        if (!_anchor) _anchor = std::make_shared<detail::EventAnchor>(detail::EventAnchor{this, &RemoveFrom});
        return Subscription(_anchor, id);
    }

    /// Subscribes a member function of `target`, owned by the returned Subscription.
    template <class T>
    [[nodiscard]] Subscription Connect(T* target, void (T::*method)(Args...)) {
        return Connect([target, method](Args... args) { (target->*method)(args...); });
    }

    /// Removes one subscription; unknown or 0 ids are ignored.
    void Unsubscribe(SubscriptionId id) {
        if (id == 0) return;
        for (auto& e : _entries) {
            if (e.id == id && !e.removed) {
                e.removed = true;
                _removedCount++;
                break;
            }
        }
        Compact();
    }

    void Raise(Args... args) {
        ++_raising;
        // Entries live in a deque, so push_back from a handler leaves earlier ones in place.
        const size_t count = _entries.size();
        for (size_t i = 0; i < count; ++i) {
            if (_entries[i].removed) continue;
            _entries[i].handler(args...);
        }
        --_raising;
        Compact();
    }

    /// Live subscriptions.
    size_t Count() const { return _entries.size() - _removedCount; }

    void Clear() {
        for (auto& e : _entries) e.removed = true;
        _removedCount = _entries.size();
        Compact();
    }

private:
    struct Entry {
        SubscriptionId id;
        Handler handler;
        bool removed;
    };

    static void RemoveFrom(void* event, SubscriptionId id) { static_cast<Event*>(event)->Unsubscribe(id); }

    void Compact() {
        if (_raising > 0 || _removedCount == 0) return;
        std::deque<Entry> kept;
        for (auto& e : _entries)
            if (!e.removed) kept.push_back(std::move(e));
        _entries.swap(kept);
        _removedCount = 0;
    }

    std::deque<Entry> _entries;
    // Made on the first Connect; its destruction with the event turns outstanding
    // Subscriptions into no-ops.
    std::shared_ptr<detail::EventAnchor> _anchor;
    SubscriptionId _lastId = 0;
    size_t _removedCount = 0;
    int _raising = 0;
};

}  // namespace Engine
