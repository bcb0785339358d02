// The season's competition data readers: each input is a ".cml" image read
// as a competition list (the file-name map), and each child of its root as
// a competition description (with its rounds, promotion rules and running
// rounds), as a teams file's competition node whose entrants are selected,
// and as the custom cup's round templates.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/SeasonAdmin.h"

#include <cstdint>
#include <vector>

namespace {

volatile std::size_t g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    const XmlNode* root = doc.RootNode();
    for (const auto& [id, name] : SeasonAdmin::ReadCompIdFileNameMap(root)) g_Sink = g_Sink + std::size_t(id) + name.size();
    // The custom cup's settings come from the input's size.
    gSeason.m_CustomCupFormat = int(size % 4);
    gSeason.m_CustomNumGroups = std::uint16_t(size % 5);
    gSeason.m_CustomQualifiersPerGroup = std::uint16_t(size % 3);
    gSeason.m_CustomNumLegs = std::uint8_t(1 + size % 2);
    int nodes = 0;
    for (const XmlNode* n = root->FirstChild(); n && nodes < 64; n = n->NextSibling(), ++nodes) {
        CompHuman competition;
        competition.Load(n);
        const CompDesc* desc = competition.GetDesc();
        g_Sink = g_Sink + desc->GetMaxNumTeams() + desc->GetNumNotHiddenRounds() + competition.GetTeamSet().size();
        for (unsigned r = 0; r < desc->GetNumRounds(); ++r)
            for (unsigned p = 0; const PromotionParams* rule = desc->GetRound(r)->GetPromotionRule(p); ++p)
                g_Sink = g_Sink + unsigned(rule->m_X);
        TeamIdList entrants;
        competition.SelectTeams(n, entrants);
        competition.LoadEntrants(n);
        g_Sink = g_Sink + entrants.size() + competition.GetTeamSet().size();
        CompDesc cup;
        cup.ReadXml(n);
        cup.BuildCustomCupRounds(unsigned(size % 64), n);
        g_Sink = g_Sink + cup.GetNumRounds();
        competition.DeleteDescription();
    }
    gSeason.Clear();
    return 0;
}
