#include "app/ProgramManager.h"

#include "Network/NetworkGame.h"
#include "app/BootScreens.h"
#include "app/FrontEndManager.h"
#include "app/GameManager.h"
#include "app/MatchSetUp.h"
#include "app/Main.h"
#include "app/ProgramExports.h"
#include "app/SoundTask.h"
#include "foundation/Clock.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "foundation/ControllerVibration.h"
#include "foundation/DllManager.h"
#include "foundation/MemPool.h"
#include "foundation/SmallBlockAllocator.h"
#include "foundation/VBlank.h"
#include "gamedata/MatchData.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "menuframework/MenusModuleImports.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/IPUManager.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/frame/View.h"
#include "render/text/FontManager.h"

#include <new>

int gImmediateLoads = 0;

namespace {

// The small-block allocator's pages kept between the phases.
constexpr std::size_t kSmallBlockReserve = 0xC0000;
// The match engine's heap block: the engine's area, aligned to 128.
constexpr std::size_t kMatchHeapAlignment = 128;

// gProgramManager's storage: built by ConstructInstance, never destroyed.
union ProgramManagerStorage {
    constexpr ProgramManagerStorage() : m_Unused(0) {}
    ~ProgramManagerStorage() {}
    char m_Unused;
    ProgramManager m_Manager;
};
constinit ProgramManagerStorage s_Storage;

// The match engine's heap block while a match exists.
void* s_pMatchHeapArea = nullptr;
// The loading icon's texture while it is shown.
int s_LoadingIcon = -1;

// The host's debug hook in a match: leaves the match two seconds after it
// has ended, as the in-game menu's quit does, saving the profile and the
// customisations first.
class DebugLeaveMatchTask : public Task {
public:
    DebugLeaveMatchTask(ProgramManager& manager, GameManager* match)
        : Task(match->GetState(), TASK_ALL_STATES), m_Manager(manager), m_pMatch(match) {}
    void Update() override {
        if (m_Left) return;
        long ended = m_pMatch->GetLog().m_EndOfMatchFrame;
        // A network client's engine stands still: the serving console's
        // figures tell of the end, or the session has gone.
        const NetworkGame::Manager* session = NetworkGame::Manager::GetInstance();
        const bool client = gMatchData.m_NetworkGame != 0 && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] == 0;
        if (ended < 0 && client && (gMatchAdmin.m_Period == 8 || (session && !session->m_Running))) {
            if (m_ClientEnded < 0) m_ClientEnded = m_pMatch->GetLog().m_Frame;
            ended = m_ClientEnded;
        }
        // A match whose engine could not be built never ends: it is left at once.
        const bool noEngine = gAiGame == nullptr;
        if (!noEngine && (ended < 0 || m_pMatch->GetLog().m_Frame - ended < 2 * FramesPerSecond)) return;
        m_Left = true;
        kvoPrintf(noEngine ? "GameManager: debug hook: no match engine, leaving the match\n"
                           : "GameManager: debug hook: leaving the match 2 s after its end\n");
        SaveProfileAndCustomisation();
        m_Manager.m_QuitAfterMatch = true;
        m_Manager.RequestMenus();
    }

private:
    ProgramManager& m_Manager;
    GameManager* m_pMatch;
    bool m_Left = false;
    long m_ClientEnded = -1;
};

}  // namespace

constinit ProgramManager& gProgramManager = s_Storage.m_Manager;

// ---------------------------------------------------------------- services

ProgramServices& ProgramServices::Program() {
    static ProgramServices s_Program;
    return s_Program;
}

void ProgramServices::RecyclePacketMemory() {
    View::m_instance.WaitForGraphicsIdle();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
    SmallBlockAllocator::SelectSecondPageSet();
    SmallBlockAllocator::ReservePages(kSmallBlockReserve);
    AllocateDrawPacketBuffers();
    AllocateUploadPacketBuffers(1);
}

void ProgramServices::UnloadAllModules() {
    BuildProgramExports();
    DllManager::Initialise();
}

void ProgramServices::ResetImageDecoder() {
    IPUManager::Reset();
    int x, y;
    View::m_instance.GetDisplayPosition(&x, &y);
    SetDisplayOffset(x - 656, y - 72);
}

void ProgramServices::RealignVibration() { RealignAllVibration(); }

