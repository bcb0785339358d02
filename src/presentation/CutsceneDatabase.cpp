/*
 * Loads cutscene scenes and scripts from XML and, when a cutscene is asked for, chooses what to
 * play and queues its part files with a sink. Loading drops whatever does not suit the stadium and
 * match in the Situation, then resolves script groups to pointers into the database's scene list,
 * so scenes have to be read before scripts. Play draws a script, tests its groups' scenes against
 * the current Situation, draws groups, then draws one scene from a chosen group. All three draws
 * go through ChoiceList, which favours entries played less often. Preparing a group leaves its
 * conditions in the shared m_Context, which the scene test reads back.
 */
#include "presentation/CutsceneDatabase.h"

#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "render/PresentationRandom.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Cutscene {

namespace {

// A role's number is its position here. The switch in RoleToPersonSlot and the list in
// IsFootballerRole hold these numbers as literals, so inserting or moving a name means renumbering
// both: PARAMEDIC is 65, the case that gives slots from 6 up.
const char* const kRoleNames[kRoleCount] = {
    "CAPTAIN A", "OUTFIELD PLAYER A", "GOALIE A", "MANAGER A", "ASSISTANT COACH A", "PHYSIO A", "SUB A",
    "CAPTAIN B", "OUTFIELD PLAYER B", "GOALIE B", "MANAGER B", "ASSISTANT COACH B", "PHYSIO B", "SUB B",
    "GOAL SCORER", "TEAM SCORED OUTFIELD PLAYER", "TEAM SCORED GOALIE", "TEAM SCORED ASSIST", "TEAM SCORED MANAGER",
    "TEAM SCORED ASSISTANT COACH", "TEAM SCORED PHYSIO", "TEAM SCORED SUB", "TEAM SCORED CROWD",
    "TEAM CONCEDED OUTFIELD PLAYER", "TEAM CONCEDED GOALIE", "TEAM CONCEDED MANAGER", "TEAM CONCEDED ASSISTANT COACH",
    "TEAM CONCEDED PHYSIO", "TEAM CONCEDED SUB", "TEAM CONCEDED CROWD", "TEAM LOSING OUTFIELD PLAYER",
    "TEAM LOSING GOALIE", "TEAM LOSING MANAGER", "TEAM LOSING ASSISTANT COACH", "TEAM LOSING PHYSIO", "TEAM LOSING SUB",
    "TEAM LOSING CROWD", "TEAM WON OUTFIELD PLAYER", "TEAM WON GOALIE", "TEAM WON MANAGER", "TEAM WON ASSISTANT COACH",
    "TEAM WON PHYSIO", "TEAM WON SUB", "TEAM WON CROWD", "TEAM LOST OUTFIELD PLAYER", "TEAM LOST GOALIE",
    "TEAM LOST MANAGER", "TEAM LOST ASSISTANT COACH", "TEAM LOST PHYSIO", "TEAM LOST SUB", "TEAM LOST CROWD",
    "PENALTY TAKER", "PENALTY GOALIE", "PENALTY TAKER CROWD", "PENALTY GOALIE CROWD", "VIOLATOR", "VIOLATORS MATES",
    "VICTIM", "VICTIM MATES", "REFEREE", "LINESMAN 1", "LINESMAN 2", "STEWARD 1", "STEWARD 2", "CAMERAMAN",
    "PARAMEDIC", "CROWD A", "CROWD B", "SUB 1 ON TEAM A", "SUB 1 OFF TEAM A", "SUB 2 ON TEAM A", "SUB 2 OFF TEAM A",
    "SUB 3 ON TEAM A", "SUB 3 OFF TEAM A", "SUB 1 ON TEAM B", "SUB 1 OFF TEAM B", "SUB 2 ON TEAM B",
    "SUB 2 OFF TEAM B", "SUB 3 ON TEAM B", "SUB 3 OFF TEAM B", "UNIMPORTANT OUTFIELD A", "UNIMPORTANT OUTFIELD B",
    "UNIMPORTANT OUTFIELD WON", "UNIMPORTANT OUTFIELD LOST", "SUB OFF INJURED", "SUB OFF GOALIE",
    "SUB ON FOR INJURED", "FOURTH OFFICIAL", "TROPHY PRESENTER", "PHOTO TEAM A", "PHOTO TEAM B", "IMPORTANT A",
    "IMPORTANT B", "TEAM WON CAPTAIN", "TEAM TROPHY CAPTAIN", "TEAM TROPHY GOALIE", "TEAM TROPHY OUTFIELD",
};

// The position is the cutscene id, which also indexes m_Entries, so callers of Play depend on this
// order.
const char* const kIdNames[kIdCount] = {
    "StartOfMatchSchoolStadium", "StartOfMatchAmateurStadium", "StartOfMatchCheatStadium",
    "StartOfMatchProfessionalFriendly", "StartOfMatchProfessionalCompetitive", "StartOfMatchProfessionalFinal",
    "StartOfMatchInternationalFriendly", "StartOfMatchInternationalCompetitive", "StartOfMatchInternationalFinal",
    "HalfTime", "FullTimeTie", "FullTimeDefinitiveScore", "FullTimeDefinitiveScoreSignificantResult",
    "FullTimePenaltyShootout", "FullTimeToExtraTime", "HalfTimeOfExtraTime", "FullTimeToPenalties", "AbandonMatch",
    "WinCompetition", "RedCard", "YellowCard", "YellowThenRedCard", "YellowCardForDive", "YellowThenRedCardForDive",
    "RedCardFromDive", "YellowCardFromDive", "YellowThenRedCardFromDive", "YellowCardNoVictim",
    "YellowThenRedCardNoVictim", "Substitution", "GoalCelebration", "ShootoutScore", "ShootoutSave", "OwnGoal",
    "KeeperOwnGoal", "FastGoalCelebration", "CelebMeaningless", "GoldenGoalCeleb", "DisallowedGoal", "StretcherOff",
    "InjuryOff", "PenaltyNoCard", "PenaltyYellowCard", "PenaltyRedCard", "PenaltyYellowThenRedCard",
};

// The order matters: PrepareGroup switches on 1, 2 and 3, and EvaluateScene tests for 1. Entry 0
// adds no conditions, and ChoiceIndex falls back to it for a missing or unknown word.
const char* const kChoiceNames[] = {"TrackedRandom", "Substitution", "Bench", "Zone"};
// Positions are the case numbers of the bench rule switch in PrepareGroup. A missing or unknown
// word becomes rule 0.
const char* const kBenchRuleNames[] = {"ScoringTeam", "ConcededTeam", "VictimTeam", "ViolatorTeam", "LosingTeam",
                                       "WinningTeam"};

// Gives null for a null element as well as for a missing attribute, so callers can test one
// result.
const char* Attr(const XmlNode* element, const char* name)
{
    const XmlNode* a = element != nullptr ? element->GetAttribute(name) : nullptr;
    return a != nullptr ? a->AttributeValue() : nullptr;
}

int AttrInt(const XmlNode* element, const char* name, int fallback)
{
    const XmlNode* a = element != nullptr ? element->GetAttribute(name) : nullptr;
    return a != nullptr ? a->AttributeIntValue() : fallback;
}

bool Is(const XmlNode* node, const char* name) { return strcasecmp(node->NodeName(), name) == 0; }

}  // namespace

