#include "people/skinned/SkinnedFrame.h"
#include "app/Main.h"

#include "app/BootMovie.h"
#include "app/BootScreens.h"
#include "app/CameraTask.h"
#include "app/GameEventVibrationHandlers.h"
#include "app/GameManager.h"
#include "app/MatchLog.h"
#include "app/MatchRun.h"
#include "app/MenuScript.h"
#include "app/ProgramManager.h"
#include "app/StaticInitialisers.h"
#include "anim/SkeletonFileCache.h"
#include "Network/NetworkConfig.h"
#include "Network/netinterface/TPGASInterface.h"
#include "frontend/OptionScreens.h"
#include "foundation/ChunkFile.h"
#include "foundation/Clock.h"
#include "foundation/Controller.h"
#include "foundation/ControllerTextInput.h"
#include "foundation/MathUtil.h"
#include "foundation/CrashScreen.h"
#include "foundation/DllManager.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "gamedata/CheatHandler.h"
#include "gamedata/FormationCatalogue.h"
#include "gamedata/Languages.h"
#include "gamedata/RewardHandler.h"
#include "gamedata/SkuManager.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/StatsWeighting.h"
#include "gamedata/X5GameSettings.h"
#include "render/images/PimChunk.h"
#include "render/text/FontManager.h"
#include "presentation/hud/InfoPanel.h"
#include "menuframework/Menu.h"
#include "online/session/OutgameStaticInit.h"
#include "platform/net/EzNet.h"
#include "foundation/TextSystem.h"
#include "people/LodModelLimits.h"
#include "platform/cdvd/CdLib.h"
#include "platform/gs/GsDisplay.h"
#include "platform/gs/GsLib.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/Pad.h"
#include "platform/sif/Sif.h"
#include "presentation/GameCamera.h"
#include "presentation/ScreenWipes.h"
#include "render/frame/IPUManager.h"
#include "render/frame/DmaStream.h"
#include "render/frame/PacketMemory.h"
#include "render/ResourceTypes.h"
#include "render/images/TexManager.h"
#include "render/frame/View.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/mesh/MeshDescription.h"
#include "stadium/StadiumRenderNodes.h"
#include "app/SoundTask.h"
#include "sound/SoundInterface.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int gLauncherArgc = 0;
char** gLauncherArgv = nullptr;
std::uint16_t gLauncherLanguage = 0;
std::uint16_t gLauncherParam2 = 0;
std::uint16_t gLauncherMode = 0;
std::uint16_t gLauncherParam5 = 0;
int gShowAttackingControllerScreen = 0;

const char* const kLauncherPath = "cdrom0:\\QDOR_DD\\QDOR_DD.ELF;1";

