/*
 * Fills the shared match state (gMatchData, gMatchManager and the picked stadium) before a match
 * starts, from the profile's default teams, the exhibition choices, a career match or the host's
 * network options. The usual path loads both teams' data, binds the team managers to it, picks the
 * home side's stadium, gives out the pads and then applies the half length, kits and host options.
 * Later steps read or overwrite what earlier ones wrote, so their order matters. The rest passes
 * profile saves and loads to ProfileSaveDriver and prints what was set up.
 */
#include "app/MatchSetUp.h"

#include "Network/ControllerServer.h"
#include "Network/NetworkConfig.h"
#include "app/KitChoice.h"
#include "app/NetworkGameTasks.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/ProfileSaveDriver.h"
#include "gamedata/Stadiums.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/Menu.h"
#include "platform/host/HostConfig.h"
#include "presentation/CutsceneManager.h"
#include "platform/kernel/Kernel.h"
#include "gamedata/records/Match.h"

#include <algorithm>
#include <string>

namespace {

const char* ResultText(ProfileSaveDriver::Result result) {
    switch (result) {
    case ProfileSaveDriver::RESULT_OK:
        return "done";
    case ProfileSaveDriver::RESULT_NO_CARD:
        return "no memory card";
    case ProfileSaveDriver::RESULT_NO_SAVE:
        return "nothing saved";
    case ProfileSaveDriver::RESULT_DAMAGED:
        return "the saved block is refused; the defaults stay";
    case ProfileSaveDriver::RESULT_WRITE_FAILED:
        return "the memory card could not be written";
    }
    // Reached only by a value outside the listed results; having no default label lets the
    // compiler warn when a new result is not handled.
    return "?";
}

// Reads back the stored team ids and stadium, so it has to run after both are set.
void PrintMatchSetUp() {
    kvoPrintf("Match set-up: home %d away %d, stadium \"%s\"\n", int(gMatchData.m_HomeTeam.m_TeamId),
              int(gMatchData.m_AwayTeam.m_TeamId), Stadiums::m_PickedStadium.m_Path);
}

void PickHomeStadium(short homeTeam) {
    // The new object is not kept here: the next line fetches it through GetInstance, so this
    // relies on the constructor registering it.
    if (Stadiums::GetInstance() == nullptr) new Stadiums;
    Stadiums* stadiums = Stadiums::GetInstance();
    stadiums->SavePickedStadium(static_cast<unsigned char>(stadiums->GetTeamsStadium(homeTeam)));
}

}  // namespace

// Leaves every pad without a team, except pad 0 when homePad is set. The half length, kits and
// host options are left to the callers.
void SetUpMatch(short homeTeam, short awayTeam, bool homePad) {
    // The team screens load with the front end's database view.
    const bool wasOutGame = Menu::m_IsOutGame;
    // The flag is global, so the caller's value is put back once the team managers have taken up
    // the loaded data.
    Menu::m_IsOutGame = true;
    gStatsDatabase.LoadHomeTeamFullData(homeTeam);
    gStatsDatabase.LoadAwayTeamFullData(awayTeam);
    gMatchManager.InitTeamsFromMatchData();
    Menu::m_IsOutGame = wasOutGame;
    gMatchManager.ResetTeams(true);
    PickHomeStadium(homeTeam);

    // Clearing all the pads first keeps a side from an earlier match from surviving into this one.
    for (int pad = 0; pad < MatchData::kPads; ++pad) gMatchData.SetPadTeam(pad, MatchData::PAD_TEAM_NONE);
    if (homePad) gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_HOME);
}

const unsigned short* ExhibitionTeamName(int side) {
    const UserProfile& profile = X5GameSettings::m_UserProfile;
    const short team = side == 0 ? profile.GetDefaultTeam1() : profile.GetDefaultTeam2();
    // A negative id stands for no team and never reaches the database.
    return team >= 0 ? gStatsDatabase.GetTeamTeamName(team) : nullptr;
}

namespace {
// What the command line says of every match: its cut-scenes and replays.
void ApplyHostMatchOptions() {
    const HostConfig& host = GetHostConfig();
    CutsceneManager::SetPlaysCutscenes(host.cutscenes);
    // A negative value means no choice was given, and the profile's own setting stays; 0 is a real
    // choice and is applied.
    if (host.replays >= 0) X5GameSettings::m_UserProfile.SetAutomaticReplays(host.replays);
}
}  // namespace

void SetUpMatchFromProfile() {
    const UserProfile& profile = X5GameSettings::m_UserProfile;
    SetUpMatch(profile.GetDefaultTeam1(), profile.GetDefaultTeam2(), !GetHostConfig().padsFile.empty());
    // The options screen's match length, when the command line gives one.
    const HostConfig& host = GetHostConfig();
    if (host.minutesPerHalf > 0) gMatchData.m_MinutesPerHalf = std::uint8_t(host.minutesPerHalf);
    ApplyHostMatchOptions();
    // A network match, until the online screens set one up.
    if (host.netPort > 0) {
        // The settings borrow pointers into the host configuration's strings and slot list, which
        // must stay unchanged until SetUpNetworkMatch returns.
        NetworkMatchSettings net;
        net.address = host.netAddress.c_str();
        net.port = int(host.netPort);
        net.password = host.netPassword.c_str();
        net.consoles = int(host.netConsoles);
        net.slots = host.netSlots.data();
        net.slotCount = int(host.netSlots.size());
        net.user = host.netUser.c_str();
        // Has to follow SetUpMatch, which resets the pad teams that this call assigns from the
        // game slots.
        SetUpNetworkMatch(net);
    }
    PrintMatchSetUp();
}

