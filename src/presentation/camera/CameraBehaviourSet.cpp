#include "presentation/camera/CameraBehaviourSet.h"

#include "foundation/XmlNode.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraInput.h"

#include <cctype>

CameraBehaviourSet* CameraBehaviourSet::ms_pInstance = nullptr;

namespace {

const char* const kStateNames[CameraBehaviourSet::kStates] = {
    "CAM_STATE_OPEN_PLAY",
    "CAM_STATE_NEAR_CORNER",
    "CAM_STATE_FAR_CORNER",
    "CAM_STATE_FAR_CORNER_WIDE_SCREEN",
    "CAM_STATE_FREE_KICK",
    "CAM_STATE_THREATENING_FREE_KICK",
    "CAM_STATE_FREE_KICK_IN_AIR",
    "CAM_STATE_FREE_KICK_ZONAL",
    "CAM_STATE_KICK_OFF",
    "CAM_STATE_NEAR_THROW_IN",
    "CAM_STATE_FAR_THROW_IN",
    "CAM_STATE_GOAL_KICK",
    "CAM_STATE_PENALTY",
    "CAM_STATE_ESTABLISHING",
    "CAM_STATE_FOUL",
    "CAM_STATE_PLAYER_SWAP",
    "CAM_STATE_INJURED",
    "CAM_STATE_SP_TRANSITION_THROWIN",
    "CAM_STATE_SP_TRANSITION_CORNER",
    "CAM_STATE_SP_TRANSITION_GOAL_KICK",
    "CAM_STATE_SP_TRANSITION_FREE_KICK",
    "CAM_STATE_PENALTY_TAKEN_IN_SHOOTOUT",
    "CAM_STATE_CS_TRANSITION_FOUL",
    "CAM_STATE_CS_TRANSITION_GOAL",
    "CAM_STATE_CS_TRANSITION_SUBSTITUTION",
    "CAM_STATE_CS_TRANSITION_END_OF_PERIOD",
    "CAM_STATE_GOAL_KICK_CPU_CLOSE_UP",
    "CAM_STATE_GOAL_KICK_HUMAN_CLOSE_UP",
    "CAM_STATE_GOAL_KICK_CPU_CLOSE_UP_GOALIE",
    "CAM_STATE_THROW_IN_CLOSE_UP",
    "CAM_STATE_CUTSCENE",
};

bool SameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

CameraBehaviourSet* s_Registering = nullptr;

bool RegisterWithSet(int cameraId, const XmlNode* stateElement) {
    return s_Registering != nullptr && s_Registering->AddCamera(cameraId, stateElement);
}

}  // namespace

CameraBehaviourSet::CameraBehaviourSet(CameraTaskLink* task) : m_pTask(task) {
    ms_pInstance = this;
    s_Registering = this;
    SetCameraStateRegistrar(&RegisterWithSet);
}

CameraBehaviourSet::~CameraBehaviourSet() {
    if (s_Registering == this) {
        s_Registering = nullptr;
        SetCameraStateRegistrar(nullptr);
    }
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

int CameraBehaviourSet::CameraStateIndex(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < kStates; ++i)
        if (SameNoCase(kStateNames[i], name)) return i;
    return -1;
}

const char* CameraBehaviourSet::CameraStateName(int index) {
    return index >= 0 && index < kStates ? kStateNames[index] : "";
}

bool CameraBehaviourSet::AddCamera(int cameraId, const XmlNode* stateElement) {
    const int state = CameraStateIndex(stateElement != nullptr ? stateElement->NodeName() : nullptr);
    if (state < 0) return false;
    m_Cameras[state].push_back(cameraId);
    return true;
}

void CameraBehaviourSet::SelectUserCamera(int cameraId) {
    const std::vector<int>& list = m_Cameras[kOpenPlay];
    m_UserPosition = int(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == cameraId) {
            m_UserPosition = int(i);
            break;
        }
}

int CameraBehaviourSet::GetUserCamera() const {
    const std::vector<int>& list = m_Cameras[kOpenPlay];
    return m_UserPosition < int(list.size()) ? list[std::size_t(m_UserPosition)] : -1;
}

void CameraBehaviourSet::Reset() {
    m_Current = -1;
    m_Saved = -1;
}

void CameraBehaviourSet::Enter(int state) {
    m_Current = state;
    // The set-piece behaviours hand the inputs to the taker's pad and give
    // them back to the menus' pad as they are left; the user's camera,
    // standing in for them, takes the menus' pad.
    UseMenuCameraInputPad();
    if (m_pTask != nullptr) m_pTask->ResetCameras(true);
    // The user's camera frames the match's incident point.
    const int camera = GetUserCamera();
    if (camera >= 0 && m_pTask != nullptr) m_pTask->SelectCamera(camera);
    if (ActiveCameraState* subject = ActiveCameraState::Instance()) {
        subject->SetIncidentTarget();
        subject->UpdateSubject();
    }
}

void CameraBehaviourSet::Update() {
    if (m_Suspended) return;
    if (m_Current != kOpenPlay) Enter(kOpenPlay);
}

void CameraBehaviourSet::Suspend() {
    m_Suspended = true;
    m_Saved = m_Current;
    m_Current = -1;
}

void CameraBehaviourSet::Resume() {
    if (!m_Suspended) return;
    m_Suspended = false;
    m_Current = m_Saved;
    Enter(kOpenPlay);
}
