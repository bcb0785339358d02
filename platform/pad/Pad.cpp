// The emulated pads behind the pad and multitap libraries.
#include "platform/pad/Pad.h"

#include "platform/host/HostConfig.h"
#include "platform/host/HostWindow.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/PadHost.h"
#include "platform/pad/PadScript.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// The low four bits decide how much kvoPadRead fills in: 1 gives the buttons, 3 adds the sticks, 9
// adds the pressures. The upper four are what kvoPadInfoMode reports.
constexpr std::uint8_t kIdDigital = 0x41;
constexpr std::uint8_t kIdAnalog = 0x73;
constexpr std::uint8_t kIdPressure = 0x79;

// What is remembered of one port and slot between blanks. Sync replaces the whole struct when the
// kind of pad changes and carries over just open and actuators, so a new field starts afresh on a
// swap unless it is copied there too.
struct EmulatedPad {
    bool open = false;
    PadKind kind = PadKind::None;  // as last sampled
    std::uint8_t mode = kIdDigital;  // identification of an analogue-capable pad
    int findFrames = 0;              // blanks left identifying a newly plugged pad
    bool requestPending = false;
    std::uint8_t requestTarget = 0;
    bool requestFails = false;
    int requestFramesLeft = 0;  // -1: never completes
    int requestState = KVO_PAD_REQ_COMPLETE;  // of the last request, once it is over
    // Until this is set, kvoPadSetActDirect passes zeros to the source; a swap of the pad clears
    // it.
    bool aligned = false;
    PadHostActuators actuators;
};

// The one shared state, used under its mutex. The mutex is recursive, so a source called from Sync
// can call back, for instance into PadHostFrame, on the same thread without a deadlock.
struct PadLibrary {
    std::recursive_mutex mutex;
    bool initialised = false;
    std::uint64_t origin = 0;  // kvoVBlankCount at kvoPadInit
    std::uint64_t frame = 0;   // the blank the pads were last brought to
    // False after ResetPads: the next Sync then samples even if the blank number has not moved,
    // and runs no timers.
    bool sampled = false;
    bool sourceInstalled = false;  // by PadHostSetSource; else kvoPadInit picks one
    std::unique_ptr<PadSource> source;
    // Rebuilt from sourceState at each new blank, so that injected buttons never leak into the
    // source's own view and stay held there.
    PadHostState state;        // what the pads show: the source's, with the injection
    PadHostState sourceState;  // what the source gives
    std::uint16_t injected[KVO_PAD_PORTS][KVO_PAD_SLOTS] = {};
    bool injectPad = false;    // a pad in port 0 when the source gives none
    EmulatedPad pads[KVO_PAD_PORTS][KVO_PAD_SLOTS];
    bool multitapOpen[KVO_PAD_PORTS] = {false, false};
};

PadLibrary& L() {
    static PadLibrary* s_library = new PadLibrary;  // never destroyed: pads may be read at exit
    return *s_library;
}

bool ValidPort(int port) { return port >= 0 && port < KVO_PAD_PORTS; }
bool Valid(int port, int slot) { return ValidPort(port) && slot >= 0 && slot < KVO_PAD_SLOTS; }

// The program's open ports survive a reset, and so do the multitap flags and the injection, which
// are not touched here. Mode, alignment and the actuator record start again.
void ResetPads(PadLibrary& l) {
    for (auto& port : l.pads) {
        for (EmulatedPad& pad : port) {
            bool open = pad.open;
            pad = EmulatedPad();
            pad.open = open;
        }
    }
    l.state = PadHostState();
    l.sourceState = PadHostState();
    l.sampled = false;
}

// An installed source is kept as it is. Otherwise the old one is dropped and made anew, so a
// script starts from its first command at each kvoPadInit. With no script and no window the source
// stays null, and Sync shows no pads of its own.
void ChooseDefaultSource(PadLibrary& l) {
    if (l.sourceInstalled) return;
    l.source.reset();
    const HostConfig& config = GetHostConfig();
    if (!config.padsFile.empty()) {
        std::string error;
        l.source = LoadPadScriptSource(config.padsFile, &error);
        if (!l.source) {
            kvoPrintf("pads script %s\n", error.c_str());
            kvoExit(2);
        }
        return;
    }
    if (HostWindow::Open()) l.source = MakeWindowPadSource();
}

