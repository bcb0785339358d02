// The shot: its speeds and power, the stick's aim and the lob, the aim at
// an open goal, the height bands, a shot heading away from the goal line,
// the placing against the keeper, the quality factors, the shot-outcome
// records and the computer's shot options; and a computer shot that scores
// on the animation engine.
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/CollisionResponse.h"
#include "matchai/onball/KickStyle.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/PaShot.h"
#include "matchai/onball/ShotOptions.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "matchai/onball/ShotTarget.h"
#include "matchai/team/setpieces/KeeperReach.h"

#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiBall.h"
#include "match/AiRandom.h"
#include "match/AiWorldFixture.h"
#include "match/MatchEventRecords.h"
#include "foundation/EventManager.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"

#include "match/VibrationEventRecords.h"
#include "support/EventTap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Radians per degree: multiplying 90 by this gives about 1.5708.
constexpr float kDeg = 0.017453292f;
// Half the 7.32 m goal width, so a post stands at z = 3.66 on either side of the goal centre.
constexpr float kHalfGoal = 3.66f;

// ---------------------------------------------------------------- pure rules

TEST(ShotRules, ShotSpeedRisesFrom24At5mToTheSkillsSpeedAt25m)
{
    // The rows fit 24 m/s up to 5 m, then a straight climb to a top speed of 28 + 7 * skill at 25
    // m, held beyond that. At 15 m with skill 0 the climb is half done: 24 + 0.5 * 4 = 26. At 40 m
    // with skill 0.5 the top speed holds: 28 + 3.5 = 31.5.
    struct Case {
        float distance, skill, speed;
    } const cases[] = {
        {2.0f, 0.5f, 24.0f},  {5.0f, 1.0f, 24.0f},  {15.0f, 0.0f, 26.0f},
        {25.0f, 0.0f, 28.0f}, {25.0f, 1.0f, 35.0f}, {40.0f, 0.5f, 31.5f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(PaShot::ShotSpeed(c.distance, c.skill), c.speed) << c.distance << " m, skill " << c.skill;
    }
}

TEST(ShotRules, LobSpeedForDistanceIsPiecewiseLinearAndContinuous)
{
    struct Case {
        float d, speed;
    } const cases[] = {
        {10.0f, 12.0f}, {15.0f, 16.0f}, {25.0f, 22.0f}, {30.0f, 24.5f}, {35.0f, 26.0f}, {45.0f, 28.5f}, {50.0f, 30.0f},
    };
    for (const Case& c : cases) {
        // The steepest rise between neighbouring rows is 4 m/s over 5 m, so stepping back 1 mm
        // moves the speed by about 0.0008. The 2e-3 tolerance of the second check lets that
        // through but catches a jump at a join.
        EXPECT_NEAR(ShotTarget::SpeedForDistance(c.d), c.speed, 1e-4f) << c.d;
        // No step at the joins.
        EXPECT_NEAR(ShotTarget::SpeedForDistance(c.d - 1e-3f), c.speed, 2e-3f) << c.d;
    }
}

TEST(ShotRules, PowerMaps14To0And35To1AndTakesTheLowerPlannedSpeed)
{
    // The rows fit (speed - 14.112) / 20.888 held within 0 and 1, where speed is the lower of the
    // two inputs and a negative plan means there is none. For 24.556 that is 10.444 / 20.888 =
    // 0.5; for 14 the result would be just below zero and is held at 0.
    struct Case {
        float skillSpeed, planned, power;
    } const cases[] = {
        {35.0f, -1.0f, 1.0f},                         // nothing planned: the skill's speed
        {35.0f, 14.0f, 0.0f},                         // 14 m/s is no power at all
        {35.0f, 24.556f, 0.5f},                       //
        {20.0f, 30.0f, (20.0f - 14.112f) / 20.888f},  // a faster plan does not raise it
        {12.0f, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(PaShot::PowerOf(c.skillSpeed, c.planned), c.power, 1e-4f) << c.skillSpeed << " " << c.planned;
    }
}

TEST(ShotRules, HeightBandsSpareAFallenKeeperAndAKeeperOffTheLine)
{
    // The band is drawn at random, so the fixed seed makes the counts below repeat from run to
    // run.
    AiRandom::SeedGlobals(7);
    // Rows are the three situations, columns the band returned: 0 low, 1 middle, 2 high.
    int bands[3][3] = {};
    for (int i = 0; i < 400; ++i) {
        ++bands[0][PaShot::HeightBandFor(20.0f, false, 0.5f)];
        ++bands[1][PaShot::HeightBandFor(20.0f, true, 0.5f)];   // keeper on the ground
        ++bands[2][PaShot::HeightBandFor(20.0f, false, 3.5f)];  // keeper 3.5 m off the line
    }
    EXPECT_GT(bands[0][0], 0);
    EXPECT_GT(bands[0][1], 0);
    EXPECT_GT(bands[0][2], 0);
    EXPECT_EQ(bands[1][0], 0);  // never low at a keeper lying down
    EXPECT_GT(bands[1][2], 0);
    EXPECT_EQ(bands[2][2], 0);  // never high past a keeper who is not there
    EXPECT_GT(bands[2][0], 0);
    // From 8 m or closer nothing goes high.
    for (int i = 0; i < 100; ++i) {
        // The keeper is on the line here (0.0f), so the ban on high shots must come from the 6 m
        // distance and not from the rule for a keeper off his line.
        EXPECT_NE(PaShot::HeightBandFor(6.0f, false, 0.0f), 2);
    }
}

TEST(ShotRules, AShotAwayFromTheGoalLineEndsWideOfThePosts)
{
    const float w = 36.1356f;  // the pitch's half width
    AiRandom::SeedGlobals(3);
    // The ball is 12 m short of the goal line at x = 52 and 2 m across. An angle of 0 points
    // straight at that line, and positive angles turn towards positive z.
    const Vec4 from{40.0f, 0.0f, 2.0f, 1.0f};
    float lowest = 99.0f, highest = 0.0f;
    for (int i = 0; i < 300; ++i) {
        // Heading back up the pitch, to the left and to the right.
        const float left = PaShot::GoalLineZ(from, 52.0f, 170.0f * kDeg, w);
        // 170 and 190 degrees both head away from the line, 10 degrees either side of straight
        // back. The sine is positive for the first and negative for the second, which decides the
        // side the shot ends on.
        const float right = PaShot::GoalLineZ(from, 52.0f, 190.0f * kDeg, w);
        EXPECT_GT(left, 0.0f);
        EXPECT_LT(right, 0.0f);
        for (const float z : {std::fabs(left), std::fabs(right)}) {
            lowest = std::min(lowest, z);
            highest = std::max(highest, z);
        }
    }
    // The distance across is random within a band, so the extremes of 600 samples are checked
    // against its ends. Even the nearest is more than 8 m outside a post at 3.66.
    EXPECT_GE(lowest, 11.78f);
    EXPECT_LE(highest, 28.02f);
    // Towards the line: where it crosses, unless beyond the touch-line band.
    EXPECT_NEAR(PaShot::GoalLineZ(from, 52.0f, 0.0f, w), 2.0f, 1e-4f);
    // Plain trigonometry applies here: 2 + 12 * tan(10 degrees) is about 4.12.
    EXPECT_NEAR(PaShot::GoalLineZ(from, 52.0f, 10.0f * kDeg, w), 2.0f + 12.0f * std::tan(10.0f * kDeg), 1e-3f);
    // Unlimited, 85 degrees would cross the line some 139 m across; the result is held to 0.6 of
    // the half width, about 21.7 m.
    EXPECT_LE(std::fabs(PaShot::GoalLineZ(from, 52.0f, 85.0f * kDeg, w)), 0.6f * w);
}

TEST(ShotRules, OutcomeHeightClassGoesByTheAcrossCoordinateAsTheGameDoes)
{
    // The first three rows keep z at 2 and let the height y choose the class. The fourth keeps y =
    // 2 but drops z to 0.5 and gets 3 instead of 0, so the test on z comes before the one on
    // height.
    struct Case {
        float y, z;
        int heightClass;
    } const cases[] = {
        {0.2f, 2.0f, 1}, {1.0f, 2.0f, 2}, {2.0f, 2.0f, 0},
        {2.0f, 0.5f, 3}, {0.2f, -3.0f, 3},  // z below 1.0 with its sign: the whole right side
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShotOutcomeRecord::HeightClassOf(Vec4{52.0f, c.y, c.z, 1.0f}), c.heightClass) << c.y << " " << c.z;
    }
}

// Which outcomes the side list hears as a near miss (kind 3): the woodwork,
// and a miss within a metre of the frame, for either side.
TEST(ShotRules, NearMissesAreTheWoodworkAndMissesWithinAMetreOfTheFrame)
{
    // Both overshoots have to be under a metre: exactly 1.0 wide gives 0, and so does 0.2 wide but
    // 3.0 over. The outcome code counts as well, since a save 0.1 m outside the post is no near
    // miss, and a record with team -1 gives 0 too.
    struct Case {
        const char* what;
        int code, team;
        float outsidePost, overBar;
        int kind;
    } const cases[] = {
        {"just wide", ShotOutcomeRecord::kMiss, 0, 0.6f, 0.0f, 3},
        {"just over", ShotOutcomeRecord::kMiss, 1, 0.0f, 0.9f, 3},
        {"wide and over", ShotOutcomeRecord::kMiss, 0, 0.5f, 0.5f, 3},
        {"well wide", ShotOutcomeRecord::kMiss, 0, 1.0f, 0.0f, 0},
        {"high over", ShotOutcomeRecord::kMiss, 1, 0.2f, 3.0f, 0},
        {"the post", ShotOutcomeRecord::kWoodwork, 1, 0.0f, 0.0f, 3},
        {"a save", ShotOutcomeRecord::kKeeperTouch, 0, 0.1f, 0.0f, 0},
        {"a goal", ShotOutcomeRecord::kGoal, 0, 0.0f, 0.0f, 0},
        {"no side", ShotOutcomeRecord::kMiss, -1, 0.1f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        ShotOutcomeRecord r;
        r.code = c.code;
        r.team = c.team;
        r.outsidePost = c.outsidePost;
        r.overBar = c.overBar;
        EXPECT_EQ(ShotOutcomeRecord::NearMissKind(r), c.kind) << c.what;
    }
}

// ---------------------------------------------------------------- the open goal

class ShotTargets : public aiworld::HeapTest {};

TEST_F(ShotTargets, AnOpenGoalIsAimedAtItsMiddle)
{
    AiRandom::SeedGlobals(1);
    // Runs the same aim at both ends, since the sector's angles are measured in opposite
    // directions along x.
    for (const float side : {1.0f, -1.0f}) {
        ShotTarget* target = new ShotTarget(nullptr, nullptr);
        target->SetPoints(Vec4{side * 30.0f, 0.0f, 0.0f, 1.0f}, Vec4{side * 51.9f, 0.0f, 0.0f, 1.0f});
        // Has to follow SetPoints, which supplies the two points the angles are measured between,
        // and come before ChooseAimPoint, which picks from the open angles found here.
        target->ComputeOpenAngles();
        // Fatal on purpose, because the next line dereferences the first open interval. With
        // nobody in the way that one interval is the whole goal sector.
        ASSERT_EQ(target->OpenCount(), 1);
        EXPECT_EQ(target->openAngles.GetOpen().First()->interval, target->goalSector);
        const Vec4 aim = target->ChooseAimPoint(AngleInterval(0.0f, 0.0f), Vec4{-9e20f, -9e20f, -9e20f, 1.0f});
        EXPECT_FLOAT_EQ(aim.x, side * 51.9f);
        EXPECT_NEAR(aim.z, 0.0f, 1e-3f);
        // The goal sector runs anticlockwise from post to post, each moved
        // in by the ball.
        const float half = std::atan((kHalfGoal - 0.108f) / 21.9f);
        // The ball is 30 m along and the goal 51.9 m, hence 21.9 m apart. Each side is atan(3.552
        // / 21.9), about 0.161 radians, so the sector is about 0.322 wide, or 18.4 degrees.
        EXPECT_NEAR(target->goalSector.Width(), 2.0f * half, 1e-4f);
        delete target;
    }
}

// ---------------------------------------------------------------- in the world

// Hears the shot outcomes and the shot events.
struct ShotLists {
    // Binds three handlers to this object and registers them with the global event manager. They
    // hold its address, so an instance must stay where it was built for as long as it is
    // registered.
    ShotLists()
    {
        StorableHandlerMaker::ConstructHandlerImpl(outcome, this, &ShotLists::OnOutcome);
        StorableHandlerMaker::ConstructHandlerImpl(struck, this, &ShotLists::OnShot);
        HandlerList::Add(gEventManager.m_ShotResultEvents, outcome);
        HandlerList::Add(gEventManager.m_ShotEvents, struck);
        StorableHandlerMaker::ConstructHandlerImpl(played, this, &ShotLists::OnPlay);
        HandlerList::Add(gEventManager.m_KickEvents, played);
    }
    // Unregisters the handlers so the global lists do not call into a destroyed object once the
    // test's scope ends.
    ~ShotLists()
    {
        HandlerList::Remove(gEventManager.m_ShotResultEvents, outcome);
        HandlerList::Remove(gEventManager.m_ShotEvents, struck);
        HandlerList::Remove(gEventManager.m_KickEvents, played);
    }
    // The event arrives untyped, so the cast must match the record type sent on the list the
    // handler was added to. A copy is stored, which lets a test inspect it after the call has
    // returned.
    void OnOutcome(const void* e) { records.push_back(*static_cast<const ShotOutcomeRecord*>(e)); }
    void OnShot(const void* e) { shots.push_back(*static_cast<const PaShot::ShotEvent*>(e)); }
    void OnPlay(const void* e) { plays.push_back(*static_cast<const PlayEventRecord*>(e)); }

    StorableHandler outcome;
    StorableHandler struck;
    std::vector<ShotOutcomeRecord> records;
    std::vector<PaShot::ShotEvent> shots;
    StorableHandler played;
    std::vector<PlayEventRecord> plays;
};

// Fixture for shots in a running world. It picks a shooter and the opposing keeper, and expresses
// positions through s and G, so the tests read the same whichever end the shooter's team attacks.
// Tests place the players first, then the ball, then build a shot with NewShot and release it
// themselves.
class Shots : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        MakeModels();
        IntoOpenPlay();
        shooter = game->teams[0]->players[9];
        // The sign of x towards the attacked goal: +1 or -1. Lengths multiplied by it point
        // forward for the shooter.
        s = -shooter->team->GetEndSign();
        const PitchGoal* goal = shooter->team->GetOpponents()->GetOwnGoal();
        G = Vec4{goal->goalLineX, 0.0f, 0.0f, 1.0f};
        keeper = shooter->team->GetOpponents()->GetKeeper();
        // Seeded last, so the random draws in a test do not depend on how many the set-up used.
        AiRandom::SeedGlobals(11);
    }
    void TearDown() override
    {
        // The goal counts are global and would carry over into the next test, so they are zeroed
        // here. The touch history is emptied before the base class takes the world down.
        game->ball->history.Clear();
        gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 0;
        aiworld::WorldTest::TearDown();
    }
    // The point `depth` metres out from the attacked goal line, z across.
    Vec4 Front(float depth, float z) const { return Vec4{G.x - s * depth, 0.0f, z, 1.0f}; }
    // Everybody far up the other end.
    void ClearTheField()
    {
        // This moves the shooter and the keeper too, so it has to run before any Put call or it
        // would undo the placing.
        for (AiTeam* team : game->teams) {
            for (AiPlayer* p : team->players) {
                aiworld::Teleport(p, Vec4{-s * 45.0f, 0.0f, 30.0f, 1.0f});
                p->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
            }
        }
    }
    void Put(AiPlayer* p, const Vec4& where)
    {
        aiworld::Teleport(p, where);
        // Stops him dead, so speed left from before does not carry him off the spot once the world
        // steps.
        p->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    // A shot of the shooter with the ball at his feet.
    PaShot* NewShot()
    {
        PaShot* shot = new PaShot(shooter);
        // The test's own reference, balanced by its Release call. It keeps the shot readable after
        // the touch history or the player has let go of it.
        shot->AddRef();
        shot->oneTimeFlags &= ~PaOneTime::kNotPossessor;
        return shot;
    }
    // The stick turned by the angle off the line to the goal.
    Vec4 Stick(float degrees) const
    {
        const float a = degrees * kDeg;
        // Both components carry s, so a positive angle turns to the attack's left at either end.
        return Vec4{s * std::cos(a), 0.0f, s * std::sin(a), 0.0f};
    }

    AiPlayer* shooter = nullptr;
    AiPlayer* keeper = nullptr;
    float s = 1.0f;
    // Centre of the attacked goal line on the ground; Front measures back from it.
    Vec4 G{0.0f, 0.0f, 0.0f, 1.0f};
};

TEST_F(Shots, TheStickAimsAcrossTheGoalAndPulledBackItLobs)
{
    Put(shooter, Front(16.0f, 0.0f));
    // Up to 110 degrees the aim is angle / 110 of the half goal, so 55 gives 0.5, or 1.83 m.
    // Beyond that the shot is a lob and the aim comes back as (180 - angle) / 70, so 120 gives 60
    // / 70. Both rules reach the post at 110 degrees, and a negative angle mirrors the side.
    struct Case {
        float degrees;
        int lob;
        float z;  // in halves of the goal, towards the attack's left
    } const cases[] = {
        {0.0f, 0, 0.0f},     {55.0f, 0, 0.5f},          {-100.0f, 0, -100.0f / 110.0f},
        {120.0f, 1, 60.0f / 70.0f}, {-150.0f, 1, -30.0f / 70.0f}, {180.0f, 1, 0.0f},  // straight back: the centre
    };
    for (const Case& c : cases) {
        PaShot* shot = NewShot();
        shot->requestedDirection = Stick(c.degrees);
        shot->fieldAim = 0;
        shot->AimFromStick();
        EXPECT_EQ(shot->lob, c.lob) << c.degrees;
        EXPECT_EQ(shot->shotTarget->kind, c.lob != 0 ? ShotTarget::kLob : ShotTarget::kNormal) << c.degrees;
        EXPECT_FLOAT_EQ(shot->launchTarget.x, G.x) << c.degrees;
        EXPECT_NEAR(shot->launchTarget.z, s * c.z * kHalfGoal, 1e-3f) << c.degrees;
        shot->Release();
    }
}

TEST_F(Shots, TheKickStyleIsABackHeelBehindHimElseTheFootTheAngleAndHisFootingGive)
{
    Put(shooter, Front(20.0f, 0.0f));
    shooter->facing = Vec4{s, 0.0f, 0.0f, 1.0f};
    const int foot = PreferredFootOf(shooter);
    ASSERT_LT(shooter->abilities->GetBase(19), 0.97f);  // his other foot is the weaker
    // Mode 1 is a shot and 0 a pass. Styles 8 and 9 are the back-heel for the two feet. At 160
    // degrees a pass is no longer a back-heel and takes 10 or 11 by the preferred foot, while the
    // two shot rows expect a fixed style whichever foot he prefers.
    struct Case {
        float degrees, distance;
        int mode, style;
    } const cases[] = {
        {0.0f, 10.0f, 1, 10},                   // ahead: a shot leans on neither
        {180.0f, 10.0f, 0, foot != 0 ? 9 : 8},  // behind him a pass is a back-heel
        {180.0f, 10.0f, 1, 11},                 // a shot far behind him is not
        {160.0f, 10.0f, 0, foot != 0 ? 11 : 10},
    };
    for (const Case& c : cases) {
        const float a = c.degrees * kDeg;
        const Vec4 target{shooter->position.x + s * c.distance * std::cos(a), 0.0f,
                          shooter->position.z + s * c.distance * std::sin(a), 1.0f};
        EXPECT_EQ(ChooseKickStyle(shooter, target, c.mode), c.style) << c.degrees << " mode " << c.mode;
    }
}

TEST_F(Shots, ABallInFrontOfTheGoalMouthIsAimedStraightAlongThePitch)
{
    Put(shooter, Front(2.0f, 1.0f));
    // The computer's choice and the stick's aim are separate paths, and both must end in the same
    // override.
    for (const bool computer : {false, true}) {
        PaShot* shot = NewShot();
        if (computer) {
            shot->contactPoint = shooter->position;
            shot->ChooseTarget();
        } else {
            // By the usual stick rule 40 degrees would aim 40 / 110 of the half goal across, about
            // 1.33 m. The expected z of 1.0 is the shooter's own, which shows the stick is
            // overruled.
            shot->requestedDirection = Stick(40.0f);
            shot->AimFromStick();
        }
        // The aim lies a tenth beyond the goal line, so the target stays well ahead of a ball that
        // is almost on the line.
        EXPECT_FLOAT_EQ(shot->launchTarget.x, 1.1f * G.x) << computer;
        EXPECT_FLOAT_EQ(shot->launchTarget.z, 1.0f) << computer;
        shot->Release();
    }
    // From 4 m out the override leaves the aim alone.
    Put(shooter, Front(4.0f, 0.0f));
    PaShot* shot = NewShot();
    shot->requestedDirection = Stick(0.0f);
    shot->AimFromStick();
    EXPECT_FLOAT_EQ(shot->launchTarget.x, G.x);
    shot->Release();
}

TEST_F(Shots, TheTargetIsPlacedAgainstTheKeepersReachByHeight)
{
    const Vec4 k = Front(1.0f, 0.0f);
    Put(keeper, k);
    game->PlaceBallAt(Front(16.0f, 3.0f));
    const KeeperReach reach;
    // The height snaps to 2.3, 1.2 or 0.3 by band, and a high or middle target too near the keeper
    // moves to his own z. Over the bar, the height stays and the line from the ball is extended:
    // it goes from z = 3 to z = 1 over the 15 m to the keeper, so after 16 m it is at 3 - 2 * 16 /
    // 15, about 0.87.
    struct Case {
        const char* what;
        Vec4 target;
        Vec4 expected;
    } const cases[] = {
        {"high, away from him", Vec4{G.x, 2.0f, 2.5f, 1.0f}, Vec4{G.x, 2.3f, 2.5f, 1.0f}},
        {"high, within 1 m: at him", Vec4{k.x, 2.0f, 0.5f, 1.0f}, Vec4{k.x, 2.3f, 0.0f, 1.0f}},
        {"middle", Vec4{G.x, 1.0f, 2.5f, 1.0f}, Vec4{G.x, 1.2f, 2.5f, 1.0f}},
        {"middle, within 0.75 m: at him", Vec4{k.x, 1.0f, 0.5f, 1.0f}, Vec4{k.x, 1.2f, 0.0f, 1.0f}},
        {"low, away from him", Vec4{G.x, 0.1f, 3.0f, 1.0f}, Vec4{G.x, 0.3f, 3.0f, 1.0f}},
        {"over the bar: on to the goal line", Vec4{k.x, 2.6f, 1.0f, 1.0f},
         Vec4{G.x, 2.6f, 3.0f + (1.0f - 3.0f) * 16.0f / 15.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        PaShot* shot = NewShot();
        shot->elevation = -1.0f;  // the target's own height meets his plane
        shot->launchTarget = c.target;
        shot->PlaceAgainstKeeper(reach, keeper);
        EXPECT_NEAR(shot->launchTarget.x, c.expected.x, 1e-3f) << c.what;
        EXPECT_NEAR(shot->launchTarget.y, c.expected.y, 1e-3f) << c.what;
        EXPECT_NEAR(shot->launchTarget.z, c.expected.z, 1e-3f) << c.what;
        EXPECT_EQ(shot->keeperPlaced, 1) << c.what;
        EXPECT_FLOAT_EQ(shot->keeperTarget.z, shot->launchTarget.z) << c.what;
        shot->Release();
    }
    // Low and close to him: beside him on the ground, past his reach.
    PaShot* shot = NewShot();
    shot->elevation = -1.0f;
    shot->launchTarget = Vec4{k.x, 0.1f, 1.0f, 1.0f};
    shot->PlaceAgainstKeeper(reach, keeper);
    EXPECT_FLOAT_EQ(shot->launchTarget.y, 0.3f);
    // A low target 1 m to his side is pushed out past 1.4 m, whereas the low row in the table, 3 m
    // away, kept its z.
    EXPECT_GT(shot->launchTarget.z, 1.4f);
    shot->Release();
}

TEST_F(Shots, QualityCountsTheDistanceTheAngleAndThePlayersInTheWay)
{
    ClearTheField();
    const Vec4 b = Front(20.0f, 10.0f);
    Put(shooter, Vec4{b.x - s * 0.5f, 0.0f, b.z, 1.0f});
    game->PlaceBallAt(b);
    AiTeam* opponents = shooter->team->GetOpponents();
    // One opponent at the ball and on the line, one half-way to the goal, a
    // team-mate behind the ball (not between it and the target).
    Put(opponents->players[3], Vec4{b.x + s * 1.0f, 0.0f, b.z - 0.5f, 1.0f});
    Put(opponents->players[4], Vec4{0.5f * (b.x + G.x), 0.0f, 5.0f, 1.0f});
    Put(shooter->team->players[7], Vec4{b.x - s * 5.0f, 0.0f, b.z, 1.0f});
    PaShot* shot = NewShot();
    shot->launchTarget = G;
    shot->RecordQuality();
    const float d = std::sqrt(20.0f * 20.0f + 10.0f * 10.0f);
    // The distance is about 22.36 m, which gives 0.43 here. The angle factor below is 1 - 20 /
    // 22.36, about 0.106, and would be 0 from straight in front.
    EXPECT_NEAR(shot->quality[0], d / 52.0f, 1e-4f);
    EXPECT_NEAR(shot->quality[1], 1.0f - 20.0f / d, 1e-4f);
    EXPECT_FLOAT_EQ(shot->quality[2], 1.0f);  // two in the way
    EXPECT_FLOAT_EQ(shot->quality[3], 0.5f);  // one close to the ball
    float q[4] = {};
    const float product = shot->QualityProduct(q);
    EXPECT_FLOAT_EQ(q[3], 0.5f);
    // QualityProduct fills q with the four factors it multiplied, so the product is checked
    // against q and not against the recorded qualities.
    EXPECT_NEAR(product, q[0] * q[1] * q[2] * q[3], 1e-6f);
    shot->Release();
}

TEST_F(Shots, GoalRecordsNameTheShotsClassAndDeflections)
{
    ShotLists heard;
    AiTeam* opponents = shooter->team->GetOpponents();
    AiPlayer* defender = opponents->players[4];
    const Vec4 point{G.x, 1.0f, 2.0f, 1.0f};
    struct Case {
        const char* what;
        int code;
        AiPlayer* deflector;
        int deflected;
    } const cases[] = {
        {"clean", 9, nullptr, 0},
        {"off a defender", 9, defender, 1},
        {"the keeper's parry is no deflection", 9, keeper, 0},
        {"the keeper's own goal is", 1, keeper, 1},
    };
    for (const Case& c : cases) {
        // Emptied for each row, or the previous row's deflector would still be among the touches.
        game->ball->history.Clear();
        PaShot* shot = NewShot();
        shot->contactPoint = Front(20.0f, 2.0f);
        shot->quality[0] = 0.25f;
        game->ball->history.PushFront(shot);
        if (c.deflector != nullptr) {
            // Pushed after the shot, so it is the newer touch, as a deflection on the way to goal
            // would be. The test keeps no reference to it.
            game->ball->history.PushFront(new PaBallCollision(c.deflector));
        }
        ShotOutcomeRecord::ReportGoal(c.code, shooter, c.code == 1 ? 1 : 0, point, 12.5f);
        ASSERT_FALSE(heard.records.empty()) << c.what;
        // The list keeps growing from row to row, so the record just reported is the last one.
        const ShotOutcomeRecord& r = heard.records.back();
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.shooterId, shooter->GetDatabaseId()) << c.what;
        EXPECT_EQ(r.team, shooter->team->index) << c.what;
        EXPECT_EQ(r.deflected, c.deflected) << c.what;
        EXPECT_EQ(r.shotClass, 2) << c.what;  // a ground shot from beyond 15 m
        EXPECT_EQ(r.heightClass, 2) << c.what;
        EXPECT_FLOAT_EQ(r.quality[0], 0.25f) << c.what;
        EXPECT_FLOAT_EQ(r.value, 12.5f) << c.what;
        shot->Release();
    }
    game->ball->history.Clear();
}

TEST_F(Shots, ShotClassesFollowTheKickAndTheDistance)
{
    const Vec4 point{G.x, 0.3f, 5.0f, 1.0f};
    // Kinds 0, 5 and 6 map straight to a class, and so does the lob. Kinds 1 and 2 split by
    // distance, with 10 m and 20 m falling on either side. The contact point and the goal point
    // share z = 5, so the depth alone sets the distance.
    struct Case {
        int kickKind, lob;
        float depth;
        int shotClass;
    } const cases[] = {
        {0, 0, 8.0f, 7}, {5, 0, 8.0f, 8},  {6, 0, 8.0f, 6},  {1, 0, 10.0f, 3}, {1, 0, 20.0f, 4},
        {2, 1, 20.0f, 5}, {2, 0, 10.0f, 1}, {2, 0, 20.0f, 2},
    };
    for (const Case& c : cases) {
        PaShot* shot = NewShot();
        shot->kickKind = c.kickKind;
        shot->lob = c.lob;
        shot->contactPoint = Front(c.depth, 5.0f);
        EXPECT_EQ(ShotOutcomeRecord::ShotClassOf(shot, point), c.shotClass) << c.kickKind << " " << c.depth;
        shot->Release();
    }
    // A pass that went in: by its distance; anything else class 1.
    PaGroundPass* pass = new PaGroundPass(shooter);
    pass->AddRef();
    pass->contactPoint = Front(20.0f, 5.0f);
    EXPECT_EQ(ShotOutcomeRecord::ShotClassOf(pass, point), 2);
    pass->contactPoint = Front(10.0f, 5.0f);
    EXPECT_EQ(ShotOutcomeRecord::ShotClassOf(pass, point), 1);
    pass->Release();
    EXPECT_EQ(ShotOutcomeRecord::ShotClassOf(nullptr, point), 1);
}

TEST_F(Shots, ASaveOrAMissNeedsAShotInTheTouchHistory)
{
    ShotLists heard;
    game->ball->history.Clear();
    auto* touch = new aiworld::CountedAction(shooter, nullptr, AiClassId::PACONTROL);
    // A touch by the shooter that is not a shot: the report that follows must find nothing to
    // credit and send no record.
    game->ball->history.PushFront(touch);
    ShotOutcomeRecord::ReportShot(ShotOutcomeRecord::kMiss, Vec4{G.x, 0.5f, 6.0f, 1.0f}, 20.0f);
    EXPECT_TRUE(heard.records.empty());

    PaShot* shot = NewShot();
    shot->contactPoint = Front(12.0f, 0.0f);
    game->ball->history.PushFront(shot);
    // The save lies on top of the shot in the history, so the report has to look past the keeper's
    // touch to find the shooter, and must not call that touch a deflection.
    game->ball->history.PushFront(new aiworld::CountedAction(keeper, nullptr, AiClassId::PAKEEPERSAVE));
    ShotOutcomeRecord::ReportShot(ShotOutcomeRecord::kKeeperTouch, Vec4{G.x, 2.8f, 5.0f, 1.0f}, 21.0f);
    ASSERT_EQ(heard.records.size(), 1u);
    // Valid only until another record is stored, as the vector may then move its contents; r is
    // not read after the next report.
    const ShotOutcomeRecord& r = heard.records[0];
    EXPECT_EQ(r.code, ShotOutcomeRecord::kKeeperTouch);
    EXPECT_EQ(r.shooterId, shooter->GetDatabaseId());
    EXPECT_EQ(r.deflected, 0);
    EXPECT_EQ(r.shotClass, 1);
    // 5 - 3.66 leaves 1.34 m outside the post, and 2.8 - 2.34 leaves 0.46 m over the bar.
    EXPECT_NEAR(r.outsidePost, 5.0f - kHalfGoal, 1e-4f);
    EXPECT_NEAR(r.overBar, 2.8f - 2.34f, 1e-4f);
    EXPECT_FLOAT_EQ(r.value, 21.0f);
    // A miss just wide is heard on the side list as the shooter's near miss;
    // the save above was not.
    testsupport::EventTap<SideEvent> sides(gEventManager.m_SideEvents);
    ShotOutcomeRecord::ReportShot(ShotOutcomeRecord::kMiss, Vec4{G.x, 0.3f, kHalfGoal + 0.4f, 1.0f}, 22.0f);
    ASSERT_EQ(sides.heard.size(), 1u);
    EXPECT_EQ(sides.heard[0].m_Kind, 3);
    EXPECT_EQ(sides.heard[0].m_Team, shooter->team->index);
    shot->Release();
    game->ball->history.Clear();
}

TEST_F(Shots, TheBrainKeepsItsBestShotOption)
{
    ClearTheField();
    Put(shooter, Front(14.0f, -2.0f));
    Put(keeper, Front(1.0f, 0.0f));
    game->PlaceBallAt(shooter->position);
    game->ball->possessor = shooter;
    shooter->AcquireBallUserBrain();
    BallUserBrain* brain = shooter->ballUserBrain;
    ASSERT_NE(brain, nullptr);
    // The order matters: the turn is set up and the geometry brought up to date before the options
    // are rated from them.
    brain->TurnSetup();
    brain->UpdateGeometry();
    brain->CreateShotOptions();
    const auto* option = dynamic_cast<const ShotOption*>(brain->shotOption);
    // Catches both a brain with no option and one holding an option of another type, since the
    // cast gives null in either case.
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->kind == BallUserOptionKind::kShot || option->kind == BallUserOptionKind::kLobShot);
    EXPECT_GT(option->goalMouth.Width(), 0.0f);
    EXPECT_GE(option->GetRating(), 0.0f);
    EXPECT_LE(option->GetRating(), 1.0f);
    EXPECT_FLOAT_EQ(option->GetTargetPoint().x, G.x);
    EXPECT_LT(std::fabs(option->GetTargetPoint().z), kHalfGoal);
    // A second turn replaces it (the first is destroyed, nothing leaks: the
    // world's tear-down counts the heap's blocks).
    brain->CreateShotOptions();
    EXPECT_NE(brain->shotOption, nullptr);
    shooter->ReleaseBallUserBrain();
}

TEST_F(Shots, AComputerShotFromTwelveMetresScoresPastNobody)
{
    ShotLists heard;
    ClearTheField();
    Put(shooter, Front(12.0f, 0.0f));
    game->PlaceBallAt(Vec4{shooter->position.x + s * 0.4f, 0.0f, 0.0f, 1.0f});
    game->ball->possessor = shooter;
    shooter->AcquireBallUserBrain();
    shooter->ballUserBrain->TurnSetup();
    shooter->ballUserBrain->UpdateGeometry();
    PaShot* shot = NewShot();
    ASSERT_TRUE(shot->PlanAutoShot(0));
    EXPECT_FLOAT_EQ(shot->launchTarget.x, G.x);
    EXPECT_LT(std::fabs(shot->launchTarget.z), kHalfGoal);
    // 24 m/s is the lowest speed in the ShotSpeed table, so the plan may go down to 80 percent of
    // it, 19.2 m/s.
    EXPECT_GE(shot->speed, 0.8f * 24.0f);
    shot->Start();
    // The sum of both scores is used, so the check does not depend on which side the shooter plays
    // for.
    const int before = gMatchAdmin.m_HomeGoals + gMatchAdmin.m_AwayGoals;
    bool launched = false;
    for (int frame = 0; frame < 200 && gMatchAdmin.m_HomeGoals + gMatchAdmin.m_AwayGoals == before; ++frame) {
        Step();
        // Remembered across frames, so the check after the loop does not rely on the flag still
        // being set at the end.
        launched = launched || (shot->oneTimeFlags & PaOneTime::kLaunched) != 0;
    }
    EXPECT_TRUE(launched);
    ASSERT_EQ(heard.shots.size(), 1u);
    EXPECT_EQ(heard.shots[0].shooterId, shooter->GetDatabaseId());
    EXPECT_GT(heard.shots[0].speed, 10.0f);
    // The play list hears the strike too: from the ball, at nobody.
    ASSERT_EQ(heard.plays.size(), 1u);
    EXPECT_EQ(heard.plays[0].code, heard.shots[0].motionCode);
    EXPECT_EQ(heard.plays[0].player, shooter->GetDatabaseId());
    EXPECT_EQ(heard.plays[0].noReceiver, 0);
    EXPECT_EQ(heard.plays[0].receiver, -1);
    // Compared exactly: the two events describe one strike and must carry the same values, not
    // merely close ones.
    EXPECT_EQ(heard.plays[0].origin.x, heard.shots[0].contactPoint.x);
    EXPECT_EQ(heard.plays[0].kickSpeed, heard.shots[0].speed);
    EXPECT_EQ(gMatchAdmin.m_HomeGoals + gMatchAdmin.m_AwayGoals, before + 1);
    bool goal = false;
    // Searches the whole list, because the goal need not be the only outcome reported during the
    // run.
    for (const ShotOutcomeRecord& r : heard.records) {
        goal = goal || r.code == ShotOutcomeRecord::kGoal;
    }
    EXPECT_TRUE(goal);
    shot->Release();
    shooter->ReleaseBallUserBrain();
}

}  // namespace
