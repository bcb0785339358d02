/*
 * Checks the rasteriser's fast walk against its reference walk and builds GIF data for a
 * match-like view. kvoGsDifferential turns a seed into random memory and a list of register
 * writes, replays the list through the shared Gs once per walk from the same start, and compares
 * the whole of local memory. kvoGsMakeMatchView never touches the Gs: it returns a setup and a
 * frame byte stream, and the frame relies on textures and registers that setup loads. Both take
 * their randomness from one Random, so adding, removing or moving a draw changes everything
 * generated after it.
 */
#include "platform/gs/GsCheck.h"

#include "platform/gs/Gs.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// splitmix64: a small seeded generator of our own for test scenes.
struct Random {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included, and hi must not be below lo: hi = lo - 1 would make the divisor 0.
    // Range(-64, 64) takes Next() % 129 and shifts it down by 64.
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
    bool Chance(int percent) { return Range(0, 99) < percent; }
    // The top 24 bits fit a float's significand exactly, so the result is at least 0 and never
    // rounds up to 1.
    float Unit() { return static_cast<float>(Next() >> 40) / static_cast<float>(1 << 24); }
};

// The bit pattern comes back in 64 bits so that callers can shift it into the upper half of a
// register value.
std::uint64_t FloatBits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

struct Write {
    int reg;
    std::uint64_t value;
};

// Entry 0 has to stay the 32-bit format, because common scenes pick it by index.
constexpr int kFramePsms[] = {KVO_GS_PSMCT32, KVO_GS_PSMCT24, KVO_GS_PSMCT16, KVO_GS_PSMCT16S};
constexpr int kZPsms[] = {KVO_GS_PSMZ32, KVO_GS_PSMZ24, KVO_GS_PSMZ16, KVO_GS_PSMZ16S};

