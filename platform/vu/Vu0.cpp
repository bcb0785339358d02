/*
 * Keeps VU0's data memory and registers in arrays shared by all callers. Setters drop writes to
 * register 0 and to numbers out of range; getters answer those with register 0's constant.
 */
#include "platform/vu/Vu0.h"

#include <cstring>

namespace {
alignas(16) std::uint8_t s_DataMemory[KVO_VU0_DATA_SIZE];
std::uint16_t s_Vi[16];
float s_Vf[32][4];
}  // namespace

std::uint8_t* kvoVu0DataMemory() { return s_DataMemory; }

std::uint16_t kvoVu0GetVi(int reg) {
    if (reg <= 0 || reg >= 16) return 0;
    return s_Vi[reg];
}

void kvoVu0SetVi(int reg, std::uint16_t value) {
    if (reg <= 0 || reg >= 16) return;
    s_Vi[reg] = value;
}

std::uint8_t* kvoVu0UncachedDataMemory() { return s_DataMemory; }

void kvoVu0GetVf(int reg, float out[4]) {
    if (reg <= 0 || reg >= 32) {
        const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        std::memcpy(out, zero, sizeof zero);
        return;
    }
    std::memcpy(out, s_Vf[reg], sizeof s_Vf[reg]);
}

void kvoVu0SetVf(int reg, const float value[4]) {
    if (reg <= 0 || reg >= 32) return;
    std::memcpy(s_Vf[reg], value, sizeof s_Vf[reg]);
}

void kvoVu0Reset() {
    std::memset(s_DataMemory, 0, sizeof s_DataMemory);
    std::memset(s_Vi, 0, sizeof s_Vi);
    // This zeroes VF00's slot too, but kvoVu0GetVf never reads it, so VF00 still gives 0, 0, 0, 1.
    std::memset(s_Vf, 0, sizeof s_Vf);
}
