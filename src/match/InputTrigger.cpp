/*
 * Recognises button and stick gestures by evaluating a trigger repeatedly against a pad's current
 * input. Evaluate moves a small state machine on: startTime below zero means the gesture has not
 * begun, and the fired bits record which stages are done. Fire marks a stage and captures the
 * stick direction, and Reset returns the machine to its start. The trigger objects are built in
 * records taken from two slot pools and go back through Destroy, so they must not be deleted
 * directly.
 */
#include "match/InputTrigger.h"

#include "match/AiHeap.h"
#include "match/AiObject.h"
#include "match/PadInputState.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <new>

namespace {

SlotPool s_ButtonRecords;
SlotPool s_StickRecords;

// Both stick types share one stack, since they are the same class and so have the same record
// size.
SlotPool& StackFor(int inputType) { return inputType == InputTrigger::kButton ? s_ButtonRecords : s_StickRecords; }

void* TakeRecord(int inputType)
{
    // The pools are made on first use if CreatePools has not run yet. A failure there gives null
    // without the message below.
    if (!StackFor(inputType).IsInitialised() && !InputTrigger::CreatePools()) {
        return nullptr;
    }
    void* record = StackFor(inputType).Take();
    if (record == nullptr) {
        kvoPrintf("InputTrigger: no record for a %s trigger, the trigger is left out\n",
                  inputType == InputTrigger::kButton ? "button" : "stick");
    }
    return record;
}

constexpr float kRadiansToDegrees = 57.29578f;
// Match times are sums of frame steps: an interval of whole frames may come
// out a hair short.
constexpr float kTimeSlack = 1e-4f;

}  // namespace

// ---- InputTrigger -----------------------------------------------------------

bool InputTrigger::CreatePools()
{
    bool ok = true;
    if (!s_ButtonRecords.IsInitialised()) {
        ok = s_ButtonRecords.Init(kPoolRecords, static_cast<int>(sizeof(ButtonTrigger)), nullptr, kPoolRecords) && ok;
    }
    if (!s_StickRecords.IsInitialised()) {
        // Init stands to the left of &&, so the stick pool is tried even when the button pool
        // failed, and the failure still shows in the result.
        ok = s_StickRecords.Init(kPoolRecords, static_cast<int>(sizeof(StickTrigger)), nullptr, kPoolRecords) && ok;
    }
    return ok;
}

void InputTrigger::DestroyPools()
{
    // Live triggers occupy records of these stacks, so they should be destroyed before this call.
    s_ButtonRecords.Release();
    s_StickRecords.Release();
}

int InputTrigger::AvailableRecords(int inputType) { return StackFor(inputType).GetCount(); }

int InputTrigger::PoolCapacity(int inputType) { return StackFor(inputType).GetCapacity(); }

void InputTrigger::Destroy(InputTrigger* trigger)
{
    if (trigger == nullptr) {
        return;
    }
    // The type is read first because the object has ended by the time its stack is chosen.
    const int type = trigger->inputType;
    trigger->~InputTrigger();
    StackFor(type).Give(trigger);
}

