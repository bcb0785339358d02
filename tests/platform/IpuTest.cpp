// The image unit: IDEC of the picture stream (back from the encoder at a
// good PSNR in both output formats), its registers and DMA channels (the
// completion handlers run in place, dry input ends a command with the error
// bit), hostile streams, and PACK to the nearest colour.
#include "platform/dma/Dma.h"
#include "platform/ipu/Ipu.h"
#include "platform/kernel/Kernel.h"
#include "tools/mkipu/IpuEncoder.h"

#include "GsTestArena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Both are multiples of 16, which the macroblock arithmetic below relies on: 4 by 3, or 12
// macroblocks.
constexpr int kW = 64, kH = 48;

// Smooth ramps with a sine ripple in green and a diagonal sawtooth in blue. With seed 0 red stays
// within 40 to 189, green within 40 to 199 and blue within 137 to 200, so no channel wraps in its
// byte.
std::vector<std::uint8_t> TestPicture(int w, int h, int seed = 0) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[static_cast<std::size_t>((y * w + x) * 3)];
            p[0] = static_cast<std::uint8_t>(40 + (x * 150) / w + seed);
            p[1] = static_cast<std::uint8_t>(60 + (y * 120) / h + 20 * std::sin((x + y) / 6.0));
            p[2] = static_cast<std::uint8_t>(200 - (x + y) % 64);
        }
    return rgb;
}

// PSNR of decoded macroblocks (RGB32 or RGB16) against the source picture.
double Psnr(const std::vector<std::uint8_t>& rgb, const std::uint8_t* mbs, bool rgb16, int w, int h) {
    double err = 0;
    const int cols = w / 16;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The decoder's output runs macroblock by macroblock, each 256 pixels in rows of 16.
            // For a picture 64 wide, pixel (20, 18) is in macroblock 1 * 4 + 1 = 5 at index 2 * 16
            // + 4 = 36.
            const int mb = (y / 16) * cols + x / 16, i = (y % 16) * 16 + x % 16;
            int got[3];
            if (rgb16) {
                const int p = mbs[(mb * 256 + i) * 2] | mbs[(mb * 256 + i) * 2 + 1] << 8;
                // Widens five bits to eight at the middle of each step, so 0 becomes 4 and 31
                // becomes 252. Taking the lower edge would add a bias to the error.
                for (int c = 0; c < 3; ++c) got[c] = ((p >> (5 * c)) & 31) * 8 + 4;
            } else {
                for (int c = 0; c < 3; ++c) got[c] = mbs[(mb * 256 + i) * 4 + c];
            }
            for (int c = 0; c < 3; ++c) {
                const double d = got[c] - rgb[static_cast<std::size_t>((y * w + x) * 3 + c)];
                err += d * d;
            }
        }
    err /= w * h * 3;
    // The floor on the error avoids a division by zero: identical pictures give about 138 dB.
    return 10 * std::log10(255.0 * 255.0 / std::max(err, 1e-9));
}

std::vector<std::uint8_t> OnePicture(const std::vector<std::uint8_t>& rgb, const ipuenc::Options& o, int w = kW,
                                     int h = kH) {
    ipuenc::BitWriter bw;
    ipuenc::EncodePicture(bw, rgb.data(), w, h, o);
    ipuenc::PutStartCode(bw, DataFormat::Ipm::kStartCodeEnd);
    return bw.Bytes();
}

}  // namespace

