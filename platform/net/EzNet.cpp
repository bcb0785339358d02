/*
 * Imitates the network configuration and control libraries with one state record behind a mutex.
 * Starting a module sets its loaded flag, which the matching Init call requires. A configuration
 * found in the card file then goes to SetProperties, after which the interface can be requested.
 * No thread brings it up: the status query compares the clock with the time of the request and
 * makes the change itself. The test hooks alter the same record to force failures, shorten the
 * delay or start over.
 */
#include "platform/net/EzNet.h"

#include "platform/memcard/MemCard.h"
#include "platform/sif/Sif.h"

#include <chrono>
#include <cstring>
#include <mutex>

namespace {

using EzClock = std::chrono::steady_clock;

struct EzNetState {
    bool cnfLoaded = false, ctlLoaded = false;
    bool cnfUp = false, ctlUp = false;
    bool propertiesSet = false;
    // Never both true: a request sets starting only while up is false, and the status query clears
    // one as it sets the other.
    bool starting = false, up = false;
    // Has meaning only while starting is true.
    EzClock::time_point requested{};
    int delayMs = 1000;
    // One count per KvoEzNetStep, indexed by its value: 0 lets calls through, a positive count
    // falls by one per failure, a negative one never runs out.
    int failures[7] = {};
    int downCalls = 0;
};

std::mutex s_ezMutex;
EzNetState s_ez;

// Consumes one failure of the step; true when the call is to fail.
bool EzFails(KvoEzNetStep step) {
    // The caller must hold s_ezMutex, since the count is changed here.
    int& count = s_ez.failures[static_cast<int>(step)];
    if (count == 0) return false;
    if (count > 0) --count;
    return true;
}

int EzCnfModuleStart(int, const char*) {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    s_ez.cnfLoaded = true;
    return 0;
}

int EzCtlModuleStart(int, const char*) {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    s_ez.ctlLoaded = true;
    return 0;
}

bool EzPrintable(const char* begin, const char* end) {
    if (begin == end) return false;
    for (const char* p = begin; p < end; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || static_cast<unsigned char>(*p) > 0x7e) return false;
    return true;
}

// The card's path below its folder: "mc0:/BWNETCNF/BWNETCNF" -> "BWNETCNF/BWNETCNF".
const char* EzCardName(const char* file) {
    if (file == nullptr) return nullptr;
    if (std::strncmp(file, "mc0:/", 5) == 0) return file + 5;
    if (std::strncmp(file, "mc0:", 4) == 0) return file + 4;
    return nullptr;
}

}  // namespace

void kvoEzNetRegisterModules() {
    kvoSifRegisterHostModule("EZNETCNF.IRX", &EzCnfModuleStart);
    kvoSifRegisterHostModule("EZENTCTL.IRX", &EzCtlModuleStart);
}

int kvoEzNetCnfInit() {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    // The failure count is tested last, so a call refused because the module is not loaded uses up
    // none of the planned failures.
    if (!s_ez.cnfLoaded || EzFails(KvoEzNetStep::CnfInit)) return KVO_EZNET_ERROR;
    s_ez.cnfUp = true;
    return KVO_EZNET_OK;
}

int kvoEzNetCnfExit() {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    s_ez.cnfUp = false;
    return KVO_EZNET_OK;
}

int kvoEzNetCnfParse(const char* text, std::size_t size, char (*names)[KVO_EZNET_NAME_SIZE], int max) {
    if (text == nullptr || size > KVO_EZNET_MAX_FILE || max < 0) return -1;
    int count = 0;
    const char* p = text;
    const char* const end = text + size;
    while (p < end) {
        // The text is bounded by size and need not end in a zero, so the search is limited to what
        // is left; a last line without a newline ends at end.
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (eol == nullptr) eol = end;
        const char* lineEnd = eol;
        // Accepts files with CR LF line ends, which would otherwise fail the printable test.
        if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
        const std::size_t length = static_cast<std::size_t>(lineEnd - p);
        if (length != 0 && *p != '#') {
            // Eight is the seven characters of the keyword and its space plus at least one for the
            // name. The length test comes first so that the comparison stays inside the line.
            if (length < 8 || std::memcmp(p, "CONFIG ", 7) != 0) return -1;
            const char* name = p + 7;
            const std::size_t nameLength = static_cast<std::size_t>(lineEnd - name);
            // "CONFIG Home" is 11 long and leaves a name of 4. The limit of 63 characters keeps
            // one place for the terminator.
            if (nameLength >= KVO_EZNET_NAME_SIZE || !EzPrintable(name, lineEnd)) return -1;
            // Applies even when names is null, so a call that only counts is also bound by max.
            if (count >= max) return -1;
            if (names != nullptr) {
                std::memcpy(names[count], name, nameLength);
                names[count][nameLength] = '\0';
            }
            ++count;
        }
        p = eol == end ? end : eol + 1;
    }
    return count;
}

