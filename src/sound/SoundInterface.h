// The one door to sound. Every operation becomes a message posted to the
// rack's modules or music list, or a call into the stream manager, the
// sample packs or the driver client. The interface also starts the whole
// sound system (InitSoundSystem) and keeps the output mode and the side
// pans made from it.
//
// Once a pack or a sound set failed to load (the busy flag), the guarded
// operations do nothing for the rest of the run.
//
// Update may run on the busy-indicator or loading-screen thread while the
// main thread is inside a long sound operation (a match's sound set is
// loaded under the loading screen): the main thread's operations hold the
// sound lock, and an Update from another thread skips its frame while it is
// held.
#pragma once

#include "sound/StreamManager.h"

#include <cstdint>
#include <mutex>

namespace Sound {

enum Message {
    kPause = 0, kResume = 1, kMatchSoundsReady = 2, kMatchOver = 3, kStartOfMatch = 4, kEndOfMatch = 5,
    kLeavingMatch = 6, kFrontEndReady = 7, kFadersChanged = 9, kSuspend = 10, kRestore = 11, kUpdate = 12,
    kLoadFailure = 13, kTeamsKnown = 14,
};
enum MusicMessage { kMusicPlay = 7, kMusicStop = 8 };
enum PanPreset { kSideHome = 0, kSideAway = 1, kWide = 2, kFull = 3, kPanPresets = 4 };

class Interface {
public:
    static Interface* Instance();

    void Update();
    void Pause();
    void Resume();
    void StartMatch();
    void EndMatch();
    void LeaveMatch();
    void LoadMatchSounds();
    // Posts 13; needs no interface (the packs report while it is made).
    static void ReportLoadFailure();

    void MusicPlay();
    void MusicStop();
    // Prints "Sound: music message N" on the debug channel.
    void PostMusicMessage(int code);
    // The menus' sounds: the interface's message when the sound system is
    // up, otherwise only the line.
    static void PostMenuMusic(int code);

    int FindFader(const char* name) const;
    void SetFader(int index, float value);
    // A fader's value by index (0.0 for an index outside the table).
    float GetFader(int index) const;

    int SetOutputMode(int mode);
    int GetOutputMode() const { return m_OutputMode; }
    const Pan& GetPan(int preset) const { return m_Pans[preset & 3]; }

    void SuspendStreams();
    void ResumeStreams();
    bool AreStreamsSuspended() const;

    void ResetCodeOnIop();
    void AddToCodeOnIop(int value, int count);
    void RequestCodeFromIop();
    bool IsCodeReady() const;
    std::uint32_t TakeCodeFromIop();

    bool IsBusy() const;
    bool IsInMatch() const { return m_InMatch; }
    bool IsPaused() const { return m_Paused; }

    // The lock the main thread's sound operations hold.
    static std::recursive_mutex& Lock();

    // Counts kept for the game's own checks.
    unsigned m_Updates = 0;
    unsigned m_Pauses = 0;
    unsigned m_Resumes = 0;

private:
    void Post(int code);
    void SwitchSet(int mode);

    std::int32_t m_OutputMode = 1;
    Pan m_Pans[kPanPresets] = {{0.9f, 0.1f, 0.0f, 0.0f}, {0.1f, 0.9f, 0.0f, 0.0f}, {0.7f, 0.7f, 0.7f, 0.7f},
                               {1.0f, 1.0f, 1.0f, 1.0f}};
    bool m_InMatch = false;
    bool m_Paused = false;
};

}  // namespace Sound

// Starts the sound system (once, at start-up): the driver, the rack, the
// stream channels and the modules in their order.
void InitSoundSystem();
// The officials' animation event (their skeletons subscribe it): no sound
// module plays anything on it yet, so it is counted and returns 0.
class IAL0_AnimatedSkeleton;
class IAL0_Card;
struct IAL0_EventStruct;
int OnOfficialAnimEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct*, void*);
unsigned OfficialAnimEventsHeard();
// The game's effects module (null before start-up).
class GameSfxModule;
GameSfxModule* GetGameSfxModule();
// After the IOP was rebooted (its modules loaded again) the sound driver
// starts empty: the running sound system binds it again, sets up its
// streams and reloads its packs. InitSoundSystem when none runs.
void RestartSoundSystemAfterIopReboot();
