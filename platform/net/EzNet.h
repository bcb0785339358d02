// Host stand-ins for the console's network configuration library (module
// "EZNETCNF.IRX") and network control library (module "EZENTCTL.IRX").
//
// The configuration file on the memory card is a text of ours: one
// "CONFIG NAME" line per configuration the player can choose ('#' starts a
// comment line). A card without the file offers the one configuration
// "Loopback". The control library brings the interface up one second of
// host time after the request; the stand-in's network reaches the loopback
// addresses only (Net.h).
#pragma once

#include <cstddef>

enum : int {
    KVO_EZNET_OK = 0,
    KVO_EZNET_ERROR = -1,
    KVO_EZNET_STATE_DOWN = 0,
    KVO_EZNET_STATE_STARTING = 1,
    KVO_EZNET_STATE_UP = 3,
    KVO_EZNET_NAME_SIZE = 64,  // a configuration name and its terminator
    KVO_EZNET_MAX_CONFIGS = 16,
    KVO_EZNET_MAX_FILE = 16 * 1024,
};

// One configuration record, as the configuration library fills it and the
// control library reads it.
struct KvoEzNetConfig {
    char name[KVO_EZNET_NAME_SIZE];
    int valid;  // 1 once read
};

struct KvoEzNetStatus {
    int state;  // KVO_EZNET_STATE_*
};

// Registers both host modules with the IOP. Call from the start-up list.
void kvoEzNetRegisterModules();

// ------------------------------------------------- configuration library
int kvoEzNetCnfInit();  // negative unless "EZNETCNF.IRX" was loaded
int kvoEzNetCnfExit();
// Reads the named configuration from the card file ("mc0:/..."); negative
// when the file or the name cannot be read.
int kvoEzNetCnfGetConfiguration(const char* file, const char* name, KvoEzNetConfig* out);
// The card file's reader: the names of a file text of size bytes, at most
// max of them, into names; the count, or -1 when the text is no
// configuration file (too large, a line too long, a name that is empty or
// not printable, more names than max, a line that is not CONFIG).
int kvoEzNetCnfParse(const char* text, std::size_t size, char (*names)[KVO_EZNET_NAME_SIZE], int max);
// The names the card offers (the file's, or "Loopback" without a file); -1
// when the file is broken.
int kvoEzNetCnfList(const char* file, char (*names)[KVO_EZNET_NAME_SIZE], int max);

// ------------------------------------------------------ control library
int kvoEzNetCtlInit();  // negative unless "EZENTCTL.IRX" was loaded
int kvoEzNetCtlExit();
int kvoEzNetCtlSetProperties(const KvoEzNetConfig* config);
int kvoEzNetCtlUpInterface();
int kvoEzNetCtlDownInterface();
int kvoEzNetCtlGetStatus(KvoEzNetStatus* status);

// ------------------------------------------------------------ test hooks
enum class KvoEzNetStep { CnfInit, CnfRead, CtlInit, SetProperties, Up, Down, NeverUp };
// The next `count` calls of the step fail (NeverUp: the interface stays
// starting while count > 0; count -1 for ever).
void kvoEzNetFailNext(KvoEzNetStep step, int count);
// Milliseconds of host time from the request to the interface up (1000).
void kvoEzNetSetUpDelay(int milliseconds);
// Back to the start: libraries down, no failures, the delay 1000 ms.
void kvoEzNetReset();
// Calls of kvoEzNetCtlDownInterface so far (for tests).
int kvoEzNetDownCalls();
