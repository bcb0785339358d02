#include "app/MatchTasks.h"
#include "render/effects/Weather.h"

#include "app/CameraTask.h"
#include "app/GameManager.h"
#include "gamedata/MatchManager.h"
#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "foundation/Controller.h"
#include "foundation/MathUtil.h"
#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "frontend/InGameMenuState.h"
#include "frontend/OnlineKobAlertString.h"
#include "gamedata/MatchData.h"
#include "gamedata/records/SeasonAdmin.h"
#include "matchai/team/flow/GsEndOfMatch.h"
#include "app/ProgramManager.h"
#include "gamedata/RewardHandler.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiManager.h"
#include "match/MatchQuery.h"
#include "people/PlayerModels.h"
#include "platform/kernel/Kernel.h"
#include "presentation/CutsceneManager.h"
#include "render/text/FontManager.h"
#include "presentation/GameCamera.h"
#include "presentation/OsdNodes.h"
#include "presentation/PlayerCursor.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "foundation/References.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "match/CharacterModel.h"
#include "render/PresentationRandom.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/RenderLayer.h"
#include "render/scene/FogSettings.h"
#include "render/scene/RenderGraph.h"
#include "presentation/replay/ReplayBuffer.h"
#include "presentation/replay/ReplayEventList.h"
#include "presentation/camera/ActiveCameraState.h"
#include "foundation/XmlFile.h"
#include "presentation/replay/TeamShapeReplay.h"
#include "render/scene/Replayable.h"
#include "matchai/team/flow/GsAutoReplay.h"
#include "matchai/team/openplay/TeamShape.h"
#include "match/AiTeam.h"
#include "presentation/ScreenWipes.h"
#include "presentation/hud/HudPanels.h"
#include "presentation/hud/HudTriggers.h"
#include "presentation/hud/ScorePanels.h"
#include "presentation/hud/ReplayPanel.h"
#include "foundation/TextSystem.h"
#include "frontend/MenuSetup.h"
#include "render/frame/View.h"
#include "sound/commentary/CommentaryModule.h"
#include "sound/commentary/CommentaryRules.h"
#include "sound/SoundInterface.h"
#include "stadium/SkidMarkManager.h"
#include "stadium/effects/StadiumFlagsAndFloodlights.h"
#include "stadium/effects/ThrownObjects.h"
#include "stadium/crowd/Crowd.h"
#include "stadium/crowd/CrowdReactions.h"
#include "app/FrontEndManager.h"
#include "stadium/ball/BallNode.h"
#include "stadium/nets/GoalNet.h"
#include "stadium/props/PitchsideProps.h"
#include "stadium/scene/StadiumScene.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "people/PlayerModel.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

int gInstantReplayEnabled = 0;
int gInstantReplayFromUser = 0;
int gReplayHold = 0;

namespace {
// The scoreboard (and whoever else listens) keeps what it showed before a
// replay starts.
void SendReplayStarts() {
    const std::int32_t starts = 0;
    gEventManager.m_ReplayEvents.Send(&starts);
}
}  // namespace

