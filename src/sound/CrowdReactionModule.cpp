/*
 * Turns a side and a reaction number into a crowd sound. At the start of a match LoadMatch picks a
 * venue set and a reward set from the ground, finds a category name for each reaction and fills
 * its entry, either as resident effects played on a voice or as samples streamed on a channel.
 * TriggerCrowdReaction hands the call to the network sender, if one is set, and then to Play,
 * which reads the entry. A side holds at most one stream channel; OnNotice clears it, and until
 * then lesser reactions of that side are dropped. Circus goals also pause and resume the chant
 * module.
 */
#include "sound/CrowdReactionModule.h"

#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "match/AiClassRegistry.h"
#include "match/MatchQuery.h"
#include "platform/kernel/Kernel.h"
#include "sound/ChantModule.h"
#include "sound/CrowdSound.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The index is the reaction number, so the order must stay: IsGoalReaction, kSmallSet and the
// loops in MakeTables address the rows by number.
constexpr const char* kGenericNames[CrowdReaction::kReactions] = {
    "OLE", "SMALLCHEER", "GOALSCORED1", "GOALSCORED2", "GOALSCORED3", "OOH", "LIGHTAPPEAL", "SHORTGROAN",
    "SHORTGASPS", "YEAHOOH", "SHORTEXCITE", "BADDECISION", "CHEERDECISION", "LIGHTAPPLAUSE", "FAIRDECISION",
    "PENALTYGIVEN", "LIGHTWHISTLES", "PUTOFFPENALTY", "SLOWCLAP", "UNHAPPYENDGAME", "GOALKICK", "TunnelBoots",
    "RED_CARD", "YELLOW_CARD", "FOUL_GIVEN", "REDCARD_SPOT",
};
// The reactions the jungle ground and the farm have of their own.
constexpr int kSmallSet[] = {2, 3, 4, 11, 6, 16, 5, 10, 8, 7, 1, 9};

constexpr int kReactionNameBytes = 32;
constexpr int kVenueSets = 5, kRewardSets = 4;

// An empty string marks a reaction for which a set has no category; CategoryName tests the first
// character and moves on to the next table. Reward row 0 stays empty, as set 0 means no reward.
struct ReactionTables {
    char venue[kVenueSets][CrowdReaction::kReactions][kReactionNameBytes] = {};
    char reward[kRewardSets][CrowdReaction::kReactions][kReactionNameBytes] = {};
};

bool IsGoalReaction(int r) { return r >= 2 && r <= 4; }

// The three goal numbers share one category in a prefixed set: with "MUN_", reactions 2, 3 and 4
// give MUN_GOALSCORED, while 5 gives MUN_OOH.
void FillPrefixed(char (&row)[CrowdReaction::kReactions][kReactionNameBytes], const char* prefix, int r) {
    std::snprintf(row[r], kReactionNameBytes, "%s%s", prefix, IsGoalReaction(r) ? "GOALSCORED" : kGenericNames[r]);
}

// The generic set names all 26 reactions and the others leave gaps for CategoryName to deal with:
// municipal has rows 0 to 24, school 0 to 21, jungle and farm the twelve of kSmallSet, and royal,
// circus and toilet just the three goals.
ReactionTables MakeTables() {
    ReactionTables t;
    for (int r = 0; r < CrowdReaction::kReactions; ++r) std::snprintf(t.venue[0][r], kReactionNameBytes, "%s", kGenericNames[r]);
    for (int r = 0; r <= 20; ++r) {
        FillPrefixed(t.venue[1], "MUN_", r);
        FillPrefixed(t.venue[2], "SCH_", r);
    }
    std::snprintf(t.venue[1][21], kReactionNameBytes, "MUN_TUNNEL");
    std::snprintf(t.venue[2][21], kReactionNameBytes, "SCH_TUNNEL");
    // Both cards and the given foul share one category here.
    for (int r = 22; r <= 24; ++r) std::snprintf(t.venue[1][r], kReactionNameBytes, "MUN_BADDECISION");
    for (int r : kSmallSet) {
        FillPrefixed(t.venue[3], "JUN_", r);
        FillPrefixed(t.reward[1], "FRM_", r);
    }
    for (int r = 2; r <= 4; ++r) {
        std::snprintf(t.venue[4][r], kReactionNameBytes, "WIN_GoalScored");
        std::snprintf(t.reward[2][r], kReactionNameBytes, "CIR_GoalScored");
        std::snprintf(t.reward[3][r], kReactionNameBytes, "TOI_GoalScored");
    }
    return t;
}

// Built on the first call and kept until the program ends, which is why an entry may hold a bare
// pointer to a name in it.
const ReactionTables& ReactionNameTables() {
    static const ReactionTables tables = MakeTables();
    return tables;
}

