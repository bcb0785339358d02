// The match ball's skeleton: loaded from the demo disc's hierarchy and
// animation pack, attached to the hands of a character that catches the
// ball, and let go where the hands last were.
#include "anim/CharacterMotionTable.h"
#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/SkeletonFileCache.h"
#include "foundation/Clock.h"
#include "match/AiBall.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/CharacterModel.h"
#include "matchai/onball/PaOneTime.h"

#include "AiWorldFixture.h"
#include "anim/HirBuilder.h"
#include "gamedata/WorldFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class BallSkeletonTest : public aiworld::WorldTest {
protected:
    static void SetUpTestSuite() { s_Disc = std::make_unique<worldtest::MountedDisc>(worldtest::DemoDiscDir()); }
    static void TearDownTestSuite() { s_Disc.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(s_Disc->Mounted()) << "no demo disc at " << worldtest::DemoDiscDir();
        IAL0_CreatePools();
        WorldTest::SetUp();
        // The players' models hold skeletons of their own.
        playerSkeletons = IAL0_AnimatedSkeleton::CountLive();
        ball = game->ball;
        ASSERT_NE(ball, nullptr);
        ASSERT_TRUE(pack.LoadFromFile("animation/anim-pack.taf"));
    }
    // The ball goes with the world: its skeleton, clips and hierarchy too
    // (the test may hold skeletons of its own).
    void ExpectEverythingGivenBack(int skeletonsOfTheTest = 0)
    {
        TearDownWorld();
        EXPECT_FALSE(SkeletonFileCache::IsCached(MatchBall::kHierarchyFile));
        EXPECT_EQ(IAL0_AnimatedSkeleton::CountLive(), skeletonsOfTheTest);
        EXPECT_EQ(IAL0_Animation::g_Pool->GetUsed(), 0u);
        EXPECT_EQ(IAL0_AnimationCard::g_Pool->GetUsed(), 0u);
    }

    static inline std::unique_ptr<worldtest::MountedDisc> s_Disc;
    AiBall* ball = nullptr;
    int playerSkeletons = 0;
    ChunkBlock pack;
};

TEST_F(BallSkeletonTest, TheDemoDiscGivesTheBallItsSkeletonAndClip)
{
    ASSERT_TRUE(ball->model.LoadSkeleton(&pack));
    ASSERT_TRUE(ball->model.HasSkeleton());
    ASSERT_NE(ball->model.hierarchy, nullptr);
    EXPECT_EQ(ball->model.hierarchy->GetJointCount(), 2u);
    EXPECT_EQ(ball->model.hierarchy->FindJoint("BALL"), MatchBall::kBallJoint);
    EXPECT_EQ(ball->model.skeleton->hierarchy, ball->model.hierarchy);
    ASSERT_EQ(ball->model.animationCount, 1u);
    EXPECT_EQ(ball->model.animations[0].frames, 3u);
    EXPECT_NE(ball->model.animations[0].looping, 0u);
    EXPECT_EQ(ball->model.timeStamps[0], Clock::m_Instance.GetTime());
    EXPECT_EQ(ball->model.timeStamps[1], Clock::m_Instance.GetTime());
    EXPECT_EQ(SkeletonFileCache::GetReferences(MatchBall::kHierarchyFile), 1);
    // Loading again gives back what the first load took.
    ASSERT_TRUE(ball->model.LoadSkeleton(&pack));
    EXPECT_EQ(SkeletonFileCache::GetReferences(MatchBall::kHierarchyFile), 1);
    EXPECT_EQ(IAL0_AnimatedSkeleton::CountLive(), playerSkeletons + 1);
    EXPECT_EQ(IAL0_Animation::g_Pool->GetUsed(), 1u);
    ExpectEverythingGivenBack();
}