// Matches without regard to case. A null name and an unknown one both give `missing`, so a caller
// that passes 0 cannot tell a failed lookup from the first entry.
int NameIndexIn(const char* const* table, int count, const char* name, int missing)
{
    if (name == nullptr) return missing;
    for (int i = 0; i < count; ++i)
        if (strcasecmp(table[i], name) == 0) return i;
    return missing;
}

int RoleIndex(const char* name) { return NameIndexIn(kRoleNames, name, 0); }
const char* RoleName(int role) { return role >= 0 && role < kRoleCount ? kRoleNames[role] : ""; }
// Unlike the other lookups this one fails with -1, because LoadFromRoots has to skip unknown types
// and not file them under id 0.
int CutsceneIdIndex(const char* name) { return NameIndexIn(kIdNames, name, -1); }
const char* CutsceneIdName(int id) { return id >= 0 && id < kIdCount ? kIdNames[id] : ""; }
int ChoiceIndex(const char* name) { return NameIndexIn(kChoiceNames, name, 0); }
int BenchRuleIndex(const char* name) { return NameIndexIn(kBenchRuleNames, name, 0); }

bool IsFootballerRole(int role)
{
    static const std::uint8_t kRoles[] = {0,  1,  2,  7,  8,  9,  14, 15, 16, 17, 23, 24, 30, 31, 37, 38, 44, 45,
                                          51, 52, 55, 56, 57, 58, 80, 81, 82, 83, 84, 91, 92, 94, 95, 96};
    return std::find(std::begin(kRoles), std::end(kRoles), role) != std::end(kRoles);
}

