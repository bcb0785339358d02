// The goalkeeper's actions and his ball roles: the back-pass rule, the cross
// decision's windows, the reactive block, the hold states and the releases
// out of his hands, over the demo teams in normal play where a world is
// needed.
#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/BallPhysics.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/setpieces/KeeperReach.h"
#include "matchai/team/setpieces/KeeperState.h"
#include "matchai/team/setpieces/PaKeeperActions.h"
#include "matchai/team/setpieces/PaKeeperPasses.h"
#include "matchai/team/setpieces/PrKeeper.h"
#include "matchai/team/setpieces/PrKeeperPossessor.h"
#include "matchai/team/setpieces/PrKeeperRcv.h"
#include "match/InputTrigger.h"

#include "OpenPlayFixture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// ---- the back-pass rule ------------------------------------------------------------

TEST(KeeperBackPass, HandlingByReleaseKindTouchKindAndHeight)
{
    aiworld::RegisterClasses();
    using F = PrKeeperRcv::BackPass;
    auto mate = [](int releaseKind, int cls, bool played, int kind, float height) {
        F f;
        f.touched = true;
        f.releaseKind = releaseKind;
        f.newestClass = cls;
        f.playedTouch = played;
        f.touchKind = kind;
        f.contactHeight = height;
        f.playerHeight = 1.8f;
        return f;
    };
    struct Case {
        const char* name;
        F facts;
        bool handles;
    };
    F untouched;
    F opponent = mate(0, AiClassId::PAGROUNDPASS, true, 2, 0.1f);
    opponent.byOpponent = true;
    F diving = mate(AiBall::kTouchSetLoose, AiClassId::PAGROUNDPASS, true, 2, 0.1f);
    diving.diving = true;
    const Case cases[] = {
        {"nobody touched it", untouched, true},
        {"an opponent played it", opponent, true},
        {"a team-mate's kick", mate(0, AiClassId::PAGROUNDPASS, true, 2, 0.1f), false},
        {"a team-mate's touch of kind 0", mate(0, AiClassId::PAONETIME, true, 0, 0.3f), true},
        {"a team-mate's touch of kind 5", mate(0, AiClassId::PAONETIME, true, 5, 0.3f), true},
        {"a header at three quarters of his height", mate(0, AiClassId::PAONETIME, true, 4, 1.35f), true},
        {"a kind-4 touch below three quarters", mate(0, AiClassId::PAONETIME, true, 4, 1.3f), false},
        {"a touch not yet played", mate(0, AiClassId::PAONETIME, false, 0, 0.3f), false},
        {"his own save before", mate(0, AiClassId::PAKEEPERSAVE, false, 2, 1.0f), true},
        {"his own cross catch before", mate(0, AiClassId::PAKEEPERCROSSCATCH, false, 2, 2.0f), true},
        {"set loose off a team-mate", mate(AiBall::kTouchSetLoose, AiClassId::PAGROUNDPASS, true, 2, 0.1f), true},
        {"set loose off a team-mate diving for a foul", diving, false},
        {"another release kind", mate(AiBall::kTouchPlayer, AiClassId::PAGROUNDPASS, true, 2, 0.1f), true},
        {"an empty history", mate(0, -1, false, -1, 0.0f), true},
        {"an action that is no one-touch action", mate(0, AiClassId::PLAYERACTION, false, -1, 0.0f), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrKeeperRcv::HandlingAllowed(c.facts), c.handles) << c.name;
    }
}

// ---- the cross decision -----------------------------------------------------------

TEST(KeeperCross, CatchAndPunchWindows)
{
    using T = KeeperState::CrossTimes;
    auto times = [](float caught, float catchHeight, float punch, float punchHeight, float opponents) {
        T t;
        t.now = 10.0f;
        t.caught = caught;
        t.catchHeight = catchHeight;
        t.punch = punch;
        t.punchHeight = punchHeight;
        t.opponents = opponents;
        t.catchDistance = 1.0f;
        t.ability = 0.5f;
        return t;
    };
    struct Case {
        const char* name;
        T t;
        int choice;
    };
    T committed = times(9e20f, 0.0f, 11.95f, 1.0f, 12.0f);
    committed.commit = 1;
    const Case cases[] = {
        {"a high catch 0.01 s before the opponent", times(11.99f, 2.4f, 9e20f, 0.0f, 12.0f), 1},
        {"a high catch just too late", times(11.995f, 2.4f, 9e20f, 0.0f, 12.0f), 0},
        {"a middling catch needs 0.1 s", times(11.95f, 2.0f, 9e20f, 0.0f, 12.0f), 0},
        {"a middling catch 0.1 s early", times(11.9f, 2.0f, 9e20f, 0.0f, 12.0f), 1},
        {"a catch at 1.5 m is never in time", times(10.5f, 1.5f, 9e20f, 0.0f, 12.0f), 0},
        {"with no chase at all a high catch is in time", times(11.0f, 2.0f, 9e20f, 0.0f, 9e20f), 1},
        {"a punch within a second of the chase", times(9e20f, 0.0f, 11.5f, 2.4f, 12.0f), 2},
        {"a punch more than a second early", times(9e20f, 0.0f, 10.9f, 2.4f, 12.0f), 0},
        {"a low punch is never in time", times(9e20f, 0.0f, 11.5f, 1.2f, 12.0f), 0},
        {"a middling punch needs 0.1 s", times(9e20f, 0.0f, 11.95f, 1.4f, 12.0f), 0},
        {"a committed low punch needs only 0.01 s", committed, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeeperState::CrossChoice(c.t), c.choice) << c.name;
    }
}

