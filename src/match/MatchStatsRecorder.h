// The match statistics: the match engine's subscriber to the match events
// of gEventManager (the match-statistics recorder of the match
// administration). It turns tackles, passes, crosses, kicks, incidents,
// goals and substitutions into the counters of the players' match records,
// counts the possession frames of normal play into the administration's
// counters, closes the players' minutes at the end of the match and, in a
// challenge match, fills the challenge tally from which the challenge
// score is computed.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiVector.h"

#include <cstdint>

class AiPlayer;
class AiTeam;
class PlayerMatchStats;

// The counters of a challenge match: twelve single counters and a grid of
// 18 rows by 5 pitch zones, all signed 16-bit.
class ChallengeTally {
public:
    static constexpr int kSingles = 12;
    static constexpr int kRows = 18;
    static constexpr int kZones = 5;
    static constexpr int kCounters = kSingles + kRows * kZones;
    // The points of a grid entry by row and zone.
    static const int kWeights[kRows][kZones];

    void Reset();
    void AddSingle(int index);
    void AddGrid(int row, int zone);
    int Single(int index) const { return counters[index]; }
    int Grid(int row, int zone) const { return counters[kSingles + row * kZones + zone]; }
    // The challenge score: the points times 100 plus four per second of the
    // second team's possession; never below 0. Every item is fed, in order,
    // to the sound interface's challenge-code accumulator.
    int ComputeScore() const;

    std::int16_t counters[kCounters] = {};
};

// A team's tackles: attempts, fouls, missed tackles and the attempts of
// each kind (deliberate foul, block, hook, slide, keeper grab, keeper
// knock-away).
struct TeamTackleTally {
    static constexpr int kKinds = 6;
    std::uint16_t attempts = 0;
    std::uint16_t fouls = 0;
    std::uint16_t misses = 0;
    std::uint16_t kinds[kKinds] = {};
};

class MatchStatsRecorder {
public:
    static constexpr float kDribbleDistance = 2.0f;

    // Made with the match engine: the tally only in a challenge match (game
    // type 4); the nine subscriptions are made in their order.
    static MatchStatsRecorder* Create();
    // Removes the subscriptions in the same order, then the recorder.
    static void Destroy();
    static MatchStatsRecorder* Instance() { return ms_pInstance; }

    MatchStatsRecorder(const MatchStatsRecorder&) = delete;
    MatchStatsRecorder& operator=(const MatchStatsRecorder&) = delete;

    // The tally, the per-team blocks and the pass positions cleared.
    void Reset();
    // Once per frame: in normal play, a possession frame of the side in
    // possession, into the administration's counters.
    void CountPossession();
    // The tally's score; 0 outside challenge matches.
    int GetChallengeScore() const;
    // The injury stat of the player's record: 1 a block tackle, 3 a slide
    // tackle, 4 a deliberate foul, 2 any other tackle; a booking gives 4 +
    // the stat as it stands.
    void RecordTackleInjury(AiPlayer* player, int tackleClassId);
    void RecordBookingInjury(AiPlayer* player);
    // The per-team tackle tally (team 0 or 1; others are ignored).
    void CountTackleAttempt(int team, int kindIndex);
    void CountTackleFoul(int team);
    void CountTackleMiss(int team);
    const TeamTackleTally& GetTackleTally(int team) const;
    // The goal events of kind 8 over both teams and all slots.
    int CountGoalKind8() const;
    // The tally's pitch zone 0-4 of a position, seen from the second team.
    int ChallengeZoneOf(const Vec4& position) const;

    // The handlers, in subscription order.
    void OnTackle(const void* event);
    void OnBall(const void* event);
    void OnPresentation(const void* event);
    void OnIncident(const void* event);
    void OnBallPlayed(const void* event);
    void OnGoal(const void* event);
    void OnKick(const void* event);
    void OnSubstitution(const void* event);
    void OnMatchFlow(const void* event);

    ChallengeTally* tally = nullptr;
    AiVector<Vec4> passPositions;
    int lastKickKind = 0;
    Vec4 lastKickPosition{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint8_t goalKind8Count[2][11] = {};
    std::uint8_t goalKind6Count[2][11] = {};
    std::uint16_t kickCount[2][11] = {};
    std::uint16_t foulCount[2][11] = {};
    TeamTackleTally tackleTally[2];
    AiPlayer* pendingPlayer = nullptr;
    Vec4 pendingPosition{0.0f, 0.0f, 0.0f, 1.0f};

private:
    MatchStatsRecorder();
    ~MatchStatsRecorder();
    void Subscribe(bool remove);
    // The row of a kick kind (0-4) at the zone of the position, for the
    // second team's kicks and kicks played on.
    void CountPassKind(int kind, const Vec4& position);
    void AddGrid(int row, const Vec4& position);
    // The player leaves the match: his minutes are closed and a pad he no
    // longer needs goes back.
    void LeaveMatch(AiPlayer* player);
    // A credit for the pending player when he has moved more than 2 m, then
    // no one is pending.
    void SettlePending(int statType);
    void MakePending(AiPlayer* candidate);

    static MatchStatsRecorder* ms_pInstance;
};

// The player's match record (home or away manager by his team), or null.
PlayerMatchStats* MatchRecordOf(const AiPlayer* player);
// The team of index 0 or 1 of the match world, or null.
AiTeam* MatchTeamOf(int index);
