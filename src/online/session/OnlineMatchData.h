// The state of the online session that more than one part of the game
// needs: the logged-in user, the room and match, which side this console
// plays and who manages each side, and the public room's settings; the
// match set-up from the lobby's data, and the converters between the menus'
// option indices and the lobby's values.
#pragma once

#include "online/services/LobbyTypes.h"

#include <cstdint>

class OnlineMatchData {
public:
    static constexpr int kUsernameSize = 16;

    static std::int32_t m_TeamId;
    static std::int64_t m_RoomId;
    static std::int64_t m_MatchId;
    // This console plays the home team.
    static std::int32_t m_IsHomeTeam;
    // This user manages its team in the online match.
    static std::int32_t m_IsAManager;
    static std::int64_t m_HomeManagerUserId;
    static std::int64_t m_AwayManagerUserId;
    static std::int32_t m_IsUserInPublicRoom;
    static std::int32_t m_PublicRoomMatchLength;
    static std::int32_t m_PublicRoomETFormat;
    static std::int32_t m_PublicRoomPenalties;

    // The game's match settings, the match administration and both team
    // managers from the lobby's match data.
    static void InitForExhibition(const KOBLobby::MatchInitialisationData& data);
    // A lobby team's line-up, formation, strategy and set-piece takers to
    // side 0 (home) or 1 (away); another side does nothing.
    static void InitTeamManagementData(KOBLobby::Team team, short side);

    // The shared draw of the stadium index (below count) and the time of
    // day (0 or 1) from the two teams' ids; every console draws the same.
    static void DrawStadiumAndTimeOfDay(short homeTeamId, short awayTeamId, int stadiumCount, int* stadiumIndex,
                                        int* timeOfDay);

    static std::int64_t GetLoginUserId() { return s_LoginUserId; }
    static void SetLoginUserId(std::int64_t id) { s_LoginUserId = id; }
    static const char* GetLoginUsername() { return s_LoginUsername; }
    // Copies the name, cut to 15 bytes at a character boundary of its UTF-8.
    static void SetLoginUsername(const char* name);

    // Back to the values at start (tests).
    static void Reset();

private:
    static std::int64_t s_LoginUserId;
    static char s_LoginUsername[kUsernameSize];
};

// Menus' option index <-> lobby value; anything outside a table gives 0.
namespace ConvertLinearToQandrimex {
int MatchLength(int index);
int RoomSize(int index);
int RoomAccess(int index);
int ExtraTimeFormat(int index);
}  // namespace ConvertLinearToQandrimex

namespace ConvertQandrimexToLinear {
int MatchLength(KOBLobby::KOBLobby__MatchLength length);
int RoomAccess(KOBLobby::KOBLobby__RoomAccess access);
int ExtraTimeFormat(KOBLobby::KOBLobby__ExtraTimeFormat format);
int AvailabilityStatus(KOBLobby::KOBLobby__AvailabilityStatus status);
}  // namespace ConvertQandrimexToLinear

// A lobby match length's whole match in minutes (0 outside 0-4).
int MatchLengthToMinutes(int length);
// The game-end rule of a lobby extra-time format, with or without penalties.
int ExtraTimeFormatToGameEndRule(int format, bool penalties);
