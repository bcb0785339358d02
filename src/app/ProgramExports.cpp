/*
 * Pairs text names with the addresses of program functions and objects, and hands that array to
 * ExportTable::Build together with the import names held by MenusModuleImports.
 * BuildProgramExports does this on its first call and then installs the menus module's host code.
 * ProgramServices::UnloadAllModules calls it right before DllManager::Initialise, so the table and
 * the binding are set up before the loader is reset. The text is the key and may differ from the
 * C++ name behind it: ProfileSaveDriver::SaveProfile leads to SaveProfileForMenus. The two
 * accessors read the same constant array and do not need the build to have run.
 */
#include "app/ProgramExports.h"

#include "Network/ControllerServer.h"
#include "app/MatchSetUp.h"
#include "app/ProgramManager.h"
#include "career/CareerFlow.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/records/SeasonAdmin.h"
#include "foundation/ExportTable.h"
#include "menuframework/MenusModuleImports.h"
#include "modules/menus/MenusStandIn.h"
#include "online/session/DateString.h"
#include "online/session/NetLink.h"
#include "online/session/OnlineFlow.h"
#include "online/session/OnlineMatchData.h"
#include "online/session/QandrimexClients.h"
#include "online/session/QandrimexErrors.h"
#include "online/session/QandrimexUtils.h"
#include "platform/kernel/Kernel.h"
#include "render/ResourceTypes.h"

