// The boot movie's decoding: one 640 x 512 picture of the demo disc's movie
// decoded and converted into the 720 x 512 RGBA picture, the movie player's
// work for each picture it shows (two fields, 40 ms). Read from GAME_DISC_DIR
// (else "disc"); skipped when the movie is missing.
#include "platform/mpeg/MpegVideo.h"
#include "platform/mpeg/PsDemux.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads the whole movie into memory and lets the demuxer's callback append each video payload to
// one vector, so the timed loop works on a bare video stream with no file access or demultiplexing
// in it. A file that cannot be opened gives an empty vector, which the benchmark takes as its sign
// to skip.
std::vector<std::uint8_t> MovieVideo() {
    const char* disc = std::getenv("GAME_DISC_DIR");
    std::ifstream in(std::string(disc != nullptr ? disc : "disc") + "/KOBROOT/KOBMOV.PSS", std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::uint8_t> video;
    mpeg::PsDemuxer demuxer;
    demuxer.SetCallback(
        mpeg::kStreamVideo,
        [](void* user, const std::uint8_t* data, std::uint32_t size, std::int64_t, std::int64_t) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(user);
            out->insert(out->end(), data, data + size);
            return true;
        },
        &video);
    demuxer.Demux(file.data(), static_cast<std::uint32_t>(file.size()));
    return video;
}

void BM_MovieDecodePicture(benchmark::State& state) {
    const std::vector<std::uint8_t> video = MovieVideo();
    if (video.empty()) {
        state.SkipWithError("no KOBROOT/KOBMOV.PSS on the disc");
        return;
    }
    std::vector<std::uint8_t> rgba(mpeg::kPictureBytes);
    auto decoder = std::make_unique<mpeg::VideoDecoder>();
    std::size_t at = 0;
    constexpr std::size_t kFeed = 2048;
    for (auto _ : state) {
        int width = 0, height = 0;
        // A picture is asked for before any data is fed, so one feed that completes several
        // pictures serves several iterations. The read position lives outside the loop and carries
        // on from one picture to the next.
        while (!decoder->TakePicture(rgba.data(), &width, &height)) {
            if (at >= video.size()) {
                // With the data used up, the decoder is told so once and asked again, so the
                // pictures it still holds come out before the movie restarts.
                if (!decoder->Finished()) {
                    decoder->EndOfStream();
                    continue;
                }
                state.PauseTiming();
                decoder = std::make_unique<mpeg::VideoDecoder>();
                at = 0;
                state.ResumeTiming();
            }
            // The last piece may be shorter than 2048 bytes, but never empty, since the position
            // is below the size here.
            const std::size_t n = std::min(kFeed, video.size() - at);
            decoder->Feed(video.data() + at, static_cast<std::uint32_t>(n));
            at += n;
        }
        benchmark::DoNotOptimize(rgba.data());
    }
}
BENCHMARK(BM_MovieDecodePicture)->Unit(benchmark::kMillisecond);

}  // namespace
