/*
 * Chooses and plays the songs of the two sets of fans during a match. A match's team names become
 * chant ids, which filter the chant groups of the XML file into specials, played by number, and
 * one random list per side. Match events move a mood for each side and may leave a special
 * pending; Decide, run on each update message, turns these into at most one chant on a single
 * stream channel. A chant's end comes back as a channel notice, which frees the module to sing
 * again. Configuration comes first, then teams, chants and the match start, since each step uses
 * what the one before stored.
 */
#include "sound/ChantModule.h"

#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/AiIncident.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "match/VibrationEventRecords.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "sound/CrowdSound.h"
#include "sound/IopSoundDriver.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"
#include "stadium/crowd/Crowd.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// The position is the trigger's number. GoalRule passes 0 to 8 as plain numbers, so the nine goal
// entries must keep this order; the names are matched exactly, case included, against the chant
// file.
constexpr const char* kTriggerNames[Chant::kTriggers] = {
    "GoalWin4", "GoalWin3", "GoalWin2", "GoalWin1", "GoalDraw", "GoalLoose1", "GoalLoose2", "GoalLoose3",
    "GoalLoose4", "Pressure", "NearMiss", "BoxTackle", "MissedEasy", "MissedPen", "ChantPlayed", "Pass",
};
// The position is the special's number, and the code below uses bare numbers such as 4, 5, 9, 11,
// 12, 16 and 17, as does the anthem table. Inserting a name in the middle would shift them all.
constexpr const char* kSpecialNames[Chant::kSpecials] = {
    "Tessmor", "Brul", "Vemmo", "Sedd", "RefsAW", "NotSing", "NotBMoved", "URShit", "Pormel", "8Manu",
    "Come2CUnited", "4Nil", "2Nil", "SackBoard", "ScoredLoop", "Tunnel", "CIR_CHANT", "WINDSOR_AMBIENCE",
    "WINDSOR_DOGS", "WINDSOR_PLANE", "ANTHEM_BELGIAN", "ANTHEM_ENGLISH", "ANTHEM_FRENCH", "ANTHEM_GERMAN",
    "ANTHEM_ITALIAN", "ANTHEM_SPANISH", "ANTHEM_PORTUGUESE", "ANTHEM_KOREAN", "ANTHEM_JAPANESE",
    "ANTHEM_NORWEGIAN", "ANTHEM_AUSTRALIA", "ANTHEM_USA",
};
// Chant team ids with an anthem, and the anthem's special.
constexpr int kAnthems[][2] = {{555, 20}, {571, 21}, {574, 22}, {576, 23}, {586, 24}, {614, 25},
                               {602, 26}, {605, 27}, {589, 28}, {598, 29}, {553, 30}, {22, 31}};
// Upper limit of the cooldown, counted in calls of Decide that get as far as the countdown.
constexpr int kMaxCooldown = 1200;

ChantModule* s_pChantModule = nullptr;

// Element names are compared without regard to case, and a null or nameless node simply does not
// match.
bool ChantNamed(const XmlNode* node, const char* name) {
    return node && node->NodeName() && strcasecmp(node->NodeName(), name) == 0;
}

// With no sound interface the mode counts as 2, so the answer is true; callers that need the
// interface test for it themselves.
bool ChantOutputOn() {
    const Sound::Interface* sound = Sound::Interface::Instance();
    const int mode = sound ? sound->GetOutputMode() : 2;
    return mode == 1 || mode == 2;
}

// A fader that cannot be found leaves the level unchanged at 1; a found one is held to 0 to 1, so
// it can only lower a pan.
float ChantFaderValue(const XmlNode* faders, const char* attribute) {
    const int index = SoundRack::Instance().FindFader(SoundXml::Attribute(faders, attribute));
    return index < 0 ? 1.0f : std::clamp(SoundRack::Instance().GetFader(index), 0.0f, 1.0f);
}

// The steps are scaled along with the levels, so that a moving pan keeps its shape at the lower
// volume.
void ScaleChantPan(Pan& p, float f) {
    p.left *= f;
    p.right *= f;
    p.leftStep *= f;
    p.rightStep *= f;
}

