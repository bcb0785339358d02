#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Events.h"
#include "anim/SkeletonFileCache.h"
#include "match/AiCharacter.h"
#include "match/AiWorldFixture.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"

#include "anim/HirBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Counts what the animation events made him do.
class EventCharacter : public AiCharacter {
public:
    void UpdateMovement() override {}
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

// A body of 27 joints lying on the ground: joint j is 20 cm up and j
// centimetres in front of the root (along the skeleton's z axis), so that a
// bone's world position tells its index, the placement's scale and the
// heading it was turned by.
constexpr float kBoneHeight = 0.2f;
std::vector<std::uint8_t> BodyImage()
{
    std::vector<hirtest::Joint> joints;
    for (int j = 1; j < PlayerModel::kBoneCount; ++j)
        joints.push_back({"ROOT", "J" + std::to_string(j), "", 0, kBoneHeight * 100.0f, float(j)});
    return hirtest::Image(1, joints);
}

class PlayerModelsTest : public aiworld::HeapTest {
protected:
    void SetUp() override
    {
        HeapTest::SetUp();
        IAL0_CreatePools();
        image = BodyImage();
        ASSERT_NE(SkeletonFileCache::Adopt(image.data(), std::uint32_t(image.size()), PlayerModel::kSkeletonFile, false),
                  nullptr);
        liveBefore = IAL0_AnimatedSkeleton::CountLive();
        character = new EventCharacter;
        model = CreatePlayerModel(0, 7, false);
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->GetSkeleton(), nullptr);
        BindPlayerModel(model, character);
    }
    void TearDown() override
    {
        delete character;
        ReleaseAllPlayerModels();
        EXPECT_EQ(IAL0_AnimatedSkeleton::CountLive(), liveBefore);
        EXPECT_FALSE(SkeletonFileCache::IsCached(PlayerModel::kSkeletonFile));
        SkeletonFileCache::Clear();
        HeapTest::TearDown();
    }
    // A frame of the models: the skeletons are due again.
    void Frame()
    {
        IAL0_BeginFrame();
        UpdatePlayerModels();
        IAL0_EndFrame();
    }
    // An event of the clips' layout {value, 0, 0, kind}.
    static IAL0_EventStruct* Event(std::uint32_t kind, float value)
    {
        std::uint8_t payload[16] = {};
        std::memcpy(payload, &value, 4);
        std::memcpy(payload + 12, &kind, 4);
        return IAL0_EventStruct::Create(AiCharacter::kAnimEventId, 0.0f, payload, 16);
    }

    std::vector<std::uint8_t> image;
    int liveBefore = 0;
    EventCharacter* character = nullptr;
    PlayerModel* model = nullptr;
};

TEST_F(PlayerModelsTest, BonesFollowTheCharactersPlaceAndHeadingInMetres)
{
    struct Case {
        Vec4 facing;
        float dx, dz;  // the world direction of the skeleton's z axis
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f, 0.0f}, 0.0f, 1.0f},
        {{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0.0f},
        {{0.0f, 0.0f, -3.0f, 0.0f}, 0.0f, -1.0f},  // not unit length
        {{-0.6f, 0.0f, 0.8f, 0.0f}, -0.6f, 0.8f},
        {{0.0f, 0.0f, 0.0f, 0.0f}, -0.6f, 0.8f},  // too short to turn by: the last heading
    };
    for (const Case& c : cases) {
        character->position = Vec4{10.0f, 0.0f, -5.0f, 1.0f};
        character->facing = c.facing;
        // The skeleton's own root motion would add up over frames; the
        // placement stays the character's.
        for (int f = 0; f < 3; ++f) Frame();
        for (int bone : {0, 6, 22, 26}) {
            const Vec4 p = character->GetBonePosition(bone);
            EXPECT_NEAR(p.x, 10.0f + 0.01f * bone * c.dx, 1e-4f) << bone;
            EXPECT_NEAR(p.y, bone == 0 ? 0.0f : kBoneHeight, 1e-4f) << bone;
            EXPECT_NEAR(p.z, -5.0f + 0.01f * bone * c.dz, 1e-4f) << bone;
        }
        EXPECT_NEAR(model->m_Position.x, 1000.0f, 1e-3f);
    }
}

TEST_F(PlayerModelsTest, BonesReadOneByOneAreThoseOfTheWholeEvaluation)
{
    // A bone read alone works out only its part of the skeleton: read in any
    // order, one by one or all at once, and again after the next frame moved
    // the character, the bones are those of the frame's evaluation.
    character->facing = Vec4{0.6f, 0.0f, 0.8f, 0.0f};
    for (const float x : {2.0f, -7.0f}) {
        character->position = Vec4{x, 0.0f, 1.0f, 1.0f};
        Frame();
        Vec4 one[PlayerModel::kBoneCount];
        for (const int bone : {22, 6, 0, 26, 13}) {
            ASSERT_TRUE(model->GetBonePosition(bone, one[bone]));
        }
        for (int bone = 0; bone < PlayerModel::kBoneCount; ++bone) {
            ASSERT_TRUE(model->GetBonePosition(bone, one[bone]));
        }
        model->m_BonesPending = true;  // read them all again from the matrices
        model->m_BonesRead = 0;
        model->ReadBones();
        for (int bone = 0; bone < PlayerModel::kBoneCount; ++bone) {
            Vec4 all;
            ASSERT_TRUE(model->GetBonePosition(bone, all));
            EXPECT_EQ(std::memcmp(&all, &one[bone], sizeof all), 0) << bone;
        }
        EXPECT_NEAR(one[22].x, x + 0.01f * 22 * 0.6f, 1e-4f);
    }
}

