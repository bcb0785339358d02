// The tasks of the match process, built by the game manager in its list
// order. Each is a Task over the game-state bits of its mask:
//
//   AiTask              9  builds, steps and tears down the match engine
//   InGameMenuTask     -1  the in-game menus while one is open
//   InstantReplayTask   2  the user's replay
//   AutoReplayTask      4  the automatic replays
//   ReplayRecordTask    1  records the frames of play
//   MatchSceneTask     31  draws the scene
//   PausedSceneTask    64  draws the scene while paused
//   OsdTask            31  on-screen display and the screen wipes
//   SoundStateTask     -1  pauses and resumes the sound
#pragma once

#include "foundation/StorableHandler.h"

#include "app/Task.h"

#include "match/PlayerMarkers.h"
#include "presentation/replay/ReplayDirector.h"
#include "presentation/replay/ReplayState.h"

#include <cstdint>
#include <vector>

class AnimManager;
class Camera;
class DrawList;
class RenderInstance;
class RenderNode;
class CameraTask;
class ReplayEventList;
class ReplayPanel;
class GameManager;
class MenuGraphicList;
class RenderLayer;
class ScoreBarPanel;
class TeamShapeReplay;
class ViewPort;

// The match engine's task: its construction builds and loads the engine
// (the animation manager, the engine's objects, the cut-scene manager); its
// update runs one frame of it; its destruction shuts the engine down and
// gives everything back.
class AiTask : public Task {
public:
    static constexpr std::uint32_t kMask = GAMESTATE_PLAY | GAMESTATE_NETWORK_CLIENT;

    // The game manager's state decides the client rule of the update.
    AiTask(GameManager* match, std::uint32_t currentBits);
    ~AiTask() override;

    void Update() override;
    void Activate() override;
    void Deactivate() override;
    void OnGameStateChange(std::uint32_t newBits, std::uint32_t oldBits) override;

    // Whether the engine's world was built (no heap or no world: false).
    bool IsBuilt() const { return m_Built; }
    // Loads the ball's skeleton from the match's animation pack.
    bool LoadBallSkeleton();
    // The match played again: the engine shut down and destroyed (the
    // player models stay and follow the new characters), the animation
    // manager made afresh, both teams reset, and the engine built and
    // loaded again.
    void RestartEngine();

private:
    bool IsClient() const;

    GameManager* m_pMatch;
    // Its animation data lives until the engine has gone: the ball's clips
    // point into the animation pack.
    AnimManager* m_pAnim = nullptr;
    bool m_Built = false;
};

class InGameMenuTask : public Task {
public:
    explicit InGameMenuTask(GameManager* match, std::uint32_t currentBits);
    ~InGameMenuTask() override;
    void Update() override;

private:
    GameManager* m_pMatch;
};

// The play modes of the user's replay and their speeds.
class InstantReplayTask : public Task {
public:
    enum Mode : int { kPause, kFastForward, kFastRewind, kPlay, kSlowForward, kSlowRewind, kAnalogue };

    explicit InstantReplayTask(std::uint32_t currentBits);
    ~InstantReplayTask() override;
    void Update() override;
    void Activate() override;
    void Deactivate() override;

    // Modes 0-5 take their speed; 6 takes the speed given; any other mode is
    // stored and leaves the speed.
    void SetMode(int mode, float analogueSpeed = 0.0f);
    // The stick's horizontal axis as a replay speed: 0 inside +-0.15,
    // otherwise moved 0.15 towards 0, doubled when the replay is not the
    // user's.
    static float AxisSpeed(float axis, bool fromUser);

    int m_Mode = kPause;
    float m_Speed = 0.0f;
    bool m_Running = false;
    bool m_PadHidden = false;
    // The captions of the replay's cameras and controls, set up with the
    // match's layouts on the replay's first frame; drawn by the display task
    // while the replay runs and the pad is not hidden.
    ReplayPanel* m_pPanel = nullptr;
    bool m_PanelSetUp = false;
    // The running replay's panel to draw (null when none is to be drawn).
    static ReplayPanel* PanelToDraw();
};

class AutoReplayTask : public Task {
public:
    // Passes of a goal replay offline; any other replay is shown once.
    static constexpr int kShowings = 3;

    explicit AutoReplayTask(std::uint32_t currentBits);
    ~AutoReplayTask() override;
    void Update() override;
    void Activate() override;
    void Deactivate() override;

    // Frames (0x1000 each) the buffer is rewound by for a replay of the
    // kind over the frames recorded.
    static std::int32_t RewindFrames(int replayKind, std::int32_t recordedFrames);

    // The first pass of the replay of a kind: 0 shows every pass, 2 only
    // the last.
    static int FirstPass(int replayKind, bool network);

    // The replay frame shown: the buffer's cursor in whole frames.
    static std::int32_t GetReplayTime();
    ReplayDirector& GetDirector() { return *m_pDirector; }
    // The match restarts: the replays' events of the match before go.
    void ResetForRestart();

    // Made with the task: the director from the state machine file (the
    // online one in a network match) and the match's replay event list.
    ReplayDirector* m_pDirector = nullptr;
    ReplayEventList* m_pEvents = nullptr;
    int m_PlayCount = 0;
    // The play count of this replay's first pass (the log counts from it).
    int m_FirstPass = 0;
    // The director's speed, 0 while replays are held.
    float m_Speed = 1.0f;
    bool m_FirstReplay = false;
    bool m_Running = false;
    // The closing wipe of this pass has started.
    bool m_WipeStarted = false;

private:
    void StartReplay();
    void EndPass();
    // The log's lines for what the director changed this frame.
    void LogDirector(bool always);
    int m_LoggedIdiom = -2;
    int m_LoggedState = -2;
    float m_LoggedSpeed = -100.0f;
};

