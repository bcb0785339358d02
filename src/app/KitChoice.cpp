/*
 * Picks kits by rendering candidates to textures and measuring how alike they look. ChooseKits
 * settles the shirts first, then the socks starting from the shirt pair, writes both into the
 * match data, and last picks the referee's colour against the kits now worn.
 * PassingShirtCombinations runs the same shirt test on two given sheets but only reports the
 * result. Rendering and measuring go through the compositor, and each texture it creates is handed
 * back to it. The layer files are loaded on first need and kept until the destructor.
 */
#include "app/KitChoice.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "gamedata/MatchData.h"
#include "gamedata/StaticTeamData.h"
#include "gamedata/StatsRecords.h"
#include "people/appearance/Kit.h"

#include <climits>
#include <initializer_list>
#include <cstdio>
#include <cstring>

int gRefereeColourIndex = 0;

// The row order is a preference: ChooseRefereeKit returns the first row that passes, and on equal
// scores the lower index wins.
const std::uint8_t KitChoice::kRefereeRgb[kRefereeColours][3] = {
    {20, 20, 20}, {235, 220, 0}, {220, 20, 20}, {0, 170, 150}, {120, 50, 220}};

// The header repeats the two limits as plain numbers; this stops the build if they drift from
// those in Kit.
static_assert(KitChoice::kShirtThreshold == Kit::kShirtLimit && KitChoice::kSockThreshold == Kit::kSockLimit);

// The same kit fills both kit slots. The caller owns the returned texture and gives it back
// through DestroyKitPart.
LayerTexture* KitCompositor::CreateKitPart(const SingleKitData& kit, const void* layerFile, std::size_t layerSize,
                                           int part) {
    Kit::KitPartParams params;
    params.m_Kind = 2;
    params.m_pKits[0] = params.m_pKits[1] = &kit;
    params.m_pTemplate = static_cast<const char*>(layerFile);
    params.m_TemplateSize = layerSize;
    params.m_Part = part;
    params.m_NoReduction = 1;
    return Kit::CreateKitPart(params);
}

namespace {

// A part's picture when it is a full-size one (the distance reads 256 x 256).
const RawColour* Picture(const LayerTexture* part) {
    // An absent, empty or differently sized part becomes null here, so the distance code is not
    // handed a picture of the wrong size.
    if (part == nullptr || part->Empty() || part->m_Width != 256 || part->m_Height != 256) return nullptr;
    return reinterpret_cast<const RawColour*>(part->m_pOutput);
}

}  // namespace

int KitCompositor::KitsDistance(const LayerTexture* a0, const LayerTexture* a1, const LayerTexture* b0,
                                const LayerTexture* b1, int test, bool flag) {
    // Test 1 compares socks; any other value compares shirts.
    return Kit::KitsDistance(Picture(a0), Picture(a1), Picture(b0), Picture(b1),
                             test == 1 ? Kit::KIT_CLASH_SOCKS : Kit::KIT_CLASH_SHIRTS, flag);
}
void KitCompositor::DestroyKitPart(LayerTexture* part) { delete part; }

KitCompositor& KitCompositor::Program() {
    // Built on first use, so a KitChoice constructed during static initialisation can already take
    // it as its default.
    static KitCompositor s_Program;
    return s_Program;
}

namespace {

// The index is also the part number: file 0 is composed as part 0, file 1 as part 1.
const char* const kLayerFiles[2] = {"resources/global/kits/SHIRT_SHORTS.lyr2", "resources/global/kits/SLEEVE_SOCKS.lyr2"};

// The kit with every group but those kept cleared.
SingleKitData Keep(const SingleKitData& kit, std::initializer_list<int> groups) {
    // Works on a copy, so the team's own sheet keeps its layers. Keep(kit, {4}), for example,
    // clears groups 0 to 3 and leaves group 4.
    SingleKitData copy = kit;
    for (int g = 0; g < 5; ++g) {
        bool keep = false;
        for (int k : groups) keep = keep || k == g;
        if (!keep) std::memset(copy.m_Layers[g], 0, sizeof copy.m_Layers[g]);
    }
    return copy;
}

}  // namespace

