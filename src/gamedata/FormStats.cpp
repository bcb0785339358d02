/*
 * Turns match results and player events into a form from -10 to 10, and that form into changes of
 * the players' stats. Load reads the rules from XML into s_Rules, which the calculations share and
 * which must be filled first; with empty rules a match changes no form.
 * ApplyMatchPerformanceToTeams handles each side in turn: the result gives a team-wide change, the
 * event counts give points for each player, and FormAfterMatch joins them. UpdateStatsForForm then
 * writes the stats and notes in a FormBoost what it changed, so that it can be taken out later.
 */
#include "gamedata/FormStats.h"

#include "gamedata/records/PlayerMatchStats.h"
#include "gamedata/SeasonStatistics.h"
#include "foundation/MathUtil.h"
#include "foundation/XmlFile.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "gamedata/StatsDatabase.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The position in this list is the morale level, which indexes moraleChange.
const char* const kMoraleNames[FormStats::kMoraleLevels] = {"Delighted", "Happy",      "Pleased",   "Acceptant",
                                                            "Upset",     "Gutted",     "Distraught"};
// The position is the event number. The readers in ReadEventCounts follow the same order, so the
// two lists have to change together.
const char* const kEventNames[FormStats::kEvents] = {
    "PASS_COMPLETE", "TACKLE_WON",      "DRIBBLE_COMPLETE", "SHOT_ON_TARGET",  "ASSIST_GOAL",    "SCORE_GOAL",
    "NO_YELLOW_CARDS", "NO_RED_CARDS",  "CLEAN_SHEET",      "SAVE_SHOT",       "SAVE_PENALTY",   "CATCH_CROSS",
    "PASS_INCOMPLETE", "TACKLE_MISSED", "DRIBBLE_INCOMPLETE", "SHOT_WIDE",     "SCORE_OWN_GOAL", "YELLOW_CARD",
    "RED_CARD",      "CONCEDE_GOAL",    "MISS_CROSS"};
// In the order of the numbers PositionGroup returns.
const char* const kGroupNames[FormStats::kGroups] = {"KEEPER", "DEFENDER", "MIDFIELDER", "STRIKER"};
// The stat keys of this file, spelt as it spells them.
const char* const kStatKeys[26] = {
    "STAMINA", "STRENGTH", "SPEED", "ACCELARATION", "BALL_CONTROL", "DRIBBLING", "KICK_POWER",
    "PASSING_ACCURACY", "PASSING_VISION", "SHOOTING_ACCURACY", "FINISHING", "TACKLING", "HEADING_JUMP",
    "HEADING_ACCURACY", "WORK_RATE", "ATTACKING_MINDEDNESS", "OFFENSIVE_POSITIONING", "DEFENSIVE_POSITIONING",
    "DESCISION_MAKING", "OTHER_FOOT", "COMPOSURE", "INJURY_RESISTANCE", "SHOT_STOPPING", "AGILITY", "HANDLING",
    "CATCHING_CROSSES"};

// min and max are an inclusive range of rating difference, other team minus own. win, lose and
// draw are morale levels, not form changes.
struct MoraleEntry {
    signed char min, max;
    int win, lose, draw;
};
// Adds boost to the form when a player's points lie from min to max, both included.
struct BonusEntry {
    int min, max, boost;
};
// stat is a position in kStatKeys and also the index into a player's stats. weight is the number
// of stat points for each point of form.
struct Weight {
    int stat;
    float weight;
};

// The defaults are a complete set of rules with no effect, which is what remains when the file
// can't be read.
struct Rules {
    bool loaded = false;
    std::vector<MoraleEntry> morale;
    int moraleChange[FormStats::kMoraleLevels] = {};
    int winGoals = 0, winChange = 0, loseGoals = 0, loseChange = 0;
    signed char points[FormStats::kEvents][FormStats::kGroups] = {};
    std::vector<BonusEntry> bonuses;
    std::vector<Weight> weights[FormStats::kGroups];
};
Rules s_Rules;

// A missing or unknown name counts as level 6, the last in the list.
int MoraleLevel(const char* name) {
    for (int i = 0; i < FormStats::kMoraleLevels; ++i)
        if (name && std::strcmp(name, kMoraleNames[i]) == 0) return i;
    return 6;
}

// name must not be null. An unknown name gives the fallback, which callers use as an index, so it
// has to lie within their table.
template <std::size_t N>
int KeyIndex(const char* const (&keys)[N], const char* name, int fallback) {
    for (std::size_t i = 0; i < N; ++i)
        if (std::strcmp(keys[i], name) == 0) return int(i);
    return fallback;
}

