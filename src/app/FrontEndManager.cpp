#include "app/FrontEndManager.h"

#include "app/MatchSetUp.h"
#include "app/ProgramManager.h"
#include "career/CareerFlow.h"
#include "career/MatchSimulation.h"
#include "career/NewsManager.h"
#include "gamedata/records/SeasonAdmin.h"
#include "foundation/ChunkFile.h"
#include "foundation/Controller.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/References.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "frontend/MenuSetup.h"
#include "menuframework/special/MenuPlayer.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "people/skinned/SoftSkinned.h"
#include "render/text/FontManager.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/RewardHandler.h"
#include "gamedata/Stadiums.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TrophyStore.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "foundation/EventManager.h"
#include "foundation/HandlerList.h"
#include "menuframework/Menu.h"
#include "online/session/MenuLobbyEvents.h"
#include "menuframework/MenusModuleImports.h"
#include "render/frame/IPUManager.h"
#include "render/LightSet.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/shaders/ShaderLibrary.h"
#include "sound/SoundInterface.h"

#include <cstdio>

VramArena FrontEndManager::ms_MenuVramArenas[2] = {};
TransferStateSnapshot FrontEndManager::ms_TransferStateSnapshot;

char gTrophyModelName[64] = {};
int gTrophyKind = 0;

namespace {

// Layer data files, registered under their names as reference type 8.
constexpr References::ReferenceType kLayerDataReference = 8;
constexpr References::ReferenceType kLightSetReference = 3;
const char* const s_LayerFiles[FrontEndManager::kLayerFiles][2] = {
    {"resources/global/kits/SHIRT_SHORTS.lyr2", "SHIRT_SHORTS_LAYERS"},
    {"resources/global/kits/SLEEVE_SOCKS.lyr2", "SLEEVE_SOCKS_LAYERS"},
    {"resources/global/Flags/flags.lyr2", "FlagLayerData"},
};

const char* const s_MenuTextures[] = {
    "\\resources\\menus\\_ASKIN0.pim",  "\\resources\\menus\\_BOOT0.pim",      "\\resources\\menus\\MENU_NAME.pim",
    "\\resources\\menus\\SHIRT_NINE.pim", "\\resources\\menus\\SHORTS_NINE.pim",
};

FrontEndManager::StepTrace s_Trace = nullptr;
void* s_TraceUser = nullptr;

void Step(const char* step) {
    if (s_Trace) s_Trace(step, s_TraceUser);
}

// The trophy of the coming match, from the match administration's
// competition (89 and 91 stand for the trophies of 90 and 92).
void RememberTrophyOfComingMatch() {
    int competition = gMatchAdmin.m_CompetitionId;
    if (competition == 89) competition = 90;
    if (competition == 91) competition = 92;
    const TrophyInfo* trophy = TrophyStore::Instance().FindTrophy(competition);
    if (trophy == nullptr) return;
    std::snprintf(gTrophyModelName, sizeof gTrophyModelName, "%s", trophy->GetModel());
    switch (trophy->GetModelSize()) {
    case TrophyInfo::MODEL_SMALL: gTrophyKind = 1; break;
    case TrophyInfo::MODEL_MEDIUM: gTrophyKind = 2; break;
    case TrophyInfo::MODEL_LARGE: gTrophyKind = 3; break;
    default: break;
    }
}

// The menus' people meshes.
constexpr const char* kMenuPeopleFile = "MenuSoftSkinned.xml";
constexpr const char* kMenuPeopleFolder = "resources/entity/player/";

}  // namespace

void FrontEndManager::SetStepTrace(StepTrace trace, void* user) {
    s_Trace = trace;
    s_TraceUser = user;
}

// ------------------------------------------------------------------ tasks

void FrontEndMenuTask::Update() {
    // animation: the layer's frame is opened around the menus.
    Menu::ProcessMenuStreams(gController);
}

