// The season save's reader: each input is a season save whose header's
// length and check sum are made to fit its payload, so that the sections'
// own readers see the bytes.
#include "career/SeasonSave.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> save(data, data + size);
    if (save.size() >= 16) {
        const std::uint32_t bytes = std::uint32_t(save.size() - 16);
        const std::uint32_t crc = std::uint32_t(crc32(0L, save.data() + 16, uInt(bytes)));
        for (int i = 0; i < 4; ++i) {
            save[8 + i] = std::uint8_t(bytes >> (8 * i));
            save[12 + i] = std::uint8_t(crc >> (8 * i));
        }
    }
    std::string error;
    SeasonSave::Read(save.data(), save.size(), error);
    return 0;
}
