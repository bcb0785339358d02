#include "app/GameManager.h"
#include "app/MatchCrowd.h"

#include "app/MatchSetUp.h"

#include "app/CameraTask.h"
#include "presentation/GameCamera.h"
#include "people/CutscenePeople.h"
#include "people/models/PeopleAssetQueue.h"
#include "people/skinned/SkinnedFrame.h"
#include "app/Main.h"
#include "app/MatchScenery.h"
#include "app/MatchTasks.h"
#include "app/ProgramManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "foundation/Controller.h"
#include "foundation/MathUtil.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "app/InGameMenuCalls.h"
#include "frontend/InGameMenuState.h"
#include "frontend/OnlineKobAlertString.h"
#include "Network/OnlineTimeoutManager.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "foundation/MemPool.h"
#include "gamedata/MatchManager.h"
#include "gamedata/SheetLookups.h"
#include "gamedata/Stadiums.h"
#include "gamedata/records/SeasonAdmin.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/CollisionVolume.h"
#include "match/InputMapping.h"
#include "match/MatchDigest.h"
#include "match/MatchProcessLink.h"
#include "match/MatchQuery.h"
#include "match/RestartConfig.h"
#include "sound/SoundInterface.h"
#include "sound/SoundRack.h"
#include "sound/commentary/CommentaryModule.h"
#include "matchai/team/setpieces/GsSetPiece.h"
#include "menuframework/ActiveController.h"
#include "online/session/QandrimexClients.h"
#include "people/Hands.h"
#include "people/models/PeopleSetup.h"
#include "render/frame/VuMicrocodeManager.h"
#include "people/LodModelLimits.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"
#include "platform/kernel/Kernel.h"
#include "platform/sif/Sif.h"
#include "presentation/CutsceneManager.h"
#include "presentation/Trophies.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/PresentationLinks.h"
#include "matchai/team/flow/GsAutoReplay.h"
#include "presentation/replay/ReplayBuffer.h"
#include "presentation/replay/ReplayDirector.h"
#include "render/scene/Replayable.h"
#include "presentation/ScreenWipes.h"
#include "render/LightSet.h"
#include "render/frame/IPUManager.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/ClothGrid.h"
#include "stadium/SkidMarkManager.h"
#include "stadium/effects/AtmosphereEffects.h"
#include "stadium/effects/CloudShadow.h"

#include <cmath>
#include "stadium/ball/BallNode.h"
#include "render/nodes/CrowdFlags.h"
#include "render/nodes/FrameBufferImages.h"
#include "render/nodes/GrassLayers.h"
#include "stadium/pitch/PitchSurface.h"
#include "render/nodes/Markers.h"
#include "render/nodes/ColourPairs.h"
#include "render/scene/CameraFlash.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Scene.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/PresentationRandom.h"
#include "render/effects/LensFlare.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/ParticleSystem.h"
#include "render/effects/StadiumEffects.h"
#include "render/effects/Weather.h"
#include "match/MatchEnvironment.h"
#include "stadium/scene/Floodlights.h"
#include "app/NetworkGameTasks.h"
#include "Network/NetErrorQueue.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/ControllerServer.h"
#include "Network/NetworkGame.h"
#include "stadium/CrowdSeats.h"
#include "stadium/crowd/Crowd.h"
#include "stadium/crowd/CrowdSections.h"
#include "stadium/crowd/CrowdReactions.h"
#include "stadium/nets/GoalNet.h"
#include "presentation/replay/ReplayState.h"
#include "stadium/boards/AdBoards.h"
#include "stadium/scoreboard/Scoreboard.h"
#include "stadium/scene/StadiumScene.h"
#include "stadium/shadow/StadiumShadow.h"
#include "stadium/walkons/WalkOns.h"
#include "stadium/structure/StadiumStructure.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

int gInGameMenuOpen = 0;

GameManager* GameManager::ms_pCurrent = nullptr;

namespace {
// The pitch-side boards and the stadium's scoreboard of this match.
AdBoards* s_pAdBoards = nullptr;
Scoreboard* s_pScoreboard = nullptr;
void LogScoreboardMode(int mode) {
    GameManager* match = GameManager::Current();
    if (match == nullptr) return;
    int minutes = 0, seconds = 0;
    MatchQuery::GetClockMinutesSeconds(minutes, seconds);
    match->GetLog().Write("SCOREBOARD", "mode %d clock %02d:%02d score %d-%d", mode, minutes, seconds,
                          int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals));
}
void MakeScoreboard() {
    Scoreboard::Hooks hooks;
    hooks.gameState = [] {
        const GameManager* match = GameManager::Current();
        return match != nullptr ? int(match->GetState()) : 0;
    };
    Scoreboard::ms_Hooks = hooks;
    Scoreboard::ms_ModeSet = &LogScoreboardMode;
    delete s_pScoreboard;
    s_pScoreboard = new Scoreboard;
}
void DeleteBoardsAndScoreboard() {
    delete s_pScoreboard;
    s_pScoreboard = nullptr;
    Scoreboard::ms_ModeSet = nullptr;
    Scoreboard::ms_Hooks = Scoreboard::Hooks{};
    delete s_pAdBoards;
    s_pAdBoards = nullptr;
}

// The camera task the stadium asks whether the camera looks from overhead.
CameraTask* s_pViewCameras = nullptr;

// The skid marks of this match, and what they ask of the people.
SkidMarkManager* s_pSkidMarks = nullptr;
bool SkidFootPoint(const PlayerModel* model, int bone, Vec4& out) {
    if (model == nullptr || model->GetSkeleton() == nullptr) return false;
    Matrix44 m;
    model->GetDrawnJointMatrix(bone, m);
    out = Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}
