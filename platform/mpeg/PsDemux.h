// The program-stream demultiplexer of the MPEG library stand-in: walks pack
// headers, system headers and PES packets and hands each packet's payload,
// with its presentation and decoding times, to the call-back of its stream
// kind (0 video stream 0xE0, 2 private stream 1). Stream data is untrusted:
// every length is checked against the bytes given, and bytes that start no
// packet are skipped one at a time until a start code is found again.
#pragma once

#include <cstdint>

namespace mpeg {

constexpr int kStreamVideo = 0;
constexpr int kStreamPrivate1 = 2;
constexpr int kStreamKinds = 3;
constexpr std::int64_t kNoTime = -1;

// A payload call-back: returns false when it has no room for the packet;
// demultiplexing then pauses before that packet, which is offered again on
// the next call.
using PsPayloadCallback = bool (*)(void* user, const std::uint8_t* data, std::uint32_t size,
                                   std::int64_t pts, std::int64_t dts);

class PsDemuxer {
public:
    void SetCallback(int kind, PsPayloadCallback callback, void* user);
    // Demultiplexes whole packets from data; returns the bytes consumed. A
    // packet cut by the end of data, or refused by its call-back, stays
    // unconsumed. Fewer bytes than a packet header consume nothing.
    std::uint32_t Demux(const std::uint8_t* data, std::uint32_t size);
    // Whether the last Demux stopped at a refused packet.
    bool Paused() const { return m_Paused; }
    // Whether an end code (0x000001B9) was seen.
    bool Ended() const { return m_Ended; }

private:
    PsPayloadCallback m_Callbacks[kStreamKinds] = {};
    void* m_Users[kStreamKinds] = {};
    bool m_Paused = false;
    bool m_Ended = false;
};

// Reads a 33-bit time stamp from its 5-byte field; kNoTime when its marker
// bits are wrong.
std::int64_t ReadTimeStamp(const std::uint8_t* p);

}  // namespace mpeg
