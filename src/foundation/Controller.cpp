/*
 * Reads the pads once a frame and turns their raw reports into buttons and channel values on
 * PadDevice objects. InitControllers comes first: it takes the parse tables and the attach, detach
 * and retype calls, empties the controller list and starts the pad library; controllers
 * constructed afterwards list themselves. UpdateAllControllers then runs each listed controller,
 * and PadController::Update steers the port's mode requests, identifies the pad, gets a device
 * when the type changes, and has ParsePadData decode the bytes by that type's table.
 */
#include "foundation/Controller.h"

#include "platform/pad/Pad.h"

constinit ControllerTable gController;
bool gMultitapConnected[2] = {false, false};

namespace {

ControllerBase* s_ControllerList[kControllerListSize] = {};

const PadParseEntry* s_ParseTables[PAD_TYPE_COUNT] = {};
AttachPadFunction s_Attach = nullptr;
DetachPadFunction s_Detach = nullptr;
SetPadTypeFunction s_SetType = nullptr;

// The three default tables: buttons; + sticks; + pressures.
PadParseEntry s_DigitalTable[2];
PadParseEntry s_AnalogTable[6];
PadParseEntry s_PressureTable[18];

PadParseEntry Buttons() { return PadParseEntry{PAD_PARSE_BUTTONS, {0xFF, 0xFF}}; }

// The four limits put a dead zone from -20 to 19 around the centre, so raw bytes 108 to 147 read
// as 0; the full range ends at -128 and 127.
PadParseEntry Stick(int channel) {
    return PadParseEntry{PAD_PARSE_SIGNED,
                         {static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(-128), static_cast<std::uint8_t>(-20),
                          19, 127}};
}

PadParseEntry Pressure(int channel) {
    return PadParseEntry{PAD_PARSE_UNSIGNED, {static_cast<std::uint8_t>(channel), 0, 255}};
}

PadParseEntry End() { return PadParseEntry{PAD_PARSE_END, {}}; }

void SetChannel(PadDevice* device, int channel, float value) {
    if (device->m_pChannels != nullptr && channel >= 0 && static_cast<std::uint32_t>(channel) < device->m_ChannelCount)
        device->m_pChannels[channel] = value;
}

const PadParseEntry* TableOf(int type) {
    return type >= 0 && type < PAD_TYPE_COUNT ? s_ParseTables[type] : nullptr;
}

}  // namespace

// ------------------------------------------------------------ the list
ControllerBase::ControllerBase() { RegisterController(this); }

ControllerBase::~ControllerBase() { UnregisterController(this); }

// Takes the first free slot. With the list full the controller is left out, and
// UpdateAllControllers does not reach it.
void RegisterController(ControllerBase* controller) {
    for (ControllerBase*& slot : s_ControllerList) {
        if (slot == nullptr) {
            slot = controller;
            return;
        }
    }
}

void UnregisterController(ControllerBase* controller) {
    for (ControllerBase*& slot : s_ControllerList) {
        if (slot == controller) slot = nullptr;
    }
}

ControllerBase* GetRegisteredController(int slot) {
    return slot >= 0 && slot < kControllerListSize ? s_ControllerList[slot] : nullptr;
}

// ------------------------------------------------------------ set-up
void BuildDefaultPadTables() {
    s_DigitalTable[0] = Buttons();
    s_DigitalTable[1] = End();

    s_AnalogTable[0] = Buttons();
    for (int c = 0; c < 4; ++c) s_AnalogTable[1 + c] = Stick(c);
    s_AnalogTable[5] = End();

    // Each entry uses up report bytes in turn: 2 for the buttons, 4 for the sticks and 12 for the
    // pressures, 18 in all; the closing entry uses none.
    s_PressureTable[0] = Buttons();
    for (int c = 0; c < 4; ++c) s_PressureTable[1 + c] = Stick(c);
    for (int c = 4; c < 16; ++c) s_PressureTable[1 + c] = Pressure(c);
    s_PressureTable[17] = End();

    for (const PadParseEntry*& t : gController.m_ParseTables) t = nullptr;
    gController.m_ParseTables[PAD_TYPE_DIGITAL] = s_DigitalTable;
    gController.m_ParseTables[PAD_TYPE_ANALOG] = s_AnalogTable;
    gController.m_ParseTables[PAD_TYPE_PRESSURE] = s_PressureTable;
}

void InitControllers(const PadParseTables& tables, AttachPadFunction attach, DetachPadFunction detach,
                     SetPadTypeFunction setType) {
    // Only the pointers are copied, so the entry arrays must outlive the pad updates, and a
    // pointer replaced later in the caller's set has no effect here.
    for (int i = 0; i < PAD_TYPE_COUNT; ++i) s_ParseTables[i] = tables[i];
    s_Attach = attach;
    s_Detach = detach;
    s_SetType = setType;
    for (ControllerBase*& slot : s_ControllerList) slot = nullptr;
    kvoPadInit(0);
    for (int port = 0; port < 2; ++port) {
        kvoMtapPortOpen(port);
        gMultitapConnected[port] = kvoMtapGetConnection(port) == 1;
    }
}