void ProgramServices::WaitForGraphicsIdle() { View::m_instance.WaitForGraphicsIdle(); }
void ProgramServices::WaitForVBlank() { View::m_instance.VBlankSync(); }
void ProgramServices::AddTransitionCallback() { AddVBlankCallback(1, &View::FlipOnVBlank); }
void ProgramServices::RemoveTransitionCallback() { RemoveVBlankCallback(1, &View::FlipOnVBlank); }
void ProgramServices::ResetFades() { View::m_instance.CancelTransitions(); }
void ProgramServices::SetFadeTime(float seconds) { View::m_instance.SetFadeDuration(seconds); }
void ProgramServices::SetFadeStep(float alphaPerFrame) { View::m_instance.SetFadeStep(alphaPerFrame); }
void ProgramServices::StartFadeIn() { View::m_instance.StartFadeIn(); }
void ProgramServices::StartFadeOut() { View::m_instance.StartFadeOut(0); }

void ProgramServices::WaitForFade() {
    // The transition call-back flips at every vertical blank while it is on
    // list 1; without it (a match asked for before any front end) nothing
    // else would step the fade, so the wait flips itself.
    while (View::m_instance.IsTransitionRunning()) {
        View::m_instance.VBlankSync();
        if (!IsVBlankCallbackRegistered(1, &View::FlipOnVBlank)) View::m_instance.Flip();
    }
}

void ProgramServices::SendLoadingIcon() {
    // The front end's layout leaves no resident room: the icon takes its
    // place in a streaming area when it is drawn, and the frame that carries
    // its upload is sent at once. Match loading places nothing there.
    static const char kIcon[] = "resources/demo_loading_icon.pim";
    s_LoadingIcon = TexManager::LoadNamedTexture(kIcon, "LoadingIcon", Texture::kStreamed);
    const Texture* loaded = TexManager::GetTexture(s_LoadingIcon);
    if (loaded == nullptr || !loaded->HasPicture()) kvoPrintf("ProgramManager: no loading icon in %s\n", kIcon);
    DrawList list;
    list.BeginOnDrawHeap();
    if (Texture* icon = TexManager::GetTexture(s_LoadingIcon)) icon->Draw(list, nullptr);
    View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
}

void ProgramServices::PulseLoadingIcon() {
    const Texture* icon = TexManager::GetTexture(s_LoadingIcon);
    const BitMap* image = icon != nullptr ? icon->GetBitMap() : nullptr;
    if (image != nullptr && icon->IsPlaced() && icon->HasPicture()) {
        // The lower right corner of the 512 x 512 picture.
        View::m_instance.SetPulseImage(image->m_TexelVramAddress, image->m_PixelFormat, 0, 0, image->m_Width,
                                       image->m_Height, 512 - 32 - image->m_Width, 512 - 32 - image->m_Height);
        View::m_instance.StartImagePulse();
    }
}

void ProgramServices::FreeLoadingIcon() {
    TexManager::RemoveTex(s_LoadingIcon);
    s_LoadingIcon = -1;
}

void ProgramServices::ResetMemory(int request) {
    View::m_instance.WaitForGraphicsIdle();
    FreeDrawPacketBuffers();
    FreeUploadPacketBuffers();
    CMemPoolGlobal::globalHeap.ReleaseDeferred(true);
    SmallBlockAllocator::ReleaseEmptyPages();
    SmallBlockAllocator::ReservePages(kSmallBlockReserve);
    switch (request) {
    case PROGRAM_FRONT_END:
    case PROGRAM_QUIT:
        AllocateDrawPacketBuffers();
        AllocateUploadPacketBuffers(1);
        break;
    case PROGRAM_MATCH:
        AllocateLargeDrawPacketBuffers();
        AllocateUploadPacketBuffers(0);
        break;
    default:
        break;
    }
}

void ProgramServices::SetDeferredRelease(bool on) { CMemPoolGlobal::globalHeap.EnableDeferredRelease(on); }

namespace {

void ReleaseMatchHeapBlock() {
    if (AiHeap::Instance()) AiHeap::Destroy();
    Free(s_pMatchHeapArea);
    s_pMatchHeapArea = nullptr;
}

}  // namespace

