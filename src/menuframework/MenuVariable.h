// Menu variables: the typed reference through which a selection entry or a
// slider changes a setting it does not own (a field of the game settings, a
// screen's own value), with a range and an optional filter of the values
// allowed. MenuVariable stops at the ends of its range; CyclicMenuVariable
// wraps round. Users fill the fields directly; values pass as signed 64-bit.
#pragma once

#include <cstdint>

class MenuVariable {
public:
    enum Type : std::int32_t {
        kS8 = 0, kS16 = 1, kS32 = 2, kS64 = 3, kU8 = 4, kU16 = 5, kU32 = 6, kU64 = 7, kFloat = 8, kBool = 9,
    };

    virtual ~MenuVariable() = default;
    virtual bool Increment(long step);
    virtual bool Decrement(long step);
    virtual bool IncrementFloat(float step);
    virtual bool DecrementFloat(float step);
    virtual bool StepUp();
    virtual bool StepDown();
    virtual bool IsValueAvailable(long value) { return isValueAvailable == nullptr || isValueAvailable(value); }

    // Integers and bools widened into out; nothing is written for floats.
    void Get(long* out) const;
    void GetFloat(float* out) const;
    // Stores an integer inside the range (compared as the type) or a bool;
    // false (unchanged) otherwise and for floats.
    bool Set(long value);
    void GetMinimum(long* out) const;
    void GetMaximum(long* out) const;
    void GetMinimumFloat(float* out) const;
    void GetMaximumFloat(float* out) const;
    bool HasRange() const;
    void NextAvailable(long step);
    void PreviousAvailable(long step);
    void Next();
    void Previous();
    void SetToFirstAvailableValue();

    // Builds a variable over an integer field: the bounds as the type's.
    void Bind(Type t, void* target, long min, long max, bool (*filter)(long) = nullptr);
    void BindFloat(float* target, float min, float max);
    bool IsSigned() const { return type <= kS64; }

    std::int32_t type = kS32;
    bool (*isValueAvailable)(long) = nullptr;
    void* variable = nullptr;
    std::uint64_t minimum = 0;
    std::uint64_t maximum = 0;

protected:
    // The value, minimum and maximum in a common form: signed values as
    // signed, unsigned ones as unsigned (both held in 64 bits).
    long Raw() const;
    void Store(long value);
    bool Below(long a, long b) const;  // a < b, compared as the type
    long Min() const;
    long Max() const;
    float FloatValue() const { return *static_cast<const float*>(variable); }
    float FloatBound(std::uint64_t bound) const;
    // Increment/Decrement by step, wrapping or stopping.
    bool Step(long step, bool up, bool wrap);
    bool StepFloat(float step, bool up, bool wrap);
    // The search of NextAvailable: at most one full turn of the range.
    void Search(long step, bool up);
};

class CyclicMenuVariable : public MenuVariable {
public:
    bool Increment(long step) override { return Step(step, true, true); }
    bool Decrement(long step) override { return Step(step, false, true); }
    bool IncrementFloat(float step) override { return StepFloat(step, true, true); }
    bool DecrementFloat(float step) override { return StepFloat(step, false, true); }
    bool StepUp() override;
    bool StepDown() override;
};
