/*
 * Computes MD5 digests of data that may arrive in pieces. A caller runs Init, then Update for each
 * piece, then Final, after which the digest is in the context; OfString does all three for a C
 * string. Update gathers bytes in the context's 64-byte buffer and passes full blocks to
 * Transform, which mixes them into the four state words.
 */
#include "foundation/Md5.h"

#include <cstring>
#include <new>

namespace {

const std::uint32_t s_Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

const int s_Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must be from 1 to 31, as a shift by 32 is undefined; the table stays within 4 to 23.
inline std::uint32_t RotateLeft(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

void Transform(std::uint32_t state[4], const std::uint8_t block[64]) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Assembled byte by byte, low byte first, so neither the host's byte order nor the block's
        // alignment matters.
        x[i] = static_cast<std::uint32_t>(block[4 * i]) | (static_cast<std::uint32_t>(block[4 * i + 1]) << 8) |
               (static_cast<std::uint32_t>(block[4 * i + 2]) << 16) |
               (static_cast<std::uint32_t>(block[4 * i + 3]) << 24);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        int round = i / 16;
        std::uint32_t f;
        int k;
        // Each round uses all sixteen words once, in its own order: round 1 starts at word (5 * 16
        // + 1) % 16 = 1.
        switch (round) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        std::uint32_t next = b + RotateLeft(a + f + s_Sines[i] + x[k], s_Shifts[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void MD5::Init(Context& context) {
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.count[0] = context.count[1] = 0;
    std::memset(context.buffer, 0, sizeof context.buffer);
    std::memset(context.digest, 0, sizeof context.digest);
    context.finished = 0;
}

void MD5::Update(Context& context, const void* data, std::size_t length) {
    const std::uint8_t* in = static_cast<const std::uint8_t*>(data);
    // The count is in bits, so its byte value modulo 64 is the fill of the buffer.
    std::size_t used = (context.count[0] >> 3) & 63;
    std::uint64_t bits = (static_cast<std::uint64_t>(context.count[1]) << 32) | context.count[0];
    bits += static_cast<std::uint64_t>(length) << 3;
    context.count[0] = static_cast<std::uint32_t>(bits);
    context.count[1] = static_cast<std::uint32_t>(bits >> 32);

    std::size_t room = 64 - used;
    std::size_t i = 0;
    // With 60 bytes waiting and 100 arriving, 4 complete the buffer, 64 are transformed straight
    // from the input and 32 are kept.
    if (length >= room) {
        std::memcpy(context.buffer + used, in, room);
        Transform(context.state, context.buffer);
        for (i = room; i + 63 < length; i += 64) Transform(context.state, in + i);
        used = 0;
    }
    std::memcpy(context.buffer + used, in + i, length - i);
}

void MD5::Final(Context& context) {
    // Saved before the padding goes in, because Update adds the padding to the count.
    std::uint8_t bits[8];
    for (int i = 0; i < 4; ++i) {
        bits[i] = static_cast<std::uint8_t>(context.count[0] >> (8 * i));
        bits[4 + i] = static_cast<std::uint8_t>(context.count[1] >> (8 * i));
    }
    std::size_t used = (context.count[0] >> 3) & 63;
    // Fills up to byte 56 of a block, leaving 8 for the length. There is at least one padding
    // byte: 3 used bytes take 53, 56 take 64.
    std::size_t padLength = used < 56 ? 56 - used : 120 - used;
    static const std::uint8_t s_Padding[64] = {0x80};
    Update(context, s_Padding, padLength);
    // Completes the last block, so the state is final before the digest is read from it.
    Update(context, bits, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) context.digest[4 * i + j] = static_cast<std::uint8_t>(context.state[i] >> (8 * j));
    context.finished = 1;
}

MD5::Context& MD5::OfString(Context& context, const char* text) {
    Init(context);
    Update(context, text, std::strlen(text));
    Final(context);
    return context;
}

std::uint8_t* MD5::CopyDigest(const Context& context) {
    // The caller owns the array and frees it with delete[]; null means the allocation failed.
    std::uint8_t* copy = new (std::nothrow) std::uint8_t[16];
    if (copy != nullptr) std::memcpy(copy, context.digest, 16);
    return copy;
}
