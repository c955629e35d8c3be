// The world's lookups by type answer from its index; they must give what a scan of every
// object's components gives, in the same order, through any mix of adds, destroys,
// (de)activation and frames.
#include <random>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

class Piece : public Component {};
class Disc : public Piece {};
class Tile : public Piece {};
// An interface a component may carry besides Component (a cross cast).
class Tagged {
public:
    virtual ~Tagged() = default;
};
class TaggedDisc : public Disc, public Tagged {};
// The same with Component not first in the object.
class TaggedTile : public Tagged, public Tile {};
// Final classes, told apart by their type alone (SceneObject::As).
class Stone final : public Piece {};
class Coin final : public Component {};
class TaggedStone final : public Tagged, public Tile {};

template <class T>
std::vector<T*> Scan(const World& world, bool includeInactive) {
    std::vector<T*> out;
    for (SceneObject* o : world.Objects()) {
        if (!includeInactive && !o->ActiveInHierarchy()) continue;
        for (const auto& c : o->Components())
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    }
    return out;
}

class TypeIndexTest : public TestSupport::TestWorld {
protected:
    template <class T>
    void ExpectSameAsScan(const std::string& when) {
        for (const bool inactive : {false, true}) {
            const std::vector<T*> scan = Scan<T>(*world, inactive);
            EXPECT_EQ(world->FindComponents<T>(inactive), scan) << when << (inactive ? " (inactive too)" : "");
            EXPECT_EQ(world->FindComponent<T>(inactive), scan.empty() ? nullptr : scan.front()) << when;
            std::vector<T*> visited;
            world->VisitComponents<T>([&](T& t) { visited.push_back(&t); return false; }, inactive);
            EXPECT_EQ(visited, scan) << when;
        }
    }
    void ExpectAll(const std::string& when) {
        ExpectSameAsScan<Component>(when);
        ExpectSameAsScan<Piece>(when);
        ExpectSameAsScan<Disc>(when);
        ExpectSameAsScan<Tile>(when);
        ExpectSameAsScan<Tagged>(when);
    }
};

TEST_F(TypeIndexTest, OrderIsObjectsThenTheirComponentsWhateverTheOrderOfAdding) {
    auto& a = Make("A");
    auto& b = Make("B");
    b.AddComponent<Tile>();
    EXPECT_EQ(world->FindComponent<Piece>(), b.GetComponent<Piece>());  // the index is built now
    auto& early = a.AddComponent<Disc>();  // an older object's component goes before B's
    auto& late = b.AddComponent<TaggedDisc>();
    EXPECT_EQ(world->FindComponent<Piece>(), &early);
    EXPECT_EQ(world->FindComponents<Disc>(), (std::vector<Disc*>{&early, &late}));
    EXPECT_EQ(world->FindComponent<Tagged>(), static_cast<Tagged*>(&late));
    world->Destroy(early);
    EXPECT_EQ(world->FindComponent<Disc>(), &early) << "a component's destroy waits for the frame's end";
    Frame();
    EXPECT_EQ(world->FindComponents<Disc>(), (std::vector<Disc*>{&late}));
    a.SetActive(false);
    b.SetActive(false);
    EXPECT_EQ(world->FindComponent<Piece>(), nullptr);
    EXPECT_NE(world->FindComponent<Piece>(true), nullptr);
    ExpectAll("after deactivation");
}

TEST_F(TypeIndexTest, RandomWorkEqualsAScan) {
    std::mt19937 random(7);
    std::vector<SceneObject*> objects;
    const auto pick = [&]() -> SceneObject* {
        std::vector<SceneObject*> live = world->Objects();
        if (live.empty()) return nullptr;
        return live[std::uniform_int_distribution<size_t>(0, live.size() - 1)(random)];
    };
    ExpectAll("empty");
    for (int step = 0; step < 400; ++step) {
        const int what = std::uniform_int_distribution<int>(0, 9)(random);
        SceneObject* o = pick();
        if (what <= 2 || !o) {
            SceneObject* parent = what == 0 ? o : nullptr;
            Make("O" + std::to_string(step), parent ? &parent->GetNode() : nullptr);
        } else if (what <= 5) {
            switch (what) {
                case 3: o->AddComponent<Disc>(); break;
                case 4: o->AddComponent<Tile>(); break;
                default:
                    if (step % 2) o->AddComponent<TaggedDisc>();
                    else o->AddComponent<TaggedTile>();
                    break;
            }
        } else if (what == 6) {
            if (!o->Components().empty()) world->Destroy(*o->Components().front());
        } else if (what == 7) {
            if (std::uniform_int_distribution<int>(0, 3)(random) == 0) world->Destroy(*o);
        } else if (what == 8) {
            o->SetActive(!o->ActiveSelf());
        } else {
            Frame();
        }
        ExpectAll("step " + std::to_string(step));
        if (HasFailure()) return;
    }
}

