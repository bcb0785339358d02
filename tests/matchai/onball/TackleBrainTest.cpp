// The tackle brains and the tackle system: the rules of the decision, and
// the brains at work on the engine with two squads.
#include "matchai/onball/TackleBrain.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiWorldFixture.h"
#include "match/MatchClock.h"
#include "match/PadInputState.h"
#include "match/XmlFixture.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/TackleSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// ---- the rules ----------------------------------------------------------------

TEST(TackleBrainRules, EagernessFactorsStayFiniteAtTheirLimits)
{
    // The factor is the time held over the limit, clamped to 0..1: 0.25 / 0.5 gives 0.5, 2.0 / 0.5
    // = 4 is cut to 1, and a negative time gives 0.
    struct Case {
        float held, limit, expected;
    };
    const Case cases[] = {
        {0.25f, 0.5f, 0.5f}, {2.0f, 0.5f, 1.0f}, {-1.0f, 0.5f, 0.0f},
        // A Tackling of 1 makes the limit 0: fully elapsed unless negative.
        {0.3f, 0.0f, 1.0f},  {0.0f, 0.0f, 1.0f}, {-0.1f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(BaseTackleBrain::PossessionTimeFactor(c.held, c.limit), c.expected)
            << c.held << " / " << c.limit;
    }
    // The time-since-touch factor of a perfect tackler (limit 30 x 0 = 0).
    EXPECT_FLOAT_EQ(BaseTackleBrain::TimeSinceTouchFactor(5.0f, 0.0f), 1.0f);
    // With a limit above 0 this factor is the plain ratio: 15 of 30 seconds gives 0.5.
    EXPECT_FLOAT_EQ(BaseTackleBrain::TimeSinceTouchFactor(15.0f, 30.0f), 0.5f);
}

// The pressing factor is the time since the pressing start multiplied by a stored inverse. A
// maximum of 0 has no inverse, so 0 is stored instead and the factor becomes a step: 0 before the
// start, 1 from the start on.
TEST(TackleBrainRules, MissingOrZeroPressingTimeSwitchesAtThePressingStart)
{
    // The tunables are shared by all brains, so the test works on the live set and puts this copy
    // back at the end. The checks in the loop are EXPECTs, which do not return, so a failed row
    // still reaches the restore.
    const BaseTackleBrain::Tunables saved = BaseTackleBrain::GetTunables();
    struct Case {
        const char* xml;
        float inverse;
        float before, at, later;
    };
    // In the last row the ramp runs over 3 seconds: at the start it is still 0, and after 1.5
    // seconds it is 1.5 x 1/3 = 0.5. The first two rows jump straight to 1 at time 0.
    const Case cases[] = {
        {"<TackleEagerness/>", 0.0f, 0.0f, 1.0f, 1.0f},
        {"<TackleEagerness><m_sfMaxTimeTilDefAssTackles>0</m_sfMaxTimeTilDefAssTackles></TackleEagerness>", 0.0f,
         0.0f, 1.0f, 1.0f},
        {"<TackleEagerness><m_sfMaxTimeTilDefAssTackles>3</m_sfMaxTimeTilDefAssTackles></TackleEagerness>",
         1.0f / 3.0f, 0.0f, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        XmlText xml(c.xml);
        BaseTackleBrain::LoadEagerness(xml.Root());
        EXPECT_FLOAT_EQ(BaseTackleBrain::GetTunables().invMaxTimeTilDefAssTackles, c.inverse) << c.xml;
        EXPECT_FLOAT_EQ(BaseTackleBrain::PressingFactor(-1.0f), c.before) << c.xml;
        EXPECT_FLOAT_EQ(BaseTackleBrain::PressingFactor(0.0f), c.at) << c.xml;
        EXPECT_FLOAT_EQ(BaseTackleBrain::PressingFactor(1.5f), c.later) << c.xml;
    }
    BaseTackleBrain::GetTunables() = saved;
}

TEST(TackleBrainRules, ThresholdAndAttemptsFollowEagerness)
{
    // More eagerness lowers the rating a tackle must beat and raises the number of tries: 0 gives
    // 0.8 and one try, 1 gives 0 and three tries, with two tries at 0.5.
    EXPECT_FLOAT_EQ(BaseTackleBrain::ThresholdFor(0.0f, false), 0.8f);
    EXPECT_EQ(BaseTackleBrain::AttemptsFor(0.0f, false), 1);
    EXPECT_FLOAT_EQ(BaseTackleBrain::ThresholdFor(1.0f, false), 0.0f);
    EXPECT_EQ(BaseTackleBrain::AttemptsFor(1.0f, false), 3);
    EXPECT_EQ(BaseTackleBrain::AttemptsFor(0.5f, false), 2);
    // With the flag set the eagerness no longer matters: even 0.2 gets the threshold and the tries
    // of a full 1.
    EXPECT_FLOAT_EQ(BaseTackleBrain::ThresholdFor(0.2f, true), 0.0f);
    EXPECT_EQ(BaseTackleBrain::AttemptsFor(0.2f, true), 3);
}

TEST(TackleBrainRules, PickKindTakesTheBestAboveTheThresholdFirstOnATie)
{
    // The arrays are indexed by tackle kind. Kinds 1 and 2 share the best rating of 0.6, so the
    // lower index wins while both are allowed.
    const bool all[6] = {true, true, true, true, true, true};
    const float tie[6] = {0.0f, 0.6f, 0.6f, 0.5f, 0.0f, 0.0f};
    EXPECT_EQ(BaseTackleBrain::PickKind(tie, all, 0.2f), 1);
    // Strictly above: a rating equal to the threshold does not count.
    EXPECT_EQ(BaseTackleBrain::PickKind(tie, all, 0.6f), -1);
    // With kind 1 barred, the equally rated kind 2 is taken, so a barred kind does not block the
    // search even when it holds the best rating.
    const bool noBlock[6] = {true, false, true, true, true, true};
    EXPECT_EQ(BaseTackleBrain::PickKind(tie, noBlock, 0.2f), 2);
}

TEST(TackleBrainRules, BrainKindsAllowTheirTackleKinds)
{
    // Rows: brain kinds 0..7; columns: foul, block, hook, slide, grab, knock.
    const char* rows[8] = {"000000", "000010", "000011", "111100", "011100", "011000", "111111", "011111"};
    // All 48 pairs are checked, so a change to one brain's permissions has to be made in the rows
    // above as well.
    for (int b = 0; b < 8; ++b) {
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(BaseTackleBrain::KindAllowed(b, k), rows[b][k] == '1') << "brain " << b << " kind " << k;
        }
    }
    // Indices one past the end are refused, not looked up: brain kind 8 with a valid tackle kind,
    // and tackle kind 6 with brain kind 6, which allows all six valid kinds.
    EXPECT_FALSE(BaseTackleBrain::KindAllowed(8, 1));
    EXPECT_FALSE(BaseTackleBrain::KindAllowed(6, 6));
    EXPECT_FLOAT_EQ(BaseTackleBrain::KindChance(2, 0.5f), 0.6f);
    // A foul keeps a chance of just 0.01 even when the second argument is at 1, while kind 2
    // already has 0.6 at one half.
    EXPECT_FLOAT_EQ(BaseTackleBrain::KindChance(0, 1.0f), 0.01f);
}

// The first argument runs from 0, which gives the longest wait, to 1, which gives the shortest. A
// second argument of 1 stands for the new game state and replaces that range: 1.5 where the same
// first argument otherwise gives 0.3.
TEST(TackleBrainRules, MinimumPossessionTimeWaitsLongerAfterANewGameState)
{
    const BaseTackleBrain::Tunables saved = BaseTackleBrain::GetTunables();
    BaseTackleBrain::Tunables& t = BaseTackleBrain::GetTunables();
    t.minPossessionTimeMin = 0.3f;
    t.minPossessionTimeMax = 1.2f;
    t.minPossessionTimeForNewGameState = 1.5f;
    EXPECT_FLOAT_EQ(BaseTackleBrain::MinPossessionTime(1.0f, 5), 0.3f);
    EXPECT_FLOAT_EQ(BaseTackleBrain::MinPossessionTime(0.0f, 5), 1.2f);
    EXPECT_FLOAT_EQ(BaseTackleBrain::MinPossessionTime(1.0f, 1), 1.5f);
    BaseTackleBrain::GetTunables() = saved;
}

// ---- on the engine ----------------------------------------------------------------

class TackleBrainWorld : public aiworld::WorldTest {
protected:
    // The base class builds the world before the teams are read from it. Match time starts at 200,
    // so tests can set clocks 40 seconds back and still have a positive time.
    void SetUp() override
    {
        WorldTest::SetUp();
        IntoOpenPlay();
        home = game->teams[0];
        away = game->teams[1];
        // The difficulty is a global that outlives the fixture. It is saved here because the
        // keeper test changes it, and TearDown puts it back.
        savedDifficulty = gMatchData.m_Difficulty;
        SetMatchTime(200.0f);
    }
    void TearDown() override
    {
        gMatchData.m_Difficulty = savedDifficulty;
        WorldTest::TearDown();
    }
    static void Put(AiPlayer* p, float x, float z)
    {
        aiworld::Teleport(p, Vec4{x, 0.0f, z, 1.0f});
    }
    // The away player carries the ball at the point.
    void GiveBall(AiPlayer* carrier, float x, float z)
    {
        // The ball lies 0.3 m from the carrier towards +x whichever way he faces: a carrier at x =
        // 2 has it at 2.3. Tests that depend on exact ball distances must allow for this.
        Put(carrier, x, z);
        game->ball->PlaceAt(Vec4{x + 0.3f, 0.11f, z, 1.0f});
        game->ball->SetPossessor(carrier, 0);
    }
    // Gives the player a role and returns the brain that goes with it, or null for a role without
    // one. The old brain is released first so that the new one is made for the new role; a pointer
    // from an earlier call for the same player must not be used afterwards.
    BaseTackleBrain* BrainOfRole(AiPlayer* p, int roleId)
    {
        p->ReleaseTackleBrain();
        // An EXPECT, because ASSERT returns without a value and cannot be used in a function that
        // returns a pointer.
        EXPECT_TRUE(p->StartRoleOfClass(roleId));
        p->EnsureTackleBrain();
        return p->tackleBrain;
    }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    int savedDifficulty = 0;
};

TEST_F(TackleBrainWorld, TheRoleChoosesTheBrain)
{
    // One player goes through all the roles in turn, so the last row also shows that the brain of
    // the role before it does not linger.
    AiPlayer* p = home->players[3];
    struct Case {
        int role;
        int expectedKind;  // -1: no brain
        bool passive;
    };
    const Case cases[] = {
        {AiClassId::PRPWBMARKER, 4, false},
        {AiClassId::PRDEFENSIVEASSISTER, 4, false},
        {AiClassId::PRMARKER, 4, true},
        {AiClassId::PRDEFAULTDEF, 4, true},
        {AiClassId::PRDEFAULTATT, -1, false},
    };
    for (const Case& c : cases) {
        BaseTackleBrain* brain = BrainOfRole(p, c.role);
        if (c.expectedKind < 0) {
            EXPECT_EQ(brain, nullptr) << c.role;
            continue;
        }
        ASSERT_NE(brain, nullptr) << c.role;
        EXPECT_EQ(brain->brainKind, c.expectedKind) << c.role;
        // Brain kind 4 belongs to both the active and the passive markers, so the kind alone
        // cannot tell them apart; the class of the brain does.
        EXPECT_EQ(dynamic_cast<PassiveTackleBrain*>(brain) != nullptr, c.passive) << c.role;
    }
    BaseTackleBrain* keeper = BrainOfRole(home->players[0], AiClassId::PRKEEPER);
    ASSERT_NE(keeper, nullptr);
    EXPECT_NE(dynamic_cast<GKTackleBrain*>(keeper), nullptr);
    EXPECT_EQ(keeper->brainKind, 6);
}

TEST_F(TackleBrainWorld, AKeeperAtLevelZeroWithoutPadsNeverTacklesInHisBox)
{
    AiPlayer* keeper = home->players[0];
    AiPlayer* striker = away->players[9];
    BaseTackleBrain* brain = BrainOfRole(keeper, AiClassId::PRKEEPER);
    ASSERT_NE(brain, nullptr);
    const PitchGoal* goal = home->GetOwnGoal();
    // The goal's direction sets the sign, so the spot is 6 m from the line at either end. The
    // striker stands 2 m farther along, and his ball is 8.3 or 7.7 m from the line because its 0.3
    // m offset is towards +x in both cases.
    const float x = goal->goalLineX + goal->direction.x * 6.0f;
    Put(keeper, x, 0.0f);
    GiveBall(striker, x + goal->direction.x * 2.0f, 0.0f);
    gMatchData.m_Difficulty = 0;
    // The 120 frames cover about 2.4 seconds of match time, so a refusal that merely delayed the
    // tackle for a moment would show up.
    for (int frame = 0; frame < 120; ++frame) {
        SetMatchTime(200.0f + frame * 0.02f);
        EXPECT_EQ(brain->ChooseTackle(), nullptr) << frame;
        // A keeper's brain starts as kind 6. At level 0 it has to become kind 0, which allows no
        // tackle kind at all.
        EXPECT_EQ(brain->brainKind, 0);
    }
    // At another level the same keeper may grab or knock the ball away.
    gMatchData.m_Difficulty = 2;
    // The kind is refreshed directly, without a call to ChooseTackle. Kind 1 allows the grab and
    // kind 2 the grab and the knock, and either is accepted here.
    brain->UpdateBrainKind();
    EXPECT_TRUE(brain->brainKind == 1 || brain->brainKind == 2);
}

// Starts from a position where a tackle is allowed, then breaks one condition at a time and mends
// it before the next, so each reason can be put down to a single cause.
TEST_F(TackleBrainWorld, TheMayTackleTestGivesItsReasons)
{
    AiPlayer* defender = home->players[3];
    AiPlayer* carrier = away->players[9];
    BaseTackleBrain* brain = BrainOfRole(defender, AiClassId::PRPWBMARKER);
    ASSERT_NE(brain, nullptr);
    Put(defender, 0.0f, 0.0f);
    GiveBall(carrier, 2.0f, 0.0f);
    // Both fields must name the carrier. With just the current target set, the answer would be
    // that the target has changed.
    brain->target = carrier;
    brain->previousTarget = carrier;
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kAllowed);

    brain->previousTarget = nullptr;
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kTargetChanged);
    brain->previousTarget = carrier;

    // The cool-down is a point in match time, not a duration: at 200 this one ends at 201. The
    // huge negative value used below means it ended long ago.
    defender->tackleCoolDown = AiNow() + 1.0f;
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kCoolingDown);
    defender->tackleCoolDown = -9e20f;

    home->tacklesAllowed = 0;
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kTeamForbids);
    home->tacklesAllowed = 1;

    // Carrier and ball are moved together, so the pair is 20 m away and the ball is still low.
    Put(carrier, 20.0f, 0.0f);
    game->ball->PlaceAt(Vec4{20.0f, 0.11f, 0.0f, 1.0f});
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kTooFar);
    // Just the ball comes back, now 0.8 m up. The carrier is still 20 m away, yet the reason given
    // is the height of the ball.
    game->ball->PlaceAt(Vec4{2.0f, 0.8f, 0.0f, 1.0f});
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kBallHigh);
    // The ball is still too high here, so this also fixes the order of the checks: having no
    // target is reported before the height.
    brain->target = nullptr;
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kNoTarget);
}

