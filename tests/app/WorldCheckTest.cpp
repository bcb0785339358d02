// The world checker: the generated world read back through the game's own
// database, asserting what the rest of the game relies on.
#include "gamedata/WorldFixture.h"

#include "app/FrontEndManager.h"
#include "app/StaticInitialisers.h"
#include "sound/SoundInterface.h"

#include "foundation/XmlFile.h"
#include "foundation/UnicodeString.h"

#include <cstring>
#include <set>

using namespace worldtest;

namespace {

// Invariants of any generated world, read through the database.
void CheckWorld(StatsDatabase& db) {
    const StatsDatabase::Sizes& s = db.GetSizes();
    ASSERT_TRUE(db.IsLoaded());
    ASSERT_GT(db.GetNumTeams(), 0);
    EXPECT_EQ(db.GetNumTeams(), s.numTeams);
    EXPECT_EQ(db.GetNumPlayers(), s.numPlayers);
    int ranges = 0;
    for (short r : s.teamRanges) ranges += r;
    EXPECT_EQ(ranges, db.GetNumTeams());
    ASSERT_EQ(StatsWeighting::Count(), 18);
    for (int k = 0; k < 6; ++k) EXPECT_NE(StatsWeighting::GetWeighting(0, k), nullptr) << "position " << k;
    for (int k = 0; k < 12; ++k) EXPECT_NE(StatsWeighting::GetWeighting(1, k), nullptr) << "role " << k;

    // Players: own ids, records in range, ratings the weighted sum of the
    // stats (the load aged them and recomputed it); a player with a head of
    // his own is stored at his age, so his shipped rating still holds.
    for (short p = 0; p < db.GetNumPlayers(); ++p) {
        const PlayerStats* player = db.GetPlayerStats(p);
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(player->GetPlayerId(), p);
        ASSERT_LT(player->GetAbility(), unsigned(db.GetNumAbilities()));
        ASSERT_LT(player->GetLikeness(), unsigned(db.GetNumLikenesses()));
        ASSERT_LT(player->GetFirstName(), unsigned(db.GetNumFirstNames()));
        ASSERT_LT(player->GetSurname(), unsigned(db.GetNumSurnames()));
        const AbilityStats* a = db.GetAbilityStats(short(player->GetAbility()));
        const StatsWeighting* w = StatsWeighting::GetWeighting(0, a->GetPosition());
        ASSERT_NE(w, nullptr);
        int sum = 0;
        for (int i = 0; i < 26; ++i) sum += a->Stats()[i] * w->m_Weights[i];
        ASSERT_EQ(int(a->GetRating()), sum) << "player " << p;
        if (player->GetHeadIndex() >= 0) {
            EXPECT_TRUE(db.HasUniqueHead(player->GetHeadIndex()));
            EXPECT_EQ(db.GetOriginalStatsRating(player->GetAbility()), a->GetRating()) << "player " << p;
        }
        ASSERT_LT(db.GetLikenessStats(short(player->GetLikeness()))->GetNationality(), s.teamRanges[1]);
        ASSERT_NE(db.GetPlayerSurname(p)[0], 0);
        int age = player->GetAge(gpSeason->GetCurrentDate());
        EXPECT_TRUE(age >= 14 && age <= 40) << "player " << p << " is " << age;
    }

    // Professional players lead the table in blocks by position.
    int first = 0;
    for (int b = 0; b < 6; ++b) {
        for (int i = first; i < first + s.numProfessional[b]; ++i)
            ASSERT_EQ(db.GetPlayerAbilityStats(short(i))->GetPosition(), b) << "player " << i;
        first += s.numProfessional[b];
    }
    EXPECT_EQ(first, s.numProfessionalPlayers);

    // Teams: a keeper in slot 0 and a reserve keeper in slot 11, squads of at
    // least 18, distinct shirt numbers, a formation of ten, names and kits.
    for (short t = 0; t < db.GetNumTeams(); ++t) {
        const TeamStats* team = db.GetTeamStats(t);
        ASSERT_EQ(team->GetTeamId(), t);
        int filled = 0;
        std::set<int> numbers;
        for (int slot = 0; slot < TeamStats::kSlots; ++slot) {
            short p = team->GetSlot(slot);
            if (p < 0) continue;
            ++filled;
            ASSERT_LT(p, db.GetNumPlayers());
            EXPECT_TRUE(numbers.insert(team->GetShirtNumber(slot)).second) << "team " << t;
        }
        EXPECT_GE(filled, 18) << "team " << t;
        EXPECT_EQ(db.GetPlayerAbilityStats(team->GetSlot(0))->GetPosition(), 0) << "team " << t;
        EXPECT_EQ(db.GetPlayerAbilityStats(team->GetSlot(11))->GetPosition(), 0) << "team " << t;
        EXPECT_EQ(team->GetDefenders() + team->GetMidfielders() + team->GetAttackers(), 10) << "team " << t;
        EXPECT_EQ(team->GetFormationFlag(0), 1);
        EXPECT_LT(team->GetCaptain(), 11);
        ASSERT_NE(db.GetTeamTeamName(t), nullptr);
        EXPECT_GT(unilen(db.GetTeamTeamName(t)), 0);
        for (int k = 0; k < 4; ++k) EXPECT_LT(team->GetKitIndex(k), s.numKits);
        EXPECT_LT(team->GetFlagIndex(), s.numFlags);
        EXPECT_GT(db.GetTeamRating(t), 0) << "team " << t;
        const StatsDatabase::FileNameEntry* file = db.GetFileNameString(t);
        ASSERT_NE(file, nullptr);
        EXPECT_NE(file->m_Name[0], 0);
        if (db.IsInternationalTeam(t)) {
            EXPECT_TRUE(db.HasUniqueBadge(t));
        }
    }

    // Every nationality has its national team, and "France" is a country.
    const int clubs = s.teamRanges[0];
    for (int n = 0; n < s.teamRanges[1]; ++n) {
        const unsigned short* name = db.GetNationalityString(n);
        ASSERT_NE(name, nullptr) << "nationality " << n;
        EXPECT_EQ(unicmp(name, db.GetTeamTeamName(short(clubs + n)), s.teamNameChars, false), 0);
    }
    XmlFile countries("stats/countries.xml");
    ASSERT_NE(countries.RootNode(), nullptr);
    bool france = false;
    for (XmlNode* area = countries.RootNode()->FirstChild(); area; area = area->NextSibling())
        if (XmlNode* label = area->SelectSingleNode("LABEL")) france = france || std::strcmp(label->NodeValue(), "France") == 0;
    EXPECT_TRUE(france);
}

}  // namespace

