// The ball-control action: its skill band, its touch from a request, the
// contact candidates it accepts, its downgrade, the immediate control that
// takes the ball at once, and the event of its touch.
#include "matchai/onball/PaControl.h"

#include "anim/ServerSidePlan.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiWorldFixture.h"
#include "match/BallTrajectory.h"
#include "foundation/EventManager.h"
#include "match/PadInputState.h"
#include "matchai/onball/PrBallUser.h"
#include "matchai/onball/PrReceiver.h"
#include "match/MatchEventRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Plan = MotionUnit::CServerSidePlan;

// The trial plans' answers: the motion's contact height (query 11).
float g_ContactHeight = 0.0f;
bool FakeFloat(const Plan*, int type, float* out)
{
    if (type != 11) {
        return false;
    }
    *out = g_ContactHeight;
    return true;
}
int FakeFlag(const Plan*, int) { return 0; }
bool FakeRunning(const Plan*) { return false; }
const PaOneTime::PlanAnswers kFake{FakeFloat, FakeFlag, FakeRunning};

std::vector<BallControlEventRecord> g_Events;
void OnControl(const void* event) { g_Events.push_back(*static_cast<const BallControlEventRecord*>(event)); }

class Control : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        PaOneTime::InstallPlanAnswers(&kFake);
        g_ContactHeight = 0.0f;
        player = game->teams[0]->players[6];
        g_Events.clear();
        StorableHandlerMaker::ConstructFunctionHandler(handler, OnControl);
        HandlerList::Add(gEventManager.m_BallControlEvents, handler);
    }
    void TearDown() override
    {
        HandlerList::Remove(gEventManager.m_BallControlEvents, handler);
        PaOneTime::InstallPlanAnswers(nullptr);
        aiworld::WorldTest::TearDown();
    }
    // A candidate of the control's contact search at the point and time.
    int Evaluate(PaControl& control, const Vec4& point, float t, Plan** trial)
    {
        BallInterception search(player, 1);
        *trial = nullptr;
        return control.EvaluateCandidate(search, point, t, 0, trial);
    }
    static void Drop(Plan* trial)
    {
        if (trial != nullptr) {
            trial->Release();
        }
    }
    // A point a metre ahead of the player at the height.
    Vec4 Ahead(float height) const
    {
        return Vec4{player->position.x + 1.0f, height, player->position.z, 1.0f};
    }

    AiPlayer* player = nullptr;
    StorableHandler handler;
    PadInputState pad{0};
};

}  // namespace

TEST(ControlRules, SkillBandsAndTheirValuesAtTheBoundaries)
{
    struct Row {
        float score;
        int band;
        float value;
    };
    const Row rows[] = {
        {0.1f, 0, 0.1f}, {0.2f, 0, 0.2f}, {0.35f, 1, 0.35f}, {0.36f, 2, 0.65f},
        {0.65f, 2, 0.65f}, {0.85f, 3, 0.85f}, {0.86f, 4, 0.85f},
    };
    for (const Row& r : rows) {
        float value = -1.0f;
        EXPECT_EQ(PaControl::SkillBandOf(r.score, &value), r.band) << r.score;
        EXPECT_FLOAT_EQ(value, r.value) << r.score;
    }
}