// The team's full name in 8-bit characters (others become '?').
void TeamNameOf(const StaticTeamData& team, char* out, int bytes) {
    // Stops one short of the buffer, at the field's end or at a zero, whichever comes first, so
    // there is room for the terminator even when the name fills its field.
    int i = 0;
    for (; i < bytes - 1 && i < StaticTeamData::kNameChars && team.m_FullName[i]; ++i)
        out[i] = team.m_FullName[i] < 256 ? char(team.m_FullName[i]) : '?';
    out[i] = 0;
}

}  // namespace

namespace Chant {

const char* TriggerName(int t) { return t >= 0 && t < kTriggers ? kTriggerNames[t] : ""; }
const char* SpecialName(int s) { return s >= 0 && s < kSpecials ? kSpecialNames[s] : ""; }

// A null name gives -1, which ReadChants takes to mean an ordinary group.
int SpecialFromName(const char* name) {
    for (int i = 0; name && i < kSpecials; ++i)
        if (strcasecmp(kSpecialNames[i], name) == 0) return i;
    return -1;
}

bool HasAnthemId(int id) { return AnthemOf(id) >= 0; }

int AnthemOf(int id) {
    for (const auto& a : kAnthems)
        if (a[0] == id) return a[1];
    return -1;
}

// Lowers a group's chance by 5 for each earlier play, then lifts it in tens until it is at least
// 10. The caller stores the result, so the cuts add up: 80 gives 80, 75, 65, 50, 30 over the first
// five plays, and the sixth gives 30 - 25 = 5, lifted to 15.
int LoweredProbability(int probability, int plays) {
    int p = probability - 5 * plays;
    while (p < 10) p += 10;
    return p;
}

}  // namespace Chant

ChantModule* GetChantModule() { return s_pChantModule; }
void SetChantModule(ChantModule* module) { s_pChantModule = module; }

ChantModule::ChantModule(const char* file) : m_File(file) {
    SetName("CHANT_MODULE");
    const Sound::Interface* sound = Sound::Interface::Instance();
    // Presets 0 and 1 are the pans of the home and away fans; 2 is used for sound that belongs to
    // neither side.
    for (int i = 0; i < 3; ++i) m_Presets[i] = sound ? sound->GetPan(i) : Pan{};
    StorableHandlerMaker::ConstructHandlerImpl(m_SignalHandler, this, &ChantModule::OnRefereeSignal);
    StorableHandlerMaker::ConstructHandlerImpl(m_KickHandler, this, &ChantModule::OnKick);
    StorableHandlerMaker::ConstructHandlerImpl(m_SideHandler, this, &ChantModule::OnSideEvent);
    StorableHandlerMaker::ConstructHandlerImpl(m_IncidentHandler, this, &ChantModule::OnIncident);
    StorableHandlerMaker::ConstructHandlerImpl(m_PassHandler, this, &ChantModule::OnPass);
}

// Events are cut off before the chants go, so no match event can reach groups that are being
// freed.
ChantModule::~ChantModule() {
    Subscribe(false);
    FreeChants();
    if (s_pChantModule == this) s_pChantModule = nullptr;
}

void ChantModule::Initialise() {
    StorableHandler handler;
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &ChantModule::OnMessage);
    HandlerList::Add(SoundRack::Instance().ModuleList(), handler);
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &ChantModule::OnNotice);
    HandlerList::Add(SoundRack::Instance().NoticeList(), handler);
    LoadConfiguration();
}

void ChantModule::LoadConfiguration() {
    XmlFile file(m_File);
    if (!file.RootNode()) kvoPrintf("Sound: \"%s\" cannot be read; the fans do not sing\n", m_File);
    ReadConfiguration(file.RootNode());
}

