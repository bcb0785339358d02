// Fixture data: each input is a ".cml" image read as a fixture file against
// a league round of 20 clubs like the demo's second division, then each
// child of its root as a competition description whose rounds the
// generator fills.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

volatile std::size_t g_Sink;

void Count(const CompHuman& c) {
    std::vector<std::uint16_t> ids;
    c.GetAllMatches(ids);
    for (std::uint16_t id : ids)
        if (const Match* m = gAllMatches.Get(id)) g_Sink = g_Sink + m->GetDayIndex() + m->GetHomeTeamId();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    const XmlNode* root = doc.RootNode();
    gSeason.Clear();
    gSeason.m_CalendarType = 1 + int(size % 2);
    gSeason.SetYear(2003 + unsigned(size % 7));

    CompHuman division;
    division.m_pDesc = new CompDesc;
    division.m_pDesc->m_CompetitionId = 3;
    division.m_pDesc->m_CompetitionType = 1;
    auto round = std::make_unique<LeagueRoundDesc>();
    round->m_NumTeams = 20;
    round->m_TeamsPerGroup = 20;
    round->m_StartDay = 35;
    round->m_EndDay = 315;
    division.m_pDesc->AddRound(std::move(round));
    division.m_CompetitionId = 3;
    division.CreateRounds();
    division.ReadFixtures(root);
    Count(division);
    division.DeleteDescription();

    int nodes = 0;
    for (const XmlNode* n = root->FirstChild(); n && nodes < 16; n = n->NextSibling(), ++nodes) {
        gAllMatches.ClearAll();
        CompHuman competition;
        competition.Load(n);
        competition.GenerateFixtures();
        Count(competition);
        competition.DeleteDescription();
    }
    gSeason.Clear();
    return 0;
}
