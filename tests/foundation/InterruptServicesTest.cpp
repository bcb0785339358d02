// Counted enabling of interrupt causes and the VIF1 interrupt handler.
#include "MemTestHelpers.h"

#include "foundation/InterruptServices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(InterruptServices, UseCountsShareACause) {
    const int cause = KVO_INTC_IPU;
    ASSERT_FALSE(kvoIsIntcEnabled(cause));
    DisableInterruptCounted(cause);  // nothing to take off: ignored
    EXPECT_EQ(GetInterruptUseCount(cause), 0);
    EnableInterruptCounted(cause);
    EnableInterruptCounted(cause);
    EXPECT_TRUE(kvoIsIntcEnabled(cause));
    DisableInterruptCounted(cause);
    EXPECT_TRUE(kvoIsIntcEnabled(cause));  // the second user still has it
    EXPECT_EQ(GetInterruptUseCount(cause), 1);
    DisableInterruptCounted(cause);
    EXPECT_FALSE(kvoIsIntcEnabled(cause));
    EnableInterruptCounted(cause);
    EXPECT_TRUE(kvoIsIntcEnabled(cause));
    DisableInterruptCounted(cause);
    EXPECT_FALSE(kvoIsIntcEnabled(cause));
    // Causes the controller does not have change nothing.
    EnableInterruptCounted(-1);
    EnableInterruptCounted(KVO_INTC_COUNT);
    EXPECT_EQ(GetInterruptUseCount(KVO_INTC_COUNT), 0);
}

TEST(InterruptServices, Vif1HandlerDecodesTheInterruptingCode) {
    struct Case {
        const char* name;
        std::uint32_t stat, code, mark;
        bool startsGif;
        std::uint32_t tagAddress;
        const char* printed;  // "" for nothing
    };
    const std::uint32_t kInt = kVifStatInterrupt;
    const Case cases[] = {
        {"marker", kInt, 0x80001234u, 0, false, 0, ""},
        {"flush", kInt, 0x93000040u, 0x0012, true, 0x00120040u, ""},
        {"flush, count ignored", kInt, 0x93050000u, 0x0003, true, 0x00030000u, ""},
        {"marker with a count", kInt, 0x80011234u, 0, false, 0, "Interrupt on invalid instruction\n"},
        {"marker with another immediate", kInt, 0x80001235u, 0, false, 0, "Interrupt on invalid instruction\n"},
        {"other command", kInt, 0x14000000u, 0, false, 0, "Interrupt on invalid instruction\n"},
        {"error bits", kInt | (1u << 12), 0x80001234u, 0, false, 0, "Error interrupt\n"},
        {"no i-bit", 0, 0x80001234u, 0, false, 0, "i-bit not detected on interrupt callback\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vif1InterruptRegisters regs;
        regs.vif1Stat = c.stat;
        regs.vif1Code = c.code;
        regs.vif1Mark = c.mark;
        memtest::DebugCapture capture;
        EXPECT_EQ(Vif1InterruptHandler(KVO_INTC_VIF1, &regs), 0);
        EXPECT_EQ(capture.Text(), c.printed);
        EXPECT_EQ(regs.vif1Fbrst, kVifFbrstStallCancel);
        if (c.startsGif) {
            EXPECT_EQ(regs.gifChcr, kGifChcrChainStart);
            EXPECT_EQ(regs.gifQwc, 0u);
            EXPECT_EQ(regs.gifTadr, c.tagAddress);
        } else {
            EXPECT_EQ(regs.gifChcr, 0u);
        }
    }
}

TEST(InterruptServices, Vif1HandlerRunsFromTheInterruptChain) {
    Vif1InterruptRegisters& regs = gVif1InterruptRegisters;
    regs = Vif1InterruptRegisters{};
    regs.vif1Stat = kVifStatInterrupt;
    regs.vif1Code = 0x93000100u;
    regs.vif1Mark = 2;
    int id = AddInterruptHandler(KVO_INTC_VIF1, Vif1InterruptHandler, 0);
    ASSERT_GT(id, 0);
    EnableInterruptCounted(KVO_INTC_VIF1);
    kvoRaiseIntcSync(KVO_INTC_VIF1);
    EXPECT_EQ(regs.gifTadr, 0x00020100u);
    EXPECT_EQ(regs.gifChcr, kGifChcrChainStart);
    DisableInterruptCounted(KVO_INTC_VIF1);
    kvoRemoveIntcHandler(KVO_INTC_VIF1, id);
    regs = Vif1InterruptRegisters{};
}

}  // namespace
