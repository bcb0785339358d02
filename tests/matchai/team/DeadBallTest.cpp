// The dead ball before a restart on two 4-4-2 teams: its timing (the least
// time, the referee's signal cap, the wipe and the lost frames), the replay
// decision, the chain it hands on, the focus when nobody had the ball, and
// the dead-ball role's targets per restart and during a taker change.
#include "anim/MotionEntry.h"
#include "anim/SelectAnim.h"
#include "anim/ServerSidePlan.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiBall.h"
#include "match/AiExtra.h"
#include "match/AiWorldFixture.h"
#include "match/Pitch.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/EaOfficialAction.h"
#include "matchai/team/GsStates.h"
#include "match/MatchPresentationLink.h"
#include "match/MatchProcessLink.h"
#include "match/PresentationDoubles.h"
#include "matchai/team/flow/GsAutoReplay.h"
#include "matchai/team/flow/PrDeadBall.h"
#include "matchai/team/flow/TrDeadBall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// A restart whose routine loads when the test says so.
class TestRestart : public GsSetPiece {
public:
    // The class id passed in is what GetGameStateId reports once this state is current, so one
    // plain set piece stands in for a free kick, corner, throw-in, penalty or substitution.
    TestRestart(AiGame* owner, int classId) : GsSetPiece(owner) { SetClass(classId); }
    int IsRoutineLoaded() override { return loaded; }
    // Starts at 1 so that the routine does not hold the dead ball; a test sets it to 0 to make the
    // hand-over wait.
    int loaded = 1;
};

// A signal that never ends by itself.
class EndlessSignal : public AiExtraAction {
public:
    // It carries the class id of a referee's signal and adds no ending of its own, so a test that
    // sees it gone knows the dead ball ended it.
    explicit EndlessSignal(AiExtra* official) : AiExtraAction(official) { SetClass(AiClassId::EAREFEREESIGNAL); }
};

// The shot or save the ball's history holds last.
class TestTouch : public PaOneTime {
public:
    // The id decides what the touch counts as, so the same type serves as shot, save, pass or
    // tackle.
    TestTouch(AiCharacter* owner, int classId) : PaOneTime(owner) { SetClass(classId); }
};

// The referee's whistle as the match shows and puts it away: the hand that
// holds it, -1 when none does.
int s_WhistleHand = -1;
void AttachTestWhistle(int hand) { s_WhistleHand = hand; }
void DetachTestWhistle(int hand)
{
    // A detach for the other hand changes nothing, so finding -1 later shows that the whistle left
    // the very hand it was attached to.
    if (s_WhistleHand == hand) {
        s_WhistleHand = -1;
    }
}
// Kept at namespace scope because Install is given its address, which has to stay valid through
// each test.
const MatchPresentationLink::Calls kWhistle = {.attachRefereeWhistle = &AttachTestWhistle,
                                               .detachRefereeWhistle = &DetachTestWhistle};

