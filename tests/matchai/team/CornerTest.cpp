// The corner: the ball's spot, the taker by side and his fallback, how many
// routine places each side takes, the markers of the defending side, the
// distance both sides keep from the ball and when the corner's players go
// back to open play.
#include "match/AiWorldFixture.h"
#include "gamedata/MatchManager.h"
#include "gamedata/WorldFixture.h"
#include "match/AiBall.h"
#include "match/RestartConfig.h"
#include "matchai/team/RestartZipZones.h"
#include "gamedata/TeamManager.h"
#include "match/AiBall.h"
#include "match/Pitch.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/setpieces/TrCorner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace AiClassId;

float GroundDistance(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A corner for the away side, set up in the world.
class CornerSetUp : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
        restart = game->teams[1];
        game->PlaceBallAt(Vec4{restart->GetEndSign() * -40.0f, 0.0f, 20.0f, 1.0f});
        auto* corner = static_cast<GsSetPiece*>(AiClassRegistry::Create(GSCORNER, game));
        corner->SetTeam(restart);
        AiGame::SetGameState(game, corner);
        Step(2);
        ASSERT_EQ(game->GetGameStateId(), GSCORNER);
        role = static_cast<TrCorner*>(TrSetPiece::Of(restart));
        other = static_cast<TrCorner*>(TrSetPiece::Of(restart->GetOpponents()));
        ASSERT_EQ(GetClassIdOf(role), TRCORNER);
        ASSERT_EQ(GetClassIdOf(other), TRCORNER);
    }
    AiTeam* restart = nullptr;
    TrCorner* role = nullptr;
    TrCorner* other = nullptr;
};

TEST_F(CornerSetUp, TheBallLiesOnTheDiagonalSevenTenthsOfAMetreFromTheCorner)
{
    // On a 105 x 68 pitch the (x > 0, z < 0) corner is (52.005, -33.505).
    Pitch* pitch = Pitch::Instance();
    const float length = pitch->length;
    const float width = pitch->width;
    pitch->length = 105.0f;
    pitch->width = 68.0f;
    struct Case {
        float x, z, wantX, wantZ;
    };
    const Case cases[] = {
        {53.0f, -30.0f, 52.005f, -33.505f},
        {-53.0f, 2.0f, -52.005f, 33.505f},
        {10.0f, 0.0f, 52.005f, 33.505f},  // z = 0 counts as the + side
    };
    for (const Case& c : cases) {
        GsCorner corner(game);
        corner.position = Vec4{c.x, 0.0f, c.z, 1.0f};
        corner.AdjustPosition();
        EXPECT_NEAR(corner.position.x, c.wantX, 1e-3f) << c.x << "," << c.z;
        EXPECT_NEAR(corner.position.z, c.wantZ, 1e-3f) << c.x << "," << c.z;
        EXPECT_FLOAT_EQ(corner.position.y, AiGame::kBallRadius);
    }
    pitch->length = length;
    pitch->width = width;
}

TEST_F(CornerSetUp, TheDesignatedTakerForTheSideElseTheLastPlayerWhoCan)
{
    TeamManager& manager = gMatchManager.GetTeamManager(restart->index);
    AiPlayer* first = restart->players[3];
    AiPlayer* second = restart->players[6];
    ASSERT_NE(manager.SetSetPieceTaker(TrCorner::kFirstTakerRole, static_cast<short>(first->id)), 0);
    ASSERT_NE(manager.SetSetPieceTaker(TrCorner::kSecondTakerRole, static_cast<short>(second->id)), 0);
    const float s = restart->end != 0 ? -1.0f : 1.0f;
    game->PlaceBallAt(Vec4{40.0f, 0.0f, -20.0f * s, 1.0f});
    role->ChooseTaker();
    EXPECT_EQ(role->taker, first);
    game->PlaceBallAt(Vec4{40.0f, 0.0f, 20.0f * s, 1.0f});
    role->ChooseTaker();
    EXPECT_EQ(role->taker, second);
    // Injured: the walk from the last player down; the first is never tried.
    second->status |= AiCharacter::Injured;
    AiPlayer* last = restart->players[restart->players.size() - 1];
    role->ChooseTaker();
    EXPECT_EQ(role->taker, last);
    for (int i = 1; i < restart->players.size(); ++i) {
        restart->players[i]->status |= AiCharacter::Injured;
    }
    role->ChooseTaker();
    EXPECT_EQ(role->taker, second);  // nobody can: the refused one stays
    // A sheet naming the keeper: the walk instead.
    restart->players[restart->players.size() - 1]->status &= ~AiCharacter::Injured;
    AiPlayer* keeper = restart->players[0];
    ASSERT_TRUE(keeper->IsKeeper());
    ASSERT_NE(manager.SetSetPieceTaker(TrCorner::kSecondTakerRole, static_cast<short>(keeper->id)), 0);
    role->ChooseTaker();
    EXPECT_EQ(role->taker, last);
    for (AiPlayer* p : restart->players) {
        p->status &= ~AiCharacter::Injured;
    }
}