void ProgramServices::ReserveMatchHeap() {
    ReleaseMatchHeapBlock();
    const std::uint32_t size = AiHeap::GetAreaSize();
    s_pMatchHeapArea = MemAlign(kMatchHeapAlignment, size);
    if (s_pMatchHeapArea == nullptr) {
        kvoPrintf("ProgramManager: no memory for the match engine's heap (%u bytes)\n", unsigned(size));
        return;
    }
    AiHeap::Create(s_pMatchHeapArea, size);
}

void ProgramServices::ReleaseMatchHeap() { ReleaseMatchHeapBlock(); }

bool ProgramServices::LoadMenusModule() {
    if (!DllManager::LoadMenusModule()) return false;
    // A module that links but brings no main menu cannot run the front end.
    if (MenusModuleImports::Find("MainMenu::MainMenu") != nullptr) return true;
    kvoPrintf("ProgramManager: the menus module has no main menu\n");
    DllManager::UnloadMenusModule();
    return false;
}

void ProgramServices::UnloadMenusModule() { DllManager::UnloadMenusModule(); }

void ProgramServices::RestoreStartUpFonts() {
    // Every slot's texture went with the match's textures (the manager is
    // empty, so the old ids name nothing); the in-match font comes again
    // with the next match.
    for (int slot = 0; slot < FontManager::kSlots; ++slot) FontManager::m_fm.EmptySlot(slot);
    FontManager::m_fm.LoadMenuFonts();
    FontManager::m_fm.LoadPlayerFonts();
}

FrontEndManager* ProgramServices::NewFrontEnd() { return new FrontEndManager; }
void ProgramServices::DeleteFrontEnd(FrontEndManager* frontEnd) { delete frontEnd; }

GameManager* ProgramServices::NewMatch() {
    GameManager* match = new GameManager(this);
    if (GetHostConfig().debugMatchFrames >= 0) {
        auto* task = new DebugLeaveMatchTask(gProgramManager, match);
        if (!match->Append(task)) delete task;
    }
    return match;
}

void ProgramServices::BuildMatchStep(GameManager& match, int step) { match.ConstructionStep(step); }

void ProgramServices::DeleteMatch(GameManager* match) { delete match; }

void ProgramServices::Quit() { ::Quit(); }

void ProgramServices::Stop(const char* message) {
    kvoPrintf("%s\n", message);
    kvoExit(1);
}

// ---------------------------------------------------------- state machine

void ProgramManager::ConstructInstance() { new (&s_Storage.m_Manager) ProgramManager(); }

ProgramManager::ProgramManager()
    : m_Request(PROGRAM_NONE),
      m_State(PROGRAM_NONE),
      m_pFrontEnd(nullptr),
      m_pMatch(nullptr),
      m_pSoundTask(nullptr),
      m_FirstUpdate(1),
      m_pServices(&ProgramServices::Program()) {}

void ProgramManager::RequestMenus() {
    if (m_State != PROGRAM_FRONT_END) m_Request = PROGRAM_FRONT_END;
    if (gMatchData.m_NetworkGame) {
        // network play: one step of the network game's gentle quit, and its
        // quit marked completed when that step reports it.
    }
}

void ProgramManager::ResetMemory() { m_pServices->ResetMemory(m_Request); }

void ProgramManager::BuildFrontEnd() {
    m_pFrontEnd = m_pServices->NewFrontEnd();
    if (!Append(m_pFrontEnd)) {
        m_pServices->DeleteFrontEnd(m_pFrontEnd);
        m_pFrontEnd = nullptr;
    }
}

void ProgramManager::DeleteFrontEnd() {
    if (!m_pFrontEnd) return;
    Remove(m_pFrontEnd);
    m_pServices->DeleteFrontEnd(m_pFrontEnd);
    m_pFrontEnd = nullptr;
}

void ProgramManager::DeleteMatch() {
    if (!m_pMatch) return;
    Remove(m_pMatch);
    m_pServices->DeleteMatch(m_pMatch);
    m_pMatch = nullptr;
}

void ProgramManager::FirstUpdate() {
    // The sound task runs first in every frame of the program.
    m_pSoundTask = new SoundTask(1);
    if (!Append(m_pSoundTask)) {
        delete m_pSoundTask;
        m_pSoundTask = nullptr;
    }
    m_pServices->RecyclePacketMemory();
    m_pServices->UnloadAllModules();
    m_FirstUpdate = 0;
}