TEST(KeeperCross, BothInTimeThePunchOnlyWhenBothRisksExceedHisAbility)
{
    KeeperState::CrossTimes t;
    t.now = 10.0f;
    t.caught = 10.5f;
    t.catchHeight = 2.5f;
    t.catchDistance = 0.0f;  // margin m = 0.5: margin score 1
    t.punch = 10.4f;
    t.punchHeight = 2.5f;
    t.opponents = 10.8f;  // g = 0.3: challenge score 1
    t.own = 9e20f;
    t.ability = 0.9f;
    EXPECT_EQ(KeeperState::CrossChoice(t), 2);
    t.opponents = 11.3f;  // g = 0.8, far from the own chase: no challenge
    EXPECT_EQ(KeeperState::CrossChoice(t), 1);
    t.opponents = 10.8f;
    t.catchDistance = 6.4f * 0.5f;  // m = 0: well inside, score 3.5
    t.opponents = 10.7f;            // g = 0.2: score 1.17
    t.ability = 1.0f;
    EXPECT_EQ(KeeperState::CrossChoice(t), 2);
    t.caught = 11.3f;  // m = 0.8 > 0.7: no margin risk
    t.opponents = 11.6f;
    EXPECT_EQ(KeeperState::CrossChoice(t), 1);
}

TEST(KeeperCross, ThePunchCommitsOneTimeInTenAtNoAbilityNeverAtFull)
{
    AiRandom random;
    random.Seed(77);
    int low = 0;
    int full = 0;
    constexpr int kRolls = 20000;
    for (int i = 0; i < kRolls; ++i) {
        low += KeeperState::PunchCommits(0.0f, random) ? 1 : 0;
        full += KeeperState::PunchCommits(1.0f, random) ? 1 : 0;
    }
    EXPECT_NEAR(float(low) / kRolls, 0.10f, 0.01f);
    EXPECT_EQ(full, 0);
}

// ---- the reactive block's measures ------------------------------------------------

TEST(KeeperReaction, ExpectedShotSpeedByDistanceKickPowerAndStrength)
{
    // 24 m/s up to 5 m, rising to 28 + 7 x kick power from 25 m.
    EXPECT_FLOAT_EQ(KeeperState::ExpectedShotSpeed(1.0f, 3.0f, -1.0f), 24.0f);
    EXPECT_FLOAT_EQ(KeeperState::ExpectedShotSpeed(1.0f, 25.0f, -1.0f), 35.0f);
    EXPECT_FLOAT_EQ(KeeperState::ExpectedShotSpeed(0.0f, 15.0f, -1.0f), 26.0f);
    // The plan's kick strength holds it within [0.7 h, h].
    EXPECT_FLOAT_EQ(KeeperState::ExpectedShotSpeed(1.0f, 25.0f, 0.0f), 14.112f);
    EXPECT_NEAR(KeeperState::ExpectedShotSpeed(0.0f, 3.0f, 1.0f), 24.5f, 1e-4f);
}

TEST(KeeperReaction, FacingTheBallIsOneSided)
{
    // The ball comes along -x: it comes from +x, heading 0.
    const Vec4 v{-20.0f, 0.0f, 0.0f, 0.0f};
    struct Case {
        float degrees;
        bool faces;
    };
    const Case cases[] = {{0.0f, true}, {30.0f, true}, {44.0f, true}, {46.0f, false}, {-10.0f, false}, {-44.0f, false},
                          {180.0f, false}};
    for (const Case& c : cases) {
        const float a = c.degrees * kPi / 180.0f;
        EXPECT_EQ(KeeperState::FacesBall(Vec4{std::cos(a), 0.0f, std::sin(a), 0.0f}, v), c.faces) << c.degrees;
    }
    EXPECT_FALSE(KeeperState::FacesBall(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.0f, -3.0f, 0.0f, 0.0f}));
}

// ---- reach and pass distances ------------------------------------------------------

