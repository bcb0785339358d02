// challengecheck: the checking site's answer to a password the game made,
// to the same password with a character changed, and under its own key.
#include "foundation/ChallengePassword.h"
#include "foundation/MathUtil.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::uint32_t ChallengeCheckTestTally() { return 271828; }

TEST(ChallengeCheck, SaysValidWithTheScoreAndInvalidForAChangedCharacter) {
    MathUtil::SetSeed(99);
    char password[13];
    ChallengePassword::MakeFrom(password, &ChallengeCheckTestTally);
    const auto valid = testsupport::RunTool("challengecheck", {password});
    EXPECT_EQ(valid.exitCode, 0) << valid.output;
    EXPECT_EQ(valid.output, "valid score 271828\n");
    std::string changed = password;
    changed[4] = changed[4] == 'Q' ? 'R' : 'Q';
    const auto invalid = testsupport::RunTool("challengecheck", {changed});
    EXPECT_EQ(invalid.exitCode, 1);
    EXPECT_EQ(invalid.output, "invalid\n");
    // A site with a key of its own refuses the game's default key.
    EXPECT_EQ(testsupport::RunTool("challengecheck", {"--key", "123456789ABCDE", password}).exitCode, 1);
    EXPECT_EQ(testsupport::RunTool("challengecheck", {}).exitCode, 2);
}

}  // namespace
