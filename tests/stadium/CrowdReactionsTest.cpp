// The crowd's mood: walla envelopes and how a set combines them, the walla
// and variables files, and each reaction as records in, reaction sounds,
// walla triggers and animation requests out.
#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "foundation/XmlDocument.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiIncident.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "match/VibrationEventRecords.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "stadium/crowd/Crowd.h"
#include "stadium/crowd/CrowdReactions.h"
#include "stadium/crowd/CrowdSoundLink.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::CompileXml;

// A compiled image read in place, kept alive with its document.
struct Image {
    // The compiled bytes are copied into 64-bit words before the document is attached, because a
    // byte vector gives no promise of 8-byte alignment. Attach gets a pointer into words, so that
    // vector must not be resized or freed while nodes from Root are still in use.
    explicit Image(const std::string& xml) : bytes(CompileXml(xml))
    {
        // Rounds up to whole words, so an image of 9 bytes gets 2 words and the copy below cannot
        // run past the end.
        words.resize((bytes.size() + 7) / 8);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        document.Attach(words.data(), bytes.size());
    }
    const XmlNode* Root() const { return document.RootNode(); }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> words;
    XmlDocument document;
};

// ---- envelopes -----------------------------------------------------------------

TEST(WallaEnvelopes, RiseHoldAndFall)
{
    // The three lengths count hundreds of frames and the value is the level scaled by the part of
    // the ramp done. Level 20 with attack 1 gives 20 * 50 / 100 = 10 at frame 50, and level 7 with
    // attack 3 gives 7 * 299 / 300, cut to 6, at frame 299. A value of -1 marks an envelope that
    // is over, which happens on the very frame where attack, hold and release add up.
    struct Case {
        int level, attack, hold, release;  // hundreds of frames
        std::uint32_t at;                  // frames after the start
        int value;
    } cases[] = {
        {20, 1, 1, 1, 0, 0},     {20, 1, 1, 1, 50, 10},   {20, 1, 1, 1, 99, 19},  {20, 1, 1, 1, 100, 20},
        {20, 1, 1, 1, 199, 20},  {20, 1, 1, 1, 250, 10},  {20, 1, 1, 1, 299, 0},  {20, 1, 1, 1, 300, -1},
        {-6, 1, 0, 1, 50, -3},   {-6, 1, 0, 1, 150, -3},  // truncated toward zero
        {20, 0, 1, 1, 0, 20},    // no attack: the full level at once
        {20, 0, 0, 0, 0, -1},    // nothing at all: over as it starts
        {7, 3, 0, 0, 299, 6},    {7, 3, 0, 0, 300, -1},
    };
    for (const Case& c : cases) {
        WallaEnvelopeSet set(WallaEnvelopeSet::kSum, 50, -50);
        // AddAt returns 0 for success, not a slot number. The start of 1000 makes the value depend
        // on the frames elapsed since then rather than on the time itself.
        ASSERT_EQ(set.AddAt(1000, c.level, c.attack, c.hold, c.release), 0);
        EXPECT_EQ(set.slots[0].ValueAt(1000 + c.at), c.value)
            << c.level << " " << c.attack << "/" << c.hold << "/" << c.release << " at " << c.at;
    }
}

// Holds several envelopes at full level and reads the set's combined value, with limits of 40 and
// -40.
TEST(WallaEnvelopes, SetsCombineWithinTheirLimits)
{
    // The sum of 30 and 25 is 55 and is cut to 40. In the lowest-plus-highest mode a lone 20 gives
    // 20 and not 40, as if zero took part as the other extreme; -5, 3 and 12 give -5 + 12 = 7. An
    // empty set reads 0 rather than the -1 of a finished envelope.
    struct Case {
        const char* what;
        int mode;
        std::vector<int> levels;  // held envelopes
        int value;
    } cases[] = {
        {"average truncates toward zero", WallaEnvelopeSet::kAverage, {5, -2}, 1},
        {"average", WallaEnvelopeSet::kAverage, {9, 3, 6}, 6},
        {"sum", WallaEnvelopeSet::kSum, {5, -2, 4}, 7},
        {"sum up to the maximum", WallaEnvelopeSet::kSum, {30, 25}, 40},
        {"sum down to the minimum", WallaEnvelopeSet::kSum, {-30, -25}, -40},
        {"lowest plus highest, one positive", WallaEnvelopeSet::kMinPlusMax, {20}, 20},
        {"lowest plus highest, one negative", WallaEnvelopeSet::kMinPlusMax, {-5}, -5},
        {"lowest plus highest", WallaEnvelopeSet::kMinPlusMax, {-5, 3, 12}, 7},
        {"another mode: the last value", 7, {4, 9, 2}, 2},
        {"none running", WallaEnvelopeSet::kSum, {}, 0},
    };
    for (const Case& c : cases) {
        WallaEnvelopeSet set(c.mode, 40, -40);
        for (int level : c.levels) {
            // No attack and a hold of 500 frames put each envelope at its full level when the set
            // is read at frame 10, so the result depends on the combining alone.
            ASSERT_EQ(set.AddAt(0, level, 0, 5, 0), 0);
        }
        EXPECT_EQ(set.ValueAt(10), c.value) << c.what;
    }
}

