/*
 * Reads, bounds and steps a setting through an untyped pointer, with the type field choosing how
 * its bytes and bounds are read. Integers and bools go through ReadAs and WriteAs as 128-bit
 * values; floats take their own path with their bits packed in the same bound fields. Step and
 * StepFloat do the moving, the virtual Increment and Decrement decide whether an end stops or
 * wraps, and Search repeats them until the filter accepts a value. The target belongs to someone
 * else and must outlive its use here.
 */
#include "menuframework/MenuVariable.h"

#include <cstring>

namespace {

using Wide = __int128;

float BitsToFloat(std::uint64_t bits) {
    float f;
    const auto low = static_cast<std::uint32_t>(bits);
    std::memcpy(&f, &low, sizeof f);
    return f;
}

// The upper half of the result is zero; 1.0f becomes 0x3F800000. BitsToFloat reads back just that
// lower half.
std::uint64_t FloatToBits(float f) {
    std::uint32_t low;
    std::memcpy(&low, &f, sizeof low);
    return low;
}

// The bound as the type reads it: the low bytes of the 64-bit field.
Wide BoundAs(std::int32_t type, std::uint64_t bits) {
    // The casts drop the unused upper bytes, so a field of all ones reads as -1 for kS8 but 255
    // for kU8.
    switch (type) {
    case MenuVariable::kS8: return static_cast<std::int8_t>(bits);
    case MenuVariable::kS16: return static_cast<std::int16_t>(bits);
    case MenuVariable::kS32: return static_cast<std::int32_t>(bits);
    case MenuVariable::kS64: return static_cast<std::int64_t>(bits);
    case MenuVariable::kU8: return static_cast<std::uint8_t>(bits);
    case MenuVariable::kU16: return static_cast<std::uint16_t>(bits);
    case MenuVariable::kU32: return static_cast<std::uint32_t>(bits);
    case MenuVariable::kU64: return static_cast<std::uint64_t>(bits);
    default: return 0;
    }
}

// The 128-bit result holds the whole range of both kS64 and kU64, so one signed comparison serves
// every integer type. A bool occupies a 32-bit word, and any nonzero word reads as 1.
Wide ReadAs(std::int32_t type, const void* p) {
    switch (type) {
    case MenuVariable::kS8: return *static_cast<const std::int8_t*>(p);
    case MenuVariable::kS16: return *static_cast<const std::int16_t*>(p);
    case MenuVariable::kS32: return *static_cast<const std::int32_t*>(p);
    case MenuVariable::kS64: return *static_cast<const std::int64_t*>(p);
    case MenuVariable::kU8: return *static_cast<const std::uint8_t*>(p);
    case MenuVariable::kU16: return *static_cast<const std::uint16_t*>(p);
    case MenuVariable::kU32: return *static_cast<const std::uint32_t*>(p);
    case MenuVariable::kU64: return *static_cast<const std::uint64_t*>(p);
    case MenuVariable::kBool: return *static_cast<const std::uint32_t*>(p) != 0;
    default: return 0;
    }
}

// Values are cut to the type's width without a range check, so callers compare with the bounds
// first. A float type writes nothing.
void WriteAs(std::int32_t type, void* p, Wide v) {
    switch (type) {
    case MenuVariable::kS8: *static_cast<std::int8_t*>(p) = static_cast<std::int8_t>(v); break;
    case MenuVariable::kS16: *static_cast<std::int16_t*>(p) = static_cast<std::int16_t>(v); break;
    case MenuVariable::kS32: *static_cast<std::int32_t*>(p) = static_cast<std::int32_t>(v); break;
    case MenuVariable::kS64: *static_cast<std::int64_t*>(p) = static_cast<std::int64_t>(v); break;
    case MenuVariable::kU8: *static_cast<std::uint8_t*>(p) = static_cast<std::uint8_t>(v); break;
    case MenuVariable::kU16: *static_cast<std::uint16_t*>(p) = static_cast<std::uint16_t>(v); break;
    case MenuVariable::kU32: *static_cast<std::uint32_t*>(p) = static_cast<std::uint32_t>(v); break;
    case MenuVariable::kU64: *static_cast<std::uint64_t*>(p) = static_cast<std::uint64_t>(v); break;
    case MenuVariable::kBool: *static_cast<std::uint32_t*>(p) = v != 0 ? 1u : 0u; break;
    default: break;
    }
}

// A bool runs from 0 to 1 whatever its bound fields hold.
Wide WideMin(const MenuVariable& v) { return v.type == MenuVariable::kBool ? 0 : BoundAs(v.type, v.minimum); }
Wide WideMax(const MenuVariable& v) { return v.type == MenuVariable::kBool ? 1 : BoundAs(v.type, v.maximum); }

}  // namespace

