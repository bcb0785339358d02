/*
 * Emulates the picture decoding unit in software, running each command to its end inside the
 * register write that issues it. Channel 4 transfers are copied into a bit stream, which the
 * commands consume; decoded or converted pixels go straight to the memory named by channel 3's
 * transfer. When input runs dry, or an output transfer fills up, the DMA completion is signalled
 * in the middle of the command so that a handler can start the next transfer. The output transfer
 * must therefore be running before a command produces pixels, or they are dropped. A separate
 * entry decodes a picture from memory with the same decoder and none of the unit's state.
 */
#include "platform/ipu/Ipu.h"

#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/kernel/Kernel.h"
#include "tools/common/DataFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

namespace F = DataFormat::Ipm;

// The input bit stream: bytes the FIFO holds and the read position in bits.
// refill asks for more; it returns false when nothing more can come.
struct BitStream {
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    bool (*refill)(BitStream&) = nullptr;

    std::size_t Available() const { return bytes.size() * 8 - pos; }
    // Loops because one refill may bring too little or nothing. Without a refill function the
    // bytes already held are all there is.
    bool Need(std::size_t n) {
        while (Available() < n)
            if (refill == nullptr || !refill(*this)) return false;
        return true;
    }
    // n <= 32 bits, which the caller has made sure are there.
    std::uint32_t Take(int n) {
        // Bits come highest first. With bytes 03 A0 and pos 6, taking 5 bits joins the low two
        // bits of the first byte (11) to the top three of the second (101), giving 29 and leaving
        // pos at 11.
        std::uint32_t v = 0;
        while (n > 0) {
            const std::uint32_t byte = bytes[pos >> 3];
            const int off = static_cast<int>(pos & 7);
            const int take = std::min(8 - off, n);
            v = (v << take) | ((byte >> (8 - off - take)) & ((1u << take) - 1));
            pos += static_cast<std::size_t>(take);
            n -= take;
        }
        return v;
    }
    bool Read(int n, std::uint32_t* v) {
        if (!Need(static_cast<std::size_t>(n))) return false;
        *v = n == 0 ? 0 : Take(n);
        return true;
    }
    // Reads an unsigned Exp-Golomb code: after n zeros and a 1 come n more bits. 00101 has two
    // zeros and the rest 01, so it yields (4 | 1) - 1 = 4. A failure can leave the position inside
    // the code.
    bool Ue(std::uint64_t* v) {
        int zeros = 0;
        for (;;) {
            std::uint32_t bit;
            if (!Read(1, &bit)) return false;
            if (bit) break;
            if (++zeros > F::kMaxExpGolombZeros) return false;
        }
        std::uint32_t rest = 0;
        if (!Read(zeros, &rest)) return false;
        *v = ((std::uint64_t{1} << zeros) | rest) - 1;
        return true;
    }
    // Maps the unsigned codes 0, 1, 2, 3, 4 to 0, 1, -1, 2, -2.
    bool Se(std::int64_t* v) {
        std::uint64_t k;
        if (!Ue(&k)) return false;
        *v = (k & 1) ? static_cast<std::int64_t>((k + 1) / 2) : -static_cast<std::int64_t>(k / 2);
        return true;
    }
    void Align() { pos = (pos + 7) & ~std::size_t{7}; }
    // Drops the bytes already read once they are many.
    void Compact() {
        // Waiting for 64 KiB keeps the costly move of the remaining bytes rare. Only whole bytes
        // go, so the bit offset within the current byte survives: pos 524,291 becomes 3.
        if (pos >= 65536 * 8) {
            const std::size_t whole = pos >> 3;
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(whole));
            pos -= whole * 8;
        }
    }
};

struct IdctTable {
    float c[8][8];  // c[x][u] = C(u) / 2 * cos((2x + 1) u pi / 16)
    IdctTable() {
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                c[x][u] = static_cast<float>((u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 *
                                             std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16.0));
    }
};
const IdctTable& Idct() {
    static const IdctTable t;
    return t;
}

