// What the match engine reads of a character's model: the body skeleton the
// character's running motion poses every frame, the world positions of its
// bones as of that evaluation (the ball held in a keeper's hands follows one
// of them), whether the animation plays mirrored, and the value the contact
// table reads.
//
// It is also how such a model is made, bound to its character, posed and
// placed each frame where the character stands: the bones the match reads
// come from that posing, and the clips' kick, catch and release events reach
// the character from it. The people models (people/PlayerModel) are made of
// it and own it (their table makes, binds, poses and frees them through
// this); the engine only follows a character's model and reads it.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiCharacter;
class IAL0_AnimatedSkeleton;

class CharacterModel {
public:
    // Skeleton space is centimetres; the match engine works in metres.
    static constexpr float kMetresPerUnit = 0.01f;
    static constexpr float kUnitsPerMetre = 100.0f;
    // The bones the match engine reads (the body skeleton's joints 0-26).
    static constexpr int kBoneCount = 27;
    // The body's radius in the contact table.
    static constexpr float kBodyRadius = 0.3f;
    // The player hierarchy the body skeleton is bound to.
    static constexpr const char* kSkeletonFile = "animation/PLAYER01_SKEL.hir";

    explicit CharacterModel(IAL0_AnimatedSkeleton* skeleton = nullptr) : m_pSkeleton(skeleton) {}

    // A body skeleton bound to the player hierarchy, placed by its model and
    // with its matrices worked out as the match reads the bones; null (with
    // the hierarchy's reference given back) when either cannot be had.
    static IAL0_AnimatedSkeleton* MakeBodySkeleton();
    // Gives the skeleton back: a ball held in its hands lets go, the
    // skeleton and the hierarchy's reference go. Unbind the model first.
    void ReleaseSkeleton();
    // The model and the character follow each other (a null character
    // unbinds the model). A character bound before loses his old model.
    void Bind(AiCharacter* character);
    // The frame's posing after the animation manager's update: the running
    // selection's card as the root card, the placement from the character
    // (position x 100, his heading), one evaluation with events, the bones
    // read back in metres when asked for. Nothing without a skeleton or a
    // character.
    void Pose();

    IAL0_AnimatedSkeleton* GetSkeleton() const { return m_pSkeleton; }
    bool IsAnimationMirrored() const { return m_Mirrored != 0; }
    // The bone's world position in metres as the last evaluation left it;
    // false before the first evaluation and for a bone outside the table.
    bool GetBonePosition(int bone, Vec4& out) const
    {
        if (m_Evaluated == 0 || bone < 0 || bone >= kBoneCount) {
            return false;
        }
        if (m_BonesPending && (m_BonesRead >> bone & 1u) == 0) {
            ReadBone(bone);
        }
        out = m_Bones[bone];
        return true;
    }
    // GetBonePosition of an earlier evaluation, from what the last posing
    // left of it (its matrix set, not written since, its placement and
    // whether there was one).
    bool GetBonePosition(unsigned set, const Matrix44& root, int evaluated, int bone, Vec4& out) const
    {
        if (evaluated == 0 || bone < 0 || bone >= kBoneCount) {
            return false;
        }
        out = BoneOf(set, root, bone);
        return true;
    }
    // The value cached once per frame for the contact table: the body
    // radius squared.
    float GetCachedValue() const { return kBodyRadius * kBodyRadius; }

    IAL0_AnimatedSkeleton* m_pSkeleton;
    // The character the model follows (null: none, or he is gone).
    AiCharacter* m_pCharacter = nullptr;
    // The bones are read from the skeleton when first asked for: its
    // matrix set and the placement of that evaluation.
    void ReadBones() const;
    // One bone of them (only its joint and those above it are worked out).
    void ReadBone(int bone) const;
    // The bone's world position in metres from a matrix set and placement.
    Vec4 BoneOf(unsigned set, const Matrix44& root, int bone) const;
    mutable Vec4 m_Bones[kBoneCount] = {};
    // The bones already read while some are pending (bit per bone).
    mutable std::uint32_t m_BonesRead = 0;
    Matrix44 m_BoneRoot{};
    unsigned m_BoneSet = 0;
    mutable bool m_BonesPending = false;
    int m_Evaluated = 0;
    int m_Mirrored = 0;
    // The look the model wears; -1 when the player has no model built.
    int m_AppearanceId = 0;

    // The placement of the last posing: centimetres, w = 1.
    Vec4 m_Position{0.0f, 0.0f, 0.0f, 1.0f};
    // The heading (about y): that of the last facing long enough to turn
    // by, 0 before there was one. Worked out when asked for, as the match
    // reads only the placement.
    float Heading() const { return m_HasFacing ? MathUtil::FastAtan2(m_FacingX, m_FacingZ) : 0.0f; }
    // That facing (x and z).
    float m_FacingX = 0.0f;
    float m_FacingZ = 0.0f;
    bool m_HasFacing = false;
};
