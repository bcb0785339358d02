// The one-time player actions (PAONETIME and the passes, shots and controls
// built on it): a single contact with the ball. What the ball asks of them:
// whether the player keeps the ball after the contact, whether the contact
// counts as a touch, and the receiver a pass names.
//
// This first version carries those answers as fields that the concrete
// actions set.
#pragma once

#include "match/AiBehaviourBases.h"

#include <cstdint>

class PaOneTime : public AiPlayerAction {
public:
    // oneTimeFlags bits.
    static constexpr std::uint32_t kKeepsBallAfterContact = 1u << 0;  // valid with mode 1
    static constexpr std::uint32_t kKeepsBallOnDeflection = 1u << 1;  // valid with mode 1
    static constexpr std::uint32_t kNoContactPending = 1u << 3;

    explicit PaOneTime(AiCharacter* owner);

    // Whether the action's player keeps the ball after the contact: either
    // keep bit, read only while the mode word is 1.
    int KeepsBall() const;
    // Whether the contact counts as a touch (the counting mark).
    int CountsAsTouch() const { return countsAsTouch; }

    std::uint32_t oneTimeFlags = kNoContactPending;
    int modeWord = 0;
    int countsAsTouch = 1;
    // The receiver a pass names (null: none).
    AiPlayer* receiver = nullptr;
    // Where a shot is aimed.
    Vec4 aimPoint{0.0f, 0.0f, 0.0f, 1.0f};

    // The answers of any launching action: a one-time action's own, else
    // "does not keep" and "counts", and no receiver.
    static int KeepsBallOf(const AiPlayerAction* action);
    static int CountsAsTouchOf(const AiPlayerAction* action);
    static AiPlayer* ReceiverOf(const AiPlayerAction* action);
};