TEST_F(TackleBrainWorld, AGainedBallResetsTheDecisionForItsCarrierOnly)
{
    AiPlayer* defender = home->players[3];
    AiPlayer* carrier = away->players[9];
    BaseTackleBrain* brain = BrainOfRole(defender, AiClassId::PRPWBMARKER);
    ASSERT_NE(brain, nullptr);
    brain->target = carrier;
    brain->decision.SetState(TackleDecision::kDeclined);
    brain->lastDitchCounter = 4;
    // Another away player gains the ball. The brain is not watching him, so its declined decision
    // must stand.
    brain->OnPossessionChange(away->players[8]);
    EXPECT_EQ(brain->decision.state, TackleDecision::kDeclined);
    SetMatchTime(201.0f);
    // Now the brain's own target gains it: the decision starts afresh, and the last-ditch
    // countdown goes from 4 to 0, so the next check looks at once.
    brain->OnPossessionChange(carrier);
    EXPECT_EQ(brain->decision.state, TackleDecision::kCarrierChanged);
    EXPECT_EQ(brain->lastDitchCounter, 0);
}

// The carrier's role restarts at each of his touches: a brain that found him
// too new on the ball keeps looking and decides once he has had it long
// enough.
TEST_F(TackleBrainWorld, AWaitingBrainDecidesOnceTheCarrierHasHadTheBallLongEnough)
{
    AiPlayer* defender = home->players[3];
    AiPlayer* carrier = away->players[9];
    BaseTackleBrain* brain = BrainOfRole(defender, AiClassId::PRPWBMARKER);
    ASSERT_NE(brain, nullptr);
    Put(defender, 0.0f, 0.0f);
    GiveBall(carrier, 2.0f, 0.0f);
    defender->tackleCoolDown = -9e20f;
    const BaseTackleBrain::Tunables saved = BaseTackleBrain::GetTunables();
    BaseTackleBrain::Tunables& t = BaseTackleBrain::GetTunables();
    // The waits range from 0.1 to 1.5 seconds. The check after 0.05 seconds is too early for any
    // of them and the one after 3.05 seconds is late enough for all, so the test does not depend
    // on the defender's abilities or the game state.
    t.minPossessionTimeMin = 0.1f;
    t.minPossessionTimeMax = 0.5f;
    t.minPossessionTimeForNewGameState = 1.5f;
    AiCharacterBehaviour* behaviour = carrier->GetActiveBehaviour();
    ASSERT_NE(behaviour, nullptr);
    // The carrier's time on the ball counts from the start of his behaviour, so this makes him
    // brand new on it.
    behaviour->startTime = AiNow();
    brain->target = carrier;
    brain->previousTarget = carrier;
    brain->decision.SetState(TackleDecision::kCarrierChanged);
    brain->ChooseTackle();
    // The tackle itself is allowed, so the waiting state below comes from the short possession and
    // not from a refusal.
    ASSERT_EQ(brain->lastReason, BaseTackleBrain::kAllowed);
    EXPECT_EQ(brain->decision.state, TackleDecision::kWaiting);
    SetMatchTime(AiNow() + 0.05f);
    brain->ChooseTackle();
    EXPECT_EQ(brain->decision.state, TackleDecision::kWaiting);

    SetMatchTime(AiNow() + 3.0f);
    brain->ChooseTackle();
    // Once the wait is over the brain may go for a tackle or decline it. Either will do, as long
    // as it has stopped waiting.
    EXPECT_NE(brain->decision.state, TackleDecision::kWaiting);
    EXPECT_NE(brain->decision.state, TackleDecision::kCarrierChanged);
    BaseTackleBrain::GetTunables() = saved;
}

