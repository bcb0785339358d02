/*
 * Plays text scripts as controllers through the pad library and checks states, data blocks, mode
 * requests, multitap slots and actuators as a program would see them. The pad tests share one
 * order: install the script's source, start the library, open the ports, then step the vertical
 * blank by hand, because states and pending requests move on only with it. The script parser and
 * the USB keyboard queue are tested on their own, without that setup.
 */
#include "platform/kernel/Kernel.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/PadScript.h"
#include "platform/usb/UsbKb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Installs a script, starts the pad library and opens every port and slot.
class PadLibraryTest : public ::testing::Test {
protected:
    // Blanks are set to stepped so that time passes only through Frame. ASSERT_TRUE leaves only
    // this method: after a script that does not parse, the ports stay closed but the calling test
    // body still goes on.
    void Start(const std::string& script) {
        kvoSetVBlankMode(KvoVBlankMode::Stepped);
        std::string error;
        std::unique_ptr<PadSource> source = MakePadScriptSource(script, &error);
        ASSERT_TRUE(source) << error;
        PadHostSetSource(std::move(source));
        kvoPadInit(0);
        for (int port = 0; port < 2; ++port) {
            kvoMtapPortOpen(port);
            // All eight opens are handed the same m_Buffer, so a test must look at pad data
            // through Read, not in that buffer.
            for (int slot = 0; slot < 4; ++slot) kvoPadPortOpen(port, slot, m_Buffer);
        }
    }
    void TearDown() override {
        // gtest runs this after a failed assertion too, so one test's script does not carry over
        // into the next.
        PadHostSetSource(nullptr);
        kvoPadEnd();
    }
    void Frame() { kvoVBlankStep(1); }
    std::uint8_t* Read(int port, int slot) {
        // The 0xEE fill shows up bytes the library leaves unwritten: a test that expects 0 proves
        // the 0 was stored. The pointer returned is to m_Block, so the next Read overwrites what
        // the last one gave.
        std::fill(m_Block, m_Block + 32, 0xEE);
        m_Read = kvoPadRead(port, slot, m_Block);
        return m_Block;
    }

    alignas(64) std::uint8_t m_Buffer[KVO_PAD_DMA_BUFFER_SIZE] = {};
    std::uint8_t m_Block[32] = {};
    int m_Read = 0;
};

TEST_F(PadLibraryTest, DigitalPadAnswersInBasicMode) {
    Start("pad 0 0 digital\nhold 0 0 CROSS START LEFT\n");
    EXPECT_EQ(kvoPadGetState(0, 0), KVO_PAD_STATE_FINDPAD);  // identified over one blank
    Frame();
    EXPECT_EQ(kvoPadGetState(0, 0), KVO_PAD_STATE_FINDCTP1);
    std::uint8_t* b = Read(0, 0);
    EXPECT_EQ(m_Read, 32);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0x41);
    // Held buttons read as 0 bits: 0x08 | 0x80 = 0x88, inverted 0x77. The cast is needed because ~
    // works on int and would give a negative number that equals no byte.
    EXPECT_EQ(b[2], static_cast<std::uint8_t>(~0x88));  // START 0x08, LEFT 0x80 of the high byte
    EXPECT_EQ(b[3], static_cast<std::uint8_t>(~0x40));  // CROSS
    EXPECT_EQ(b[4], 0);                                 // nothing beyond the one data word
    EXPECT_EQ(kvoPadSetMainMode(0, 0, 1, KVO_PAD_MODE_LOCK), 0);
    EXPECT_EQ(kvoPadInfoAct(0, 0, -1, 0), 0);
    EXPECT_EQ(kvoPadInfoMode(0, 0, KVO_PAD_INFO_TABLE, 0), 0);
    EXPECT_EQ(kvoPadGetState(1, 0), KVO_PAD_STATE_DISCONNECTED);
    EXPECT_EQ(kvoPadRead(1, 0, m_Block), 0);
}

