// What a cut-scene id plays: the scripts file says, for each of the 45
// cut-scene ids, which scripts exist, how many scene groups a script plays
// and how a scene is picked in a group; the scenes file describes every
// recorded scene (name, set, number of part files, the roles it needs and
// the situations it fits). The database evaluates which scenes fit the
// present match, picks among them favouring those shown less often, and
// queues the part files of the picked scenes with its sink.
//
// Both files are disc data: a name that is in no table counts as its
// table's first entry (a cut-scene type in none is skipped), a scene
// names at most ten roles, and a set that no kept scene has adds nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XmlNode;

namespace Cutscene {

constexpr int kRoleCount = 97;
constexpr int kIdCount = 45;
constexpr int kMaxSceneRoles = 10;
constexpr std::uint8_t kNoRole = 255;

// The index of the name in the table (without regard to case); missing
// when it is in none.
int NameIndexIn(const char* const* table, int count, const char* name, int missing);
template <int N>
int NameIndexIn(const char* const (&table)[N], const char* name, int missing)
{
    return NameIndexIn(table, N, name, missing);
}
// The role index of the name (without regard to case); 0 when unknown.
int RoleIndex(const char* name);
const char* RoleName(int role);
// The cut-scene id of the name; -1 when unknown.
int CutsceneIdIndex(const char* name);
const char* CutsceneIdName(int id);
// Scene-group choice: 0 TrackedRandom, 1 Substitution, 2 Bench, 3 Zone.
int ChoiceIndex(const char* name);
// 0 ScoringTeam, 1 ConcededTeam, 2 VictimTeam, 3 ViolatorTeam, 4
// LosingTeam, 5 WinningTeam.
int BenchRuleIndex(const char* name);
bool IsFootballerRole(int role);

// The match situation the choice reads; the manager fills it from the
// match queries, tests fill it by hand.
struct Situation {
    int stateTeam = 0;       // "team A": the present game state's team (0, 1 or 2)
    int stateTeamSlot = 0;   // the state's subject team slot (bench rules 2, 3)
    int scoringTeam = 0;
    int winningTeam = 0;
    int incidentZone = -1;
    int incidentEnd = 0;     // the end the incident team defends
    int pendingSubs[2] = {0, 0};
    int subSpecial = 0;      // 2 stretchered, 1 injured, 0 none
    // The filter of the files' situations.
    int trophyType = 1;
    int stadiumId = 0;
    int tunnelPosition = 1;  // 0 corner, 1 near, 2 far
    int benchPosition = 0;   // 0 near, 1 far
    int benchType = 0;
    bool anthem[2] = {false, false};
    bool chantModule = false;
    // Whether the built cut-scene person of the slot is ready in the variant.
    bool (*personReady)(int slot, int variant) = nullptr;
};

// The person slot that plays the role (-1: match people or nobody);
// counters go up for crowds and paramedics.
int RoleToPersonSlot(int role, int team, const Situation& s, int& crowdCounter, int& paramedicCounter, int* variantOut);

// The head every choice record shares.
struct Choice {
    virtual ~Choice() = default;
    virtual bool Evaluate() { return available = true; }
    std::uint16_t playCount = 0;
    std::uint16_t weight = 0;
    bool selected = false;
    bool always = false;
    bool available = false;
    std::uint8_t exclusionId = 0;
};

// A tracked random pick over a list of choices.
class ChoiceList {
public:
    void Add(Choice* c) { m_Items.push_back(c); }
    int Count() const { return int(m_Items.size()); }
    Choice* At(int i) const { return i >= 0 && i < Count() ? m_Items[std::size_t(i)] : nullptr; }
    int IndexOf(const Choice* c) const;
    // Selects up to n records (always-records first, then a uniform or a
    // weighted pick that favours less played records).
    void Select(int n);
    // The first / next selected record; each counts as played once.
    Choice* First();
    Choice* Next();

private:
    void Exclude(const Choice* picked);
    std::vector<Choice*> m_Items;
    std::size_t m_Cursor = 0;
};

struct SceneDesc : Choice {
    bool Evaluate() override { return available = always || availableNow; }
    std::uint8_t teamA = 0, teamB = 0;
    std::uint8_t special = 0;
    std::uint8_t benchSide = 0;
    std::uint32_t situation = 0;  // bits 0-7 zone, 8-9 anthem, 10 corner, 12-14 dof
    std::string name;
    std::uint8_t set = 0;
    std::uint8_t partCount = 0;
    bool availableNow = false;
    std::uint8_t roles[kMaxSceneRoles] = {kNoRole, kNoRole, kNoRole, kNoRole, kNoRole,
                                          kNoRole, kNoRole, kNoRole, kNoRole, kNoRole};
    int Zone() const { return int(situation & 0xff); }
    int Anthem() const { return int(situation >> 8 & 3); }
    bool Corner() const { return (situation >> 10 & 1) != 0; }
    int DepthOfField() const { return int(situation >> 12 & 7); }
    bool HasRole(int role) const;
};

struct SceneGroup : Choice {
    bool Evaluate() override { return available = always || anyAvailable; }
    ChoiceList scenes;
    std::vector<SceneDesc*> sceneList;
    int choice = 0;
    int benchRule = -1;
    int variant = -1;
    bool anyAvailable = false;
};

struct CutsceneScript : Choice {
    ~CutsceneScript() override;
    ChoiceList groups;
    std::vector<SceneGroup*> groupList;
    int numToPlay = 0;
    int minToPlay = 255, maxToPlay = 255;
};

struct CutsceneEntry : Choice {
    ~CutsceneEntry() override;
    ChoiceList scripts;
    std::vector<CutsceneScript*> scriptList;
    int id = 0;
};

// Where the picked scenes' part files go.
class PartSink {
public:
    virtual ~PartSink() = default;
    virtual void QueuePartLoad(const char* fileName, int partIndex, const SceneDesc* scene, int variant) = 0;
};

class CutsceneDatabase {
public:
    CutsceneDatabase();
    ~CutsceneDatabase();
    CutsceneDatabase(const CutsceneDatabase&) = delete;
    CutsceneDatabase& operator=(const CutsceneDatabase&) = delete;