bool SkidMirrored(const PlayerModel* model) { return model != nullptr && model->IsAnimationMirrored(); }
PlayerModel* SkidModelOf(const AiPlayer* player) {
    const AiGame* game = gAiGame;
    if (game == nullptr || player == nullptr) return nullptr;
    for (int side = 0; side < 2; ++side)
        if (game->teams[side] != nullptr && game->teams[side] == player->team)
            return FindPlayerModel(side, short(player->id));
    return nullptr;
}
int SkidPlayerIdOf(const PlayerModel* model) {
    const AiGame* game = gAiGame;
    if (game == nullptr || model == nullptr) return -1;
    for (int side = 0; side < 2; ++side) {
        const AiTeam* team = game->teams[side];
        if (team == nullptr) continue;
        for (int i = 0; i < team->players.size(); ++i)
            if (const AiPlayer* p = team->players[i]; p != nullptr && FindPlayerModel(side, short(p->id)) == model)
                return p->GetDatabaseId();
    }
    return -1;
}
// The breath's slot: player slot % 11 of side slot / 11, from the mouth of
// the drawn model; the player's motion in scene units per second.
bool BreathHead(int slot, Matrix44& head, Vec4& motion) {
    const AiGame* game = gAiGame;
    const int side = slot / 11, index = slot % 11;
    if (game == nullptr || side > 1 || game->teams[side] == nullptr) return false;
    const AiTeam* team = game->teams[side];
    if (index >= team->players.size() || team->players[index] == nullptr) return false;
    const AiPlayer* player = team->players[index];
    PlayerModel* model = FindPlayerModel(side, short(player->id));
    if (model == nullptr || model->GetSkeleton() == nullptr) return false;
    model->GetDrawnJointMatrix(4, head);
    const Vec4 v = player->GetVelocity();
    motion = Vec4{v.x * 100.0f, v.y * 100.0f, v.z * 100.0f, 0.0f};
    return std::isfinite(head.m[3][0]) && std::isfinite(head.m[3][1]) && std::isfinite(head.m[3][2]);
}
const char* SkidWeatherName(int weather) {
    static const char* const kNames[] = {"CLEAR", "OVERCAST", "RAIN", "SNOW"};
    return weather >= 0 && weather < 4 ? kNames[weather] : "CLEAR";
}
}  // namespace

namespace {

// The end of the match hands the player over: the challenge result or the
// season's match-end menu over the paused match, or the front end.
void HandOverMatch(MatchProcessLink::HandOver where) {
    GameManager* process = GameManager::Current();
    if (process == nullptr) return;
    InGameMenuState& menu = InGameMenuState::Instance();
    switch (where) {
    case MatchProcessLink::kToChallengeResult:
        menu.SetMenu(InGameMenuState::kChallengeResult);
        process->RequestState(GAMESTATE_PAUSED);
        process->EnterInGameMenu();
        break;
    case MatchProcessLink::kToSeasonMenu:
        gPauseController = std::uint8_t(std::max(FindFirstActiveController(), 0));
        process->RequestState(GAMESTATE_PAUSED);
        menu.SetMenu(InGameMenuState::kSeasonMatchEnd);
        process->EnterInGameMenu();
        break;
    case MatchProcessLink::kToFrontEnd:
        gProgramManager.RequestMenus();
        break;
    }
}

void LeaveInGameMenu() {
    if (GameManager* process = GameManager::Current()) process->LeaveInGameMenu();
}

// The match engine's replay request: the director takes the kind, and the
// automatic replay plays while the engine stands still (the engine's replay
// state hands over on its first update after play returns). A request
// without a kind shows nothing.
void RequestReplay(int kind, int team) {
    GameManager* process = GameManager::Current();
    if (process == nullptr) return;
    process->GetLog().Write("REPLAY", "%d %d", kind, team);
    if (kind < GsAutoReplay::kGoal || kind > GsAutoReplay::kDeadBall) return;
    // The consoles of a network match cannot yet play a replay together (the
    // clients would wait on a server that stands still): it shows none, and
    // the engine's replay state hands straight back.
    if (gMatchData.m_NetworkGame != 0) return;
    ReplayDirector::Request(kind, team);
    process->RequestState(GAMESTATE_AUTO_REPLAY);
}

const MatchProcessLink::Calls kProcessCalls = {&HandOverMatch, &LeaveInGameMenu, &RequestReplay};

// Game state 14: the kick-off cut-scene.
constexpr int kKickOffCutsceneState = 14;

// The newly pressed buttons of all eight controllers forgotten, so that the
// input that caused a change is not seen again.
void ClearControllerPresses() {
    for (int i = 0; i < ControllerTable::kDevices; ++i)
        if (LocalPadDevice* pad = gController[i]) {
            pad->m_Pressed = 0;
            pad->m_PrevButtons = pad->m_Buttons;
        }
}

// The first controller whose newly pressed buttons meet the mask.
bool FindPadWithButtonPressed(std::uint16_t mask, int* out) {
    for (int i = 0; i < ControllerTable::kDevices; ++i) {
        const PadDevice* pad = gController[i];
        if (pad && (pad->m_Pressed & mask) != 0) {
            *out = i;
            return true;
        }
    }
    return false;
}

// Whether the match made the vector units' residency caches (and takes them down).
bool s_MatchMadeVuCaches = false;

// A substitution: the outgoing player's model leaves, the incoming player's
// (a goalkeeper's when asked) is made in its place.
void ExchangePlayerModels(int side, short offId, short onId, bool goalkeeper) {
    if (PlayerModel* off = FindPlayerModel(side, offId)) {
        // The cameras frame the player leaving the pitch no more.
        if (CameraBehaviourSet* behaviours = CameraBehaviourSet::Instance()) behaviours->OnCharacterRemoved(off);
        if (ActiveCameraState* subject = ActiveCameraState::Instance())
            if (subject->IsTarget(off, true)) subject->ResetTargets();
        ReleasePlayerModel(off);
    }
    // The model the people-asset queue built for him, else one built now:
    // a substitute is never without one.
    if (TakeBuiltSubstitute(side, onId) == nullptr) CreatePlayerModel(side, onId, goalkeeper);
}

}  // namespace

std::uint32_t GameManager::NetworkSeed(std::uint32_t home, std::uint32_t away, std::uint32_t weather,
                                       std::uint32_t strictness, std::uint32_t substitutions) {
    return home * (away * 2u) * ((weather + 1u) * 4u) * ((strictness + 1u) * 8u) * ((substitutions + 1u) * 16u);
}

