/*
 * Turns the game's calls on matches, music, faders and streams into messages on the rack's lists,
 * or into direct calls to the stream manager, sample packs and driver client. InitSoundSystem
 * builds the one Interface, brings up the rack and adds the modules; until then s_pInterface is
 * null. For a match, LoadMatchSounds swaps the packs in and LeaveMatch brings the front end's set
 * back. Some operations call Update themselves, so that the per-frame message, on which the rack
 * sends the driver's batch, follows at once. After an IOP reboot the Interface and modules stay,
 * while driver, streams, handles and packs are set up again.
 */
#include "sound/SoundInterface.h"

#include "foundation/BackgroundFileLoad.h"
#include "platform/kernel/Kernel.h"
#include "sound/ChantModule.h"
#include "sound/CrowdReactionModule.h"
#include "sound/CrowdSound.h"
#include "sound/GameSfxModule.h"
#include "sound/IopSoundDriver.h"
#include "sound/MenuMusicModule.h"
#include "sound/NetworkLink.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundRack.h"
#include "sound/SoundSample.h"
#include "sound/WallaModule.h"
#include "sound/commentary/SpeechBank.h"

#include <atomic>

namespace {
Sound::Interface* s_pInterface = nullptr;
SamplePackManager* s_pPackModule = nullptr;
ResidentManager* s_pResidentModule = nullptr;
GameSfxModule* s_pGameSfxModule = nullptr;

using Guard = std::lock_guard<std::recursive_mutex>;
}  // namespace

// Built on first use, so it can be taken before an Interface exists. It is recursive because
// StartMatch, EndMatch, LeaveMatch and SetOutputMode call Update while holding it, and Update's
// try_to_lock must get through on the same thread.
std::recursive_mutex& Sound::Interface::Lock() {
    static std::recursive_mutex lock;
    return lock;
}

Sound::Interface* Sound::Interface::Instance() { return s_pInterface; }

bool Sound::Interface::IsBusy() const { return SamplePackManager::IsBusy(); }

void Sound::Interface::Post(int code) { SoundRack::Instance().PostMessage(code); }

void Sound::Interface::Update() {
    std::unique_lock<std::recursive_mutex> hold(Lock(), std::try_to_lock);
    if (!hold.owns_lock()) return;  // the main thread is inside sound: this frame is skipped
    if (IsBusy()) return;
    ++m_Updates;
    Post(kUpdate);
}

void Sound::Interface::Pause() {
    Guard hold(Lock());
    if (IsBusy()) return;
    ++m_Pauses;
    m_Paused = true;
    Post(kPause);
}

// The paused flag drops only after the post, while Pause raises it before its own, so after a
// Pause IsPaused() still reads true during kResume.
void Sound::Interface::Resume() {
    Guard hold(Lock());
    if (IsBusy()) return;
    ++m_Resumes;
    Post(kResume);
    m_Paused = false;
}

void Sound::Interface::StartMatch() {
    Guard hold(Lock());
    if (IsBusy()) return;
    m_InMatch = true;
    m_Paused = false;
    Post(kStartOfMatch);
    Update();
}

void Sound::Interface::EndMatch() {
    Guard hold(Lock());
    Post(kEndOfMatch);
    Update();
}

// Only the menu is told apart: LoadMatchSet takes no mode, so the kSoundNormal from
// LoadMatchSounds just selects the match branch. The old set goes before the new one loads.
void Sound::Interface::SwitchSet(int mode) {
    SamplePackManager* packs = SamplePackManager::Instance();
    if (!packs) return;
    packs->UnloadSet(mode != kSoundMenu);
    if (mode == kSoundMenu)
        packs->LoadFrontEndSet();
    else
        packs->LoadMatchSet();
}

// kLeavingMatch and an update go out while the match packs are still loaded; kFrontEndReady is
// posted only after the switch to the front end's set.
void Sound::Interface::LeaveMatch() {
    Guard hold(Lock());
    if (IsBusy()) return;
    m_InMatch = false;
    m_Paused = false;
    Post(kLeavingMatch);
    Update();
    Post(kMatchOver);
    SwitchSet(kSoundMenu);
    Post(kFrontEndReady);
}

void Sound::Interface::LoadMatchSounds() {
    Guard hold(Lock());
    if (IsBusy()) return;
    SwitchSet(kSoundNormal);
    Post(kMatchSoundsReady);
}

