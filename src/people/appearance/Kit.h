// Team kits: each kit is drawn from two textures composed at match set-up,
// "SHIRT_SHORT" (shirt body and shorts) and "SLEEVE_SOCK" (sleeves and
// socks), each from the team's kit description painted over a layered
// template, with the club badge and shirt sponsors, reduced to 256 colours.
// KitsDistance says how alike two kits look, so that the set-up can choose
// kits that do not clash.
#pragma once

#include "people/appearance/LayerTexture.h"

#include <cstddef>
#include <cstdint>

class StaticTeamData;
struct SingleKitData;
struct NeuQuantRegion;

struct RawColour {
    std::uint8_t r, g, b;
};

namespace Kit {

constexpr int kShirtShort = 0;
constexpr int kSleeveSock = 1;

// Likeness below which a kit pair is accepted, per test.
constexpr int kShirtLimit = 22000;
constexpr int kSockLimit = 2500;

enum KitClashTest { KIT_CLASH_SHIRTS = 0, KIT_CLASH_SOCKS = 1 };

struct KitPartParams {
    // 0, 1 or 2: 0 and 1 follow the team's kit flags (outfield, keeper), 2
    // always the first description; the sponsor letter is "K" for 0, "O" else.
    std::int32_t m_Kind = 2;
    const StaticTeamData* m_pTeam = nullptr;
    const SingleKitData* m_pKits[2] = {};
    const char* m_pTemplate = nullptr;
    std::size_t m_TemplateSize = 0;
    std::int32_t m_Part = kShirtShort;
    std::int32_t m_NoReduction = 0;
    std::int16_t m_TeamId = -1;
    std::uint16_t m_SponsorFlags = 0;  // bits 0 and 1: the two slots carry a sponsor
    std::uint8_t m_GenericBadge = 0;
    std::uint8_t m_BadgePosition = 0;  // 0, 1 or 2
    std::int32_t m_NumberFlag = 0;
    std::uint8_t m_NumberRgb[3] = {};
};

// The badge's top-left corner on "SHIRT_SHORT" per position, and the copy on
// the shorts.
extern const int kBadgeCorners[3][2];
constexpr int kBadgeCopyX = 74, kBadgeCopyY = 224;
constexpr int kBadgeSide = 32;

// Composes a kit part; null for a kit kind of 3 or more. In palette mode
// (the default) the first texel-count bytes of the output become palette
// indices into m_pPalette; with the no-reduction flag the output keeps its
// 24-bit colours.
LayerTexture* CreateKitPart(const KitPartParams& params);

// The layer list of a part (at most 5 groups x 8 entries and the number);
// `layers` receives the records, the result is their count (the list runs
// from layers[0] by its links).
int KitLayers(const KitPartParams& params, LayerInfoType (&layers)[41]);

// Blends the badge and the sponsors into a part; returns the region list of
// what was blended, for the colour reduction (ReleaseRegions frees it).
NeuQuantRegion* AddBadgeAndSponsors(LayerTexture& texture, const KitPartParams& params, bool badge, bool sponsor0,
                                    bool sponsor1);
void ReleaseRegions(NeuQuantRegion* region);

// Blends a 32 x 32 8-bit badge (texels in rows, palette of 256 RGBA with
// alpha 0-128) into a 24-bit texture at (x, y); the key (0, 0, 0, 128) is
// left out. Adds the rectangle to `regions`.
void BlendImage(LayerTexture& texture, const std::uint8_t* texels, const std::uint8_t (*palette)[4], int imageWidth,
                int x0, int y0, int x1, int y1, int dx, int dy);

// How alike two kits look: a's and b's "SHIRT_SHORT" and "SLEEVE_SOCK"
// pictures, 256 x 256 (128 x 128 with `small`).
int KitsDistance(const RawColour* a0, const RawColour* a1, const RawColour* b0, const RawColour* b1, KitClashTest test,
                 bool small);
// The sampling step of a region of n pixels.
int SampleStep(int n);

bool CollarTypeIsAvailable(unsigned char collarType, unsigned short variant);

}  // namespace Kit
