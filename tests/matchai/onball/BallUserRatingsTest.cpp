// The ball user's option ratings, the tactics table, the player view, the
// off-ball run ratings and the marking table's threat scores, over the
// engine with two 4-4-2 squads.
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/BallUserTactics.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/PassAssessments.h"
#include "matchai/onball/PlayerView.h"
#include "matchai/onball/RunAssessments.h"
#include "matchai/onball/TeamMarking.h"

#include "match/AiBall.h"
#include "match/AiRandom.h"
#include "match/AiWorldFixture.h"
#include "match/PlayerAbilities.h"
#include "match/RatingCurve.h"
#include "match/XmlFixture.h"
#include "matchai/team/AttackingMovement.h"
#include "matchai/team/MarkingAssignment.h"
#include "matchai/team/openplay/PlayerFormation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// An option whose reward and risk are set by the test.
class FixedOption : public BallUserOption {
public:
    explicit FixedOption(BallUserBrain* brain) : BallUserOption(brain) {}
    RatingCurve* const* GetCriteria() const override { return nullptr; }
    void ComputeReward() override { reward = fixedReward; }
    void ComputeRisk() override { risk = fixedRisk; }
    float GetFactorA() override { return factorA; }
    float GetFactorB() override { return 1.0f; }
    float fixedReward = 0.0f, fixedRisk = 0.0f, factorA = 1.0f;
};

class BallUserRatingsTest : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        IntoOpenPlay();
        us = game->teams[0];
        them = game->teams[1];
        me = us->players[6];
        brain = BallUserBrain::CreateFor(me);
        ASSERT_NE(brain, nullptr);
        saved = {BallUserOption::ms_RiskModifier, BallUserOption::ms_RewardModifier, BallUserOption::ms_AssessmentNoise,
                 BallUserOption::ms_IncreasedNoiseForLowRatings};
        // Neutral modifiers and no noise unless a test asks for them.
        BallUserOption::ms_RiskModifier.Set(0, 1.0f, 1.0f, 0.0f, 1.0f);
        BallUserOption::ms_RewardModifier.Set(0, 1.0f, 1.0f, 0.0f, 1.0f);
        BallUserOption::ms_AssessmentNoise.Set(0, 0.0f, 0.0f, 0.0f, 1.0f);
        level = gMatchData.m_Difficulty;
    }
    void TearDown() override
    {
        gMatchData.m_Difficulty = level;
        BallUserOption::ms_RiskModifier = saved.risk;
        BallUserOption::ms_RewardModifier = saved.reward;
        BallUserOption::ms_AssessmentNoise = saved.noise;
        BallUserOption::ms_IncreasedNoiseForLowRatings = saved.b;
        delete brain;
        WorldTest::TearDown();
    }
    void Put(AiPlayer* p, float x, float z)
    {
        p->position = Vec4{x, 0.0f, z, 1.0f};
        p->status &= ~AiCharacter::LyingComputed;
    }

    struct Saved {
        SkillParam risk, reward, noise;
        float b;
    } saved;
    AiTeam* us = nullptr;
    AiTeam* them = nullptr;
    AiPlayer* me = nullptr;
    BallUserBrain* brain = nullptr;
    int level = 0;
};

}  // namespace

