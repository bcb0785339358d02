// A human player in the headless world, driven by a pads script on the demo
// disc's input files.
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchQuery.h"
#include "match/PadInputState.h"

#include "InputWorldFixture.h"
#include "gamedata/WorldFixture.h"

namespace {

class ScriptedPadTest : public inputtest::InputWorldTest {
protected:
    static void SetUpTestSuite() { s_Disc = std::make_unique<worldtest::MountedDisc>(worldtest::DemoDiscDir()); }
    static void TearDownTestSuite() { s_Disc.reset(); }
    void SetUp() override
    {
        inputtest::InputWorldTest::SetUp();
        ASSERT_TRUE(s_Disc->Mounted()) << "no demo disc at " << worldtest::DemoDiscDir();
        gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_HOME);
        gMatchData.SetPadConfig(0, 0);
    }

    static inline std::unique_ptr<worldtest::MountedDisc> s_Disc;
};

TEST_F(ScriptedPadTest, AHumanPlayerRunsSprintsAndSwitches)
{
    // Frames count from the pads' start; the engine starts at frame 10.
    Start("pad 0 0 analog\n"
          "frame 100\nstick 0 0 128 128 255 128\n"   // left stick full right
          "frame 160\nhold 0 0 R1\n"                 // sprint
          "frame 170\nhold 0 0 -\nstick 0 0 128 128 128 128\n"
          "frame 180\npress 0 0 L1\n"                // switch player
          "frame 182\nrelease 0 0 L1\n");
    PadInputState* pad = Pad(0);
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(pad->configuration, nullptr);
    EXPECT_STREQ(pad->configuration->name, "CONFIG_T");
    EXPECT_EQ(pad->team, game->teams[0]);
    EXPECT_EQ(Pad(1), nullptr);  // no team in the settings, no state

    Step(80);  // normal play, the pad on a player
    AiPlayer* first = pad->player;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pad, pad);
    EXPECT_EQ(pad->analogueInUse, 1);
    EXPECT_EQ(MatchQuery::GetPlayerPadIndex(static_cast<short>(first->GetId()), 0), 0);
    EXPECT_EQ(MatchQuery::GetPlayerPadIndex(static_cast<short>(first->GetId()), 1), -1);

    // Full right, with the camera looking across the pitch (+z): towards -x.
    Step(20);  // frame 110
    EXPECT_GT(pad->leftRawX, 0.9f);
    EXPECT_NEAR(pad->leftStickX, -1.0f, 1e-3f);
    EXPECT_NEAR(pad->leftStickZ, 0.0f, 1e-3f);
    const float x0 = first->position.x;
    Step(40);  // frame 150
    EXPECT_LT(first->position.x, x0 - 1.0f);
    EXPECT_FALSE(first->IsSprinting());

    Step(15);  // frame 165, R1 held
    EXPECT_TRUE(first->IsSprinting());
    Step(14);  // frame 179: let go
    EXPECT_FALSE(first->IsSprinting());
    EXPECT_EQ(pad->player, first);

    Step(1);  // frame 180: L1 pressed, the pad goes to another player
    EXPECT_NE(pad->player, first);
    ASSERT_NE(pad->player, nullptr);
    EXPECT_EQ(pad->player->pad, pad);
    EXPECT_EQ(first->pad, nullptr);
}

TEST_F(ScriptedPadTest, AButtonHeldWhilePlayResumesIsIgnoredUntilLetGo)
{
    Start("pad 0 0 analog\n"
          "frame 90\nstick 0 0 128 128 255 128\n"
          "frame 100\nhold 0 0 R1\n"
          "frame 130\nhold 0 0 -\n"
          "frame 140\nhold 0 0 R1\n");
    Step(95);  // frame 105: running and sprinting
    AiPlayer* player = Pad(0)->player;
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsSprinting());

    // Paused and resumed with R1 still held.
    AiManager::Deactivate(game);
    AiManager::Activate(game);
    Step(20);  // frame 125
    EXPECT_FALSE(player->IsSprinting());
    EXPECT_EQ(Pad(0)->suppressedButtons, PAD_R1);
    Step(15);  // frame 140: let go, then pressed again
    Step(5);
    EXPECT_TRUE(player->IsSprinting());
}

TEST_F(ScriptedPadTest, EveryEventTheBehavioursNameIsOnTheDisc)
{
    Start("pad 0 0 analog\n");
    const InputEvents* events = InputEvents::Instance();
    ASSERT_EQ(events->GetConfigurationCount(), 4);
    const char* const names[] = {
        "SPRINT", "SWITCHPLAYER", "GROUNDPASS", "AIRPASS", "THROUGHBALL", "SHOT", "KNOCKAHEAD",
        "SPINFEINTSTEPOVER", "SHIMMYFELVARRO", "DELIBERATEDIVE", "CANCELREQUEST", "SKIP", "BLOCKTACKLE",
        "SLIDETACKLE", "HOOKTACKLE", "DELIBERATEFOUL", "MOVEWALLLEFT", "MOVEWALLRIGHT", "JUMP", "KICKOFF",
        "SWITCHMODE", "CYCLEICONS", "SELECTICON1", "SELECTICON2", "SELECTICON3", "SELECTICON4",
        "CHANGESTRATEGY", "DEFENSIVEASSIST", "KEEPERPANIC", "THROWOUT", "DROPTOFEET", "PUNT", "SAVE"};
    const char* const groups[] = {"DEFENSE", "DEFENCE", "ICONSELECTION", "ARROWEXECUTION"};
    for (const char* config : {"CONFIG_T", "CONFIG_P", "CONFIG_A"}) {
        const InputConfiguration* c = events->FindSet(config);
        ASSERT_NE(c, nullptr) << config;
        for (const char* name : names) {
            bool found = false;
            for (const InputActivity* a = c->activities; a != nullptr && !found; a = a->next) {
                const InputEvent* e = a->FindEvent(name);
                found = e != nullptr && e->triggers != nullptr;
            }
            EXPECT_TRUE(found) << config << " has no trigger for " << name;
        }
        for (const char* group : groups) {
            bool found = false;
            for (const InputActivity* a = c->activities; a != nullptr && !found; a = a->next) {
                found = a->FindGroup(group) != nullptr;
            }
            EXPECT_TRUE(found) << config << " has no group " << group;
        }
    }
}

}  // namespace
