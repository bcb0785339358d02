// The team changes of a network match. The serving console applies a change
// and sends it on; a client that changed its team during its time-out sends
// the changes as requests when the time-out ends and takes them back
// locally until the server's echo arrives. The server applies a client's
// request only during a time-out pause and only for the sender's own side.
#pragma once

#include "gamedata/NetworkMatchLink.h"

#include <cstdint>
#include <vector>

class OnlineTeamManager {
public:
    static constexpr int kTacticValues = NetworkMatchLink::kTacticValues;
    static constexpr int kMaxSubstitutions = 5;
    static constexpr int kLineup = 11;

    // Team-change kinds and the indices of kind 2 (pending substitutions).
    enum : int {
        kKindLineup = 1,
        kKindSubstitutions = NetworkMatchLink::kKindSubstitutions,
        kKindFormation = 3,
        kKindTaker = NetworkMatchLink::kKindTaker,
        kKindStrategy = 5,
        kKindSentOff = 6,
        kKindFormationAnnounced = 7,
    };
    enum : int {
        kSubsClear = NetworkMatchLink::kSubsClear,
        kSubsRequest = 1,
        kSubsAdd = NetworkMatchLink::kSubsAdd,
        kSubsAddMarked = NetworkMatchLink::kSubsAddMarked,
        kSubsAddRefresh = 4,
        kSubsExecute = NetworkMatchLink::kSubsExecute,
        kSubsApply = NetworkMatchLink::kSubsApply
    };

    static OnlineTeamManager* Create();
    static void Destroy();
    static OnlineTeamManager* Instance();

    void Reset(int localSide);
    void TakeSnapshot();
    void SendChanges();
    // A received change; sender is the client id of the console that sent it.
    void ApplyMessage(std::uint8_t header, const std::uint8_t* data, int sender);
    void CancelPendingSubstitutions(int side);
    int MakeAutomaticSubstitutions(int side, int count);

    // The taker ids of roles 0-4 of the side's team manager.
    static void GetSetPieceTakers(int side, short* values);
    // Kind 4 (the role as its index, the player's id as its data) for each
    // taker that differs from the earlier one; true when any differed.
    static bool SendSetPieceTakerChanges(int side, const short* earlier);
    // The server, before substitutions are carried out: for each side with
    // pending changes, kind 2 index 0 (clear), then each pending substitution
    // as kind 2 index 2, or 3 for a marked one, with the pair.
    static void BroadcastPendingSubstitutions();
    // A player event of the match (side, category, player): the server sends
    // a sending-off (categories 4 and 5) to the clients as kind 6.
    static void OnPlayerEvent(int side, int category, short player);

    // Formations: kinds 0-7 are 5-3-2, 5-4-1, 3-4-3, 3-5-2, 4-2-4, 4-3-3,
    // 4-4-2 and 4-5-1 (8 none); a sub-formation's code holds its five flags
    // two bits each, the first in bits 8-9 (3 for no player).
    static constexpr int kNoFormation = 8;
    static int FormationKindOf(int defenders, int midfielders);
    static std::uint16_t EncodeSubFormation(const std::uint8_t* flags);
    static void DecodeSubFormation(std::uint16_t code, std::uint8_t* flags);
    // The side's formation kind and its three sub-formations' codes now.
    static int GetFormationKind(int side);
    static void GetSubFormationCodes(int side, std::uint16_t* codes);
    // True when the catalogue has the kind's formation (the side's team and
    // its match team take it; announced, the match display shows it) or the
    // third's sub-formation of the code.
    static bool SetFormationKind(int side, int kind, bool announce);
    static bool SetSubFormationCode(int side, int third, std::uint16_t code);

    // The messages sent since the last ClearSentMessages (the newest 64):
    // the header (side, kind, index) and up to 16 bytes of data. A pair of
    // players travels as one little-endian 32-bit value, the first player's
    // id in the high half.
    struct Message {
        int side = 0;
        int kind = 0;
        int index = 0;
        int length = 0;
        std::uint8_t data[16] = {};
    };
    static const std::vector<Message>& GetSentMessages();
    static void ClearSentMessages();
    static std::uint32_t PackPair(short first, short second);

    // Whether this console serves and whether a time-out pause is asked for;
    // the session-table side of a client id (-1 none) and the serving
    // console's id (-1 unknown). Null entries: the network game answers.
    struct Roles {
        bool (*serving)() = nullptr;
        bool (*pauseRequested)() = nullptr;
        int (*sideOfClient)(int clientId) = nullptr;
        int (*serverId)() = nullptr;
        // The match display's new formation of a side; its match team's
        // thirds after a formation change.
        void (*announceFormation)(int side, int defenders, int midfielders, int attackers) = nullptr;
        void (*refreshThirds)(int side) = nullptr;
    };
    static void SetRoles(const Roles& roles);

    int m_Side = 0;
    int m_SetUp = 0;
    int m_SnapStrategy = -1;
    int m_SnapFormationKind = kNoFormation;
    std::uint16_t m_SnapSubFormations[3] = {};
    short m_SnapTakers[kTacticValues] = {};
    struct Pair {
        short first = 0;
        short second = 0;
    };
    Pair m_SnapSubstitutions[kMaxSubstitutions];
    std::uint8_t m_SnapSubstitutionCount = 0;
    short m_SnapPlayers[kLineup] = {};
};

// Queues a team-change message of the side (kind, index, data of length
// bytes; data may be null for length 0). Kind 1 takes the 11 line-up values.
void SendOnlineTeamManagerMessage(int side, int kind, int index, const void* data, int length);