namespace {

// Everything the menus module may reach in the program, by name.
const ExportEntry s_Exports[] = {
    {"gProgramManager", &gProgramManager},
    {"kvoPrintf", reinterpret_cast<const void*>(&kvoPrintf)},
    {"SetUpMatchFromProfile", reinterpret_cast<const void*>(&SetUpMatchFromProfile)},
    {"ExhibitionTeamName", reinterpret_cast<const void*>(&ExhibitionTeamName)},
    {"Exhibition::TeamName", reinterpret_cast<const void*>(&Exhibition::TeamName)},
    {"Exhibition::TeamCount", reinterpret_cast<const void*>(&Exhibition::TeamCount)},
    {"Exhibition::TeamAt", reinterpret_cast<const void*>(&Exhibition::TeamAt)},
    {"Exhibition::DefaultTeam", reinterpret_cast<const void*>(&Exhibition::DefaultTeam)},
    {"Exhibition::SetUpMatch", reinterpret_cast<const void*>(&Exhibition::SetUpMatch)},
    {"Exhibition::PrepareTeams", reinterpret_cast<const void*>(&Exhibition::PrepareTeams)},
    {"Exhibition::StartMatch", reinterpret_cast<const void*>(&Exhibition::StartMatch)},
    {"Exhibition::StartSeasonMatch", reinterpret_cast<const void*>(&Exhibition::StartSeasonMatch)},
    {"Exhibition::PassingKits", reinterpret_cast<const void*>(&Exhibition::PassingKits)},
    {"Exhibition::MinutesPerHalf", reinterpret_cast<const void*>(&Exhibition::MinutesPerHalf)},
    {"ProfileSaveDriver::SaveProfile", reinterpret_cast<const void*>(&SaveProfileForMenus)},
    {"ProfileSaveDriver::LoadProfile", reinterpret_cast<const void*>(&LoadProfileForMenus)},
    {"StartFirstSeason", reinterpret_cast<const void*>(&CareerFlow::StartFirstSeason)},
    {"gSeason", &gSeason},
    {"gSeasonStatistics", &gSeasonStatistics},
    {"RunStreamFile::Decompress", reinterpret_cast<const void*>(&RunStreamFile::DecompressExport)},
    {"NetworkGame::ControllerServer::AddLocalGameSlot",
     reinterpret_cast<const void*>(&NetworkGame::ControllerServer::AddLocalGameSlot)},
    {"NetworkGame::ControllerServer::ResetAllGameSlotData",
     reinterpret_cast<const void*>(&NetworkGame::ControllerServer::ResetAllGameSlotData)},
    // The lobby's date texts for the online screens: the six numbers of one.
    {"DateString::ParseDate",
     reinterpret_cast<const void*>(
         static_cast<void (*)(const char*, int&, int&, int&, int&, int&, int&)>(&DateString::ParseDate))},
    // The lobby for the online screens: the clients, the event service (its
    // semaphores and flags are members of its instance), the network link,
    // the session's match data and the converters, and the online orders.
    {"QandrimexClients::m_sSelectedEndpoint", &QandrimexClients::m_sSelectedEndpoint},
    {"QandrimexClients::GetLoginClient", reinterpret_cast<const void*>(&QandrimexClients::GetLoginClient)},
    {"QandrimexClients::GetLobbyClient", reinterpret_cast<const void*>(&QandrimexClients::GetLobbyClient)},
    {"QandrimexClients::GetMessengerClient", reinterpret_cast<const void*>(&QandrimexClients::GetMessengerClient)},
    {"QandrimexClients::GetUserProfilesClient", reinterpret_cast<const void*>(&QandrimexClients::GetUserProfilesClient)},
    {"QandrimexClients::GetUserRankingsClient", reinterpret_cast<const void*>(&QandrimexClients::GetUserRankingsClient)},
    {"QandrimexClients::DiscardAllClients", reinterpret_cast<const void*>(&QandrimexClients::DiscardAllClients)},
    {"QandrimexUtils::m_sInstance", &QandrimexUtils::m_sInstance},
    {"QandrimexUtils::GetTimeSince", reinterpret_cast<const void*>(&QandrimexUtils::GetTimeSince)},
    {"NetLink::Instance", reinterpret_cast<const void*>(&NetLink::Instance)},
    {"Menu::QandrimexBaseExceptionHandler", reinterpret_cast<const void*>(&QandrimexBaseExceptionHandler)},
    {"Menu::QandrimexBaseFaultHandler", reinterpret_cast<const void*>(&QandrimexBaseFaultHandler)},
    {"OnlineMatchData::m_TeamId", &OnlineMatchData::m_TeamId},
    {"OnlineMatchData::m_RoomId", &OnlineMatchData::m_RoomId},
    {"OnlineMatchData::m_MatchId", &OnlineMatchData::m_MatchId},
    {"OnlineMatchData::m_IsHomeTeam", &OnlineMatchData::m_IsHomeTeam},
    {"OnlineMatchData::m_IsAManager", &OnlineMatchData::m_IsAManager},
    {"OnlineMatchData::m_HomeManagerUserId", &OnlineMatchData::m_HomeManagerUserId},
    {"OnlineMatchData::m_AwayManagerUserId", &OnlineMatchData::m_AwayManagerUserId},
    {"OnlineMatchData::m_IsUserInPublicRoom", &OnlineMatchData::m_IsUserInPublicRoom},
    {"OnlineMatchData::m_PublicRoomMatchLength", &OnlineMatchData::m_PublicRoomMatchLength},
    {"OnlineMatchData::m_PublicRoomETFormat", &OnlineMatchData::m_PublicRoomETFormat},
    {"OnlineMatchData::m_PublicRoomPenalties", &OnlineMatchData::m_PublicRoomPenalties},
    {"OnlineMatchData::InitForExhibition", reinterpret_cast<const void*>(&OnlineMatchData::InitForExhibition)},
    {"OnlineMatchData::InitTeamManagementData", reinterpret_cast<const void*>(&OnlineMatchData::InitTeamManagementData)},
    {"OnlineMatchData::GetLoginUserId", reinterpret_cast<const void*>(&OnlineMatchData::GetLoginUserId)},
    {"OnlineMatchData::GetLoginUsername", reinterpret_cast<const void*>(&OnlineMatchData::GetLoginUsername)},
    {"ConvertLinearToQandrimex::MatchLength", reinterpret_cast<const void*>(&ConvertLinearToQandrimex::MatchLength)},
    {"ConvertLinearToQandrimex::RoomSize", reinterpret_cast<const void*>(&ConvertLinearToQandrimex::RoomSize)},
    {"ConvertLinearToQandrimex::RoomAccess", reinterpret_cast<const void*>(&ConvertLinearToQandrimex::RoomAccess)},
    {"ConvertLinearToQandrimex::ExtraTimeFormat",
     reinterpret_cast<const void*>(&ConvertLinearToQandrimex::ExtraTimeFormat)},
    {"ConvertQandrimexToLinear::MatchLength", reinterpret_cast<const void*>(&ConvertQandrimexToLinear::MatchLength)},
    {"ConvertQandrimexToLinear::RoomAccess", reinterpret_cast<const void*>(&ConvertQandrimexToLinear::RoomAccess)},
    {"ConvertQandrimexToLinear::ExtraTimeFormat",
     reinterpret_cast<const void*>(&ConvertQandrimexToLinear::ExtraTimeFormat)},
    {"ConvertQandrimexToLinear::AvailabilityStatus",
     reinterpret_cast<const void*>(&ConvertQandrimexToLinear::AvailabilityStatus)},
    {"OnlineFlow::GoOnline", reinterpret_cast<const void*>(&OnlineFlow::GoOnline)},
    {"OnlineFlow::Login", reinterpret_cast<const void*>(&OnlineFlow::Login)},
    {"OnlineFlow::JoinPublicRoom", reinterpret_cast<const void*>(&OnlineFlow::JoinPublicRoom)},
    {"OnlineFlow::Members", reinterpret_cast<const void*>(&OnlineFlow::Members)},
    {"OnlineFlow::Challenge", reinterpret_cast<const void*>(&OnlineFlow::Challenge)},
    {"OnlineFlow::Accept", reinterpret_cast<const void*>(&OnlineFlow::Accept)},
    {"OnlineFlow::OnChallengeAccepted", reinterpret_cast<const void*>(&OnlineFlow::OnChallengeAccepted)},
    {"OnlineFlow::StartMatch", reinterpret_cast<const void*>(&OnlineFlow::StartMatch)},
    {"OnlineFlow::Quit", reinterpret_cast<const void*>(&OnlineFlow::Quit)},
    {"OnlineFlow::Leave", reinterpret_cast<const void*>(&OnlineFlow::Leave)},
    {"OnlineFlow::GoOffline", reinterpret_cast<const void*>(&OnlineFlow::GoOffline)},
};
// Taken from the array's type, so a line added to or removed from s_Exports changes the count with
// no second place to edit. With three entries it would be 3 * sizeof(entry) / sizeof(entry) = 3.
// This works because s_Exports is a true array here; a pointer to its first entry would give a
// wrong figure.
constexpr std::uint32_t kExportCount = sizeof s_Exports / sizeof s_Exports[0];

// The menus module built with the game, as the module loader's binding runs it.
const MenusModuleImports::HostCode kMenusHostCode = {MenusStandIn::kIdentity, &MenusStandIn::BindImport,
                                                     &MenusStandIn::FindDefinition, &MenusStandIn::Initialise,
                                                     &MenusStandIn::Finalise};

}  // namespace