namespace {

InGameMenuTask* s_pInGameMenuTask = nullptr;
InstantReplayTask* s_pInstantReplayTask = nullptr;
AutoReplayTask* s_pAutoReplayTask = nullptr;

ReplayBuffer* MatchReplayBuffer() { return ReplayBuffer::ms_pInstance; }

void WriteReplayLog(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteReplayLog(const char* tag, const char* format, ...) {
    GameManager* match = GameManager::Current();
    if (match == nullptr) return;
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    match->GetLog().Write(tag, "%s", text);
}

// The drawn ball in metres (the centre spot without one).
Vec4 ShownBallMetres() {
    const BallNode* ball = BallNode::Current();
    if (ball == nullptr) return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    return Vec4{ball->m_Position.x * 0.01f, ball->m_Position.y * 0.01f, ball->m_Position.z * 0.01f, 1.0f};
}

// The cameras follow the ball the replay shows.
void TellShownBall() {
    const Vec4 ball = ShownBallMetres();
    SetShownReplayBall(ball.x, ball.y, ball.z);
}

// While a replay shows, the drawn ball is the replay's, not the engine's.
void SetBallFollowsMatch(bool follows) {
    if (BallNode* ball = BallNode::Current()) ball->m_Follow = follows ? 1 : 0;
}

// The live team-shape value of a team, read only when the engine has
// refreshed it this frame (reading never refreshes the engine's record).
float LiveTeamShapeValue(int team) {
    static float s_Last[2] = {0.0f, 0.0f};
    const AiGame* game = gAiGame;
    if (team < 0 || team > 1 || game == nullptr) return 0.0f;
    for (const AiTeam* t : game->teams)
        if (t != nullptr && t->index == team && t->shape != nullptr && t->shape->valid)
            s_Last[team] = t->shape->GetPlayerValue(nullptr);
    return s_Last[team];
}

}  // namespace

// ------------------------------------------------------------------ AiTask

AiTask::AiTask(GameManager* match, std::uint32_t currentBits) : Task(currentBits, kMask), m_pMatch(match) {
    kvoPrintf("AiTask::AiTask\n");
    m_pAnim = new AnimManager;
    // The animation data: the match's pack (with the ball's set), the
    // player hierarchy and the motion database.
    AnimManager::LoadAnimationData();
    AiManager::CreateAll();
    CutsceneManager::Create();
    if (AiGame* game = gAiGame) {
        m_Built = true;
        AiManager::LoadAll(game);
    }
    m_pAnim->Update();
}

AiTask::~AiTask() {
    if (AiGame* game = gAiGame) AiManager::Shutdown(game, 1);
    AiManager::DestroyAll();
    CutsceneManager::Destroy();
    m_pAnim->Update();  // plans nobody holds any more go
    delete m_pAnim;
}

void AiTask::RestartEngine() {
    if (AiGame* game = gAiGame) AiManager::Shutdown(game, 0);
    AiManager::DestroyAll();
    m_pAnim->Update();  // plans nobody holds any more go
    delete m_pAnim;
    gMatchManager.ResetTeams(true);
    m_pAnim = new AnimManager;
    AnimManager::LoadAnimationData();
    AiManager::CreateAll();
    m_Built = false;
    if (AiGame* game = gAiGame) {
        m_Built = true;
        AiManager::LoadAll(game);
    }
    m_pAnim->Update();
}

bool AiTask::IsClient() const { return m_pMatch != nullptr && m_pMatch->GetState() == GAMESTATE_NETWORK_CLIENT; }

bool AiTask::LoadBallSkeleton() {
    AiGame* game = gAiGame;
    return game != nullptr && game->ball != nullptr && AnimManager::GetAnimationPack() != nullptr &&
           game->ball->model.LoadSkeleton(AnimManager::GetAnimationPack());
}

void AiTask::Update() {
    AiGame* game = gAiGame;
    CutsceneManager* cutscenes = CutsceneManager::Instance();
    const bool client = IsClient();
    const bool wasHeld = game != nullptr && game->GetBallState() == AiBall::kHeld;
    if (!client && game != nullptr) {
        AiManager::Update(game);
        if (cutscenes) cutscenes->Update();
        const int state = cutscenes ? cutscenes->GetState() : 0;
        if (state != 5 && state != 6) {
            m_pAnim->Update();
            // The models pose their skeletons from the motions just run.
            UpdatePlayerModels();
            AiHeap::FrameCheck();
        } else {
            // The cut-scene poses the people; the requests the match makes
            // meanwhile are let go (a long cut-scene ran the heap out).
            m_pAnim->CollectReleasedPlans();
        }
    } else if (cutscenes) {
        cutscenes->Update();
    }
    // The scene's nodes, the stadium and the weather come with their
    // subsystems; the crowd's mood moves on and its figures with it. While a
    // cut-scene shows each of its frames for two frames of the match, the
    // stands move on with its frames: both pictures of a frame are alike.
    if (cutscenes == nullptr || !cutscenes->HoldsPicture()) Crowd::Update();
    if (SkidMarkManager* skids = SkidMarkManager::Current()) skids->Update();
    Weather::UpdateWeatherDrift(IsReplayActive());
    if (!client && game != nullptr) {
        // The ball's model follows the hands that hold it, once more on the
        // frame it is let go.
        game->SyncBallModel(wasHeld && game->GetBallState() == AiBall::kLoose ? 1 : 0);
        AiManager::PostUpdate(game);
        // The drawn ball follows the ball (drawn or not: the replays record it).
        if (BallNode* ball = BallNode::Current()) ball->Update();
    }
    // The nets' cloth moves on (drawn or not: the ball meets it).
    StepGoalNets();
}

void AiTask::Activate() {
    if (AiGame* game = gAiGame) AiManager::Activate(game);
    m_Active = 1;
}

void AiTask::Deactivate() {
    if (AiGame* game = gAiGame) AiManager::Deactivate(game);
    m_Active = 0;
}

void AiTask::OnGameStateChange(std::uint32_t newBits, std::uint32_t oldBits) {
    Task::OnGameStateChange(newBits, oldBits);
    // After an instant replay the ball's scene object is put back to the
    // live match (the scene object comes with the stadium).
}

// ---------------------------------------------------------- InGameMenuTask

InGameMenuTask::InGameMenuTask(GameManager* match, std::uint32_t currentBits)
    : Task(currentBits, TASK_ALL_STATES), m_pMatch(match) {
    s_pInGameMenuTask = this;
    m_Active = 1;
    // The in-game menus' LED font lives as long as the task.
    FontManager::m_fm.LoadLedFont();
}

InGameMenuTask::~InGameMenuTask() {
    if (s_pInGameMenuTask == this) s_pInGameMenuTask = nullptr;
    FontManager::m_fm.UnloadLedFont();
}

void InGameMenuTask::Update() {
    if (!gInGameMenuOpen || m_pMatch == nullptr) return;
    // The in-game menus take their input and draw over the match view; an
    // online alert over them counts down.
    InGameMenuState::Frame(gController);
    if (gMatchData.m_NetworkGame != 0) OnlineKobAlertString::InGameFrame();
}

// ------------------------------------------------------- InstantReplayTask

namespace {
const GameCamera* InstantReplayCamera() { return gCameraTask != nullptr ? gCameraTask->GetCurrentCamera() : nullptr; }
}  // namespace

InstantReplayTask::InstantReplayTask(std::uint32_t currentBits) : Task(currentBits, GAMESTATE_INSTANT_REPLAY) {
    s_pInstantReplayTask = this;
    m_pPanel = new ReplayPanel;
    ReplayPanel::SetCameraSource(&InstantReplayCamera);
    gInstantReplayEnabled = 0;
    gInstantReplayFromUser = 0;
    // The user's replay opens with SELECT on the first pad of a match played
    // on this console alone.
    if (gMatchData.m_NetworkGame == 0) gInstantReplayEnabled = 1;
}

InstantReplayTask::~InstantReplayTask() {
    if (s_pInstantReplayTask == this) {
        s_pInstantReplayTask = nullptr;
        ReplayPanel::SetCameraSource(nullptr);
    }
    delete m_pPanel;
    m_pPanel = nullptr;
    SetInstantReplayShowing(false, 0.0f);
}

void InstantReplayTask::SetMode(int mode, float analogueSpeed) {
    static const float kSpeeds[] = {0.0f, 2.0f, -2.0f, 1.0f, 0.2f, -0.2f};
    m_Mode = mode;
    if (mode >= kPause && mode <= kSlowRewind)
        m_Speed = kSpeeds[mode];
    else if (mode == kAnalogue)
        m_Speed = analogueSpeed;
}

float InstantReplayTask::AxisSpeed(float axis, bool fromUser) {
    float speed = 0.0f;
    if (axis > 0.15f) speed = axis - 0.15f;
    if (axis < -0.15f) speed = axis + 0.15f;
    return fromUser ? speed : speed * 2.0f;
}

void InstantReplayTask::Update() {
    const LocalPadDevice* pad = gController[InGameMenuState::Instance().GetActiveController()];
    const float axis = pad && pad->m_ChannelCount > 2 ? pad->m_pChannels[2] : 0.0f;
    const float speed = AxisSpeed(axis, gInstantReplayFromUser != 0);
    const float before = m_Speed;
    if (std::fabs(speed) > 0.001f)
        SetMode(kAnalogue, speed);
    else if (m_Mode == kAnalogue)
        SetMode(kPause);
    const std::uint16_t pressed = pad ? pad->m_Pressed : 0;
    ReplayBuffer* buffer = MatchReplayBuffer();
    bool stepped = false;
    if (gInstantReplayFromUser) {
        if (pressed & (PAD_CIRCLE | PAD_SQUARE)) {
            if (buffer) buffer->Advance(pressed & PAD_CIRCLE ? ReplayBuffer::kFrame : -ReplayBuffer::kFrame);
            stepped = true;
        } else if ((pad ? pad->m_Buttons : 0) & PAD_L1) {
            SetMode(kPlay);
        } else if (m_Mode == kPlay) {
            SetMode(kPause);
        }
    } else {
        if (pressed & PAD_CIRCLE) SetMode(m_Mode == kPlay ? kPause : kPlay);
        if (pressed & PAD_R3) m_PadHidden = !m_PadHidden;
        if ((pressed & PAD_SELECT) && gCameraTask) {
            gCameraTask->SwitchReplayCamera();
            if (const GameCamera* camera = gCameraTask->GetCurrentCamera())
                WriteReplayLog("INSTANT", "camera %d", camera->id);
        }
    }
    SetInstantReplayShowing(true, m_Speed);
    if (!m_PanelSetUp) {
        m_pPanel->Setup();
        m_PanelSetUp = true;
    }
    m_pPanel->Update();
    if (buffer == nullptr) return;
    buffer->PlayInstant();
    TellShownBall();
    if (stepped || m_Speed != before)
        WriteReplayLog("INSTANT", "speed %.2f at %lld", double(m_Speed),
                       (long long)((buffer->GetPlayPosition() - buffer->GetNewestTime()) / ReplayBuffer::kFrame));
}

ReplayPanel* InstantReplayTask::PanelToDraw() {
    const InstantReplayTask* task = s_pInstantReplayTask;
    return task != nullptr && task->m_Running && task->m_PanelSetUp && !task->m_PadHidden ? task->m_pPanel : nullptr;
}

void InstantReplayTask::Activate() {
    m_Running = true;
    m_Active = 1;
    SetMode(kPause);
    SetInstantReplayShowing(true, m_Speed);
    SetBallFollowsMatch(false);
    if (SkidMarkManager* skids = SkidMarkManager::Current()) skids->SaveBeforeReplay();
    SendReplayStarts();
    WriteReplayLog("INSTANT", "speed %.2f at 0", double(m_Speed));
}

void InstantReplayTask::Deactivate() {
    if (ReplayBuffer* buffer = MatchReplayBuffer()) buffer->SkipToEnd();
    m_Active = 0;
    m_Running = false;
    SetInstantReplayShowing(false, 0.0f);
    SetBallFollowsMatch(true);
    if (SkidMarkManager* skids = SkidMarkManager::Current()) skids->RestoreAfterReplay();
}

// ---------------------------------------------------------- AutoReplayTask

AutoReplayTask::AutoReplayTask(std::uint32_t currentBits) : Task(currentBits, GAMESTATE_AUTO_REPLAY) {
    s_pAutoReplayTask = this;
    const char* file = gMatchData.m_NetworkGame ? ReplayDirector::kOnlineFile : ReplayDirector::kFile;
    {
        XmlFile script(file);
        // Without its file the director has no idiom: the replays keep the
        // play camera at the pass speed.
        if (script.RootNode() == nullptr) kvoPrintf("AutoReplayTask: %s cannot be read; replays are not directed\n", file);
        m_pDirector = new ReplayDirector(script.RootNode(), file);
    }
    m_pEvents = new ReplayEventList;
    gReplayEventList = m_pEvents;
}

AutoReplayTask::~AutoReplayTask() {
    if (s_pAutoReplayTask == this) s_pAutoReplayTask = nullptr;
    SetAutoReplayShowing(false, 1.0f);
    delete m_pEvents;
    m_pEvents = nullptr;
    delete m_pDirector;
    m_pDirector = nullptr;
}

void AutoReplayTask::ResetForRestart() {
    if (m_pEvents) m_pEvents->Clear();
    m_PlayCount = 0;
}

std::int32_t AutoReplayTask::GetReplayTime() { return ReplayEventList::Now(); }

void AutoReplayTask::LogDirector(bool always) {
    ReplayDirector& d = *m_pDirector;
    const int idiom = d.CurrentIdiomName(), state = d.CurrentStateName();
    const float speed = float(int(d.GetSpeed() * 100.0f + (d.GetSpeed() < 0.0f ? -0.5f : 0.5f))) / 100.0f;
    // A blend is told in steps of 0.05 and where it ends.
    const bool speedMoved = std::fabs(speed - m_LoggedSpeed) >= 0.049f || (!d.IsBlending() && speed != m_LoggedSpeed);
    if (always || idiom != m_LoggedIdiom || state != m_LoggedState || speedMoved) {
        WriteReplayLog("DIRECTOR", "pass %d idiom %d state %d speed %.2f at %d", m_PlayCount - m_FirstPass, idiom,
                       state, double(d.GetSpeed()), GetReplayTime());
        m_LoggedSpeed = speed;
    }
    m_LoggedIdiom = idiom;
    m_LoggedState = state;
    for (const ReplayDirector::TargetNote& t : d.TakeTargetNotes())
        WriteReplayLog("DIRECTOR", "target team %d player %d at %d", t.team, t.player, GetReplayTime());
}

std::int32_t AutoReplayTask::RewindFrames(int replayKind, std::int32_t recordedFrames) {
    const std::int32_t limit = replayKind == ReplayDirector::kDeadBall ? 180 : 300;
    return recordedFrames < limit ? recordedFrames : limit;
}

int AutoReplayTask::FirstPass(int replayKind, bool network) {
    return !network && replayKind == ReplayDirector::kGoal ? 0 : kShowings - 1;
}

void AutoReplayTask::StartReplay() {
    m_pDirector->Start(m_PlayCount);
    m_WipeStarted = false;
    if (ReplayBuffer* buffer = MatchReplayBuffer()) {
        const std::int32_t rewind = RewindFrames(m_pDirector->GetKind(), buffer->GetRecordedFrames());
        buffer->Advance(-rewind * ReplayBuffer::kFrame);
        ReplayFrameInfo info;
        buffer->Play(1.0f, &info);
        TellShownBall();
        const Vec4 ball = ShownBallMetres();
        WriteReplayLog("REPLAY", "pass %d kind %d rewind %lld ball %.2f %.2f %.2f", m_PlayCount - m_FirstPass,
                       m_pDirector->GetKind(),
                       (long long)((buffer->GetNewestTime() - buffer->GetPlayPosition()) / ReplayBuffer::kFrame),
                       double(ball.x), double(ball.y), double(ball.z));
    }
    if (gCameraTask) gCameraTask->ResetCameras(true);
    if (ActiveCameraState* subject = ActiveCameraState::Instance()) subject->Cut();
    m_FirstReplay = false;
    LogDirector(true);
}

void AutoReplayTask::EndPass() {
    const Vec4 ball = ShownBallMetres();
    WriteReplayLog("REPLAY", "end pass %d ball %.2f %.2f %.2f", m_PlayCount - m_FirstPass, double(ball.x), double(ball.y),
                   double(ball.z));
}

void AutoReplayTask::Activate() {
    m_Active = 1;
    m_PlayCount = m_FirstPass = FirstPass(ReplayDirector::GetRequestedKind(), gMatchData.m_NetworkGame != 0);
    m_FirstReplay = true;
    SetBallFollowsMatch(false);
    if (SkidMarkManager* skids = SkidMarkManager::Current()) skids->SaveBeforeReplay();
    SendReplayStarts();
    StartReplay();
    m_Running = true;
    SetAutoReplayShowing(true, m_pDirector->GetSpeed());
}

void AutoReplayTask::Update() {
    GameManager* match = GameManager::Current();
    m_Speed = gReplayHold ? 0.0f : m_pDirector->GetSpeed();
    SetAutoReplayShowing(true, m_Speed);
    // Cross skips the replay on a pad that plays in the match and that the
    // engine's replay state lets skip it.
    AiGameState* state = gAiGame ? gAiGame->gameState : nullptr;
    const GsAutoReplay* replayState =
        state && IsA(state, AiClassId::GSAUTOREPLAY) != 0 ? static_cast<const GsAutoReplay*>(state) : nullptr;
    for (int i = 0; i < ControllerTable::kDevices; ++i) {
        const PadDevice* pad = gController[i];
        if (pad && (pad->m_Pressed & PAD_CROSS) && MatchQuery::IsPadInPlay(i) &&
            (replayState == nullptr || replayState->CanSkip(i) != 0)) {
            if (ScreenWipes* wipes = ScreenWipes::Instance()) wipes->Start(0);
            if (match) match->RequestState(GAMESTATE_PLAY);
        }
    }
    ReplayBuffer* buffer = MatchReplayBuffer();
    ReplayFrameInfo info;
    const int result = buffer ? buffer->Play(m_Speed, &info) : 0;
    TellShownBall();
    if (result == 1 && !m_WipeStarted) {
        if (ScreenWipes* wipes = ScreenWipes::Instance()) wipes->Start(m_PlayCount + 1 < kShowings ? 3 : 0);
        m_WipeStarted = true;
    }
    // A pass ends at the newest frame (at once when nothing was recorded),
    // or when a script has held it far too long.
    if ((result == 0 && (m_Speed != 0.0f || buffer == nullptr || buffer->GetFramesInRing() < 3)) ||
        m_pDirector->IsPassOverrun()) {
        EndPass();
        if (++m_PlayCount < kShowings) {
            StartReplay();
        } else {
            if (match) match->RequestState(GAMESTATE_PLAY);
            return;
        }
    }
    if (info.cut && gCameraTask) gCameraTask->ResetCameras(true);
    m_pDirector->Update();
    LogDirector(false);
    // The match's task rests while the replay shows: the crowd goes on (the
    // fans celebrate through the goal's replay).
    Crowd::Update();
}

void AutoReplayTask::Deactivate() {
    if (ReplayBuffer* buffer = MatchReplayBuffer()) buffer->SkipToEnd();
    if (gCameraTask) gCameraTask->ResetCameras(true);
    m_Running = false;
    m_Active = 0;
    SetAutoReplayShowing(false, 1.0f);
    SetBallFollowsMatch(true);
    if (SkidMarkManager* skids = SkidMarkManager::Current()) skids->RestoreAfterReplay();
}

// -------------------------------------------------------- ReplayRecordTask

ReplayRecordTask::ReplayRecordTask(std::uint32_t currentBits) : Task(currentBits, GAMESTATE_PLAY) {}

void ReplayRecordTask::Update() {
    if (!MatchQuery::IsRecordablePhase()) return;
    ReplayBuffer* buffer = MatchReplayBuffer();
    if (buffer == nullptr) return;
    if (MatchQuery::IsAboutToRestart()) {
        Replayable::RequestCut();
        buffer->SetRecordedFrames(0);
    }
    buffer->RecordFrame();
    if (gReplayEventList != nullptr) gReplayEventList->Purge();
}

// ------------------------------------------------------------ scene tasks

const char* const MatchSceneTask::kPropNames[kProps] = {
    "REDCARDPRIM", "YELLOWCARDPRIM", "SUB_BOARD", "", "BOTTLE", "", "", "",
    "PODIUM",      "BALL",           "STRETCHER", "PHYSIO_BAG", "POST_high",
};

namespace {

// What a linesman's flag asks of the person who carries it.
bool LinesmanHandMatrix(void* person, int bone, Matrix44& out) {
    const auto* model = static_cast<PlayerModel*>(person);
    if (model->GetSkeleton() == nullptr) return false;
    // The bone counts the skeleton's leading matrix: 12 is joint 11. A
    // replay's flag stays in the hand the replay shows.
    model->GetDrawnJointMatrix(bone - 1, out);
    return true;
}
float LinesmanScale(void* person) {
    const float s = static_cast<PlayerModel*>(person)->m_InverseUnitScale;
    return s > 0.0f ? s : 1.0f;
}
bool LinesmanHidden(void* person) { return static_cast<PlayerModel*>(person)->m_Hidden; }
bool LinesmanMirrored(void* person) { return static_cast<PlayerModel*>(person)->IsAnimationMirrored(); }

}  // namespace

MatchSceneTask::MatchSceneTask(std::uint32_t currentBits) : Task(currentBits, 31) {
    // The weather comes with the scene it falls on.
    GameManager* match = GameManager::Current();
    Scene* scene = match ? match->GetScene() : nullptr;
    Weather::SetUpWeather(scene);
    if (scene == nullptr) return;
    // The floodlights' flares and the roof flags (none in a network match).
    AddStadiumSceneNode(*scene, new StadiumFlagsAndFloodlights(gMatchData.m_NetworkGame != 0), 9);
    // What the crowd may throw: made once, never thrown in a match.
    if (ToiletRolls::Current() == nullptr) AddStadiumSceneNode(*scene, ToiletRolls::CreateOnce(), 24);
    // The ball and its shadow, the cut-scene props, the assistants' flags
    // and the corner flags.
    AddStadiumSceneNode(*scene, new BallNode, 20);
    AddStadiumSceneNode(*scene, new BallShadowNode, 21);
    for (int i = 0; i < kProps; ++i) {
        const char* name = kPropNames[i];
        if (i >= 5 && i <= 7) name = kPropNames[4];
        if (i == 3) name = gTrophyModelName;
        if (name == nullptr || name[0] == '\0') continue;
        AddStadiumSceneNode(*scene, new SceneProp(name, i), 23);
    }
    if (gMatchData.m_OfficialsFlag != 0 && gMatchData.m_NetworkGame == 0) {
        LinesmanPersonHooks hooks;
        hooks.handMatrix = &LinesmanHandMatrix;
        hooks.scale = &LinesmanScale;
        hooks.hidden = &LinesmanHidden;
        hooks.mirrored = &LinesmanMirrored;
        SetLinesmanPersonHooks(hooks);
        for (int i = 0; i < 2; ++i)
            if (PlayerModel* linesman = FindPlayerModel(2, short(i + 1))) {
                auto* flag = new LinesmanFlag(i, linesman, "linesman_flag_1");
                // No cut-scene shows them yet: they are in the hands from the start.
                flag->m_Visible = 1;
                AddStadiumSceneNode(*scene, flag, 22);
                // His signals move the flag to the raised arm's hand.
                if (linesman->GetSkeleton() != nullptr)
                    linesman->GetSkeleton()->SubscribeEvent(LinesmanFlag::kHandEvent,
                                                            reinterpret_cast<void*>(std::intptr_t{i + 1}),
                                                            &LinesmanFlag::OnHandSkeletonEvent);
            }
    }
    for (int corner = 0; corner < 4; ++corner) AddStadiumSceneNode(*scene, new CornerFlag(corner), 31);
}

PausedSceneTask::PausedSceneTask(std::uint32_t currentBits) : Task(currentBits, GAMESTATE_PAUSED) {}

// ---------------------------------------------------------------- OsdTask

OsdTask::OsdTask(CameraTask*, std::uint32_t currentBits) : Task(currentBits, 31), m_GameState(currentBits) {
    for (int i = 0; i < 6; ++i) {
        auto* node = new OsdResource;
        node->m_Kind = i + 1;
        m_Nodes[i] = node;
    }
    m_Nodes[6] = new PenaltyOsd;
    m_Nodes[7] = new RadarOsd;
    m_Nodes[kReplayPad] = new ReplayPadNode;
    s_pOsdTask = this;
    void* markers = References::ResolveReference("PlayerMarkersNode", 6);
    void* osd = References::ResolveReference("OsdNode", 6);
    for (int i = 0; i < kNodes; ++i) {
        const bool onMarkers = i < 6 && i != 2;
        if (void* order = onMarkers ? markers : osd) m_Instances[i] = new RenderInstance(this, order, m_Nodes[i], nullptr);
    }
    // The screen wipes come last, in every match the game plays.
    if (ScreenWipes::ms_MakeInMatch) {
        ScreenWipes* wipes = ScreenWipes::Create();
        const bool random =
            gRewardHandler.IsEnabled(RewardNames::Id(kRandomWipesReward)) && gMatchData.m_GameMode == 1;
        const WipeChoice choice = ChooseWipes(random);
        for (int id = 0; id < ScreenWipes::kWipeIds; ++id) wipes->AddWipe(id, choice.file[id], choice.kind[id]);
        wipes->LoadWipes();
        m_OwnsWipes = true;
    }
    BuildHud();
    // The HUD's team-shape values are replayed with the rest of the match.
    TeamShapeReplay::ms_Source = &LiveTeamShapeValue;
    m_pTeamShape = new TeamShapeReplay;
}

namespace {
OsdTask::HudShown s_HudShown;
}  // namespace

const OsdTask::HudShown& OsdTask::LastHudShown() { return s_HudShown; }

void OsdTask::BuildHud() {
    Hud::CreateProgramObjects();
    InfoPanel::ForgetReportedLayouts();
    s_HudShown = HudShown{};
    // The in-match layouts and symbols come with the match's menu chunks;
    // the menus are the match's from now on (no root until a menu is asked
    // for).
    gMenuSetup.EnterInGame();
    m_pScoreBar = new ScoreBarPanel;
    m_pHudGraphics = new MenuGraphicList;
    m_pHudGraphics->RemoveFlag(MenuGraphic::kOwnsChildren);
    m_pHudGraphics->Add(m_pScoreBar);
    m_pScoreBar->SetStatusMessage(0, 115, 115, 0, 200, GetText(2086), GetText(1307));
    m_pScoreBar->SetStatusMessage(1, 115, 0, 0, 200, GetText(2087), GetText(1307));
    Hud::SetScoreBar(m_pScoreBar);
    if (View::m_instance.GetMainLayer() != nullptr) m_pHudPort = new ViewPort(View::m_instance, 0, 0, 512, 512);
    // The match's moments: the panel triggers hear the match in every
    // match, drawn or not (what they decide never moves the match).
    Hud::CreateHudTriggerState();
    Hud::SubscribeHudHandlers(*Hud::GetTriggerState());
    GameStatsPanel::SetMenusRequest(&OsdTask::StatsPanelEndsMatch);
}

void OsdTask::StatsPanelEndsMatch() {
    // The statistics end the match only where its hand-over goes to the
    // front end.
    const int season = gpSeason != nullptr ? gpSeason->m_Mode : 0;
    if (GsEndOfMatch::HandOverFor(gMatchData.m_GameMode, season) == GsEndOfMatch::kToFrontEnd)
        gProgramManager.RequestMenus();
}

void OsdTask::UpdateHudPanels() {
    ScoreBarPanel::SetMatchState(int(m_GameState), gInGameMenuOpen != 0);
    if (!m_pScoreBar->m_SetUp) m_pScoreBar->Setup();
    m_pScoreBar->Update();
    const CutsceneManager* cutscenes = CutsceneManager::Instance();
    Hud::UpdateHud(cutscenes != nullptr && cutscenes->HoldsPicture());
}

namespace {
// The box of the graphics a list draws (pixels); false when it draws none.
bool OsdHudBox(const MenuGraphicList& list, float& x0, float& y0, float& x1, float& y1) {
    bool any = false;
    for (MenuGraphic* g : list.Children()) {
        if (g->m_Flags & MenuGraphic::kHidden) continue;
        if (g->IsA(MenuGraphicIds::kList)) {
            any |= OsdHudBox(*static_cast<MenuGraphicList*>(g), x0, y0, x1, y1);
            continue;
        }
        g->CalcWH();
        if (g->Width() <= 0.0f && g->Height() <= 0.0f) continue;
        // Outside drawing each list holds its place relative to its parent.
        float x = 0.0f, y = 0.0f;
        for (const MenuGraphic* at = g; at != nullptr; at = at->GetParent()) x += at->m_Position.x, y += at->m_Position.y;
        x0 = std::min(x0, x), y0 = std::min(y0, y);
        x1 = std::max(x1, x + g->Width()), y1 = std::max(y1, y + g->Height());
        any = true;
    }
    return any;
}

void OsdHudReport(MenuGraphicList& panel, const char* name) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    if (!OsdHudBox(panel, x0, y0, x1, y1)) return;
    s_HudShown.panels.push_back({name ? name : "", int(x0 * 512.0f), int(y0 * 512.0f), int(x1 * 512.0f),
                                 int(y1 * 512.0f)});
}
}  // namespace