// Fills eight textures, indexed by team (0 home, 1 away) and then by kit (0 home outfield, 1 away
// outfield).
void KitChoice::ComposeShirtParts(const StaticTeamData* const sheets[2], LayerTexture* S[2][2], LayerTexture* L[2][2]) {
    const int kits[2] = {TEAM_KIT_OUTFIELD_HOME, TEAM_KIT_OUTFIELD_AWAY};
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 2; ++k) {
            const SingleKitData kit = Keep(sheets[t]->m_Kits[kits[k]], {0, 1, 2});
            S[t][k] = m_Compositor.CreateKitPart(kit, m_pLayerFiles[0], m_LayerFileSizes[0], 0);
            L[t][k] = m_Compositor.CreateKitPart(kit, m_pLayerFiles[1], m_LayerFileSizes[1], 1);
        }
}

unsigned KitChoice::PassingShirtCombinations(const StaticTeamData& home, const StaticTeamData& away) {
    KitCombo combo = KIT_COMBO_HOME_AWAY;
    // Both early answers come before any file is loaded or texture made, so they have nothing to
    // release.
    if (home.m_TeamId == away.m_TeamId) return 1u << KIT_COMBO_HOME_AWAY;
    if (HardcodedKitClash::UseHardcodedKitClash(home, away, combo)) return 1u << combo;
    for (int i = 0; i < 2; ++i)
        if (!m_pLayerFiles[i]) m_pLayerFiles[i] = LoadFile_func(nullptr, kLayerFiles[i], &m_LayerFileSizes[i]);
    const StaticTeamData* sheets[2] = {&home, &away};
    LayerTexture* S[2][2];
    LayerTexture* L[2][2];
    ComposeShirtParts(sheets, S, L);
    // Home kit i against away kit j: (0, 0) both home, (0, 1) home and
    // away, (1, 1) both away, (1, 0) away and home.
    const KitCombo combos[2][2] = {{KIT_COMBO_BOTH_HOME, KIT_COMBO_HOME_AWAY}, {KIT_COMBO_AWAY_HOME, KIT_COMBO_BOTH_AWAY}};
    // Unlike ChooseKits, this measures all four pairs without stopping at the first good one,
    // since the caller wants the whole set.
    unsigned passing = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            if (m_Compositor.KitsDistance(S[0][i], L[0][i], S[1][j], L[1][j], 0, false) < kShirtThreshold)
                passing |= 1u << combos[i][j];
    for (int t = 0; t < 2; ++t)
        for (int k = 0; k < 2; ++k) {
            m_Compositor.DestroyKitPart(S[t][k]);
            m_Compositor.DestroyKitPart(L[t][k]);
        }
    return passing != 0 ? passing : 0xFu;
}

KitChoice::~KitChoice() {
    for (void*& file : m_pLayerFiles) {
        // The pointers are Free's to release because LoadFile_func allocated the files for this
        // object; copying a KitChoice would release them twice.
        Free(file);
        file = nullptr;
    }
}

