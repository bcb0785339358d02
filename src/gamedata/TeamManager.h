// One team of a match as the rest of the program sees it: the players
// named for the match in squad order, the current eleven in line-up order,
// the bench, the set-piece takers and captain, the strategy, and up to five
// substitution records with the counters that drive substitutions during a
// match. Two of them live in gMatchManager, home first.
//
// While the front-end menus are active (gIsOutGame, which the menus set)
// the operations marked (both) read and write the team sheet directly, so
// that the team screens edit the stored team; during a match they work on
// the team manager's own lists, built from the sheet when the match begins.
//
// Three kinds of "role" are kept apart here: the ability position of a
// player (0 keeper, 1-2 defenders, 3-4 midfielders, 5 forward), the
// position code of a formation slot (0-11, the keys of the ROLE weighting
// sets) and the set-piece taker roles (0-3, 4 the captain).
#pragma once

#include "gamedata/FormationSettings.h"
#include "gamedata/StaticTeamData.h"

#include <cstdint>
#include <set>
#include <vector>

class PlayerMatchStats;

// Why a substitution was made.
enum SubstitutionReason {
    SUBSTITUTION_LINE_SHORT = 2,    // a line left short after a dismissal
    SUBSTITUTION_USER = 4,          // a change made by the user
    SUBSTITUTION_INJURY = 5,        // an injured player
    SUBSTITUTION_KEEPER = 6,        // a goalkeeper brought on after a dismissal
};

struct SubstitutionRecord {
    static constexpr short kNoPlayer = 0x7fff;

    short m_OffId = kNoPlayer;  // the player going off
    short m_OnId = kNoPlayer;   // the player coming on
    std::int32_t m_RequestMinute = -1;
    std::int32_t m_AppliedMinute = -1;
    std::int32_t m_Requested = 0;
    std::int32_t m_Pending = 0;  // requested and not yet applied
    std::int32_t m_Reason = SUBSTITUTION_USER;

    // Every field empty; the reason is kept.
    void Empty();
    bool Involves(short id) const { return m_OffId == id || m_OnId == id; }
};

class TeamManager {
public:
    static constexpr int kSquadSize = 26;
    static constexpr int kLineupSlots = 11;
    static constexpr int kMaxSubstitutions = 5;
    static constexpr short kNoPlayer = 0x7fff;
    // Taker roles.
    enum { TAKER_ROLES = 5, ROLE_CAPTAIN = 4 };

    struct SquadEntry {
        std::int32_t m_PlayerId = -1;
        StaticPlayerData* m_pData = nullptr;
        PlayerMatchStats* m_pRecord = nullptr;
    };

    TeamManager();

    // Per-match reset: counts 0, no dismissed keeper, no line-up change,
    // both flags clear, the five records emptied, squad and line-up cleared;
    // with rebuild the current player list is made again from the sheet,
    // else the rating and the sheet are dropped.
    void Reset(bool rebuild);
    // Reset(false), bind the sheet, take its formation and the side.
    void SetTeam(StaticTeamData* team);
    // The in-match squad and line-up from the sheet, with each player's
    // match record, and the in-match captain, takers and strategy.
    void InitialiseCurrentPlayerList(bool);

    // ---- Preparation
    void PrepareForMatch(bool fixLineup);
    void PrepareForSimulation();
    void PrepareForTransfers();
    void RefreshRating();
    void AutoArrangeLineup(int limit);
    void PickBenchPlayers();
    void ReplaceUnavailablePlayers();
    void ChooseStrategyFromFormation();
    // Front end, after a transfer: the player drops down the squad (club
    // teams) or to its end (international teams); the line-up is saved.
    void PlaceTransferredPlayer(short id);
    // Computer-controlled: in the front end of a season match outside game
    // mode 1, a team not among the season's human teams; otherwise a side
    // to which no pad is assigned.
    bool IsComputerControlled() const;

    // ---- Players (both)
    // In a match: the line-up slot for an index below the line-up size
    // unless squadOrder, else the squad entry; null when empty or out of range.
    StaticPlayerData* GetPlayer(int index, bool squadOrder) const;
    // The entry with that id, the first entry when absent.
    StaticPlayerData* GetPlayer(short id) const;
    int GetPlayerIndex(short id, bool squadOrder) const;
    // The player's match record; null when absent (and in the front end).
    PlayerMatchStats* GetPlayerData(short id) const;
    bool IsInCurrentEleven(short id) const;
    bool IsInLineupEntries(short id) const;
    bool IsShirtNumberFree(int number, short exceptId) const;
    int GetLineupPosition(short id) const;
    bool IsPlayerSentOff(int squadIndex) const;
    bool IsPlayerUnavailable(short id) const;
    bool IsPlayerBarredForNextMatch(short id) const;
    bool IsMatchSquadAvailable() const;
    // The team screens' squad check: in the front end no player of the
    // matchday squad is barred or unavailable; always true in a match.
    bool IsSquadAvailable() const { return IsMatchSquadAvailable(); }
    // The squad index is below the players on the pitch.
    bool IsOnPitch(short id) const;
    // The player's current fitness in the match as a whole percentage (the
    // engine's energy x 100); 0 when the engine does not know him.
    int GetPlayerFitnessPercent(short id) const;