// Tests build a chain with EnterDeadBall, move the clock with StepAt and read the state id, the
// wipe double and the dead ball's own fields. Touches that should influence the replay decision
// have to be made before EnterDeadBall.
class DeadBallTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the teams read below belong to the world's game.
        WorldTest::SetUp();
        home = game->teams[0];
        away = game->teams[1];
        wipes = std::make_unique<WipesDouble>();
        // Replays are on by default here, so a test about their absence has to switch them off
        // before it enters the dead ball.
        X5GameSettings::m_UserProfile.SetAutomaticReplays(1);
        s_WhistleHand = -1;
        MatchPresentationLink::Install(&kWhistle);
    }
    void TearDown() override
    {
        // The touches refer to players of this world, so the history is emptied before the base
        // tear-down. The link and the officials flag are global and are put back so that the next
        // test starts without them.
        game->ball->history.Clear();
        wipes.reset();
        MatchPresentationLink::Install(nullptr);
        gMatchData.m_OfficialsFlag = 0;
        WorldTest::TearDown();
    }
    // A dead ball leading to a restart of the class for the team, current.
    GsDeadBall* EnterDeadBall(int restartId, AiTeam* team)
    {
        // The restart is linked as nextState before the dead ball becomes current, because the
        // replay decision is already readable when this returns and depends on what follows. The
        // pending pointer is a second view of that restart, for tests that change its loaded flag.
        auto* restart = new TestRestart(game, restartId);
        restart->SetTeam(team);
        pending = restart;
        auto* dead = static_cast<GsDeadBall*>(MakeGameState(game, AiClassId::GSDEADBALL));
        dead->nextState = restart;
        AiGame::SetGameState(game, dead);
        return dead;
    }
    int StateId() const { return game->GetGameStateId(); }
    static void SetNow(float t)
    {
        MatchClock* clock = MatchClock::Instance();
        // Rounds to a whole 0.02 s frame and derives the time from it, so the two clock fields
        // agree: 2.0 s gives frame 100 and 2.02 s frame 101. Truncating could lose a frame when
        // the float quotient falls just below a whole number.
        clock->frames = int(std::lround(t / 0.02f));
        clock->matchTime = float(clock->frames) * 0.02f;
    }
    // Time counts from the startTime of whichever state is current, so after a hand-over the same
    // t is measured from the new state.
    void SetActive(float t) { SetNow(game->gameState->startTime + t); }
    // The frame at t seconds into the dead ball.
    void StepAt(float t)
    {
        SetActive(t);
        Step();
    }
    // The newest touch of the ball becomes an action of the class by the
    // player, aimed at the point.
    void Touch(AiPlayer* by, int classId, const Vec4& aim)
    {
        // The test holds its own reference while it hands the touch to the history and drops it
        // afterwards, so it has nothing to delete. Of two touches the later call is the newer one,
        // as PushFront puts it at the head.
        auto* touch = new TestTouch(by, classId);
        touch->aimPoint = aim;
        touch->AddRef();
        game->ball->history.PushFront(touch);
        touch->Release();
    }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    TestRestart* pending = nullptr;
    std::unique_ptr<WipesDouble> wipes;
};

// ---- timing -----------------------------------------------------------------------

TEST_F(DeadBallTest, NeverEndsBeforeTwoSecondsThenWipesForOneFrameAndHandsOn)
{
    EnterDeadBall(AiClassId::GSFREEKICK, home);
    Step(3);
    // Samples 0.1, 0.4 and so on up to 1.9 s, all short of the two-second minimum; the wipe count
    // after the loop then covers the whole stretch.
    for (float t = 0.1f; t < 1.99f; t += 0.3f) {
        StepAt(t);
        ASSERT_EQ(StateId(), AiClassId::GSDEADBALL) << t;
    }
    EXPECT_EQ(wipes->starts, 0);
    StepAt(2.0f);
    // The wipe frame: wipe 1 before a plain restart, the state still current.
    EXPECT_EQ(StateId(), AiClassId::GSDEADBALL);
    EXPECT_EQ(wipes->lastStarted, GsDeadBall::kRestartWipe);
    EXPECT_EQ(wipes->starts, 1);
    // One 0.02 s frame after the wipe began, the restart takes over.
    StepAt(2.02f);
    EXPECT_EQ(StateId(), AiClassId::GSFREEKICK);
}

TEST_F(DeadBallTest, WaitsForTheRoutineAndForTheRefereesSignalAtMostEightSeconds)
{
    // Set before the referee is looked up, since the officials are wanted in this match; TearDown
    // clears it again.
    gMatchData.m_OfficialsFlag = 1;
    AiExtra* referee = EaOfficialAction::GetOfficial(0);
    if (referee == nullptr) {
        GTEST_SKIP() << "the world has no officials";
    }
    GsDeadBall* dead = EnterDeadBall(AiClassId::GSFREEKICK, home);
    (new EndlessSignal(referee))->Start();
    ASSERT_NE(referee->action, nullptr);
    Step(3);
    StepAt(5.0f);
    // Well past the two-second minimum and with the routine loaded, so the signal is the one thing
    // left that holds the wipe back.
    StepAt(7.9f);
    EXPECT_EQ(dead->wipeStarted, 0) << "a younger signal holds the dead ball";
    // Unloading the routine before the cap passes separates the two conditions: at 8.1 s the
    // signal is ended, yet the wipe still has to wait. Loading it again lets the wipe start at 8.2
    // s and the free kick follow one frame later.
    pending->loaded = 0;
    StepAt(8.1f);
    EXPECT_EQ(referee->action, nullptr) << "the signal is ended after 8 s";
    EXPECT_EQ(dead->wipeStarted, 0) << "the routine is not loaded";
    pending->loaded = 1;
    StepAt(8.2f);
    EXPECT_EQ(dead->wipeStarted, 1);
    StepAt(8.22f);
    EXPECT_EQ(StateId(), AiClassId::GSFREEKICK);
}

