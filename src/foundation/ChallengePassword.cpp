/*
 * Builds and checks the score password. MakeFrom masks the tally, lays it with r into a code word,
 * adds check characters and disguises the result; Verify takes the same steps back and then
 * computes the check characters afresh to compare. Both draw from a generator started at r, first
 * for the masks and then for the check picks, so the number and order of draws must stay the same
 * on both sides.
 */
#include "foundation/ChallengePassword.h"

#include "foundation/Conversions.h"
#include "foundation/Des.h"
#include "foundation/DesKeySetting.h"
#include "foundation/MathUtil.h"
#include "foundation/Md5.h"
#include "tools/common/ChallengePassword.h"

#include <cstring>
#include <utility>

namespace ChallengePassword {

namespace V = ChallengePasswordValues;

namespace {

char Base62DigitOf(unsigned value) { return Base62Digit(value); }

// Writes exactly kDigits characters and no terminator, so that callers can lay fields side by side
// and end the text themselves.
void Base62Of(std::uint32_t value, char* out) {
    char digits[V::kDigits + 8];
    Utils::NumberToDigits(&Base62DigitOf, 62, value, digits, V::kDigits);
    std::memcpy(out, digits, V::kDigits);
}

// The masks of the masking passes over 32 bits, XORed together.
std::uint32_t PasswordMasks(std::uint32_t& state) {
    // Each pass makes 32 draws whatever they give, so the state moves on by the same amount for
    // every tally.
    std::uint32_t all = 0;
    for (int pass = 0; pass < V::kMaskingPasses; ++pass) {
        std::uint32_t mask = 0;
        for (int bit = 0; bit < 32; ++bit)
            if (MathUtil::IntFastRand(state, 2) == 1) mask |= 1u << bit;
        all ^= mask;
    }
    return all;
}

void PickCheckCharacters(std::uint32_t code, std::uint32_t& state, char* out) {
    char check[V::kCheckLength + 1];
    Check(code, check);
    for (int i = 0; i < V::kCheckCharacters; ++i) out[i] = check[MathUtil::IntFastRand(state, V::kCheckLength)];
}

}  // namespace

char Base62Digit(unsigned value) {
    if (value < 10) return char('0' + value);
    if (value < 36) return char('A' + (value - 10));
    if (value < 62) return char('a' + (value - 36));
    return '?';
}

int Base62Value(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'A' && digit <= 'Z') return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'z') return digit - 'a' + 36;
    return -1;
}

std::uint32_t ScrambleTally(std::uint32_t r, std::uint32_t tally, std::uint32_t& state) {
    if (tally > (1u << V::kTallyBits) - 1) tally = 0;
    const std::uint32_t masked = tally ^ PasswordMasks(state);
    std::uint32_t code = 0;
    int fromRandom = 0, fromTally = 0;
    // Both sources are used up from their lowest bit. Were the table to begin random, tally,
    // random, code bits 0, 1 and 2 would be r's bit 0, the masked tally's bit 0 and r's bit 1.
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t taken = V::kTakesRandom[bit] ? (r >> fromRandom++) & 1u : (masked >> fromTally++) & 1u;
        code |= taken << bit;
    }
    return code;
}

void Check(std::uint32_t code, char out[25]) {
    unsigned char key[56];
    GetChallengeCodeDesKeyBits(key);
    // One byte per bit, lowest first; the code word fills the first 32 and the rest stay 0.
    unsigned char block[64] = {};
    for (int i = 0; i < 32; ++i) block[i] = static_cast<unsigned char>((code >> i) & 1u);
    des cipher;
    cipher.initialize(key);
    cipher.perform_magic(block, 1);
    std::uint32_t words[2] = {0, 0};
    for (int i = 0; i < 64; ++i) words[i / 32] |= std::uint32_t(block[i] & 1u) << (i % 32);
    char signedText[2 * V::kDigits + 1];
    Base62Of(words[0], signedText);
    Base62Of(words[1], signedText + V::kDigits);
    signedText[2 * V::kDigits] = '\0';
    MD5::Context context;
    MD5::OfString(context, signedText);
    for (int k = 0; k < 4; ++k) {
        const std::uint8_t* d = context.digest + 4 * k;
        const std::uint32_t word = std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16 |
                                   std::uint32_t(d[3]) << 24;
        Base62Of(word, out + k * V::kDigits);
    }
    out[V::kCheckLength] = '\0';
}