// Without a sound interface the answer is 2, so Play, which refuses streamed reactions in mode 0,
// carries on.
int ReactionOutputMode() {
    const Sound::Interface* sound = Sound::Interface::Instance();
    return sound ? sound->GetOutputMode() : 2;
}

// Element names match in any case, but the Name attribute must match exactly, so the spelling in
// the name tables has to follow the configuration file.
const XmlNode* FindReactionCategory(const XmlNode* root, const char* name) {
    const XmlNode* categories = SoundXml::Child(root, "Categories");
    for (const XmlNode* c = categories ? categories->FirstChild() : nullptr; c; c = c->NextSibling()) {
        if (!c->NodeName() || strcasecmp(c->NodeName(), "Category") != 0) continue;
        const char* n = SoundXml::Attribute(c, "Name");
        if (n && std::strcmp(n, name) == 0) return c;
    }
    return nullptr;
}

// The factor is held to 0-1: a fader can lower a preset but not raise it.
void ScaleReactionPan(Pan& pan, float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    pan.left *= f;
    pan.right *= f;
    pan.leftStep *= f;
    pan.rightStep *= f;
}

}  // namespace

namespace CrowdReaction {

// The order of the tests matters: a jungle ground stays jungle even with number 19, and number 19
// wins over the special flag. A default SoundGround, with kind 4 and number 0, comes out generic.
int VenueSetOf(const SoundGround& g) {
    if (g.kind == 2) return kJungle;
    if (g.number == 19) return kRoyal;
    if (g.special || g.kind == 1) return kMunicipal;
    if (g.kind != 0) return kGeneric;
    return kSchool;
}

int RewardSetOf(const SoundGround& g) {
    if (g.reward23) return kFarm;
    if (g.reward24) return kCircus;
    if (g.reward25) return kToilet;
    return kNoReward;
}

// The reward set is asked first, then the venue set. With the circus at a generic ground, reaction
// 3 gives CIR_GoalScored, but reaction 5 has no circus name and gives OOH. At the jungle ground
// reaction 0 has no name at all, so the result is null.
const char* CategoryName(int reaction, int venueSet, int rewardSet) {
    if (reaction < 0 || reaction >= kReactions) return nullptr;
    const ReactionTables& t = ReactionNameTables();
    if (rewardSet > 0 && rewardSet < kRewardSets && t.reward[rewardSet][reaction][0]) return t.reward[rewardSet][reaction];
    if (venueSet < 0 || venueSet >= kVenueSets) return nullptr;
    if (t.venue[venueSet][reaction][0]) return t.venue[venueSet][reaction];
    // The royal park falls back to the municipal grounds' reactions.
    if (venueSet == kRoyal && t.venue[kMunicipal][reaction][0]) return t.venue[kMunicipal][reaction];
    return nullptr;
}

}  // namespace CrowdReaction

// The presets are copied from the sound interface here and not fetched again, so the interface has
// to exist before the module is built; otherwise the default Pan values are used.
CrowdReactionModule::CrowdReactionModule(const char* file) : m_File(file) {
    SetName("CROWDREACTION_MODULE");
    const Sound::Interface* sound = Sound::Interface::Instance();
    for (int i = 0; i < 3; ++i) m_BuiltPresets[i] = m_Presets[i] = sound ? sound->GetPan(i) : Pan{};
}

// The channels stop before Release frees the samples they may be reading.
CrowdReactionModule::~CrowdReactionModule() {
    for (StreamChannel* c : m_Channels)
        if (c) c->StopAndRelease();
    Release();
}

void CrowdReactionModule::Initialise() {
    StorableHandler handler;
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &CrowdReactionModule::OnMessage);
    HandlerList::Add(SoundRack::Instance().ModuleList(), handler);
    StorableHandlerMaker::ConstructHandlerImpl(handler, this, &CrowdReactionModule::OnNotice);
    HandlerList::Add(SoundRack::Instance().NoticeList(), handler);
}

void CrowdReactionModule::LoadConfiguration() {
    XmlFile file(m_File);
    LoadMatch(file.RootNode(), CrowdSound::CurrentGround());
}

// Streamed samples give back their handles before the arrays go; -1 means there is no handle to
// return. The reset to a fresh Entry sets the kind to kNone, so Play ignores the reaction and a
// second call finds nothing to free.
void CrowdReactionModule::FreeEntry(Entry& e) {
    if (e.samples) {
        for (int i = 0; i < e.list.m_Count; ++i)
            if (e.samples[i].m_Handle != -1) FreeSampleHandle(e.samples[i].m_Handle);
    }
    delete[] e.samples;
    delete[] e.pointers;
    delete e.effects;
    e = Entry{};
}

