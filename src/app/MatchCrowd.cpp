/*
 * Drives the crowd through three calls: the crowd and its pictures are created first, the
 * animations and races loaded next, and the whole is released with the match. Loading reads the
 * clip pack and three XML files, deals races to both sides' figures, and hands the crowd
 * BindCrowdClip, which turns a clip name from the graph into a clip. The pack and the bound clips
 * live in file statics, because the crowd holds pointers into them until it is destroyed. A file
 * that cannot be read costs a message or a fallback, not the match.
 */
#include "app/MatchCrowd.h"

#include "anim/ChunkRecord.h"
#include "anim/IAL0_Card.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "people/CutscenePeople.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "stadium/crowd/Crowd.h"
#include "stadium/crowd/CrowdDrawing.h"
#include "stadium/crowd/CrowdFigures.h"
#include "stadium/crowd/CrowdSections.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

namespace {

constexpr const char* kCrowdPackFile = "animation/crowdPack.taf";
constexpr const char* kCrowdGraphFile = "resources/entity/crowd/CrowdAnimAi.xml";
constexpr const char* kCrowdEthnicityFile = "resources/entity/crowd/CrowdEthnicity.xml";
constexpr const char* kCountriesFile = "stats/countries.xml";
// The match record holds no attendance: the crowd draws one.
constexpr int kAttendanceNotGiven = 255;

struct BoundCrowdClip {
    std::string name;
    IAL0_Animation animation;
    CrowdClip clip;
};

// Release order matters for these two: the clips' animations are set from the pack's data, so the
// clips go before the pack.
std::unique_ptr<ChunkBlock> s_CrowdPack;
// A deque, because emplace_back leaves the earlier elements where they are. BindCrowdClip hands
// out pointers to them, which a growing vector would break.
std::deque<BoundCrowdClip> s_CrowdClips;

// Looks the name up among the clips already bound, then in the pack. A name the pack lacks stays
// in the list with a null animation, so a second request for it returns null without searching or
// printing again. With no pack data nothing is added to the list.
const CrowdClip* BindCrowdClip(const char* name, void*) {
    for (BoundCrowdClip& b : s_CrowdClips)
        if (b.name == name) return b.clip.animation != nullptr ? &b.clip : nullptr;
    if (!s_CrowdPack || s_CrowdPack->GetData() == nullptr) return nullptr;
    BoundCrowdClip& b = s_CrowdClips.emplace_back();
    // Copied into the entry, so the cache does not depend on how long the caller's text lives.
    b.name = name;
    if (!IAL0_Animation::SetFromPack(*s_CrowdPack, b.animation, name)) {
        kvoPrintf("crowd: the crowd pack has no animation \"%s\"; never started\n", name);
        return nullptr;
    }
    b.clip.animation = &b.animation;
    b.clip.durationMs = b.animation.GetDuration();
    b.clip.looping = b.animation.looping != 0;
    return &b.clip;
}

// The text of the element's child named childName whose sibling idName
// holds id (countries.xml's "AREA" "ID" -> "LABEL").
std::string CountryLabel(const XmlNode* root, int id) {
    for (const XmlNode* a = root != nullptr ? root->FirstChild() : nullptr; a != nullptr; a = a->NextSibling()) {
        const XmlNode* idNode = a->SelectSingleNode("ID");
        // The first element with the id decides: if it has no label the answer is empty, and later
        // elements are not tried.
        if (idNode == nullptr || idNode->NodeIntValue() != id) continue;
        const XmlNode* label = a->SelectSingleNode("LABEL");
        return label != nullptr && label->NodeValue() != nullptr ? label->NodeValue() : "";
    }
    return "";
}

// Races of the side's eight figures: each the first race (in code order)
// with figures left.
void DealCrowdRaces(const StaticTeamData& team, const XmlNode* countries, const XmlNode* ethnicity,
                    int (&races)[Crowd::kFigures]) {
    int counts[9] = {};
    const std::string label = CountryLabel(countries, team.m_CountryId);
    if (label.empty() || !CrowdSums::EthnicityCounts(ethnicity, label.c_str(), counts)) {
        // Starts again from zero, since the failed lookup may have left some counts behind.
        std::memset(counts, 0, sizeof counts);
        for (int i = 0; i < Crowd::kFigures && i < StaticTeamData::kSquadSize; ++i) {
            // The race is the low four bits of the appearance. That allows 0 to 15 where there are
            // nine races, so 9 to 15 count as race 0: 0x2C gives 12 and lands there.
            const int race = team.m_Squad[i].m_Appearance & 0x0F;
            ++counts[race < 9 ? race : 0];
        }
    }
    CrowdSums::TopUpCounts(counts);
    // Counts of 3 for race 0 and 5 for race 2 deal 0, 0, 0, 2, 2, 2, 2, 2. A figure left over when
    // the counts run out keeps race 0.
    for (int g = 0; g < Crowd::kFigures; ++g) {
        races[g] = 0;
        for (int r = 0; r < 9; ++r)
            if (counts[r] > 0) {
                races[g] = r;
                --counts[r];
                break;
            }
    }
}

void CrowdMixShares(int side, std::uint8_t (&shares)[9]) {
    for (int r = 0; r < 9; ++r) shares[r] = static_cast<std::uint8_t>(Crowd::EthnicMix(side, r));
}

}  // namespace

void CreateMatchCrowd() {
    Crowd::Create(kAttendanceNotGiven, gMatchData.m_HomeTeam.m_Rating, gMatchData.m_AwayTeam.m_Rating);
    // The crowd's pictures, before the scene file's sections look for them.
    CrowdTargets::Create();
}

void LoadMatchCrowdAnimations() {
    s_CrowdClips.clear();
    s_CrowdPack = std::make_unique<ChunkBlock>();
    if (!s_CrowdPack->LoadFromFile(kCrowdPackFile)) kvoPrintf("crowd: cannot read %s\n", kCrowdPackFile);
    XmlFile graph(kCrowdGraphFile);
    if (graph.RootNode() == nullptr) kvoPrintf("crowd: cannot read %s\n", kCrowdGraphFile);
    XmlFile countries(kCountriesFile);
    XmlFile ethnicity(kCrowdEthnicityFile);
    if (ethnicity.RootNode() == nullptr)
        kvoPrintf("crowd: cannot read %s; the fans take their teams' players' races\n", kCrowdEthnicityFile);
    int races[2][Crowd::kFigures] = {};
    DealCrowdRaces(gMatchData.m_HomeTeam, countries.RootNode(), ethnicity.RootNode(), races[0]);
    DealCrowdRaces(gMatchData.m_AwayTeam, countries.RootNode(), ethnicity.RootNode(), races[1]);
    Crowd::LoadAnimations(graph.RootNode(), &BindCrowdClip, nullptr, races[0], races[1]);
    // The cut-scenes' fans take the races of the stands' figures.
    CrowdRaceSource source;
    source.figureRace = &Crowd::FigureRace;
    source.ethnicMix = &CrowdMixShares;
    SetCrowdRaceSource(source);
    // The stands' fans, dressed by their races, drawn into the pictures.
    CrowdFigures::Create();
}

void ReleaseMatchCrowd() {
    // Taken away first, as the source points at functions that read the crowd destroyed below.
    SetCrowdRaceSource(CrowdRaceSource{});
    CrowdFigures::Destroy();
    CrowdTargets::Release();
    CrowdSections::Release();
    // Before the clips are cleared, because the crowd was given pointers to them.
    Crowd::Destroy();
    s_CrowdClips.clear();
    s_CrowdPack.reset();
}
