#include "Network/OnlineTeamManager.h"

#include "gamedata/MatchManager.h"

#include <cstring>

namespace OnlineTeamManager {

namespace {

constexpr std::size_t kKept = 64;
std::vector<Message> s_Sent;

void PutLittleEndian32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(value >> (8 * i));
}

void Queue(const Message& message) {
    if (s_Sent.size() >= kKept) s_Sent.erase(s_Sent.begin());
    s_Sent.push_back(message);
}

void SendPair(int side, int index, short first, short second) {
    std::uint8_t data[4];
    PutLittleEndian32(data, PackPair(first, second));
    SendOnlineTeamManagerMessage(side, kKindSubstitutions, index, data, sizeof data);
}

}  // namespace

std::uint32_t PackPair(short first, short second) { return NetworkMatchLink::PackPair(first, second); }

void GetTacticValues(int side, short* values) {
    const TeamManager& team = gMatchManager.GetTeamManager(side);
    for (int role = 0; role < kTacticValues; ++role) values[role] = team.GetSetPieceTaker(role);
}

void SendTacticChanges(int side, const short* earlier) {
    const TeamManager& team = gMatchManager.GetTeamManager(side);
    for (int role = 0; role < kTacticValues; ++role) {
        const short now = team.GetSetPieceTaker(role);
        if (now == earlier[role]) continue;
        const std::uint8_t data[2] = {std::uint8_t(std::uint16_t(now)), std::uint8_t(std::uint16_t(now) >> 8)};
        SendOnlineTeamManagerMessage(side, kKindTaker, role, data, sizeof data);
    }
}

void SendPendingSubstitutions() {
    for (int side = 0; side < 2; ++side) {
        TeamManager& team = gMatchManager.GetTeamManager(side);
        if (team.GetPendingCount() == 0 && !team.HasLineupChanged()) continue;
        SendOnlineTeamManagerMessage(side, kKindSubstitutions, kSubsClear, nullptr, 0);
        for (const SubstitutionRecord* record : team.GetPendingSubstitutions())
            SendPair(side, record->m_Reason == SUBSTITUTION_KEEPER ? kSubsAddMarked : kSubsAdd, record->m_OffId,
                     record->m_OnId);
    }
}

const std::vector<Message>& GetSentMessages() { return s_Sent; }
void ClearSentMessages() { s_Sent.clear(); }

}  // namespace OnlineTeamManager

void SendOnlineTeamManagerMessage(int side, int kind, int index, const void* data, int length) {
    OnlineTeamManager::Message message;
    message.side = side;
    message.kind = kind;
    message.index = index;
    const int kept = length < 0 ? 0 : (length > int(sizeof message.data) ? int(sizeof message.data) : length);
    if (data != nullptr && kept > 0) std::memcpy(message.data, data, std::size_t(kept));
    message.length = data != nullptr ? kept : 0;
    OnlineTeamManager::Queue(message);
}
