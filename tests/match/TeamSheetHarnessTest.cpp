// The team-sheet harness over the demo disc: the two default exhibition
// teams loaded into gMatchData and prepared, their line-ups, bench order,
// takers, strategy and kits printed, then a scripted list of match events
// (an injury, the keeper sent off, a user substitution) applied with the
// records and line-ups shown after each. Run it alone to read the sheets:
//   ctest -R TeamSheetHarness -V
// The same disc checks every team's shirt names in the Latin-1 rules.
#include "TeamFixture.h"
#include "gamedata/WorldFixture.h"

#include "gamedata/records/PlayerMatchStats.h"
#include "foundation/EventManager.h"

#include <cstdio>
#include <string>

using namespace teamtest;
using namespace worldtest;

namespace {

// Turns zero-terminated 16-bit text into UTF-8 for printing; a null pointer gives an empty string.
// Each unit becomes one, two or three bytes by its size: 0xE9 takes the middle branch and gives C3
// A9, while 0x20AC takes the last and gives E2 82 AC.
std::string Utf8(const unsigned short* text) {
    std::string out;
    for (int i = 0; text != nullptr && text[i] != 0; ++i) {
        unsigned c = text[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xc0 | (c >> 6));
            out += char(0x80 | (c & 0x3f));
        } else {
            out += char(0xe0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// Indexed by ability position, so the order must match the Position enum of the fixture header,
// from GK = 0 to ST = 5.
const char* const kPositions[6] = {"GK", "CD", "WD", "WM", "CM", "ST"};
// Indexed by the role number passed to GetSetPieceTaker, 0 to 4.
const char* const kTakerRoles[5] = {"shots", "penalties", "right foot", "left foot", "captain"};
// Indexed by a record's m_Reason. The labels sit at 2, 4, 5 and 6, so the unlabelled entries
// between them must stay for the others to line up.
const char* const kReasons[7] = {"", "", "line short", "", "user", "injury", "keeper"};

// Loads the disc's database and formations once for the suite, then gives each test fresh match
// data and a new match world. The static helpers only print or drive a team manager and keep no
// state of their own, so the tests can call them after any event.
class TeamSheetHarness : public ::testing::Test {
protected:
    // The disc must be mounted before the database and the formations are read from it. A failed
    // mount only returns here; SetUp then reports it for each test.
    static void SetUpTestSuite() {
        s_Disc = std::make_unique<MountedDisc>(DemoDiscDir());
        if (!s_Disc->Mounted()) return;
        LoadDatabase();
        // Starts from an empty catalogue, since an earlier suite in the same process may have
        // filled this global and SetUp expects exactly 8 formations.
        gFormationCatalogue = FormationCatalogue();
        gFormationCatalogue.LoadFormations();
        gFormationCatalogue.LoadSubFormations();
    }
    static void TearDownTestSuite() { s_Disc.reset(); }
    void SetUp() override {
        ASSERT_TRUE(s_Disc->Mounted()) << "no demo disc at " << DemoDiscDir();
        ASSERT_EQ(gFormationCatalogue.GetFormationCount(), 8);
        gMatchData = MatchData();
        gMatchAdmin = MatchAdmin();
        // The world creates the engine heap and sets gAiGame, both global, so only one may exist
        // at a time; TearDown destroys it before the next test builds its own.
        m_World = std::make_unique<EnergyWorld>();
        MathUtil::SetSeed(2002);
    }
    void TearDown() override {
        // The test sets this flag during preparation, and a failed assertion could leave it set
        // for whatever runs next.
        gIsOutGame = false;
        m_World.reset();
    }

    std::unique_ptr<EnergyWorld> m_World;

    static std::string PlayerText(const TeamManager& team, const StaticPlayerData* p) {
        // Null and empty slots are caught first, because the name lookup below needs a real player
        // id.
        if (p == nullptr || p->IsEmpty()) return "-";
        char line[160];
        UnicodeString shirt = team.GetTeamData()->GetShirtName(p->m_PlayerId);
        // The modulo keeps the index inside the six labels whatever the position byte holds, and
        // snprintf cuts an overlong line to the buffer.
        std::snprintf(line, sizeof line, "%2d %-2s %-22s %5d", p->m_ShirtNumber, kPositions[p->GetAbilityPosition() % 6],
                      Utf8(shirt.GetBuffer()).c_str(), p->m_PlayerId);
        return line;
    }
    static std::string TakerName(const TeamManager& team, short id) {
        if (id == TeamManager::kNoPlayer) return "nobody";
        // The name object is a temporary that lives to the end of this expression, which is long
        // enough because Utf8 copies the text into its own string.
        return Utf8(team.GetTeamData()->GetShirtName(id).GetBuffer());
    }

    static void PrintSheet(const TeamManager& team) {
        const StaticTeamData& t = *team.GetTeamData();
        const FormationSettings& f = team.GetFormation();
        std::printf("== %s (%d), rating %d, formation %d-%d-%d, strategy %d\n", Utf8(t.m_FullName).c_str(), t.m_TeamId,
                    team.GetTeamRating(), f.GetLineCount(0), f.GetLineCount(1), f.GetLineCount(2), team.GetStrategy());
        // The eleven are read in line-up order (false), so index i also selects the matching
        // formation position code.
        for (int i = 0; i < 11; ++i)
            std::printf("   %2d code %2d  %s\n", i, f.GetPositionCode(i), PlayerText(team, team.GetPlayer(i, false)).c_str());
        std::printf("   bench:\n");
        // The bench is read in squad order (true), from slot 11 up to the match squad size.
        // Players beyond that are reserves and are not printed.
        for (int i = 11; i < team.GetMatchSquadSize(); ++i)
            std::printf("   %2d          %s\n", i, PlayerText(team, team.GetPlayer(i, true)).c_str());
        for (int role = 0; role < 5; ++role)
            std::printf("   %-10s %s\n", kTakerRoles[role], TakerName(team, team.GetSetPieceTaker(role)).c_str());
        const LayerData& home = t.m_Kits[TEAM_KIT_OUTFIELD_HOME].m_Layers[0][0];
        const LayerData& away = t.m_Kits[TEAM_KIT_OUTFIELD_AWAY].m_Layers[0][0];
        std::printf("   kits: home (%d, %d, %d), away (%d, %d, %d); print (%d, %d, %d) on (%d, %d, %d); captain (%d, %d, %d)\n",
                    home.m_Red, home.m_Green, home.m_Blue, away.m_Red, away.m_Green, away.m_Blue, t.m_PrintColours[1][0],
                    t.m_PrintColours[1][1], t.m_PrintColours[1][2], t.m_PrintColours[0][0], t.m_PrintColours[0][1],
                    t.m_PrintColours[0][2], t.m_CaptainColour[0], t.m_CaptainColour[1], t.m_CaptainColour[2]);
    }

    static void PrintState(TeamManager& team, const char* after) {
        std::printf("-- %s: %s, made %d, pending %d, dismissed keeper %d\n", after,
                    Utf8(team.GetTeamData()->m_FullName).c_str(), team.GetMadeCount(), team.GetPendingCount(),
                    team.GetDismissedKeeperId());
        // This list holds applied records as well as pending ones, so changes from earlier steps
        // are printed again beside the new one.
        for (SubstitutionRecord* r : team.GetRequestedSubstitutions())
            std::printf("   %s off, %s on, %s, minute %d, %s\n", TakerName(team, r->m_OffId).c_str(),
                        TakerName(team, r->m_OnId).c_str(), kReasons[r->m_Reason % 7], r->m_RequestMinute,
                        r->m_Pending ? "pending" : "applied");
        for (int i = 0; i < 11; ++i) {
            const StaticPlayerData* p = team.GetPlayer(i, false);
            const PlayerMatchStats* record = p != nullptr ? team.GetPlayerData(p->m_PlayerId) : nullptr;
            // A red card is tested before an injury, so a player with both is marked as sent off.
            // A place without a player has no record and gets no mark.
            const char* mark = record == nullptr ? "" :
                               record->GetStatByType(PlayerMatchStats::STAT_RED_CARDS) ? "  (sent off)" :
                               record->GetStatByType(PlayerMatchStats::STAT_INJURY) ? "  (injured)" : "";
            std::printf("   %2d %s%s\n", i, PlayerText(team, p).c_str(), mark);
        }
    }

    // The match engine's team change: the players are exchanged on the
    // pitch, the records applied and the line-up committed.
    static void TeamChange(TeamManager& team) {
        team.ExecuteSubstitutions();
        team.ApplySubstitutions();
        // Until the commit, squad order still shows the old arrangement. The scripted steps pick
        // bench players by squad order, so skipping this would make the next step read stale
        // slots.
        team.CommitLineupOrder();
    }

    // Shared by the whole suite and released in TearDownTestSuite; being inline, it needs no
    // separate definition outside the class.
    static inline std::unique_ptr<MountedDisc> s_Disc;
};

// Prepares both teams in the front end, starts the match, then applies three events. Each one
// follows the same path: the event leaves one pending record, TeamChange applies and commits it,
// and the counts and line-up are checked. The steps build on each other, so the away team's made
// count goes from 1 to 2.
TEST_F(TeamSheetHarness, DefaultExhibitionTeamsThroughAScriptedMatch) {
    gMatchData.ResetTwoPlayer();  // pad 0 plays for the home team; the away team is the computer's
    gMatchData.m_SubstitutionsAllowed = 3;
    gIsOutGame = true;
    gMatchManager.InitTeams(819, 718);
    gMatchData.SetHomeAndAwayShirtCombination(KIT_COMBO_HOME_AWAY);
    gMatchData.m_HomeTeam.ChooseCaptainColour();
    gMatchData.m_AwayTeam.ChooseCaptainColour();
    TeamManager& home = gMatchManager.m_TeamManagers[0];
    TeamManager& away = gMatchManager.m_TeamManagers[1];
    // PrintSheet reads line counts and position codes from the formation settings, so both teams
    // must have found a catalogue formation first.
    ASSERT_NE(home.GetFormation().GetFormation(), nullptr);
    ASSERT_NE(away.GetFormation().GetFormation(), nullptr);
    PrintSheet(home);
    PrintSheet(away);
    for (TeamManager* team : {&home, &away}) {
        EXPECT_EQ(team->GetPlayer(0, true)->GetAbilityPosition(), GK);
        EXPECT_EQ(team->GetPlayer(11, true)->GetAbilityPosition(), GK);  // the reserve keeper heads the bench
        EXPECT_TRUE(team->IsInCurrentEleven(team->GetCaptain()));
    }

    // Preparation ran with the front-end flag set; it has to be clear before ResetTeams, so that
    // the managers build their in-match lists.
    gIsOutGame = false;
    gMatchManager.ResetTeams(true);
    // False subscribes and true, at the end of the test, unsubscribes. Without this the injury
    // event sent below would not reach the match manager.
    gMatchManager.SubscribeMatchEventHandler(false);
    // Energies rise with the line-up index, from 0.70 for the keeper through 0.72 at index 1 to
    // 0.90 at index 10. No two are equal, so a choice by tiredness has one clear answer.
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 11; ++i)
            m_World->Set(side, gMatchManager.m_TeamManagers[side].GetPlayer(i, false)->m_PlayerId,
                         0.7f + 0.02f * float(i));

    // 1. An away defender is injured: the computer brings on a defender.
    const short injured = away.GetPlayer(2, false)->m_PlayerId;
    // Both trailing values are 1: the away side and the injured flag. An event with the flag clear
    // would be ignored.
    PlayerInjuredEvent injury{injured, 1, 1};
    gEventManager.m_InjuryEvents.Send(&injury);
    ASSERT_EQ(away.GetPendingCount(), 1);
    EXPECT_EQ(away.GetPendingSubstitutions()[0]->m_Reason, SUBSTITUTION_INJURY);
    TeamChange(away);
    PrintState(away, "injury");
    EXPECT_FALSE(away.IsInCurrentEleven(injured));
    EXPECT_EQ(away.GetMadeCount(), 1);

    // 2. The away keeper is sent off: an outfield player goes in goal and
    //    gives way to the reserve keeper.
    const short keeper = away.GetPlayer(0, false)->m_PlayerId;
    // Both ids are taken before the dismissal, because the team change moves these players and the
    // same indices would then name others.
    const short reserve = away.GetPlayer(11, true)->m_PlayerId;
    // The incident does not write the card in this test, so it is put on the keeper's record
    // first; PrintState also reads its mark from there.
    away.GetPlayerData(keeper)->SetStatByType(PlayerMatchStats::STAT_RED_CARDS, 1);
    // The second value is the away side, and the last, 5, is the incident kind handled as a
    // dismissal.
    gMatchManager.OnMatchIncident(MatchIncidentEvent{keeper, 1, 0, 5});
    ASSERT_EQ(away.GetPendingCount(), 1);
    EXPECT_EQ(away.GetPendingSubstitutions()[0]->m_Reason, SUBSTITUTION_KEEPER);
    TeamChange(away);
    PrintState(away, "keeper sent off");
    EXPECT_EQ(away.GetDismissedKeeperId(), keeper);
    // The outfield player was only a stopgap in goal: after the change the reserve must hold
    // line-up place 0 himself.
    EXPECT_EQ(away.GetPlayer(0, false)->m_PlayerId, reserve);
    EXPECT_EQ(away.GetMadeCount(), 2);

    // 3. The user brings on a home substitute for a forward.
    const short forward = home.GetPlayer(10, false)->m_PlayerId;
    // The last player of the match squad in squad order: with a squad of 18 that is slot 17, the
    // end of the bench.
    const short substitute = home.GetPlayer(home.GetMatchSquadSize() - 1, true)->m_PlayerId;
    // During a match, swapping a player on the pitch with one on the bench becomes a substitution
    // request; a swap within the eleven would leave no record.
    ASSERT_EQ(home.SwapPlayers(forward, substitute), 1);
    EXPECT_EQ(home.GetPendingSubstitutions()[0]->m_Reason, SUBSTITUTION_USER);
    TeamChange(home);
    PrintState(home, "user substitution");
    EXPECT_EQ(home.GetPlayer(10, false)->m_PlayerId, substitute);
    // The eleven starters plus the one substitute; the forward who went off still counts as having
    // played.
    EXPECT_EQ(home.GetPlayersWhoPlayed().size(), 12u);
    // The event manager is global, so a handler left subscribed would go on receiving events sent
    // by later tests.
    gMatchManager.SubscribeMatchEventHandler(true);
}

// Every squad player of the demo world gets a Latin-1 shirt name: his own
// surname when it has none above 255, else the nearest earlier one of the
// surname table that has none.
TEST_F(TeamSheetHarness, ShirtNamesOfEveryTeamAreLatin1) {
    // Reads up to the terminator or the given limit, whichever comes first. A null pointer passes;
    // a unit of 255 passes and 256 fails.
    auto latin1 = [](const unsigned short* s, int chars) {
        for (int i = 0; s != nullptr && i < chars && s[i] != 0; ++i)
            if (s[i] > 255) return false;
        return true;
    };
    // Names in the surname table are limited by this width, while the names in a sheet are checked
    // over 40 units.
    const int chars = gStatsDatabase.GetSizes().surnameChars;
    int fallbacks = 0;
    StaticTeamData sheet;
    for (short team = 0; team < gStatsDatabase.GetNumTeams(); ++team) {
        gStatsDatabase.FillTeamSheetFull(team, sheet);
        for (const StaticPlayerData& p : sheet.m_Squad) {
            if (p.IsEmpty()) continue;
            ASSERT_TRUE(latin1(p.m_SurnameLatin1, 40)) << p.m_PlayerId;
            ASSERT_TRUE(latin1(p.m_FirstNameLatin1, 40)) << p.m_PlayerId;
            const int index = gStatsDatabase.GetPlayerStats(p.m_PlayerId)->GetSurname();
            // A surname that is already Latin-1 must be copied unchanged, so no table search is
            // needed for it.
            if (latin1(p.m_Surname, 40)) {
                ASSERT_EQ(unicmp(p.m_Surname, p.m_SurnameLatin1, 40, false), 0);
                continue;
            }
            // Walks back from the player's own table entry over names that are not Latin-1. With
            // index 10 and entries 9 and 8 unsuitable it stops at 7; if none fits it ends at -1
            // and the expected name is empty.
            int earlier = index - 1;
            while (earlier >= 0 && !latin1(gStatsDatabase.GetSurname(short(earlier)), chars)) --earlier;
            const unsigned short empty = 0;
            const unsigned short* expected = earlier >= 0 ? gStatsDatabase.GetSurname(short(earlier)) : &empty;
            ASSERT_EQ(unicmp(expected, p.m_SurnameLatin1, std::min(chars, 39), false), 0) << p.m_PlayerId;
            // Counts the players who took the fallback path, so that the check after the loops
            // fails if that path was never exercised.
            ++fallbacks;
            // The shirt name may be empty only when the player has no Latin-1 first name either.
            ASSERT_FALSE(sheet.GetShirtName(p.m_PlayerId).GetLength() == 0 && p.m_FirstNameLatin1[0] != 0);
        }
    }
    EXPECT_GT(fallbacks, 0);  // the world has names beyond Latin-1
}

}  // namespace

namespace {

// Team sheets filled from a small generated world.
class TinyWorldTeams : public TinyWorld {
protected:
    // This static function hides the one in TinyWorld, so the base version has to be called
    // explicitly or no world would be generated. If the formations fail to load, the assertion
    // returns before that.
    static void SetUpTestSuite() {
        ASSERT_TRUE(LoadShippedFormations());
        TinyWorld::SetUpTestSuite();
    }
    void SetUp() override {
        TinyWorld::SetUp();
        gMatchData = MatchData();
        gIsOutGame = true;
    }
    void TearDown() override { gIsOutGame = false; }
};

// A club's new signing drops from the eleven through the bench to the
// reserves, and the new order is kept as the team's overlay record.
TEST_F(TinyWorldTeams, TransferredPlayerDropsDownTheSquadAndTheLineupIsSaved) {
    const short club = 0;
    ASSERT_TRUE(gStatsDatabase.IsClubTeam(club));
    gMatchManager.InitHomeTeamForTransfers(club, false, true);
    TeamManager& team = gMatchManager.m_TeamManagers[0];
    // A reference to the live global sheet, not a copy, so the reads after PlaceTransferredPlayer
    // see the new order.
    const StaticTeamData& sheet = gMatchData.m_HomeTeam;
    int filled = 0;
    for (const StaticPlayerData& p : sheet.m_Squad) filled += p.IsEmpty() ? 0 : 1;
    // There must be players beyond the match squad, otherwise there would be no reserve place for
    // the signing to drop into.
    ASSERT_GT(filled, team.GetMatchSquadSize());
    const short signing = sheet.m_Squad[3].m_PlayerId;
    team.PlaceTransferredPlayer(signing);
    const int at = sheet.FindSlot(signing);
    // He must end among the filled reserve slots: with a match squad of 18 and 22 players, that
    // means slots 18 to 21.
    EXPECT_GE(at, team.GetMatchSquadSize());
    EXPECT_LT(at, filled);
    const TeamStats* record = gStatsDatabase.GetTeamStats(club);
    // Compares the whole squad, empty slots included, so a record that saved only the moved player
    // would fail.
    for (int slot = 0; slot < StaticTeamData::kSquadSize; ++slot)
        EXPECT_EQ(record->GetSlot(slot), sheet.m_Squad[slot].m_PlayerId) << slot;
    EXPECT_EQ(record->GetDefenders(), sheet.m_Defenders);
}

// The full sheet of a team: names, kits, flag and derived colours.
TEST_F(TinyWorldTeams, FullSheetCopiesTheTeamRecord) {
    gStatsDatabase.LoadHomeTeamFullData(1);
    const StaticTeamData& sheet = gMatchData.m_HomeTeam;
    const TeamStats* t = gStatsDatabase.GetTeamStats(1);
    EXPECT_EQ(sheet.m_TeamId, 1);
    EXPECT_EQ(unicmp(sheet.m_FullName, gStatsDatabase.GetTeamTeamName(1), 39, false), 0);
    EXPECT_NE(sheet.m_ShortName[0], 0);
    // The keeper is not counted in the three lines, so a 4-4-2 adds up to 10.
    EXPECT_EQ(sheet.m_Defenders + sheet.m_Midfielders + sheet.m_Attackers, 10);
    EXPECT_TRUE(sheet.m_Kits[TEAM_KIT_OUTFIELD_AWAY] == *gStatsDatabase.GetTeamOutfieldAwayKit(1));
    EXPECT_EQ(sheet.m_Takers[StaticTeamData::SLOT_CAPTAIN], t->GetCaptain());
    EXPECT_EQ(sheet.m_Takers[StaticTeamData::SLOT_TAKER3], t->GetTaker(3));
    for (int slot = 0; slot < StaticTeamData::kSquadSize; ++slot) {
        const StaticPlayerData& p = sheet.m_Squad[slot];
        EXPECT_EQ(p.m_PlayerId, t->GetSlot(slot));
        // Ids are compared before this test because empty slots must match too, but an empty slot
        // has no player record to look up.
        if (p.IsEmpty()) continue;
        EXPECT_EQ(p.m_ShirtNumber, t->GetShirtNumber(slot));
        EXPECT_EQ(p.m_BirthDay, gStatsDatabase.GetPlayerStats(p.m_PlayerId)->GetBirthDay());
        EXPECT_EQ(p.GetAbilityPosition(), gStatsDatabase.GetPlayerAbilityStats(p.m_PlayerId)->GetPosition());
    }
    // The basic sheet of another team keeps no names of the one before.
    gStatsDatabase.LoadHomeTeamData(2);
    EXPECT_EQ(sheet.m_Squad[0].m_Surname[0], 0);
    // Shows that the sheet was really refilled for team 2, so the empty surname above is not just
    // a cleared sheet.
    EXPECT_EQ(sheet.m_Squad[0].m_PlayerId, gStatsDatabase.GetTeamStats(2)->GetSlot(0));
}

}  // namespace
