// Host stand-in for the vector unit VU0 as the program's code sees it in
// macro mode: its 4 KB data memory, its sixteen 16-bit integer registers and
// its 32 float registers of four floats.
// The animation code writes constants and matrices here for the vector-unit
// programs; the host's own animation code reads them back from the same place.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t KVO_VU0_DATA_SIZE = 4096;  // 256 quadwords

// The data memory, 16-byte aligned.
std::uint8_t* kvoVu0DataMemory();
// Integer registers VI00-VI15 (VI00 always reads 0).
std::uint16_t kvoVu0GetVi(int reg);
void kvoVu0SetVi(int reg, std::uint16_t value);
// The data memory through the uncached window (the same bytes: the host has
// no cache to bypass).
std::uint8_t* kvoVu0UncachedDataMemory();
// Float registers VF00-VF31 (VF00 always reads 0, 0, 0, 1).
void kvoVu0GetVf(int reg, float out[4]);
void kvoVu0SetVf(int reg, const float value[4]);
// Clears the data memory and the registers (tests).
void kvoVu0Reset();
