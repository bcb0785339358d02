#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/CrossAssessment.h"
#include "matchai/onball/PaCross.h"

#include "match/AiBall.h"
#include "match/AiWorldFixture.h"
#include "match/PlayerAbilities.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Crosses : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        IntoOpenPlay();
        crosser = game->teams[0]->players[7];
        // Team 0 attacks +x; everyone else far away on the other half.
        for (AiTeam* team : game->teams) {
            for (AiPlayer* p : team->players) {
                aiworld::Teleport(p, Vec4{-40.0f, 0.0f, -20.0f + 2.0f * p->index, 1.0f});
                p->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
            }
        }
        aiworld::Teleport(crosser, Vec4{38.0f, 0.0f, 30.0f, 1.0f});
    }
    AiPlayer* Mate(int i) { return game->teams[0]->players[i]; }

    AiPlayer* crosser = nullptr;
};

}  // namespace

TEST_F(Crosses, TheStickPicksTheStyleMirroredByWing)
{
    struct Case {
        float stickZ;
        float crosserZ;
        int style;
    };
    const Case cases[] = {
        {-0.5f, 30.0f, 2}, {0.5f, 30.0f, 0}, {0.2f, 30.0f, 1}, {-0.33f, 30.0f, 1},
        // the far wing mirrors the input
        {0.5f, -30.0f, 2}, {-0.5f, -30.0f, 0}, {0.0f, -30.0f, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaCross::StyleFromStick(c.stickZ, c.crosserZ), c.style) << c.stickZ << " " << c.crosserZ;
    }
    // Without a stick the brain's option decides, style 1 without one.
    PaCross cross(crosser);
    EXPECT_EQ(cross.ChooseStyle(), 1);
    crosser->AcquireBallUserBrain();
    crosser->ballUserBrain->MakeCrossOption();
    const_cast<CrossAssessment*>(crosser->ballUserBrain->GetCrossOption())->style = 2;
    EXPECT_EQ(cross.ChooseStyle(), 2);
    cross.stickDirection = Vec4{0.0f, 0.0f, 0.9f, 1.0f};
    EXPECT_EQ(cross.ChooseStyle(), 0);
    crosser->ReleaseBallUserBrain();
}

TEST_F(Crosses, TheTargetSidePicksMotionCodes21And1)
{
    struct Case {
        float contactZ;
        float targetZ;
        int code;
    };
    const Case cases[] = {
        {30.0f, 6.0f, 21}, {30.0f, 5.0f, 22}, {30.0f, -12.0f, 22}, {30.0f, -13.0f, 1},
        {-30.0f, -6.0f, 21}, {-30.0f, 13.0f, 1}, {0.0f, 13.0f, 21},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaCross::MotionCodeForTarget(22, c.targetZ, c.contactZ), c.code) << c.contactZ << " " << c.targetZ;
    }
}

TEST_F(Crosses, BandsClampAtSeventyMetresAndStylesDifferInPace)
{
    PaCross cross(crosser);
    const float far[2] = {20.0f, 95.0f};
    cross.SetRanges(far);
    EXPECT_EQ(cross.motionCode, 16);
    for (int r = 0; r < PaCross::kRows; ++r) {
        cross.curveRows[r] = PaCross::kCurveRows[0][r];
    }
    cross.SetUpBands();
    // The far end reads the last value of the 14, never past the row.
    EXPECT_FLOAT_EQ(cross.highDistances[1], 68.0f);
    EXPECT_FLOAT_EQ(cross.row4Values[1], 77.0f);
    EXPECT_NEAR(cross.highTimes[1], 3.2f, 0.03f);
    EXPECT_FLOAT_EQ(PaCross::BandValue(PaCross::kCurveRows[0][1], 200.0f), PaCross::BandValue(PaCross::kCurveRows[0][1], 70.0f));
    // Style 1 is quicker and style 2 slower than style 0 in every band.
    for (int row : {0, 2, 4}) {
        for (int i = 0; i < PaAirPass::kRowValues; ++i) {
            EXPECT_LT(PaCross::kCurveRows[1][row][i], PaCross::kCurveRows[0][row][i]) << row << " " << i;
            EXPECT_GT(PaCross::kCurveRows[2][row][i], PaCross::kCurveRows[0][row][i]) << row << " " << i;
        }
    }
    cross.SetRanges(nullptr);
    EXPECT_FLOAT_EQ(cross.targetRange[0], 20.0f);
    EXPECT_FLOAT_EQ(cross.targetRange[1], 70.0f);
}

TEST_F(Crosses, APlanlessCrossLandsInsideThePitch)
{
    // Half the default range towards the goal from either wing would carry
    // the ball over the goal line.
    for (const float z : {30.0f, -30.0f}) {
        aiworld::Teleport(crosser, Vec4{40.0f, 0.0f, z, 1.0f});
        PaCross cross(crosser);
        cross.contactPoint = crosser->position;
        Vec4 target{};
        cross.ChooseTarget(target, cross.crossDirection);
        EXPECT_LE(std::fabs(target.x), 0.5f * Pitch::Instance()->length - 1.0f + 1e-4f) << z;
        EXPECT_LE(std::fabs(target.z), 0.5f * Pitch::Instance()->width - 1.0f + 1e-4f) << z;
        // Across the goal, to the far side.
        EXPECT_LT(target.z * z, 0.0f) << z;
    }
}

