// The people of the cut-scenes (managers, coaches, physios, substitutes):
// models dressed as a person type on first use and found by that type.
//
// This first version builds no cut-scene people of its own: a look-up finds
// the models the people-asset queue has built (substitutes).
#pragma once

class PlayerModel;

// The person type of a player in the substitution cut-scene: 23 + 6 x team
// + 2 x substitution slot, plus 1 for the second variant.
int SubstitutePersonType(int team, int slot, bool secondVariant);

// The cut-scene person of that type, null when none is built; with detach
// the model is taken off the built list.
PlayerModel* GetCutscenePerson(int personType, bool detach);