// A count given by the source wins over the kind, 0 included: a Digital pad with actuators = 2 has
// two, an Analog one with -1 has its usual two.
int ActuatorCount(const PadHostInput& input) {
    if (input.actuators >= 0) return input.actuators;
    return input.kind == PadKind::Analog || input.kind == PadKind::Pressure ? 2 : 0;
}

// One blank of one pad's timers. A request with three frames accepted at blank 10 is still busy at
// 11 and 12 and ends at 13. The -1 of a hanging request fails the > 0 test and is never counted
// down. A failed request leaves the mode alone.
void Advance(EmulatedPad& pad) {
    if (pad.findFrames > 0) --pad.findFrames;
    if (pad.requestPending && pad.requestFramesLeft > 0 && --pad.requestFramesLeft == 0) {
        pad.requestPending = false;
        if (pad.requestFails) {
            pad.requestState = KVO_PAD_REQ_FAILED;
        } else {
            pad.mode = pad.requestTarget;
            pad.requestState = KVO_PAD_REQ_COMPLETE;
        }
    }
}

// Brings the pads to the current blank: timers first, then the source's view.
void Sync(PadLibrary& l) {
    if (!l.initialised) return;
    std::uint64_t now = kvoVBlankCount() - l.origin;
    // Further calls within a blank see the same data, and the source is not sampled again.
    if (l.sampled && now == l.frame) return;
    if (l.sampled) {
        // Catches up on each blank since the last call: from 5 to 8 the timers run three times.
        // The source is asked once afterwards, for the newest blank. Running the timers before the
        // kinds are compared keeps a pad found below in FINDPAD until the next blank.
        for (std::uint64_t f = l.frame; f < now; ++f)
            for (auto& port : l.pads)
                for (EmulatedPad& pad : port) Advance(pad);
    }
    l.frame = now;
    l.sampled = true;
    if (l.source) l.source->Sample(now, l.sourceState);
    l.state = l.sourceState;
    // Must come before the kinds are compared, so that the injected pad is identified like a
    // plugged one. A pad of any kind from the source takes precedence.
    if (l.injectPad && l.state.pads[0][0].kind == PadKind::None) l.state.pads[0][0].kind = PadKind::Analog;
    for (int port = 0; port < KVO_PAD_PORTS; ++port)
        for (int slot = 0; slot < KVO_PAD_SLOTS; ++slot) l.state.pads[port][slot].buttons |= l.injected[port][slot];
    for (int port = 0; port < KVO_PAD_PORTS; ++port) {
        for (int slot = 0; slot < KVO_PAD_SLOTS; ++slot) {
            EmulatedPad& pad = l.pads[port][slot];
            PadKind kind = l.state.pads[port][slot].kind;
            // A new kind starts in digital mode, with no request and no alignment; the actuator
            // record is kept for inspection. Only the kinds at two samplings are compared, so a
            // pad pulled out and put back between them goes unnoticed.
            if (kind != pad.kind) {  // plugged in, pulled out or swapped
                bool open = pad.open;
                PadHostActuators actuators = pad.actuators;
                pad = EmulatedPad();
                pad.open = open;
                pad.actuators = actuators;
                pad.kind = kind;
                pad.findFrames = kind == PadKind::None ? 0 : 1;
            }
        }
    }
}

// Slot 0 needs no multitap. Slots 1 to 3 need both halves: the program has opened the multitap and
// the source says one is there. The caller must have checked port and slot, as they index the
// arrays directly.
bool Visible(const PadLibrary& l, int port, int slot) {
    if (!l.initialised || !l.pads[port][slot].open) return false;
    if (slot > 0 && !(l.multitapOpen[port] && l.state.multitap[port])) return false;
    return l.pads[port][slot].kind != PadKind::None;
}

// A Digital pad ends at FINDCTP1 and never reaches STABLE, which is why the mode and actuator
// functions, which insist on STABLE, turn it away. An Unknown pad does become STABLE.
int StateOf(const PadLibrary& l, int port, int slot) {
    if (!Visible(l, port, slot)) return KVO_PAD_STATE_DISCONNECTED;
    const EmulatedPad& pad = l.pads[port][slot];
    if (pad.findFrames > 0) return KVO_PAD_STATE_FINDPAD;
    if (pad.requestPending) return KVO_PAD_STATE_EXECCMD;
    if (pad.kind == PadKind::Digital) return KVO_PAD_STATE_FINDCTP1;
    return KVO_PAD_STATE_STABLE;
}

