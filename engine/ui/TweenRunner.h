#pragma once
// The running tweens of one UI system (see Tween.h for the API that starts them).
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/Tween.h"

namespace Engine {

class TweenRunner {
public:
    struct Entry {
        uint64_t id = 0;
        const void* target = nullptr;
        SceneObject* owner = nullptr;
        float duration = 0.0f;
        float delay = 0.0f;
        float elapsed = 0.0f;
        Ease ease = Tween::kDefaultEase;
        bool started = false;
        bool done = false;
        /// Records the start value when the delay has passed.
        std::function<void()> begin;
        /// Sets the target at the eased fraction.
        std::function<void(float)> apply;
        std::function<void()> onComplete;
    };

    uint64_t Add(Entry entry);
    Entry* Find(uint64_t id);
    /// Advances every tween by `dt` game seconds; completion actions run as tweens end.
    void Step(float dt);
    int Stop(const void* target, bool complete);
    void Stop(uint64_t id);
    int Count(const void* target) const;
    void DropOwner(const SceneObject& owner);
    size_t Size() const { return _entries.size(); }

private:
    void Finish(Entry& e);
    std::vector<Entry> _entries;
    uint64_t _nextId = 1;
};

}  // namespace Engine