void Sound::Interface::ReportLoadFailure() { SoundRack::Instance().PostMessage(kLoadFailure); }

void Sound::Interface::MusicPlay() { PostMusicMessage(kMusicPlay); }
void Sound::Interface::MusicStop() { PostMusicMessage(kMusicStop); }

// The line is printed before the busy check, so it appears even when the message is dropped. The
// code goes to the music list, where 7 is kMusicPlay and not the module list's kFrontEndReady.
void Sound::Interface::PostMusicMessage(int code) {
    kvoPrintf("Sound: music message %d\n", code);
    Guard hold(Lock());
    if (IsBusy()) return;
    SoundRack::Instance().PostMusic(code);
}

void Sound::Interface::PostMenuMusic(int code) {
    if (Interface* sound = Instance())
        sound->PostMusicMessage(code);
    else
        kvoPrintf("Sound: music message %d\n", code);
}

int Sound::Interface::FindFader(const char* name) const { return SoundRack::Instance().FindFader(name); }

void Sound::Interface::SetFader(int index, float value) {
    Guard hold(Lock());
    SoundRack::Instance().SetFader(index, value);
    Post(kFadersChanged);
}

float Sound::Interface::GetFader(int index) const { return SoundRack::Instance().GetFader(index); }

// Mode 0 suspends: entering it posts kFadersChanged, kSuspend and an update, and leaves the pans
// as they were. Leaving it posts kRestore with the new mode already stored, so a handler that asks
// GetOutputMode sees it. Going from 0 to 2 posts kRestore, then kFadersChanged, then pans the home
// side 0.7/0.3 and the away side as its mirror. Setting the current mode again does nothing.
int Sound::Interface::SetOutputMode(int mode) {
    Guard hold(Lock());
    if (mode == m_OutputMode) return mode;
    if (m_OutputMode == 0) {
        m_OutputMode = mode;
        Post(kRestore);
    }
    m_OutputMode = mode;
    Post(kFadersChanged);
    if (mode == 1) {
        m_Pans[kSideHome] = {0.5f, 0.5f, 0.0f, 0.0f};
        m_Pans[kSideAway] = {0.5f, 0.5f, 0.0f, 0.0f};
    } else if (mode == 2) {
        m_Pans[kSideHome] = {0.7f, 0.3f, 0.0f, 0.0f};
        m_Pans[kSideAway] = {0.3f, 0.7f, 0.0f, 0.0f};
    } else if (mode == 0) {
        Post(kSuspend);
        Update();
    }
    return mode;
}

void Sound::Interface::SuspendStreams() {
    Guard hold(Lock());
    if (IsBusy()) return;
    if (StreamManager* streams = StreamManager::Instance()) streams->SetOpenChannels(StreamManager::kNarrowedChannels);
}

void Sound::Interface::ResumeStreams() {
    Guard hold(Lock());
    if (IsBusy()) return;
    if (StreamManager* streams = StreamManager::Instance()) streams->SetOpenChannels(StreamManager::kChannels);
}

bool Sound::Interface::AreStreamsSuspended() const {
    // Counts as suspended when busy, because SuspendStreams then does nothing and a caller waiting
    // for the streams to narrow would wait in vain.
    if (IsBusy()) return true;
    const StreamManager* streams = StreamManager::Instance();
    return !streams || streams->AreStreamsSuspended();
}

void Sound::Interface::ResetCodeOnIop() {
    Guard hold(Lock());
    IopSoundDriver::Instance().ClearCode();
    IopSoundDriver::Instance().ResetCode();
}

void Sound::Interface::AddToCodeOnIop(int value, int count) {
    Guard hold(Lock());
    IopSoundDriver::Instance().ClearCode();
    IopSoundDriver::Instance().AddToCode(value, count);
}

void Sound::Interface::RequestCodeFromIop() {
    Guard hold(Lock());
    IopSoundDriver::Instance().ClearCode();
    IopSoundDriver::Instance().RequestCode();
}

bool Sound::Interface::IsCodeReady() const { return IopSoundDriver::Instance().IsCodeReady(); }