// An Unknown pad's identification comes from the source, so its low four bits also set how much of
// the block is filled.
std::uint8_t IdOf(const PadLibrary& l, int port, int slot) {
    const EmulatedPad& pad = l.pads[port][slot];
    switch (pad.kind) {
    case PadKind::Digital: return kIdDigital;
    case PadKind::Unknown: return l.state.pads[port][slot].unknownId;
    default: return pad.mode;
    }
}

// Starts a mode request as the pad's options say; 1 when accepted.
int StartRequest(PadLibrary& l, int port, int slot, std::uint8_t target) {
    // Both callers have required STABLE, so there is no pending request to overwrite here. A
    // refusal changes nothing, and kvoPadGetReqState goes on giving the result of the request
    // before.
    EmulatedPad& pad = l.pads[port][slot];
    const PadHostInput& input = l.state.pads[port][slot];
    if (input.modeRequests == PadRequestAnswer::Refuse) return 0;
    pad.requestPending = true;
    pad.requestTarget = target;
    pad.requestFails = input.modeRequests == PadRequestAnswer::Fail;
    // At least 1, because Advance finishes a request on the step from 1 to 0; a count starting at
    // 0 would never finish.
    pad.requestFramesLeft =
        input.modeRequests == PadRequestAnswer::Hang ? -1 : (input.requestFrames > 0 ? input.requestFrames : 1);
    return 1;
}

bool AnalogCapable(PadKind kind) { return kind == PadKind::Analog || kind == PadKind::Pressure; }

}  // namespace

// ------------------------------------------------------------- host side
std::uint16_t PadHostButtonFromName(const std::string& name) {
    // Names match exactly, capitals included. No button has the bit value 0, so 0 can stand for an
    // unknown name, and the script checker relies on that.
    static const std::pair<const char*, std::uint16_t> names[] = {
        {"TRIANGLE", PAD_HOST_TRIANGLE}, {"CROSS", PAD_HOST_CROSS}, {"SQUARE", PAD_HOST_SQUARE},
        {"CIRCLE", PAD_HOST_CIRCLE},     {"UP", PAD_HOST_UP},       {"DOWN", PAD_HOST_DOWN},
        {"LEFT", PAD_HOST_LEFT},         {"RIGHT", PAD_HOST_RIGHT}, {"L1", PAD_HOST_L1},
        {"L2", PAD_HOST_L2},             {"L3", PAD_HOST_L3},       {"R1", PAD_HOST_R1},
        {"R2", PAD_HOST_R2},             {"R3", PAD_HOST_R3},       {"START", PAD_HOST_START},
        {"SELECT", PAD_HOST_SELECT},
    };
    for (auto& n : names)
        if (name == n.first) return n.second;
    return 0;
}

int PadHostPressureIndex(std::uint16_t button) {
    // Must keep the order of block bytes 8 to 19, since kvoPadRead copies the pressures as they
    // lie. L3, R3, START, SELECT and the 0 of an unknown name all give -1.
    static const std::uint16_t order[12] = {PAD_HOST_RIGHT, PAD_HOST_LEFT,   PAD_HOST_UP,    PAD_HOST_DOWN,
                                            PAD_HOST_TRIANGLE, PAD_HOST_CIRCLE, PAD_HOST_CROSS, PAD_HOST_SQUARE,
                                            PAD_HOST_L1,    PAD_HOST_R1,     PAD_HOST_L2,    PAD_HOST_R2};
    for (int i = 0; i < 12; ++i)
        if (order[i] == button) return i;
    return -1;
}

void PadHostSetSource(std::unique_ptr<PadSource> source) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    // Null clears the flag, so the next kvoPadInit picks a default; until then there is no source.
    // The reset makes the next Sync sample the new source even within the same blank.
    l.sourceInstalled = source != nullptr;
    l.source = std::move(source);
    ResetPads(l);
}

void PadHostInject(int port, int slot, std::uint16_t buttons) {
    if (!Valid(port, slot)) return;
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    // Kept until the next call, through kvoPadInit as well. With CROSS (0x0040) from the source,
    // injecting START (0x0800) shows 0x0840, and injecting 0 shows 0x0040 again, because the sum
    // below starts from sourceState.
    l.injected[port][slot] = buttons;
    // Seen at once by a read of this blank already sampled.
    l.state.pads[port][slot].buttons = std::uint16_t(l.sourceState.pads[port][slot].buttons | buttons);
}

void PadHostInjectPad(bool wanted) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    // Unlike the buttons, this waits for the next sampling, where Sync takes the pad through its
    // identification.
    l.injectPad = wanted;
}

