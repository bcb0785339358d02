/*
 * Turns a DMA chain into readable text without sending anything to a unit. DmaWalkChain supplies
 * the tags, and each one gives a line; its data then goes through a VIF decoder or a GIF decoder,
 * depending on the channel. The VIF decoder passes the data of its direct commands on to a GIF
 * decoder of its own. Both decoders keep their state between calls, because a packet may begin
 * under one tag and end under a later one.
 */
#include "platform/dma/DmaChainPrinter.h"

#include "platform/dma/Dma.h"
#include "platform/dma/DmaChain.h"
#include "platform/gs/Gs.h"
#include "platform/vu/Vif.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

// Declared apart from the definition to carry the attribute, which lets the compiler check the
// arguments against the format.
void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* format, ...) {
    // Longer lines are cut to 255 characters.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
    out += '\n';
}

const char* DescriptorName(int d) {
    static constexpr const char* kNames[16] = {"PRIM", "RGBAQ", "ST", "UV", "XYZF2", "XYZ2", "TEX0_1", "TEX0_2",
                                               "CLAMP_1", "CLAMP_2", "FOG", "-", "XYZF3", "XYZ3", "A+D", "NOP"};
    return kNames[d & 15];
}

std::string RegName(int address) {
    if (const char* n = GsRegisterName(address)) return n;
    char text[16];
    std::snprintf(text, sizeof text, "reg %02x", address);
    return text;
}

// GIF packets across calls.
struct GifPrinter {
    bool inTag = false;
    std::uint32_t nloop = 0, nreg = 0, reg = 0;
    int flg = 0;
    std::uint64_t regs = 0;

    // Takes quadwords one by one as either a tag or the data that the last tag announced. The
    // remaining loop count and the register position are members, so the next call resumes in
    // mid-packet.
    void Feed(std::string& out, const std::uint8_t* data, std::size_t qwc, const char* indent) {
        for (std::size_t i = 0; i < qwc; ++i) {
            const std::uint8_t* qw = data + i * 16;
            std::uint64_t lo, hi;
            std::memcpy(&lo, qw, 8);
            std::memcpy(&hi, qw + 8, 8);
            if (!inTag) {
                nloop = static_cast<std::uint32_t>(lo & 0x7FFF);
                flg = static_cast<int>((lo >> 58) & 3);
                nreg = static_cast<std::uint32_t>(lo >> 60);
                // The field has four bits, so 16 registers are written as 0.
                if (nreg == 0) nreg = 16;
                regs = hi;
                reg = 0;
                static constexpr const char* kModes[4] = {"PACKED", "REGLIST", "IMAGE", "IMAGE"};
                std::string line = std::string(indent) + "GIF tag nloop %u%s %s";
                char text[200];
                std::snprintf(text, sizeof text, "%sGIF tag nloop %u%s%s %s nreg %u regs %016llx", indent, nloop,
                              (lo >> 15 & 1) ? " EOP" : "", (lo >> 46 & 1) ? " PRE" : "", kModes[flg], nreg,
                              static_cast<unsigned long long>(hi));
                out += text;
                if (lo >> 46 & 1) {
                    std::snprintf(text, sizeof text, " prim %03llx", static_cast<unsigned long long>((lo >> 47) & 0x7FF));
                    out += text;
                }
                out += '\n';
                // A tag with nloop 0 has no data, so the next quadword is read as a tag again.
                inTag = nloop != 0;
                continue;
            }
            if (flg == 0) {
                // regs holds one descriptor per nibble, lowest first. With regs 0x51 and nreg 2,
                // quadwords alternate between RGBAQ (1) and XYZ2 (5), and nloop 3 covers six of
                // them.
                const int d = static_cast<int>((regs >> (reg * 4)) & 0xF);
                // For A+D the low byte of the upper half names the register and the lower half is
                // its value.
                if (d == 0xE)
                    Line(out, "%s  %s = %016llx", indent, RegName(static_cast<int>(hi & 0xFF)).c_str(),
                         static_cast<unsigned long long>(lo));
                else
                    Line(out, "%s  %s %016llx_%016llx", indent, DescriptorName(d), static_cast<unsigned long long>(hi),
                         static_cast<unsigned long long>(lo));
                if (++reg == nreg) {
                    reg = 0;
                    if (--nloop == 0) inTag = false;
                }
            } else if (flg == 1) {
                // Each quadword holds two registers here. With nloop 1 and nreg 3 the data takes
                // two quadwords, and the inTag test leaves out the unused last half.
                for (int half = 0; half < 2 && inTag; ++half) {
                    const int d = static_cast<int>((regs >> (reg * 4)) & 0xF);
                    Line(out, "%s  %s = %016llx", indent, d == 0xA ? "FOG" : RegName(d).c_str(),
                         static_cast<unsigned long long>(half ? hi : lo));
                    if (++reg == nreg) {
                        reg = 0;
                        if (--nloop == 0) inTag = false;
                    }
                }
            } else {
                // Image data is counted in quadwords by nloop alone. If nloop is 100 and 40
                // quadwords are left in this call, 60 stay pending for the next one.
                const std::size_t n = std::min<std::size_t>(nloop, qwc - i);
                Line(out, "%s  (%zu quadwords of image data)", indent, n);
                nloop -= static_cast<std::uint32_t>(n);
                // The loop's own ++i accounts for the last quadword.
                i += n - 1;
                if (nloop == 0) inTag = false;
            }
        }
    }
};