// Maps a role to the slot of a non-player person, or -1 when the role needs none. Managers take
// slots 0 and 1, assistants 2 and 3, physios 4 and 5, paramedics count up from 6 and crowds from
// 10. The caller owns both counters and must zero them for each scene, so that two crowd roles in
// one scene get slots 10 and 11.
int RoleToPersonSlot(int role, int team, const Situation& s, int& crowdCounter, int& paramedicCounter, int* variantOut)
{
    const int t = s.stateTeam;
    // Default variant for roles outside the crowd; the crowd cases below replace it with a team.
    if (variantOut != nullptr) *variantOut = t == 2 ? 2 : 0;
    // A team other than -1 overrides the role's own side, so both manager cases then give the same
    // slot. With -1 the low bit of stateTeam decides: stateTeam 1 gives 1 for pick(false) and 0
    // for pick(true).
    const auto pick = [&](bool other) {
        if (team != -1) return team != 0 ? 1 : 0;
        return other ? 1 - (t & 1) : (t & 1);
    };
    switch (role) {
    case 3: case 18: case 39:
        return pick(false);
    case 10: case 25: case 32:
        return pick(true);
    case 4: case 19: case 40:
        return 2 + pick(false);
    case 11: case 33:
        return 2 + pick(true);
    case 5: case 12:
        return team == 0 ? 4 : 5;
    case 22: case 29: case 36: case 43: case 50: case 53: case 54: case 66: case 67: {
        // The counter moves even when the caller wants no variant, which keeps slot numbers the
        // same for both kinds of call.
        const int slot = 10 + crowdCounter++;
        if (variantOut != nullptr) {
            switch (role) {
            case 22: *variantOut = s.scoringTeam; break;
            case 29: *variantOut = 1 - s.scoringTeam; break;
            case 36: case 50: *variantOut = 1 - s.winningTeam; break;
            case 43: *variantOut = s.winningTeam; break;
            case 53: case 66: *variantOut = t; break;
            default: *variantOut = 1 - (t & 1); break;
            }
        }
        return slot;
    }
    case 65:
        return 6 + paramedicCounter++;
    default:
        return -1;
    }
}

bool SceneDesc::HasRole(int role) const
{
    // The list ends at the first kNoRole, so entries behind it are not looked at.
    for (std::uint8_t r : roles) {
        if (r == kNoRole) break;
        if (r == role) return true;
    }
    return false;
}

// ------------------------------------------------------------ choice lists

int ChoiceList::IndexOf(const Choice* c) const
{
    for (std::size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i] == c) return int(i);
    // Also the answer for a pointer that is not in the list; callers must pass a member.
    return 0;
}

// Makes the other entries with the same exclusion id unavailable for the rest of this selection.
// Id 0 means no exclusion, so entries without an id do not block one another.
void ChoiceList::Exclude(const Choice* picked)
{
    if (picked->exclusionId == 0) return;
    for (Choice* c : m_Items)
        if (c != picked && c->exclusionId == picked->exclusionId) c->available = false;
}