// A missing node or attribute reads as 0, so the loader needs no checks for optional entries.
int AttributeInt(const XmlNode* node, const char* name) {
    const XmlNode* a = node ? node->GetAttribute(name) : nullptr;
    return a ? a->AttributeIntValue() : 0;
}

// The number an element carries: its text, else its "Change" attribute
// (the compiled form keeps either text or attributes on an element).
int ElementValue(const XmlNode* node) {
    if (!node) return 0;
    if (node->NodeValue()[0]) return node->NodeIntValue();
    return AttributeInt(node, "Change");
}

const char* MoraleAttribute(const XmlNode* entry, const char* child) {
    const XmlNode* n = entry->SelectSingleNode(child);
    const XmlNode* a = n ? n->GetAttribute("TeamMorale") : nullptr;
    return a ? a->AttributeValue() : nullptr;
}

// Cuts towards zero, so gains and losses are treated alike: 1.75 gives 1 and -1.75 gives -1.
int Truncate(float v) { return int(v); }

}  // namespace

void FormStats::Load(const char* name) {
    if (s_Rules.loaded) return;
    char path[256];
    std::snprintf(path, sizeof path, "Stats\\%s", name);
    XmlFile file(path);
    XmlNode* root = file.RootNode();
    s_Rules = Rules();
    // Set before the root is checked, so a file that fails to read is not tried again until
    // Unload.
    s_Rules.loaded = true;
    if (!root) {
        kvoPrintf("FormStats::Load: %s not read\n", path);
        return;
    }
    if (XmlNode* team = root->SelectSingleNode("TEAM_PERFORMANCE")) {
        if (XmlNode* morale = team->SelectSingleNode("MORALE"))
            for (XmlNode* e = morale->FirstChild(); e; e = e->NextSibling()) {
                // Entries keep the file's order, which matters where ranges overlap:
                // MoraleFormChange uses the first that fits.
                MoraleEntry m;
                XmlNode* mn = e->SelectSingleNode("MIN");
                XmlNode* mx = e->SelectSingleNode("MAX");
                m.min = static_cast<signed char>(mn ? mn->NodeIntValue() : 0);
                m.max = static_cast<signed char>(mx ? mx->NodeIntValue() : 0);
                m.win = MoraleLevel(MoraleAttribute(e, "RESULT_WIN"));
                m.lose = MoraleLevel(MoraleAttribute(e, "RESULT_LOSE"));
                m.draw = MoraleLevel(MoraleAttribute(e, "RESULT_DRAW"));
                s_Rules.morale.push_back(m);
            }
        if (XmlNode* bonus = team->SelectSingleNode("BONUS")) {
            if (XmlNode* map = bonus->SelectSingleNode("MORALE_MAP"))
                for (XmlNode* e = map->FirstChild(); e; e = e->NextSibling()) {
                    const XmlNode* level = e->GetAttribute("Value");
                    // Levels the file doesn't mention keep a change of 0.
                    if (level) s_Rules.moraleChange[MoraleLevel(level->AttributeValue())] = ElementValue(e);
                }
            if (XmlNode* misc = bonus->SelectSingleNode("MISC")) {
                XmlNode* win = misc->SelectSingleNode("TEAM_WIN");
                XmlNode* lose = misc->SelectSingleNode("TEAM_LOSE");
                s_Rules.winGoals = AttributeInt(win, "Goals");
                s_Rules.winChange = ElementValue(win);
                s_Rules.loseGoals = AttributeInt(lose, "Goals");
                s_Rules.loseChange = ElementValue(lose);
            }
        }
    }
    if (XmlNode* player = root->SelectSingleNode("PLAYER_PERFORMANCE")) {
        if (XmlNode* maps = player->SelectSingleNode("STAT_MAPS"))
            for (XmlNode* e = maps->FirstChild(); e; e = e->NextSibling()) {
                // An unknown event name is stored as event 20, the last one.
                int event = KeyIndex(kEventNames, e->NodeName(), 20);
                for (int g = 0; g < kGroups; ++g)
                    s_Rules.points[event][g] = static_cast<signed char>(AttributeInt(e->SelectSingleNode(kGroupNames[g]), "Value"));
            }
        if (XmlNode* maps = player->SelectSingleNode("BONUS_MAPS")) {
            // The first child is not an entry.
            XmlNode* e = maps->FirstChild();
            for (e = e ? e->NextSibling() : nullptr; e; e = e->NextSibling())
                s_Rules.bonuses.push_back({AttributeInt(e, "Min"), AttributeInt(e, "Max"), AttributeInt(e, "StatsBoost")});
        }
    }
    if (XmlNode* weights = root->SelectSingleNode("STAT_WEIGHTS"))
        for (int g = 0; g < kGroups; ++g)
            if (XmlNode* group = weights->SelectSingleNode(kGroupNames[g]))
                for (XmlNode* e = group->FirstChild(); e; e = e->NextSibling()) {
                    const XmlNode* value = e->GetAttribute("Value");
                    // An unknown stat name falls to index 21. A missing Value gives weight 0,
                    // which leaves the stat alone.
                    s_Rules.weights[g].push_back({KeyIndex(kStatKeys, e->NodeName(), 21), value ? value->AttributeFloatValue() : 0.0f});
                }
}