// coefficients (raster order) to 8 x 8 samples 0-255 with the given stride.
void InverseDct(const int* coef, std::uint8_t* out, int stride, int step) {
    // Two one-dimensional passes replace the full double sum, needing 16 products a sample instead
    // of 64. No level shift is added: a lone first coefficient of 1,024 gives 1,024 * 0.3536 *
    // 0.3536, or 128, everywhere.
    const IdctTable& t = Idct();
    float tmp[64];
    for (int v = 0; v < 8; ++v)  // rows of coefficients: along u
        for (int x = 0; x < 8; ++x) {
            float s = 0;
            for (int u = 0; u < 8; ++u) s += t.c[x][u] * static_cast<float>(coef[v * 8 + u]);
            tmp[v * 8 + x] = s;
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            float s = 0;
            for (int v = 0; v < 8; ++v) s += t.c[y][v] * tmp[v * 8 + x];
            const long r = std::lround(s);
            out[y * step * stride + x] = static_cast<std::uint8_t>(std::clamp(r, 0L, 255L));
        }
}

// Settings that hold for a whole run of macroblocks. RunIdec fills them all from the control
// register and the command; kvoIpuDecodePicture leaves scaleCode at 1.
struct PictureParams {
    int dcPrecision = 0;
    bool alternateScan = false;
    bool nonLinear = false;
    bool dctTypeBit = false;
    int scaleCode = 1;
    bool rgb16 = false;
};

// Decodes successive macroblocks, carrying one DC predictor per component (luma, Cb, Cr) from
// block to block. StartPicture must run after the precision is set and before the first
// macroblock; after a failure the predictors may be partly advanced, so both callers give up.
struct MacroblockDecoder {
    PictureParams params;
    int dcPred[3] = {};

    // Mid-range for the chosen precision: 512 out of 0 to 1,023 at precision 2.
    void StartPicture() { dcPred[0] = dcPred[1] = dcPred[2] = 128 << params.dcPrecision; }

    // Fills 64 dequantized coefficients in raster order from a DC difference and then run and
    // level pairs. Returns false when input ends or a value breaks the format.
    bool Block(BitStream& in, int component, int* coef) {
        std::fill(coef, coef + 64, 0);
        std::int64_t diff;
        if (!in.Se(&diff)) return false;
        const std::int64_t dc = dcPred[component] + diff;
        const std::int64_t dcMax = (256 << params.dcPrecision) - 1;
        if (dc < 0 || dc > dcMax) return false;
        dcPred[component] = static_cast<int>(dc);
        const int scale = params.nonLinear ? F::kNonLinearScale[params.scaleCode & 31] : 2 * (params.scaleCode & 31);
        // Brings each precision to one scale: DC 128 at precision 0 and DC 1,024 at precision 3
        // both become 1,024.
        coef[0] = static_cast<int>(std::clamp<std::int64_t>(dc * (8 >> params.dcPrecision), -2048, 2047));
        const std::uint8_t* scan = params.alternateScan ? F::kAlternate : F::kZigZag;
        int k = 1;
        for (;;) {
            std::uint64_t code;
            if (!in.Ue(&code)) return false;
            // Code 0 closes the block, and even a full block needs it. Otherwise code - 1
            // positions are skipped: code 3 at k = 1 puts the level at scan position 3 and moves k
            // to 4.
            if (code == 0) break;
            std::int64_t level;
            if (!in.Se(&level) || level == 0) return false;
            const std::uint64_t run = code - 1;
            // The run is tested while still 64 bits wide, so a huge code cannot wrap in the cast
            // to int and slip past the second test.
            if (run > 62 || k + static_cast<int>(run) > 63) return false;
            k += static_cast<int>(run);
            const int at = scan[k];
            // Level 3 with matrix entry 16 and scale 4 gives 2 * 3 * 16 * 4 / 32 = 12. Division
            // truncates toward zero for negative levels.
            const std::int64_t value = (2 * level * F::kIntraMatrix[at] * scale) / 32;
            coef[at] = static_cast<int>(std::clamp<std::int64_t>(value, -2048, 2047));
            ++k;
        }
        int sum = 0;
        for (int i = 0; i < 64; ++i) sum += coef[i];
        // MPEG-2 style mismatch control: an even sum is made odd by flipping the last
        // coefficient's lowest bit, so a block holding only DC 1,024 also gets a 1 at the end.
        if ((sum & 1) == 0) coef[63] ^= 1;
        return true;
    }

