// The match's cut-scene manager: cut-scenes are asked for (Request) or
// queued behind the current one (Queue) by id, and the manager's state word
// says what it plays. It also holds the presentation's flags that other
// parts of the match read (paused, instant replays blocked).
//
// State: 0 idle, 1-3 loading, 4 loaded and waiting for its start, 5
// playing. This first version plays no cut-scene: it records what it is
// asked for and stays idle in state 0, so every cut-scene ends at once.
// The operations the match flow calls are virtual so that a stand-in can
// take the manager's place (Install) and walk through the other states.
// The manager in place is the match engine's cut-scenes while it exists.
#pragma once

#include "match/MatchPresentationLink.h"

#include <cstdint>

class CutsceneManager : public MatchPresentationLink::Cutscenes {
public:
    static constexpr int kMaxRecorded = 32;

    // Presentation flags.
    enum Flag : std::uint32_t {
        kPausedOffline = 1u << 0,
        kPausedNetwork = 1u << 1,
        kInstantReplaysBlocked = 1u << 2,
        // The instant replay shows its camera 4 (set by the camera task,
        // cleared when the replay ends).
        kReplayCamera = 1u << 3,
    };

    // The match's manager: made by the match task, null outside a match.
    static CutsceneManager* Create();
    static void Destroy();
    static CutsceneManager* Instance() { return ms_pInstance; }
    // Puts the manager in place of the current one (which is deleted); the
    // installed one is owned from now on.
    static void Install(CutsceneManager* manager);

    ~CutsceneManager() override = default;
    void Request(int id) override;
    void Queue(int id) override;
    // Plays the loaded cut-scene (state 5).
    void Start() override;
    // Ends the playing cut-scene: back to idle, and the screen wipes hear
    // that a cut-scene ended.
    void End() override;
    void Abort() { m_Queued = 0; }
    void Update() { ++m_Updates; }
    int GetState() const override { return m_State; }

    void SetFlag(Flag flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~std::uint32_t(flag)); }
    void BlockInstantReplays(bool on) override { SetFlag(kInstantReplaysBlocked, on); }
    bool HasFlag(Flag flag) const { return (m_Flags & flag) != 0; }

    int GetRequestCount() const { return m_RequestCount; }
    // The id of the i-th request or queued cut-scene, in call order, with
    // whether it was queued; -1 past the end.
    int GetRequest(int i, bool* queued = nullptr) const;
    int GetStarts() const { return m_Starts; }
    int GetEnds() const { return m_Ends; }

protected:
    void Record(int id, bool queued);

    int m_State = 0;
    int m_Ends = 0;
    std::uint32_t m_Flags = 0;
    int m_Requests[kMaxRecorded] = {};
    bool m_WasQueued[kMaxRecorded] = {};
    int m_RequestCount = 0;
    int m_Queued = 0;
    int m_Starts = 0;
    int m_Updates = 0;

    static CutsceneManager* ms_pInstance;
};
