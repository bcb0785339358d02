// The ball-control action (PACONTROL): a player takes a ball that comes to
// him under control.
//
// This first version is the action's state as normal play reads it on each
// ball event: the pending bit of its second flag word. The control itself
// (the first touch and the receiving) is built later on this class.
#pragma once

#include "matchai/onball/PaOneTime.h"

#include <cstdint>

class PaControl : public PaOneTime {
public:
    static constexpr int kClassId = 131;
    // controlFlags bit: the control's touch is still to come.
    static constexpr std::uint64_t kPending = std::uint64_t(1) << 39;

    explicit PaControl(AiCharacter* owner);

    bool IsPending() const { return (controlFlags & kPending) != 0; }
    void SetPending(bool on) { controlFlags = on ? (controlFlags | kPending) : (controlFlags & ~kPending); }

    // The control's phase: 4 is the controlled first touch that a second
    // touch may follow.
    int phase = 0;
    std::uint64_t stateFlags = 0;
    std::uint64_t controlFlags = 0;
};