void KitChoice::ChooseKits() {
    for (int i = 0; i < 2; ++i)
        if (!m_pLayerFiles[i]) {
            m_pLayerFiles[i] = LoadFile_func(nullptr, kLayerFiles[i], &m_LayerFileSizes[i]);
            if (!m_pLayerFiles[i]) std::fprintf(stderr, "kit choice: %s cannot be read, no kit is composed\n", kLayerFiles[i]);
        }
    MatchData& m = gMatchData;
    KitCombo combo = KIT_COMBO_HOME_AWAY;
    // A set option word keeps the shirt combination already in the match data and copies it to
    // combinations B and C; nothing is rendered.
    if (m.m_OptionWord) {
        m.SetHomeAndAwayCombinationB(m.GetHomeAndAwayShirtCombination());
        m.SetHomeAndAwayCombinationC(m.GetHomeAndAwayShirtCombination());
    } else if (m.m_HomeTeam.m_TeamId == m.m_AwayTeam.m_TeamId || HardcodedKitClash::UseHardcodedKitClash(combo)) {
        if (m.m_HomeTeam.m_TeamId == m.m_AwayTeam.m_TeamId) combo = KIT_COMBO_HOME_AWAY;
        m.SetHomeAndAwayShirtCombination(combo);
        m.SetHomeAndAwayCombinationB(combo);
        m.SetHomeAndAwayCombinationC(combo);
    } else {
        const StaticTeamData* sheets[2] = {&m.m_HomeTeam, &m.m_AwayTeam};
        const int kits[2] = {TEAM_KIT_OUTFIELD_HOME, TEAM_KIT_OUTFIELD_AWAY};
        LayerTexture* S[2][2];
        LayerTexture* L[2][2];
        ComposeShirtParts(sheets, S, L);
        // Shirts: the first pair below the threshold, else the lowest.
        int bi = 0, bj = 0, best = INT_MAX;
        // The break leaves only the inner loop; the test on best ends the outer one. With
        // distances 30000, 25000 and 21000 for (0,0), (0,1) and (1,0), the third is below 22000,
        // so bi = 1, bj = 0 and (1,1) is not measured. If no pair is below 22000, the lowest of
        // the four stays.
        for (int i = 0; i < 2 && best >= kShirtThreshold; ++i)
            for (int j = 0; j < 2; ++j) {
                const int v = m_Compositor.KitsDistance(S[0][i], L[0][i], S[1][j], L[1][j], 0, false);
                if (v < best) {
                    best = v;
                    bi = i;
                    bj = j;
                }
                if (v < kShirtThreshold) break;
            }
        // Socks: each kit's socks alone, against a blank part 0.
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 2; ++k) {
                // The shirt choice is finished with these textures, so the sock textures take over
                // their slots and the release loop at the end covers them too.
                m_Compositor.DestroyKitPart(L[t][k]);
                L[t][k] = m_Compositor.CreateKitPart(Keep(sheets[t]->m_Kits[kits[k]], {4}), m_pLayerFiles[1], m_LayerFileSizes[1], 1);
            }
        LayerTexture blank;
        // The shirt pair is tried first so that socks match their shirts where possible, then a
        // change of the away socks, of the home socks, and of both. For bi = 1, bj = 0 the order
        // is (1,0), (1,1), (0,0), (0,1).
        const int order[4][2] = {{bi, bj}, {bi, 1 - bj}, {1 - bi, bj}, {1 - bi, 1 - bj}};
        int ba = bi, bb = bj, bestSocks = INT_MAX;
        for (const auto& ab : order) {
            const int v = m_Compositor.KitsDistance(&blank, L[0][ab[0]], &blank, L[1][ab[1]], 1, false);
            if (v < bestSocks) {
                bestSocks = v;
                ba = ab[0];
                bb = ab[1];
            }
            if (v < kSockThreshold) break;
        }
        // A flag of 1 means the home kit. Rows 0 and 1 follow the shirt choice and row 2 the
        // socks, so a team may wear its home shirt with its away socks.
        for (int pair = 0; pair < 2; ++pair) {
            m.m_HomeTeam.m_KitFlags[pair][0] = m.m_HomeTeam.m_KitFlags[pair][1] = bi == 0;
            m.m_AwayTeam.m_KitFlags[pair][0] = m.m_AwayTeam.m_KitFlags[pair][1] = bj == 0;
        }
        m.m_HomeTeam.m_KitFlags[2][0] = m.m_HomeTeam.m_KitFlags[2][1] = ba == 0;
        m.m_AwayTeam.m_KitFlags[2][0] = m.m_AwayTeam.m_KitFlags[2][1] = bb == 0;
        for (int t = 0; t < 2; ++t)
            for (int k = 0; k < 2; ++k) {
                m_Compositor.DestroyKitPart(S[t][k]);
                m_Compositor.DestroyKitPart(L[t][k]);
            }
    }
    m.m_HomeTeam.ChooseCaptainColour();
    m.m_AwayTeam.ChooseCaptainColour();
    // Must follow the team kits, because the referee's choice reads row 0 of their flags.
    gRefereeColourIndex = ChooseRefereeKit();
}

