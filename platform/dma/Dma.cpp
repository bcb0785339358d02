/*
 * Runs DMA transfers in software, started by a register write that sets STR in CHCR. Kick takes
 * the locks and picks a normal transfer, a chain or the image unit; the first two hand their data
 * to the VIF, GIF or scratchpad, or copy it back to memory. Chains are followed by DmaWalkChain,
 * which knows nothing of channels and calls back for each tag, so that a printer can share it.
 * Errors are kept per channel and printed, and the channel still ends as a finished one does.
 */
#include "platform/dma/Dma.h"

#include "platform/dma/DmaAddress.h"
#include "platform/dma/DmaChain.h"
#include "platform/gs/Gs.h"
#include "platform/ipu/Ipu.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/Vif.h"

#include <cstring>
#include <mutex>

namespace {

struct Channel {
    std::uint32_t regs[KVO_DMA_REG_COUNT] = {};
    std::string lastError;
};
Channel s_Channels[KVO_DMA_CHANNELS];

bool ValidChannel(int c) { return c >= 0 && c < KVO_DMA_CHANNELS; }

constexpr const char* kTagNames[8] = {"REFE", "CNT", "NEXT", "REF", "REFS", "CALL", "RET", "END"};

// Delivers quadwords to the channel's unit. False with *error on failure.
bool Deliver(int channel, const std::uint8_t* data, std::uint32_t qwc, std::string* error) {
    switch (channel) {
    case KVO_DMA_VIF0:
    case KVO_DMA_VIF1:
        return kvoVifFeed(channel, reinterpret_cast<const std::uint32_t*>(data), std::size_t{qwc} * 4, error, 0);
    case KVO_DMA_GIF: {
        Gs& gs = Gs::Instance();
        if (gs.GifFeed(KVO_GIF_PATH3, data, qwc)) return true;
        *error = gs.LastError();
        return false;
    }
    case KVO_DMA_TO_SPR: {
        // A reference to the register itself, so each tag of a chain carries on where the one
        // before stopped. The mask aligns the address to 16 bytes and wraps it at the scratchpad's
        // end, which relies on the size being a power of two.
        std::uint32_t& sadr = s_Channels[channel].regs[KVO_DMA_SADR];
        for (std::uint32_t q = 0; q < qwc; ++q) {
            std::memcpy(kvoScratchpad() + (sadr & (KVO_SCRATCHPAD_SIZE - 16)), data + q * 16, 16);
            sadr = (sadr + 16) & (KVO_SCRATCHPAD_SIZE - 16);
        }
        return true;
    }
    default:
        *error = "channel not modelled";
        return false;
    }
}

// Only records and prints the reason, cut to 159 characters. Callers must stop the transfer
// themselves, and Kick then clears STR as usual.
void Fail(int channel, std::uint64_t tag, std::uint32_t at, const std::string& reason) {
    Channel& c = s_Channels[channel];
    char text[160];
    std::snprintf(text, sizeof text, "DMA %s (ch %d): tag %016llx at %08x: %s", kvoDmaChannelName(channel), channel,
                  static_cast<unsigned long long>(tag), at, reason.c_str());
    c.lastError = text;
    kvoPrintf("%s\n", text);
}

void RunNormal(int channel) {
    Channel& c = s_Channels[channel];
    // The count has 16 bits, so a normal transfer moves at most 65,535 quadwords, just under 1
    // MiB.
    const std::uint32_t madr = c.regs[KVO_DMA_MADR], qwc = c.regs[KVO_DMA_QWC] & 0xFFFF;
    const bool fromMemory = c.regs[KVO_DMA_CHCR] & KVO_DMA_CHCR_DIR;
    std::string error;
    // These two cases write to memory. From-scratchpad does so whatever DIR says, while VIF1 does
    // so only with DIR clear.
    if (channel == KVO_DMA_FROM_SPR || (channel == KVO_DMA_VIF1 && !fromMemory)) {
        std::uint8_t* dst = kvoDmaHostPointer(madr, std::size_t{qwc} * 16);
        if (!dst) return Fail(channel, 0, madr, "address outside arena and scratchpad");
        if (channel == KVO_DMA_VIF1) {
            // The VIF1 FIFO: what a local-to-host transfer produced.
            const std::size_t got = Gs::Instance().ReadBack(dst, std::size_t{qwc} * 16);
            // When the GS has produced less than was asked for, the rest of the destination is
            // zeroed instead of keeping old bytes.
            if (got < std::size_t{qwc} * 16) std::memset(dst + got, 0, std::size_t{qwc} * 16 - got);
        } else {
            std::uint32_t& sadr = c.regs[KVO_DMA_SADR];
            for (std::uint32_t q = 0; q < qwc; ++q) {
                std::memcpy(dst + q * 16, kvoScratchpad() + (sadr & (KVO_SCRATCHPAD_SIZE - 16)), 16);
                sadr = (sadr + 16) & (KVO_SCRATCHPAD_SIZE - 16);
            }
        }
        c.regs[KVO_DMA_MADR] = madr + qwc * 16;
        c.regs[KVO_DMA_QWC] = 0;
        return;
    }
    const std::uint8_t* src = kvoDmaHostPointer(madr, std::size_t{qwc} * 16);
    if (!src) return Fail(channel, 0, madr, "address outside arena and scratchpad");
    if (!Deliver(channel, src, qwc, &error)) return Fail(channel, 0, madr, error);
    // The registers move on only after a successful delivery; after an error they still show the
    // transfer that failed.
    c.regs[KVO_DMA_MADR] = madr + qwc * 16;
    c.regs[KVO_DMA_QWC] = 0;
}

// Leaves the walking to DmaWalkChain and does the channel's work in the callback: it updates the
// registers, feeds the tag's VIF codes if asked to, then delivers the data. A false return from
// either feed ends the walk, and its message comes back as the reason.
void RunChain(int channel) {
    Channel& c = s_Channels[channel];
    const std::uint32_t chcr = c.regs[KVO_DMA_CHCR];
    const bool tte = chcr & KVO_DMA_CHCR_TTE;
    const bool vif = channel == KVO_DMA_VIF0 || channel == KVO_DMA_VIF1;
    DmaChainStep failed{};
    const std::string reason = DmaWalkChain(
        c.regs[KVO_DMA_TADR], (chcr & KVO_DMA_CHCR_TIE) != 0,
        [&](const DmaChainStep& s, std::string* error) {
            // Copies bits 16-31 of the tag into the upper half of CHCR and keeps the control bits
            // below. With CHCR 0x105 and a REF tag whose low word is 0x30000010, CHCR becomes
            // 0x30000105.
            c.regs[KVO_DMA_CHCR] = (c.regs[KVO_DMA_CHCR] & 0xFFFF) | static_cast<std::uint32_t>((s.tagLow >> 16) << 16);
            c.regs[KVO_DMA_MADR] = s.dataAddress;
            // On the VIF channels the tag's upper half is two VIF codes,
            // run before the data; the GIF channel skips it.
            if (tte && vif) {
                // These are words 2 and 3 of the tag's quadword, lower word first.
                std::uint32_t codes[2] = {static_cast<std::uint32_t>(s.tagHigh), static_cast<std::uint32_t>(s.tagHigh >> 32)};
                if (!kvoVifFeed(channel, codes, 2, error, 2)) return false;
            }
            // A tag may carry no data. The walker lets a null data pointer through in that case,
            // so Deliver must not be called for it.
            return s.qwc == 0 || Deliver(channel, s.data, s.qwc, error);
        },
        &failed);
    if (!reason.empty()) Fail(channel, failed.tagLow, failed.tagAddress, reason);
    c.regs[KVO_DMA_QWC] = 0;
}

void Kick(int channel) {
    // Interrupt lock first, then the GS lock: the order every path takes.
    KvoInterruptLock interrupts;
    std::lock_guard<std::recursive_mutex> gs(GsMutex());
    Channel& c = s_Channels[channel];
    c.lastError.clear();
    if (channel == KVO_DMA_FROM_IPU || channel == KVO_DMA_TO_IPU) {
        // The image unit takes the transfer over and stops the channel itself.
        if ((c.regs[KVO_DMA_CHCR] >> 2 & 3) != 0) {
            Fail(channel, 0, c.regs[KVO_DMA_MADR], "transfer mode not modelled");
        } else {
            kvoIpuDmaStarted(channel);
            return;
        }
    } else if (channel != KVO_DMA_VIF0 && channel != KVO_DMA_VIF1 && channel != KVO_DMA_GIF &&
               channel != KVO_DMA_FROM_SPR && channel != KVO_DMA_TO_SPR) {
        Fail(channel, 0, c.regs[KVO_DMA_MADR], "channel not modelled");
    } else if ((c.regs[KVO_DMA_CHCR] >> 2 & 3) == 1 && channel != KVO_DMA_FROM_SPR) {
        RunChain(channel);
    } else if ((c.regs[KVO_DMA_CHCR] >> 2 & 3) == 0) {
        RunNormal(channel);
    } else {
        Fail(channel, 0, c.regs[KVO_DMA_MADR], "transfer mode not modelled");
    }
    // STR is cleared after a failed transfer too, and before the handlers run, so that a handler
    // reading CHCR sees the channel idle. Both locks are still held while the handlers run.
    c.regs[KVO_DMA_CHCR] &= ~KVO_DMA_CHCR_STR;
    // The transfer's end: the channel's completion handlers, when enabled.
    kvoRunDmacInPlace(channel);
}

}  // namespace

