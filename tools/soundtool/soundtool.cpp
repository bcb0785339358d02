// soundtool: plays sounds through the game's sound driver client and the
// IOP sound driver, headless, into a WAV file.
//
//   soundtool demo OUT.wav
//     1 s of a 1 kHz tone on voice 9, left only; 1 s right only; 2 s of a
//     looped pack slice (1 kHz recorded at 48 kHz) on stream voice 0 at
//     pitch 2,048 (500 Hz); 1 s of 48 tones of different pitches at level
//     682 a side; 0.5 s of silence. 5.5 s, the same bytes every run.
//
//   soundtool minipak OUT HZ SAMPLES [loop]
//     a sample pack holding one sine of HZ at 48 kHz, SAMPLES long, half of
//     full scale, in ADPCM blocks (looped: its loop flags set).
#include "platform/iop/sound/SoundDriver.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/kernel/Kernel.h"
#include "platform/sif/Sif.h"
#include "sound/IopSoundDriver.h"
#include "tools/common/AdpcmEncoder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kStreamBufferBase = 20496;
constexpr std::uint32_t kStreamBufferBytes = 55040;
constexpr std::uint32_t kSampleArea = 515856;
constexpr int kStreamVoices = 9;
constexpr int kTonePack = 1;
constexpr int kSlicePack = 2;
constexpr int kToneSample = 100;
constexpr int kFull = 32767;

// A 1 kHz sine at 48 kHz, half of full scale: 336 samples (seven periods,
// twelve blocks) make a seamless loop.
std::vector<std::int16_t> Tone(int loops) {
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(336 * loops));
    const double pi = std::acos(-1.0);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(16384.0 * std::sin(2.0 * pi * 1000.0 * double(i) / 48000.0)));
    return pcm;
}

void Blanks(IopSoundDriver& driver, int n) {
    for (int i = 0; i < n; ++i) {
        driver.Flush(IopSoundDriver::kWait);
        kvoVBlankStep(1);
    }
}

int Demo(const char* out) {
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    IopSoundDriverRegister();
    if (kvoSifLoadModule("cdrom0:\\KOBROOT\\MODULES\\SDRDRV.IRX;1", 0, nullptr) < 0) {
        std::fprintf(stderr, "soundtool: the sound driver does not start\n");
        return 1;
    }
    IopSoundDriver& driver = IopSoundDriver::Instance();
    if (driver.Bind() < 0) {
        std::fprintf(stderr, "soundtool: the sound driver does not answer\n");
        return 1;
    }
    // The start-up the sound system makes.
    driver.StartDriver();
    driver.SetStreamVoiceCount(kStreamVoices);
    driver.SetStreamTransfer(0, 1024, 200);
    for (int i = 0; i < kStreamVoices; ++i)
        driver.PlaceStreamBuffer(i, kStreamBufferBase + std::uint32_t(i) * kStreamBufferBytes, kStreamBufferBytes);
    driver.Flush(IopSoundDriver::kWait);

    // The resident tone: a looped pack, brought into sample memory through
    // stream voice 0 as a resident pack is.
    const std::vector<std::uint8_t> tone = AdpcmEncoder::Encode(Tone(1), true);
    const std::vector<std::uint8_t> slice = AdpcmEncoder::Encode(Tone(143), false);
    if (!IopSoundDriverStorePack(kTonePack, tone.data(), std::uint32_t(tone.size())) ||
        !IopSoundDriverStorePack(kSlicePack, slice.data(), std::uint32_t(slice.size())))
        return 1;
    driver.SetSampleArea(kSampleArea);
    driver.Start(kTonePack, 0, 0, 0, 0, 0, 127, 0, 0);
    driver.PackTransferred();
    do Blanks(driver, 1);
    while (driver.GetVoice(0).state != IopSoundDriver::kFree);
    driver.DefineSample(kToneSample, kSampleArea);
    driver.Flush(IopSoundDriver::kWait);

    if (!kvoSoundOutputOpenWav(out)) return 1;
    driver.PlaySample(kToneSample, 9, kFull, 0, 4096, 0, 0);
    Blanks(driver, 50);
    driver.StopVoice(9);
    driver.PlaySample(kToneSample, 9, 0, kFull, 4096, 0, 0);
    Blanks(driver, 50);
    driver.StopVoice(9);
    driver.NamePackSlice(kSlicePack, 0, std::uint32_t(slice.size()));
    driver.Start(kSlicePack, 0, 0, kFull, kFull, 2048, 0, 0, 0);
    Blanks(driver, 100);
    driver.StopVoice(0);
    for (int v = 0; v < IopSoundDriver::kVoices; ++v) {
        const int pitch = 2048 + 128 * v;
        if (v < kStreamVoices)
            driver.Start(kToneSample, v, v, 682, 682, pitch, 1, 0, 0);
        else
            driver.PlaySample(kToneSample, v, 682, 682, pitch, 0, 0);
    }
    Blanks(driver, 50);
    for (int v = 0; v < IopSoundDriver::kVoices; ++v) driver.StopVoice(v);
    Blanks(driver, 25);
    kvoSoundOutputCloseWav();
    return 0;
}

int MiniPak(const char* out, double hz, long samples, bool loop) {
    if (samples <= 0 || hz <= 0) return 2;
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(samples));
    const double pi = std::acos(-1.0);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(16384.0 * std::sin(2.0 * pi * hz * double(i) / 48000.0)));
    const std::vector<std::uint8_t> pack = AdpcmEncoder::Encode(pcm, loop);
    std::FILE* f = std::fopen(out, "wb");
    if (!f || std::fwrite(pack.data(), 1, pack.size(), f) != pack.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "soundtool: %s cannot be written\n", out);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "demo") == 0) return Demo(argv[2]);
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "minipak") == 0)
        return MiniPak(argv[2], std::atof(argv[3]), std::atol(argv[4]), argc == 6 && std::strcmp(argv[5], "loop") == 0);
    std::fprintf(stderr, "usage: soundtool demo OUT.wav | soundtool minipak OUT HZ SAMPLES [loop]\n");
    return 2;
}