int kvoEzNetCnfList(const char* file, char (*names)[KVO_EZNET_NAME_SIZE], int max) {
    const char* cardName = EzCardName(file);
    if (cardName == nullptr || names == nullptr || max < 1) return -1;
    static char buffer[KVO_EZNET_MAX_FILE];
    static std::mutex bufferMutex;
    // The buffer is static and so shared by all callers; the lock is held until parsing has copied
    // the names out of it.
    std::lock_guard<std::mutex> lock(bufferMutex);
    const long read = kvoMcReadFile(cardName, buffer, sizeof buffer);
    // A missing card or file is a normal case with one built-in choice, while other read errors
    // are reported as -1 below.
    if (read == KVO_MC_NO_FILE || read == KVO_MC_NO_CARD) {
        std::strcpy(names[0], "Loopback");
        return 1;
    }
    if (read < 0) return -1;
    return kvoEzNetCnfParse(buffer, static_cast<std::size_t>(read), names, max);
}

int kvoEzNetCnfGetConfiguration(const char* file, const char* name, KvoEzNetConfig* out) {
    {
        // The inner block releases the state lock before the card is read, so the other calls do
        // not wait for that.
        std::lock_guard<std::mutex> lock(s_ezMutex);
        if (!s_ez.cnfUp || EzFails(KvoEzNetStep::CnfRead)) return KVO_EZNET_ERROR;
    }
    if (name == nullptr || out == nullptr) return KVO_EZNET_ERROR;
    char names[KVO_EZNET_MAX_CONFIGS][KVO_EZNET_NAME_SIZE];
    const int count = kvoEzNetCnfList(file, names, KVO_EZNET_MAX_CONFIGS);
    // A broken file gives a count of -1, which skips the loop and ends in the error return. With
    // duplicate names the first one matches.
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(names[i], name) != 0) continue;
        std::memset(out, 0, sizeof *out);
        std::strcpy(out->name, names[i]);
        out->valid = 1;
        return KVO_EZNET_OK;
    }
    return KVO_EZNET_ERROR;
}

int kvoEzNetCtlInit() {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    if (!s_ez.ctlLoaded || EzFails(KvoEzNetStep::CtlInit)) return KVO_EZNET_ERROR;
    s_ez.ctlUp = true;
    return KVO_EZNET_OK;
}

int kvoEzNetCtlExit() {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    s_ez.ctlUp = false;
    s_ez.starting = s_ez.up = false;
    return KVO_EZNET_OK;
}

int kvoEzNetCtlSetProperties(const KvoEzNetConfig* config) {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    if (!s_ez.ctlUp || config == nullptr || config->valid != 1 || EzFails(KvoEzNetStep::SetProperties))
        return KVO_EZNET_ERROR;
    s_ez.propertiesSet = true;
    return KVO_EZNET_OK;
}

int kvoEzNetCtlUpInterface() {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    if (!s_ez.ctlUp || !s_ez.propertiesSet || EzFails(KvoEzNetStep::Up)) return KVO_EZNET_ERROR;
    // A request while the interface is up changes nothing; one made while it is still starting
    // restarts the delay.
    if (!s_ez.up) {
        s_ez.starting = true;
        s_ez.requested = EzClock::now();
    }
    return KVO_EZNET_OK;
}

int kvoEzNetCtlDownInterface() {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    // Counted before the checks, so refused and failed calls are included.
    ++s_ez.downCalls;
    if (!s_ez.ctlUp || EzFails(KvoEzNetStep::Down)) return KVO_EZNET_ERROR;
    s_ez.starting = s_ez.up = false;
    return KVO_EZNET_OK;
}

int kvoEzNetCtlGetStatus(KvoEzNetStatus* status) {
    if (status == nullptr) return KVO_EZNET_ERROR;
    std::lock_guard<std::mutex> lock(s_ezMutex);
    if (!s_ez.ctlUp) return KVO_EZNET_ERROR;
    // The NeverUp count is only looked at, not used up, so the interface stays starting until the
    // count is set back to 0. With the default delay, a query 999 ms after the request reports
    // starting and one at 1000 ms reports up.
    if (s_ez.starting && s_ez.failures[static_cast<int>(KvoEzNetStep::NeverUp)] == 0 &&
        EzClock::now() - s_ez.requested >= std::chrono::milliseconds(s_ez.delayMs)) {
        s_ez.starting = false;
        s_ez.up = true;
    }
    status->state = s_ez.up ? KVO_EZNET_STATE_UP : s_ez.starting ? KVO_EZNET_STATE_STARTING : KVO_EZNET_STATE_DOWN;
    return KVO_EZNET_OK;
}

void kvoEzNetFailNext(KvoEzNetStep step, int count) {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    s_ez.failures[static_cast<int>(step)] = count;
}

void kvoEzNetSetUpDelay(int milliseconds) {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    s_ez.delayMs = milliseconds < 0 ? 0 : milliseconds;
}

void kvoEzNetReset() {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    // The loaded flags survive the reset; without them both Init calls would fail until the
    // modules were started again.
    const bool cnf = s_ez.cnfLoaded, ctl = s_ez.ctlLoaded;
    s_ez = EzNetState{};
    s_ez.cnfLoaded = cnf;
    s_ez.ctlLoaded = ctl;
}

int kvoEzNetDownCalls() {
    std::lock_guard<std::mutex> lock(s_ezMutex);
    return s_ez.downCalls;
}
