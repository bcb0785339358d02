// The tackle brains and the tackle system: the rules of the decision, and
// the brains at work on the engine with two squads.
#include "matchai/onball/TackleBrain.h"

#include "match/AiBall.h"
#include "match/AiWorldFixture.h"
#include "match/MatchClock.h"
#include "match/XmlFixture.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/TackleSystem.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// ---- the rules ----------------------------------------------------------------

TEST(TackleBrainRules, EagernessFactorsStayFiniteAtTheirLimits)
{
    struct Case {
        float held, limit, expected;
    };
    const Case cases[] = {
        {0.25f, 0.5f, 0.5f}, {2.0f, 0.5f, 1.0f}, {-1.0f, 0.5f, 0.0f},
        // A Tackling of 1 makes the limit 0: fully elapsed unless negative.
        {0.3f, 0.0f, 1.0f},  {0.0f, 0.0f, 1.0f}, {-0.1f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(BaseTackleBrain::PossessionTimeFactor(c.held, c.limit), c.expected)
            << c.held << " / " << c.limit;
    }
    // The time-since-touch factor of a perfect tackler (limit 30 x 0 = 0).
    EXPECT_FLOAT_EQ(BaseTackleBrain::TimeSinceTouchFactor(5.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(BaseTackleBrain::TimeSinceTouchFactor(15.0f, 30.0f), 0.5f);
}

TEST(TackleBrainRules, MissingOrZeroPressingTimeSwitchesAtThePressingStart)
{
    const BaseTackleBrain::Tunables saved = BaseTackleBrain::GetTunables();
    struct Case {
        const char* xml;
        float inverse;
        float before, at, later;
    };
    const Case cases[] = {
        {"<TackleEagerness/>", 0.0f, 0.0f, 1.0f, 1.0f},
        {"<TackleEagerness><m_sfMaxTimeTilDefAssTackles>0</m_sfMaxTimeTilDefAssTackles></TackleEagerness>", 0.0f,
         0.0f, 1.0f, 1.0f},
        {"<TackleEagerness><m_sfMaxTimeTilDefAssTackles>3</m_sfMaxTimeTilDefAssTackles></TackleEagerness>",
         1.0f / 3.0f, 0.0f, 0.0f, 0.5f},
    };
    for (const Case& c : cases) {
        XmlText xml(c.xml);
        BaseTackleBrain::LoadEagerness(xml.Root());
        EXPECT_FLOAT_EQ(BaseTackleBrain::GetTunables().invMaxTimeTilDefAssTackles, c.inverse) << c.xml;
        EXPECT_FLOAT_EQ(BaseTackleBrain::PressingFactor(-1.0f), c.before) << c.xml;
        EXPECT_FLOAT_EQ(BaseTackleBrain::PressingFactor(0.0f), c.at) << c.xml;
        EXPECT_FLOAT_EQ(BaseTackleBrain::PressingFactor(1.5f), c.later) << c.xml;
    }
    BaseTackleBrain::GetTunables() = saved;
}

TEST(TackleBrainRules, ThresholdAndAttemptsFollowEagerness)
{
    EXPECT_FLOAT_EQ(BaseTackleBrain::ThresholdFor(0.0f, false), 0.8f);
    EXPECT_EQ(BaseTackleBrain::AttemptsFor(0.0f, false), 1);
    EXPECT_FLOAT_EQ(BaseTackleBrain::ThresholdFor(1.0f, false), 0.0f);
    EXPECT_EQ(BaseTackleBrain::AttemptsFor(1.0f, false), 3);
    EXPECT_EQ(BaseTackleBrain::AttemptsFor(0.5f, false), 2);
    EXPECT_FLOAT_EQ(BaseTackleBrain::ThresholdFor(0.2f, true), 0.0f);
    EXPECT_EQ(BaseTackleBrain::AttemptsFor(0.2f, true), 3);
}

TEST(TackleBrainRules, PickKindTakesTheBestAboveTheThresholdFirstOnATie)
{
    const bool all[6] = {true, true, true, true, true, true};
    const float tie[6] = {0.0f, 0.6f, 0.6f, 0.5f, 0.0f, 0.0f};
    EXPECT_EQ(BaseTackleBrain::PickKind(tie, all, 0.2f), 1);
    // Strictly above: a rating equal to the threshold does not count.
    EXPECT_EQ(BaseTackleBrain::PickKind(tie, all, 0.6f), -1);
    const bool noBlock[6] = {true, false, true, true, true, true};
    EXPECT_EQ(BaseTackleBrain::PickKind(tie, noBlock, 0.2f), 2);
}

TEST(TackleBrainRules, BrainKindsAllowTheirTackleKinds)
{
    // Rows: brain kinds 0..7; columns: foul, block, hook, slide, grab, knock.
    const char* rows[8] = {"000000", "000010", "000011", "111100", "011100", "011000", "111111", "011111"};
    for (int b = 0; b < 8; ++b) {
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(BaseTackleBrain::KindAllowed(b, k), rows[b][k] == '1') << "brain " << b << " kind " << k;
        }
    }
    EXPECT_FALSE(BaseTackleBrain::KindAllowed(8, 1));
    EXPECT_FALSE(BaseTackleBrain::KindAllowed(6, 6));
    EXPECT_FLOAT_EQ(BaseTackleBrain::KindChance(2, 0.5f), 0.6f);
    EXPECT_FLOAT_EQ(BaseTackleBrain::KindChance(0, 1.0f), 0.01f);
}

TEST(TackleBrainRules, MinimumPossessionTimeWaitsLongerAfterANewGameState)
{
    const BaseTackleBrain::Tunables saved = BaseTackleBrain::GetTunables();
    BaseTackleBrain::Tunables& t = BaseTackleBrain::GetTunables();
    t.minPossessionTimeMin = 0.3f;
    t.minPossessionTimeMax = 1.2f;
    t.minPossessionTimeForNewGameState = 1.5f;
    EXPECT_FLOAT_EQ(BaseTackleBrain::MinPossessionTime(1.0f, 5), 0.3f);
    EXPECT_FLOAT_EQ(BaseTackleBrain::MinPossessionTime(0.0f, 5), 1.2f);
    EXPECT_FLOAT_EQ(BaseTackleBrain::MinPossessionTime(1.0f, 1), 1.5f);
    BaseTackleBrain::GetTunables() = saved;
}

// ---- on the engine ----------------------------------------------------------------

class TackleBrainWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        IntoOpenPlay();
        home = game->teams[0];
        away = game->teams[1];
        savedDifficulty = gMatchData.m_Difficulty;
        SetMatchTime(200.0f);
    }
    void TearDown() override
    {
        gMatchData.m_Difficulty = savedDifficulty;
        WorldTest::TearDown();
    }
    static void Put(AiPlayer* p, float x, float z)
    {
        aiworld::Teleport(p, Vec4{x, 0.0f, z, 1.0f});
    }
    // The away player carries the ball at the point.
    void GiveBall(AiPlayer* carrier, float x, float z)
    {
        Put(carrier, x, z);
        game->ball->PlaceAt(Vec4{x + 0.3f, 0.11f, z, 1.0f});
        game->ball->SetPossessor(carrier, 0);
    }
    BaseTackleBrain* BrainOfRole(AiPlayer* p, int roleId)
    {
        p->ReleaseTackleBrain();
        EXPECT_TRUE(p->StartRoleOfClass(roleId));
        p->EnsureTackleBrain();
        return p->tackleBrain;
    }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    int savedDifficulty = 0;
};

