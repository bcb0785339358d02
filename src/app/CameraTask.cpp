#include "app/CameraTask.h"

#include "app/MatchTasks.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "gamedata/Stadiums.h"
#include "gamedata/X5GameSettings.h"
#include "match/MatchQueryCache.h"
#include "platform/kernel/Kernel.h"
#include "presentation/GameCamera.h"
#include "render/Camera.h"

#include <cstdio>

CameraTask* gCameraTask = nullptr;

void PlaceWideStandView(Camera& camera) {
    camera.m_FocalLength = 2.3f;
    camera.m_Far = 40000.0f;
    camera.LookAt(Vec4{0.0f, 2900.0f, -8600.0f, 1.0f}, Vec4{0.0f, 0.0f, 300.0f, 1.0f});
    camera.UpdateMatrices();
}

namespace {

constexpr std::uint32_t kPlayStates = GAMESTATE_PLAY | GAMESTATE_NETWORK_CLIENT | GAMESTATE_NETWORK_WAIT;

}  // namespace

CameraTask::CameraTask(std::uint32_t currentBits) : Task(currentBits, kMask), m_GameState(currentBits) {
    // The manual inputs ("/camera/inputs.xml") come with the camera system.
    gCameraTask = this;
    MatchPresentationLink::SetPitchView(this);
    LoadCameras();
    kvoPrintf("CameraTask: %d cameras from the camera files\n", m_CameraCount);
    if (m_CameraCount == 0) AddCamera(kPlayCameraId);
    const int chosen = gMatchData.m_NetworkGame
                           ? kNetworkCameraId
                           : X5GameSettings::m_UserProfile.GetOptionWord(UserProfile::kMatchCamera);
    SelectCamera(chosen);
    if (m_pCurrentCamera == nullptr) SetCurrentCamera(m_Cameras[0]);
}

CameraTask::~CameraTask() {
    while (m_CameraCount > 0) RemoveCamera(m_Cameras[m_CameraCount - 1]);
    if (gCameraTask == this) gCameraTask = nullptr;
    if (MatchPresentationLink::GetPitchView() == this) MatchPresentationLink::SetPitchView(nullptr);
}

const Vec4* CameraTask::GetViewForward() const {
    return m_pCurrentCamera != nullptr ? &m_pCurrentCamera->camera.forward : nullptr;
}

int CameraTask::CameraFiles(int t, const char* (&files)[kMaxFiles]) {
    static const int kDirectorStadiums[] = {2, 4, 9, 10, 12, 14, 19, 20, 21};
    static char s_Director[32];
    int n = 0;
    files[n++] = "/camera/cameras.xml";
    files[n++] = "/camera/corner.xml";
    files[n++] = t == 2 ? "/camera/goalkick2.xml"
                 : t == 4 ? "/camera/goalkick4.xml"
                 : t == 20 ? "/camera/goalkick20.xml"
                           : "/camera/goalkick.xml";
    files[n++] = "/camera/throwin.xml";
    files[n++] = t == 21 ? "/camera/freekick21.xml" : "/camera/freekick.xml";
    files[n++] = "/camera/penalty.xml";
    files[n] = "/camera/director.xml";
    for (int stadium : kDirectorStadiums)
        if (stadium == t) {
            std::snprintf(s_Director, sizeof s_Director, "/camera/directorstad%d.xml", t);
            files[n] = s_Director;
        }
    return n + 1;
}

void CameraTask::LoadCameras() {
    const char* files[kMaxFiles];
    const int count = CameraFiles(Stadiums::GetPickedCutsceneId(), files);
    for (int f = 0; f < count; ++f) {
        XmlFile file(files[f]);
        const XmlNode* root = file.RootNode();
        if (root == nullptr) continue;
        for (const XmlNode* node = root->FirstChild(); node; node = node->NextSibling()) {
            if (!XmlNode::MatchName("Camera", node->NodeName())) continue;
            const XmlNode* id = node->SelectSingleNode("Id");
            if (id == nullptr) continue;
            if (GameCamera* camera = AddCamera(id->NodeIntValue())) {
                const XmlNode* replay = node->SelectSingleNode("Replay");
                camera->replay = replay != nullptr && replay->NodeIntValue() != 0;
            }
        }
    }
}

