// The crowd's seats: which team the crowd behind the flags supports, a
// signed byte the crowd's flags are chosen by (below 90 the home team's).
//
// This first version has no seat data: the crowd supports the home team.
#pragma once

#include <cstdint>

namespace CrowdSeats {

inline std::int8_t GetSupporterValue() { return 0; }

}  // namespace CrowdSeats