// The presets are scaled in place, so this must run once per module: with a fader at 0.5 a second
// reading would leave a quarter of the pan. The neutral preset follows the home fader.
void ChantModule::ReadConfiguration(const XmlNode* root) {
    const XmlNode* faders = SoundXml::Child(root, "Faders");
    const float home = ChantFaderValue(faders, "Home"), away = ChantFaderValue(faders, "Away");
    ScaleChantPan(m_Presets[0], home);
    ScaleChantPan(m_Presets[1], away);
    ScaleChantPan(m_Presets[2], home);
    m_Default = ChantSample{};
    // The first default sample found supplies the values that ReadChants hands to each sample it
    // reads.
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c; c = c->NextSibling())
        if (ChantNamed(c, "Sample") && IsDefaultSample(c)) {
            m_Default.Read(c, nullptr);
            break;
        }
}

// The channel is stopped first because it may be playing one of the samples deleted here, and
// m_pGroup points into the group vector. Clearing specials and triggers lets ReadChants start from
// empty tables.
void ChantModule::FreeChants() {
    StopAndForget();
    for (ChantSample* s : m_Samples) {
        if (s->m_Handle != -1) FreeSampleHandle(s->m_Handle);
        delete s;
    }
    m_Samples.clear();
    m_Groups.clear();
    m_Lists[0].clear();
    m_Lists[1].clear();
    for (Special& s : m_Specials) s = Special{};
    for (TriggerValues& t : m_Triggers) t = TriggerValues{};
}

// Sorts the ground into one of three cases: no chants at all, or one of two grounds with a single
// looping special. StartMatch and Decide test those two before m_NoChant, so they win when both
// apply.
void ChantModule::SetNoChantGround(const SoundGround& g) {
    m_NoChant = g.reward23 || g.kind == 0 || g.kind == 1 || g.kind == 2 || g.special;
    m_Reward24 = g.reward24;
    m_Royal = g.number == 19;
}

// Finds the chant id of each side by exact name; the first entry with a usable id wins. A side
// left at -1 matches no team list in ReadChants and gets only the generic groups.
void ChantModule::ReadTeams(const XmlNode* teams, const char* homeName, const char* awayName) {
    m_TeamIds[0] = m_TeamIds[1] = -1;
    const XmlNode* list = SoundXml::Child(teams, "Teams");
    for (const XmlNode* t = list ? list->FirstChild() : nullptr; t; t = t->NextSibling()) {
        const char* name = SoundXml::Attribute(t, "Name");
        if (!ChantNamed(t, "Team") || !name) continue;
        if (homeName && m_TeamIds[0] < 0 && std::strcmp(name, homeName) == 0) m_TeamIds[0] = SoundXml::IntAttribute(t, "Id", -1);
        if (awayName && m_TeamIds[1] < 0 && std::strcmp(name, awayName) == 0) m_TeamIds[1] = SoundXml::IntAttribute(t, "Id", -1);
    }
    for (int s = 0; s < 2; ++s)
        if (m_TeamIds[s] < 0) kvoPrintf("Sound: no chant team for \"%s\"; its fans sing the generic chants\n", s == 0 ? homeName : awayName);
}

