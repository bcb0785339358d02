// Host stand-in for the vector units' memories and micro programs. VU1 has
// 16 KiB of data and 16 KiB of micro memory, VU0 4 KiB of each (VU0's data
// memory is the one of Vu0.h). Micro programs are host routines: a program
// uploaded by MPG carries, at its entry, a 64-bit marker {magic, unit, set,
// id}; MSCAL there runs the routine registered for the marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::size_t KVO_VU1_DATA_SIZE = 16 * 1024;
constexpr std::size_t KVO_VU1_MICRO_SIZE = 16 * 1024;
constexpr std::size_t KVO_VU0_MICRO_SIZE = 4 * 1024;
constexpr std::uint32_t KVO_VU_MARKER_MAGIC = 0x4D505548u;

std::uint8_t* kvoVuDataMemory(int unit);
std::size_t kvoVuDataSize(int unit);
std::uint8_t* kvoVuMicroMemory(int unit);
std::size_t kvoVuMicroSize(int unit);

// The marker word of a program: magic in bits 0-31, unit 32-39, set 40-47,
// id 48-63.
constexpr std::uint64_t kvoVuMarker(int unit, int set, int id) {
    return KVO_VU_MARKER_MAGIC | (static_cast<std::uint64_t>(unit & 0xFF) << 32) |
           (static_cast<std::uint64_t>(set & 0xFF) << 40) | (static_cast<std::uint64_t>(id & 0xFFFF) << 48);
}

// What a routine is called with.
struct KvoVuCall {
    int unit, set, id;
    std::uint32_t entry;  // micro address (64-bit units)
    std::uint32_t itops;  // quadword address of the batch in data memory
    bool resumed;         // MSCNT: continue the last routine
    std::uint8_t* data;   // the unit's data memory
};
using KvoVuRoutine = void (*)(const KvoVuCall& call, void* user);

void kvoVuRegisterRoutine(int unit, int set, int id, KvoVuRoutine routine, void* user = nullptr);
void kvoVuClearRoutines();

// Starts the program at a micro address (MSCAL) or resumes the last one
// (MSCNT). False, with the reason in *error, when there is no marker at the
// address or no routine for it.
bool kvoVuStart(int unit, std::uint32_t entry, std::uint32_t itops, bool resume, std::string* error);

// Sends GIF packets from a routine on PATH1 (XGKICK).
void kvoVu1Kick(const void* packet, std::size_t qwc);

// Clears a unit's memories and its last-routine state.
void kvoVuReset(int unit);