TEST_F(BallUserRatingsTest, NoiseFollowsItsAmplitudeAndShareAndStaysInRange)
{
    struct Row {
        float n, b, v;
    };
    // n 0 leaves values alone; b 1 gives amplitude n for any value; b 0
    // gives a value of 0 no noise; the result is clamped.
    const Row rows[] = {{0.0f, 0.3f, 0.4f}, {0.2f, 1.0f, 0.0f}, {0.2f, 1.0f, 0.9f}, {0.2f, 0.0f, 0.0f},
                        {0.5f, 0.5f, 0.5f}, {0.9f, 1.0f, 1.0f}};
    FixedOption o(brain);
    for (const Row& r : rows) {
        BallUserOption::ms_AssessmentNoise.Set(0, r.n, r.n, 0.0f, 1.0f);
        BallUserOption::ms_IncreasedNoiseForLowRatings = r.b;
        AiRandom copy = AiRandom::gFloats;
        const float draw = copy.Scaled(2.0f);
        const float expected = std::clamp(r.v + (draw - 1.0f) * r.n * (r.b + (1.0f - r.b) * r.v), 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(o.AddNoise(r.v), expected) << r.n << " " << r.b << " " << r.v;
    }
    BallUserOption::ms_AssessmentNoise.Set(0, 0.2f, 0.2f, 0.0f, 1.0f);
    BallUserOption::ms_IncreasedNoiseForLowRatings = 0.0f;
    EXPECT_EQ(o.AddNoise(0.0f), 0.0f);
}

TEST_F(BallUserRatingsTest, RatingIsRewardTimesOneLessRiskScaledByFactorsAndRiskScalesByDifficulty)
{
    FixedOption o(brain);
    o.fixedReward = 1.0f;
    o.fixedRisk = 1.0f;
    o.factorA = 3.0f;
    EXPECT_EQ(o.Evaluate(), 0.0f);
    o.fixedReward = 0.8f;
    o.fixedRisk = 0.25f;
    o.factorA = 0.5f;
    EXPECT_FLOAT_EQ(o.Evaluate(), 0.3f);
    EXPECT_EQ(o.ratingTime, AiNow());

    const float scale[4] = {0.35f, 0.55f, 0.85f, 1.0f};
    for (int l = 0; l < 4; ++l) {
        gMatchData.m_Difficulty = l;
        o.risk = 1.0f;
        o.ScaleRiskByDifficulty();
        EXPECT_FLOAT_EQ(o.risk, scale[l]) << l;
    }
    // The state: acting, waiting alone, waiting with an opponent close.
    brain->canAct = 1;
    EXPECT_EQ(o.UpdateState(), 2);
    EXPECT_EQ(o.state, 2);
    brain->canAct = 0;
    brain->opponentClose = 0;
    EXPECT_EQ(o.UpdateState(), 1);
    EXPECT_EQ(o.state, 1);
    brain->opponentClose = 1;
    EXPECT_EQ(o.UpdateState(), 1);
    EXPECT_EQ(o.state, 0);
}

TEST_F(BallUserRatingsTest, ClearanceParametersForTheKeeperAndAnOutfieldPlayer)
{
    ClearanceAssessment outfield(brain);
    const float minded = me->abilities->Get(15);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(outfield.GetParameter(c), minded) << c;
    }
    BallUserBrain* keeperBrain = BallUserBrain::CreateFor(us->players[0]);
    ClearanceAssessment keeper(keeperBrain);
    EXPECT_EQ(keeper.GetParameter(0), 0.0f);
    EXPECT_EQ(keeper.GetParameter(1), 0.0f);
    EXPECT_EQ(keeper.GetParameter(2), -2.0f);
    EXPECT_EQ(keeper.kind, BallUserOptionKind::kClearance);
    delete keeperBrain;

    // Inputs: the distance from the own goal line, and no opponent known.
    Put(me, us->GetOwnGoal()->goalLineX * 0.5f, 3.0f);
    EXPECT_FLOAT_EQ(outfield.GetInput(0), std::fabs(us->GetOwnGoal()->goalLineX * 0.5f));
    EXPECT_EQ(outfield.GetInput(2), 9e20f);

    // The nearest opponent remembered lately, whatever his slot: a fresher
    // memory 1 m away is too old, and the nearer ones come in any order.
    Put(me, 0.0f, 0.0f);
    brain->mentalMap.entries[us->index][brain->playerIndex].known = 0;
    const struct {
        int slot;
        float x, z, age;
    } seen[] = {{2, 7.0f, 0.0f, 0.0f}, {9, 0.0f, -5.0f, 1.0f}, {5, 3.0f, 4.0f, 2.0f}, {4, 1.0f, 0.0f, 20.0f},
                {7, 0.0f, 4.0f, 0.5f}};
    for (const auto& e : seen) {
        MentalMapEntry& entry = brain->mentalMap.entries[them->index][e.slot];
        entry.known = 1;
        entry.x = e.x;
        entry.z = e.z;
        entry.timeSeen = AiNow() - e.age;
    }
    EXPECT_FLOAT_EQ(outfield.GetInput(2), 4.0f);
}

