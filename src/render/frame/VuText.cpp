#include "render/frame/VuText.h"

#include "platform/vu/VuMemory.h"

#include <cstring>

// The program tables. Set A (VU1): the resident code holds the start-up
// programs 0-3, the single-pass renderers' programs 4-12 and 49; the
// two-pass renderer's three programs (13-15) share the first overlay
// block. Set B (VU0): 2 and 3 share a block, 4 (the cloth) and 11/12 (the
// volume tests) have their own, skinning (13) and the rest are resident.
// The entries of overlay block b start 3 x b instructions into it, so that
// blocks placed in the same slots never share an entry address.
namespace VuText {

const VuBlockRecord kSetABlocks[8] = {
    {7656, 856},
    {8512, 2496},
    {11008, 1424},
    {12432, 1656},
    {14088, 1640},
    {15728, 3368},
    {19096, 656},
    {19752, 2088},
};

const VuBlockRecord kSetBBlocks[3] = {
    {23608, 464},
    {24072, 472},
    {24544, 1656},
};

const VuProgramRecord kSetAPrograms[50] = {
    {0, 0, 1},
    {64, 1, 1},
    {128, 2, 1},
    {192, 3, 1},
    {256, 4, 1},
    {320, 5, 1},
    {384, 6, 1},
    {448, 7, 1},
    {512, 8, 1},
    {576, 9, 1},
    {640, 10, 1},
    {704, 11, 1},
    {768, 12, 1},
    {7656, 13, 0},
    {7720, 14, 0},
    {7784, 15, 0},
    {8536, 16, 0},
    {8600, 17, 0},
    {8664, 18, 0},
    {8728, 19, 0},
    {8792, 20, 0},
    {8856, 21, 0},
    {8920, 22, 0},
    {8984, 23, 0},
    {11056, 24, 0},
    {11120, 25, 0},
    {12504, 26, 0},
    {12568, 27, 0},
    {12632, 28, 0},
    {12696, 29, 0},
    {12760, 30, 0},
    {12824, 31, 0},
    {14184, 32, 0},
    {14248, 33, 0},
    {14312, 34, 0},
    {14376, 35, 0},
    {14440, 36, 0},
    {14504, 37, 0},
    {15848, 38, 0},
    {15912, 39, 0},
    {15976, 40, 0},
    {16040, 41, 0},
    {896, 42, 1},
    {16168, 43, 0},
    {19240, 44, 0},
    {19304, 45, 0},
    {19920, 46, 0},
    {19984, 47, 0},
    {20048, 48, 0},
    {832, 49, 1},
};

const VuProgramRecord kSetBPrograms[17] = {
    {23608, 2, 0},
    {23672, 3, 0},
    {24592, 4, 0},
    {0, 5, 1},
    {24096, 11, 0},
    {24160, 12, 0},
    {64, 13, 1},
    {128, 14, 1},
    {192, 15, 1},
    {256, 16, 1},
    {320, 17, 1},
    {384, 18, 1},
    {448, 19, 1},
    {512, 20, 1},
    {576, 21, 1},
    {640, 22, 1},
    {704, 23, 1},
};

namespace {

void PutMarker(std::uint8_t* text, std::uint32_t at, int unit, int set, int id) {
    const std::uint64_t marker = kvoVuMarker(unit, set, id);
    std::memcpy(text + at, &marker, 8);
}

}  // namespace

void Build(std::uint8_t* out) {
    std::memset(out, 0, kBytes);
    for (const VuProgramRecord& p : kSetAPrograms)
        PutMarker(out, p.resident ? kSetAResident + p.location : p.location, 1, kSetA, p.id);
    for (const VuProgramRecord& p : kSetBPrograms)
        PutMarker(out, p.resident ? kSetBResident + p.location : p.location, 0, kSetB, p.id);
    PutMarker(out, kVu0Image1, 0, kImage1, 0);
    PutMarker(out, kVu0Image2, 0, kImage2, 0);
}

}  // namespace VuText