TEST(CornerSlots, EachSideTakesALimitedNumberOfRoutinePlaces)
{
    struct Case {
        int n;
        bool restart;
        int strategy, playersShort, players, want;
    };
    const Case cases[] = {
        {8, true, 0, 0, 11, 5},   // five attackers in normal strategy
        {8, true, 4, 0, 11, 6},   // six in all-out attack
        {8, true, 0, 1, 10, 4},   // one player short
        {3, true, 0, 3, 8, 2},    // few records: the shortage no longer bites
        {9, false, 0, 0, 11, 9},  // 4 own + 5 attackers' places
        {12, false, 0, 0, 11, 9},
        {9, false, 0, 0, 8, 7},   // at most the players less one
        {9, false, 4, 0, 11, 8},
        {1, true, 0, 0, 11, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrCorner::LimitSlotCount(c.n, c.restart, c.strategy, c.playersShort, c.players), c.want)
            << c.n << (c.restart ? " restart" : " other") << " strategy " << c.strategy;
    }
}

TEST_F(CornerSetUp, TheDefendersMarkEveryAttackerWithARoutinePlace)
{
    // Five attackers with routine places near the goal.
    const float gx = role->AttackedGoalCentre().x;
    const float in = gx > 0.0f ? -1.0f : 1.0f;
    int placed = 0;
    for (AiPlayer* p : restart->players) {
        if (p == role->taker || p->IsKeeper() != 0 || placed == 5) {
            continue;
        }
        const int slot = role->SlotOf(p);
        role->slots[slot].roleId = PRCORNERINVOLVED;
        role->slots[slot].position = Vec4{gx + in * (6.0f + placed), 0.0f, -4.0f + 2.0f * placed, 1.0f};
        ++placed;
    }
    role->slotCount = 5;
    for (SetPiecePosition& s : other->slots) {
        s.Reset();
    }
    other->SetUpPositions();
    EXPECT_EQ(other->slotCount, 5);
    EXPECT_EQ(other->markersAdded, 5);
    int markers = 0;
    for (const SetPiecePosition& s : other->slots) {
        if (s.roleId != PRCORNERMARKER) {
            continue;
        }
        ++markers;
        ASSERT_NE(s.mark, nullptr);
        Vec4 at;
        ASSERT_EQ(role->GetSlotPosition(s.mark, at), 1);
        EXPECT_FLOAT_EQ(at.x, s.position.x);
        EXPECT_FLOAT_EQ(at.z, s.position.z);
    }
    // Markers come first: as many as the defence third holds, at most five.
    EXPECT_GT(markers, 0);
    EXPECT_LE(markers, 5);
}