// Rebuilds triggers, groups and samples for the two teams already set by ReadTeams. The limits on
// counts and the clamps keep each value inside the narrow integer field that stores it.
void ChantModule::ReadChants(const XmlNode* root) {
    FreeChants();
    const XmlNode* triggers = SoundXml::Child(root, "Triggers");
    // The first entry with the trigger's name is used; a trigger the file does not mention keeps
    // zero effect from FreeChants.
    for (int i = 0; i < Chant::kTriggers; ++i) {
        for (const XmlNode* t = triggers ? triggers->FirstChild() : nullptr; t; t = t->NextSibling()) {
            const char* name = SoundXml::Attribute(t, "Name");
            if (!ChantNamed(t, "Trigger") || !name || std::strcmp(name, kTriggerNames[i]) != 0) continue;
            m_Triggers[i].team = std::int8_t(std::clamp(SoundXml::IntAttribute(t, "Team", 0), -128, 127));
            m_Triggers[i].opposition = std::int8_t(std::clamp(SoundXml::IntAttribute(t, "Opposition", 0), -128, 127));
            m_Triggers[i].delay = std::uint16_t(std::clamp(SoundXml::IntAttribute(t, "Delay", 0), 0, 65535));
            break;
        }
    }
    const XmlNode* chants = SoundXml::Child(root, "Chants");
    for (const XmlNode* g = chants ? chants->FirstChild() : nullptr; g; g = g->NextSibling()) {
        if (!ChantNamed(g, "ChantGroup") || m_Groups.size() >= 32000) continue;
        bool member[2] = {false, false};
        if (SoundXml::IntAttribute(g, "Generic", 0) > 0) {
            member[0] = member[1] = true;
        } else {
            const XmlNode* teams = SoundXml::Child(g, "Teams");
            for (const XmlNode* t = teams ? teams->FirstChild() : nullptr; t; t = t->NextSibling()) {
                if (!ChantNamed(t, "Team")) continue;
                const int id = SoundXml::IntAttribute(t, "ID", -2);
                // The id must be 0 or more as well as equal, so an entry with a negative id cannot
                // match a side whose own id is -1. Both sides are tested, as one group may serve
                // both.
                for (int s = 0; s < 2; ++s)
                    if (id == m_TeamIds[s] && id >= 0) member[s] = true;
            }
        }
        // Groups of other teams are dropped before any of their samples are created.
        if (!member[0] && !member[1]) continue;
        const char* name = SoundXml::Attribute(g, "Name");
        const int special = Chant::SpecialFromName(name);
        Group group;
        if (name) std::strncpy(group.name, name, sizeof group.name - 1);
        group.baseProbability = std::uint8_t(std::clamp(SoundXml::IntAttribute(g, "Probability", 80), 0, 255));
        group.probability = group.baseProbability;
        group.maxPlay = std::uint8_t(std::clamp(SoundXml::IntAttribute(g, "MaxPlay", 255), 0, 255));
        // A group's samples lie next to each other in m_Samples, so first and count are enough to
        // find them.
        group.first = std::int16_t(std::min<std::size_t>(m_Samples.size(), 32767));
        const XmlNode* samples = SoundXml::Child(g, "Samples");
        for (const XmlNode* s = samples ? samples->FirstChild() : nullptr; s && group.count < 127; s = s->NextSibling()) {
            if (!ChantNamed(s, "Sample") || m_Samples.size() >= 32767) continue;
            auto* sample = new ChantSample;
            sample->Read(s, &m_Default);
            m_Samples.push_back(sample);
            ++group.count;
        }
        const int index = int(m_Groups.size());
        m_Groups.push_back(group);
        for (int s = 0; s < 2; ++s) {
            if (!member[s]) continue;
            // A group named after a special is kept out of the random lists and plays only by its
            // number. If two such groups serve the same side, the later one replaces the earlier.
            if (special >= 0) {
                m_Specials[special].flag[s] = true;
                m_Specials[special].group[s] = std::int16_t(index);
            } else {
                m_Lists[s].push_back(index);
            }
        }
    }
}

// Adds or removes all five match event handlers together. The flag makes repeated calls harmless,
// so a handler is not put on a list twice.
void ChantModule::Subscribe(bool add) {
    if (add == m_Subscribed) return;
    auto change = add ? &HandlerList::Add : &HandlerList::Remove;
    change(gEventManager.m_StopEvents, m_SignalHandler);
    change(gEventManager.m_KickEvents, m_KickHandler);
    change(gEventManager.m_SideEvents, m_SideHandler);
    change(gEventManager.m_IncidentEvents, m_IncidentHandler);
    change(gEventManager.m_BallPlayedEvents, m_PassHandler);
    m_Subscribed = add;
}

// Gives the channel up at once. A notice that arrives afterwards finds m_pChannel null and is
// ignored, so the ChantPlayed trigger is not applied; StopChant, by contrast, keeps the channel
// until its notice.
void ChantModule::StopAndForget() {
    if (m_pChannel) m_pChannel->StopAndRelease();
    m_pChannel = nullptr;
    m_pGroup = nullptr;
}