void OsdTask::DrawHud(RenderLayer& layer) {
    s_HudShown.panels.clear();
    s_HudShown.bar = m_pScoreBar->IsShownThisFrame();
    std::snprintf(s_HudShown.score, sizeof s_HudShown.score, "%s", m_pScoreBar->ScoreShown());
    std::snprintf(s_HudShown.clock, sizeof s_HudShown.clock, "%s", m_pScoreBar->ClockShown());
    if (m_pHudPort == nullptr) return;
    MenuGraphicList& panels = Hud::PanelList();
    if (s_HudShown.bar) OsdHudReport(*m_pScoreBar, m_pScoreBar->m_XmlName);
    for (MenuGraphic* g : panels.Children())
        if (g->IsA(HudIds::kInfoPanel)) OsdHudReport(*static_cast<InfoPanel*>(g), static_cast<InfoPanel*>(g)->m_XmlName);
    ReplayPanel* replay = m_GameState == GAMESTATE_INSTANT_REPLAY ? InstantReplayTask::PanelToDraw() : nullptr;
    if (replay != nullptr) OsdHudReport(*replay, replay->m_XmlName);
    DrawList list;
    list.BeginOnDrawHeap();
    // The bar's own graphics (the sponsor logo under it) go with the bar.
    if (s_HudShown.bar) m_pHudGraphics->DrawInto(*m_pHudPort, list);
    panels.DrawInto(*m_pHudPort, list);
    if (replay != nullptr) replay->DrawPanel(m_pHudPort, list, nullptr);
    layer.AddChain(list.End());
}

