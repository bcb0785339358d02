/*
 * Hands the driver's stream voices out as channels and turns sample volume, fader and pan into
 * voice levels. A module calls Allocate under its policy name and then Start on the channel it
 * gets. OnMessage later reads the driver's voice states, puts a finished channel back to held or
 * free, and tells the owner of a freed one through a rack notice. The manager and its channels
 * share the policies' inUse counts, raised by Allocate and lowered by Release. Create has to come
 * first, because it reads the policies and sets up the driver.
 */
#include "sound/StreamManager.h"

#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "platform/kernel/Kernel.h"
#include "sound/IopSoundDriver.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"
#include "sound/SoundRack.h"
#include "sound/SoundSample.h"

#include <cstring>
#include <strings.h>

namespace {
StreamManager* s_pManager = nullptr;
// Set by the first refusal, whatever the name, so a module that asks again and again does not fill
// the log.
bool s_SaidNoPolicy = false;

IopSoundDriver& StreamDriver() { return IopSoundDriver::Instance(); }
// A level from the disc's values (a fader is stored as read): kept to what
// the driver takes, 0 to 32,767.
int Level(float value) {
    // The negated test also sends NaN to 0. The upper bound is checked before the cast because
    // converting a float too large for an int is undefined.
    if (!(value > 0.0f)) return 0;
    return value >= 32767.0f ? 32767 : int(value);
}

// Mode 0 keeps PlayOnVoice from playing and mode 1 makes Levels average the two sides. Without an
// interface the answer is 2, which does neither.
int OutputMode() {
    const Sound::Interface* sound = Sound::Interface::Instance();
    return sound ? sound->GetOutputMode() : 2;
}
}  // namespace

StreamManager* StreamManager::Create(const char* policyFile) {
    if (s_pManager) return s_pManager;
    s_pManager = new StreamManager;
    {
        // The block closes the file before the driver is set up; the policies hold copies of the
        // names. An unreadable file still yields a manager, but one without policies, so Allocate
        // refuses each request.
        XmlFile file(policyFile);
        if (!file.RootNode()) kvoPrintf("StreamManager: \"%s\" cannot be read; no stream channels are given out\n", policyFile);
        s_pManager->ReadPolicies(file.RootNode());
    }
    s_pManager->SetUpDriver();
    SoundRack& rack = SoundRack::Instance();
    StorableHandler handler;
    StorableHandlerMaker::ConstructHandlerImpl(handler, s_pManager, &StreamManager::OnMessage);
    HandlerList::Add(rack.ModuleList(), handler);
    return s_pManager;
}

StreamManager* StreamManager::Instance() { return s_pManager; }

void StreamManager::SetUpDriver() {
    SoundRack& rack = SoundRack::Instance();
    IopSoundDriver& driver = StreamDriver();
    driver.SetStreamVoiceCount(kChannels);
    driver.SetStreamTransfer(0, 1024, 200);
    rack.PostMessage(10);
    driver.Flush(IopSoundDriver::kWait);
    // The buffers lie end to end: channel 0 at 20496, channel 8 at 20496 + 8 * 55040 = 460816,
    // ending at 515856. That end is kSampleArea, so a change to the buffer size, base or channel
    // count has to move the sample area too.
    for (int i = 0; i < kChannels; ++i) driver.PlaceStreamBuffer(i, kBufferBase + std::uint32_t(i) * kBufferSize, kBufferSize);
    driver.Flush(IopSoundDriver::kWait);
    m_OpenChannels = kChannels;
    rack.PostMessage(11);
    driver.SetSampleArea(kSampleArea);
    driver.Flush(IopSoundDriver::kWait);
    // The counts are cleared together with the channels, which lose their policies here without
    // going through Release. No notice is posted, so a module that still holds a channel pointer
    // has to drop it by itself.
    for (StreamPolicy& p : m_Policies) p.inUse = 0;
    for (int i = 0; i < kChannels; ++i) {
        m_Channels[i] = StreamChannel{};
        m_Channels[i].m_Voice = std::uint8_t(i);
    }
}

void StreamManager::DestroyForTest() {
    delete s_pManager;
    s_pManager = nullptr;
}

