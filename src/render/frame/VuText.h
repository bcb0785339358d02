// The vector units' microcode as the program links it: one stretch of
// "VU text" holding, for each unit, a resident part and an overlay area of
// blocks uploaded on demand, then two whole alternative VU0 images. Each
// program's entry is a marker instruction {magic, unit, set, id} that the
// host's vector-unit model dispatches to the program's routine.
#pragma once

#include <cstdint>

struct VuProgramRecord {
    std::uint32_t location;  // resident: byte offset in the resident code; else absolute in the text
    std::uint16_t id;
    std::uint16_t resident;
};

struct VuBlockRecord {
    std::uint32_t start, bytes;  // within the text
};

namespace VuText {

// Byte ranges within the text.
constexpr std::uint32_t kSetAResident = 0, kSetAResidentBytes = 7656;
constexpr std::uint32_t kSetAOverlay = 7656, kSetAOverlayBytes = 14184;
constexpr std::uint32_t kSetBResident = kSetAOverlay + kSetAOverlayBytes, kSetBResidentBytes = 1768;
constexpr std::uint32_t kSetBOverlay = kSetBResident + kSetBResidentBytes, kSetBOverlayBytes = 2592;
constexpr std::uint32_t kVu0Image1 = kSetBOverlay + kSetBOverlayBytes, kVu0Image1Bytes = 3616;
constexpr std::uint32_t kVu0Image2 = kVu0Image1 + kVu0Image1Bytes, kVu0Image2Bytes = 1912;
constexpr std::uint32_t kBytes = kVu0Image2 + kVu0Image2Bytes;

// Set numbers in the markers: A (VU1), B (VU0), the two VU0 images.
enum : int { kSetA = 0, kSetB = 1, kImage1 = 2, kImage2 = 3 };

extern const VuBlockRecord kSetABlocks[8];
extern const VuBlockRecord kSetBBlocks[3];
extern const VuProgramRecord kSetAPrograms[50];
extern const VuProgramRecord kSetBPrograms[17];

// Writes the text (kBytes): zero code with the markers at the entries.
void Build(std::uint8_t* out);

}  // namespace VuText
