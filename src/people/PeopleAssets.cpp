#include "people/PeopleAssets.h"

namespace {
int s_WhistleHand = -1;
}

int ProcessPeopleAssetQueue() { return 1; }

void AttachRefereeWhistle(int hand) { s_WhistleHand = hand; }

void DetachRefereeWhistle(int hand)
{
    if (s_WhistleHand == hand) {
        s_WhistleHand = -1;
    }
}

int GetRefereeWhistleHand() { return s_WhistleHand; }
