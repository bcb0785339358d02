// A season save's customisation overlay (team flags and records): each input
// is checked as the save's reader checks it and, when sound, installed.
#include "gamedata/StatsDatabase.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > StatsDatabase::kCustomisationBufferSize + 16) return 0;
    int players = 0;
    std::string why;
    if (gStatsDatabase.CheckCustomisationBytes(data, std::uint32_t(size), players, why))
        gStatsDatabase.InstallCustomisationBytes(data, std::uint32_t(size));
    return 0;
}
