// Which kit each team wears, so that the teams can be told apart, and which
// of five colours the referee wears, so that the officials stand apart from
// both: the candidate kits are rendered by the kit compositor and compared
// by its distance (lower is the better contrast). A pair below its
// threshold is taken at once, otherwise the lowest wins. The choice goes
// into the match data's kit flags and the referee colour index.
#pragma once

#include <cstddef>
#include <cstdint>

class LayerTexture;
struct SingleKitData;
class StaticTeamData;

// The compositor the choice renders with; the program's is the people's
// Kit (full-colour parts of the kit alone, without badge or sponsors),
// tests script their own.
class KitCompositor {
public:
    virtual ~KitCompositor() = default;
    virtual LayerTexture* CreateKitPart(const SingleKitData& kit, const void* layerFile, std::size_t layerSize,
                                        int part);
    virtual int KitsDistance(const LayerTexture* a0, const LayerTexture* a1, const LayerTexture* b0,
                             const LayerTexture* b1, int test, bool flag);
    virtual void DestroyKitPart(LayerTexture* part);

    static KitCompositor& Program();
};

class KitChoice {
public:
    static constexpr int kShirtThreshold = 22000;  // Kit::kShirtLimit
    static constexpr int kSockThreshold = 2500;    // Kit::kSockLimit
    static constexpr int kRefereeThreshold = 22000;
    static constexpr int kRefereeColours = 5;
    static const std::uint8_t kRefereeRgb[kRefereeColours][3];

    explicit KitChoice(KitCompositor& compositor = KitCompositor::Program()) : m_Compositor(compositor) {}
    ~KitChoice();

    // The team kits, the captains' colours, then the referee colour.
    void ChooseKits();
    int ChooseRefereeKit();
    // The shirt combinations (bit c for KitCombo c) that the choice's clash
    // test lets the two sheets wear: the one combination of the same team
    // or of a hard-coded clash row, else those whose rendered shirts lie
    // below the shirt threshold (all four when none does, the teams then
    // choose freely).
    unsigned PassingShirtCombinations(const StaticTeamData& home, const StaticTeamData& away);

    // The two kit layer files, kept for the match (null when absent).
    void* m_pLayerFiles[2] = {};
    std::uint32_t m_LayerFileSizes[2] = {};

private:
    // Each sheet's home and away outfield kits composed to their shirt
    // parts (S the shirt layers, L the second file's); the caller destroys them.
    void ComposeShirtParts(const StaticTeamData* const sheets[2], LayerTexture* S[2][2], LayerTexture* L[2][2]);

    KitCompositor& m_Compositor;
};

// The referee's colour index, 0-4, read by the officials' models.
extern int gRefereeColourIndex;
