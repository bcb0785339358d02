/*
 * Plays the crowd's background noise for the home and away sides, choosing each side's sound from
 * a mood number. ReadConfiguration counts the samples of each category at start-up, ReadMatchData
 * loads them for a match, and each update turns the crowd's happiness, excitement and anger into a
 * mood that UpdateSide brings in by crossfade. A side's slot 0 holds the current sound and slot 2
 * the one fading out. The slots point at channels owned by StreamManager, so OnNotice has to clear
 * a slot when its channel ends or is taken. A goal overrides the mood for a while.
 */
#include "sound/WallaModule.h"

#include "foundation/EventManager.h"
#include "foundation/Clock.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "match/VibrationEventRecords.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "sound/CrowdSound.h"
#include "sound/IopSoundDriver.h"
#include "sound/SoundInterface.h"
#include "stadium/crowd/CrowdReactions.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

bool WallaPlaying() {
    const Sound::Interface* sound = Sound::Interface::Instance();
    const int mode = sound ? sound->GetOutputMode() : 2;
    return mode == 1 || mode == 2;
}

bool IsWallaElement(const XmlNode* node, const char* name) {
    return node && node->NodeName() && strcasecmp(node->NodeName(), name) == 0;
}

float WallaFaderValue(const XmlNode* faders, const char* attribute) {
    // A fader that is not found counts as 1.0, leaving the pan unchanged, and the clamp lets a
    // fader lower the pan but not raise it.
    const int index = SoundRack::Instance().FindFader(SoundXml::Attribute(faders, attribute));
    return index < 0 ? 1.0f : std::clamp(SoundRack::Instance().GetFader(index), 0.0f, 1.0f);
}

}  // namespace

WallaModule::WallaModule(const char* file) : m_File(file) {
    SetName("WALLA_MODULE");
    // These two handlers are members because the destructor needs the same ones to take them off
    // their lists again.
    StorableHandlerMaker::ConstructHandlerImpl(m_NoticeHandler, this, &WallaModule::OnNotice);
    StorableHandlerMaker::ConstructHandlerImpl(m_SideHandler, this, &WallaModule::OnSideEvent);
}

WallaModule::~WallaModule() {
    // The channels are stopped before the samples are deleted, since a StreamChannel keeps a plain
    // pointer to the sample it plays.
    StopAll(true);
    HandlerList::Remove(gEventManager.m_SideEvents, m_SideHandler);
    if (m_NoticeSubscribed) HandlerList::Remove(SoundRack::Instance().NoticeList(), m_NoticeHandler);
    FreeMatchData();
}

void WallaModule::Initialise() {
    const Sound::Interface* sound = Sound::Interface::Instance();
    // The pans are set before LoadConfiguration, which multiplies the faders into them in place.
    for (int s = 0; s < 2; ++s) m_Sides[s].pan = sound ? sound->GetPan(s) : Pan{};
    StorableHandler handler;
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &WallaModule::OnMessage);
    HandlerList::Add(SoundRack::Instance().ModuleList(), handler);
    HandlerList::Add(SoundRack::Instance().NoticeList(), m_NoticeHandler);
    m_NoticeSubscribed = true;
    HandlerList::Add(gEventManager.m_SideEvents, m_SideHandler);
    LoadConfiguration();
}

void WallaModule::LoadConfiguration() {
    XmlFile file(m_File);
    if (!file.RootNode()) kvoPrintf("Sound: \"%s\" cannot be read; the crowd is silent\n", m_File);
    ReadConfiguration(file.RootNode());
}

