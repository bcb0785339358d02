// challengecheck PASSWORD: the checking site's side of a challenge score
// password. Prints "valid score S" with the tally the password carries, or
// "invalid" with status 1.
//
//   --key HEX   the DES key's 56 bits when the site keeps a key of its own
//               (the game's setting must hold the same)
#include "foundation/ChallengePassword.h"
#include "foundation/DesKeySetting.h"
#include "tools/common/HelpOption.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char kUsage[] =
    "usage: challengecheck [--key HEX] PASSWORD\n"
    "  prints \"valid score S\" for a challenge password the game gave, else \"invalid\" (status 1)\n"
    "  --key HEX   the 56-bit DES key, when not the game's default\n";

}  // namespace

int main(int argc, char** argv) {
    if (HelpAsked(argc, argv)) return ShowUsage(kUsage, true);
    const char* password = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long long key = std::strtoull(argv[++i], &end, 16);
            if (end == argv[i] || *end != '\0') return ShowUsage(kUsage, false);
            SetChallengeCodeDesKey(key);
        } else if (password == nullptr) {
            password = argv[i];
        } else {
            return ShowUsage(kUsage, false);
        }
    }
    if (password == nullptr) return ShowUsage(kUsage, false);
    std::uint32_t score = 0;
    if (!ChallengePassword::Verify(password, std::strlen(password), &score)) {
        std::puts("invalid");
        return 1;
    }
    std::printf("valid score %u\n", static_cast<unsigned>(score));
    return 0;
}