// Reads a tag, checks its addresses, calls step, and only then works out where the next tag is.
// *failed is refreshed for each tag, so it names the current one whichever check or step stops the
// walk.
std::string DmaWalkChain(std::uint32_t tadr, bool irqEnds,
                         const std::function<bool(const DmaChainStep&, std::string* error)>& step,
                         DmaChainStep* failed) {
    std::uint32_t stack[2];
    int depth = 0;
    std::uint64_t moved = 0;
    for (;;) {
        DmaChainStep s{};
        s.tagAddress = tadr;
        const std::uint8_t* t = kvoDmaHostPointer(tadr, 16);
        if (!t) {
            *failed = s;
            return "tag address outside arena and scratchpad";
        }
        std::memcpy(&s.tagLow, t, 8);
        std::memcpy(&s.tagHigh, t + 8, 8);
        s.id = static_cast<int>((s.tagLow >> 28) & 7);
        s.qwc = static_cast<std::uint32_t>(s.tagLow & 0xFFFF);
        // Clears the low four bits, since tags and data are addressed in quadwords.
        const std::uint32_t addr = static_cast<std::uint32_t>(s.tagLow >> 32) & ~0xFu;
        // These three tags point at data elsewhere; for the others the data follows the tag
        // directly.
        const bool refData = s.id == KVO_DMA_REFE || s.id == KVO_DMA_REF || s.id == KVO_DMA_REFS;
        s.dataAddress = refData ? addr : tadr + 16;
        *failed = s;
        // Counts the tag as well as its data, so a loop of empty tags also reaches the limit. A
        // NEXT that points at itself adds 16 bytes a round and stops after 4,194,304 rounds.
        moved += 16 + std::uint64_t{s.qwc} * 16;
        if (moved > KVO_DMA_KICK_LIMIT) return "more than 64 MiB in one transfer (a loop?)";
        s.data = kvoDmaHostPointer(s.dataAddress, std::size_t{s.qwc} * 16);
        if (!s.data && s.qwc) return "data address outside arena and scratchpad";
        // Checked before step, so the data of a CALL that cannot be followed is not delivered.
        if (s.id == KVO_DMA_CALL && depth == 2) return "a third CALL level";
        std::string error;
        if (!step(s, &error)) return error;
        // The address just past the inline data: a tag at 0x1000 with qwc 4 gives 0x1050.
        const std::uint32_t after = tadr + 16 + s.qwc * 16;
        // Tested after step, so the data of a tag that ends the chain has already been delivered.
        bool end = irqEnds && (s.tagLow >> 31 & 1);
        switch (s.id) {
        case KVO_DMA_REFE: end = true; break;
        case KVO_DMA_CNT: tadr = after; break;
        case KVO_DMA_NEXT: tadr = addr; break;
        case KVO_DMA_REF: case KVO_DMA_REFS: tadr += 16; break;
        case KVO_DMA_CALL:
            stack[depth++] = after;
            tadr = addr;
            break;
        case KVO_DMA_RET:
            // A RET with no CALL open ends the chain.
            if (depth == 0) end = true;
            else tadr = stack[--depth];
            break;
        default: end = true; break;  // END
        }
        if (end) return "";
    }
}

