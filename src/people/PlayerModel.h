// A character's model: its animated skeleton and how its animation plays.
//
// This first version is the match engine's view of a model (CharacterModel:
// the body skeleton on the player hierarchy, the world positions of its
// bones as of the last evaluation, whether the animation plays mirrored, the
// value the contact table reads, and its making, binding, posing and
// placement where the character stands). Meshes, looks and the bone
// matrices of drawing come with the people models.
#pragma once

#include "match/CharacterModel.h"

class PlayerModel : public CharacterModel {
public:
    explicit PlayerModel(IAL0_AnimatedSkeleton* skeleton = nullptr) : CharacterModel(skeleton) {}
};