TEST(Ipu, PicturesComeBackFromTheEncoder) {
    struct Case {
        const char* name;
        ipuenc::Options options;
    };
    // The options are filled by position, so a change to the order of the fields in Options would
    // silently change what these cases test.
    const Case cases[] = {
        {"plain", {}},
        {"DC precision 2", {2, false, false, false}},
        {"DC precision 3, alternate scan", {3, true, false, false}},
        {"DCT-type bits, non-linear scale", {1, false, true, true}},
    };
    const auto rgb = TestPicture(kW, kH);
    const int mbs = (kW / 16) * (kH / 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stream = OnePicture(rgb, c.options);
        for (bool rgb16 : {false, true}) {
            // Sized for RGB32, 256 pixels of four bytes; RGB16 fills only the first half.
            std::vector<std::uint8_t> out(static_cast<std::size_t>(mbs) * 1024);
            ASSERT_EQ(kvoIpuDecodePicture(stream.data(), stream.size(), rgb16, out.data(), mbs), mbs);
            // 35 dB allows a mean squared error of about 20, or roughly 4.5 levels per channel.
            EXPECT_GE(Psnr(rgb, out.data(), rgb16, kW, kH), 35.0) << (rgb16 ? "RGB16" : "RGB32");
            if (!rgb16) {
                // The fourth byte of an RGB32 pixel is a constant 0x80, while an RGB16 pixel
                // leaves its top bit clear.
                for (int i = 0; i < mbs * 256; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i) * 4 + 3], 0x80);
            } else {
                for (int i = 0; i < mbs * 256; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i) * 2 + 1] & 0x80, 0);
            }
        }
    }
}

TEST(Ipu, HostileStreamsFailWithoutWritingPastTheOutput) {
    const auto rgb = TestPicture(16, 16);
    const auto good = OnePicture(rgb, {}, 16, 16);
    std::vector<std::uint8_t> out(1024 * 2);
    // The whole stream must decode first, so that the failures below come from the cut alone. The
    // cuts stop before the last four bytes, the length of the closing start code.
    EXPECT_EQ(kvoIpuDecodePicture(good.data(), good.size(), false, out.data(), 1), 1);
    // Truncated anywhere: fails.
    for (std::size_t n = 0; n + 4 < good.size(); n += 7)
        EXPECT_EQ(kvoIpuDecodePicture(good.data(), n, false, out.data(), 1), -1) << n;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        // control 0, macroblock bit, then 32 zero bits: an Exp-Golomb code too long
        {"long code", {0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0xFF}},
        // DC 129, then a run code far past the block
        {"run past the block", {0x00, 0xA0, 0x00, 0x00, 0x82, 0x80}},
        // a DC difference far past 255
        {"DC out of range", {0x00, 0x80, 0x00, 0xC9, 0x00}},
        // more macroblocks than the output holds
        {"too many", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = c.bytes;
        // An empty entry stands for a valid picture of two macroblocks, decoded with room for one.
        if (bytes.empty()) {
            bytes = OnePicture(TestPicture(32, 16), {}, 32, 16);
        }
        // One macroblock takes the first 1024 bytes. The 1040 after it keep their 0xEE unless the
        // decoder writes past its limit, and a whole second macroblock would still land inside the
        // vector.
        std::vector<std::uint8_t> guard(2048 + 16, 0xEE);
        EXPECT_EQ(kvoIpuDecodePicture(bytes.data(), bytes.size(), false, guard.data(), 1), -1);
        for (std::size_t i = 1024; i < guard.size(); ++i) ASSERT_EQ(guard[i], 0xEE) << i;
    }
}

