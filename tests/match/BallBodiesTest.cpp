// The characters' bodies as the ball meets them: the world gives the ball
// every player's and official's body, and a body returns the ball.
#include "match/AiBall.h"
#include "match/AiPlayer.h"
#include "match/BallLaunch.h"
#include "matchai/onball/RestartKicks.h"

#include "AiWorldFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using BallBodies = aiworld::WorldTest;

TEST_F(BallBodies, TheContactTypeFollowsTheHeightAndIsNeverAnArm) {
    struct Row {
        float height;
        int type;
    };
    for (const Row& r : {Row{0.1f, 0}, Row{0.44f, 0}, Row{0.6f, 2}, Row{1.2f, 4}, Row{1.7f, 9}, Row{2.5f, 9}})
        EXPECT_EQ(AiCharacter::ContactTypeAtHeight(r.height), r.type) << r.height;
    for (float h = 0.0f; h < 2.0f; h += 0.05f) {
        const int type = AiCharacter::ContactTypeAtHeight(h);
        EXPECT_TRUE(type != 7 && type != 8) << h;
    }
}

TEST_F(BallBodies, TheWorldGivesTheBallEveryBodyAndAPlayerReturnsTheBall) {
    // 22 players and 3 officials.
    EXPECT_EQ(game->ballBodyCount, 25);
    AiPlayer* player = game->teams[0]->players[5];
    player->position = Vec4{20.0f, 0.0f, 10.0f, 1.0f};
    player->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};

    BallCharacterBody* bodies[] = {player};
    BallTrajectory body(BallTrajectory::Scratch{});
    body.SetCharacterBodies(bodies, 1);
    BallLaunch launch;
    launch.m_Position = Vec4{12.0f, 1.0f, 10.0f, 1.0f};
    launch.m_Origin = launch.m_Position;
    launch.m_Velocity = Vec4{15.0f, 1.0f, 0.0f, 0.0f};
    launch.m_Kind = BallLaunch::kSimulate;
    body.StartFlight(launch);
    float furthest = 0.0f, slowest = 100.0f;
    for (int f = 0; f < 40; ++f) {
        body.AdvanceFrame();
        furthest = std::max(furthest, body.m_Position.x);
        slowest = std::min(slowest, body.m_Velocity.x);
    }
    // It came off the body and went back, never through him.
    EXPECT_LT(slowest, 0.0f);
    EXPECT_LT(furthest, 20.0f - AiCharacter::kBodyRadius);

    // A ball that starts inside a body (at a dribbler's feet) is not met.
    float t = 0.0f;
    Vec4 normal;
    int part = -1;
    Vec4 velocity;
    EXPECT_FALSE(player->SweepBall(Vec4{20.1f, 0.108f, 10.0f, 1.0f}, Vec4{0.5f, 0.0f, 0.0f, 0.0f}, 0.108f, t, normal,
                                   part, velocity));
    EXPECT_TRUE(player->SweepBall(Vec4{18.0f, 0.5f, 10.0f, 1.0f}, Vec4{2.0f, 0.0f, 0.0f, 0.0f}, 0.108f, t, normal, part,
                                  velocity));
    EXPECT_EQ(part, 2);
    EXPECT_LT(normal.x, 0.0f);
}