bool GameManager::LoadWeatherTint(TexManager::WeatherTint& tint, const char* file, int weather) {
    static const char* const kElements[4] = {"HLS_CLEAR", "HLS_OVERCAST", "HLS_RAIN", "HLS_SNOW"};
    if (weather < 0 || weather > 3) return true;
    char path[128];
    std::snprintf(path, sizeof path, "resources/%s", file);
    XmlFile xml(path);
    const XmlNode* root = xml.RootNode();
    const XmlNode* element = root ? root->SelectSingleNode(kElements[weather]) : nullptr;
    const XmlNode* activate = element ? element->SelectSingleNode("ACTIVATE") : nullptr;
    if (activate == nullptr || strcasecmp(activate->NodeValue(), "ON") != 0) return true;
    const int remembered = tint.m_Active;
    tint.m_Active = 1;
    std::uint16_t* values[3] = {&tint.m_Lightness, &tint.m_Saturation, &tint.m_Whiteness};
    const char* const names[3] = {"LIGHTNESS", "SATURATION", "WHITENESS"};
    for (int i = 0; i < 3; ++i) {
        const XmlNode* node = element->SelectSingleNode(names[i]);
        const char* text = node ? node->NodeValue() : nullptr;
        char* end = nullptr;
        const long value = text ? std::strtol(text, &end, 10) : 0;
        if (text == nullptr || end == text || *end != '\0' || value < -32768 || value > 65535) {
            tint.m_Active = 0;
            return false;
        }
        *values[i] = std::uint16_t(value);
    }
    TexManager::ApplyWeatherTint(1);
    tint.m_Active = remembered;
    return true;
}

void GameManager::ChooseOfficialAppearances(int strictness, int (&looks)[3]) {
    looks[0] = 50000 + (strictness == 1 ? 6 : strictness == 2 ? 12 : 0) + int(MathUtil::IntFastRand(6));
    looks[1] = 50000 + int(MathUtil::IntFastRand(19));
    while (looks[1] == looks[0]) looks[1] = 50000 + int(MathUtil::IntFastRand(19));
    looks[2] = 50000 + int(MathUtil::IntFastRand(19));
    while (looks[2] == looks[0] || looks[2] == looks[1]) looks[2] = 50000 + int(MathUtil::IntFastRand(19));
}

GameManager::GameManager(ProgramServices* services)
    : m_State(GAMESTATE_PLAY),
      m_PreviousState(0),
      m_ChangePending(0),
      m_RequestedState(0),
      m_Restart(0),
      m_PadCheckArmed(1),
      m_pServices(services ? services : &ProgramServices::Program()) {
    ms_pCurrent = this;
    // The day's simulated-team counts cannot stay on the heap while the
    // match is played; the front end unpacks them when it is built again.
    gSeason.PackTeamsPlayedToday();
    MatchProcessLink::Install(&kProcessCalls);
    InGameMenuCalls::Install(this);
    // The presentation's answers stay in place after the match, idle.
    InstallPresentationLinks();
    for (int step = 1; step <= kConstructionSteps; ++step) m_pServices->BuildMatchStep(*this, step);
}

void GameManager::JoinNetworkGame() {
    NetworkGame::Manager* game = NetworkGame::Manager::GetInstance();
    int role = 0;
    if (gpNetwork == nullptr || game == nullptr || !gpNetwork->JoinSession(&role)) {
        if (game) game->m_State = NetworkGame::Manager::kStateJoinFailed;
        RequestState(GAMESTATE_NETWORK_WAIT);
    } else if (role == 0) {
        RequestState(GAMESTATE_NETWORK_CLIENT);
        gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 0;
        gMatchData.m_NetworkFlags[MatchData::NETWORK_RUNS_LOGIC] = 0;
    } else if (role == 1) {
        gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 1;
        gMatchData.m_NetworkFlags[MatchData::NETWORK_RUNS_LOGIC] = 1;
    } else {
        // Host migration chooses the serving console: the match waits.
        game->m_State = NetworkGame::Manager::kStateWaitingForRole;
        gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 0;
        gMatchData.m_NetworkFlags[MatchData::NETWORK_RUNS_LOGIC] = 0;
        RequestState(GAMESTATE_NETWORK_WAIT);
    }
    if (game && game->m_State == NetworkGame::Manager::kStateJoinFailed) {
        InGameMenuState::Instance().SetMenu(26);
        EnterInGameMenu();
    }
    if (game && game->m_State == NetworkGame::Manager::kStateJoinFailed && gpNetwork) {
        char reports[128];
        gpNetwork->GetErrors()->DescribeReports(reports, sizeof reports);
        GetLog().Write("NETERROR", "join %s", reports);
    }
    if (game) GetLog().Write("NETJOIN", "role %d state %d", role, game->m_State);
}

