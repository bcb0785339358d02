// Host stand-in for the USB headset library: 16-bit signed mono audio at
// 8,000 samples a second, recorded from and played to a headset.
//
// The back end here is a file device: what it records comes from a WAV file
// (8 kHz mono 16-bit, or "-" for silence) fed at 160 samples a vertical
// blank and started over at its end, so runs repeat; what it plays goes to a WAV file at the same rate
// (silence where nothing was played). A script of lines "frame unplug" and
// "frame plug" (vertical-blank counts) pulls the headset out and puts it
// back, which the enumeration's change hint reports.
//
// The other back end is the host's own sound (the window's capture and
// playback devices), which the window registers while it is open.
//
// Every call runs on the caller's thread; the device keeps its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct LgAudFormat {
    std::uint8_t channels = 1;
    std::uint8_t bitsPerSample = 16;
    std::uint16_t sampleRate = 8000;
    std::uint16_t bufferMs = 200;
};

struct LgAudOpenParam {
    int mode = 3;  // 1 record, 2 play, 3 both
    LgAudFormat recording;
    LgAudFormat playback;
};

struct LgAudDeviceDesc {
    char name[32] = {};
    int recordingChannels = 0;
    int playbackChannels = 0;
};

// Results: 0 success, negative failure.
enum : int { LGAUD_SUCCESS = 0, LGAUD_ERROR = -1, LGAUD_NO_DEVICE = -2, LGAUD_INVALID = -3 };

int lgAudInit(void* reserved, void* reserved2);
int lgAudDeInit();
// Sets *hint to 1 when the devices changed since the last call, else 0.
int lgAudEnumHint(int* hint);
int lgAudEnumerate(int index, LgAudDeviceDesc* desc);
int lgAudOpen(int index, const LgAudOpenParam* param, int* handle);
int lgAudClose(int handle);
int lgAudSetRecordingLevel(int handle, int channel, int level);
int lgAudSetPlaybackLevel(int handle, int channel, int level);
int lgAudStartRecording(int handle);
int lgAudStartPlayback(int handle);
// Asynchronous read of up to *length bytes; *length becomes the bytes read
// when the call is waited for.
int lgAudARead(int handle, int mode, void* buffer, int* length);
int lgAudAWrite(int handle, int mode, const void* buffer, int length);
// Waits for the asynchronous call in progress (blocking 1).
int lgAudWait(int handle, int blocking);

// The file device (before lgAudInit): input WAV or "-", output WAV or ""
// for none, script file or "". Without it no headset is present.
void lgAudUseFileDevice(const std::string& input, const std::string& output, const std::string& script);
void lgAudUseNoDevice();
// The host's headset: 8 kHz mono 16-bit capture and playback. open false
// when the host has none; read takes length bytes when that many were
// recorded (false otherwise: nothing taken); write queues what is played.
struct LgAudHostDevice {
    bool (*open)();
    void (*close)();
    bool (*read)(void* buffer, int length);
    void (*write)(const void* buffer, int length);
};
// The window sets its device while it is open (null: none); the host
// device is the headset (before lgAudInit) when one is set.
void lgAudSetHostDevice(const LgAudHostDevice* device);
bool lgAudUseHostDevice();
// The device's vertical-blank clock (the kernel's count unless a test sets
// its own) and the playback level the device was last set to.
void lgAudSetClock(std::uint64_t (*clock)());
int lgAudGetPlaybackLevel();
// Reads an 8 kHz mono 16-bit WAV's samples; false when it is none.
bool lgAudReadWav(const std::string& path, std::string* samples);
// The same from bytes in memory: RIFF chunks walked with their sizes checked.
bool lgAudParseWav(const std::uint8_t* data, std::size_t size, std::string* samples);
bool lgAudWriteWav(const std::string& path, const std::string& samples);