// A presser whose brain is made after the carrier took the ball never sees
// the change of carrier that starts a decision. A pad's player who stands with
// the ball gets his tackle all the same; the computer's carrier moves on and
// the next carrier wakes the brain.
TEST_F(TackleBrainWorld, APresserSentLateDecidesOnAPadsPlayerWhoStandsWithTheBall)
{
    struct Case {
        bool padOnCarrier;
        bool decides;
    };
    const Case cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        AiPlayer* defender = home->players[3];
        AiPlayer* carrier = away->players[9];
        // The pad lives for one pass of the loop, so the carrier's pointer to it has to be cleared
        // before the pass ends.
        PadInputState pad(0);
        carrier->pad = c.padOnCarrier ? &pad : nullptr;
        Put(defender, 0.0f, 0.0f);
        GiveBall(carrier, 1.5f, 0.0f);
        carrier->RequestStand(8, 0, 0);
        // He has held the ball, untouched, for a long time.
        game->ball->touchChangeTime = MatchClock::GetClockTime() - 40.0f;
        TackleSystem* system = TackleSystem::Instance();
        ASSERT_NE(system, nullptr);
        // The ball's last touch is set on the match clock and these two starts on the AI time. All
        // three go back 40 seconds, so each tells of the same long possession.
        system->possessionStartTime = AiNow() - 40.0f;
        system->controlStartTime = AiNow() - 40.0f;
        // The brain is made after the ball was given, which is what makes this presser late: no
        // change of carrier reaches him. Making it earlier would defeat the test.
        BaseTackleBrain* brain = BrainOfRole(defender, AiClassId::PRPWBMARKER);
        ASSERT_NE(brain, nullptr);
        defender->tackleCoolDown = -9e20f;
        bool decided = false;
        // Up to 180 frames of 1/60 second, or 3 seconds, stopping at the first decision.
        for (int frame = 0; frame < 180 && !decided; ++frame) {
            brain->ChooseTackle();
            // This relies on the order of the states: those from kDelaying on count as decided, so
            // a new state must be put on the right side of it.
            decided = brain->decision.state >= TackleDecision::kDelaying;
            SetMatchTime(AiNow() + 1.0f / 60.0f);
        }
        // Holds for both rows: the computer's carrier is not spared by a refusal, the brain simply
        // never starts to decide.
        EXPECT_EQ(brain->lastReason, BaseTackleBrain::kAllowed) << c.padOnCarrier;
        EXPECT_EQ(decided, c.decides) << c.padOnCarrier;
        carrier->pad = nullptr;
    }
}

}  // namespace

