/*
 * Owns the match's cameras, decides which one is current and evaluates it each frame according to
 * the game state. The constructor fills one ordered list from the camera files and registers the
 * task with the cut-scenes, the replay director and the option screens; the destructor withdraws
 * those links. Update runs the camera behaviours in play, follows the director in automatic
 * replays and keeps a cut-scene's camera on screen. Selections made here end in SetCurrentCamera.
 * The list order matters, because searches by id or tag take the first match and the replay cycle
 * walks the list.
 */
#include "app/CameraTask.h"

#include "frontend/OptionScreens.h"
#include "app/MatchTasks.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "gamedata/Stadiums.h"
#include "gamedata/X5GameSettings.h"
#include "match/MatchQueryCache.h"
#include "platform/kernel/Kernel.h"
#include "presentation/CutsceneManager.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraComponents.h"
#include "presentation/camera/CameraInput.h"
#include "presentation/camera/CameraNetwork.h"
#include "presentation/replay/ReplayDirector.h"
#include "render/Camera.h"
#include "render/images/RenderTarget.h"

#include <cstdio>
#include <cstring>

// Null while no task exists, so the helpers below test it on each use.
CameraTask* gCameraTask = nullptr;
bool CameraTask::ms_Behaviours = true;

// The eye is 2,900 up and 8,600 back from the pitch's centre, aimed at a point 300 beyond it.
void PlaceWideStandView(Camera& camera) {
    camera.m_FocalLength = 2.3f;
    camera.m_Far = 40000.0f;
    camera.LookAt(Vec4{0.0f, 2900.0f, -8600.0f, 1.0f}, Vec4{0.0f, 0.0f, 300.0f, 1.0f});
    camera.UpdateMatrices();
}

namespace {

// The play states are tested as a mask, so one shared bit is enough; the other states in Update
// are compared for equality.
constexpr std::uint32_t kPlayStates = GAMESTATE_PLAY | GAMESTATE_NETWORK_CLIENT | GAMESTATE_NETWORK_WAIT;
// In this state the current camera is still evaluated but the subject is not updated.
constexpr std::uint32_t kSubjectFrozenState = 128;
constexpr int kManualInputsId = 7;

}  // namespace

namespace {
// The layer render targets without one of their own go back to.
RenderLayer* CameraTaskCurrentLayer() {
    // Null without a task or a current camera, so callers need a fallback.
    const GameCamera* camera = gCameraTask != nullptr ? gCameraTask->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->camera.m_pLayer : nullptr;
}
}  // namespace

namespace {

// The option screens reach the match's camera task through this while it
// exists.
class CameraTaskOptionLink : public OptionCameraLink {
public:
    // Changes the camera on screen at once, while SelectUserCamera below only tells the behaviour
    // set of the choice.
    void SelectCamera(int camera) override {
        if (gCameraTask != nullptr) gCameraTask->SelectCamera(camera);
    }
    void SelectUserCamera(int camera) override {
        if (gCameraTask != nullptr && gCameraTask->GetBehaviourSet() != nullptr)
            gCameraTask->GetBehaviourSet()->SelectUserCamera(camera);
    }
    bool FindCamera(int camera, bool* overhead) const override {
        const GameCamera* found = gCameraTask != nullptr ? gCameraTask->FindCamera(camera) : nullptr;
        // `overhead` is left untouched when the camera is not found.
        if (found == nullptr) return false;
        *overhead = found->overhead;
        return true;
    }
};
CameraTaskOptionLink s_CameraTaskOptionLink;

}  // namespace

