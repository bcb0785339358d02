// The nine stream channels, one per stream voice of the driver, handed to
// the modules by the policies of "/sound/StreamPolicies.xml": how many each
// module may hold, and who loses a channel when all are busy (a larger
// priority value is less important). Levels take the channel's fader, pan
// and the output mode. Short effects play outside the channels
// (PlayOnVoice).
#pragma once

#include <cstdint>

class SoundSample;
class SampleList;
class EffectSampleList;
class XmlNode;

struct StreamPolicy {
    char name[32] = {};
    std::uint8_t policy = 0;
    std::uint8_t priority = 0;
    std::uint8_t inUse = 0;
};

struct Pan {
    float left = 1.0f, right = 1.0f, leftStep = 0.0f, rightStep = 0.0f;
};

class StreamChannel {
public:
    enum State { kFree = 0, kHeld = 1, kPlaying = 2, kPaused = 3, kStopping = 4, kTransferring = 5 };

    int Start(SoundSample* sample, const Pan& pan, int fader, int pitch, bool resident);
    void StartPackTransfer(int packHandle);
    int Stop();
    int StopAndRelease();
    void Pause();
    void Resume();
    void SetPan(const Pan& pan);
    void Relevel();
    void Silence();
    void SendLevels();
    void Levels(int& left, int& right) const;
    bool StreamFlag() const;

    StreamPolicy* m_pPolicy = nullptr;
    Pan m_Pan;
    std::uint8_t m_Fader = 0;
    std::uint8_t m_Voice = 0;
    std::int32_t m_Keep = 0;
    SoundSample* m_pSample = nullptr;
    std::int32_t m_State = kFree;
    std::int32_t m_SavedState = kFree;
    // Started from a pack on the disc: the driver streams it (its report
    // says so a frame later).
    bool m_FromPack = false;
};

class StreamManager {
public:
    static constexpr int kChannels = 9;
    static constexpr int kNarrowedChannels = 5;
    static constexpr int kMaxPolicies = 32;
    static constexpr std::uint32_t kBufferBase = 20496;
    static constexpr std::uint32_t kBufferSize = 55040;
    static constexpr std::uint32_t kSampleArea = 515856;
    static constexpr const char* kPolicyFile = "/sound/StreamPolicies.xml";

    // Builds the manager (policies, the driver's stream set-up) and
    // subscribes its handler; a second call keeps the first manager.
    static StreamManager* Create(const char* policyFile = kPolicyFile);
    static StreamManager* Instance();
    static void DestroyForTest();
    // The driver's stream voices and buffers and the sample area, set up
    // (again, after the IOP was rebooted); every channel free.
    void SetUpDriver();

    // The "MODULE" children of the root, in document order.
    void ReadPolicies(const XmlNode* root);
    int Allocate(const char* name, StreamChannel** out, bool keep);
    void Release(int channel);
    bool AllIdle() const;
    bool AreStreamsSuspended() const;
    void SetOpenChannels(int count) { m_OpenChannels = std::uint8_t(count); }
    int GetOpenChannels() const { return m_OpenChannels; }
    StreamChannel& Channel(int i) { return m_Channels[i]; }
    int GetPolicyCount() const { return m_PolicyCount; }
    const StreamPolicy* GetPolicy(int i) const { return i >= 0 && i < m_PolicyCount ? &m_Policies[i] : nullptr; }

    void OnMessage(const void* message);

private:
    StreamPolicy m_Policies[kMaxPolicies];
    StreamChannel m_Channels[kChannels];
    std::uint8_t m_PolicyCount = 0;
    std::uint8_t m_OpenChannels = kChannels;
};

// A sound outside the channels on a fixed voice.
void PlayOnVoice(SampleList& list, int voice, const Pan& pan, int fader);
void PlayOnVoice(EffectSampleList& list, int voice, const Pan& pan, int fader);
void PlayOnVoice(SoundSample* sample, int voice, const Pan& pan, int fader);
void SilenceEffectVoices();
