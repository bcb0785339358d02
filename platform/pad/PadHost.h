// The host side of the pad stand-in: what feeds the emulated pads, and what
// tests read back. The game never includes this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class PadKind : std::uint8_t {
    None,      // nothing plugged in
    Digital,   // buttons only, basic mode (identification 0x41)
    Analog,    // two sticks; starts digital, switches to analogue (0x73)
    Pressure,  // as Analog, and switches on to pressure-sensitive buttons (0x79)
    Unknown,   // another kind of pad: answers with `unknownId`
};

// How a pad answers the program's mode requests.
enum class PadRequestAnswer : std::uint8_t {
    Accept,  // accepted, complete after requestFrames blanks
    Refuse,  // refused at once
    Fail,    // accepted, failed after requestFrames blanks
    Hang,    // accepted, busy for ever
};

// Bits of the held-button word: the game's button bits.
enum : std::uint16_t {
    PAD_HOST_L2 = 0x0001, PAD_HOST_R2 = 0x0002, PAD_HOST_L1 = 0x0004, PAD_HOST_R1 = 0x0008,
    PAD_HOST_TRIANGLE = 0x0010, PAD_HOST_CIRCLE = 0x0020, PAD_HOST_CROSS = 0x0040, PAD_HOST_SQUARE = 0x0080,
    PAD_HOST_SELECT = 0x0100, PAD_HOST_L3 = 0x0200, PAD_HOST_R3 = 0x0400, PAD_HOST_START = 0x0800,
    PAD_HOST_UP = 0x1000, PAD_HOST_RIGHT = 0x2000, PAD_HOST_DOWN = 0x4000, PAD_HOST_LEFT = 0x8000,
};

// The button bit of a button name ("CROSS", "START", ...); 0 for none.
std::uint16_t PadHostButtonFromName(const std::string& name);
// The pressure byte (0-11) of a button bit, or -1 for a button without one.
int PadHostPressureIndex(std::uint16_t button);

// What one pad looks like this blank.
struct PadHostInput {
    PadKind kind = PadKind::None;
    std::uint8_t unknownId = 0;
    std::uint16_t buttons = 0;                       // held buttons
    std::uint8_t sticks[4] = {128, 128, 128, 128};   // right x, right y, left x, left y
    std::uint8_t pressures[12] = {};                 // in block order (RIGHT ... R2)
    int requestFrames = 3;
    PadRequestAnswer modeRequests = PadRequestAnswer::Accept;
    bool alignAccepted = true;
    int actuators = -1;  // -1: the kind's own (2 for Analog and Pressure, else 0)
};

struct PadHostState {
    bool multitap[2] = {false, false};
    PadHostInput pads[2][4];
};

// A feeder of the emulated pads.
class PadSource {
public:
    virtual ~PadSource() = default;
    // Brings `state` up to blank `frame` (blanks since kvoPadInit). Called on
    // the thread that reads the pads, once for every blank that passed.
    virtual void Sample(std::uint64_t frame, PadHostState& state) = 0;
    // The direct actuator values sent to a pad: the small motor (0 or 1)
    // and the large one (0-255).
    virtual void Rumble(int port, int slot, std::uint8_t small, std::uint8_t large) {
        (void)port, (void)slot, (void)small, (void)large;
    }
};

// Installs the source that kvoPadInit keeps. Without one (or after null),
// each kvoPadInit takes the script of HostConfig::padsFile, or else the host
// window's pads when the window can be opened, or else no pads.
void PadHostSetSource(std::unique_ptr<PadSource> source);

// The source of the host window's game controllers and keyboard (ports 0
// and 1, slot 0); null when the window is not open.
std::unique_ptr<PadSource> MakeWindowPadSource();

// The injection beside the source (the menu scripts press keys through it):
// the buttons are held on top of the source's own from the next blank on,
// until changed. With a pad wanted, port 0 gets an analogue pad whenever the
// source gives none there.
void PadHostInject(int port, int slot, std::uint16_t buttons);
void PadHostInjectPad(bool wanted);

// Inspection (tests): the direct actuator values a pad was sent.
struct PadHostActuators {
    int sends = 0;               // kvoPadSetActDirect calls taken
    std::uint8_t small = 0;      // the last values sent
    std::uint8_t large = 0;
    std::uint64_t frame = 0;     // the blank of the last send
    int alignments = 0;          // alignments accepted
};
PadHostActuators PadHostGetActuators(int port, int slot);
// The blanks counted since kvoPadInit.
std::uint64_t PadHostFrame();
