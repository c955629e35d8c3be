#pragma once
// Multicast event: subscribers are called synchronously in subscription order.
// Subscribing or unsubscribing from inside a handler is safe: a handler added while the
// event is being raised is first called by the next raise; one removed is not called again.
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace Engine {

/// Handle of one subscription; 0 is "none".
using SubscriptionId = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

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

    void Compact() {
        if (_raising > 0 || _removedCount == 0) return;
        std::deque<Entry> kept;
        for (auto& e : _entries)
            if (!e.removed) kept.push_back(std::move(e));
        _entries.swap(kept);
        _removedCount = 0;
    }

    std::deque<Entry> _entries;
    SubscriptionId _lastId = 0;
    size_t _removedCount = 0;
    int _raising = 0;
};

}  // namespace Engine