TEST_F(BallUserRatingsTest, ClearanceTestsForLyingOnlyTheOpponentsWhoCanChangeItsReward)
{
    // The shipped curves: nobody within 2-8 m (shifted by the parameter)
    // rates as nobody at all.
    XmlText xml(R"(<G><RatingRanges>
        <a type="DownhillLine" imp="1" var="-5" x1="10" x2="35"/>
        <b type="DownhillLine" imp="0.8" var="0" x1="-5" x2="15"/>
        <c type="DownhillLine" imp="0.8" var="1" x1="2" x2="8"/></RatingRanges></G>)");
    ClearanceAssessment::Load(xml.Root());
    // One opponent remembered per case (each a different one, so that no
    // test of an earlier case is seen): near him by the own goal his test
    // decides the reward; out of the curve's reach, or with a zero product
    // far from the own goal, it is put off.
    const float goalX = us->GetOwnGoal()->goalLineX;
    const struct {
        int slot;
        float x, apart;
        bool tested;
    } cases[] = {{2, goalX * 0.9f, 3.0f, true}, {3, goalX * 0.9f, 30.0f, false}, {4, -goalX * 0.5f, 3.0f, false}};
    for (const auto& c : cases) {
        Put(me, c.x, 0.0f);
        for (int slot = 0; slot < MentalMap::kSlots; ++slot) {
            brain->mentalMap.entries[them->index][slot].known = 0;
        }
        MentalMapEntry& entry = brain->mentalMap.entries[them->index][c.slot];
        entry.known = 1;
        entry.x = c.x;
        entry.z = c.apart;
        entry.timeSeen = AiNow();
        AiPlayer* opponent = them->players[c.slot];
        Put(opponent, c.x, c.apart);
        ClearanceAssessment clearance(brain);
        clearance.ComputeReward();
        EXPECT_EQ(opponent->HasLyingCheckPutOff(), !c.tested) << c.slot;
        // The reward is the one that tests every candidate.
        float full = clearance.MultiplyCriteria(0, 1);
        clearance.ApplyCriterion(&full, 2);
        EXPECT_EQ(clearance.reward, full) << c.slot;
        EXPECT_EQ(clearance.reward > 0.0f, c.x == cases[0].x) << c.slot;
    }
    for (RatingCurve*& c : ClearanceAssessment::ms_Criteria) {
        delete c;
        c = nullptr;
    }
}

