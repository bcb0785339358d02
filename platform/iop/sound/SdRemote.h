// Host stand-in for the sound library's remote interface to the IOP sound
// driver: parameter settings, the looping block transfer of an IOP buffer
// and voice transfers into sound memory. A looping transfer plays its IOP
// buffer as 48 kHz 16-bit stereo: the sound driver pulls 3,840 bytes (20 ms)
// a vertical blank into its mix once it runs, else the play position moves
// that much for each vertical blank the caller reports.
#pragma once

#include <cstdint>

enum : int {
    KVO_SD_REMOTE_INIT = 0x8000,
    KVO_SD_SET_PARAM = 0x8010,
    KVO_SD_VOICE_TRANS = 0x80D0,
    KVO_SD_BLOCK_TRANS = 0x80E0,
    KVO_SD_BLOCK_TRANS_STATUS = 0x8100,
};
// Block transfer modes.
enum : int { KVO_SD_TRANS_STOP = 2, KVO_SD_TRANS_LOOP = 19 };

constexpr std::uint32_t kSdBytesPerVBlank = 3840;
constexpr std::uint32_t kSdMemoryBytes = 2 * 1024 * 1024;

int kvoSdRemoteInit();
// One call on the remote channel:
//   0x8000 (): 0.
//   0x8010 (param, value): stores the parameter; 0.
//   0x80E0 (channel, mode, iopAddress, size, startOffset): mode 19 starts a
//     looping transfer of the IOP buffer from startOffset; mode 2 stops it
//     and returns its play offset. -1 for a bad buffer.
//   0x8100 (channel): the current play offset of a running transfer.
//   0x80D0 (channel, iopAddress, soundMemoryAddress, size): copies into
//     sound memory; -1 when outside.
std::int32_t kvoSdRemote(int channel, int call, std::int32_t a0 = 0, std::int32_t a1 = 0, std::int32_t a2 = 0,
                         std::int32_t a3 = 0, std::int32_t a4 = 0);
// One vertical blank of playback (nothing while the driver pulls).
void kvoSdRemoteVBlank();
// The puller (the sound driver): attached while it runs; Pull fills out with
// the looping transfer's next bytes (silence when none runs).
void kvoSdRemoteAttachAudio(bool attached);
void kvoSdRemotePull(std::uint8_t* out, std::uint32_t bytes);
// A parameter's last value (0 when never set).
std::int32_t kvoSdRemoteParam(int param);
// The sound memory, shared with the sound driver.
std::uint8_t* kvoSdMemory();