TEST(KeeperReachIn, GrowsWithTimeAgilityAndStretch)
{
    EXPECT_FLOAT_EQ(KeeperReach::GroundReachIn(0.0f, 1.0f, 7.0f, false), KeeperReach::kArmReach);
    EXPECT_LT(KeeperReach::GroundReachIn(0.3f, 0.0f, 7.0f, false), KeeperReach::GroundReachIn(0.3f, 1.0f, 7.0f, false));
    EXPECT_LT(KeeperReach::GroundReachIn(0.3f, 0.5f, 7.0f, false), KeeperReach::GroundReachIn(0.6f, 0.5f, 7.0f, false));
    EXPECT_FLOAT_EQ(KeeperReach::GroundReachIn(0.3f, 0.5f, 7.0f, true),
                    KeeperReach::GroundReachIn(0.3f, 0.5f, 7.0f, false) + KeeperReach::kStretch);
    // A dive alone never covers more than its longest; a far ball is run for.
    EXPECT_FLOAT_EQ(KeeperReach::GroundReachIn(0.7f, 1.0f, 0.0f, false),
                    KeeperReach::kArmReach + KeeperReach::kLongestDive);
    EXPECT_GT(KeeperReach::GroundReachIn(1.7f, 1.0f, 7.0f, false), 9.0f);
    EXPECT_FLOAT_EQ(KeeperReach::GroundReachIn(std::nanf(""), 1.0f, 7.0f, false), KeeperReach::kArmReach);
}

TEST(KeeperPassDistance, ByPowerOrHeldToTheTarget)
{
    const float kick[2] = {40.0f, 60.0f};
    EXPECT_FLOAT_EQ(PaKeeperPass::DistanceFor(kick, 0.0f, -1.0f, false), 40.0f);
    EXPECT_FLOAT_EQ(PaKeeperPass::DistanceFor(kick, 0.5f, -1.0f, false), 50.0f);
    EXPECT_FLOAT_EQ(PaKeeperPass::DistanceFor(kick, 3.0f, -1.0f, false), 60.0f);
    const float shortThrow[2] = {5.0f, 20.0f};
    EXPECT_FLOAT_EQ(PaKeeperPass::DistanceFor(shortThrow, 1.0f, 12.0f, true), 12.0f);
    EXPECT_FLOAT_EQ(PaKeeperPass::DistanceFor(shortThrow, 1.0f, 2.0f, true), 5.0f);
    EXPECT_FLOAT_EQ(PaKeeperPass::DistanceFor(shortThrow, 1.0f, 40.0f, true), 20.0f);
}

TEST(KeeperHoldState, ByWhereAndHowHeTookTheBall)
{
    using R = PrKeeperPossessor;
    EXPECT_EQ(R::HoldStateFor(true, true, true, 1), R::kFarOut);
    EXPECT_EQ(R::HoldStateFor(false, true, true, 0), R::kFromCross);
    EXPECT_EQ(R::HoldStateFor(false, false, true, 0), R::kNearSpot);
    EXPECT_EQ(R::HoldStateFor(false, false, false, 0), R::kWalkFar);
    EXPECT_EQ(R::HoldStateFor(false, false, false, 1), R::kFromCross);
}

// ---- in the world -------------------------------------------------------------------

class TestStrike : public PaOneTime {
public:
    TestStrike(AiCharacter* owner, int classId) : PaOneTime(owner) { SetClass(classId); }
};

// The plan answers: every plan reports its contact (query 11) and no kick
// strength.
bool NoFloat(const PaOneTime::Plan*, int, float*) { return false; }
int ContactReported(const PaOneTime::Plan*, int type) { return type == 11 ? 1 : 0; }
bool Running(const PaOneTime::Plan*) { return true; }
const PaOneTime::PlanAnswers kContactAnswers{NoFloat, ContactReported, Running};

class KeeperActionsWorld : public openplaytest::DemoTeamsWorld {
protected:
    void SetUp() override
    {
        openplaytest::DemoTeamsWorld::SetUp();
        home = game->teams[0];
        away = game->teams[1];
        keeper = home->GetKeeper();
        ASSERT_NE(keeper, nullptr);
        state = keeper->keeperState;
        const PitchGoal* goal = home->GetOwnGoal();
        X = goal->goalLineX;
        sx = X > 0.0f ? 1.0f : -1.0f;
    }
    void TearDown() override
    {
        PaOneTime::InstallPlanAnswers(nullptr);
        game->ball->history.Clear();
        openplaytest::DemoTeamsWorld::TearDown();
    }
    Vec4 Front(float depth, float z) const { return Vec4{X - sx * depth, 0.0f, z, 1.0f}; }
    // Everyone but the keeper stands in a row 20 m into the other half.
    void MoveOthersAway()
    {
        for (AiTeam* t : game->teams) {
            for (AiPlayer* p : t->players) {
                if (p != keeper) {
                    aiworld::Teleport(p, Vec4{-sx * 20.0f, 0.0f, -30.0f + 2.5f * float(p->squadIndex), 1.0f});
                }
            }
        }
    }