    // One macroblock (after its leading 1 bit) into out: 1,024 or 512 bytes.
    bool Macroblock(BitStream& in, std::uint8_t* out) {
        bool field = false;
        if (params.dctTypeBit) {
            std::uint32_t bit;
            if (!in.Read(1, &bit)) return false;
            field = bit != 0;
        }
        std::uint8_t y[256], cb[64], cr[64];
        int coef[64];
        for (int b = 0; b < 4; ++b) {
            if (!Block(in, 0, coef)) return false;
            const int x0 = (b & 1) * 8;
            // Field blocks interleave: blocks 0 and 1 fill the even lines, 2 and 3, starting one
            // line (16 bytes) down, the odd ones. Frame blocks stack, the lower pair starting 8
            // lines (128 bytes) down.
            if (field)
                InverseDct(coef, y + (b >> 1) * 16 + x0, 16, 2);
            else
                InverseDct(coef, y + (b >> 1) * 128 + x0, 16, 1);
        }
        if (!Block(in, 1, coef)) return false;
        InverseDct(coef, cb, 8, 1);
        if (!Block(in, 2, coef)) return false;
        InverseDct(coef, cr, 8, 1);
        for (int py = 0; py < 16; ++py)
            for (int px = 0; px < 16; ++px) {
                const int c = (py >> 1) * 8 + (px >> 1);
                // Video-range YCbCr to RGB in fixed point with 8 fraction bits; the 128 added
                // later rounds. With neutral chroma, luma 16 becomes 0 and luma 235 becomes 65,390
                // >> 8 = 255.
                const int yy = 298 * (y[py * 16 + px] - 16);
                const int u = cb[c] - 128, v = cr[c] - 128;
                const int r = std::clamp((yy + 409 * v + 128) >> 8, 0, 255);
                const int g = std::clamp((yy - 100 * u - 208 * v + 128) >> 8, 0, 255);
                const int bl = std::clamp((yy + 516 * u + 128) >> 8, 0, 255);
                const int i = py * 16 + px;
                if (params.rgb16) {
                    // Red takes the lowest five bits and the top bit stays clear, whereas RunPack
                    // can set it from the input's fourth byte.
                    const std::uint16_t p = static_cast<std::uint16_t>((r >> 3) | (g >> 3) << 5 | (bl >> 3) << 10);
                    out[i * 2] = static_cast<std::uint8_t>(p);
                    out[i * 2 + 1] = static_cast<std::uint8_t>(p >> 8);
                } else {
                    out[i * 4] = static_cast<std::uint8_t>(r);
                    out[i * 4 + 1] = static_cast<std::uint8_t>(g);
                    out[i * 4 + 2] = static_cast<std::uint8_t>(bl);
                    out[i * 4 + 3] = F::kRgb32Alpha;
                }
            }
        return true;
    }
};

// ------------------------------------------------------------- the unit
struct Unit {
    // Holds the picture settings along with the busy and error bits.
    std::uint32_t ctrl = 0;
    std::uint32_t cmdResult = 0;
    BitStream in;
    bool inputDue = false;  // channel 4's completion not yet signalled
    std::uint16_t vq[16] = {};
    // Channel 3's running transfer.
    bool outActive = false;
    std::uint32_t outAddress = 0;
    std::uint32_t outLeft = 0;
};
Unit& U() {
    static Unit u;
    return u;
}

// Channel 4's completion is held back until a command runs out of bits. The flag is cleared before
// signalling because a handler may start another transfer, which sets it again; clearing it
// afterwards would lose that one. If nothing new was started, the next call returns false and ends
// the wait.
bool RefillFromChannel4(BitStream&) {
    Unit& u = U();
    if (!u.inputDue) return false;
    u.inputDue = false;
    kvoRunDmacInPlace(KVO_DMA_TO_IPU);
    return true;
}

// Spreads the data over as many channel 3 transfers as it takes. With 512 bytes left, a 1,024-byte
// macroblock fills them, signals completion and continues only if a handler has started another
// transfer; otherwise the rest is dropped.
void Emit(const std::uint8_t* p, std::uint32_t n) {
    Unit& u = U();
    while (n > 0 && u.outActive) {
        const std::uint32_t k = std::min(n, u.outLeft);
        if (std::uint8_t* dst = kvoDmaHostPointer(u.outAddress, k)) {
            std::memcpy(dst, p, k);
        } else {
            // An unusable address flags an error, but the counters still advance so the transfer
            // can complete.
            u.ctrl |= KVO_IPU_CTRL_ERROR;
        }
        u.outAddress += k;
        u.outLeft -= k;
        p += k;
        n -= k;
        kvoDmaWrite(KVO_DMA_FROM_IPU, KVO_DMA_MADR, u.outAddress & ~15u);
        kvoDmaWrite(KVO_DMA_FROM_IPU, KVO_DMA_QWC, u.outLeft / 16);
        if (u.outLeft == 0) {
            // The transfer is marked finished here and in its register before the signal, since a
            // handler may start the next one during that call and must not have it cleared.
            u.outActive = false;
            kvoDmaWrite(KVO_DMA_FROM_IPU, KVO_DMA_CHCR, kvoDmaRead(KVO_DMA_FROM_IPU, KVO_DMA_CHCR) & ~KVO_DMA_CHCR_STR);
            kvoRunDmacInPlace(KVO_DMA_FROM_IPU);
        }
    }
}

