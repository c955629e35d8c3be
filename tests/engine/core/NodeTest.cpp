/*
 * Checks the node tree: local and world places must agree through every setter and change of
 * parent, and sibling order and active state must follow the tree. Each test builds objects in the
 * fixture's world, changes them through their nodes and reads the results back. Hand-worked poses
 * are compared with a tolerance. Two random sweeps instead rebuild the matrix with glm from the
 * node's own local values and compare bytes, so a stale or differently rounded matrix fails.
 */
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneManager.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

class NodeTest : public TestSupport::TestWorld {};

float Gap(Vec3 a, Vec3 b) { return glm::distance(a, b); }
// Sums the angles, in degrees, between the two forwards and the two ups. Forward alone would miss
// a roll, and comparing components would tell q from -q, which turn alike.
float Turn(Quat a, Quat b) { return Angle(a * WorldForward, b * WorldForward) + Angle(a * WorldUp, b * WorldUp); }

TEST_F(NodeTest, NestedTransformsCompose) {
    auto& a = Make("A");
    auto& b = Make("B", &a.GetNode());
    auto& c = Make("C", &b.GetNode());
    a.GetNode().SetLocalPosition({1, 0, 0});
    a.GetNode().SetLocalRotation(AngleAxis(90, WorldUp));
    a.GetNode().SetLocalScale(Vec3{2.0f});
    b.GetNode().SetLocalPosition({0, 0, 1});
    b.GetNode().SetLocalRotation(AngleAxis(90, WorldUp));
    b.GetNode().SetLocalScale({3, 1, 1});
    // C's offset of 1 grows by 3 and then 2 to 6, and points along -x, so from B's x of 3 it ends
    // at 3 - 6 = -3.
    c.GetNode().SetLocalPosition({1, 0, 0});

    // A faces +x with scale 2: B, one ahead, sits 2 along +x.
    EXPECT_LT(Gap(b.GetNode().Position(), {3, 0, 0}), 1e-5f);
    // The two yaws of 90° add up to 180°, turning forward to -z.
    EXPECT_LT(Gap(b.GetNode().Forward(), {0, 0, -1}), 1e-5f);
    EXPECT_LT(Gap(b.GetNode().LossyScale(), {6, 2, 2}), 1e-5f);
    // C: one along B's x (scaled 3, then 2), B's right is -x in the world.
    EXPECT_LT(Gap(c.GetNode().Position(), {-3, 0, 0}), 1e-4f);
    EXPECT_LT(Turn(c.GetNode().Rotation(), AngleAxis(180, WorldUp)), 1e-2f);

    const Vec3 p{0.5f, 2.0f, -1.0f};
    EXPECT_LT(Gap(c.GetNode().InverseTransformPoint(c.GetNode().TransformPoint(p)), p), 1e-4f);
    // Directions turn but do not scale: despite A's scale of 2 the result equals the unit forward.
    EXPECT_LT(Gap(b.GetNode().TransformDirection(WorldForward), b.GetNode().Forward()), 1e-5f);
    EXPECT_LT(Gap(b.GetNode().InverseTransformDirection(b.GetNode().Right()), WorldRight), 1e-5f);
}

