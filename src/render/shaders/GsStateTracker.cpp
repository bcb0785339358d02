/*
 * Remembers which GS registers the passes of a shader have changed, so that a later pass can put
 * the defaults back. Set marks a register as changed and tags it with the pass; NextReset then
 * hands out, one per call, the changed registers that carry another pass's tag.
 */
#include "render/shaders/GsStateTracker.h"

#include "platform/gs/Gs.h"

GsStateTracker::GsStateTracker()
    : m_Records{{kNeverRestored, 1, KVO_GS_TEX0_1, 0, 0},
                {kNeverRestored, 1, KVO_GS_TEX1_1, 0, 0},
                {kNeverRestored, 1, KVO_GS_MIPTBP1_1, 0, 0},
                {kNeverRestored, 1, KVO_GS_MIPTBP2_1, 0, 0},
                {kNeverRestored, 1, KVO_GS_TEXA, 0, 0},
                {kUnchanged, 1, KVO_GS_CLAMP_1, 0, 0},
                {kUnchanged, 1, KVO_GS_ALPHA_1, kDefaultAlpha, kDefaultAlpha},
                {kUnchanged, 1, KVO_GS_FBA_1, 0, 0}} {}

void GsStateTracker::Reset() {
    for (Record& r : m_Records) {
        r.m_PassTag = 1;
        r.m_Value = r.m_Default;
    }
}

void GsStateTracker::Set(int pass, std::uint64_t reg, std::uint64_t value) {
    for (Record& r : m_Records) {
        if (r.m_Register != reg) continue;
        r.m_PassTag = static_cast<std::uint16_t>(pass & 0xFF);
        r.m_Value = value;
        // A kNeverRestored record keeps its state, so its value is noted but NextReset and IsClean
        // pass over it.
        if (r.m_State == kUnchanged) r.m_State = kChanged;
        return;
    }
}

bool GsStateTracker::NextReset(int pass, std::uint64_t* reg, std::uint64_t* value) {
    const auto tag = static_cast<std::uint16_t>(pass & 0xFF);
    // The cursor carries on from the last call, so a new sweep needs Rewind first. If pass 1 set
    // ALPHA_1 and pass 2 set CLAMP_1, a sweep for pass 2 yields ALPHA_1 alone.
    while (m_Cursor < kRecords) {
        Record& r = m_Records[m_Cursor++];
        if (r.m_State != kChanged || r.m_PassTag == tag) continue;
        r.m_Value = r.m_Default;
        r.m_State = kUnchanged;
        r.m_PassTag = tag;
        *reg = r.m_Register;
        *value = r.m_Default;
        return true;
    }
    return false;
}

bool GsStateTracker::IsClean() const {
    for (const Record& r : m_Records)
        if (r.m_State == kChanged) return false;
    return true;
}

const GsStateTracker::Record* GsStateTracker::Find(std::uint64_t reg) const {
    for (const Record& r : m_Records)
        if (r.m_Register == reg) return &r;
    return nullptr;
}