// A set runs four envelopes at once. Asking for a fifth returns -1 and leaves the running ones as
// they were.
TEST(WallaEnvelopes, AFifthIsDroppedAndOnesThatEndFreeTheirSlots)
{
    WallaEnvelopeSet set(WallaEnvelopeSet::kSum, 40, -40);
    for (int i = 0; i < 4; ++i) {
        // Level 1 held for 100, 200, 300 and 400 frames: the sum is 4 at frame 50 and drops to 3
        // at frame 150, when the shortest has ended.
        ASSERT_EQ(set.AddAt(0, 1, 0, 1 + i, 0), 0);
    }
    EXPECT_EQ(set.AddAt(0, 1, 0, 9, 0), -1);
    EXPECT_EQ(set.ValueAt(50), 4);
    EXPECT_EQ(set.ValueAt(150), 3);  // the first is over and stops
    EXPECT_EQ(set.ActiveCount(), 3);
    // This add succeeds where the fifth failed, because reading the set at frame 150 stopped the
    // finished envelope. Three levels of 1 and the new 10 make 13.
    EXPECT_EQ(set.AddAt(150, 10, 0, 1, 0), 0);
    EXPECT_EQ(set.ValueAt(160), 13);
    set.StopAll();
    EXPECT_EQ(set.ValueAt(160), 0);
}

// ---- the files -------------------------------------------------------------------

// Trigger i plays happy level i + 1 for its side and -(i + 1) for the other,
// over a long hold: the newest happy envelope of a side names the trigger.
std::string WallaFile(const char* envelopes = "<Envelopes Excite=\"2\" Happy=\"2\" Angry=\"3\"/>")
{
    // The envelopes argument sets the combining mode of the three moods, and a caller can replace
    // that element while keeping the triggers.
    std::string xml = std::string("<WallaModule>") + envelopes + "<Triggers>";
    for (int i = 0; i < CrowdReactions::kTriggers; ++i) {
        // The Home values go to the side a trigger is played for and the Away values to the other
        // side, whichever team that is. Levels start at i + 1 so that trigger 0 still leaves a
        // positive level to decode; trigger 3 gives +4 to its own side and -4 to the opponent.
        // There is no attack, so the level is reached at once, and the hold is 90 * 100 = 9000
        // frames.
        xml += "<Trigger Name=\"" + std::string(CrowdReactions::kTriggerNames[i]) + "\" HomeHappy=\"" +
               std::to_string(i + 1) + "\" HomeExcite=\"2\" HomeHold=\"90\" AwayHappy=\"-" + std::to_string(i + 1) +
               "\" AwayHold=\"90\"/>";
    }
    return xml + "</Triggers></WallaModule>";
}

// Builds the variables file, skipping the element whose name equals leaveOut, so a caller can see
// what happens when one variable is absent. The values are the thresholds that the expected
// results further down are worked out from; changing one here changes those results.
std::string VariablesFile(const std::string& leaveOut = "")
{
    const std::pair<const char*, const char*> values[] = {
        {"NUM_CONSECUTIVE_PASSES_TO_CHEER", "3"},
        {"NUM_CONSECUTIVE_PASSES_TO_OLE", "5"},
        {"NUM_CONSECUTIVE_DEFENSIVE_PASSES_TO_SLOW_CLAP", "4"},
        {"NUM_SECONDS_TO_STAY_ANGRY_AT_PLAYER", "10"},
        {"GOALS_UP_BIG_GOAL_CHEER_THRESHOLD", "2"},
        {"GOALS_DOWN_BIG_GOAL_CHEER_THRESHOLD", "2"},
        {"SHOT_NEAR_MISS_FACTOR", "1"},
        {"SHOT_QUITE_NEAR_MISS_FACTOR", "3"},
        {"KEEPER_SAVE_HIGH_QUALITY", "70.0"},
        {"KEEPER_SAVE_GOOD_QUALITY", "45.0"},
        {"KEEPER_SAVE_OK_QUALITY", "20.0"},
        {"PASS_FAIL_ANNOY_THRESHOLD", "2"},
        {"GOOD_TACKLES_LEVEL", "2"},
        {"FAILED_TACKLES_ANNOY_LEVEL", "2"},
        {"BOOED_PLAYER_TIME", "2"},
        {"PASSAGE_OF_PLAY_PASS_POINTS", "1"},
        {"PASSAGE_OF_PLAY_CROSS_POINTS", "2"},
        {"PASSAGE_OF_PLAY_LONG_PASS_POINTS", "1"},
        {"PASSAGE_OF_PLAY_FAILED_TACKLE", "1"},
        {"GOOD_PASSAGE_OF_PLAY_THRESHOLD", "100"},
        {"DIST_FROM_PLAYER_TO_CLAP_SHIMMY", "3.0"},
    };
    std::string xml = "<CrowdAiVariables>";
    for (const auto& [name, value] : values) {
        // This compares text, not pointers, because leaveOut is a std::string.
        if (leaveOut != name) {
            xml += "<" + std::string(name) + " Value=\"" + value + "\"/>";
        }
    }
    return xml + "</CrowdAiVariables>";
}

