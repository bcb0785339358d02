// The camera behaviours: one per camera state (open play, corners, free
// kicks, transitions, the cut-scene ...), each with the cameras that joined
// it through their "InGame" element. Every frame of play the set reads the
// match's situation, chooses the camera state, and the state's behaviour
// decides which of its cameras is shown and what they look at.
#pragma once

#include "foundation/MathUtil.h"
#include "presentation/camera/ShotSelector.h"

#include <cstdint>
#include <memory>
#include <vector>

class XmlNode;
class CameraInputDefinition;
class GameCamera;
class CharacterModel;

// What the behaviours ask of the camera task.
class CameraTaskLink : public ShotSink {
public:
    virtual void SelectCamera(int id) = 0;
    virtual void ResetCameras(bool full) = 0;
    virtual GameCamera* FindCamera(int id) const = 0;
    virtual CameraInputDefinition* FindCameraDefinition(int id) const = 0;
};

// What the state choice reads of the match in one frame.
struct CameraSituation {
    int gameState = 0;      // the class id of the match engine's game state
    int nextGameState = 0;  // its pending next state's, 0 when none
    int cutsceneState = 0;  // 0 idle, 1-4 being prepared, 5 playing
    Vec4 ball{0.0f, 0.0f, 0.0f, 1.0f};  // centimetres
    bool setPiecePhase1 = false;
    bool setPieceUnderWay = false;
    bool setPieceShotStruck = false;
    bool inShootingRange = false;
    bool zonalFreeKick = false;
    bool throwInCloseUp = false;
    bool takerHuman = false;
    bool wideScreen = false;
    bool ballInFlight = false;
    bool ballFromSetPieceShot = false;
    // Fills it from the running match.
    static CameraSituation FromMatch();
};

class CameraBehaviour;

class CameraBehaviourSet {
public:
    static constexpr int kStates = 31;
    static constexpr int kOpenPlay = 0;
    static constexpr int kFreeKickInAir = 6;
    static constexpr int kKickOff = 8;
    static constexpr int kGoalKick = 11;
    static constexpr int kPenalty = 12;
    static constexpr int kCutscene = 30;

    CameraBehaviourSet(CameraTaskLink* task, ShotSelector* selector, int framesPerSecond = 50);
    ~CameraBehaviourSet();
    CameraBehaviourSet(const CameraBehaviourSet&) = delete;
    CameraBehaviourSet& operator=(const CameraBehaviourSet&) = delete;
    static CameraBehaviourSet* Instance() { return ms_pInstance; }

    // The index of a camera-state name (any case), -1 when none.
    static int CameraStateIndex(const char* name);
    static const char* CameraStateName(int index);
    // Appends the camera to the behaviour of the element's state; false
    // when the name is no camera state.
    bool AddCamera(int cameraId, const XmlNode* stateElement);
    // The open-play behaviour keeps the first camera of the id (the end of
    // its list when none has it).
    void SelectUserCamera(int cameraId);
    int GetUserCamera() const;

    void Reset();
    // The frame step on the running match's situation.
    void Update();
    void Update(const CameraSituation& situation);
    void Suspend();
    void Resume();
    void Resume(const CameraSituation& situation);
    bool IsSuspended() const { return m_Suspended; }
    // The current state's camera shown again, as a resume with an unchanged
    // choice shows it (after an instant replay that left the set running).
    void Reshow(const CameraSituation& situation);
    bool IsPlayView() const;
    bool IsMatchView() const;
    int GetCurrentState() const { return m_Current; }
    const std::vector<int>& Cameras(int state) const;
    // The camera state for the situation (-1: none); steps the timer.
    int ChooseCameraState(const CameraSituation& situation);
    int GetTimer() const { return m_Timer; }
    int InAirHold() const { return m_InAirHold; }
    int GoalDelay() const { return m_GoalDelay; }
    // The camera list position the state's behaviour shows, -1 when none.
    int CurrentPosition(int state) const;
    // A player leaving the pitch is framed no more.
    void OnCharacterRemoved(const CharacterModel* model);

private:
    void ChangeTo(int state, const CameraSituation& situation);

    std::unique_ptr<CameraBehaviour> m_Behaviours[kStates];
    int m_Current = -1;
    int m_Saved = -1;
    bool m_Suspended = false;
    std::int16_t m_Timer = 0;
    std::uint8_t m_InAirHold;
    std::uint8_t m_GoalDelay;
    static CameraBehaviourSet* ms_pInstance;
};