TEST_F(CornerSetUp, ComputerPlacesKeepTenAndFiveMetresTheStickTenAndFiveYards)
{
    const Vec4 ball = game->GetBallPosition();
    const float in = ball.x > 0.0f ? -1.0f : 1.0f;
    struct Case {
        TrCorner* side;
        float place, stick;
    };
    const Case cases[] = {{other, 10.0f, 9.144f}, {role, 5.0f, 4.572f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        ASSERT_EQ(c.side->phase == 2, false);
        Vec4 near{ball.x + in * 3.0f, 0.0f, ball.z - (ball.z > 0.0f ? 2.0f : -2.0f), 1.0f};
        EXPECT_EQ(c.side->ClampNearBall(near, 1), 0);
        EXPECT_NEAR(GroundDistance(near, ball), c.place, 1e-3f);
        Vec4 far{ball.x + in * 20.0f, 0.0f, ball.z * 0.5f, 1.0f};
        EXPECT_EQ(c.side->ClampNearBall(far, 1), 1);
        // A player 12 m away pushing 9 m straight at the ball stops at the
        // stick's distance.
        AiPlayer* p = c.side->team->players[4];
        p->position = Vec4{ball.x + in * 12.0f, 0.0f, ball.z, 1.0f};
        Vec4 push{-in * 9.0f, 0.0f, 0.0f, 0.0f};
        float length = 0.0f;
        EXPECT_EQ(c.side->FilterStickMovement(p, push, &length), 0);
        EXPECT_NEAR(length, 12.0f - c.stick, 1e-3f);
        EXPECT_NEAR(push.x, -in, 1e-5f);
        // Away from the ball the push is kept.
        Vec4 away{in * 3.0f, 0.0f, 4.0f, 0.0f};
        EXPECT_EQ(c.side->FilterStickMovement(p, away, &length), 0);
        EXPECT_NEAR(length, 5.0f, 1e-4f);
    }
}

TEST_F(CornerSetUp, PlayersLeaveTheCornerOnceTheBallIsClearOrNearThem)
{
    TrSetPiece::SetPhaseOfBoth(2);
    const float gx = role->AttackedGoalCentre().x;
    const float sign = gx > 0.0f ? 1.0f : -1.0f;
    AiPlayer* attacker = restart->players[5];
    restart->possessionMode = 0;
    restart->GetOpponents()->possessionMode = 1;
    float timer = -1.0f;
    // Near the ball: at once.
    game->PlaceBallAt(Vec4{attacker->position.x + 6.0f, 0.0f, attacker->position.z, 1.0f});
    EXPECT_EQ(CornerLeave::Decide(attacker, role, timer, false, 1.0f), 1);
    // Far from the ball, which is still deep in the area: he stays, no timer.
    attacker->position = Vec4{sign * 30.0f, 0.0f, 20.0f, 1.0f};
    game->PlaceBallAt(Vec4{sign * 50.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(CornerLeave::Decide(attacker, role, timer, false, 1.0f), 0);
    EXPECT_EQ(timer, -1.0f);
    // 15 s of the role: he goes.
    EXPECT_EQ(CornerLeave::Decide(attacker, role, timer, false, 15.5f), 1);
    // The ball out of the area: a short timer, then he goes.
    game->PlaceBallAt(Vec4{sign * 20.0f, 0.0f, -10.0f, 1.0f});
    EXPECT_EQ(CornerLeave::Decide(attacker, role, timer, false, 1.0f), 0);
    EXPECT_GT(timer, 0.0f);
    EXPECT_LT(timer, 1.0f);
    int frames = 0;
    while (frames < 100 && CornerLeave::Decide(attacker, role, timer, false, 1.0f) == 0) {
        ++frames;
    }
    EXPECT_LT(frames, 60);
    // A marker whose side has the ball goes at once.
    AiPlayer* defender = restart->GetOpponents()->players[5];
    defender->position = Vec4{sign * 30.0f, 0.0f, 20.0f, 1.0f};
    float markerTimer = -1.0f;
    restart->GetOpponents()->possessionMode = 0;
    EXPECT_EQ(CornerLeave::Decide(defender, other, markerTimer, true, 1.0f), 1);
    // Before the ball is played nothing holds them back from a newer role.
    TrSetPiece::SetPhaseOfBoth(0);
    restart->GetOpponents()->possessionMode = 1;
    EXPECT_EQ(CornerLeave::Decide(defender, other, markerTimer, true, 1.0f), 1);
}

TEST_F(CornerSetUp, TheTakersRunUpSpotAndFirstAimDependOnTheCorner)
{
    struct Case {
        float x, z;
        int foot;
        float wantX, wantZ;
        int side;
    };
    const Case cases[] = {
        {-52.0f, -33.0f, 0, -53.48f, -36.68f, 0}, {-52.0f, -33.0f, 1, -50.2f, -37.38f, 1},
        {-52.0f, 33.0f, 0, -50.2f, 37.38f, 1},    {-52.0f, 33.0f, 1, -53.48f, 36.68f, 0},
        {52.0f, -33.0f, 0, 50.2f, -37.38f, 1},    {52.0f, -33.0f, 1, 53.48f, -36.68f, 0},
        {52.0f, 33.0f, 0, 53.48f, 36.68f, 0},     {52.0f, 33.0f, 1, 50.2f, 37.38f, 1},
    };
    for (const Case& c : cases) {
        int side = -1;
        const Vec4 at = PrCornerTaker::RunUpSpot(Vec4{c.x, 0.0f, c.z, 1.0f}, c.foot, &side);
        EXPECT_FLOAT_EQ(at.x, c.wantX) << c.x << "," << c.z << " foot " << c.foot;
        EXPECT_FLOAT_EQ(at.z, c.wantZ) << c.x << "," << c.z << " foot " << c.foot;
        EXPECT_EQ(side, c.side);
    }
    // The first aim points back into the pitch from the corner.
    auto* taker = static_cast<PrCornerTaker*>(role->taker->role);
    ASSERT_EQ(GetClassIdOf(taker), PRCORNERTAKER);
    Vec4 direction, second;
    taker->GetInitialAim(direction, second);
    const Vec4 ball = game->GetBallPosition();
    EXPECT_LT(direction.x * ball.x, 0.0f);
    EXPECT_LT(direction.z * ball.z, 0.0f);
    EXPECT_NEAR(std::hypot(direction.x, direction.z), 1.0f, 1e-5f);
    EXPECT_EQ(taker->GetPlayerIconCount(), 1);
    // The computer's kick looks into the pitch even while he walks out to
    // his spot facing away from it.
    role->taker->facing = Vec4{ball.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f};
    const Vec4 kick = taker->KickDirection();
    EXPECT_LT(kick.x * ball.x, 0.0f);
    EXPECT_LT(kick.z * ball.z, 0.0f);
}

}  // namespace

