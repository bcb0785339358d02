// Skeletons: evaluation into world joint matrices, once per frame, slots,
// attachment to another skeleton's joint, and the animation card's clock.
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"

#include "anim/HirBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sets up the pools and a hierarchy of three joints in a row, each one unit along x from the one
// before. The tests delete their skeletons themselves, and TearDown checks that none is left in
// the slot table.
class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IAL0_CreatePools();
        const auto bytes = hirtest::Image(1, hirtest::Chain(3));
        ASSERT_TRUE(chain.Parse(nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }
    void TearDown() override { EXPECT_EQ(IAL0_AnimatedSkeleton::CountLive(), 0); }

    // Reads a joint's place from the fourth row of its world matrix, where the translation is
    // kept.
    static Vec4 Position(const IAL0_AnimatedSkeleton* s, int joint)
    {
        Matrix44 m;
        s->GetWorldMatrix(joint, m);
        return Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
    }

    SkeletonHierarchy chain;
};

TEST_F(SkeletonTest, ARestPoseChainGivesWorldJointsOnceAFrame)
{
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->SetHierarchy(&chain));
    s->root.m[3][2] = 5.0f;  // placed 5 m along z
    // Opens a new frame. Without it a skeleton already evaluated keeps its matrices, and the
    // update does nothing.
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_FLOAT_EQ(Position(s, 3).x, 3.0f);
    EXPECT_FLOAT_EQ(Position(s, 3).z, 5.0f);
    EXPECT_FLOAT_EQ(Position(s, 1).x, 1.0f);

    // A matrix set by hand shows at the next frame's evaluation, not in this
    // frame (already evaluated), and only once.
    Matrix44 up;
    Matrix44Vu0::Identity(up);
    up.m[3][1] = 2.0f;
    // The matrix replaces the joint's whole local placement, including its one unit along x. In
    // the next frame joint 3 is therefore 2 up but only 2 along x, and one frame later the rest
    // pose is back.
    s->SetJointMatrix(1, up);
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_FLOAT_EQ(Position(s, 3).y, 0.0f);
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_FLOAT_EQ(Position(s, 3).y, 2.0f);
    EXPECT_FLOAT_EQ(Position(s, 3).x, 2.0f);
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_FLOAT_EQ(Position(s, 3).y, 0.0f);

    // A still animation card poses the rest pose.
    IAL0_AnimationCard* card = IAL0_AnimationCard::Create(nullptr, 0.0f);
    ASSERT_NE(card, nullptr);
    s->SetRootCard(card);
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_FLOAT_EQ(Position(s, 3).x, 3.0f);
    // The card is taken off before it is deleted, so the skeleton is not left pointing at it.
    s->SetRootCard(nullptr);
    delete card;
    delete s;
}

TEST_F(SkeletonTest, AFreedSlotIsTakenByTheNextSkeleton)
{
    IAL0_AnimatedSkeleton* a = IAL0_AnimatedSkeleton::Create();
    IAL0_AnimatedSkeleton* b = IAL0_AnimatedSkeleton::Create();
    IAL0_AnimatedSkeleton* c = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(a && b && c);
    const int freed = a->slot;
    delete a;
    IAL0_AnimatedSkeleton* d = IAL0_AnimatedSkeleton::Create();
    ASSERT_NE(d, nullptr);
    // The lowest free slot is handed out again, so the new skeleton comes before the older c in
    // the table.
    EXPECT_EQ(d->slot, freed);
    EXPECT_LT(d->slot, c->slot);
    delete b;
    delete c;
    delete d;
}

TEST_F(SkeletonTest, ASkeletonBeyondTheSlotTableIsRefused)
{
    std::vector<IAL0_AnimatedSkeleton*> all;
    for (int i = 0; i < IAL0_AnimatedSkeleton::kSlotCount; ++i) {
        IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
        ASSERT_NE(s, nullptr) << i;
        all.push_back(s);
    }
    // A full table gives a null pointer and leaves the live skeletons alone, so callers have to
    // check the result of Create.
    EXPECT_EQ(IAL0_AnimatedSkeleton::Create(), nullptr);
    EXPECT_EQ(IAL0_AnimatedSkeleton::CountLive(), IAL0_AnimatedSkeleton::kSlotCount);
    for (IAL0_AnimatedSkeleton* s : all) {
        delete s;
    }
}

