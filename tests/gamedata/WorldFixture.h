// The statistics database loaded from a generated world: the tiny world
// made by mkworld in a temporary pack, or the demo disc's full world.
#pragma once

#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/SeasonStatistics.h"
#include "foundation/PackFile.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/FormStats.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/StatsWeighting.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/X5GameSettings.h"
#include "platform/host/HostConfig.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace worldtest {

// The settings folder: from GAME_SOURCE_DIR, else found from this file's path.
inline std::string WorldSettingsDir() {
    if (std::getenv("GAME_SOURCE_DIR")) return testsupport::SourcePath("data/demo/world/");
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data/demo/world/").string();
}

// The demo disc of the build (GAME_DISC_DIR, else beside the tools folder).
inline std::string DemoDiscDir() {
    if (std::getenv("GAME_DISC_DIR")) return testsupport::DiscDir();
    return (std::filesystem::path(testsupport::ToolPath("mkworld")).parent_path().parent_path() / "disc").string();
}

// The files of a world made by mkworld, by their path in the pack.
inline std::map<std::string, std::string> MakeWorld(const std::string& settings) {
    testsupport::TempDir dir;
    std::map<std::string, std::string> files;
    if (!testsupport::RunToolOk("mkworld", {"--quiet", "--settings", WorldSettingsDir() + settings, "--out", dir.Path()}))
        return files;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("stats"))) {
        std::vector<std::uint8_t> b = testsupport::ReadFile(e.path().string());
        files["stats/" + e.path().filename().string()] = std::string(b.begin(), b.end());
    }
    return files;
}

// Puts the database and its neighbours back to their start and loads it:
// market state 0 loads in applied mode, any other value leaves the overlay
// in front of the tables.
inline void LoadDatabase(int marketState = 0) {
    gStatsDatabase.UnloadData();
    gStatsDatabase.ClearCustomisations();
    TransfersMarket::m_transfersMarketState = marketState;
    gSeason = SeasonAdmin();
    gpSeason = &gSeason;
    gSeasonStatistics.Clear();
    X5GameSettings::SetLanguageAndEdition(0, 0);
    LoadStatsWeightings("stats\\StatsWeightings.xml");
    gStatsDatabase.Initialise();
    gStatsDatabase.LoadDataForOutgame();
}

// Mounts the pack of a disc folder as the main pack while it lives.
class MountedDisc {
public:
    explicit MountedDisc(const std::string& disc) : m_Saved(GetHostConfig().discDir) {
        GetHostConfig().discDir = disc;
        m_Mounted = testsupport::StartPackFileSystem() && OpenPackFile("\\KOBROOT\\pack_ee.pak") == 0;
    }
    ~MountedDisc() { GetHostConfig().discDir = m_Saved; }
    bool Mounted() const { return m_Mounted; }

private:
    std::string m_Saved;
    bool m_Mounted = false;
};

// The tiny world's pack that the build makes (data/tiny_world/disc).
inline std::string TinyWorldDiscDir() {
    return (std::filesystem::path(testsupport::ToolPath("mkworld")).parent_path().parent_path() / "data/tiny_world/disc").string();
}

// A test over the tiny world: the build's pack, or one made here when the
// build has not made it.
class TinyWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::filesystem::exists(TinyWorldDiscDir() + "/KOBROOT/pack_ee.pak"))
            s_Disc = std::make_unique<MountedDisc>(TinyWorldDiscDir());
        else
            s_Pack = std::make_unique<testsupport::TestPack>(MakeWorld("tiny.ini"));
    }
    static void TearDownTestSuite() {
        s_Pack.reset();
        s_Disc.reset();
    }
    void SetUp() override {
        ASSERT_TRUE((s_Pack && s_Pack->Mounted()) || (s_Disc && s_Disc->Mounted()));
        LoadDatabase(MarketState());
    }
    virtual int MarketState() const { return 0; }

    static inline std::unique_ptr<testsupport::TestPack> s_Pack;
    static inline std::unique_ptr<MountedDisc> s_Disc;
};

// The same with the overlay in front of the tables (a market running).
class TinyWorldOverlay : public TinyWorld {
protected:
    int MarketState() const override { return 1; }
};

}  // namespace worldtest
