// Motion plans on characters of their own (no team AI): submission and
// take-over, direct starts, the requests on the running motion, plan start's
// decisions and the pools over a long run.
#include "anim/AnimManager.h"
#include "anim/ClipPlayer.h"
#include "anim/MotionInstance.h"
#include "anim/MotionQuery.h"
#include "anim/SelectAnim.h"
#include "anim/ServerSidePlan.h"
#include "match/AiCharacter.h"
#include "match/AiGame.h"

#include "AiWorldFixture.h"
#include "AnimDataFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Plan = MotionUnit::CServerSidePlan;

class Walker : public AiCharacter {
public:
    void UpdateMovement() override { UpdateMotionState(); }
    void UpdateBehaviour() override {}
    void PostUpdate() override {}
    void OnBallContact(int, float) override {}
    int MotionQuery(const float*, const int*) override { return 0; }
    int RequestIdle() override
    {
        ++idles;
        return AiCharacter::RequestIdle();
    }
    int idles = 0;
};

float Ground(const Vec4& a, const Vec4& b) { return std::hypot(a.x - b.x, a.z - b.z); }

class MotionPlanTest : public aiworld::HeapTest {
protected:
    void SetUp() override
    {
        HeapTest::SetUp();
        anim = new AnimManager;
        ASSERT_TRUE(animdata::LoadAnimationData());
    }
    void TearDown() override
    {
        for (Walker* w : walkers) {
            delete w;
        }
        anim->Update();
        EXPECT_EQ(AnimManager::CountPlans(), 0);
        EXPECT_EQ(anim->CountRunning(), 0);
        EXPECT_EQ(MotionUnit::CParamIdList::LiveCount(), 0);  // no plan left a query behind
        delete anim;
        HeapTest::TearDown();
    }
    Walker* Make(float x, float z)
    {
        auto* w = new Walker;
        w->position = Vec4{x, 0.0f, z, 1.0f};
        w->target = w->position;
        walkers.push_back(w);
        return w;
    }
    // A stand, placed (a direct start) or at the character's position.
    Plan* Stand(AiCharacter* c, bool placed, float x = 0.0f, float z = 0.0f)
    {
        Plan* p = Plan::Create();
        p->owner = c;
        p->SetPresent(Plan::kPresentOwner);
        p->SetParam(0, Plan::kKindStand);
        if (placed) {
            p->takeOverPosition = Vec4{x, 0.0f, z, 1.0f};
            p->takeOverFacing = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
            p->SetPresent(Plan::kPresentTakeOverPosition);
        }
        return p;
    }
    void Frame()
    {
        for (Walker* w : walkers) {
            w->UpdateMovement();
        }
        anim->Update();
        SetTime(clock->matchTime + 0.02f);
    }

    AnimManager* anim = nullptr;
    std::vector<Walker*> walkers;
};

