/*
 * Maps a pixel-storage code to its printable name with one switch. Bits above the low byte are
 * masked off first, so 0x113 gives the same name as 0x13.
 */
#include "render/images/PixelFormatNames.h"

const char* GetPixelFormatName(std::uint32_t code) {
    switch (code & 0xFF) {
    case 0x00: return "KVO_GS_PSMCT32";
    case 0x01: return "KVO_GS_PSMCT24";
    case 0x02: return "KVO_GS_PSMCT16";
    case 0x0A: return "KVO_GS_PSMCT16S";
    case 0x13: return "KVO_GS_PSMT8";
    case 0x14: return "KVO_GS_PSMT4";
    case 0x1B: return "KVO_GS_PSMT8H";
    case 0x24: return "KVO_GS_PSMT4HL";
    case 0x2C: return "KVO_GS_PSMT4HH";
    case 0x30: return "KVO_GS_PSMZ32";
    case 0x31: return "KVO_GS_PSMZ24";
    case 0x32: return "KVO_GS_PSMZ16";
    case 0x3A: return "KVO_GS_PSMZ16S";
    default: return nullptr;
    }
}
