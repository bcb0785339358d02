/*
 * Cuts a program stream into units by their start codes and passes the payloads of two stream
 * kinds to registered call-backs. Demux measures a unit, ParsePes strips the PES header and
 * ReadTimeStamp decodes the times in it. The call-backs and the paused and ended flags persist
 * between calls, but no stream bytes do: the caller passes the unconsumed tail again, followed by
 * new data.
 */
#include "platform/mpeg/PsDemux.h"

namespace mpeg {

namespace {

constexpr std::uint8_t kPackStart = 0xBA;
constexpr std::uint8_t kEndCode = 0xB9;
constexpr std::uint8_t kVideoStream = 0xE0;
constexpr std::uint8_t kPrivateStream1 = 0xBD;

bool IsStartCode(const std::uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

// The payload of a PES packet (from its 6-byte start): MPEG-2 header with
// flags and header length, or the MPEG-1 form with stuffing and optional
// STD buffer and time fields. False when the header does not fit the packet.
bool ParsePes(const std::uint8_t* packet, std::uint32_t length, std::uint32_t* payloadOffset,
              std::int64_t* pts, std::int64_t* dts) {
    *pts = kNoTime;
    *dts = kNoTime;
    // Counted from the start code, as packet indexes and headerEnd are, so all the bounds tests
    // below compare like with like.
    const std::uint32_t end = 6 + length;
    std::uint32_t i = 6;
    if (i < end && (packet[i] & 0xC0) == 0x80) {
        if (end < 9) return false;
        const std::uint8_t flags = packet[7];
        // Nine fixed bytes, then as many as packet[8] says: a value of 5 gives 14, room for one
        // time stamp.
        const std::uint32_t headerEnd = 9u + packet[8];
        if (headerEnd > end) return false;
        const int ptsDts = flags >> 6;
        // Flag value 2 means a presentation time, 3 both times. A header too short for its stamp
        // leaves kNoTime instead of reading payload as time.
        if (ptsDts >= 2 && 9 + 5 <= headerEnd) *pts = ReadTimeStamp(packet + 9);
        if (ptsDts == 3 && 9 + 10 <= headerEnd) *dts = ReadTimeStamp(packet + 14);
        *payloadOffset = headerEnd;
        return true;
    }
    // MPEG-1: up to 16 stuffing bytes, then the optional fields.
    int stuffing = 0;
    while (i < end && packet[i] == 0xFF) {
        if (++stuffing > 16) return false;
        ++i;
    }
    if (i < end && (packet[i] & 0xC0) == 0x40) i += 2;
    // The two-byte skip above can step past the end, which fails; landing exactly on it is a valid
    // packet without payload.
    if (i >= end) {
        *payloadOffset = i > end ? end : i;
        return i <= end;
    }
    if ((packet[i] & 0xF0) == 0x20) {
        if (i + 5 > end) return false;
        *pts = ReadTimeStamp(packet + i);
        i += 5;
    } else if ((packet[i] & 0xF0) == 0x30) {
        if (i + 10 > end) return false;
        *pts = ReadTimeStamp(packet + i);
        *dts = ReadTimeStamp(packet + i + 5);
        i += 10;
    } else if (packet[i] == 0x0F) {
        ++i;
    } else {
        return false;
    }
    *payloadOffset = i;
    return true;
}

}  // namespace

std::int64_t ReadTimeStamp(const std::uint8_t* p) {
    if ((p[0] & 1) == 0 || (p[2] & 1) == 0 || (p[4] & 1) == 0) return kNoTime;
    // Joins 3 + 8 + 7 + 8 + 7 bits around the markers. Bytes 21 00 05 BF 21 (hex) give 2 << 15 |
    // 191 << 7 | 16 = 90000.
    return (static_cast<std::int64_t>((p[0] >> 1) & 7) << 30) | (static_cast<std::int64_t>(p[1]) << 22) |
           (static_cast<std::int64_t>(p[2] >> 1) << 15) | (static_cast<std::int64_t>(p[3]) << 7) |
           static_cast<std::int64_t>(p[4] >> 1);
}

void PsDemuxer::SetCallback(int kind, PsPayloadCallback callback, void* user) {
    if (kind < 0 || kind >= kStreamKinds) return;
    m_Callbacks[kind] = callback;
    m_Users[kind] = user;
}

std::uint32_t PsDemuxer::Demux(const std::uint8_t* data, std::uint32_t size) {
    m_Paused = false;
    std::uint32_t pos = 0;
    // pos never passes size, since each step is first checked against the bytes left, so this
    // unsigned subtraction cannot wrap.
    while (size - pos >= 4) {
        const std::uint8_t* p = data + pos;
        if (!IsStartCode(p) || p[3] < 0xB9) {
            ++pos;  // not a packet: look for the next start code
            continue;
        }
        const std::uint8_t code = p[3];
        const std::uint32_t left = size - pos;
        if (code == kEndCode) {
            m_Ended = true;
            pos += 4;
            continue;
        }
        if (code == kPackStart) {
            if (left < 5) break;
            std::uint32_t packLength;
            if ((p[4] & 0xC0) == 0x40) {  // MPEG-2 pack header with its stuffing
                if (left < 14) break;
                // The low three bits count stuffing bytes, so the header takes 14 to 21 bytes.
                packLength = 14u + (p[13] & 7);
            } else if ((p[4] & 0xF0) == 0x20) {  // MPEG-1
                packLength = 12;
            } else {
                ++pos;
                continue;
            }
            if (left < packLength) break;
            pos += packLength;
            continue;
        }
        // Every other start code from 0xBB up carries a 16-bit length.
        if (left < 6) break;
        const std::uint32_t length = (static_cast<std::uint32_t>(p[4]) << 8) | p[5];
        // Breaking before pos moves leaves a cut packet whole for the next call.
        if (left < 6 + length) break;
        int kind = -1;
        if (code == kVideoStream) kind = kStreamVideo;
        else if (code == kPrivateStream1) kind = kStreamPrivate1;
        if (kind >= 0 && m_Callbacks[kind]) {
            std::uint32_t offset = 0;
            std::int64_t pts, dts;
            // A packet whose header does not parse, or whose payload is empty, is stepped over
            // without a call.
            if (ParsePes(p, length, &offset, &pts, &dts) && offset < 6 + length) {
                if (!m_Callbacks[kind](m_Users[kind], p + offset, 6 + length - offset, pts, dts)) {
                    m_Paused = true;
                    break;
                }
            }
        }
        pos += 6 + length;
    }
    return pos;
}

}  // namespace mpeg