    // The keeper holds the ball in his possessor role at the point.
    PrKeeperPossessor* HoldAt(const Vec4& where)
    {
        aiworld::Teleport(keeper, where);
        game->PlaceBallAt(Vec4{where.x, 1.0f, where.z, 1.0f});
        game->ball->history.Clear();
        keeper->HoldBall();
        auto* role = new PrKeeperPossessor(keeper);
        role->Start();
        return role;
    }
    // The newest touch of the ball when it is the keeper's pass.
    const PaPass* KeeperPass() const
    {
        const AiPlayerAction* a = keeper->action;
        if (IsA(a, AiClassId::PAKEEPERAIRPASS) != 0 || IsA(a, AiClassId::PAKEEPERGROUNDPASS) != 0) {
            return static_cast<const PaPass*>(a);
        }
        return nullptr;
    }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    AiPlayer* keeper = nullptr;
    KeeperState* state = nullptr;
    float X = 0.0f;
    float sx = 1.0f;
};

TEST_F(KeeperActionsWorld, ACaughtBallIsKeptInHandsAndKickedOutUnderComputerControl)
{
    PrKeeperPossessor* role = HoldAt(Front(6.0f, 0.0f));
    ASSERT_EQ(keeper->role, role);
    EXPECT_EQ(game->GetBallPossessor(), keeper);
    EXPECT_EQ(game->ball->state, AiBall::kHeld);
    // Released at the latest once ten seconds have passed.
    bool released = false;
    float when = 0.0f;
    const float start = AiNow();
    for (int frame = 0; frame < 560 && !released; ++frame) {
        Step();
        const AiPlayerAction* newest = game->GetBallNewestTouch();
        if (game->ball->state != AiBall::kHeld && IsA(newest, AiClassId::PAKEEPERAIRPASS) != 0) {
            released = true;
            when = AiNow() - start;
        }
    }
    ASSERT_TRUE(released);
    EXPECT_LE(when, PrKeeperPossessor::kKickOutSeconds + PaKeeperPass::kReleaseDeadline + 0.1f);
    // Away from his goal, as a long kick.
    EXPECT_GT(game->GetBallVelocity().x * -sx, 5.0f);
}

TEST_F(KeeperActionsWorld, HumanReleasesByInputAndWaitingHalfASecond)
{
    struct Case {
        const char* name;
        int input;
        int kind;
        int classId;  // -1: no release
        int style;
        float range[2];
    };
    const Case cases[] = {
        {"a short throw", PrKeeperPossessor::kThrowOut, INPUT_ONTAP, AiClassId::PAKEEPERGROUNDPASS,
         PaKeeperPass::kShortThrow, {5.0f, 20.0f}},
        {"a long throw", PrKeeperPossessor::kThrowOut, INPUT_ONHOLD, AiClassId::PAKEEPERAIRPASS,
         PaKeeperPass::kLongThrow, {20.0f, 30.0f}},
        {"the throw's release does nothing", PrKeeperPossessor::kThrowOut, INPUT_ONSTOP, -1, 0, {0.0f, 0.0f}},
        {"a drop on a short press", PrKeeperPossessor::kDropToFeet, INPUT_ONTAP, AiClassId::PAKEEPERAIRPASS,
         PaKeeperPass::kDrop, {0.0f, 1.0f}},
        {"a drop on a long press", PrKeeperPossessor::kDropToFeet, INPUT_ONHOLD, AiClassId::PAKEEPERAIRPASS,
         PaKeeperPass::kDrop, {0.0f, 1.0f}},
        {"the punt's press only starts the meter", PrKeeperPossessor::kPunt, INPUT_ONSTART, -1, 0, {0.0f, 0.0f}},
        {"a punt released with no meter running", PrKeeperPossessor::kPunt, INPUT_ONSTOP, AiClassId::PAKEEPERAIRPASS,
         PaKeeperPass::kKick, {40.0f, 60.0f}},
    };
    for (const Case& c : cases) {
        home->passHoldTimer = AiHoldTimerB();
        PrKeeperPossessor* role = HoldAt(Front(6.0f, 2.0f));
        // A human's input is awaited: the computer does not kick out.
        role->humanPending = 1;
        // Too early: nothing.
        EXPECT_FALSE(role->OnHumanInput(c.input, c.kind)) << c.name;
        Step(26);
        ASSERT_EQ(keeper->role, role) << c.name << " role " << keeper->GetRoleId();
        const bool started = role->OnHumanInput(c.input, c.kind);
        EXPECT_EQ(started, c.classId >= 0) << c.name;
        if (c.classId >= 0) {
            const AiPlayerAction* a = keeper->action;
            ASSERT_NE(a, nullptr) << c.name;
            EXPECT_EQ(a->GetClassId(), c.classId) << c.name;
            const bool air = c.classId == AiClassId::PAKEEPERAIRPASS;
            const int style = air ? static_cast<const PaKeeperAirPass*>(a)->releaseStyle
                                  : static_cast<const PaKeeperGroundPass*>(a)->releaseStyle;
            const float* range = air ? static_cast<const PaKeeperAirPass*>(a)->distanceRange
                                     : static_cast<const PaKeeperGroundPass*>(a)->distanceRange;
            EXPECT_EQ(style, c.style) << c.name;
            EXPECT_FLOAT_EQ(range[0], c.range[0]) << c.name;
            EXPECT_FLOAT_EQ(range[1], c.range[1]) << c.name;
            // A second input while the release runs is ignored.
            EXPECT_FALSE(role->OnHumanInput(c.input, c.kind)) << c.name;
            keeper->EndAction();
        }
        game->ReleaseBallHeld(1);
    }
}

