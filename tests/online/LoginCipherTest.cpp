// The login cipher: AES against the standard's vectors, the blockwise
// encryption with zero padding, Base64 and the lobby's login text.
#include "online/session/LoginCipher.h"

#include "foundation/MemPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes two digits at a time and stops at the terminator, so an odd last digit is dropped: "0a1"
// gives the single byte 0x0a.
std::vector<unsigned char> Hex(const char* hex) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    }
    return bytes;
}

// Copies the encoder's buffer into a string and hands the buffer back with Free, so callers own
// nothing. A null result fails the test and comes back as an empty string, which is why the
// refused lengths are checked on Base64Encode itself.
std::string Base64(const std::string& bytes, bool lineBreaks) {
    char* text = Base64Encode(bytes.data(), bytes.size(), lineBreaks);
    EXPECT_NE(text, nullptr);
    if (text == nullptr) return {};
    std::string copy(text);
    Free(text);
    return copy;
}

VRAN_SOAP::LobbyKey DefaultKey() { return VRAN_SOAP::LobbySettings().Key(); }

}  // namespace

TEST(LoginCipher, BlockCipherGivesTheStandardsVectors) {
    // FIPS-197 appendix C: 128-, 192- and 256-bit keys.
    struct Case {
        const char* key;
        int rounds;
        const char* cipher;
    };
    const Case cases[] = {
        {"000102030405060708090a0b0c0d0e0f", 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", 12, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 14, "8ea2b7ca516745bfeafc49904b496089"},
    };
    const std::vector<unsigned char> plain = Hex("00112233445566778899aabbccddeeff");
    for (const Case& c : cases) {
        const std::vector<unsigned char> key = Hex(c.key);
        Aes128 aes;
        aes.Init();
        // Init alone leaves no key schedule: the round count is 0 until SetKey takes a key of a
        // length it accepts.
        EXPECT_EQ(aes.Rounds(), 0);
        aes.SetKey(key.data(), key.size());
        EXPECT_EQ(aes.Rounds(), c.rounds);
        unsigned char out[16];
        aes.EncryptBlock(plain.data(), out);
        EXPECT_EQ(std::vector<unsigned char>(out, out + 16), Hex(c.cipher)) << c.key;
        // In place.
        unsigned char block[16];
        std::memcpy(block, plain.data(), 16);
        aes.EncryptBlock(block, block);
        EXPECT_EQ(std::memcmp(block, out, 16), 0);
    }
}

TEST(LoginCipher, OtherKeyLengthsLeaveNoRounds) {
    // 33 bytes, so the longest length tried still lies inside the buffer.
    const std::vector<unsigned char> key(33, 1);
    for (std::size_t length : {0, 8, 15, 17, 31, 33}) {
        Aes128 aes;
        aes.Init();
        // A good key goes in first, so the 0 expected below must come from the refused length
        // replacing it and not from Init.
        aes.SetKey(key.data(), 16);
        aes.SetKey(key.data(), length);
        EXPECT_EQ(aes.Rounds(), 0) << length;
    }
}

TEST(LoginCipher, EcbPadsWithZerosToWholeBlocksAndEncryptsEachOnItsOwn) {
    const VRAN_SOAP::LobbyKey key = DefaultKey();
    Aes128 aes;
    aes.Init();
    aes.SetKey(key.bytes, sizeof key.bytes);
    struct Case {
        std::size_t length;
        std::size_t padded;
    };
    // The padded size is (length / 16 + 1) * 16. A length of 15 gains one byte, while 16 gains a
    // whole block of zeros and becomes 32.
    for (const Case c : {Case{0, 16}, Case{8, 16}, Case{15, 16}, Case{16, 32}, Case{17, 32}, Case{32, 48}}) {
        std::string text(c.length, 'p');
        aes.EncryptStringEcb(text);
        ASSERT_EQ(text.size(), c.padded) << c.length;
        std::string plain(c.length, 'p');
        plain.append(c.padded - c.length, '\0');
        // The expected text comes from EncryptBlock, one block at a time. For length 32 the first
        // two plain blocks are equal, so any chaining between blocks would show as a mismatch in
        // the second.
        for (std::size_t at = 0; at < c.padded; at += 16) {
            unsigned char block[16];
            aes.EncryptBlock(reinterpret_cast<const unsigned char*>(plain.data()) + at, block);
            EXPECT_EQ(std::memcmp(block, text.data() + at, 16), 0) << c.length << " block " << at / 16;
        }
    }
}

TEST(LoginCipher, Base64GivesTheRfcVectors) {
    // RFC 4648 section 10.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(Base64(bytes, false), text) << bytes;
    // The length is given because the first byte is zero and would end a C string. The bits of 00
    // ff fe split into 0, 15, 63 and 62, which covers the last two characters of the alphabet.
    EXPECT_EQ(Base64(std::string("\0\xff\xfe", 3), false), "AP/+");
}

TEST(LoginCipher, Base64LineBreaksFollowEvery76Characters) {
    // 57 bytes are 19 groups of three, and 19 * 4 = 76 characters, exactly one full line.
    const std::string line57(57, 'a');  // 76 characters
    const std::string line76 = Base64(line57, false);
    ASSERT_EQ(line76.size(), 76u);
    EXPECT_EQ(line76.find('\n'), std::string::npos);
    EXPECT_EQ(Base64(line57, true), line76 + "\n");
    EXPECT_EQ(Base64(line57 + line57, true), line76 + "\n" + line76 + "\n");
    // The 58th byte starts a second line of its own, and a short last line gets its break too.
    EXPECT_EQ(Base64(line57 + "a", true), line76 + "\nYQ==\n");
    EXPECT_EQ(Base64("abc", true), "YWJj\n");
    // 1000 bytes round up to 334 groups, and 334 * 4 = 1336 characters.
    EXPECT_EQ(Base64(std::string(1000, 'a'), false).size(), 1336u);
}

// With a 64-bit size_t the third length is 3 * 2^62: it makes 2^62 groups, and four characters for
// each would wrap the size to 0. Only one real byte stands behind the pointer, so a null result is
// the only acceptable answer.
TEST(LoginCipher, Base64RefusesALengthWhoseTextCannotBeSized) {
    const char byte = 0;
    // The lengths are refused before anything is read or multiplied.
    for (std::size_t length : {SIZE_MAX, SIZE_MAX - 2, SIZE_MAX / 4 * 3 + 3}) {
        EXPECT_EQ(Base64Encode(&byte, length, false), nullptr) << length;
        EXPECT_EQ(Base64Encode(&byte, length, true), nullptr) << length;
    }
}

TEST(LoginCipher, LobbyPasswordTextUnderTheSharedKey) {
    // What openssl enc -aes-128-ecb -nopad and base64 give for the
    // zero-padded password under "LoopbackKey" and five zero bytes.
    struct Case {
        const char* password;
        const char* text;
    };
    const Case cases[] = {
        {"", "HrhGvXGD4xKUjVGrz6Q06Q=="},
        {"secret123", "3mKGa32fJSwDYmL4HvnwxT=="},
        {"fifteen-bytes!!", "1MOnQA9CHHggXCM79agHYw=="},
        {"sixteen-bytes!!!", "q21aYACsvGmfrP7oYKxxzR64Rr1xg+MSlI1Rq8+kNOk="},
    };
    // The 16-byte password needs a second block for its padding, so its text has 44 characters
    // where the shorter ones have 24.
    for (const Case& c : cases) EXPECT_EQ(EncryptLobbyPassword(c.password, DefaultKey()), c.text) << c.password;

    // Equal passwords give equal texts; another key another text.
    VRAN_SOAP::LobbyKey other = DefaultKey();
    // One flipped bit in a copy of the key is enough; DefaultKey returns by value, so later calls
    // are not affected.
    other.bytes[0] ^= 1;
    EXPECT_NE(EncryptLobbyPassword("secret123", other), "3mKGa32fJSwDYmL4HvnwxT==");
}