TEST_F(BallSkeletonTest, TheClipsAreReadLastChildFirstAndAResourceWithoutTheSetGivesNone)
{
    // A pack whose "BALL_SKEL" set holds two clips of 3 and 5 frames.
    std::vector<std::uint8_t> b(256, 0);
    auto header = [&](std::size_t at, std::uint32_t id, bool group, std::uint32_t count, std::uint32_t size) {
        const std::uint32_t w0 = (id << 1 | (group ? 1u : 0u)) | count << 16;
        for (int i = 0; i < 4; ++i) {
            b[at + i] = std::uint8_t(w0 >> (8 * i));
            b[at + 4 + i] = std::uint8_t(size >> (8 * i));
        }
    };
    auto u32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
    };
    header(0, 6, true, 1, 8 + 40);  // pack tables
    header(8, 11, false, 1, 32);    // skeleton sets: one 32-byte element
    u32(16, 48);
    std::memcpy(&b[20], "BALL_SKEL", 10);
    // 48: the set, 56: its child 10 with two clips of 48 bytes each.
    header(48, 9, true, 1, 8 + 8 + 2 * 48);
    header(56, 10, true, 2, 8 + 2 * 48);
    for (int k = 0; k < 2; ++k) {
        const std::size_t clip = 64 + 48 * k;
        header(clip, 1, true, 1, 48);
        header(clip + 8, 2, true, 2, 40);
        header(clip + 16, 101, false, 1, 4);
        u32(clip + 24, k == 0 ? 3 : 5);
        header(clip + 32, 103, false, 1, 4);
        u32(clip + 40, 0x41f00000);  // 30.0
    }
    ChunkBlock two;
    two.Attach(b.data(), 160);
    ASSERT_TRUE(ball->model.LoadSkeleton(&two));
    ASSERT_EQ(ball->model.animationCount, 2u);
    EXPECT_EQ(ball->model.animations[0].frames, 5u);
    EXPECT_EQ(ball->model.animations[1].frames, 3u);
    EXPECT_FLOAT_EQ(ball->model.animations[1].rate, 30.0f);

    // Without the set the ball still has its skeleton, in its rest pose.
    std::memcpy(&b[20], "BALL_SKEX", 10);
    ASSERT_TRUE(ball->model.LoadSkeleton(&two));
    EXPECT_TRUE(ball->model.HasSkeleton());
    EXPECT_EQ(ball->model.animationCount, 0u);
    EXPECT_EQ(IAL0_Animation::g_Pool->GetUsed(), 0u);
    ExpectEverythingGivenBack();
}