TEST_F(BallUserRatingsTest, TacticsLookupsSkipAnUnknownAreaAndKeepTheTypeRule)
{
    XmlText xml(R"(<BallUserTactics><basicAreas>
        <Area area="CM">
          <Action type="Nonsense" area="WA" rating="0.11"/>
          <Action type="Pass" area="CA" rating="0.8"/>
          <Action type="Pass" area="CA" rating="0.2"/>
          <Action type="Shoot" rating="0.3"/>
          <Action type="Shoot" rating="0.4"/>
          <Action type="KeepBall" rating="0.5"/>
          <Action type="Bogus" rating="0.6"/>
          <Action type="BeatPlayer" rating="0.7"/>
          <Action type="DribbleTowardsGoal" rating="0.9"/>
        </Area>
        <Area area="XX"><Action type="Pass" area="CM" rating="1"/></Area>
        <Area area="gk"><Action type="Pass" area="CM" rating="1"/></Area>
      </basicAreas></BallUserTactics>)");
    BallUserTactics::Load(xml.Root());
    EXPECT_EQ(BallUserTactics::AreaIndex("GO"), 7);
    EXPECT_EQ(BallUserTactics::AreaIndex("WD"), 0);
    EXPECT_EQ(BallUserTactics::AreaIndex("XX"), -1);
    EXPECT_EQ(BallUserTactics::AreaIndex("gk"), -1);
    int total = 0;
    for (int a = 0; a < BallUserTactics::kAreas; ++a) {
        total += static_cast<int>(BallUserTactics::List(a).size());
    }
    EXPECT_EQ(total, 9);  // the unknown areas' actions went nowhere
    // The next match reads the group again: the table does not grow.
    BallUserTactics::Load(xml.Root());
    EXPECT_EQ(BallUserTactics::List(BallUserTactics::kCM).size(), 9u);
    const auto& cm = BallUserTactics::List(BallUserTactics::kCM);
    EXPECT_EQ(cm[0].type, BallUserTactics::kPass);  // a first unknown type is a pass
    EXPECT_EQ(cm[0].targetArea, BallUserTactics::kWA);
    EXPECT_EQ(cm[3].targetArea, BallUserTactics::kGO);
    EXPECT_EQ(cm[6].type, BallUserTactics::kKeepBall);  // repeats the previous type
    EXPECT_EQ(cm[6].targetArea, BallUserTactics::kCM);

    // Areas from the slot code: band high, lane low; no slot is central
    // defence.
    struct Row {
        int code, area;
    };
    const Row rows[] = {{-1, 1}, {0x01, 0}, {0x02, 1}, {0x06, 1}, {0x07, 0}, {0x10, 2}, {0x14, 3},
                        {0x28, 4}, {0x23, 5}, {0x33, 1}};
    AiPlayer* mate = us->players[9];
    for (const Row& r : rows) {
        mate->formation->currentCode = r.code;
        EXPECT_EQ(BallUserTactics::AreaOf(mate), r.area) << std::hex << r.code;
    }
    me->formation->currentCode = 0x14;  // CM
    mate->formation->currentCode = 0x23;  // CA: the first pass record counts
    EXPECT_FLOAT_EQ(BallUserTactics::GetPassRating(me, mate), 0.8f);
    mate->formation->currentCode = 0x10;  // WM: no record
    EXPECT_EQ(BallUserTactics::GetPassRating(me, mate), 0.0f);
    EXPECT_FLOAT_EQ(BallUserTactics::GetShootRating(me), 0.4f);  // the later one
    EXPECT_FLOAT_EQ(BallUserTactics::GetKeepBallRating(me), 0.6f);
    EXPECT_FLOAT_EQ(BallUserTactics::GetBeatPlayerRating(me), 0.7f);
    EXPECT_FLOAT_EQ(BallUserTactics::GetDribbleTowardsGoalRating(me), 0.9f);
    BallUserTactics::Create();
}

TEST_F(BallUserRatingsTest, PassDistanceFractionsAndLaneWidths)
{
    PassProposal p;
    p.passDirection = 1.0f;
    PassOption air(brain, 9, BallUserOptionKind::kAirPassToFeet, p);
    struct Fraction {
        int kind, state;
        float d, expected;
    };
    const Fraction fractions[] = {
        {BallUserOptionKind::kAirPassToFeet, 0, 11.0f, 0.5f},
        {BallUserOptionKind::kAirPassToFeet, 1, 11.0f, 0.5f},
        {BallUserOptionKind::kAirPassToFeet, 2, 11.0f, (11.0f - 12.625f) / 57.375f},
        {BallUserOptionKind::kAirPassToHead, 4, 70.0f, 1.0f},
        {BallUserOptionKind::kGroundPass, 2, 17.0f, 0.5f},
    };
    for (const Fraction& f : fractions) {
        air.kind = f.kind;
        air.stateCode = f.state;
        air.pass.passDistance = f.d;
        EXPECT_FLOAT_EQ(air.DistanceFraction(), f.expected) << f.kind << " " << f.state;
    }
    EXPECT_EQ(PassOption::Fraction(4.0f, 5.0f, 5.0f), 0.0f);
    EXPECT_EQ(PassOption::Fraction(5.0f, 5.0f, 5.0f), 1.0f);

    struct Lane {
        int level;
        float start, end, direction, expected;
    };
    const float deg = kPi / 180.0f;
    const Lane lanes[] = {
        {2, 0.0f, 6.2831855f, 1.0f, 180.0f},                   // the whole circle
        {2, 1.0f, 1.0f, 1.0f, 0.0f},                           // degenerate
        {2, 1.0f - 20 * deg, 1.0f + 20 * deg, 1.0f, 20.0f},    // centred in 40 degrees
        {0, 1.0f - 20 * deg, 1.0f + 20 * deg, 1.0f, 12.0f},    // clamped at the easiest level
        {0, 0.0f, 6.2831855f, 1.0f, 12.0f},
        {2, 1.0f - 20 * deg, 1.0f + 20 * deg, 2.0f, 0.0f},     // direction outside
        {2, 6.0f, 0.5f, 0.1f, (0.1f + 2.0f * kPi - 6.0f) / deg},  // across 0, nearer its start
    };
    for (const Lane& l : lanes) {
        gMatchData.m_Difficulty = l.level;
        air.pass.laneStart = l.start;
        air.pass.laneEnd = l.end;
        air.pass.passDirection = l.direction;
        EXPECT_NEAR(air.LaneWidth(), l.expected, 1e-3f) << l.start << " " << l.end << " level " << l.level;
    }

    // A team-mate in a tackle is the curve's far end; otherwise his run
    // value (how well the opponents cover him), 1 at the two easiest levels.
    gMatchData.m_Difficulty = 2;
    EXPECT_EQ(air.TargetSafety(), air.targetPlayer->attackingMovement->GetCover());
    gMatchData.m_Difficulty = 1;
    EXPECT_EQ(air.TargetSafety(), 1.0f);
    EXPECT_EQ(air.HeadingDuel(), 9e20f);
}

