// The camera behaviours: one per camera state (open play, corners, free
// kicks, transitions, the cut-scene ...), each with the cameras that joined
// it through their "InGame" element. This first version registers the
// cameras, keeps the user's camera and shows it in every state: choosing
// the state from the match comes with the whole behaviour set.
#pragma once

#include <cstdint>
#include <vector>

class XmlNode;

// What the behaviours ask of the camera task.
class CameraTaskLink {
public:
    virtual ~CameraTaskLink() = default;
    virtual void SelectCamera(int id) = 0;
    virtual void ResetCameras(bool full) = 0;
};

class CameraBehaviourSet {
public:
    static constexpr int kStates = 31;
    static constexpr int kOpenPlay = 0;

    explicit CameraBehaviourSet(CameraTaskLink* task);
    ~CameraBehaviourSet();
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
    void Update();
    void Suspend();
    void Resume();
    bool IsPlayView() const { return m_Current == kOpenPlay; }
    bool IsMatchView() const { return m_Current == kOpenPlay; }
    int GetCurrentState() const { return m_Current; }
    const std::vector<int>& Cameras(int state) const { return m_Cameras[state]; }

private:
    void Enter(int state);

    CameraTaskLink* m_pTask;
    std::vector<int> m_Cameras[kStates];
    int m_UserPosition = 0;
    int m_Current = -1;
    int m_Saved = -1;
    bool m_Suspended = false;
    static CameraBehaviourSet* ms_pInstance;
};
