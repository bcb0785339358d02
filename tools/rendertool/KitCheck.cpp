// rendertool kit: kits composed over the disc's layered templates as the
// match set-up composes them, written as pictures with the colours that
// came out; and generic faces and a manager's head composed from the disc's
// face layers.
#include "foundation/ChunkFile.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "gamedata/StatsRecords.h"
#include "people/appearance/GenericHead.h"
#include "people/appearance/Kit.h"
#include "platform/gs/GsMemory.h"
#include "render/ResourceTypes.h"
#include "render/images/BitMap.h"
#include "platform/gs/GsPng.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// Composes sample kits and heads from disc data, writes each as a PNG and counts what fails.
// KitCheck mounts the disc through OpenDemoDisc, since all later loads read from it, then loads
// two templates that all five kits share. SampleKit describes a kit, Kit::CreateKitPart turns it
// into paletted textures, and WritePart expands these into pictures. ShirtColour and a comparison
// with a badgeless shirt measure the result. FaceCheck runs last, composing into one bitmap that
// WriteFace saves after each head.
int KitCheck(const std::string& dir, const std::string& disc);
// Kept outside the unnamed namespace so that other files can link to it; its signature fits the
// open callback that HudCheck takes.
bool OpenDemoDisc(const std::string& disc);

// The demo disc's pack mounted (false, with a message, when it is absent).
bool OpenDemoDisc(const std::string& disc) {
    // The host folder goes into the shared configuration first, because none of the calls below is
    // given it.
    GetHostConfig().discDir = disc;
    IopPackModuleRegister();
    IopStreamModuleRegister();
    // Both calls return 0 on success. The pack is opened only once the file system is up, and
    // either failure ends in the same message.
    if (InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                           nullptr) != 0 ||
        OpenPackFile("\\KOBROOT\\pack_ee.pak") != 0) {
        std::printf("error: no demo disc at %s\n", disc.c_str());
        return false;
    }
    return true;
}

