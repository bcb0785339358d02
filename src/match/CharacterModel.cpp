#include "match/CharacterModel.h"

#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/SelectAnim.h"
#include "anim/ServerSidePlan.h"
#include "anim/SkeletonFileCache.h"
#include "match/AiBall.h"
#include "match/AiCharacter.h"
#include "match/AiGame.h"

#include <cmath>

namespace {

// The selection the character's running motion plays now.
MotionUnit::CSelectAnim* RunningSelectionOf(const AiCharacter& character)
{
    return character.motionPlan != nullptr ? character.motionPlan->GetRunningSelection() : nullptr;
}

}  // namespace

IAL0_AnimatedSkeleton* CharacterModel::MakeBodySkeleton()
{
    SkeletonHierarchy* hierarchy = SkeletonFileCache::Acquire(kSkeletonFile);
    if (hierarchy == nullptr) {
        return nullptr;
    }
    IAL0_AnimatedSkeleton* skeleton = IAL0_AnimatedSkeleton::Create();
    if (skeleton == nullptr || !skeleton->SetHierarchy(hierarchy)) {
        delete skeleton;
        SkeletonFileCache::Release(kSkeletonFile);
        return nullptr;
    }
    // The model places the skeleton where its character stands, and the
    // match reads few of its bones in a frame.
    skeleton->ownerPlacesRoot = true;
    skeleton->deferMatrices = true;
    return skeleton;
}

void CharacterModel::ReleaseSkeleton()
{
    IAL0_AnimatedSkeleton* skeleton = m_pSkeleton;
    if (skeleton == nullptr) {
        return;
    }
    // A ball in these hands would follow a skeleton that is gone.
    AiGame* game = gAiGame;
    if (game != nullptr && game->ball != nullptr && game->ball->model.holder != nullptr &&
        game->ball->model.holder->parent == skeleton) {
        game->ball->model.Detach();
    }
    skeleton->SetRootCard(nullptr);
    delete skeleton;
    SkeletonFileCache::Release(kSkeletonFile);
    m_pSkeleton = nullptr;
}

void CharacterModel::Bind(AiCharacter* character)
{
    // Lying tests put off read the bindings as they are.
    if (m_pCharacter != nullptr) {
        m_pCharacter->SettleLyingCheck();
    }
    if (character != nullptr) {
        character->SettleLyingCheck();
    }
    if (AiCharacter* old = m_pCharacter) {
        // His subscriptions were on this model's skeleton.
        old->DetachAnimEventHandler();
        old->model = nullptr;
    }
    m_pCharacter = nullptr;
    m_Evaluated = 0;
    m_BonesPending = false;
    m_BonesRead = 0;
    if (character == nullptr) {
        return;
    }
    if (character->model != nullptr && character->model != this) {
        character->model->Bind(nullptr);
    }
    m_pCharacter = character;
    character->model = this;
}

void CharacterModel::Pose()
{
    IAL0_AnimatedSkeleton* skeleton = m_pSkeleton;
    const AiCharacter* character = m_pCharacter;
    if (skeleton == nullptr || character == nullptr) {
        return;
    }
    // A lying test put off reads the evaluation about to be replaced: it
    // keeps what it needs of it while the other matrix set is written, else
    // it is answered now.
    if (m_pCharacter->HasLyingCheckPutOff()) {
        if (m_Evaluated != 0 && m_BoneSet != skeleton->joints.buffer) {
            m_pCharacter->KeepLyingCheckBones(m_BoneSet, m_BoneRoot, m_Mirrored);
        } else {
            m_pCharacter->SettleLyingCheck();
        }
    }
    // Bones still owed from the matrix set written now are read first.
    if (m_BonesPending && m_BoneSet == skeleton->joints.buffer) {
        ReadBones();
    }

    MotionUnit::CSelectAnim* selection = RunningSelectionOf(*character);
    m_Mirrored = selection != nullptr && selection->mirrored ? 1 : 0;
    // The card tree lives only as long as the selections that make it: the
    // skeleton holds it for this evaluation alone.
    skeleton->SetRootCard(selection != nullptr ? selection->BuildCard() : nullptr);

    m_Position = Vec4{character->position.x * kUnitsPerMetre, character->position.y * kUnitsPerMetre,
                      character->position.z * kUnitsPerMetre, 1.0f};
    // The skeleton faces along its z axis; a facing too short to turn by
    // keeps the last heading.
    const float fx = character->facing.x, fz = character->facing.z;
    const float length = std::sqrt(fx * fx + fz * fz);
    float sx, cz;
    if (length > 1e-3f) {
        m_FacingX = fx;
        m_FacingZ = fz;
        m_HasFacing = true;
        sx = fx / length;
        cz = fz / length;
    } else {
        const float heading = Heading();
        sx = MathUtil::FastSin(heading);
        cz = MathUtil::FastCos(heading);
    }

    IAL0_UpdateHierarchy(skeleton, IAL0_AnimatedSkeleton::kAllSteps);
    skeleton->SetRootCard(nullptr);
    // The clip's root motion already moved the character: the placement is
    // his, not the skeleton's own accumulation of it.
    Matrix44& root = skeleton->root;
    root = Matrix44{{{cz, 0.0f, -sx, 0.0f},
                     {0.0f, 1.0f, 0.0f, 0.0f},
                     {sx, 0.0f, cz, 0.0f},
                     {m_Position.x, m_Position.y, m_Position.z, 1.0f}}};

    m_BoneRoot = root;
    m_BoneSet = skeleton->joints.buffer;
    m_BonesPending = true;
    m_BonesRead = 0;
    m_Evaluated = 1;
}

void CharacterModel::ReadBones() const
{
    for (int b = 0; b < kBoneCount; ++b) {
        if ((m_BonesRead >> b & 1u) == 0) {
            ReadBone(b);
        }
    }
    m_BonesPending = false;
    m_BonesRead = 0;
}

void CharacterModel::ReadBone(int b) const
{
    m_Bones[b] = BoneOf(m_BoneSet, m_BoneRoot, b);
    m_BonesRead |= 1u << b;
}

Vec4 CharacterModel::BoneOf(unsigned set, const Matrix44& root, int b) const
{
    const IAL0_AnimatedSkeleton* skeleton = m_pSkeleton;
    const std::uint32_t count = skeleton != nullptr ? skeleton->joints.count : 0;
    const int bones = static_cast<int>(count) < kBoneCount ? static_cast<int>(count) : kBoneCount;
    Matrix44 world;
    if (count > 0) {
        Matrix44Vu0::Multiply(world, skeleton->PosedJoint(set, static_cast<std::uint32_t>(b < bones ? b : 0)), root);
    } else {
        Matrix44Vu0::Identity(world);
    }
    return Vec4{world.m[3][0] * kMetresPerUnit, world.m[3][1] * kMetresPerUnit, world.m[3][2] * kMetresPerUnit,
                1.0f};
}