void Fail() { U().ctrl |= KVO_IPU_CTRL_ERROR; }

// Each macroblock follows a 1 bit; a 0 bit ends the run and moves the input to a byte boundary.
// The decoder is local, so predictors restart with every command, and macroblocks emitted before a
// failure stay written.
void RunIdec(std::uint32_t cmd) {
    Unit& u = U();
    MacroblockDecoder d;
    const std::uint32_t params = u.ctrl >> KVO_IPU_CTRL_PARAMS_SHIFT;
    d.params.dcPrecision = static_cast<int>(params & 3);
    d.params.alternateScan = (params >> 4) & 1;
    d.params.nonLinear = (params >> 6) & 1;
    d.params.dctTypeBit = (cmd & KVO_IPU_IDEC_DTD) != 0;
    d.params.scaleCode = static_cast<int>((cmd >> KVO_IPU_IDEC_QSC_SHIFT) & 31);
    d.params.rgb16 = (cmd & KVO_IPU_OFM_RGB16) != 0;
    d.StartPicture();
    std::uint8_t mb[F::kRgb32MacroblockBytes];
    const std::uint32_t mbBytes = d.params.rgb16 ? F::kRgb16MacroblockBytes : F::kRgb32MacroblockBytes;
    for (;;) {
        std::uint32_t more;
        if (!u.in.Read(1, &more)) return Fail();
        if (!more) {
            u.in.Align();
            return;
        }
        if (!d.Macroblock(u.in, mb)) return Fail();
        Emit(mb, mbBytes);
        u.in.Compact();
    }
}

// Converts 32-bit macroblocks to 16-bit pixels or to 4-bit indices into the table loaded by
// command 6. The count is the command's low 11 bits, and zero converts nothing.
void RunPack(std::uint32_t cmd) {
    Unit& u = U();
    const std::uint32_t count = cmd & 0x7FF;
    const bool rgb16 = (cmd & KVO_IPU_OFM_RGB16) != 0;
    int pal[16][3];
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) {
            const int v = (u.vq[i] >> (5 * c)) & 31;
            // Repeats the top bits at the bottom so the full range is reached: 31 becomes 255 and
            // 16 becomes 132.
            pal[i][c] = (v << 3) | (v >> 2);
        }
    std::uint8_t out[F::kRgb16MacroblockBytes];
    for (std::uint32_t m = 0; m < count; ++m) {
        u.in.Align();
        if (!u.in.Need(F::kRgb32MacroblockBytes * 8)) return Fail();
        // This pointer is good only until Emit: a completion handler may start an input transfer,
        // and appending to the buffer can move it.
        const std::uint8_t* px = u.in.bytes.data() + (u.in.pos >> 3);
        std::memset(out, 0, sizeof out);
        for (int i = 0; i < 256; ++i) {
            const int r = px[i * 4], g = px[i * 4 + 1], b = px[i * 4 + 2];
            if (rgb16) {
                const std::uint16_t p = static_cast<std::uint16_t>((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10 |
                                                                   (px[i * 4 + 3] >= 0x40 ? 0x8000 : 0));
                out[i * 2] = static_cast<std::uint8_t>(p);
                out[i * 2 + 1] = static_cast<std::uint8_t>(p >> 8);
                continue;
            }
            // The nearest entry by squared RGB distance wins, the lowest index on a tie. The
            // starting value exceeds the largest possible distance, 195,075.
            int best = 0, bestDist = 1 << 30;
            for (int e = 0; e < 16; ++e) {
                const int dr = r - pal[e][0], dg = g - pal[e][1], db = b - pal[e][2];
                const int dist = dr * dr + dg * dg + db * db;
                if (dist < bestDist) bestDist = dist, best = e;
            }
            // The even pixel takes the low nibble: entries 3 and 10 give A3. Combining with OR
            // relies on the buffer having been cleared for this macroblock.
            out[i >> 1] |= static_cast<std::uint8_t>((i & 1) ? best << 4 : best);
        }
        u.in.pos += F::kRgb32MacroblockBytes * 8;
        Emit(out, rgb16 ? F::kRgb16MacroblockBytes : 128);
        u.in.Compact();
    }
}