namespace {

// Five kits of the kinds the world makes: plain, striped, hooped, sashed,
// halved; each with its print, shorts, collar and socks.
SingleKitData SampleKit(int v) {
    // Indexed by kit, then first or second colour, then red, green, blue.
    static const std::uint8_t kColours[5][2][3] = {{{200, 20, 30}, {250, 250, 250}}, {{20, 60, 170}, {240, 240, 240}},
                                                   {{250, 200, 20}, {20, 20, 20}},   {{30, 140, 60}, {250, 250, 250}},
                                                   {{120, 30, 90}, {90, 200, 230}}};
    static const std::uint8_t kPatterns[5] = {0, 1, 2, 3, 4};
    SingleKitData kit;
    // Only some layer slots are filled below; clearing the array keeps leftover memory out of the
    // others.
    std::memset(kit.m_Layers, 0, sizeof kit.m_Layers);
    const auto* a = kColours[v][0];
    const auto* b = kColours[v][1];
    kit.m_Layers[0][0] = LayerData{0, a[0], a[1], a[2]};
    // Kit 0 has pattern 0, so its second shirt slot stays zeroed.
    if (kPatterns[v]) kit.m_Layers[0][1] = LayerData{kPatterns[v], b[0], b[1], b[2]};
    // Prints run from 26 for kit 0 to 30 for kit 4. KitCheck reads this slot's red again to choose
    // the number's colour.
    kit.m_Layers[0][2] = LayerData{std::uint8_t(26 + v), b[0], b[1], b[2]};
    kit.m_Layers[1][0] = LayerData{0, a[0], a[1], a[2]};
    kit.m_Layers[2][0] = LayerData{0, b[0], b[1], b[2]};
    kit.m_Layers[3][0] = LayerData{0, b[0], b[1], b[2]};
    kit.m_Layers[4][0] = LayerData{0, a[0], a[1], a[2]};
    // Wraps after four: kits 0 to 4 get 1, 2, 3, 4, 1.
    kit.m_Layers[4][1] = LayerData{std::uint8_t(1 + v % 4), b[0], b[1], b[2]};
    kit.m_Trailing[12] = std::uint8_t(v % 4);
    return kit;
}

bool WritePart(const std::string& path, const LayerTexture& part) {
    std::vector<std::uint8_t> rgba(std::size_t(part.m_Width) * part.m_Height * 4);
    for (int i = 0; i < part.m_Width * part.m_Height; ++i) {
        // The output holds palette indexes in plain order, so no reordering is needed here, unlike
        // in WriteFace.
        const Rgba32& c = part.m_pPalette[part.m_pOutput[i]];
        rgba[std::size_t(i) * 4 + 0] = c.r;
        rgba[std::size_t(i) * 4 + 1] = c.g;
        rgba[std::size_t(i) * 4 + 2] = c.b;
        // Alpha is forced to opaque, so the palette's own alpha can't hide pixels in the picture.
        rgba[std::size_t(i) * 4 + 3] = 255;
    }
    return kvoWritePngRgba(path, rgba.data(), part.m_Width, part.m_Height);
}

// The most frequent colour of the shirt rows 7-153.
std::uint32_t ShirtColour(const LayerTexture& part) {
    std::map<std::uint32_t, int> counts;
    for (int y = 7; y <= 153 && y < part.m_Height; ++y)
        for (int x = 0; x < part.m_Width; ++x) {
            const Rgba32& c = part.m_pPalette[part.m_pOutput[std::size_t(y) * part.m_Width + x]];
            // Counted by packed colour, not by palette index, so entries of equal colour add up.
            // For example 200, 20, 30 becomes 0xC8141E.
            ++counts[std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b];
        }
    std::uint32_t best = 0;
    int n = -1;
    // The map runs in ascending colour order and only a larger count replaces the best, so a tie
    // goes to the lower packed value. With no rows counted the result stays 0.
    for (const auto& [c, k] : counts)
        if (k > n) {
            n = k;
            best = c;
        }
    return best;
}

// A 256 x 128 paletted face as an RGBA picture (its CLUT in CSM1 order).
bool WriteFace(const std::string& path, const BitMap& face) {
    std::vector<std::uint8_t> rgba(std::size_t(face.m_Width) * face.m_Height * 4);
    for (int i = 0; i < face.m_Width * face.m_Height; ++i) {
        const int index = face.m_pTexels[i], k = index & 31;
        // CSM1 swaps the second and third groups of eight within each block of 32 entries: index
        // 10 reads entry 18, 20 reads 12, 40 reads 48, and 5 stays at 5.
        const int at = (index & ~31) | (k >= 8 && k < 16 ? k + 8 : k >= 16 && k < 24 ? k - 8 : k);
        // Copies the three colour bytes of a four-byte entry; alpha is set by hand on the next
        // line.
        std::memcpy(&rgba[std::size_t(i) * 4], face.m_pClut + at * 4, 3);
        rgba[std::size_t(i) * 4 + 3] = 255;
    }
    return kvoWritePngRgba(path, rgba.data(), face.m_Width, face.m_Height);
}

void MakeFaceImage(BitMap& face) {
    // Size and formats are set before the allocation, which takes no arguments of its own.
    face.m_Width = 256;
    face.m_Height = 128;
    face.m_PixelFormat = KVO_GS_PSMT8;
    face.m_ClutFormat = KVO_GS_PSMCT32;
    face.AllocateTextureData();
    face.m_TexelSize = MemBytes(256, 128, KVO_GS_PSMT8);
    face.m_ClutSize = ClutMemBytes(KVO_GS_PSMT8, KVO_GS_PSMCT32);
    // Starts from index 0 and a zero palette, so that texels a composition leaves alone don't show
    // heap contents.
    std::memset(face.m_pTexels, 0, face.m_TexelSize);
    std::memset(face.m_pClut, 0, face.m_ClutSize);
}

// Three players' faces (face0-2.png) and a manager's head (manager0.png)
// from the chunk files the front end and the match load.
int FaceCheck(const std::string& dir) {
    CreateResourceRegistries();
    // The handlers must be in place before the loads below, which hand chunks to them by tag.
    ChunkFile::RegisterHandler(ChunkFile::Tag("hbmp"), LoadHeadBmpChunk);
    ChunkFile::RegisterHandler(ChunkFile::Tag("hact"), LoadHeadActChunk);
    ChunkFile::RegisterHandler(ChunkFile::Tag("xbmp"), LoadManagerHeadBmpChunk);
    void* faces = ChunkFile::Load("genericheadtextures");
    void* managers = ChunkFile::Load("managertextures");
    GenericHeadInfo players[3];
    players[0].m_Face = 3, players[0].m_HairStyle = 2, players[0].m_HairColour = 1, players[0].m_FacialHair = 1;
    players[1].m_Race = RACE_BLACK, players[1].m_Face = 8, players[1].m_HairStyle = 2, players[1].m_Tone = 2;
    players[2].m_Race = RACE_ORIENTAL, players[2].m_Face = 5, players[2].m_HairStyle = 1, players[2].m_HairColour = 0,
    players[2].m_FacialHair = 4, players[2].m_Tone = 0;
    int failures = 0;
    BitMap face(true);
    MakeFaceImage(face);
    for (int i = 0; i < 3; ++i) {
        const bool made = CreatePlayerFace(players[i], face);
        // Adds at most one per face: when composing fails, the write is skipped and no picture
        // appears.
        failures += !made || !WriteFace(dir + "/face" + std::to_string(i) + ".png", face);
        std::printf("face %d race %d tone %d %s\n", i, int(players[i].m_Race), players[i].m_Tone, made ? "composed" : "missing layers");
    }
    ManagerAppearance look;
    look.m_Values[0] = 4, look.m_Values[1] = 1, look.m_Values[2] = 1;
    const bool made = GenerateManagerHeadTexture(look, &face);
    failures += !made || !WriteFace(dir + "/manager0.png", face);
    std::printf("manager 0 %s\n", made ? "composed" : "missing layers");
    // The named groups are released before the chunk blocks are freed, so the registries don't
    // keep entries whose source memory is gone.
    BmpResourceType::m_pInstance->ReleaseDependants("GenericHeadBitmaps");
    BmpResourceType::m_pInstance->ReleaseDependants("ManagerHeadBitmaps");
    ActResourceType::m_pInstance->ReleaseDependants("GenericHeadPalettes");
    Free(faces);
    Free(managers);
    return failures;
}

}  // namespace

