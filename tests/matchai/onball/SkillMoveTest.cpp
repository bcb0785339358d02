#include "matchai/onball/ContactCandidateCases.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/IncidentalActions.h"
#include "matchai/onball/PaSpecialPass.h"
#include "matchai/onball/PrPossessor.h"

#include "match/AiBall.h"
#include "match/BallInterception.h"
#include "anim/ServerSidePlan.h"
#include "match/AiWorldFixture.h"
#include "foundation/EventManager.h"
#include "match/PlayerAbilities.h"
#include "foundation/StorableHandlerMaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kHalfPi = 1.57079633f;

class SkillMoves : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        aiworld::WorldTest::SetUp();
        IntoOpenPlay();
        player = game->teams[0]->players[8];
        saved[0] = DribbleOption::ms_InterceptMin;
        saved[1] = DribbleOption::ms_InterceptMax;
        saved[2] = DribbleOption::ms_InterceptAngleImportance;
        DribbleOption::ms_InterceptMin = 1.5f;
        DribbleOption::ms_InterceptMax = 6.0f;
        DribbleOption::ms_InterceptAngleImportance = 0.5f;
    }
    void TearDown() override
    {
        DribbleOption::ms_InterceptMin = saved[0];
        DribbleOption::ms_InterceptMax = saved[1];
        DribbleOption::ms_InterceptAngleImportance = saved[2];
        aiworld::WorldTest::TearDown();
    }

    AiPlayer* player = nullptr;
    float saved[3] = {};
};

bool Same(const Vec4& a, const Vec4& b) { return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f; }

}  // namespace

TEST_F(SkillMoves, ChooseMoveClassSwapsTheSpinFeintAndTheFelvarro)
{
    struct Case {
        float a8;
        float a9;
        int requested;
        int played;
    };
    const Case cases[] = {
        {80, 70, AiClassId::PASPINFEINT, AiClassId::PASPINFEINT},
        {70, 70, AiClassId::PASPINFEINT, AiClassId::PASPINFEINT},
        {75, 64, AiClassId::PASPINFEINT, AiClassId::PASTEPOVER},
        {99, 99, AiClassId::PAFELVARRO, AiClassId::PASHIMMY},
        {10, 10, AiClassId::PAKNOCKAHEAD, AiClassId::PAKNOCKAHEAD},
        {10, 10, AiClassId::PASTEPOVER, AiClassId::PASTEPOVER},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaSpecialPass::ChooseMoveClass(c.a8, c.a9, c.requested), c.played) << c.a8 << " " << c.a9;
    }
}

TEST_F(SkillMoves, RecentTricksKnockTheBallFarther)
{
    PaShimmy shimmy(player);
    player->abilities->values[4] = 0.5f;
    player->abilities->values[5] = 0.5f;
    // The window is 9 s for the best dribbler, 20 s for the worst.
    EXPECT_FLOAT_EQ(PaSpecialPass::RecentWindow(1.0f, 1.0f), 9.0f);
    EXPECT_FLOAT_EQ(PaSpecialPass::RecentWindow(0.0f, 0.0f), 20.0f);
    const float range[2] = {4.0f, 6.0f};
    const float factors[] = {1.0f, 1.05f, 1.1f, 1.4f, 1.8f, 1.8f};
    SetMatchTime(100.0f);
    for (int moves = 0; moves < 6; ++moves) {
        EXPECT_NEAR(shimmy.KnockDistance(range), 5.0f * factors[moves], 1e-4f) << moves;
        player->PushSkillMoveTime();
    }
    // Moves older than the window (14.5 s here) do not count.
    SetMatchTime(115.0f);
    EXPECT_NEAR(shimmy.KnockDistance(range), 5.0f, 1e-4f);
    // The knock-ahead's own: lerp by speed, less a tenth for a receiver
    // who has not got the ball yet.
    PaKnockAhead knock(player);
    player->abilities->values[2] = 0.25f;
    EXPECT_NEAR(knock.KnockDistance(range), 4.5f, 1e-4f);
}