// Resets the state of the last match, then sets the ground's mode. Only an ordinary ground
// subscribes to match events; on the two special grounds the loop is started here, and Decide
// starts it again whenever no channel is held.
void ChantModule::StartMatch(const SoundGround& ground) {
    SetNoChantGround(ground);
    m_Lead[0] = m_Lead[1] = false;
    m_PendingSpecial = -1;
    m_LastSpecial = -1;
    m_LastSide = 0;
    m_Cooldown = 0;
    m_Mood[0] = m_Mood[1] = 10;
    m_Halted = false;
    if (m_Reward24) {
        StopChant();
        PlaySpecial(16, 2);
    } else if (m_Royal) {
        PlaySpecial(17, 2);
    } else if (!m_NoChant) {
        Subscribe(true);
    }
}

void ChantModule::OnMessage(const void* message) {
    const int code = *static_cast<const std::int32_t*>(message);
    // Messages that come while the sample packs are busy are dropped, not kept for later.
    if (SamplePackManager::IsBusy()) return;
    switch (code) {
    case Sound::kPause:
        // A chant already held for a reaction is left alone by both pause and resume, so that only
        // ResumeAfterReaction starts it again.
        if (!m_PausedForReaction && m_pChannel) m_pChannel->Pause();
        break;
    case Sound::kResume:
        if (!m_PausedForReaction && m_pChannel && ChantOutputOn()) m_pChannel->Resume();
        break;
    case Sound::kStartOfMatch:
        StartMatch(CrowdSound::CurrentGround());
        break;
    case Sound::kEndOfMatch:
        m_Mood[0] = m_Mood[1] = 10;
        m_PendingSpecial = -1;
        m_Lead[0] = m_Lead[1] = false;
        m_Cooldown = 0;
        StopAndForget();
        break;
    case Sound::kLeavingMatch:
        StopAndForget();
        Subscribe(false);
        FreeChants();
        IopSoundDriver::Instance().Flush(IopSoundDriver::kWait);
        break;
    case Sound::kFadersChanged:
        if (m_pChannel) {
            m_pChannel->Silence();
            m_pChannel->SendLevels();
        }
        break;
    case Sound::kSuspend:
        StopAndForget();
        m_Cooldown = 0;
        break;
    case Sound::kUpdate:
        Decide();
        break;
    case Sound::kTeamsKnown: {
        XmlFile teams(kTeamsFile);
        if (!teams.RootNode()) kvoPrintf("Sound: \"%s\" cannot be read; no team has chants of its own\n", kTeamsFile);
        char home[StaticTeamData::kNameChars + 1], away[StaticTeamData::kNameChars + 1];
        TeamNameOf(gMatchData.m_HomeTeam, home, int(sizeof home));
        TeamNameOf(gMatchData.m_AwayTeam, away, int(sizeof away));
        // The ids must be known before ReadChants, which uses them to decide which groups to keep.
        ReadTeams(teams.RootNode(), home, away);
        SetNoChantGround(CrowdSound::CurrentGround());
        XmlFile file(m_File);
        ReadChants(file.RootNode());
        break;
    }
    default:
        break;
    }
}

// Handles the end of a chant. The notice must carry this module's name and the very channel it
// holds, since the list also serves other users and a late notice may concern a channel already
// given up.
void ChantModule::OnNotice(const void* notice) {
    const auto* n = static_cast<const ChannelNotice*>(notice);
    if (!n || !n->moduleName || std::strcmp(n->moduleName, m_Name) != 0 || !m_pChannel) return;
    StreamManager* streams = StreamManager::Instance();
    if (!streams || n->channel < 0 || n->channel >= StreamManager::kChannels || &streams->Channel(n->channel) != m_pChannel)
        return;
    m_pChannel = nullptr;
    m_pGroup = nullptr;
    m_Cooldown = 0;
    if (m_LastSide != 2) ApplyTrigger(Chant::kChantPlayed, m_LastSide);
}

