// The crowd's sound: which category a reaction plays at each kind of ground,
// the walla's moods (from the crowd's levels, after goals, at each ground's
// offset), and the chants' rules (goal specials, probabilities, play
// limits, team links, the crowd link's chant mood).
#include "foundation/XmlFile.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/sif/Sif.h"
#include "gamedata/MatchAdmin.h"
#include "match/VibrationEventRecords.h"
#include "sound/ChantModule.h"
#include "sound/CrowdReactionModule.h"
#include "sound/CrowdSound.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"
#include "sound/SoundRack.h"
#include "sound/WallaModule.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A missing category is a null pointer, and building a std::string from null is undefined; the
// dash lets null and names be compared as strings.
std::string NameOr(const char* name) { return name ? name : "-"; }

// The reward's set is asked first, then the ground's: with the circus reward, reaction 3 gives
// CIR_GoalScored, but reaction 1 has no circus name and gives MUN_SMALLCHEER. A royal ground falls
// back to the municipal names, not the generic ones, so reaction 25 there is null although the
// generic set has REDCARD_SPOT.
TEST(CrowdReactionTables, ReactionsFindTheirGroundsCategoryWithFallbacks) {
    using namespace CrowdReaction;
    struct Case { int reaction, venue, reward; const char* name; };
    const Case cases[] = {
        {0, kGeneric, kNoReward, "OLE"},          {2, kGeneric, kNoReward, "GOALSCORED1"},
        {4, kGeneric, kNoReward, "GOALSCORED3"},  {25, kGeneric, kNoReward, "REDCARD_SPOT"},
        {3, kMunicipal, kNoReward, "MUN_GOALSCORED"}, {21, kMunicipal, kNoReward, "MUN_TUNNEL"},
        {23, kMunicipal, kNoReward, "MUN_BADDECISION"}, {25, kMunicipal, kNoReward, nullptr},
        {21, kSchool, kNoReward, "SCH_TUNNEL"},   {22, kSchool, kNoReward, nullptr},
        {0, kJungle, kNoReward, nullptr},         {8, kJungle, kNoReward, "JUN_SHORTGASPS"},
        {2, kRoyal, kNoReward, "WIN_GoalScored"}, {11, kRoyal, kNoReward, "MUN_BADDECISION"},  // falls back
        {25, kRoyal, kNoReward, nullptr},         {0, kGeneric, kFarm, "OLE"},  // no farm row: the ground's
        {9, kGeneric, kFarm, "FRM_YEAHOOH"},      {3, kMunicipal, kCircus, "CIR_GoalScored"},
        {1, kMunicipal, kCircus, "MUN_SMALLCHEER"}, {4, kGeneric, kToilet, "TOI_GoalScored"},
        {26, kGeneric, kNoReward, nullptr},       {-1, kGeneric, kNoReward, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameOr(CategoryName(c.reaction, c.venue, c.reward)), NameOr(c.name))
            << "reaction " << c.reaction << " venue " << c.venue << " reward " << c.reward;
}

// A reward leaves the venue set alone: the farm, circus and toilet grounds stay generic, and only
// their reward set changes.
TEST(CrowdReactionTables, GroundsAndRewardsChooseTheSets) {
    using namespace CrowdReaction;
    struct Case { SoundGround ground; int venue, reward; };
    SoundGround school, amateur, jungle, royal, special, ordinary, farm, circus, toilet;
    school.kind = 0;
    amateur.kind = 1;
    jungle.kind = 2;
    jungle.number = 19;  // the kind wins over the number
    royal.number = 19;
    special.special = true;
    farm.reward23 = circus.reward24 = toilet.reward25 = true;
    farm.reward24 = true;  // the farm comes first
    const Case cases[] = {{school, kSchool, kNoReward}, {amateur, kMunicipal, kNoReward}, {jungle, kJungle, kNoReward},
                          {royal, kRoyal, kNoReward},   {special, kMunicipal, kNoReward}, {ordinary, kGeneric, kNoReward},
                          {farm, kGeneric, kFarm},      {circus, kGeneric, kCircus},     {toilet, kGeneric, kToilet}};
    for (const Case& c : cases) {
        EXPECT_EQ(VenueSetOf(c.ground), c.venue) << "kind " << c.ground.kind;
        EXPECT_EQ(RewardSetOf(c.ground), c.reward) << "kind " << c.ground.kind;
        // The expected value spells out the order of the rules: kinds up to 1 and number 19 first,
        // then special, then the jungle kind, then reward 23. The jungle here also has number 19,
        // so it expects 500 rather than 100, even though its venue set is kJungle.
        EXPECT_EQ(WallaModule::GroundOffset(c.ground), c.ground.kind <= 1 || c.ground.number == 19 ? 500
                                                       : c.ground.special                          ? 300
                                                       : c.ground.kind == 2                        ? 100
                                                       : c.ground.reward23                         ? 200
                                                                                                   : 0);
    }
}

// LoadMatch must scale the presets the constructor built, not those the previous match left. With
// the home fader at 0.5 the left gain is half the built one both times; scaling the current value
// would give a quarter on the second pass.
TEST(CrowdReactionModuleTest, EachMatchScalesThePresetsAsBuilt) {
    testsupport::TestPack pack({{"c/GameSfx.xml", "<GameSfx><Faders Home=\"HOME\" Away=\"AWAY\"/></GameSfx>"},
                                {"c/Rack.xml", "<SoundRack><FADER Name=\"HOME\" value=\"0.5\"/><FADER Name=\"AWAY\" value=\"2\"/></SoundRack>"}});
    ASSERT_TRUE(pack.Mounted());
    // The rack is one shared instance, so it is reset before this test fills it and again at the
    // end, or these faders would reach later tests.
    SoundRack::Instance().ResetForTest();
    {
        XmlFile rack("c/Rack.xml");
        SoundRack::Instance().ReadFaders(rack.RootNode());
    }
    CrowdReactionModule module("c/GameSfx.xml");
    const Pan built = module.GetPreset(0), builtAway = module.GetPreset(1);
    XmlFile file("c/GameSfx.xml");
    for (int match = 0; match < 2; ++match) {
        module.LoadMatch(file.RootNode(), SoundGround{});
        EXPECT_FLOAT_EQ(module.GetPreset(0).left, built.left * 0.5f) << "match " << match;
        EXPECT_FLOAT_EQ(module.GetPreset(1).right, builtAway.right) << "match " << match;  // clamped to 1
    }
    // No category is loaded: every reaction plays nothing, 26 and above are ignored.
    for (int r = 0; r < CrowdReaction::kReactions; ++r) EXPECT_EQ(module.GetEntry(r).kind, CrowdReactionModule::kNone);
    module.TriggerCrowdReaction(0, 2);
    module.TriggerCrowdReaction(0, 26);
    EXPECT_EQ(module.m_Played, 0u);
    SoundRack::Instance().ResetForTest();
}

TEST(WallaMoods, CrowdLevelsAndGoalsPickTheMood) {
    struct Level { float a, b, c; int mood; };
    // The rows fit one layout: the first level in tens, held to 0-5, plus six times the second in
    // tens, held to 0-4, plus 30 once the third reaches 1. So 25 and 15 give 2 + 6 x 1 = 8, 80 and
    // 90 are held to 5 + 6 x 4 = 29, and 50, 40, 10 give 29 + 30 = 59.
    const Level levels[] = {{0, 0, 0, 0},     {9.9f, 9.9f, 0, 0}, {10, 0, 0, 1},   {50, 40, 0, 29},
                            {80, 90, 0, 29},  {25, 15, 0, 8},     {0, 0, 0.5f, 0}, {0, 0, 1, 30},
                            {-20, -5, 0, 0},  {50, 40, 10, 59}};
    for (const Level& l : levels) EXPECT_EQ(WallaModule::TargetMood(l.a, l.b, l.c), l.mood) << l.a << " " << l.b << " " << l.c;
    struct Goal { int margin, anger, mood; };
    // Without anger a margin up to 1 gives 70, 2 or 3 gives 71, and 4 gives 72. With anger there
    // are two steps, not three: 73 up to a margin of 1, then 74, where a margin of 5 stays too.
    const Goal goals[] = {{3, 0, 71}, {4, 0, 72}, {2, 0, 71}, {2, 3, 74}, {5, 1, 74}, {1, 0, 70}, {1, 2, 73}, {0, 0, 70}, {-1, 4, 73}};
    for (const Goal& g : goals) EXPECT_EQ(WallaModule::GoalMood(g.margin, g.anger), g.mood) << g.margin << " " << g.anger;
}

// A mood's slot is its POS less the ground's offset. At offset 100, 150 goes to 50, 174 to 74 and
// 100 to 0, while 60 gives -40 and 175 gives 75, both outside the table. CatOne is a category's
// ID, not its place in the list, and no category has ID 7.
const char kWalla[] =
    "<WallaModule><XFader Attack=\"40\" Release=\"7\"/><WallaCats>"
    "<WallaCat ID=\"4\" Name=\"MURMUR\"><Samples><Sample MiniPak=\"99\"/><Sample MiniPak=\"99\"/></Samples></WallaCat>"
    "<WallaCat ID=\"9\" Name=\"ROAR\"><Samples><Sample MiniPak=\"99\"/></Samples></WallaCat></WallaCats>"
    "<Moods><Mood POS=\"150\" CatOne=\"9\" VolOne=\"80\"/><Mood POS=\"60\" CatOne=\"4\"/><Mood POS=\"174\" CatOne=\"4\"/>"
    "<Mood POS=\"175\" CatOne=\"4\"/><Mood POS=\"100\" CatOne=\"7\"/></Moods></WallaModule>";
const char kTeams[] =
    "<ChantTeams><Teams><Team Name=\"Home Town\" Id=\"571\"/><Team Name=\"Away Rovers\" Id=\"702\"/></Teams>"
    "<TeamCats><TeamCat Name=\"Other\"><LinkTeams><Team ID=\"11\"/></LinkTeams></TeamCat>"
    "<TeamCat Name=\"Asian\"><LinkTeams><Team ID=\"12\"/></LinkTeams></TeamCat></TeamCats></ChantTeams>";

TEST(WallaModuleTest, MoodsTakeTheGroundsOffsetAndTeamsTheirPitch) {
    testsupport::TestPack pack({{"w/WallaModule.xml", kWalla}, {"w/Teams.xml", kTeams}});
    ASSERT_TRUE(pack.Mounted());
    WallaModule module("w/WallaModule.xml");
    XmlFile file("w/WallaModule.xml"), teams("w/Teams.xml");
    // The configuration comes first, because ReadMatchData turns each mood's category ID into an
    // index into the categories read here. ID 9 is the second category, so mood 50 gets category
    // 1.
    module.ReadConfiguration(file.RootNode());
    ASSERT_EQ(module.GetCategoryCount(), 2);
    EXPECT_EQ(module.GetCategory(0).count, 2);
    EXPECT_EQ(module.GetAttack(), 40);
    SoundGround jungle;
    jungle.kind = 2;
    module.ReadMatchData(file.RootNode(), WallaModule::GroundOffset(jungle));
    EXPECT_EQ(module.GetSampleCount(), 3);
    EXPECT_EQ(module.GetMood(50).category, 1);  // POS 150 at offset 100
    EXPECT_FLOAT_EQ(module.GetMood(50).volume, 0.8f);
    EXPECT_EQ(module.GetMood(74).category, 0);
    EXPECT_EQ(module.GetMood(0).category, -1);  // an unknown category id
    for (int m = 1; m < WallaModule::kMoods; ++m) {
        if (m != 50 && m != 74) {
            EXPECT_EQ(module.GetMood(m).category, -1) << m;  // POS 60 and 175 fall outside
        }
    }
    module.ReadTeamPitches(teams.RootNode(), 11, 12);
    EXPECT_EQ(module.GetSide(0).pitch, -1);  // only the "Asian" category counts
    EXPECT_EQ(module.GetSide(1).pitch, WallaModule::kAsianPitch);
    module.FreeMatchData();
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_EQ(module.GetMood(50).category, -1);
}

// OnSideEvent takes the score from gMatchAdmin, so the goals are set before the event. At 0-3 side
// 1 leads by three, which is mood 71. The hold is counted in updates, fifty to a second, so it
// starts at 350.
TEST(WallaModuleTest, AGoalHoldsTheScorersGoalMoodForSevenSeconds) {
    WallaModule module("w/none.xml");
    // gMatchAdmin is global, so the goals are kept here and put back at the end for the tests that
    // follow.
    const std::uint8_t home = gMatchAdmin.m_HomeGoals, away = gMatchAdmin.m_AwayGoals;
    gMatchAdmin.m_HomeGoals = 0;
    gMatchAdmin.m_AwayGoals = 3;
    const SideEvent own{1, 0}, goal{9, 1};
    module.OnSideEvent(&own);  // an own goal is not the walla's
    EXPECT_EQ(module.GetSide(1).hold, 0);
    module.OnSideEvent(&goal);
    EXPECT_EQ(module.GetSide(1).mood, 71);
    EXPECT_EQ(module.GetSide(1).hold, 7 * 50);
    EXPECT_EQ(module.GetSide(1).state, WallaModule::kStartNeeded);
    EXPECT_EQ(module.GetSide(0).hold, 0);
    // A side's steps: a new mood is taken, then kept once nothing fades.
    module.UpdateSide(0, 12);
    EXPECT_EQ(module.GetSide(0).mood, 12);
    EXPECT_EQ(module.GetSide(0).state, WallaModule::kChanging);
    module.UpdateSide(0, 12);
    EXPECT_EQ(module.GetSide(0).state, WallaModule::kSteady);
    EXPECT_EQ(module.GetSide(0).lastMood, 12);
    gMatchAdmin.m_HomeGoals = home;
    gMatchAdmin.m_AwayGoals = away;
}

// Each group covers one way of loading: CLAPPING is generic and joins both sides' lists, COMEON
// belongs to team 702 only, the anthem to 571, and NOBODYS to team 5, which is not playing, so it
// is dropped.
const char kChants[] =
    "<ChantModule><Triggers><Trigger Name=\"GoalWin1\" Team=\"20\" Opposition=\"-5\" Delay=\"250\"/>"
    "<Trigger Name=\"Pass\" Team=\"3\" Opposition=\"-30\"/><Trigger Name=\"Nothing\" Team=\"9\"/></Triggers><Chants>"
    "<ChantGroup Name=\"CLAPPING\" Generic=\"1\" MaxPlay=\"2\"><Samples><Sample MiniPak=\"99\"/></Samples></ChantGroup>"
    "<ChantGroup Name=\"COMEON\" Probability=\"60\"><Teams><Team ID=\"702\"/></Teams><Samples><Sample MiniPak=\"99\"/>"
    "<Sample MiniPak=\"99\"/></Samples></ChantGroup>"
    "<ChantGroup Name=\"anthem_english\"><Teams><Team ID=\"571\"/></Teams><Samples><Sample MiniPak=\"99\"/></Samples></ChantGroup>"
    "<ChantGroup Name=\"Tessmor\" Generic=\"1\"><Samples><Sample MiniPak=\"99\"/></Samples></ChantGroup>"
    "<ChantGroup Name=\"NOBODYS\"><Teams><Team ID=\"5\"/></Teams></ChantGroup></Chants></ChantModule>";

class ChantModuleTest : public ::testing::Test {
protected:
    ChantModuleTest() : m_Pack({{"h/Teams.xml", kTeams}, {"h/ChantModule.xml", kChants}}) {}
    void SetUp() override {
        ASSERT_TRUE(m_Pack.Mounted());
        XmlFile teams("h/Teams.xml"), chants("h/ChantModule.xml");
        // ReadTeams must run before ReadChants: it finds ids 571 and 702 from the team names, and
        // ReadChants needs them to decide which side, if either, a linked group belongs to.
        m_Module.ReadTeams(teams.RootNode(), "Home Town", "Away Rovers");
        m_Module.ReadChants(chants.RootNode());
    }
    testsupport::TestPack m_Pack;
    ChantModule m_Module{"h/ChantModule.xml"};
};

TEST_F(ChantModuleTest, TeamsAndGroupsLinkUp) {
    EXPECT_EQ(m_Module.GetTeamId(0), 571);
    EXPECT_EQ(m_Module.GetTeamId(1), 702);
    EXPECT_TRUE(m_Module.HasAnthem(0));
    EXPECT_FALSE(m_Module.HasAnthem(1));
    ASSERT_EQ(m_Module.GetGroupCount(), 4);  // nobody's group is skipped
    // The lists hold group indices. Groups 2 and 3 are loaded but stand in neither list, since
    // their names are specials; those are reached through GetSpecial, with one flag per side.
    EXPECT_EQ(m_Module.GetList(0), (std::vector<int>{0}));
    EXPECT_EQ(m_Module.GetList(1), (std::vector<int>{0, 1}));
    EXPECT_EQ(m_Module.GroupAt(1).probability, 60);
    EXPECT_EQ(m_Module.GroupAt(1).count, 2);
    EXPECT_EQ(m_Module.GroupAt(0).maxPlay, 2);
    const ChantModule::Special& anthem = m_Module.GetSpecial(21);  // names in any case
    EXPECT_TRUE(anthem.flag[0]);
    EXPECT_FALSE(anthem.flag[1]);
    EXPECT_TRUE(m_Module.GetSpecial(0).flag[0] && m_Module.GetSpecial(0).flag[1]);  // a star's special: loaded
    EXPECT_EQ(m_Module.GetTrigger(3).team, 20);
    EXPECT_EQ(m_Module.GetTrigger(3).delay, 250);
    EXPECT_EQ(m_Module.GetTrigger(4).team, 0);  // no element: zero
    // A trigger moves both moods within 0-20 and lengthens the wait.
    m_Module.SetMood(0, 19);
    // Pass adds 3 for side 0 and takes 30 from side 1: 19 + 3 = 22 is held to 20, and 0 - 30 is
    // held to 0.
    m_Module.ApplyTrigger(Chant::kPass, 0);
    EXPECT_EQ(m_Module.GetMood(0), 20);
    EXPECT_EQ(m_Module.GetMood(1), 0);
    m_Module.ApplyTrigger(Chant::kPass, 2);  // both sides: nothing
    EXPECT_EQ(m_Module.GetMood(0), 20);
}

TEST_F(ChantModuleTest, GoalsMakeTheirSpecialsPending) {
    struct Case { int side, goals, other; bool ownLead; int pending, mood; };
    // The margin alone does not earn a special: 4-0 for side 0 gives 11 but 5-1 gives none, and
    // 2-0 for side 1 gives 12 but 3-1 gives none. 3-2 gives 5 only after being two down. A
    // one-goal lead uses GoalWin1, so the mood goes from 10 + 20 to the limit of 20; the other
    // rows' triggers add zero.
    const Case cases[] = {
        {0, 4, 0, false, 11, 10}, {0, 5, 1, false, -1, 10}, {1, 2, 0, false, 12, 10}, {1, 3, 1, false, -1, 10},
        {0, 3, 2, true, 5, 20},   {0, 3, 2, false, -1, 20}, {0, 1, 1, false, -1, 10},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh module, since the pending special, the halt and the earlier leads
        // carry over inside it.
        ChantModule module("h/ChantModule.xml");
        XmlFile chants("h/ChantModule.xml");
        module.ReadChants(chants.RootNode());
        // This first goal leaves a special of its own pending, 12 as in the third row, which the
        // later goal must replace with 5. The mood is set after it, so each row starts from 10.
        if (c.ownLead) module.GoalRule(1 - c.side, 2, 0);  // the scorers were two down
        module.SetMood(c.side, 10);
        module.GoalRule(c.side, c.goals, c.other);
        EXPECT_EQ(module.GetPendingSpecial(), c.pending) << c.goals << "-" << c.other;
        EXPECT_EQ(module.GetMood(c.side), c.mood) << c.goals << "-" << c.other;  // only GoalWin1 is in the file
        EXPECT_TRUE(module.IsHalted());
    }
}

TEST(ChantTables, ProbabilitiesFallButNeverWrapAndAnthemsMatchTheirTeams) {
    int p = 80;
    std::vector<int> seen;
    // Each result is fed back in with the next play count. The first drops are 5 times the count:
    // 80 - 5 = 75, - 10 = 65, - 15 = 50, - 20 = 30. After that they are smaller, so the value
    // settles at 10 instead of passing below zero.
    for (int plays = 0; plays < 9; ++plays) {
        p = Chant::LoweredProbability(p, plays);
        seen.push_back(p);
    }
    EXPECT_EQ(seen, (std::vector<int>{80, 75, 65, 50, 30, 15, 15, 10, 10}));
    const int anthems[][2] = {{555, 20}, {571, 21}, {22, 31}, {553, 30}, {300, -1}, {-1, -1}};
    for (const auto& [id, special] : anthems) {
        EXPECT_EQ(Chant::AnthemOf(id), special) << id;
        EXPECT_EQ(Chant::HasAnthemId(id), special >= 0) << id;
    }
    EXPECT_EQ(Chant::SpecialFromName("cir_chant"), 16);
    EXPECT_EQ(Chant::SpecialFromName("CLAPPING"), -1);
    EXPECT_STREQ(Chant::TriggerName(14), "ChantPlayed");
}

TEST(ChantModuleLink, TheCrowdLinkFillsAClientsChantMood) {
    ChantModule chants("h/none.xml");
    // The link gets no reaction module, only the chant module whose moods it reads and writes. A
    // value set through it is held to the module's range, so 99 becomes kMaxMood.
    SoundCrowdLink link(nullptr, &chants);
    link.SetChantCounter(1, 20);
    EXPECT_EQ(chants.GetMood(1), 20);
    EXPECT_EQ(link.ChantCounter(1), 20);
    link.SetChantCounter(0, 99);
    EXPECT_EQ(chants.GetMood(0), Chant::kMaxMood);
    link.TriggerCrowdReaction(0, 3);  // no reaction module: only counted
    EXPECT_EQ(link.CountOf(3), 1);
}

}  // namespace

