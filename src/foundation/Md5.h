// The MD5 message digest of RFC 1321.
#pragma once

#include <cstddef>
#include <cstdint>

class MD5 {
public:
    struct Context {
        std::uint32_t state[4];      // A, B, C, D
        std::uint32_t count[2];      // bits hashed, low word first
        std::uint8_t buffer[64];     // input not yet hashed
        std::uint8_t digest[16];     // valid once finished
        std::uint8_t finished;
    };

    static void Init(Context& context);
    static void Update(Context& context, const void* data, std::size_t length);
    // Pads, hashes the bit count, writes the digest and sets the finished flag.
    static void Final(Context& context);
    // Init, Update with the text (without its terminator), Final.
    static Context& OfString(Context& context, const char* text);
    // A new 16-byte array holding the digest; the caller frees it with delete[].
    static std::uint8_t* CopyDigest(const Context& context);
};