// GetEnvelopes takes the mood first (0 happy, 1 anger, 2 excite) and the side second. Both sides
// share the file's mode for a mood, and a mode the file does not give falls back to 1, the
// average. The limits differ by mood and do not come from the file.
TEST(CrowdFiles, TriggersAndModesAsTheFileGivesThem)
{
    const Image walla(
        "<WallaModule><Envelopes Happy=\"3\"/><Triggers>"
        "<Trigger Name=\"GOALDRAW\" HomeHappy=\"12\" HomeExcite=\"-1\" HomeRelease=\"4\" AwayAnger=\"7\"/>"
        "<Trigger Name=\"FOUL\" AwayHappy=\"-3\"/>"
        "</Triggers></WallaModule>");
    ASSERT_NE(walla.Root(), nullptr);
    CrowdReactions crowd;
    crowd.LoadWallaTriggers(walla.Root());
    EXPECT_EQ(crowd.GetEnvelopes(0, 0)->combineMode, 3);  // happy
    EXPECT_EQ(crowd.GetEnvelopes(1, 1)->combineMode, 1);  // anger: missing, average
    EXPECT_EQ(crowd.GetEnvelopes(2, 0)->combineMode, 1);  // excite
    EXPECT_EQ(crowd.GetEnvelopes(0, 1)->maximum, 50);
    EXPECT_EQ(crowd.GetEnvelopes(1, 0)->minimum, -10);
    EXPECT_EQ(crowd.GetEnvelopes(2, 1)->maximum, 40);
    const WallaTrigger& draw = crowd.GetTrigger(3);
    // The twelve values are two halves of six, the trigger's own side first. Release is the last
    // of a half, so HomeRelease lands at 5, and anger is the third, so AwayAnger lands at 6 + 2 =
    // 8.
    const std::int16_t want[12] = {12, 0, 0, 0, 0, 4, 0, 0, 7, 0, 0, 0};  // -1 reads as 0
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(draw.values[i], want[i]) << i;
    }
    // A negative happy level keeps its sign, unlike the -1 given for excite above.
    EXPECT_EQ(crowd.GetTrigger(24).values[WallaTrigger::kHalf + WallaTrigger::kHappy], -3);
    for (int v : crowd.GetTrigger(0).values) {
        EXPECT_EQ(v, 0);  // no element: all 0
    }
    // Loading with no root is allowed and clears what the earlier load set: modes go back to the
    // average and trigger values to 0.
    crowd.LoadWallaTriggers(nullptr);
    EXPECT_EQ(crowd.GetEnvelopes(0, 0)->combineMode, 1);
    EXPECT_EQ(crowd.GetTrigger(3).values[0], 0);
}

