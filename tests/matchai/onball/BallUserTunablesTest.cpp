// The demo disc's tunables read into the ball user's rating tables.
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/BallUserTactics.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/PassAssessments.h"
#include "matchai/onball/PlayerView.h"
#include "matchai/onball/RunAssessments.h"
#include "matchai/onball/TeamMarking.h"

#include "matchai/team/OpenPlayFixture.h"

namespace {

using BallUserTunablesTest = openplaytest::DemoTeamsWorld;

// Points at a class's static array of curve pointers. The count must not exceed that array's
// length, because the loop below reads exactly that many entries.
struct Table {
    const char* name;
    RatingCurve* const* curves;
    int count;
};

}  // namespace

// Nothing is loaded in the body: the statics have to be filled by the time the fixture's set-up
// ends.
TEST_F(BallUserTunablesTest, TheDemoDiscLeavesNoCriterionWithoutItsCurve)
{
    // The three pass tables are separate arrays with one shared criterion count.
    const Table tables[] = {
        {"ClearanceAssessment", ClearanceAssessment::ms_Criteria, ClearanceAssessment::kCriteria},
        {"RoughPassAssessment", RoughPassAssessment::ms_Criteria, RoughPassAssessment::kCriteria},
        {"GroundPassAssessment", PassOption::ms_Ground, PassOption::kCriteria},
        {"AirPassToHeadAssessment", PassOption::ms_AirToHead, PassOption::kCriteria},
        {"AirPassToFeetAssessment", PassOption::ms_AirToFeet, PassOption::kCriteria},
        {"DribbleAssessment", DribbleOption::ms_Criteria, DribbleOption::kCriteria},
        {"DiveAssessment", DiveOption::ms_Criteria, DiveOption::kCriteria},
        {"CoverAssessment", CoverAssessment::ms_Criteria, CoverAssessment::kCriteria},
        {"ConsiderRunningAssessment", ConsiderRunningAssessment::ms_Criteria, ConsiderRunningAssessment::kCriteria},
        {"ConsiderStayingInSpaceAssessment", ConsiderStayingInSpaceAssessment::ms_Criteria,
         ConsiderStayingInSpaceAssessment::kCriteria},
    };
    for (const Table& t : tables) {
        for (int i = 0; i < t.count; ++i) {
            // EXPECT rather than ASSERT, so one run names every missing curve by table and index.
            EXPECT_NE(t.curves[i], nullptr) << t.name << " criterion " << i;
        }
    }
    EXPECT_GT(ClearanceAssessment::ms_Importance, 0.0f);
    EXPECT_GT(RoughPassAssessment::ms_Importance, 0.0f);
    EXPECT_GT(PassOption::ms_GroundImportance, 0.0f);
    EXPECT_GT(PassOption::ms_CategoryImportance, 0.0f);
    EXPECT_GT(DribbleOption::ms_CategoryImportance, 0.0f);
    // A single zero among the four makes the product zero and fails the check, without telling
    // which one it was.
    EXPECT_GT(DribbleOption::ms_KeepBallImportance * DribbleOption::ms_BeatPlayerImportance *
                  DribbleOption::ms_DribbleTowardsGoalImportance * DiveOption::ms_Importance,
              0.0f);
    // The five skill moves' intervals came from the file, in radians.
    EXPECT_NEAR(DribbleOption::ms_Approach[0][0][1], 40.0f * 0.017453292f, 1e-5f);
    // The limits must be in order and apart; equal ones, such as two left at zero, fail as well.
    EXPECT_GT(DribbleOption::ms_ApproachMax, DribbleOption::ms_ApproachMin);
    // An id of 0 is accepted, a negative one is not.
    EXPECT_GE(BallUserOption::ms_AssessmentNoise.SkillId, 0);
    EXPECT_GE(PlayerView::ms_ViewDist.SkillId, 0);
    EXPECT_GT(TeamMarking::ms_Threat.goalMax, TeamMarking::ms_Threat.goalMin);
    // Runs over the tactics below kGO, which is itself left out, and each must have at least one
    // entry in its list.
    for (int a = 0; a < BallUserTactics::kGO; ++a) {
        EXPECT_FALSE(BallUserTactics::List(a).empty()) << a;
    }
}
