// MeshRenderer's model side: which clips play for the animator's state, cross-fades, and
// where a model (or one hung on another's bone) is drawn.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Node.h"
#include "engine/render/MeshRenderer.h"

namespace Engine {

namespace {

// Chooses and samples animation clips for a mesh renderer, and works out where its model sits in
// the world. UpdatePose runs first: it compares the animator's state with the one it last
// followed, decides whether a new motion starts, has SampleMotion fill a scratch pose, cross-fades
// that into the kept pose and turns the result into node globals and joint matrices. ModelToWorld
// and NodeWorldPosition then read those globals, so they reflect the last UpdatePose, and an
// attached model depends on its parent's globals being filled too. MotionLength gives 0 when none
// of a motion's clips exist.
float MotionLength(const Model& model, const AnimatorController::Motion& motion) {
    float length = 0.0f;
    if (const Model::Clip* c = model.FindClip(motion.clip)) length = c->duration;
    for (const auto& b : motion.blend)
        if (const Model::Clip* c = model.FindClip(b.clip)) length = std::max(length, c->duration);
    return length;
}

}  // namespace

void MeshRenderer::SampleMotion(const AnimatorController::Motion& motion, float time, bool normalized, Model::Pose& out) {
    // Sampling writes just the channels a clip has, so the rest pose goes in first; otherwise
    // nodes the clip leaves alone would keep values from an earlier use of the buffer.
    model->RestPose(out);
    // Normalized time keeps blended clips in phase: 0.5 is 0.4 s into a 0.8 s clip and 0.6 s into
    // a 1.2 s one.
    auto clipTime = [&](const Model::Clip& c) { return normalized ? time * c.duration : time; };
    if (!motion.clip.empty()) {
        _playingName = motion.clip;
        if (const Model::Clip* c = model->FindClip(motion.clip)) model->Sample(*c, clipTime(*c), out);
        return;
    }
    // A blend over one parameter: the two clips on either side of its value, mixed by
    // where it sits between them. Over two: each clip weighs 1 at its point, falling to 0
    // one unit away, or the nearest clip alone when the value is away from all of them.
    Vec2 p(0.0f);
    for (size_t i = 0; i < motion.parameterIds.size() && i < 2; ++i)
        if (animator) p[static_cast<int>(i)] = animator->GetFloat(motion.parameterIds[i]);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) p = Vec2(0.0f);
    _weights.assign(motion.blend.size(), 0.0f);
    if (motion.parameterIds.size() == 1) {
        size_t below = motion.blend.size(), above = motion.blend.size();
        // With clips at 0, 2 and 5 and a value of 3, below is the clip at 2, above the one at 5
        // and t is 1/3, giving weights 0.67 and 0.33.
        for (size_t i = 0; i < motion.blend.size(); ++i) {
            const float at = motion.blend[i].at.x;
            if (at <= p.x && (below == motion.blend.size() || at > motion.blend[below].at.x)) below = i;
            if (at >= p.x && (above == motion.blend.size() || at < motion.blend[above].at.x)) above = i;
        }
        // Past either end one side is missing and takes the other's index; the span is then 0 and
        // the end clip plays alone.
        if (below == motion.blend.size()) below = above;
        if (above == motion.blend.size()) above = below;
        const float span = motion.blend[above].at.x - motion.blend[below].at.x;
        const float t = span > 1e-6f ? (p.x - motion.blend[below].at.x) / span : 0.0f;
        // Both lines add because below and above may be the same clip; assigning t = 0 second
        // would wipe out its full weight.
        _weights[below] += 1.0f - t;
        _weights[above] += t;
    } else {
        float total = 0.0f, best = 1e30f;
        size_t nearest = 0;
        for (size_t i = 0; i < motion.blend.size(); ++i) {
            const float d = glm::length(p - motion.blend[i].at);
            if (d < best) best = d, nearest = i;
            _weights[i] = std::max(0.0f, 1.0f - d);
            total += _weights[i];
        }
        if (total <= 0.0f) _weights[nearest] = 1.0f;
    }
    float total = 0.0f, heaviest = 0.0f;
    bool first = true;
    for (size_t i = 0; i < motion.blend.size(); ++i) {
        const float w = _weights[i];
        const Model::Clip* c = w > 0.0f ? model->FindClip(motion.blend[i].clip) : nullptr;
        if (!c) continue;
        if (w > heaviest) heaviest = w, _playingName = motion.blend[i].clip;
        total += w;
        if (first) {
            model->Sample(*c, clipTime(*c), out);
            first = false;
        } else {
            model->RestPose(_blendScratch);
            model->Sample(*c, clipTime(*c), _blendScratch);
            // Dividing by the running total keeps the proportions: weights 0.5, 0.3 and 0.2 blend
            // by 0.375 and then 0.2. Clips the model lacks never enter the total.
            Model::Blend(out, _blendScratch, w / total);
        }
    }
}