TEST_F(TackleBrainWorld, TheRoleChoosesTheBrain)
{
    AiPlayer* p = home->players[3];
    struct Case {
        int role;
        int expectedKind;  // -1: no brain
        bool passive;
    };
    const Case cases[] = {
        {AiClassId::PRPWBMARKER, 4, false},
        {AiClassId::PRDEFENSIVEASSISTER, 4, false},
        {AiClassId::PRMARKER, 4, true},
        {AiClassId::PRDEFAULTDEF, 4, true},
        {AiClassId::PRDEFAULTATT, -1, false},
    };
    for (const Case& c : cases) {
        BaseTackleBrain* brain = BrainOfRole(p, c.role);
        if (c.expectedKind < 0) {
            EXPECT_EQ(brain, nullptr) << c.role;
            continue;
        }
        ASSERT_NE(brain, nullptr) << c.role;
        EXPECT_EQ(brain->brainKind, c.expectedKind) << c.role;
        EXPECT_EQ(dynamic_cast<PassiveTackleBrain*>(brain) != nullptr, c.passive) << c.role;
    }
    BaseTackleBrain* keeper = BrainOfRole(home->players[0], AiClassId::PRKEEPER);
    ASSERT_NE(keeper, nullptr);
    EXPECT_NE(dynamic_cast<GKTackleBrain*>(keeper), nullptr);
    EXPECT_EQ(keeper->brainKind, 6);
}