// These four signals end the silence after a goal and mark that the next kick may be a kick-off.
void ChantModule::OnRefereeSignal(const void* event) {
    const int code = *static_cast<const std::int32_t*>(event);
    if (code == 0 || code == 2 || code == 4 || code == 6) {
        m_Halted = false;
        m_KickOff = true;
    }
}

void ChantModule::OnKick(const void* event) {
    const auto* e = static_cast<const PlayEventRecord*>(event);
    if (!e) return;
    // A kick-off fills the mood of the side taking it, which lets its fans sing at the next free
    // update. Any kick then clears the mark, so later ones do not count.
    if (e->code == 9 && m_KickOff && (e->side == 0 || e->side == 1)) m_Mood[e->side] = Chant::kMaxMood;
    m_KickOff = false;
    m_Halted = false;
}

void ChantModule::OnSideEvent(const void* event) {
    const auto* e = static_cast<const SideEvent*>(event);
    if (!e || (e->m_Team != 0 && e->m_Team != 1)) return;
    if (e->m_Kind == 3 || e->m_Kind == 4) {
        StopChant();
        ApplyTrigger(Chant::kNearMiss, e->m_Team);
    } else if (e->m_Kind == 9 || e->m_Kind == 1) {
        // Kind 9 credits the goal to the event's team, kind 1 to the other: kind 1 with team 0
        // gives b = 1, and the away goals are then passed first.
        const int b = e->m_Kind == 9 ? e->m_Team : 1 - e->m_Team;
        GoalRule(b, b == 0 ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals,
                 b == 0 ? gMatchAdmin.m_AwayGoals : gMatchAdmin.m_HomeGoals);
    }
}

void ChantModule::OnIncident(const void* event) {
    const auto* e = static_cast<const IncidentReport*>(event);
    if (!e) return;
    // An incident during a chant only cuts it short; the special for kind 2 is played only when no
    // channel is held.
    if (m_pChannel) {
        StopChant();
    } else if (e->eventKind == 2 && (e->teamIndex == 0 || e->teamIndex == 1)) {
        PlaySpecial(4, e->teamIndex);
    }
}

void ChantModule::OnPass(const void* event) {
    const auto* e = static_cast<const BallPlayedEvent*>(event);
    if (e && e->flag == 0) ApplyTrigger(Chant::kPass, e->team);
}

// Moves both moods, the acting side's by the team value and the other's by the opposition value.
// With side 1, values 5 and -3 and moods of 10, side 1 goes to 15 and side 0 to 7, before
// clamping. The delay can only raise the cooldown: with 200 left, 50 changes nothing and 300 makes
// it 300.
void ChantModule::ApplyTrigger(int trigger, int side) {
    if (trigger < 0 || trigger >= Chant::kTriggers || (side != 0 && side != 1)) return;
    const TriggerValues& t = m_Triggers[trigger];
    m_Mood[side] = std::int16_t(std::clamp(m_Mood[side] + t.team, 0, Chant::kMaxMood));
    m_Mood[1 - side] = std::int16_t(std::clamp(m_Mood[1 - side] + t.opposition, 0, Chant::kMaxMood));
    if (t.delay > m_Cooldown) m_Cooldown = std::int16_t(std::min<int>(t.delay, 32767));
}

// Picks the trigger and perhaps a special from the score after side b's goal. Singing is halted
// here, so the special waits until a signal or a kick lets Decide go on.
void ChantModule::GoalRule(int b, int goals, int otherGoals) {
    if (b != 0 && b != 1) return;
    m_PendingSpecial = -1;
    StopAndForget();
    m_Halted = true;
    m_Cooldown = 0;
    m_PendingSide = std::int16_t(b);
    const int d = goals - otherGoals;
    int trigger;
    if (d >= 4) {
        if (otherGoals == 0 && d == 4) m_PendingSpecial = 11;
        trigger = 0;
    } else if (d == 3) {
        trigger = 1;
    } else if (d == 2) {
        // Despite its name, m_Lead[s] records that side s has been two goals down. If s then comes
        // back from 0-2 to 3-2, the difference of 1 finds the mark set and special 5 is chosen.
        m_Lead[1 - b] = true;
        if (otherGoals == 0) m_PendingSpecial = 12;
        trigger = 2;
    } else if (d == 1) {
        if (m_Lead[b]) m_PendingSpecial = 5;
        trigger = 3;
    } else {
        // Level or behind after scoring: a difference of 0 gives trigger 4, -1 gives 5, -3 gives
        // 7, and -4 or worse gives 8.
        trigger = d <= -4 ? 8 : 4 - d;
    }
    ApplyTrigger(trigger, b);
}

