// Binding behaviours to pads and polling their input events, on the match
// world with input files made from text.
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputEventHandler.h"
#include "match/PadInputState.h"

#include "InputTestSupport.h"
#include "InputWorldFixture.h"

#include <string>
#include <vector>

namespace {

using namespace inputtest;

// A locked role that records the events it hears and answers as told.
class ListeningRole : public AiPlayerRole {
public:
    ListeningRole(AiCharacter* owner, int classId, std::vector<std::string>* heard)
        : AiPlayerRole(owner), m_heard(heard)
    {
        SetClass(classId);
        flags |= kLocked;
    }
    int OnGroupAssigned(AiTeamRole*) override { return 1; }
    void RegisterInputEvents(InputBinding* binding) override
    {
        Register(binding, "SHOT", this, &Heard<0>);
        Register(binding, "PASS", this, &Heard<1>);
        Register(binding, "BLOCK", this, &Heard<2>);
        Register(binding, "NOSUCHEVENT", this, &Heard<0>);
    }

    int answers[3] = {1, 1, 1};

private:
    template <int N>
    static int Heard(InputEventHandler* listener, const InputTrigger& trigger)
    {
        auto* role = static_cast<ListeningRole*>(listener);
        static const char* const names[] = {"SHOT", "PASS", "BLOCK"};
        role->m_heard->push_back(std::string(names[N]) + (trigger.stage == INPUT_ONSTOP ? " stop" : ""));
        return role->answers[N];
    }
    std::vector<std::string>* m_heard;
};

const std::string kMaster =
    "<InputEvents>" + Activity("PLAYERROLE", Event("SHOT") + Event("PASS")) +
    Activity("PRMARKER", "<Group><Name>DEFENSE</Name>" + Event("BLOCK", "<Exclusions>PRPWBMARKER</Exclusions>") +
                             "</Group>") +
    "</InputEvents>";
const std::string kConfig = Config(
    Activity("PLAYERROLE",
             // Both on CROSS: PASS (ONSTART ONSTOP, +10) goes before SHOT (ONSTART, -5).
             Input("SHOT", Trigger("<Type>BUTTON</Type><Stages>ONSTART</Stages><Button>CROSS</Button>")) +
                 Input("PASS", Trigger("<Type>BUTTON</Type><Stages>ONSTART ONSTOP</Stages><Button>CROSS</Button>"))) +
    Activity("PRMARKER", Input("BLOCK", Trigger("<Type>BUTTON</Type><Stages>ONSTART</Stages><Button>SQUARE</Button>"))));

class InputEventHandlerTest : public InputWorldTest {
protected:
    void SetUp() override
    {
        InputWorldTest::SetUp();
        gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_HOME);
        master = std::make_unique<XmlText>(kMaster);
        config = std::make_unique<XmlText>(kConfig);
        const XmlNode* configs[] = {config->Root()};
        Start("pad 0 0 analog\n", 10, master->Root(), configs, 1);
        Step(5);
        pad = Pad(0);
        ASSERT_NE(pad, nullptr);
        player = game->teams[0]->players[3];
    }
    // The role starts on the player, who then takes the pad.
    ListeningRole* Listen(int classId)
    {
        auto* role = new ListeningRole(player, classId, &heard);
        role->Start();
        player->AttachPadController(pad);
        return role;
    }
    // One frame of the poll alone, with these buttons down.
    void Poll(AiPlayerRole* role, std::uint16_t buttons)
    {
        MatchClock::Instance()->matchTime += 0.02f;
        FeedButtons(*pad, buttons);
        role->InputEventHandler::Update();
    }

    std::unique_ptr<XmlText> master;
    std::unique_ptr<XmlText> config;
    PadInputState* pad = nullptr;
    AiPlayer* player = nullptr;
    std::vector<std::string> heard;
};

