// The officials' positioning on two 4-4-2 teams: the referee's open-play
// point (a keeper holding the ball near and far, a still ball), his free
// kick point, the linesmen's standard point and their throw-in and corner
// shifts, the mode table and the near-end signal's rate.
#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiExtra.h"
#include "match/AiWorldFixture.h"
#include "match/Pitch.h"
#include "matchai/team/AiOfficialGroup.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/openplay/TeamShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The role a keeper holding the ball runs.
class HoldingKeeper : public AiPlayerRole {
public:
    explicit HoldingKeeper(AiCharacter* owner) : AiPlayerRole(owner) { SetClass(69); }
    int OnGroupAssigned(AiTeamRole*) override { return 1; }
};

class OfficialsTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_NE(game->officialGroup, nullptr);
        ASSERT_EQ(game->officialGroup->members.size(), 3);
        referee = static_cast<AiExtra*>(game->officialGroup->members[0]);
        first = static_cast<AiExtra*>(game->officialGroup->members[1]);
        second = static_cast<AiExtra*>(game->officialGroup->members[2]);
    }
    ErReferee* RefereeRole() { return static_cast<ErReferee*>(referee->role); }
    ErLinesman* LinesmanRole(AiExtra* l) { return static_cast<ErLinesman*>(l->role); }
    float HalfLength() const { return 0.5f * Pitch::Instance()->length; }
    float HalfWidth() const { return 0.5f * Pitch::Instance()->width; }

    AiExtra* referee = nullptr;
    AiExtra* first = nullptr;
    AiExtra* second = nullptr;
};

TEST_F(OfficialsTest, WithAKeeperHoldingTheBallTheRefereeStepsUpFieldByDistance)
{
    for (AiTeam* team : game->teams) {
        AiPlayer* keeper = team->GetKeeper();
        ASSERT_NE(keeper, nullptr);
        (new HoldingKeeper(keeper))->Start();
        // The kick goes away from the keeper's own end.
        const float s = team->end != 0 ? -1.0f : 1.0f;
        for (const auto& [distance, offset] : {std::pair{10.0f, 21.0f}, std::pair{40.0f, -6.0f}}) {
            game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
            game->ball->possessor = keeper;
            referee->position = Vec4{0.0f, 0.0f, distance, 1.0f};
            const Vec4 target = RefereeRole()->OpenPlayTarget();
            EXPECT_NEAR(target.x, s * offset, 1e-3f) << "end " << team->end << " at " << distance;
            EXPECT_EQ(target.z, distance);
        }
    }
    game->ball->possessor = nullptr;
}

TEST_F(OfficialsTest, AStillBallPutsTheRefereeTenMetresOffItARadianOffTheAxisOnHisSide)
{
    game->ball->possessor = nullptr;
    game->PlaceBallAt(Vec4{-10.0f, 0.0f, 5.0f, 1.0f});
    for (const float side : {1.0f, -1.0f}) {
        referee->position = Vec4{-12.0f, 0.0f, 5.0f + 3.0f * side, 1.0f};
        const Vec4 target = RefereeRole()->OpenPlayTarget();
        EXPECT_NEAR(target.x, -10.0f + 10.0f * std::cos(1.0f), 1e-3f);
        EXPECT_NEAR(target.z, 5.0f + side * 10.0f * std::sin(1.0f), 1e-3f);
    }
}

TEST_F(OfficialsTest, AFreeKickTwelveMetresOutPutsTheRefereeAtTwentyFiveAndAcrossTheAxis)
{
    for (AiTeam* team : game->teams) {
        auto* kick = static_cast<GsSetPiece*>(MakeGameState(game, AiClassId::GSFREEKICK));
        kick->SetTeam(team);
        AiGame::SetGameState(game, kick);
        // 12 m from the goal line the team attacks.
        const float attack = team->end == 0 ? 1.0f : -1.0f;
        game->PlaceBallAt(Vec4{attack * (HalfLength() - 12.0f), 0.0f, 6.0f, 1.0f});
        const Vec4 point = RefereeRole()->GetFreeKickPoint();
        EXPECT_EQ(point.x, 25.0f * attack);
        EXPECT_EQ(point.z, -15.0f);
    }
}