// A ball come to rest against a standing player's feet is no touch: struck
// on the spot every frame it would never move again, and each touch would
// call off the chase for it.
TEST_F(BallBodies, ABallRestingAgainstAStandingPlayerIsNotStruckButOneRollingAtHimIs) {
    AiPlayer* player = game->teams[0]->players[5];
    player->position = Vec4{20.0f, 0.0f, 10.0f, 1.0f};
    player->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    BallCharacterBody* bodies[] = {player};
    const float r = 0.108f;
    const float rise = AiCharacter::kBodyRadius;
    const float reach = AiCharacter::kBodyRadius + r + 0.00005f;
    const float off = std::sqrt(reach * reach - rise * rise);
    struct Row {
        const char* what;
        float speed;  // towards him, m/s
        bool struck;
    };
    for (const Row& row : {Row{"resting", 0.0f, false}, Row{"rolling", 4.0f, true}}) {
        BallTrajectory body(BallTrajectory::Scratch{});
        body.SetCharacterBodies(bodies, 1);
        BallLaunch launch;
        launch.m_Position = Vec4{20.0f - off - (row.struck ? 0.5f : 0.0f), 0.0f, 10.0f, 1.0f};
        launch.m_Origin = launch.m_Position;
        launch.m_Velocity = Vec4{row.speed, 0.0f, 0.0f, 0.0f};
        launch.m_Kind = BallLaunch::kSimulate;
        body.StartFlight(launch);
        int contacts = 0;
        for (int f = 0; f < 100; ++f) {
            body.AdvanceFrame();
            contacts += body.m_ContactThisFrame ? 1 : 0;
            body.m_ContactThisFrame = false;
        }
        if (row.struck) {
            EXPECT_GE(contacts, 1) << row.what;
        } else {
            EXPECT_EQ(contacts, 0) << row.what;
        }
    }
}

TEST_F(BallBodies, AThrowersBodyLetsHisOwnThrowGoForAMoment) {
    // The ball leaves his hands at his side and crosses in front of him.
    AiPlayer* thrower = game->teams[0]->players[5];
    AiPlayer* other = game->teams[1]->players[5];
    for (AiPlayer* p : {thrower, other}) {
        p->position = Vec4{20.0f, 0.0f, -30.0f, 1.0f};
        p->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const Vec4 from{20.5f, 0.9f, -30.0f, 1.0f};
    const Vec4 move{-0.3f, 0.0f, 0.3f, 0.0f};
    PaThrowIn* throwIn = new PaThrowIn(thrower);
    throwIn->AddRef();
    game->ball->history.PushFront(throwIn);
    game->ball->touchTime = AiNow();
    float t = 0.0f;
    Vec4 normal;
    int part = -1;
    Vec4 velocity;
    EXPECT_FALSE(thrower->SweepBall(from, move, 0.108f, t, normal, part, velocity));
    // Anybody else's body meets it.
    EXPECT_TRUE(other->SweepBall(from, move, 0.108f, t, normal, part, velocity));
    // Once it has had time to leave, his body is solid again.
    game->ball->touchTime = AiNow() - AiCharacter::kOwnThrowClearTime - 0.01f;
    EXPECT_TRUE(thrower->SweepBall(from, move, 0.108f, t, normal, part, velocity));
    throwIn->Release();
}

TEST_F(BallBodies, TheBallPassesThroughItsKickerForHalfASecondOnly) {
    AiPlayer* kicker = game->teams[0]->players[5];
    AiPlayer* other = game->teams[1]->players[5];
    kicker->position = Vec4{20.0f, 0.0f, 10.0f, 1.0f};
    SetMatchTime(10.0f);
    const auto sweeps = [&]() {
        float t = 0.0f;
        Vec4 normal;
        int part = -1;
        Vec4 velocity;
        return kicker->SweepBall(Vec4{18.0f, 1.0f, 10.0f, 1.0f}, Vec4{2.0f, 0.0f, 0.0f, 0.0f}, 0.108f, t, normal, part,
                                 velocity);
    };
    const auto launchedBy = [&](AiPlayer* who) {
        game->ball->history.Clear();
        auto* kick = new aiworld::CountedAction(who, nullptr, AiClassId::PAAIRPASS);
        kick->AddRef();
        game->ball->history.PushFront(kick);
        kick->Release();
        game->ball->touchKind = AiBall::kTouchLaunched;
        game->ball->touchTime = 10.0f;
    };
    launchedBy(kicker);
    EXPECT_FALSE(sweeps()) << "his own kick, just launched";
    SetMatchTime(10.0f + AiCharacter::kOwnKickClearTime + 0.02f);
    EXPECT_TRUE(sweeps()) << "his own kick coming back later";
    SetMatchTime(10.0f);
    launchedBy(other);
    EXPECT_TRUE(sweeps()) << "another player's kick";
    game->ball->history.Clear();
}

}  // namespace
