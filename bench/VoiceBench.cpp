// The voice chat's codec work: 640 bytes of audio (40 ms) encoded into one
// voice packet, and one packet decoded back into audio.
#include "Network/VoiceChat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

// A voiced sound: a 140 Hz buzz with two formants, at 8 kHz.
void FillSpeechLike(std::uint8_t* bytes, int samples)
{
    for (int i = 0; i < samples; ++i) {
        const double t = i / 8000.0;
        const double v = 6000 * std::sin(2 * M_PI * 140 * t) + 3000 * std::sin(2 * M_PI * 700 * t) +
                         1500 * std::sin(2 * M_PI * 1200 * t);
        const auto s = static_cast<std::int16_t>(v);
        bytes[2 * i] = static_cast<std::uint8_t>(s);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8);
    }
}

}  // namespace

static void BM_VoiceEncodePacket(benchmark::State& state)
{
    VoiceCodec codec;
    codec.Create();
    std::uint8_t audio[640], packet[66];
    FillSpeechLike(audio, 320);
    for (auto _ : state) {
        int room = 66;
        codec.Encode(audio, 640, packet, &room);
        benchmark::DoNotOptimize(packet);
    }
    codec.Destroy();
}
BENCHMARK(BM_VoiceEncodePacket);

static void BM_VoiceDecodePacket(benchmark::State& state)
{
    VoiceCodec codec;
    codec.Create();
    std::uint8_t audio[640], packet[66];
    FillSpeechLike(audio, 320);
    int room = 66;
    codec.Encode(audio, 640, packet, &room);
    for (auto _ : state) {
        int out = 640;
        codec.Decode(packet, 66, audio, &out);
        benchmark::DoNotOptimize(audio);
    }
    codec.Destroy();
}
BENCHMARK(BM_VoiceDecodePacket);
