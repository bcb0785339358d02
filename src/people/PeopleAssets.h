// The people models' loading queue and the referee's whistle.
//
// The queue itself is people/models/PeopleAssetQueue. The whistle goes into the referee's model's hand
// (people/Hands), and the hand that holds it is remembered.
#pragma once

// Advances the loading of queued people models; non-zero once nothing is
// left to load (people/models/PeopleAssetQueue).
int ProcessPeopleAssetQueue();

// Show or remove the whistle ("LWHISTLE_high", "LWHISTLE_mid") in the
// referee's hand (0 left, 1 right).
void AttachRefereeWhistle(int hand);
void DetachRefereeWhistle(int hand);
// The hand that holds the whistle, -1 when none does.
int GetRefereeWhistleHand();