namespace {

// ---- the tackle system ------------------------------------------------------------

TEST(TackleSystemRules, TheVictimRidesOnlyATackleStraightAtHimFromTheFront)
{
    struct Case {
        const char* name;
        float contactAngleDeg;  // the contact point off the line to the victim
        float victimFacingX;    // -1 facing the tackler, +1 away
        float distance;
        int expected;
    };
    const Case cases[] = {
        {"straight on", 0.0f, -1.0f, 1.5f, TackleSystem::kRide},
        {"30 degrees off", 30.0f, -1.0f, 1.5f, TackleSystem::kRide},
        {"45 degrees off", 45.0f, -1.0f, 1.5f, TackleSystem::kNoRide},
        {"from behind", 0.0f, 1.0f, 1.5f, TackleSystem::kNoRide},
        {"too far yet", 0.0f, -1.0f, 4.0f, TackleSystem::kRideUnsettled},
    };
    for (const Case& c : cases) {
        const Vec4 tackler{0.0f, 0.0f, 0.0f, 1.0f};
        const Vec4 victim{c.distance, 0.0f, 0.0f, 1.0f};
        const float a = c.contactAngleDeg * 0.017453292f;
        // The contact point lies on a circle round the tackler with the victim's distance as
        // radius. At 1.5 m, 30 degrees off gives about (1.30, 0.75) and 45 degrees about (1.06,
        // 1.06).
        const Vec4 contact{c.distance * std::cos(a), 0.0f, c.distance * std::sin(a), 1.0f};
        const Vec4 facing{c.victimFacingX, 0.0f, 0.0f, 0.0f};
        EXPECT_EQ(TackleSystem::RideTest(tackler, contact, 0.5f, victim, facing, 0.0f), c.expected) << c.name;
    }
}

class TackleSystemWorld : public TackleBrainWorld {
protected:
    // The player runs a tackle of the kind with a planned contact at the
    // time (seconds from now); the test owns the tackle.
    PaTackle* RunTackle(AiPlayer* p, int kind, AiPlayer* victim, float contactIn)
    {
        PaTackle* tackle = PaTackle::CreateKind(kind, p, victim);
        EXPECT_NE(tackle, nullptr);
        if (tackle == nullptr) {
            return nullptr;
        }
        // This is the test's own reference, given back in TearDown. It keeps the tackle alive if
        // the system or the player drops it first.
        tackle->AddRef();
        tackle->SetPlan(MotionUnit::CServerSidePlan::Create());
        // Marks the tackle as one with a planned ball contact. Registration compares contact
        // times, so the flag and the time both have to be set before RegisterTackler is called.
        tackle->oneTimeFlags |= PaOneTime::kContactPlanned;
        tackle->oneTimeFlags &= ~PaOneTime::kNoContact;
        tackle->touchTime = AiNow() + contactIn;
        p->action = tackle;
        running.push_back(tackle);
        return tackle;
    }
    void TearDown() override
    {
        // Each player is detached before his tackle is released, so that no action pointer is left
        // dangling. The base class goes last because the players must still exist here.
        for (PaTackle* t : running) {
            if (AiPlayer* p = t->GetPlayer()) {
                p->action = nullptr;
            }
            t->Release();
        }
        running.clear();
        TackleBrainWorld::TearDown();
    }
    std::vector<PaTackle*> running;
};

TEST_F(TackleSystemWorld, TwoDefendersAreNeverBothTheCurrentTackler)
{
    TackleSystem* system = TackleSystem::Instance();
    ASSERT_NE(system, nullptr);
    AiPlayer* carrier = away->players[9];
    AiPlayer* first = home->players[3];
    AiPlayer* second = home->players[4];
    AiPlayer* third = home->players[5];
    // The three contacts fall at 200.4, 200.6 and 200.2. The earliest contact wins, whatever the
    // order of registration.
    RunTackle(first, PaTackle::kSlide, carrier, 0.4f);
    EXPECT_EQ(system->RegisterTackler(first), 1);
    EXPECT_EQ(system->currentTackler, first);

    // A later contact gives up its ball contact and stays unregistered.
    PaTackle* late = RunTackle(second, PaTackle::kHook, carrier, 0.6f);
    EXPECT_EQ(system->RegisterTackler(second), 0);
    EXPECT_EQ(system->currentTackler, first);
    EXPECT_NE(late->oneTimeFlags & PaOneTime::kNoContact, 0u);

    // An earlier one takes over.
    RunTackle(third, PaTackle::kBlock, carrier, 0.2f);
    EXPECT_EQ(system->RegisterTackler(third), 1);
    EXPECT_EQ(system->currentTackler, third);
    system->ClearTackler(first);  // not current: nothing
    EXPECT_EQ(system->currentTackler, third);
    system->ClearTackler(third);
    EXPECT_EQ(system->currentTackler, nullptr);
}

TEST_F(TackleSystemWorld, ABlockTackleIsNeverRidden)
{
    TackleSystem* system = TackleSystem::Instance();
    AiPlayer* victim = away->players[9];
    AiPlayer* tackler = home->players[3];
    Put(tackler, 0.0f, 0.0f);
    Put(victim, 1.2f, 0.0f);
    victim->facing = Vec4{-1.0f, 0.0f, 0.0f, 0.0f};
    PaTackle* block = RunTackle(tackler, PaTackle::kBlock, victim, 0.3f);
    block->motionRequested = true;
    // The contact is planned straight at a victim who faces the tackler from 1.2 m, much like the
    // row that is ridden in the rules test above. What rules out the ride here is the block.
    block->contactPoint = victim->position;
    ASSERT_EQ(system->RegisterTackler(tackler), 1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(system->CheckRide());
    }
    EXPECT_EQ(victim->action, nullptr);
}

TEST_F(TackleSystemWorld, APlayerJustTackledDoesNotTackleBack)
{
    AiPlayer* defender = home->players[3];
    AiPlayer* carrier = away->players[9];
    BaseTackleBrain* brain = BrainOfRole(defender, AiClassId::PRPWBMARKER);
    ASSERT_NE(brain, nullptr);
    Put(defender, 0.0f, 0.0f);
    GiveBall(carrier, 2.0f, 0.0f);
    brain->target = carrier;
    brain->previousTarget = carrier;
    ASSERT_EQ(brain->MayTackle(), BaseTackleBrain::kAllowed);
    // The carrier's tackle on the defender is among the ball's touches.
    PaTackle* theirs = PaTackle::CreateKind(PaTackle::kSlide, carrier, defender);
    ASSERT_NE(theirs, nullptr);
    // The touch history keeps the action and the test takes no reference of its own, so the
    // pointer must not be used after the history is cleared.
    game->ball->history.PushFront(theirs);
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kJustTackled);
    // A tackle aimed at someone else does not hold him back.
    theirs->target = home->players[4];
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kAllowed);
    game->ball->history.Clear();
}