// Marks up to n entries as selected, leaving First and Next to walk them. Available `always`
// entries go in first and use up the quota; the rest are drawn by chance, weighted towards low
// play counts.
void ChoiceList::Select(int n)
{
    n = std::min(n, Count());
    // Finishes for the whole list before the first pick, because picks read `available` and
    // Exclude clears it.
    for (Choice* c : m_Items) {
        c->selected = false;
        c->Evaluate();
    }
    // The quota does not limit these entries. With n = 1 and two of them that do not exclude each
    // other, both are selected, n drops to -1 and the draw below is skipped.
    for (Choice* c : m_Items) {
        if (c->available && c->always && !c->selected) {
            c->selected = true;
            --n;
            Exclude(c);
        }
    }
    // Counts what can still be drawn and reports the highest play count among it. Its filter must
    // stay the same as in selectKth and the weighted loops, or the drawn index would point at the
    // wrong entry.
    const auto candidates = [&](int& most) {
        int count = 0;
        most = 0;
        for (const Choice* c : m_Items) {
            if (!c->available || c->selected) continue;
            ++count;
            most = std::max(most, int(c->playCount));
        }
        return count;
    };
    int most = 0;
    int c = candidates(most);
    n = std::min(n, c);
    if (n <= 0) return;
    const auto selectKth = [&](int k) {
        for (Choice* item : m_Items) {
            if (!item->available || item->selected) continue;
            if (k-- == 0) {
                item->selected = true;
                Exclude(item);
                return;
            }
        }
    };
    // With a single candidate there is nothing to draw, so no random number is used up.
    if (c == 1) {
        selectKth(0);
        return;
    }
    // Kept apart because candidates() overwrites `most` in each round, while the weights go on
    // being measured from the starting maximum.
    const int topPlayed = most;
    for (int i = 0; i < n; ++i) {
        int left = candidates(most);
        // Exclusions can use up the candidates before n picks are made.
        if (left == 0) return;
        // Nothing has been played yet, so all weights would be 0; an even draw is used instead.
        if (topPlayed == 0) {
            selectKth(int(PresentationRandom::IntFastRand(std::uint32_t(left))));
            continue;
        }
        int sum = 0;
        for (Choice* item : m_Items) {
            if (!item->available || item->selected) continue;
            // The weight is how far an entry lags behind the most played one. Play counts 3, 1 and
            // 0 give weights 0, 2 and 3, sum 5. A draw of 3 goes 3, 1, -2 in the loop below and
            // picks the third entry. When just entries of weight 0 remain, the sum is 0 and the
            // first of them is taken.
            item->weight = std::uint16_t(std::max(0, topPlayed - int(item->playCount)));
            sum += item->weight;
        }
        int r = int(PresentationRandom::Uniform() * float(sum));
        for (Choice* item : m_Items) {
            if (!item->available || item->selected) continue;
            r -= item->weight;
            if (r <= 0) {
                item->selected = true;
                Exclude(item);
                break;
            }
        }
    }
}

Choice* ChoiceList::First()
{
    m_Cursor = 0;
    return Next();
}

// Handing out an entry is what counts it as played, so walking the same selection twice raises
// playCount twice and skews later draws. The cursor lives in the list, which allows one walk at a
// time.
Choice* ChoiceList::Next()
{
    while (m_Cursor < m_Items.size()) {
        Choice* c = m_Items[m_Cursor++];
        if (c->selected) {
            ++c->playCount;
            return c;
        }
    }
    return nullptr;
}

CutsceneScript::~CutsceneScript()
{
    // The script owns its groups through groupList; `groups` holds the same pointers for the draw.
    for (SceneGroup* g : groupList) delete g;
}

CutsceneEntry::~CutsceneEntry()
{
    for (CutsceneScript* s : scriptList) delete s;
}

