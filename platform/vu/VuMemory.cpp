/*
 * Owns VU1's data memory and both units' micro memories, and turns program starts into calls of
 * host routines. A start reads the marker in micro memory, looks up its unit, set and id among the
 * registered routines and runs the match in place, returning when it is done. The last program of
 * each unit is remembered so that MSCNT can call it again.
 */
#include "platform/vu/VuMemory.h"

#include "platform/gs/Gs.h"
#include "platform/vu/Vu0.h"

#include <cstring>
#include <map>
#include <tuple>

namespace {

alignas(16) std::uint8_t s_Vu1Data[KVO_VU1_DATA_SIZE];
alignas(16) std::uint8_t s_Vu1Micro[KVO_VU1_MICRO_SIZE];
alignas(16) std::uint8_t s_Vu0Micro[KVO_VU0_MICRO_SIZE];

struct Registered {
    KvoVuRoutine routine;
    void* user;
};
std::map<std::tuple<int, int, int>, Registered>& Routines() {
    static std::map<std::tuple<int, int, int>, Registered> s_routines;
    return s_routines;
}
struct Last {
    bool valid = false;
    int set = 0, id = 0;
    std::uint32_t entry = 0;
};
Last s_Last[2];

}  // namespace

std::uint8_t* kvoVuDataMemory(int unit) { return unit == 1 ? s_Vu1Data : kvoVu0DataMemory(); }
std::size_t kvoVuDataSize(int unit) { return unit == 1 ? KVO_VU1_DATA_SIZE : KVO_VU0_DATA_SIZE; }
std::uint8_t* kvoVuMicroMemory(int unit) { return unit == 1 ? s_Vu1Micro : s_Vu0Micro; }
std::size_t kvoVuMicroSize(int unit) { return unit == 1 ? KVO_VU1_MICRO_SIZE : KVO_VU0_MICRO_SIZE; }

void kvoVuRegisterRoutine(int unit, int set, int id, KvoVuRoutine routine, void* user) {
    Routines()[{unit, set, id}] = Registered{routine, user};
}

void kvoVuClearRoutines() { Routines().clear(); }

bool kvoVuStart(int unit, std::uint32_t entry, std::uint32_t itops, bool resume, std::string* error) {
    unit = unit == 1 ? 1 : 0;
    Last& last = s_Last[unit];
    int set, id;
    if (resume) {
        if (!last.valid) {
            if (error) *error = "MSCNT with no program started";
            return false;
        }
        set = last.set;
        id = last.id;
        entry = last.entry;
    } else {
        // Entries count 8-byte units and wrap at the end of micro memory: on VU0, 513 x 8 = 4104
        // becomes byte 8.
        const std::size_t at = (static_cast<std::size_t>(entry) * 8) % kvoVuMicroSize(unit);
        std::uint64_t word;
        std::memcpy(&word, kvoVuMicroMemory(unit) + at, 8);
        if ((word & 0xFFFFFFFFu) != KVO_VU_MARKER_MAGIC || static_cast<int>((word >> 32) & 0xFF) != unit) {
            if (error) *error = "MSCAL into non-resident code";
            return false;
        }
        set = static_cast<int>((word >> 40) & 0xFF);
        id = static_cast<int>(word >> 48);
    }
    // A resumed program is looked up again too, so after kvoVuClearRoutines MSCNT fails as well.
    auto it = Routines().find({unit, set, id});
    if (it == Routines().end()) {
        if (error) *error = "MSCAL into non-resident code";
        return false;
    }
    // Set only once a routine is found, so a failed start leaves the earlier program resumable.
    last = Last{true, set, id, entry};
    KvoVuCall call{unit, set, id, entry, itops, resume, kvoVuDataMemory(unit)};
    it->second.routine(call, it->second.user);
    return true;
}

void kvoVu1Kick(const void* packet, std::size_t qwc) {
    // The mutex is recursive, so a thread that already holds it can still kick.
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    Gs::Instance().GifFeed(KVO_GIF_PATH1, static_cast<const std::uint8_t*>(packet), qwc);
}

void kvoVuReset(int unit) {
    unit = unit == 1 ? 1 : 0;
    std::memset(kvoVuDataMemory(unit), 0, kvoVuDataSize(unit));
    std::memset(kvoVuMicroMemory(unit), 0, kvoVuMicroSize(unit));
    // Routines stay registered, but the markers are wiped, so MSCAL needs a new upload first.
    s_Last[unit] = Last{};
}
