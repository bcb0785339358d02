// The models on the demo animation data: a character's running motion poses
// his model's skeleton, and the clips' ball contacts reach him.
#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/MotionQuery.h"
#include "anim/ServerSidePlan.h"
#include "match/AiCharacter.h"
#include "match/AnimDataFixture.h"
#include "match/AiWorldFixture.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"
#include "people/models/PersonModelReplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Plan = MotionUnit::CServerSidePlan;

class Actor : public AiCharacter {
public:
    void UpdateMovement() override { UpdateMotionState(); }
    void UpdateBehaviour() override {}
    void PostUpdate() override {}
    void OnBallContact(int, float) override {}
    int MotionQuery(const float*, const int*) override { return 0; }
    int CanCatchBall() override { return 0; }  // a catch is counted as refused
    void OnCatchRefused() override { ++catches; }
    int OnBallReleased() override { return ++releases, 0; }
    int OnKickEvent(const AiKickMessage&) override { return ++kicks, 0; }

    int catches = 0, releases = 0, kicks = 0;
};

class PlayerModelAnimationTest : public aiworld::HeapTest {
protected:
    void SetUp() override
    {
        HeapTest::SetUp();
        anim = new AnimManager;
        ASSERT_TRUE(animdata::LoadAnimationData());
        actor = new Actor;
        BindPlayerModel(CreatePlayerModel(0, 1, false), actor);
        ASSERT_NE(actor->model, nullptr);
        ASSERT_NE(actor->model->GetSkeleton(), nullptr);
        actor->AttachAnimEventHandler(0);
        // At the centre spot facing along z, placed before the first frame.
        actor->PlaceAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 0, 0);
        Frames(5);
    }
    void TearDown() override
    {
        delete actor;
        ReleaseAllPlayerModels();
        anim->Update();
        EXPECT_EQ(AnimManager::CountPlans(), 0);
        EXPECT_EQ(MotionUnit::CParamIdList::LiveCount(), 0);
        delete anim;
        HeapTest::TearDown();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            actor->UpdateMovement();
            IAL0_BeginFrame();
            anim->Update();
            UpdatePlayerModels();
            IAL0_EndFrame();
            SetTime(clock->matchTime + 0.02f);
        }
    }

    AnimManager* anim = nullptr;
    Actor* actor = nullptr;
};

TEST_F(PlayerModelAnimationTest, AWalkMovesTheFeetBesideTheCharacter)
{
    actor->target = Vec4{0.0f, 0.0f, 20.0f, 1.0f};
    actor->RequestMove(0, 0, 0, 0, 0.3f);
    float low = 10.0f, high = -10.0f, farthest = 0.0f;
    for (int f = 0; f < 100; ++f) {
        Frames(1);
        ASSERT_NE(actor->motionPlan, nullptr);
        const Vec4 foot = actor->GetBonePosition(22);
        low = std::min(low, foot.y);
        high = std::max(high, foot.y);
        const float dx = foot.x - actor->position.x, dz = foot.z - actor->position.z;
        farthest = std::max(farthest, std::sqrt(dx * dx + dz * dz));
    }
    EXPECT_GT(actor->position.z, 1.0f);
    // The clip lifts the foot (the rest pose would hold it still) and the
    // foot stays within a stride of the character.
    EXPECT_GT(high - low, 0.03f);
    EXPECT_LT(farthest, 1.0f);
    EXPECT_GE(low, -0.05f);
}

TEST_F(PlayerModelAnimationTest, TheClipsBallContactsReachTheCharacterThroughHisModel)
{
    struct Case {
        const char* what;
        int kind, variant;  // variant: parameter 10 for a pass, 1 for a save
        Vec4 contact;       // a save's ball point, from the character
        int kicks, catches, releases;
    } const cases[] = {
        {"ground pass", 1, 2, {}, 1, 0, 0},
        {"grab and throw", 6, 7, {1.0f, 0.5f, 0.0f, 1.0f}, 0, 1, 1},
        {"parry", 6, 11, {0.5f, 1.0f, 0.0f, 1.0f}, 0, 0, 1},
    };
    for (const Case& c : cases) {
        actor->kicks = actor->catches = actor->releases = 0;
        Plan* plan = Plan::Create();
        ASSERT_NE(plan, nullptr);
        plan->SetParam(0, c.kind);
        plan->owner = actor;
        plan->SetPresent(Plan::kPresentOwner);
        if (c.kind == 1) {
            plan->SetParam(10, c.variant);
            plan->kickTarget = Vec4{0.0f, 0.0f, 20.0f, 1.0f};
            plan->SetPresent(Plan::kPresentKickTarget);
        } else {
            plan->SetParam(1, c.variant);
            plan->destination = Vec4{actor->position.x + c.contact.x, c.contact.y, actor->position.z + c.contact.z, 1.0f};
            plan->SetPresent(Plan::kPresentDestination);
            plan->travel = Vec4{0.0f, 0.0f, -20.0f, 0.0f};
        }
        plan->Start();
        plan->Activate();
        Frames(100);
        EXPECT_EQ(actor->kicks, c.kicks) << c.what;
        EXPECT_EQ(actor->catches, c.catches) << c.what;
        EXPECT_EQ(actor->releases, c.releases) << c.what;
        // Back to a stand for the next.
        actor->PlaceAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 0.0f, 10.0f, 1.0f}, 0, 0);
        Frames(5);
    }
}

