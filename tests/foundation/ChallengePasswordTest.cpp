/*
 * Makes challenge passwords from a tally and checks their form, that the checker reads the tally
 * back, and that changed or malformed text is refused. A password depends on the tally, the random
 * seed and the DES key, which MakePassword and the key setters control. The key is shared state
 * that outlives a test, so tests that change it put the default back at the end.
 */
#include "foundation/ChallengePassword.h"

#include "foundation/DesKeySetting.h"
#include "foundation/MathUtil.h"
#include "tools/common/ChallengePassword.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// MakeFrom fetches the tally through a function without arguments, so the value has to travel in a
// global.
std::uint32_t g_PasswordTestTally = 0;
std::uint32_t TakePasswordTestTally() { return g_PasswordTestTally; }

std::string MakePassword(std::uint32_t tally, std::uint32_t seed) {
    g_PasswordTestTally = tally;
    MathUtil::SetSeed(seed);
    char out[13];
    // The buffer holds no zero beforehand, so a string of exactly 12 characters shows that
    // MakeFrom wrote the terminator itself.
    std::memset(out, 'x', sizeof out);
    ChallengePassword::MakeFrom(out, &TakePasswordTestTally);
    return std::string(out);
}

bool PasswordCharacter(char c) {
    if (std::strchr("#*!%", c) != nullptr) return true;
    return ChallengePassword::Base62Value(c) >= 0 && std::strchr("0OIl", c) == nullptr;
}

TEST(ChallengePassword, TwelveCharactersOfTheAlphabetAndTheFourStandIns) {
    ResetChallengeCodeDesKey();
    bool sawStandIn = false;
    for (std::uint32_t seed = 1; seed < 400; ++seed) {
        // The tallies run from 2617 to 399 x 2617 = 1044183, all within 20 bits.
        const std::string p = MakePassword(seed * 2617u % 1048576u, seed);
        ASSERT_EQ(p.size(), 12u) << p;
        for (const char c : p) ASSERT_TRUE(PasswordCharacter(c)) << p;
        sawStandIn = sawStandIn || p.find_first_of("#*!%") != std::string::npos;
    }
    EXPECT_TRUE(sawStandIn);
}

TEST(ChallengePassword, TheGeneratorGoesOnAsIfNoPasswordWasMade) {
    // Making a password draws from the shared generator, so the seed must be restored or later
    // random results would shift.
    MathUtil::SetSeed(0x1234567u);
    const std::uint32_t before = MathUtil::gLastSeed;
    g_PasswordTestTally = 4321;
    char out[13];
    ChallengePassword::MakeFrom(out, &TakePasswordTestTally);
    EXPECT_EQ(MathUtil::gLastSeed, before);
}

// The checking site's side: every password made checks, giving back the
// tally (0 for one above 20 bits), under the default key and another.
TEST(ChallengePassword, TheCheckerReadsBackEveryTallyAndRefusesAChangedCharacter) {
    struct Case {
        std::uint32_t tally, expected;
    };
    // 1048575 is 2^20 - 1, the largest tally that comes back; one more still makes a valid
    // password, but it reads as 0.
    const Case cases[] = {{0, 0}, {1, 1}, {123456, 123456}, {1048575, 1048575}, {1048576, 0}, {0xFFFFFFFFu, 0}};
    for (const std::uint64_t key : {ChallengePasswordValues::kDefaultDesKey, std::uint64_t(0x0F1E2D3C4B5A69)}) {
        SetChallengeCodeDesKey(key);
        for (const Case& c : cases) {
            for (std::uint32_t seed = 0; seed < 64; ++seed) {
                const std::string p = MakePassword(c.tally, seed * 977u + 5u);
                // 99 is no expected result, so a score of 0 must have been written by Verify.
                std::uint32_t score = 99;
                ASSERT_TRUE(ChallengePassword::Verify(p.data(), p.size(), &score)) << p;
                EXPECT_EQ(score, c.expected) << p;
                // One character changed, to every other character a
                // password may hold, no longer checks (a small share may
                // by chance: a check character matches 1 time in 62).
                int accepted = 0, tried = 0;
                for (int at = 0; at < 12; ++at)
                    for (const char other : {'A', 'z', '7', '#', '%'}) {
                        if (other == p[std::size_t(at)]) continue;
                        std::string changed = p;
                        changed[std::size_t(at)] = other;
                        ++tried;
                        accepted += ChallengePassword::Verify(changed.data(), changed.size(), nullptr) ? 1 : 0;
                    }
                // At most 60 changes are tried and fewer than 1 in 20 may pass, which allows two.
                EXPECT_LT(accepted * 20, tried) << p;
            }
        }
    }
    ResetChallengeCodeDesKey();
    // A password made under one key does not check under another.
    const std::string p = MakePassword(777, 3);
    SetChallengeCodeDesKey(0x0F1E2D3C4B5A69);
    EXPECT_FALSE(ChallengePassword::Verify(p.data(), p.size(), nullptr));
    ResetChallengeCodeDesKey();
}

TEST(ChallengePassword, TheCheckerRefusesWhatNoPasswordLooksLike) {
    ResetChallengeCodeDesKey();
    const std::string p = MakePassword(5000, 11);
    const std::string bad[] = {
        "", p.substr(0, 11), p + "A", std::string(12, '0'), std::string(12, 'z'), std::string(12, '\0'),
        "ABCDEFGHIJK-",
    };
    for (const std::string& b : bad) EXPECT_FALSE(ChallengePassword::Verify(b.data(), b.size(), nullptr)) << b;
    EXPECT_FALSE(ChallengePassword::Verify(nullptr, 12, nullptr));
}

TEST(ChallengePassword, SwapsAndStandInsUndoThemselves) {
    char text[13] = "0OIl45678abc";
    ChallengePassword::Permute(text);
    EXPECT_STRNE(text, "0OIl45678abc");
    ChallengePassword::Unpermute(text);
    EXPECT_STREQ(text, "0OIl45678abc");
    ChallengePassword::ReplaceConfusables(text);
    EXPECT_STREQ(text, "#*!%45678abc");
    ChallengePassword::RestoreConfusables(text);
    EXPECT_STREQ(text, "0OIl45678abc");
    // Digits take 0-9, capitals 10-35 and small letters 36-61.
    for (unsigned v = 0; v < 62; ++v) EXPECT_EQ(ChallengePassword::Base62Value(ChallengePassword::Base62Digit(v)), int(v));
    EXPECT_EQ(ChallengePassword::Base62Digit(10), 'A');
    EXPECT_EQ(ChallengePassword::Base62Digit(36), 'a');
}

}  // namespace
