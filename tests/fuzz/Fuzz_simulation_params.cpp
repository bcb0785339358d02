// The simulation's parameter file: each input is a ".cml" image read as
// the parameters, then one match simulated with them between two teams
// without players and one player's records generated, so that no value of
// the file (zero weights, huge averages, negative spreads) breaks a draw.
#include "career/MatchSimulation.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/StatsRecords.h"
#include "gamedata/records/PlayerMatchStats.h"

#include <cstdint>
#include <vector>

namespace {

volatile std::size_t g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    static MatchSimulation* sim = new MatchSimulation;
    SimulationProbabilities& p = sim->GetParams();
    p = SimulationProbabilities();
    p.ReadRoot(doc.RootNode());
    gMatchAdmin.Initialise(MatchAdmin::kNoMatch);
    sim->ComputeTeamStrengths(nullptr, nullptr);
    sim->SimulateScore(90, -1, -1);
    g_Sink = g_Sink + gMatchAdmin.m_HomeGoals + gMatchAdmin.m_AwayGoals;
    AbilityStats player{};
    for (std::size_t i = 0; i < sizeof player.m_Bytes; ++i) player.m_Bytes[i] = std::uint8_t(size * (i + 1));
    player.m_Bytes[0] = std::uint8_t(size % 6);
    PlayerMatchStats record;
    record.Clear();
    unsigned shots = 0;
    sim->GeneratePlayerMatchStats(&player, &record, &player, shots, int(size % 101));
    sim->GenerateKeeperStats(&player, &record, int(size % 7), int(shots));
    for (int type = 0; type < PlayerMatchStats::kStatTypes; ++type) g_Sink = g_Sink + record.GetStatByType(type);
    return 0;
}