// Also clears loaded, so the next Load reads the file again.
void FormStats::Unload() { s_Rules = Rules(); }

bool FormStats::IsLoaded() { return s_Rules.loaded; }

// Every position outside 0-4, negative ones included, counts as a striker.
int FormStats::PositionGroup(int position) {
    if (position == 0) return 0;
    if (position == 1 || position == 2) return 1;
    if (position == 3 || position == 4) return 2;
    return 3;
}

// Adds the boost for the stored form to the database's own stats, hence the const_cast. Nothing is
// taken out first, so the stats must not carry a form boost yet; a second call would add it again.
void FormStats::ApplyFormToPlayer(short player) {
    AbilityStats* ability = const_cast<AbilityStats*>(gStatsDatabase.GetPlayerAbilityStats(player));
    FormBoost* boost = gStatsDatabase.GetPlayerFormBoost(player);
    if (!ability || !boost) return;
    UpdateStatsForForm(ability->Stats(), *boost, PositionGroup(ability->GetPosition()),
                       gSeasonStatistics.GetPlayerForm(player), false);
}

// A positive difference means a stronger opponent. The first entry whose range holds it gives the
// morale level, and with no such entry only the goal margin counts.
int FormStats::MoraleFormChange(int ratingDifference, int ownGoals, int otherGoals) {
    int d = static_cast<signed char>(ratingDifference);
    int change = 0;
    for (const MoraleEntry& m : s_Rules.morale)
        if (m.min <= d && d <= m.max) {
            int level = ownGoals > otherGoals ? m.win : ownGoals == otherGoals ? m.draw : m.lose;
            change = s_Rules.moraleChange[level];
            break;
        }
    // The margin is inclusive and comes on top of the morale change: with winGoals 3, a 4-1 win
    // adds winChange and a 3-1 win doesn't.
    if (ownGoals > otherGoals && ownGoals - otherGoals >= s_Rules.winGoals) change += s_Rules.winChange;
    if (ownGoals < otherGoals && otherGoals - ownGoals >= s_Rules.loseGoals) change += s_Rules.loseChange;
    return change;
}

int FormStats::PlayerPoints(int group, const int counts[kEvents]) {
    int points = 0;
    // The mask keeps the group within the four columns.
    for (int e = 0; e < kEvents; ++e) points += counts[e] * s_Rules.points[e][group & 3];
    return points;
}

// A step that would leave -10 to 10 is dropped whole, not cut to the limit. From form 8, a morale
// change of 3 is refused, and a bonus of 2 then still lifts it to 10. Every bonus whose range fits
// is tried in order against the form so far, so the order can alter the result.
int FormStats::FormAfterMatch(int oldForm, int moraleChange, int points) {
    int form = oldForm;
    if (form + moraleChange >= -10 && form + moraleChange <= 10) form += moraleChange;
    for (const BonusEntry& b : s_Rules.bonuses)
        if (points >= b.min && points <= b.max && form + b.boost >= -10 && form + b.boost <= 10) form += b.boost;
    return form;
}

// With removeOld, the recorded boost is taken out first, so the new form replaces the old one;
// without it, the new boost is added to what is there.
void FormStats::UpdateStatsForForm(std::uint8_t* stats, FormBoost& boost, int group, int newForm, bool removeOld) {
    if (removeOld)
        for (int i = 0; i < FormBoost::kStats; ++i) {
            stats[i] = std::uint8_t(std::clamp(int(stats[i]) - boost.applied[i], 0, 100));
            // Cleared so that the same boost can't be taken out twice.
            boost.applied[i] = 0;
        }
    for (const Weight& w : s_Rules.weights[group & 3]) {
        const int before = stats[w.stat];
        const int after = std::clamp(before + Truncate(w.weight * float(newForm)), 0, 100);
        stats[w.stat] = std::uint8_t(after);
        // Records what the stat really gained after the limits, not what the weight asked for. A
        // stat of 98 with weight 0.5 and form 8 asks for 4 but stops at 100, so 2 is noted and
        // removal gives 98 again. Adding to the old entry keeps the sum right when boosts pile up.
        boost.applied[w.stat] = std::int8_t(std::clamp(boost.applied[w.stat] + after - before, -100, 100));
    }
}