TEST_F(BallUserRatingsTest, ViewSeesNearAnyDirectionAndFarOnlyInsideTheAngle)
{
    PlayerView view;
    view.owner = me;
    PlayerView::ms_ViewAng.Set(0, 180.0f, 180.0f, 0.0f, 1.0f);
    PlayerView::ms_ViewDist.Set(0, 40.0f, 40.0f, 0.0f, 1.0f);
    PlayerView::ms_MaxDistForAnyAng.Set(0, 8.0f, 8.0f, 0.0f, 1.0f);
    view.Refresh();
    EXPECT_FLOAT_EQ(view.halfViewAngle, kPi / 2.0f);
    me->facing = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
    struct Row {
        float x, z;
        bool seen;
    };
    const Row rows[] = {
        {-5.0f, 0.0f, true},    // behind, within the any-angle distance
        {-9.0f, 0.0f, false},   // behind, beyond it
        {30.0f, 20.0f, true},   // in front inside the view distance
        {41.0f, 0.0f, false},   // in front, too far
        {0.5f, -30.0f, true},   // just inside the half angle
        {-0.5f, -30.0f, false}, // just outside it
    };
    for (const Row& r : rows) {
        const PlayerView::Sight s = view.CanSee(at, Vec4{r.x, 0.0f, r.z, 1.0f});
        EXPECT_EQ(s.seen, r.seen) << r.x << " " << r.z;
        EXPECT_EQ(view.Sees(at, Vec4{r.x, 0.0f, r.z, 1.0f}), r.seen) << r.x << " " << r.z;
        EXPECT_FLOAT_EQ(s.distance, std::sqrt(r.x * r.x + r.z * r.z));
        EXPECT_GE(s.angle, 0.0f);
        EXPECT_LT(s.angle, 2.0f * kPi);
    }
    // "ViewAng" is a full angle in degrees: 90 gives a quarter of pi each side.
    PlayerView::ms_ViewAng.Set(0, 90.0f, 90.0f, 0.0f, 1.0f);
    view.Refresh();
    EXPECT_NEAR(view.halfViewAngle, 0.785398f, 1e-6f);
}