OsdTask* OsdTask::s_pOsdTask = nullptr;

OsdTask::~OsdTask() {
    if (s_pOsdTask == this) s_pOsdTask = nullptr;
    delete m_pTeamShape;
    m_pTeamShape = nullptr;
    TeamShapeReplay::ms_Source = nullptr;
    GameStatsPanel::SetMenusRequest(nullptr);
    if (HudTriggerState* state = Hud::GetTriggerState()) Hud::UnsubscribeHudHandlers(*state);
    Hud::DeleteHudTriggerState();
    Hud::PanelList().Reset();
    Hud::AnimManager().KillAll();
    Hud::HeldAnimManager().KillAll();
    delete m_pHudGraphics;
    delete m_pScoreBar;
    delete m_pHudPort;
    SuppressRadar(true, true);
    if (m_OwnsWipes) ScreenWipes::Destroy();
    for (RenderInstance*& i : m_Instances) {
        delete i;
        i = nullptr;
    }
    for (RenderNode*& n : m_Nodes) {
        delete n;
        n = nullptr;
    }
    RadarOsd::ms_Picture = RadarPicture{};
}

void OsdTask::Update() {
    PlayerCursor::BeginFrame();
    m_Markers.DrawMarkers(m_GameState == GAMESTATE_INSTANT_REPLAY);
    ++gOsdFrameCount;
    GatherRadar();
    UpdateHudPanels();
    Draw();
    // The wipes move on whether or not the frame is drawn.
    if (ScreenWipes* wipes = ScreenWipes::Instance()) wipes->Step();
}

