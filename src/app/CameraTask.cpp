#include "app/CameraTask.h"

#include "match/MatchQueryCache.h"
#include "platform/kernel/Kernel.h"
#include "presentation/GameCamera.h"

CameraTask* gCameraTask = nullptr;

CameraTask::CameraTask(std::uint32_t currentBits) : Task(currentBits, kMask)
{
    gCameraTask = this;
    if (GameCamera* play = AddCamera(kPlayCameraId)) {
        play->camera.LookAt(Vec4{0.0f, 18.0f, -48.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    }
    SelectCamera(kPlayCameraId);
}

CameraTask::~CameraTask()
{
    while (m_CameraCount > 0) {
        RemoveCamera(m_Cameras[m_CameraCount - 1]);
    }
    if (gCameraTask == this) {
        gCameraTask = nullptr;
    }
}

void CameraTask::Update()
{
    if (m_pCurrentCamera != nullptr) {
        m_pCurrentCamera->Update();
        // In a match the camera looks at the point the focus tracking gives.
        if (MatchQueryCache* cache = MatchQueryCache::Instance()) {
            Camera& camera = m_pCurrentCamera->camera;
            camera.LookAt(camera.position, cache->UpdateFocus(0));
        }
    }
}

GameCamera* CameraTask::FindCamera(int id) const
{
    for (int i = 0; i < m_CameraCount; ++i) {
        if (m_Cameras[i]->id == id) {
            return m_Cameras[i];
        }
    }
    return nullptr;
}

void CameraTask::SelectCamera(int id) { SetCurrentCamera(FindCamera(id)); }

void CameraTask::SetCurrentCamera(GameCamera* camera)
{
    if (camera != nullptr && camera == m_pCurrentCamera) {
        camera->Update();
        return;
    }
    m_pCurrentCamera = camera;
    m_pLastSelected = camera;
}

GameCamera* CameraTask::AddCamera(int id)
{
    if (m_CameraCount >= kMaxCameras) {
        kvoPrintf("CameraTask::AddCamera: the camera list is full\n");
        return nullptr;
    }
    GameCamera* camera = new GameCamera(id);
    if (camera != nullptr) {
        m_Cameras[m_CameraCount++] = camera;
    }
    return camera;
}

void CameraTask::RemoveCamera(GameCamera* camera)
{
    for (int i = 0; i < m_CameraCount; ++i) {
        if (m_Cameras[i] != camera) {
            continue;
        }
        if (m_pCurrentCamera == camera) {
            m_pCurrentCamera = nullptr;
        }
        if (m_pLastSelected == camera) {
            m_pLastSelected = nullptr;
        }
        for (int j = i + 1; j < m_CameraCount; ++j) {
            m_Cameras[j - 1] = m_Cameras[j];
        }
        --m_CameraCount;
        m_Cameras[m_CameraCount] = nullptr;
        delete camera;
        return;
    }
}

void CameraTask::ResetCameras(bool) { ++m_Resets; }

// The replay cameras come with the camera definition files.
void CameraTask::SwitchReplayCamera() {}