PadHostActuators PadHostGetActuators(int port, int slot) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot)) return PadHostActuators();
    return l.pads[port][slot].actuators;
}

std::uint64_t PadHostFrame() {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    // Counted live, so it can be ahead of l.frame when no pad function has been called this blank.
    return l.initialised ? kvoVBlankCount() - l.origin : 0;
}

// ------------------------------------------------------------ pad library
int kvoPadInit(int) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    // The source has to be in place and the origin set before Sync, which samples the one at a
    // blank counted from the other.
    ChooseDefaultSource(l);
    l.initialised = true;
    l.origin = kvoVBlankCount();
    l.frame = 0;
    ResetPads(l);
    Sync(l);  // the pads as they are at blank 0
    return 1;
}

int kvoPadEnd() {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    // Ports, source and injection stay. While this is false Sync does nothing and each pad shows
    // as disconnected.
    l.initialised = false;
    return 1;
}

int kvoPadPortOpen(int port, int slot, void*) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot)) return 0;
    // The receive buffer is not used; data leaves through kvoPadRead alone. A slot may be opened
    // before its multitap, as Visible looks at both on each call.
    l.pads[port][slot].open = true;
    return 1;
}

int kvoPadPortClose(int port, int slot) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot)) return 0;
    l.pads[port][slot].open = false;
    return 1;
}

int kvoPadGetState(int port, int slot) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot)) return KVO_PAD_STATE_DISCONNECTED;
    Sync(l);
    return StateOf(l, port, slot);
}

int kvoPadRead(int port, int slot, std::uint8_t* data) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot) || data == nullptr) return 0;
    Sync(l);
    int state = StateOf(l, port, slot);
    // A pad carrying out a mode change still answers, with its old identification. In the other
    // states data is left untouched.
    if (state != KVO_PAD_STATE_STABLE && state != KVO_PAD_STATE_FINDCTP1 && state != KVO_PAD_STATE_EXECCMD) return 0;
    const PadHostInput& input = l.state.pads[port][slot];
    std::uint8_t block[KVO_PAD_BLOCK_SIZE] = {};
    std::uint8_t id = IdOf(l, port, slot);
    block[0] = 0;
    block[1] = id;
    // 0x73 has 3 words, 6 bytes: buttons and sticks. 0x79 has 9 words, 18 bytes, up to byte 19.
    int words = id & 0x0F;
    if (words >= 1) {
        // Inverted, as a pressed button reads 0: START alone (0x0800) gives 0xF7 here and 0xFF in
        // the next byte.
        block[2] = static_cast<std::uint8_t>(~(input.buttons >> 8));
        block[3] = static_cast<std::uint8_t>(~input.buttons);
    }
    if (words >= 3) std::memcpy(block + 4, input.sticks, 4);
    if (words >= 9) std::memcpy(block + 8, input.pressures, 12);
    std::memcpy(data, block, sizeof block);
    return KVO_PAD_BLOCK_SIZE;
}

int kvoPadGetReqState(int port, int slot) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot)) return KVO_PAD_REQ_FAILED;
    Sync(l);
    const EmulatedPad& pad = l.pads[port][slot];
    // A change of kind drops a pending request and this then gives COMPLETE, so the mode itself is
    // to be read from the identification.
    if (pad.requestPending) return KVO_PAD_REQ_BUSY;
    return pad.requestState;
}

int kvoPadInfoMode(int port, int slot, int term, int offs) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot)) return 0;
    Sync(l);
    int state = StateOf(l, port, slot);
    if (state == KVO_PAD_STATE_DISCONNECTED || state == KVO_PAD_STATE_FINDPAD) return 0;
    const EmulatedPad& pad = l.pads[port][slot];
    switch (term) {
    // Gives 7 for both 0x73 and 0x79; the pressure mode does not show here, nor in the table
    // below, which has just the entries 4 and 7.
    case KVO_PAD_INFO_ID: return IdOf(l, port, slot) >> 4;
    case KVO_PAD_INFO_EXID: return 0;
    case KVO_PAD_INFO_TABLE:
        if (!AnalogCapable(pad.kind)) return 0;
        if (offs == -1) return 2;
        if (offs == 0) return kIdDigital >> 4;
        if (offs == 1) return kIdAnalog >> 4;
        return 0;
    default: return 0;
    }
}