// A CHCR write with STR runs the transfer before returning, so the address and count registers
// must be written first, as the two send calls do. Writes to an unknown channel or register are
// ignored.
void kvoDmaWrite(int channel, int reg, std::uint32_t value) {
    if (!ValidChannel(channel) || reg < 0 || reg >= KVO_DMA_REG_COUNT) return;
    s_Channels[channel].regs[reg] = value;
    if (reg == KVO_DMA_CHCR && (value & KVO_DMA_CHCR_STR)) Kick(channel);
}

std::uint32_t kvoDmaRead(int channel, int reg) {
    if (!ValidChannel(channel) || reg < 0 || reg >= KVO_DMA_REG_COUNT) return 0;
    return s_Channels[channel].regs[reg];
}

const char* kvoDmaChannelName(int channel) {
    static constexpr const char* kNames[KVO_DMA_CHANNELS] = {"VIF0", "VIF1", "GIF", "fromIPU", "toIPU",
                                                             "SIF0", "SIF1", "SIF2", "fromSPR", "toSPR"};
    return ValidChannel(channel) ? kNames[channel] : "?";
}

const char* kvoDmaTagName(int id) { return kTagNames[id & 7]; }

void kvoDmaSendNormal(int channel, std::uint32_t address, std::uint32_t qwc, bool toMemory) {
    kvoDmaWrite(channel, KVO_DMA_MADR, address);
    kvoDmaWrite(channel, KVO_DMA_QWC, qwc);
    kvoDmaWrite(channel, KVO_DMA_CHCR, (toMemory ? 0 : KVO_DMA_CHCR_DIR) | KVO_DMA_CHCR_STR);
}

void kvoDmaSendChain(int channel, std::uint32_t address, bool tte) {
    kvoDmaWrite(channel, KVO_DMA_QWC, 0);
    kvoDmaWrite(channel, KVO_DMA_TADR, address);
    kvoDmaWrite(channel, KVO_DMA_CHCR,
                KVO_DMA_CHCR_DIR | KVO_DMA_CHCR_CHAIN | (tte ? KVO_DMA_CHCR_TTE : 0) | KVO_DMA_CHCR_STR);
}

int kvoDmaWait(int) { return 0; }

// Returns a reference to the channel's own string, so the text changes with the next kick; copy it
// to keep it.
const std::string& kvoDmaLastError(int channel) {
    static const std::string s_none;
    return ValidChannel(channel) ? s_Channels[channel].lastError : s_none;
}

void kvoDmaResetAll() {
    // Kick holds this lock for a whole transfer, so a reset waits for one running on another
    // thread.
    std::lock_guard<std::recursive_mutex> gs(GsMutex());
    for (Channel& c : s_Channels) c = Channel{};
    Gs::Instance().ResetGifPaths();
    kvoVifReset(0);
    kvoVifReset(1);
}