TEST_F(KeeperActionsWorld, AFullPowerMeterPuntsOnceAndNotAgainOnRelease)
{
    PrKeeperPossessor* role = HoldAt(Front(6.0f, 0.0f));
    role->humanPending = 1;
    Step(26);
    EXPECT_FALSE(role->OnHumanInput(PrKeeperPossessor::kPunt, INPUT_ONSTART));
    EXPECT_TRUE(home->passHoldTimer.IsRunning());
    // Held short of the full time: nothing yet.
    Step(20);
    EXPECT_FALSE(role->OnHumanInput(PrKeeperPossessor::kPunt, INPUT_ONREPEAT));
    Step(35);
    EXPECT_TRUE(role->OnHumanInput(PrKeeperPossessor::kPunt, INPUT_ONREPEAT));
    ASSERT_NE(KeeperPass(), nullptr);
    EXPECT_FLOAT_EQ(static_cast<const PaKeeperAirPass*>(KeeperPass())->releasePower, 1.0f);
    EXPECT_EQ(role->autoRelease, 1);
    // The release of the button fires nothing more.
    EXPECT_FALSE(role->OnHumanInput(PrKeeperPossessor::kPunt, INPUT_ONSTOP));
    role->releaseStarted = 0;
    EXPECT_FALSE(role->OnHumanInput(PrKeeperPossessor::kPunt, INPUT_ONSTOP));
    EXPECT_EQ(role->autoRelease, 0);
}

TEST_F(KeeperActionsWorld, APuntReleasedEarlyTakesThePowerOfTheMeter)
{
    PrKeeperPossessor* role = HoldAt(Front(6.0f, 0.0f));
    role->humanPending = 1;
    Step(26);
    role->OnHumanInput(PrKeeperPossessor::kPunt, INPUT_ONSTART);
    Step(25);
    ASSERT_TRUE(role->OnHumanInput(PrKeeperPossessor::kPunt, INPUT_ONSTOP));
    ASSERT_NE(KeeperPass(), nullptr);
    EXPECT_NEAR(static_cast<const PaKeeperAirPass*>(KeeperPass())->releasePower, 0.5f, 0.03f);
    EXPECT_FALSE(home->passHoldTimer.IsRunning());
}

TEST_F(KeeperActionsWorld, TheReactiveBlockMeetsAShotThatReachesHimWithinAThirdOfASecond)
{
    PaOneTime::InstallPlanAnswers(&kContactAnswers);
    AiPlayer* shooter = away->players[9];
    for (AiPlayer* p : home->players) {
        if (p != keeper) {
            aiworld::Teleport(p, Vec4{0.0f, 0.0f, -30.0f + 2.0f * float(p->squadIndex), 1.0f});
        }
    }
    aiworld::Teleport(keeper, Front(3.0f, 0.0f));
    struct Case {
        float ballDepth;
        bool blocks;
    };
    // A shot from 5 m or nearer flies at 24 m/s or faster: 0.32 s covers
    // at least 7.68 m to him.
    const Case cases[] = {{8.0f, true}, {10.0f, true}, {15.0f, false}};
    for (const Case& c : cases) {
        const Vec4 at = Front(c.ballDepth, 0.0f);
        game->PlaceBallAt(at);
        game->ball->possessor = shooter;
        aiworld::Teleport(shooter, Vec4{at.x - sx * 0.5f, 0.0f, at.z, 1.0f});
        auto* shot = new TestStrike(shooter, AiClassId::PASHOT);
        PaOneTime::Plan* plan = PaOneTime::Plan::Create();
        ASSERT_NE(plan, nullptr);
        plan->owner = shooter;
        shot->SetPlan(plan);
        shot->AddRef();
        shooter->StartAction(shot);
        AiPlayerAction* reaction = state->ChooseReaction();
        EXPECT_EQ(reaction != nullptr, c.blocks) << c.ballDepth;
        if (reaction != nullptr) {
            EXPECT_EQ(reaction->GetClassId(), AiClassId::PAKEEPERBLOCK);
            EXPECT_EQ(static_cast<PaKeeperBlock*>(reaction)->variant, PaKeeperBlock::kAtShooter);
            reaction->Release();
        }
        shooter->EndAction();
        shot->Release();
        game->ball->possessor = nullptr;
    }
}