namespace {

// Main-loop frames run since the start; the host's --frames ends the program
// through Quit after that many.
long s_FramesRun = 0;

// The program's argv as the launcher passed it, kept for the relaunch.
std::vector<std::string> s_ProgramArgs;
std::vector<char*> s_ProgramArgv;

void KeepProgramArgs(const std::vector<std::string>& args) {
    s_ProgramArgs = args;
    s_ProgramArgv.clear();
    for (std::string& arg : s_ProgramArgs) s_ProgramArgv.push_back(arg.data());
    s_ProgramArgv.push_back(nullptr);
}

bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// Loads one IOP module, trying again while it fails. A module that still
// does not load after many tries will never load: the program stops with a
// message instead of hanging in the start-up.
constexpr int kModuleLoadTries = 1000;

int LoadModule(const char* path, int argLength = 0, const char* args = nullptr) {
    for (int attempt = 0; attempt < kModuleLoadTries; ++attempt) {
        const int result = kvoSifLoadModule(path, argLength, args);
        if (result >= 0) return result;
    }
    kvoPrintf("LoadModule: %s did not load after %d tries\n", path, kModuleLoadTries);
    kvoExit(1);
}

// The USB driver's arguments: nine NUL-terminated strings, 68 bytes.
const char s_UsbdArgs[] = "dev=5\0ed=32\0gtd=64\0itd=64\0ioreq=128\0conf=512\0hub=1\0port=8\0reportd=0";
static_assert(sizeof s_UsbdArgs == 68);

// Names of the start-up steps, printed on the debug channel as each begins.
const char* const s_StartUpSteps[] = {
    "static initialisers",
    "menus module edition",
    "resource registries",
    "launcher parameters",
    "random seed",
    "pad tables",
    "IOP and pack file system",
    "edition",
    "crash screen",
    "pack files",
    "user profile defaults",
    "DMA and graphics reset",
    "display",
    "texture memory",
    "pads",
    "controllers",
    "vibration handlers",
    "game settings",
    "formations, weightings, rewards, cheats",
    "display position",
    "intro screen",
    "quit after intro",
    "title screen",
    "chunk handlers",
    "fonts",
    "statistics database",
    "game text",
    "vector-unit programs",
    "title screen done",
    "image decoder",
    "front end request",
    "packet buffers",
    "network configuration",
};

void StartUpStep(int step) { kvoPrintf("main: start-up step %d: %s\n", step, s_StartUpSteps[step - 1]); }

void StartUp(int argc, char** argv) {
    // 1. The static initialisers, last entry first.
    StartUpStep(1);
    RunStaticInitialisers();
    // 2. The menus module's edition suffix := "".
    StartUpStep(2);
    DllManager::ClearModuleSuffix();
    // 3. The bitmap store, the colour-table store and RunStreamFileManager,
    //    each empty.
    StartUpStep(3);
    CreateResourceRegistries();
    // 4.
    StartUpStep(4);
    ReadLauncherParameters(argc, argv);
    // 5.
    StartUpStep(5);
    MathUtil::SeedFromRealTimeClock();
    gShowAttackingControllerScreen = MathUtil::IntFastRand(2) != 0;
    // 6.
    StartUpStep(6);
    BuildDefaultPadTables();
    // 7. The IOP's host modules are registered first, so that loading their
    //    paths starts them.
    StartUpStep(7);
    IopPackModuleRegister();
    IopStreamModuleRegister();
    IopSoundDriverRegister();
    kvoEzNetRegisterModules();
    if (InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1",
                           LoadBaseIopModules, LoadStreamIopModules) < 0) {
        kvoPrintf("The IOP and its pack module did not start.\n");
        kvoExit(1);
    }
    // 8.
    StartUpStep(8);
    static CSkuManager s_SkuManager;
    s_SkuManager.Initialise();
    // 9.
    StartUpStep(9);
    InstallExceptionHandlers(512, 512, 0);
    // 10.
    StartUpStep(10);
    if (OpenPackFile("\\KOBROOT\\pack_ee.pak") < 0) {
        kvoPrintf("The game data \\KOBROOT\\pack_ee.pak cannot be read from the disc folder %s.\n",
                  GetHostConfig().discDir.c_str());
        kvoExit(1);
    }
    // The lobby's settings come from the disc; the command line may name
    // its first server and raise its log.
    if (!ConfigureLobby(GetHostConfig().lobbyServer, GetHostConfig().lobbyLog))
        kvoPrintf("main: --lobby-server %s is no \"http://\" address; the settings' server stays\n",
                  GetHostConfig().lobbyServer.c_str());
    SetIopPackFile("\\KOBROOT\\pack_iop.pak");
    // 11.
    StartUpStep(11);
    X5GameSettings::m_UserProfile.SetDefaults();
    // 12. The DMA channels and the graphics interfaces reset.
    StartUpStep(12);
    ResetGraphicsDevices(gDmaChannels);
    // 13.
    StartUpStep(13);
    InitDisplay();
    // Every match the game plays has its screen wipes.
    ScreenWipes::ms_MakeInMatch = true;
    // 14. rendering: texture video memory laid out (layout 0), the VIF1
    //     interrupt handler installed.
    StartUpStep(14);
    AllocateUploadPacketBuffers(1);
    TexManager::InstallUploadInterrupt();
    // 15.
    StartUpStep(15);
    kvoMtapInit();
    InitControllers(gController.m_ParseTables, AttachLocalPad, DetachLocalPad, SetLocalPadType);
    // 16. The eight controllers, index order 0 to 7; then the USB keyboard,
    //     which feeds the text input device. They are built once; a second
    //     start-up in one process (as the tests make) registers them again.
    StartUpStep(16);
    static PadController s_PadControllers[8] = {PadController(0), PadController(1), PadController(2),
                                                PadController(3), PadController(4), PadController(5),
                                                PadController(6), PadController(7)};
    static UsbKeyboardController s_UsbKeyboard(GetTextInputDevice());
    static bool s_ControllersBuilt = false;
    if (s_ControllersBuilt) {
        for (PadController& controller : s_PadControllers) RegisterController(&controller);
        RegisterController(&s_UsbKeyboard);
    }
    s_ControllersBuilt = true;
    // 17.
    StartUpStep(17);
    RegisterGameEventVibration();
    // 18.
    StartUpStep(18);
    X5GameSettings::SetLanguageAndEdition(gLauncherLanguage, 0);
    X5GameSettings::m_UserProfile.SetDefaults();
    // 19.
    StartUpStep(19);
    LoadFormationsWeightingsRewardsAndCheats();
    // 20. The boot screens' offset; the menus' display position and the
    //     user profile's copy come with them.
    StartUpStep(20);
    int x, y;
    View::m_instance.GetDisplayPosition(&x, &y);
    SetDisplayOffset(x - 656, y - 72);
    X5GameSettings::m_UserProfile.SetDisplayPosition(x, y);
    OptionScreens::SetDefaultDisplayPosition(x, y);
    // 21.
    StartUpStep(21);
    volatile int introDone = 0;
    IntroScreen::Show(&introDone);
    kvoMtapInit();
    X5GameSettings::RegisterEndOfMatchHandler();
    InstallSoundLinks();
    InitSoundSystem();
    WaitForBootScreen(&introDone);
    IntroScreen::Remove();
    // The boot movie follows the pages; its skip and quit flags are read
    // below.
    volatile int movieDone = 0;
    BootMovie::ms_QuitRequested = 0;  // a second start-up in one process starts afresh
    PlayBootMovie(&movieDone);
    BootMovie::RemoveFadeOut();
    // 22.
    StartUpStep(22);
    if (gLauncherMode == 1 || BootMovie::ms_QuitRequested) Quit();
    // 23.
    StartUpStep(23);
    volatile int titleDone = 0;
    TitleScreen::Show(&titleDone);
    // 24. The chunk handlers in this order; each owning subsystem puts its
    //     loader in its line.
    StartUpStep(24);
    RegisterChunkHandlers();
    // The skinned-mesh managers, living for the run.
    SkinnedManagers::Create();
    // The stadium's render node kinds.
    RegisterStadiumRenderNodes();
    // 25.
    StartUpStep(25);
    FontManager::m_fm.SetGameVersion(X5GameSettings::m_GameVersion);
    FontManager::m_fm.LoadMenuFonts();
    FontManager::m_fm.LoadPlayerFonts();
    // The in-match panel list and the HUD's animations, for the run.
    Hud::CreateProgramObjects();
    // menu framework: room for 256 text-draw call-backs reserved.
    // 26. rendering: the video memory used so far marked resident.
    StartUpStep(26);
    gStatsDatabase.Initialise();
    // 27. The language's game text: the table refers into the loaded file,
    //     which stays for the run.
    StartUpStep(27);
    const int version = X5GameSettings::m_GameVersion;
    const char* textPath =
        version == 2 || version == 7
            ? "text/english.dat"
            : Languages::GetTextFilePath(Languages::Instance().GetLanguage(char(X5GameSettings::GetLanguage())));
    std::uint32_t textSize = 0;
    char* text = static_cast<char*>(LoadFile_func(nullptr, textPath, &textSize));
    if (!InitialiseTextSystem(TEXT_SYSTEM_TABLE, textSize ? text : nullptr, textSize))
        kvoPrintf("main: the game text %s is %s\n", textPath,
                  textSize ? "damaged (it does not end as a text file ends)" : "missing or empty: every text is empty");
    kvoPrintf("main: game text %s: %d texts\n", textPath, GetNumTexts());
    // 28.
    StartUpStep(28);
    VuMicrocodeManager::Initialise();
    ResetLodModelLimits();
    // 29.
    StartUpStep(29);
    WaitForBootScreen(&titleDone);
    TitleScreen::Remove();
    // 30.
    StartUpStep(30);
    IPUManager::Initialise();
    // 31.
    StartUpStep(31);
    if (gProgramManager.m_State != PROGRAM_FRONT_END) gProgramManager.m_Request = PROGRAM_FRONT_END;
    // 32.
    StartUpStep(32);
    View::m_instance.VBlankSync();
    View::m_instance.UpdateField();
    FreeUploadPacketBuffers();
    AllocateUploadPacketBuffers(1);
    AllocateDrawPacketBuffers();
    // 33.
    StartUpStep(33);
    gMatchPlayTime = 0;
    LoadNetworkConfig(GetNetworkConfig());
    // The transport passes message packets over while the match waits for
    // the network (game state 32).
    TPGASInterface::SetWaitingForNetworkQuery([] {
        GameManager* game = GameManager::Current();
        return game && (game->GetState() & 32u) != 0 ? 1 : 0;
    });
}

}  // namespace

