/*
 * Stamps a finished save block with its magic and checksum. Finalise works on the caller's bytes
 * in place, so the data from offset 8 on must be complete before the call.
 */
#include "foundation/SaveHeader.h"

#include "platform/kernel/Kernel.h"

namespace {

const char s_Magic[4] = {'P', '3', '0', 'N'};

}  // namespace

SaveHeader::SaveHeader() : m_Magic{s_Magic[0], s_Magic[1], s_Magic[2], s_Magic[3]}, m_Checksum(0) {}

std::uint32_t SaveHeader::Sum(const std::uint8_t* block, std::size_t totalSize) {
    if (block == nullptr || totalSize <= kSize) return 0;
    std::uint32_t sum = 0;
    for (std::size_t i = kSize; i < totalSize; ++i) {
        // The cast through int8 extends the sign: a lone data byte 0xFF adds -1, giving
        // 0xFFFFFFFF.
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(block[i])));
    }
    return sum;
}

std::uint32_t SaveHeader::Finalise(std::uint8_t* block, std::size_t totalSize) {
    if (block == nullptr || totalSize < kSize) {
        kvoPrintf("SaveHeader::Finalise: block of %zu bytes has no room for the header\n", totalSize);
        return 0;
    }
    for (int i = 0; i < 4; ++i) block[i] = static_cast<std::uint8_t>(s_Magic[i]);
    std::uint32_t sum = Sum(block, totalSize);
    // Stored lowest byte first whatever the host order.
    for (int i = 0; i < 4; ++i) block[4 + i] = static_cast<std::uint8_t>(sum >> (8 * i));
    return sum;
}