// VIF codes across calls, skipping data.
struct VifPrinter {
    int unit;
    std::size_t skip = 0;      // data words to pass over
    std::size_t direct = 0;    // DIRECT quadwords still to print
    std::uint32_t cycle = 0x0101;
    GifPrinter gif;

    // Handles pending data first and reads a word as a code only when none is left. position is
    // the word's place within its quadword run, starting at firstWord, and the alignment tests
    // depend on it rather than on i.
    void Feed(std::string& out, const std::uint32_t* w, std::size_t count, int firstWord) {
        std::size_t position = static_cast<std::size_t>(firstWord);
        for (std::size_t i = 0; i < count;) {
            if (direct) {
                // Direct data starts on a quadword boundary. After a code in word 1, words 2 and 3
                // are passed over.
                if (position % 4) {
                    ++i;
                    ++position;
                    continue;
                }
                const std::size_t n = std::min(direct, (count - i) / 4);
                // Less than a quadword is left, so direct stays pending for the next call;
                // continuing here would loop forever.
                if (n == 0) return;
                gif.Feed(out, reinterpret_cast<const std::uint8_t*>(w + i), n, "      ");
                direct -= n;
                i += n * 4;
                position += n * 4;
                continue;
            }
            if (skip) {
                const std::size_t n = std::min(skip, count - i);
                skip -= n;
                i += n;
                position += n;
                continue;
            }
            const std::uint32_t code = w[i++];
            ++position;
            // Leaves out bit 31, which is printed separately as [i].
            const int cmd = static_cast<int>((code >> 24) & 0x7F);
            const char* name = kvoVifCommandName(cmd);
            if (!name) {
                Line(out, "    VIF %08x unknown code", code);
                continue;
            }
            if (cmd >= 0x60) {
                static constexpr const char* kFormats[16] = {"S-32", "S-16", "S-8", "?", "V2-32", "V2-16", "V2-8", "?",
                                                             "V3-32", "V3-16", "V3-8", "?", "V4-32", "V4-16", "V4-8", "V4-5"};
                // The low four bits of the command choose the format and bit 4 is the mask flag:
                // 0x6C gives V4-32 without a mask, 0x7C the same with one.
                Line(out, "    VIF %08x%s UNPACK %s num %u addr %u%s%s%s", code, (code >> 31) ? " [i]" : "",
                     kFormats[cmd & 15], (code >> 16) & 0xFF, code & 0x3FF, (code & 0x4000) ? " usn" : "",
                     (code & 0x8000) ? " flg" : "", (cmd & 0x10) ? " mask" : "");
            } else {
                Line(out, "    VIF %08x%s %s %u", code, (code >> 31) ? " [i]" : "", name, code & 0xFFFF);
            }
            // Kept because kvoVifDataWords takes the current cycle value when it sizes the data of
            // later codes.
            if (cmd == 0x01) cycle = code & 0xFFFF;
            const int words = kvoVifDataWords(unit, code, cycle);
            if (cmd == 0x50 || cmd == 0x51) direct = static_cast<std::size_t>(words / 4);
            else if (words > 0) skip = static_cast<std::size_t>(words);
            // The data of command 0x4A starts on an even word. With the code in word 2, position
            // is now 3, so one more word is skipped and the data is counted from word 4.
            if (cmd == 0x4A && position % 2) skip += 1;
        }
    }
};

}  // namespace

std::string kvoDmaPrintChain(int channel, std::uint32_t tadr, bool tte) {
    std::string out;
    const bool vif = channel == KVO_DMA_VIF0 || channel == KVO_DMA_VIF1;
    // The printers live outside the callback so that their state lasts for the whole chain.
    VifPrinter vifPrinter;
    vifPrinter.unit = channel;
    GifPrinter gifPrinter;
    DmaChainStep failed{};
    const std::string reason = DmaWalkChain(
        tadr, false,
        [&](const DmaChainStep& s, std::string*) {
            // The address is printed as the tag holds it, before the walker clears its low bits or
            // picks the data address. The walk runs with irqEnds false, so a tag marked irq does
            // not end the listing.
            Line(out, "%08x %-4s qwc %u addr %08x%s", s.tagAddress, kvoDmaTagName(s.id), s.qwc,
                 static_cast<std::uint32_t>(s.tagLow >> 32), (s.tagLow >> 31 & 1) ? " irq" : "");
            if (vif) {
                if (tte) {
                    const std::uint32_t codes[2] = {static_cast<std::uint32_t>(s.tagHigh),
                                                    static_cast<std::uint32_t>(s.tagHigh >> 32)};
                    // The two codes sit in words 2 and 3 of the tag, so they start at position 2
                    // and the data after them starts at 0.
                    vifPrinter.Feed(out, codes, 2, 2);
                }
                if (s.qwc) vifPrinter.Feed(out, reinterpret_cast<const std::uint32_t*>(s.data), std::size_t{s.qwc} * 4, 0);
            } else if (channel == KVO_DMA_GIF && s.qwc) {
                gifPrinter.Feed(out, s.data, s.qwc, "    ");
            }
            return true;
        },
        &failed);
    // Lines printed before the failure are kept, and the reason follows them.
    if (!reason.empty()) Line(out, "stopped at tag %08x: %s", failed.tagAddress, reason.c_str());
    return out;
}