// ---------------------------------------------------------------- database

CutsceneDatabase::CutsceneDatabase() : m_Entries(kIdCount)
{
    // Keeps index and id equal, which lets Play and LoadFromRoots index by id without a search.
    for (int i = 0; i < kIdCount; ++i) m_Entries[std::size_t(i)].id = i;
}

CutsceneDatabase::~CutsceneDatabase()
{
    // The database owns the scenes, while groups merely point at them and several groups may share
    // one. This body runs before m_Entries is destroyed, so the destructors of scripts and groups
    // must not touch a scene.
    for (SceneDesc* s : m_Scenes) delete s;
}

// An attribute that is absent sets no condition; those present must all hold. It serves both the
// scene definitions and the SCENE references inside groups.
bool CutsceneDatabase::IsSceneAllowedHere(const XmlNode* element, const Situation& s)
{
    if (const char* v = Attr(element, "trophytype"); v != nullptr && std::atoi(v) != s.trophyType) return false;
    if (const char* v = Attr(element, "stadiumId"); v != nullptr && std::atoi(v) != s.stadiumId) return false;
    if (const char* v = Attr(element, "stadiumTunnelPos")) {
        // An unknown word becomes -1 and so matches no position from 0 to 2.
        const int need = strcasecmp(v, "corner") == 0 ? 0 : strcasecmp(v, "near") == 0 ? 1 : strcasecmp(v, "far") == 0 ? 2 : -1;
        if (need != s.tunnelPosition) return false;
    }
    if (const char* v = Attr(element, "stadiumBenchPos")) {
        const int need = strcasecmp(v, "near") == 0 ? 0 : strcasecmp(v, "far") == 0 ? 1 : -1;
        if (need != s.benchPosition) return false;
    }
    if (const char* v = Attr(element, "excludeBenchTypes")) {
        // Reads the value digit by digit: "12" excludes bench types 1 and 2, not type 12. Other
        // characters act as separators.
        for (const char* d = v; *d != '\0'; ++d)
            if (*d >= '0' && *d <= '9' && *d - '0' == s.benchType) return false;
    }
    // Has to stay the last test, since each path inside returns a final answer.
    if (const char* v = Attr(element, "anthem")) {
        if (!s.chantModule) return false;
        if (strcasecmp(v, "a") == 0) return s.anthem[0];
        if (strcasecmp(v, "b") == 0) return s.anthem[1];
        return false;
    }
    return true;
}

void CutsceneDatabase::ReadScene(const XmlNode* e, SceneDesc& scene)
{
    // Substitution data is read just for scenes with a `sub` attribute. A `special` word replaces
    // the team counts, as EvaluateScene compares one or the other.
    if (e->GetAttribute("sub") != nullptr) {
        if (const char* special = Attr(e, "special")) {
            scene.special = strcasecmp(special, "injury") == 0 ? 1 : strcasecmp(special, "afterstretcher") == 0 ? 2 : 0;
        } else {
            scene.teamA = std::uint8_t(AttrInt(e, "teamA", 0));
            scene.teamB = std::uint8_t(AttrInt(e, "teamB", 0));
        }
    }
    const char* bench = Attr(e, "benchPos");
    scene.benchSide = bench == nullptr ? 0 : strcasecmp(bench, "left") == 0 ? 1 : strcasecmp(bench, "right") == 0 ? 2 : 0;
    std::uint32_t zone = std::uint32_t(AttrInt(e, "zone", 255)) & 0xff;
    std::uint32_t anthem = 3;
    if (const char* a = Attr(e, "anthem")) anthem = strcasecmp(a, "a") == 0 ? 0 : strcasecmp(a, "b") == 0 ? 1 : 3;
    const std::uint32_t corner = e->GetAttribute("corner") != nullptr ? 1 : 0;
    const std::uint32_t dof = std::uint32_t(AttrInt(e, "dof", 1)) & 7;
    // Packs zone in bits 0 to 7, anthem in 8 and 9 (3 for none), corner in bit 10 and dof from bit
    // 12. Zone 4 with the other attributes absent gives 4 + 0x300 + 0x1000 = 0x1304. The masks
    // above keep zone and dof from spilling into their neighbours.
    scene.situation = zone | anthem << 8 | corner << 10 | dof << 12;
    if (const char* n = Attr(e, "name")) scene.name = n;
    scene.set = std::uint8_t(AttrInt(e, "set", 0));
    scene.partCount = std::uint8_t(AttrInt(e, "numsu", 0));
    int r = 0;
    for (const XmlNode* c = e->FirstChild(); c != nullptr && r < kMaxSceneRoles; c = c->NextSibling()) {
        // The index advances just for children that have a role, so the list has no gaps; HasRole
        // and EvaluateScene stop at the first kNoRole. An unknown role name is stored as role 0.
        if (const char* role = Attr(c, "role")) scene.roles[r++] = std::uint8_t(RoleIndex(role));
    }
}