TEST_F(OfficialsTest, LinesmenHoldTheirTouchLinesLevelWithTheLastDefenderButOne)
{
    for (AiExtra* linesman : {first, second}) {
        const bool isFirst = linesman == first;
        const Vec4 p = LinesmanRole(linesman)->GetStandardPoint();
        EXPECT_EQ(p.z, (isFirst ? 1.0f : -1.0f) * (HalfWidth() + 1.5f));
        const AiTeam* followed = game->teams[0]->end == (isFirst ? 1 : 0) ? game->teams[0] : game->teams[1];
        ASSERT_NE(followed->shape->secondDeepest, nullptr);
        const float x = followed->shape->secondDeepest->position.x;
        EXPECT_EQ(p.x, isFirst ? std::max(x, 0.5f) : std::min(x, -0.5f));
        // Facing into the pitch.
        const Vec4 face = LinesmanRole(linesman)->GetFacingPoint(p);
        EXPECT_EQ(face.z - p.z, isFirst ? -10.0f : 10.0f);
    }
}

TEST_F(OfficialsTest, ALinesmanStepsAsideForAThrowInAndTowardsHalfwayAtACorner)
{
    ErLinesman* role = LinesmanRole(first);
    const Vec4 p = role->GetStandardPoint();
    game->PlaceBallAt(Vec4{p.x + 1.0f, 0.0f, p.z, 1.0f});
    EXPECT_NEAR(role->GetThrowInPoint().x, p.x + 1.0f + 3.5f, 1e-3f);
    game->PlaceBallAt(Vec4{p.x + 5.0f, 0.0f, p.z, 1.0f});
    EXPECT_EQ(role->GetThrowInPoint().x, p.x) << "farther than 2 m: no shift";
    game->PlaceBallAt(Vec4{p.x, 0.0f, p.z - 4.0f, 1.0f});
    EXPECT_NEAR(role->GetCornerPoint().x, p.x - 3.0f, 1e-3f);
    game->PlaceBallAt(Vec4{p.x, 0.0f, p.z - 5.0f, 1.0f});
    EXPECT_EQ(role->GetCornerPoint().x, p.x) << "beyond 4.47 m: no shift";
}

TEST_F(OfficialsTest, TheModeTableFollowsTheGameState)
{
    const std::pair<int, int> table[] = {
        {AiClassId::GSNORMALPLAY, 0},  {AiClassId::GSSTARTOFPERIOD, 3}, {AiClassId::GSKICKOFF, 3},
        {AiClassId::GSENDOFPERIOD, 1}, {AiClassId::GSENDOFMATCH, 1},    {AiClassId::GSGOALKICK, 4},
        {AiClassId::GSCORNER, 5},      {AiClassId::GSPENALTYSHOOTOUT, 6}, {AiClassId::GSTHROWIN, 7},
        {AiClassId::GSFREEKICK, 8},    {AiClassId::GSDEADBALL, -1},      {AiClassId::GSGOALSCORED, -1},
    };
    for (const auto& [state, mode] : table) {
        EXPECT_EQ(AiOfficialGroup::ModeOf(state), mode) << state;
    }
}

TEST_F(OfficialsTest, NearTheEndOfAPeriodTheRefereeSignalsOnAboutOneFrameInFiveHundred)
{
    MatchClock* clock = MatchClock::Instance();
    ASSERT_GT(clock->scale, 0.0f);
    const float end = 45.0f * 60.0f / clock->scale;
    clock->minutes = int(end) + 10;
    int far = 0;
    for (int i = 0; i < 20000; ++i) {
        far += ErReferee::IsPeriodEndNear();
    }
    EXPECT_EQ(far, 0);
    clock->minutes = int(end);
    int near = 0;
    for (int i = 0; i < 100000; ++i) {
        near += ErReferee::IsPeriodEndNear();
    }
    EXPECT_GT(near, 100);
    EXPECT_LT(near, 300);
}

}  // namespace
