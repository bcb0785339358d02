// The game-facing pad states: a button word with hold counters and an array
// of analogue channels, fed once per frame by a controller (or, for pads
// played on another console, by the network game).
//
// A button word is 16 bits, a set bit a button down; the bits are those of
// the name table (GetPadButtonFromName).
#pragma once

#include <cstdint>

class ControllerBase;

enum : std::uint16_t {
    PAD_L2 = 0x0001, PAD_R2 = 0x0002, PAD_L1 = 0x0004, PAD_R1 = 0x0008,
    PAD_TRIANGLE = 0x0010, PAD_CIRCLE = 0x0020, PAD_CROSS = 0x0040, PAD_SQUARE = 0x0080,
    PAD_SELECT = 0x0100, PAD_L3 = 0x0200, PAD_R3 = 0x0400, PAD_START = 0x0800,
    PAD_UP = 0x1000, PAD_RIGHT = 0x2000, PAD_DOWN = 0x4000, PAD_LEFT = 0x8000,
};

// Controller types: 0 none, 1 digital pad, 2 analogue pad, 3 analogue pad
// with pressure-sensitive buttons, 4 and 5 two kinds without a parse table.
enum : int {
    PAD_TYPE_NONE = 0,
    PAD_TYPE_DIGITAL = 1,
    PAD_TYPE_ANALOG = 2,
    PAD_TYPE_PRESSURE = 3,
    PAD_TYPE_COUNT = 6,
};

class PadDevice {
public:
    // channelCount floats in each of two arrays from the small-block allocator.
    explicit PadDevice(std::uint32_t channelCount);
    virtual ~PadDevice();
    PadDevice(const PadDevice&) = delete;
    PadDevice& operator=(const PadDevice&) = delete;

    // Buttons 0 and both channel arrays zeroed.
    virtual void Clear();
    // previous := current; the previous channel array becomes the current
    // one, zeroed.
    virtual void BeginFrame();
    // pressed := current AND NOT previous; each bit's counter counts the
    // frames it has been held, 0 when clear.
    virtual void UpdateHoldCounters();

    // Types 0-3 are stored; 4, 5 and 6 leave the type as it was.
    void SetType(int type);

    ControllerBase* m_pOwner = nullptr;  // the controller feeding it, none when detached
    std::uint32_t m_ChannelCount;
    std::uint16_t m_Buttons = 0;
    std::uint16_t m_PrevButtons = 0;
    std::uint16_t m_Pressed = 0;
    std::uint32_t m_HoldCounters[16] = {};
    float* m_pChannels = nullptr;
    float* m_pPrevChannels = nullptr;
    std::int32_t m_Type = PAD_TYPE_NONE;
};

// A pad on this console: 16 channels (0-3 the stick bytes as the pad gives
// them: right x, right y, left x, left y; 4-15 button pressures). Its
// constructor appends it to gController, so the eight made by the network
// game's pad block take entries 0-7 in construction order; entry i is port
// i / 4, slot i % 4. Its destructor takes it out again, so a block made
// afresh takes the same entries and no entry points at a pad that is gone.
class LocalPadDevice : public PadDevice {
public:
    static constexpr std::uint32_t kChannels = 16;
    LocalPadDevice();
    ~LocalPadDevice() override;
    LocalPadDevice(const LocalPadDevice&) = delete;
    LocalPadDevice& operator=(const LocalPadDevice&) = delete;
};

// A pad played on another console, filled by the network game: 4 channels
// (the four stick axes), type fixed at 1. Each frame the network game begins
// it (BeginFrame), applies a received record or clears its input (Clear),
// and ends it (UpdateHoldCounters).
class NetworkPadDevice : public PadDevice {
public:
    static constexpr std::uint32_t kChannels = 4;
    NetworkPadDevice();
    std::int32_t m_PadTeam = 1;   // 0 home, 1 none, 2 away, as last received
    std::int32_t m_MenuOpen = 0;  // the sending console's in-game menu is open
    std::int32_t m_Latency = 0;   // of the remote controller, milliseconds
};

// The button bit of a name used in data files ("CROSS", "L1", ...): exact,
// case-sensitive; a name that matches nothing gives 64 (the bit of CROSS).
std::uint16_t GetPadButtonFromName(const char* name);
// The button of a pressure channel 4-15; -1 for any other channel.
int GetPadButtonForChannel(int channel);
