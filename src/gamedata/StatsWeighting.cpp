/*
 * Reads weighting sets from an XML file into a fixed static table and looks them up by kind and
 * key. Load fills the table from the front and s_Count marks its used part, so lookups find
 * nothing before Load or after Unload. Keys are matched by exact text and stored as their index in
 * the tables below. GetWeighting hands out pointers into the table, and a later Load overwrites
 * what they point to.
 */
#include "gamedata/StatsWeighting.h"

#include "foundation/XmlFile.h"
#include "platform/kernel/Kernel.h"

#include <cstring>

namespace {

const char* const kPositionKeys[] = {"KEEPER",          "CENTRAL_DEFENDER",   "WIDE_DEFENDER",
                                     "WIDE_MIDFIELDER", "CENTRAL_MIDFIELDER", "STRIKER"};
// The index is the formation position code TeamManager passes for kind 1, so "SWEEPER" is code 4;
// reordering the keys changes which set rates a slot.
const char* const kRoleKeys[] = {
    "KEEPER",  "CENTRE_BACK",          "FULL_BACK",           "WING_BACK",        "SWEEPER", "ATTACKING_MIDFIELDER",
    "DEFENSIVE_MIDFIELDER", "CENTRE_MIDFIELDER", "WIDE_MIDFIELDER", "WINGER", "STRIKER", "WITHDRAWN_STRIKER"};
// The stat keys of this file ("WORKRATE" is spelt so here).
const char* const kStatKeys[StatsWeighting::kStats] = {
    "STAMINA", "STRENGTH", "SPEED", "ACCELERATION", "BALL_CONTROL", "DRIBBLING", "KICK_POWER",
    "PASSING_ACCURACY", "PASSING_VISION", "SHOOTING_ACCURACY", "FINISHING", "TACKLING", "HEADING_JUMP",
    "HEADING_ACCURACY", "WORKRATE", "ATTACKING_MINDEDNESS", "OFFENSIVE_POSITIONING", "DEFENSIVE_POSITIONING",
    "DECISION_MAKING", "ABILITY_WITH_OTHER_FOOT", "COMPOSURE", "INJURY_RESISTANCE", "SHOT_STOPPING", "AGILITY",
    "HANDLING", "CROSS_CATCHING"};

StatsWeighting s_Sets[StatsWeighting::kMaxSets];
int s_Count = 0;

template <std::size_t N>
int IndexOf(const char* const (&keys)[N], const char* text) {
    for (std::size_t i = 0; i < N; ++i)
        if (std::strcmp(keys[i], text) == 0) return int(i);
    return -1;
}

}  // namespace

void StatsWeighting::Load(const char* path) {
    s_Count = 0;
    XmlFile file(path);
    XmlNode* root = file.RootNode();
    if (!root) {
        kvoPrintf("StatsWeighting::Load: %s not read\n", path);
        return;
    }
    XmlNodeList sets;
    root->SelectNodes("WEIGHTINGSET", sets);
    while (XmlNode* node = sets.NextNode()) {
        if (s_Count >= kMaxSets) {
            kvoPrintf("StatsWeighting::Load: more than %d sets, the rest ignored\n", kMaxSets);
            break;
        }
        StatsWeighting w;
        XmlNode* type = node->SelectSingleNode("TYPE");
        // A set without a TYPE is skipped and takes no slot in the table.
        if (!type) continue;
        w.m_Kind = std::strcmp(type->NodeValue(), "ROLE") == 0 ? 1 : 0;
        XmlNode* key = node->SelectSingleNode(w.m_Kind == 0 ? "POSITION" : "ROLE");
        // A missing or unknown key is stored as -1, and the set still takes a slot.
        w.m_Key = key ? (w.m_Kind == 0 ? IndexOf(kPositionKeys, key->NodeValue()) : IndexOf(kRoleKeys, key->NodeValue()))
                      : -1;
        // A stat the set leaves out weighs 0.
        for (int s = 0; s < kStats; ++s)
            if (XmlNode* stat = node->SelectSingleNode(kStatKeys[s])) w.m_Weights[s] = stat->NodeIntValue();
        s_Sets[s_Count++] = w;
    }
}

// Only the count is cleared; the old weights stay in the table, out of reach of lookups.
void StatsWeighting::Unload() { s_Count = 0; }

int StatsWeighting::Count() { return s_Count; }

const StatsWeighting* StatsWeighting::GetWeighting(int kind, int key) {
    for (int i = 0; i < s_Count; ++i)
        if (s_Sets[i].m_Kind == kind && s_Sets[i].m_Key == key) return &s_Sets[i];
    return nullptr;
}

void LoadStatsWeightings(const char* path) { StatsWeighting::Load(path); }