void MeshRenderer::UpdatePose(float dt) {
    if (!model) {
        _globals.clear();
        _jointMatrices.clear();
        return;
    }
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    // The kept poses are sized for the old model's nodes, so a new model starts over from its own
    // rest pose.
    if (_posedModel != model) {
        _posedModel = model;
        model->RestPose(_pose);
        _from = _pose;
        _state = nullptr;
        _motion = nullptr;
        _fade = 1.0f;
    }
    const AnimatorController::State* state = animator && animator->Controller() ? animator->CurrentState() : nullptr;
    const float normalized = animator ? animator->NormalizedTime() : 0.0f;
    // Entering the same state again (another shot) starts its motion again.
    const bool reentered = state && state == _state && normalized + 1e-4f < _lastNormalized;
    _lastNormalized = normalized;
    _ownTime += dt;
    if (state != _state || reentered) {
        // A one-shot that must finish keeps playing while the animator only loops.
        const bool hold = !reentered && _motion && _motion->finish && state && state->loop &&
                          _ownTime < MotionLength(*model, *_motion);
        // While held, _state stays on the old state, so the comparison above succeeds again next
        // update and the switch happens once the one-shot has run its length.
        if (!hold) {
            const AnimatorController::Motion* next = state && !state->motion.Empty() ? &state->motion : nullptr;
            _from = _pose;
            _fadeLength = next ? next->fade : 0.12f;
            _fade = _fadeLength > 0.0f && (_motion || next) ? 0.0f : 1.0f;
            _state = state;
            _motion = next;
            _stateLoops = state && state->loop;
            _ownTime = 0.0f;
        }
    }
    _playingName.clear();
    if (_motion) {
        const bool own = _motion->finish || _state != state;
        float t = _ownTime;
        if (!own) {
            t = normalized + _motion->offset;
            // A looping 1.75 with offset 0.5 wraps from 2.25 to 0.25; a state that doesn't loop
            // stops at its end.
            t = _stateLoops ? t - std::floor(t) : std::clamp(t, 0.0f, 1.0f);
        }
        SampleMotion(*_motion, t, !own, _scratch);
    } else {
        model->RestPose(_scratch);
    }
    if (_fade < 1.0f) {
        _fade = _fadeLength > 0.0f ? std::min(1.0f, _fade + dt / _fadeLength) : 1.0f;
        // Each blend restarts from the frozen _from pose, so _fade is the whole progress and not a
        // step: 0.03 s into a 0.12 s fade gives 0.25.
        _pose = _from;
        Model::Blend(_pose, _scratch, _fade);
    } else {
        std::swap(_pose, _scratch);
    }
    model->Globals(_pose, _globals);
    if (model->IsSkinned()) model->JointMatrices(_globals, _jointMatrices);
}

glm::mat4 MeshRenderer::ModelToWorld() const {
    // A chain of attachments is followed a few links deep (a loop in the scene data ends
    // at its own node rather than recursing for ever).
    const MeshRenderer* chain[8];
    int n = 0;
    for (const MeshRenderer* r = this; r && n < 8; r = r->attachTo) {
        chain[n++] = r;
        if (!r->attachTo || !r->attachTo->model || r->attachTo == r) break;
    }
    glm::mat4 world = chain[n - 1]->GetNode().LocalToWorld();
    // Walks from the far end of the chain back to this renderer, so each parent's world matrix is
    // ready before its child needs it.
    for (int i = n - 2; i >= 0; --i) {
        const MeshRenderer& r = *chain[i];
        const int bone = r.attachTo->model->FindNode(r.bone);
        const auto& globals = r.attachTo->NodeGlobals();
        // An unknown bone, or a parent not posed yet, falls back to the renderer's own place in
        // the scene.
        if (bone < 0 || static_cast<size_t>(bone) >= globals.size()) {
            world = r.GetNode().LocalToWorld();
            continue;
        }
        const Node& node = r.GetNode();
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), node.LocalPosition()) * glm::mat4_cast(node.LocalRotation()) *
                                glm::scale(glm::mat4(1.0f), node.LocalScale());
        world = world * globals[static_cast<size_t>(bone)] * local;
    }
    return world;
}

bool MeshRenderer::NodeWorldPosition(const std::string& name, Vec3& out) const {
    if (!model) return false;
    const int node = model->FindNode(name);
    if (node < 0 || static_cast<size_t>(node) >= _globals.size()) return false;
    out = Vec3(ModelToWorld() * _globals[static_cast<size_t>(node)] * Vec4(0, 0, 0, 1));
    return true;
}

}  // namespace Engine