// Runs once per update. The order is the priority: the ground's loop, the chant being played, a
// pending special, an answer to a taunt, and last a random chant from a side whose mood is full.
void ChantModule::Decide() {
    const Sound::Interface* sound = Sound::Interface::Instance();
    if (!sound || !sound->IsInMatch() || sound->IsPaused() || !ChantOutputOn() || m_Halted) return;
    if (m_Reward24 || m_Royal) {
        if (!m_pChannel) PlaySpecial(m_Reward24 ? 16 : 17, 2);
        return;
    }
    if (m_NoChant) return;
    if (m_Cooldown > kMaxCooldown) m_Cooldown = kMaxCooldown;
    if (m_Cooldown > 0) --m_Cooldown;
    if (m_pChannel && m_pGroup) {
        if (m_Cooldown == 0) {
            m_pChannel->Stop();
            // The channel stays held until its notice arrives; -1 keeps the count from standing at
            // 0, so Stop is not repeated on each update in between.
            m_Cooldown = -1;
        }
        return;
    }
    if (m_PendingSpecial >= 0) {
        const int special = m_PendingSpecial;
        m_PendingSpecial = -1;
        PlaySpecial(special, m_PendingSide);
        return;
    }
    if (m_LastSide == 0 || m_LastSide == 1) {
        auto taunting = [](int id) { return id == 300 || id == 665; };
        const int other = 1 - m_LastSide;
        if (taunting(m_TeamIds[m_LastSide]) && !taunting(m_TeamIds[other]) &&
            (m_LastSpecial == 5 || m_LastSpecial == 7 || m_LastSpecial == 10 || m_LastSpecial == 11)) {
            // The other fans answer once: PlaySpecial sets m_LastSpecial to 9 even if they have no
            // such group, and the condition no longer holds.
            PlaySpecial(9, other);
            return;
        }
    }
    // Home is tested first, so it sings when both moods are full.
    int side = m_Mood[0] >= Chant::kMaxMood ? 0 : (m_Mood[1] >= Chant::kMaxMood ? 1 : -1);
    if (side < 0) return;
    const int goals = side == 0 ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals;
    const int others = side == 0 ? gMatchAdmin.m_AwayGoals : gMatchAdmin.m_HomeGoals;
    // Fans of a side four or more goals down start no random chant.
    if (others - goals >= 4) return;
    const std::vector<int>& list = m_Lists[side];
    if (list.empty()) return;
    const int index = list[PresentationRandom::IntFastRand(std::uint32_t(list.size()))];
    Group& g = m_Groups[std::size_t(index)];
    if (!(g.maxPlay == 255 || g.plays <= g.maxPlay)) return;
    // A group that has just been sung must be drawn ten more times before it can play again; each
    // such draw uses up the update.
    if (g.rest > 0) {
        --g.rest;
        return;
    }
    if (int(PresentationRandom::IntFastRand(100)) < g.probability) PlayGroup(index, side);
}