// A node's matrix equals glm's translate · rotate · scale bit for bit (a guard for any cheaper
// form of it): signed zeros in the place, the scale and the rotation's matrix (turns about one
// axis), negative scales, random placements, and non-finite ones.
TEST_F(NodeTest, LocalMatrixGivesTheComposedFormsBits) {
    auto& a = Make("A");
    Node& n = a.GetNode();
    std::mt19937 rng(22);
    std::uniform_real_distribution<float> u(-4.0f, 4.0f);
    std::uniform_int_distribution<int> pick(0, 7);
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, -1e-30f, 1e30f, 0.5f};
    // Three picks in eight take a special value, so signed zeros and extremes often meet ordinary
    // numbers in one matrix.
    const auto value = [&] { return pick(rng) < 3 ? specials[pick(rng)] : u(rng); };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 60000; ++i) {
        const Vec3 p{value(), value(), value()};
        const Vec3 s{value(), value(), value()};
        Quat q;
        // Kinds of rotation by i % 4: a yaw, a turn about right or forward (i % 8 of 1 or 5), a
        // raw quaternion of any length, and a random unit one. The single-axis turns put zeros
        // into the rotation matrix, where a shortcut could get a sign wrong.
        switch (i % 4) {
            case 0: q = AngleAxis(u(rng) * 90.0f, WorldUp); break;
            case 1: q = AngleAxis(u(rng) * 90.0f, i % 8 == 1 ? WorldRight : WorldForward); break;
            case 2: q = Quat(value(), value(), value(), value()); break;
            default: q = glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng))); break;
        }
        n.SetLocalPosition(i % 1000 == 7 ? Vec3{inf, 0.0f, -0.0f} : p);
        n.SetLocalScale(i % 1000 == 9 ? Vec3{nan, 1.0f, 1.0f} : s);
        n.SetLocalRotation(q);
        // Built from the getters rather than p, q and s, so the matrix is held to what the node
        // stores.
        glm::mat4 expected = glm::translate(glm::mat4(1.0f), n.LocalPosition());
        expected *= glm::mat4_cast(n.LocalRotation());
        expected = glm::scale(expected, n.LocalScale());
        // The node has no parent, so its world matrix is its local one.
        const glm::mat4 m = n.LocalToWorld();
        // Comparing bytes also works for the NaN rounds, where == would fail even on identical
        // matrices.
        ASSERT_EQ(std::memcmp(&m, &expected, sizeof m), 0) << i;
    }
}

// A node keeps its local matrix while only its parent moves: whatever sets its own place
// (local or world setters, a re-parenting that keeps the world place) makes it anew.
TEST_F(NodeTest, AKeptLocalMatrixFollowsEverySetter) {
    auto& p1 = Make("P1");
    auto& p2 = Make("P2");
    auto& child = world->CreateObject("Child", &p1.GetNode());
    Node& n = child.GetNode();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-4.0f, 4.0f);
    std::uniform_int_distribution<int> what(0, 8);
    // Works the matrix out afresh from the current local values; a kept one that missed a setter
    // will differ from it.
    const auto composed = [](const Node& node) {
        glm::mat4 m = glm::translate(glm::mat4(1.0f), node.LocalPosition());
        m *= glm::mat4_cast(node.LocalRotation());
        return glm::scale(m, node.LocalScale());
    };
    for (int i = 0; i < 4000; ++i) {
        const Vec3 v{u(rng), u(rng), u(rng)};
        const Quat q = glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng)));
        // Looked up in every step because the last case of the switch changes the parent.
        Node& parent = *n.Parent();
        switch (what(rng)) {
            case 0: parent.SetLocalPosition(v); break;  // only the parent moves
            case 1: parent.SetLocalRotation(q); break;
            case 2: n.SetLocalPosition(v); break;
            case 3: n.SetLocalRotation(q); break;
            case 4: n.SetLocalScale(v * 0.25f); break;
            case 5: n.SetPosition(v); break;
            case 6: n.SetRotation(q); break;
            case 7: n.SetPositionAndRotation(v, q); break;
            // Swaps between the two parents while keeping the world place, which means new local
            // values although no setter of the node itself was called.
            default: n.SetParent(n.Parent() == &p1.GetNode() ? &p2.GetNode() : &p1.GetNode(), true); break;
        }
        const glm::mat4 expected = n.Parent()->LocalToWorld() * composed(n);
        const glm::mat4 m = n.LocalToWorld();
        ASSERT_EQ(std::memcmp(&m, &expected, sizeof m), 0) << i;
    }
}

TEST_F(NodeTest, SettingWorldPlaceUnderAParentStoresTheLocalOne) {
    auto& a = Make("A");
    auto& b = Make("B", &a.GetNode());
    a.GetNode().SetPosition({0, 1, 0});
    a.GetNode().SetRotation(AngleAxis(-90, WorldUp));
    // Seen from the parent at {0, 1, 0} the target is 5 along world +z. The parent's -90° has to
    // be cancelled, hence the local +90° checked below.
    b.GetNode().SetPositionAndRotation({0, 1, 5}, QuatIdentity);
    EXPECT_LT(Gap(b.GetNode().Position(), {0, 1, 5}), 1e-5f);
    EXPECT_LT(Turn(b.GetNode().Rotation(), QuatIdentity), 1e-2f);
    // Parent faces -x, so world +z is the parent's right.
    EXPECT_LT(Gap(b.GetNode().LocalPosition(), {5, 0, 0}), 1e-5f);
    EXPECT_LT(Turn(b.GetNode().LocalRotation(), AngleAxis(90, WorldUp)), 1e-2f);
}