void LoadFormationsWeightingsRewardsAndCheats() {
    gFormationCatalogue.LoadFormations();
    gFormationCatalogue.LoadSubFormations();
    LoadStatsWeightings("stats\\StatsWeightings.xml");
    gRewardHandler.LoadRewards("RewardStructure/Rewards.xml");
    gRewardHandler.LoadTokenAwards("RewardStructure/TokenAwards.xml");
    gCheatHandler.LoadCheats("RewardStructure/Cheats.xml");
}

std::uint16_t ParseLauncherParameter(const char* text) {
    std::uint16_t value = 0;
    for (const char* c = text; *c; ++c) value = static_cast<std::uint16_t>(value * 10 + (*c - '0'));
    return value;
}

void ReadLauncherParameters(int argc, char** argv) {
    gLauncherLanguage = gLauncherParam2 = gLauncherMode = gInactivityLimit = gLauncherParam5 = 0;
    if (argc >= 6) {
        gLauncherLanguage = ParseLauncherParameter(argv[1]);
        gLauncherParam2 = ParseLauncherParameter(argv[2]);
        gLauncherMode = ParseLauncherParameter(argv[3]);
        // A negative limit would wrap to minutes: it gets the launcher's default.
        gInactivityLimit = argv[4][0] == '-' ? kDefaultInactivitySeconds : ParseLauncherParameter(argv[4]);
        gLauncherParam5 = ParseLauncherParameter(argv[5]);
    }
    gLauncherArgc = argc;
    gLauncherArgv = argv;
    gInactivityLimit = static_cast<std::uint16_t>(FramesPerSecond * gInactivityLimit);
}

