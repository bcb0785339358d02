// Controllers: the input sources that turn the pad library's raw blocks into
// the game-facing pad devices, once per frame.
//
// A PadController reads one port and slot, recognises the kind of pad from
// its identification byte, asks a digital-mode pad to switch to analogue
// (and on to pressure-sensitive buttons), and walks the parse table of the
// pad's type over the data bytes into its device. The rest of the program
// reads only the devices, through gController. Main thread only.
#pragma once

#include "foundation/ControllerVibration.h"
#include "foundation/PadDevice.h"

#include <cstdint>

class PadController;

// One step of a parse table: {kind, eight parameter bytes}.
//   0 end; 1 skip a byte; 2 skip params[0] bytes;
//   3 buttons = mask AND NOT (first byte << 8 | second byte), mask the
//     16-bit little-endian params[0..1] (2 bytes);
//   4 channel params[0] = 0 when the byte v <= low params[1], 1 when
//     v >= high params[2], else (v - low) / (high - low) (1 byte);
//   5 channel params[0] from a = byte - 128 and the signed thresholds
//     t1 <= t2 <= t3 <= t4 in params[1..4]: -1 when a <= t1,
//     (a - t1) / (t2 - t1) - 1 when a < t2, 0 when a <= t3,
//     (a - t3) / (t4 - t3) when a < t4, else 1 (1 byte);
//   6 and above are ignored.
struct PadParseEntry {
    std::int32_t kind;
    std::uint8_t params[8];
};

enum : std::int32_t {
    PAD_PARSE_END = 0,
    PAD_PARSE_SKIP = 1,
    PAD_PARSE_SKIP_N = 2,
    PAD_PARSE_BUTTONS = 3,
    PAD_PARSE_UNSIGNED = 4,
    PAD_PARSE_SIGNED = 5,
};

// The parse tables by controller type (null: none, the pad counts as absent).
using PadParseTables = const PadParseEntry* [PAD_TYPE_COUNT];

// gController: the eight local pad devices, the parse tables per controller
// type and the eight vibration players.
struct ControllerTable {
    static constexpr int kDevices = 8;
    LocalPadDevice* m_Devices[kDevices] = {};
    std::uint8_t m_Count = 0;  // devices constructed so far
    PadParseTables m_ParseTables = {};
    VibrationPlayer m_Vibration[kDevices];

    LocalPadDevice* operator[](int index) const {
        return index >= 0 && index < kDevices ? m_Devices[index] : nullptr;
    }
};
extern ControllerTable gController;

// An input source, registered in the controller list while it exists.
class ControllerBase {
public:
    ControllerBase();
    virtual ~ControllerBase();
    ControllerBase(const ControllerBase&) = delete;
    ControllerBase& operator=(const ControllerBase&) = delete;

    virtual void Update() {}

    PadDevice* m_pDevice = nullptr;
    std::int32_t m_ControllerType = PAD_TYPE_NONE;
};

// The controller list: 16 slots. A full list leaves a controller unregistered.
constexpr int kControllerListSize = 16;
void RegisterController(ControllerBase* controller);
void UnregisterController(ControllerBase* controller);
ControllerBase* GetRegisteredController(int slot);

using AttachPadFunction = PadDevice* (*)(PadController* controller, int type);
using DetachPadFunction = void (*)(PadDevice* device);
using SetPadTypeFunction = void (*)(PadDevice* device, int type);

// One port and slot of the pad library: controller index i reads port i / 4,
// multitap slot i % 4. Opens its port when made, closes it when destroyed.
class PadController : public ControllerBase {
public:
    static constexpr std::int32_t kCountdown = 512;

    explicit PadController(int index);
    ~PadController() override;
    void Update() override;

    std::int32_t m_ModeRequestState = 0;  // 0 idle, 1 waiting for analogue, 3 for pressure
    alignas(64) std::uint8_t m_ReceiveBuffer[256] = {};
    std::int32_t m_Port;
    std::int32_t m_Slot;
    std::int32_t m_Countdown = kCountdown;
    std::uint8_t m_Data[32] = {};  // the last block read
};

// Fills the default tables into gController.m_ParseTables: type 1 the
// buttons; type 2 the buttons and the four sticks (dead zone -20 to 19);
// type 3 as type 2 and the twelve pressures.
void BuildDefaultPadTables();

// Stores the tables and the device call-backs, empties the controller list,
// starts the pad library and opens the multitap on ports 0 and 1.
void InitControllers(const PadParseTables& tables, AttachPadFunction attach, DetachPadFunction detach,
                     SetPadTypeFunction setType);

// The start-up's device call-backs: devices are the gController entries.
PadDevice* AttachLocalPad(PadController* controller, int type);
void DetachLocalPad(PadDevice* device);
void SetLocalPadType(PadDevice* device, int type);

// Binds or unbinds the controller's device for its current type.
void AttachPadDevice(PadController* controller, PadDevice* device);

// Once per frame: every registered controller, in slot order, with its
// device's frame begun before and its hold counters updated after.
void UpdateAllControllers();

// Re-reads whether each port has a multitap (a port has one unless it
// reports one slot).
void CheckMultitaps();
void OnMultitapConnected(int port);
void OnMultitapDisconnected(int port);
// The ports' multitap flags (read by the controller-assignment screen).
extern bool gMultitapConnected[2];

// Walks `table` over `data` (the block from its third byte, `length` bytes)
// into the device's buttons and current channels. Bytes beyond `length` and
// channels beyond the device's are not touched.
void ParsePadData(const PadParseEntry* table, const std::uint8_t* data, int length, PadDevice* device);