namespace {

// Call counts, and at most one follow-up transfer for each direction; a byte count of zero means
// there is nothing more to send.
struct Counts {
    int input = 0, output = 0, ipu = 0;
    std::uint32_t nextInput = 0, nextInputBytes = 0;
    std::uint32_t nextOutput = 0, nextOutputBytes = 0;
};
// The handlers find their counts here. It is set only while an IpuRig lives, so only one rig may
// exist at a time.
Counts* g_counts = nullptr;

int OnInput(int, void*) {
    ++g_counts->input;
    if (g_counts->nextInputBytes) {
        const std::uint32_t n = g_counts->nextInputBytes;
        // Cleared before the send, because handlers can run inside it and would otherwise queue
        // the same block again.
        g_counts->nextInputBytes = 0;
        // Rounds up to whole quadwords, so 33 bytes send 3; the tail is the arena's padding.
        kvoDmaSendNormal(KVO_DMA_TO_IPU, g_counts->nextInput, (n + 15) / 16);
    }
    return 0;
}
int OnOutput(int, void*) {
    ++g_counts->output;
    if (g_counts->nextOutputBytes) {
        const std::uint32_t n = g_counts->nextOutputBytes;
        g_counts->nextOutputBytes = 0;
        // Rounds down, so output sizes must be multiples of 16.
        kvoDmaSendNormal(KVO_DMA_FROM_IPU, g_counts->nextOutput, n / 16, true);
    }
    return 0;
}
int OnIpu(int, void*) {
    ++g_counts->ipu;
    return 0;
}

// The arena is a member, so it resets the DMA channels before the constructor body adds handlers,
// and is freed only after the destructor body has removed them.
struct IpuRig {
    GsTestArena arena;
    Counts counts;
    int ids[3];
    IpuRig() {
        kvoIpuResetAll();
        // Set before the handlers are enabled, since they use it without a check.
        g_counts = &counts;
        ids[0] = kvoAddDmacHandler(KVO_DMA_TO_IPU, OnInput, 0);
        ids[1] = kvoAddDmacHandler(KVO_DMA_FROM_IPU, OnOutput, 0);
        ids[2] = kvoAddIntcHandler(KVO_INTC_IPU, OnIpu, 0);
        kvoEnableDmac(KVO_DMA_TO_IPU);
        kvoEnableDmac(KVO_DMA_FROM_IPU);
        kvoEnableIntc(KVO_INTC_IPU);
    }
    ~IpuRig() {
        kvoDisableDmac(KVO_DMA_TO_IPU);
        kvoDisableDmac(KVO_DMA_FROM_IPU);
        kvoDisableIntc(KVO_INTC_IPU);
        kvoRemoveDmacHandler(KVO_DMA_TO_IPU, ids[0]);
        kvoRemoveDmacHandler(KVO_DMA_FROM_IPU, ids[1]);
        kvoRemoveIntcHandler(KVO_INTC_IPU, ids[2]);
        // Cleared only after the handlers are gone.
        g_counts = nullptr;
        kvoIpuResetAll();
    }
    std::uint32_t Put(const std::vector<std::uint8_t>& bytes) {
        // The offset in the arena is also the DMA address. With 32 bytes used, 20 more go at 32
        // and used becomes 64. The caller keeps the total within the arena's size.
        const std::uint32_t at = static_cast<std::uint32_t>((arena.used + 15) & ~std::size_t{15});
        std::memcpy(arena.base + at, bytes.data(), bytes.size());
        arena.used = at + ((bytes.size() + 15) & ~std::size_t{15});
        return at;
    }
    std::uint32_t Reserve(std::size_t bytes) { return Put(std::vector<std::uint8_t>(bytes, 0)); }
    // The picture's opening as the image manager does it: control byte to CTRL, then IDEC.
    void Idec(bool rgb16) {
        // FDEC with no count shows the next 32 bits without consuming them; the control byte is
        // the top eight, and the FDEC with 8 then steps over it.
        kvoIpuWrite(KVO_IPU_CMD, KVO_IPU_CMD_FDEC);
        const std::uint32_t b = kvoIpuRead(KVO_IPU_CMD) >> 24;
        kvoIpuWrite(KVO_IPU_CMD, KVO_IPU_CMD_FDEC | 8);
        // Bit 2 of the control byte is not for CTRL: it is masked off here and passed as bit 24 of
        // the IDEC command. A byte of 0x04 writes 0 to CTRL and sets that bit.
        kvoIpuWrite(KVO_IPU_CTRL, (b & 0xFB) << 16);
        kvoIpuWrite(KVO_IPU_CMD, KVO_IPU_CMD_IDEC | 1u << 16 | ((b >> 2) & 1) << 24 | (rgb16 ? KVO_IPU_OFM_RGB16 : 0));
    }
};

}  // namespace

