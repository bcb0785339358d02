/*
 * Keeps one remembered hand in step with the whistle on the referee's model.
 */
#include "people/PeopleAssets.h"

#include "people/Hands.h"
#include "people/PlayerModels.h"

namespace {
int s_WhistleHand = -1;
}

// The referee is official 0 (the models' side 2).
void AttachRefereeWhistle(int hand)
{
    s_WhistleHand = hand;
    AttachWhistle(FindPlayerModel(2, 0), hand);
}

void DetachRefereeWhistle(int hand)
{
    // Only the remembered hand is served: with the whistle in hand 1, detaching hand 0 changes
    // nothing.
    if (s_WhistleHand == hand) {
        s_WhistleHand = -1;
        DetachWhistle(FindPlayerModel(2, 0), hand);
    }
}

int GetRefereeWhistleHand() { return s_WhistleHand; }