void StreamManager::ReadPolicies(const XmlNode* root) {
    m_PolicyCount = 0;
    if (!root) return;
    for (const XmlNode* c = root->FirstChild(); c; c = c->NextSibling()) {
        if (!c->NodeName() || strcasecmp(c->NodeName(), "MODULE") != 0) continue;
        if (m_PolicyCount >= kMaxPolicies) {
            kvoPrintf("StreamManager: more than %d stream policies; the rest are ignored\n", kMaxPolicies);
            break;
        }
        StreamPolicy& p = m_Policies[m_PolicyCount++];
        // An element without "Policy" keeps a quota of 0 and so never gets a channel; one without
        // "Priority" keeps 0, which no request can displace.
        p = StreamPolicy{};
        const XmlNode* name = c->GetAttribute("Name");
        // Copies at most 31 characters; the last byte stays zero and ends the text. Allocate
        // compares whole names, so a longer name would not be found.
        if (name && name->AttributeValue()) std::strncpy(p.name, name->AttributeValue(), sizeof p.name - 1);
        if (const XmlNode* a = c->GetAttribute("Policy")) p.policy = std::uint8_t(a->AttributeIntValue());
        if (const XmlNode* a = c->GetAttribute("Priority")) p.priority = std::uint8_t(a->AttributeIntValue());
    }
}

int StreamManager::Allocate(const char* name, StreamChannel** out, bool keep) {
    StreamPolicy* policy = nullptr;
    for (int i = 0; i < m_PolicyCount && name; ++i)
        if (std::strcmp(m_Policies[i].name, name) == 0) {
            policy = &m_Policies[i];
            break;
        }
    if (!policy) {
        if (!s_SaidNoPolicy) {
            kvoPrintf("StreamManager: no stream policy for \"%s\"; no channel\n", name ? name : "");
            s_SaidNoPolicy = true;
        }
        return -1;
    }
    // The quota is checked before any search, so a module at its limit cannot push another one
    // out.
    if (policy->inUse >= policy->policy) return -1;
    // Channels past the open count are neither given out nor taken over, but a sound already on
    // one plays on.
    const int open = m_OpenChannels < kChannels ? m_OpenChannels : kChannels;
    int chosen = -1;
    for (int i = 0; i < open; ++i)
        if (m_Channels[i].m_State == StreamChannel::kFree) {
            chosen = i;
            break;
        }
    if (chosen < 0) {
        // Starting from the requester's own priority means only a strictly larger value loses its
        // channel, so a module never displaces itself. With a request of 3 and channels at 3, 5
        // and 5, the first 5 is chosen; the second is not larger.
        int worst = policy->priority;
        for (int i = 0; i < open; ++i) {
            const StreamChannel& c = m_Channels[i];
            if (c.m_State == StreamChannel::kTransferring || !c.m_pPolicy) continue;
            if (c.m_pPolicy->priority > worst) {
                worst = c.m_pPolicy->priority;
                chosen = i;
            }
        }
        if (chosen < 0) return -1;
        StreamChannel& victim = m_Channels[chosen];
        victim.Stop();
        // The notice goes out while the channel still has its old policy, since Release clears the
        // pointer that supplies the name.
        SoundRack::Instance().PostNotice(chosen, victim.m_pPolicy->name);
        Release(chosen);
    }
    StreamChannel& c = m_Channels[chosen];
    c.m_pPolicy = policy;
    ++policy->inUse;
    c.m_State = StreamChannel::kHeld;
    c.m_Keep = keep ? 1 : 0;
    if (out) *out = &c;
    return chosen;
}

// Changes the bookkeeping only; the voice gets no command, so a caller that wants silence stops it
// first. Releasing a free channel lowers no count, because its policy is already null.
void StreamManager::Release(int channel) {
    if (channel < 0 || channel >= kChannels) return;
    StreamChannel& c = m_Channels[channel];
    if (c.m_pPolicy && c.m_pPolicy->inUse) --c.m_pPolicy->inUse;
    c.m_State = StreamChannel::kFree;
    c.m_pPolicy = nullptr;
}

bool StreamManager::AllIdle() const {
    for (const StreamChannel& c : m_Channels)
        if (c.m_State != StreamChannel::kFree) return false;
    return true;
}

bool StreamManager::AreStreamsSuspended() const {
    // Only a playing resident sample makes the answer false. A pack sound is recognised by
    // m_FromPack, because the driver's stream flag is not yet set in the first frame after Start.
    for (const StreamChannel& c : m_Channels)
        if (c.m_State == StreamChannel::kPlaying && !c.m_FromPack && !StreamDriver().GetVoice(c.m_Voice).streamFlag)
            return false;
    return true;
}