void GameManager::ConstructionStep(int step) {
    const bool network = gMatchData.m_NetworkGame != 0;
    switch (step) {
    case 1:
        gMatchPlayTime = 0;
        gMatchLoading = true;
        gInGameMenuOpen = 0;
        kvoPrintf("Game Manager START - IOP Free Memory %d\n", int(kvoSifQueryTotalFreeIopHeap()));
        PrintMatchLineups();
        break;
    case 2:
        // Every console of a network match shares the sequence.
        if (!network) {
            MathUtil::SeedIntFastRandFromClock();
        } else {
            gMatchData.m_Settings.m_Weather.ResolveWeather();
            MathUtil::SetSeed(NetworkSeed(std::uint16_t(gMatchData.m_HomeTeam.m_FullNameIndex),
                                          std::uint16_t(gMatchData.m_AwayTeam.m_FullNameIndex),
                                          std::uint32_t(gMatchData.m_Settings.m_Weather.m_Resolved),
                                          std::uint32_t(gMatchData.m_Settings.m_Strictness),
                                          gMatchData.m_SubstitutionsAllowed));
        }
        // What only shows or sounds the match draws from its own sequence.
        PresentationRandom::SetSeed(MathUtil::gLastSeed);
        break;
    case 3:
        Replayable::ClearRegistry();
        // The global textures come with the renderer. The match's
        // video-memory layout comes first: resident
        // room for the textures the match loads.
        TexManager::SetVramLayout(1);
        ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", "InGame");
        if (!LensFlare::LoadTemplates())
            kvoPrintf("GameManager: the lens flares \"resources\\global\\lensflare\\LensFlareTemplates.xml\" did not load\n");
        // The match's ".pri" chunks are found by name from here on.
        CreateInMemoryFileList();
        break;
    case 4:
        m_KitChoice.ChooseKits();
        IAL0_CreatePools();
        IAL0_InitAngleLimits();
        delete m_pReplayBuffer;
        m_pReplayBuffer = new ReplayBuffer;
        break;
    case 5: {
        gMatchData.m_Settings.m_Weather.ResolveWeather();
        const bool rain = gMatchData.m_Settings.m_Weather.m_Resolved == 2;
        m_ClearColour[0] = rain ? 0 : 88;
        m_ClearColour[1] = rain ? 0 : 104;
        m_ClearColour[2] = rain ? 0 : 16;
        m_ClearColour[3] = 128;
        m_pRenderLayer = new RenderLayer(View::m_instance, 0, 0, 512, 512);
        m_pRenderLayer->SetClearColour(m_ClearColour[0], m_ClearColour[1], m_ClearColour[2], m_ClearColour[3]);
        View::m_instance.AddRenderLayer(m_pRenderLayer);
        break;
    }
    case 6:
        ClearSheetLookups();
        std::snprintf(m_StadiumPath, sizeof m_StadiumPath, "resources\\%s\\", Stadiums::m_PickedStadium.m_Path);
        // One separator throughout, as the file names the loaders report.
        for (char* c = m_StadiumPath; *c; ++c)
            if (*c == '/') *c = '\\';
        IPUManager::Reset();
        {
            // The time of day and the weather are resolved by now.
            LightSetChoice lights;
            lights.day = gMatchData.m_Settings.m_TimeOfDay.m_Resolved != 1;
            lights.weather = gMatchData.m_Settings.m_Weather.m_Resolved;
            lights.clearDayStadium = Stadiums::m_PickedStadium.m_SunDirection == 1;
            lights.cornerFloodlights = Stadiums::m_PickedStadium.m_FloodLightingType == 1;
            LightSet::LoadLightSets("defaultlightsets.xml", "resources\\", lights);
        }
        if (!LoadParticleFile("particleresources.xml", "resources\\"))
            kvoPrintf("GameManager: the particle file \"resources\\particleresources.xml\" did not load\n");
        break;
    case 7:
        // The pitch-side boards' adverts, before the stadium's meshes that
        // show them.
        AdBoards::ms_ReplayActive = &IsReplayActive;
        AdBoards::ms_PictureHeld = [] {
            const CutsceneManager* cutscenes = CutsceneManager::Instance();
            return cutscenes != nullptr && cutscenes->HoldsPicture();
        };
        delete s_pAdBoards;
        s_pAdBoards = new AdBoards;
        // The animated textures, the stadium, the crowd and the pitch
        // resources come with their subsystems; the scenery's named textures:
        LoadMatchSceneryTextures(gMatchData.m_Settings.m_Weather.m_Resolved, CrowdSeats::GetSupporterValue());
        // The crowd (its attendance and fill), and the crowd's mood.
        CreateMatchCrowd();
        gCrowdReactions = new CrowdReactions;
        gCrowdReactions->Initialise();
        // The cloud picture whose shadow drifts over the pitch by day.
        if (!LoadCloudTexture()) kvoPrintf("GameManager: no cloud picture \"resources/General_Textures/_cloud_layer1.pim\"; no cloud shadow\n");
        // The layered grass's settings, then the pitch: its grass, this
        // match's mowing pattern, wear and markings; and the global meshes
        // (the ball, the figure).
        LoadGrassConfig("resources\\grassconfig.xml");
        LoadPitchResources("pitchresources.xml", "resources\\pitch\\");
        LoadBallTextures("\\resources\\global\\");
        LoadMeshDescriptionFile("resource.xml", "resources\\global\\", "InGame", true, nullptr);
        // The competition's trophy and its podium for the cut-scenes of a final.
        Trophies::LoadTrophiesAndPodiums();
        break;
    case 8: {
        // The stadium's meshes and the render graphs come before the scene
        // that draws them through their leaves.
        if (!LoadMeshDescriptionFile("Resource.xml", m_StadiumPath, "InGame", true, nullptr))
            kvoPrintf("GameManager: the stadium's meshes \"%sResource.xml\" did not load\n", m_StadiumPath);
        // The scoreboard draws into the screen's picture the stadium's meshes made.
        MakeScoreboard();
        m_pMainGraph = new RenderGraph("rendergraph.xml", "resources\\", 0);
        m_pSpecialGraph = new RenderGraph("SpecialRenderGraph.xml", "resources\\", 0);
        // The skinned managers to the scene's nodes (soft 0 and both hard
        // ones "EntityNode", soft 1 "DebugNode").
        SkinnedManagers::BindToScene();
        char name[sizeof m_StadiumPath + 16];
        std::snprintf(name, sizeof name, "%scollisions.bin", m_StadiumPath);
        if (CollisionVolume::Load(name) == nullptr)
            kvoPrintf("GameManager: no collision volume \"%s\": the ball meets no walls\n", name);
        InstallStadiumScene();
        ClothGrid::ClearRegistry();
        // The roofs the scene file makes may keep the rain and the snow off;
        // the last match's word on it goes first.
        gStadiumNoWeather = false;
        m_pScene = Scene::LoadSceneFile("Entity.xml", m_StadiumPath);
        if (m_pScene) {
            if (s_pAdBoards) m_pScene->AddNode(s_pAdBoards, AdBoards::kScenePriority);
            if (s_pScoreboard) m_pScene->AddNode(s_pScoreboard, 0);
        }
        if (Sound::Interface* sound = Sound::Interface::Instance()) {
            sound->LoadMatchSounds();
            // The commentator joins the rack before the first match starts
            // and stays for the rest of the run.
            if (!CommentaryModule::Instance) CommentaryModule::Create();
        }
        break;
    }
    case 9:
        if (network) Append(new NetworkGameStartOfFrameTask(this, m_State));
        m_pAiTask = new AiTask(this, m_State);
        if (!Append(m_pAiTask)) {
            delete m_pAiTask;
            m_pAiTask = nullptr;
        }
        break;
    case 10:
        // The managers' faces and the head textures come with the people;
        // the hands every model wears, and a model for every player of both teams.
        gOfficialsKitColour = gRefereeColourIndex;
        LoadPeopleResources();
        if (AiGame* game = gAiGame)
            for (int side = 0; side < 2; ++side)
                if (const AiTeam* team = game->teams[side])
                    for (int i = 0; i < team->players.size(); ++i)
                        CreatePlayerModel(side, short(team->players[i]->id), team->players[i]->IsKeeper() != 0);
        MatchQuery::SetModelExchange(&ExchangePlayerModels);
        // The crowd's figures and what they play, after the footballers.
        LoadMatchCrowdAnimations();
        break;
    case 11:
        ChooseOfficialAppearances(gMatchData.m_Settings.m_Strictness, m_OfficialLooks);
        // A model for each official, following the match engine's when the
        // match has officials.
        for (int i = 0; i < 3; ++i)
            if (PlayerModel* model = CreateOfficialModel(i)) model->m_AppearanceId = m_OfficialLooks[i];
        FinishPeopleSetup();
        // The pool of the cut-scenes' people.
        CreateCutscenePeople();
        break;
    case 12:
        // The people, cut-scene and stadium objects come with their
        // subsystems; the managers' faces, and the goal nets are the ball's.
        GenerateManagerFaces();
        {
            const MatchEnvironment* env = MatchEnvironment::Instance();
            Weather::SetCurrentWeather(gMatchData.m_Settings.m_Weather.m_Resolved,
                                       gMatchData.m_Settings.m_TimeOfDay.m_Resolved,
                                       env ? env->GetMatchLengthSetting() : 45);
        }
        // The flares and the ticker tape in the stands, their smoke in the
        // teams' print colours.
        if (m_pScene) {
            CreateStadiumEffects(*m_pScene);
            const StaticTeamData* teams[2] = {&gMatchData.m_HomeTeam, &gMatchData.m_AwayTeam};
            for (int side = 0; side < 2; ++side) {
                const std::uint8_t* c = teams[side]->m_PrintColours[0];
                const float start[4] = {float(c[0]), float(c[1]), float(c[2]), 100.0f};
                const float end[4] = {float(c[0]), float(c[1]), float(c[2]), 0.0f};
                SetEffectColours(side + 1, start, end);
            }
        }
        LoadMarkerTextures();
        if (gpFrameBufferImages == nullptr) new FrameBufferImages;  // kept in its global
        if (m_pScene) AddPitchNodes(*m_pScene);
        // The stands' shadow: its map is drawn after the first frame and
        // read back (the post-frame step), once.
        StadiumShadow::Init("shadowmaprendergraph.xml", "resources\\");
        m_pShadowMap = StadiumShadow::CurrentMap();
        if (m_pShadowMap) m_pShadowMap->Prepare();
        // The skid marks where players slide, after the stands' shadow.
        SkidMarkManager::ms_FootPoint = &SkidFootPoint;
        SkidMarkManager::ms_Mirrored = &SkidMirrored;
        SkidMarkManager::ms_FindModel = &SkidModelOf;
        SkidMarkManager::ms_PlayerIdOf = &SkidPlayerIdOf;
        BreathNode::ms_Head = &BreathHead;
        delete s_pSkidMarks;
        s_pSkidMarks = new SkidMarkManager(m_pScene, SkidWeatherName(gMatchData.m_Settings.m_Weather.m_Resolved));
        // The people by the pitch, after the skid marks.
        delete gWalkOns;
        WalkOns::Create();
        // The crowd's flags in the stands (presentation: their phases come
        // from the presentation's random numbers).
        {
            CrowdFlagHooks hooks;
            hooks.homeSupport = [] { return static_cast<int>(static_cast<std::uint8_t>(CrowdSeats::GetSupporterValue())); };
            hooks.pitchSize = [](float* length, float* width) { MatchQuery::GetPitchSize(*width, *length); };
            SetCrowdFlagHooks(hooks);
            CreateCrowdFlagsIf(1);
            // The flags are placed: the sections' bounds are not asked again.
            CrowdSections::ReleaseBounds();
        }
        m_GoalNets.Build();
        m_GoalNets.GiveToBall();
        // The teams are known: the sound modules load what depends on them.
        if (Sound::Interface::Instance()) SoundRack::Instance().PostMessage(Sound::kTeamsKnown);
        break;
    case 13: {
        Append(new InGameMenuTask(this, m_State));
        Append(new InstantReplayTask(m_State));
        AutoReplayTask* autoReplay = new AutoReplayTask(m_State);
        Append(autoReplay);
        m_pAutoReplayTask = autoReplay;
        m_pCameraTask = new CameraTask(m_State);
        Append(m_pCameraTask);
        // The director's states take their cameras once the camera task
        // has read them.
        autoReplay->GetDirector().ResolveCameras();
        // The stadium hides its roofs and screens under an overhead camera.
        s_pViewCameras = m_pCameraTask;
        {
            StadiumViewHooks hooks;
            hooks.overhead = [] {
                const GameCamera* camera = s_pViewCameras ? s_pViewCameras->GetCurrentCamera() : nullptr;
                return camera && camera->overhead ? 1 : 0;
            };
            SetStadiumViewHooks(hooks);
        }
        if (m_pAiTask) m_pAiTask->LoadBallSkeleton();
        Append(new ReplayRecordTask(m_State));
        Append(new MatchSceneTask(m_State));
        SetLodModelLimit(0, 6);
        SetLodModelLimit(1, 6);
        SetLodModelLimit(2, 16);
        SetLodModelLimit(3, 40);
        // The people's programs are placed through the residency caches,
        // which the front end takes down when it ends.
        if (!VuMicrocodeManager::HasResidencyCaches()) {
            VuMicrocodeManager::CreateResidencyCaches();
            s_MatchMadeVuCaches = true;
        }
        Append(new PausedSceneTask(m_State));
        Append(new OsdTask(m_pCameraTask, m_State));
        if (network) Append(new NetworkGameEndOfFrameTask(this, m_State));
        break;
    }
    case 14:
        ShaderLibrary::SortAndIndexShaders();
        // The graphs start empty and the scene's instances take the sorted
        // shader indices.
        if (m_pMainGraph) m_pMainGraph->Clear();
        if (m_pSpecialGraph) m_pSpecialGraph->Clear();
        if (m_pScene) m_pScene->RefreshAll();
        // The camera flashes draw through "EntityNode" once the stadium's
        // flash manager takes the instance.
        CreateCameraFlashInstance();
        // The particles draw through their own leaf, blended, after the scene's nodes handed them over.
        if (m_pMainGraph) ParticleEffect::AttachToGraph(*m_pMainGraph);
        TexManager::CollectMipmappedTextures();
        // Objects the front end left under reference type 2 go.
        gMatchData.m_Settings.m_Weather.ResolveWeather();
        LoadWeatherTint(TexManager::m_WeatherTint, "Stadia_HLS.xml", gMatchData.m_Settings.m_Weather.m_Resolved);
        // (No front-end object is filed under it yet, so only the entries go.)
        while (References::GetFirstOfType(2) != nullptr) References::RemoveFirstOfType(2);
        // Every replayable object of the match exists now.
        Replayable::AllocateSnapshotBuffers();
        break;
    case 15:
        if (gAiGame && gAiGame->GetGameStateId() == kKickOffCutsceneState && !network)
            if (CutsceneManager* cutscenes = CutsceneManager::Instance()) cutscenes->LoadImmediately();
        break;
    case 16:
        Append(new SoundStateTask(m_State));
        break;
    case 17:
        if (network) JoinNetworkGame();
        break;
    case 18:
        gImmediateLoads = 0;
        gMatchLoading = false;  // the people's files now load in the background
        if (gAiGame && gAiGame->GetGameStateId() == kKickOffCutsceneState)
            if (CutsceneManager* cutscenes = CutsceneManager::Instance()) {
                if (!network)
                    cutscenes->Start();
                else
                    cutscenes->Abort();
            }
        break;
    case 19:
        LoadZipZoneFiles();
        GsSetPiece::resetGoalNets = &ResetGoalNets;
        break;
    default:
        break;
    }
}