namespace Exhibition {

const unsigned short* TeamName(short team) { return team >= 0 ? gStatsDatabase.GetTeamTeamName(team) : nullptr; }
int TeamCount() { return gStatsDatabase.GetNumTeams(); }
short TeamAt(int index) { return short(index); }

short DefaultTeam(int side) {
    const UserProfile& profile = X5GameSettings::m_UserProfile;
    return side == 0 ? profile.GetDefaultTeam1() : profile.GetDefaultTeam2();
}

namespace {

// A half length outside 1 to 255 leaves the match data's value alone, as the field is one byte: 0
// keeps it, 10 replaces it. Kits outside the combination range clear m_OptionWord, and no
// combination is stored.
void ApplyExhibitionChoices(int minutesPerHalf, int kits) {    if (minutesPerHalf > 0 && minutesPerHalf <= 255) gMatchData.m_MinutesPerHalf = std::uint8_t(minutesPerHalf);
    if (kits >= KIT_COMBO_BOTH_HOME && kits <= KIT_COMBO_AWAY_HOME) {
        gMatchData.m_OptionWord = 1;
        gMatchData.SetHomeAndAwayShirtCombination(KitCombo(kits));
    } else {
        gMatchData.m_OptionWord = 0;
    }
    ApplyHostMatchOptions();
    PrintMatchSetUp();
}

}  // namespace

void SetUpMatch(short home, short away, int minutesPerHalf, int kits) {
    // The pad screen's sides stand; the team set-up would reset them.
    std::int32_t sides[MatchData::kPads];
    for (int pad = 0; pad < MatchData::kPads; ++pad) sides[pad] = gMatchData.m_PadTeam[pad];
    ::SetUpMatch(home, away, false);
    // The call above ran with homePad false and so left every pad without a team; this puts the
    // saved sides back.
    for (int pad = 0; pad < MatchData::kPads; ++pad) gMatchData.SetPadTeam(pad, sides[pad]);
    ApplyExhibitionChoices(minutesPerHalf, kits);
}

// Unlike SetUpMatch, this binds the managers for the menus and touches neither the stadium nor the
// pads.
void PrepareTeams(short home, short away) {
    const bool wasOutGame = Menu::m_IsOutGame;
    Menu::m_IsOutGame = true;
    gStatsDatabase.LoadHomeTeamFullData(home);
    gStatsDatabase.LoadAwayTeamFullData(away);
    gMatchManager.InitTeamsForMenus();
    Menu::m_IsOutGame = wasOutGame;
}

// The teams are loaded again only when either id differs from the match data's, since a reload
// would replace the edited sheets. The pads' sides are not touched.
void StartMatch(short home, short away, int minutesPerHalf, int kits) {
    // The sheets in the match data are the ones the team screens edited,
    // and the team managers stay as those screens left them: only the
    // match's own record is made, and each side's in-match lists are
    // built from its sheet.
    if (gMatchData.m_HomeTeam.m_TeamId != home || gMatchData.m_AwayTeam.m_TeamId != away) PrepareTeams(home, away);
    gMatchAdmin.InitialiseForMatch(Match::kNoMatch);
    for (int side = 0; side < 2; ++side) gMatchManager.GetTeamManager(side).InitialiseCurrentPlayerList(true);
    PickHomeStadium(home);
    ApplyExhibitionChoices(minutesPerHalf, kits);
}

void StartSeasonMatch(int minutesPerHalf) {
    // The match record is the career's (made when the match was begun), the
    // sheets the team screens edited: each side's in-match lists are built
    // from its sheet, and the kits are the automatic choice.
    for (int side = 0; side < 2; ++side) gMatchManager.GetTeamManager(side).InitialiseCurrentPlayerList(true);
    PickHomeStadium(gMatchData.m_HomeTeam.m_TeamId);
    // -1 lies outside the combination range, so m_OptionWord becomes 0.
    ApplyExhibitionChoices(minutesPerHalf, -1);
}

unsigned PassingKits(short home, short away) {
    // Without two teams there is nothing to compare, so bits 0 to 3 are all set and all four
    // combinations pass.
    if (home < 0 || away < 0) return 0xFu;
    // The sheets the clash test reads: both teams' full data.
    const bool wasOutGame = Menu::m_IsOutGame;
    Menu::m_IsOutGame = true;
    // Loading replaces both teams in gMatchData, so a call after the team screens would lose the
    // edited sheets.
    gStatsDatabase.LoadHomeTeamFullData(home);
    gStatsDatabase.LoadAwayTeamFullData(away);
    Menu::m_IsOutGame = wasOutGame;
    KitChoice choice;
    return choice.PassingShirtCombinations(gMatchData.m_HomeTeam, gMatchData.m_AwayTeam);
}

// Returns 0 for an unset or negative option, which ApplyExhibitionChoices takes as keeping the
// current length.
int MinutesPerHalf() {
    const long minutes = GetHostConfig().minutesPerHalf;
    return minutes > 0 ? int(minutes) : 0;
}

}  // namespace Exhibition