void StreamManager::OnMessage(const void* message) {
    const int code = *static_cast<const std::int32_t*>(message);
    if (code == 9) {
        for (StreamChannel& c : m_Channels) c.Relevel();
        return;
    }
    if (code != 12) return;
    for (int i = 0; i < kChannels; ++i) {
        StreamChannel& c = m_Channels[i];
        const int voice = StreamDriver().GetVoice(c.m_Voice).state;
        // Taken before Release clears the policy. The name itself lives in the manager's policy
        // table, so the pointer stays valid for the notice.
        const char* owner = c.m_pPolicy ? c.m_pPolicy->name : "";
        if (c.m_State == StreamChannel::kTransferring && voice == IopSoundDriver::kFree) {
            Release(i);
            SoundRack::Instance().PostNotice(c.m_Voice, owner);
        } else if ((c.m_State == StreamChannel::kPlaying || c.m_State == StreamChannel::kStopping) &&
                   (voice == IopSoundDriver::kFree || voice == IopSoundDriver::kStopQueued)) {
            // A kept channel goes back to held, with its policy and count, ready for another
            // Start. Others are freed and their owner is told.
            if (c.m_Keep) {
                c.m_State = StreamChannel::kHeld;
            } else {
                Release(i);
                SoundRack::Instance().PostNotice(i, owner);
            }
        }
    }
}

// ----------------------------------------------------------- StreamChannel

void StreamChannel::Levels(int& left, int& right) const {
    // For example, volume 14000 with a fader of 0.5 gives 7000; a pan of 1.0 and 0.5 makes that
    // 7000 and 3500, and output mode 1 sends 5250 to both sides.
    const int volume = m_pSample ? m_pSample->GetVolume() : 0;
    const int v = Level(float(volume) * SoundRack::Instance().GetFader(m_Fader));
    left = Level(m_Pan.left * float(v));
    right = Level(m_Pan.right * float(v));
    if (OutputMode() == 1) left = right = (left + right) / 2;
}

bool StreamChannel::StreamFlag() const { return StreamDriver().GetVoice(m_Voice).streamFlag != 0; }

int StreamChannel::Start(SoundSample* sample, const Pan& pan, int fader, int pitch, bool resident) {
    if (!sample || sample->m_Handle == -1) return -1;
    IopSoundDriver& driver = StreamDriver();
    // A held channel has nothing sounding. In any other state the voice may still be busy, so it
    // is released before the new sound is set.
    if (m_State != kHeld) driver.ReleaseVoice(m_Voice);
    m_Pan = pan;
    m_pSample = sample;
    m_Fader = std::uint8_t(fader);
    int left, right;
    Levels(left, right);
    // A pitch of -1 asks for the sample's own pitch.
    if (pitch == -1) pitch = sample->GetPitch();
    int source, mode;
    m_FromPack = !resident;
    if (resident) {
        source = sample->m_Handle;
        mode = 1;
    } else {
        const SamplePackManager* packs = SamplePackManager::Instance();
        const SamplePack* pack = packs ? packs->FindPack(sample->m_Pack) : nullptr;
        if (!pack || pack->handle < 0) return -1;
        // The slice is named before Start, which receives only the pack's handle and not the
        // sample's place in it. The return of -1 above leaves the state unchanged, so the caller
        // still has to give the channel back.
        driver.NamePackSlice(pack->handle, sample->m_Offset, sample->m_Size);
        source = pack->handle;
        mode = sample->IsLooped() ? 0 : 1;
    }
    const int voice =
        driver.Start(source, m_Voice, m_Voice, left, right, pitch, mode, sample->GetAttack(), sample->GetRelease());
    m_State = kPlaying;
    return voice;
}

void StreamChannel::StartPackTransfer(int packHandle) {
    // This state keeps Allocate from taking the channel and makes Stop ignore it; OnMessage frees
    // it once the voice is free.
    m_State = kTransferring;
    StreamDriver().Start(packHandle, m_Voice, m_Voice, 0, 0, 0, 127, 0, 0);
}

