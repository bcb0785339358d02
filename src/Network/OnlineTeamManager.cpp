#include "Network/OnlineTeamManager.h"

#include "gamedata/MatchManager.h"

#include <cstdint>

namespace OnlineTeamManager {

void GetTacticValues(int side, short* values) {
    const TeamManager& team = gMatchManager.GetTeamManager(side);
    for (int role = 0; role < kTacticValues; ++role) values[role] = team.GetSetPieceTaker(role);
}

void SendTacticChanges(int side, const short* earlier) {
    const TeamManager& team = gMatchManager.GetTeamManager(side);
    for (int role = 0; role < kTacticValues; ++role) {
        short now = team.GetSetPieceTaker(role);
        if (now == earlier[role]) continue;
        const std::int16_t data[2] = {std::int16_t(role), now};
        SendOnlineTeamManagerMessage(side, 4, data, sizeof data);
    }
}

}  // namespace OnlineTeamManager

void SendOnlineTeamManagerMessage(int, int, const void*, int) {}