// One scene: a drawing environment and a run of primitives. Frame and Z
// live in the first 2 MiB, textures and CLUTs in the upper 2 MiB, so that
// no primitive samples what it draws. Common: the states a match draws
// most (a 32-bit frame without the destination alpha test, triangles, one mip
// level or a fixed LOD, repeat or clamp; an alpha test and a frame mask
// that keeps alpha now and then).
std::vector<Write> MakeScene(Random& r, bool common) {
    // Every "_1 + ctxt" below relies on the second context's register having the next address. The
    // same ctxt goes into bit 9 of PRIM, so the primitives use the registers set here.
    std::vector<Write> w;
    auto put = [&](int reg, std::uint64_t v) { w.push_back({reg, v}); };
    const int ctxt = r.Range(0, 1);
    const std::uint64_t fbw = static_cast<std::uint64_t>(r.Range(1, 4));
    // The frame base counts 8 KiB pages and the width counts 64 pixels. The largest frame, 256 x
    // 128 at 32 bits, takes 16 pages, so from base 8 it ends before page 24, well below the lowest
    // Z base of 96. The upper half is the write mask, where a set bit keeps the old frame bit.
    put(KVO_GS_FRAME_1 + ctxt, static_cast<std::uint64_t>(r.Range(0, 8)) | (fbw << 16) |
                                   (static_cast<std::uint64_t>(kFramePsms[common ? 0 : r.Range(0, 3)]) << 24) |
                                   (common   ? (r.Chance(30) ? 0xFF000000ull << 32 : 0)
                                    : r.Chance(20) ? (r.Next() & 0xFF0F00FFull) << 32
                                                   : 0));
    // The register holds only the low four bits of the Z format. Bit 32 turns Z writes off while
    // the Z test goes on.
    put(KVO_GS_ZBUF_1 + ctxt, static_cast<std::uint64_t>(r.Range(96, 120)) |
                                  (static_cast<std::uint64_t>(kZPsms[r.Range(0, 3)] & 0xF) << 24) |
                                  (r.Chance(25) ? 1ull << 32 : 0));
    // From bit 0 up: alpha test enable, its comparison, reference and fail action, then
    // destination alpha enable and value, then Z test enable and comparison. The Z test stays
    // enabled, and its "never" comparison is kept to about one scene in ten so that most scenes
    // can draw.
    const std::uint64_t test = (r.Chance(30) ? 1 : 0) | (static_cast<std::uint64_t>(common && r.Chance(50) ? 1 : r.Range(0, 7)) << 1) |
                               (static_cast<std::uint64_t>(r.Range(0, 255)) << 4) |
                               (static_cast<std::uint64_t>(r.Range(0, 3)) << 12) | (!common && r.Chance(15) ? 1ull << 14 : 0) |
                               (r.Chance(50) ? 1ull << 15 : 0) | (1ull << 16) |
                               (static_cast<std::uint64_t>(r.Chance(10) ? 0 : r.Range(1, 3)) << 17);
    put(KVO_GS_TEST_1 + ctxt, test);
    put(KVO_GS_ALPHA_1 + ctxt, (r.Next() & 0xFF) | (static_cast<std::uint64_t>(r.Range(0, 255)) << 32));
    put(KVO_GS_COLCLAMP, r.Chance(80) ? 1 : 0);
    put(KVO_GS_FBA_1 + ctxt, r.Chance(20) ? 1 : 0);
    put(KVO_GS_FOGCOL, r.Next() & 0xFFFFFF);
    // Offsets are 12.4 fixed point, hence the factor 16. Starting at 1800 or more leaves room for
    // vertices left of and above the frame without a coordinate going negative.
    const int ox = r.Range(1800, 2048), oy = r.Range(1800, 2048);
    put(KVO_GS_XYOFFSET_1 + ctxt, static_cast<std::uint64_t>(ox * 16) | (static_cast<std::uint64_t>(oy * 16) << 32));
    const int width = static_cast<int>(fbw) * 64;
    // The ranges cannot cross, so the scissor is never empty: at width 64, sx0 is 0 to 16 and sx1
    // is 32 to 63. The last line, 127, is also what bounds the memory a frame or Z buffer can
    // reach.
    const int sx0 = r.Range(0, width / 4), sx1 = r.Range(width / 2, width - 1);
    const int sy0 = r.Range(0, 16), sy1 = r.Range(48, 127);
    put(KVO_GS_SCISSOR_1 + ctxt, static_cast<std::uint64_t>(sx0) | (static_cast<std::uint64_t>(sx1) << 16) |
                                     (static_cast<std::uint64_t>(sy0) << 32) | (static_cast<std::uint64_t>(sy1) << 48));
    put(KVO_GS_TEXA, (r.Next() & 0xFF) | (r.Chance(50) ? 1ull << 15 : 0) | ((r.Next() & 0xFF) << 32));
    put(KVO_GS_PRMODECONT, 1);

    const int primitives = r.Range(4, 12);
    for (int p = 0; p < primitives; ++p) {
        // A texture in the upper 2 MiB: any format, up to 128 x 128.
        const int psm = kGsAllPsms[r.Range(0, 12)];
        const std::uint64_t tw = static_cast<std::uint64_t>(r.Range(0, 7)), th = static_cast<std::uint64_t>(r.Range(0, 7));
        // Bases count 256-byte blocks, so 8192 is 2 MiB. The highest texture base is 13312, and
        // 128 x 128 texels at 32 bits take 256 blocks, ending at 13568, below the first CLUT at
        // 13792.
        const std::uint64_t tbp = 8192 + static_cast<std::uint64_t>(r.Range(0, 160)) * 32;
        const std::uint64_t cpsm = r.Chance(50) ? 0 : 2;
        const std::uint64_t cbp = 8192 + 5600 + static_cast<std::uint64_t>(r.Range(0, 40)) * 4;
        // The 1 in bit 61 makes each TEX0 write load the CLUT buffer, so a new CLUT base takes
        // effect for the primitive that follows.
        put(KVO_GS_TEX0_1 + ctxt, tbp | (2ull << 14) | (static_cast<std::uint64_t>(psm) << 20) | (tw << 26) |
                                      (th << 30) | (r.Chance(60) ? 1ull << 34 : 0) |
                                      (static_cast<std::uint64_t>(r.Range(0, 3)) << 35) | (cbp << 37) | (cpsm << 51) |
                                      (1ull << 61));
        // K is a signed 12-bit number with four fraction bits, so this spans -4.0 to 4.0. The mask
        // keeps the sign bits of a negative value out of the rest of the register: -1 becomes
        // 0xFFF.
        const std::uint64_t k = static_cast<std::uint64_t>(r.Range(-64, 64)) & 0xFFF;
        const bool fixedLod = common && r.Chance(50);
        // A common scene has either a fixed LOD with up to three further mip levels, or a computed
        // LOD with the maximum level held at 0.
        put(KVO_GS_TEX1_1 + ctxt, (fixedLod ? 1 : 0) | (static_cast<std::uint64_t>(common && !fixedLod ? 0 : r.Range(0, 3)) << 2) |
                                      (r.Chance(50) ? 1ull << 5 : 0) |
                                      (static_cast<std::uint64_t>(r.Range(0, 5)) << 6) |
                                      (static_cast<std::uint64_t>(r.Range(0, 3)) << 19) | (k << 32));
        std::uint64_t mip = 0;
        // Each level takes 20 bits, a 14-bit base and a 6-bit width. Three levels are enough
        // because the maximum level set above never exceeds 3.
        for (int l = 0; l < 3; ++l)
            mip |= ((8192 + static_cast<std::uint64_t>(r.Range(0, 160)) * 32) | (2ull << 14)) << (20 * l);
        put(KVO_GS_MIPTBP1_1 + ctxt, mip);
        // Modes 2 and 3 are the region modes, the ones that use the four bounds written below.
        const int wrap = common ? 1 : 3;
        put(KVO_GS_CLAMP_1 + ctxt, static_cast<std::uint64_t>(r.Range(0, wrap)) | (static_cast<std::uint64_t>(r.Range(0, wrap)) << 2) |
                                       (static_cast<std::uint64_t>(r.Range(0, 15)) << 4) |
                                       (static_cast<std::uint64_t>(r.Range(0, 70)) << 14) |
                                       (static_cast<std::uint64_t>(r.Range(0, 15)) << 24) |
                                       (static_cast<std::uint64_t>(r.Range(0, 70)) << 34));
        // The common states draw sprites too (the screen passes draw them).
        const int type = common ? (r.Chance(25) ? 6 : r.Range(3, 5)) : r.Range(0, 6);
        const std::uint64_t prim = static_cast<std::uint64_t>(type) | (r.Chance(60) ? 1u << 3 : 0) |
                                   (r.Chance(60) ? 1u << 4 : 0) | (r.Chance(30) ? 1u << 5 : 0) |
                                   (r.Chance(40) ? 1u << 6 : 0) | (r.Chance(50) ? 1u << 8 : 0) |
                                   (static_cast<std::uint64_t>(ctxt) << 9);
        put(KVO_GS_PRIM, prim);
        // A triangle list may get a count that is no multiple of 3, so a run can end with an
        // unfinished triangle.
        const int vertices = type >= 2 && type <= 5 ? r.Range(3, 9) : type == 0 ? 1 : type == 3 ? 3 : 2;
        for (int v = 0; v < vertices; ++v) {
            // Q stays at 0.25 or more, so dividing by it is always defined. S and T are multiplied
            // by it beforehand, which leaves coordinates from -1 to 2 after the division and puts
            // the wrap modes to use.
            const float q = 0.25f + 2.0f * r.Unit();
            put(KVO_GS_RGBAQ, (r.Next() & 0xFFFFFFFFull) | (FloatBits(q) << 32));
            put(KVO_GS_ST, FloatBits((r.Unit() * 3 - 1) * q) | (FloatBits((r.Unit() * 3 - 1) * q) << 32));
            put(KVO_GS_UV, static_cast<std::uint64_t>(r.Range(0, 0x3FFF)) | (static_cast<std::uint64_t>(r.Range(0, 0x3FFF)) << 16));
            // Vertices may lie up to 12.5 pixels outside the frame area, so clipping at the
            // scissor gets exercised. The largest x, 2048 * 16 + 256 * 16 + 200 = 37064, still
            // fits the 16-bit field.
            const int x = ox * 16 + r.Range(-200, width * 16 + 200), y = oy * 16 + r.Range(-200, 128 * 16 + 200);
            const std::uint64_t xy = static_cast<std::uint64_t>(x & 0xFFFF) | (static_cast<std::uint64_t>(y & 0xFFFF) << 16);
            // About one vertex in ten goes to XYZ3 or XYZF3, which queue the vertex without
            // drawing.
            const bool kick = !r.Chance(10);
            // The XYZ form carries 32 bits of Z; the XYZF form carries 24 and puts fog in the top
            // byte.
            if (r.Chance(50))
                put(kick ? KVO_GS_XYZ2 : KVO_GS_XYZ3, xy | ((r.Next() & 0xFFFFFFFFull) << 32));
            else
                put(kick ? KVO_GS_XYZF2 : KVO_GS_XYZF3, xy | ((r.Next() & 0xFFFFFFull) << 32) | (r.Next() << 56));
        }
    }
    return w;
}