TEST_F(PlayerModelsTest, DrawingAFrameLeavesTheBonesTheMatchReads)
{
    // The scene's update and the skinning read both matrix sets of the
    // skeleton (working out a deferred pose whole); the bones the match
    // reads afterwards, one by one, are those it would have read without.
    character->facing = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    character->position = Vec4{1.0f, 0.0f, 2.0f, 1.0f};
    Frame();
    character->position = Vec4{3.0f, 0.0f, -4.0f, 1.0f};
    Frame();
    const IAL0_AnimatedSkeleton* skeleton = model->GetSkeleton();
    const Matrix44 root = skeleton->root;
    const unsigned set = model->m_BoneSet;
    model->Update();
    const Matrix44* drawn = skeleton->DrawnMatrices();
    const Matrix44* current = skeleton->CurrentMatrices();
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::memcmp(&model->m_WorldMatrix, &root, sizeof root), 0);
    EXPECT_EQ(model->m_BoneSet, set);
    for (int bone = PlayerModel::kBoneCount - 1; bone >= 1; --bone) {
        Vec4 after;
        ASSERT_TRUE(model->GetBonePosition(bone, after));
        EXPECT_NEAR(after.x, 3.0f, 1e-4f) << bone;
        EXPECT_NEAR(after.z, -4.0f + 0.01f * float(bone), 1e-4f) << bone;
        EXPECT_NEAR(after.y, kBoneHeight, 1e-4f) << bone;
    }
}

TEST_F(PlayerModelsTest, TheLyingTestReadsTheBonesInMetres)
{
    character->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    character->facing = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    Frame();
    EXPECT_EQ(character->IsLyingOnGround(), 1);  // the bones 0.2 m up
}

TEST_F(PlayerModelsTest, ALyingTestPutOffIsAnsweredAsItWouldHaveBeenThen)
{
    // Put off on the ground (the bones 0.2 m up: lying), then lifted 1 m and
    // evaluated again (as asked then: not lying): asked later in the frame
    // the test answers from the place and bones of when it was put off,
    // also across a second evaluation; a new frame drops it.
    struct Case {
        int evaluations;  // after the test is put off
        bool newFrame;    // the character's frame step before it is asked
        int lying;
    };
    const Case cases[] = {{0, false, 1}, {1, false, 1}, {2, false, 1}, {1, true, 0}};
    for (const Case& c : cases) {
        character->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        character->facing = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
        Frame();
        character->UpdateMotionState();  // a new frame for the test
        character->PutOffLyingCheck();
        character->position.y = 1.0f;
        for (int e = 0; e < c.evaluations; ++e) Frame();
        if (c.newFrame) character->UpdateMotionState();
        EXPECT_EQ(character->IsLyingOnGround(), c.lying) << c.evaluations << " " << c.newFrame;
    }
}

TEST_F(PlayerModelsTest, AMirroredAnimationSwapsTheLeftAndRightBones)
{
    character->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    character->facing = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    Frame();
    model->m_Mirrored = 1;
    const int swaps[][2] = {{7, 13}, {12, 18}, {18, 12}, {22, 26}, {19, 23}, {6, 6}};
    for (const auto& s : swaps) EXPECT_NEAR(character->GetBonePosition(s[0]).z, 0.01f * s[1], 1e-5f) << s[0];
}

TEST_F(PlayerModelsTest, WithoutAnEvaluationOrAModelTheRootStandsInForTheBones)
{
    character->position = Vec4{3.0f, 0.0f, 4.0f, 1.0f};
    EXPECT_NEAR(character->GetBonePosition(22).x, 3.0f, 1e-6f);  // bound, not evaluated yet
    EXPECT_NEAR(character->GetCachedModelValue(), 0.09f, 1e-6f);
    BindPlayerModel(model, nullptr);
    EXPECT_EQ(character->model, nullptr);
    EXPECT_EQ(model->m_pCharacter, nullptr);
    SetTime(clock->matchTime + 0.02f);  // the value is cached per frame
    EXPECT_EQ(character->GetCachedModelValue(), 0.0f);
    Frame();  // an unbound model is left alone
    EXPECT_EQ(model->m_Evaluated, 0);
}

