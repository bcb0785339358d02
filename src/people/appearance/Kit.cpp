/*
 * Composes the two kit textures and measures how alike two kits look. CreateKitPart has KitLayers
 * turn the team's descriptions into a linked layer list, from which LayerTexture paints the part;
 * AddBadgeAndSponsors then blends images over the 24-bit output and returns a list of rectangles.
 * The quantizer needs both the finished pixels and that list, so reduction comes after blending
 * and the list is freed last. KitsDistance stands apart: it samples finished pictures, counts
 * their colours and sums the counts shared by near colours.
 */
#include "people/appearance/Kit.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "gamedata/StaticTeamData.h"
#include "gamedata/StatsRecords.h"
#include "gamedata/X5GameSettings.h"
#include "render/NeuQuantizer.h"
#include "render/images/BitMap.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <vector>
#include <cstring>

namespace Kit {

const int kBadgeCorners[3][2] = {{69, 32}, {48, 32}, {26, 32}};

namespace {

// The description groups in template group order: bytes 0, 96, 64, 32, 128.
constexpr int kGroupOfTemplate[5] = {0, 3, 2, 1, 4};
// An index in template group order, compared with listGroup and not with the description's own
// group number.
constexpr int kCollarGroup = 2;

const char* const kPartNames[2] = {"SHIRT_SHORT", "SLEEVE_SOCK"};

// Which description a group comes from: the team's kit flags for kinds 0
// and 1 (shorts, socks, the rest), the first for kind 2.
int DescriptionOf(const KitPartParams& p, int listGroup) {
    if (p.m_Kind == 2 || p.m_pTeam == nullptr) return 0;
    const int column = p.m_Kind == 1 ? 1 : 0;
    // List group 1 reads flag pair 1, list group 4 pair 2, the others pair 0. For kind 1 and list
    // group 4 the flag is m_KitFlags[2][1]; a set flag picks description 0, a clear one
    // description 1.
    const int pair = listGroup == 1 ? 1 : listGroup == 4 ? 2 : 0;
    return p.m_pTeam->m_KitFlags[pair][column] ? 0 : 1;
}

// Pushes a rectangle on the front of the list, which owns it until ReleaseRegions. On a 256-wide
// texture a badge at (69, 32) starts at pixel 69 + 32 * 256 = 8261, and a skip of 224 leads from
// the end of one row to the start of the next.
void AddRegion(NeuQuantRegion*& regions, int x, int y, int w, int h, int width) {
    auto* r = new NeuQuantRegion;
    r->firstPixel = x + y * width;
    r->width = w;
    r->skip = width - w;
    r->rows = h;
    r->next = regions;
    regions = r;
}

// A ".pim" image loaded whole: 8-bit texels with a 256-entry RGBA palette in
// index order, or nothing.
struct PaletteImage {
    BitMap bitmap{true};
    std::uint8_t palette[256][4] = {};
    bool Load(const char* name, int width, int height) {
        std::uint32_t size = 0;
        void* data = LoadFile_func(nullptr, name, &size);
        // A file that cannot be loaded fails without a message, because callers try several names
        // in turn; an image of the wrong shape is reported below.
        if (data == nullptr) return false;
        if (!bitmap.InitFromPimData(data, size)) return false;
        // Blits run over the image's rows: only the expected size and an
        // 8-bit image with a 32-bit palette will do.
        if (bitmap.m_Width != width || bitmap.m_Height != height || bitmap.ClutEntries() != 256 ||
            !bitmap.HasClut() || bitmap.m_ClutSize < 1024) {
            std::fprintf(stderr, "kit: %s is not a %d x %d 8-bit image, left off\n", name, width, height);
            return false;
        }
        // The loaded palette is in the stored CLUT order.
        for (int i = 0; i < 256; ++i) {
            const int k = i & 31;
            // In each run of 32 entries the stored order has 8-15 and 16-23 exchanged: index 10 is
            // read from 18, index 18 from 10, and index 40 from 48. The texels use the plain
            // order, so blending with the stored palette would give wrong colours.
            const int at = k >= 8 && k < 16 ? i + 8 : k >= 16 && k < 24 ? i - 8 : i;
            std::memcpy(palette[i], bitmap.m_pClut + at * 4, 4);
        }
        return true;
    }
};

}  // namespace

int KitLayers(const KitPartParams& p, LayerInfoType (&layers)[41]) {
    int n = 0;
    // The shirt part covers list groups 0 to 2, the sleeve part 3 and 4. That makes at most 24
    // records, or 16 and the number, so 41 is ample.
    const int first = p.m_Part == kShirtShort ? 0 : 3;
    const int count = p.m_Part == kShirtShort ? 3 : 2;
    for (int g = 0; g < count; ++g) {
        const int listGroup = first + g;
        const SingleKitData* kit = p.m_pKits[DescriptionOf(p, listGroup)];
        // A missing second description falls back to the first; with neither, the group adds no
        // layers.
        if (kit == nullptr) kit = p.m_pKits[0];
        if (kit == nullptr) continue;
        const LayerData* entries = kit->m_Layers[kGroupOfTemplate[listGroup]];
        for (int i = 0; i < 8; ++i) {
            // Entry 0 is the group's base and is kept even with id 0; in the other entries id 0
            // means unused.
            if (i != 0 && entries[i].m_Id == 0) continue;
            int variant = entries[i].m_Id;
            // A collar variant that does not go with the kit's collar type becomes variant 0. The
            // layer stays in the list with its own colour.
            if (listGroup == kCollarGroup && !CollarTypeIsAvailable(kit->m_Trailing[12], std::uint16_t(variant)))
                variant = 0;
            // Stores g, counted from 0 within the part, and not listGroup: socks are list group 4
            // but group 1 of their part.
            layers[n] = {g, variant, entries[i].m_Red, entries[i].m_Green, entries[i].m_Blue, nullptr};
            ++n;
        }
    }
    if (p.m_Part == kSleeveSock && p.m_NumberFlag) {
        // Added last, so it ends the list. Its variant is one less than what NumberIdsInTemplate
        // returns for group 0.
        layers[n] = {0, NumberIdsInTemplate(p.m_pTemplate, p.m_TemplateSize, 0) - 1, p.m_NumberRgb[0],
                     p.m_NumberRgb[1], p.m_NumberRgb[2], nullptr};
        ++n;
    }
    // Links are set once the count is known. They point into the caller's array, so the list lives
    // no longer than that array, and with a count of 0 layers[0] is left unwritten.
    for (int i = 0; i + 1 < n; ++i) layers[i].m_pNext = &layers[i + 1];
    return n;
}

LayerTexture* CreateKitPart(const KitPartParams& p) {
    if (p.m_Kind < 0 || p.m_Kind > 2) return nullptr;
    LayerInfoType layers[41];
    const int n = KitLayers(p, layers);
    // KitLayers writes nothing into the array when it returns 0, so a null list is passed then
    // instead of a pointer to unset records.
    auto* texture = new LayerTexture(p.m_pTemplate, p.m_TemplateSize, n > 0 ? layers : nullptr,
                                     p.m_NoReduction ? LayerTexture::kModeRgb : LayerTexture::kModePalette);
    // An empty texture is returned as it is, not as null, so callers have to test Empty() as well.
    // Blending and reduction would have no output to work on.
    if (texture->Empty()) return texture;
    NeuQuantRegion* regions = nullptr;
    if (p.m_TeamId != -1 || p.m_pTeam != nullptr) {
        const int bits = p.m_pTeam ? p.m_pTeam->m_FileFlags : 0;
        // A badge needs a team id, while the first sponsor slot opens by either source: bit 0 of
        // m_SponsorFlags or bit 1 of the team's m_FileFlags. The second slot has only its own
        // flag.
        regions = AddBadgeAndSponsors(*texture, p, p.m_TeamId != -1, (p.m_SponsorFlags & 1) != 0 || (bits & 2),
                                      (p.m_SponsorFlags & 2) != 0);
    }
    if (!p.m_NoReduction) {
        const int pixels = texture->m_Width * texture->m_Height;
        NeuQuantizer quantizer(256, 8);
        const int factor = p.m_TeamId == 392 && p.m_Kind == 1 && p.m_Part == kShirtShort ? 2 : 5;
        // Has to see the 24-bit pixels with badge and sponsors already blended in, together with
        // the regions that mark areas to keep.
        quantizer.Quantize(texture->m_pOutput, pixels, factor, regions);
        std::uint8_t palette[256][4];
        quantizer.GetPalette(palette);
        for (int i = 0; i < 256; ++i)
            texture->m_pPalette[i] = {palette[i][0], palette[i][1], palette[i][2], palette[i][3]};
        // Source and destination are the same buffer: palette indices replace the colours, so
        // nothing after this may read the output as 24-bit pixels.
        quantizer.MapPixels(texture->m_pOutput, texture->m_pOutput, pixels);
    }
    // Reached with or without reduction, since the regions are allocated in both cases; a null
    // list is accepted.
    ReleaseRegions(regions);
    return texture;
}

// The rectangle is inclusive and in image coordinates; dx and dy move it onto the texture. Target
// pixels outside the texture are skipped, but the source is not checked, so the caller must keep
// x1 and y1 inside the image.
void BlendImage(LayerTexture& texture, const std::uint8_t* texels, const std::uint8_t (*palette)[4], int imageWidth,
                int x0, int y0, int x1, int y1, int dx, int dy) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const int tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= texture.m_Width || ty >= texture.m_Height) continue;
            const std::uint8_t* e = palette[texels[std::size_t(y) * std::size_t(imageWidth) + std::size_t(x)]];
            if (e[0] == 0 && e[1] == 0 && e[2] == 0 && e[3] == 128) continue;
            // An alpha of 128 is fully opaque, and the cap keeps each result between the old and
            // the new value.
            const int a = e[3] > 128 ? 128 : e[3];
            std::uint8_t* c = texture.m_pOutput + (std::size_t(ty) * std::size_t(texture.m_Width) + std::size_t(tx)) * 3;
            // The shift by 7 divides by 128. Old value 100, image value 200 and alpha 64 give 100
            // + (64 * 100 >> 7) = 150; with alpha 128 the result is 200.
            for (int k = 0; k < 3; ++k) c[k] = std::uint8_t(c[k] + ((a * (e[k] - c[k])) >> 7));
        }
}