int kvoPadSetMainMode(int port, int slot, int offs, int) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot)) return 0;
    Sync(l);
    // The kind is tested as well because an Unknown pad can be STABLE. A second request is turned
    // down while one is running, since the state is then EXECCMD.
    if (StateOf(l, port, slot) != KVO_PAD_STATE_STABLE || !AnalogCapable(l.pads[port][slot].kind)) return 0;
    if (offs != 0 && offs != 1) return 0;
    // From the pressure mode, offs 1 leads back to plain 0x73.
    return StartRequest(l, port, slot, offs == 1 ? kIdAnalog : kIdDigital);
}

int kvoPadInfoPressMode(int port, int slot) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot)) return 0;
    Sync(l);
    const EmulatedPad& pad = l.pads[port][slot];
    return StateOf(l, port, slot) == KVO_PAD_STATE_STABLE && pad.kind == PadKind::Pressure && pad.mode != kIdDigital ? 1 : 0;
}

int kvoPadEnterPressMode(int port, int slot) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot)) return 0;
    Sync(l);
    const EmulatedPad& pad = l.pads[port][slot];
    // The pressure mode is reached in two steps: analogue first through kvoPadSetMainMode, then,
    // once the pad is STABLE again, this call.
    if (StateOf(l, port, slot) != KVO_PAD_STATE_STABLE || pad.kind != PadKind::Pressure || pad.mode == kIdDigital) return 0;
    return StartRequest(l, port, slot, kIdPressure);
}

int kvoPadInfoAct(int port, int slot, int actuator, int term) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot)) return 0;
    Sync(l);
    if (StateOf(l, port, slot) != KVO_PAD_STATE_STABLE) return 0;
    int count = ActuatorCount(l.state.pads[port][slot]);
    if (actuator == -1) return count;
    if (actuator < 0 || actuator >= count) return 0;
    switch (term) {
    case KVO_PAD_ACT_FUNCTION: return 1;
    case KVO_PAD_ACT_SUB: return 0;
    case KVO_PAD_ACT_SIZE: return actuator == 0 ? 0 : 1;  // on/off, then 8 bits
    default: return 0;
    }
}

int kvoPadSetActAlign(int port, int slot, const std::uint8_t* data) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot) || data == nullptr) return 0;
    Sync(l);
    const PadHostInput& input = l.state.pads[port][slot];
    // The alignment bytes are not read; what counts is that the call was accepted.
    if (StateOf(l, port, slot) != KVO_PAD_STATE_STABLE || ActuatorCount(input) < 1 || !input.alignAccepted) return 0;
    EmulatedPad& pad = l.pads[port][slot];
    pad.aligned = true;
    ++pad.actuators.alignments;
    return 1;
}

int kvoPadSetActDirect(int port, int slot, const std::uint8_t* data) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!Valid(port, slot) || data == nullptr) return 0;
    Sync(l);
    if (StateOf(l, port, slot) != KVO_PAD_STATE_STABLE || ActuatorCount(l.state.pads[port][slot]) < 1) return 0;
    EmulatedPad& pad = l.pads[port][slot];
    ++pad.actuators.sends;
    // The record keeps the raw bytes even without an alignment, while the source gets 0 or 1 for
    // the small motor: a 5 is recorded as 5 and passed on as 1.
    pad.actuators.small = data[0];
    pad.actuators.large = data[1];
    pad.actuators.frame = l.frame;
    // Motors run only once the alignment has told the pad which byte is whose.
    if (l.source) l.source->Rumble(port, slot, pad.aligned ? (data[0] ? 1 : 0) : 0, pad.aligned ? data[1] : 0);
    return 1;
}

int kvoPadGetSlotMax(int port) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!ValidPort(port)) return 0;
    Sync(l);
    return l.multitapOpen[port] && l.state.multitap[port] ? KVO_PAD_SLOTS : 1;
}

// ------------------------------------------------------- multitap library
int kvoMtapInit() { return 1; }

int kvoMtapPortOpen(int port) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!ValidPort(port)) return 0;
    // Only the program's half; whether a multitap is really there comes from the source at each
    // sampling.
    l.multitapOpen[port] = true;
    return 1;
}

int kvoMtapPortClose(int port) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!ValidPort(port)) return 0;
    l.multitapOpen[port] = false;
    return 1;
}

int kvoMtapGetConnection(int port) {
    PadLibrary& l = L();
    std::lock_guard<std::recursive_mutex> lock(l.mutex);
    if (!ValidPort(port)) return 0;
    Sync(l);
    return l.multitapOpen[port] && l.state.multitap[port] ? 1 : 0;
}