TEST_F(NodeTest, SetParentKeepsWorldPlaceOnlyWhenAsked) {
    struct Case {
        bool keepWorld;
        Vec3 position;
        Vec3 scale;
    };
    // Kept, the child stays at {0, 0, 4} with scale 1. Not kept, {0, 0, 4} is read as local:
    // doubled to 8 along the parent's forward, -x, it gives 2 - 8 = -6, and the scale becomes 2.
    for (const Case c : {Case{true, {0, 0, 4}, {1, 1, 1}}, Case{false, {-6, 0, 0}, {2, 2, 2}}}) {
        auto& parent = Make("P");
        parent.GetNode().SetPosition({2, 0, 0});
        parent.GetNode().SetRotation(AngleAxis(-90, WorldUp));
        parent.GetNode().SetLocalScale(Vec3{2.0f});
        auto& child = Make("C");
        child.GetNode().SetPosition({0, 0, 4});
        child.GetNode().SetParent(&parent.GetNode(), c.keepWorld);
        EXPECT_EQ(child.GetNode().Parent(), &parent.GetNode());
        EXPECT_LT(Gap(child.GetNode().Position(), c.position), 1e-4f) << c.keepWorld;
        EXPECT_LT(Gap(child.GetNode().LossyScale(), c.scale), 1e-5f) << c.keepWorld;
        Engine::WorldTestAccess::DestroyNow(*world, parent);
    }
}

TEST_F(NodeTest, ParentingIntoOwnDescendantIsRefused) {
    auto& a = Make("A");
    auto& b = Make("B", &a.GetNode());
    auto& c = Make("C", &b.GetNode());
    LogCapture log;
    // Tries a grandchild, a child and the node itself; each is refused with its own warning and
    // the tree stays as it was.
    for (Node* target : {&c.GetNode(), &b.GetNode(), &a.GetNode()}) a.GetNode().SetParent(target);
    EXPECT_EQ(a.GetNode().Parent(), nullptr);
    EXPECT_EQ(c.GetNode().Parent(), &b.GetNode());
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0], "warning: cannot make A a child of its own descendant");
    // A move the other way is fine.
    c.GetNode().SetParent(&a.GetNode());
    EXPECT_EQ(a.GetNode().ChildCount(), 2u);
    EXPECT_EQ(a.GetNode().Find("C"), &c.GetNode());
}

TEST_F(NodeTest, ReparentedRootsAndChildrenKeepSiblingOrder) {
    auto& a = Make("A");
    auto& b = Make("B");
    auto& c = Make("C");
    // Objects without a parent count as siblings too, numbered in the order they were made.
    EXPECT_EQ(c.GetNode().SiblingIndex(), 2);
    b.GetNode().SetParent(&c.GetNode());
    // B's leaving closes the gap. When it comes back it joins at the end, as 2, and does not
    // regain its old index 1.
    EXPECT_EQ(c.GetNode().SiblingIndex(), 1);
    b.GetNode().SetParent(nullptr);
    EXPECT_EQ(b.GetNode().SiblingIndex(), 2);
    EXPECT_EQ(b.Path(), "B");
    EXPECT_EQ(b.GetScene(), a.GetScene());
    EXPECT_EQ(a.GetScene()->Roots().size(), 3u);
    a.GetNode().SetAsLastSibling();
    EXPECT_EQ(a.GetNode().SiblingIndex(), 2);
}

TEST_F(NodeTest, ReparentingUnderAnInactiveParentDeactivates) {
    auto& hidden = Make("Hidden");
    hidden.SetActive(false);
    auto& o = Make("O");
    o.GetNode().SetParent(&hidden.GetNode());
    // Moving under a hidden parent leaves the object's own flag alone, so moving out again is
    // enough to make it active, with no SetActive call.
    EXPECT_TRUE(o.ActiveSelf());
    EXPECT_FALSE(o.ActiveInHierarchy());
    o.GetNode().SetParent(nullptr);
    EXPECT_TRUE(o.ActiveInHierarchy());
}

}  // namespace