TEST_F(BallUserRatingsTest, ViewAnswersAsTheAngleOffTheFacingAtEveryAngle)
{
    // Whatever the view angle, and also after the half angle is written
    // without a refresh, a point between the two distances is seen exactly
    // when the angle off the facing is within the half angle.
    PlayerView view;
    view.owner = me;
    PlayerView::ms_ViewDist.Set(0, 40.0f, 40.0f, 0.0f, 1.0f);
    PlayerView::ms_MaxDistForAnyAng.Set(0, 8.0f, 8.0f, 0.0f, 1.0f);
    me->facing = Vec4{0.6f, 0.0f, 0.8f, 1.0f};
    const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f};
    const float facing = std::atan2(0.8f, 0.6f);
    const auto check = [&](float half) {
        for (int i = 0; i < 720; ++i) {
            // Every half degree, and just either side of the view's edges.
            const float offsets[] = {static_cast<float>(i) * kPi / 360.0f, half + 1e-5f * static_cast<float>(i - 360)};
            for (float off : offsets) {
                const Vec4 to{20.0f * std::cos(facing + off), 0.0f, 20.0f * std::sin(facing + off), 1.0f};
                const float along = 0.6f * to.x + 0.8f * to.z;
                const float side = 0.6f * to.z - 0.8f * to.x;
                EXPECT_EQ(view.Sees(at, to), std::fabs(std::atan2(side, along)) <= half) << half << " " << off;
            }
        }
    };
    for (float degrees : {1.0f, 60.0f, 90.0f, 120.0f, 171.0f, 179.0f, 180.0f, 300.0f}) {
        PlayerView::ms_ViewAng.Set(0, degrees, degrees, 0.0f, 1.0f);
        view.Refresh();
        check(view.halfViewAngle);
    }
    view.halfViewAngle = 0.5f;
    check(0.5f);
}