void ProgramManager::LeaveMatch() {
    // The match is over or the player left it: it fades out and goes, and
    // its heap with it.
    kvoPrintf("ProgramManager: leaving the match\n");
    m_pServices->WaitForGraphicsIdle();
    m_pServices->WaitForVBlank();
    m_pServices->AddTransitionCallback();
    m_pServices->ResetFades();
    m_pServices->WaitForVBlank();
    m_pServices->SetFadeStep(255.0f);
    m_pServices->StartFadeOut();
    DeleteMatch();
    m_pServices->ReleaseMatchHeap();
    m_pServices->WaitForFade();
}

void ProgramManager::EnterFrontEnd() {
    gImmediateLoads = 1;
    m_pServices->RealignVibration();
    const bool fromMatch = m_pMatch != nullptr;
    if (fromMatch) {
        LeaveMatch();
        // The debug hook's match ends the program.
        if (m_QuitAfterMatch) {
            m_pServices->Quit();
            return;
        }
        m_pServices->RestoreStartUpFonts();
    }
    // A front end that exists is rebuilt in place, never doubled.
    if (m_pFrontEnd) {
        RebuildFrontEnd();
        return;
    }
    kvoPrintf("ProgramManager: front end\n");
    m_pServices->ResetMemory(PROGRAM_FRONT_END);
    m_pServices->SetDeferredRelease(false);
    if (!m_pServices->LoadMenusModule()) {
        m_pServices->SetDeferredRelease(true);
        m_pServices->Stop("ProgramManager: the menus module cannot be used, so the front end cannot start");
        return;
    }
    BuildFrontEnd();
    m_pServices->SetFadeTime(0.65f);
    m_pServices->StartFadeIn();
    m_pServices->SetDeferredRelease(true);
    // The front end draws its own frames from here on.
    if (fromMatch) m_pServices->RemoveTransitionCallback();
}

void ProgramManager::EnterMatch() {
    kvoPrintf("ProgramManager: match\n");
    m_QuitAfterMatch = false;
    m_pServices->RealignVibration();
    const bool frontEndRemoved = m_pFrontEnd != nullptr;
    if (frontEndRemoved) {
        m_pServices->WaitForGraphicsIdle();
        m_pServices->WaitForVBlank();
        m_pServices->AddTransitionCallback();
        m_pServices->SendLoadingIcon();
        m_pServices->ResetFades();
        m_pServices->SetFadeTime(0.65f);
        m_pServices->PulseLoadingIcon();
        m_pServices->FreeLoadingIcon();
        DeleteFrontEnd();
    }
    m_pServices->UnloadMenusModule();
    m_pServices->ResetMemory(PROGRAM_MATCH);
    m_pServices->SetDeferredRelease(false);
    m_pServices->ReserveMatchHeap();
    m_pMatch = m_pServices->NewMatch();
    if (!Append(m_pMatch)) {
        m_pServices->DeleteMatch(m_pMatch);
        m_pMatch = nullptr;
    }
    m_pServices->SetDeferredRelease(true);
    m_pServices->SetFadeTime(0.25f);
    m_pServices->StartFadeOut();
    m_pServices->WaitForFade();
    m_pServices->SetFadeTime(0.1f);
    m_pServices->StartFadeIn();
    if (frontEndRemoved) m_pServices->RemoveTransitionCallback();
}

void ProgramManager::RebuildFrontEnd() {
    DeleteFrontEnd();
    BuildFrontEnd();
}

void ProgramManager::Update() {
    if (m_FirstUpdate) FirstUpdate();

    if (m_Request != PROGRAM_NONE) {
        m_pServices->ResetImageDecoder();
        switch (m_Request) {
        case PROGRAM_QUIT:
            m_pServices->Quit();
            break;
        case PROGRAM_FRONT_END:
            EnterFrontEnd();
            break;
        case PROGRAM_MATCH:
            EnterMatch();
            break;
        case PROGRAM_REBUILD_FRONT_END:
            RebuildFrontEnd();
            break;
        default:  // taken as the new state with no other effect
            break;
        }
        m_State = m_Request;
        m_Request = PROGRAM_NONE;
    }

    UpdateAll();
}
