// The match's cut-scene manager: cut-scenes are asked for (Request) or
// queued behind the current one (Queue) by id, and the manager's state word
// says what it plays. It also holds the presentation's flags that other
// parts of the match read (paused, instant replays blocked).
//
// State: 0 idle, 1 requested, 2 waiting for the people of the chosen
// scenes, 3 loading the first parts, 4 loaded and waiting for its start, 5
// playing. The database (scripts and scenes) chooses the scenes; their part
// files stream into the part buffer one after the other, each read finished
// in the step that starts it, so that the frame a part is ready never
// depends on the host. A part frame moves the animations on 20 ms and is
// shown for two frames of the match (25 part frames a second).
//
// With cut-scenes switched off (SetPlaysCutscenes(false), the runner's
// default) the manager records what it is asked for and stays idle in
// state 0, so every cut-scene ends at once.
// The operations the match flow calls are virtual so that a stand-in can
// take the manager's place (Install) and walk through the other states.
// The manager in place is the match engine's cut-scenes while it exists.
#pragma once

#include "match/MatchPresentationLink.h"
#include "presentation/CutscenePart.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class BackgroundFileLoad;

class CutsceneManager : public MatchPresentationLink::Cutscenes, public Cutscene::PartSink {
public:
    static constexpr int kMaxRecorded = 32;
    // The data files the manager reads.
    static constexpr const char* kScriptsFile = "/cutscene/scripts.xml";
    static constexpr const char* kOnlineScriptsFile = "/cutscene/onlinescripts.xml";
    static constexpr const char* kScenesFile = "/cutscene/scenes.xml";
    // Tries of the streaming while a part is due (the waits of the next part).
    static constexpr int kPartTries = 1000;
    static constexpr int kParseTries = 500;

    // What the log hears of the playing: a part begins, a cut-scene ends.
    struct PlayRecord {
        bool end = false;
        int event = 0;  // not 0: an event that reached the match (5-8), side in part

        int id = 0;
        std::string scene;
        int part = 0;
        int frames = 0;
        int vblank = 0;
    };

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

    CutsceneManager();
    ~CutsceneManager() override;
    CutsceneManager(const CutsceneManager&) = delete;
    CutsceneManager& operator=(const CutsceneManager&) = delete;

    // Whether cut-scenes play (the game: always; the runner: --cutscenes 1).
    static void SetPlaysCutscenes(bool on) { ms_Plays = on; }
    static bool PlaysCutscenes() { return ms_Plays; }

    void Request(int id) override;
    void Queue(int id) override;
    // Plays the loaded cut-scene (state 5).
    void Start() override;
    // Ends the playing cut-scene: back to idle, and the screen wipes hear
    // that a cut-scene ended.
    void End() override;
    // Ends the cut-scene in every state but idle and empties the buffer.
    void Abort();
    // The per-frame step.
    void Update();
    // Prepares and reads the requested cut-scene at once (before kick-off).
    void LoadImmediately();
    int GetState() const override { return m_State; }
    // Whether this frame's step showed the part frame of the frame before
    // (the second of the two frames each part frame shows for).
    bool HoldsPicture() const { return m_PictureHeld; }
    int GetLoadState() const { return m_LoadState; }

    // The streaming's sink: a part file to read after the queued ones.
    void QueuePartLoad(const char* fileName, int partIndex, const Cutscene::SceneDesc* scene, int variant) override;
    const Cutscene::CutsceneDatabase& Database() const { return *m_pDatabase; }
    // Reads the database from compiled roots (tests; null: nothing).
    void LoadDatabase(const XmlNode* scriptsRoot, const XmlNode* scenesRoot);
    int PartCount() const { return int(m_Parts.size()); }
    const Cutscene::CutscenePart* FrontPart() const { return m_Parts.empty() ? nullptr : m_Parts.front().get(); }
    int PendingLoads() const { return int(m_PendingLoads.size()); }
    void SetPeopleLink(Cutscene::PeopleLink* people) { m_pPeople = people; }
    // The records of the playing, in order; the log reads them on.
    int GetPlayRecordCount() const { return int(m_PlayRecords.size()); }
    const PlayRecord& GetPlayRecord(int i) const { return m_PlayRecords[std::size_t(i)]; }
    // Records a part's event that reached the match (code 5-8, the side).
    void NoteWorldEvent(int code, int side);
    int GetVBlanks() const { return m_VBlanks; }
    // The situation the choice reads, from the running match.
    Cutscene::Situation ReadSituation() const;
    void ResetActorSlots();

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
    // One step of the streaming (mode 0 after the people, 1 ordinary, 2
    // blocking); true when a part finished parsing.
    bool StreamStep(int mode);
    void PlayChosen();
    void NextPart();
    void BeginFront();
    void NoteIncident();
    void ClearStreaming();

    int m_LoadState = 0;
    std::unique_ptr<BackgroundFileLoad> m_pLoadingFile;
    std::unique_ptr<Cutscene::CutsceneDatabase> m_pDatabase;
    std::deque<std::unique_ptr<BackgroundFileLoad>> m_PendingLoads;
    std::deque<std::unique_ptr<Cutscene::CutscenePart>> m_Parts;
    struct PartRequest {
        int partIndex;
        const Cutscene::SceneDesc* scene;
        int variant;
    };
    std::deque<PartRequest> m_PartRequests;
    int m_RequestedId = -1;
    int m_QueuedId = -1;
    int m_PlayingId = -1;
    Cutscene::ActorSlot m_Slots[Cutscene::kMaxActors];
    Vec4 m_Location{0.0f, 0.0f, 0.0f, 1.0f};
    int m_IncidentTeam = 0, m_IncidentEnd = 0, m_IncidentZone = -1;
    Cutscene::PeopleLink* m_pPeople = nullptr;
    std::vector<PlayRecord> m_PlayRecords;
    int m_VBlanks = 0;
    // Part frames are shown for two frames of the match: the step that
    // shows the next part frame is every second one.
    int m_HoldFrames = 0;
    bool m_PictureHeld = false;
    static bool ms_Plays;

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