void OsdTask::GatherRadar() {
    RadarPicture& r = RadarOsd::ms_Picture;
    r.shown = false;
    r.dots = 0;
    GameManager* match = GameManager::Current();
    const CameraBehaviourSet* behaviours = CameraBehaviourSet::Instance();
    const bool wanted = X5GameSettings::m_UserProfile.GetOptionWord(UserProfile::kDisplayElements) != 0;
    if (!wanted || behaviours == nullptr || !behaviours->IsPlayView() || match == nullptr) return;
    const bool play = MatchQuery::GetGameStateId() == 12 && match->GetState() == GAMESTATE_PLAY;
    const bool client = match->GetState() == GAMESTATE_NETWORK_CLIENT;
    if (!play && !client) return;
    MatchQuery::GetPitchSize(r.pitchWidth, r.pitchLength);
    for (int team = 0; team < 2; ++team)
        for (int i = 0; i < MatchQuery::GetTeamPlayerCount(team) && r.dots < RadarPicture::kMaxDots - 1; ++i)
            if (const CharacterModel* model = MatchQuery::GetTeamPlayerModel(team, i)) {
                r.position[r.dots] = model->m_Position;
                r.team[r.dots++] = team;
            }
    const Vec4 ball = MatchQuery::GetBallPosition();
    r.position[r.dots] = Vec4{ball.x * 100.0f, ball.y * 100.0f, ball.z * 100.0f, 1.0f};
    r.team[r.dots++] = 2;
    r.shown = true;
}