void WallaModule::ReadConfiguration(const XmlNode* root) {
    const XmlNode* faders = SoundXml::Child(root, "Faders");
    const float home = WallaFaderValue(faders, "Home"), away = WallaFaderValue(faders, "Away");
    // The fader is worked into the pan, so StartPart needs no fader of its own per side. Each run
    // multiplies again: with a fader of 0.5, a second reading without fresh pans would leave 0.25.
    for (int s = 0; s < 2; ++s) {
        Pan& p = m_Sides[s].pan;
        const float f = s == 0 ? home : away;
        p.left *= f;
        p.right *= f;
        p.leftStep *= f;
        p.rightStep *= f;
    }
    const XmlNode* xfader = SoundXml::Child(root, "XFader");
    m_Attack = std::clamp(SoundXml::IntAttribute(xfader, "Attack", 32), 0, 127);
    m_Release = std::clamp(SoundXml::IntAttribute(xfader, "Release", 5), 0, 127);
    // Cleared first so that values from an earlier reading do not survive in a file without a
    // DEFAULT sample. The other samples take from it what they do not set themselves.
    m_Default = WallaSample{};
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c; c = c->NextSibling())
        if (IsWallaElement(c, "Sample") && IsDefaultSample(c)) {
            m_Default.Read(c, nullptr);
            break;
        }
    m_Categories.clear();
    int first = 0;
    const XmlNode* cats = SoundXml::Child(root, "WallaCats");
    for (const XmlNode* c = cats ? cats->FirstChild() : nullptr; c; c = c->NextSibling()) {
        if (!IsWallaElement(c, "WallaCat")) continue;
        if (m_Categories.size() >= 255) break;
        Category cat;
        cat.id = std::int16_t(SoundXml::IntAttribute(c, "ID", -1));
        if (const char* name = SoundXml::Attribute(c, "Name")) std::strncpy(cat.name, name, sizeof cat.name - 1);
        int count = 0;
        const XmlNode* samples = SoundXml::Child(c, "Samples");
        for (const XmlNode* s = samples ? samples->FirstChild() : nullptr; s; s = s->NextSibling())
            if (IsWallaElement(s, "Sample")) ++count;
        // Only counted here, not loaded. Counts of 3, 2 and 4 give the categories the first
        // indices 0, 3 and 5.
        count = std::min(count, 255);
        cat.first = std::int16_t(first);
        cat.count = std::int16_t(count);
        first += count;
        m_Categories.push_back(cat);
    }
}

// Moods name a category by ID but store its index, so StartPart needs no search. With duplicate
// IDs the first one wins, and an unknown ID gives -1, which StartPart treats as silence.
int WallaModule::CategoryIndex(int id) const {
    for (std::size_t i = 0; i < m_Categories.size(); ++i)
        if (m_Categories[i].id == id) return int(i);
    return -1;
}

// The offset selects which block of "POS" numbers ReadMatchData uses. The first matching test
// decides, so a special ground of kind 2 gets 300 and not 100.
int WallaModule::GroundOffset(const SoundGround& g) {
    if (g.kind == 0 || g.kind == 1 || g.number == 19) return 500;
    if (g.special) return 300;
    if (g.kind == 2) return 100;
    if (g.reward23) return 200;
    return 0;
}

void WallaModule::FreeMatchData() {
    for (WallaSample* s : m_Samples) {
        // A handle of -1 was never given out, so there is nothing to return. The categories stay,
        // because the next ReadMatchData needs their counts.
        if (s->m_Handle != -1) FreeSampleHandle(s->m_Handle);
        delete s;
    }
    m_Samples.clear();
    for (Mood& m : m_Moods) m = Mood{};
    m_Loaded = false;
}

void WallaModule::ReadMatchData(const XmlNode* root, int offset) {
    FreeMatchData();
    const XmlNode* cats = SoundXml::Child(root, "WallaCats");
    std::size_t index = 0;
    for (const XmlNode* c = cats ? cats->FirstChild() : nullptr; c && index < m_Categories.size(); c = c->NextSibling()) {
        if (!IsWallaElement(c, "WallaCat")) continue;
        // Categories are matched by their order in the file, not by ID, so this walk has to skip
        // the same elements as ReadConfiguration does.
        Category& cat = m_Categories[index++];
        // The samples as counted at start-up: a file changed since then
        // keeps each category to what it counted.
        int read = 0;
        // Recomputed from the samples really loaded, so that first plus a number below count stays
        // inside m_Samples even when an earlier category came up short.
        cat.first = std::int16_t(m_Samples.size());
        const XmlNode* samples = SoundXml::Child(c, "Samples");
        for (const XmlNode* s = samples ? samples->FirstChild() : nullptr; s && read < cat.count; s = s->NextSibling()) {
            if (!IsWallaElement(s, "Sample")) continue;
            auto* sample = new WallaSample;
            sample->Read(s, &m_Default);
            sample->m_Attack = m_Attack;
            sample->m_Release = m_Release;
            m_Samples.push_back(sample);
            ++read;
        }
        cat.count = std::int16_t(read);
    }
    const XmlNode* moods = SoundXml::Child(root, "Moods");
    for (const XmlNode* m = moods ? moods->FirstChild() : nullptr; m; m = m->NextSibling()) {
        if (!IsWallaElement(m, "Mood")) continue;
        // With an offset of 300, "POS" 308 fills mood 8, while 108 becomes -192 and is skipped. If
        // two elements give the same mood, the later one wins.
        const int n = SoundXml::IntAttribute(m, "POS", -1) - offset;
        if (n < 0 || n >= kMoods) continue;
        m_Moods[n].category = std::int16_t(CategoryIndex(SoundXml::IntAttribute(m, "CatOne", -1)));
        m_Moods[n].volume = float(SoundXml::IntAttribute(m, "VolOne", 0)) / 100.0f;
    }
    m_Loaded = true;
}

