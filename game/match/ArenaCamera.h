#pragma once
// The arena's camera placement. It never turns (the player steers relative to it); it only
// moves, easing towards one of two placements:
//   - the whole arena: the area's box (floor to wall tops) fitted into a part of the screen
//     clear of the touch stick and the match HUD; shown outside a fight and for the round's
//     introduction, until `pushInSeconds` before the fighters are let go;
//   - the fight: both fighters' boxes (with a margin, each led along its motion within the
//     arena, the view at least `minFightFrame` across and, when they stand wider apart, no
//     wider than they are) fitted into the fight part of the screen, then moved so that the
//     arena covers that part wherever it can (no empty band beside a wall).
// The field of view and a render-only tilt are set per screen shape (portrait looks flatter).
// Put it beside the arena's Camera. It reads the match and changes nothing in it.
//
// The easing is of what is framed (each fighter's box and heading) and of the weight of the
// fight placement over the whole arena: a few numbers kept every frame. The fit itself is
// worked out only when a view is taken (PrepareView), from that state alone, so a frame
// nobody draws costs next to nothing and a drawn frame shows the same view however many
// frames went by undrawn.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Camera.h"

namespace Engine {
class Collider;
class SceneObject;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Core {

class ArenaCamera : public Engine::Component, public Engine::ViewRig {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The world box to keep in view.
    Engine::Vec3 boundsMin{-12.5f, 0.0f, -12.5f};
    Engine::Vec3 boundsMax{12.5f, 2.0f, 12.5f};
    /// Screen parts as (left, bottom, right, top), 0..1 of the screen's width and height,
    /// for the whole arena.
    Engine::Vec4 landscapeArea{0.26f, 0.03f, 0.98f, 0.86f};
    Engine::Vec4 portraitArea{0.03f, 0.26f, 0.97f, 0.88f};
    /// Follow the fight (false: the whole arena always).
    bool followFight = true;
    /// The parts the fighters are fitted into during a fight.
    Engine::Vec4 landscapeFightArea{0.24f, 0.04f, 0.99f, 0.84f};
    Engine::Vec4 portraitFightArea{0.0f, 0.2f, 1.0f, 0.88f};
    /// World units kept clear around each fighter's box.
    float margin = 0.2f;
    /// The player's box is also framed where it will be this many seconds ahead.
    float leadSeconds = 0.2f;
    /// The smallest floor extent (x, z) a fight view spans: how close the camera comes.
    Engine::Vec2 minFightFrameLandscape{12.0f, 8.0f};
    Engine::Vec2 minFightFramePortrait{12.0f, 8.0f};
    /// Time constant of the easing, seconds of game time.
    float easeSeconds = 0.15f;
    /// The camera closes in on the fighters this long before an introduction ends.
    float pushInSeconds = 0.8f;
    /// Vertical field of view per screen shape, degrees (0 keeps the Camera's own).
    float landscapeFov = 0.0f;
    float portraitFov = 0.0f;
    /// Degrees the view is pitched beyond the node's own per screen shape (negative: nearer
    /// the horizon, fighters side by side look taller). Render only: the stick keeps the
    /// node's axes, so play is the same on every screen.
    float landscapeTilt = 0.0f;
    float portraitTilt = 0.0f;

    /// The placement for the whole arena on a screen of `size` pixels.
    bool WholeArenaEye(Engine::Vec2 size, Engine::Vec3& eye) const;
    /// The placement for the fight as it stands now (no easing) on a screen of `size`
    /// pixels; false outside a match.
    bool FightEye(Engine::Vec2 size, Engine::Vec3& eye) const;
    /// Whether the camera shows the fight now (rather than the whole arena).
    bool Following() const { return _following; }
    /// Moves to the wanted placement for the current screen at once (no easing).
    void Snap();
    /// Places the camera for the eased state of the last frame.
    void PrepareView() override;
    /// The whole-arena part of the screen for `size`.
    Engine::Vec4 AreaFor(Engine::Vec2 size) const;

    /// A fighter's world box: its capsule collider standing on its position (the shape that
    /// moves and is hit, whatever model is drawn over it). False when it has none.
    static bool FighterBox(const Engine::SceneObject& fighter, Engine::Vec3& min, Engine::Vec3& max);
    /// The same with the fighter's collider given (its first, or nullptr).
    static bool FighterBox(const Engine::SceneObject& fighter, const Engine::Collider* collider, Engine::Vec3& min,
                           Engine::Vec3& max);

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    /// What a fight view frames: both fighters' boxes and where each is heading.
    struct Framing {
        Engine::Vec3 lo[2], hi[2], ahead[2];
    };
    /// The framing of the match as it stands; false outside a match.
    bool FramingNow(Framing& out) const;
    /// Whether the match asks for the fight view now.
    bool WantsFight() const;
    /// The eye that fits `framing` into the fight part of a screen of `size`.
    bool FitFraming(Engine::Vec2 size, const Framing& framing, Engine::Vec3& eye) const;
    /// The field of view and the view's tilt for the screen's shape.
    void ApplyView(Engine::Vec2 size);
    /// Whether both fighters' boxes lie wholly on the screen seen from `eye`.
    bool FightersOnScreen(Engine::Vec2 size, Engine::Vec3 eye) const;
    /// Places the node for the eased state.
    void Place();
    /// The fighter's first collider, as GetComponent finds it, kept while the fighter's
    /// components stay as they are (the camera asks for both fighters' several times a frame).
    const Engine::Collider* ColliderOf(const Engine::SceneObject& fighter) const;
    struct KeptCollider {
        uint64_t object = 0;  // the fighter's id (0 for none), and its components' version
        uint64_t version = 0;
        const Engine::Collider* collider = nullptr;
    };
    mutable KeptCollider _kept[2];

    Engine::Camera* _camera = nullptr;
    bool _placed = false;
    Engine::Vec2 _placedFor{0.0f};  // the screen size it was last placed for
    bool _following = false;
    // The eased state: what is framed, and the fight placement's weight (0 the whole arena).
    Framing _framing{};
    bool _framed = false;
    float _fightWeight = 0.0f;
    bool _stale = true;  // the state moved since the node was last placed
};

}  // namespace Skirmora::Core