void CrowdReactionModule::Release() {
    for (Entry& e : m_Entries) FreeEntry(e);
    delete m_Default;
    m_Default = nullptr;
}

void CrowdReactionModule::LoadMatch(const XmlNode* root, const SoundGround& ground) {
    m_RewardSet = CrowdReaction::RewardSetOf(ground);
    m_VenueSet = CrowdReaction::VenueSetOf(ground);
    // Each match scales the presets as the module was built, so that the
    // scaling does not build up from match to match.
    const XmlNode* faders = SoundXml::Child(root, "Faders");
    // A negative index means the fader was not found, and that side's preset then keeps its built
    // level. Preset 2 is restored but not scaled.
    m_HomeFader = SoundRack::Instance().FindFader(SoundXml::Attribute(faders, "Home"));
    m_AwayFader = SoundRack::Instance().FindFader(SoundXml::Attribute(faders, "Away"));
    for (int i = 0; i < 3; ++i) m_Presets[i] = m_BuiltPresets[i];
    if (m_HomeFader >= 0) ScaleReactionPan(m_Presets[0], SoundRack::Instance().GetFader(m_HomeFader));
    if (m_AwayFader >= 0) ScaleReactionPan(m_Presets[1], SoundRack::Instance().GetFader(m_AwayFader));
    delete m_Default;
    // Must be read before the categories, because each sample below is read with it as its
    // default. If the file has no default sample, the object stays as constructed.
    m_Default = new CrowdSample;
    for (const XmlNode* c = root ? root->FirstChild() : nullptr; c; c = c->NextSibling())
        if (c->NodeName() && strcasecmp(c->NodeName(), "Sample") == 0 && IsDefaultSample(c)) {
            m_Default->Read(c, nullptr);
            break;
        }
    const SamplePackManager* packs = SamplePackManager::Instance();
    for (int r = 0; r < CrowdReaction::kReactions; ++r) {
        const char* name = CrowdReaction::CategoryName(r, m_VenueSet, m_RewardSet);
        const XmlNode* category = name ? FindReactionCategory(root, name) : nullptr;
        if (!category) continue;
        int count = 0;
        // One sample whose pack is not found makes the whole category unusable, and the reaction
        // is skipped below.
        bool known = true, resident = false;
        for (const XmlNode* s = category->FirstChild(); s; s = s->NextSibling()) {
            if (!s->NodeName() || strcasecmp(s->NodeName(), "Sample") != 0) continue;
            const SamplePack* pack = packs ? packs->FindPack(SoundXml::IntAttribute(s, "MiniPak", -1)) : nullptr;
            if (!pack) known = false;
            else resident = pack->resident != 0;  // the last sample decides
            ++count;
        }
        if (!known || count == 0) continue;
        // At most 255 samples are streamed from one category; the reading loop below stops at the
        // same count.
        count = std::min(count, 255);
        Entry& e = m_Entries[r];
        FreeEntry(e);
        e.category = name;
        if (resident) {
            e.kind = kResident;
            e.effects = new EffectSampleList;
            e.effects->Read(category, m_Default);
            continue;
        }
        e.kind = kStreamed;
        e.samples = new CrowdSample[std::size_t(count)];
        e.pointers = new SoundSample*[std::size_t(count)];
        int n = 0;
        // Uses the same element test as the counting loop, so n cannot pass the size of the two
        // arrays.
        for (const XmlNode* s = category->FirstChild(); s && n < count; s = s->NextSibling()) {
            if (!s->NodeName() || strcasecmp(s->NodeName(), "Sample") != 0) continue;
            e.samples[n].Read(s, m_Default);
            // SampleList works on SoundSample pointers, so the CrowdSample array needs this second
            // array. It points into samples, and both must live and die together.
            e.pointers[n] = &e.samples[n];
            ++n;
        }
        e.list = SampleList(e.pointers, n);
    }
}

// The range check here protects the table index in Play. The sender is called before Play decides
// anything, so a reaction that is dropped locally, for example because the channel is taken, is
// still sent.
void CrowdReactionModule::TriggerCrowdReaction(int side, int reaction) {
    if (reaction < 0 || reaction >= CrowdReaction::kReactions) return;
    if (const CrowdSound::ReactionSender send = CrowdSound::GetReactionSender()) send(side, reaction);
    Play(side, reaction);
}