TEST_F(MotionPlanTest, ADirectStartPlacesAtTakeOverAndAMoveContinuesItsRunningMotion)
{
    Walker* c = Make(1.0f, 2.0f);
    Plan* placed = Stand(c, true, 5.0f, 5.0f);
    ASSERT_TRUE(placed->Start());
    EXPECT_EQ(placed->directStart, 1);
    placed->Submit();
    EXPECT_EQ(c->motionPlan, nullptr);  // at the next update
    EXPECT_EQ(c->position.x, 1.0f);
    anim->Update();
    ASSERT_EQ(c->motionPlan, placed);
    EXPECT_TRUE(placed->IsRunning());
    EXPECT_EQ(anim->CountRunning(), 1);
    EXPECT_NEAR(c->position.x, 5.0f, 1e-3f);
    EXPECT_NEAR(c->position.z, 5.0f, 1e-3f);
    EXPECT_EQ(c->previousPosition.x, 1.0f);
    EXPECT_EQ(c->previousPosition.z, 2.0f);
    EXPECT_NEAR(c->facing.z, 1.0f, 1e-3f);  // the take-over facing

    // A second direct start keeps where he was as the previous position and
    // takes over the list place.
    Plan* again = Stand(c, true, 8.0f, 5.0f);
    ASSERT_TRUE(again->Start());
    again->Submit();
    anim->Update();
    EXPECT_EQ(c->motionPlan, again);
    EXPECT_NEAR(c->previousPosition.x, 5.0f, 1e-3f);
    EXPECT_NEAR(c->position.x, 8.0f, 1e-3f);
    EXPECT_EQ(anim->CountRunning(), 1);  // the plan it replaced went in the same update

    // A move continues the running motion of the plan it follows.
    MotionRunner* running = again->GetRunner();
    c->target = Vec4{8.0f, 0.0f, 15.0f, 1.0f};
    c->RequestMove(0, 0, 0, 0, 0.5f);
    Plan* move = nullptr;
    for (Plan* p = Plan::GetFirst(); p != nullptr; p = p->listNext) {
        if (p->active != 0) move = p;
    }
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->predecessor, again);
    EXPECT_EQ(again->successor, move);
    anim->Update();
    EXPECT_EQ(c->motionPlan, move);
    EXPECT_EQ(move->GetRunner(), running);  // the plan it followed went in the same update
    EXPECT_EQ(move->predecessor, nullptr);   // and no link names it any more
    EXPECT_EQ(anim->CountRunning(), 1);
}

// A first plan that does not start directly has nothing to continue: it
// still runs (he stands where he is, told that nothing plays) and the next
// move takes him away.
TEST_F(MotionPlanTest, AFirstPlanWithoutADirectStartStillRuns)
{
    Walker* c = Make(3.0f, 4.0f);
    c->target = Vec4{3.0f, 0.0f, 14.0f, 1.0f};
    c->RequestMove(0, 0, 0, 0, 0.5f);
    anim->Update();
    ASSERT_NE(c->motionPlan, nullptr);
    EXPECT_TRUE(c->motionPlan->IsRunning());
    EXPECT_NEAR(c->position.z, 4.0f, 1e-4f);
    for (int f = 0; f < 10; ++f) {
        Frame();
    }
    EXPECT_GE(c->idles, 1);  // told, he asked for his stand
    c->RequestMove(0, 0, 0, 0, 0.5f);
    for (int f = 0; f < 100; ++f) {
        Frame();
    }
    EXPECT_GT(c->position.z, 6.0f);
}

TEST_F(MotionPlanTest, SubmissionsReplaceThePendingOneWithOrWithoutACurrentPlan)
{
    // Before any take-over the newer submission is the one taken over; the
    // older, held by nobody, goes at the next update.
    for (int withCurrent = 0; withCurrent < 2; ++withCurrent) {
        SCOPED_TRACE(withCurrent);
        Walker* c = Make(10.0f * withCurrent, 0.0f);
        if (withCurrent != 0) {
            Plan* first = Stand(c, true, c->position.x, 0.0f);
            first->Start();
            first->Submit();
            anim->Update();
            anim->Update();
        }
        const int before = AnimManager::CountPlans();
        Plan* older = Stand(c, true, c->position.x, 1.0f);
        Plan* newer = Stand(c, true, c->position.x, 2.0f);
        ASSERT_TRUE(older->Start());
        ASSERT_TRUE(newer->Start());
        older->Submit();
        newer->Submit();
        EXPECT_EQ(older->active, 0);
        EXPECT_EQ(newer->active, 1);
        anim->Update();
        EXPECT_EQ(c->motionPlan, newer);
        EXPECT_NEAR(c->position.z, 2.0f, 1e-3f);
        anim->Update();  // and the plan it replaced
        EXPECT_EQ(AnimManager::CountPlans(), before == 0 ? 1 : before);
    }
}