TEST_F(SkillMoves, PressureComesFromOpponentsAheadNeverFromTheSide)
{
    const Vec4 p{0.0f, 0.0f, 0.0f, 1.0f};
    const Vec4 v{1.0f, 0.0f, 0.0f, 0.0f};
    // Head-on and near: full pressure.
    EXPECT_NEAR(PaSpecialPass::PressureValue(p, v, Vec4{4.0f, 0.0f, 0.0f, 1.0f}), 1.0f, 1e-5f);
    // At 90 degrees or behind: none.
    EXPECT_FLOAT_EQ(PaSpecialPass::PressureValue(p, v, Vec4{0.0f, 0.0f, 5.0f, 1.0f}), 0.0f);
    EXPECT_FLOAT_EQ(PaSpecialPass::PressureValue(p, v, Vec4{-3.0f, 0.0f, 1.0f, 1.0f}), 0.0f);
    // Far ahead (meeting point beyond the range plus 4 m): none.
    EXPECT_FLOAT_EQ(PaSpecialPass::PressureValue(p, v, Vec4{30.0f, 0.0f, 0.0f, 1.0f}), 0.0f);
    // The strongest gives the direction; with all at 0 the first one still
    // does; with none it is the facing.
    const Vec4 facing{0.0f, 0.0f, 1.0f, 0.0f};
    const Vec4 both[2] = {{0.0f, 0.0f, 5.0f, 1.0f}, {4.0f, 0.0f, 1.0f, 1.0f}};
    EXPECT_TRUE(Same(PaSpecialPass::PressureAmong(p, v, facing, both, 2), Vec4{4.0f, 0.0f, 1.0f, 0.0f}));
    const Vec4 side[2] = {{0.0f, 0.0f, 5.0f, 1.0f}, {0.0f, 0.0f, -5.0f, 1.0f}};
    EXPECT_TRUE(Same(PaSpecialPass::PressureAmong(p, v, facing, side, 2), Vec4{0.0f, 0.0f, 5.0f, 0.0f}));
    EXPECT_TRUE(Same(PaSpecialPass::PressureAmong(p, v, facing, nullptr, 0), facing));
}

TEST_F(SkillMoves, PickTrickSideTurnsAwayAndKeepsInsideThePitch)
{
    PaSpecialPass::TrickInfo info;
    info.distance = 5.0f;
    info.window[0] = 0.5f;
    info.window[1] = 0.7f;
    info.offset = Vec4{0.3f, 0.0f, 0.5f, 0.0f};
    // Facing +x: the unmirrored version lies to his right (-z).
    const Vec4 oR{0.5f, 0.0f, -0.3f, 0.0f};
    const Vec4 oL{0.5f, 0.0f, 0.3f, 0.0f};
    struct Case {
        float z;
        Vec4 pressure;
        Vec4 played;
    };
    const Case cases[] = {
        {0.0f, {0.0f, 0.0f, 1.0f, 0.0f}, oR},    // both inside: away from pressure on his left
        {0.0f, {0.0f, 0.0f, -1.0f, 0.0f}, oL},   // and from pressure on his right
        {30.0f, {0.0f, 0.0f, 1.0f, 0.0f}, oL},   // only the mirrored one inside
        {-30.0f, {0.0f, 0.0f, -1.0f, 0.0f}, oR}, // only the unmirrored one inside
        {36.0f, {0.0f, 0.0f, -1.0f, 0.0f}, oR},  // neither: the unmirrored one
    };
    for (const Case& c : cases) {
        const Vec4 from{0.0f, 0.0f, c.z, 1.0f};
        int side = -1;
        EXPECT_TRUE(Same(PaSpecialPass::PickTrickSide(info, 0.0f, from, c.pressure, &side), c.played)) << c.z;
        EXPECT_EQ(side, c.played.z < 0.0f ? 1 : 0) << c.z;  // the unmirrored offset lies clockwise
    }
    // Clips without a contact offset (the demo's tricks): the versions are
    // told apart by where they go, the window turning the unmirrored one
    // to his left (+z). Pressure on his left plays the mirrored one on side
    // 1, pressure on his right the unmirrored one on side 0; with only one
    // inside the pitch that one, as above.
    info.offset = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    struct SideCase {
        float z;
        float pressureZ;
        int side;
    };
    const SideCase sides[] = {{0.0f, 1.0f, 1}, {0.0f, -1.0f, 0}, {30.0f, 1.0f, 1}, {-30.0f, -1.0f, 0}, {36.0f, -1.0f, 0}};
    for (const SideCase& c : sides) {
        int side = -1;
        PaSpecialPass::PickTrickSide(info, 0.0f, Vec4{0.0f, 0.0f, c.z, 1.0f}, Vec4{0.0f, 0.0f, c.pressureZ, 0.0f}, &side);
        EXPECT_EQ(side, c.side) << c.z << " " << c.pressureZ;
    }
}

TEST_F(SkillMoves, AKnockAheadOutsideItsWindowTurnsOntoTheNearerEdge)
{
    const float window[2] = {-0.5f, 0.5f};
    // Facing +z (heading pi/2): the window runs from pi/2 - 0.5 to pi/2 + 0.5.
    const Vec4 inside{0.2f, 0.0f, 1.0f, 0.0f};
    EXPECT_TRUE(Same(PaKnockAhead::AimInWindow(inside, kHalfPi, window), inside));
    const Vec4 turned = PaKnockAhead::AimInWindow(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, kHalfPi, window);
    EXPECT_NEAR(std::atan2(turned.z, turned.x), kHalfPi - 0.5f, 1e-4f);
    const Vec4 other = PaKnockAhead::AimInWindow(Vec4{-1.0f, 0.0f, 0.1f, 0.0f}, kHalfPi, window);
    EXPECT_NEAR(std::atan2(other.z, other.x), kHalfPi + 0.5f, 1e-4f);
}