TEST_F(TackleBrainWorld, AKeeperAtLevelZeroWithoutPadsNeverTacklesInHisBox)
{
    AiPlayer* keeper = home->players[0];
    AiPlayer* striker = away->players[9];
    BaseTackleBrain* brain = BrainOfRole(keeper, AiClassId::PRKEEPER);
    ASSERT_NE(brain, nullptr);
    const PitchGoal* goal = home->GetOwnGoal();
    const float x = goal->goalLineX + goal->direction.x * 6.0f;
    Put(keeper, x, 0.0f);
    GiveBall(striker, x + goal->direction.x * 2.0f, 0.0f);
    gMatchData.m_Difficulty = 0;
    for (int frame = 0; frame < 120; ++frame) {
        SetMatchTime(200.0f + frame * 0.02f);
        EXPECT_EQ(brain->ChooseTackle(), nullptr) << frame;
        EXPECT_EQ(brain->brainKind, 0);
    }
    // At another level the same keeper may grab or knock the ball away.
    gMatchData.m_Difficulty = 2;
    brain->UpdateBrainKind();
    EXPECT_TRUE(brain->brainKind == 1 || brain->brainKind == 2);
}

TEST_F(TackleBrainWorld, TheMayTackleTestGivesItsReasons)
{
    AiPlayer* defender = home->players[3];
    AiPlayer* carrier = away->players[9];
    BaseTackleBrain* brain = BrainOfRole(defender, AiClassId::PRPWBMARKER);
    ASSERT_NE(brain, nullptr);
    Put(defender, 0.0f, 0.0f);
    GiveBall(carrier, 2.0f, 0.0f);
    brain->target = carrier;
    brain->previousTarget = carrier;
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kAllowed);

    brain->previousTarget = nullptr;
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kTargetChanged);
    brain->previousTarget = carrier;

    defender->tackleCoolDown = AiNow() + 1.0f;
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kCoolingDown);
    defender->tackleCoolDown = -9e20f;

    home->tacklesAllowed = 0;
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kTeamForbids);
    home->tacklesAllowed = 1;

    Put(carrier, 20.0f, 0.0f);
    game->ball->PlaceAt(Vec4{20.0f, 0.11f, 0.0f, 1.0f});
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kTooFar);
    game->ball->PlaceAt(Vec4{2.0f, 0.8f, 0.0f, 1.0f});
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kBallHigh);
    brain->target = nullptr;
    EXPECT_EQ(brain->MayTackle(), BaseTackleBrain::kNoTarget);
}

TEST_F(TackleBrainWorld, AGainedBallResetsTheDecisionForItsCarrierOnly)
{
    AiPlayer* defender = home->players[3];
    AiPlayer* carrier = away->players[9];
    BaseTackleBrain* brain = BrainOfRole(defender, AiClassId::PRPWBMARKER);
    ASSERT_NE(brain, nullptr);
    brain->target = carrier;
    brain->decision.SetState(TackleDecision::kDeclined);
    brain->lastDitchCounter = 4;
    brain->OnPossessionChange(away->players[8]);
    EXPECT_EQ(brain->decision.state, TackleDecision::kDeclined);
    SetMatchTime(201.0f);
    brain->OnPossessionChange(carrier);
    EXPECT_EQ(brain->decision.state, TackleDecision::kCarrierChanged);
    EXPECT_EQ(brain->lastDitchCounter, 0);
}

}  // namespace
