// The match task that owns the match's game cameras: it reads the camera
// definition files of the stadium, keeps the list of cameras, knows which
// one is current and runs it every frame by the game state, and cycles the
// replay cameras through an instant replay. The scene tasks draw through its
// current camera and the input mapping turns the sticks into directions on
// the pitch by it. Published as gCameraTask, and as the match engine's view
// of the pitch, while it exists.
//
// At creation it reads the manual inputs ("/camera/inputs.xml"), makes the
// camera behaviour set, reads the camera files into named cameras, makes the
// chosen camera current and makes the camera subject. Every frame: the
// inputs, by game state the behaviour set and the current camera's rig, then
// the subject. Without camera files the task has one fixed camera, id 0,
// looking at the centre spot from the main stand.
#pragma once

#include "presentation/CutscenePart.h"

#include "app/Task.h"
#include "match/MatchPresentationLink.h"

#include "presentation/camera/CameraBehaviourSet.h"

#include <cstdint>

class ActiveCameraState;
class Camera;
class CameraInputDefinition;
class GameCamera;
struct CameraSettings;

// The wide view of the whole pitch from high in the main stand on the near
// touch line (the scene is in centimetres), matrices updated: the tools'
// fixed view of the demo scene.
void PlaceWideStandView(Camera& camera);

class CameraTask : public Task, public MatchPresentationLink::PitchView, public CameraTaskLink, public Cutscene::CameraLink {
public:
    static constexpr std::uint32_t kMask = 63;
    static constexpr int kMaxCameras = 160;
    static constexpr int kPlayCameraId = 0;
    static constexpr int kNetworkCameraId = 9;
    static constexpr int kMaxFiles = 8;

    explicit CameraTask(std::uint32_t currentBits = GAMESTATE_PLAY);
    ~CameraTask() override;

    void Update() override;
    void OnGameStateChange(std::uint32_t newBits, std::uint32_t oldBits) override;

    // The camera files of a stadium by its cut-scene id, in load order;
    // returns their count.
    static int CameraFiles(int cutsceneId, const char* (&files)[kMaxFiles]);

    // The first camera of the list with the id; null when absent.
    GameCamera* FindCamera(int id) const override;
    // An id no camera has keeps the current camera (with a debug line).
    void SelectCamera(int id) override;
    void SelectCameraWithSettings(const CameraSettings& settings) override;
    // The input definition of the id, the first when none has it.
    CameraInputDefinition* FindCameraDefinition(int id) const override;
    // The lens the match is drawn through; null when no camera is current.
    const Camera* GetCurrentLens() const;
    CameraBehaviourSet* GetBehaviourSet() const { return m_pBehaviours; }
    ShotSelector* GetShotSelector() const { return m_pShots; }
    // Off, the user's camera shows every state of play (comparisons and
    // tools); on by default.
    static void SetBehavioursEnabled(bool on) { ms_Behaviours = on; }
    ActiveCameraState* GetSubject() const { return m_pSubject; }
    // Already current: only its update; otherwise it becomes the current
    // and last selected camera and starts afresh.
    void SetCurrentCamera(GameCamera* camera);
    GameCamera* GetCurrentCamera() const { return m_pCurrentCamera; }
    // The current camera's forward view direction; null when none is.
    const Vec4* GetViewForward() const override;
    // Puts the cameras back to their starting views.
    void ResetCameras(bool full) override;
    // The next replay camera of the cycle (after the last, the first).
    void SwitchReplayCamera();
    int GetResetCount() const { return m_Resets; }
    int GetCameraCount() const { return m_CameraCount; }
    GameCamera* GetCamera(int i) const { return i >= 0 && i < m_CameraCount ? m_Cameras[i] : nullptr; }

    // Appends a camera of the id; null when the list is full.
    GameCamera* AddCamera(int id);
    // The cut-scene parts' cameras, by the part's tag (the camera's source):
    // a part without a camera of its own shows the first camera of the
    // cut-scene state. The shown part's camera stays current while the
    // cut-scene plays.
    void AddCamera(const XmlNode* cameraElement, const char* tag) override;
    void RemoveCamera(const char* tag) override;
    void MakeCurrent(const char* tag, bool mirrored) override;
    // Clears the current and last selected camera when they are this one,
    // and destroys it.
    void RemoveCamera(GameCamera* camera);

private:
    void LoadCameras();
    void LoadCameraFile(const char* path);
    void StartReplayCycle();
    // In an automatic replay: the camera of the director's state, when the
    // director changed its state since the last frame.
    void ShowDirectorState();
    int m_DirectorStateChanges = 0;

    GameCamera* m_pCurrentCamera = nullptr;
    GameCamera* m_pLastSelected = nullptr;
    GameCamera* m_Cameras[kMaxCameras] = {};
    int m_CameraCount = 0;
    int m_ReplayCursor = -1;
    std::uint32_t m_GameState;
    int m_Resets = 0;
    CameraBehaviourSet* m_pBehaviours = nullptr;
    ShotSelector* m_pShots = nullptr;
    static bool ms_Behaviours;
    ActiveCameraState* m_pSubject = nullptr;
    CameraInputDefinition* m_pDefinition7 = nullptr;
    GameCamera* m_pCutsceneCamera = nullptr;
};

// The camera task of the running match; null outside one.
extern CameraTask* gCameraTask;
