// Every restart begins with the ball out of a keeper's hands: placed dead on
// its spot, off the hand bone, and not taken back by a catch still playing.
#include "match/AiWorldFixture.h"
#include "match/AiBall.h"
#include "match/Pitch.h"
#include "matchai/team/flow/GsCutscene.h"
#include "matchai/team/setpieces/GsSetPiece.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace AiClassId;

class HeldBallRestart : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Step(2);
    }
    // The keeper of the side holds the ball at his chest.
    void KeeperHolds(AiPlayer* keeper)
    {
        game->PlaceBallAt(Vec4{keeper->position.x, 1.2f, keeper->position.z, 1.0f});
        keeper->HoldBall();
        ASSERT_EQ(game->ball->state, AiBall::kHeld);
        ASSERT_EQ(game->GetBallPossessor(), keeper);
        ASSERT_TRUE(game->ball->model.IsAttached());
    }
    static float Ground(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(HeldBallRestart, EachRestartKindPlacesTheBallOutOfTheKeepersHands)
{
    struct Case {
        const char* what;
        int state;
        int restartSide;  // the side taking it; the held ball is team 0's keeper's
    };
    const Case cases[] = {
        {"kick-off", GSKICKOFF, -1},   {"goal kick", GSGOALKICK, 0}, {"free kick", GSFREEKICK, 1},
        {"corner", GSCORNER, 1},       {"throw-in", GSTHROWIN, 1},   {"penalty", GSPENALTY, 1},
    };
    for (const Case& c : cases) {
        AiPlayer* keeper = game->teams[0]->GetKeeper();
        ASSERT_NE(keeper, nullptr) << c.what;
        KeeperHolds(keeper);
        AiGameState* state = MakeGameState(game, c.state);
        ASSERT_NE(state, nullptr) << c.what;
        if (c.restartSide >= 0) {
            static_cast<GsSetPiece*>(state)->SetTeam(game->teams[c.restartSide]);
        }
        AiGame::SetGameState(game, state);
        Step(1);
        ASSERT_EQ(game->GetGameStateId(), c.state) << c.what;
        const Vec4 placed = game->GetBallPosition();
        EXPECT_NE(game->ball->state, AiBall::kHeld) << c.what;
        EXPECT_NE(game->GetBallPossessor(), keeper) << c.what;
        EXPECT_FALSE(game->ball->model.IsAttached()) << c.what;
        // The catch his clip was playing lands now: the dead ball stays put.
        keeper->OnAnimEvent(AiAnimEvent{});
        EXPECT_NE(game->ball->state, AiBall::kHeld) << c.what;
        EXPECT_FALSE(game->ball->model.IsAttached()) << c.what;
        // The players walk to their places; the ball stays on its spot.
        Step(20);
        EXPECT_NE(game->ball->state, AiBall::kHeld) << c.what;
        EXPECT_LT(Ground(game->GetBallPosition(), placed), 0.05f) << c.what;
        EXPECT_LT(game->GetBallPosition().y, 0.5f) << c.what;
        if (c.state == GSKICKOFF) {
            EXPECT_LT(Ground(placed, Vec4{0.0f, 0.0f, 0.0f, 1.0f}), 0.05f) << c.what;
        }
        IntoOpenPlay();
    }
}

TEST_F(HeldBallRestart, AKeeperGatheringOnHisLineKeepsTheBallInPlay)
{
    IntoOpenPlay();
    AiPlayer* keeper = game->teams[0]->GetKeeper();
    ASSERT_NE(keeper, nullptr);
    // His goal line: the end his team defends.
    ASSERT_NE(Pitch::Instance(), nullptr);
    const float line = game->teams[0]->GetEndSign() * 0.5f * Pitch::Instance()->length;
    const float out = line > 0.0f ? 1.0f : -1.0f;
    struct Case {
        const char* what;
        float keeperInside;  // metres inside his line (negative: over it)
        bool outOfPlay;
    };
    // The ball is in his hands half a metre over the line each time.
    const Case cases[] = {{"feet on the pitch", 0.3f, false}, {"stepped over", -0.6f, true}};
    for (const Case& c : cases) {
        keeper->position = Vec4{line - out * c.keeperInside, 0.0f, 1.0f, 1.0f};
        KeeperHolds(keeper);
        game->ball->body.m_Position = Vec4{line + out * 0.5f, 1.2f, 1.0f, 1.0f};
        game->ball->PredictExit();
        EXPECT_EQ(game->IsBallOutOfPlay() != 0, c.outOfPlay) << c.what;
        IntoOpenPlay();
    }
}

}  // namespace