// Records every frame of play into the replay ring; the first frame of a
// restart is a cut (automatic replays start there at the earliest).
class ReplayRecordTask : public Task {
public:
    explicit ReplayRecordTask(std::uint32_t currentBits);
    void Update() override;
};

// The frame's drawing of the match scene through the camera task's current
// camera into the match's render layer: the scene's nodes, then the main and
// the special render graph, opaque then translucent. Nothing is drawn
// without a scene, a camera or a draw heap (a run without pictures).
class SceneRenderTask {
public:
    virtual ~SceneRenderTask() = default;
    // full: the scene's nodes are updated and animated; otherwise (paused)
    // they are only drawn.
    void Render(bool full);
    int m_FramesDrawn = 0;
};

class MatchSceneTask : public Task, public SceneRenderTask {
public:
    // The match's prop entities, by index.
    static constexpr int kProps = 13;
    static const char* const kPropNames[kProps];

    explicit MatchSceneTask(std::uint32_t currentBits);
    void Update() override { Render(true); }
};

class PausedSceneTask : public Task, public SceneRenderTask {
public:
    explicit PausedSceneTask(std::uint32_t currentBits);
    void Update() override { Render(false); }
};

// The on-screen display. Its construction makes the match's screen wipes
// (unless matches are told not to) with the four wipes of the table, which
// it steps every frame.
class OsdTask : public Task {
public:
    static constexpr int kRandomWipesReward = 49;
    // The fixed slots, and slot 3's fade.
    struct WipeChoice {
        const char* file[4];
        int kind[4];
    };

    // The nodes in their order: six mark kinds, the penalty meter's
    // pictures, the radar; one render instance each on the match scene's
    // "PlayerMarkersNode" (kinds 1, 2, 4, 5, 6) or "OsdNode".
    // The replay pad last, on "OsdNode", queued only while the user's
    // replay runs.
    static constexpr int kNodes = 9;
    static constexpr int kReplayPad = 8;

    OsdTask(CameraTask* camera, std::uint32_t currentBits);
    ~OsdTask() override;
    // The statistics panel's request to end the match (installed while the
    // task runs).
    static void StatsPanelEndsMatch();
    // The player markers and cursors of this frame (asked for in every
    // frame, drawn or not), the radar's picture, then the drawing.
    void Update() override;
    void OnGameStateChange(std::uint32_t newBits, std::uint32_t oldBits) override;

    PlayerMarkers m_Markers;
    std::uint32_t m_GameState;
    RenderNode* m_Nodes[kNodes] = {};
    RenderInstance* m_Instances[kNodes] = {};
    int m_FramesDrawn = 0;
    bool m_OwnsWipes = false;
    // The score bar of the match, in the task's own graphic list, and the
    // full-frame view port the HUD draws through.
    ScoreBarPanel* m_pScoreBar = nullptr;
    MenuGraphicList* m_pHudGraphics = nullptr;
    ViewPort* m_pHudPort = nullptr;

    // What the HUD drew in the last drawn frame: each panel with its box
    // (pixels), and the score and clock the bar showed.
    struct HudShown {
        struct Panel {
            const char* name;
            int x0, y0, x1, y1;
        };
        std::vector<Panel> panels;
        bool bar = false;
        // The replay pad's strips drawn (pixels).
        std::vector<Panel> pads;
        char score[16] = "";
        char clock[16] = "";
    };
    static const HudShown& LastHudShown();
    // The HUD's team-shape values as recorded for replays.
    TeamShapeReplay* m_pTeamShape = nullptr;

    // The wipe ids' files: drawn at random from the presentation's generator
    // when random is asked (the match's generator is not touched).
    static WipeChoice ChooseWipes(bool random);

    // Queues the nodes' instances and draws the two render-order nodes into
    // the list (nothing without the task).
    static void DrawInto(DrawList& list, const Camera& camera);

private:
    static OsdTask* s_pOsdTask;
    void GatherRadar();
    void Draw();
    void BuildHud();
    void UpdateHudPanels();
    void DrawHud(RenderLayer& layer);
};

class CommentaryRules;

class SoundStateTask : public Task {
public:
    explicit SoundStateTask(std::uint32_t currentBits);
    ~SoundStateTask() override;
    void OnGameStateChange(std::uint32_t newBits, std::uint32_t oldBits) override;

    int m_Pauses = 0;
    int m_Resumes = 0;
    bool RunsCommentaryRules() const { return m_pCommentaryRules != nullptr; }

private:
    // The end-of-match state ends the match's sounds.
    void OnMatchState(const void* event);
    StorableHandler m_StateHandler;
    // The commentator's rules on the match's event lists, for this match.
    CommentaryRules* m_pCommentaryRules = nullptr;
};

// The program-wide replay values; while gReplayHold is set the automatic
// replay stands still. gInstantReplayEnabled: the user's replay may be
// opened (single-console matches).
extern int gInstantReplayEnabled;
extern int gInstantReplayFromUser;
extern int gReplayHold;
