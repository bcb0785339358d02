// rendertool bmp: the BMP layers' test set loaded through the resource
// types and decoded, and the kit picture through both quantizers.
#include "foundation/PackFile.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/gs/GsMemory.h"
#include "platform/gs/GsPng.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "render/ColourClusters.h"
#include "render/FastQuantizer.h"
#include "render/NeuQuantizer.h"
#include "render/ResourceTypes.h"
#include "render/images/ActColourTable.h"
#include "render/images/BitMap.h"
#include "render/images/BmpImage.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// Compares run-length coded BMPs with their plain twins index by index, then measures how closely
// two 256-colour quantizers reproduce a 24-bit picture. Each decoded layer also goes through
// BitMap and its CLUT to a PNG, so the upload layout is exercised as well as the decoder. The
// quantizers share one source copy and one index buffer, and their results are expanded back to
// RGB for a PNG and a PSNR figure. Most failures only add to a count, so later checks still run; a
// missing disc or unusable kit picture returns 1 at once.
int BmpCheck(const std::string& dir, const std::string& disc);

namespace {

// The palette index of pixel (x, y) of an uncompressed BMP, y from the top.
int BmpIndex(const BmpImage& bmp, int x, int y) {
    const bool four = bmp.m_BitsPerPixel == 4;
    // BMP rows are stored bottom up, so the top row is the last one in memory: with height 4, y =
    // 0 reads stored row 3. BmpRowBytes gives the stride for the depth.
    const std::uint32_t row = static_cast<std::uint32_t>(bmp.m_Height - 1 - y) * BmpRowBytes(bmp.m_Width, four);
    const std::uint8_t b = bmp.m_pPixels[row + static_cast<std::uint32_t>(four ? x / 2 : x)];
    // In 4-bit data the left pixel of each pair is the high nibble: byte 0x5A gives 5 for even x
    // and 10 for odd x.
    return four ? (x & 1 ? b & 15 : b >> 4) : b;
}

// Compares palette indices, not colours, so pictures of different depths can match and a
// difference in their palettes goes unnoticed. Compressed input is refused because BmpIndex
// addresses pixels by a fixed row stride.
bool SamePixels(const BmpImage& a, const BmpImage& b) {
    if (a.m_Width != b.m_Width || a.m_Height != b.m_Height || a.m_Compression != 0 || b.m_Compression != 0) return false;
    for (int y = 0; y < a.m_Height; ++y)
        for (int x = 0; x < a.m_Width; ++x)
            if (BmpIndex(a, x, y) != BmpIndex(b, x, y)) return false;
    return true;
}

// The layer as the game composes it: a BitMap from the decoded BMP with the
// colour table, written out through its CLUT.
bool WriteLayer(const std::string& path, const BmpImage& bmp, const ActColourTable& act) {
    BitMap image(true);
    image.InitFromBmp(bmp, true);
    // InitFromBmp's result is judged by the texel pointer, which must be set before the loops
    // below read through it.
    if (image.m_pTexels == nullptr || !image.SetClutFromAct(act)) return false;
    const bool four = image.m_PixelFormat == KVO_GS_PSMT4;
    std::vector<std::uint8_t> rgba(std::size_t(image.m_Width) * image.m_Height * 4);
    for (int y = 0; y < image.m_Height; ++y)
        for (int x = 0; x < image.m_Width; ++x) {
            // Texels are addressed as one continuous run with no row padding, unlike the BMP. For
            // 4-bit pictures at / 2 picks the byte while x picks the nibble, and the two agree
            // when the width is even.
            const std::size_t at = std::size_t(y) * image.m_Width + std::size_t(x);
            int index = four ? image.m_pTexels[at / 2] : image.m_pTexels[at];
            if (four) index = x & 1 ? index & 15 : index >> 4;  // as the BMP stores them
            // The CLUT lies in CSM1 order: entries 8-15 and 16-23 of every 32 exchanged.
            const int k = index & 31;
            // Undoes the exchange to find the colour: index 10 reads entry 18, 18 reads 10, and 40
            // (k = 8 in the second block of 32) reads 48. A 4-bit index stays below 16 and is used
            // directly.
            const int entry = four ? index : (index & ~31) | (k >= 8 && k < 16 ? k + 8 : k >= 16 && k < 24 ? k - 8 : k);
            for (int c = 0; c < 3; ++c) rgba[at * 4 + std::size_t(c)] = image.m_pClut[entry * 4 + c];
            // The CLUT's own alpha is left out, so the PNG is opaque whatever the table holds.
            rgba[at * 4 + 3] = 255;
        }
    return kvoWritePngRgba(path, rgba.data(), image.m_Width, image.m_Height);
}

bool WriteRgb(const std::string& path, const std::vector<std::uint8_t>& rgb, int w, int h) {
    // Filling with 255 up front supplies the alpha, since the loop writes only the three colour
    // bytes.
    std::vector<std::uint8_t> rgba(std::size_t(w) * std::size_t(h) * 4, 255);
    for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i)
        for (int c = 0; c < 3; ++c) rgba[i * 4 + std::size_t(c)] = rgb[i * 3 + std::size_t(c)];
    return kvoWritePngRgba(path, rgba.data(), w, h);
}