void CameraTask::Update() {
    // The manual inputs, the behaviour set and the active camera state come
    // with the camera system.
    if (m_GameState & kPlayStates) {
        if (m_pCurrentCamera) {
            m_pCurrentCamera->Update();
            // The focus tracking runs for the rigs to come; the view stays
            // the wide one.
            if (MatchQueryCache* cache = MatchQueryCache::Instance()) cache->UpdateFocus(0);
            PlaceWideStandView(m_pCurrentCamera->camera);
        }
    } else if (m_GameState == GAMESTATE_INSTANT_REPLAY) {
        if (m_pCurrentCamera == nullptr) SelectCamera(1);
        if (m_pCurrentCamera) m_pCurrentCamera->Update();
    } else if (m_GameState == GAMESTATE_AUTO_REPLAY || m_GameState == GAMESTATE_NETWORK_CLIENT_IDLE) {
        // A paused replay holds its shot.
        if (m_pCurrentCamera && GetReplayPlaybackSpeed() != 0.0f) m_pCurrentCamera->Update();
    }
}

void CameraTask::OnGameStateChange(std::uint32_t newBits, std::uint32_t oldBits) {
    if (!gMatchData.m_NetworkGame) {
        if (oldBits == GAMESTATE_INSTANT_REPLAY) {
            m_ReplayCursor = -1;
            m_ReplayCameraFlag = false;
        } else if ((oldBits & kPlayStates) && !gInstantReplayFromUser) {
            m_pRememberedPlayCamera = m_pCurrentCamera;
        }
        if (newBits == GAMESTATE_INSTANT_REPLAY) {
            StartReplayCycle();
        } else if ((newBits & kPlayStates) && m_pRememberedPlayCamera) {
            SetCurrentCamera(m_pRememberedPlayCamera);
            m_pRememberedPlayCamera = nullptr;
        }
    }
    Task::OnGameStateChange(newBits, oldBits);
    m_GameState = newBits;
}

void CameraTask::StartReplayCycle() {
    ResetCameras(true);
    m_ReplayCursor = -1;
    SwitchReplayCamera();
}

GameCamera* CameraTask::FindCamera(int id) const {
    for (int i = 0; i < m_CameraCount; ++i)
        if (m_Cameras[i]->id == id) return m_Cameras[i];
    return nullptr;
}

void CameraTask::SelectCamera(int id) { SetCurrentCamera(FindCamera(id)); }

void CameraTask::SetCurrentCamera(GameCamera* camera) {
    if (camera != nullptr && camera == m_pCurrentCamera) {
        camera->Update();
        return;
    }
    m_pCurrentCamera = camera;
    m_pLastSelected = camera;
    if (camera) camera->Start();
}

void CameraTask::ResetCameras(bool) {
    ++m_Resets;
    for (int i = 0; i < m_CameraCount; ++i) m_Cameras[i]->Reset();
}

void CameraTask::SwitchReplayCamera() {
    // The next replay camera after the cursor, wrapping to the first.
    for (int step = 1; step <= m_CameraCount; ++step) {
        const int i = (m_ReplayCursor + step) % m_CameraCount;
        if (!m_Cameras[i]->replay) continue;
        m_ReplayCursor = i;
        SetCurrentCamera(m_Cameras[i]);
        m_Cameras[i]->Update();
        m_ReplayCameraFlag = m_Cameras[i]->id == 4;
        return;
    }
}

GameCamera* CameraTask::AddCamera(int id) {
    if (m_CameraCount >= kMaxCameras) {
        kvoPrintf("CameraTask::AddCamera: the camera list is full\n");
        return nullptr;
    }
    GameCamera* camera = new GameCamera(id);
    PlaceWideStandView(camera->camera);
    m_Cameras[m_CameraCount++] = camera;
    return camera;
}

void CameraTask::RemoveCamera(GameCamera* camera) {
    for (int i = 0; i < m_CameraCount; ++i) {
        if (m_Cameras[i] != camera) continue;
        if (m_pCurrentCamera == camera) m_pCurrentCamera = nullptr;
        if (m_pLastSelected == camera) m_pLastSelected = nullptr;
        if (m_pRememberedPlayCamera == camera) m_pRememberedPlayCamera = nullptr;
        for (int j = i + 1; j < m_CameraCount; ++j) m_Cameras[j - 1] = m_Cameras[j];
        --m_CameraCount;
        m_Cameras[m_CameraCount] = nullptr;
        delete camera;
        return;
    }
}