std::uint32_t Sound::Interface::TakeCodeFromIop() {
    Guard hold(Lock());
    const std::uint32_t code = IopSoundDriver::Instance().GetCode();
    IopSoundDriver::Instance().ClearCode();
    return code;
}

GameSfxModule* GetGameSfxModule() { return s_pGameSfxModule; }

namespace {
std::atomic<unsigned> s_OfficialAnimEvents{0};
const Sound::NetworkLink* s_pNetworkLink = nullptr;
}  // namespace

void Sound::InstallNetworkLink(const NetworkLink* link) { s_pNetworkLink = link; }

// Null when no link is installed, or when its isServingConsole is unset or answers false. Callers
// still check the other callbacks before using them.
const Sound::NetworkLink* Sound::ServingNetworkLink() {
    const NetworkLink* link = s_pNetworkLink;
    return link && link->isServingConsole && link->isServingConsole() ? link : nullptr;
}

namespace {
// The commentator's lines are heard on the clients as the server chose them.
void SendCommentaryLineToClients(int sampleId, int networkId) {
    if (const Sound::NetworkLink* link = Sound::ServingNetworkLink(); link && link->sendSoundStart)
        link->sendSoundStart(sampleId, networkId);
}
}  // namespace

int OnOfficialAnimEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct*, void*) {
    s_OfficialAnimEvents.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

unsigned OfficialAnimEventsHeard() { return s_OfficialAnimEvents.load(std::memory_order_relaxed); }

void InitSoundSystem() {
    if (s_pInterface) return;
    // Held by hand through the set-up, so an Update from another thread skips its frame instead of
    // reaching half-added modules. Both ways out below must unlock it.
    Sound::Interface::Lock().lock();
    s_pInterface = new Sound::Interface;
    s_pInterface->SetOutputMode(2);
    SampleHandles::Clear();
    s_pPackModule = new SamplePackManager("/sound/");
    s_pResidentModule = new ResidentManager;
    SoundRack& rack = SoundRack::Instance();
    rack.Init();
    // Disc reads in the background narrow the streams while they run.
    BackgroundStreamHook hook;
    hook.suspend = [] { s_pInterface->SuspendStreams(); };
    hook.areSuspended = [] { return s_pInterface->AreStreamsSuspended(); };
    hook.resume = [] { s_pInterface->ResumeStreams(); };
    SetBackgroundStreamHook(hook);
    // The packs come first: a sample read by a later module gets a handle only if its pack can
    // already be found.
    rack.AddModule(s_pPackModule);
    rack.AddModule(s_pResidentModule);
    s_pGameSfxModule = new GameSfxModule;
    rack.AddModule(s_pGameSfxModule);
    auto* chants = new ChantModule;
    auto* walla = new WallaModule;
    auto* reactions = new CrowdReactionModule;
    SetChantModule(chants);
    rack.AddModule(reactions);
    rack.AddModule(chants);
    rack.AddModule(walla);
    // The stadium's crowd logic reaches the reactions and the chant moods
    // through its link.
    static SoundCrowdLink link(reactions, chants);
    CrowdSoundLink::Install(&link);
    rack.AddModule(new MenuMusicModule);
    SpeechBank::SetNetworkSender(&SendCommentaryLineToClients);
    if (StreamManager* streams = StreamManager::Instance(); streams && !streams->AllIdle()) {
        Sound::Interface::Lock().unlock();
        s_pInterface->Update();
        return;
    }
    Sound::Interface::Lock().unlock();
}

void RestartSoundSystemAfterIopReboot() {
    if (!s_pInterface) {
        InitSoundSystem();
        return;
    }
    // Repeats the driver start of SoundRack::Init, but sets up the existing stream manager instead
    // of creating one. Handles are cleared before the packs load again.
    std::lock_guard<std::recursive_mutex> hold(Sound::Interface::Lock());
    IopSoundDriver& driver = IopSoundDriver::Instance();
    if (driver.Bind() < 0) kvoPrintf("Sound: the sound driver does not answer; the game plays silent\n");
    driver.StartDriver();
    driver.Flush(IopSoundDriver::kWait);
    driver.Flush(IopSoundDriver::kWait);
    if (StreamManager* streams = StreamManager::Instance()) streams->SetUpDriver();
    SampleHandles::Clear();
    if (s_pPackModule) s_pPackModule->ReloadAfterDriverRestart();
}