namespace {

// What the summary line tells of the match statistics: each side's lowest
// player energy, and the first goal's scorer (-1 without a goal) with the
// goals of his match record.
struct MatchStatsLine {
    float lowestEnergy[2] = {1.0f, 1.0f};
    int scorerId = -1;
    unsigned scorerGoals = 0;

    static MatchStatsLine Read();
};

MatchStatsLine MatchStatsLine::Read() {
    MatchStatsLine line;
    if (const AiGame* game = gAiGame) {
        for (const AiTeam* team : game->teams) {
            if (team == nullptr || team->index < 0 || team->index > 1) continue;
            for (const AiPlayer* player : team->players) {
                const float energy = MatchQuery::GetPlayerEnergy(team->index, short(player->id));
                if (energy < line.lowestEnergy[team->index]) line.lowestEnergy[team->index] = energy;
            }
        }
    }
    // The first goal's scorer and the goals his match record holds.
    for (int side = 0; side < 2 && line.scorerId < 0; ++side) {
        const int goals = side == 0 ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals;
        if (goals == 0) continue;
        const short scorer = MatchAdmin::GoalScorer(gMatchAdmin.m_GoalLists[side][0]);
        line.scorerId = scorer;
        // An own goal is the conceding side's player.
        const int scorerSide = MatchAdmin::IsOwnGoal(gMatchAdmin.m_GoalLists[side][0]) ? 1 - side : side;
        if (const PlayerMatchStats* record = gMatchManager.GetTeamManager(scorerSide).GetPlayerData(scorer))
            line.scorerGoals = record->GetStatByType(PlayerMatchStats::STAT_GOALS);
    }
    return line;
}

}  // namespace