int LoadBaseIopModules() {
    LoadModule("cdrom0:\\KOBROOT\\MODULES\\SIO2MAN.IRX;1");
    LoadModule("cdrom0:\\KOBROOT\\MODULES\\MTAPMAN.IRX;1");
    LoadModule("cdrom0:\\KOBROOT\\MODULES\\MCMAN.IRX;1");
    LoadModule("cdrom0:\\KOBROOT\\MODULES\\MCSERV.IRX;1");
    LoadModule("cdrom0:\\KOBROOT\\MODULES\\PADMAN.IRX;1");
    LoadModule("cdrom0:\\KOBROOT\\MODULES\\LIBSD.IRX;1");
    LoadModule("cdrom0:\\KOBROOT\\MODULES\\SDRDRV.IRX;1");
    LoadModule("cdrom0:\\KOBROOT\\MODULES\\USBD.IRX;1", static_cast<int>(sizeof s_UsbdArgs), s_UsbdArgs);
    return LoadModule("cdrom0:\\KOBROOT\\MODULES\\CDVDSTM.IRX;1");
}

int LoadStreamIopModules() { return LoadModule("cdrom0:\\KOBROOT\\MODULES\\STREAM.IRX;1"); }

void InitDisplay() {
    // PAL, interlaced in field mode, 512 x 512, 32-bit colour and depth.
    View::m_instance.SetDisplayMode(512, 512, 512, 512, 3, 0, 0x30, 2, 0, 1, 0);
    // rendering: the display-position object; the texture video memory
    // after the frame buffers, the H-format textures over the depth buffer.
    View::m_instance.CreateMainLayer();
    TexManager::Init((View::m_instance.GetVramBytes() + 8191) & ~8191u, View::m_instance.m_ZPage * 8192, 0x100000);
    TexManager::InitStreamingLayout();
}

