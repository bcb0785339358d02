/*
 * Keeps the table of replayed objects and the two snapshot buffers that hold their state for
 * consecutive frames. No offset is stored: RecordAll and InterpolateAll each walk the table from
 * entry 0 and add up the word counts, so the table's order is the layout. Both do nothing until
 * AllocateSnapshotBuffers has run, and then keep within the size it fixed.
 */
#include "render/scene/Replayable.h"

#include "platform/kernel/Kernel.h"

#include <cstring>
#include <new>
#include <utility>

Replayable::Entry Replayable::ms_Registry[Replayable::kMaxEntries] = {};
std::uint32_t Replayable::ms_Count = 0;
std::uint32_t* Replayable::ms_pNewest = nullptr;
std::uint32_t* Replayable::ms_pPrevious = nullptr;
std::uint32_t* Replayable::ms_pDifference = nullptr;
std::uint32_t Replayable::ms_SnapshotSize = 0;
std::int32_t Replayable::ms_CutRequest = 0;
bool Replayable::ms_LayoutGrown = false;
bool Replayable::ms_RefusalTold = false;

namespace {

// Memory from the aligned operator new must go back through operator delete with the same
// alignment, so both sides use this constant.
constexpr std::align_val_t kSnapshotAlign{64};

}  // namespace

Replayable::Replayable(unsigned int stateBytes) {
    const std::uint32_t words = stateBytes / 4;
    // A free entry of the same size keeps the layout as it is.
    for (std::uint32_t i = 0; i < ms_Count; ++i)
        if (ms_Registry[i].object == nullptr && ms_Registry[i].words == words) {
            ms_Registry[i].object = this;
            return;
        }
    if (ms_Count >= kMaxEntries) {
        if (!ms_RefusalTold) kvoPrintf("Replayable: the registry's %u entries are taken; an object is not replayed\n", kMaxEntries);
        ms_RefusalTold = true;
        return;
    }
    ms_Registry[ms_Count++] = Entry{this, words};
    // A zero-word object needs no slice, so appending it leaves the layout valid.
    if (ms_pNewest != nullptr && words != 0) ms_LayoutGrown = true;
}

Replayable::~Replayable() {
    for (std::uint32_t i = 0; i < ms_Count; ++i)
        if (ms_Registry[i].object == this) {
            // ms_Count does not drop, so the freed entry is still walked and later slices stay
            // where they are.
            ms_Registry[i].object = nullptr;
            return;
        }
}

bool Replayable::IsRegistered() const {
    for (std::uint32_t i = 0; i < ms_Count; ++i)
        if (ms_Registry[i].object == this) return true;
    return false;
}

void Replayable::ClearRegistry() {
    // Objects still alive drop out too, and their destructors then find no entry to free. The
    // snapshot buffers stay allocated.
    for (Entry& e : ms_Registry) e = Entry{nullptr, 0};
    ms_Count = 0;
    ms_CutRequest = 0;
    ms_LayoutGrown = false;
    ms_RefusalTold = false;
}

std::uint32_t Replayable::CountSnapshotWords() {
    // Starts at 1 for the cut word: entries of 4, 0 and 6 words give 11 words, a snapshot of 44
    // bytes.
    std::uint32_t words = 1;
    for (std::uint32_t i = 0; i < ms_Count; ++i) words += ms_Registry[i].words;
    return words;
}

void Replayable::AllocateSnapshotBuffers() {
    if (ms_pNewest != nullptr) return;
    ms_SnapshotSize = CountSnapshotWords() * 4;
    ms_pNewest = static_cast<std::uint32_t*>(::operator new(ms_SnapshotSize, kSnapshotAlign));
    ms_pPrevious = static_cast<std::uint32_t*>(::operator new(ms_SnapshotSize, kSnapshotAlign));
    // Words an object leaves unwritten stay zero, so they never differ.
    std::memset(ms_pNewest, 0, ms_SnapshotSize);
    std::memset(ms_pPrevious, 0, ms_SnapshotSize);
    ms_pDifference = static_cast<std::uint32_t*>(::operator new(ms_SnapshotSize, kSnapshotAlign));
    ms_LayoutGrown = false;
}

void Replayable::FreeSnapshotBuffers() {
    if (ms_pNewest != nullptr) ::operator delete(ms_pNewest, kSnapshotAlign);
    if (ms_pPrevious != nullptr) ::operator delete(ms_pPrevious, kSnapshotAlign);
    if (ms_pDifference != nullptr) ::operator delete(ms_pDifference, kSnapshotAlign);
    ms_pNewest = ms_pPrevious = ms_pDifference = nullptr;
    ms_SnapshotSize = 0;
}

void Replayable::RequestCut() { ms_CutRequest = 1; }

void Replayable::SwapSnapshotBuffers() { std::swap(ms_pNewest, ms_pPrevious); }

void Replayable::RecordAll() {
    if (ms_pNewest == nullptr) return;
    // Last frame's newest becomes previous, and the older buffer is overwritten below.
    SwapSnapshotBuffers();
    const std::uint32_t words = ms_SnapshotSize / 4;
    ms_pNewest[words - 1] = ms_CutRequest ? 1u : 0u;
    ms_CutRequest = 0;
    std::uint32_t* at = ms_pNewest;
    // With 11 words and entries of 4, 6 and a later 3, left goes 10, 6, 0 and the loop stops
    // before the 3.
    std::uint32_t left = words - 1;
    // Entries appended after the layout was made have no slice yet.
    for (std::uint32_t i = 0; i < ms_Count && ms_Registry[i].words <= left; ++i) {
        const Entry& e = ms_Registry[i];
        left -= e.words;
        // The buffer still holds an older frame after the swap, so a freed entry's slice is zeroed
        // rather than skipped.
        if (e.object != nullptr)
            e.object->SaveState(at);
        else if (e.words != 0)
            std::memset(at, 0, e.words * 4);
        at += e.words;
    }
}

void Replayable::InterpolateAll(ReplayFrameInfo* info, float fraction, float elapsed) {
    if (ms_pNewest == nullptr) return;
    const std::uint32_t words = ms_SnapshotSize / 4;
    const bool cut = ms_pNewest[words - 1] == 1u;
    if (info) info->cut = cut ? 1 : 0;
    // Across a cut a blend would show objects part way through the jump, so the newest state is
    // shown whole.
    if (cut) fraction = 1.0f;
    const std::uint32_t* previous = ms_pPrevious;
    const std::uint32_t* next = ms_pNewest;
    std::uint32_t left = words - 1;
    for (std::uint32_t i = 0; i < ms_Count && ms_Registry[i].words <= left; ++i) {
        const Entry& e = ms_Registry[i];
        left -= e.words;
        if (e.object != nullptr) e.object->Interpolate(previous, next, fraction, elapsed);
        previous += e.words;
        next += e.words;
    }
}