void Permute(char password[12]) {
    for (const auto& pair : V::kSwaps) std::swap(password[pair[0]], password[pair[1]]);
}

void Unpermute(char password[12]) {
    // Swaps may share a position, so they must be undone last first: swaps 0-1 and 1-2 turn abc
    // into bca, and 1-2 then 0-1 turn it back.
    for (int i = V::kSwapCount - 1; i >= 0; --i) std::swap(password[V::kSwaps[i][0]], password[V::kSwaps[i][1]]);
}

void ReplaceConfusables(char password[12]) {
    for (int i = 0; i < V::kLength; ++i)
        for (const auto& c : V::kConfusables)
            if (password[i] == c[0]) password[i] = c[1];
}

void RestoreConfusables(char password[12]) {
    for (int i = 0; i < V::kLength; ++i)
        for (const auto& c : V::kConfusables)
            if (password[i] == c[1]) password[i] = c[0];
}

void MakeFrom(char out[13], std::uint32_t (*takeTally)()) {
    const std::uint32_t kept = MathUtil::gLastSeed;
    const std::uint32_t r = MathUtil::IntFastRand(V::kRandomRange);
    MathUtil::SetSeed(r);
    // Runs after the seeding, so takeTally must not draw from this generator, or Verify could not
    // repeat the masks from r.
    const std::uint32_t tally = takeTally != nullptr ? takeTally() : 0;
    const std::uint32_t code = ScrambleTally(r, tally, MathUtil::gLastSeed);
    PickCheckCharacters(code, MathUtil::gLastSeed, out);
    Base62Of(code, out + V::kCheckCharacters);
    MathUtil::SetSeed(kept);
    out[V::kLength] = '\0';
    Permute(out);
    ReplaceConfusables(out);
}

bool Verify(const char* text, std::size_t length, std::uint32_t* score) {
    if (text == nullptr || length != std::size_t(V::kLength)) return false;
    char password[V::kLength];
    std::memcpy(password, text, V::kLength);
    // A password never holds a character the substitution replaces.
    for (const char c : password)
        for (const auto& confusable : V::kConfusables)
            if (c == confusable[0]) return false;
    RestoreConfusables(password);
    for (const char c : password)
        if (Base62Value(c) < 0) return false;
    Unpermute(password);
    // Six digits reach 62^6 - 1 = 56,800,235,583, more than 32 bits hold, so the sum is kept in 64
    // bits and a value no code word can have is refused.
    std::uint64_t value = 0;
    for (int i = 0; i < V::kDigits; ++i) value = value * 62 + std::uint64_t(Base62Value(password[V::kCheckCharacters + i]));
    if (value > 0xFFFFFFFFull) return false;
    const auto code = static_cast<std::uint32_t>(value);
    std::uint32_t r = 0, masked = 0;
    int fromRandom = 0, fromTally = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t b = (code >> bit) & 1u;
        if (V::kTakesRandom[bit]) r |= b << fromRandom++;
        else masked |= b << fromTally++;
    }
    if (r >= V::kRandomRange) return false;
    std::uint32_t state = r;
    // ScrambleTally had room for only the low 20 bits of the masked tally, so the masks' upper
    // bits must be cut off here too.
    const std::uint32_t tally = (masked ^ PasswordMasks(state)) & ((1u << V::kTallyBits) - 1);
    char expected[V::kCheckCharacters];
    // `state` must come straight from the masking, as it does in MakeFrom.
    PickCheckCharacters(code, state, expected);
    if (std::memcmp(expected, password, V::kCheckCharacters) != 0) return false;
    if (score != nullptr) *score = tally;
    return true;
}

}  // namespace ChallengePassword