TEST_F(KeeperActionsWorld, ACaughtShotHoldsTheBallReportsTheCatchAndStartsThePossessorRole)
{
    AiPlayer* shooter = away->players[9];
    MoveOthersAway();
    aiworld::Teleport(keeper, Front(2.0f, 0.0f));
    const Vec4 from = Front(20.0f, 0.0f);
    game->PlaceBallAt(from);
    aiworld::Teleport(shooter, Vec4{from.x - sx * 1.0f, 0.0f, from.z, 1.0f});
    auto* shot = new TestStrike(shooter, AiClassId::PASHOT);
    shot->AddRef();
    BallLaunch launch;
    game->ball->body.MakeLaunch(launch, Vec4{sx * 14.0f, 3.0f, 0.0f, 0.0f});
    launch.m_BodyState = BallPhysics::kAirborne;
    game->ball->Launch(shot, launch);
    shot->Release();
    const int reports = KeeperState::ms_SaveReports;
    for (int frame = 0; frame < 150 && game->GetBallPossessor() != keeper; ++frame) {
        Step();
    }
    ASSERT_EQ(game->GetBallPossessor(), keeper);
    EXPECT_EQ(game->ball->state, AiBall::kHeld);
    EXPECT_EQ(KeeperState::ms_SaveReports, reports + 1);
    EXPECT_EQ(KeeperState::ms_LastReport.kind, 9);
    EXPECT_EQ(KeeperState::ms_LastReport.team, home->index);
    EXPECT_EQ(IsA(game->GetBallNewestTouch(), AiClassId::PAKEEPERSAVE), 1);
    Step(20);
    EXPECT_EQ(keeper->GetRoleId(), AiClassId::PRKEEPERPOSSESSOR);
}

// A keeper who gathers a ball close to his line hands over to his possessor
// role at once and walks out with it: neither his dive's follow-through nor
// the walk carries the held ball over the line.
TEST_F(KeeperActionsWorld, ABallCaughtNearTheLineStaysInPlayInHisHands)
{
    AiPlayer* shooter = away->players[9];
    MoveOthersAway();
    aiworld::Teleport(keeper, Front(1.0f, 0.0f));
    const Vec4 from = Front(20.0f, 0.0f);
    game->PlaceBallAt(from);
    aiworld::Teleport(shooter, Vec4{from.x - sx * 1.0f, 0.0f, from.z, 1.0f});
    auto* shot = new TestStrike(shooter, AiClassId::PASHOT);
    shot->AddRef();
    BallLaunch launch;
    game->ball->body.MakeLaunch(launch, Vec4{sx * 14.0f, 3.0f, 0.0f, 0.0f});
    launch.m_BodyState = BallPhysics::kAirborne;
    game->ball->Launch(shot, launch);
    shot->Release();
    int frame = 0;
    for (; frame < 150 && game->GetBallPossessor() != keeper; ++frame) {
        Step();
    }
    ASSERT_EQ(game->GetBallPossessor(), keeper);
    Step();
    EXPECT_EQ(IsA(keeper->action, AiClassId::PAKEEPERSAVE), 0);
    EXPECT_EQ(keeper->GetRoleId(), AiClassId::PRKEEPERPOSSESSOR);
    float deepest = 0.0f;
    for (int i = 0; i < 100 && game->ball->state == AiBall::kHeld; ++i) {
        Step();
        deepest = std::max(deepest, sx * game->GetBallPosition().x);
        EXPECT_EQ(game->IsBallOutOfPlay(), 0) << "frame " << i;
    }
    EXPECT_LT(deepest, std::fabs(X));
}

}  // namespace