// Open the decision to the test.
class OpenBrain : public PassiveTackleBrain {
public:
    using PassiveTackleBrain::PassiveTackleBrain;
    using BaseTackleBrain::Decide;
};
class OpenKeeperBrain : public GKTackleBrain {
public:
    using GKTackleBrain::GKTackleBrain;
    using BaseTackleBrain::Decide;
};

TEST_F(TackleSystemWorld, EagernessZeroNeverDecidesAndAKeeperAlwaysMayTryThreeTimes)
{
    AiPlayer* defender = home->players[3];
    AiPlayer* carrier = away->players[9];
    Put(defender, 0.0f, 0.0f);
    GiveBall(carrier, 2.0f, 0.0f);
    // The ball touched this instant: the eagerness is 0.
    game->ball->touchChangeTime = MatchClock::GetClockTime();
    OpenBrain brain(defender);
    brain.target = carrier;
    // Each round starts from a fresh state, so a decision that slipped through just now and then
    // would still be likely to show.
    for (int i = 0; i < 50; ++i) {
        brain.decision.SetState(TackleDecision::kCarrierChanged);
        brain.Decide();
        ASSERT_FLOAT_EQ(brain.eagerness, 0.0f);
        EXPECT_EQ(brain.decision.state, TackleDecision::kDeclined);
    }

    OpenKeeperBrain gk(home->players[0]);
    gk.target = carrier;
    // The ball was touched this very instant, which held the defender's eagerness at 0, but it
    // does not lower the keeper's. Eagerness 1 then leads to the three tries and the threshold of
    // 0 below.
    EXPECT_FLOAT_EQ(gk.ComputeEagerness(), 1.0f);
    gk.Decide();
    EXPECT_EQ(gk.decision.attemptsLeft, 3);
    EXPECT_FLOAT_EQ(gk.decision.threshold, 0.0f);
    // A keeper has every kind his brain kind allows (6: all six).
    EXPECT_EQ(gk.availableCount, 6);
}

