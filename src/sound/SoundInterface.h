// The one door to sound. The sound system has no modules yet: the interface
// exists once started, with the sound driver bound and started; its
// per-frame update sends the frame's driver commands; no fader has a name
// (no rack is configured), so only the levels are kept.
#pragma once

#include <cstdint>

namespace Sound {

class Interface {
public:
    // The interface, or null while the sound system is not running.
    static Interface* Instance();
    // One step of the sound system, once per frame.
    void Update();

    static constexpr int kFaders = 8;
    // The index of a named fader; -1 when there is none.
    int FindFader(const char* name) const;
    // Stores a fader's level (0.0-1.0); an index outside the faders is ignored.
    void SetFader(int index, float level);
    float GetFader(int index) const { return index >= 0 && index < kFaders ? m_Faders[index] : 0.0f; }
    void SetOutputMode(int mode) { m_OutputMode = mode; }
    // The menu music.
    void MusicPlay() { m_MusicPlaying = true; }
    void MusicStop() { m_MusicPlaying = false; }
    bool IsMusicPlaying() const { return m_MusicPlaying; }
    // The match's sounds: started and ended with the match, paused and
    // resumed with it.
    void MatchStart() { m_InMatch = true; }
    void MatchEnd() { m_InMatch = false; }
    void Pause() { ++m_Pauses; }
    void Resume() { ++m_Resumes; }

    // The challenge-code accumulator: the items of a challenge score in the
    // order they are fed (value and count, 16 bits each), from which the
    // challenge's proof code is derived. The first kChallengeItems are kept;
    // every item counts.
    static constexpr int kChallengeItems = 256;
    void AccumulateChallengeCode(int value, int count);
    void ClearChallengeCode() { m_ChallengeItemCount = 0; }

    unsigned m_Updates = 0;
    float m_Faders[kFaders] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    int m_OutputMode = 0;
    bool m_MusicPlaying = false;
    bool m_InMatch = false;
    unsigned m_Pauses = 0;
    unsigned m_Resumes = 0;
    std::int16_t m_ChallengeValues[kChallengeItems] = {};
    std::int16_t m_ChallengeCounts[kChallengeItems] = {};
    int m_ChallengeItemCount = 0;
};

}  // namespace Sound

// Starts the sound system (once, at start-up).
void InitSoundSystem();