    // ---- Strategy, captain and set-piece takers (both)
    int GetStrategy() const;
    void SetStrategy(int strategy);
    // The player id of a taker role (0-4); 0x7fff for other roles or none.
    short GetSetPieceTaker(int role) const;
    short GetCaptain() const { return GetSetPieceTaker(ROLE_CAPTAIN); }
    // 0 unless the player is in the current eleven and the role is 0-4.
    int SetSetPieceTaker(int role, short id);
    void ElectSetPieceTaker(int role);
    void ReelectTakersOf(short id);
    static int GetSetPieceTakerRating(int role, const StaticPlayerData* player);

    // ---- Line-up edits
    int SwapPlayers(short idA, short idB);
    int SwapSquadPositions(int i, int j);
    int SwapPlayersInFrontEnd(short idA, short idB);
    int SwapPlayersInMatch(short idA, short idB);
    // 0 when a value exceeds 10 or the eleven values are not all present.
    int SetLineupOrder(const std::uint8_t* order, bool inverse);
    void CommitLineupOrder();

    // ---- Ratings
    int GetTeamRating() const { return m_Rating; }
    int GetPositionRating(int positionCode, const StaticPlayerData* player) const;
    float GetSlotRating(int slot, const StaticPlayerData* player, bool noFootFactor) const;
    // A slot rating (the ability record's scale, rating x 100) as the
    // simulation's line strength: value x 100 / 10,000.
    static float RatingToStrength(int value) { return float(value) * 100.0f / 10000.0f; }
    static float RatingToPercent(int value) { return float(value) / 10000.0f * 100.0f; }
    // The index of the best player for a slot among indexes from..to-1; -1
    // when nobody qualifies.
    int FindBestPlayerForSlot(int from, int to, int slot, int* outScore, bool positionFilter) const;

    // ---- Substitutions, injuries and dismissals
    int RequestSubstitution(short offId, short onId, int reason);
    int CancelSubstitution(SubstitutionRecord* record);
    int MakeRoomForSubstitution();
    void ClearPendingSubstitutions();
    bool CanMakeSubstitution() const;
    SubstitutionRecord* FindSubstitution(short id, bool pendingOnly);
    bool HasPendingSubstitution(short id) const;
    bool HasCompletedSubstitution(short id) const;
    std::vector<SubstitutionRecord*> GetPendingSubstitutions();
    std::vector<SubstitutionRecord*> GetRequestedSubstitutions();
    void ApplySubstitutions();
    void ExecuteSubstitutions();
    std::set<short> GetPlayersWhoPlayed() const;
    void OnPlayerInjured(short id);
    void OnPlayerSentOff(short id);
    int ChoosePlayerToTakeOff(int from, int to) const;
    void CoverDismissedLine();

    // ---- State
    StaticTeamData* GetTeamData() const { return m_pTeamData; }
    int GetSide() const { return m_Side; }
    FormationSettings& GetFormation() { return m_Formation; }
    const FormationSettings& GetFormation() const { return m_Formation; }
    int GetMatchSquadSize() const { return m_MatchSquadSize; }
    bool HasLineupChanged() const { return m_LineupChanged != 0; }
    int GetPendingCount() const { return m_PendingCount; }
    int GetMadeCount() const { return m_MadeCount; }
    int GetExecutedCount() const { return m_ExecutedCount; }
    short GetDismissedKeeperId() const { return m_DismissedKeeperId; }
    const SubstitutionRecord& GetSubstitution(int i) const { return m_Substitutions[i]; }
    const SquadEntry& GetSquadEntry(int i) const { return m_Squad[i]; }
    SquadEntry* GetSquadEntryAddress(int i) { return i >= 0 && i < kSquadSize ? &m_Squad[i] : nullptr; }

    std::int32_t m_ForNextSeasonMatch = 0;
    std::int32_t m_IgnoreAvailability = 0;

private:
    // The sizes of the match data: players on the pitch (at most 11) and
    // substitutions allowed (at most 5).
    static int LineupSize();
    static int SubstitutionsAllowed();
    // The squad index or line-up position search bound: 26 in the front
    // end, the match squad in a match.
    int SearchCount() const;
    bool IsIdSentOff(short id) const;
    bool IsIdInjured(short id) const;
    bool IsInSubstitutionRecord(short id) const;
    bool IsUsable(const SubstitutionRecord* record) const;
    int CountAvailable() const;
    // Exchanges the players at two indexes (front end: the sheet's entries;
    // in a match: through SwapPlayers of their ids).
    int SwapIndexes(int i, int j);
    void SwapFrontEndSlots(int i, int j);
    void ReadTakers(short* out) const;
    void SendSwap(short idA, short idB) const;

    std::int32_t m_Side = -1;
    StaticTeamData* m_pTeamData = nullptr;
    std::int32_t m_Rating = 0;
    FormationSettings m_Formation;
    SquadEntry m_Squad[kSquadSize];
    StaticPlayerData* m_pLineup[kLineupSlots] = {};
    std::int32_t m_LineupChanged = 0;
    std::uint8_t m_PendingCount = 0;
    std::uint8_t m_MadeCount = 0;
    std::uint8_t m_ExecutedCount = 0;
    std::int32_t m_MatchSquadSize = 0;
    SubstitutionRecord m_Substitutions[kMaxSubstitutions];
    short m_CaptainId = kNoPlayer, m_Taker0Id = kNoPlayer, m_Taker1Id = kNoPlayer, m_Taker3Id = kNoPlayer,
          m_Taker2Id = kNoPlayer;
    std::uint8_t m_Strategy = 0;
    short m_DismissedKeeperId = -1;
};
