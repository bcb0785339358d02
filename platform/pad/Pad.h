// Host stand-in for the console's pad and multitap libraries.
//
// Each read gives the pad's 32-byte block in the console's raw form: byte 0
// the status (0 when the data is good), byte 1 the identification (upper
// four bits the kind: 4 digital, 7 analogue; lower four bits the number of
// 16-bit data words: 0x41 digital, 0x73 analogue, 0x79 analogue with
// pressure-sensitive buttons), bytes 2-3 the buttons, active low (byte 2:
// SELECT, L3, R3, START, UP, RIGHT, DOWN, LEFT from bit 0; byte 3: L2, R2,
// L1, R1, TRIANGLE, CIRCLE, CROSS, SQUARE), bytes 4-7 the sticks (right x,
// right y, left x, left y; 128 is the centre), bytes 8-19 the pressures of
// RIGHT, LEFT, UP, DOWN, TRIANGLE, CIRCLE, CROSS, SQUARE, L1, R1, L2, R2.
//
// The pads themselves come from a source (platform/pad/PadHost.h): a script
// file or the host window's game controllers and keyboard. Time is counted
// in vertical blanks since kvoPadInit: the library samples its source once
// per blank, as the console's pad module does.
#pragma once

#include <cstdint>

constexpr int KVO_PAD_PORTS = 2;
constexpr int KVO_PAD_SLOTS = 4;  // with a multitap
constexpr int KVO_PAD_BLOCK_SIZE = 32;
constexpr int KVO_PAD_DMA_BUFFER_SIZE = 256;  // the receive buffer a port is opened with

// Port states (kvoPadGetState).
enum : int {
    KVO_PAD_STATE_DISCONNECTED = 0,
    KVO_PAD_STATE_FINDPAD = 1,   // a pad is being identified
    KVO_PAD_STATE_FINDCTP1 = 2,  // found; it answers in its basic mode only
    KVO_PAD_STATE_EXECCMD = 5,   // a mode change is being carried out
    KVO_PAD_STATE_STABLE = 6,    // ready
    KVO_PAD_STATE_ERROR = 7,
};

// States of the last mode request (kvoPadGetReqState).
enum : int {
    KVO_PAD_REQ_COMPLETE = 0,
    KVO_PAD_REQ_FAILED = 1,
    KVO_PAD_REQ_BUSY = 2,
};

// kvoPadInfoMode terms.
enum : int {
    KVO_PAD_INFO_ID = 1,     // the current identification's kind
    KVO_PAD_INFO_EXID = 2,   // the extended identification (0: none)
    KVO_PAD_INFO_TABLE = 4,  // entry `offs` of the supported-mode table (-1: its length)
};

// kvoPadInfoAct terms (actuator -1: the number of actuators).
enum : int {
    KVO_PAD_ACT_FUNCTION = 1,
    KVO_PAD_ACT_SUB = 2,
    KVO_PAD_ACT_SIZE = 3,
    KVO_PAD_ACT_CURRENT = 4,
};

constexpr int KVO_PAD_MODE_LOCK = 3;  // kvoPadSetMainMode: the user cannot change the mode

int kvoPadInit(int mode);
int kvoPadEnd();
// Opens a port and slot with a 256-byte receive buffer (64-byte aligned).
// Returns 1, or 0 for a port or slot out of range.
int kvoPadPortOpen(int port, int slot, void* receiveBuffer);
int kvoPadPortClose(int port, int slot);
// Copies the pad's current block into data (32 bytes) and returns 32; 0
// when nothing answers.
int kvoPadRead(int port, int slot, std::uint8_t* data);
int kvoPadGetState(int port, int slot);
int kvoPadGetReqState(int port, int slot);
int kvoPadInfoMode(int port, int slot, int term, int offs);
// Asks for mode `offs` of the supported-mode table (1 analogue); 1 when
// the request was accepted (it completes a few blanks later).
int kvoPadSetMainMode(int port, int slot, int offs, int lock);
// 1 when the pad offers the pressure mode in its current mode.
int kvoPadInfoPressMode(int port, int slot);
// Asks for the pressure mode; 1 when the request was accepted.
int kvoPadEnterPressMode(int port, int slot);
int kvoPadInfoAct(int port, int slot, int actuator, int term);
// The six-byte actuator alignment (which data byte drives which motor);
// 1 when the pad accepted it.
int kvoPadSetActAlign(int port, int slot, const std::uint8_t* data);
// The six direct actuator values (byte 0 the small motor, 0 or 1; byte 1
// the large motor, 0-255); 1 when the pad took them.
int kvoPadSetActDirect(int port, int slot, const std::uint8_t* data);
// 4 when a multitap is on the port, else 1.
int kvoPadGetSlotMax(int port);

int kvoMtapInit();
int kvoMtapPortOpen(int port);
int kvoMtapPortClose(int port);
// 1 when a multitap answers on the port.
int kvoMtapGetConnection(int port);
