#include "app/StaticInitialisers.h"

#include "app/NetworkGameHostCalls.h"
#include "app/ProgramManager.h"
#include "Network/NetworkGame.h"
#include "Network/NetworkPadDevices.h"
#include "Network/OnlineTimeoutManager.h"
#include "frontend/TeamManagementMenu.h"
#include "foundation/Clock.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiClassRegistry.h"
#include "online/session/OutgameStaticInit.h"
#include "match/AiTunables.h"
#include "match/MatchPlayers.h"
#include "match/MatchQuery.h"
#include "matchai/onball/OnBallTunables.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/team/AiOfficialGroup.h"
#include "matchai/team/openplay/OpenPlayTunables.h"
#include "matchai/team/setpieces/FreeKickRoles.h"
#include "matchai/team/setpieces/ThrowIn.h"
#include "matchai/team/setpieces/TrCorner.h"
#include "render/frame/View.h"
#include "people/PlayerModels.h"
#include "stadium/SkidMarkManager.h"

namespace {

void InitFrameUnit() {
    // The menu set-up object and the 32 x 32 video-memory image come with
    // the menus.
    ProgramManager::ConstructInstance();
}

void InitClockUnit() {
    Clock::m_Instance = Clock();
    // The file system's statics (heap pools, pack files, loaders, chunk
    // files, XML) belong to their own entries.
}

void InitMenuFrameworkUnit() {
    // The menu framework's type records and statics, and the picked stadium,
    // come with the menus and the game data.
    X5GameSettings::m_UserProfile.SetDefaults();
}

void InitRenderUnit() { View::ConstructInstance(); }

void InitNetworkUnit() {
    InitNetworkPadDevices();
    // The game data and the match engine reach the network game through
    // their link.
    NetworkGame::InstallMatchLink();
    InstallNetworkGameHost();
    // The team screens ask the online timeouts whether team management is
    // still allowed in a network match.
    TeamManagementMenu::ms_IsTeamManagementAllowed = [] {
        const OnlineTimeoutManager* timeouts = OnlineTimeoutManager::Instance();
        return timeouts == nullptr || timeouts->IsTeamManagementAllowed();
    };
}

void InitMatchEngineUnit() {
    // The class table first; the subsystems that build classes then put
    // their factories into it.
    AiClassRegistry::RegisterCoreClasses();
    AiClassRegistry::RegisterBehaviourClasses();
    RegisterBallAiClasses();
    SkidMarkManager::Install();
    SetPlayerEventHandler(SkidMarkManager::kSlideStartEvent, SkidMarkManager::kSlideEndEvent,
                          &SkidMarkManager::OnSlideEvent);
    RegisterTeamAiClasses();
    AiTunables::RegisterServiceGroups();
    RegisterOnBallTunablesFirst();
    RegisterOpenPlayTunables();
    RegisterThrowInTunables();
    RegisterCornerTunables();
    RegisterFreeKickTunables();
    RegisterOnBallTunablesAfterTeam();
    RegisterOnBallTunablesLast();
    MatchPlayers::Install();
    // The team managers reach the match through the engine's calls.
    MatchQuery::InstallTeamMatchLink();
}

using StaticInitialiser = void (*)();

// In list order; the list runs from the last entry to the first, so the
// bottom entry is built first.
const StaticInitialiser s_StaticInitialisers[] = {
    // the small-block allocator's globals (run last)
    InitMatchEngineUnit,  // the animation, ball and match-engine class registrations and tunables
    // gEventManager
    InitRenderUnit,
    InitMenuFrameworkUnit,
    // the skinned-model managers
    InitNetworkUnit,  // the network unit, the network pad devices and the network game's link
    OutgameStaticInit,  // the lobby's log, session, event service and network link; its entry points
    // gMatchAdmin, gSeason, gMatchManager, formations, team managers
    // the presentation units
    // the sound unit
    // gStatsDatabase and gMatchData
    InitClockUnit,
    InitFrameUnit,
    // the lobby service units' static strings (run first)
};

bool s_StaticInitialisersRun = false;

}  // namespace

void RunStaticInitialisers() {
    if (s_StaticInitialisersRun) return;
    s_StaticInitialisersRun = true;
    for (std::size_t i = sizeof s_StaticInitialisers / sizeof s_StaticInitialisers[0]; i-- > 0;)
        s_StaticInitialisers[i]();
}
