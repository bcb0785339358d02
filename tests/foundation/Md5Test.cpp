/*
 * Checks MD5 digests against known values, against each other when a text arrives in pieces, and
 * for the independence of a copied digest. The one-call route through OfString is the reference
 * for the stepwise route, which goes through Init, the Update calls and Final before the digest is
 * read. Hex turns raw digests into text, so a mismatch prints readably.
 */
#include "foundation/Md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Hex(const std::uint8_t* digest) {
    std::string s;
    char two[3];
    for (int i = 0; i < 16; ++i) {
        // Two digits and the terminator fill the buffer. The zero padding matters: byte 0x0c must
        // give "0c", or the string falls short of 32 characters.
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        s += two;
    }
    return s;
}

// The test suite of RFC 1321.
TEST(Md5, Rfc1321Suite) {
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        MD5::Context context;
        MD5::Context& result = MD5::OfString(context, c.text);
        EXPECT_EQ(&result, &context);
        EXPECT_EQ(context.finished, 1);
        EXPECT_EQ(Hex(context.digest), c.digest) << '"' << c.text << '"';
    }
}

TEST(Md5, PiecewiseUpdatesGiveTheSameDigest) {
    // Lengths around the 56- and 64-byte boundaries of the padding.
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 200u}) {
        std::string text(length, '\0');
        // The values run from 'A' (65) to 'u' (117), so no zero byte ends the C string early.
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('A' + i % 53);
        MD5::Context whole;
        MD5::OfString(whole, text.c_str());
        for (std::size_t piece : {1u, 7u, 64u}) {
            MD5::Context parts;
            MD5::Init(parts);
            // The last piece is cut to what remains: 55 bytes by 7 end with 6 bytes at offset 49.
            for (std::size_t at = 0; at < length; at += piece)
                MD5::Update(parts, text.data() + at, std::min(piece, length - at));
            MD5::Final(parts);
            EXPECT_EQ(Hex(parts.digest), Hex(whole.digest)) << length << " by " << piece;
        }
    }
}

TEST(Md5, CopyDigestIsAnIndependentArray) {
    MD5::Context context;
    MD5::OfString(context, "abc");
    std::uint8_t* copy = MD5::CopyDigest(context);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, context.digest, 16), 0);
    EXPECT_NE(copy, context.digest);
    // The caller owns the copy.
    delete[] copy;
}

}  // namespace
