// The receiving role: when it gives up, how it leaves the chase, its aim
// and move requests on the run, the tracked pass's receiver, and the touch
// history other actions read (knock-aheads, zigzag).
#include "matchai/onball/PrReceiver.h"

#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiWorldFixture.h"
#include "match/PadInputState.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/PrBallUser.h"
#include "matchai/onball/TeamPassTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using History = PrReceiver::TouchHistory;

// A history of touches, oldest first.
History Touches(const std::vector<PrReceiver::TouchRecord>& records)
{
    // The readers below work backwards from the last record written, so the order of the vector
    // matters: its final element is "the latest" touch.
    History h;
    for (const PrReceiver::TouchRecord& r : records) {
        h.Write(r);
    }
    return h;
}

// Kind 1 is what the tests below count as a knock-ahead, kind 0 as an ordinary touch. The target
// is a direction rather than a point, hence w = 0.
PrReceiver::TouchRecord Touch(int kind, float x, float z, int sprint = 0)
{
    PrReceiver::TouchRecord r;
    r.kind = kind;
    r.target = Vec4{x, 0.0f, z, 0.0f};
    r.sprint = static_cast<std::uint8_t>(sprint);
    return r;
}

// Puts one player into open play at match time 20 s, so that the tests can date events before and
// after "now". Tests create chasers on the stack and link them to the role from Start(), and those
// that loop over rows put the shared state back after each one.
class Receiver : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        IntoOpenPlay();
        SetMatchTime(20.0f);
        player = game->teams[0]->players[7];
    }
    void TearDown() override
    {
        // The pad is a member of this fixture, so the player lets go of it before the world is
        // torn down.
        player->pad = nullptr;
        aiworld::WorldTest::TearDown();
    }
    // The player's receiving role, started.
    PrReceiver* Start()
    {
        // After Start() the role is the player's own, so no test deletes it; the loops call
        // RefreshRole() to move on from it.
        auto* role = new PrReceiver(player);
        role->Start();
        EXPECT_EQ(player->role, role);
        return role;
    }

    AiPlayer* player = nullptr;
    PadInputState pad{0};
};

}  // namespace

TEST(ReceiverHistory, KnockAheadsAreCountedAmongTheTouchesBeforeTheLatest)
{
    const auto ahead = Touch(1, 1, 0);
    const auto move = Touch(0, 1, 0);
    struct Row {
        std::vector<PrReceiver::TouchRecord> touches;
        bool noRecent;
        bool many;
    };
    // The last row shows both windows at once: before the latest touch come ahead, ahead, move,
    // move, ahead. The nearest three hold one knock-ahead, so there is a recent one, and the five
    // hold three, which is "many". In the row above it only two of the three knock-aheads fall
    // among those five, which is not enough.
    const Row rows[] = {
        // The latest is never looked at.
        {{move, move, ahead}, true, false},
        {{ahead, move}, false, false},
        // Only three before the latest count for "recent".
        {{ahead, move, move, move, move}, true, false},
        {{ahead, ahead, ahead, move}, false, true},
        // Only five before the latest count for "many".
        {{ahead, ahead, ahead, move, move, move, move}, true, false},
        {{ahead, ahead, move, move, ahead, move}, false, true},
    };
    for (const Row& row : rows) {
        PrReceiver role(nullptr);
        role.touchHistory = new History(Touches(row.touches));
        EXPECT_EQ(role.HasNoRecentKnockAhead(), row.noRecent) << row.touches.size();
        EXPECT_EQ(role.HasManyKnockAheads(), row.many) << row.touches.size();
    }
    // No history: nothing recent, not many.
    PrReceiver none(nullptr);
    EXPECT_TRUE(none.HasNoRecentKnockAhead());
    EXPECT_FALSE(none.HasManyKnockAheads());
}