// Side 2 is split into one call for each half, and each half is accepted or dropped by itself. The
// play count and the log are reached only when a sound was handed to a voice or a channel started.
void CrowdReactionModule::Play(int side, int reaction) {
    if (side == 2) {
        // Both halves of the ground react.
        Play(0, reaction);
        Play(1, reaction);
        return;
    }
    if (side != 0 && side != 1) return;
    Entry& e = m_Entries[reaction];
    if (e.kind == kNone) return;
    const Sound::Interface* sound = Sound::Interface::Instance();
    // No new reaction starts during the automatic replay of a match.
    if (sound && sound->IsInMatch() && MatchQuery::GetGameStateId() == AiClassId::GSAUTOREPLAY) return;
    if (e.kind == kResident) {
        if (!e.effects || e.effects->GetCount() == 0) return;
        // Steps before playing, so from the initial 0 the first reaction uses rotation 1, then 2,
        // then 0.
        m_Rotation[side] = (m_Rotation[side] + 1) % 3;
        PlayOnVoice(*e.effects, ResidentVoice(side, m_Rotation[side]), m_Presets[side], 0);
    } else {
        if (ReactionOutputMode() == 0) return;
        // A goal's roar takes the side's channel from a lesser reaction; any
        // other reaction waits for the one playing.
        if (m_Channels[side] && IsGoalReaction(reaction) && !IsGoalReaction(m_Playing[side])) {
            m_Channels[side]->StopAndRelease();
            m_Channels[side] = nullptr;
        }
        if (m_Channels[side]) return;
        SoundSample* sample = e.list.m_Count ? e.list.Pick() : nullptr;
        if (!sample || sample->m_Handle == -1) return;
        StreamManager* streams = StreamManager::Instance();
        StreamChannel* channel = nullptr;
        // The module's name goes with the request, and OnNotice compares the name in a channel
        // notice with it.
        if (!streams || streams->Allocate(m_Name, &channel, false) < 0 || !channel) return;
        Pan pan = m_Presets[side];
        if (m_RewardSet == CrowdReaction::kCircus && IsGoalReaction(reaction)) {
            if (ChantModule* chants = GetChantModule()) chants->PauseForReaction();
            pan = Pan{1.0f, 1.0f, 1.0f, 1.0f};
        }
        if (channel->Start(sample, pan, 0, -1, false) < 0) {
            channel->StopAndRelease();
            return;
        }
        // Remembered for as long as the channel is held: the next call uses it to tell whether a
        // goal may take over, and OnNotice to tell whether the chants must resume.
        m_Playing[side] = reaction;
        m_Channels[side] = channel;
    }
    ++m_Played;
    if (const auto log = CrowdSound::GetObserver().reaction) log(side, reaction, e.category);
}

// The message starts with a 32-bit code. Nothing is acted on while the sample packs are busy.
void CrowdReactionModule::OnMessage(const void* message) {
    const int code = *static_cast<const std::int32_t*>(message);
    if (SamplePackManager::IsBusy()) return;
    const Sound::Interface* sound = Sound::Interface::Instance();
    switch (code) {
    case Sound::kPause:
        for (StreamChannel* c : m_Channels)
            if (c) c->Pause();
        break;
    case Sound::kResume:
        for (StreamChannel* c : m_Channels)
            if (c) c->Resume();
        break;
    case Sound::kStartOfMatch:
        LoadConfiguration();
        break;
    case Sound::kEndOfMatch:
        // The pointers are kept here; a channel notice or leaving the match clears them.
        for (StreamChannel* c : m_Channels)
            if (c) c->Stop();
        break;
    case Sound::kLeavingMatch:
        Release();
        [[fallthrough]];
    case Sound::kSuspend:
        // The in-match test applies to a suspend alone; leaving the match drops the channels
        // whatever the interface says.
        if (code == Sound::kSuspend && !(sound && sound->IsInMatch())) break;
        for (StreamChannel*& c : m_Channels) {
            if (c) c->StopAndRelease();
            c = nullptr;
        }
        break;
    case Sound::kFadersChanged:
        if (!(sound && sound->IsInMatch())) break;
        for (StreamChannel* c : m_Channels)
            if (c) {
                c->Silence();
                c->SendLevels();
            }
        break;
    default:
        break;
    }
}

// Notices go to every listener on the list, so the module's name and then the channel's address
// decide whether this one concerns a side here.
void CrowdReactionModule::OnNotice(const void* notice) {
    const auto* n = static_cast<const ChannelNotice*>(notice);
    if (!n || !n->moduleName || std::strcmp(n->moduleName, m_Name) != 0) return;
    StreamManager* streams = StreamManager::Instance();
    if (!streams || n->channel < 0 || n->channel >= StreamManager::kChannels) return;
    for (int side = 0; side < 2; ++side) {
        if (m_Channels[side] != &streams->Channel(n->channel)) continue;
        m_Channels[side] = nullptr;
        // The counterpart of PauseForReaction in Play, under the same condition. m_Playing still
        // holds the reaction that had the channel.
        if (m_RewardSet == CrowdReaction::kCircus && IsGoalReaction(m_Playing[side]))
            if (ChantModule* chants = GetChantModule()) chants->ResumeAfterReaction();
    }
}
