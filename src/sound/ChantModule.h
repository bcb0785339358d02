// The fans' songs. Each side has a mood of 0-20 that the match pushes up or
// down (goals, near misses, passes, the end of a chant); when a side's mood
// is full the module picks one of that side's chant groups, within the
// group's probability and play limit, and loops a chant on a stream channel
// for a while. Specials (the anthems, taunts after big leads, songs about
// the referee, the ambience of two grounds) are started directly.
// "/sound/ChantModule.xml" tags groups with chant team ids; "/sound/
// Teams.xml" maps the match's teams to them.
#pragma once

#include "foundation/StorableHandler.h"
#include "sound/SoundRack.h"
#include "sound/SoundSample.h"
#include "sound/StreamManager.h"

#include <cstdint>
#include <vector>

struct SoundGround;

namespace Chant {
constexpr int kTriggers = 16;
constexpr int kSpecials = 32;
constexpr int kMaxMood = 20;
enum Trigger { kGoalWin4 = 0, kGoalDraw = 4, kNearMiss = 10, kChantPlayed = 14, kPass = 15 };
const char* TriggerName(int t);
const char* SpecialName(int s);
// -1 for a name that is no special (any case).
int SpecialFromName(const char* name);
bool HasAnthemId(int chantTeamId);
// The anthem special of a chant team id; -1 none.
int AnthemOf(int chantTeamId);
// A group's next probability after `plays` plays from `probability`.
int LoweredProbability(int probability, int plays);
}  // namespace Chant

class ChantModule : public SoundModule {
public:
    static constexpr const char* kFile = "/sound/ChantModule.xml";
    static constexpr const char* kTeamsFile = "/sound/Teams.xml";

    struct TriggerValues {
        std::int8_t team = 0, opposition = 0;
        std::uint16_t delay = 0;
    };
    struct Special {
        bool flag[2] = {false, false};
        std::int16_t group[2] = {-1, -1};
    };
    struct Group {
        std::int16_t first = 0;
        std::int8_t count = 0;
        std::uint8_t probability = 80, baseProbability = 80;
        std::uint8_t maxPlay = 255, plays = 0;
        std::int8_t rest = 0, next = 0;
        char name[32] = {};
    };

    explicit ChantModule(const char* file = kFile);
    ~ChantModule() override;
    ChantModule(const ChantModule&) = delete;
    ChantModule& operator=(const ChantModule&) = delete;

    void Initialise() override;
    void LoadConfiguration() override;
    void ReadConfiguration(const XmlNode* root);
    // Teams known: the chant team ids of the teams, the ground's flag and the
    // chant file's triggers and groups.
    void ReadTeams(const XmlNode* teams, const char* homeName, const char* awayName);
    void ReadChants(const XmlNode* root);
    void SetNoChantGround(const SoundGround& ground);
    void FreeChants();
    void StartMatch(const SoundGround& ground);

    void OnMessage(const void* message);
    void OnNotice(const void* notice);
    void OnRefereeSignal(const void* event);
    void OnKick(const void* event);
    void OnSideEvent(const void* event);
    void OnIncident(const void* event);
    void OnPass(const void* event);

    void ApplyTrigger(int trigger, int side);
    void GoalRule(int side, int goals, int otherGoals);
    void Decide();
    void PlayGroup(int group, int side);
    void PlaySpecial(int special, int side);

    void PauseForReaction();
    void ResumeAfterReaction();
    bool HasAnthem(int side) const { return Chant::HasAnthemId(m_TeamIds[side & 1]); }
    void PlayAnthem(int side);
    void StopChant();

    // The crowd's chant counter: a side's mood (a network crowd message
    // fills it).
    void SetMood(int side, int mood);
    int GetMood(int side) const { return m_Mood[side & 1]; }
    int GetTeamId(int side) const { return m_TeamIds[side & 1]; }
    int GetPendingSpecial() const { return m_PendingSpecial; }
    int GetLastSpecial() const { return m_LastSpecial; }
    int GetCooldown() const { return m_Cooldown; }
    bool IsHalted() const { return m_Halted; }
    bool IsNoChantGround() const { return m_NoChant; }
    int GetGroupCount() const { return int(m_Groups.size()); }
    Group& GroupAt(int i) { return m_Groups[std::size_t(i)]; }
    const std::vector<int>& GetList(int side) const { return m_Lists[side & 1]; }
    const Special& GetSpecial(int i) const { return m_Specials[i]; }
    const TriggerValues& GetTrigger(int i) const { return m_Triggers[i]; }
    const Group* GetCurrentGroup() const { return m_pGroup; }
    StreamChannel* GetChannel() const { return m_pChannel; }
    const Pan& GetPreset(int i) const { return m_Presets[i]; }

private:
    void Subscribe(bool add);
    void StopAndForget();

    const char* m_File;
    ChantSample m_Default;
    Pan m_Presets[3];
    TriggerValues m_Triggers[Chant::kTriggers];
    Special m_Specials[Chant::kSpecials];
    std::vector<int> m_Lists[2];
    std::vector<Group> m_Groups;
    std::vector<ChantSample*> m_Samples;
    int m_TeamIds[2] = {-1, -1};
    std::int16_t m_Mood[2] = {10, 10};
    std::int16_t m_PendingSpecial = -1, m_PendingSide = 0, m_LastSpecial = -1, m_LastSide = 0;
    std::int16_t m_Cooldown = 0;
    StreamChannel* m_pChannel = nullptr;
    Group* m_pGroup = nullptr;
    bool m_Halted = false, m_KickOff = false, m_Lead[2] = {false, false}, m_NoChant = false;
    bool m_Reward24 = false, m_Royal = false;
    bool m_PausedForReaction = false;
    bool m_Subscribed = false;
    StorableHandler m_SignalHandler, m_KickHandler, m_SideHandler, m_IncidentHandler, m_PassHandler;
};

// The chant module of the running sound system (null before start-up).
ChantModule* GetChantModule();
void SetChantModule(ChantModule* module);
