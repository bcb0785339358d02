// Career cycles over the whole demo world: form changes that end where they
// began, and the ageing the load gives that a transfer and the next load
// keep.
#include "WorldFixture.h"

#include "gamedata/records/Date.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"

#include <cstring>
#include <vector>

using namespace worldtest;

namespace {

// Every ability record's 26 stats, by player.
std::vector<std::vector<std::uint8_t>> AllStats() {
    std::vector<std::vector<std::uint8_t>> all;
    for (short p = 0; p < gStatsDatabase.GetNumPlayers(); ++p) {
        const AbilityStats* a = gStatsDatabase.GetPlayerAbilityStats(p);
        all.push_back(a ? std::vector<std::uint8_t>(a->Stats(), a->Stats() + AbilityStats::kStats)
                        : std::vector<std::uint8_t>());
    }
    return all;
}

// Players whose stats differ between two snapshots (the first few).
std::string Differences(const std::vector<std::vector<std::uint8_t>>& a, const std::vector<std::vector<std::uint8_t>>& b) {
    std::string out;
    int shown = 0;
    for (std::size_t p = 0; p < a.size() && p < b.size(); ++p)
        if (a[p] != b[p] && shown++ < 5) out += " player " + std::to_string(p);
    return out;
}

class DemoWorldCycles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Disc.Mounted()) << "no demo disc at " << DemoDiscDir();
        LoadDatabase();
        ASSERT_TRUE(gStatsDatabase.IsAppliedMode());
    }
    MountedDisc m_Disc{DemoDiscDir()};
};

}  // namespace

// Every player of the world taken to the top and the bottom form and back:
// elite and weak players keep their stats, nobody drifts to the middle.
TEST_F(DemoWorldCycles, FormCyclesLeaveEveryStatWhereItWas) {
    StatsDatabase& db = gStatsDatabase;
    const auto before = AllStats();
    int clampedAtTop = 0;
    for (int form : {10, -10}) {
        for (short p = 0; p < db.GetNumPlayers(); ++p) {
            AbilityStats* a = const_cast<AbilityStats*>(db.GetPlayerAbilityStats(p));
            FormBoost* boost = db.GetPlayerFormBoost(p);
            ASSERT_TRUE(a && boost) << p;
            const int group = FormStats::PositionGroup(a->GetPosition());
            FormStats::UpdateStatsForForm(a->Stats(), *boost, group, form, true);
            for (int s = 0; s < AbilityStats::kStats; ++s)
                clampedAtTop += a->Stats()[s] == 100 && before[std::size_t(p)][std::size_t(s)] > 90;
            FormStats::UpdateStatsForForm(a->Stats(), *boost, group, 0, true);
        }
    }
    EXPECT_GT(clampedAtTop, 0);  // the world has stats at the bounds to test
    const auto after = AllStats();
    EXPECT_TRUE(after == before) << "changed:" << Differences(before, after);
}

// Ability edits saved in the overlay, a load that ages them on a later date,
// a transfer (which copies the overlay in again) and the next load: every
// stat stays what the load's ageing gave it.
TEST_F(DemoWorldCycles, AgedStatsSurviveATransferAndTheNextLoad) {
    StatsDatabase& db = gStatsDatabase;
    // Edits to base players of several teams (the first three of each squad).
    int edits = 0;
    for (short team = 0; team < 40; ++team) {
        const TeamStats* t = db.GetTeamStats(team);
        for (int slot = 0; slot < 3; ++slot) {
            const short player = t->GetSlot(slot);
            if (player < 0) continue;
            AbilityStats edited = *db.GetPlayerAbilityStats(player);
            edited.Stats()[0] = std::uint8_t(edited.Stats()[0] > 50 ? edited.Stats()[0] - 7 : edited.Stats()[0] + 7);
            ASSERT_EQ(db.CustomiseAbilityStats(team, player, edited), 1);
            ++edits;
        }
    }
    ASSERT_GT(edits, 100);
    // Years later: the load ages every record, the edited ones included.
    gSeason.m_CurrentDate = Date(Date::DayNumberFromYmd(2009, 3, 1));
    db.UnloadData();
    db.LoadDataForOutgame();
    const auto loaded = AllStats();

    const short seller = 5, buyer = 6;
    const short player = db.GetTeamStats(seller)->GetSlot(1);
    ASSERT_TRUE(db.TransferPlayer(player, seller, buyer, 100000, -1));
    const auto transferred = AllStats();
    EXPECT_TRUE(transferred == loaded) << "changed by the transfer:" << Differences(loaded, transferred);

    db.UnloadData();
    db.LoadDataForOutgame();
    const auto reloaded = AllStats();
    EXPECT_TRUE(reloaded == loaded) << "changed by the next load:" << Differences(loaded, reloaded);
    bool moved = false;
    for (int s = 0; s < TeamStats::kSlots; ++s) moved |= db.GetTeamStats(buyer)->GetSlot(s) == player;
    EXPECT_TRUE(moved);
}
