// Names of the graphics chip's pixel-storage codes, as tools and debug
// lines print them.
#pragma once

#include <cstdint>

// The name of a pixel-storage code (its low 8 bits), or null for a code
// that names no format.
const char* GetPixelFormatName(std::uint32_t code);
