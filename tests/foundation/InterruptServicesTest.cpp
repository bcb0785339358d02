// Counted enabling of interrupt causes and the VIF1 interrupt handler.
#include "MemTestHelpers.h"

#include "foundation/InterruptServices.h"
#include "foundation/MemPool.h"
#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/vu/Vif.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InterruptServices, UseCountsShareACause) {
    const int cause = KVO_INTC_IPU;
    ASSERT_FALSE(kvoIsIntcEnabled(cause));
    DisableInterruptCounted(cause);  // nothing to take off: ignored
    // The count stops at 0. If it went to -1, the next enable would only bring it back to 0 and
    // the cause would have no counted user.
    EXPECT_EQ(GetInterruptUseCount(cause), 0);
    EnableInterruptCounted(cause);
    EnableInterruptCounted(cause);
    EXPECT_TRUE(kvoIsIntcEnabled(cause));
    DisableInterruptCounted(cause);
    EXPECT_TRUE(kvoIsIntcEnabled(cause));  // the second user still has it
    EXPECT_EQ(GetInterruptUseCount(cause), 1);
    DisableInterruptCounted(cause);
    EXPECT_FALSE(kvoIsIntcEnabled(cause));
    // A second round shows that a cause whose count fell to 0 can be enabled again.
    EnableInterruptCounted(cause);
    EXPECT_TRUE(kvoIsIntcEnabled(cause));
    DisableInterruptCounted(cause);
    EXPECT_FALSE(kvoIsIntcEnabled(cause));
    // Causes the controller does not have change nothing.
    EnableInterruptCounted(-1);
    // KVO_INTC_COUNT is one past the last valid cause, so this and the -1 above test both ends of
    // the range check.
    EnableInterruptCounted(KVO_INTC_COUNT);
    EXPECT_EQ(GetInterruptUseCount(KVO_INTC_COUNT), 0);
}

// An END tag in the heap for the handler's GIF chain to run; the code's
// immediate and the mark register together give its DMA address.
struct GifEndTag {
    // A DMA tag fills one 16-byte quadword and must be aligned to it, hence both arguments are 16.
    std::uint64_t* tag = static_cast<std::uint64_t*>(MemAlign(16, 16));
    std::uint32_t address = 0;
    GifEndTag() {
        tag[0] = std::uint64_t{7} << 28;  // END, no data
        tag[1] = 0;
        address = ToDmaAddress(tag);
    }
    ~GifEndTag() { Free(tag); }
};

// Clears FBRST and the GIF channel as well, so a value found there afterwards was written by the
// handler under test and not by the case before it.
void SetVif1(std::uint32_t stat, std::uint32_t code, std::uint32_t mark) {
    kvoVifWrite(1, KVO_VIF_STAT, stat);
    kvoVifWrite(1, KVO_VIF_CODE, code);
    kvoVifWrite(1, KVO_VIF_MARK, mark);
    kvoVifWrite(1, KVO_VIF_FBRST, 0);
    kvoDmaWrite(KVO_DMA_GIF, KVO_DMA_CHCR, 0);
    kvoDmaWrite(KVO_DMA_GIF, KVO_DMA_TADR, 0);
}

TEST(InterruptServices, Vif1HandlerDecodesTheInterruptingCode) {
    GifEndTag end;
    ASSERT_NE(end.address, KVO_DMA_BAD_ADDRESS);
    // The DMA address is split in two 16-bit halves. For example, 0x00123450 would travel as
    // 0x3450 in the code's immediate and 0x0012 in the mark register.
    const std::uint32_t low = end.address & 0xFFFF, high = end.address >> 16;
    struct Case {
        const char* name;
        std::uint32_t stat, code, mark;
        bool startsGif;
        const char* printed;  // "" for nothing
    };
    const std::uint32_t kInt = KVO_VIF_STAT_INT;
    // The top byte of a code is the command with the interrupt bit 0x80 set, so 0x93 is command
    // 0x13. The next byte is the count, which the flush ignores but the marker must have as 0. The
    // low half is the immediate, and the marker is accepted only with 0x1234. The last two cases
    // reuse the valid marker, so their messages come from the status word alone.
    const Case cases[] = {
        {"marker", kInt, 0x80001234u, 0, false, ""},
        {"flush", kInt, 0x93000000u | low, high, true, ""},
        {"flush, count ignored", kInt, 0x93050000u | low, high, true, ""},
        {"marker with a count", kInt, 0x80011234u, 0, false, "Interrupt on invalid instruction\n"},
        {"marker with another immediate", kInt, 0x80001235u, 0, false, "Interrupt on invalid instruction\n"},
        {"other command", kInt, 0x14000000u, 0, false, "Interrupt on invalid instruction\n"},
        {"error bits", kInt | (1u << 12), 0x80001234u, 0, false, "Error interrupt\n"},
        {"no i-bit", 0, 0x80001234u, 0, false, "i-bit not detected on interrupt callback\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetVif1(c.stat, c.code, c.mark);
        memtest::DebugCapture capture;
        EXPECT_EQ(Vif1InterruptHandler(KVO_INTC_VIF1, nullptr), 0);
        EXPECT_EQ(capture.Text(), c.printed);
        // Expected in every case, the faulty ones included: without this write VIF1 would stay
        // stalled after the interrupt.
        EXPECT_EQ(kvoVifRead(1, KVO_VIF_FBRST), KVO_VIF_FBRST_STC);
        EXPECT_EQ(kvoVifRead(1, KVO_VIF_STAT) & KVO_VIF_STAT_INT, 0u);  // the stall is cancelled
        if (c.startsGif) {
            // The chain ran to its end: the channel is idle again.
            EXPECT_EQ(kvoDmaRead(KVO_DMA_GIF, KVO_DMA_TADR), end.address);
            EXPECT_EQ(kvoDmaRead(KVO_DMA_GIF, KVO_DMA_QWC), 0u);
            EXPECT_EQ(kvoDmaRead(KVO_DMA_GIF, KVO_DMA_CHCR) & KVO_DMA_CHCR_STR, 0u);
            EXPECT_EQ(kvoDmaLastError(KVO_DMA_GIF), "");
        } else {
            // Still the 0 that SetVif1 wrote, so no chain was set up.
            EXPECT_EQ(kvoDmaRead(KVO_DMA_GIF, KVO_DMA_TADR), 0u);
        }
    }
}

TEST(InterruptServices, Vif1HandlerRunsFromTheInterruptChain) {
    GifEndTag end;
    SetVif1(KVO_VIF_STAT_INT, 0x93000000u | (end.address & 0xFFFF), end.address >> 16);
    int id = AddInterruptHandler(KVO_INTC_VIF1, Vif1InterruptHandler, 0);
    ASSERT_GT(id, 0);
    EnableInterruptCounted(KVO_INTC_VIF1);
    // The registers are read straight after this call, so the handlers must have run by the time
    // it returns.
    kvoRaiseIntcSync(KVO_INTC_VIF1);
    EXPECT_EQ(kvoDmaRead(KVO_DMA_GIF, KVO_DMA_TADR), end.address);
    EXPECT_EQ(kvoDmaLastError(KVO_DMA_GIF), "");
    // The cause is switched off before its handler is removed, so it is not left enabled without
    // one.
    DisableInterruptCounted(KVO_INTC_VIF1);
    kvoRemoveIntcHandler(KVO_INTC_VIF1, id);
}

}  // namespace