TEST(ControlRules, ControlTypesAndFirstTouchQualities)
{
    const int types[][2] = {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {4, 3}, {7, 0}};
    for (const auto& t : types) {
        EXPECT_EQ(PaControl::ControlTypeOf(t[0]), t[1]) << t[0];
    }
    struct Row {
        float height, skill;
        int quality;
    };
    const Row rows[] = {{0.4f, 0.8f, 0}, {0.41f, 0.8f, 1}, {0.71f, 0.8f, 1}, {0.73f, 0.8f, 2}, {0.0f, 0.0f, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(PaControl::HeightQuality(r.height, r.skill), r.quality) << r.height << " " << r.skill;
    }
}

TEST_F(Control, TheTouchFromARequestGivesTheContactKindAndPushWeightOnce)
{
    struct Row {
        int sprint;
        float power;
        int kind;
        float weight;
    };
    const Row rows[] = {
        {0, 1.0f, 3, 0.72f}, {0, 0.3f, 3, 0.72f}, {0, 0.0f, 1, 0.0f}, {0, -2.0f, 1, 0.0f},
        {1, 0.5f, 4, 1.0f},  {1, 2.0f, 4, 1.0f},  {1, 0.0f, 1, 0.0f},
    };
    for (const Row& r : rows) {
        PaControl control(player);
        control.SetTouchFromRequest(Vec4{0.0f, 0.0f, 1.0f, 0.0f}, r.sprint, r.power);
        EXPECT_EQ(control.contactKind, r.kind) << r.sprint << " " << r.power;
        EXPECT_FLOAT_EQ(control.pushWeight, r.weight) << r.sprint << " " << r.power;
        EXPECT_EQ(control.Has(PaControl::kSprintTouch), r.sprint != 0);
        // A second request changes nothing.
        control.SetTouchFromRequest(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 1 - r.sprint, 0.5f);
        EXPECT_EQ(control.contactKind, r.kind);
        EXPECT_FLOAT_EQ(control.controlDirection.z, 1.0f);
    }
}

TEST_F(Control, ADowngradeHappensOnceAndOnlyToAPlannedFirstTouch)
{
    PaControl planned(player);
    planned.controlMode = 1;
    planned.contactKind = 4;
    EXPECT_TRUE(planned.Downgrade());
    EXPECT_EQ(planned.contactKind, 3);
    EXPECT_FLOAT_EQ(planned.touchDelay, 0.8f);
    planned.contactKind = 4;
    EXPECT_FALSE(planned.Downgrade());
    EXPECT_EQ(planned.contactKind, 4);

    PaControl immediate(player);
    immediate.controlMode = 2;
    immediate.contactKind = 4;
    EXPECT_FALSE(immediate.Downgrade());
    EXPECT_EQ(immediate.contactKind, 4);
}

TEST_F(Control, CandidatesTooSoonAreRefusedAndOneWithoutATimeTakesTheBallsFlight)
{
    SetMatchTime(5.0f);
    for (const float t : {0.0f, 0.1f, 0.15f}) {
        PaControl control(player);
        Plan* trial = nullptr;
        EXPECT_EQ(Evaluate(control, Ahead(0.0f), t, &trial), 0) << t;
        EXPECT_EQ(trial, nullptr);
    }
    // A rolling ball: its time between the prediction points is the kick time.
    BallTrajectory& body = game->ball->body;
    body.m_State = BallPhysics::kAirborne;
    body.m_SampleCount = 50;
    body.m_CurrentSample = 10;
    body.m_BounceCount = 0;
    for (unsigned i = 0; i < body.m_SampleCount; ++i) {
        body.m_Samples[i] = BallSample{0.5f * static_cast<float>(i), 0.2f, 0.0f, 0.0f};
    }
    const float between = game->ball->GetTimeBetweenPredictionPoints();
    ASSERT_GT(between, 0.0f);
    PaControl control(player);
    Plan* trial = nullptr;
    ASSERT_EQ(Evaluate(control, Ahead(0.0f), -1.0f, &trial), 3);
    ASSERT_NE(trial, nullptr);
    EXPECT_NEAR(trial->contactTime, AiNow() + between, 1e-4f);
    EXPECT_EQ(trial->GetParam(0), 4);
    Drop(trial);
}

TEST_F(Control, AKickKindFourCandidateMustMeetTheContactHeightWhichNarrowsWithEachAccepted)
{
    SetMatchTime(5.0f);
    PaControl control(player);
    control.SetKind(4);
    struct Step {
        float height;
        int answer;
    };
    // From 0.35 m: 0.3 is taken, then nothing above 0.3, then 0.2 narrows it.
    const Step steps[] = {{0.36f, 0}, {0.3f, 3}, {0.32f, 0}, {0.2f, 3}, {0.25f, 0}, {0.2f, 3}};
    for (const Step& s : steps) {
        Plan* trial = nullptr;
        EXPECT_EQ(Evaluate(control, Ahead(s.height), 1.0f, &trial), s.answer) << s.height;
        Drop(trial);
    }
    EXPECT_NEAR(control.alignTime, 0.2f, 1e-6f);
    // Another kick kind has no height limit.
    PaControl other(player);
    Plan* trial = nullptr;
    EXPECT_EQ(Evaluate(other, Ahead(0.6f), 1.0f, &trial), 3);
    EXPECT_EQ(other.alignTime, 9e20f);
    Drop(trial);
}

TEST_F(Control, AnImmediateControlTakesTheBallOnItsFirstUpdateAndEnds)
{
    IntoOpenPlay();
    const Vec4 foot{player->position.x + 0.3f, 0.0f, player->position.z, 1.0f};
    game->PlaceBallAt(foot);
    PaControl* control = PaControl::TakeBallNow(player);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(player->action, control);
    EXPECT_EQ(control->controlMode, 2);
    EXPECT_TRUE(control->Has(PaControl::kHasBall));
    // Normal play sees its touch as still to come.
    EXPECT_TRUE(control->IsPending());
    control->Update();
    EXPECT_EQ(player->action, nullptr);
    EXPECT_EQ(game->GetBallPossessor(), player);
    ASSERT_EQ(g_Events.size(), 1u);
    EXPECT_EQ(g_Events[0].player, player->GetDatabaseId());
    EXPECT_EQ(g_Events[0].side, 0);
    EXPECT_EQ(g_Events[0].kind, 0);
    EXPECT_EQ(g_Events[0].code, 0);
    Step(2);
}

// A requested pass of the player's ball-user role replaces the control's
// own first touch: the pass follows the control, the request is carried
// out; a move request, or a touch after the first, leaves the control's.
TEST_F(Control, TheRequestedKickTakesOverTheFirstTouch)
{
    IntoOpenPlay();
    AiPlayer* mate = game->teams[0]->players[7];
    aiworld::Teleport(mate, Vec4{player->position.x + 10.0f * -player->team->GetEndSign(), 0.0f,
                                 player->position.z + 4.0f, 1.0f});
    game->PlaceBallAt(Vec4{player->position.x + 0.3f, 0.0f, player->position.z, 1.0f});
    auto* role = new PrReceiver(player);
    role->Start();
    // At his feet: the pass is played by the ball's possessor.
    game->ball->SetPossessor(player, 0);
    struct Row {
        const char* what;
        bool move;
        int touches;
        bool takesOver;
    };
    // (The pass comes last: its touch hands the player the possessor's role.)
    const Row rows[] = {{"a move", true, 0, false}, {"after a touch", false, 1, false}, {"a pass", false, 0, true}};
    for (const Row& row : rows) {
        BallUserRequest* r = role->TakeRequestRecord();
        r->isKick = row.move ? 0 : 1;
        r->isMove = row.move ? 1 : 0;
        r->classId = AiClassId::PAGROUNDPASS;
        r->receiver = mate;
        r->power = 0.5f;
        r->target = Vec4{-player->team->GetEndSign(), 0.0f, 0.0f, 0.0f};
        player->pad = &pad;  // a human's request is carried out as it stands
        // (On the heap: the ball keeps the touch that launched it.)
        auto* owned = new PaControl(player);
        owned->AddRef();
        PaControl& control = *owned;
        control.touchCount = row.touches;
        // Running as his action: the possessor's role his touch hands him
        // waits for it, and the receiving role stays.
        owned->Start();
        EXPECT_EQ(control.TakeOverRequestedKick(), row.takesOver) << row.what;
        if (row.takesOver) {
            ASSERT_NE(control.followUp, nullptr);
            EXPECT_EQ(IsA(control.followUp, AiClassId::PAGROUNDPASS), 1);
            EXPECT_EQ(role->currentRequest, nullptr);
            EXPECT_EQ(role->queuedRequest, r);
            EXPECT_EQ(r->immediate, 1);
            EXPECT_NE(control.oneTimeFlags & PaControl::kTakenOver, 0u);
        } else {
            EXPECT_EQ(control.followUp, nullptr) << row.what;
            EXPECT_EQ(role->currentRequest, r) << row.what;
        }
        owned->Release();
        player->pad = nullptr;
        role->currentRequest = role->queuedRequest = nullptr;
        if (player->action == owned) {
            owned->End();
        }
    }
}
