#include "presentation/CutsceneManager.h"
#include "render/nodes/GrassLayers.h"

#include "presentation/ScreenWipes.h"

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
    gGrassSuspended = false;  // the layered grass shows in cutscenes only
}

void CutsceneManager::End() {
    m_State = 0;
    gGrassSuspended = true;
    ++m_Ends;
    if (ScreenWipes* wipes = ScreenWipes::Instance()) wipes->m_EndOfCutscene = true;
}

void CutsceneManager::Record(int id, bool queued) {
    if (m_RequestCount >= kMaxRecorded) return;
    m_Requests[m_RequestCount] = id;
    m_WasQueued[m_RequestCount] = queued;
    ++m_RequestCount;
}

void CutsceneManager::Request(int id) { Record(id, false); }

void CutsceneManager::Queue(int id) {
    Record(id, true);
    ++m_Queued;
}

int CutsceneManager::GetRequest(int i, bool* queued) const {
    if (i < 0 || i >= m_RequestCount) return -1;
    if (queued) *queued = m_WasQueued[i];
    return m_Requests[i];
}