TEST(Ipu, IdecThroughTheChannelsRunsTheirHandlersInPlace) {
    IpuRig rig;
    const auto rgb = TestPicture(kW, kH);
    ipuenc::BitWriter bw;
    ipuenc::EncodePicture(bw, rgb.data(), kW, kH, {});
    ipuenc::PutStartCode(bw, DataFormat::Ipm::kStartCodePicture);
    ipuenc::EncodePicture(bw, rgb.data(), kW, kH, {});
    ipuenc::PutStartCode(bw, DataFormat::Ipm::kStartCodeEnd);
    const auto stream = bw.Bytes();
    const int mbs = (kW / 16) * (kH / 16);
    std::vector<std::uint8_t> expect(static_cast<std::size_t>(mbs) * 1024);
    ASSERT_EQ(kvoIpuDecodePicture(stream.data(), stream.size(), false, expect.data(), mbs), mbs);

    // Input in two blocks, the second given by the handler; output in two chunks.
    const std::uint32_t half = static_cast<std::uint32_t>(stream.size() / 2) & ~15u;
    // The first block is cut to whole quadwords, so the second starts on a quadword too and no
    // stream byte is skipped or sent twice.
    const std::uint32_t in = rig.Put(stream);
    const std::uint32_t out = rig.Reserve(expect.size());
    rig.counts.nextInput = in + half;
    rig.counts.nextInputBytes = static_cast<std::uint32_t>(stream.size()) - half;
    // Five macroblocks go to the first chunk and the other seven to the second, which OnOutput
    // starts.
    rig.counts.nextOutput = out + 5 * 1024;
    rig.counts.nextOutputBytes = static_cast<std::uint32_t>(expect.size()) - 5 * 1024;
    // Both channels are set up before the command, because the decoding and its handlers have
    // finished by the time Idec returns.
    kvoDmaSendNormal(KVO_DMA_FROM_IPU, out, 5 * 1024 / 16, true);
    kvoDmaSendNormal(KVO_DMA_TO_IPU, in, half / 16);
    rig.Idec(false);
    EXPECT_EQ(kvoIpuRead(KVO_IPU_CTRL) & (KVO_IPU_CTRL_BUSY | KVO_IPU_CTRL_ERROR), 0u);
    // The second block also carries the second picture, still unread, so its end has not been
    // reported.
    EXPECT_EQ(rig.counts.input, 1);   // the first block ran dry once
    EXPECT_EQ(rig.counts.output, 2);  // both chunks ended
    EXPECT_EQ(kvoDmaRead(KVO_DMA_FROM_IPU, KVO_DMA_CHCR) & KVO_DMA_CHCR_STR, 0u);
    EXPECT_EQ(std::memcmp(rig.arena.base + out, expect.data(), expect.size()), 0);
    // The stream stands at the start code between pictures.
    kvoIpuWrite(KVO_IPU_CMD, KVO_IPU_CMD_FDEC);
    EXPECT_EQ(kvoIpuRead(KVO_IPU_CMD), DataFormat::Ipm::kStartCodePicture);
    kvoIpuWrite(KVO_IPU_CMD, KVO_IPU_CMD_FDEC | 32);
    // The second picture, RGB16, into one chunk.
    const std::uint32_t out16 = rig.Reserve(static_cast<std::size_t>(mbs) * 512);
    // RGB16 takes 512 bytes a macroblock: 12 of them make 384 quadwords.
    kvoDmaSendNormal(KVO_DMA_FROM_IPU, out16, static_cast<std::uint32_t>(mbs) * 512 / 16, true);
    rig.Idec(true);
    EXPECT_EQ(kvoIpuRead(KVO_IPU_CTRL) & KVO_IPU_CTRL_ERROR, 0u);
    EXPECT_GE(Psnr(rgb, rig.arena.base + out16, true, kW, kH), 35.0);
    kvoIpuWrite(KVO_IPU_CMD, KVO_IPU_CMD_FDEC);
    EXPECT_EQ(kvoIpuRead(KVO_IPU_CMD), DataFormat::Ipm::kStartCodeEnd);
    // Three commands for each Idec call, plus the two FDECs between the pictures and the one after
    // the second: 3 + 2 + 3 + 1. Writes to CTRL do not count.
    EXPECT_EQ(rig.counts.ipu, 9);  // every command raised the unit's interrupt

    // Dry input: the command ends with the error bit, busy clear, after asking once.
    kvoIpuWrite(KVO_IPU_CTRL, KVO_IPU_CTRL_RESET);
    const int asked = rig.counts.input;
    // Only 32 bytes for a picture of 12 macroblocks. nextInputBytes is already zero, so OnInput
    // counts the request but sends nothing.
    kvoDmaSendNormal(KVO_DMA_TO_IPU, in, 2);
    rig.Idec(false);
    EXPECT_EQ(kvoIpuRead(KVO_IPU_CTRL) & (KVO_IPU_CTRL_BUSY | KVO_IPU_CTRL_ERROR), KVO_IPU_CTRL_ERROR);
    EXPECT_EQ(rig.counts.input, asked + 1);
}

