/*
 * Runs scripted pads through the whole input chain: controllers identify each pad, bind a device
 * from the global table to it, and the parsed buttons, sticks and pressures are read back from
 * that device. The fixture builds the chain in Start and takes it apart in TearDown. One Frame
 * step stands for one vertical blank, so frame numbers in a script must agree with the counts
 * passed to Frame. Vibration is checked in the other direction, by what arrives at the host's
 * actuators. The plain TEST cases need no script and call the parser, name lookups, controller
 * list and keyboard path directly.
 */
#include "foundation/Controller.h"
#include "foundation/ControllerTextInput.h"
#include "foundation/ControllerVibration.h"
#include "foundation/PadDevice.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/PadScript.h"
#include "platform/usb/UsbKb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The start-up's pad set-up over a script: the eight local devices, the
// default tables, InitControllers and the eight controllers.
class ControllerSession : public ::testing::Test {
protected:
    // The order matters: the script source must be in place before controllers look for pads, and
    // the table must be empty before the devices are made, so that their numbers start at 0. Start
    // has to stay void, because ASSERT_TRUE leaves it with a plain return when the script does not
    // parse.
    void Start(const std::string& script) {
        kvoSetVBlankMode(KvoVBlankMode::Stepped);
        std::string error;
        std::unique_ptr<PadSource> source = MakePadScriptSource(script, &error);
        ASSERT_TRUE(source) << error;
        PadHostSetSource(std::move(source));
        ResetTable();
        for (auto& d : m_Devices) d = std::make_unique<LocalPadDevice>();
        BuildDefaultPadTables();
        InitControllers(gController.m_ParseTables, AttachLocalPad, DetachLocalPad, SetLocalPadType);
        for (int i = 0; i < 8; ++i) m_Controllers[i] = std::make_unique<PadController>(i);
        InitVibration();
    }
    // Controllers go before devices, since each side may still point at the other through
    // m_pDevice and m_pOwner. The global table holds plain pointers, so it is cleared once the
    // devices are gone and the next test finds no stale entries.
    void TearDown() override {
        for (auto& c : m_Controllers) c.reset();
        for (auto& d : m_Devices) d.reset();
        ResetTable();
        PadHostSetSource(nullptr);
        kvoPadEnd();
    }
    static void ResetTable() {
        for (auto& d : gController.m_Devices) d = nullptr;
        gController.m_Count = 0;
    }
    // One frame of the main loop's pad steps.
    void Frame(int n = 1) {
        // The blank is stepped first so the script reaches the new frame before the controllers
        // read it. Vibration comes last and so sees the device types of this same frame.
        for (int i = 0; i < n; ++i) {
            kvoVBlankStep(1);
            UpdateAllControllers();
            UpdateVibration();
        }
    }
    // The index is port * 4 + slot: port 1, slot 2 is device 6.
    PadDevice& Pad(int i) { return *gController[i]; }

    std::unique_ptr<LocalPadDevice> m_Devices[8];
    std::unique_ptr<PadController> m_Controllers[8];
};

