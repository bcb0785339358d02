#include "presentation/CutsceneManager.h"
#include "render/nodes/GrassLayers.h"

#include "presentation/ScreenWipes.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"

namespace {

// The serving console of a network match tells the clients of its
// cut-scenes; a client hears of them and plays them as it is told.
NetworkMatchLink::Session* ServingSession() {
    if (gMatchData.m_NetworkGame == 0 || gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] == 0) return nullptr;
    return NetworkMatchLink::GetSession();
}

NetworkMatchLink::Session* AnySession() {
    return gMatchData.m_NetworkGame != 0 ? NetworkMatchLink::GetSession() : nullptr;
}

}  // namespace

CutsceneManager* CutsceneManager::ms_pInstance = nullptr;

CutsceneManager* CutsceneManager::Create() {
    Install(new CutsceneManager);
    return ms_pInstance;
}

void CutsceneManager::Destroy() {
    MatchPresentationLink::SetCutscenes(nullptr);
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

void CutsceneManager::Install(CutsceneManager* manager) {
    Destroy();
    ms_pInstance = manager;
    MatchPresentationLink::SetCutscenes(manager);
}

void CutsceneManager::Start() {
    ++m_Starts;
    if (NetworkMatchLink::Session* session = ServingSession()) session->OnCutsceneStart();
    gGrassSuspended = false;  // the layered grass shows in cutscenes only
    if (ScreenWipes* wipes = ScreenWipes::Instance()) wipes->m_DofOn = 1;
}

void CutsceneManager::End() {
    m_State = 0;
    // Where the match engine runs the camera states start afresh after a
    // cut-scene.
    if (gMatchData.m_NetworkGame == 0 || gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0)
        if (CameraBehaviourSet* behaviours = CameraBehaviourSet::Instance()) behaviours->Reset();
    gGrassSuspended = true;
    ++m_Ends;
    if (ScreenWipes* wipes = ScreenWipes::Instance()) {
        wipes->SetEndOfCutscene(true);
        wipes->m_Finished = 0;
        wipes->m_DofOn = 0;
    }
    if (NetworkMatchLink::Session* session = AnySession()) session->OnCutsceneEnded();
}

void CutsceneManager::Record(int id, bool queued) {
    if (m_RequestCount >= kMaxRecorded) return;
    m_Requests[m_RequestCount] = id;
    m_WasQueued[m_RequestCount] = queued;
    ++m_RequestCount;
}

void CutsceneManager::Request(int id) {
    Record(id, false);
    if (NetworkMatchLink::Session* session = ServingSession()) session->OnCutsceneRequest(id, false);
}

void CutsceneManager::Queue(int id) {
    Record(id, true);
    ++m_Queued;
}

int CutsceneManager::GetRequest(int i, bool* queued) const {
    if (i < 0 || i >= m_RequestCount) return -1;
    if (queued) *queued = m_WasQueued[i];
    return m_Requests[i];
}