// The bytes of GS memory that differ between a and b, eight at a time
// where they are alike.
std::uint64_t BytesChanged(const std::uint8_t* a, const std::uint8_t* b) {
    // Steps of 8 need KVO_GS_MEMORY_BYTES to be a multiple of 8, or the last read would run past
    // the buffers.
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < KVO_GS_MEMORY_BYTES; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x == y) continue;
        for (int k = 0; k < 8; ++k) n += a[i + k] != b[i + k];
    }
    return n;
}

}  // namespace

// Returns how many scenes matched before the first mismatch, so a result equal to scenes means all
// did. Both pointers may be null. changed is added to, not set, so the caller must initialise it;
// difference is emptied on success. The contents of the Gs are overwritten, and only the
// reference-walk setting is put back.
int kvoGsDifferential(std::uint64_t seed, int scenes, std::string* difference, std::uint64_t* changed, bool common) {
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    Gs& gs = Gs::Instance();
    const bool wasReference = gs.ReferenceRaster();
    std::unique_ptr<std::uint8_t[]> before(new std::uint8_t[KVO_GS_MEMORY_BYTES]);
    std::unique_ptr<std::uint8_t[]> reference(new std::uint8_t[KVO_GS_MEMORY_BYTES]);
    Random r{seed};
    int identical = 0;
    for (int scene = 0; scene < scenes; ++scene) {
        gs.Reset(true);
        std::uint8_t* mem = gs.Memory().Data();
        // Noise gives the Z test, destination alpha and texture reads varied data to work on. It
        // comes from the same generator as the scenes, so a later scene can only be repeated by
        // running the ones before it.
        for (std::size_t i = 0; i < KVO_GS_MEMORY_BYTES; i += 8) {
            const std::uint64_t v = r.Next();
            std::memcpy(mem + i, &v, 8);
        }
        std::memcpy(before.get(), mem, KVO_GS_MEMORY_BYTES);
        const std::vector<Write> writes = MakeScene(r, common);
        for (int pass = 0; pass < 2; ++pass) {
            // The first pass has changed both registers and memory, so each pass resets the
            // registers and restores the saved noise. Without that the second pass would differ
            // for reasons unrelated to the walk.
            gs.Reset(false);
            std::memcpy(mem, before.get(), KVO_GS_MEMORY_BYTES);
            gs.SetReferenceRaster(pass == 0);
            for (const Write& w : writes) gs.WriteRegister(w.reg, w.value);
            // The reference result is saved here; after the loop, mem holds the fast walk's
            // result.
            if (pass == 0) std::memcpy(reference.get(), mem, KVO_GS_MEMORY_BYTES);
        }
        if (std::memcmp(mem, reference.get(), KVO_GS_MEMORY_BYTES) != 0) {
            // The search needs no bound, because memcmp has just found a differing byte.
            std::size_t i = 0;
            while (mem[i] == reference[i]) ++i;
            if (difference) {
                char text[160];
                std::snprintf(text, sizeof text, "scene %d (seed %llu): byte 0x%06zx is %02x, the reference wrote %02x",
                              scene, static_cast<unsigned long long>(seed), i, mem[i], reference[i]);
                *difference = text;
            }
            gs.SetReferenceRaster(wasReference);
            return identical;
        }
        // Two passes that draw nothing also match, so this count lets the caller see that the
        // scenes did write something.
        if (changed) *changed += BytesChanged(before.get(), mem);
        ++identical;
    }
    gs.SetReferenceRaster(wasReference);
    if (difference) difference->clear();
    return identical;
}