TEST_F(TackleSystemWorld, ATurnPastADefenderArmsOnlyTheNearestOpponentWithATarget)
{
    AiPlayer* controller = away->players[9];
    AiPlayer* near = home->players[3];
    AiPlayer* farther = home->players[4];
    BaseTackleBrain* nearBrain = BrainOfRole(near, AiClassId::PRPWBMARKER);
    BaseTackleBrain* farBrain = BrainOfRole(farther, AiClassId::PRPWBMARKER);
    ASSERT_NE(nearBrain, nullptr);
    ASSERT_NE(farBrain, nullptr);
    nearBrain->target = controller;
    farBrain->target = controller;
    Put(controller, 0.0f, 0.0f);
    // This one is about 1.58 m from the controller and the other 2.5 m, so the order by distance
    // is clear.
    Put(near, 1.5f, 0.5f);
    Put(farther, 2.5f, 0.0f);
    // The ball comes in along +x; the control plays it away along +z.
    game->ball->PlaceAt(Vec4{-0.5f, 0.11f, 0.0f, 1.0f});
    game->ball->body.m_Velocity = Vec4{5.0f, 0.0f, 0.0f, 0.0f};
    PaTackle* control = PaTackle::CreateKind(PaTackle::kBlock, controller, nullptr);  // any one-touch action
    ASSERT_NE(control, nullptr);
    control->AddRef();
    control->SetPlan(MotionUnit::CServerSidePlan::Create());
    control->oneTimeFlags |= PaOneTime::kContactPlanned;
    control->touchDirection = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    control->touchPosition = Vec4{0.0f, 0.0f, 0.0f, 1.0f};

    near->tackleCoolDown = AiNow() + 1.0f;  // still cooling down: not armed
    // The nearest opponent is picked first and his cool-down is looked at afterwards: while he
    // cools down, the farther one is not armed in his place.
    BaseTackleBrain::ArmFooledTackles(control);
    EXPECT_EQ(nearBrain->fooledState, 0);
    EXPECT_EQ(farBrain->fooledState, 0);
    near->tackleCoolDown = -9e20f;
    BaseTackleBrain::ArmFooledTackles(control);
    EXPECT_EQ(nearBrain->fooledState, 1);
    EXPECT_EQ(farBrain->fooledState, 0);

    // More than two frames later the lunge is no longer due.
    SetMatchTime(AiNow() + 0.05f);
    GiveBall(controller, 0.0f, 0.0f);
    // Keeps the change-of-target refusal out of the way, so that the armed state of 1 moves to 3
    // because of the time that has passed.
    nearBrain->previousTarget = controller;
    nearBrain->ChooseTackle();
    EXPECT_EQ(nearBrain->fooledState, 3);
    control->Release();
}

}  // namespace