TEST_F(DeadBallTest, TheRefereesSignalAndItsFollowUpHoldTheDeadBallUntilTheirMotionsEnd)
{
    gMatchData.m_OfficialsFlag = 1;
    AiExtra* referee = EaOfficialAction::GetOfficial(0);
    if (referee == nullptr) {
        GTEST_SKIP() << "the world has no officials";
    }
    GsDeadBall* dead = EnterDeadBall(AiClassId::GSFREEKICK, home);
    // Kind 17 is the first signal and kind 14 its follow-up; the loop below tells them apart by
    // these numbers.
    EaRefereeSignal::Issue(17, 14, Vec4{20.0f, 0.0f, 5.0f, 1.0f}, 1);
    ASSERT_NE(referee->action, nullptr);
    EXPECT_GE(s_WhistleHand, 0);
    float wiped = -1.0f;
    int followUpSeen = 0;
    // Each signal's clip ends its motion at the clip's exit.
    float exits[2] = {-1.0f, -1.0f};
    // At most 400 frames of 0.02 s, so the last one is at 7.98 s, just under the 8 s cap. The loop
    // stops early at the first frame with a wipe.
    for (int frame = 0; frame < 400 && wiped < 0.0f; ++frame) {
        const float t = 0.02f * float(frame);
        StepAt(t);
        const auto* signal = static_cast<const EaOfficialAction*>(referee->action);
        // Index 0 is the first signal, 1 the follow-up, and -1 means no action or one of another
        // kind, which the checks below skip.
        const int which = signal == nullptr ? -1 : signal->kind == 17 ? 0 : signal->kind == 14 ? 1 : -1;
        // The exit time is taken once per signal, and only when the referee's plan is a signal
        // motion, because the action can be set before its clip is playing. Until a clip is found
        // the entry stays at -1 and the next frame tries again.
        if (which >= 0 && exits[which] < 0.0f && referee->motionPlan != nullptr &&
            referee->motionPlan->GetParam(0) == MotionUnit::CServerSidePlan::kKindRefereeSignal) {
            const MotionUnit::CSelectAnim* playing = referee->motionPlan->GetRunningSelection();
            if (const auto* clip = playing != nullptr && playing->entry != nullptr
                                       ? dynamic_cast<const MotionClip*>(playing->entry->clip)
                                       : nullptr) {
                exits[which] = clip->exitTime;
            }
        }
        if (which == 1 && followUpSeen == 0) {
            followUpSeen = 1;
            EXPECT_GT(exits[0], 0.0f) << "the first signal played its clip";
            // The follow-up may appear no sooner than the first clip's exit, with 0.1 s, or five
            // frames, of slack for joining the motions.
            EXPECT_GT(t, exits[0] - 0.1f) << "the first signal's motion ends first";
        }
        if (dead->wipeStarted != 0) {
            wiped = t;
        }
    }
    EXPECT_EQ(followUpSeen, 1);
    // Two signal motions (each joins the motion before it), well before the
    // 8 s cap ends them.
    EXPECT_GT(exits[1], 0.0f);
    // Both clips have to run one after the other before the wipe. With exits at 1.2 s and 1.5 s,
    // for example, a wipe before 2.6 s would fail.
    EXPECT_GT(wiped, exits[0] + exits[1] - 0.1f);
    EXPECT_LT(wiped, 4.0f);
    EXPECT_EQ(referee->action, nullptr);
    EXPECT_EQ(s_WhistleHand, -1) << "the whistle is put away";
}

TEST_F(DeadBallTest, WithoutAWipeObjectTheDeadBallStillLosesOneFrame)
{
    // Dropping the double leaves no wipe to play, yet wipeStarted is still set and the throw-in
    // still comes one frame later, so the hand-over does not depend on a wipe object.
    wipes.reset();
    GsDeadBall* dead = EnterDeadBall(AiClassId::GSTHROWIN, home);
    Step(3);
    StepAt(2.0f);
    EXPECT_EQ(dead->wipeStarted, 1);
    EXPECT_EQ(StateId(), AiClassId::GSDEADBALL);
    StepAt(2.02f);
    EXPECT_EQ(StateId(), AiClassId::GSTHROWIN);
}