void OsdTask::Draw() {
    GameManager* match = GameManager::Current();
    const CameraTask* cameras = match ? match->GetCameraTask() : nullptr;
    GameCamera* current = cameras ? cameras->GetCurrentCamera() : nullptr;
    RenderLayer* layer = match ? match->m_pRenderLayer : nullptr;
    // A run without pictures has nothing to draw into.
    s_HudShown.pads.clear();
    ReplayPadNode::ms_Drawn = 0;
    if (current == nullptr || layer == nullptr || DrawPacketHeapFree() == 0) return;
    Camera& camera = current->camera;
    camera.m_pLayer = layer;
    DrawList list;
    list.BeginOnDrawHeap();
    // The scene's drawing may have left another target's frame selected.
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    layer->AddDrawEnvironment(list, false, false);
    list.CloseTag();
    DrawInto(list, camera);
    layer->AddChain(list.End());
    DrawHud(*layer);
}

void OsdTask::DrawInto(DrawList& list, const Camera& camera) {
    if (s_pOsdTask == nullptr) return;
    RenderOrderNode* orders[2] = {static_cast<RenderOrderNode*>(References::ResolveReference("PlayerMarkersNode", 6)),
                                  static_cast<RenderOrderNode*>(References::ResolveReference("OsdNode", 6))};
    // The pad shows only in the user's replay, unless R3 hid it.
    const bool pad = s_pOsdTask->m_GameState == GAMESTATE_INSTANT_REPLAY && InstantReplayTask::PanelToDraw() != nullptr;
    for (int n = 0; n < kNodes; ++n) {
        RenderInstance* i = s_pOsdTask->m_Instances[n];
        if (i != nullptr && (n != kReplayPad || pad)) static_cast<RenderOrderNode*>(i->m_pOrderNode)->Queue(i);
    }
    SelectTranslucentDrawState(list, nullptr);
    for (RenderOrderNode* order : orders) {
        if (order == nullptr) continue;
        order->DrawPass(camera, list, nullptr, 1);
        order->Clear();
    }
    SelectOpaqueDrawState(list, nullptr);
    ++s_pOsdTask->m_FramesDrawn;
    for (int i = 0; i < ReplayPadNode::ms_Drawn && i < 2; ++i) {
        const ReplayPadNode::Box& b = ReplayPadNode::ms_Boxes[i];
        s_HudShown.pads.push_back({i == 0 ? "buttons" : "sticks", b.x0, b.y0, b.x1, b.y1});
    }
}