namespace {

TEST_F(KeeperActionsWorld, OutsideHisAreaTheKeeperParriesAShotAndLeavesALooseBall)
{
    AiPlayer* shooter = away->players[9];
    MoveOthersAway();
    struct Case {
        float keeperDepth;
        int touch;
        int outcome;  // -1: no save
    };
    // The area runs 16.6 m out from the goal line. A loose ball (a pass, no
    // shot) out there is no ball for his hands at all: parrying it would
    // only hand it to whoever follows up.
    const Case cases[] = {{8.0f, AiClassId::PASHOT, PaKeeperSave::kCatch},
                          {22.0f, AiClassId::PASHOT, PaKeeperSave::kParry},
                          {8.0f, AiClassId::PAGROUNDPASS, PaKeeperSave::kCatch},
                          {22.0f, AiClassId::PAGROUNDPASS, -1}};
    for (const Case& c : cases) {
        aiworld::Teleport(keeper, Front(c.keeperDepth, 0.0f));
        const Vec4 from = Front(c.keeperDepth + 12.0f, 0.0f);
        game->PlaceBallAt(from);
        game->ball->history.Clear();
        auto* shot = new TestStrike(shooter, c.touch);
        shot->AddRef();
        BallLaunch launch;
        game->ball->body.MakeLaunch(launch, Vec4{sx * 12.0f, 2.0f, 0.0f, 0.0f});
        launch.m_BodyState = BallPhysics::kAirborne;
        game->ball->Launch(shot, launch);
        shot->Release();
        bool otherFirst = false;
        PaKeeperSave* save = state->MakeSave(0.0f, &otherFirst);
        if (c.outcome < 0) {
            EXPECT_EQ(save, nullptr) << c.keeperDepth;
            continue;
        }
        ASSERT_NE(save, nullptr) << c.keeperDepth << " " << c.touch;
        EXPECT_EQ(save->outcome, c.outcome) << c.keeperDepth << " " << c.touch;
        save->Release();
    }
}


// A ball (a shot or a loose one) running out over his line wide of the goal
// is left to go out when he would meet it within 3 m of the line (the dive
// that gathered it there carried him, ball in hands, over the line); met
// further out, or running into the goal mouth, it is his to save.
TEST_F(KeeperActionsWorld, ABallRunningOutWideNearHisLineIsLeftToGoOut)
{
    AiPlayer* passer = away->players[9];
    MoveOthersAway();
    struct Case {
        int touch;
        float keeperDepth;
        float z;
        bool saves;
    };
    const Case cases[] = {{AiClassId::PAGROUNDPASS, 1.5f, 9.0f, false}, {AiClassId::PAGROUNDPASS, 1.5f, 0.0f, true},
                          {AiClassId::PAGROUNDPASS, 8.0f, 9.0f, true},   {AiClassId::PASHOT, 1.5f, 9.0f, false},
                          {AiClassId::PASHOT, 1.5f, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "touch " << c.touch << " depth " << c.keeperDepth << " z " << c.z);
        aiworld::Teleport(keeper, Front(c.keeperDepth, c.z));
        game->PlaceBallAt(Front(c.keeperDepth + 12.0f, c.z));
        game->ball->history.Clear();
        auto* pass = new TestStrike(passer, c.touch);
        pass->AddRef();
        BallLaunch launch;
        game->ball->body.MakeLaunch(launch, Vec4{sx * 12.0f, 2.0f, 0.0f, 0.0f});
        launch.m_BodyState = BallPhysics::kAirborne;
        game->ball->Launch(pass, launch);
        pass->Release();
        bool otherFirst = false;
        PaKeeperSave* save = state->MakeSave(0.0f, &otherFirst);
        EXPECT_EQ(save != nullptr, c.saves);
        if (save != nullptr) {
            save->Release();
        }
    }
}

// A shot he meets at his line he parries: caught there, the dive carries
// him over the line with the ball in his hands. Further out he catches it.
TEST_F(KeeperActionsWorld, AShotMetAtHisLineIsParriedNotCaught)
{
    AiPlayer* shooter = away->players[9];
    MoveOthersAway();
    struct Case {
        float keeperDepth;
        int outcome;
    };
    const Case cases[] = {{0.1f, PaKeeperSave::kParry}, {1.0f, PaKeeperSave::kParry}, {5.0f, PaKeeperSave::kCatch}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.keeperDepth);
        aiworld::Teleport(keeper, Front(c.keeperDepth, 0.0f));
        game->PlaceBallAt(Front(c.keeperDepth + 10.0f, 0.0f));
        game->ball->history.Clear();
        auto* shot = new TestStrike(shooter, AiClassId::PASHOT);
        shot->AddRef();
        BallLaunch launch;
        game->ball->body.MakeLaunch(launch, Vec4{sx * 25.0f, 3.0f, 0.0f, 0.0f});
        launch.m_BodyState = BallPhysics::kAirborne;
        game->ball->Launch(shot, launch);
        shot->Release();
        auto* save = new PaKeeperSave(keeper);
        save->AddRef();
        ASSERT_TRUE(save->Plan(PaKeeperSave::kCatch, 0, 0.0f, state->GetTimeLimit(nullptr), true));
        EXPECT_EQ(save->outcome, c.outcome) << "met " << (X - save->contactPoint.x) * sx << " m out";
        save->Release();
    }
}

