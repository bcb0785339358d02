// A character's model: its animated skeleton and how its animation plays.
//
// This first version is the match engine's view of a model (CharacterModel:
// the body skeleton on the player hierarchy, the world positions of its
// bones as of the last evaluation, whether the animation plays mirrored, the
// value the contact table reads) and what the people models keep to pose and
// place it every frame where the character stands: the skeleton's file, the
// placement and the last facing. Meshes, looks and the bone matrices of
// drawing come with the people models.
#pragma once

#include "foundation/MathUtil.h"
#include "match/CharacterModel.h"

class PlayerModel : public CharacterModel {
public:
    static constexpr const char* kSkeletonFile = "animation/PLAYER01_SKEL.hir";

    explicit PlayerModel(IAL0_AnimatedSkeleton* skeleton = nullptr) : CharacterModel(skeleton) {}

    // Centimetres, w = 1.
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