GameManager::~GameManager() {
    // What the match ended with, before the engine goes.
    int minutes = 0, seconds = 0;
    MatchQuery::GetClockMinutesSeconds(minutes, seconds);
    const int stateId = gAiGame ? gAiGame->GetGameStateId() : 0;
    const std::uint64_t digest = MatchDigest::Of(gAiGame);
    const int period = gMatchAdmin.m_Period;
    const MatchStatsLine stats = MatchStatsLine::Read();
    const unsigned ringObjects = Replayable::GetCount();
    const unsigned ringWords = Replayable::CountSnapshotWords();
    const int ringFrames = m_pReplayBuffer ? m_pReplayBuffer->GetFramesInRing() : 0;
    const unsigned ringLargest = m_pReplayBuffer ? m_pReplayBuffer->GetLargestFrame() : 0;

    m_State = 0;
    m_GoalNets.Clear();
    MatchQuery::SetModelExchange(nullptr);
    // A cut-scene still playing (the match left during it) lets go of its
    // actors while their models are there.
    if (CutsceneManager* cutscenes = CutsceneManager::Instance()) cutscenes->Abort();
    ReleaseAllPlayerModels();
    FreeLodModelList();
    FreeCutscenePeopleResources();
    FreePeopleResources();
    gMatchLoading = true;
    if (s_MatchMadeVuCaches) {
        VuMicrocodeManager::DestroyResidencyCaches();
        s_MatchMadeVuCaches = false;
    }
    DeleteAll();
    delete gCrowdReactions;
    gCrowdReactions = nullptr;
    ReleaseMatchCrowd();
    if (m_pRenderLayer) {
        View::m_instance.RemoveRenderLayer(m_pRenderLayer);
        delete m_pRenderLayer;
        m_pRenderLayer = nullptr;
    }
    // The scene and the graphs go before the nodes they list, and those
    // before the meshes they draw.
    DeleteCrowdFlags();
    DeleteCameraFlashInstance();
    Weather::ReleaseWeather();
    if (m_pScene) ReleaseStadiumEffects(*m_pScene);
    delete s_pSkidMarks;
    s_pSkidMarks = nullptr;
    ParticleEffect::ClearQueue();
    ReleaseParticleFile();
    LensFlare::ReleaseLensFlares();
    delete m_pScene;
    m_pScene = nullptr;
    DeleteBoardsAndScoreboard();
    delete gWalkOns;  // after the scene that listed it
    delete m_pMainGraph;
    delete m_pSpecialGraph;
    m_pMainGraph = m_pSpecialGraph = nullptr;
    SetStadiumViewHooks(StadiumViewHooks{});
    s_pViewCameras = nullptr;
    m_pShadowMap = nullptr;
    StadiumShadow::Teardown();
    DeleteStadiumSceneNodes();
    // The replay's ring and snapshots go with the match.
    delete m_pReplayBuffer;
    m_pReplayBuffer = nullptr;
    Replayable::FreeSnapshotBuffers();
    DeleteAllMeshObjects();
    DeleteLightSets();
    ClearColourPairs();
    DestroyInMemoryFileList();
    FreeMatchSceneryTextures();
    FreeMarkerTextures();
    delete gpFrameBufferImages;
    ShaderLibrary::ReleaseShaderFiles();
    ShaderLibrary::DeleteAllShaders();
    gHFormatArena.m_Next = gHFormatArena.m_Mark;
    TexManager::RemoveAllTextures();
    IAL0_DestroyPools();
    if (CollisionVolume* volume = CollisionVolume::Find()) CollisionVolume::Destroy(volume);
    gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 1;
    gMatchData.m_NetworkGame = 0;
    QandrimexClients::DiscardAllClients();
    if (gInGameMenuOpen) LeaveInGameMenu();

    kvoPrintf("Match summary: frames %ld period %d clock %02d:%02d score %d-%d goals %d outs %d restarts %d "
              "possession %lu-%lu energy %.2f-%.2f scorer %d:%u blocks %d state %s digest %016" PRIx64 "\n",
              m_Log.m_Frame, period, minutes, seconds, int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals),
              m_Log.m_Goals, m_Log.m_Outs, m_Log.m_Restarts, m_Log.m_PossessionFrames[0], m_Log.m_PossessionFrames[1],
              double(stats.lowestEnergy[0]), double(stats.lowestEnergy[1]), stats.scorerId, stats.scorerGoals,
              AiHeap::Instance() ? AiHeap::Instance()->CountUsedBlocks() : 0, MatchLog::TagOf(stateId), digest);
    kvoPrintf("Replay ring: objects %u words %u frames %d largest %u\n", ringObjects, ringWords, ringFrames, ringLargest);
    if (ms_pCurrent == this) {
        ms_pCurrent = nullptr;
        MatchProcessLink::Install(nullptr);
        InGameMenuCalls::Remove(this);
    }
}

