// The crowd's pass-event list: every launched pass with a motion code is
// queued here for the crowd's reactions, which read and drop the oldest.
// The list holds the latest few; older ones are overwritten.
#pragma once

#include "matchai/onball/PaPass.h"

namespace CrowdPassEvents {

constexpr int kCapacity = 16;

// Makes the passes queue their events on this list.
void Install();
void Queue(const PaPass::PassEvent& event);
int Count();
// The oldest queued event into *out and off the list; false when empty.
bool Pop(PaPass::PassEvent* out);
void Clear();
// How many events were ever queued, and the one with the given serial
// (0 the first); null when it has been read or overwritten.
int Total();
const PaPass::PassEvent* FindBySerial(int serial);

}  // namespace CrowdPassEvents
