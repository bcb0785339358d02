// The form rules of "FormStats.xml": how a match result against the rating
// difference changes a team's morale, how a player's match events earn
// points, and how form (-10 to +10) boosts the stats of his position group.
#pragma once

#include <cstdint>

class PlayerMatchStats;
class TeamManager;

// What a form boost added to each of a record's 26 stats (after the 0-100
// clamp), kept beside the stats so that the next form change takes off
// exactly that: a clamped boost comes back whole, and stats never drift.
struct FormBoost {
    static constexpr int kStats = 26;
    std::int8_t applied[kStats] = {};
};

class FormStats {
public:
    static constexpr int kEvents = 21;
    static constexpr int kGroups = 4;  // keeper, defender, midfielder, striker
    static constexpr int kMoraleLevels = 7;

    // Loads the rules once ("Stats\" + name); Unload frees them.
    static void Load(const char* name);
    static void Unload();
    static bool IsLoaded();

    // Position group of an ability position: 0 keeper, 1 defender (1, 2),
    // 2 midfielder (3, 4), 3 striker (any other).
    static int PositionGroup(int position);

    // Boosts the player's stats of his group (in the database) by his form:
    // weight x form, taken with its sign, each stat held within 0-100; the
    // boost added is kept in his ability record's FormBoost.
    static void ApplyFormToPlayer(short player);

    // The team-wide form change of a result against the rating difference
    // (other team's rating minus the own), with the win and loss bonuses.
    static int MoraleFormChange(int ratingDifference, int ownGoals, int otherGoals);
    // A player's points of his match events (counts by event).
    static int PlayerPoints(int group, const int counts[kEvents]);
    // The form after a match: the morale change, then every bonus whose
    // point range holds the points, each only while the form stays in -10..10.
    static int FormAfterMatch(int oldForm, int moraleChange, int points);
    // Moves the stats of a group to the new form's boost: with removeOld,
    // first takes off exactly the boost the record carries; then adds
    // weight x newForm, each stat held within 0-100, and keeps what was
    // added in boost.
    static void UpdateStatsForForm(std::uint8_t* stats, FormBoost& boost, int group, int newForm, bool removeOld);
    // The counts of the 21 match events in a player's match record.
    static void ReadEventCounts(const PlayerMatchStats& record, int counts[kEvents]);
    // After a match: the own team's morale from the result against the
    // rating difference, each of its 16 match players with a match record
    // earning form by his events, and the stats of his squad entry moved to
    // the new form.
    static void ApplyMatchPerformance(TeamManager* own, TeamManager* other, int ownGoals, int otherGoals,
                                      bool removeOld);
    // Both teams of gMatchManager, each against the other, with the goals
    // of the match just played.
    static void ApplyMatchPerformanceToTeams(bool removeOld);
    // Once a day for each team of the season: each squad player's form moves
    // by -2 to +1 (staying within -10..10) and his stats follow.
    static void ApplyRandomFormChange(short team, bool removeOld);
};