void GameManager::RequestState(std::uint32_t bits) {
    IPUManager::Reset();
    if (bits == GAMESTATE_INSTANT_REPLAY && (m_pReplayBuffer == nullptr || m_pReplayBuffer->GetRecordedFrames() < 2))
        return;
    if (bits != m_State) {
        m_PreviousState = m_State;
        m_RequestedState = bits;
        m_ChangePending = 1;
    }
    ClearControllerPresses();
}

void GameManager::RequestInstantReplay() {
    const CutsceneManager* cutscenes = CutsceneManager::Instance();
    if (cutscenes && cutscenes->HasFlag(CutsceneManager::kInstantReplaysBlocked)) return;
    RequestState(GAMESTATE_INSTANT_REPLAY);
}

namespace {

// The in-game menus show a time-out (called or paused for).
bool ShowsTimeOut() {
    const int type = InGameMenuState::Instance().GetType();
    return type == InGameMenuState::kTimeout || type == InGameMenuState::kTimeoutPause;
}

// The seconds the running time-out has left (a whole one before it starts).
int TimeOutSecondsLeft() {
    constexpr int kWholeTimeOut = 31;
    if (const OnlineTimeoutManager* timeouts = OnlineTimeoutManager::Instance())
        for (int side = 0; side < 2; ++side)
            if (timeouts->m_Running[side] != 0) return timeouts->m_Countdown[side];
    return kWholeTimeOut;
}

}  // namespace

void GameManager::EnterInGameMenu() {
    const bool network = gMatchData.m_NetworkGame != 0;
    if (CutsceneManager* cutscenes = CutsceneManager::Instance())
        cutscenes->SetFlag(network ? CutsceneManager::kPausedNetwork : CutsceneManager::kPausedOffline, true);
    InGameMenuState::Instance().Enter(gPauseController);
    ClearControllerPresses();
    gInGameMenuOpen = 1;
    // A time-out's screen shows the seconds it has left over the menus.
    if (network && ShowsTimeOut()) OnlineKobAlertString::ShowInGameTimeOut(TimeOutSecondsLeft());
}

void GameManager::LeaveInGameMenu() {
    const bool network = gMatchData.m_NetworkGame != 0;
    if (network && ShowsTimeOut()) RemoveOnlineAlert();
    if (CutsceneManager* cutscenes = CutsceneManager::Instance())
        cutscenes->SetFlag(network ? CutsceneManager::kPausedNetwork : CutsceneManager::kPausedOffline, false);
    InGameMenuState::Instance().Leave();
    ClearControllerPresses();
    gInGameMenuOpen = 0;
}

void GameManager::CheckForPause() {
    const CutsceneManager* cutscenes = CutsceneManager::Instance();
    if ((cutscenes && cutscenes->GetState() == 5) || gInGameMenuOpen) return;
    const bool network = gMatchData.m_NetworkGame != 0;
    InGameMenuState& menu = InGameMenuState::Instance();
    InputMapping* mapping = InputMapping::Instance();
    int removed = 0;
    if (mapping) {
        mapping->RescanPads();
        removed = mapping->CheckPadConnections() & InputMapping::kRemovedInUse;
    }
    // The first armed call only disarms the check.
    auto fire = [this]() {
        if (m_PadCheckArmed == 1) {
            m_PadCheckArmed = 2;
            return false;
        }
        return m_PadCheckArmed != 0;
    };
    if (removed) {
        if (!fire()) return;
        if (!network) RequestState(GAMESTATE_PAUSED);
        menu.SetMenu(network ? InGameMenuState::kNetworkControllers : InGameMenuState::kControllers);
        EnterInGameMenu();
        m_PadCheckArmed = 1;
        return;
    }
    if (!fire()) return;
    for (int i = 0; i < ControllerTable::kDevices; ++i) {
        if (!MatchQuery::IsPadInPlay(i)) continue;
        // In a network match pad i is game slot i: the local pad bound to it
        // when this console plays it, else another console's.
        const int port = network ? NetworkGame::ControllerServer::GetLocalPadPort(i) : i;
        if (port < 0) continue;
        const PadDevice* pad = gController[port];
        if (pad && pad->m_pOwner != nullptr) continue;
        menu.SetMenu(network ? InGameMenuState::kNetworkControllers : InGameMenuState::kControllers);
        EnterInGameMenu();
        return;
    }
}