// Clears the previous command's error, runs the new one and raises the unit's interrupt whether or
// not it failed. Busy can be seen only by code that runs during the command, such as a completion
// handler.
void RunCommand(std::uint32_t cmd) {
    Unit& u = U();
    u.ctrl = (u.ctrl | KVO_IPU_CTRL_BUSY) & ~KVO_IPU_CTRL_ERROR;
    switch (cmd >> 28) {
    case 0x0:
        u.in.bytes.clear();
        u.in.pos = cmd & 0x7F;
        break;
    case 0x1: RunIdec(cmd); break;
    case 0x4: {
        std::uint32_t skip;
        if (!u.in.Read(static_cast<int>(cmd & 0x3F), &skip)) {
            Fail();
            break;
        }
        if (!u.in.Need(32)) {
            Fail();
            std::uint32_t v = 0;
            const int have = static_cast<int>(u.in.Available());
            const std::size_t at = u.in.pos;
            // With fewer than 32 bits left, those present are placed at the top and zeros fill the
            // rest, so 12 bits are shifted up by 20. The test for zero avoids a shift by 32. As in
            // the full case, the position is put back because this is only a look ahead.
            if (have > 0) v = u.in.Take(have) << (32 - have);
            u.in.pos = at;
            u.cmdResult = v;
            break;
        }
        const std::size_t at = u.in.pos;
        u.cmdResult = u.in.Take(32);
        u.in.pos = at;
        break;
    }
    case 0x6: {
        std::uint32_t v;
        for (int i = 0; i < 16; ++i) {
            if (!u.in.Read(16, &v)) {
                Fail();
                break;
            }
            // The stream yields the first byte as the high half, so bytes 1F 00 read as 1F00 and
            // are stored as 001F.
            u.vq[i] = static_cast<std::uint16_t>((v >> 8) | (v & 0xFF) << 8);  // little-endian entries
        }
        break;
    }
    case 0x8: RunPack(cmd); break;
    default: Fail(); break;
    }
    u.ctrl &= ~KVO_IPU_CTRL_BUSY;
    kvoRunIntcInPlace(KVO_INTC_IPU);
}

// Discards input, results and a completion still owed to channel 4, but leaves a running output
// transfer alone; kvoIpuResetAll stops that too.
void Reset() {
    Unit& u = U();
    u.ctrl = 0;
    u.cmdResult = 0;
    u.in.bytes.clear();
    u.in.pos = 0;
    u.inputDue = false;
    std::memset(u.vq, 0, sizeof u.vq);
}

}  // namespace

void kvoIpuWrite(int reg, std::uint32_t value) {
    KvoInterruptLock lock;
    Unit& u = U();
    u.in.refill = RefillFromChannel4;
    if (reg == KVO_IPU_CTRL) {
        if (value & KVO_IPU_CTRL_RESET) return Reset();
        // A write can change only bits 16 to 23; the busy and error bits keep their state.
        u.ctrl = (u.ctrl & (KVO_IPU_CTRL_BUSY | KVO_IPU_CTRL_ERROR)) | (value & 0x00FF0000u);
    } else if (reg == KVO_IPU_CMD) {
        RunCommand(value);
    }
}

std::uint32_t kvoIpuRead(int reg) {
    KvoInterruptLock lock;
    return reg == KVO_IPU_CMD ? U().cmdResult : reg == KVO_IPU_CTRL ? U().ctrl : 0;
}

// Nothing to wait for, as a command has finished by the time its register write returns.
void kvoIpuSync() {}

