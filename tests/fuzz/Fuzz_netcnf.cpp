// The network configuration file's reader over any card file: the names it
// finds must be printable, terminated and within their record, and a name
// list that fits fewer entries must never be written past.
#include "platform/net/EzNet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the text is seen.
    auto* text = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(text, data, size);
    char names[KVO_EZNET_MAX_CONFIGS][KVO_EZNET_NAME_SIZE];
    const int count = kvoEzNetCnfParse(text, size, names, KVO_EZNET_MAX_CONFIGS);
    if (count > KVO_EZNET_MAX_CONFIGS) std::abort();
    for (int i = 0; i < count; ++i) {
        const std::size_t length = strnlen(names[i], KVO_EZNET_NAME_SIZE);
        if (length == 0 || length >= KVO_EZNET_NAME_SIZE) std::abort();
    }
    // Two places only: a longer list is refused, not written past.
    auto* two = static_cast<char(*)[KVO_EZNET_NAME_SIZE]>(std::malloc(2 * KVO_EZNET_NAME_SIZE));
    const int few = kvoEzNetCnfParse(text, size, two, 2);
    if (few > 2 || (count > 2 && few != -1)) std::abort();
    // Counting alone.
    if (kvoEzNetCnfParse(text, size, nullptr, KVO_EZNET_MAX_CONFIGS) != count) std::abort();
    std::free(two);
    std::free(text);
    return 0;
}