void OsdTask::OnGameStateChange(std::uint32_t newBits, std::uint32_t oldBits) {
    Task::OnGameStateChange(newBits, oldBits);
    m_GameState = newBits;
}

OsdTask::WipeChoice OsdTask::ChooseWipes(bool random) {
    static const char* const kFirst[7] = {
        "wipes\\cardsCon.xml",   "wipes\\spiralAlphaCon.xml",    "wipes\\spiralTilesCon.xml",
        "wipes\\tiles_1Con.xml", "wipes\\tiles_alpha_1Con.xml", "wipes\\tiles_alpha_2Con.xml",
        "wipes\\xplodeCon.xml",
    };
    static const char* const kSecond[7] = {
        "wipes\\columnsCon.xml",   "wipes\\flashKobrootCon.xml",   "wipes\\right_wipeCon.xml",
        "wipes\\rowsCon.xml",      "wipes\\top_wipeCon.xml",       "wipes\\triangles_1Con.xml",
        "wipes\\triangles_2Con.xml",
    };
    WipeChoice c{};
    for (int id = 0; id < ScreenWipes::kWipeIds; ++id) {
        c.file[id] = ScreenWipes::kTableFiles[id];
        c.kind[id] = ScreenWipes::kTableSounds[id];
    }
    if (random) {
        // The wipes draw from the presentation's generator: the same choice
        // in every run of the match, and the match's own sequence untouched.
        const int slot = int(PresentationRandom::IntFastRand(3));
        const int first = int(PresentationRandom::IntFastRand(7));
        const int a = int(PresentationRandom::IntFastRand(7));
        int b = int(PresentationRandom::IntFastRand(7));
        if (b == a) b = (b + 1) % 7;
        int other = 0;
        for (int s = 0; s < 3; ++s) {
            c.kind[s] = 11;
            if (s == slot) {
                c.file[s] = kFirst[first];
            } else {
                c.file[s] = kSecond[other++ == 0 ? a : b];
            }
        }
    }
    return c;
}