TEST_F(SkillMoves, ThreeSpinFeintsWithinFifteenSecondsMakeAStumble)
{
    struct Case {
        std::vector<float> times;
        std::vector<bool> stumbles;
    };
    const Case cases[] = {
        {{0.0f, 5.0f, 10.0f}, {false, false, true}},
        {{0.0f, 5.0f, 20.1f}, {false, false, false}},
        // An old feint starts no count: two after it are not three.
        {{0.0f, 100.0f, 105.0f}, {false, false, false}},
        {{0.0f, 100.0f, 105.0f, 110.0f}, {false, false, false, true}},
        // The count returns to 0 after a stumble.
        {{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, {false, false, true, false, false, true}},
    };
    for (const Case& c : cases) {
        int count = 0;
        float last = -9e20f;
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(PaSpecialPass::CountSpinFeint(count, last, c.times[i]), c.stumbles[i]) << i;
        }
    }
}

TEST_F(SkillMoves, TheThirdSpinFeintHandsOverToTheStumble)
{
    SetMatchTime(50.0f);
    player->spinFeintCount = 2;
    player->lastSpinFeintTime = 45.0f;
    auto* feint = new PaSpinFeint(player);
    feint->Start();
    EXPECT_EQ(player->spinFeintCount, 0);
    ASSERT_NE(feint->followUp, nullptr);
    EXPECT_EQ(feint->followUp->GetClassId(), AiClassId::PASTUMBLE);
    feint->Update();
    ASSERT_NE(player->action, nullptr);
    EXPECT_EQ(player->action->GetClassId(), AiClassId::PASTUMBLE);
    player->EndAction();
}

TEST_F(SkillMoves, ALaunchedTrickIsHeardAndRemembered)
{
    struct Heard {
        Heard()
        {
            StorableHandlerMaker::ConstructHandlerImpl(handler, this, &Heard::On);
            HandlerList::Add(gEventManager.m_SkillMoveEvents, handler);
        }
        ~Heard() { HandlerList::Remove(gEventManager.m_SkillMoveEvents, handler); }
        void On(const void* e) { events.push_back(*static_cast<const SkillMoveEvent*>(e)); }
        StorableHandler handler;
        std::vector<SkillMoveEvent> events;
    } heard;
    game->PlaceBallAt(player->position);
    SetMatchTime(10.0f);
    // On the heap: the ball's touch history keeps the action.
    auto* step = new PaStepOver(player);
    step->AddRef();
    step->trickOffset = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    step->LaunchBall();
    ASSERT_EQ(heard.events.size(), 1u);
    EXPECT_EQ(heard.events[0].moveCode, 3);
    EXPECT_EQ(heard.events[0].playerId, player->GetDatabaseId());
    EXPECT_EQ(heard.events[0].team, 0);
    EXPECT_EQ(player->CountSkillMovesSince(1.0f), 1);
    EXPECT_GT(step->knockDistance, 0.0f);
    step->Release();
}

TEST_F(SkillMoves, TheBallUsersRequestStartsTheChosenTrick)
{
    MakeModels();  // the trick motions come from the clips
    game->PlaceBallAt(player->position);
    game->ball->SetPossessor(player, 0);
    auto* role = new PrPossessor(player);
    role->Start();
    struct Case {
        int requested;
        int played;
    };
    for (const Case c : {Case{AiClassId::PAFELVARRO, AiClassId::PASHIMMY}, Case{AiClassId::PASTEPOVER, AiClassId::PASTEPOVER}}) {
        role->requestA.Reset();
        role->requestA.classId = c.requested;
        role->requestA.isSkillMove = 1;
        role->requestA.target = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
        role->currentRequest = &role->requestA;
        ASSERT_TRUE(role->StartRequestedAction()) << c.requested;
        EXPECT_EQ(role->currentRequest, nullptr);
        ASSERT_NE(player->action, nullptr);
        EXPECT_EQ(player->action->GetClassId(), c.played);
        player->EndAction();
    }
}

TEST_F(SkillMoves, ContactCandidatesNeedTimeAndReach)
{
    MakeModels();  // the trick motions come from the clips
    PaStepOver step(player);
    ExpectCandidatesNeedTimeAndReach(step, player, [](const MotionUnit::CServerSidePlan& trial, const Vec4&, float time) {
        // The trick motion meets the ball there and then.
        EXPECT_EQ(trial.GetParam(0), 19);
        EXPECT_EQ(trial.GetParam(1), 39);
        EXPECT_NEAR(trial.contactTime, AiNow() + time, 1e-5f);
    });
}
