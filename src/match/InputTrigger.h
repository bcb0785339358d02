// The triggers that recognise button and stick gestures on a pad input
// state: presses, taps, holds, repeats, releases and button combinations.
// Each input event holds a list of them; a trigger that fires hands its
// event's listener the stage that fired, the stick direction at that moment
// and (GetElapsed) how long the input has been going.
//
// Button triggers and stick triggers come from two record stacks of 256
// records each, made once with the match engine (CreatePools); the stacks
// grow when more triggers exist at once.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class PadInputState;

// Stage bits, as the "Stages" key spells them.
enum InputStage : std::uint32_t {
    INPUT_ONSTART = 0x01,
    INPUT_ONTAP = 0x02,
    INPUT_ONHOLD = 0x04,
    INPUT_ONREPEAT = 0x08,
    INPUT_ONSTOP = 0x10,
    INPUT_ONCOMBO = 0x20,
};

class InputTrigger {
public:
    enum InputType : int { kButton = 0, kLeftStick = 1, kRightStick = 2 };
    enum StickMode : int { kStickUnset = -1, kPhysical = 0, kAdjusted = 1 };
    static constexpr int kPoolRecords = 256;

    virtual ~InputTrigger() = default;
    InputTrigger(const InputTrigger&) = delete;
    InputTrigger& operator=(const InputTrigger&) = delete;

    // 1 fired, 0 keep waiting, anything else: the trigger is reset.
    virtual int Evaluate(const PadInputState& pad) = 0;
    virtual void Reset();
    // A copy from the pool, reset; null when the pool cannot serve it.
    virtual InputTrigger* Clone() const = 0;

    // Match time since the trigger started; -1 when it has not.
    float GetElapsed() const;
    // Priority contribution of the trigger's stages to its event.
    int GetPriorityWeight() const;

    // The record stacks of both kinds; Create makes them once (a second
    // call does nothing), Destroy releases them.
    static bool CreatePools();
    static void DestroyPools();
    // Records of each kind on the stacks now, and held in all (tests).
    static int AvailableRecords(int inputType);
    static int PoolCapacity(int inputType);
    // Ends the trigger and gives its record back; null is ignored.
    static void Destroy(InputTrigger* trigger);

    int inputType;
    std::uint32_t stagesWanted = 0;
    std::uint32_t stage = 0;
    std::uint32_t fired = 0;
    float startTime = -1.0f;
    int stickMode = kStickUnset;
    Vec4 direction{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint16_t modifier = 0;
    int releasedBefore = 1;
    InputTrigger* next = nullptr;

protected:
    explicit InputTrigger(int type) : inputType(type) {}
    void CopyFrom(const InputTrigger& other);
    // Marks the stage fired and takes the direction of the moment.
    void Fire(std::uint32_t s, const PadInputState& pad);
    bool Wants(std::uint32_t s) const { return (stagesWanted & s) != 0; }
    bool HasFired(std::uint32_t s) const { return (fired & s) != 0; }
    bool ModifierMissing(const PadInputState& pad) const;
};

class ButtonTrigger : public InputTrigger {
public:
    enum Mode : int { kTiming = 0, kPressure = 1 };
    static constexpr float kComboWindow = 0.25f;
    static constexpr float kTimingLimit = 0.15f;
    static constexpr float kPressureLimit = 0.35f;

    // From the button pool; null when it cannot serve one.
    static ButtonTrigger* Create();

    int Evaluate(const PadInputState& pad) override;
    void Reset() override;
    InputTrigger* Clone() const override;

    int mode = kTiming;
    float stageLimit = kTimingLimit;
    // The button (first), or the combination in order.
    std::uint16_t buttons[3] = {};
    std::uint8_t comboPosition = 0;

private:
    ButtonTrigger() : InputTrigger(kButton) {}
    int EvaluateCombo(const PadInputState& pad);
    int EvaluateRepeat(const PadInputState& pad);
};

class StickTrigger : public InputTrigger {
public:
    static constexpr float kStickLimit = 0.085f;
    static constexpr float kRepeatInterval = 0.5f;
    static constexpr int kMaxAngles = 5;

    // From the stick pool; null when it cannot serve one.
    static StickTrigger* Create(int type);

    int Evaluate(const PadInputState& pad) override;
    void Reset() override;
    InputTrigger* Clone() const override;

    float stageLimit = kStickLimit;
    float deflection = 0.0f;       // squared length of the stick direction
    float deflectionAngle = 0.0f;  // degrees
    float fullDeflectionTime = -1.0f;
    float repeatTime = -9e20f;
    float angles[kMaxAngles] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    std::uint8_t angleCount = 255;
    float angle = -1.0f;
    int buttonIndependent = 0;

private:
    explicit StickTrigger(int type) : InputTrigger(type) {}
    int EvaluateRepeat(const PadInputState& pad, float now);
};