// A keeper whose dive carried him over his line parries the loose ball he
// meets next, however far out it is: caught, it would be out of play in his
// hands where he stands. One carried over the line between the plan and the
// contact does not hold it either. Inside his line he catches it.
TEST_F(KeeperActionsWorld, AKeeperBehindHisLineDoesNotHoldTheBall)
{
    MoveOthersAway();
    struct Case {
        const char* what;
        float planDepth;     // where the keeper stands as he plans the save
        float contactDepth;  // and as the ball reaches him
        bool holds;
    };
    const Case cases[] = {{"behind his line", -0.3f, -0.3f, false},
                          {"carried over it since the plan", 3.0f, -0.3f, false},
                          {"inside it", 3.0f, 3.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        aiworld::Teleport(keeper, Front(c.planDepth, 0.0f));
        keeper->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        // A loose ball rolling slowly across 2 m in front of him, so that
        // the contact lies well clear of his line.
        const Vec4 at = Front(c.planDepth + 2.0f, -1.0f);
        game->PlaceBallAt(Vec4{at.x, AiBall::kRadius, at.z, 1.0f});
        game->ball->history.Clear();
        auto* pass = new TestStrike(away->players[9], AiClassId::PAGROUNDPASS);
        pass->AddRef();
        BallLaunch launch;
        game->ball->body.MakeLaunch(launch, Vec4{0.0f, 0.0f, 2.0f, 0.0f});
        launch.m_BodyState = BallPhysics::kRolling;
        game->ball->Launch(pass, launch);
        pass->Release();
        auto* save = new PaKeeperSave(keeper);
        save->AddRef();
        const bool planned = save->Plan(PaKeeperSave::kCatch, 0, 0.0f, state->GetTimeLimit(nullptr), true);
        ASSERT_TRUE(planned);
        EXPECT_GT((X - save->contactPoint.x) * sx, PaKeeperSave::kCatchLineDepth);
        aiworld::Teleport(keeper, Front(c.contactDepth, 0.0f));
        save->OnContact(*game->ball);
        EXPECT_EQ(game->GetBallPossessor() == keeper, c.holds);
        EXPECT_EQ(game->ball->state == AiBall::kHeld, c.holds);
        if (game->ball->state == AiBall::kHeld) {
            game->ball->ReleaseHeld(0);
        }
        save->Release();
        keeper->RefreshRole();
    }
}

// A receiving keeper whose chase for his hands finds no point follows the
// ball (nobody else moves him); once the ball has left his area for good he
// gives the chase up instead of standing out there as its only chaser.
TEST_F(KeeperActionsWorld, AKeeperChasingWithHandsFollowsABallAtRestAndGivesUpOneOutsideHisArea)
{
    BallChase* chase = BallChase::Instance();
    ASSERT_NE(chase, nullptr);
    MoveOthersAway();
    aiworld::Teleport(keeper, Front(1.0f, 0.0f));
    keeper->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    auto* role = new PrKeeperRcv(keeper);
    role->Start();
    ASSERT_EQ(keeper->role, role);
    auto* chaser = new BallChaser(keeper);
    chaser->flags = BallChaser::kKeeper | BallChaser::kKeeperHandles | BallChaser::kNoMeetingPoint;
    chaser->arrivalTime = 9e20f;
    for (int i = 0; i < BallChase::kSlots; ++i) {
        delete chase->slots[i];
        chase->slots[i] = nullptr;
    }
    chase->slots[2] = chaser;
    struct Case {
        const char* what;
        float depth;
        bool givesUp;
    };
    const Case cases[] = {{"at rest in his area", 7.0f, false}, {"at rest far outside it", 35.0f, true}};
    for (const Case& c : cases) {
        const Vec4 at = Front(c.depth, 4.0f);
        game->PlaceBallAt(Vec4{at.x, AiBall::kRadius, at.z, 1.0f});
        game->ball->history.Clear();
        game->ball->lastToucher = away->players[9];
        keeper->target = keeper->position;
        role->Update();
        if (c.givesUp) {
            EXPECT_TRUE(role->HasGivenUpBall()) << c.what;
        } else {
            EXPECT_FALSE(role->HasGivenUpBall()) << c.what;
            EXPECT_NEAR(keeper->target.x, at.x, 0.01f) << c.what;
            EXPECT_NEAR(keeper->target.z, at.z, 0.01f) << c.what;
        }
    }
    chase->slots[2] = nullptr;
    delete chaser;
}

}  // namespace
