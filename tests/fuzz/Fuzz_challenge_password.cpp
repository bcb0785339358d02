// The challenge password checker over any bytes, as the checking site reads
// them: a password it accepts carries a tally of at most 20 bits, and the
// same bytes always give the same answer.
#include "foundation/ChallengePassword.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the input is seen.
    auto* text = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(text, data, size);
    std::uint32_t score = 0xFFFFFFFFu;
    const bool valid = ChallengePassword::Verify(text, size, &score);
    if (valid && score > 0xFFFFFu) std::abort();
    std::uint32_t again = 0xFFFFFFFFu;
    if (ChallengePassword::Verify(text, size, &again) != valid || (valid && again != score)) std::abort();
    std::free(text);
    return 0;
}