namespace {

class LastDitchBrain : public PassiveTackleBrain {
public:
    using PassiveTackleBrain::PassiveTackleBrain;
    using BaseTackleBrain::CheckLastDitch;
};

TEST_F(TackleSystemWorld, TheLastDitchBlockLooksEverySixthFrameAtABallItCanReach)
{
    AiPlayer* defender = home->players[3];
    Put(defender, 0.0f, 0.0f);
    defender->facing = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    // A loose ball rolling at him from 2 m.
    game->ball->possessor = nullptr;
    game->ball->state = AiBall::kLoose;
    game->ball->PlaceAt(Vec4{2.0f, 0.11f, 0.0f, 1.0f});
    game->ball->body.m_Velocity = Vec4{-6.0f, 0.0f, 0.0f, 0.0f};
    // The block's reach is set here so that the ball at 2 m falls within the 2.5 m distance and
    // the one at 6 m below does not. These values are shared by all tackles, hence the reset at
    // the end.
    XmlText shared("<PaTackle><m_sfLastDitchBlockRadius>1.2</m_sfLastDitchBlockRadius>"
                   "<m_sfLastDitchBlockDistance>2.5</m_sfLastDitchBlockDistance></PaTackle>");
    PaTackle::LoadShared(shared.Root());
    LastDitchBrain brain(defender);
    brain.lastDitchCounter = 5;
    int looked = 0;
    AiPlayerAction* block = nullptr;
    for (int frame = 0; frame < 6 && block == nullptr; ++frame) {
        block = brain.CheckLastDitch();
        // A look sets the counter back to 5, which is how it is recognised. From 5, the first five
        // calls leave 4, 3, 2, 1 and 0; the sixth finds 0, looks and leaves 5.
        looked += brain.lastDitchCounter == 5 ? 1 : 0;
    }
    EXPECT_EQ(looked, 1);  // five frames counted down, the sixth looks
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<PaTackle*>(block)->GetKindIndex(), PaTackle::kBlock);
    // The action was handed out but never started or given to a player, so the test has to delete
    // it.
    delete block;

    // A ball rolling away beyond the block's reach gives none.
    game->ball->PlaceAt(Vec4{6.0f, 0.11f, 0.0f, 1.0f});
    game->ball->body.m_Velocity = Vec4{6.0f, 0.0f, 0.0f, 0.0f};
    // With the counter at 0 this single call really looks. Otherwise the null could come from the
    // countdown and would say nothing about the ball.
    brain.lastDitchCounter = 0;
    EXPECT_EQ(brain.CheckLastDitch(), nullptr);
    PaTackle::ResetTunables();
}

}  // namespace
