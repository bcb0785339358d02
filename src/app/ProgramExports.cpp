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
};
constexpr std::uint32_t kExportCount = sizeof s_Exports / sizeof s_Exports[0];

// The menus module built with the game, as the module loader's binding runs it.
const MenusModuleImports::HostCode kMenusHostCode = {MenusStandIn::kIdentity, &MenusStandIn::BindImport,
                                                     &MenusStandIn::FindDefinition, &MenusStandIn::Initialise,
                                                     &MenusStandIn::Finalise};

}  // namespace

bool BuildProgramExports() {
    static const bool s_Built = [] {
        const bool built = ExportTable::Build(s_Exports, kExportCount, MenusModuleImports::kNames,
                                              MenusModuleImports::kCount);
        if (!built) kvoPrintf("ProgramExports: the program's symbol table does not fit\n");
        MenusModuleImports::InstallHostBinding(&kMenusHostCode);
        return built;
    }();
    return s_Built;
}

std::uint32_t GetProgramExportCount() { return kExportCount; }
const ExportEntry& GetProgramExport(std::uint32_t index) { return s_Exports[index]; }
