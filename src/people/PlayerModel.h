// A character's model: its animated skeleton and how its animation plays.
//
// This first version is what the match engine reads of a model: the
// skeleton (which the ball is attached to when the character holds it) and
// whether the animation plays mirrored. Meshes, looks and the bone matrices
// of drawing come with the people models.
#pragma once

class IAL0_AnimatedSkeleton;

class PlayerModel {
public:
    explicit PlayerModel(IAL0_AnimatedSkeleton* skeleton = nullptr) : m_pSkeleton(skeleton) {}

    IAL0_AnimatedSkeleton* GetSkeleton() const { return m_pSkeleton; }
    bool IsAnimationMirrored() const { return m_Mirrored != 0; }

    IAL0_AnimatedSkeleton* m_pSkeleton;
    int m_Mirrored = 0;
    // The look the model wears; -1 when the player has no model built.
    int m_AppearanceId = 0;
};