// Frame 1 identifies the pad, CROSS goes down in frame 2, START joins in frame 4 and all is
// released in frame 6. The counter of CROSS therefore reads 1, 2, 3 in frames 2 to 4 and falls
// back to 0 with the release.
TEST_F(ControllerSession, HoldCountersAndPressedButtons) {
    Start("pad 0 0 digital\nframe 2\nhold 0 0 CROSS\nframe 4\npress 0 0 START\nframe 6\nhold 0 0 -\n");
    Frame();  // identified
    Frame();
    ASSERT_EQ(Pad(0).m_Type, PAD_TYPE_DIGITAL);
    EXPECT_EQ(Pad(0).m_pOwner, m_Controllers[0].get());
    // Hold counters are indexed by bit position: CROSS is 0x0040, or 1 << 6, and START is 0x0800,
    // or 1 << 11.
    const int bitCross = 6, bitStart = 11;
    EXPECT_EQ(Pad(0).m_Buttons, PAD_CROSS);
    EXPECT_EQ(Pad(0).m_Pressed, PAD_CROSS);
    EXPECT_EQ(Pad(0).m_HoldCounters[bitCross], 1u);
    Frame();
    EXPECT_EQ(Pad(0).m_Pressed, 0);  // only in its first frame
    EXPECT_EQ(Pad(0).m_HoldCounters[bitCross], 2u);
    Frame();
    EXPECT_EQ(Pad(0).m_Buttons, PAD_CROSS | PAD_START);
    EXPECT_EQ(Pad(0).m_Pressed, PAD_START);
    EXPECT_EQ(Pad(0).m_HoldCounters[bitCross], 3u);
    EXPECT_EQ(Pad(0).m_HoldCounters[bitStart], 1u);
    Frame(2);
    EXPECT_EQ(Pad(0).m_Buttons, 0);
    EXPECT_EQ(Pad(0).m_HoldCounters[bitCross], 0u);
    EXPECT_EQ(Pad(0).m_HoldCounters[bitStart], 0u);
    EXPECT_EQ(Pad(1).m_Type, PAD_TYPE_NONE);  // nothing in the other slots
}

TEST_F(ControllerSession, DigitalThenAnalogueThenPressureMode) {
    Start("pad 1 0 pressure\noption 1 0 request-frames 3\n"
          "hold 1 0 TRIANGLE R2\nstick 1 0 108 147 0 255\npressure 1 0 R2 51\n");
    // The script makes each mode request take three frames, which the Frame counts below depend
    // on: frame 2 sees the first request, frame 5 the second one, and by frame 8 the pad has
    // settled.
    PadDevice& pad = Pad(4);  // port 1, slot 0
    Frame(2);
    // Digital identification: the device is bound as type 1 and asked to switch.
    EXPECT_EQ(m_Controllers[4]->m_ControllerType, PAD_TYPE_DIGITAL);
    EXPECT_EQ(m_Controllers[4]->m_ModeRequestState, 1);
    EXPECT_EQ(pad.m_Type, PAD_TYPE_DIGITAL);
    // The value is saved rather than spelled out, because the check is only that a busy request
    // changes nothing.
    std::uint16_t before = pad.m_Buttons;
    // While the request is busy the device keeps the previous frame's buttons.
    Frame(2);
    EXPECT_EQ(pad.m_Buttons, before);
    Frame();
    // The analogue switch is done and the pad offers pressure mode: asked at
    // once, so it is never seen as type 2.
    EXPECT_EQ(m_Controllers[4]->m_ModeRequestState, 3);
    // The second request is already out, yet the controller's type moves only when that request
    // has completed.
    EXPECT_EQ(m_Controllers[4]->m_ControllerType, PAD_TYPE_DIGITAL);
    Frame(3);
    ASSERT_EQ(m_Controllers[4]->m_ControllerType, PAD_TYPE_PRESSURE);
    EXPECT_EQ(m_Controllers[4]->m_ModeRequestState, 0);
    EXPECT_EQ(pad.m_Type, PAD_TYPE_PRESSURE);
    EXPECT_EQ(pad.m_Buttons, PAD_TRIANGLE | PAD_R2);
    // Sticks: 108 and 147 lie in the dead zone, 0 and 255 are the ends.
    EXPECT_EQ(pad.m_pChannels[0], 0.0f);
    EXPECT_EQ(pad.m_pChannels[1], 0.0f);
    EXPECT_EQ(pad.m_pChannels[2], -1.0f);
    EXPECT_EQ(pad.m_pChannels[3], 1.0f);
    // Pressures: TRIANGLE held (255), R2 at 51, CROSS not held.
    EXPECT_EQ(pad.m_pChannels[8], 1.0f);
    EXPECT_FLOAT_EQ(pad.m_pChannels[15], 0.2f);
    EXPECT_EQ(pad.m_pChannels[10], 0.0f);
}

