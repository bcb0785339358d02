#include "platform/vu/Vu0.h"

#include <cstring>

namespace {
alignas(16) std::uint8_t s_DataMemory[KVO_VU0_DATA_SIZE];
std::uint16_t s_Vi[16];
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

void kvoVu0Reset() {
    std::memset(s_DataMemory, 0, sizeof s_DataMemory);
    std::memset(s_Vi, 0, sizeof s_Vi);
}