TEST_F(DeadBallTest, TheWipeDependsOnWhatFollows)
{
    GsDeadBall* dead = EnterDeadBall(AiClassId::GSCORNER, home);
    EXPECT_EQ(dead->WipeFor(), GsDeadBall::kRestartWipe);
    dead->replayFollows = 1;
    EXPECT_EQ(dead->WipeFor(), GsDeadBall::kReplayWipe);
    dead->replayFollows = 0;
    // The substitution is inserted between the dead ball and the corner, so the corner stays
    // linked behind it. WipeFor then looks at the substitution as the next state and answers -1,
    // no wipe.
    AiGameState* substitution = new TestRestart(game, AiClassId::GSSUBSTITUTION);
    substitution->nextState = dead->nextState;
    dead->nextState = substitution;
    EXPECT_EQ(dead->WipeFor(), -1);
}

// ---- the replay decision -------------------------------------------------------

struct ReplayCase {
    const char* name;
    int restartId;
    int touchId;   // 0: nothing in the history
    // Added to the goal line's x in the direction away from the pitch: with the line at -52.5, a
    // value of 30 aims at -82.5.
    float aimX;    // along the attacked goal's line, from its centre outwards
    float aimZ;
    // Passed to SetAutomaticReplays: 1 allows a replay, 0 rules it out even after a save.
    int setting;
    int expected;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class DeadBallReplay : public DeadBallTest, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(DeadBallReplay, FollowsAShotNearTheGoalOrASaveBeforeACornerOrGoalKick)
{
    const ReplayCase& c = GetParam();
    X5GameSettings::m_UserProfile.SetAutomaticReplays(c.setting);
    AiPlayer* shooter = home->players[9];
    home->lastPossessor = shooter;
    game->lastPossessionTeam = home->index;
    // The home player shoots at the away team's goal, so the aim is laid out from that goal line,
    // whichever end it is at.
    const float goalX = away->GetOwnGoal()->goalLineX;
    const float outwards = goalX < 0.0f ? -1.0f : 1.0f;
    if (c.touchId != 0) {
        Touch(shooter, c.touchId, Vec4{goalX + outwards * c.aimX, 0.0f, c.aimZ, 1.0f});
    }
    // The touch is already in the history here, because the decision is made on entering.
    GsDeadBall* dead = EnterDeadBall(c.restartId, away);
    EXPECT_EQ(dead->replayFollows, c.expected);
}

// For shots the limit is 40 m from the goal's centre, exclusive: 39 passes and 40 does not. The
// case with 30 on both axes is about 42.4 m away, so it fails although each offset alone is below
// 40. A save counts even with its aim 90 m off, but not before a throw-in.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeadBallReplay,
    ::testing::Values(ReplayCase{"ShotWide", AiClassId::GSGOALKICK, AiClassId::PASHOT, 0.0f, 39.0f, 1, 1},
                      ReplayCase{"ShotAt40", AiClassId::GSGOALKICK, AiClassId::PASHOT, 0.0f, 40.0f, 1, 0},
                      ReplayCase{"ShotBehindTheLine", AiClassId::GSGOALKICK, AiClassId::PASHOT, 30.0f, 30.0f, 1, 0},
                      ReplayCase{"Save", AiClassId::GSCORNER, AiClassId::PAKEEPERSAVE, 0.0f, 90.0f, 1, 1},
                      ReplayCase{"SettingOff", AiClassId::GSCORNER, AiClassId::PAKEEPERSAVE, 0.0f, 0.0f, 0, 0},
                      ReplayCase{"ThrowIn", AiClassId::GSTHROWIN, AiClassId::PAKEEPERSAVE, 0.0f, 0.0f, 1, 0},
                      ReplayCase{"NoTouch", AiClassId::GSCORNER, 0, 0.0f, 0.0f, 1, 0},
                      ReplayCase{"Pass", AiClassId::GSCORNER, AiClassId::PAPASS, 0.0f, 0.0f, 1, 0}),
    [](const ::testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

TEST_F(DeadBallTest, WithNobodyInPossessionTheShootersTeamDecidesTheReplayAndNobodyIsInFocus)
{
    // All three records of possession are cleared, which leaves the shot in the history as the one
    // hint at whose attack it was.
    home->lastPossessor = nullptr;
    away->lastPossessor = nullptr;
    game->lastPossessionTeam = -1;
    const float goalX = away->GetOwnGoal()->goalLineX;
    Touch(home->players[9], AiClassId::PASHOT, Vec4{goalX, 0.0f, 10.0f, 1.0f});
    GsDeadBall* dead = EnterDeadBall(AiClassId::GSGOALKICK, away);
    EXPECT_EQ(dead->replayFollows, 1);
    // The old restart is deleted by hand because the plain pointer is simply overwritten; the
    // pending member must not be used after this.
    delete dead->nextState;
    dead->nextState = new TestRestart(game, AiClassId::GSPENALTY);
    EXPECT_EQ(dead->GetFocusCharacter(), nullptr);
}

TEST_F(DeadBallTest, AMatchStartDeadBallFocusesTheHomeTeamsFirstPlayerAndAChangeTheNewTaker)
{
    GsDeadBall* dead = EnterDeadBall(AiClassId::GSTHROWIN, home);
    dead->swapMode = 1;
    // An away player is chosen although the dead ball belongs to the home team, which shows that
    // the focus follows newTaker and not the restarting side.
    dead->newTaker = away->players[4];
    EXPECT_EQ(dead->GetFocusCharacter(), away->players[4]);
    // The taker change is still set, so this also checks that the match start takes precedence
    // over it.
    dead->matchStart = 1;
    EXPECT_EQ(dead->GetFocusCharacter(), home->players[0]);
}

// ---- the targets ------------------------------------------------------------------

class DeadBallTargets : public DeadBallTest {
protected:
    PrDeadBall* RoleOf(AiPlayer* player)
    {
        // Start works out the walk target and delay at once, so tests can read them without
        // stepping. Positions, the current dead ball and its swap fields therefore have to be in
        // place before this call.
        auto* role = static_cast<PrDeadBall*>(AiClassRegistry::Create(AiClassId::PRDEADBALL, player));
        role->Start();
        return role;
    }
};

TEST_F(DeadBallTargets, TheKeeperTakesTheCornerOfHisGoalAreaOnTheBallsSideAtAGoalKick)
{
    for (const float ballZ : {10.0f, -10.0f}) {
        game->PlaceBallAt(Vec4{home->GetEndSign() * 50.0f, 0.0f, ballZ, 1.0f});
        EnterDeadBall(AiClassId::GSGOALKICK, home);
        AiPlayer* keeper = home->GetKeeper();
        ASSERT_NE(keeper, nullptr);
        PrDeadBall* role = RoleOf(keeper);
        const float halfLength = 0.5f * Pitch::Instance()->length;
        // The depth is 95% of the half length: 49.875 m from the centre on a 105 m pitch.
        EXPECT_NEAR(role->walkTarget.x, home->GetEndSign() * 0.95f * halfLength, 1e-3f);
        // 5.4864 m is six yards, the depth of a goal area in the laws of the game, here used as
        // the sideways offset from the goal's axis.
        EXPECT_NEAR(std::fabs(role->walkTarget.z), 5.4864f, 1e-4f);
        // A positive product means equal signs, so one check serves both ball positions.
        EXPECT_GT(role->walkTarget.z * role->ballSeen.z, 0.0f) << "on the ball's side";
        EXPECT_EQ(role->startDelay, 0.0f);
    }
}

TEST_F(DeadBallTargets, AFreeKickInTheAttackedHalfDrawsTheRestartTeamToTheBall)
{
    // A team attacks away from its own end, so the negated end sign puts the ball 20 m into the
    // opponents' half.
    const float attack = -home->GetEndSign();
    game->PlaceBallAt(Vec4{attack * 20.0f, 0.0f, 5.0f, 1.0f});
    EnterDeadBall(AiClassId::GSFREEKICK, home);
    PrDeadBall* attacker = RoleOf(home->players[7]);
    EXPECT_NEAR(attacker->walkTarget.x, attacker->ballSeen.x, 1e-4f);
    EXPECT_NEAR(attacker->walkTarget.z, attacker->ballSeen.z, 1e-4f);
    // A defender goes to the front of his own penalty area, on its axis.
    PrDeadBall* defender = RoleOf(away->players[3]);
    EXPECT_NEAR(defender->walkTarget.x, away->GetOwnGoalPoint()->frontLineX, 1e-4f);
    EXPECT_EQ(defender->walkTarget.z, 0.0f);
}

TEST_F(DeadBallTargets, ThrowInPlayersBackAwayWhenCloseAndStopShortWhenNear)
{
    const float halfWidth = 0.5f * Pitch::Instance()->width;
    game->PlaceBallAt(Vec4{0.0f, 0.0f, halfWidth - 0.5f, 1.0f});
    EnterDeadBall(AiClassId::GSTHROWIN, home);
    Step(2);  // the shapes learn the ball's distances
    AiPlayer* near = home->players[6];
    AiPlayer* close = home->players[7];
    // From the ball this is 5 m along the line and 14.5 m infield, about 15.3 m away; the other
    // player is about 1.4 m away. The two fall under different rules: back away, or approach and
    // stop short.
    aiworld::Teleport(near, Vec4{5.0f, 0.0f, halfWidth - 15.0f, 1.0f});
    aiworld::Teleport(close, Vec4{1.0f, 0.0f, halfWidth - 1.5f, 1.0f});
    Step(2);
    PrDeadBall* closeRole = RoleOf(close);
    const Vec4 spot = closeRole->ballSeen;
    const float d = std::hypot(close->position.x - spot.x, close->position.z - spot.z);
    // The frames stepped since the teleport and the role's own view of the ball may have changed
    // the distance, so the back-away rule is checked only when it still applies.
    if (d < 3.0f) {
        // The target lies ten times the player's offset from the ball further out. Standing 1 m to
        // the side of the spot, he is sent another 10 m that way.
        EXPECT_NEAR(closeRole->walkTarget.x, close->position.x + 10.0f * (close->position.x - spot.x), 1e-3f);
        EXPECT_NEAR(closeRole->walkTarget.z, close->position.z + 10.0f * (close->position.z - spot.z), 1e-3f);
    }
    PrDeadBall* nearRole = RoleOf(near);
    EXPECT_LE(std::fabs(nearRole->ballSeen.x - spot.x), 5.0f) << "the spot is jittered by at most 5 m";
    // Measured from this role's own ballSeen, since each role may see a different spot; against
    // the other role's spot the 8 m would not hold.
    const float left = std::hypot(nearRole->ballSeen.x - nearRole->walkTarget.x, nearRole->ballSeen.z - nearRole->walkTarget.z);
    EXPECT_NEAR(left, 8.0f, 1e-3f);
}

TEST_F(DeadBallTargets, InATakerChangeTheTakersSwapAtTenDegreesAndTheOthersStay)
{
    GsDeadBall* dead = EnterDeadBall(AiClassId::GSFREEKICK, home);
    AiPlayer* newTaker = home->players[8];
    AiPlayer* oldTaker = home->players[9];
    // The takers stand 10 m apart along x, so the direction from the old taker to the new one is
    // exactly pi and the turn can be read straight from the angle.
    aiworld::Teleport(newTaker, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    aiworld::Teleport(oldTaker, Vec4{10.0f, 0.0f, 0.0f, 1.0f});
    dead->swapMode = 1;
    dead->newTaker = newTaker;
    dead->oldTaker = oldTaker;
    PrDeadBall* incoming = RoleOf(newTaker);
    EXPECT_EQ(incoming->walkTarget.x, 10.0f);
    EXPECT_EQ(incoming->walkTarget.z, 0.0f);
    PrDeadBall* outgoing = RoleOf(oldTaker);
    const float angle = std::atan2(outgoing->walkTarget.z - 0.0f, outgoing->walkTarget.x - 10.0f);
    // 0.1745 rad is ten degrees, accepted to either side. With the 10 m length kept, the old taker
    // heads for about x 0.15 and z 1.74 or -1.74, so the two do not walk into each other.
    EXPECT_NEAR(std::fabs(std::fabs(angle) - 3.14159265f), 0.1745f, 1e-3f);
    EXPECT_NEAR(std::hypot(outgoing->walkTarget.x - 10.0f, outgoing->walkTarget.z), 10.0f, 1e-3f);
    for (PrDeadBall* role : {incoming, outgoing}) {
        EXPECT_EQ(role->speedFactor, 0.8f);
        EXPECT_EQ(role->startDelay, 0.0f);
        EXPECT_EQ(role->settled, 1);
    }
    AiPlayer* other = home->players[4];
    // Neither the new nor the old taker, so his target is his own position.
    PrDeadBall* stays = RoleOf(other);
    EXPECT_EQ(stays->walkTarget.x, other->position.x);
    EXPECT_EQ(stays->walkTarget.z, other->position.z);
    EXPECT_EQ(stays->startDelay, 0.0f);
}

TEST_F(DeadBallTargets, BetweenShootoutKicksNobodyMovesAndOnTheFirstTheySpreadRoundTheCentre)
{
    EnterDeadBall(AiClassId::GSPENALTYSHOOTOUT, home);
    // Written after entering and before the role is started, so that the role sees the chosen
    // predecessor: open play means the first kick, a previous shootout state means a later one.
    game->previousStateId = AiClassId::GSNORMALPLAY;
    PrDeadBall* first = RoleOf(home->players[5]);
    EXPECT_LE(std::fabs(first->walkTarget.x), 10.0f);
    EXPECT_LE(std::fabs(first->walkTarget.z), 10.0f);
    game->previousStateId = AiClassId::GSPENALTYSHOOTOUT;
    AiPlayer* player = home->players[6];
    PrDeadBall* between = RoleOf(player);
    EXPECT_EQ(between->walkTarget.x, player->position.x);
    // A delay of at least kNever keeps him standing, besides the target being his own position.
    EXPECT_GE(between->startDelay, CalmWalk::kNever);
}

// ---- the automatic replay ----------------------------------------------------------

std::vector<std::pair<int, int>> g_replays;

// Records the replay requests while it is in scope: the constructor empties the list and installs
// the hook, the destructor removes it. Declared inside a loop body, it gives each pass a fresh
// list.
class ReplayRequests {
public:
    ReplayRequests()
    {
        g_replays.clear();
        // The table is static so that the installed address outlives the constructor. The lambda
        // captures nothing, as it has to convert to a plain function pointer, and so writes to the
        // namespace-level list.
        static const MatchProcessLink::Calls calls = {
            nullptr, nullptr, [](int kind, int team) { g_replays.emplace_back(kind, team); }};
        MatchProcessLink::Install(&calls);
    }
    ~ReplayRequests() { MatchProcessLink::Install(nullptr); }
};

TEST_F(DeadBallTest, AfterASaveTheChainIsReplayThenCornerAndTheReplayIsAboutTheShootersTeam)
{
    for (const int setting : {0, 1}) {
        ReplayRequests requests;
        X5GameSettings::m_UserProfile.SetAutomaticReplays(setting);
        game->ball->history.Clear();
        Touch(away->players[9], AiClassId::PASHOT, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        // Pushed after the shot, so the save is the newest touch. The replay must look past it to
        // the away team's shot.
        Touch(home->GetKeeper(), AiClassId::PAKEEPERSAVE, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        // At 53 m the ball is just over the home goal line of a 105 m pitch, and z at -20 gives
        // the later check a clear side to test.
        const Vec4 out{home->GetEndSign() * 53.0f, 0.0f, -20.0f, 1.0f};
        game->PlaceBallAt(out);
        GsDeadBall* dead = EnterDeadBall(AiClassId::GSCORNER, away);
        EXPECT_EQ(dead->replayFollows, setting);
        Step(3);
        StepAt(2.0f);
        EXPECT_EQ(wipes->lastStarted,
                  setting != 0 ? GsDeadBall::kReplayWipe : GsDeadBall::kRestartWipe);
        StepAt(2.02f);
        if (setting == 0) {
            EXPECT_EQ(StateId(), AiClassId::GSCORNER);
            EXPECT_TRUE(g_replays.empty());
            continue;
        }
        // From here the replay itself is current, with the corner still linked behind it.
        ASSERT_EQ(StateId(), AiClassId::GSAUTOREPLAY);
        EXPECT_EQ(game->gameState->GetNextStateId(), AiClassId::GSCORNER);
        // The save is no shot: the history's shot names the away team.
        ASSERT_EQ(g_replays.size(), 1u);
        EXPECT_EQ(g_replays[0], std::make_pair(GsAutoReplay::kDeadBall, away->index));
        StepAt(2.04f);
        EXPECT_EQ(StateId(), AiClassId::GSCORNER) << "nothing plays the replay: the restart follows";
        // The restart still finds the ball where it went out.
        EXPECT_LT(game->GetBallPosition().z, -10.0f);
        // Reset after the replay, every player is back in the restart's role.
        Step(3);
        EXPECT_EQ(EveryPlayerHasRole(game), 1);
    }
}

TEST_F(DeadBallTest, ADeadBallReplayIsAboutTheNewestTackleOrShotInTheHistory)
{
    // Used directly and not made current, since only its decision is tested against the ball's
    // history.
    GsAutoReplay replay(game);
    int team = 0;
    int kind = 0;
    Touch(home->players[9], AiClassId::PASHOT, Vec4{});
    replay.DecideReplayTeam(AiClassId::GSDEADBALL, &team, &kind);
    EXPECT_EQ(team, home->index);
    EXPECT_EQ(kind, GsAutoReplay::kDeadBall);
    Touch(home->players[3], AiClassId::PATACKLE, Vec4{});
    replay.DecideReplayTeam(AiClassId::GSDEADBALL, &team, &kind);
    // A shot names the shooter's team, but a tackle names the other side: the home player tackled,
    // so the answer turns to away although the home shot is still in the history.
    EXPECT_EQ(team, away->index) << "the tackle came last: the replay is about its opponents";
    // No recorded incident: nobody's replay.
    replay.DecideReplayTeam(AiClassId::GSBOOKING, &team, &kind);
    // The team falls to -1 without an incident, while the kind is still filled in from the state
    // that asked.
    EXPECT_EQ(team, -1);
    EXPECT_EQ(kind, GsAutoReplay::kBooking);
    replay.DecideReplayTeam(AiClassId::GSGOALSCORED, &team, &kind);
    EXPECT_EQ(team, -1);
}

TEST_F(DeadBallTest, OnlyAPadOnTheReplayedSideMaySkipWhenBothTeamsHavePads)
{
    GsAutoReplay replay(game);
    EXPECT_EQ(replay.CanSkip(0), 1) << "a team without a pad";
    // These casts just produce two distinct non-null entries for the pad lists. There is no pad
    // state behind them, so nothing may read through them.
    PadInputState* homePad = reinterpret_cast<PadInputState*>(&replay);
    PadInputState* awayPad = reinterpret_cast<PadInputState*>(&replay.replayTeam);
    home->pads.push_back(homePad);
    away->pads.push_back(awayPad);
    gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_HOME);
    gMatchData.SetPadTeam(1, MatchData::PAD_TEAM_AWAY);
    // The replay team has not been set yet, so even with pads on both sides either may skip.
    EXPECT_EQ(replay.CanSkip(1), 1) << "nobody's replay";
    replay.replayTeam = 0;
    EXPECT_EQ(replay.CanSkip(0), 1);
    EXPECT_EQ(replay.CanSkip(1), 0);
    EXPECT_EQ(replay.CanSkip(9), 0) << "pads from 8 have no side";
    replay.replayTeam = 1;
    EXPECT_EQ(replay.CanSkip(0), 0);
    EXPECT_EQ(replay.CanSkip(1), 1);
    // The made-up pointers are taken out before the tear-down and before any frame could use them.
    home->pads.clear();
    away->pads.clear();
}

TEST_F(DeadBallTest, EveryPlayerTakesTheDeadBallRoleUnderItsTeamRole)
{
    EnterDeadBall(AiClassId::GSCORNER, home);
    // A few frames let the team roles take over and hand each player his role before both squads,
    // keepers included, are checked.
    Step(3);
    for (const AiTeam* team : game->teams) {
        EXPECT_EQ(GetClassIdOf(team->GetNewestTeamRole()), AiClassId::TRDEADBALL);
        for (const AiPlayer* p : team->players) {
            EXPECT_EQ(GetClassIdOf(p->role), AiClassId::PRDEADBALL);
        }
    }
}

}  // namespace