// --------------------------------------------------------- SoundStateTask

SoundStateTask::SoundStateTask(std::uint32_t currentBits) : Task(currentBits, TASK_ALL_STATES) {
    if (Sound::Interface* sound = Sound::Interface::Instance()) sound->StartMatch();
    // A client of a network match says what the serving console chose (the
    // lines reach it as network sound events); only the others run rules.
    const bool client = gMatchData.m_NetworkGame != 0 && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] == 0;
    if (CommentaryModule::Instance && !client) {
        m_pCommentaryRules = new CommentaryRules(CommentaryModule::Instance);
        m_pCommentaryRules->Subscribe();
    }
    StorableHandlerMaker::ConstructHandlerImpl(m_StateHandler, this, &SoundStateTask::OnMatchState);
    HandlerList::Add(gEventManager.m_GameStateChangeEvents, m_StateHandler);
}

void SoundStateTask::OnMatchState(const void* event) {
    const auto* e = static_cast<const GameStateChangeEvent*>(event);
    if (e && e->newId == AiClassId::GSENDOFMATCH && e->previousId != AiClassId::GSENDOFMATCH) {
        if (Sound::Interface* sound = Sound::Interface::Instance()) sound->EndMatch();
    }
}

SoundStateTask::~SoundStateTask() {
    HandlerList::Remove(gEventManager.m_GameStateChangeEvents, m_StateHandler);
    delete m_pCommentaryRules;
    if (Sound::Interface* sound = Sound::Interface::Instance()) sound->LeaveMatch();
}

void SoundStateTask::OnGameStateChange(std::uint32_t newBits, std::uint32_t oldBits) {
    const std::uint32_t playing = GAMESTATE_PLAY | GAMESTATE_NETWORK_CLIENT | GAMESTATE_NETWORK_WAIT;
    Sound::Interface* sound = Sound::Interface::Instance();
    if ((newBits & playing) && oldBits == GAMESTATE_PAUSED) {
        ++m_Resumes;
        if (sound) sound->Resume();
    } else if (newBits == GAMESTATE_PAUSED && (oldBits & playing)) {
        ++m_Pauses;
        if (sound) sound->Pause();
    }
}