// The variables are shared by all CrowdReactions objects, and a load replaces the presence flags
// too. The second load therefore has to turn off a variable that the first one had turned on.
TEST(CrowdFiles, AMissingVariableStaysOffAndItsReflexWithIt)
{
    const Image all(VariablesFile());
    CrowdReactions::LoadVariables(all.Root());
    const CrowdAiVariables& v = CrowdReactions::Variables();
    for (int i = 0; i < CrowdAiVariables::kCount; ++i) {
        EXPECT_TRUE(v.present[i]) << CrowdAiVariables::kElementNames[i];
    }
    EXPECT_EQ(v.Int(CrowdAiVariables::kGoodTackles), 2);
    EXPECT_FLOAT_EQ(v.Float(CrowdAiVariables::kSaveGoodQuality), 45.0f);
    EXPECT_FLOAT_EQ(v.Float(CrowdAiVariables::kDistToClapShimmy), 3.0f);

    const Image partial(VariablesFile("KEEPER_SAVE_HIGH_QUALITY"));
    CrowdReactions::LoadVariables(partial.Root());
    EXPECT_FALSE(CrowdReactions::Variables().Has(CrowdAiVariables::kSaveHighQuality));
    EXPECT_TRUE(CrowdReactions::Variables().Has(CrowdAiVariables::kSaveGoodQuality));
    // A save past the missing spectacular mark is taken as a good one.
    QuietCrowdSound sound;
    // The link keeps the address of a local object, so it must be cleared before sound goes out of
    // scope, as the last line of the test does.
    CrowdSoundLink::Install(&sound);
    CrowdReactions crowd;
    crowd.LoadWallaTriggers(nullptr);
    crowd.Reset();
    KeeperSaveEvent save;
    save.side = 0;
    save.quality = 90.0f;
    crowd.OnKeeperSave(&save);
    EXPECT_EQ(sound.Reactions(), 2);
    // Newest counts back from the latest reaction, so 1 is the earlier of the two. Quality 90
    // would reach the 70 mark if it were present; without it the save passes the 45 mark and draws
    // code 5.
    EXPECT_EQ(sound.Newest(1).code, 5);
    CrowdSoundLink::Install(nullptr);
}

// ---- the reactions ---------------------------------------------------------------

using Calls = std::vector<std::pair<int, int>>;  // {side, code} in order

// Gives each test a crowd with known triggers and variables, a sound object that records
// reactions, and helpers that read back what was heard, triggered and requested.
class Reactions : public ::testing::Test {
protected:
    // Requests, score, network state, clock and variables are global and outlive a test, so they
    // are put back here. Table tests also call this between cases. It does not empty the recorded
    // sounds, which is why those tests call sound.Clear themselves.
    void SetUp() override
    {
        CrowdSoundLink::Install(&sound);
        Crowd::ResetRequests();
        gMatchAdmin.m_HomeGoals = 0;
        gMatchAdmin.m_AwayGoals = 0;
        gMatchData.m_NetworkGame = 0;
        Clock::m_Instance.m_FrameCount = 5000;
        crowd.LoadWallaTriggers(walla.Root());
        CrowdReactions::LoadVariables(variables.Root());
        crowd.Reset();
    }
    // Unhooks the sound before the fixture destroys it, and puts the network flags back to a
    // server outside a network game. Without that, a test that plays the client would leave later
    // ones with a crowd that does not update itself.
    void TearDown() override
    {
        CrowdSoundLink::Install(nullptr);
        gMatchData.m_NetworkGame = 0;
        gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 1;
    }

    // Walks from the highest index down to 0 because Newest(0) is the latest reaction; the result
    // is then in the order the sounds were asked for.
    Calls Heard() const
    {
        Calls calls;
        for (int i = sound.Kept() - 1; i >= 0; --i) {
            calls.push_back({sound.Newest(i).side, sound.Newest(i).code});
        }
        return calls;
    }
    // The triggers played for a side, oldest first (from the happy levels).
    std::vector<int> Triggers(int side) const
    {
        // Decodes the levels written by WallaFile: level 4 means trigger 3. Negative levels are
        // skipped since they come from triggers played for the other side, so a trigger shows up
        // under one side. This works only with the levels of WallaFile, and a set holds four
        // envelopes, so no more than four triggers can be listed.
        std::vector<int> played;
        for (const WallaEnvelope& e : crowd.GetEnvelopes(0, side)->slots) {
            if (e.active != 0 && e.level > 0) {
                played.push_back(e.level - 1);
            }
        }
        return played;
    }
    // The side's last request as {category, groups or excite level}; {-1, 0} none.
    static std::pair<int, int> Request(int side)
    {
        // The count is checked first so that a side without a request is told apart from one with
        // a request. For a celebration, kind 1, the excite level is what the cases compare; for
        // other kinds it is the number of groups wanted.
        if (Crowd::GetRequestCount(side) == 0) {
            return {-1, 0};
        }
        const CrowdAnimationRequest& r = Crowd::GetRequest(side);
        return {r.kind, r.kind == 1 ? r.exciteLevel : r.groupsWanted};
    }
    // The defaults of 5 beside the post and 5 over the bar lie beyond both miss factors, 1 and 3,
    // so a plain code 3 is a wild miss.
    static ShotOutcomeRecord Shot(int code, int side, int penalty = 0, float post = 5.0f, float bar = 5.0f)
    {
        ShotOutcomeRecord r;
        r.code = code;
        r.team = side;
        r.setPiece = penalty;
        r.outsidePost = post;
        r.overBar = bar;
        return r;
    }