void RunMainLoopFrame() {
    // 1. (The host's frame limit ends the program the same way.)
    if (gInactivityQuit) Quit();
    long frameLimit = GetHostConfig().frames;
    if (frameLimit >= 0 && s_FramesRun >= frameLimit) Quit();
    // 2.
    SwapDrawPacketBuffers();
    SwapUploadPacketBuffers();
    // The menu script presses its keys before the pads are read.
    MenuScript::Frame();
    // 3.
    UpdateAllControllers();
    // 4.
    TexManager::ApplyWeatherTint(0);
    // 5. The game logic, and the drawing into the frame's draw list.
    gProgramManager.Update();
    // 6.
    UpdateVibration();
    // 7.
    View::m_instance.WaitForGraphicsIdle();
    IPUManager::Synchronise();
    // 8. Start and Select held together on controller 1 or 2.
    for (int pad = 0; pad < 2; ++pad) {
        const PadDevice* device = gController[pad];
        if (device && (device->m_Buttons & (PAD_START | PAD_SELECT)) == (PAD_START | PAD_SELECT)) Quit();
    }
    // 9. match: the textures' mipmap offset from the match camera's
    //    view-plane distance / 3.5.
    if (GameManager* match = gProgramManager.m_pMatch) {
        const CameraTask* cameras = match->GetCameraTask();
        const GameCamera* current = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
        TexManager::UpdateLodBias(current != nullptr ? current->camera.m_FocalLength
                                                     : Camera::kDefaultFocalLength);
    }
    // 10.
    View::m_instance.VBlankSync();
    View::m_instance.UpdateField();
    View::m_instance.Flip();
    // 11.
    Clock::m_Instance.Tick();
    // 12.
    if (gProgramManager.m_pMatch) gProgramManager.m_pMatch->PostFrame();
    // 13.
    View::m_instance.RenderFrame();
    // 14.
    if (View::m_instance.IsDoubleBuffered()) View::m_instance.ToggleBufferIndex();
    // 15. (The match's play time moves on in the game manager's frame.)
    ++s_FramesRun;
}

void Quit() {
    // 1.
    gProgramManager.DeleteMatch();
    // 2.
    // The sound task keeps its frames while the program ends: the front
    // end's music plays on under the features screen, joining its loops.
    const auto soundFrame = [] {
        if (Sound::Interface* sound = Sound::Interface::Instance()) sound->Update();
    };
    volatile int featuresDone = 0;
    FeaturesScreen::Show(&featuresDone);
    while (!featuresDone) {
        kvoWaitVBlank();
        soundFrame();
    }
    // Faded in, the picture stays; its call-back, which reads the flag of
    // this frame, goes (a relaunch hook may return through here).
    TitleScreen::Remove();
    // 3.
    for (int i = 0; i < 15 * FramesPerSecond; ++i) {
        kvoGsSyncV();
        soundFrame();
    }
    // 4.
    View::m_instance.BlankDisplay();
    LoadExecDQX(kLauncherPath, gLauncherArgc, gLauncherArgv);
}

