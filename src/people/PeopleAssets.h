// The people models' loading queue and the referee's whistle.
//
// This first version loads people models with the match set-up, so the
// queue is always empty; the whistle has no mesh to show yet, so the calls
// only remember whether it is shown and in which hand.
#pragma once

// Advances the loading of queued people models; non-zero once nothing is
// left to load.
int ProcessPeopleAssetQueue();

// Show or remove the whistle ("LWHISTLE_high", "LWHISTLE_mid") in the
// referee's hand (0 left, 1 right).
void AttachRefereeWhistle(int hand);
void DetachRefereeWhistle(int hand);
// The hand that holds the whistle, -1 when none does.
int GetRefereeWhistleHand();