void WallaModule::ReadTeamPitches(const XmlNode* teams, int homeId, int awayId) {
    // Passing -1 to StreamChannel::Start keeps the sample's own pitch, so only listed teams get
    // another.
    m_Sides[0].pitch = m_Sides[1].pitch = -1;
    const XmlNode* cats = SoundXml::Child(teams, "TeamCats");
    for (const XmlNode* c = cats ? cats->FirstChild() : nullptr; c; c = c->NextSibling()) {
        const char* name = SoundXml::Attribute(c, "Name");
        if (!IsWallaElement(c, "TeamCat") || !name || std::strcmp(name, "Asian") != 0) continue;
        const XmlNode* links = SoundXml::Child(c, "LinkTeams");
        for (const XmlNode* t = links ? links->FirstChild() : nullptr; t; t = t->NextSibling()) {
            if (!IsWallaElement(t, "Team")) continue;
            // A missing ID reads as -2, so it does not match a team id of -1. The two tests are
            // independent, and one team on both sides sets both pitches.
            const int id = SoundXml::IntAttribute(t, "ID", -2);
            if (id == homeId) m_Sides[0].pitch = kAsianPitch;
            if (id == awayId) m_Sides[1].pitch = kAsianPitch;
        }
        break;
    }
}

// Six steps of happiness by five of excitement give moods 0 to 29, and anger adds 30, so the
// highest is 59. For example 47, 25 and 3 give 4 + 6 * 2 + 30 = 46. Values of zero or less count
// as step 0, and anger below 1 counts as none.
int WallaModule::TargetMood(float a, float b, float c) {
    const int ia = a > 0.0f ? int(a) / 10 : 0;
    const int ib = b > 0.0f ? int(b) / 10 : 0;
    return std::min(ia, 5) + 6 * std::min(ib, 4) + (int(c) != 0 ? 30 : 0);
}

// Gives 70 to 74, above the range of TargetMood. A lead of 2 over a calm other side gives 71, a
// lead of 4 gives 72, and any lead above 1 with an angry other side gives 74. A lead of 1 or less
// gives 70, or 73 with anger.
int WallaModule::GoalMood(int margin, int otherAnger) {
    if (margin > 1) return otherAnger != 0 ? 74 : (margin > 3 ? 72 : 71);
    return otherAnger == 0 ? 70 : 73;
}

void WallaModule::StopSlot(Slot& slot, bool release) {
    if (slot.channel) {
        if (release)
            slot.channel->StopAndRelease();
        else
            slot.channel->Stop();
    }
    // Without release the slot keeps its channel while the sound fades, and OnNotice empties it
    // later. With release no notice comes, so it is emptied here.
    if (release) slot = Slot{};
}

void WallaModule::StopAll(bool release) {
    for (Side& side : m_Sides)
        for (Slot& slot : side.slots) StopSlot(slot, release);
}

// Leaves the slots alone, so a caller that wants silence calls StopAll as well. Mood 8 stands for
// happiness in the twenties, excitement in the tens and no anger; with no hold, the next update
// replaces it.
void WallaModule::ResetSides() {
    for (Side& s : m_Sides) {
        s.hold = 0;
        s.state = kStartNeeded;
        s.mood = 8;
        s.lastMood = 10;
    }
}

