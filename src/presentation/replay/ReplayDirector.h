// The automatic replay's director: a small state machine read from the
// state machine file. Idioms (ways of covering one kind of replay) each hold
// the camera states they may use, actions run when the idiom is entered and
// actions run every frame, guarded by conditions. Every frame of a pass it
// sets the replay's speed and drives the cameras through the camera task's
// link, the shot selector and the camera subject; it never moves the replay
// itself. One per match, made by the automatic-replay task.
#pragma once

#include "presentation/replay/DirectorScript.h"

#include <cstdint>
#include <memory>
#include <vector>

class CameraTaskLink;
class GameCamera;
class XmlNode;

struct ReplayState {
    GameCamera* camera = nullptr;
    std::int32_t name = 0;
};

class ReplayIdiom {
public:
    ReplayIdiom(const XmlNode* element, DirectorScriptSource* source);
    ~ReplayIdiom();
    ReplayIdiom(const ReplayIdiom&) = delete;
    ReplayIdiom& operator=(const ReplayIdiom&) = delete;

    // The first state of the id becomes current (its timer restarts);
    // false when there is none.
    bool ChangeState(int id);
    // One run of the idiom (on-entry actions when just entered, then the
    // common ones); true when it kept itself current and has a state.
    bool Update();

    std::int32_t GetName() const { return m_Name; }
    const std::vector<ReplayState>& States() const { return m_States; }
    std::vector<ReplayState>& States() { return m_States; }
    const ReplayState* CurrentState() const { return m_Current >= 0 ? &m_States[std::size_t(m_Current)] : nullptr; }
    void ClearState() { m_Current = -1; }
    void MarkEntered() { m_Entered = true; }
    const DirectorActionList& OnEntry() const { return m_OnEntry; }
    const DirectorActionList* Common() const { return m_pCommon.get(); }

private:
    std::vector<ReplayState> m_States;
    int m_Current = -1;
    std::int32_t m_Name = 0;
    DirectorActionList m_OnEntry;
    std::unique_ptr<DirectorActionList> m_pCommon;
    bool m_Entered = false;
};

class ReplayDirector {
public:
    static constexpr float kPassSpeed = 0.8f;
    static constexpr int kGoal = 0;
    static constexpr int kBooking = 1;
    static constexpr int kDeadBall = 2;
    // Runs of the idiom loop in one frame before the camera is left as it is.
    static constexpr int kLoopBound = 16;
    // Frames of directing after which a pass is ended whatever its speed.
    static constexpr int kPassBound = 2500;
    static constexpr const char* kFile = "/config/autoreplaystatemachine.xml";
    static constexpr const char* kOnlineFile = "/config/onlineautoreplaystatemachine.xml";

    // Builds the idioms of the document's root (null: none) and makes idiom
    // 0 current; `file` names the script in its debug lines.
    ReplayDirector(const XmlNode* root, const char* file);
    ~ReplayDirector();
    ReplayDirector(const ReplayDirector&) = delete;
    ReplayDirector& operator=(const ReplayDirector&) = delete;
    static ReplayDirector* Instance() { return ms_pInstance; }

    // The camera task installs its link while it exists: the director finds
    // cameras and resets them through it.
    static void SetCameraLink(CameraTaskLink* link) { ms_pCameraLink = link; }
    static CameraTaskLink* GetCameraLink() { return ms_pCameraLink; }

    // The engine's request: the kind and the team whose play it shows.
    static void Request(int kind, int team);
    static int GetRequestedKind() { return ms_RequestedKind; }
    static int GetRequestedTeam() { return ms_RequestedTeam; }

    // Looks up every state's camera; states without one are deleted.
    void ResolveCameras();
    // A pass starts (0 the first): the idiom of the requested kind, speed
    // 0.8, no blend.
    void Start(int pass);
    // One frame of directing, after the buffer has been played.
    void Update();
    bool ChangeIdiom(int id);
    void ChangeState(int id);
    // The id of the camera the shot selector chose among the current
    // idiom's states (already current); -1 when none was chosen.
    int ChooseState(int type);
    void SetSpeedBlend(float target, float frames);

    void SetSpeed(float speed) { m_Speed = speed; }
    float GetSpeed() const { return m_Speed; }
    int GetKind() const { return m_Kind; }
    int GetPass() const { return m_Pass; }
    bool IsBlending() const { return m_BlendActive; }
    ReplayIdiom* CurrentIdiom() const { return m_pCurrentIdiom; }
    // The current idiom's and state's ids; -1 when none.
    int CurrentIdiomName() const;
    int CurrentStateName() const;
    std::size_t IdiomCount() const { return m_Idioms.size(); }
    const ReplayIdiom* Idiom(std::size_t i) const { return i < m_Idioms.size() ? m_Idioms[i].get() : nullptr; }
    // How many state changes took effect (the camera task shows each new
    // state's camera).
    int GetStateChanges() const { return m_StateChanges; }
    // Parts of the script that made no object, and states deleted.
    int GetProblems() const { return m_Source.problems; }
    // The pass has been directed for kPassBound frames.
    bool IsPassOverrun() const { return m_PassFrames >= kPassBound; }

    // The subjects the script chose, in order, until the caller takes them
    // (the last 16 are kept), and how many it chose in all.
    struct TargetNote {
        int team, player;
    };
    void NoteTarget(int team, int player);
    std::vector<TargetNote> TakeTargetNotes();
    int GetTargetChanges() const { return m_TargetChanges; }

    static std::int32_t ms_FramesInState;
    static std::int32_t ms_FramesInIdiom;

private:
    std::vector<std::unique_ptr<ReplayIdiom>> m_Idioms;
    ReplayIdiom* m_pCurrentIdiom = nullptr;
    float m_Speed = 1.0f;
    float m_BlendTarget = 1.0f;
    float m_BlendLength = 0.0f;
    float m_BlendStep = 0.0f;
    std::int32_t m_Kind = kGoal;
    bool m_BlendActive = false;
    std::uint8_t m_Pass = 0;

    DirectorScriptSource m_Source;
    char m_File[64] = {};
    int m_PassFrames = 0;
    bool m_LoopBoundTold = false;
    bool m_OverrunTold = false;
    std::vector<TargetNote> m_TargetNotes;
    int m_TargetChanges = 0;
    int m_StateChanges = 0;

    static ReplayDirector* ms_pInstance;
    static CameraTaskLink* ms_pCameraLink;
    static int ms_RequestedKind;
    static int ms_RequestedTeam;
};