TEST_F(InputEventHandlerTest, TheNearestActivityIsBoundWithItsParents)
{
    ListeningRole* role = Listen(AiClassId::PRDEFENSIVEASSISTER);
    ASSERT_EQ(role->GetBindingCount(), 1);
    const InputBinding* binding = role->GetFirstBinding();
    EXPECT_EQ(binding->classId, AiClassId::PRMARKER);
    ASSERT_NE(binding->parent, nullptr);
    EXPECT_EQ(binding->parent->classId, AiClassId::PLAYERROLE);
    EXPECT_EQ(binding->padState, pad);
    EXPECT_EQ(binding->parent->padState, pad);
    EXPECT_EQ(role->FindBindingFor(pad), binding);
    // A copy: the configuration's own activity is not the binding.
    EXPECT_NE(binding, pad->configuration->FindActivity(AiClassId::PRMARKER));
    EXPECT_EQ(InputEventSet::FindByName(const_cast<InputBinding*>(binding), "DEFENSE")->parent, nullptr);

    // An action class with no activity anywhere up its line: no binding.
    aiworld::CountedAction action(player);
    action.BindInput();
    EXPECT_EQ(action.GetBindingCount(), 0);
    EXPECT_FLOAT_EQ(action.bindTime, -1.0f);
}

TEST_F(InputEventHandlerTest, NothingIsPolledInTheFrameOfTheBinding)
{
    ListeningRole* role = Listen(AiClassId::PRMARKER);
    pad->previousButtons = 0;
    pad->ApplyButtons(PAD_SQUARE);
    role->InputEventHandler::Update();  // same match time as the binding
    EXPECT_TRUE(heard.empty());
    Poll(role, 0);
    Poll(role, PAD_SQUARE);
    EXPECT_EQ(heard, (std::vector<std::string>{"BLOCK"}));
}

TEST_F(InputEventHandlerTest, AnExcludedListenerNeverHearsTheEvent)
{
    ListeningRole* role = Listen(AiClassId::PRPWBMARKER);
    for (int i = 0; i < 10; ++i) {
        Poll(role, i % 2 == 0 ? PAD_SQUARE : 0);
    }
    EXPECT_TRUE(heard.empty());
}

TEST_F(InputEventHandlerTest, TheHigherPriorityGoesFirstAndAnAcceptingListenerEndsThePoll)
{
    ListeningRole* role = Listen(AiClassId::PRMARKER);
    Poll(role, 0);
    Poll(role, PAD_CROSS);
    EXPECT_EQ(heard, (std::vector<std::string>{"PASS"}));
    Poll(role, 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"PASS", "PASS stop"}));
    // When the first declines, the other is evaluated in the same frame.
    heard.clear();
    role->answers[1] = 0;
    Poll(role, 0);  // the spent trigger is reset
    Poll(role, PAD_CROSS);
    EXPECT_EQ(heard, (std::vector<std::string>{"PASS", "SHOT"}));
    // A switched-off group is passed over.
    role->answers[1] = 1;
    Poll(role, 0);
    Poll(role, 0);
    heard.clear();
    InputEventSet::SetStateChain(InputEventSet::FindByName(role->bindings, "DEFENSE"), 0);
    Poll(role, PAD_SQUARE);
    EXPECT_TRUE(heard.empty());
    role->EnableInput();
    Poll(role, 0);
    Poll(role, PAD_SQUARE);
    EXPECT_EQ(heard, (std::vector<std::string>{"BLOCK"}));
}

TEST_F(InputEventHandlerTest, ARoleTakingOverTheInputIsTheListenerAfterwards)
{
    ListeningRole* first = Listen(AiClassId::PRMARKER);
    std::vector<std::string> heardBySecond;
    auto* second = new ListeningRole(player, AiClassId::PRMARKER, &heardBySecond);
    second->InheritInputState(first);
    EXPECT_EQ(first->GetBindingCount(), 0);
    ASSERT_EQ(second->GetBindingCount(), 1);
    // The first goes; its events now call the second.
    player->role = second;
    delete first;
    second->bindTime = 0.0f;
    Poll(second, 0);
    Poll(second, PAD_SQUARE);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(heardBySecond, (std::vector<std::string>{"BLOCK"}));
}

}  // namespace