const SceneDesc* CutsceneDatabase::FindScene(const char* name, int set) const
{
    for (const SceneDesc* s : m_Scenes)
        if (s->set == set && strcasecmp(s->name.c_str(), name) == 0) return s;
    return nullptr;
}

void CutsceneDatabase::ReadGroup(const XmlNode* e, SceneGroup& group, const Situation& s)
{
    group.variant = -1;
    group.exclusionId = std::uint8_t(AttrInt(e, "id", 0));
    group.choice = ChoiceIndex(Attr(e, "choice"));
    if (const char* play = Attr(e, "play")) group.always = std::strcmp(play, "always") == 0;
    if (const char* bench = Attr(e, "bench")) {
        group.benchRule = BenchRuleIndex(bench);
        // A bench rule overrides whatever `choice` said, so this must come after the choice is
        // read.
        group.choice = 2;
    }
    for (const XmlNode* c = e->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (!Is(c, "SCENE") || !IsSceneAllowedHere(c, s)) continue;
        const char* name = Attr(c, "name");
        if (name == nullptr) continue;
        const auto add = [&](const SceneDesc* scene) {
            // The const is dropped because groups later write availability and selection state
            // into the shared scene.
            auto* kept = const_cast<SceneDesc*>(scene);
            // A scene named twice in a group is kept once, or it would get a double chance in the
            // draw.
            if (std::find(group.sceneList.begin(), group.sceneList.end(), kept) != group.sceneList.end()) return;
            group.sceneList.push_back(kept);
            group.scenes.Add(kept);
        };
        if (c->GetAttribute("set") != nullptr) {
            if (const SceneDesc* scene = FindScene(name, AttrInt(c, "set", 0))) add(scene);
        } else {
            // Without a `set` the reference means the whole run of sets from 1 up, ending at the
            // first one not loaded: with sets 1, 2 and 4 loaded, 1 and 2 are added.
            for (int set = 1; set < 256; ++set) {
                const SceneDesc* scene = FindScene(name, set);
                if (scene == nullptr) break;
                add(scene);
            }
        }
    }
}

void CutsceneDatabase::ReadScript(const XmlNode* e, CutsceneScript& script, const Situation& s)
{
    for (const XmlNode* c = e->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (!Is(c, "SCENEGROUP")) continue;
        const char* available = Attr(c, "available");
        // Position 0 is the one IsSceneAllowedHere calls "corner".
        if (available != nullptr && std::strcmp(available, "nocorner") == 0 && s.tunnelPosition == 0) continue;
        auto* group = new SceneGroup;
        ReadGroup(c, *group, s);
        // Groups left without a scene are dropped before the count below, so the default numToPlay
        // covers just groups that have something to show.
        if (group->sceneList.empty()) {
            delete group;
            continue;
        }
        script.groupList.push_back(group);
        script.groups.Add(group);
    }
    script.numToPlay = AttrInt(e, "numToPlay", int(script.groupList.size()));
    // 255 stands for "not given"; Play uses the range when both ends are set.
    script.minToPlay = AttrInt(e, "minToPlay", 255);
    script.maxToPlay = AttrInt(e, "maxToPlay", 255);
}

