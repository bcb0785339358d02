// Where the sound driver's mix goes: the host's audio device (the window
// module's, which pulls), a WAV file, both or neither. The driver pushes one
// vertical blank of 960 stereo frames (48 kHz, 16-bit) at a time, and mixes
// at all only while some output is on.
#pragma once

#include <cstdint>

constexpr int kSoundFramesPerBlank = 960;
constexpr std::uint32_t kSoundBytesPerBlank = kSoundFramesPerBlank * 4;
constexpr int kSoundDeviceRingBlanks = 4;

// True while the device is attached or a WAV file is open.
bool kvoSoundOutputActive();
// One blank of interleaved left/right samples.
void kvoSoundOutputPush(const std::int16_t* frames);

// The audio device (the window's thread attaches it; its callback pulls).
// The device drains a ring of at most four blanks: when it runs dry it plays
// silence, when the ring is full the oldest blank goes.
void kvoSoundOutputAttachDevice(bool attached);
void kvoSoundOutputPull(std::uint8_t* out, std::uint32_t bytes);
// Blanks waiting in the ring (for checks).
int kvoSoundOutputQueuedBlanks();

// The WAV file: 48 kHz 16-bit stereo PCM from the next pushed blank on. Its
// header is rewritten after every blank, so the file is whole however the
// program ends. Returns false (having said why) when it cannot be made.
bool kvoSoundOutputOpenWav(const char* path);
void kvoSoundOutputCloseWav();
bool kvoSoundOutputWavOpen();
