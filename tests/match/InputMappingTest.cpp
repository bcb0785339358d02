// The pads of a match: which controllers get a pad input state, for which
// team and configuration, and what a re-scan does.
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputMapping.h"
#include "match/PadInputState.h"

#include "InputTestSupport.h"
#include "InputWorldFixture.h"

#include <string>

namespace {

using namespace inputtest;

const std::string kMaster = "<InputEvents>" + Activity("PLAYERROLE", Event("SPRINT") + Event("SWITCHPLAYER")) +
                            Activity("TEAMROLE", Event("CHANGESTRATEGY")) + "</InputEvents>";
const std::string kSprint =
    Activity("PLAYERROLE", Input("SPRINT", Trigger("<Type>BUTTON</Type><Stages>ONSTART</Stages><Button>R1</Button>")));

class InputMappingTest : public InputWorldTest {
protected:
    void SetUp() override
    {
        InputWorldTest::SetUp();
        master = std::make_unique<XmlText>(kMaster);
        t = std::make_unique<XmlText>(Config(kSprint, "CONFIG_T"));
        p = std::make_unique<XmlText>(Config(kSprint, "CONFIG_P"));
    }
    void Begin(const std::string& script)
    {
        const XmlNode* configs[] = {t->Root(), p->Root()};
        Start(script, 10, master->Root(), configs, 2);
    }
    static void Teams(int t0, int t1, int t2, int t3)
    {
        const int teams[] = {t0, t1, t2, t3};
        for (int pad = 0; pad < 8; ++pad) {
            gMatchData.SetPadTeam(pad, pad < 4 ? teams[pad] : MatchData::PAD_TEAM_NONE);
        }
    }

