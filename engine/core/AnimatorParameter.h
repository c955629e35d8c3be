#pragma once
// A parameter of an animator named once in code: found again only when the animator's
// controller changes, so that a per-frame set costs no name search.
#include <cstddef>
#include <string_view>

namespace Engine {

class Animator;
class AnimatorController;

class AnimatorParameter {
public:
    constexpr explicit AnimatorParameter(std::string_view name) : _name(name) {}
    std::string_view Name() const { return _name; }
    /// The parameter's id in `animator`'s controller (AnimatorController::ParameterId), or -1.
    int Id(const Animator& animator);

private:
    std::string_view _name;
    const AnimatorController* _for = nullptr;
    size_t _count = 0;
    int _id = -1;
};

}  // namespace Engine
