// The front end's music: short resident loops of a known length in beats at
// a known tempo, played one after another on one driver voice so that they
// join on the beat. The next loop comes from two playlists taken in turn
// (high, then low). Started and stopped through the rack's music list; it
// only plays while the front end's sound set is loaded.
#pragma once

#include "sound/SoundRack.h"
#include "sound/StreamManager.h"

#include <cstdint>

class EffectSample;
class XmlNode;

class MusicPlaylist {
public:
    static constexpr int kMaxLoops = 32;
    MusicPlaylist() = default;
    ~MusicPlaylist();
    MusicPlaylist(const MusicPlaylist&) = delete;
    MusicPlaylist& operator=(const MusicPlaylist&) = delete;

    // The track's loops from its "Index" and their samples from the
    // category (by "Id"); a loop whose index or tempo is out of range is
    // refused with a debug line.
    void Build(const XmlNode* track, const XmlNode* category, const EffectSample* inherited);
    void Reset();
    // The next loop number, the playlists advanced.
    int Next();
    // Frames a loop lasts at `fps`.
    int LoopFrames(int loop, int fps) const;

    int LoopCount() const { return m_LoopCount; }
    EffectSample* Loop(int i) const { return i >= 0 && i < m_LoopCount ? m_Loops[i] : nullptr; }

    EffectSample* m_Loops[kMaxLoops] = {};
    std::int32_t m_Bpm[kMaxLoops] = {};
    std::int32_t m_Beats[kMaxLoops] = {};
    std::uint8_t m_LoopCount = 0;
    std::uint8_t m_High[kMaxLoops] = {}, m_HighCount = 0;
    std::uint8_t m_Low[kMaxLoops] = {}, m_LowCount = 0;
    std::int32_t m_Current = 0;
    std::uint8_t m_Position = 0;
    std::uint8_t m_InHigh = 1;
    std::uint32_t m_EndFrame = 0;
};

class MenuMusicModule : public SoundModule {
public:
    enum State { kIdle = 0, kStartRequested = 1, kPlaying = 2, kStopRequested = 3, kSilenceRequested = 4 };
    static constexpr int kVoice = 21;
    static constexpr const char* kTrack = "Yoghurt1";
    static constexpr const char* kCategory = "MenuMusic01";

    explicit MenuMusicModule(const char* directory = "/sound/", const char* effectsFile = "/sound/GameSfx.xml");
    ~MenuMusicModule() override;
    MenuMusicModule(const MenuMusicModule&) = delete;
    MenuMusicModule& operator=(const MenuMusicModule&) = delete;

    void Initialise() override;
    void LoadConfiguration() override;
    // Both files' roots (tests and the fuzz target hand them in).
    void Read(const XmlNode* music, const XmlNode* effects);

    void OnMessage(const void* message);
    void OnMusic(const void* message);

    int GetState() const { return m_State; }
    const MusicPlaylist* GetPlaylist() const { return m_pPlaylist; }
    // The display's frame counter by default.
    using FrameSource = std::uint32_t (*)();
    static void SetFrameSource(FrameSource source);
    // What was played, for the game's own checks: loop numbers in order.
    using LoopObserver = void (*)(int loop, std::uint32_t frame);
    static void SetLoopObserver(LoopObserver observer);

private:
    void PlayNext();

    char m_File[64] = {};
    const char* m_EffectsFile;
    std::int32_t m_State = kIdle;
    MusicPlaylist* m_pPlaylist = nullptr;
    EffectSample* m_Default = nullptr;
    std::int32_t m_Fader = 0;
};