TEST_F(SkeletonTest, AnAttachedSkeletonFollowsItsParentsJoint)
{
    IAL0_AnimatedSkeleton* arm = IAL0_AnimatedSkeleton::Create();
    IAL0_AnimatedSkeleton* ball = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(arm && ball);
    arm->SetHierarchy(&chain);
    SkeletonHierarchy one;
    const auto bytes = hirtest::Image(1, {{"ROOT", "BALL", ""}});
    ASSERT_TRUE(one.Parse(nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    ball->SetHierarchy(&one);
    // The skeleton keeps the pointer and not a copy: changing hold.parent further down takes
    // effect without another SetAttachment. It must therefore outlive its use by ball.
    Attachment hold;
    hold.parent = arm;
    hold.parentJoint = 2;
    ball->SetAttachment(&hold);
    arm->root.m[3][1] = 1.0f;
    IAL0_BeginFrame();
    // Only ball is updated, yet the result follows arm's current placement, so the update
    // evaluates the parent first. Joint 2 lies 2 along x, and arm's root adds 1 in y.
    IAL0_UpdateHierarchy(ball, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_FLOAT_EQ(Position(ball, 1).x, 2.0f);
    EXPECT_FLOAT_EQ(Position(ball, 1).y, 1.0f);
    // Next frame the parent has moved.
    arm->root.m[3][0] = 10.0f;
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(ball, IAL0_AnimatedSkeleton::kAllSteps);
    // Arm's root at 10 plus the 2 units to its joint 2.
    EXPECT_FLOAT_EQ(Position(ball, 1).x, 12.0f);
    // A skeleton attached to itself is a loop: it keeps its own placement.
    hold.parent = ball;
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(ball, IAL0_AnimatedSkeleton::kAllSteps);
    // The 12 is where the last update with a real parent left it.
    EXPECT_FLOAT_EQ(Position(ball, 1).x, 12.0f);
    delete ball;
    delete arm;
}

TEST(AnimationCardTest, LoopingClipsWrapAndOthersStopAtTheirEnds)
{
    IAL0_CreatePools();
    IAL0_Animation* clips = IAL0_Animation::NewArray(2);
    ASSERT_NE(clips, nullptr);
    clips[0].frames = 31;
    clips[0].rate = 30.0f;
    clips[0].looping = 1;
    clips[1] = clips[0];
    clips[1].looping = 0;
    // 31 frames have 30 steps between them, and at 30 frames a second that is 1000 ms.
    EXPECT_FLOAT_EQ(clips[0].GetDuration(), 1000.0f);

    IAL0_AnimationCard* card = IAL0_AnimationCard::Create(&clips[0], 0.0f);
    ASSERT_NE(card, nullptr);
    card->SetTime(990.0f);
    card->Advance(20.0f);
    // 990 + 20 = 1010 runs 10 past the end, and the looping clip goes on from there.
    EXPECT_NEAR(card->GetTime(), 10.0f, 1e-3f);
    EXPECT_NE(card->flags & IAL0_AnimationCard::kWrapped, 0);
    card->Advance(1e9f);  // far ahead: still inside the clip
    EXPECT_GE(card->GetTime(), 0.0f);
    EXPECT_LE(card->GetTime(), 1000.0f);

    card->SetAnimation(&clips[1], 0.0f);
    card->SetTime(990.0f);
    card->Advance(20.0f);
    // The same step on a clip that doesn't loop is held at the end, and the flag tells the caller
    // that it stopped there.
    EXPECT_FLOAT_EQ(card->GetTime(), 1000.0f);
    EXPECT_NE(card->flags & IAL0_AnimationCard::kStoppedAtEnd, 0);
    // The card still refers to the second clip, so it goes before the clips do.
    delete card;
    delete clips;  // the run of two goes back whole
    // Both pools must be empty again, which catches a clip or card that was not given back.
    EXPECT_EQ(IAL0_Animation::g_Pool->GetUsed(), 0u);
    EXPECT_EQ(IAL0_AnimationCard::g_Pool->GetUsed(), 0u);
}

}  // namespace
