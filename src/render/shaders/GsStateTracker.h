// The GS registers that shader passes change and their defaults. While a
// shader's passes are built the tracker remembers which registers earlier
// passes changed, so that each pass's prebuilt packet can write back the
// defaults of those it does not set itself.
#pragma once

#include <cstdint>

class GsStateTracker {
public:
    enum : std::uint16_t { kUnchanged = 0, kChanged = 1, kNeverRestored = 2 };
    struct Record {
        std::uint16_t m_State;
        std::uint16_t m_PassTag;
        std::uint64_t m_Register;
        std::uint64_t m_Value;
        std::uint64_t m_Default;
    };
    static constexpr int kRecords = 8;
    // ALPHA_1's default: ((Cs - Cd) * As) + Cd with FIX 0x40.
    static constexpr std::uint64_t kDefaultAlpha = 0x4000000044ull;

    // The texture registers are never restored; CLAMP_1, ALPHA_1 and FBA_1 are.
    GsStateTracker();

    // Every value back to its default, every tag 1; the states stay.
    void Reset();
    // A pass (its low 8 bits kept as the tag) sets a register: an unchanged
    // register becomes changed. Registers that are not tracked are ignored.
    void Set(int pass, std::uint64_t reg, std::uint64_t value);
    void Rewind() { m_Cursor = 0; }
    // The next changed register whose tag is not pass: it goes back to its
    // default and is tagged with pass. False when none is left.
    bool NextReset(int pass, std::uint64_t* reg, std::uint64_t* value);
    bool IsClean() const;
    const Record* Find(std::uint64_t reg) const;

    Record m_Records[kRecords];
    int m_Cursor = 0;
};