// Compares each referee colour with both worn shirts in two ways: by rendered distance, and by
// plain colour against two reference colours per team, which can bar it.
int KitChoice::ChooseRefereeKit() {
    const StaticTeamData* sheets[2] = {&gMatchData.m_HomeTeam, &gMatchData.m_AwayTeam};
    LayerTexture* parts[2][2];
    std::uint8_t references[4][3];
    for (int t = 0; t < 2; ++t) {
        const SingleKitData& worn =
            sheets[t]->m_Kits[sheets[t]->m_KitFlags[0][0] ? TEAM_KIT_OUTFIELD_HOME : TEAM_KIT_OUTFIELD_AWAY];
        const SingleKitData kit = Keep(worn, {0, 1});
        parts[t][0] = m_Compositor.CreateKitPart(kit, m_pLayerFiles[0], m_LayerFileSizes[0], 0);
        parts[t][1] = m_Compositor.CreateKitPart(kit, m_pLayerFiles[1], m_LayerFileSizes[1], 1);
        const LayerData& first = worn.m_Layers[0][0];
        // The second reference is the second layer of group 0 when its id is not 0, otherwise the
        // first layer of group 3.
        const LayerData& second = worn.m_Layers[0][1].m_Id != 0 ? worn.m_Layers[0][1] : worn.m_Layers[3][0];
        const std::uint8_t a[3] = {first.m_Red, first.m_Green, first.m_Blue};
        const std::uint8_t b[3] = {second.m_Red, second.m_Green, second.m_Blue};
        // Rows 0 and 1 hold the home team's references, rows 2 and 3 the away team's.
        std::memcpy(references[2 * t], a, 3);
        std::memcpy(references[2 * t + 1], b, 3);
    }
    int dHome[kRefereeColours], dAway[kRefereeColours];
    bool barred[kRefereeColours];
    int barredCount = 0;
    for (int c = 0; c < kRefereeColours; ++c) {
        SingleKitData candidate;
        // All layers are zeroed first, so the candidate is one flat colour in the first layer of
        // groups 0 and 1.
        std::memset(candidate.m_Layers, 0, sizeof candidate.m_Layers);
        for (int g = 0; g < 2; ++g) {
            candidate.m_Layers[g][0].m_Red = kRefereeRgb[c][0];
            candidate.m_Layers[g][0].m_Green = kRefereeRgb[c][1];
            candidate.m_Layers[g][0].m_Blue = kRefereeRgb[c][2];
        }
        LayerTexture* c0 = m_Compositor.CreateKitPart(candidate, m_pLayerFiles[0], m_LayerFileSizes[0], 0);
        LayerTexture* c1 = m_Compositor.CreateKitPart(candidate, m_pLayerFiles[1], m_LayerFileSizes[1], 1);
        dHome[c] = m_Compositor.KitsDistance(parts[0][0], parts[0][1], c0, c1, 0, false);
        dAway[c] = m_Compositor.KitsDistance(parts[1][0], parts[1][1], c0, c1, 0, false);
        m_Compositor.DestroyKitPart(c0);
        m_Compositor.DestroyKitPart(c1);
        // One near reference out of the four is enough to bar a colour, and a distance equal to
        // the limit counts as near.
        barred[c] = false;
        for (const auto& reference : references)
            barred[c] = barred[c] || KitColourDistance(kRefereeRgb[c], reference) <= kKitColoursNear;
        barredCount += barred[c];
    }
    for (auto& team : parts)
        for (LayerTexture* part : team) m_Compositor.DestroyKitPart(part);
    // If all five are barred, the bar no longer separates them, so it is lifted and the distances
    // alone decide.
    if (barredCount == kRefereeColours)
        for (bool& b : barred) b = false;
    for (int c = 0; c < kRefereeColours; ++c)
        if (!barred[c] && dHome[c] < kRefereeThreshold && dAway[c] < kRefereeThreshold) return c;
    int result = 0;
    unsigned best = UINT_MAX;
    for (int c = 0; c < kRefereeColours; ++c) {
        // The sum is unsigned because two large int distances could overflow a signed one. Halving
        // favours colours that are not barred: 30000 + 26000 gives 28000 and beats a barred 20000
        // + 15000 = 35000. A barred colour wins only with a sum below half of the others'.
        unsigned score = unsigned(dHome[c]) + unsigned(dAway[c]);
        if (!barred[c]) score >>= 1;
        if (score < best) {
            best = score;
            result = c;
        }
    }
    return result;
}