TEST_F(PlayerModelsTest, TheClipsBallContactsReachTheCharacterAndFootPlantsDoNot)
{
    struct Case {
        std::uint32_t kind;
        float value;
        int kicks, catches, releases;
    } const cases[] = {
        {1, 0.0f, 1, 0, 0},   // kick
        {2, 0.0f, 0, 1, 0},   // catch
        {3, 0.0f, 0, 0, 1},   // release
        {0, 0.25f, 0, 0, 0},  // left foot plant
        {1, 0.75f, 0, 0, 0},  // right foot plant
        {9, 0.0f, 0, 0, 0},
    };
    character->AttachAnimEventHandler(0);
    ASSERT_NE(character->status & AiCharacter::AnimEventsAttached, 0u);
    const IAL0_EventTarget target{&model->GetSkeleton()->Subscriptions(), model->GetSkeleton(), nullptr};
    for (const Case& c : cases) {
        character->kicks = character->catches = character->releases = 0;
        IAL0_EventStruct* e = Event(c.kind, c.value);
        ASSERT_NE(e, nullptr);
        target.Deliver(e);
        delete e;
        EXPECT_EQ(character->kicks, c.kicks) << c.kind << " " << c.value;
        EXPECT_EQ(character->catches, c.catches) << c.kind << " " << c.value;
        EXPECT_EQ(character->releases, c.releases) << c.kind << " " << c.value;
    }
}

TEST_F(PlayerModelsTest, ACharacterGoneBeforeHisModelLeavesNoSubscriptionBehind)
{
    character->AttachAnimEventHandler(0);
    ASSERT_EQ(model->GetSkeleton()->Subscriptions().size(), 1u);
    delete character;
    character = nullptr;
    EXPECT_TRUE(model->GetSkeleton()->Subscriptions().empty());
    EXPECT_EQ(model->m_pCharacter, nullptr);
    Frame();  // nothing to follow
}

TEST_F(PlayerModelsTest, AReleasedModelLetsItsCharacterGo)
{
    character->AttachAnimEventHandler(0);
    ReleasePlayerModel(model);
    model = nullptr;
    EXPECT_EQ(character->model, nullptr);
    EXPECT_EQ(character->status & AiCharacter::AnimEventsAttached, 0u);
    EXPECT_EQ(CountPlayerModels(), 0);
    // A later attachment waits for a model.
    character->AttachAnimEventHandler(0);
    EXPECT_EQ(character->status & AiCharacter::AnimEventsAttached, 0u);
}

TEST_F(PlayerModelsTest, AKeeperSwapChangesKindAndGlovesAndSwapsBackAndLeavesOfficialsAlone)
{
    PlayerModel* away = CreatePlayerModel(1, 4, true);
    PlayerModel* referee = CreateOfficialModel(0);
    ASSERT_NE(away, nullptr);
    ASSERT_NE(referee, nullptr);
    struct Step {
        PlayerModel* who;
        int kind;
        bool keeper;
    };
    const Step steps[] = {{model, PlayerModel::kHomeKeeper, true},  {model, PlayerModel::kHomePlayer, false},
                          {away, PlayerModel::kAwayPlayer, false},  {away, PlayerModel::kAwayKeeper, true},
                          {referee, PlayerModel::kOfficial, false}, {nullptr, 0, false}};
    for (const Step& step : steps) {
        SwapGoalkeeperKit(step.who);
        if (step.who == nullptr) continue;
        EXPECT_EQ(step.who->m_Kind, step.kind);
        EXPECT_EQ(IsGoalkeeperModel(step.who), step.keeper);
    }
    // A released model is no longer in the table: nothing changes.
    PlayerModel stray;
    stray.m_Kind = PlayerModel::kHomePlayer;
    SwapGoalkeeperKit(&stray);
    EXPECT_EQ(stray.m_Kind, PlayerModel::kHomePlayer);
}

int s_OfficialEvents = 0;
int CountOfficialEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct* e, void*)
{
    if (e != nullptr && e->id == kOfficialSoundEvent) ++s_OfficialEvents;
    return 0;
}

TEST_F(PlayerModelsTest, OnlyTheOfficialsSkeletonsHandTheirEventToTheInstalledHandler)
{
    s_OfficialEvents = 0;
    SetOfficialEventHandler(&CountOfficialEvent);
    PlayerModel* referee = CreateOfficialModel(0);
    PlayerModel* player = CreatePlayerModel(1, 4, false);
    SetOfficialEventHandler(nullptr);
    PlayerModel* linesman = CreateOfficialModel(1);  // made with none installed
    ASSERT_NE(referee, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(linesman, nullptr);
    EXPECT_TRUE(player->GetSkeleton()->Subscriptions().empty());
    EXPECT_TRUE(linesman->GetSkeleton()->Subscriptions().empty());
    const IAL0_EventTarget target{&referee->GetSkeleton()->Subscriptions(), referee->GetSkeleton(), nullptr};
    IAL0_EventStruct* e = IAL0_EventStruct::Create(kOfficialSoundEvent, 0.0f, nullptr, 0);
    ASSERT_NE(e, nullptr);
    target.Deliver(e);
    delete e;
    EXPECT_EQ(s_OfficialEvents, 1);
}

}  // namespace