NeuQuantRegion* AddBadgeAndSponsors(LayerTexture& texture, const KitPartParams& p, bool badge, bool sponsor0,
                                    bool sponsor1) {
    NeuQuantRegion* regions = nullptr;
    const StaticTeamData* team = p.m_pTeam;
    // An empty name stands in for a missing team, which rules out the named badge and ends the
    // sponsor loop before its first pass.
    const char* fileName = team ? team->m_FileName : "";
    char name[256] = "";
    if (badge && p.m_Part == kShirtShort) {
        PaletteImage image;
        bool loaded = false;
        const int v = X5GameSettings::m_GameVersion;
        // Two versions put a fixed badge before the usual choice for certain team ids. If that
        // image fails to load, the ordinary rules below still apply.
        if ((v == 1 && (p.m_TeamId == 797 || p.m_TeamId == 900)))
            loaded = image.Load("resources/global/badges/textures/unique/BADGE_FRANCE_SKU.pim", 32, 32);
        else if (v == 3 && (p.m_TeamId == 822 || p.m_TeamId == 878))
            loaded = image.Load("resources/global/badges/textures/unique/BADGE_BELGIUM_SKU.pim", 32, 32);
        if (!loaded && team && (team->m_FileFlags & 1) && fileName[0]) {
            std::snprintf(name, sizeof name, "resources/global/badges/textures/unique/BADGE_%s.pim", fileName);
            loaded = image.Load(name, 32, 32);
        }
        // The generic badge is only for teams without the own-badge bit. A team that has the bit
        // but whose file cannot be read goes without a badge.
        if (!loaded && !(team && (team->m_FileFlags & 1))) {
            std::snprintf(name, sizeof name, "resources/global/badges/textures/generic/BADGE%02d.pim",
                          int(p.m_GenericBadge));
            loaded = image.Load(name, 32, 32);
        }
        if (!loaded && name[0] != '\0') std::fprintf(stderr, "kit: the badge \"%s\" cannot be read: the shirt has none\n", name);
        if (loaded) {
            // A position above 2 would index past kBadgeCorners, so it falls back to 0.
            const int position = p.m_BadgePosition < 3 ? p.m_BadgePosition : 0;
            const int corners[2][2] = {{kBadgeCorners[position][0], kBadgeCorners[position][1]},
                                       {kBadgeCopyX, kBadgeCopyY}};
            for (const auto& c : corners) {
                BlendImage(texture, image.bitmap.m_pTexels, image.palette, 32, 0, 0, 31, 31, c[0], c[1]);
                // The rectangle is recorded with the texture's width, from which AddRegion derives
                // start and skip, so the quantizer walks exactly the pixels just blended.
                AddRegion(regions, c[0], c[1], kBadgeSide, kBadgeSide, texture.m_Width);
            }
        }
    }
    // Sponsor slots, inclusive rectangles: x0, y0, x1, y1.
    static const int kSlots[2][2][4] = {{{0, 0, 255, 153}, {0, 154, 255, 255}},
                                        {{0, 0, 179, 255}, {180, 0, 255, 255}}};
    const bool carries[2] = {sponsor0, sponsor1};
    const char letter = p.m_Kind == 0 ? 'K' : 'O';
    const int part = p.m_Part == kShirtShort ? 0 : 1;
    for (int slot = 0; slot < 2 && fileName[0]; ++slot) {
        if (!carries[slot]) continue;
        const char* side = slot == 0 ? "H_" : "A_";
        char kind[2] = {letter, 0};
        PaletteImage image;
        bool loaded = false;
        // Version 1 tries the "_zur" file first and takes the plain name if that fails. For kind
        // 0, slot 0 and the shirt part the plain name is SPONSOR_H_K_SHIRT_SHORT_ followed by the
        // team's file name.
        if (X5GameSettings::m_GameVersion == 1) {
            std::snprintf(name, sizeof name, "%s%s%s_%s_%s_zur.pim", "resources/global/SPONSORS/SPONSOR_", side, kind,
                          kPartNames[part], fileName);
            loaded = image.Load(name, 256, texture.m_Height);
        }
        if (!loaded) {
            std::snprintf(name, sizeof name, "%s%s%s_%s_%s.pim", "resources/global/SPONSORS/SPONSOR_", side, kind,
                          kPartNames[part], fileName);
            loaded = image.Load(name, 256, texture.m_Height);
        }
        // The slot rectangles are laid out for a width of 256, so a texture of another width takes
        // no sponsors.
        if (!loaded || texture.m_Width != 256) continue;
        const int* r = kSlots[part][slot];
        // A sponsor image has the texture's size, so its slot is copied in place with no offset.
        // The bottom row is cut to the texture: at height 128 the first shirt slot ends at row
        // 127, and the second, from row 154, draws nothing.
        BlendImage(texture, image.bitmap.m_pTexels, image.palette, 256, r[0], r[1], r[2],
                   r[3] < texture.m_Height ? r[3] : texture.m_Height - 1, 0, 0);
    }
    // The kit maker's logo areas keep their colours.
    if (team && (team->m_FileFlags & 4)) {
        // These are x, y, width and height, unlike the sponsor slots, which give two corners.
        static const int kShirtLogos[3][4] = {{25, 30, 20, 12}, {56, 30, 20, 12}, {86, 235, 20, 11}};
        static const int kSleeveLogos[6][4] = {{32, 38, 16, 23}, {51, 56, 14, 8},  {115, 182, 14, 8},
                                               {205, 5, 24, 8},  {205, 65, 24, 8}, {205, 78, 24, 8}};
        if (part == 0)
            for (const auto& l : kShirtLogos) AddRegion(regions, l[0], l[1], l[2], l[3], texture.m_Width);
        else
            for (const auto& l : kSleeveLogos) AddRegion(regions, l[0], l[1], l[2], l[3], texture.m_Width);
    }
    return regions;
}