TEST(Ipu, PackTakesTheNearestColourOfTheTable) {
    IpuRig rig;
    // Table: entry i is grey level i * 2 (5-bit), entry 15 pure red.
    std::vector<std::uint8_t> table(32);
    // Entries 0 to 14 hold greys 0 to 28, stored low byte first with the same value in all three
    // five-bit fields.
    for (int i = 0; i < 15; ++i) {
        const int v = i * 2;
        const int p = v | v << 5 | v << 10;
        table[static_cast<std::size_t>(i) * 2] = static_cast<std::uint8_t>(p);
        table[static_cast<std::size_t>(i) * 2 + 1] = static_cast<std::uint8_t>(p >> 8);
    }
    // Entry 15 is 0x001F: red is the lowest field, and the high byte stays zero.
    table[30] = 31;
    std::vector<std::uint8_t> mb(1024);
    const std::uint8_t colours[4][3] = {{0, 0, 0}, {250, 10, 10}, {130, 128, 126}, {255, 255, 255}};
    // By five-bit values: the mid grey is close to 16, entry 8. White is 31, and the lightest grey
    // in the table is 28, entry 14. The strong red is nearer to pure red than to any grey.
    const int expect[4] = {0, 15, 8, 14};
    for (int i = 0; i < 256; ++i) {
        std::memcpy(&mb[static_cast<std::size_t>(i) * 4], colours[i % 4], 3);
        mb[static_cast<std::size_t>(i) * 4 + 3] = 0x80;
    }
    // 256 indices of four bits each need 128 bytes of output.
    const std::uint32_t t = rig.Put(table), m = rig.Put(mb), out = rig.Reserve(128);
    kvoDmaSendNormal(KVO_DMA_TO_IPU, t, 2);
    // The table and the pixels share one input channel, so SETVQ has to take the table before the
    // macroblock is sent.
    kvoIpuWrite(KVO_IPU_CMD, KVO_IPU_CMD_SETVQ);
    kvoDmaSendNormal(KVO_DMA_TO_IPU, m, 64);
    kvoDmaSendNormal(KVO_DMA_FROM_IPU, out, 8, true);
    kvoIpuWrite(KVO_IPU_CMD, KVO_IPU_CMD_PACK | 1);
    ASSERT_EQ(kvoIpuRead(KVO_IPU_CTRL) & KVO_IPU_CTRL_ERROR, 0u);
    for (int i = 0; i < 256; ++i) {
        // Two indices share a byte, the even pixel in the low half: pixel 5 is the high half of
        // byte 2.
        const int got = (rig.arena.base[out + i / 2] >> ((i & 1) * 4)) & 15;
        ASSERT_EQ(got, expect[i % 4]) << i;
    }
}