// Feeds the same byte to the sticks and the pressures, which scale it differently. Below 108 a
// stick is byte / 108 - 1, so 107 gives -1/108; above 147 it is (byte - 147) / 108, so 148 gives
// 1/108 and 255 gives 1. Pressure is byte / 255 with no dead zone, so 51 gives 0.2.
TEST(ControllerParse, StickAndPressureNormalisation) {
    BuildDefaultPadTables();
    struct Case {
        std::uint8_t byte;
        float stick, pressure;
    };
    // Sticks: -1 up to a byte of 0, the dead zone from 108 to 147, 1 from 255.
    const Case cases[] = {
        {0, -1.0f, 0.0f},          {1, 1.0f / 108 - 1, 1.0f / 255},      {51, 51.0f / 108 - 1, 0.2f},
        {107, -1.0f / 108, 107.0f / 255}, {108, 0.0f, 108.0f / 255},     {128, 0.0f, 128.0f / 255},
        {147, 0.0f, 147.0f / 255}, {148, 1.0f / 108, 148.0f / 255},     {254, 107.0f / 108, 254.0f / 255},
        {255, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // Sixteen channels are needed for the pressure table: 0 to 3 for the sticks and 4 to 15
        // for the pressures.
        PadDevice device(16);
        // Button bits are active low, so 0xFF 0xFF means nothing is held. The four stick bytes
        // follow, then twelve pressure bytes at 6 to 17.
        std::uint8_t data[30] = {0xFF, 0xFF, c.byte, c.byte, c.byte, c.byte};
        for (int i = 6; i < 18; ++i) data[i] = c.byte;
        ParsePadData(gController.m_ParseTables[PAD_TYPE_PRESSURE], data, 30, &device);
        EXPECT_NEAR(device.m_pChannels[0], c.stick, 1e-6f) << int(c.byte);
        EXPECT_NEAR(device.m_pChannels[4], c.pressure, 1e-6f) << int(c.byte);
        EXPECT_EQ(device.m_Buttons, 0);
    }
    // A table that runs past the data stops at its end.
    const PadParseEntry longSkip[] = {{PAD_PARSE_SKIP_N, {40}}, {PAD_PARSE_BUTTONS, {0xFF, 0xFF}}, {PAD_PARSE_END, {}}};
    // Skipping 40 of 30 bytes passes the end, so the buttons entry behind it must not be applied.
    // Four channels will do, as this table writes none.
    PadDevice device(4);
    std::uint8_t data[30] = {};
    ParsePadData(longSkip, data, 30, &device);
    EXPECT_EQ(device.m_Buttons, 0);
}

TEST_F(ControllerSession, MultitapSlotsFeedTheirOwnDevices) {
    Start("multitap 0 on\npad 0 0 digital\npad 0 3 digital\nhold 0 3 SELECT\n"
          "pad 1 2 digital\nhold 1 2 UP\n"  // port 1 has no multitap: slot 2 stays dark
          "frame 10\nmultitap 0 off\n");
    Frame(2);
    EXPECT_TRUE(gMultitapConnected[0]);
    EXPECT_FALSE(gMultitapConnected[1]);
    EXPECT_EQ(Pad(3).m_Buttons, PAD_SELECT);
    EXPECT_EQ(Pad(3).m_Type, PAD_TYPE_DIGITAL);
    EXPECT_EQ(Pad(6).m_Type, PAD_TYPE_NONE);
    EXPECT_EQ(Pad(6).m_Buttons, 0);
    // This ends at frame 11, one past the removal of the multitap. Slot 0 goes on working without
    // it, while slot 3 loses its type and owner.
    Frame(9);
    EXPECT_FALSE(gMultitapConnected[0]);  // seen when the slot's pad went away
    EXPECT_EQ(Pad(3).m_Type, PAD_TYPE_NONE);
    EXPECT_EQ(Pad(3).m_pOwner, nullptr);
    EXPECT_EQ(Pad(3).m_Buttons, PAD_SELECT);  // a detached device keeps its last buttons
    EXPECT_EQ(Pad(0).m_Type, PAD_TYPE_DIGITAL);
}

TEST_F(ControllerSession, UnknownPadKindsCountAsAbsent) {
    Start("pad 0 0 id 0x23\npad 0 1 id 0x5A\nmultitap 0 on\n");
    Frame(3);
    EXPECT_EQ(m_Controllers[0]->m_ControllerType, 4);
    EXPECT_EQ(m_Controllers[0]->m_pDevice, nullptr);
    EXPECT_EQ(m_Controllers[1]->m_ControllerType, 5);
    EXPECT_EQ(Pad(0).m_Type, PAD_TYPE_NONE);
}

// The request goes out by frame 2 and is dropped in frame 513. The script's change back to
// accepting requests at frame 600 is not reached, so the state returns to 0 by the countdown
// alone.
TEST_F(ControllerSession, ModeRequestWithoutAnswerIsRedetected) {
    Start("pad 0 0 analog\noption 0 0 requests hang\nframe 600\noption 0 0 requests accept\n");
    Frame(2);
    ASSERT_EQ(m_Controllers[0]->m_ModeRequestState, 1);
    Frame(510);
    EXPECT_EQ(m_Controllers[0]->m_ModeRequestState, 1);
    EXPECT_EQ(m_Controllers[0]->m_Countdown, 1);
    Frame();  // 512 frames without an answer
    EXPECT_EQ(m_Controllers[0]->m_ModeRequestState, 0);
}

// The pattern {L0 = 3: 1, 1, 1; L1 = 3: 100, 200, 50}.
const std::uint8_t s_Pattern[] = {3, 1, 1, 1, 3, 100, 200, 50};

TEST_F(ControllerSession, VibrationPatternFrameByFrame) {
    Start("pad 0 0 analog\n");
    Frame(6);  // analogue by now
    ASSERT_EQ(Pad(0).m_Type, PAD_TYPE_ANALOG);
    SetPadVibrationEnabled(0, true);
    VibrationPlayer& player = gController.m_Vibration[0];
    EXPECT_EQ(player.m_AlignState, VibrationPlayer::kAligned);
    EXPECT_EQ(PadHostGetActuators(0, 0).alignments, 1);
    Frame(3);  // idle: nothing more is sent after the stop's zeros
    // Enabling and stopping have already sent data, so the checks count from here instead of from
    // zero.
    int sends = PadHostGetActuators(0, 0).sends;

    // Each list starts with its length. The large motor gets the mean of two neighbouring samples:
    // (100 + 200) / 2 = 150, then (200 + 50) / 2 = 125. The fourth frame sends zeros, which ends
    // the pattern on both motors.
    StartVibrationPattern(&player, s_Pattern);
    struct Expect {
        int small, large;
    };
    // Samples at t - 0.5 and t + 0.5: 100, then between neighbours.
    const Expect frames[] = {{1, 100}, {1, 150}, {1, 125}, {0, 0}};
    for (const Expect& e : frames) {
        Frame();
        PadHostActuators a = PadHostGetActuators(0, 0);
        // Exactly one send per frame is allowed, the closing zeros included.
        EXPECT_EQ(a.sends, ++sends);
        EXPECT_EQ(a.small, e.small);
        EXPECT_EQ(a.large, e.large);
    }
    Frame(3);
    EXPECT_EQ(PadHostGetActuators(0, 0).sends, sends);  // silence until the next pattern

    SetPadVibrationEnabled(0, false);  // disabling stops at once
    // No Frame runs in between, so the extra send must come from the disabling call itself.
    EXPECT_EQ(PadHostGetActuators(0, 0).sends, sends + 1);
    EXPECT_EQ(player.m_Enabled, 0);
}

TEST_F(ControllerSession, AlignmentGivesUpOnAPadThatIsNotReady) {
    Start("");
    SetPadVibrationEnabled(2, true);
    VibrationPlayer& player = gController.m_Vibration[2];
    EXPECT_EQ(player.m_AlignState, 1);  // enabling made the first attempt
    // While attempts fail the state counts them: 1 after enabling, 30 after this loop. The 31st
    // attempt gives up.
    for (int i = 2; i < 31; ++i) {
        player.Align();
        ASSERT_EQ(player.m_AlignState, i);
    }
    player.Align();
    EXPECT_EQ(player.m_AlignState, VibrationPlayer::kGivenUp);
    Frame(3);  // a device below type 2 resets the state to 0
    EXPECT_EQ(player.m_AlignState, 0);
}

// The refusing pad comes first, so the test also shows that giving up on device 0 does not keep
// device 4 from being aligned. Six frames let both pads reach analogue mode before vibration is
// enabled.
TEST_F(ControllerSession, RealignEndsOnAPadThatRefusesAlignment) {
    Start("pad 0 0 analog\noption 0 0 align refuse\npad 1 0 analog\n");
    Frame(6);
    SetPadVibrationEnabled(0, true);
    SetPadVibrationEnabled(4, true);
    RealignAllVibration();  // would never return without a bound
    EXPECT_EQ(gController.m_Vibration[0].m_AlignState, VibrationPlayer::kGivenUp);
    EXPECT_EQ(gController.m_Vibration[4].m_AlignState, VibrationPlayer::kAligned);
}

TEST(Controller, ButtonNames) {
    struct Case {
        const char* name;
        std::uint16_t bit;
    };
    // Names must match exactly, including case and trailing spaces. A name that is not found, or
    // null, gives 64, which is 0x0040 and so the same value as CROSS.
    const Case cases[] = {
        {"TRIANGLE", 0x0010}, {"CROSS", 0x0040}, {"SQUARE", 0x0080}, {"CIRCLE", 0x0020}, {"UP", 0x1000},
        {"DOWN", 0x4000},     {"LEFT", 0x8000},  {"RIGHT", 0x2000},  {"L1", 0x0004},     {"L2", 0x0001},
        {"L3", 0x0200},       {"R1", 0x0008},    {"R2", 0x0002},     {"R3", 0x0400},     {"START", 0x0800},
        {"SELECT", 0x0100},   {"", 64},          {"cross", 64},      {"JUMP", 64},       {"CROSS ", 64},
        {nullptr, 64},
    };
    for (const Case& c : cases) EXPECT_EQ(GetPadButtonFromName(c.name), c.bit) << (c.name ? c.name : "null");
    EXPECT_EQ(GetPadButtonForChannel(4), PAD_RIGHT);
    EXPECT_EQ(GetPadButtonForChannel(10), PAD_CROSS);
    EXPECT_EQ(GetPadButtonForChannel(15), PAD_R2);
    // Channels 4 and 15 are the outermost ones with a button. Channel 3 is still a stick axis and
    // 16 lies past the last pressure.
    EXPECT_EQ(GetPadButtonForChannel(3), -1);
    EXPECT_EQ(GetPadButtonForChannel(16), -1);
}

TEST(Controller, DeviceTypesAndNetworkPads) {
    PadDevice device(4);
    device.SetType(3);
    // Type 3 is the highest one accepted; a value outside the range leaves the previous type in
    // place instead of clearing it.
    for (int t : {4, 5, 6, -1}) {
        device.SetType(t);
        EXPECT_EQ(device.m_Type, 3) << t;
    }
    NetworkPadDevice network;
    EXPECT_EQ(network.m_Type, PAD_TYPE_DIGITAL);
    EXPECT_EQ(network.m_ChannelCount, 4u);
    EXPECT_EQ(network.m_PadTeam, 1);
    EXPECT_EQ(network.m_MenuOpen, 0);
    EXPECT_EQ(network.m_Latency, 0);
}

TEST(Controller, ListHoldsSixteen) {
    // The list is shared by the whole program, so a controller left alive by an earlier test would
    // shift the positions checked below.
    for (int i = 0; i < kControllerListSize; ++i) ASSERT_EQ(GetRegisteredController(i), nullptr);
    std::vector<std::unique_ptr<ControllerBase>> controllers;
    // Construction registers a controller and destruction removes it. The seventeenth finds the
    // list full, and must neither displace another entry nor disturb the list when it is
    // destroyed.
    for (int i = 0; i < 17; ++i) controllers.push_back(std::make_unique<ControllerBase>());
    for (int i = 0; i < kControllerListSize; ++i) EXPECT_EQ(GetRegisteredController(i), controllers[i].get());
    controllers[3].reset();
    EXPECT_EQ(GetRegisteredController(3), nullptr);
    controllers.clear();
    for (int i = 0; i < kControllerListSize; ++i) EXPECT_EQ(GetRegisteredController(i), nullptr);
}

// Callbacks are plain functions without a context argument, so the received codes are collected in
// a global that the test clears before use.
std::vector<std::uint16_t> s_Keys;
void OnKey(const TextInputEvent& e) { s_Keys.push_back(e.rawCode); }
void OnKeyToo(const TextInputEvent&) {}

TEST(Controller, TextInputReachesTheCallbackSlots) {
    TextInputDevice device;
    EXPECT_EQ(TextInputDevice::AddCallback(device, OnKey), 0);
    EXPECT_EQ(TextInputDevice::AddCallback(device, OnKey), 0);  // already there
    EXPECT_EQ(TextInputDevice::AddCallback(device, OnKeyToo), 1);
    // A freed slot is used again, so the function gets its old number 1 back.
    device.m_Callbacks[1] = nullptr;
    EXPECT_EQ(TextInputDevice::AddCallback(device, OnKeyToo), 1);
    // Filling slots 2 and 3 by hand leaves no room, and the lambda is a function not yet in the
    // list, so it cannot reuse a slot either.
    device.m_Callbacks[2] = device.m_Callbacks[3] = OnKeyToo;
    EXPECT_EQ(TextInputDevice::AddCallback(device, [](const TextInputEvent&) {}), -1);

    s_Keys.clear();
    UsbKeyboardController keyboard(device);
    kvoUsbKbHostKeyDown(0, 0, 0x0B);  // 'h'
    kvoUsbKbHostKeyDown(0, 0, 0x0C);  // 'i'
    // One update delivers both waiting keys in the order pressed. OnKeyToo sits in the other slots
    // and records nothing, so each key appears once in s_Keys.
    UpdateAllControllers();
    EXPECT_EQ(s_Keys, (std::vector<std::uint16_t>{0x0B, 0x0C}));
    EXPECT_EQ(&GetTextInputDevice(), &GetTextInputDevice());
}

}  // namespace

namespace {

// A pad without pressure buttons stops at type 2.
TEST_F(ControllerSession, AnaloguePadEndsAsTypeTwo) {
    // The stick bytes 255 and 0 land in channels 2 and 3 as the two ends of the range, 1 and -1.
    Start("pad 0 0 analog\nhold 0 0 L1\nstick 0 0 128 128 255 0\n");
    Frame(5);
    EXPECT_EQ(m_Controllers[0]->m_ControllerType, PAD_TYPE_ANALOG);
    EXPECT_EQ(Pad(0).m_Type, PAD_TYPE_ANALOG);
    EXPECT_EQ(Pad(0).m_Buttons, PAD_L1);
    EXPECT_EQ(Pad(0).m_pChannels[2], 1.0f);
    EXPECT_EQ(Pad(0).m_pChannels[3], -1.0f);
    EXPECT_EQ(Pad(0).m_pChannels[4], 0.0f);  // no pressures in this mode
}

}  // namespace