// A keeper's skeleton: a chain of joints 0.1 m apart along x, so that the
// hand joint sits 1.2 m from the keeper's root (skeletons are in
// centimetres).
class HeldBallTest : public BallSkeletonTest {
protected:
    void SetUp() override
    {
        BallSkeletonTest::SetUp();
        IntoOpenPlay();  // a keeper in his own role catches
        const auto bytes = hirtest::Image(1, Chain(14));
        ASSERT_TRUE(body.Parse(nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        hands = IAL0_AnimatedSkeleton::Create();
        ASSERT_NE(hands, nullptr);
        hands->SetHierarchy(&body);
        model = std::make_unique<CharacterModel>(hands);
        keeper = game->teams[1]->players[0];
        keeper->model = model.get();
        ASSERT_TRUE(ball->model.LoadSkeleton(&pack));
    }
    void TearDown() override
    {
        if (keeper != nullptr && area != nullptr) {
            keeper->model = nullptr;
        }
        delete hands;
        BallSkeletonTest::TearDown();
    }
    static std::vector<hirtest::Joint> Chain(int n)
    {
        auto joints = hirtest::Chain(n);
        for (auto& j : joints) j.tx = 10.0f;
        return joints;
    }
    // The keeper stands at (x, 0, z); a new frame begins.
    void KeeperAt(float x, float y, float z)
    {
        hands->root.m[3][0] = x * 100.0f;
        hands->root.m[3][1] = y * 100.0f;
        hands->root.m[3][2] = z * 100.0f;
        IAL0_BeginFrame();
    }
    void Catch()
    {
        AiAnimEvent caught;
        caught.kind = 0;
        keeper->OnAnimEvent(caught);
    }

    SkeletonHierarchy body;
    IAL0_AnimatedSkeleton* hands = nullptr;
    std::unique_ptr<CharacterModel> model;
    AiPlayer* keeper = nullptr;
};

TEST_F(HeldBallTest, ACaughtBallFollowsTheHoldersHands)
{
    ball->PlaceAt(Vec4{30.0f, AiBall::kRadius, 0.0f, 1.0f});
    Catch();
    ASSERT_EQ(ball->state, AiBall::kHeld);
    EXPECT_EQ(ball->possessor, keeper);
    ASSERT_TRUE(ball->model.IsAttached());
    EXPECT_EQ(ball->model.skeleton->attachment->parent, hands);

    for (float x : {40.0f, 41.5f, 43.0f}) {
        KeeperAt(x, 0.5f, 2.0f);
        game->SyncBallModel(0);
        EXPECT_NEAR(ball->body.m_Position.x, x + 1.2f, 1e-4f);
        EXPECT_NEAR(ball->body.m_Position.y, 0.5f, 1e-4f);
        EXPECT_NEAR(ball->body.m_Position.z, 2.0f, 1e-4f);
        EXPECT_NEAR(ball->body.m_Orientation.w, 1.0f, 1e-4f);
    }
}

TEST_F(HeldBallTest, ABallLetGoInAFrameStartsFromTheHandsLastPosition)
{
    Catch();
    KeeperAt(40.0f, 0.0f, 2.0f);
    game->SyncBallModel(0);
    // In the next frame the hands move on and the ball is released: it is
    // synchronised once more, then detached.
    KeeperAt(42.0f, 1.0f, 3.0f);
    ball->ReleaseHeld(0);
    ASSERT_EQ(ball->state, AiBall::kLoose);
    game->SyncBallModel(1);
    EXPECT_FALSE(ball->model.IsAttached());
    EXPECT_EQ(ball->model.skeleton->attachment, nullptr);
    EXPECT_EQ(ball->model.skeleton->rootCard, nullptr);
    EXPECT_NEAR(ball->body.m_Position.x, 43.2f, 1e-4f);
    EXPECT_NEAR(ball->body.m_Position.y, 1.0f, 1e-4f);
    EXPECT_NEAR(ball->body.m_Position.z, 3.0f, 1e-4f);
    // A loose ball is the body's own: the hands no longer move it.
    KeeperAt(0.0f, 0.0f, 0.0f);
    game->SyncBallModel(0);
    EXPECT_NEAR(ball->body.m_Position.x, 43.2f, 1e-4f);
    ExpectEverythingGivenBack(1);
}

TEST_F(HeldBallTest, OnlyTheHoldersPutOffLyingTestIsAnsweredBeforeTheHandsMove)
{
    // The hands may be evaluated again for the ball: the keeper's test put
    // off is answered first; another player's skeleton is left alone, so his
    // test can wait until someone asks.
    IAL0_AnimatedSkeleton* otherSkeleton = IAL0_AnimatedSkeleton::Create();
    ASSERT_NE(otherSkeleton, nullptr);
    otherSkeleton->SetHierarchy(&body);
    CharacterModel otherModel(otherSkeleton);
    AiPlayer* other = game->teams[0]->players[3];
    other->model = &otherModel;
    Catch();
    ASSERT_TRUE(ball->model.IsAttached());
    KeeperAt(40.0f, 0.0f, 2.0f);
    for (AiPlayer* p : {keeper, other}) {
        ASSERT_GE(CharacterMotionTable::FindSlot(p), 0);  // one SyncBallModel walks
        p->UpdateMotionState();  // a new frame for the tests
        p->PutOffLyingCheck();
        ASSERT_TRUE(p->HasLyingCheckPutOff());
    }
    game->SyncBallModel(0);
    EXPECT_FALSE(keeper->HasLyingCheckPutOff());
    EXPECT_TRUE(other->HasLyingCheckPutOff());
    other->model = nullptr;
    delete otherSkeleton;
}

// A running action that will not have the ball held.
class RefusingAction : public PaOneTime {
public:
    explicit RefusingAction(AiCharacter* owner) : PaOneTime(owner) { SetClass(AiClassId::PACONTROL); }
    int ShouldHoldBall() override { return 0; }
    void OnBallNotHeld() override { ++notHeld; }
    int notHeld = 0;
};

TEST_F(HeldBallTest, ABehaviourThatRefusesTheCatchLeavesTheBallLoose)
{
    ball->PlaceAt(Vec4{30.0f, 1.0f, 4.0f, 1.0f});
    auto* action = new RefusingAction(keeper);
    keeper->StartAction(action);
    Catch();
    EXPECT_EQ(action->notHeld, 1);
    EXPECT_EQ(ball->state, AiBall::kLoose);
    EXPECT_FALSE(ball->model.IsAttached());
    keeper->EndAction();
}

TEST_F(HeldBallTest, ACharacterWithoutAModelHoldsTheBallWhereItIs)
{
    keeper->model = nullptr;
    ball->PlaceAt(Vec4{30.0f, 1.0f, 4.0f, 1.0f});
    Catch();
    ASSERT_EQ(ball->state, AiBall::kHeld);
    EXPECT_FALSE(ball->model.IsAttached());
    IAL0_BeginFrame();
    game->SyncBallModel(0);
    EXPECT_FLOAT_EQ(ball->body.m_Position.x, 30.0f);
    EXPECT_FLOAT_EQ(ball->body.m_Position.z, 4.0f);
}

}  // namespace

TEST_F(HeldBallTest, ReleasingTheHoldersModelLetsTheBallGo)
{
    // The keeper wears a model made as the people's table makes them
    // instead, and it is given back as the table gives it back.
    auto bytes = hirtest::Image(1, Chain(14));
    const int references = SkeletonFileCache::GetReferences(CharacterModel::kSkeletonFile);
    if (!SkeletonFileCache::IsCached(CharacterModel::kSkeletonFile)) {
        ASSERT_NE(SkeletonFileCache::Adopt(bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                           CharacterModel::kSkeletonFile, false),
                  nullptr);
    }
    keeper->model = nullptr;
    auto own = std::make_unique<CharacterModel>(CharacterModel::MakeBodySkeleton());
    own->Bind(keeper);
    ASSERT_NE(own->GetSkeleton(), nullptr);
    Catch();
    ASSERT_TRUE(ball->model.IsAttached());
    EXPECT_EQ(ball->model.skeleton->attachment->parent, own->GetSkeleton());

    own->Bind(nullptr);
    own->ReleaseSkeleton();
    EXPECT_EQ(own->GetSkeleton(), nullptr);
    EXPECT_FALSE(ball->model.IsAttached());  // not left following freed hands
    EXPECT_EQ(keeper->model, nullptr);
    IAL0_BeginFrame();
    game->SyncBallModel(0);
    EXPECT_EQ(SkeletonFileCache::GetReferences(CharacterModel::kSkeletonFile), references);
}