// The chunk files' loaders by tag, in this order (once per run); each
// owning subsystem puts its loader in its line.
void RegisterChunkHandlers() {
    const std::pair<const char*, ChunkHandler> chunkHandlers[] = {
        {".hsm", LoadHardMeshChunk}, {".sha", LoadShadowMeshChunk}, {".ssm", LoadSoftMeshChunk}, {".bmp", LoadBmpChunk}, {".act", LoadActChunk},
        {"hbmp", LoadHeadBmpChunk}, {"xbmp", LoadManagerHeadBmpChunk}, {"hact", LoadHeadActChunk}, {".pim", OnPimChunkLoaded},
        {".fcv", FcvFileCache::OnTagLoaded}, {".hir", SkeletonFileCache::OnTagLoaded}, {"crwd", LoadCrowdMeshChunk},
        {"comp", LoadCompChunk}, {".pri", OnPriChunkLoaded}, {"mhsm", LoadManagerMeshChunk}, {"mxml", Menu::LoadLayoutChunk},
        {"mpim", Menu::LoadBitmapChunk}, {"mcur", Menu::LoadCursorChunk}, {"lsym", Menu::LoadLegendSymbolChunk},
        {"msym", Menu::LoadMenuSymbolChunk},
    };
    static bool s_ChunkHandlersRegistered = false;
    for (const auto& [tag, handler] : chunkHandlers)
        if (handler && !s_ChunkHandlersRegistered) ChunkFile::RegisterHandler(ChunkFile::Tag(tag), handler);
    s_ChunkHandlersRegistered = true;
}

int GameMain(int argc, char** argv) {
    switch (ParseHostCommandLine(argc, argv)) {
    case HostParseResult::Help:
        return 0;
    case HostParseResult::Error:
        return 2;
    case HostParseResult::Run:
        break;
    }
    HostConfig& config = GetHostConfig();
    if (!config.headless && !DisplayAvailable()) config.headless = true;
    kvoSetVBlankMode(config.headless ? KvoVBlankMode::Stepped : KvoVBlankMode::Timer);
    // A scripted headless run replays: the disc drive's clock, which seeds
    // the random numbers, gives the seed word of --seed, not the host's time.
    if (config.headless && (!config.padsFile.empty() || !config.menuScript.empty())) {
        const KvoCdClock clock = MathUtil::ClockForSeed(static_cast<std::uint32_t>(config.seed));
        // With the lobby the clock runs on from there: its retries wait for
        // the clock's seconds to move.
        if (config.lobbyServer.empty()) kvoCdSetClockOverride(&clock);
        else kvoCdSetClockStart(&clock);
        kvoPrintf("main: a scripted run: the disc drive's clock gives the seed word %ld\n", config.seed);
    }
    kvoSetVBlankStepHook(config.headless ? &PackFinishPendingReads : nullptr);
    // The display scans out at every vertical blank, to the window and the
    // frame dump.
    kvoGsSetFrameDump(config.dumpFramesDir, static_cast<int>(config.dumpEvery));
    kvoGsStartDisplay();
    // The sound driver's mix goes to the WAV file from its first blank on.
    if (!config.wavFile.empty() && !kvoSoundOutputOpenWav(config.wavFile.c_str())) return 2;
    // The matches' log, as matchrun writes it: the match's own lines and the
    // sound's.
    if (!config.logFile.empty()) {
        std::FILE* log = config.logFile == "-" ? stdout : std::fopen(config.logFile.c_str(), "w");
        if (!log) {
            std::fprintf(stderr, "game: %s cannot be written\n", config.logFile.c_str());
            return 2;
        }
        std::setvbuf(log, nullptr, _IOLBF, 0);
        MatchLog::SetOutput(log);
        SetMatchSoundLog(log, nullptr);
    }
    s_FramesRun = 0;
    KeepProgramArgs(config.programArgs);

    // Before the start-up: heap pools: the memory start-up hook InitMemory().
    InitMemory();
    MenuScript::Start();
    StartUp(static_cast<int>(s_ProgramArgs.size()), s_ProgramArgv.data());
    for (;;) RunMainLoopFrame();
}