FrontEndRenderTask::FrontEndRenderTask() : TaskBase(1) {
    Step("render: light sets");
    XmlFile lights("\\resources\\menus\\defaultlightset.xml");
    // Without them the menus' 3D views are unlit.
    if (lights.RootNode() == nullptr)
        std::fprintf(stderr, "front end: the light sets \\resources\\menus\\defaultlightset.xml cannot be read\n");
    if (XmlNode* root = lights.RootNode()) {
        XmlNodeList list;
        root->SelectNodes("LIGHT_SET", list);
        for (int i = 0; i < kLightSets; ++i) {
            XmlNode* node = list.NextNode();
            if (node == nullptr) break;
            m_pLightSets[i] = new LightSet(*node);
            References::AddReference(m_pLightSets[i]->GetLabel(), kLightSetReference, m_pLightSets[i]);
        }
    }
    Step("render: globalshaders.xml");
    ShaderLibrary::LoadShaderFile("globalshaders.xml", "resources\\", "OutGame");
    Step("render: menu textures");
    for (const char* texture : s_MenuTextures) TexManager::GetNamedTexture(texture);
    // rendering: the mesh descriptions of "resource.xml"; people models: the
    // skinned managers pointed at their scene nodes.
    // animation: the pools and angle limits the menus' players need.
    IAL0_CreatePools();
    IAL0_InitAngleLimits();
    Step("render: playertextures");
    m_pPlayerTextures = ChunkFile::Load("playertextures");
    // people models: the menus' bodies, "MenuSoftSkinned.xml" from
    // "resources/entity/player/", into the first managers' libraries.
    // The meshes have made their instances: the templates go before the
    // menu shaders are read.
    Step("render: MenuSoftSkinned.xml");
    if (LoadMenuPeopleMeshes(kMenuPeopleFile, kMenuPeopleFolder) == 0)
        std::fprintf(stderr, "front end: the menu bodies %s%s cannot be read\n", kMenuPeopleFolder, kMenuPeopleFile);
    Step("render: menushaders.xml");
    ShaderLibrary::ReleaseShaderFiles();
    ShaderLibrary::LoadShaderFile("menushaders.xml", "resources\\", "OutGame");
    ShaderLibrary::SortAndIndexShaders();
}

FrontEndRenderTask::~FrontEndRenderTask() {
    // people models: the menus' bodies go with the front end (a mesh still
    // worn stays); the match loads its own.
    SkinnedManagers::ClearDrawLists();
    HardSkinnedManager::RemoveMeshesInGroup(kMenuPeopleMeshGroup);
    SoftSkinnedManager::RemoveMeshesInGroup(kMenuPeopleMeshGroup);
    Step("render: playertextures freed");
    Free(m_pPlayerTextures);
    m_pPlayerTextures = nullptr;
    gMenuSetup.ClearCustomData();
    Step("render: light sets deleted");
    for (LightSet*& set : m_pLightSets) {
        if (set == nullptr) continue;
        // Nothing may find a deleted set by its label.
        References::RemoveReference(set->GetLabel(), kLightSetReference);
        delete set;
        set = nullptr;
    }
    // rendering: the mesh descriptions released.
    Step("render: shaders deleted");
    ShaderLibrary::ReleaseShaderFiles();
    ShaderLibrary::DeleteAllShaders();
    // animation: the pools released (their pages stay for the run).
    IAL0_DestroyPools();
}

void FrontEndRenderTask::Update() {
    // animation: the layer's frame is opened around the drawing.
    Menu::DisplayMenus();
}

// ----------------------------------------------------------- the process