bool WallaModule::StartPart(int side, int part, int mood) {
    if (mood < 0 || mood >= kMoods || part != 0) return false;  // the second part of a mood is always empty
    const int ci = m_Moods[mood].category;
    if (ci < 0 || m_Categories[std::size_t(ci)].count <= 0) return false;
    StreamManager* streams = StreamManager::Instance();
    StreamChannel* channel = nullptr;
    // The module's name serves both as the policy name and as the name OnNotice compares. As the
    // channel is not kept, it is freed when the sound ends.
    if (!streams || streams->Allocate(m_Name, &channel, false) < 0 || !channel) return false;
    const Category& cat = m_Categories[std::size_t(ci)];
    int sample = 0;
    if (cat.count >= 2) {
        // Looks at the slots of both sides, including a sound still fading out, so the same sample
        // is not heard twice at once.
        auto taken = [&](int n) {
            for (const Side& s : m_Sides)
                for (const Slot& slot : s.slots)
                    if (slot.channel && slot.category == cat.id && slot.sample == n) return true;
            return false;
        };
        sample = int(PresentationRandom::IntFastRand(std::uint32_t(cat.count)));
        // The limit is needed because every sample may be in use: with two samples, eight redraws
        // are made and then a repeat is accepted.
        for (int tries = 0; tries < 4 * cat.count && taken(sample); ++tries)
            sample = int(PresentationRandom::IntFastRand(std::uint32_t(cat.count)));
    }
    Slot& slot = m_Sides[side].slots[part];
    slot.channel = channel;
    slot.category = cat.id;
    slot.sample = std::int16_t(sample);
    WallaSample* def = m_Samples[std::size_t(cat.first + sample)];
    if (def->m_Handle != -1 && channel->Start(def, m_Sides[side].pan, 0, m_Sides[side].pitch, false) >= 0) return true;
    // An unplayable sample gives its channel back at once.
    channel->StopAndRelease();
    slot = Slot{};
    return false;
}

void WallaModule::UpdateSide(int side, int m) {
    Side& s = m_Sides[side & 1];
    if (s.state == kStartNeeded || s.state == kSteady) {
        // An unchanged mood normally plays on, but now and then the draw starts another sample of
        // it. If slot 0 is empty the test fails, so a start that found no channel is tried again.
        if (m == s.lastMood && s.slots[0].channel && PresentationRandom::IntFastRand(kRestartOdds) != 1) return;
        StopSlot(s.slots[1], true);
        StopSlot(s.slots[2], true);
        // The current sound moves to slot 2 and is only told to stop, so it fades while the new
        // one rises. The move comes before StartPart, which fills slot 0 and would otherwise
        // overwrite the old channel's pointer.
        s.slots[2] = s.slots[0];
        s.slots[0] = Slot{};
        StopSlot(s.slots[2], false);
        s.mood = std::int16_t(m);
        if (StartPart(side & 1, 0, m))
            if (const auto walla = CrowdSound::GetObserver().walla) walla(side & 1, m);
        s.state = kChanging;
        return;
    }
    // No further change begins until OnNotice has emptied the outgoing slots. A mood that changes
    // meanwhile waits for a later update.
    if (s.slots[2].channel || s.slots[1].channel) return;
    if (m == s.mood) StartPart(side & 1, 1, m);
    s.state = kSteady;
    s.lastMood = s.mood;
}

void WallaModule::UpdateSides() {
    for (int side = 0; side < 2; ++side) {
        Side& s = m_Sides[side];
        int m = s.mood;
        // During a hold the stored mood, set by a goal, is kept and the crowd's values are not
        // read. The hold counts updates, so it stands still while the match is paused.
        if (s.hold > 0) {
            --s.hold;
        } else if (const CrowdReactions* crowd = gCrowdReactions) {
            m = TargetMood(crowd->GetHappiness(side), crowd->GetExcitement(side), crowd->GetAnger(side));
        } else {
            m = TargetMood(0.0f, 0.0f, 0.0f);
        }
        UpdateSide(side, m);
    }
}