TEST_F(PadLibraryTest, PressurePadSwitchesDigitalAnalogPressure) {
    Start("pad 1 0 pressure\nstick 1 0 0 255 108 147\nhold 1 0 CIRCLE\npressure 1 0 CIRCLE 51\n");
    Frame();
    ASSERT_EQ(kvoPadGetState(1, 0), KVO_PAD_STATE_STABLE);
    EXPECT_EQ(Read(1, 0)[1], 0x41);  // starts in digital mode
    // Index -1 asks for the number of table entries, other indexes for an entry. Entry 1 is 7, the
    // high digit of the 0x73 read once that mode is on.
    EXPECT_EQ(kvoPadInfoMode(1, 0, KVO_PAD_INFO_TABLE, -1), 2);
    EXPECT_EQ(kvoPadInfoMode(1, 0, KVO_PAD_INFO_TABLE, 1), 7);
    EXPECT_EQ(kvoPadInfoPressMode(1, 0), 0);  // not in digital mode

    ASSERT_EQ(kvoPadSetMainMode(1, 0, 1, KVO_PAD_MODE_LOCK), 1);
    // The checks come before the blank, so the request is seen busy after 0, 1 and 2 blanks and
    // complete after the third.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(kvoPadGetReqState(1, 0), KVO_PAD_REQ_BUSY) << i;
        EXPECT_EQ(kvoPadGetState(1, 0), KVO_PAD_STATE_EXECCMD) << i;
        Frame();
    }
    EXPECT_EQ(kvoPadGetReqState(1, 0), KVO_PAD_REQ_COMPLETE);
    std::uint8_t* b = Read(1, 0);
    EXPECT_EQ(b[1], 0x73);
    // Bytes 4 to 7 hold the four stick values in the order the script gives them.
    EXPECT_EQ(b[4], 0);
    EXPECT_EQ(b[5], 255);
    EXPECT_EQ(b[6], 108);
    EXPECT_EQ(b[7], 147);
    EXPECT_EQ(b[8], 0);  // no pressures in analogue mode

    ASSERT_EQ(kvoPadInfoPressMode(1, 0), 1);
    ASSERT_EQ(kvoPadEnterPressMode(1, 0), 1);
    for (int i = 0; i < 3; ++i) Frame();
    b = Read(1, 0);
    EXPECT_EQ(b[1], 0x79);
    // Pressures start at byte 8, so CIRCLE, the sixth of them, is byte 13.
    EXPECT_EQ(b[8 + 5], 51);   // CIRCLE's pressure as set
    EXPECT_EQ(b[8 + 6], 0);    // CROSS, not held
    EXPECT_EQ(kvoPadInfoAct(1, 0, -1, 0), 2);
}

TEST_F(PadLibraryTest, RequestAnswersAndReplugging) {
    Start("pad 0 0 analog\noption 0 0 requests fail\noption 0 0 request-frames 2\n"
          "pad 0 1 analog\noption 0 1 requests refuse\nmultitap 0 on\n"
          "frame 10\npad 0 0 none\nframe 11\npad 0 0 analog\n");
    Frame();
    // The call returns 1 although the request is scripted to fail: "fail" shows only in the
    // request state, here two blanks later, while "refuse" on slot 1 makes the call itself return
    // 0.
    ASSERT_EQ(kvoPadSetMainMode(0, 0, 1, KVO_PAD_MODE_LOCK), 1);
    Frame();
    EXPECT_EQ(kvoPadGetReqState(0, 0), KVO_PAD_REQ_BUSY);
    Frame();
    EXPECT_EQ(kvoPadGetReqState(0, 0), KVO_PAD_REQ_FAILED);
    EXPECT_EQ(Read(0, 0)[1], 0x41);  // still digital
    EXPECT_EQ(kvoPadSetMainMode(0, 1, 1, KVO_PAD_MODE_LOCK), 0);
    EXPECT_EQ(kvoPadInfoPressMode(0, 0), 0);  // an analog pad has no pressure mode

    while (PadHostFrame() < 10) Frame();
    EXPECT_EQ(kvoPadGetState(0, 0), KVO_PAD_STATE_DISCONNECTED);
    // Frame 11 plugs the pad in again and it starts over at FINDPAD; one more blank makes it
    // STABLE.
    Frame();
    EXPECT_EQ(kvoPadGetState(0, 0), KVO_PAD_STATE_FINDPAD);
    Frame();
    EXPECT_EQ(kvoPadGetState(0, 0), KVO_PAD_STATE_STABLE);
}

TEST_F(PadLibraryTest, MultitapSlots) {
    Start("pad 0 2 digital\nhold 0 2 SQUARE\nframe 5\nmultitap 0 on\n");
    Frame();
    EXPECT_EQ(kvoMtapGetConnection(0), 0);
    EXPECT_EQ(kvoPadGetSlotMax(0), 1);
    EXPECT_EQ(kvoPadGetState(0, 2), KVO_PAD_STATE_DISCONNECTED);  // behind no multitap
    while (PadHostFrame() < 5) Frame();
    EXPECT_EQ(kvoMtapGetConnection(0), 1);
    EXPECT_EQ(kvoPadGetSlotMax(0), 4);
    EXPECT_EQ(kvoPadGetSlotMax(1), 1);
    // The pad was scripted from the start, so it is ready in the same frame as the multitap, with
    // no FINDPAD blank between.
    EXPECT_EQ(kvoPadGetState(0, 2), KVO_PAD_STATE_FINDCTP1);
    EXPECT_EQ(Read(0, 2)[3], static_cast<std::uint8_t>(~0x80));
    kvoMtapPortClose(0);  // a closed multitap port shows only slot 0
    EXPECT_EQ(kvoPadGetState(0, 2), KVO_PAD_STATE_DISCONNECTED);
}