// What a class's components are as each indexed type is kept across worlds: a world that
// builds its indexes in another order, over classes another world has indexed already
// (a cast with an offset among them), finds what a scan finds.
TEST_F(TypeIndexTest, WorldsBuildingTheirIndexesInOtherOrdersFindAlike) {
    Make("A").AddComponent<TaggedTile>();
    Make("B").AddComponent<TaggedDisc>();
    ExpectAll("the first world");
    for (int round = 0; round < 2; ++round) {
        world = std::make_unique<World>();
        world->AddService(*prefs);
        SceneObject& late = Make("Late");
        late.AddComponent<Disc>();
        // The other order: the cross cast first, each index built over components already there.
        EXPECT_EQ(world->FindComponents<Tagged>(), Scan<Tagged>(*world, false));
        late.AddComponent<TaggedTile>();
        Make("Later").AddComponent<TaggedDisc>();
        EXPECT_EQ(world->FindComponents<Tagged>(), Scan<Tagged>(*world, false));
        EXPECT_EQ(world->FindComponents<Tile>(), Scan<Tile>(*world, false));
        ExpectAll("world " + std::to_string(round + 2));
    }
}

TEST_F(TypeIndexTest, AWorldShutDownFindsNothing) {
    Make("A").AddComponent<Disc>();
    EXPECT_NE(world->FindComponent<Disc>(), nullptr);
    world->Shutdown();
    EXPECT_EQ(world->FindComponent<Disc>(true), nullptr);
    EXPECT_TRUE(world->FindComponents<Piece>(true).empty());
}

// Services are kept by the type they are added as, one per type and world: the last added is
// found, removing an older one leaves it, and another world keeps its own.
TEST_F(TypeIndexTest, ServicesAreOnePerTypeAndWorld) {
    TaggedDisc& first = Make("First").AddComponent<TaggedDisc>();
    TaggedDisc& newer = Make("Newer").AddComponent<TaggedDisc>();
    EXPECT_EQ(world->Service<Tagged>(), nullptr);
    world->AddService<Tagged>(first);
    EXPECT_EQ(world->Service<Tagged>(), static_cast<Tagged*>(&first)) << "found as the type it was added as";
    EXPECT_EQ(world->Service<Disc>(), nullptr) << "not under its other types";
    world->AddService<Tagged>(newer);
    world->RemoveService<Tagged>(first);
    EXPECT_EQ(world->Service<Tagged>(), static_cast<Tagged*>(&newer));

    World other;
    EXPECT_EQ(other.Service<Tagged>(), nullptr);
    TaggedDisc& own = other.CreateObject("Own").AddComponent<TaggedDisc>();
    other.AddService<Tagged>(own);
    EXPECT_EQ(other.Service<Tagged>(), static_cast<Tagged*>(&own));
    EXPECT_EQ(world->Service<Tagged>(), static_cast<Tagged*>(&newer));
    world->RemoveService<Tagged>(newer);
    EXPECT_EQ(world->Service<Tagged>(), nullptr);
    EXPECT_EQ(other.Service<Tagged>(), static_cast<Tagged*>(&own));
}

// SceneObject::As answers for a final class by its type's address: it must agree with
// dynamic_cast for every pair of component and asked class, derived and cross casts included.
TEST(SceneObjectAsTest, AgreesWithDynamicCastForFinalAndOtherClasses) {
    Stone stone;
    Coin coin;
    TaggedStone taggedStone;
    Disc disc;
    TaggedDisc taggedDisc;
    TaggedTile taggedTile;
    const std::vector<Component*> table{&stone, &coin, &taggedStone, &disc, &taggedDisc, &taggedTile, nullptr};
    for (Component* c : table) {
        EXPECT_EQ(SceneObject::As<Stone>(c), dynamic_cast<Stone*>(c));
        EXPECT_EQ(SceneObject::As<Coin>(c), dynamic_cast<Coin*>(c));
        EXPECT_EQ(SceneObject::As<TaggedStone>(c), dynamic_cast<TaggedStone*>(c));
        EXPECT_EQ(SceneObject::As<Disc>(c), dynamic_cast<Disc*>(c));
        EXPECT_EQ(SceneObject::As<Tagged>(c), dynamic_cast<Tagged*>(c));
        EXPECT_EQ(SceneObject::As<Piece>(c), dynamic_cast<Piece*>(c));
    }
    EXPECT_EQ(SceneObject::As<Stone>(table[0]), &stone);
    EXPECT_EQ(SceneObject::As<TaggedStone>(table[2]), &taggedStone);
}

}  // namespace