// ------------------------------------------------------------ match view
namespace {

struct Stream {
    std::vector<std::uint8_t> bytes;
    // Appends one quadword, low half first, as the GIF reads it on a little-endian host.
    void Q(std::uint64_t lo, std::uint64_t hi) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 16);
        std::memcpy(bytes.data() + at, &lo, 8);
        std::memcpy(bytes.data() + at + 8, &hi, 8);
    }
    // nloop must stay below 32768, since bit 15 is the end-of-packet flag. Format 0 is PACKED and
    // 2 is IMAGE. A register count of 16 is stored as 0, and prim only counts when pre is set.
    void Tag(std::uint32_t nloop, bool eop, int flg, int nreg, std::uint64_t regs, bool pre = false, std::uint64_t prim = 0) {
        Q(nloop | (eop ? 1ull << 15 : 0) | (pre ? 1ull << 46 : 0) | (prim << 47) | (static_cast<std::uint64_t>(flg) << 58) |
              (static_cast<std::uint64_t>(nreg & 15) << 60),
          regs);
    }
    // Valid only as data of a PACKED tag whose descriptor is 0xE; the register address sits in the
    // upper half.
    void AD(int reg, std::uint64_t v) { Q(v, static_cast<std::uint64_t>(reg)); }
};

// Page numbers times 32 blocks. The T8 texture fills pages 256 to 263, the CLUT starts at 264 and
// the CT32 texture at 266, all above the frame and Z buffer.
constexpr std::uint64_t kT8Block = 256 * 32, kClutBlock = 264 * 32, kCt32Block = 266 * 32;