TEST_F(PadLibraryTest, ActuatorsAlignAndTakeDirectValues) {
    Start("pad 0 0 analog\npad 1 0 analog\noption 1 0 align refuse\n");
    Frame();
    // Each position names the actuator that the same byte of a direct block drives, and 255 names
    // none. So direct's 1 goes to the small motor and its 200 to the large one.
    const std::uint8_t align[6] = {0, 1, 255, 255, 255, 255};
    const std::uint8_t direct[6] = {1, 200, 0, 0, 0, 0};
    EXPECT_EQ(kvoPadSetActAlign(0, 0, align), 1);
    EXPECT_EQ(kvoPadSetActAlign(1, 0, align), 0);
    Frame();
    EXPECT_EQ(kvoPadSetActDirect(0, 0, direct), 1);
    PadHostActuators a = PadHostGetActuators(0, 0);
    EXPECT_EQ(a.sends, 1);
    EXPECT_EQ(a.small, 1);
    EXPECT_EQ(a.large, 200);
    // Two blanks have passed since Start, and the send is stamped with the current frame without
    // waiting for another.
    EXPECT_EQ(a.frame, 2u);
    EXPECT_EQ(a.alignments, 1);
    EXPECT_EQ(kvoPadSetActDirect(0, 1, direct), 0);  // nothing there
}

TEST_F(PadLibraryTest, OtherKindsAnswerWithTheirIdentification) {
    Start("pad 0 0 id 0x23\n");
    Frame();
    EXPECT_EQ(kvoPadGetState(0, 0), KVO_PAD_STATE_STABLE);
    EXPECT_EQ(Read(0, 0)[1], 0x23);
}

TEST(PadScript, RejectsBadLinesWithTheirNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"pad 0 0 analog\nfly 0 0\n", "line 2: unknown command \"fly\""},
        {"pad 2 0 analog\n", "line 1: port must be 0 or 1"},
        {"pad 0 4 analog\n", "line 1: slot must be 0 to 3"},
        {"pad 0 0 wooden\n", "line 1: pad PORT SLOT none|digital|analog|pressure|id 0xNN"},
        {"frame 5\nframe 4\n", "line 2: frame 4 goes back"},
        {"frame x\n", "line 1: frame N"},
        {"frame 99999999999999999999\n", "line 1: frame 99999999999999999999 is past the largest frame number"},
        {"hold 0 0 cross\n", "line 1: unknown button \"cross\""},
        {"stick 0 0 1 2 3 256\n", "line 1: stick values are 0 to 255"},
        {"pressure 0 0 START 5\n", "line 1: no pressure for \"START\""},
        {"# fine\n\noption 0 0 align maybe\n", "line 3: option align accept|refuse"},
        {"multitap 1 sometimes\n", "line 1: multitap PORT on|off"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(MakePadScriptSource(c.text, &error), nullptr) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::string error;
    EXPECT_EQ(LoadPadScriptSource("/nonexistent/pads.txt", &error), nullptr);
    EXPECT_EQ(error, "/nonexistent/pads.txt: cannot be read");
    EXPECT_EQ(LoadPadScriptSource("/tmp", &error), nullptr);  // a folder reads as no script
    EXPECT_EQ(error, "/tmp: is a folder, not a script");
    // Releasing a button that was never held is no error.
    EXPECT_NE(MakePadScriptSource("hold 0 0 -  # nothing held\nframe 3\nrelease 0 0 UP\n", &error), nullptr);
}

TEST(UsbKeyboard, QueuesKeysAndConvertsRawCodes) {
    kvoUsbKbInit();
    KvoUsbKbEvent e;
    EXPECT_EQ(kvoUsbKbRead(&e), 0);
    kvoUsbKbHostKeyDown(0x02, 0, 0x04);
    kvoUsbKbHostKeyDown(0, 0, 0x28);
    // Events come out in the order they were queued; 1 means one was read, 0 that the queue is
    // empty.
    ASSERT_EQ(kvoUsbKbRead(&e), 1);
    EXPECT_EQ(e.modifiers, 0x02);
    EXPECT_EQ(e.rawCode, 0x04);
    ASSERT_EQ(kvoUsbKbRead(&e), 1);
    EXPECT_EQ(e.rawCode, 0x28);
    EXPECT_EQ(kvoUsbKbRead(&e), 0);

    struct Case {
        std::uint16_t modifiers, led, raw, result;
    };
    // Modifier bits 0x02 and 0x20 both shift. LED bit 0x02 makes letters capital, and a shift on
    // top undoes it, hence 'z' in the fourth case. Keys without a character return 0x8000 plus the
    // raw code, so 0x29 gives 0x8029.
    const Case cases[] = {
        {0, 0, 0x04, 'a'},    {0x02, 0, 0x04, 'A'},  {0, 0x02, 0x1D, 'Z'},  {0x20, 0x02, 0x1D, 'z'},
        {0, 0, 0x1E, '1'},    {0x02, 0, 0x1E, '!'},  {0, 0, 0x27, '0'},     {0, 0, 0x28, 10},
        {0, 0, 0x2A, 8},      {0, 0, 0x2C, ' '},     {0x02, 0, 0x38, '?'},  {0, 0, 0x29, 0x8029},
        {0, 0, 0x4C, 0x804C}, {0, 0, 0x4F, 0x804F},  {0, 0, 0x50, 0x8050},  {0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kvoUsbKbCnvRawCode(0, c.modifiers, c.led, c.raw), c.result) << std::hex << c.raw;
}

}  // namespace