// The work hangs on the first call, not on program start: in this program that comes from
// ProgramManager::FirstUpdate through UnloadAllModules, ahead of any request for the front end or
// a match. Callers may repeat the call freely, since a later one costs no more than reading the
// stored result.
bool BuildProgramExports() {
    // The lambda is called on the spot to initialise a function-local static, so the language runs
    // it once, and a second thread arriving meanwhile waits for it to finish. The result is kept
    // even when it is false: a failed build is not tried again. Nothing called from inside the
    // lambda may call BuildProgramExports, because re-entering the initialisation of the same
    // static is undefined.
    static const bool s_Built = [] {
        // Each list travels as a pointer with its own length, so an array and its count must stay
        // paired. The result is held in a local, not returned at once, because the binding below
        // still has to be installed.
        const bool built = ExportTable::Build(s_Exports, kExportCount, MenusModuleImports::kNames,
                                              MenusModuleImports::kCount);
        // A failed build does not stop the program here. UnloadAllModules drops the returned
        // value, so on that path this message is what tells of the failure; it appears at most
        // once because the lambda runs once.
        if (!built) kvoPrintf("ProgramExports: the program's symbol table does not fit\n");
        // Runs whether or not the table was built. Only the address is passed, which is sound
        // because kMenusHostCode has static storage and outlives this call. It must come before
        // the first LoadMenusModule, and it does: FirstUpdate runs before Update acts on a
        // request.
        MenusModuleImports::InstallHostBinding(&kMenusHostCode);
        // Reports the table alone; installing the binding has no part in the result.
        return built;
    }();
    // If the first build failed, this gives false on every later call too.
    return s_Built;
}

// The bound for GetProgramExport: valid indices run from 0 to this value minus 1.
std::uint32_t GetProgramExportCount() { return kExportCount; }
// The index is not checked, so the caller must keep it below GetProgramExportCount(). Entries come
// in the order they are written: 0 gives gProgramManager, 1 gives kvoPrintf. The reference points
// into the static array and stays valid for the whole run.
const ExportEntry& GetProgramExport(std::uint32_t index) { return s_Exports[index]; }
