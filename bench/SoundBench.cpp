// The sound driver's per-frame work: one vertical blank of 48 voices mixed
// (39 resident, 9 stream), the same stepped without output, and a full batch
// of commands sent, run by the driver, answered and decoded.
#include "platform/iop/sound/SdRemote.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/sif/Sif.h"
#include "match/MatchEventRecords.h"
#include "sound/ChantModule.h"
#include "sound/GameSfxModule.h"
#include "sound/IopSoundDriver.h"
#include "sound/SoundInterface.h"
#include "sound/SoundSample.h"
#include "sound/StreamManager.h"
#include "sound/WallaModule.h"
#include "tools/common/AdpcmEncoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

// Named, not anonymous: the unity build puts this file beside others.
namespace sound_bench {

constexpr std::uint32_t kSampleArea = 515856;

std::vector<std::uint8_t> Tone(double hz, int samples, bool loop) {
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        pcm[std::size_t(i)] = static_cast<std::int16_t>(12000 * std::sin(2 * 3.14159265358979 * hz * i / 48000.0));
    return AdpcmEncoder::Encode(pcm, loop);
}

// The driver running with 39 looped resident voices and 9 looped slices.
IopSoundDriver& FortyEightVoices() {
    IopSoundDriverRegister();
    kvoSifLoadModule("SDRDRV.IRX", 0, nullptr);
    IopSoundDriverReset();
    IopSoundDriver& d = IopSoundDriver::Instance();
    d.Bind();
    d.StartDriver();
    d.SetStreamVoiceCount(9);
    for (int i = 0; i < 9; ++i) d.PlaceStreamBuffer(i, 20496 + std::uint32_t(i) * 55040, 55040);
    d.SetSampleArea(kSampleArea);
    // A long looped resident sound (3 s) so the voices cross many blocks.
    const std::vector<std::uint8_t> resident = Tone(440, 336 * 430, true);
    std::memcpy(kvoSdMemory() + kSampleArea, resident.data(), resident.size());
    d.DefineSample(1, kSampleArea);
    const std::vector<std::uint8_t> slice = Tone(1000, 48048, false);
    IopSoundDriverStorePack(2, slice.data(), std::uint32_t(slice.size()));
    for (int v = 0; v < 9; ++v) {
        d.NamePackSlice(2, 0, std::uint32_t(slice.size()));
        d.Start(2, v, v, 700, 700, 4096 + 16 * v, 0, 0, 0);
    }
    for (int v = 9; v < 48; ++v) d.PlaySample(1, v, 700, 700, 4096 + 16 * v, 0, 0);
    d.Flush(IopSoundDriver::kWait);
    return d;
}

void BM_SoundMix48Voices(benchmark::State& state) {
    FortyEightVoices();
    kvoSoundOutputAttachDevice(true);
    for (auto _ : state) IopSoundDriverStep();
    state.counters["voices"] = IopSoundDriverSoundingVoices();
    kvoSoundOutputAttachDevice(false);
}
BENCHMARK(BM_SoundMix48Voices)->Unit(benchmark::kMicrosecond);

void BM_SoundDriverStepSilent(benchmark::State& state) {
    FortyEightVoices();
    kvoSoundOutputAttachDevice(false);
    for (auto _ : state) IopSoundDriverStep();
    state.counters["voices"] = IopSoundDriverSoundingVoices();
}
BENCHMARK(BM_SoundDriverStepSilent)->Unit(benchmark::kMicrosecond);

void BM_SoundDriverBatch(benchmark::State& state) {
    IopSoundDriver& d = FortyEightVoices();
    for (auto _ : state) {
        // 203 level changes: 1,015 words, with the status request a full batch.
        for (int i = 0; i < 203; ++i) d.SetLevels(9 + i % 39, 600 + i, 600 - i);
        d.Flush(IopSoundDriver::kNoWait);
    }
    state.counters["voices"] = IopSoundDriverSoundingVoices();
}
BENCHMARK(BM_SoundDriverBatch)->Unit(benchmark::kMicrosecond);

// One frame of the sound system: Update with nine held channels looked at,
// the rack's batch (with its status request) sent, run and answered.
void BM_SoundFrame(benchmark::State& state) {
    IopSoundDriverRegister();
    kvoSifLoadModule("SDRDRV.IRX", 0, nullptr);
    InitSoundSystem();
    Sound::Interface* sound = Sound::Interface::Instance();
    StreamManager* streams = StreamManager::Instance();
    if (!sound || !streams) {
        state.SkipWithError("no sound system");
        return;
    }
    for (int i = 0; i < StreamManager::kChannels; ++i) streams->Channel(i).m_State = StreamChannel::kHeld;
    for (auto _ : state) sound->Update();
    for (int i = 0; i < StreamManager::kChannels; ++i) streams->Release(i);
}
BENCHMARK(BM_SoundFrame)->Unit(benchmark::kMicrosecond);

}  // namespace sound_bench

namespace sound_bench {

// A kick heard by the effects module, its pan worked out and its sample's
// start queued for the driver.
void BM_SoundEffectEvent(benchmark::State& state) {
    IopSoundDriver& d = FortyEightVoices();
    GameSfxModule sfx("/sound/none.xml");
    auto* list = new EffectSampleList;
    list->m_Samples = new EffectSample*[2];
    for (int i = 0; i < 2; ++i) {
        list->m_Samples[i] = new EffectSample;
        list->m_Samples[i]->m_Handle = 1;
    }
    list->m_Count = 2;
    sfx.SetSlot(GameSfx::KickEffect(10), list);
    const PlayEventRecord kick(10, 0, 0, Vec4{}, Vec4{1500.0f, 0.0f, -2000.0f, 1.0f}, 3, 0, -1, 24.0f);
    int n = 0;
    for (auto _ : state) {
        sfx.OnKick(&kick);
        if (++n == 64) {
            d.Flush(IopSoundDriver::kNoWait);
            n = 0;
        }
    }
    benchmark::DoNotOptimize(sfx.m_Played);
}
BENCHMARK(BM_SoundEffectEvent)->Unit(benchmark::kMicrosecond);

}  // namespace sound_bench

namespace sound_bench {

// One frame of a match's sound: the walla of both sides following the
// crowd's levels, the chants' decision, and the update every module hears.
void BM_SoundMatchFrame(benchmark::State& state) {
    IopSoundDriverRegister();
    kvoSifLoadModule("SDRDRV.IRX", 0, nullptr);
    InitSoundSystem();
    Sound::Interface* sound = Sound::Interface::Instance();
    if (!sound) {
        state.SkipWithError("no sound system");
        return;
    }
    sound->StartMatch();
    WallaModule walla("/sound/none.xml");
    ChantModule chants("/sound/none.xml");
    chants.SetMood(0, 20);
    float level = 0.0f;
    for (auto _ : state) {
        level = level > 60.0f ? 0.0f : level + 0.01f;
        walla.UpdateSide(0, WallaModule::TargetMood(level, level * 0.5f, 0.0f));
        walla.UpdateSide(1, WallaModule::TargetMood(50.0f - level, 10.0f, 1.0f));
        chants.Decide();
        sound->Update();
    }
    benchmark::DoNotOptimize(walla.GetSide(0).mood);
    sound->LeaveMatch();
}
BENCHMARK(BM_SoundMatchFrame)->Unit(benchmark::kMicrosecond);

}  // namespace sound_bench