    // The members are destroyed in reverse order, so the crowd goes before the sound and the two
    // images.
    const Image walla{WallaFile()};
    const Image variables{VariablesFile()};
    QuietCrowdSound sound;
    CrowdReactions crowd;
};

// Each record is judged with the score as it stood before, so the goal itself is added to the
// margin. The goal triggers follow 3 minus the new margin: 0-0 becomes one ahead and plays 2, an
// equaliser plays 3, and 2-0 becoming 2-1 plays 4 for the scoring side. Three ahead is past the
// threshold of 2, so code 3 replaces the big cheer's code 2. An own goal is worked out for the
// opponent of the side in the record.
TEST_F(Reactions, ShotOutcomes)
{
    constexpr std::pair<int, int> kNone{-1, 0};
    struct Case {
        const char* what;
        int home, away;  // the score before the record
        ShotOutcomeRecord record;
        Calls calls;
        std::vector<int> triggers[2];
        std::pair<int, int> requests[2];
    } cases[] = {
        {"a goal levels nothing: one ahead, a big cheer", 0, 0, Shot(9, 0), {{0, 2}}, {{2}, {}}, {{1, 1}, {3, 3}}},
        {"two up", 1, 0, Shot(9, 0), {{0, 2}}, {{1}, {}}, {{1, 1}, {3, 3}}},
        {"three up: past the big cheer", 2, 0, Shot(9, 0), {{0, 3}}, {{0}, {}}, {{1, 0}, kNone}},
        {"the away side pulls one back", 2, 0, Shot(9, 1), {{1, 2}}, {{}, {4}}, {{3, 3}, {1, 1}}},
        {"an equaliser", 0, 1, Shot(9, 0), {{0, 2}}, {{3}, {}}, {{1, 1}, {3, 3}}},
        {"an own goal counts for the other side's margin", 1, 0, Shot(1, 1), {{1, 7}, {0, 3}}, {{1}, {}},
         {{1, 0}, {3, 7}}},
        {"an own goal levelling the score", 1, 0, Shot(1, 0), {{0, 7}, {1, 3}}, {{}, {3}}, {{3, 7}, {1, 0}}},
        {"a golden goal is always the big cheer", 4, 0, Shot(2, 0), {{0, 2}}, {{}, {}}, {{1, 1}, {3, 3}}},
        {"a near miss", 0, 0, Shot(3, 1, 0, 0.5f, 0.2f), {{1, 9}, {2, 13}}, {{}, {7}}, {kNone, {4, 6}}},
        {"a quite near miss", 0, 0, Shot(3, 1, 0, 2.0f, 0.0f), {{1, 5}, {2, 13}}, {{}, {7}}, {kNone, {4, 6}}},
        {"a wild miss", 0, 0, Shot(3, 1), {{1, 7}}, {{}, {7}}, {kNone, {3, 2}}},
        {"a penalty missed on a level score", 0, 0, Shot(3, 0, 1), {{0, 7}}, {{12}, {}}, {{3, 2}, kNone}},
        {"a penalty missed two down", 0, 2, Shot(3, 0, 1), {{0, 7}}, {{14}, {}}, {{3, 2}, kNone}},
        {"a save", 0, 0, Shot(4, 1), {{2, 13}}, {{}, {17}}, {kNone, kNone}},
        {"a penalty saved", 0, 0, Shot(4, 1, 1), {{1, 9}, {0, 2}, {2, 13}}, {{}, {17}}, {{1, 1}, {3, 4}}},
        {"a block", 0, 0, Shot(5, 0), {{0, 7}}, {{}, {}}, {{4, 2}, kNone}},
        {"the woodwork is the ball's own event", 0, 0, Shot(10, 0), {}, {{}, {}}, {kNone, kNone}},
    };
    for (const Case& c : cases) {
        SetUp();
        sound.Clear();
        // The score has to be set after SetUp, which puts both goal counts back to 0.
        gMatchAdmin.m_HomeGoals = std::uint8_t(c.home);
        gMatchAdmin.m_AwayGoals = std::uint8_t(c.away);
        crowd.OnShotOutcome(&c.record);
        EXPECT_EQ(Heard(), c.calls) << c.what;
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(Triggers(side), c.triggers[side]) << c.what << " side " << side;
            EXPECT_EQ(Request(side), c.requests[side]) << c.what << " side " << side;
        }
    }
}