// A kU64 value above the signed maximum comes out as a negative long; Store turns it back through
// unsigned long.
long MenuVariable::Raw() const { return variable ? static_cast<long>(ReadAs(type, variable)) : 0; }
void MenuVariable::Store(long value) {
    if (variable) WriteAs(type, variable, IsSigned() || type == kBool ? Wide(value) : Wide(static_cast<unsigned long>(value)));
}
long MenuVariable::Min() const { return static_cast<long>(WideMin(*this)); }
long MenuVariable::Max() const { return static_cast<long>(WideMax(*this)); }
// For unsigned types -1 stands for the largest value, so 1 is below -1 there.
bool MenuVariable::Below(long a, long b) const {
    if (IsSigned() || type == kBool) return a < b;
    return static_cast<unsigned long>(a) < static_cast<unsigned long>(b);
}
float MenuVariable::FloatBound(std::uint64_t bound) const { return BitsToFloat(bound); }

// Only the pointer is kept and the current value is not brought into range. A negative minimum is
// sign-extended: -5 for kS8 is stored as 0xFFFFFFFFFFFFFFFB, and BoundAs takes its low byte as -5
// again.
void MenuVariable::Bind(Type t, void* target, long min, long max, bool (*filter)(long)) {
    type = t;
    variable = target;
    minimum = static_cast<std::uint64_t>(min);
    maximum = static_cast<std::uint64_t>(max);
    isValueAvailable = filter;
}

void MenuVariable::BindFloat(float* target, float min, float max) {
    type = kFloat;
    variable = target;
    minimum = FloatToBits(min);
    maximum = FloatToBits(max);
    isValueAvailable = nullptr;
}

// When the type is float or a pointer is null, out keeps its old content, so callers should
// initialise it.
void MenuVariable::Get(long* out) const {
    if (type != kFloat && variable != nullptr && out != nullptr) *out = Raw();
}

void MenuVariable::GetFloat(float* out) const {
    if (type == kFloat && variable != nullptr && out != nullptr) *out = FloatValue();
}

// The filter is not consulted here; only the range can refuse an integer.
bool MenuVariable::Set(long value) {
    if (variable == nullptr || type == kFloat) return false;
    if (type == kBool) {
        WriteAs(type, variable, value != 0);
        return true;
    }
    // For an unsigned type a negative argument becomes huge: -1 for a kU8 is 2^64-1, above any
    // maximum it can have, and is refused.
    const Wide v = IsSigned() ? Wide(value) : Wide(static_cast<unsigned long>(value));
    if (v < WideMin(*this) || v > WideMax(*this)) return false;
    WriteAs(type, variable, v);
    return true;
}

void MenuVariable::GetMinimum(long* out) const {
    if (out) *out = Min();
}
void MenuVariable::GetMaximum(long* out) const {
    if (out) *out = Max();
}
void MenuVariable::GetMinimumFloat(float* out) const {
    if (out) *out = FloatBound(minimum);
}
void MenuVariable::GetMaximumFloat(float* out) const {
    if (out) *out = FloatBound(maximum);
}

// Bounds are compared after narrowing to the type, so a kU8 with 0 and 256 counts as having no
// range.
bool MenuVariable::HasRange() const {
    if (type == kBool) return true;
    if (type == kFloat) return FloatBound(minimum) != FloatBound(maximum);
    return WideMin(*this) != WideMax(*this);
}

// The sum is formed in 128 bits, so a kS8 at 127 plus 1 is 128 and is caught by the bound instead
// of overflowing. Wrapping lands on the opposite bound and drops the excess: in 0 to 10, 9 stepped
// up by 3 becomes 0.
bool MenuVariable::Step(long step, bool up, bool wrap) {
    if (variable == nullptr) return false;
    if (type == kFloat) return StepFloat(float(step), up, wrap);
    const Wide cur = ReadAs(type, variable);
    const Wide s = Wide(step);
    const Wide next = up ? cur + s : cur - s;
    if (up ? next > WideMax(*this) : next < WideMin(*this)) {
        if (!wrap) return false;
        WriteAs(type, variable, up ? WideMin(*this) : WideMax(*this));
        return true;
    }
    WriteAs(type, variable, next);
    return true;
}