void CutsceneDatabase::LoadFromRoots(const XmlNode* scriptsRoot, const XmlNode* scenesRoot, const Situation& s)
{
    // Must come before the scripts: ReadGroup looks scenes up in m_Scenes, and a reference not
    // found there is left out.
    if (scenesRoot != nullptr) {
        for (const XmlNode* c = scenesRoot->FirstChild(); c != nullptr; c = c->NextSibling()) {
            if (!Is(c, "CS") || !IsSceneAllowedHere(c, s)) continue;
            auto* scene = new SceneDesc;
            ReadScene(c, *scene);
            m_Scenes.push_back(scene);
        }
    }
    if (scriptsRoot == nullptr) return;
    for (const XmlNode* c = scriptsRoot->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (!Is(c, "CUTSCENE")) continue;
        const int id = CutsceneIdIndex(Attr(c, "type"));
        if (id < 0) continue;
        // Elements of the same type add their scripts to one entry. Nothing is cleared, so a
        // second load appends to the first.
        CutsceneEntry& entry = m_Entries[std::size_t(id)];
        for (const XmlNode* sc = c->FirstChild(); sc != nullptr; sc = sc->NextSibling()) {
            if (!Is(sc, "SCRIPT")) continue;
            auto* script = new CutsceneScript;
            ReadScript(sc, *script, s);
            entry.scriptList.push_back(script);
            entry.scripts.Add(script);
        }
    }
}

bool CutsceneDatabase::Load(const char* scriptsFile, const char* scenesFile, const Situation& s)
{
    XmlFile scripts(scriptsFile);
    XmlFile scenes(scenesFile);
    LoadFromRoots(scripts.RootNode(), scenes.RootNode(), s);
    // False means at least one tree had no root, yet whatever could be read has been kept. Without
    // the scenes file newly read groups find just scenes loaded earlier.
    return scripts.RootNode() != nullptr && scenes.RootNode() != nullptr;
}

// Relies on PrepareGroup having set group.variant and m_Context for this same group. A scene
// passes when the people it needs are ready and it fits the context's conditions.
bool CutsceneDatabase::EvaluateScene(const SceneDesc& scene, const SceneGroup& group, const Situation& s) const
{
    int crowd = 0, paramedic = 0;
    for (std::uint8_t role : scene.roles) {
        if (role == kNoRole) break;
        int variant = 0;
        const int slot = RoleToPersonSlot(role, group.variant, s, crowd, paramedic, &variant);
        // Without a personReady callback, a scene with any role that maps to a slot is refused.
        if (slot != -1 && (s.personReady == nullptr || !s.personReady(slot, variant))) return false;
    }
    const Context& c = m_Context;
    // In the context 0 means no demand. In a scene it means no side was given, so such a scene
    // fails as soon as a side is demanded.
    if (c.benchSide != 0 && c.benchSide != scene.benchSide) return false;
    if (c.zone != -1 && c.zone != scene.Zone()) return false;
    // The substitution fields below count for choice 1 alone. A special case is matched by its
    // code, otherwise both team counts must be equal.
    if (group.choice != 1) return true;
    if (c.special != 0) return scene.special == c.special;
    return scene.teamA == c.teamA && scene.teamB == c.teamB;
}