TEST_F(Crosses, SevenMetresFromTheLineIsInTheHighBandOnly)
{
    PaCross cross(crosser);
    cross.contactPoint = crosser->position;
    cross.goalLineX = cross.AttackedGoalLineX();
    ASSERT_GT(cross.goalLineX, 50.0f);
    const float window[2] = {-5.0f, 5.0f};
    AiPlayer* near = Mate(9);
    aiworld::Teleport(near, Vec4{cross.goalLineX - 7.0f, 0.0f, 0.0f, 1.0f});
    AiPlayer* out[PaCross::kMaxCandidates];
    ASSERT_EQ(cross.ReceiverCandidates(window, PaCross::kHighBand.player, out), 1);
    EXPECT_EQ(out[0], near);
    EXPECT_EQ(cross.ReceiverCandidates(window, PaCross::kLowBand.player, out), 0);
    // A player in the band but outside the cone in front of the goal is not
    // a candidate, nor is the crosser himself.
    aiworld::Teleport(near, Vec4{cross.goalLineX - 20.0f, 0.0f, 25.0f, 1.0f});
    EXPECT_EQ(cross.ReceiverCandidates(window, PaCross::kLowBand.player, out), 0);
}

TEST_F(Crosses, CandidatesTooCloseToTheirGoalPointAreSkipped)
{
    PaCross cross(crosser);
    cross.contactPoint = crosser->position;
    cross.goalLineX = cross.AttackedGoalLineX();
    cross.leastDistance = 0.0f;
    cross.travelTime = 1.5f;
    const float window[2] = {-10.0f, 10.0f};
    AiPlayer* him = Mate(9);
    struct Case {
        float fromLine;
        const float* targetWindow;
        bool found;
    };
    const Case cases[] = {
        {2.5f, PaCross::kHighBand.target, false}, {3.5f, PaCross::kHighBand.target, true},
        {3.5f, PaCross::kLowBand.target, false}, {4.5f, PaCross::kLowBand.target, true},
    };
    for (const Case& c : cases) {
        aiworld::Teleport(him, Vec4{cross.goalLineX - c.fromLine, 0.0f, 0.0f, 1.0f});
        AiPlayer* list[1] = {him};
        Vec4 target{};
        EXPECT_EQ(cross.TargetSearch(list, 1, window, c.targetWindow, target) != nullptr, c.found) << c.fromLine;
        if (c.found) {
            // The spot lies on his line to the goal point, within the window.
            const float d = std::fabs(cross.goalLineX - target.x);
            EXPECT_GE(d, c.targetWindow[0] - 1e-4f);
            EXPECT_LE(d, c.fromLine + 1e-4f);
        }
    }
}

TEST_F(Crosses, FindTargetPrefersTheHighBandAndHeadHeight)
{
    PaCross cross(crosser);
    cross.contactPoint = crosser->position;
    cross.passDirection = Vec4{0.3f, 0.0f, -0.95f, 0.0f};
    cross.goalLineX = cross.AttackedGoalLineX();
    cross.SetUpBands();
    cross.leastDistance = 0.0f;
    AiPlayer* him = Mate(9);
    // From the right wing the search cone looks across the goal, beyond the
    // far post (negative z).
    aiworld::Teleport(him, Vec4{cross.goalLineX - 12.0f, 0.0f, -20.0f, 1.0f});
    Vec4 target{};
    AiPlayer* found = cross.FindTarget(target);
    ASSERT_EQ(found, him);
    EXPECT_EQ(cross.searchedBand, 0);
    EXPECT_FLOAT_EQ(target.y, 2.0f);
    // Too deep for the high band (27 m), inside the low one (35 m).
    aiworld::Teleport(him, Vec4{cross.goalLineX - 30.0f, 0.0f, -20.0f, 1.0f});
    if (cross.FindTarget(target) == him) {
        EXPECT_EQ(cross.searchedBand, 1);
        EXPECT_FLOAT_EQ(target.y, 0.0f);
    }
    // Nobody in front of the goal: no receiver.
    aiworld::Teleport(him, Vec4{-40.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(cross.FindTarget(target), nullptr);
    EXPECT_EQ(cross.searchedBand, -1);
}

TEST_F(Crosses, TheBrainsCrossOptionRatesAndKeepsAStyle)
{
    crosser->AcquireBallUserBrain();
    BallUserBrain* brain = crosser->ballUserBrain;
    const float rating = brain->MakeCrossOption();
    ASSERT_NE(brain->crossOption, nullptr);
    EXPECT_EQ(brain->crossOption->kind, BallUserOptionKind::kCross);
    EXPECT_GE(rating, 0.0f);
    EXPECT_LE(rating, 1.0f);
    // A second one replaces the first (no block left behind at teardown).
    brain->MakeCrossOption();
    struct Case {
        float fromLine;
        int style;
    };
    for (const Case c : {Case{5.0f, 1}, Case{18.0f, 0}, Case{30.0f, 2}}) {
        EXPECT_EQ(CrossAssessment::StyleForDistance(c.fromLine), c.style) << c.fromLine;
    }
    crosser->ReleaseBallUserBrain();
}