TEST_F(BallUserRatingsTest, RunInputsAndTheirChainsStopAtZero)
{
    AttackingMovement movement(me);
    ConsiderRunningAssessment& run = movement.running;
    const float half = Pitch::Instance()->length * 0.5f;
    const float attackedX = Pitch::Instance()->goals[1 - us->end].goalLineX;
    Put(me, attackedX, 0.0f);
    EXPECT_NEAR(run.GetInput(2), 0.0f, 1e-4f);
    Put(me, 0.0f, 5.0f);
    EXPECT_FLOAT_EQ(run.GetInput(2), half);
    EXPECT_EQ(run.GetInput(3), -1.0f);
    movement.runReference = us->players[5];
    Put(us->players[5], 0.0f, 0.0f);
    Put(me, attackedX * 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(run.GetInput(3), 1.0f);
    EXPECT_EQ(run.GetInput(0), movement.GetCover());
    EXPECT_EQ(run.GetParameter(4), me->abilities->GetBase(15));
    EXPECT_EQ(movement.staying.GetParameter(4), 0.0f);
    movement.staying.spaceSince = AiNow();
    EXPECT_EQ(movement.staying.GetInput(2), 0.0f);

    // Criteria 1-3 off: the mean is 0 and nothing after it counts.
    XmlText off(R"(<G><RatingRanges>
        <a type="UphillLine" imp="1" var="0" x1="0" x2="1"/>
        <b type="UphillLine" imp="0" var="0" x1="0" x2="1"/>
        <c type="UphillLine" imp="0" var="0" x1="0" x2="1"/>
        <d type="UphillLine" imp="0" var="0" x1="0" x2="1"/>
        <e type="Transparent" imp="1" var="0"/>
        <f type="Transparent" imp="1" var="0"/></RatingRanges></G>)");
    ConsiderRunningAssessment::Load(off.Root());
    EXPECT_EQ(run.Evaluate(), 0.0f);
    // With criterion 2 on (distance to the goal line rises), the run value
    // of 0 on criterion 0 ends the chain at 0 as well.
    XmlText on(R"(<G><RatingRanges>
        <a type="UphillLine" imp="1" var="0" x1="0.1" x2="1"/>
        <b type="UphillLine" imp="0" var="0" x1="0" x2="1"/>
        <c type="UphillLine" imp="1" var="0" x1="0" x2="10"/>
        <d type="UphillLine" imp="0" var="0" x1="0" x2="1"/>
        <e type="Transparent" imp="1" var="0"/>
        <f type="Transparent" imp="1" var="0"/></RatingRanges></G>)");
    ConsiderRunningAssessment::Load(on.Root());
    EXPECT_EQ(run.Evaluate(), 0.0f);
    for (RatingCurve*& c : ConsiderRunningAssessment::ms_Criteria) {
        delete c;
        c = nullptr;
    }
}

TEST_F(BallUserRatingsTest, ThreatScoresThresholdsAndMarkingDistances)
{
    TeamMarking* marking = them->marking;
    const TeamMarking::ThreatTunables saved = TeamMarking::ms_Threat;
    XmlText xml("<ThreatScore><BallMinDist>5</BallMinDist><BallMaxDist>30</BallMaxDist>"
                "<GoalMinDist>10</GoalMinDist><GoalMaxDist>50</GoalMaxDist></ThreatScore>");
    TeamMarking::LoadThreatScore(xml.Root());
    const float goalX = them->GetOwnGoal()->goalLineX;

    // On the ball at the minimum distances with every ability full: 1.
    AiPlayer* striker = us->players[10];
    Put(striker, goalX * 0.9f, 0.0f);
    game->PlaceBallAt(striker->position);
    game->ball->possessor = striker;
    for (float& v : striker->abilities->values) {
        v = 1.0f;
    }
    marking->RefreshBallOpponent();
    EXPECT_EQ(marking->ballOpponent, striker);
    EXPECT_FLOAT_EQ(marking->ThreatScore(striker), 1.0f);
    // Far from both and off the ball: only the skill term.
    Put(us->players[9], -goalX, 0.0f);
    const PlayerAbilities& a = *us->players[9]->abilities;
    EXPECT_FLOAT_EQ(marking->ThreatScore(us->players[9]),
                    0.1f * 0.2f * (a.GetBase(15) + a.GetBase(9) + a.GetBase(16) + a.GetBase(10) + a.GetBase(5)));
    // The keeper in his role scores -1 and so never gets a marker.
    EXPECT_EQ(marking->ThreatScore(us->players[0]), -1.0f);
    game->ball->possessor = nullptr;

    // Thresholds: a = level / 3 without pads; t since the ball was lost.
    struct Row {
        int level;
        float since, mark, cover;
    };
    const Row rows[] = {{0, 0.0f, 0.7f, 0.9f}, {0, 30.0f, -0.05f, -0.05f}, {3, 3.0f, 0.7f, 0.9f},
                        {3, 12.0f, -0.05f, -0.05f}, {3, 7.5f, 0.325f, 0.425f}};
    marking->pressing = 0.0f;
    for (const Row& r : rows) {
        gMatchData.m_Difficulty = r.level;
        marking->lastPossession = AiNow() - r.since;
        marking->RefreshThresholds();
        EXPECT_NEAR(marking->markThreshold, r.mark, 1e-5f) << r.level << " " << r.since;
        EXPECT_NEAR(marking->coverThreshold, r.cover, 1e-5f) << r.level << " " << r.since;
    }
    // A team with pads follows a = 0.67 whatever the level: hi = 17.94.
    PadInputState* pad = reinterpret_cast<PadInputState*>(0x10);
    them->pads.push_back(pad);
    for (int l : {0, 3}) {
        gMatchData.m_Difficulty = l;
        marking->lastPossession = AiNow() - 17.94f;
        marking->RefreshThresholds();
        EXPECT_NEAR(marking->markThreshold, -0.05f, 1e-4f) << l;
    }
    them->pads.clear();

    // Marking distances: max - threat (max - min).
    const float pairs[5][2] = {{2, 4}, {4.5f, 7.5f}, {5, 9}, {1, 2}, {1, 2}};
    marking->BindPlayers(us);
    marking->entries[10].threat = 0.25f;
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(marking->MarkingDistance(k, striker), pairs[k][1] - 0.25f * (pairs[k][1] - pairs[k][0]));
    }

    // One opponent a frame; the turn wraps after the last.
    marking->Restart(0);
    for (int i = 0; i < us->players.size(); ++i) {
        EXPECT_EQ(marking->turn, i);
        marking->BeginFrame();
        marking->Update();
        marking->Update();  // once a frame only
    }
    EXPECT_EQ(marking->turn, 0);
    EXPECT_EQ(marking->entries[0].threat, -1.0f);
    EXPECT_EQ(marking->CountMarkers(us->players[0]), 0);
    TeamMarking::ms_Threat = saved;
}

