// Team sheets built in the test, with the shipped formation files read into
// gFormationCatalogue, for the team manager and formation tests.
#pragma once

#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/SeasonStatistics.h"
#include "foundation/MathUtil.h"
#include "foundation/OutGame.h"
#include "gamedata/FormationCatalogue.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/StatsWeighting.h"
#include "gamedata/TeamMatchLink.h"
#include "gamedata/TransfersMarket.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchQuery.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace teamtest {

enum Position { GK = 0, CD = 1, WD = 2, WM = 3, CM = 4, ST = 5 };

inline std::string ShippedFile(const char* name) {
    std::vector<std::uint8_t> b = testsupport::ReadFile(testsupport::SourcePath(std::string("data/demo/formations/") + name));
    return std::string(b.begin(), b.end());
}

// Reads the demo disc's formation files into gFormationCatalogue.
inline bool LoadShippedFormations() {
    testsupport::TestPack pack({{"formations/Formations.xml", ShippedFile("Formations.xml")},
                                {"formations/SubFormations.xml", ShippedFile("SubFormations.xml")}});
    if (!pack.Mounted()) return false;
    gFormationCatalogue = FormationCatalogue();
    gFormationCatalogue.LoadFormations();
    gFormationCatalogue.LoadSubFormations();
    return gFormationCatalogue.GetFormationCount() == 8;
}

// A squad player: every stat at `level` (the team manager then rates by the
// plain sum, with no weighting sets loaded), the preferred-foot flag 1.
inline StaticPlayerData MakePlayer(short id, int position, int level) {
    StaticPlayerData p;
    p.m_PlayerId = id;
    p.m_Ability.m_Bytes[0] = std::uint8_t(position);
    for (int s = 0; s < AbilityStats::kStats; ++s) p.m_Ability.Stats()[s] = std::uint8_t(level);
    p.m_PreferredFoot = 1;
    p.m_ShirtNumber = std::uint8_t(id % 100);
    return p;
}

// A sheet in the formation with a squad of the given positions (slot order);
// ids are 100 + slot for the home side, 200 + slot for the away side.
inline void MakeSheet(StaticTeamData& sheet, short teamId, int d, int m, int a, const std::vector<int>& positions,
                      short firstId) {
    sheet = StaticTeamData();
    sheet.m_TeamId = teamId;
    sheet.m_Defenders = std::uint8_t(d);
    sheet.m_Midfielders = std::uint8_t(m);
    sheet.m_Attackers = std::uint8_t(a);
    const int counts[3] = {d, m, a};
    for (int third = 0; third < 3; ++third)
        for (int i = 0; i < counts[third]; ++i) sheet.m_FormationFlags[third][i] = 0;
    for (std::size_t i = 0; i < positions.size(); ++i)
        sheet.m_Squad[i] = MakePlayer(short(firstId + i), positions[i], 50 + int(i % 7));
}

// The usual 4-4-2 squad of 20: the eleven, then a bench of forward,
// midfielder, keeper, defender, forward, midfielder, defender, forward,
// midfielder.
inline std::vector<int> Squad442() {
    return {GK, WD, CD, CD, WD, WM, CM, CM, WM, ST, ST, ST, CM, GK, CD, ST, CM, WD, ST, WM};
}

// A bare match world (the engine's heap, the game and its two teams) whose
// players are made as the tests give them energies: the team data reads a
// player's energy from his fatigue in the match world.
class EnergyWorld {
public:
    EnergyWorld() {
        AiClassRegistry::RegisterCoreClasses();
        m_Area = std::aligned_alloc(128, AiHeap::GetAreaSize());
        AiHeap::Create(m_Area, AiHeap::GetAreaSize());
        m_Game = new AiGame;
        gAiGame = m_Game;
        for (int i = 0; i < 2; ++i) {
            m_Game->teams[i] = new AiTeam(m_Game);
            m_Game->teams[i]->index = i;
        }
    }
    ~EnergyWorld() {
        for (AiTeam*& team : m_Game->teams) {
            delete team;
            team = nullptr;
        }
        gAiGame = nullptr;
        delete m_Game;
        AiHeap::Destroy();
        std::free(m_Area);
    }
    EnergyWorld(const EnergyWorld&) = delete;
    EnergyWorld& operator=(const EnergyWorld&) = delete;

    // The side's player of that id (made when missing) gets the energy.
    void Set(int side, short id, float energy) {
        AiTeam* team = m_Game->teams[side];
        if (team->FindPlayerById(id, 0) == nullptr) {
            AiPlayer* player = new AiPlayer(team);
            player->id = id;
            team->players.push_back(player);
        }
        MatchQuery::SetPlayerEnergy(side, id, energy);
    }

private:
    void* m_Area = nullptr;
    AiGame* m_Game = nullptr;
};

// Puts every global the team data reads back to its start.
class TeamTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadShippedFormations()); }
    void SetUp() override {
        gMatchData = MatchData();
        gMatchAdmin = MatchAdmin();
        gSeason = SeasonAdmin();
        gpSeason = &gSeason;
        gSeasonStatistics.Clear();
        TransfersMarket::m_transfersMarketState = 0;
        StatsWeighting::Unload();
        // The team data reaches the match world through the engine's calls,
        // installed as the start-up installs them.
        MatchQuery::InstallTeamMatchLink();
        m_World = std::make_unique<EnergyWorld>();
        MathUtil::SetSeed(1);
        gIsOutGame = false;
        gMatchManager.m_TeamManagers[0].Reset(false);
        gMatchManager.m_TeamManagers[1].Reset(false);
    }
    void TearDown() override {
        gIsOutGame = false;
        m_World.reset();
        TeamMatchLink::Install(nullptr);
    }

    // The player's energy in the match world.
    void SetPlayerEnergy(int side, short id, float energy) { m_World->Set(side, id, energy); }

    std::unique_ptr<EnergyWorld> m_World;

    TeamManager& Home() { return gMatchManager.m_TeamManagers[0]; }
    TeamManager& Away() { return gMatchManager.m_TeamManagers[1]; }

    // Both sheets prepared in the front end, then the match begun: the
    // team managers hold their in-match lists. Pad 0 plays for the home
    // team unless homeIsComputer.
    void StartMatch(bool homeIsComputer) {
        if (!homeIsComputer) gMatchData.SetPadTeam(0, MatchData::PAD_TEAM_HOME);
        gIsOutGame = true;
        gMatchManager.InitTeamsFromMatchData();
        gIsOutGame = false;
        gMatchManager.ResetTeams(true);
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < TeamManager::kSquadSize; ++i) {
                const StaticPlayerData* p = gMatchManager.m_TeamManagers[side].GetPlayer(i, true);
                if (p != nullptr) SetPlayerEnergy(side, p->m_PlayerId, 1.0f);
            }
    }
    // The ids of a side's line-up, in line-up order.
    std::vector<short> Lineup(const TeamManager& team) const {
        std::vector<short> ids;
        for (int i = 0; i < 11; ++i) {
            const StaticPlayerData* p = team.GetPlayer(i, false);
            ids.push_back(p != nullptr ? p->m_PlayerId : short(-1));
        }
        return ids;
    }
};

}  // namespace teamtest