TEST_F(PlayerModelAnimationTest, AReplayRecordShowsThePoseItWasTakenFromAndLeavesTheMatchsBones)
{
    actor->target = Vec4{0.0f, 0.0f, 20.0f, 1.0f};
    actor->RequestMove(0, 0, 0, 0, 0.3f);
    Frames(30);
    auto* model = static_cast<PlayerModel*>(actor->model);
    // (A model without meshes records only when asked.)
    EXPECT_EQ(model->m_pReplay, nullptr);
    model->RecordForReplays();
    ASSERT_NE(model->m_pReplay, nullptr);
    EXPECT_TRUE(model->m_pReplay->IsRegistered());
    const IAL0_AnimatedSkeleton* skeleton = model->GetSkeleton();
    ASSERT_EQ(skeleton->joints.count, std::uint32_t(PersonModelReplay::kJoints));

    PersonModelReplay::State first{}, second{};
    model->m_pReplay->SaveState(&first);
    EXPECT_FLOAT_EQ(first.x, model->m_Position.x);
    EXPECT_FLOAT_EQ(first.z, model->m_Position.z);
    Vec4 bones[27];
    for (int b = 0; b < 27; ++b) ASSERT_TRUE(model->GetBonePosition(b, bones[b]));

    // The record shown alone gives back the pose of the set it was taken
    // from, placed where the character stood.
    model->m_pReplay->Interpolate(&first, &first, 1.0f, 0.0f);
    const Matrix44* shown = model->m_pReplay->Joints();
    for (int j = 1; j < PersonModelReplay::kJoints; ++j) {
        const Matrix44& live = skeleton->PosedJoint(model->m_BoneSet, std::uint32_t(j));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(shown[j].m[3][k], live.m[3][k], 2.0f) << "joint " << j;
    }
    model->Update();
    EXPECT_TRUE(model->ShowsReplay());
    EXPECT_NEAR(model->m_WorldMatrix.m[3][0], first.x, 1e-3f);
    EXPECT_NEAR(model->m_WorldMatrix.m[3][2], first.z, 1e-3f);
    EXPECT_EQ(model->m_WorldMatrix.m[3][1], 0.0f);
    // What is hung on a hand (a linesman's flag) follows the hand shown.
    Matrix44 hand;
    model->GetDrawnJointMatrix(11, hand);
    EXPECT_NEAR(hand.m[3][0], bones[11].x * 100.0f, 2.0f);
    EXPECT_NEAR(hand.m[3][1], bones[11].y * 100.0f, 2.0f);
    EXPECT_NEAR(hand.m[3][2], bones[11].z * 100.0f, 2.0f);

    // Halfway to a later record: between the two positions.
    Frames(10);
    model->m_pReplay->SaveState(&second);
    ASSERT_GT(second.z - first.z, 10.0f);
    for (int b = 0; b < 27; ++b) ASSERT_TRUE(model->GetBonePosition(b, bones[b]));
    const Matrix44 later = skeleton->root;
    model->m_pReplay->Interpolate(&first, &second, 0.5f, 0.02f);
    model->Update();
    EXPECT_NEAR(model->m_WorldMatrix.m[3][2], (first.z + second.z) * 0.5f, 1e-2f);
    // The skeleton and the bones the match reads are as the match left them.
    EXPECT_EQ(std::memcmp(&skeleton->root, &later, sizeof later), 0);
    for (int b = 0; b < 27; ++b) {
        Vec4 now;
        ASSERT_TRUE(model->GetBonePosition(b, now));
        EXPECT_EQ(std::memcmp(&now, &bones[b], sizeof now), 0) << "bone " << b;
    }

    // A frame without a replay draws the live model again.
    model->Update();
    EXPECT_FALSE(model->ShowsReplay());
    EXPECT_EQ(std::memcmp(&model->m_WorldMatrix, &skeleton->root, sizeof later), 0);
}

}  // namespace