// A step past the end is refused whole, not clamped: with a maximum of 1, 0.9 plus 0.25 returns
// false and leaves 0.9.
bool MenuVariable::StepFloat(float step, bool up, bool wrap) {
    if (variable == nullptr || type != kFloat) return false;
    auto* f = static_cast<float*>(variable);
    const float next = up ? *f + step : *f - step;
    if (up ? next > FloatBound(maximum) : next < FloatBound(minimum)) {
        if (!wrap) return false;
        *f = up ? FloatBound(minimum) : FloatBound(maximum);
        return true;
    }
    *f = next;
    return true;
}

bool MenuVariable::Increment(long step) { return Step(step, true, false); }
bool MenuVariable::Decrement(long step) { return Step(step, false, false); }
bool MenuVariable::IncrementFloat(float step) { return StepFloat(step, true, false); }
bool MenuVariable::DecrementFloat(float step) { return StepFloat(step, false, false); }

bool MenuVariable::StepUp() {
    if (type != kBool) return Increment(1);
    if (variable == nullptr || Raw() != 0) return false;
    Store(1);
    return true;
}

bool MenuVariable::StepDown() {
    if (type != kBool) return Decrement(1);
    if (variable == nullptr || Raw() == 0) return false;
    Store(0);
    return true;
}

// With two values, up and down are the same flip, which is why StepDown calls this for a bool.
bool CyclicMenuVariable::StepUp() {
    if (type != kBool) return Increment(1);
    if (variable == nullptr) return false;
    Store(Raw() == 0 ? 1 : 0);
    return true;
}

bool CyclicMenuVariable::StepDown() { return type == kBool ? StepUp() : Decrement(1); }

// Each candidate is written into the setting itself before the filter sees it, so the filter may
// be called while the setting holds a value that will be refused. With a cyclic 0 to 3 at 2 and a
// filter allowing only 1, the walk goes 3, 0, 1 and stops.
void MenuVariable::Search(long step, bool up) {
    if (variable == nullptr || type == kBool) return;
    // The starting value as bytes: floats are restored the same way.
    if (step == 0) return;
    // The integer types are ordered so that type modulo 4 is the power of two of the size: kU16 is
    // 5, giving 1 and so 2 bytes.
    const std::size_t size = type == kFloat ? 4 : std::size_t(1) << (type % 4);
    std::uint64_t saved = 0;
    std::memcpy(&saved, variable, size);
    // A filter that allows nothing: a cyclic walk stops after it has wrapped
    // twice (a whole turn), and the value stays as it was.
    int wraps = 0;
    for (;;) {
        const Wide before = type == kFloat ? 0 : ReadAs(type, variable);
        const float beforeF = type == kFloat ? FloatValue() : 0.0f;
        // The virtual call makes the difference between the classes: a plain variable returns
        // false at its end, a cyclic one wraps.
        const bool stepped = up ? Increment(step) : Decrement(step);
        // A value that moved against the direction of the step has wrapped.
        const bool turned = type == kFloat ? (up ? FloatValue() < beforeF : FloatValue() > beforeF)
                                           : (up ? ReadAs(type, variable) < before : ReadAs(type, variable) > before);
        const bool unchanged = std::memcmp(variable, &saved, size) == 0;
        // The starting bytes go back when an end stops the walk, so a failed search does not leave
        // a refused value behind.
        if (!stepped || (turned && ++wraps >= 2) || (unchanged && wraps > 0)) {
            std::memcpy(variable, &saved, size);
            return;
        }
        // Filters take a long, so a float is tested by its whole part: 2.75 as 2.
        if (IsValueAvailable(type == kFloat ? long(FloatValue()) : Raw())) return;
    }
}

void MenuVariable::NextAvailable(long step) { Search(step, true); }
void MenuVariable::PreviousAvailable(long step) { Search(step, false); }

// A bool skips the filter here, since Search ignores bools.
void MenuVariable::Next() {
    if (type == kBool) StepUp();
    else NextAvailable(1);
}

void MenuVariable::Previous() {
    if (type == kBool) StepDown();
    else PreviousAvailable(1);
}

// A float goes straight to its minimum without asking the filter.
void MenuVariable::SetToFirstAvailableValue() {
    if (type == kFloat) {
        if (variable) *static_cast<float*>(variable) = FloatBound(minimum);
        return;
    }
    Set(Min());
    long v = 0;
    Get(&v);
    // The walk starts at the minimum: in 0 to 5 with 0 and 1 refused it ends at 2. If nothing is
    // allowed, Search puts the minimum back.
    if (!IsValueAvailable(v)) Next();
}