TEST_F(TinyWorld, LoadsAndHoldsTogether) {
    EXPECT_TRUE(gStatsDatabase.IsAppliedMode());
    EXPECT_EQ(gStatsDatabase.GetNumTeams(), 8);
    CheckWorld(gStatsDatabase);
}

// The demo disc's world, as the front end loads it.
TEST(DemoWorld, LoadsFromTheDiscAndHoldsTogether) {
    MountedDisc disc(DemoDiscDir());
    ASSERT_TRUE(disc.Mounted()) << "no demo disc at " << DemoDiscDir();
    LoadDatabase();
    StatsDatabase& db = gStatsDatabase;
    CheckWorld(db);
    EXPECT_EQ(db.GetNumTeams(), 935);
    EXPECT_EQ(db.GetSizes().teamRanges[1], 175);
    // The default exhibition teams are national teams; the other editions'
    // defaults and the fixed kit-clash pairs name teams up to 912.
    EXPECT_TRUE(db.IsInternationalTeam(819));
    EXPECT_TRUE(db.IsInternationalTeam(718));
    for (short id : {797, 729, 783, 822, 721, 756, 711, 825, 743, 770, 719, 755, 402, 538, 735, 772, 730, 912})
        EXPECT_GE(db.GetTeamStats(id)->GetSlot(17), 0) << id;
}

// The front end's own path: building the front-end process over the demo
// disc loads the world (applied, aged, valued) and tearing it down unloads it.
TEST(DemoWorld, TheFrontEndLoadsItFromTheDisc) {
    RunStaticInitialisers();
    InitSoundSystem();
    MountedDisc disc(DemoDiscDir());
    ASSERT_TRUE(disc.Mounted()) << "no demo disc at " << DemoDiscDir();
    gStatsDatabase.UnloadData();
    gStatsDatabase.ClearCustomisations();
    TransfersMarket::m_transfersMarketState = 0;
    gSeason = SeasonAdmin();
    gpSeason = &gSeason;
    // Form an earlier test gave would be added to the stats as they load.
    gSeasonStatistics.Clear();
    X5GameSettings::SetLanguageAndEdition(0, 0);
    LoadStatsWeightings("stats\\StatsWeightings.xml");
    gStatsDatabase.Initialise();

    auto* frontEnd = new FrontEndManager;
    StatsDatabase& db = gStatsDatabase;
    EXPECT_TRUE(db.IsLoaded());
    EXPECT_TRUE(db.IsAppliedMode());
    EXPECT_EQ(db.GetNumTeams(), 935);
    EXPECT_GT(db.GetPlayerValue(0), 0u);
    CheckWorld(db);
    delete frontEnd;
    EXPECT_FALSE(db.IsLoaded());
    EXPECT_EQ(db.GetNumTeams(), 0);
}