TEST_F(MotionPlanTest, RequestsOnTheRunningMotion)
{
    Walker* c = Make(0.0f, 0.0f);
    Plan* idle = Stand(c, false);
    // No running motion: every request is refused and nothing is stored.
    EXPECT_FALSE(idle->KeepDistanceFromBall(9.144f));
    EXPECT_FALSE(idle->AddAvoidArea(Vec4{}, Vec4{1.0f, 0.0f, 1.0f, 1.0f}, 1));
    EXPECT_FALSE(idle->CancelAvoidAreas(1));
    EXPECT_FALSE(idle->SetAreaRestriction(Vec4{}, Vec4{}, 1));
    EXPECT_FALSE(idle->AddObstacle(Vec4{}, 1.0f));
    EXPECT_EQ(idle->GetRunner(), nullptr);
    idle->Release();

    Plan* placed = Stand(c, true, 0.0f, 0.0f);
    placed->Start();
    placed->Submit();
    anim->Update();
    ASSERT_NE(placed->GetRunner(), nullptr);
    const MotionKeepClear& k = placed->GetRunner()->keepClear;
    // Slots are taken lowest first; cancelling a kind frees only its slots.
    const int kinds[] = {1, 2, 1, 2};
    for (int kind : kinds) {
        EXPECT_TRUE(placed->AddAvoidArea(Vec4{20.0f, 0.0f, 20.0f, 1.0f}, Vec4{22.0f, 0.0f, 21.0f, 1.0f}, kind));
    }
    EXPECT_EQ(k.areas[0][1].x, 20.0f);  // corners (a.x, b.z), (b.x, b.z), (b.x, a.z)
    EXPECT_EQ(k.areas[0][1].z, 21.0f);
    EXPECT_EQ(k.areas[0][3].x, 22.0f);
    EXPECT_EQ(k.areas[0][3].z, 20.0f);
    EXPECT_TRUE(placed->CancelQueuedKind2());
    const int occupied[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(k.areaOccupied[i], occupied[i]) << i;
    }
    EXPECT_TRUE(placed->AddAvoidArea(Vec4{20.0f, 0.0f, 20.0f, 1.0f}, Vec4{22.0f, 0.0f, 21.0f, 1.0f}, 3));
    EXPECT_EQ(k.areaKind[1], 3);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(placed->AddAvoidArea(Vec4{20.0f, 0.0f, 20.0f, 1.0f}, Vec4{22.0f, 0.0f, 21.0f, 1.0f}, 4));
    }
    EXPECT_FALSE(placed->AddAvoidArea(Vec4{}, Vec4{}, 5));  // a ninth is refused

    // Keeping ten yards from where the ball was: a character inside the
    // circle is moved out of it.
    AiGame* game = new AiGame;
    gAiGame = game;
    game->PlaceBallAt(Vec4{3.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_TRUE(placed->KeepDistanceFromBall(9.144f));
    EXPECT_EQ(k.keepDistanceFlag, 1);
    EXPECT_EQ(k.ballPosition.x, 3.0f);
    Frame();
    EXPECT_GE(Ground(c->position, Vec4{3.0f, 0.0f, 0.0f, 1.0f}), 9.144f - 1e-3f);
    EXPECT_TRUE(placed->ClearKeepDistance());
    gAiGame = nullptr;
    delete game;
}

TEST_F(MotionPlanTest, ReleasedPlansGoAtTheNextUpdateAndReleasedRunningPlansLeaveTheList)
{
    Walker* a = Make(0.0f, 0.0f);
    Walker* b = Make(5.0f, 0.0f);
    for (Walker* w : {a, b}) {
        Plan* p = Stand(w, true, w->position.x, 0.0f);
        p->Start();
        p->Submit();
    }
    anim->Update();
    EXPECT_EQ(anim->CountRunning(), 2);
    // A plan a behaviour held and let go of during a frame.
    Plan* held = Stand(a, false);
    held->AddRef();
    held->Release();
    EXPECT_EQ(AnimManager::CountPlans(), 3);
    anim->Update();
    EXPECT_EQ(AnimManager::CountPlans(), 2);
    // Releasing the running plans frees their nodes at once; the characters
    // lose their plans, which go at the next update.
    anim->ReleaseRunningPlans();
    EXPECT_EQ(anim->CountRunning(), 0);
    EXPECT_EQ(a->motionPlan, nullptr);
    EXPECT_EQ(b->motionPlan, nullptr);
    anim->Update();
    EXPECT_EQ(AnimManager::CountPlans(), 0);
}

TEST_F(MotionPlanTest, PrepareDecidesWhetherTheRunningMotionServes)
{
    Walker* c = Make(0.0f, 0.0f);
    // Without a running motion only a direct start can begin.
    Plan* early = Stand(c, false);
    EXPECT_FALSE(early->Prepare(nullptr, nullptr, 0));
    Plan* placed = Stand(c, true);
    EXPECT_TRUE(placed->Prepare(nullptr, nullptr, 0));
    EXPECT_EQ(placed->directStart, 1);
    EXPECT_EQ(placed->GetState(), 2);
    early->Release();
    ASSERT_TRUE(placed->Begin());
    EXPECT_EQ(placed->GetState(), 4);
    placed->Submit();
    anim->Update();

    // A stand without a variant while the current plan joins at once looks
    // at the ball.
    Plan* stand = Stand(c, false);
    EXPECT_TRUE(stand->Prepare(nullptr, nullptr, 0));
    EXPECT_EQ(stand->directStart, 0);
    EXPECT_EQ(placed->joinTime, 0.0f);
    EXPECT_TRUE(stand->IsPresent(5));
    EXPECT_EQ(stand->GetParam(5), 2);
    stand->Release();

    // The referee's signal plays to an exit: a successor waits for it,
    // except the kinds that join at once; past the exit (a negative join
    // time) everybody joins at once from where the character is.
    Plan* signal = Plan::Create();
    signal->owner = c;
    signal->SetParam(0, 26);
    signal->SetParam(6, 3);
    ASSERT_TRUE(signal->Start());
    signal->Submit();
    anim->Update();
    ASSERT_EQ(c->motionPlan, signal);
    ASSERT_NE(signal->GetRunningSelection(), nullptr);
    struct Case {
        int kind;
        bool waits;
    };
    const Case cases[] = {{8, true}, {5, true}, {10, false}, {15, false}, {20, false}};
    for (const Case& k : cases) {
        signal->joinMode = 0;
        signal->PrepareSelection(k.kind);
        EXPECT_EQ(signal->joinTime > 0.0f, k.waits) << k.kind;
        EXPECT_EQ(signal->joinMode != 0, k.waits) << k.kind;
    }
    signal->GetRunner()->timeSpent = 100.0f;
    signal->joinMode = 0;
    signal->PrepareSelection(8);
    EXPECT_EQ(signal->joinMode, 0);
    EXPECT_EQ(signal->joinTime, 0.0f);
    PolarVec2 at = signal->joinPosition;
    at.Complete();
    EXPECT_NEAR(at.ToGround().x, c->position.x, 1e-4f);
    EXPECT_NEAR(at.ToGround().z, c->position.z, 1e-4f);
}

TEST_F(MotionPlanTest, MotionLimitsFromTheRatings)
{
    const struct {
        int r;
        float maxSpeed;
    } cases[] = {{0, 19.0f * 1.4f}, {50, 22.0f * 1.4f}, {100, 25.0f * 1.4f}};
    for (const auto& k : cases) {
        EXPECT_NEAR(MotionUnit::MotionLimits::MaxSpeedOf(k.r, k.r, k.r, k.r), k.maxSpeed, 1e-4f) << k.r;
    }
    // The weights: 10, 5, 3 and 2 of 2000.
    EXPECT_NEAR(MotionUnit::MotionLimits::MaxSpeedOf(100, 0, 0, 0), (19.0f + 3.0f) * 1.4f, 1e-4f);
    EXPECT_NEAR(MotionUnit::MotionLimits::MaxSpeedOf(0, 0, 0, 100), (19.0f + 0.6f) * 1.4f, 1e-4f);
    Walker* c = Make(0.0f, 0.0f);
    c->runSpeed = 6.0f;
    c->sprintBonus = 1.5f;
    MotionUnit::MotionLimits* l = MotionUnit::MotionLimits::Create(c, 7);
    EXPECT_EQ(l->topSpeed, 7.5f);  // the sum of the two top-speed values
    EXPECT_EQ(l->maxSpeed, 9.0f * 1.4f);  // no statistics
    EXPECT_EQ(l->heightScale, 1.0f);
    EXPECT_EQ(l->frame, 7u);
    l->AddRef();
    l->Release();
}

// Twenty-five characters walking, jogging and sprinting between places for
// 10,000 frames: each arrives within 0.2 m (the stop clip's own step) and
// stands, and no pool of the motion engine grows.
TEST_F(MotionPlanTest, TwentyFiveCharactersArriveAndNoPoolGrows)
{
    for (int i = 0; i < 25; ++i) {
        Walker* w = Make(-36.0f + 3.0f * static_cast<float>(i), -10.0f);
        w->PlaceForFirstFrame();
    }
    anim->Update();
    auto pages = [](auto* pool) {
        int n = 0;
        for (; pool != nullptr; pool = pool->GetNext()) ++n;
        return n;
    };
    int planPages = 0, sequencePages = 0, objectPages = 0, selectionPages = 0;
    const int queriesAtRest = MotionUnit::CParamIdList::LiveCount();
    int queries = 0;
    int missed = 0;
    const float speeds[] = {0.3f, 0.6f, 1.0f};
    for (int leg = 0; leg < 10; ++leg) {
        for (int i = 0; i < 25; ++i) {
            Walker* w = walkers[i];
            const float z = leg % 2 == 0 ? 10.0f + static_cast<float>(i % 5) : -10.0f;
            w->target = Vec4{w->position.x + (leg % 3 == 0 ? 2.0f : 0.0f), 0.0f, z, 1.0f};
            const float s = speeds[(i + leg) % 3];
            w->RequestMove(0, s >= 1.0f ? 1 : 0, 0, 0, s);
        }
        for (int f = 0; f < 1000; ++f) {
            if (f % 50 == 0) {
                // A sprint asked for again, as the team AI does.
                for (int i = 0; i < 25; ++i) {
                    if (speeds[(i + leg) % 3] >= 1.0f && walkers[i]->IsAtRestAtTarget() == 0) {
                        walkers[i]->status |= AiCharacter::SprintRequested;
                    }
                }
            }
            Frame();
        }
        for (Walker* w : walkers) {
            if (Ground(w->position, w->target) > 0.2f || w->GetSpeed() > 0.01f) {
                ++missed;
            }
        }
        if (leg == 1) {
            planPages = pages(Plan::g_Pool);
            sequencePages = pages(MotionSequence::g_Pool);
            objectPages = pages(MotionObject::g_Pool);
            selectionPages = pages(MotionUnit::CSelectAnim::g_Pool);
            queries = MotionUnit::CParamIdList::LiveCount();
        }
    }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(pages(Plan::g_Pool), planPages);
    EXPECT_EQ(pages(MotionSequence::g_Pool), sequencePages);
    EXPECT_EQ(pages(MotionObject::g_Pool), objectPages);
    EXPECT_EQ(pages(MotionUnit::CSelectAnim::g_Pool), selectionPages);
    EXPECT_LE(MotionUnit::CParamIdList::LiveCount(), queries);
    // A walker holds his stand's query and at most two more of his move.
    EXPECT_LE(queries, queriesAtRest + 2 * 25);
    anim->Update();  // the plans replaced in the last frame go
    EXPECT_EQ(AnimManager::CountPlans(), 25);
    EXPECT_EQ(anim->CountRunning(), 25);
}

}  // namespace