TEST(ReceiverHistory, ZigzaggingWithoutSprintBuildsTheFactorFasterForAPoorDribblerAndStraightTouchesUndoIt)
{
    std::vector<PrReceiver::TouchRecord> zigzag;
    for (int i = 0; i < 12; ++i) {
        // (0.6, 0.8) and (0.6, -0.8) both have length 1, so the dot product of two neighbours is
        // the cosine of the turn between them.
        zigzag.push_back(Touch(0, 0.6f, i % 2 == 0 ? 0.8f : -0.8f));
    }
    const History h = Touches(zigzag);
    const float poor = PrReceiver::ZigzagFactorOf(&h, 0.0f);
    const float good = PrReceiver::ZigzagFactorOf(&h, 1.0f);
    EXPECT_GT(poor, good);
    EXPECT_GT(good, 0.0f);
    EXPECT_LE(poor, 1.0f);
    // Each pair of opposite touches (c = 0.36 - 0.64 = -0.28) adds this much.
    const float step = (0.25f - 0.15f * ((-0.28f + 1.0f) * 0.5f - 0.15f) / 0.7f) * 0.2f;
    // Twelve touches make eleven pairs. One step is (0.25 - 0.15 x 0.21 / 0.7) x 0.2 = 0.041, so
    // the sum is 0.451, well below the upper limit of 1 that would otherwise hide the step size.
    EXPECT_NEAR(poor, 11.0f * step, 1e-4f);
    // Sprinting touches and straight ones take it back to 0.
    std::vector<PrReceiver::TouchRecord> sprinting = zigzag;
    for (auto& t : sprinting) {
        t.sprint = 1;
    }
    const History s = Touches(sprinting);
    EXPECT_EQ(PrReceiver::ZigzagFactorOf(&s, 0.0f), 0.0f);
    std::vector<PrReceiver::TouchRecord> then = zigzag;
    // Neighbouring straight touches have a dot product of 1. With kSize of them after the zigzag,
    // the factor has to end on exactly 0.
    for (int i = 0; i < History::kSize; ++i) {
        then.push_back(Touch(0, 1, 0));
    }
    const History t = Touches(then);
    EXPECT_EQ(PrReceiver::ZigzagFactorOf(&t, 0.0f), 0.0f);
    // Fewer than two touches: none.
    const History one = Touches({Touch(0, 1, 0)});
    EXPECT_EQ(PrReceiver::ZigzagFactorOf(&one, 0.0f), 0.0f);
    EXPECT_EQ(PrReceiver::ZigzagFactorOf(nullptr, 0.0f), 0.0f);
}

TEST(ReceiverHistory, AReleasedStickIsPostedAsAStopOnlyAtTheFourthIdleRefresh)
{
    PrReceiver role(nullptr);
    EXPECT_FALSE(role.ShouldRepostMove(1.0f));  // no intent stored yet
    // A run of full-power intents comes first, so that the idle ones below are counted from a
    // moving stick.
    for (int i = 0; i < 8; ++i) {
        role.RememberIntent(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 0, 1.0f);
    }
    const bool expected[] = {false, false, false, true};
    for (const bool post : expected) {
        // The question comes before the intent is stored, as the order decides the count: the
        // fourth question finds three idle intents stored and is the first to answer yes.
        EXPECT_EQ(role.ShouldRepostMove(0.0f), post);
        role.RememberIntent(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 0, 0.0f);
    }
    // A stick in use again is posted at once, with no idle count to wait for.
    EXPECT_TRUE(role.ShouldRepostMove(0.5f));
}

TEST_F(Receiver, WithoutAChaserTheRoleGivesUpAfterFiveSecondsUnlessHisTeamTracksAPass)
{
    struct Row {
        float after;
        bool tracked;
        bool givesUp;
    };
    const Row rows[] = {{4.9f, false, false}, {5.1f, true, false}, {5.1f, false, true}};
    for (const Row& row : rows) {
        // The previous row left the clock up to 5.1 s ahead, so it goes back to 20 s before the
        // new role starts.
        SetMatchTime(20.0f);
        PrReceiver* role = Start();
        TeamPassTracker* tracker = player->team->passTracker;
        // A passKind of -1 means that the team tracks no pass; 0 is already a tracked one.
        tracker->passKind = row.tracked ? 0 : -1;
        game->ball->touchChangeTime = -100.0f;
        SetMatchTime(20.0f + row.after);
        role->Update();
        // Update() may have replaced the role, so from here its pointer is only compared, never
        // followed.
        EXPECT_EQ(player->role != role, row.givesUp) << row.after << " " << row.tracked;
        tracker->passKind = -1;
        player->RefreshRole();
    }
}

TEST_F(Receiver, ADeadBallTakesHimOutOfTheChaseAtOnce)
{
    PrReceiver* role = Start();
    BallChaser chaser(player);
    role->LinkChaser(&chaser);
    // Locked by hand, to show that the stop in play also releases the lock.
    role->flags |= AiCharacterBehaviour::kLocked;
    AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSDEADBALL, game)));
    EXPECT_EQ(role->OnPlayStopped(), 1);
    EXPECT_EQ(role->chaser, nullptr);
    // The link runs both ways and both ends have to be cleared, since the chaser is a local that
    // goes away before the player's role does.
    EXPECT_EQ(chaser.receiverRole, nullptr);
    EXPECT_TRUE(chaser.HasGivenUp());
    // A give-up time already in the past makes him leave now rather than at some later moment.
    EXPECT_LT(chaser.giveUpTime, AiNow());
    EXPECT_EQ(role->flags & AiCharacterBehaviour::kLocked, 0u);
}