void WallaModule::OnMessage(const void* message) {
    const int code = *static_cast<const std::int32_t*>(message);
    const Sound::Interface* sound = Sound::Interface::Instance();
    // While the interface is busy every message is dropped, not put off.
    if (sound && sound->IsBusy()) return;
    const bool inMatch = sound && sound->IsInMatch();
    switch (code) {
    case Sound::kPause:
    case Sound::kResume:
        if (!WallaPlaying()) break;
        for (Side& s : m_Sides)
            for (Slot& slot : s.slots)
                if (slot.channel) code == Sound::kPause ? slot.channel->Pause() : slot.channel->Resume();
        break;
    case Sound::kMatchSoundsReady: {
        XmlFile file(m_File);
        ReadMatchData(file.RootNode(), GroundOffset(CrowdSound::CurrentGround()));
        XmlFile teams(kTeamsFile);
        ReadTeamPitches(teams.RootNode(), gMatchData.m_HomeTeam.m_TeamId, gMatchData.m_AwayTeam.m_TeamId);
        break;
    }
    case Sound::kStartOfMatch:
        if (gCrowdReactions) gCrowdReactions->Subscribe();
        [[fallthrough]];
    case Sound::kRestore:
        // These conditions apply to a restore only; the start of a match falls through and always
        // resets. Nothing is started here: the next update finds kStartNeeded and does it.
        if (code == Sound::kRestore && !(WallaPlaying() && inMatch && m_Loaded)) break;
        if (!m_NoticeSubscribed) {
            HandlerList::Add(SoundRack::Instance().NoticeList(), m_NoticeHandler);
            m_NoticeSubscribed = true;
        }
        ResetSides();
        break;
    case Sound::kEndOfMatch:
        if (gCrowdReactions) gCrowdReactions->Reset();
        if (WallaPlaying()) {
            StopAll(true);
            ResetSides();
        }
        break;
    case Sound::kLeavingMatch:
        // The channels have to stop before FreeMatchData deletes the samples they point to; the
        // flush then waits for the driver.
        StopAll(true);
        if (gCrowdReactions) gCrowdReactions->Unsubscribe();
        FreeMatchData();
        IopSoundDriver::Instance().Flush(IopSoundDriver::kWait);
        break;
    case Sound::kFadersChanged:
        for (Side& s : m_Sides)
            for (Slot& slot : s.slots)
                if (slot.channel) {
                    slot.channel->Silence();
                    slot.channel->SendLevels();
                }
        break;
    case Sound::kSuspend:
        StopAll(true);
        break;
    case Sound::kUpdate:
        // The test of inMatch comes first because it is false without an interface, so sound is
        // not null in the next one.
        if (inMatch && !sound->IsPaused() && WallaPlaying() && m_Loaded) UpdateSides();
        break;
    default:
        break;
    }
}

void WallaModule::OnNotice(const void* notice) {
    const auto* n = static_cast<const ChannelNotice*>(notice);
    if (!n || !n->moduleName || std::strcmp(n->moduleName, m_Name) != 0) return;
    StreamManager* streams = StreamManager::Instance();
    if (!streams || n->channel < 0 || n->channel >= StreamManager::kChannels) return;
    const StreamChannel* channel = &streams->Channel(n->channel);
    for (Side& s : m_Sides)
        for (int i = 0; i < 3; ++i)
            if (s.slots[i].channel == channel) {
                // The channel may already be meant for another module, so the slot is emptied
                // without any call on it. Emptying slot 2 lets UpdateSide finish a change; losing
                // slot 0 asks for a new start.
                s.slots[i] = Slot{};
                if (i == 0) s.state = kStartNeeded;
            }
}

void WallaModule::OnSideEvent(const void* event) {
    const auto* e = static_cast<const SideEvent*>(event);
    if (!e || e->m_Kind != 9 || (e->m_Team != 0 && e->m_Team != 1)) return;
    const int s = e->m_Team;
    Side& side = m_Sides[s];
    // The old sound is cut at once, with no fade, and kStartNeeded with an empty slot makes the
    // next update start the goal mood.
    StopSlot(side.slots[0], true);
    side.state = kStartNeeded;
    const int goals = s == 0 ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals;
    const int others = s == 0 ? gMatchAdmin.m_AwayGoals : gMatchAdmin.m_HomeGoals;
    // The anger is that of the other side. A home goal that makes it 2-0 with calm away fans gives
    // mood 71.
    const int anger = gCrowdReactions ? int(gCrowdReactions->GetAnger(1 - s)) : 0;
    side.mood = std::int16_t(GoalMood(goals - others, anger));
    // Seven seconds at one update per frame, after which the crowd's own values decide again.
    side.hold = std::int16_t(7 * FramesPerSecond);
}