// TRXDIR goes last because writing it starts the transfer with the other three registers. The data
// size must be a multiple of 16 and match w, h and psm. Neither tag ends the packet, so the caller
// has to.
void Upload(Stream& s, std::uint64_t block, std::uint64_t bw, int psm, int w, int h, const std::vector<std::uint8_t>& data) {
    s.Tag(4, false, 0, 1, 0xE);
    s.AD(KVO_GS_BITBLTBUF, (block << 32) | (bw << 48) | (static_cast<std::uint64_t>(psm) << 56));
    s.AD(KVO_GS_TRXPOS, 0);
    s.AD(KVO_GS_TRXREG, static_cast<std::uint64_t>(w) | (static_cast<std::uint64_t>(h) << 32));
    s.AD(KVO_GS_TRXDIR, 0);
    const std::uint32_t qwc = static_cast<std::uint32_t>(data.size() / 16);
    s.Tag(qwc, false, 2, 0, 0);
    s.bytes.insert(s.bytes.end(), data.begin(), data.end());
}

}  // namespace

GsMatchView kvoGsMakeMatchView(std::uint64_t seed) {
    Random r{seed};
    GsMatchView view;
    Stream setup;
    // A 256 x 256 T8 pitch-like texture, its CLUT, and a 64 x 64 CT32.
    std::vector<std::uint8_t> t8(256 * 256), clut(256 * 4), ct32(64 * 64 * 4);
    // The 16-texel checkerboard chooses the lower or upper half of the CLUT and x ^ y varies the
    // index within it: (16, 0) gives 128 + 16 = 144.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) t8[static_cast<std::size_t>(y * 256 + x)] = static_cast<std::uint8_t>(((x / 16 + y / 16) & 1) * 128 + ((x ^ y) & 127));
    // Alpha 0x80 counts as 1.0 in blending. Green rises with the index, so the upper half of the
    // CLUT is the greener one.
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = 0x80000000u | static_cast<std::uint32_t>((i / 2) << 8) | static_cast<std::uint32_t>(r.Range(0, 80)) |
                                (static_cast<std::uint32_t>(r.Range(0, 80)) << 16);
        std::memcpy(clut.data() + i * 4, &c, 4);
    }
    for (std::size_t i = 0; i < ct32.size(); i += 4) {
        const std::uint32_t c = static_cast<std::uint32_t>(r.Next()) | 0x80000000u;
        std::memcpy(ct32.data() + i, &c, 4);
    }
    Upload(setup, kT8Block, 4, KVO_GS_PSMT8, 256, 256, t8);
    Upload(setup, kClutBlock, 1, KVO_GS_PSMCT32, 16, 16, clut);
    Upload(setup, kCt32Block, 1, KVO_GS_PSMCT32, 64, 64, ct32);
    // The loop count must equal the number of AD writes that follow, here nine; this tag also ends
    // the setup packet.
    setup.Tag(9, true, 0, 1, 0xE);
    // Width 8 means 512 pixels. 512 x 448 at 32 bits takes 112 pages, so the frame ends before the
    // Z buffer at page 128, which itself ends at page 240.
    setup.AD(KVO_GS_FRAME_1, 0 | (8ull << 16));
    setup.AD(KVO_GS_ZBUF_1, 128);
    setup.AD(KVO_GS_XYOFFSET_1, (1792ull * 16) | ((1824ull * 16) << 32));
    setup.AD(KVO_GS_SCISSOR_1, 511ull << 16 | (447ull << 48));
    setup.AD(KVO_GS_TEX1_1, (1ull << 5) | (1ull << 6));
    setup.AD(KVO_GS_CLAMP_1, 0);
    setup.AD(KVO_GS_FOGCOL, 0x808080);
    setup.AD(KVO_GS_ALPHA_1, 0x44);  // (Cs - Cd) * As + Cd
    setup.AD(KVO_GS_COLCLAMP, 1);
    view.setup = std::move(setup.bytes);

    Stream f;
    // The layer's clear: Z always, writing Z 0.
    f.Tag(2, false, 0, 1, 0xE);
    f.AD(KVO_GS_TEST_1, 0x30000);
    f.AD(KVO_GS_PRIM, 6);
    // Descriptors are read from the lowest digit: RGBAQ, then XYZ2 twice, which are the two
    // corners of a sprite over the whole 512 x 448 frame.
    f.Tag(1, false, 0, 3, 0x551);
    f.Q(0x20 | (0x40ull << 32), 0x30 | (0x80ull << 32));
    f.Q(1792ull * 16 | ((1824ull * 16) << 32), 0);
    f.Q(2304ull * 16 | ((2272ull * 16) << 32), 0);
    f.Tag(1, false, 0, 1, 0xE);
    // Larger Z is nearer. After the clear to 0 every first draw passes, and equal Z passes as
    // well, which the blended strips depend on.
    f.AD(KVO_GS_TEST_1, (1ull << 16) | (2ull << 17));  // GEQUAL
    const std::uint64_t tex0T8 = kT8Block | (4ull << 14) | (static_cast<std::uint64_t>(KVO_GS_PSMT8) << 20) | (8ull << 26) |
                                 (8ull << 30) | (1ull << 34) | (kClutBlock << 37) | (1ull << 61);
    const std::uint64_t tex0Ct32 = kCt32Block | (1ull << 14) | (6ull << 26) | (6ull << 30) | (1ull << 34);
    // Strips of 50 triangles: 25 quads of about 6.5 x 6 pixels in a row.
    struct StripGeom {
        int x, y, z;
        bool t8;
    };
    std::vector<StripGeom> strips;
    // 25 quads of 6.5 pixels are 162.5 wide and 6 high, so the margins of 170 and 8 keep a strip
    // inside the right and bottom edges. The places are stored because the blended pass draws some
    // of them again.
    for (int i = 0; i < 480; ++i)
        strips.push_back({r.Range(0, 512 - 170), r.Range(0, 448 - 8), r.Range(1000, 1 << 23), r.Chance(75)});
    auto strip = [&](const StripGeom& g, bool blended) {
        f.Tag(1, false, 0, 1, 0xE);
        f.AD(KVO_GS_TEX0_1, g.t8 ? tex0T8 : tex0Ct32);
        const std::uint64_t prim = 4 | (1u << 3) | (1u << 4) | (1u << 5) | (blended ? 1u << 6 : 0);
        // 52 vertices make 50 strip triangles. ST must come before RGBAQ, since the Q sent with ST
        // is the one the RGBAQ write takes up.
        f.Tag(52, false, 0, 3, 0x412, true, prim);  // ST, RGBAQ, XYZF2
        for (int v = 0; v < 52; ++v) {
            const int col = v / 2, row = v & 1;
            const float q = 0.8f + 0.4f * r.Unit();
            const float s = (static_cast<float>(col) / 26.0f) * q, t = static_cast<float>(row) * 0.05f * q;
            f.Q(FloatBits(s) | (FloatBits(t) << 32), FloatBits(q));
            const std::uint64_t a = blended ? 0x40 : 0x80;
            f.Q(static_cast<std::uint64_t>(r.Range(64, 128)) | (static_cast<std::uint64_t>(r.Range(64, 128)) << 32),
                static_cast<std::uint64_t>(r.Range(64, 128)) | (a << 32));
            // 104 and 96 are 6.5 and 6 pixels in 12.4, with up to a quarter pixel of jitter.
            const std::uint64_t x = static_cast<std::uint64_t>((1792 + g.x) * 16 + col * 104 + r.Range(-4, 4));
            const std::uint64_t y = static_cast<std::uint64_t>((1824 + g.y) * 16 + row * 96 + r.Range(-4, 4));
            const std::uint64_t fog = static_cast<std::uint64_t>(r.Range(128, 255));
            // In this packed layout Z starts at bit 4 of the upper half and fog at bit 36. Bit 47
            // suppresses drawing for the first two vertices, which only fill the queue, so exactly
            // 50 triangles are kicked.
            f.Q(x | (y << 32), (static_cast<std::uint64_t>(g.z) << 4) | (fog << 36) | (v < 2 ? 1ull << 47 : 0));
        }
        view.triangles += 50;
    };
    for (const StripGeom& g : strips) strip(g, false);
    // Repeats strips 0, 4, 8 up to 476 with blending, after all the opaque ones. Each has its old
    // Z, so it passes on its own pixels and fails where a nearer strip covers it.
    for (int i = 0; i < 120; ++i) strip(strips[static_cast<std::size_t>(i) * 4], true);
    // An empty tag that carries the end-of-packet flag, which all the frame's earlier tags leave
    // clear.
    f.Tag(0, true, 0, 1, 0xE);
    view.frame = std::move(f.bytes);
    return view;
}