void ReleaseRegions(NeuQuantRegion* region) {
    if (region == nullptr) return;
    // Frees the tail first, because next cannot be read once the region is deleted. The recursion
    // is as deep as the list is long, at most 6 for lists built here.
    ReleaseRegions(region->next);
    delete region;
}

// Picks a prime that does not divide n. Step and n then share no factor, so stepping modulo n
// visits every pixel once before any repeats. For n = 256 * 147 = 37632 the step is 499.
int SampleStep(int n) {
    for (int s : {499, 491, 487})
        if (n % s != 0) return s;
    return 503;
}

namespace {

// Samples a quarter of a region's pixels, stepping a prime through it, into
// a kit's colour list (0xRRGGBB values).
void Sample(const RawColour* image, int width, int x0, int x1, int y0, int y1, std::vector<std::uint32_t>& samples) {
    const int w = x1 - x0, h = y1 - y0;
    const int n = w * h;
    // A missing picture or empty region adds no samples, which lowers the likeness instead of
    // failing.
    if (image == nullptr || n <= 0) return;
    const int step = SampleStep(n);
    int index = 0;
    for (int k = 0; k < n / 4; ++k) {
        // index counts pixels within the region: its quotient by w is the row and its remainder
        // the column, each then offset by the region's corner.
        const RawColour& c = image[std::size_t(y0 + index / w) * std::size_t(width) + std::size_t(x0 + index % w)];
        samples.push_back(std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b);
        index = (index + step) % n;
    }
}

struct ColourCount {
    int r, g, b, count;
};

// The histogram of the samples: each colour with its count, in order of red.
std::vector<ColourCount> Histogram(const std::vector<std::uint32_t>& samples) {
    std::unordered_map<std::uint32_t, int> counts;
    counts.reserve(1024);
    for (std::uint32_t c : samples) ++counts[c];
    std::vector<ColourCount> out;
    out.reserve(counts.size());
    for (const auto& [c, n] : counts) out.push_back({int(c >> 16), int(c >> 8 & 255), int(c & 255), n});
    // The map yields colours in no set order, and the moving window in KitsDistance needs them by
    // rising red. Ties may fall either way, as the result is a sum.
    std::sort(out.begin(), out.end(), [](const ColourCount& x, const ColourCount& y) { return x.r < y.r; });
    return out;
}

}  // namespace