    std::unique_ptr<XmlText> master;
    std::unique_ptr<XmlText> t;
    std::unique_ptr<XmlText> p;
};

const char* const kFourPads = "multitap 0 on\npad 0 0 analog\npad 0 1 digital\npad 0 2 analog\n";

TEST_F(InputMappingTest, PadsGoToTheTeamsTheSettingsGive)
{
    Teams(MatchData::PAD_TEAM_HOME, MatchData::PAD_TEAM_NONE, MatchData::PAD_TEAM_AWAY, MatchData::PAD_TEAM_HOME);
    gMatchData.SetPadConfig(2, 1);
    Begin(kFourPads);
    ASSERT_NE(Pad(0), nullptr);
    EXPECT_EQ(Pad(0)->team, game->teams[0]);
    EXPECT_STREQ(Pad(0)->configuration->name, "CONFIG_T");
    EXPECT_EQ(Pad(1), nullptr);  // no team
    ASSERT_NE(Pad(2), nullptr);
    EXPECT_EQ(Pad(2)->team, game->teams[1]);
    EXPECT_STREQ(Pad(2)->configuration->name, "CONFIG_P");
    EXPECT_EQ(Pad(3), nullptr);  // not connected
    EXPECT_EQ(InputMapping::Instance()->noTeam, 0);
    // A configuration that is not on the disc gives no state; the re-scan
    // then takes the pad's old one away.
    gMatchData.SetPadConfig(0, 2);
    EXPECT_EQ(InputMapping::Instance()->CreatePadState(0), nullptr);
    EXPECT_NE(Pad(0), nullptr);
    InputMapping::Instance()->RescanPads();
    EXPECT_EQ(Pad(0), nullptr);
    EXPECT_FALSE(game->teams[0]->HasPads());
}

TEST_F(InputMappingTest, WithNoTeamAnywhereEveryPadHasAStateOfNoTeam)
{
    Teams(MatchData::PAD_TEAM_NONE, MatchData::PAD_TEAM_NONE, MatchData::PAD_TEAM_NONE, MatchData::PAD_TEAM_NONE);
    Begin(kFourPads);
    InputMapping* mapping = InputMapping::Instance();
    EXPECT_EQ(mapping->noTeam, 1);
    for (int pad = 0; pad < 3; ++pad) {
        ASSERT_NE(Pad(pad), nullptr) << pad;
        EXPECT_EQ(Pad(pad)->team, nullptr);
    }
    EXPECT_EQ(Pad(3), nullptr);
    EXPECT_FALSE(game->teams[0]->HasPads());
    Step(5);
    EXPECT_EQ(Pad(0)->player, nullptr);

    // A pad given a team: the others' states go, that one gets its team.
    gMatchData.SetPadTeam(1, MatchData::PAD_TEAM_AWAY);
    mapping->RescanPads();
    EXPECT_EQ(mapping->noTeam, 0);
    EXPECT_EQ(Pad(0), nullptr);
    ASSERT_NE(Pad(1), nullptr);
    EXPECT_EQ(Pad(1)->team, game->teams[1]);
}

TEST_F(InputMappingTest, RescanFollowsTheSettingsAndTheConnections)
{
    Teams(MatchData::PAD_TEAM_HOME, MatchData::PAD_TEAM_NONE, MatchData::PAD_TEAM_AWAY, MatchData::PAD_TEAM_NONE);
    Begin(std::string(kFourPads) + "frame 40\npad 0 2 none\n");
    InputMapping* mapping = InputMapping::Instance();
    Step(5);  // frame 15
    ASSERT_NE(Pad(0)->player, nullptr);
    AiPlayer* human = Pad(0)->player;

    // The configuration changed in the pause menu: a new state, same team.
    gMatchData.SetPadConfig(0, 1);
    EXPECT_EQ(mapping->PadConfigChanged(0), 1);
    mapping->RescanPads();
    ASSERT_NE(Pad(0), nullptr);
    EXPECT_STREQ(Pad(0)->configuration->name, "CONFIG_P");
    EXPECT_EQ(Pad(0)->team, game->teams[0]);
    EXPECT_EQ(human->pad, nullptr);  // the old state was taken from the player
    EXPECT_EQ(game->teams[0]->pads.size(), 1);

    // A pad moved to the other team.
    gMatchData.SetPadTeam(2, MatchData::PAD_TEAM_HOME);
    mapping->RescanPads();
    EXPECT_EQ(Pad(2)->team, game->teams[0]);
    EXPECT_FALSE(game->teams[1]->HasPads());
    EXPECT_EQ(game->teams[0]->pads.size(), 2);

    // A connected pad given no team loses its state.
    gMatchData.SetPadTeam(2, MatchData::PAD_TEAM_NONE);
    mapping->RescanPads();
    EXPECT_EQ(Pad(2), nullptr);
    EXPECT_EQ(mapping->CheckPadConnections(), InputMapping::kConnectedUnused);

    // Pulled out while in use: reported and marked, deleted by the re-scan.
    gMatchData.SetPadTeam(2, MatchData::PAD_TEAM_HOME);
    mapping->RescanPads();
    ASSERT_NE(Pad(2), nullptr);
    Step(30);  // frame 45
    // (Pad 1 is connected and plays for nobody.)
    EXPECT_EQ(mapping->CheckPadConnections(), InputMapping::kRemovedInUse | InputMapping::kConnectedUnused);
    EXPECT_EQ(mapping->GetRemovedMarker(2), 1);
    mapping->RescanPads();
    EXPECT_EQ(Pad(2), nullptr);
    EXPECT_EQ(game->teams[0]->pads.size(), 1);
    Step(5);
}

TEST_F(InputMappingTest, SuspendedPadsAreNotRead)
{
    Teams(MatchData::PAD_TEAM_HOME, MatchData::PAD_TEAM_NONE, MatchData::PAD_TEAM_NONE, MatchData::PAD_TEAM_NONE);
    Begin("pad 0 0 analog\nframe 20\nhold 0 0 CROSS\n");
    AiManager::Deactivate(game);
    Step(15);
    EXPECT_EQ(Pad(0)->currentButtons, 0);
    AiManager::Activate(game);
    EXPECT_EQ(Pad(0)->suppressedButtons, PAD_CROSS);
    Step(1);
    EXPECT_EQ(Pad(0)->pressedButtons, 0);
}

// Eight pads, each bound by its player's role and its team's role, need
// more triggers than the first 256 records of the pools.
TEST_F(InputMappingTest, EightPadsBindWithMoreTriggersThanThePoolsFirstHold)
{
    std::string many;
    for (const char* button : {"CROSS", "SQUARE", "CIRCLE", "TRIANGLE", "L1", "R1", "L2", "R2"}) {
        many += Trigger(std::string("<Type>BUTTON</Type><Stages>ONSTART</Stages><Button>") + button + "</Button>");
        many += Trigger(std::string("<Type>BUTTON</Type><Stages>ONTAP</Stages><Button>") + button + "</Button>");
    }
    t = std::make_unique<XmlText>(Config(Activity("PLAYERROLE", Input("SPRINT", many) + Input("SWITCHPLAYER", many)) +
                                         Activity("TEAMROLE", Input("CHANGESTRATEGY", many))));
    for (int pad = 0; pad < 8; ++pad) {
        gMatchData.SetPadTeam(pad, pad < 4 ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY);
    }
    std::string script = "multitap 0 on\nmultitap 1 on\n";
    for (int pad = 0; pad < 8; ++pad) {
        script += "pad " + std::to_string(pad / 4) + " " + std::to_string(pad % 4) + " analog\n";
    }
    Begin(script);
    Step(80);
    int bound = 0;
    for (int pad = 0; pad < 8; ++pad) {
        ASSERT_NE(Pad(pad), nullptr);
        ASSERT_NE(Pad(pad)->player, nullptr) << pad;
        bound += Pad(pad)->player->role->GetBindingCount();
    }
    EXPECT_EQ(bound, 8);
    EXPECT_GT(InputTrigger::PoolCapacity(InputTrigger::kButton), InputTrigger::kPoolRecords);
    Step(20);
}

TEST_F(InputMappingTest, ATeamRoleLetsGoOfAPadThatLeaves)
{
    t = std::make_unique<XmlText>(Config(
        kSprint + Activity("TEAMROLE", Input("CHANGESTRATEGY", Trigger("<Type>BUTTON</Type><Stages>ONSTART</Stages>"
                                                                       "<Button>SELECT</Button>")))));
    Teams(MatchData::PAD_TEAM_HOME, MatchData::PAD_TEAM_HOME, MatchData::PAD_TEAM_NONE, MatchData::PAD_TEAM_NONE);
    Begin("multitap 0 on\npad 0 0 analog\npad 0 1 analog\nframe 80\npad 0 1 none\nhold 0 0 SELECT\n");
    Step(75);  // normal play: a team role entered with both pads
    AiTeamRole* role = game->teams[0]->roleChain.Newest();
    ASSERT_NE(role, nullptr);
    ASSERT_EQ(role->input.GetBindingCount(), 2);
    const PadInputState* leaving = Pad(1);
    InputMapping::Instance()->RescanPads();  // pad 1 is gone
    EXPECT_EQ(Pad(1), nullptr);
    ASSERT_EQ(role->input.GetBindingCount(), 1);
    EXPECT_NE(role->input.GetFirstBinding()->padState, leaving);
    Step(10);  // the team role polls only pad 0's binding
}

}  // namespace