void InputTrigger::Reset()
{
    stage = 0;
    fired = 0;
    // A negative start time is the mark for "not started"; a match time of 0 counts as started.
    startTime = -1.0f;
    direction = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

float InputTrigger::GetElapsed() const { return startTime >= 0.0f ? AiNow() - startTime : -1.0f; }

int InputTrigger::GetPriorityWeight() const
{
    // The exact match must come before the bit test, which it would also satisfy. ONSTOP alone
    // weighs 20, ONSTART with ONSTOP (0x11) weighs 10, ONSTART alone -5, and a plain tap 0.
    if (stagesWanted == INPUT_ONSTOP) {
        return 20;
    }
    if (Wants(INPUT_ONSTOP)) {
        return 10;
    }
    if (stagesWanted == INPUT_ONSTART) {
        return -5;
    }
    return 0;
}

void InputTrigger::CopyFrom(const InputTrigger& other)
{
    stagesWanted = other.stagesWanted;
    stickMode = other.stickMode;
    modifier = other.modifier;
    releasedBefore = 1;
    // Reset is virtual, so this also clears the progress fields of the derived class. A copy takes
    // over the settings but not a gesture under way.
    Reset();
}

bool InputTrigger::ModifierMissing(const PadInputState& pad) const
{
    // Any one button of the modifier mask is enough; a mask of 0 asks for none.
    return modifier != 0 && (pad.currentButtons & modifier) == 0;
}

void InputTrigger::Fire(std::uint32_t s, const PadInputState& pad)
{
    stage = s;
    fired |= s;
    // Set by the first stage alone, so the elapsed time at a later stage still counts from the
    // start of the gesture. The exact comparison works because Reset stores this very value.
    if (startTime == -1.0f) {
        startTime = AiNow();
    }
    // A button trigger is not kRightStick, so with a stick mode set it reports the left stick.
    const bool right = inputType == kRightStick;
    if (stickMode == kAdjusted) {
        float x = right ? pad.rightStickX : pad.leftStickX;
        float z = right ? pad.rightStickZ : pad.leftStickZ;
        const float length = std::sqrt(x * x + z * z);
        // Scaled to unit length, so (0.3, 0.4) becomes (0.6, 0.8). A centred stick stays at zero,
        // which avoids a division by zero.
        if (length > 0.0f) {
            x /= length;
            z /= length;
        }
        direction = Vec4{x, 0.0f, z, 1.0f};
    } else if (stickMode == kPhysical) {
        // The raw vertical axis goes into the z component, and the length is kept as the pad gave
        // it.
        direction = right ? Vec4{pad.rightRawX, 0.0f, pad.rightRawY, 1.0f} : Vec4{pad.leftRawX, 0.0f, pad.leftRawY, 1.0f};
    } else {
        direction = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
}

// ---- ButtonTrigger ----------------------------------------------------------

ButtonTrigger* ButtonTrigger::Create()
{
    void* record = TakeRecord(kButton);
    return record != nullptr ? new (record) ButtonTrigger : nullptr;
}

InputTrigger* ButtonTrigger::Clone() const
{
    ButtonTrigger* copy = Create();
    if (copy != nullptr) {
        copy->CopyFrom(*this);
        copy->mode = mode;
        copy->stageLimit = stageLimit;
        for (int i = 0; i < 3; ++i) {
            copy->buttons[i] = buttons[i];
        }
        copy->comboPosition = 0;
    }
    return copy;
}

void ButtonTrigger::Reset()
{
    InputTrigger::Reset();
    comboPosition = 0;
}

int ButtonTrigger::EvaluateCombo(const PadInputState& pad)
{
    // A finished combination returns -1, which makes the caller reset the trigger before it can be
    // recognised again.
    if (HasFired(INPUT_ONCOMBO)) {
        return -1;
    }
    if (startTime < 0.0f) {
        if ((pad.pressedButtons & buttons[0]) == 0) {
            return -1;
        }
        comboPosition = 1;
        startTime = AiNow();
        return 0;
    }
    if (comboPosition < 3 && (pad.pressedButtons & buttons[comboPosition]) != 0) {
        ++comboPosition;
        // A zero entry ends a shorter combination. With buttons {1, 2, 0}, pressing 1 sets the
        // position to 1, and pressing 2 raises it to 2, where the zero makes it fire. With three
        // buttons it fires at position 3, and the first test keeps buttons[3] from being read.
        if (comboPosition >= 3 || buttons[comboPosition] == 0) {
            Fire(INPUT_ONCOMBO, pad);
            return 1;
        }
        return 0;
    }
    // The window runs from the first press and covers the whole combination, not each step. Other
    // presses within it are ignored.
    return AiNow() - startTime < kComboWindow ? 0 : -1;
}

int ButtonTrigger::EvaluateRepeat(const PadInputState& pad)
{
    const std::uint16_t b = buttons[0];
    if ((pad.currentButtons & b) != 0) {
        // When ONSTART is wanted it has to come first, on the frame of the press. A button that
        // was already down gives -1 and does not slip into repeating.
        if (Wants(INPUT_ONSTART) && !HasFired(INPUT_ONSTART)) {
            if ((pad.pressedButtons & b) != 0) {
                Fire(INPUT_ONSTART, pad);
                return 1;
            }
            return -1;
        }
        // Fires on every evaluation while the button is down; unlike the stick, there is no
        // interval.
        Fire(INPUT_ONREPEAT, pad);
        return 1;
    }
    // A release counts as a stop when ONSTART was not wanted or has fired, so a press this trigger
    // did not see start cannot end in ONSTOP.
    if ((pad.releasedButtons & b) != 0 && Wants(INPUT_ONSTOP) && !HasFired(INPUT_ONSTOP) &&
        (!Wants(INPUT_ONSTART) || HasFired(INPUT_ONSTART))) {
        Fire(INPUT_ONSTOP, pad);
        return 1;
    }
    return -1;
}

int ButtonTrigger::Evaluate(const PadInputState& pad)
{
    // Checked on every evaluation, so letting go of the modifier ends a gesture already under way.
    if (ModifierMissing(pad)) {
        return -1;
    }
    if (Wants(INPUT_ONCOMBO)) {
        return EvaluateCombo(pad);
    }
    const std::uint16_t b = buttons[0];
    // Kept up to date until the first stage fires, then frozen, so it tells whether the button was
    // up on the frame before that.
    if (fired == 0) {
        releasedBefore = (pad.previousButtons & b) == 0 ? 1 : 0;
    }
    if (Wants(INPUT_ONREPEAT)) {
        return EvaluateRepeat(pad);
    }
    if (startTime < 0.0f) {
        if ((pad.pressedButtons & b) == 0) {
            return -1;
        }
        // ONSTART fires on the press itself, and Fire stores the start time. Without it the time
        // is stored here and the later stages wait.
        if (Wants(INPUT_ONSTART)) {
            Fire(INPUT_ONSTART, pad);
            return 1;
        }
        startTime = AiNow();
        return 0;
    }
    const float t = AiNow() - startTime;
    const bool held = (pad.currentButtons & b) != 0;
    const bool released = (pad.releasedButtons & b) != 0;
    const bool holdOpen = Wants(INPUT_ONHOLD) && !HasFired(INPUT_ONHOLD);
    // With a limit of 0.15, a release at 0.10 fires ONTAP, while a button still down at 0.10 keeps
    // waiting. At 0.20 the tap is lost, and the trigger goes on only if ONHOLD is still open.
    if (Wants(INPUT_ONTAP) && !HasFired(INPUT_ONTAP)) {
        if (released && t <= stageLimit) {
            Fire(INPUT_ONTAP, pad);
            return 1;
        }
        if (held && t <= stageLimit) {
            return 0;
        }
        if (!holdOpen) {
            // A tap held past its limit, or let go late.
            return -1;
        }
    }
    if (holdOpen) {
        if (held && t > stageLimit) {
            Fire(INPUT_ONHOLD, pad);
            return 1;
        }
        // Still held within the limit, or a hold let go early.
        return held ? 0 : -1;
    }
    // At this point ONHOLD is either not wanted or has already fired, so a stop cannot overtake a
    // pending hold.
    if (Wants(INPUT_ONSTOP) && !HasFired(INPUT_ONSTOP)) {
        if (released) {
            Fire(INPUT_ONSTOP, pad);
            return 1;
        }
        return held ? 0 : -1;
    }
    return -1;
}

// ---- StickTrigger -----------------------------------------------------------

StickTrigger* StickTrigger::Create(int type)
{
    // The type passed here just selects the stack both sticks share; the real one goes to the
    // constructor, where anything but kRightStick becomes the left stick.
    void* record = TakeRecord(kLeftStick);
    return record != nullptr ? new (record) StickTrigger(type == kRightStick ? kRightStick : kLeftStick) : nullptr;
}

InputTrigger* StickTrigger::Clone() const
{
    StickTrigger* copy = Create(inputType);
    if (copy != nullptr) {
        copy->CopyFrom(*this);
        copy->stageLimit = stageLimit;
        for (int i = 0; i < kMaxAngles; ++i) {
            copy->angles[i] = angles[i];
        }
        copy->angleCount = angleCount;
        copy->angle = angle;
        copy->buttonIndependent = buttonIndependent;
    }
    return copy;
}

void StickTrigger::Reset()
{
    InputTrigger::Reset();
    fullDeflectionTime = -1.0f;
    // Far below the -1e20 that EvaluateRepeat tests against, so "no repeat yet" needs no exact
    // comparison.
    repeatTime = -9e20f;
}

int StickTrigger::EvaluateRepeat(const PadInputState& pad, float now)
{
    // Relies on Evaluate having refreshed the deflection for this frame.
    if (deflection > 0.0f) {
        if (Wants(INPUT_ONSTART) && !HasFired(INPUT_ONSTART)) {
            Fire(INPUT_ONSTART, pad);
            repeatTime = now;
            return 1;
        }
        // The first repeat fires at once, later ones after the interval less the slack: a gap
        // summed to 0.49995 passes the limit of 0.4999.
        if (repeatTime <= -1e20f || now - repeatTime >= kRepeatInterval - kTimeSlack) {
            Fire(INPUT_ONREPEAT, pad);
            repeatTime = now;
            return 1;
        }
        return 0;
    }
    // Clearing the repeat time makes ONSTOP fire once per return to the centre; the next centred
    // evaluation falls through to -1.
    if (repeatTime > -1e20f) {
        // Back in the centre after a repeat.
        repeatTime = -9e20f;
        if (Wants(INPUT_ONSTOP)) {
            Fire(INPUT_ONSTOP, pad);
            return 1;
        }
    }
    return -1;
}

int StickTrigger::Evaluate(const PadInputState& pad)
{
    if (ModifierMissing(pad)) {
        return -1;
    }
    // Unless the trigger is button independent, any button held down ends the stick gesture.
    if (buttonIndependent == 0 && pad.currentButtons != 0) {
        return -1;
    }
    const bool right = inputType == kRightStick;
    const float x = right ? pad.rightStickX : pad.leftStickX;
    const float z = right ? pad.rightStickZ : pad.leftStickZ;
    // This is a squared length, so the limits below are squared too: 0.95 means a stick pushed to
    // about 0.975, and 0.9 to about 0.949. The angle keeps its last value while the stick is
    // centred.
    deflection = x * x + z * z;
    if (deflection > 0.0f) {
        deflectionAngle = std::atan2(z, x) * kRadiansToDegrees;
    }
    if (Wants(INPUT_ONCOMBO)) {
        return -1;
    }
    const float now = AiNow();
    if (Wants(INPUT_ONREPEAT)) {
        return EvaluateRepeat(pad, now);
    }
    if (startTime < 0.0f) {
        if (deflection <= 0.0f) {
            return -1;
        }
        if (deflection > 0.95f) {
            fullDeflectionTime = now;
        }
        if (Wants(INPUT_ONSTART)) {
            Fire(INPUT_ONSTART, pad);
            return 1;
        }
        startTime = now;
        return 0;
    }
    // Records the first moment of full deflection and is not moved later, so taps and holds are
    // both timed from there.
    if (deflection > 0.95f && fullDeflectionTime < 0.0f) {
        fullDeflectionTime = now;
    }
    // With the limit of 0.085, full deflection at 1.00 and a drop below 0.9 at 1.05 make a tap.
    // Still above 0.9 at 1.10, the same push becomes a hold. The gap between 0.9 and 0.95 keeps
    // small wobbles near the edge from counting as a release.
    if (Wants(INPUT_ONTAP) && !HasFired(INPUT_ONTAP) && fullDeflectionTime >= 0.0f && deflection < 0.9f &&
        now - fullDeflectionTime <= stageLimit) {
        Fire(INPUT_ONTAP, pad);
        return 1;
    }
    if (Wants(INPUT_ONHOLD) && !HasFired(INPUT_ONHOLD) && fullDeflectionTime >= 0.0f && deflection > 0.9f &&
        now - fullDeflectionTime > stageLimit) {
        Fire(INPUT_ONHOLD, pad);
        return 1;
    }
    // The gesture ends at the centre. Until then the trigger keeps waiting, even when its stages
    // have all fired.
    if (deflection <= 0.0f) {
        if (Wants(INPUT_ONSTOP) && !HasFired(INPUT_ONSTOP)) {
            Fire(INPUT_ONSTOP, pad);
            return 1;
        }
        return -1;
    }
    return 0;
}
