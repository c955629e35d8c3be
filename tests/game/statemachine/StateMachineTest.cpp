/*
 * Checks the state machine by the order of the calls it makes. The test states and the change
 * listener write to one journal, so a single comparison covers exits, entries and announcements
 * together. SetUp registers idle and chase and leaves lastSeen out, to serve as the state that
 * must be refused. It then clears the journal, so the entries each test compares come from its own
 * switches.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "game/statemachine/EnemyStateType.h"
#include "game/statemachine/StateMachine.h"
#include "support/TestWorld.h"

namespace {

using Skirmora::StateMachine::EnemyStateType;

// Adds nothing of its own: the states need an owner of some component type whose node they can
// reach.
class EnemyOwner : public Engine::Component {};

// Writes every call into a shared journal, e.g. "Idle.Enter".
class JournalState : public Skirmora::StateMachine::State<EnemyOwner, EnemyStateType> {
public:
    // The journal is kept by reference, so it has to outlive the state.
    JournalState(EnemyStateType type, std::vector<std::string>& journal) : _type(type), _journal(journal) {}

    EnemyStateType StateType() const override { return _type; }
    std::string_view Name() const override { return "JournalState"; }
    void Init(EnemyOwner* owner) override {
        // The base call comes first in each of these overrides because it keeps the owner and the
        // initialised and active flags that the tests read.
        State::Init(owner);
        Write("Init");
    }
    void OnEnter() override {
        State::OnEnter();
        Write("Enter");
        // The callback runs last, with the state already active and "Enter" already written, so a
        // switch made inside it adds its entries after this one. An empty function is skipped.
        if (onEnter) onEnter();
    }
    void OnExit() override {
        State::OnExit();
        Write("Exit");
    }
    // std::to_string prints six decimals, so 0.25 becomes "Update 0.250000"; expected strings must
    // be built the same way.
    void OnUpdate(float dt) override { Write("Update " + std::to_string(dt)); }
    void OnDrawGizmos() override { Write("Gizmos"); }
    void OnDrawGizmosSelected() override { Write("GizmosSelected"); }

    std::function<void()> onEnter;

private:
    // Uses the name of the state's type, since Name() is the same text for all the test states and
    // could not tell them apart.
    void Write(const std::string& what) {
        _journal.push_back(std::string(Skirmora::StateMachine::EnemyStateTypeName(_type)) + "." + what);
    }
    EnemyStateType _type;
    std::vector<std::string>& _journal;
};

using Machine = Skirmora::StateMachine::StateMachine<EnemyOwner, JournalState, EnemyStateType>;

class StateMachineTest : public TestSupport::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        owner = &Make("Enemy").AddComponent<EnemyOwner>();
        machine = std::make_unique<Machine>(owner);
        // The listener notes the state it was handed in changes and its place among the other
        // calls in journal.
        machine->OnStateChanged.Subscribe([this](JournalState* s) {
            changes.push_back(s);
            journal.push_back("Changed");
        });
        machine->AddState(&idle);
        machine->AddState(&chase);
        // Drops the two Init entries that AddState has just caused.
        journal.clear();
    }

    // Declared before the states that refer to it, so it is built before them and destroyed after
    // them.
    std::vector<std::string> journal;
    std::vector<JournalState*> changes;
    JournalState idle{EnemyStateType::Idle, journal};
    JournalState chase{EnemyStateType::ChasePlayer, journal};
    JournalState lastSeen{EnemyStateType::LastSeen, journal};
    EnemyOwner* owner = nullptr;
    // Declared last, so the machine goes before the states whose addresses it holds.
    std::unique_ptr<Machine> machine;
};

TEST_F(StateMachineTest, AddingAStateInitialisesItOnceWithTheOwner) {
    EXPECT_TRUE(idle.IsInit());
    EXPECT_EQ(idle.Owner(), owner);
    EXPECT_EQ(&idle.transform(), &owner->GetNode());
    EXPECT_FALSE(idle.IsActive());
    EXPECT_FALSE(lastSeen.IsInit());

    // Adding a state a second time is ignored: it is not initialised again and the list does not
    // grow.
    machine->AddState(&idle);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(machine->AllStates(), (std::vector<JournalState*>{&idle, &chase}));
    EXPECT_EQ(machine->statesDictionary.at(EnemyStateType::ChasePlayer), &chase);
    EXPECT_EQ(machine->Owner(), owner);
}

// With no current state the calls must return quietly instead of reaching through a null pointer.
TEST_F(StateMachineTest, UpdateBeforeAnySwitchDoesNothing) {
    machine->Update(0.5f);
    machine->OnDrawGizmos();
    machine->OnDrawGizmosSelected();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(machine->CurrentState(), nullptr);
    EXPECT_EQ(machine->OldState(), nullptr);
}

TEST_F(StateMachineTest, SwitchesExitTheOldStateEnterTheNewAndAnnounceIt) {
    machine->ChangeState(EnemyStateType::Idle);
    EXPECT_EQ(journal, (std::vector<std::string>{"Idle.Enter", "Changed"}));
    EXPECT_EQ(machine->CurrentState(), &idle);
    // The first switch has nothing to leave, so there is no Exit entry and the old state stays
    // null.
    EXPECT_EQ(machine->OldState(), nullptr);
    EXPECT_TRUE(idle.IsActive());

    journal.clear();
    machine->ChangeState(&chase);
    EXPECT_EQ(journal, (std::vector<std::string>{"Idle.Exit", "ChasePlayer.Enter", "Changed"}));
    EXPECT_EQ(machine->CurrentState(), &chase);
    EXPECT_EQ(machine->OldState(), &idle);
    EXPECT_FALSE(idle.IsActive());
    EXPECT_TRUE(chase.IsActive());
    EXPECT_EQ(changes, (std::vector<JournalState*>{&idle, &chase}));
}

// The machine does not shortcut a switch to the same state. It runs the full exit and entry, which
// restarts the state, and the old state then equals the current one.
TEST_F(StateMachineTest, SwitchingToTheCurrentStateExitsAndEntersItAgain) {
    machine->ChangeState(&chase);
    journal.clear();
    machine->ChangeState(EnemyStateType::ChasePlayer);
    EXPECT_EQ(journal, (std::vector<std::string>{"ChasePlayer.Exit", "ChasePlayer.Enter", "Changed"}));
    EXPECT_EQ(machine->OldState(), &chase);
    EXPECT_TRUE(chase.IsActive());
}

// The outer switch enters idle, whose callback switches to chase. That inner switch exits idle,
// enters chase and announces it; then the outer one resumes and announces the current state, by
// now chase. Listeners hear chase twice and never idle.
TEST_F(StateMachineTest, ASwitchInsideOnEnterRunsInFullAndIsAnnouncedTwice) {
    idle.onEnter = [this] { machine->ChangeState(&chase); };
    machine->ChangeState(&idle);
    EXPECT_EQ(journal, (std::vector<std::string>{"Idle.Enter", "Idle.Exit", "ChasePlayer.Enter", "Changed", "Changed"}));
    EXPECT_EQ(machine->CurrentState(), &chase);
    EXPECT_EQ(machine->OldState(), &idle);
    EXPECT_FALSE(idle.IsActive());
    EXPECT_EQ(changes, (std::vector<JournalState*>{&chase, &chase}));
}

TEST_F(StateMachineTest, UpdateAndDrawingHooksReachTheCurrentStateOnly) {
    machine->ChangeState(&chase);
    journal.clear();
    machine->Update(0.25f);
    machine->OnDrawGizmos();
    machine->OnDrawGizmosSelected();
    // Idle is registered too but writes nothing, so being added is not enough to be updated or
    // drawn.
    EXPECT_EQ(journal, (std::vector<std::string>{"ChasePlayer.Update " + std::to_string(0.25f), "ChasePlayer.Gizmos",
                                                 "ChasePlayer.GizmosSelected"}));
}

TEST_F(StateMachineTest, AnUnregisteredStateIsRefusedWithALogLine) {
    machine->ChangeState(&idle);
    journal.clear();
    Engine::LogCapture log;
    // The check comes before the exit: a refused switch must leave idle running, with no Exit
    // entry and no announcement.
    machine->ChangeState(&lastSeen);
    EXPECT_TRUE(log.Contains("Try to enter not initialized state " + lastSeen.ToString())) << log.Lines().size();
    EXPECT_NE(lastSeen.ToString().find("JournalState"), std::string::npos) << lastSeen.ToString();
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(machine->CurrentState(), &idle);
    EXPECT_FALSE(lastSeen.IsInit());
    EXPECT_FALSE(lastSeen.IsActive());

    // A type never added is refused the same way.
    log.Clear();
    // Here there is no state object to describe, so the log line gives the type and its number
    // instead.
    machine->ChangeState(EnemyStateType::Flee);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "Try to enter not initialized state Skirmora::StateMachine::EnemyStateType(4)");
    EXPECT_EQ(machine->CurrentState(), &idle);
    // The one change is the switch to idle at the start; neither refusal added another.
    EXPECT_TRUE(changes.size() == 1);
}

TEST_F(StateMachineTest, UnsubscribedListenersHearNoMoreSwitches) {
    int heard = 0;
    const Engine::SubscriptionId id = machine->OnStateChanged.Subscribe([&](JournalState*) { heard++; });
    machine->ChangeState(&idle);
    // Only this listener is removed, by the id Subscribe gave; it heard the switch to idle but not
    // the one to chase.
    machine->OnStateChanged.Unsubscribe(id);
    machine->ChangeState(&chase);
    EXPECT_EQ(heard, 1);
}

}  // namespace