void FormStats::ApplyRandomFormChange(short team, bool removeOld) {
    const TeamStats* t = gStatsDatabase.GetTeamStats(team);
    if (!t) return;
    TeamStats copy = *t;
    for (int slot = 0; slot < TeamStats::kSlots; ++slot) {
        short player = copy.GetSlot(slot);
        if (player < 0) continue;
        int old = gSeasonStatistics.GetPlayerForm(player);
        int form = old + int(MathUtil::IntFastRand(4)) - 2;
        // A step out of range leaves the form as it was, but the stats are still updated for it
        // below.
        if (form < -10 || form > 10) form = old;
        gSeasonStatistics.SetPlayerForm(player, form);
        AbilityStats* ability = const_cast<AbilityStats*>(gStatsDatabase.GetPlayerAbilityStats(player));
        FormBoost* boost = gStatsDatabase.GetPlayerFormBoost(player);
        if (ability && boost)
            UpdateStatsForForm(ability->Stats(), *boost, PositionGroup(ability->GetPosition()), form, removeOld);
    }
}

// NO_YELLOW_CARDS and NO_RED_CARDS are flags, 1 when the player had none; the rest are plain
// counts.
void FormStats::ReadEventCounts(const PlayerMatchStats& r, int counts[kEvents]) {
    auto stat = [&](int type) { return int(r.GetStatByType(type)); };
    // A second yellow and a straight red both count as a sending-off.
    const int sentOff = stat(PlayerMatchStats::STAT_SECOND_YELLOW_SENDINGS_OFF) + stat(PlayerMatchStats::STAT_RED_CARDS);
    const int yellow = stat(PlayerMatchStats::STAT_YELLOW_CARDS);
    // Event order: PASS_COMPLETE ... MISS_CROSS. Both save events read the
    // saves; an own goal is not counted by the match records.
    const int readers[kEvents] = {
        stat(8),  stat(14), stat(12), stat(6),  stat(PlayerMatchStats::STAT_ASSISTS), stat(PlayerMatchStats::STAT_GOALS),
        yellow == 0, sentOff == 0, stat(24), stat(20), stat(20), stat(21), stat(9), stat(15), stat(13), stat(7),
        0, yellow, sentOff, stat(19), stat(11)};
    for (int e = 0; e < kEvents; ++e) counts[e] = readers[e];
}

void FormStats::ApplyMatchPerformance(TeamManager* own, TeamManager* other, int ownGoals, int otherGoals,
                                      bool removeOld) {
    if (!own || !other) return;
    // Worked out once for the whole team: own rating 70 against 80 gives a difference of 10.
    const int change = MoraleFormChange(other->GetTeamRating() - own->GetTeamRating(), ownGoals, otherGoals);
    constexpr int kMatchPlayers = 16;
    for (int i = 0; i < kMatchPlayers; ++i) {
        const TeamManager::SquadEntry& entry = own->GetSquadEntry(i);
        // An entry without a player, match record or player data is skipped and keeps its form.
        if (entry.m_PlayerId < 0 || !entry.m_pRecord || !entry.m_pData) continue;
        AbilityStats& ability = entry.m_pData->m_Ability;
        const int group = PositionGroup(ability.GetPosition());
        int counts[kEvents];
        ReadEventCounts(*entry.m_pRecord, counts);
        const short player = short(entry.m_PlayerId);
        const int old = gSeasonStatistics.GetPlayerForm(player);
        const int form = FormAfterMatch(old, change, PlayerPoints(group, counts));
        gSeasonStatistics.SetPlayerForm(player, form);
        // Writes to the stats in the squad entry's data, with the boost kept beside them.
        UpdateStatsForForm(ability.Stats(), entry.m_pData->m_FormBoost, group, form, removeOld);
    }
}

// Each call moves the form again from its present value, so it should run once for a match.
void FormStats::ApplyMatchPerformanceToTeams(bool removeOld) {
    TeamManager& home = gMatchManager.GetTeamManager(0);
    TeamManager& away = gMatchManager.GetTeamManager(1);
    ApplyMatchPerformance(&home, &away, gMatchAdmin.m_HomeGoals, gMatchAdmin.m_AwayGoals, removeOld);
    // The goals are swapped along with the teams, since each side is judged from its own view.
    ApplyMatchPerformance(&away, &home, gMatchAdmin.m_AwayGoals, gMatchAdmin.m_HomeGoals, removeOld);
}