PadDevice* AttachLocalPad(PadController* controller, int type) {
    PadDevice* device = gController[controller->m_Port * 4 + controller->m_Slot];
    if (device == nullptr) return nullptr;
    device->m_pOwner = controller;
    device->SetType(type);
    return device;
}

void DetachLocalPad(PadDevice* device) {
    device->m_Type = PAD_TYPE_NONE;
    device->m_pOwner = nullptr;
}

void SetLocalPadType(PadDevice* device, int type) { device->SetType(type); }

// Brings the device into line with m_ControllerType, which the caller must set first. A type with
// a parse table retypes the present device or attaches one where there is none; a type without a
// table, such as no pad under the default tables, detaches the device and forgets it.
void AttachPadDevice(PadController* controller, PadDevice* device) {
    bool hasTable = TableOf(controller->m_ControllerType) != nullptr;
    if (device != nullptr) {
        if (hasTable) {
            if (s_SetType) s_SetType(device, controller->m_ControllerType);
            device->Clear();
        } else {
            if (s_Detach) s_Detach(device);
            controller->m_pDevice = nullptr;
        }
    } else if (hasTable && s_Attach) {
        PadDevice* attached = s_Attach(controller, controller->m_ControllerType);
        if (attached != nullptr) attached->Clear();
        controller->m_pDevice = attached;
    }
}

// ------------------------------------------------------------ multitaps
void OnMultitapConnected(int) {}
void OnMultitapDisconnected(int) {}

void CheckMultitaps() {
    for (int port = 0; port < 2; ++port) {
        bool connected = kvoPadGetSlotMax(port) != 1;
        if (connected != gMultitapConnected[port]) {
            if (connected) {
                OnMultitapConnected(port);
            } else {
                OnMultitapDisconnected(port);
            }
        }
        gMultitapConnected[port] = connected;
    }
}

// ------------------------------------------------------------ per frame
void UpdateAllControllers() {
    for (ControllerBase* controller : s_ControllerList) {
        if (controller == nullptr) continue;
        if (controller->m_pDevice) controller->m_pDevice->BeginFrame();
        controller->Update();
        // Tested again because Update may have attached or dropped the device since the test
        // above.
        if (controller->m_pDevice) controller->m_pDevice->UpdateHoldCounters();
    }
}

// Walks table and report side by side, with `at` as the next unread byte. A report that runs short
// ends the walk, and the channels not reached keep their earlier values.
void ParsePadData(const PadParseEntry* table, const std::uint8_t* data, int length, PadDevice* device) {
    if (table == nullptr || device == nullptr) return;
    int at = 0;
    for (const PadParseEntry* e = table; e->kind != PAD_PARSE_END; ++e) {
        const std::uint8_t* p = e->params;
        switch (e->kind) {
        case PAD_PARSE_SKIP:
            ++at;
            break;
        case PAD_PARSE_SKIP_N:
            at += p[0];
            break;
        case PAD_PARSE_BUTTONS: {
            if (at + 2 > length) return;
            std::uint16_t mask = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
            // The report has the high byte first and a 0 bit for a pressed button, hence the
            // inversion: bytes FF BF make 0xFFBF, which becomes 0x0040 under the full mask.
            std::uint16_t raw = static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
            device->m_Buttons = static_cast<std::uint16_t>(mask & ~raw);
            at += 2;
            break;
        }
        case PAD_PARSE_UNSIGNED: {
            if (at + 1 > length) return;
            int v = data[at++];
            int low = p[1], high = p[2];
            // The ends are tested first, which also rules out a division by zero when both limits
            // are equal. With limits 0 and 255, byte 51 gives 0.2.
            float value = v <= low ? 0.0f : v >= high ? 1.0f : static_cast<float>(v - low) / static_cast<float>(high - low);
            SetChannel(device, p[0], value);
            break;
        }
        case PAD_PARSE_SIGNED: {
            if (at + 1 > length) return;
            int a = data[at++] - 128;
            // The limits are stored as unsigned bytes and must be read back as signed: 236 is -20.
            // With Stick's limits, byte 54 gives a = -74 and 54 / 108 - 1 = -0.5, and byte 201
            // gives a = 73 and 54 / 108 = 0.5.
            int t1 = static_cast<std::int8_t>(p[1]), t2 = static_cast<std::int8_t>(p[2]);
            int t3 = static_cast<std::int8_t>(p[3]), t4 = static_cast<std::int8_t>(p[4]);
            float value;
            if (a <= t1) {
                value = -1.0f;
            } else if (a < t2) {
                value = static_cast<float>(a - t1) / static_cast<float>(t2 - t1) - 1.0f;
            } else if (a <= t3) {
                value = 0.0f;
            } else if (a < t4) {
                value = static_cast<float>(a - t3) / static_cast<float>(t4 - t3);
            } else {
                value = 1.0f;
            }
            SetChannel(device, p[0], value);
            break;
        }
        // An unknown kind uses up no bytes, so the next entry reads from the same place.
        default:  // 6 and above
            break;
        }
        if (at > length) return;
    }
}