TEST_F(Receiver, AHumanStillHoldingThePreviousPlayersStickSetsNoAimUntilItTurns)
{
    player->pad = &pad;
    struct Row {
        float x, z;  // the stick now; carried: along +x
        bool aims;
    };
    // Against the carried +x direction the sticks are turned by 0, about 16.3 and about 19.9
    // degrees: a small wobble still counts as the old stick, and only the last one as a new aim.
    const Row rows[] = {{1.0f, 0.0f, false}, {0.96f, 0.28f, false}, {0.94f, 0.34f, true}};
    for (const Row& row : rows) {
        PrReceiver* role = Start();
        BallChaser chaser(player);
        role->LinkChaser(&chaser);
        role->carriedStick = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
        role->stickCarriedOver = 1;
        role->aimSet = 0;
        pad.leftStickX = row.x;
        pad.leftStickZ = row.z;
        role->lastRefreshTime = -1.0f;
        role->RefreshFromChase();
        EXPECT_EQ(role->aimSet != 0, row.aims) << row.x << " " << row.z;
        EXPECT_EQ(role->stickCarriedOver == 0, row.aims);
        if (row.aims) {
            // The aim is the stick direction brought to length 1.
            EXPECT_NEAR(role->aimDirection.x, 0.94f / std::hypot(0.94f, 0.34f), 1e-5f);
        }
        // The chaser ends with this pass of the loop, so the role is unlinked first.
        role->LinkChaser(nullptr);
        player->RefreshRole();
    }
}

// The tracked pass's receiver whose passer asks for the ball back: 0.35 s
// or more from the ball he posts the return pass, nearer he turns to face
// the passer.
TEST_F(Receiver, TheReturnPassIsPostedFarEnoughFromTheBallElseHeFacesThePasser)
{
    AiPlayer* passer = game->teams[0]->players[6];
    // The passer stands 12 m back and 5 m to the side, 13 m away.
    aiworld::Teleport(passer, Vec4{player->position.x - 12.0f, 0.0f, player->position.z + 5.0f, 1.0f});
    TeamPassTracker* tracker = player->team->passTracker;
    struct Row {
        float arrivalIn;
        bool returnPass;
    };
    const Row rows[] = {{0.5f, true}, {0.3f, false}};
    for (const Row& row : rows) {
        PrReceiver* role = Start();
        BallChaser chaser(player);
        chaser.flags = BallChaser::kPassReceiver;
        // Arrival is an absolute time, so the row's margin is added to the present; 0.5 s and 0.3
        // s lie on either side of the 0.35 s limit.
        chaser.arrivalTime = AiNow() + row.arrivalIn;
        role->LinkChaser(&chaser);
        tracker->passKind = 0;
        tracker->passer = passer;
        tracker->receiver = player;
        tracker->returnRequested = 1;
        role->KeepRunning();
        const BallUserRequest* r = role->currentRequest;
        ASSERT_NE(r, nullptr) << row.arrivalIn;
        EXPECT_EQ(r->isKick != 0, row.returnPass) << row.arrivalIn;
        EXPECT_EQ(r->isMove != 0, !row.returnPass) << row.arrivalIn;
        if (row.returnPass) {
            EXPECT_EQ(r->classId, AiClassId::PATHROUGHGROUNDPASS);
            EXPECT_EQ(r->receiver, passer);
        } else {
            // A move request without power turns him on the spot.
            EXPECT_FLOAT_EQ(r->power, 0.0f);
            const float dx = passer->position.x - player->position.x;
            const float dz = passer->position.z - player->position.z;
            // For a target of length 1, the product with the offset to the passer reaches the full
            // distance only when it points straight at him.
            EXPECT_NEAR(r->target.x * dx + r->target.z * dz, std::hypot(dx, dz), 1e-3f);
        }
        // The tracker belongs to the team and outlives the row, so its pass is taken back here.
        // The second KeepRunning() then has to remove the receiver flag from the chaser by itself.
        tracker->passKind = -1;
        tracker->passer = tracker->receiver = nullptr;
        tracker->returnRequested = 0;
        // With the pass no longer tracked he is no longer its receiver.
        role->currentRequest = nullptr;
        role->KeepRunning();
        EXPECT_FALSE(chaser.Has(BallChaser::kPassReceiver));
        role->LinkChaser(nullptr);
        player->RefreshRole();
    }
}