// The order matters: the shot selector exists before the behaviour set that takes it, and the
// cameras are loaded before one is selected. The subject is made last, which is why the methods
// that use it test it for null.
CameraTask::CameraTask(std::uint32_t currentBits) : Task(currentBits, kMask), m_GameState(currentBits) {
    gCurrentCameraLayer = &CameraTaskCurrentLayer;
    CameraInputs::Load("/camera/inputs.xml");
    m_pDefinition7 = CameraInputs::Count() > 0 ? CameraInputs::Find(kManualInputsId) : nullptr;
    CameraComponentFactory::Prepare();
    CameraNetwork::ResetWarnings();
    m_pShots = new ShotSelector(this);
    m_pBehaviours = new CameraBehaviourSet(this, m_pShots);
    gCameraTask = this;
    MatchPresentationLink::SetPitchView(this);
    Cutscene::SetCameraLink(this);
    LoadCameras();
    kvoPrintf("CameraTask: %d cameras from the camera files\n", m_CameraCount);
    // At least one camera is guaranteed from here on, so m_Cameras[0] below is valid even when no
    // camera file could be read.
    if (m_CameraCount == 0) {
        // The main stand's wide view of the centre spot.
        GameCamera* fixed = AddCamera(kPlayCameraId);
        fixed->camera.LookAt(Vec4{0.0f, 1800.0f, -4800.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        fixed->camera.UpdateMatrices();
    }
    const int chosen = gMatchData.m_NetworkGame
                           ? kNetworkCameraId
                           : X5GameSettings::m_UserProfile.GetOptionWord(UserProfile::kMatchCamera);
    m_pBehaviours->SelectUserCamera(chosen);
    SelectCamera(chosen);
    // SelectCamera keeps the current camera when the id is unknown, so a saved choice these files
    // do not contain falls back to the first camera loaded.
    if (m_pCurrentCamera == nullptr) SetCurrentCamera(m_Cameras[0]);
    // The option is taken from the camera really shown, which may not be the saved choice.
    if (!gMatchData.m_NetworkGame && m_pCurrentCamera != nullptr)
        X5GameSettings::m_UserProfile.SetOptionWord(UserProfile::kMatchCameraOption, m_pCurrentCamera->overhead ? 1 : 0);
    m_pSubject = new ActiveCameraState();
    ActiveCameraState::SetGameState(currentBits);
    OptionCameraLink::Install(&s_CameraTaskOptionLink);
    ReplayDirector::SetCameraLink(this);
}

// Each shared link is cleared only if it still points at this task, so a task that has since taken
// it over keeps it. The cameras go from the end of the list, which spares RemoveCamera any
// shifting, and the behaviour set is deleted before the shot selector it was given.
CameraTask::~CameraTask() {
    if (ReplayDirector::GetCameraLink() == this) ReplayDirector::SetCameraLink(nullptr);
    if (Cutscene::GetCameraLink() == this) Cutscene::SetCameraLink(nullptr);
    m_pCutsceneCamera = nullptr;
    while (m_CameraCount > 0) RemoveCamera(m_Cameras[m_CameraCount - 1]);
    CameraInputs::Free();
    m_pDefinition7 = nullptr;
    if (gCameraTask == this) {
        if (OptionCameraLink::Get() == &s_CameraTaskOptionLink) OptionCameraLink::Install(nullptr);
        gCameraTask = nullptr;
        gCurrentCameraLayer = nullptr;
    }
    delete m_pSubject;
    delete m_pBehaviours;
    delete m_pShots;
    CameraComponentFactory::Release();
    if (MatchPresentationLink::GetPitchView() == this) MatchPresentationLink::SetPitchView(nullptr);
}

// The pointer leads into the current camera itself: it does not follow a later switch and dies
// with that camera.
const Vec4* CameraTask::GetViewForward() const {
    return m_pCurrentCamera != nullptr ? &m_pCurrentCamera->camera.forward : nullptr;
}

const Camera* CameraTask::GetCurrentLens() const {
    return m_pCurrentCamera != nullptr ? &m_pCurrentCamera->camera : nullptr;
}

CameraInputDefinition* CameraTask::FindCameraDefinition(int id) const { return CameraInputs::Find(id); }

// Fills seven paths and returns 7; only the goal-kick, free-kick and director files depend on `t`.
// For t = 4 they are goalkick4.xml, freekick.xml and directorstad4.xml; for t = 21 they are
// goalkick.xml, freekick21.xml and directorstad21.xml.
int CameraTask::CameraFiles(int t, const char* (&files)[kMaxFiles]) {
    static const int kDirectorStadiums[] = {2, 4, 9, 10, 12, 14, 19, 20, 21};
    // The last path may point at this buffer, so it holds only until the next call. The longest
    // name, with a two-digit number, takes 27 bytes with its terminator.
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
    // n is not advanced here, so the loop can replace this entry with the stadium's own file; the
    // return value adds the one back.
    files[n] = "/camera/director.xml";
    for (int stadium : kDirectorStadiums)
        if (stadium == t) {
            std::snprintf(s_Director, sizeof s_Director, "/camera/directorstad%d.xml", t);
            files[n] = s_Director;
        }
    return n + 1;
}

// Appends a camera for each camera element directly under the root, in file order. A file without
// a root adds nothing.
void CameraTask::LoadCameraFile(const char* path) {
    XmlFile file(path);
    const XmlNode* root = file.RootNode();
    if (root == nullptr) return;
    // The file's own name, as the cameras keep it.
    const char* slash = std::strrchr(path, '/');
    // "/camera/corner.xml" gives "corner.xml". This takes the same place in the GameCamera
    // constructor as a cut-scene camera's tag.
    const char* name = slash != nullptr ? slash + 1 : path;
    const CameraFrame frame;
    for (const XmlNode* node = root->FirstChild(); node; node = node->NextSibling()) {
        if (std::strcmp(node->NodeName(), "Camera") != 0 && std::strcmp(node->NodeName(), "CAMERA") != 0) continue;
        // Tested before the camera is made, so the list never passes kMaxCameras and no camera is
        // left without an owner.
        if (m_CameraCount >= kMaxCameras) {
            kvoPrintf("CameraTask: the camera list is full; %s's further cameras are not read\n", name);
            return;
        }
        GameCamera* camera = new GameCamera(frame, node, name);
        m_Cameras[m_CameraCount++] = camera;
    }
}

// The file order sets the list order, so when two files use the same id, the earlier file's camera
// is the one FindCamera returns.
void CameraTask::LoadCameras() {
    const char* files[kMaxFiles];
    const int count = CameraFiles(Stadiums::GetPickedCutsceneId(), files);
    for (int f = 0; f < count; ++f) LoadCameraFile(files[f]);
}

void CameraTask::Update() {
    // Inputs, playback speed and game state are refreshed before any camera is evaluated, so that
    // the evaluations below work with this frame's values.
    CameraInputs::UpdateAll();
    CameraReplay::SetPlaybackSpeed(GetReplayPlaybackSpeed());
    ActiveCameraState::SetGameState(m_GameState);
    ActiveCameraState::SetAutoReplayActive(m_GameState == GAMESTATE_AUTO_REPLAY);
    if (m_GameState & kPlayStates) {
        // The focus tracking follows play whatever the camera (the match
        // reports the featured player through it).
        if (MatchQueryCache* cache = MatchQueryCache::Instance()) cache->UpdateFocus(0);
        // With the behaviours off the open-play behaviour (the user's
        // camera on the incident) shows every state.
        if (ms_Behaviours)
            m_pBehaviours->Update();
        else
            m_pBehaviours->Update(CameraSituation{});
        if (m_pCurrentCamera) m_pCurrentCamera->Evaluate();
    } else if (m_GameState == GAMESTATE_INSTANT_REPLAY) {
        // The current camera can be null here, because removing it from the list clears the
        // pointer without choosing another.
        if (m_pCurrentCamera == nullptr) SelectCamera(1);
        if (m_pCurrentCamera) m_pCurrentCamera->Evaluate();
    } else if (m_GameState == GAMESTATE_AUTO_REPLAY || m_GameState == GAMESTATE_NETWORK_CLIENT_IDLE) {
        if (m_GameState == GAMESTATE_AUTO_REPLAY) ShowDirectorState();
        // A paused replay holds its shot.
        if (m_pCurrentCamera && GetReplayPlaybackSpeed() != 0.0f) m_pCurrentCamera->Evaluate();
    } else if (m_GameState == kSubjectFrozenState) {
        if (m_pCurrentCamera) m_pCurrentCamera->Evaluate();
    }
    // The playing part's camera stays on screen whatever the cut-scene
    // state's behaviour chose.
    if (m_pCutsceneCamera != nullptr && m_pCurrentCamera != m_pCutsceneCamera) {
        const CutsceneManager* cutscenes = CutsceneManager::Instance();
        // The branches above may have evaluated a different camera, so the cut-scene's camera is
        // evaluated again after the switch.
        if (cutscenes != nullptr && cutscenes->GetState() == 5) {
            SetCurrentCamera(m_pCutsceneCamera);
            m_pCutsceneCamera->Evaluate();
        }
    }
    if (m_GameState != kSubjectFrozenState && m_pSubject != nullptr) m_pSubject->Update();
}

// An empty tag is refused because MakeCurrent and RemoveCamera ignore empty tags and could never
// find the camera again. The new camera is only listed; MakeCurrent shows it.
void CameraTask::AddCamera(const XmlNode* cameraElement, const char* tag) {
    if (cameraElement == nullptr || tag == nullptr || tag[0] == '\0') return;
    if (m_CameraCount >= kMaxCameras) {
        kvoPrintf("CameraTask: the camera list is full; the cut-scene camera %s is not made\n", tag);
        return;
    }
    const CameraFrame frame;
    m_Cameras[m_CameraCount++] = new GameCamera(frame, cameraElement, tag);
}

void CameraTask::RemoveCamera(const char* tag) {
    if (tag == nullptr || tag[0] == '\0') return;
    // Removes every camera with the tag. The walk runs backwards because each removal moves the
    // later entries down, which leaves the indices still to be visited unchanged.
    for (int i = m_CameraCount - 1; i >= 0; --i) {
        GameCamera* camera = m_Cameras[i];
        // The comparison stops at the size of `source`, so tags that differ only beyond that
        // length count as equal.
        if (std::strncmp(camera->source, tag, sizeof camera->source) != 0) continue;
        if (m_pCutsceneCamera == camera) m_pCutsceneCamera = nullptr;
        RemoveCamera(camera);
    }
}

// Shows the first camera with the tag, or the cut-scene state's first camera when the tag is empty
// or unknown. When neither exists, nothing changes. The choice is also remembered, so that Update
// can bring it back if a behaviour picks another.
void CameraTask::MakeCurrent(const char* tag, bool mirrored) {
    GameCamera* chosen = nullptr;
    for (int i = 0; i < m_CameraCount && chosen == nullptr && tag != nullptr && tag[0] != '\0'; ++i)
        if (std::strncmp(m_Cameras[i]->source, tag, sizeof m_Cameras[i]->source) == 0) chosen = m_Cameras[i];
    if (chosen == nullptr) {
        // The cut-scene state's first camera.
        if (m_pBehaviours != nullptr && !m_pBehaviours->Cameras(CameraBehaviourSet::kCutscene).empty())
            chosen = FindCamera(m_pBehaviours->Cameras(CameraBehaviourSet::kCutscene).front());
    }
    if (chosen == nullptr) return;
    // Set before the switch, because SetCurrentCamera activates or restarts the camera at once.
    chosen->mirrored = mirrored;
    m_pCutsceneCamera = chosen;
    // The cut shows the part's first recorded entry; the frame's camera
    // update shows it again and moves on, one entry a frame.
    SetCurrentCamera(chosen);
}

// Hands the view over between play, replays and the other states. Leaving the old state is handled
// before entering the new one, so a stored subject is restored before another is stored. Network
// games skip all of this and only record the new state.
void CameraTask::OnGameStateChange(std::uint32_t newBits, std::uint32_t oldBits) {
    if (!gMatchData.m_NetworkGame) {
        const bool wasPlay = (oldBits & kPlayStates) != 0, isPlay = (newBits & kPlayStates) != 0;
        // A change from an instant to an automatic replay is replay on both sides, so it makes no
        // cut below.
        const bool wasReplay = oldBits == GAMESTATE_INSTANT_REPLAY || oldBits == GAMESTATE_AUTO_REPLAY;
        const bool isReplay = newBits == GAMESTATE_INSTANT_REPLAY || newBits == GAMESTATE_AUTO_REPLAY;
        // The subject jumps, never glides, into and out of a replay.
        if (m_pSubject != nullptr && wasReplay != isReplay) m_pSubject->Cut();
        if (oldBits == GAMESTATE_INSTANT_REPLAY) {
            m_ReplayCursor = -1;
            if (CutsceneManager* cutscenes = CutsceneManager::Instance())
                cutscenes->SetFlag(CutsceneManager::kReplayCamera, false);
            if (m_pSubject) m_pSubject->RestorePrevious();
        }
        // The behaviours remember the play camera while the match is away
        // from play; an instant replay asked for straight from play leaves
        // them running.
        if (wasPlay && !isPlay && !gInstantReplayFromUser) m_pBehaviours->Suspend();
        if (newBits == GAMESTATE_INSTANT_REPLAY) {
            // The subject is stored before StartReplayCycle, which resets it; RestorePrevious
            // brings it back when the replay ends.
            if (m_pSubject) m_pSubject->StorePrevious();
            StartReplayCycle();
        }
        if (isPlay && !wasPlay) {
            const CameraSituation situation = ms_Behaviours ? CameraSituation::FromMatch() : CameraSituation{};
            // A suspended set resumes. One left running through a user's instant replay only has
            // to show its camera again; in other cases the behaviours carry on untouched.
            if (m_pBehaviours->IsSuspended())
                m_pBehaviours->Resume(situation);
            else if (oldBits == GAMESTATE_INSTANT_REPLAY)
                m_pBehaviours->Reshow(situation);  // back from the replay's cameras
        }
    }
    Task::OnGameStateChange(newBits, oldBits);
    // Update branches on this value, so it changes only after the handover is complete.
    m_GameState = newBits;
}

void CameraTask::StartReplayCycle() {
    ResetCameras(true);
    // With the cursor at -1 the search starts at (-1 + 1) % count = 0, the first camera in the
    // list.
    m_ReplayCursor = -1;
    if (m_pSubject) m_pSubject->Cut();
    SwitchReplayCamera();
}

// Acts once per change of the director's state, recognised by its change counter. The counter is
// noted before the camera is looked up, so a state without a camera keeps the present shot and is
// not tried again.
void CameraTask::ShowDirectorState() {
    const ReplayDirector* director = ReplayDirector::Instance();
    if (director == nullptr || director->GetStateChanges() == m_DirectorStateChanges) return;
    m_DirectorStateChanges = director->GetStateChanges();
    const ReplayIdiom* idiom = director->CurrentIdiom();
    const ReplayState* state = idiom != nullptr ? idiom->CurrentState() : nullptr;
    // The camera already on show is left out, because SetCurrentCamera would restart it.
    if (state != nullptr && state->camera != nullptr && state->camera != m_pCurrentCamera) SetCurrentCamera(state->camera);
}

GameCamera* CameraTask::FindCamera(int id) const {
    for (int i = 0; i < m_CameraCount; ++i)
        if (m_Cameras[i]->id == id) return m_Cameras[i];
    return nullptr;
}

void CameraTask::SelectCamera(int id) {
    GameCamera* camera = FindCamera(id);
    if (camera == nullptr) {
        kvoPrintf("CameraTask::SelectCamera: no camera %d; the current camera stays\n", id);
        return;
    }
    SetCurrentCamera(camera);
}

// The settings reach the camera's rig before it becomes current, so its activation already has
// them. A camera without a rig is selected as it is.
void CameraTask::SelectCameraWithSettings(const CameraSettings& settings) {
    GameCamera* camera = FindCamera(settings.cameraId);
    if (camera == nullptr) {
        kvoPrintf("CameraTask::SelectCameraWithSettings: no camera %d; the current camera stays\n", settings.cameraId);
        return;
    }
    if (camera->rig != nullptr) camera->rig->SetSettings(settings);
    SetCurrentCamera(camera);
}

// Choosing the camera that is already current restarts it instead of activating it again. Null is
// ignored, so this method never clears the current camera.
void CameraTask::SetCurrentCamera(GameCamera* camera) {
    if (camera == nullptr) return;
    if (camera == m_pCurrentCamera) {
        camera->Restart();
        return;
    }
    m_pCurrentCamera = camera;
    m_pLastSelected = camera;
    camera->Activate();
    camera->camera.UpdateMatrices();
}

// A full reset resets the whole subject, otherwise only its smoothing. Either way every camera in
// the list restarts, not just the current one.
void CameraTask::ResetCameras(bool full) {
    ++m_Resets;
    if (m_pSubject != nullptr) {
        if (full)
            m_pSubject->Reset();
        else
            m_pSubject->ResetSmoothing();
    }
    for (int i = 0; i < m_CameraCount; ++i) m_Cameras[i]->Restart();
}

// Moves to the next camera marked for replays and evaluates it at once, so its view is ready
// before the next Update. Without such a camera the subject is still reset but the view stays.
void CameraTask::SwitchReplayCamera() {
    if (m_pSubject) {
        m_pSubject->Reset();
        m_pSubject->Cut();
    }
    // The next replay camera after the cursor, wrapping to the first.
    for (int step = 1; step <= m_CameraCount; ++step) {
        // With 5 cameras and the cursor at 3 the order is 4, 0, 1, 2, 3. The last step returns to
        // the cursor, so a single replay camera is chosen again. An empty list never reaches the
        // division.
        const int i = (m_ReplayCursor + step) % m_CameraCount;
        if (!m_Cameras[i]->replay) continue;
        m_ReplayCursor = i;
        SetCurrentCamera(m_Cameras[i]);
        m_Cameras[i]->Evaluate();
        if (CutsceneManager* cutscenes = CutsceneManager::Instance())
            cutscenes->SetFlag(CutsceneManager::kReplayCamera, m_Cameras[i]->id == 4);
        return;
    }
}

// The task owns the camera it returns. Null means the list is full, which cannot happen in the
// constructor's call because the list is empty there.
GameCamera* CameraTask::AddCamera(int id) {
    if (m_CameraCount >= kMaxCameras) {
        kvoPrintf("CameraTask::AddCamera: the camera list is full\n");
        return nullptr;
    }
    GameCamera* camera = new GameCamera(id);
    m_Cameras[m_CameraCount++] = camera;
    return camera;
}

// Deletes a camera the list holds; one that is not listed is left alone.
void CameraTask::RemoveCamera(GameCamera* camera) {
    for (int i = 0; i < m_CameraCount; ++i) {
        if (m_Cameras[i] != camera) continue;
        // Every pointer the task keeps to this camera is cleared before the delete. No replacement
        // is chosen, so the current camera may be null afterwards.
        if (m_pCurrentCamera == camera) m_pCurrentCamera = nullptr;
        if (m_pLastSelected == camera) m_pLastSelected = nullptr;
        if (m_pCutsceneCamera == camera) m_pCutsceneCamera = nullptr;
        // The later entries move down by one, which keeps the list free of gaps and in its order.
        for (int j = i + 1; j < m_CameraCount; ++j) m_Cameras[j - 1] = m_Cameras[j];
        --m_CameraCount;
        m_Cameras[m_CameraCount] = nullptr;
        delete camera;
        return;
    }
}