// Peak signal-to-noise ratio in decibels over all colour bytes; a must not be empty and b must be
// at least as long. If every byte is off by 8, the mean square error is 64 and the result about
// 30.1, just above the limit BmpCheck applies.
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = sum / double(a.size());
    // Identical pictures would divide by zero, so they get a fixed 99.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The pixels through a palette.
std::vector<std::uint8_t> Expand(const std::vector<std::uint8_t>& indices, const std::uint8_t (*palette)[4]) {
    std::vector<std::uint8_t> rgb(indices.size() * 3);
    for (std::size_t i = 0; i < indices.size(); ++i)
        for (int c = 0; c < 3; ++c) rgb[i * 3 + std::size_t(c)] = palette[indices[i]][c];
    return rgb;
}

}  // namespace

int BmpCheck(const std::string& dir, const std::string& disc) {
    std::filesystem::create_directories(dir);
    GetHostConfig().discDir = disc;
    IopPackModuleRegister();
    IopStreamModuleRegister();
    // The pack is opened only if the file system came up, as || stops at the first failure.
    if (InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                           nullptr) != 0 ||
        OpenPackFile("\\KOBROOT\\pack_ee.pak") != 0) {
        std::printf("error: no demo disc at %s\n", disc.c_str());
        return 1;
    }
    // Must come before the two instance pointers are dereferenced below.
    CreateResourceRegistries();
    BmpResourceType& bitmaps = *BmpResourceType::m_pInstance;
    ActResourceType& palettes = *ActResourceType::m_pInstance;
    int failures = 0;

    // The resource list, element by element as a mesh description hands them over.
    XmlFile list("resources/testcard_bitmaps.xml");
    int elements = 0;
    // A list without a root node leaves the count at 0, which fails the check for 2 below.
    if (const XmlNode* root = list.RootNode())
        for (const XmlNode* e = root->FirstChild(); e != nullptr; e = e->NextSibling())
            elements += ReadImageResourceElement(e, "resources/");
    std::printf("resource list: %d elements, %d bitmaps, %d palettes\n", elements, bitmaps.Count(), palettes.Count());
    if (elements != 2) ++failures;

    auto bmp = [&](const char* name) { return bitmaps.FindBmp((std::string("resources/testcard/bmp/") + name).c_str()); };
    auto act = [&](const char* name) { return palettes.FindAct((std::string("resources/testcard/bmp/") + name).c_str()); };
    struct Copy {
        const char* label;
        const char* rle;
        const char* plain;
        const char* table;
    };
    static const Copy kCopies[] = {{"rle8", "layer_rle8.bmp", "layer.bmp", "layer.act"},
                                   {"rle4", "layer_rle4.bmp", "layer.bmp", "layer4.act"},
                                   {"sleeve", "sleeve_rle4.bmp", "sleeve.bmp", "sleeve.act"}};
    for (const Copy& c : kCopies) {
        BmpImage* rle = bmp(c.rle);
        BmpImage* plain = bmp(c.plain);
        const ActColourTable* table = act(c.table);
        // The plain twin's file data is needed too, as SamePixels reads its pixels directly. A
        // missing entry counts as one failure and the other copies are still tried.
        if (rle == nullptr || plain == nullptr || plain->m_pFileData == nullptr || table == nullptr) {
            std::printf("error: %s, %s or %s is not registered\n", c.rle, c.plain, c.table);
            ++failures;
            continue;
        }
        BmpImage* decoded = bitmaps.LoadBmp(rle);
        const bool same = decoded != nullptr && SamePixels(*decoded, *plain);
        std::printf("rle %s %s (%d x %d, %u colours in the table)\n", c.label, same ? "same" : "DIFFERS",
                    plain->m_Width, plain->m_Height, table->m_ColourCount);
        if (!same) ++failures;
        if (decoded != nullptr) {
            // Dropping four characters removes ".bmp": layer_rle8.bmp is written as
            // layer_rle8.png.
            const std::string png = dir + "/" + std::string(c.rle).substr(0, std::string(c.rle).size() - 4) + ".png";
            if (!WriteLayer(png, *decoded, *table)) {
                std::printf("error: %s not written\n", png.c_str());
                ++failures;
            }
            // The decoded copy is given up only after its last use; the listed bitmaps stay
            // registered for later lookups.
            bitmaps.Unregister(decoded);
        }
    }
    // LoadBmp is expected to return a new picture only for compressed input and null for a plain
    // one.
    if (bitmaps.LoadBmp(bmp("layer.bmp")) != nullptr) {
        std::printf("error: a plain BMP gave a decoded copy\n");
        ++failures;
    }

    // The kit picture through both quantizers.
    BitMap kit(true);
    // Other formats stop the run here because the copy below takes three bytes per pixel.
    if (!kit.InitPim("resources/testcard/kit_ct24.pim") || kit.m_PixelFormat != KVO_GS_PSMCT24) {
        std::printf("error: resources/testcard/kit_ct24.pim did not load as 24-bit\n");
        return 1;
    }
    const int w = kit.m_Width, h = kit.m_Height, pixels = w * h;
    std::vector<std::uint8_t> source(kit.m_pTexels, kit.m_pTexels + std::size_t(pixels) * 3);
    failures += !WriteRgb(dir + "/kit_source.png", source, w, h);

    // The badge (a quarter of the picture at an eighth in) trains again.
    NeuQuantRegion badge;
    // Width plus skip equals the picture's width, so each step lands on the same column one row
    // down. For 128 x 128 the region starts at pixel 16 * 128 + 16 = 2064, is 32 wide and 32 rows
    // high, and skips 96.
    badge.firstPixel = (h / 8) * w + w / 8;
    badge.width = w / 4;
    badge.skip = w - w / 4;
    badge.rows = h / 4;
    std::uint8_t palette[256][4] = {};
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(pixels));
    NeuQuantizer neuquant(256, 8);
    // Training comes first; the palette and the indices must both be taken from the same trained
    // state, since Expand looks one up in the other.
    neuquant.Quantize(source.data(), pixels, 5, &badge);
    neuquant.GetPalette(palette);
    neuquant.MapPixels(source.data(), indices.data(), pixels);
    const std::vector<std::uint8_t> neu = Expand(indices, palette);
    failures += !WriteRgb(dir + "/kit_neuquant.png", neu, w, h);
    const double psnrNeu = Psnr(source, neu);

    std::uint8_t octreePalette[256][4] = {};
    double psnrOct = 0;
    {
        CFastQuantizer octree(256, 8);
        octree.ProcessImage(source.data(), w, h);
        octree.GetColorTable(octreePalette);
        // Overwrites the first quantizer's indices, which is harmless because neu already holds
        // their expanded colours.
        octree.ReduceColours(source.data(), pixels, indices.data(), octree.GetColorCount());
        const std::vector<std::uint8_t> oct = Expand(indices, octreePalette);
        failures += !WriteRgb(dir + "/kit_octree.png", oct, w, h);
        psnrOct = Psnr(source, oct);
        std::printf("octree colours %d\n", octree.GetColorCount());
    }
    ColourCluster clusters;
    for (int i = 0; i < pixels; ++i) AddColourToClusters(&clusters, &source[std::size_t(i) * 3]);
    const int clusterCount = ClusterCount(&clusters);
    std::printf("psnr neuquant %.1f\npsnr octree %.1f\nclusters %d\n", psnrNeu, psnrOct, clusterCount);
    // The list is circular and clusters is its head, not a colour: the walk ends on returning to
    // it. The nodes are freed only after printing.
    for (const ColourCluster* c = clusters.next; c != &clusters; c = c->next)
        std::printf("  cluster (%3d, %3d, %3d) %u pixels\n", c->r, c->g, c->b, c->count);
    FreeClusters(&clusters);
    // Both quantizers must reach 30 dB and the clustering must give 2 to 16 groups; missing
    // several of these limits still adds a single failure.
    if (psnrNeu < 30 || psnrOct < 30 || clusterCount < 2 || clusterCount > 16) ++failures;
    std::printf("wrote %s/kit_source.png, kit_neuquant.png, kit_octree.png and the layers\n", dir.c_str());
    std::printf("%s\n", failures ? "bmp FAILED" : "bmp done");
    return failures ? 1 : 0;
}