// Input is copied whole and its registers show it finished at once, while the completion signal
// waits for RefillFromChannel4. Output only records its destination for Emit, and an empty one is
// ended here without a signal.
void kvoIpuDmaStarted(int channel) {
    Unit& u = U();
    const std::uint32_t madr = kvoDmaRead(channel, KVO_DMA_MADR);
    const std::uint32_t bytes = (kvoDmaRead(channel, KVO_DMA_QWC) & 0xFFFF) * 16;
    if (channel == KVO_DMA_TO_IPU) {
        if (const std::uint8_t* src = kvoDmaHostPointer(madr, bytes)) {
            u.in.bytes.insert(u.in.bytes.end(), src, src + bytes);
        } else {
            u.ctrl |= KVO_IPU_CTRL_ERROR;
        }
        kvoDmaWrite(channel, KVO_DMA_MADR, madr + bytes);
        kvoDmaWrite(channel, KVO_DMA_QWC, 0);
        kvoDmaWrite(channel, KVO_DMA_CHCR, kvoDmaRead(channel, KVO_DMA_CHCR) & ~KVO_DMA_CHCR_STR);
        u.inputDue = true;
    } else if (channel == KVO_DMA_FROM_IPU) {
        u.outAddress = madr;
        u.outLeft = bytes;
        u.outActive = bytes > 0;
        if (!u.outActive)
            kvoDmaWrite(channel, KVO_DMA_CHCR, kvoDmaRead(channel, KVO_DMA_CHCR) & ~KVO_DMA_CHCR_STR);
    }
}

void kvoIpuStopDma(kvoIpuDmaEnv* env) {
    KvoInterruptLock lock;
    Unit& u = U();
    // Saved before the start bits are cleared, so the record still shows which channels were
    // running. A null env just stops them.
    if (env != nullptr) {
        env->d4madr = kvoDmaRead(KVO_DMA_TO_IPU, KVO_DMA_MADR);
        env->d4tadr = kvoDmaRead(KVO_DMA_TO_IPU, KVO_DMA_TADR);
        env->d4qwc = kvoDmaRead(KVO_DMA_TO_IPU, KVO_DMA_QWC);
        env->d4chcr = kvoDmaRead(KVO_DMA_TO_IPU, KVO_DMA_CHCR);
        env->d3madr = kvoDmaRead(KVO_DMA_FROM_IPU, KVO_DMA_MADR);
        env->d3qwc = kvoDmaRead(KVO_DMA_FROM_IPU, KVO_DMA_QWC);
        env->d3chcr = kvoDmaRead(KVO_DMA_FROM_IPU, KVO_DMA_CHCR);
        env->ipubp = static_cast<std::uint32_t>(u.in.pos & 0x7F);
        env->ipuctrl = u.ctrl;
    }
    u.outActive = false;
    for (int ch : {KVO_DMA_TO_IPU, KVO_DMA_FROM_IPU})
        kvoDmaWrite(ch, KVO_DMA_CHCR, kvoDmaRead(ch, KVO_DMA_CHCR) & ~KVO_DMA_CHCR_STR);
}

void kvoIpuResetAll() {
    KvoInterruptLock lock;
    Reset();
    U().outActive = false;
}

// Returns the number of macroblocks, or -1 for truncated or invalid data or more than
// maxMacroblocks. The stream has no refill, so data must hold the whole picture, and out needs
// room for maxMacroblocks of 512 or 1,024 bytes each.
int kvoIpuDecodePicture(const std::uint8_t* data, std::size_t size, bool rgb16, std::uint8_t* out,
                        int maxMacroblocks) {
    BitStream in;
    in.bytes.assign(data, data + size);
    std::uint32_t control;
    if (!in.Read(8, &control)) return -1;
    MacroblockDecoder d;
    d.params.dcPrecision = static_cast<int>(control & F::kControlDcPrecisionMask);
    d.params.alternateScan = (control & F::kControlAlternateScan) != 0;
    d.params.nonLinear = (control & F::kControlNonLinearScale) != 0;
    d.params.dctTypeBit = (control & F::kControlDctType) != 0;
    d.params.rgb16 = rgb16;
    d.StartPicture();
    const std::uint32_t mbBytes = rgb16 ? F::kRgb16MacroblockBytes : F::kRgb32MacroblockBytes;
    int count = 0;
    for (;;) {
        std::uint32_t more;
        if (!in.Read(1, &more)) return -1;
        if (!more) return count;
        // Tested only after another macroblock is announced, so a picture of exactly
        // maxMacroblocks succeeds.
        if (count >= maxMacroblocks) return -1;
        if (!d.Macroblock(in, out + static_cast<std::size_t>(count) * mbBytes)) return -1;
        ++count;
    }
}
