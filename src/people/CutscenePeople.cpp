/*
 * Numbers the substitutes for the cut-scenes and hands model look-ups to FindBuiltPerson.
 */
#include "people/CutscenePeople.h"

#include "people/models/PeopleAssetQueue.h"

int SubstitutePersonType(int team, int slot, bool secondVariant) {
    // Team 1, slot 2, second variant: 23 + 6 + 4 + 1 = 34.
    return 23 + 6 * team + 2 * slot + (secondVariant ? 1 : 0);
}

PlayerModel* GetCutscenePerson(int personType, bool detach) { return FindBuiltPerson(personType, detach); }
