// Program streams for the movie player's demultiplexer: each input is a
// stream, fed in pieces of varying size the way the read loop feeds it,
// with call-backs that now and then refuse a packet. Every payload must lie
// inside the bytes given, and every byte must be consumed in the end.
#include "platform/mpeg/PsDemux.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Sink {
    const std::uint8_t* begin;
    const std::uint8_t* end;
    std::uint32_t calls = 0;
    std::uint32_t sum = 0;
};

bool Take(void* user, const std::uint8_t* data, std::uint32_t size, std::int64_t pts, std::int64_t dts) {
    auto* sink = static_cast<Sink*>(user);
    if (data < sink->begin || data + size > sink->end) std::abort();
    if ((pts < -1 || pts >= (std::int64_t{1} << 33)) || (dts < -1 || dts >= (std::int64_t{1} << 33))) std::abort();
    for (std::uint32_t i = 0; i < size; ++i) sink->sum += data[i];
    // Every third packet is refused once.
    return ++sink->calls % 3 != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    // A block of exactly the input's size, so reading past it is caught.
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (size != 0) std::memcpy(copy, data, size);
    Sink sink{copy, copy + size};
    mpeg::PsDemuxer demuxer;
    demuxer.SetCallback(mpeg::kStreamVideo, &Take, &sink);
    demuxer.SetCallback(mpeg::kStreamPrivate1, &Take, &sink);
    std::size_t at = 0, limit = 0;
    std::uint32_t step = size ? copy[0] * 37u + 1 : 1;
    while (at < size) {
        limit = std::min(size, limit + step);
        const std::uint32_t used = demuxer.Demux(copy + at, static_cast<std::uint32_t>(limit - at));
        if (used > limit - at) std::abort();
        at += used;
        if (used == 0 && !demuxer.Paused() && limit == size) break;  // a cut packet at the end
    }
    std::free(copy);
    return 0;
}
