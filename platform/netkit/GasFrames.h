// The relay frames between the kit's relay client and the relay server
// (layout: DataFormat::GasFrame in tools/common/DataFormats.h). Both ends
// read the stream through ReadGasFrame, which checks every size before it
// takes a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GasWireFrame {
    std::uint8_t kind = 0;
    std::uint8_t peer = 0;
    std::uint8_t reliable = 0;
    std::vector<std::uint8_t> payload;
};

// Appends the frame's bytes to out; false (nothing written) when the
// payload passes the largest a frame carries.
bool AppendGasFrame(std::vector<std::uint8_t>& out, const GasWireFrame& frame);

enum class GasFrameRead { kFrame, kNeedMore, kBad };
// Reads the frame at the start of data. kFrame: *used bytes make it up;
// kNeedMore: the frame is not complete yet; kBad: the stream is malformed
// (a length past the largest payload, an unknown kind, a reliable flag
// other than 0 or 1) and the connection must end.
GasFrameRead ReadGasFrame(const std::uint8_t* data, std::size_t size, GasWireFrame& out, std::size_t* used);

// Little-endian words inside payloads.
void PutGasU32(std::vector<std::uint8_t>& out, std::uint32_t value);
bool GetGasU32(const std::vector<std::uint8_t>& in, std::size_t at, std::uint32_t* value);