// Starts the group's next sample on a new channel; side 2 means neither set of fans. It refuses
// while a channel is held, and a failed allocation leaves the group's counters as they were.
void ChantModule::PlayGroup(int index, int side) {
    if (m_pChannel || index < 0 || index >= int(m_Groups.size())) return;
    Group& g = m_Groups[std::size_t(index)];
    m_pGroup = &g;
    if (g.count <= 0) {
        m_pGroup = nullptr;
        return;
    }
    StreamManager* streams = StreamManager::Instance();
    StreamChannel* channel = nullptr;
    if (!streams || streams->Allocate(m_Name, &channel, false) < 0 || !channel) {
        m_pGroup = nullptr;
        return;
    }
    g.probability = std::uint8_t(std::clamp(Chant::LoweredProbability(g.probability, g.plays), 0, 255));
    if (g.plays < 255) ++g.plays;
    g.rest = 10;
    // Advances before use and wraps at the count, so in a group of three, sample 2 is followed by
    // 0.
    g.next = std::int8_t(g.next + 1 >= g.count ? 0 : g.next + 1);
    ChantSample* sample = m_Samples[std::size_t(g.first + g.next)];
    const int loops = sample->GetLoopCount();
    if (loops < 2 || side == 2) {
        // -1 sets no stopping time: the sample plays to its own end unless something else stops
        // it.
        m_Cooldown = -1;
    } else {
        // Stops a looped chant after a random number of half durations. Duration 300 with 4 loops
        // and a draw of 1 gives 300 x 0.5 x 2 = 300; a release of 12 then takes off 1 << 6 = 64,
        // leaving 236.
        int cooldown = int(sample->GetDuration() * 0.5f * float(PresentationRandom::IntFastRand(std::uint32_t(loops)) + 1));
        const int r = sample->m_Values.release;
        if (r >= 6 && r < 26) {
            const int d = 1 << (r - 6);
            if (d < cooldown) cooldown -= d;
        }
        m_Cooldown = std::int16_t(std::clamp(cooldown, -1, 32767));
    }
    if (channel->Start(sample, m_Presets[side == 2 ? 2 : side], 0, -1, false) < 0) {
        // Its pack is not loaded: the channel goes back at once.
        channel->StopAndRelease();
        m_pGroup = nullptr;
        m_Cooldown = 0;
        return;
    }
    m_pChannel = channel;
    // The crowd is asked to join in only for a side's own chant and only once the channel has
    // started.
    if (side == 0 || side == 1) Crowd::RequestChant(side, -1);
    m_LastSide = std::int16_t(side);
    if (const auto log = CrowdSound::GetObserver().chant) log(side, g.name);
}

// Plays a special for one side, or for neither when both sides have it. The number is remembered
// even if no group was found, but not when the call is refused because a chant is already playing.
void ChantModule::PlaySpecial(int special, int side) {
    if (special < 0 || special >= Chant::kSpecials || m_pChannel || m_Groups.empty()) return;
    const Special& s = m_Specials[special];
    if (side == 0 || side == 1) {
        if (s.flag[side]) PlayGroup(s.group[side], side);
    } else if (s.flag[0] && s.flag[1]) {
        PlayGroup(s.group[0], 2);
    }
    m_LastSpecial = std::int16_t(special);
}

void ChantModule::PauseForReaction() {
    if (m_PausedForReaction || !m_pChannel) return;
    m_pChannel->Pause();
    m_PausedForReaction = true;
}

// The mark is cleared even if the chant has ended or output is off, so that later pause and resume
// messages work again.
void ChantModule::ResumeAfterReaction() {
    if (!m_PausedForReaction) return;
    m_PausedForReaction = false;
    if (m_pChannel && ChantOutputOn()) m_pChannel->Resume();
}

// A team without an anthem, or with no chant id, plays nothing.
void ChantModule::PlayAnthem(int side) {
    const int special = Chant::AnthemOf(m_TeamIds[side & 1]);
    if (special >= 0) PlaySpecial(special, side & 1);
}

// Asks the channel to stop but keeps it, so no new chant can start until OnNotice has released it.
void ChantModule::StopChant() {
    if (m_pChannel) m_pChannel->Stop();
}

// A mood set to the maximum makes that side a candidate at the next Decide.
void ChantModule::SetMood(int side, int mood) {
    if (side == 0 || side == 1) m_Mood[side] = std::int16_t(std::clamp(mood, 0, Chant::kMaxMood));
}