TEST_F(BallUserRatingsTest, DribbleSearchThresholdsForSkillMovesAndTheKeepersTouches)
{
    // Only the knock-ahead's first interval (0..40 degrees) and a 2-6 m
    // approach window.
    float saved[DribbleOption::kSkillMoves][2][2];
    std::copy(&DribbleOption::ms_Approach[0][0][0], &DribbleOption::ms_Approach[0][0][0] + 20, &saved[0][0][0]);
    for (auto& move : DribbleOption::ms_Approach) {
        for (auto& iv : move) {
            iv[0] = iv[1] = 0.0f;
        }
    }
    DribbleOption::ms_Approach[0][0][1] = 40.0f * kPi / 180.0f;
    const float savedMin = DribbleOption::ms_ApproachMin, savedMax = DribbleOption::ms_ApproachMax;
    DribbleOption::ms_ApproachMin = 2.0f;
    DribbleOption::ms_ApproachMax = 6.0f;
    const float sign = -us->GetEndSign();  // towards the attacked goal
    AiPlayer* opponent = them->players[6];

    struct Row {
        const char* what;
        float x, run, facingDeg, turnSince;
        int flag, moveKind;
    };
    const Row rows[] = {
        {"open pitch ahead", 0.0f, 3.0f, 0.0f, 100.0f, 1, 3},
        {"difficulty flag clear", 0.0f, 3.0f, 0.0f, 100.0f, 0, -3},
        {"off the pitch within 9 s", 0.0f, 6.7f, 0.0f, 100.0f, 1, -3},
        {"off the pitch within 4.5 s", 41.0f, 3.0f, 0.0f, 100.0f, 1, 1},
        {"facing 135 degrees away", 0.0f, 3.0f, 135.0f, 100.0f, 1, -3},
        {"turning 25 degrees within 8 s", 0.0f, 3.0f, 25.0f, 1.0f, 1, -3},
        {"turning 15 degrees within 8 s", 0.0f, 3.0f, 15.0f, 1.0f, 1, 3},
        {"turning 25 degrees after 8 s", 0.0f, 3.0f, 25.0f, 9.0f, 1, 3},
    };
    for (const Row& r : rows) {
        Put(me, r.x * sign, 0.0f);
        me->runSpeed = r.run;
        const float f = r.facingDeg * kPi / 180.0f;
        me->facing = Vec4{std::cos(f) * sign, 0.0f, std::sin(f), 1.0f};
        brain->difficultyFlag = r.flag;
        brain->turnTime = AiNow() - r.turnSince;
        Put(opponent, (r.x + 4.0f) * sign, 0.0f);
        brain->mentalMap.Remember(6, them->index, opponent->position, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, 4.0f, 0.0f);
        BeatPlayerOption o(brain, Vec4{(r.x + 5.0f) * sign, 0.0f, 0.0f, 1.0f});
        o.Evaluate();
        if (r.moveKind >= 0) {
            EXPECT_EQ(o.moveKind, r.moveKind) << r.what;
        } else {
            EXPECT_NE(o.moveKind, -r.moveKind) << r.what;
        }
        EXPECT_EQ(o.skillMoveClass, o.moveKind == 3 ? 103 : 0) << r.what;
        if (r.moveKind == 1) {
            EXPECT_EQ(o.speed, 1.0f) << r.what;
        }
    }

    // A keeper with four touches gets no reward; a target off the pitch
    // none either.
    BallUserBrain* keeperBrain = BallUserBrain::CreateFor(us->players[0]);
    KeepBallOption keep(keeperBrain);
    keep.target = us->players[0]->position;
    if (us->players[0]->GetRoleId() == AiClassId::PRKEEPER) {
        keeperBrain->touchCount = 4;
        keep.ComputeReward();
        EXPECT_EQ(keep.reward, 0.0f);
    }
    delete keeperBrain;
    KeepBallOption off(brain);
    off.target = Vec4{0.0f, 0.0f, 200.0f, 1.0f};
    off.ComputeReward();
    EXPECT_EQ(off.reward, 0.0f);

    std::copy(&saved[0][0][0], &saved[0][0][0] + 20, &DribbleOption::ms_Approach[0][0][0]);
    DribbleOption::ms_ApproachMin = savedMin;
    DribbleOption::ms_ApproachMax = savedMax;
}
