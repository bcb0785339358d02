// The small season record of a player of whom no detailed records are
// kept (6 bytes): minutes, appearances, cards, and flags the season
// statistics keep beside them. From it, the player's abilities and the
// per-position averages of the simulation, every other figure is
// estimated; the getters take the record's own player id.
#pragma once

#include "gamedata/records/PlayerMatchStats.h"

#include <cstdint>

struct AbilityStats;

class BasicPlayerMatchStats {
public:
    // The rows of the per-position averages (20 statistics x 6 classes).
    enum Average {
        AV_GOALS, AV_ASSISTS, AV_SHOTS_ON_TARGET, AV_SHOTS_OFF_TARGET, AV_GOOD_PASS, AV_BAD_PASS, AV_GOOD_CROSS,
        AV_BAD_CROSS, AV_GOOD_DRIBBLE, AV_BAD_DRIBBLE, AV_GOOD_TACKLE, AV_BAD_TACKLE, AV_FOULS, AV_INJURIES,
        AV_OFFSIDES, AV_GOALS_CONCEDED, AV_SHOTS_SAVED, AV_CROSSES_CAUGHT, AV_GOOD_DISTRIBUTION,
        AV_BAD_DISTRIBUTION, kAverages
    };
    static constexpr int kClasses = 6;
    // The averages the estimates read: the simulation's parameters install
    // theirs; without them every average is 0.
    static void SetAverages(const float (*averages)[kClasses]);
    static float GetAverage(int row, int positionClass);

    // ---- the record
    unsigned GetMinutes() const { return m_Word0 & 0x3fff; }
    void SetMinutes(unsigned m) { m_Word0 = std::uint16_t((m_Word0 & 0xc000) | (m & 0x3fff)); }
    bool HasRecords() const { return (m_Word0 & 0x4000) != 0; }
    void SetHasRecords(bool on) { m_Word0 = std::uint16_t(on ? m_Word0 | 0x4000 : m_Word0 & ~0x4000); }
    bool IsTransferred() const { return (m_Word0 & 0x8000) != 0; }
    void SetTransferred(bool on) { m_Word0 = std::uint16_t(on ? m_Word0 | 0x8000 : m_Word0 & ~0x8000); }
    unsigned GetAppearances() const { return m_Word1 & 0x3ff; }
    void SetAppearances(unsigned a) { m_Word1 = std::uint16_t((m_Word1 & ~0x3ffu) | (a & 0x3ff)); }
    unsigned GetYellowCardCount() const { return m_Word1 >> 10; }
    void SetYellowCardCount(unsigned y) { m_Word1 = std::uint16_t((m_Word1 & 0x3ff) | (y & 0x3f) << 10); }
    unsigned GetSendingsOffCount() const { return m_Byte4 & 0xf; }
    void SetSendingsOffCount(unsigned s) { m_Byte4 = std::uint8_t((m_Byte4 & 0xf0) | (s & 0xf)); }
    bool JoinedFromOutside() const { return (m_Byte4 & 0x10) != 0; }
    void SetJoinedFromOutside(bool on) { m_Byte4 = std::uint8_t(on ? m_Byte4 | 0x10 : m_Byte4 & ~0x10); }
    // Words 0 and 1, byte 4 bits 0-4 and byte 5 zero.
    void Clear() {
        m_Word0 = m_Word1 = 0;
        m_Byte4 &= 0xe0;
        m_Form = 0;
    }

    // ---- estimates (player id: the abilities read)
    int GetGoals(unsigned player) const;
    int GetAssists(unsigned player) const;
    int GetShotsOnTarget(unsigned player) const;
    int GetShotsOffTarget(unsigned player) const;
    int GetGoodPasses(unsigned player) const;
    int GetBadPasses(unsigned player) const;
    int GetGoodCrosses(unsigned player) const;
    int GetBadCrosses(unsigned player) const;
    int GetGoodDribbles(unsigned player) const;
    int GetBadDribbles(unsigned player) const;
    int GetTacklesWon(unsigned player) const;
    int GetTacklesLost(unsigned player) const;
    int GetFouls(unsigned player) const;
    int GetOffsides(unsigned player) const;
    int GetInjuries(unsigned player) const;
    int GetCleanSheets(unsigned player) const;
    int GetPassCompletion(unsigned player) const;
    int GetDribbleSuccess(unsigned player) const;
    int GetGoalsConceeded(unsigned player) const;
    int GetShotsSaved(unsigned player) const;
    int GetCrossesCaught(unsigned player) const;
    int GetPoints(unsigned player) const;
    int GetGoodDistribution(unsigned player) const;
    int GetBadDistribution(unsigned player) const;
    int GetSendingsOff(unsigned) const { return int(GetSendingsOffCount()); }
    int GetYellowCards(unsigned) const { return int(GetYellowCardCount()); }
    int GetDisciplinaryPoints(unsigned) const { return int(GetYellowCardCount() + 2 * GetSendingsOffCount()); }
    int GetTackles(unsigned player) const { return GetTacklesLost(player) + GetTacklesWon(player); }
    int GetBasicPassCompletion(unsigned player) const;

    // A detailed record made of the estimates (the team id left 0).
    PlayerMatchStats MakeRecord(unsigned player) const;

    std::uint16_t m_Word0 = 0;
    std::uint16_t m_Word1 = 0;
    std::uint8_t m_Byte4 = 0;
    // The player's form, -10 to +10.
    std::int8_t m_Form = 0;

private:
    const AbilityStats* Ability(unsigned player) const;
};
static_assert(sizeof(BasicPlayerMatchStats) == 6);

// x truncated toward zero; a value a parameter file can make NaN or
// infinite gives 0 or the nearest end of the int range's safe part.
inline int TruncToInt(float x) {
    if (!(x == x)) return 0;
    if (x >= 2.0e9f) return 2000000000;
    if (x <= -2.0e9f) return -2000000000;
    return int(x);
}

// a x 100 / b truncated, in single precision; 0 when b is 0.
unsigned GetPercentage(unsigned a, unsigned b);

// The statistics screens' columns: for each a reader of a detailed record
// and the estimate of a basic record; column 17 (keeper handling) has no
// estimate of its own.
struct StatColumn {
    unsigned (*record)(const PlayerMatchStats&);
    int (BasicPlayerMatchStats::*basic)(unsigned) const;
};
constexpr int kStatColumns = 18;
extern const StatColumn kStatColumnTable[kStatColumns];