    // Reads the files by name (compiled XML through the pack).
    bool Load(const char* scriptsFile, const char* scenesFile, const Situation& situation);
    // The same from roots already read (null: nothing of that file).
    void LoadFromRoots(const XmlNode* scriptsRoot, const XmlNode* scenesRoot, const Situation& situation);
    // Chooses and queues the parts of cut-scene id; returns the number of
    // parts queued.
    int Play(int id, const Situation& situation, PartSink& sink);

    // The situation filter of an element of either file.
    static bool IsSceneAllowedHere(const XmlNode* element, const Situation& situation);

    int SceneCount() const { return int(m_Scenes.size()); }
    const SceneDesc* Scene(int i) const { return i >= 0 && i < SceneCount() ? m_Scenes[std::size_t(i)] : nullptr; }
    const CutsceneEntry& Entry(int id) const { return m_Entries[std::size_t(id)]; }
    // The scene by name and set; null when none was kept.
    const SceneDesc* FindScene(const char* name, int set) const;

private:
    void ReadScene(const XmlNode* element, SceneDesc& scene);
    void ReadScript(const XmlNode* element, CutsceneScript& script, const Situation& s);
    void ReadGroup(const XmlNode* element, SceneGroup& group, const Situation& s);
    void PrepareGroup(SceneGroup& group, const Situation& s);
    bool EvaluateScene(const SceneDesc& scene, const SceneGroup& group, const Situation& s) const;
    int PlayGroup(SceneGroup& group, PartSink& sink);

    std::vector<CutsceneEntry> m_Entries;
    std::vector<SceneDesc*> m_Scenes;
    // The selection context of the group being prepared.
    struct Context {
        int teamA = 0, teamB = 0, special = 0, benchSide = 0, zone = -1;
    } m_Context;
};

}  // namespace Cutscene
