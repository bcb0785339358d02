/*
 * Keeps what the remote sound calls set up: the parameters, one looping block transfer and the
 * sound memory, all in one SoundDriver behind its lock. kvoSdRemote starts and stops the transfer.
 * Its offset then moves through kvoSdRemotePull or, while no puller is attached, through
 * kvoSdRemoteVBlank, so that one blank does not advance it twice.
 */
#include "platform/iop/sound/SdRemote.h"

#include "platform/sif/Sif.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct SoundDriver {
    std::mutex lock;
    std::map<int, std::int32_t> params;
    bool playing = false;
    bool audio = false;
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(kSdMemoryBytes, 0);
};

SoundDriver& Driver() {
    static SoundDriver driver;
    return driver;
}

}  // namespace

int kvoSdRemoteInit() { return 0; }

std::int32_t kvoSdRemote(int, int call, std::int32_t a0, std::int32_t a1, std::int32_t a2, std::int32_t a3,
                         std::int32_t a4) {
    SoundDriver& d = Driver();
    std::lock_guard<std::mutex> guard(d.lock);
    switch (call) {
    case KVO_SD_REMOTE_INIT:
        d.playing = false;
        return 0;
    case KVO_SD_SET_PARAM:
        d.params[a0] = a1;
        return 0;
    case KVO_SD_BLOCK_TRANS: {
        const int mode = a1;
        if (mode == KVO_SD_TRANS_STOP) {
            d.playing = false;
            return static_cast<std::int32_t>(d.offset);
        }
        if (mode != KVO_SD_TRANS_LOOP) return -1;
        const auto size = static_cast<std::uint32_t>(a3);
        if (size == 0 || !kvoIopPointer(static_cast<std::uint32_t>(a2))) return -1;
        d.size = size;
        d.address = static_cast<std::uint32_t>(a2);
        // The offset has to stay below size, as the pull subtracts it from size: a start of 5,000
        // in a 4,096-byte buffer begins at 904.
        d.offset = static_cast<std::uint32_t>(a4) % size;
        d.playing = true;
        return 0;
    }
    case KVO_SD_BLOCK_TRANS_STATUS:
        return static_cast<std::int32_t>(d.offset);
    case KVO_SD_VOICE_TRANS: {
        const void* src = kvoIopPointer(static_cast<std::uint32_t>(a0));
        const auto dest = static_cast<std::uint32_t>(a1);
        const auto size = static_cast<std::uint32_t>(a2);
        // dest is tested first so that the subtraction cannot wrap; adding dest and size instead
        // could overflow and pass.
        if (!src || dest > kSdMemoryBytes || size > kSdMemoryBytes - dest) return -1;
        std::memcpy(d.memory.data() + dest, src, size);
        return static_cast<std::int32_t>(size);
    }
    default:
        (void)a3;
        return -1;
    }
}

void kvoSdRemoteVBlank() {
    SoundDriver& d = Driver();
    std::lock_guard<std::mutex> guard(d.lock);
    if (d.playing && d.size && !d.audio) d.offset = (d.offset + kSdBytesPerVBlank) % d.size;
}

void kvoSdRemoteAttachAudio(bool attached) {
    SoundDriver& d = Driver();
    std::lock_guard<std::mutex> guard(d.lock);
    d.audio = attached;
}

void kvoSdRemotePull(std::uint8_t* out, std::uint32_t bytes) {
    SoundDriver& d = Driver();
    std::lock_guard<std::mutex> guard(d.lock);
    const auto* buffer = static_cast<const std::uint8_t*>(kvoIopPointer(d.address));
    if (!d.playing || !d.size || !buffer) {
        std::memset(out, 0, bytes);
        return;
    }
    while (bytes > 0) {
        // Copies up to the buffer's end, then wraps: with 1,000 bytes left of an 8,192-byte
        // buffer, a pull of 3,840 takes 1,000 and then 2,840 from the start.
        const std::uint32_t n = std::min(bytes, d.size - d.offset);
        std::memcpy(out, buffer + d.offset, n);
        out += n;
        bytes -= n;
        d.offset = (d.offset + n) % d.size;
    }
}

std::int32_t kvoSdRemoteParam(int param) {
    SoundDriver& d = Driver();
    std::lock_guard<std::mutex> guard(d.lock);
    const auto it = d.params.find(param);
    return it == d.params.end() ? 0 : it->second;
}

// Needs no lock, since the vector is sized once and never resized, so the address stays good for
// as long as the driver keeps it.
std::uint8_t* kvoSdMemory() { return Driver().memory.data(); }