// An incident ends a run of passes even when it draws no sound, as the throw-in shows. Fouls,
// dives and penalties also leave their code in lastIncidentCode for the cutscene that follows.
TEST_F(Reactions, IncidentsAndTheBookingAfter)
{
    struct Case {
        const char* what;
        IncidentReport record;
        Calls calls;
        std::vector<int> triggers[2];
        int lastIncidentCode;
    } cases[] = {
        {"a penalty given against side 0", {1, 0, 4, 2, 1, -1, 0}, {{1, 4}, {1, 15}}, {{}, {}}, 2},
        {"a goal from the spot is no penalty", {1, 1, 7, 10, 1, -1, 0}, {}, {{}, {}}, -1},
        {"no foul in the area is no penalty", {1, 0, 4, 0, 1, -1, 0}, {{0, 6}, {0, 11}}, {{}, {8, 24}}, 0},
        {"a booked foul", {1, 0, 4, 3, 0, -1, 0}, {{0, 6}, {0, 11}}, {{}, {8, 24}}, 3},
        {"a dive", {1, 1, 3, 3, 0, -1, 0}, {{1, 6}, {1, 11}}, {{}, {9}}, 3},
        {"offside", {1, 0, 1, 2, 0, -1, 0}, {{0, 7}}, {{}, {}}, -1},
        {"a corner", {1, 1, 0, 6, 0, -1, 0}, {{1, 1}}, {{18}, {}}, -1},
        {"a throw-in", {1, 1, 0, 7, 0, -1, 0}, {}, {{}, {}}, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        sound.Clear();
        // Starting from -1 shows whether the incident stored a code: offside and corners must
        // leave it as it is.
        crowd.lastIncidentCode = -1;
        crowd.consecutivePasses = 4;
        crowd.OnIncident(&c.record);
        EXPECT_EQ(Heard(), c.calls) << c.what;
        EXPECT_EQ(Triggers(0), c.triggers[0]) << c.what;
        EXPECT_EQ(Triggers(1), c.triggers[1]) << c.what;
        EXPECT_EQ(crowd.lastIncidentCode, c.lastIncidentCode) << c.what;
        EXPECT_EQ(crowd.consecutivePasses, 0) << c.what;
    }
    // The booking's cutscene once it has played: a yellow, then a red.
    for (const int code : {3, 5}) {
        SetUp();
        sound.Clear();
        crowd.lastIncidentCode = code;
        const CutsceneEvent played{3, 1};
        crowd.OnCutscene(&played);
        EXPECT_EQ(Heard(), (code == 3 ? Calls{{1, 23}, {0, 12}} : Calls{{1, 25}, {1, 22}, {0, 12}})) << code;
        EXPECT_EQ(Triggers(1), std::vector<int>{code == 3 ? 20 : 10}) << code;
        EXPECT_EQ(Request(0), (std::pair<int, int>{5, code == 3 ? 4 : 6})) << code;
        // The code is used up by the cutscene, so another cutscene does not react to the same
        // booking again.
        EXPECT_EQ(crowd.lastIncidentCode, -1);
    }
}

// The first event is handed straight to the handler; the rest go through the event manager, which
// reaches the crowd only between Subscribe and Unsubscribe.
TEST_F(Reactions, MatchPhasesAndThePeriodSound)
{
    // The clock running out (12) is no period start: nothing is reset.
    crowd.happinessBase[0] = 40.0f;
    const MatchPhaseEvent timeUp{12};
    crowd.OnMatchPhase(&timeUp);
    EXPECT_EQ(crowd.happinessBase[0], 40.0f);
    EXPECT_EQ(sound.PeriodSounds(), 0);
    // A period start resets and plays the kick-off walla for both sides.
    crowd.Subscribe();
    const MatchPhaseEvent start{2};
    gEventManager.m_PeriodEvents.Send(&start);
    EXPECT_EQ(Triggers(0), std::vector<int>{23});
    EXPECT_EQ(Triggers(1), std::vector<int>{23});
    EXPECT_EQ(sound.PeriodSounds(), 1);
    // A period's end on a level score: applause on both sides, heard through
    // the period sound; one ahead at the end, the leader cheers.
    const MatchPhaseEvent end{3};
    gEventManager.m_PeriodEvents.Send(&end);
    EXPECT_EQ(Heard(), (Calls{{0, 13}, {1, 13}}));
    sound.Clear();
    // Side 1 now leads by one, giving trigger 3 - 1 = 2 for it and 3 + 1 = 4 for side 0. Both join
    // the kick-off's 23, since the end of a period does not clear the envelopes.
    gMatchAdmin.m_AwayGoals = 1;
    const MatchPhaseEvent over{14};
    gEventManager.m_PeriodEvents.Send(&over);
    EXPECT_EQ(Heard(), (Calls{{1, 2}, {0, 19}}));
    EXPECT_EQ(Triggers(0), (std::vector<int>{23, 4}));
    EXPECT_EQ(Triggers(1), (std::vector<int>{23, 2}));
    // The event manager is global and the crowd belongs to this test, so the subscription has to
    // end before the crowd is destroyed.
    crowd.Unsubscribe();
    sound.Clear();
    gEventManager.m_PeriodEvents.Send(&over);
    EXPECT_EQ(sound.Reactions(), 0);
}

// These handlers share one crowd and no reset comes between them, so counts carry over from one
// block to the next. The sounds are cleared instead, and the order of the blocks matters.
TEST_F(Reactions, SavesPassesTacklesAndTheBall)
{
    // The save marks are 70, 45 and 20: 80 passes the highest, 50 the middle one, and 10 lies
    // under all three and stays silent.
    struct Save {
        float quality;
        Calls calls;
    } saves[] = {{80.0f, {{1, 9}, {1, 13}, {0, 13}}}, {50.0f, {{1, 5}, {1, 13}}}, {10.0f, {}}};
    for (const Save& s : saves) {
        sound.Clear();
        KeeperSaveEvent e;
        e.side = 1;
        e.quality = s.quality;
        crowd.OnKeeperSave(&e);
        EXPECT_EQ(Heard(), s.calls) << s.quality;
    }

    // A cross counts as a long pass and a pass: 3 + 2 happier in the own
    // third (no pitch here), the other side as much unhappier.
    sound.Clear();
    BallPlayedEvent cross;
    cross.type = 4;
    cross.team = 0;
    crowd.OnPass(&cross);
    EXPECT_FLOAT_EQ(crowd.happinessBase[0], 30.0f);
    EXPECT_FLOAT_EQ(crowd.happinessBase[1], 20.0f);
    EXPECT_EQ(crowd.consecutivePasses, 1);
    // The cross brings 2 points, the long pass 1 and the pass 1, making 4, while the run of passes
    // grows by just one.
    EXPECT_EQ(crowd.passagePoints, 4u);
    // The third pass in a row draws a cheer; a failed one ends the run.
    BallPlayedEvent pass;
    pass.type = 0;
    pass.team = 0;
    // The cross was the first of the run, so these two bring it to 3, the number of passes that
    // draws a cheer.
    crowd.OnPass(&pass);
    crowd.OnPass(&pass);
    EXPECT_EQ(Heard(), (Calls{{0, 1}}));
    BallPlayedEvent lost;
    lost.type = 1;
    lost.team = 0;
    crowd.OnPass(&lost);
    EXPECT_EQ(crowd.consecutivePasses, 0);
    // One failure is below the annoyance threshold of 2, so it is counted without a groan.
    EXPECT_EQ(crowd.passFails[0], 1);

    // Two tackles won draw applause; two failed a groan.
    sound.Clear();
    // The first value tells a tackle won (2) from a failed one (1), and the third is the side.
    // Both levels in the variables are 2, so the first of each pair is silent and the second draws
    // the sound.
    TackleEvent won{2, 7, 1, 2, 8};
    crowd.OnTackle(&won);
    crowd.OnTackle(&won);
    TackleEvent failed{1, 7, 1, 2, 8};
    crowd.OnTackle(&failed);
    crowd.OnTackle(&failed);
    EXPECT_EQ(Heard(), (Calls{{1, 13}, {1, 7}}));

    // The post and the bar draw the oh; other ball events nothing.
    sound.Clear();
    for (int code : {0, 2, 3, 7}) {
        const BallEventRecord e(code, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 10.0f);
        crowd.OnBallEvent(&e);
    }
    EXPECT_EQ(Heard(), (Calls{{0, 9}, {0, 9}}));

    // A tackle near the own goal left an oh pending: the next play of code
    // 13 turns it into applause.
    sound.Clear();
    // The flag is set by hand in place of the tackle. Code 12 leaves it pending, the first 13 uses
    // it up, and the second 13 finds nothing to applaud.
    crowd.saveApplausePending = 1;
    const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
    const PlayEventRecord other(12, 10, 0, at, at, 5, 0, -1, 20.0f);
    crowd.OnPlayEvent(&other);
    const PlayEventRecord clear(13, 10, 0, at, at, 5, 0, -1, 20.0f);
    crowd.OnPlayEvent(&clear);
    crowd.OnPlayEvent(&clear);
    EXPECT_EQ(Heard(), (Calls{{0, 13}}));
}

TEST_F(Reactions, BoosLastTheirTimeAtTwoTicksAFrame)
{
    TackleEvent hook{1, 42, 0, 4, 8};
    crowd.OnTackle(&hook);
    EXPECT_EQ(crowd.booedPlayer[0], 42);
    // The variable is 2, and the timer holds that many times FramesPerSecond. With two ticks taken
    // off in an update, it runs out after FramesPerSecond updates.
    EXPECT_EQ(crowd.booTimer[0], 2 * FramesPerSecond);
    int frames = 0;
    // The limit of 1000 ends the loop if the player is never released.
    while (crowd.booedPlayer[0] != -1 && frames < 1000) {
        crowd.Update();
        ++frames;
    }
    // The extra frame is the update that clears the player after the timer has run out.
    EXPECT_EQ(frames, FramesPerSecond + 1);
}

TEST_F(Reactions, UpdateDecaysOutOfPossessionAndWaitsOnANetworkClient)
{
    crowd.Update();
    // No side has the ball here: both lose the decay.
    EXPECT_FLOAT_EQ(crowd.excitementBase[0], 10.0f - 0.0026f);
    EXPECT_FLOAT_EQ(crowd.GetExcitement(1), 10.0f - 0.0026f);
    EXPECT_FLOAT_EQ(crowd.GetHappiness(0), 25.0f);
    // A client shows the server's mood and changes nothing itself.
    gMatchData.m_NetworkGame = 1;
    gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 0;
    // The happiness of 60 is cut to that mood's maximum of 50, while the excitement of 33 and the
    // anger of 4 lie within their limits and are shown unchanged.
    crowd.SetMood(1, 33.0f, 60.0f, 4.0f);
    // Kept so that ten updates as a client can be shown to leave the base alone, where a single
    // one above took 0.0026 off.
    const float base = crowd.excitementBase[0];
    for (int i = 0; i < 10; ++i) {
        crowd.Update();
    }
    EXPECT_EQ(crowd.excitementBase[0], base);
    EXPECT_EQ(crowd.GetExcitement(1), 33.0f);
    EXPECT_EQ(crowd.GetHappiness(1), 50.0f);
    EXPECT_EQ(crowd.GetAnger(1), 4.0f);
    // The server's sounds: a reaction (26 and above none), and an animation
    // for both sides with the chant counter set.
    NetworkSoundEvent chant;
    // In this kind of event a is the reaction code, b the animation kind, and side 2 addresses
    // both sides.
    chant.kind = 2;
    chant.a = 5;
    chant.b = 2;
    chant.side = 2;
    crowd.OnNetworkSound(&chant);
    NetworkSoundEvent none = chant;
    // Both values lie out of range, so this event must add no sound and leave the kind 2 requests
    // of the previous event in place.
    none.a = 26;
    none.b = 6;
    crowd.OnNetworkSound(&none);
    EXPECT_EQ(Heard(), (Calls{{2, 5}}));
    EXPECT_EQ(Crowd::GetRequest(0).kind, 2);
    EXPECT_EQ(Crowd::GetRequest(1).kind, 2);
    EXPECT_EQ(sound.ChantCounter(0), 20);
    EXPECT_EQ(sound.ChantCounter(1), 20);
}

TEST_F(Reactions, TriggersSwellBothHalvesAndRaiseTheBases)
{
    // Trigger 3 is played for side 1, which therefore receives the Home values. The bases move at
    // once by 0.4 of each level: 4 * 0.4 = 1.6 for happiness and 2 * 0.4 = 0.8 for excitement.
    crowd.PlayTrigger(3, 1);
    // Happy 4 for side 1 (base + 1.6), -4 for side 0; excite 2 doubles the
    // gain (at most 1) and lifts the base by 0.8.
    EXPECT_FLOAT_EQ(crowd.happinessBase[1], 25.0f + 1.6f);
    EXPECT_FLOAT_EQ(crowd.happinessBase[0], 25.0f - 1.6f);
    EXPECT_FLOAT_EQ(crowd.excitementBase[1], 10.8f);
    EXPECT_FLOAT_EQ(crowd.excitementDecay[1], 0.0026f * 0.9f);
    crowd.Update();
    // The reported mood is the raised base plus the running envelope, 26.6 + 4 = 30.6, and for the
    // other side 23.4 - 4 = 19.4. It is read after an Update, which combines the two.
    EXPECT_FLOAT_EQ(crowd.GetHappiness(1), 25.0f + 1.6f + 4.0f);
    EXPECT_FLOAT_EQ(crowd.GetHappiness(0), 25.0f - 1.6f - 4.0f);
    crowd.PlayTrigger(3, 2);  // no such side
    crowd.PlayTrigger(25, 0);
    EXPECT_EQ(Triggers(1), std::vector<int>{3});
}

}  // namespace
