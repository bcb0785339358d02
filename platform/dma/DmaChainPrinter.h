// Prints a DMA chain without running it: a line per tag, per VIF code, per
// GIF tag, and per register written through A+D or REGLIST, by name.
#pragma once

#include <cstdint>
#include <string>

// channel decides what the data holds (VIF codes on 0/1, GIF packets on 2).
// A chain that goes wrong ends with a line giving the reason.
std::string kvoDmaPrintChain(int channel, std::uint32_t tadr, bool tte);