namespace {

// A whole sound system with a streamed crowd pack: the reactions as a
// match plays them.
const char kReactionEffects[] =
    "<GameSfx><Faders Home=\"HOME\" Away=\"AWAY\"/><Categories>"
    "<Category Name=\"GOALSCORED1\"><Sample MiniPak=\"3\" Offset=\"0\" Size=\"4096\"/></Category>"
    "<Category Name=\"SMALLCHEER\"><Sample MiniPak=\"3\" Offset=\"0\" Size=\"4096\"/></Category>"
    "<Category Name=\"OOH\"><Sample MiniPak=\"9\" Offset=\"0\" Size=\"4096\"/></Category>"
    "</Categories></GameSfx>";

// Reactions 1 and 2 have samples in pack 3, the only pack in MiniPaks.xml. A cheer may not
// interrupt its side's running reaction, but a goal's roar may, and the two sides use separate
// channels.
TEST(CrowdReactionPlay, OneStreamedReactionASideAndAGoalTakesTheChannel) {
    testsupport::TestPack pack(
        {{"sound/SoundRackConfig.xml", "<SoundRack><FADER Name=\"HOME\" value=\"1\"/><FADER Name=\"AWAY\" value=\"1\"/></SoundRack>"},
         {"sound/StreamPolicies.xml", "<StreamPolicies><MODULE Name=\"PACMAN\" Policy=\"1\" Priority=\"0\"/>"
                                     "<MODULE Name=\"CROWDREACTION_MODULE\" Policy=\"2\" Priority=\"2\"/></StreamPolicies>"},
         {"sound/MiniPaks.xml", "<MiniPaks><AllModes></AllModes><GameMode Name=\"Normal\"><MiniPak Name=\"sound/c.mpk\" ID=\"3\"/></GameMode></MiniPaks>"},
         {"sound/GameSfx.xml", kReactionEffects}});
    ASSERT_TRUE(pack.Mounted());
    // The order matters: the driver is registered before SDRDRV.IRX is loaded by name, and both
    // steps come before InitSoundSystem, which creates the instance used below.
    IopSoundDriverRegister();
    ASSERT_GE(kvoSifLoadModule("SDRDRV.IRX", 0, nullptr), 0);
    InitSoundSystem();
    Sound::Interface* sound = Sound::Interface::Instance();
    ASSERT_NE(sound, nullptr);
    const SoundGround ordinary;
    // Set before LoadMatchSounds, which picks the reactions' categories by the ground. The ground
    // is a local, so the test's last line withdraws it before it goes out of scope.
    CrowdSound::SetGroundForTest(&ordinary);
    sound->LoadMatchSounds();
    sound->StartMatch();
    auto* reactions = dynamic_cast<CrowdReactionModule*>(SoundRack::Instance().GetModule(3));
    ASSERT_NE(reactions, nullptr);
    ASSERT_FALSE(SamplePackManager::IsBusy());
    ASSERT_NE(SamplePackManager::Instance()->FindPack(3), nullptr);
    EXPECT_EQ(reactions->GetEntry(2).kind, CrowdReactionModule::kStreamed);
    EXPECT_EQ(reactions->GetEntry(13).kind, CrowdReactionModule::kNone);  // no category
    EXPECT_EQ(reactions->GetEntry(5).kind, CrowdReactionModule::kNone);  // its pack is not known
    const unsigned before = reactions->m_Played;
    CrowdSoundLink::Get().TriggerCrowdReaction(0, 1);  // the installed link reaches the module
    StreamChannel* first = reactions->GetChannel(0);
    ASSERT_NE(first, nullptr);
    reactions->TriggerCrowdReaction(0, 1);  // the side's channel is busy: dropped
    EXPECT_EQ(reactions->GetChannel(0), first);
    EXPECT_EQ(reactions->m_Played, before + 1);
    reactions->TriggerCrowdReaction(1, 1);  // the other side has its own
    EXPECT_NE(reactions->GetChannel(1), nullptr);
    EXPECT_NE(reactions->GetChannel(1), first);
    reactions->TriggerCrowdReaction(0, 2);  // a goal's roar takes the side's channel
    EXPECT_NE(reactions->GetChannel(0), nullptr);
    // Three plays so far: side 0's cheer, side 1's cheer and the roar. The dropped cheer was not
    // counted.
    EXPECT_EQ(reactions->m_Played, before + 3);
    reactions->TriggerCrowdReaction(0, 3);  // a roar does not take a roar's channel
    EXPECT_EQ(reactions->m_Played, before + 3);
    // Leaving the match must give back the side's channel and clear the entries, so nothing of
    // this match can be triggered afterwards.
    sound->LeaveMatch();
    EXPECT_EQ(reactions->GetChannel(0), nullptr);
    EXPECT_EQ(reactions->GetEntry(2).kind, CrowdReactionModule::kNone);
    CrowdSound::SetGroundForTest(nullptr);
}

}  // namespace