// Returns 1 at once when the disc, a template or a kit part is missing; picture, badge and face
// failures are counted and the run goes on.
int KitCheck(const std::string& dir, const std::string& disc) {
    std::filesystem::create_directories(dir);
    if (!OpenDemoDisc(disc)) return 1;
    const char* const names[2] = {"resources/global/kits/SHIRT_SHORTS.lyr2", "resources/global/kits/SLEEVE_SOCKS.lyr2"};
    void* templates[2];
    std::uint32_t sizes[2] = {};
    for (int i = 0; i < 2; ++i) {
        templates[i] = LoadFile_func(nullptr, names[i], &sizes[i]);
        if (templates[i] == nullptr) {
            std::printf("error: no template %s\n", names[i]);
            return 1;
        }
    }
    int failures = 0;
    for (int v = 0; v < 5; ++v) {
        const SingleKitData kit = SampleKit(v);
        LayerTexture* parts[2];
        LayerTexture* bare = nullptr;  // the shirt without its badge
        for (int part = 0; part < 2; ++part) {
            Kit::KitPartParams p;
            p.m_Kind = 2;
            // Both kit slots point at the same local kit, which outlives the calls in this pass.
            p.m_pKits[0] = p.m_pKits[1] = &kit;
            p.m_pTemplate = static_cast<const char*>(templates[part]);
            p.m_TemplateSize = sizes[part];
            p.m_Part = part;
            p.m_NumberFlag = part == Kit::kSleeveSock;
            // The number goes light or dark with the print's red: above 128 gives 250 (kits 0, 1
            // and 3), otherwise 20 (kits 2 and 4).
            p.m_NumberRgb[0] = p.m_NumberRgb[1] = p.m_NumberRgb[2] = kit.m_Layers[0][2].m_Red > 128 ? 250 : 20;
            // The shirt with the generic badge of the kit's number (a team
            // id of its own, no team record), in the first place.
            if (part == Kit::kShirtShort) {
                p.m_TeamId = short(v + 1);
                p.m_GenericBadge = std::uint8_t(v);
                p.m_BadgePosition = 0;
            }
            parts[part] = Kit::CreateKitPart(p);
            if (part == Kit::kShirtShort && parts[part] != nullptr && !parts[part]->Empty()) {
                // Only the team id changes before the second composition, so differences between
                // the two shirts come from the badge.
                p.m_TeamId = -1;
                bare = Kit::CreateKitPart(p);
            }
            if (parts[part] == nullptr || parts[part]->Empty()) {
                std::printf("error: kit %d part %d not composed\n", v, part);
                return 1;
            }
        }
        const std::string stem = dir + "/kit" + std::to_string(v);
        if (!WritePart(stem + "_shirt.png", *parts[0]) || !WritePart(stem + "_socks.png", *parts[1])) ++failures;
        const LayerData& base = kit.m_Layers[0][0];
        const std::uint32_t shirt = ShirtColour(*parts[0]);
        // The badge shows where its square differs from the bare shirt.
        const int bx = 69, by = 32;
        int changed = 0;
        // Without a bare shirt the loop never runs, changed stays 0 and the badge counts as a
        // failure.
        for (int y = by; bare != nullptr && y < by + 32; ++y)
            for (int x = bx; x < bx + 32; ++x) {
                // One index serves both textures, as they are composed from the same template.
                const std::size_t i = std::size_t(y) * parts[0]->m_Width + std::size_t(x);
                const Rgba32& a = parts[0]->m_pPalette[parts[0]->m_pOutput[i]];
                const Rgba32& b = bare->m_pPalette[bare->m_pOutput[i]];
                // Sums the three channel differences: 20 in each makes 60 and doesn't count, 61
                // does.
                changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60 ? 1 : 0;
            }
        delete bare;
        // Stays "none" unless more than 100 of the square's 1024 pixels changed; exactly 100 still
        // fails.
        char badge[32] = "none";
        // Generic badges carry a black and a white element: one shows on any shirt.
        if (changed > 100) std::snprintf(badge, sizeof badge, "%d %d", bx, by);
        else ++failures;
        // Base and measured shirt colour are printed side by side for comparison; a mismatch
        // doesn't add a failure.
        std::printf("kit %d base %d %d %d shirt %u %u %u badge %s\n", v, base.m_Red, base.m_Green, base.m_Blue,
                    shirt >> 16, shirt >> 8 & 255, shirt & 255, badge);
        delete parts[0];
        delete parts[1];
    }
    // The templates are freed only after the last kit, since every CreateKitPart call reads them.
    for (void* t : templates) Free(t);
    failures += FaceCheck(dir);
    // The count is reduced to 0 or 1, the same values the early returns use.
    return failures == 0 ? 0 : 1;
}
