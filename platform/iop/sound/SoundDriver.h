// The IOP sound driver (SDRDRV.IRX): 48 voices over a 2 MiB sound memory
// (the one the sound library's remote interface transfers into), sample
// packs in a pack store of 32 MiB of IOP memory, and a software mixer.
//
// It serves remote procedure 0 of server 0x12345 on the caller's thread: a
// batch of 1,024 16-bit words (word 0 the command count, then each command
// as {opcode, argument count, arguments}) is run in order and answered with
// a reply of 2,048 bytes: one 28-byte voice-event record per sounding voice,
// then the status block. The voices advance at the kernel's vertical blank,
// 960 stereo frames (48 kHz) a blank, never on the audio device's clock, so
// a voice ends in the same frame in every run. While no output is on (no
// audio device, no WAV file) the voices advance by block arithmetic alone
// and end in the same frames as when they are mixed.
//
// Voices 0 to (stream voice count - 1) are stream voices, each with its
// stream buffer in sound memory: a start on one plays the slice of a loaded
// pack that the last opcode 41 named, refilling the buffer half by half, or
// (mode 127) copies a whole pack into the sample area, 55,040 bytes a blank.
#pragma once

#include <cstdint>

constexpr unsigned kSoundDriverRpcId = 0x12345;
constexpr int kSoundDriverVoices = 48;
constexpr int kSoundDriverBatchWords = 1024;
constexpr int kSoundDriverReplyBytes = 2048;
constexpr int kSoundDriverVoiceRecordBytes = 28;
constexpr std::uint32_t kSoundDriverFirstSerial = 0x1234;
constexpr std::uint32_t kSoundDriverPackStoreBytes = 32u << 20;
constexpr std::uint32_t kSoundDriverTransferBytesPerBlank = 55040;

// Registers the module under "SDRDRV.IRX", so that loading that module path
// starts it. Call once from the start-up list.
void IopSoundDriverRegister();

// One vertical blank of the driver (the kernel's IOP blank calls it; a
// runner without blanks of its own may call it once a frame).
void IopSoundDriverStep();

// ------------------------------------------------------------ host hooks
// Puts bytes into the pack store under a pack handle as a disc load would
// (tools and fuzzing). False when they do not fit.
bool IopSoundDriverStorePack(int handle, const std::uint8_t* data, std::uint32_t size);
// Commands the driver skipped (unknown opcodes) and batches it ended early
// (a command running past the batch or with the wrong count).
int IopSoundDriverSkippedCommands();
int IopSoundDriverCutBatches();
// The voices sounding now.
int IopSoundDriverSoundingVoices();
// Forgets every voice, sample and pack, as a fresh start of the module.
void IopSoundDriverReset();
