// The match task that owns the match's game cameras: it keeps the list of
// cameras, knows which one is current and runs it every frame. The scene
// tasks draw through its current camera and the input mapping turns the
// sticks into directions on the pitch by it. Published as gCameraTask while
// it exists.
//
// This first version builds one camera in place of the camera definition
// files (which come with the presentation): the play camera, id 0, high on
// the near touch line at the halfway line looking across the pitch (+z), and
// makes it current.
#pragma once

#include "app/Task.h"

#include <cstdint>

class GameCamera;

class CameraTask : public Task {
public:
    static constexpr std::uint32_t kMask = 63;
    static constexpr int kMaxCameras = 16;
    static constexpr int kPlayCameraId = 0;

    explicit CameraTask(std::uint32_t currentBits = GAMESTATE_PLAY);
    ~CameraTask() override;

    void Update() override;

    // The first camera of the list with the id; null when absent.
    GameCamera* FindCamera(int id) const;
    void SelectCamera(int id);
    // Already current: only its update; otherwise it becomes the current
    // and last selected camera.
    void SetCurrentCamera(GameCamera* camera);
    GameCamera* GetCurrentCamera() const { return m_pCurrentCamera; }
    // Puts the cameras back to their starting views (all of them when full).
    void ResetCameras(bool full);
    // The next replay camera of the cycle.
    void SwitchReplayCamera();
    int GetResetCount() const { return m_Resets; }

    // Appends a camera of the id; null when the list is full.
    GameCamera* AddCamera(int id);
    // Clears the current and last selected camera when they are this one,
    // and destroys it.
    void RemoveCamera(GameCamera* camera);

private:
    GameCamera* m_pCurrentCamera = nullptr;
    GameCamera* m_pLastSelected = nullptr;
    GameCamera* m_Cameras[kMaxCameras] = {};
    int m_CameraCount = 0;
    int m_Resets = 0;
};

// The camera task of the running match; null outside one.
extern CameraTask* gCameraTask;