// Works out the conditions for the group's kind of choice, then tests its scenes against them. The
// context is reset first so that nothing from the group before leaks in.
void CutsceneDatabase::PrepareGroup(SceneGroup& group, const Situation& s)
{
    group.variant = -1;
    Context& c = m_Context;
    c = Context{};
    switch (group.choice) {
    case 1:
        // Counts are capped at 2, so three pending substitutions look for a scene marked 2.
        c.teamA = std::min(s.pendingSubs[0], 2);
        c.teamB = std::min(s.pendingSubs[1], 2);
        c.special = s.subSpecial;
        break;
    case 2: {
        bool team1 = false;
        bool victim = false;
        switch (group.benchRule) {
        case 0: team1 = s.scoringTeam == 1; break;
        case 1: team1 = s.scoringTeam == 0; break;
        case 2: team1 = s.stateTeamSlot == 1; victim = true; break;
        case 3: team1 = s.stateTeamSlot == 1; break;
        case 4: team1 = s.winningTeam == 0; break;
        case 5: team1 = s.winningTeam == 1; break;
        default: break;
        }
        if (victim) {
            c.benchSide = team1 ? 1 : 2;
        } else {
            c.benchSide = team1 ? 2 : 1;
        }
        // Passed on to RoleToPersonSlot as the team, so staff roles resolve to the chosen bench.
        // With scoringTeam 1, rule 0 gives variant 1 and bench side 2, "right" in ReadScene.
        group.variant = team1 ? 1 : 0;
        break;
    }
    case 3:
        // Zones are mirrored for end 1, so one set of scenes serves both: zone 1 becomes 5 and
        // zone 3 stays 3. A negative zone drops the condition.
        c.zone = s.incidentZone < 0 ? -1 : s.incidentEnd == 1 ? 6 - s.incidentZone : s.incidentZone;
        break;
    default:
        break;
    }
    group.anyAvailable = false;
    for (SceneDesc* scene : group.sceneList) {
        // Must be set before Evaluate is called on the next line, which decides whether the group
        // has anything to offer.
        scene->availableNow = EvaluateScene(*scene, group, s);
        if (scene->Evaluate()) group.anyAvailable = true;
    }
}

int CutsceneDatabase::PlayGroup(SceneGroup& group, PartSink& sink)
{
    group.scenes.Select(1);
    const auto* scene = static_cast<const SceneDesc*>(group.scenes.First());
    if (scene == nullptr) return 0;
    for (int i = 1; i <= scene->partCount; ++i) {
        char name[160];
        // File names count parts from 1, while the sink gets an index from 0 that restarts with
        // each scene. A scene X of set 2 starts with X_2_1.pcl as index 0. The buffer is local, so
        // the sink must copy the name if it needs it after the call.
        std::snprintf(name, sizeof name, "resources/cutscenes/PAL/%s_%d_%d.pcl", scene->name.c_str(), scene->set, i);
        sink.QueuePartLoad(name, i - 1, scene, group.variant);
    }
    return scene->partCount;
}

// Returns the number of parts queued; 0 covers a bad id, no script to pick and no group or scene
// to play.
int CutsceneDatabase::Play(int id, const Situation& s, PartSink& sink)
{
    if (id < 0 || id >= kIdCount) return 0;
    CutsceneEntry& entry = m_Entries[std::size_t(id)];
    entry.scripts.Select(1);
    auto* script = static_cast<CutsceneScript*>(entry.scripts.First());
    if (script == nullptr) return 0;
    int n = script->numToPlay;
    // The range includes both ends: 2 to 4 passes 4 - 2 + 1 = 3 to the generator. A reversed or
    // half-given range leaves numToPlay in force.
    if (script->minToPlay != 255 && script->maxToPlay != 255 && script->maxToPlay >= script->minToPlay)
        n = script->minToPlay + int(PresentationRandom::IntFastRand(std::uint32_t(script->maxToPlay - script->minToPlay + 1)));
    // All groups are prepared before the draw, because Select evaluates them and picks from the
    // available ones.
    for (SceneGroup* group : script->groupList) PrepareGroup(*group, s);
    script->groups.Select(n);
    int parts = 0;
    // PlayGroup walks the group's own scene list, so its cursor does not disturb this loop.
    for (Choice* g = script->groups.First(); g != nullptr; g = script->groups.Next())
        parts += PlayGroup(*static_cast<SceneGroup*>(g), sink);
    return parts;
}

}  // namespace Cutscene