int StreamChannel::Stop() {
    if (m_State == kFree || m_State == kHeld || m_State == kTransferring) return 0;
    // Remembered before the state is overwritten: a paused stream is stopped outright, while a
    // sounding one is released. The channel stays allocated until OnMessage sees the voice end.
    const bool paused = m_State == kPaused;
    m_State = kStopping;
    if (StreamFlag() && !paused) {
        StreamDriver().ReleaseVoice(m_Voice);
        StreamDriver().ReleaseVoice(m_Voice + 24);
    } else {
        StreamDriver().StopVoice(m_Voice);
    }
    return 1;
}

// Frees the channel at once, without waiting for the voice to end and without a notice, so the
// caller clears its own pointer. A kept channel only has its voice stopped and stays with its
// owner.
int StreamChannel::StopAndRelease() {
    StreamManager* manager = StreamManager::Instance();
    const int index = manager ? int(this - &manager->Channel(0)) : -1;
    if (!m_Keep && (m_State == kFree || m_State == kHeld)) {
        if (manager) manager->Release(index);
        return 0;
    }
    StreamDriver().StopVoice(m_Voice);
    if (!m_Keep && manager) manager->Release(index);
    return 1;
}

void StreamChannel::Pause() {
    if (m_State == kFree || m_State == kHeld) return;
    // Saved so that a voice paused while stopping resumes as stopping. A voice that is not
    // streamed cannot be held at pitch 0 here; it is stopped, and Resume then ignores it.
    m_SavedState = m_State;
    if (StreamFlag()) {
        Silence();
        StreamDriver().SetPitch(m_Voice, 0);
        m_State = kPaused;
    } else {
        StreamDriver().StopVoice(m_Voice);
        m_State = kStopping;
    }
}

void StreamChannel::Resume() {
    if (m_State != kPaused) return;
    StreamDriver().SetPitch(m_Voice, m_pSample ? m_pSample->GetPitch() : 0);
    // The state is restored first because SendLevels does nothing while the channel is paused.
    m_State = m_SavedState;
    SendLevels();
}

void StreamChannel::SetPan(const Pan& pan) {
    m_Pan = pan;
    int left, right;
    Levels(left, right);
    StreamDriver().SetLevels(m_Voice, left, right);
}

void StreamChannel::Relevel() {
    // A paused channel is skipped, as new levels would undo its silence; Resume computes them
    // afresh from the current fader.
    if (m_State != kPlaying && m_State != kStopping) return;
    int left, right;
    Levels(left, right);
    StreamDriver().SetLevels(m_Voice, left, right);
}

void StreamChannel::Silence() {
    if (StreamFlag()) {
        StreamDriver().SetLevels(m_Voice, 0, 0);
    } else {
        StreamDriver().StopVoice(m_Voice);
        m_State = kStopping;
    }
}

void StreamChannel::SendLevels() {
    if (m_State == kPaused) return;
    int left, right;
    Levels(left, right);
    StreamDriver().SetLevels(m_Voice, left, right);
}

// ------------------------------------------------------- effects on voices

void PlayOnVoice(SoundSample* sample, int voice, const Pan& pan, int fader) {
    if (OutputMode() == 0) return;
    if (!sample || sample->m_Handle == -1) return;
    const float level = float(sample->GetVolume());
    const float value = SoundRack::Instance().GetFader(fader);
    const int left = Level(level * pan.left * value);
    const int right = Level(level * pan.right * value);
    const int pitch = sample->GetPitch();
    const int attack = sample->GetAttack();
    StreamDriver().PlaySample(sample->m_Handle, voice, left, right, pitch, attack, sample->GetRelease());
}

void PlayOnVoice(SampleList& list, int voice, const Pan& pan, int fader) {
    // Checked before Pick so that a muted output does not use up a choice and change which sample
    // may come next.
    if (OutputMode() == 0) return;
    PlayOnVoice(list.Pick(), voice, pan, fader);
}

void PlayOnVoice(EffectSampleList& list, int voice, const Pan& pan, int fader) {
    if (OutputMode() == 0) return;
    PlayOnVoice(list.Pick(), voice, pan, fader);
}

void SilenceEffectVoices() {
    // Begins after the stream voices, so streams play on; the final flush waits for the driver.
    for (int v = StreamManager::kChannels; v < IopSoundDriver::kVoices; ++v) {
        StreamDriver().ReleaseVoice(v);
        StreamDriver().SetLevels(v, 0, 0);
    }
    StreamDriver().Flush(IopSoundDriver::kWait);
}