void GameManager::Update() {
    // 1. The crowd's per-frame event inputs come with the crowd.
    // 2. The match played again from its start.
    if (m_Restart) {
        RestartMatch();
    } else {
        // 3.
        CheckForPause();
        const bool network = gMatchData.m_NetworkGame != 0;
        InGameMenuState& menu = InGameMenuState::Instance();
        int pad = 0;
        if (FindPadWithButtonPressed(PAD_START, &pad)) {
            if (m_State == GAMESTATE_PLAY || m_State == GAMESTATE_NETWORK_CLIENT) {
                const bool blocked = gAiGame && gAiGame->IsPauseBlocked();
                if (!blocked && !gInGameMenuOpen) {
                    gPauseController = std::uint8_t(pad);
                    if (!network) {
                        menu.SetMenu(InGameMenuState::kPause);
                        RequestState(GAMESTATE_PAUSED);
                    } else {
                        menu.SetMenu(InGameMenuState::kNetworkPause);
                    }
                    EnterInGameMenu();
                }
            } else if (m_State == GAMESTATE_INSTANT_REPLAY) {
                if (pad == gPauseController) {
                    menu.SetMenu(InGameMenuState::kPause);
                    RequestState(GAMESTATE_PAUSED);
                    EnterInGameMenu();
                }
            } else if (m_State == GAMESTATE_PAUSED) {
                if (gInstantReplayEnabled && gInstantReplayFromUser && m_PreviousState == GAMESTATE_INSTANT_REPLAY) {
                    RequestState(GAMESTATE_INSTANT_REPLAY);
                    LeaveInGameMenu();
                }
            }
        } else if (!network && FindPadWithButtonPressed(PAD_SELECT, &pad)) {
            gPauseController = std::uint8_t(pad);
            if (m_State == GAMESTATE_PLAY && gInstantReplayEnabled && pad == 0) {
                RequestInstantReplay();
                gInstantReplayFromUser = 1;
            } else if (m_State == GAMESTATE_INSTANT_REPLAY && gInstantReplayEnabled && pad == 0) {
                RequestState(GAMESTATE_PLAY);
                gInstantReplayFromUser = 0;
            }
        }
    }
    // 4.
    if (m_ChangePending) {
        std::uint32_t old = m_State;
        m_State = m_RequestedState;
        m_ChangePending = 0;
        // Only Tasks are appended to a match process.
        ForEachTask([&](TaskBase* task) { static_cast<Task*>(task)->OnGameStateChange(m_State, old); });
        if (NetworkGame::Manager* game = NetworkGame::Manager::GetInstance()) game->NotifyGameStateChange(m_State);
    }
    // 5. (The render graphs come with the renderer.) The skinned managers'
    //    lists are emptied before the person models queue themselves.
    SkinnedManagers::ClearDrawLists();
    IAL0_BeginFrame();
    UpdateAll();
    IAL0_EndFrame();
    // The cloths (presentation: they never touch the match); they move on
    // with a cut-scene's frames, as the stands do.
    const CutsceneManager* cutscenes = CutsceneManager::Instance();
    if (cutscenes == nullptr || !cutscenes->HoldsPicture()) ClothGrid::UpdateAll();
    m_Log.OnFrame();
    m_Log.WriteKeepers();
    ++m_Log.m_Frame;
    if (m_State != GAMESTATE_PAUSED && m_State != GAMESTATE_INSTANT_REPLAY) gMatchPlayTime += 0x1000;
    // 6. The frame's draw list comes with the renderer.
}

void GameManager::RestartMatch() {
    const bool network = gMatchData.m_NetworkGame != 0;
    gMatchPlayTime = 0;
    // The blocks waiting for their frame go now; what the engine frees
    // while it is built again goes at once.
    CMemPoolGlobal::globalHeap.ReleaseDeferred(true);
    m_pServices->SetDeferredRelease(false);
    m_Restart = 0;
    gImmediateLoads = 1;
    if (m_pCameraTask) m_pCameraTask->ResetCameras(true);
    CutsceneManager* cutscenes = CutsceneManager::Instance();
    if (cutscenes) cutscenes->Abort();
    // The ball lets go of the nets before it goes with the engine.
    m_GoalNets.Clear();
    if (m_pAiTask) {
        m_pAiTask->RestartEngine();
        m_pAiTask->LoadBallSkeleton();
    }
    m_GoalNets.Build();
    m_GoalNets.GiveToBall();
    if (m_pCameraTask) m_pCameraTask->ResetCameras(true);
    if (Sound::Interface* sound = Sound::Interface::Instance()) {
        sound->EndMatch();
        sound->StartMatch();
    }
    gImmediateLoads = 0;
    // The replays forget the match before: its events, its recording.
    if (m_pAutoReplayTask) m_pAutoReplayTask->ResetForRestart();
    if (m_pReplayBuffer) m_pReplayBuffer->Reset();
    Replayable::AllocateSnapshotBuffers();
    RequestState(gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] ? GAMESTATE_PLAY : GAMESTATE_NETWORK_CLIENT);
    m_pServices->SetFadeTime(0.65f);
    m_pServices->StartFadeIn();
    if (gAiGame && gAiGame->GetGameStateId() == kKickOffCutsceneState && cutscenes &&
        (!network || gMatchData.m_NetworkFlags[MatchData::NETWORK_RUNS_LOGIC])) {
        cutscenes->LoadImmediately();
        cutscenes->Start();
    }
    // The menu that asked for the restart closes.
    if (gInGameMenuOpen && (!network || InGameMenuState::Instance().GetType() == InGameMenuState::kPause))
        LeaveInGameMenu();
    m_pServices->SetDeferredRelease(true);
    m_Log.Write("MATCHRESTART", "the match plays again from its start");
}

void GameManager::PostFrame() {
    if (m_pShadowMap) m_pShadowMap->PostFrame();
}
