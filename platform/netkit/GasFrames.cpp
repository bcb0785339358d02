/*
 * Turns relay frames into bytes and back: two length bytes, low one first, then kind, peer,
 * reliable flag and payload. The reader works on a growing buffer and sets the consumed byte count
 * above zero just for a complete frame, so a caller can retry from the same position.
 */
#include "platform/netkit/GasFrames.h"

#include "tools/common/DataFormats.h"

namespace {
namespace F = DataFormat::GasFrame;
}

bool AppendGasFrame(std::vector<std::uint8_t>& out, const GasWireFrame& frame)
{
    if (frame.payload.size() > F::kMaxPayload) return false;
    auto n = static_cast<std::uint16_t>(frame.payload.size());
    // A payload of 300 bytes gives 0x2C, then 0x01.
    out.push_back(static_cast<std::uint8_t>(n & 0xFF));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(frame.kind);
    out.push_back(frame.peer);
    out.push_back(frame.reliable);
    out.insert(out.end(), frame.payload.begin(), frame.payload.end());
    return true;
}

GasFrameRead ReadGasFrame(const std::uint8_t* data, std::size_t size, GasWireFrame& out, std::size_t* used)
{
    *used = 0;
    if (size < F::kHeaderBytes) return GasFrameRead::kNeedMore;
    std::uint32_t n = data[0] | (std::uint32_t(data[1]) << 8);
    std::uint8_t kind = data[2];
    // Judged from the header alone, so a malformed frame fails at once instead of waiting for its
    // payload.
    if (n > F::kMaxPayload || kind < F::kJoin || kind > F::kLeave || data[4] > 1) return GasFrameRead::kBad;
    if (size - F::kHeaderBytes < n) return GasFrameRead::kNeedMore;
    out.kind = kind;
    out.peer = data[3];
    out.reliable = data[4];
    out.payload.assign(data + F::kHeaderBytes, data + F::kHeaderBytes + n);
    *used = F::kHeaderBytes + n;
    return GasFrameRead::kFrame;
}

void PutGasU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool GetGasU32(const std::vector<std::uint8_t>& in, std::size_t at, std::uint32_t* value)
{
    // The first test keeps the subtraction from wrapping when at lies past the end.
    if (at > in.size() || in.size() - at < 4) return false;
    *value = in[at] | (std::uint32_t(in[at + 1]) << 8) | (std::uint32_t(in[at + 2]) << 16) |
             (std::uint32_t(in[at + 3]) << 24);
    return true;
}