int SaveProfileForMenus() {
    const ProfileSaveDriver::Result result = ProfileSaveDriver::SaveProfile();
    kvoPrintf("Profile: save: %s\n", ResultText(result));
    return int(result);
}

int LoadProfileForMenus() {
    const ProfileSaveDriver::Result result = ProfileSaveDriver::LoadProfile();
    kvoPrintf("Profile: load: %s\n", ResultText(result));
    return int(result);
}

// The two loads are independent: a failed profile load is printed and the customisations are still
// tried.
void LoadProfileAndCustomisation() {
    kvoPrintf("Profile: load: %s\n", ResultText(ProfileSaveDriver::LoadProfile()));
    kvoPrintf("Customisation: load: %s\n", ResultText(ProfileSaveDriver::LoadCustomisation()));
}

void SaveProfileAndCustomisation() {
    kvoPrintf("Profile: save: %s\n", ResultText(ProfileSaveDriver::SaveProfile()));
    kvoPrintf("Customisation: save: %s\n", ResultText(ProfileSaveDriver::SaveCustomisation()));
}

void PrintMatchLineups() {
    for (int side = 0; side < 2; ++side) {
        const TeamManager& team = gMatchManager.GetTeamManager(side);
        const FormationSettings& formation = team.GetFormation();
        std::string line = "Match line-up: side " + std::to_string(side) + " formation " +
                           std::to_string(formation.GetLineCount(0)) + "-" + std::to_string(formation.GetLineCount(1)) +
                           "-" + std::to_string(formation.GetLineCount(2)) + " strategy " +
                           std::to_string(team.GetStrategy()) + " eleven ";
        // At least one slot is printed even when the line-up size is 0, and never more than the
        // manager's slots.
        const int onPitch = std::clamp<int>(gMatchData.m_LineupSize, 1, TeamManager::kLineupSlots);
        // Gives -1 for a missing or empty player, so the caller decides whether to show the gap.
        const auto idAt = [&team](int index, bool squadOrder) {
            const StaticPlayerData* p = team.GetPlayer(index, squadOrder);
            return p != nullptr && !p->IsEmpty() ? int(p->m_PlayerId) : -1;
        };
        // Gaps stay in as -1, so an id's place in the list is its line-up slot.
        for (int i = 0; i < onPitch; ++i) line += (i ? "," : "") + std::to_string(idAt(i, false));
        line += " bench ";
        bool first = true;
        // The bench is read in squad order, from the first index after those on the pitch. Empty
        // places are skipped, which is why the comma depends on a flag and not on the index.
        for (int i = onPitch; i < team.GetMatchSquadSize(); ++i) {
            const int id = idAt(i, true);
            if (id < 0) continue;
            line += (first ? "" : ",") + std::to_string(id);
            first = false;
        }
        line += " takers ";
        for (int role = 0; role < TeamManager::TAKER_ROLES; ++role)
            line += (role ? "," : "") + std::to_string(int(team.GetSetPieceTaker(role)));
        kvoPrintf("%s\n", line.c_str());
    }
}

void SetUpNetworkMatch(const NetworkMatchSettings& settings) {
    // Loaded first because the expected console count below may fall back to it.
    LoadNetworkConfig(GetNetworkConfig());
    gMatchData.m_NetworkGame = 1;
    NetworkParams& params = gMatchData.m_NetworkParams;
    params.SetAddress(settings.address);
    params.SetPassword(settings.password);
    params.SetSessionName("matchrun");
    params.m_ServerPort = std::uint16_t(settings.port);
    params.m_ExpectedConsoles =
        std::uint8_t(settings.consoles > 0 ? settings.consoles : GetNetworkConfig()->m_MigratingExpectedNoClients);
    // Slots left from an earlier session would otherwise be kept alongside the ones added below.
    NetworkGame::ControllerServer::ResetAllGameSlotData();
    // The first slot decides the side for the whole console: 0 to 3 is home, 4 and up is away.
    // With slots 4 and 5, pads 0 and 1 both play away and the console is number 1.
    const bool home = settings.slotCount > 0 && settings.slots[0] < 4;
    for (int i = 0; i < settings.slotCount; ++i) {
        NetworkGame::ControllerServer::AddLocalGameSlot(settings.slots[i]);
        // Local pad i takes the i-th slot; pads past slotCount keep the team they already had.
        gMatchData.m_PadTeam[i] = home ? MatchData::PAD_TEAM_HOME : MatchData::PAD_TEAM_AWAY;
    }
    // A console with no slots of its own is passed as -1.
    NetworkGameStartOfFrameTask::SetLocalConsole(settings.slotCount == 0 ? -1 : home ? 0 : 1, settings.user);
}