FrontEndManager::FrontEndManager() {
    FontManager::m_fm.FrontEndStarted();
    // The memory card's profile and customisations, when the front end
    // first runs.
    static bool s_ProfileLoaded = false;
    if (!s_ProfileLoaded) {
        s_ProfileLoaded = true;
        LoadProfileAndCustomisation();
    }
    Step("residency caches");
    VuMicrocodeManager::CreateResidencyCaches();
    TexManager::SetVramLayout(0);

    Step("menuresources");
    m_pMenuResources = ChunkFile::Load("menuresources");

    Step("layer files");
    for (int i = 0; i < kLayerFiles; ++i) {
        std::uint32_t size = 0;
        m_pLayerFiles[i] = LoadFile_func(nullptr, s_LayerFiles[i][0], &size);
        if (m_pLayerFiles[i] != nullptr && size == 0) {
            Free(m_pLayerFiles[i]);
            m_pLayerFiles[i] = nullptr;
        }
        if (m_pLayerFiles[i] != nullptr)
            References::AddReference(s_LayerFiles[i][1], kLayerDataReference, m_pLayerFiles[i]);
        else
            std::fprintf(stderr, "front end: the kit template %s cannot be read\n", s_LayerFiles[i][0]);
    }

    Step("stadiums");
    if (Stadiums::GetInstance() == nullptr) new Stadiums;
    m_pStadiums = Stadiums::GetInstance();
    TrophyStore::Instance();
    gRewardHandler.ApplyStadiumUnlocks();

    Step("tasks");
    auto append = [this](TaskBase* task) {
        if (!Append(task)) delete task;
    };
    append(new FrontEndMenuTask);
    append(new FrontEndRenderTask);

    Step("menu video memory");
    ms_MenuVramArenas[0] = gTextureArena;
    ms_MenuVramArenas[1] = gClutArena;
    IPUManager::Reset();
    MenuGraphic::SetFontManager(&FontManager::m_fm);
    for (VramArena& arena : ms_MenuVramArenas) arena.m_Mark = arena.m_Next;
    // A screen opening on the main stream gives the menus' video memory
    // back to those marks.
    Menu::SetMenuVramMarks([] {
        for (VramArena& arena : ms_MenuVramArenas) arena.m_Next = arena.m_Mark;
    });
    // The front end's idle rule ends the program.
    Menu::ms_IdleQuit = [] {
        if (gProgramManager.m_State != PROGRAM_QUIT) gProgramManager.m_Request = PROGRAM_QUIT;
    };

    // The database, the market and the day's teams, as a career match
    // played without the front end opens them too.
    CareerFlow::OpenFrontEndSeason(ms_TransferStateSnapshot, &Step);

    // menu framework: the screen icon's bitmap, made once for the run.
    Step("menu set-up");
    // The front end's layer clears the screen before the menus' own view
    // ports draw over it.
    m_pMenuLayer = new ViewPort(View::m_instance);
    m_pMenuLayer->SetClearColour(16, 24, 48);
    View::m_instance.AddRenderLayer(m_pMenuLayer);
    gMenuSetup.EnterFrontEnd();

    Step("sound");
    if (Sound::Interface* sound = Sound::Interface::Instance()) {
        const UserProfile& profile = X5GameSettings::m_UserProfile;
        const float music = profile.GetOptionFloat(UserProfile::kMenuMusicVolume);
        sound->SetFader(0, profile.GetOptionFloat(UserProfile::kFirstFaderVolume));
        sound->SetFader(sound->FindFader("COMMENTARY"), profile.GetOptionFloat(UserProfile::kCommentaryVolume));
        sound->SetFader(sound->FindFader("MENUMUSIC"), music);
        sound->SetOutputMode(profile.GetOptionWord(UserProfile::kSoundOutputMode));
        if (music > 0.0f) sound->MusicPlay();
    }

    // The menu players' and the rigid models' render targets, with the
    // standard colours read.
    MenuPlayer::CreateRenderTargets();
    MenuRenderRigidMesh::CreateRenderTarget();

    Step("lobby handler");
    StorableHandlerMaker::ConstructFunctionHandler(m_LobbyHandler, &MenuLobbyEventHandler);
    HandlerList::Add(gEventManager.m_LobbyEvents, m_LobbyHandler);
}

FrontEndManager::~FrontEndManager() {
    FontManager::m_fm.FrontEndEnded();
    Step("music");
    if (Sound::Interface* sound = Sound::Interface::Instance()) sound->MusicStop();
    IPUManager::Synchronise();
    IPUManager::Reset();
    // menu framework: the screen icon's texture binding and bitmap released.

    Step("menu framework");
    View::m_instance.RemoveRenderLayer(m_pMenuLayer);
    delete m_pMenuLayer;
    m_pMenuLayer = nullptr;
    Menu::ReleaseAll();
    Menu::SetMenuVramMarks(nullptr);
    Menu::ms_IdleQuit = nullptr;
    // The main menu is the menus module's: it must not outlive the module,
    // which is unloaded when a match starts.
    gMenuSetup.FreeMenuData();

    CareerFlow::CloseFrontEndSeason(ms_TransferStateSnapshot, &Step);
    MenuKits::ResetMenuPlayerTextures();

    Step("menu video memory");
    gTextureArena.m_Mark = ms_MenuVramArenas[0].m_Mark;
    gClutArena.m_Mark = ms_MenuVramArenas[1].m_Mark;
    TexManager::SetVramLayout(0);

    Step("stadiums");
    if (m_pStadiums != nullptr && m_pStadiums == Stadiums::GetInstance()) delete m_pStadiums;
    m_pStadiums = nullptr;

    Step("layer files");
    for (int i = 0; i < kLayerFiles; ++i) {
        if (m_pLayerFiles[i] == nullptr) continue;
        References::RemoveReference(s_LayerFiles[i][1], kLayerDataReference);
        Free(m_pLayerFiles[i]);
        m_pLayerFiles[i] = nullptr;
    }

    // The trophy store reads its file once and is kept for the run.
    Step("trophy");
    RememberTrophyOfComingMatch();

    Step("menuresources");
    Free(m_pMenuResources);
    m_pMenuResources = nullptr;

    // rendering: the bitmap store, the colour-table store and the run-stream
    // files emptied; the menu framework's render targets destroyed.
    MenuPlayer::DeleteRenderTargets();
    MenuRenderRigidMesh::DeleteRenderTarget();
    Step("residency caches");
    VuMicrocodeManager::DestroyResidencyCaches();

    Step("lobby handler");
    HandlerList::Remove(gEventManager.m_LobbyEvents, m_LobbyHandler);

    Step("tasks");
    DeleteAll();
}