int KitsDistance(const RawColour* a0, const RawColour* a1, const RawColour* b0, const RawColour* b1, KitClashTest test,
                 bool small) {
    // The second picture is split by column: sleeves left of split, socks right of it. Full-size
    // socks are 80 x 256 pixels and give 5120 samples, small ones 40 x 128 and 1280, so the
    // likeness shrinks with the picture.
    const int side = small ? 128 : 256, split = small ? 88 : 176;
    const int shirtTop = small ? 4 : 7, shirtBottom = small ? 77 : 154;
    std::vector<std::uint32_t> sa, sb;
    if (test == KIT_CLASH_SOCKS) {
        Sample(a1, side, split, side, 0, side, sa);
        Sample(b1, side, split, side, 0, side, sb);
    } else {
        Sample(a0, side, 0, side, shirtTop, shirtBottom, sa);
        Sample(a1, side, 0, split, 0, side, sa);
        Sample(b0, side, 0, side, shirtTop, shirtBottom, sb);
        Sample(b1, side, 0, split, 0, side, sb);
    }
    const std::vector<ColourCount> a = Histogram(sa), b = Histogram(sb);
    // Colours whose reds differ by 111 or more are never near (111^2 > 12288):
    // both lists run in order of red, so each colour of a meets only a window of b.
    int likeness = 0;
    // Only moves forward, since reds in a rise as well. For a red of 150 it passes colours of b up
    // to 39, and the inner loop stops at 261.
    std::size_t from = 0;
    for (const ColourCount& ca : a) {
        while (from < b.size() && b[from].r <= ca.r - 111) ++from;
        for (std::size_t k = from; k < b.size() && b[k].r < ca.r + 111; ++k) {
            const ColourCount& cb = b[k];
            const int dr = ca.r - cb.r, dg = ca.g - cb.g, db = ca.b - cb.b;
            // Differences of 60 in all three channels give 10800 and count as near; 64 in each
            // gives exactly 12288 and does not. A colour may match several others, so two near
            // colours of 10 samples on each side add 40, more than either kit's 20 samples.
            if (dr * dr + dg * dg + db * db < 12288) likeness += ca.count < cb.count ? ca.count : cb.count;
        }
    }
    return likeness;
}

// Variant 0 passes for types 0 to 5, which makes it a usable fallback in KitLayers. Type 1, for
// example, takes 0-10, 15, 17-19 and from 21 up. Variant 20 passes for type 5 alone, and an
// unknown type refuses every variant.
bool CollarTypeIsAvailable(unsigned char collarType, unsigned short v) {
    switch (collarType) {
    case 0: return v != 16 && v != 20;
    case 1: return v <= 10 || v == 15 || (v > 16 && v != 20);
    case 2: return v <= 10 || v == 16 || (v >= 18 && v != 20);
    case 3: return v != 17 && v != 20;
    case 4: return !(v >= 11 && v <= 15) && v != 20;
    case 5: return !(v >= 11 && v <= 15);
    default: return false;
    }
}

}  // namespace Kit