// ------------------------------------------------------------ a pad port
PadController::PadController(int index) : m_Port(index / 4), m_Slot(index % 4) {
    // The port gets a buffer inside this object, so the object must stay put until the destructor
    // closes the port.
    kvoPadPortOpen(m_Port, m_Slot, m_ReceiveBuffer);
}

PadController::~PadController() { kvoPadPortClose(m_Port, m_Slot); }

// m_ModeRequestState holds the request in progress: 0 none, 1 the main mode asked of a digital
// pad, 3 the switch to pressure mode. A pad that starts as digital goes from 1 to 3 to
// PAD_TYPE_PRESSURE, or stops at PAD_TYPE_ANALOG when it has no pressure mode. The read further
// down can still replace the type set by a finished request.
void PadController::Update() {
    int detected = PAD_TYPE_NONE;
    bool recheck = false;

    // 1. A pending mode request.
    if (m_ModeRequestState != 0) {
        int request = kvoPadGetReqState(m_Port, m_Slot);
        if (request == KVO_PAD_REQ_FAILED) {
            // The pad stays as it was detected: step 4 asks again only after a change of type or a
            // recheck.
            m_ModeRequestState = 0;
            m_Countdown = kCountdown;
        } else if (request == KVO_PAD_REQ_COMPLETE) {
            if (m_ModeRequestState == 1) {
                if (kvoPadInfoPressMode(m_Port, m_Slot) != 1) {
                    m_ModeRequestState = 0;
                    detected = PAD_TYPE_ANALOG;
                } else if (kvoPadEnterPressMode(m_Port, m_Slot) == 1) {
                    m_ModeRequestState = 3;
                } else {
                    m_ModeRequestState = 0;
                }
            } else if (m_ModeRequestState == 3) {
                detected = PAD_TYPE_PRESSURE;
                m_ModeRequestState = 0;
            } else {
                m_ModeRequestState = 0;
            }
            m_Countdown = kCountdown;
        } else {
            if (--m_Countdown > 0) return;
            // No answer in 512 frames: detect the pad from scratch.
            recheck = true;
            m_ModeRequestState = 0;
        }
    }

    // 2. The port's state.
    int state = kvoPadGetState(m_Port, m_Slot);
    if (state == KVO_PAD_STATE_STABLE || state == KVO_PAD_STATE_FINDCTP1) {
        // 3. Read and identify.
        if (m_pDevice) m_pDevice->m_Buttons = 0;
        if (kvoPadRead(m_Port, m_Slot, m_Data) > 0 && m_Data[0] == 0) {
            // The high half of the second byte tells the kind, and for kind 7 the low half divides
            // further: 0x41 is digital, 0x73 analog, 0x79 pressure.
            int kind = m_Data[1] >> 4;
            switch (kind) {
            case 4: detected = PAD_TYPE_DIGITAL; break;
            case 7: detected = (m_Data[1] & 0x0F) == 3 ? PAD_TYPE_ANALOG : PAD_TYPE_PRESSURE; break;
            case 2: detected = 4; break;
            case 5: detected = 5; break;
            default: break;
            }
        }
    } else if (state == KVO_PAD_STATE_DISCONNECTED) {
        detected = PAD_TYPE_NONE;
    } else {
        // Any other state leaves type and device as they are until a later frame.
        return;
    }

    // 4. A change of type.
    if (detected != m_ControllerType || recheck) {
        if (m_ControllerType == PAD_TYPE_NONE || detected == PAD_TYPE_NONE) CheckMultitaps();
        if (detected == PAD_TYPE_DIGITAL && kvoPadSetMainMode(m_Port, m_Slot, 1, KVO_PAD_MODE_LOCK) == 1)
            m_ModeRequestState = 1;
        // Must come before the call below, which picks the device's type from it.
        m_ControllerType = detected;
        AttachPadDevice(this, m_pDevice);
        m_Countdown = kCountdown;
    }

    // 6. The data into the device.
    if (detected != PAD_TYPE_NONE && m_pDevice != nullptr && m_ModeRequestState == 0)
        ParsePadData(TableOf(m_ControllerType), m_Data + 2, static_cast<int>(sizeof m_Data) - 2, m_pDevice);
}
