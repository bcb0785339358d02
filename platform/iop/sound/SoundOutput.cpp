/*
 * Fans each pushed blank out to two independent sinks: a small ring that the audio device drains
 * and a WAV file that grows in place. One mutex guards the state of both, so pushing, pulling,
 * attaching and opening may happen on different threads. A push converts the samples to
 * little-endian bytes once and then serves whichever sinks are on. Whether a sink is on is
 * mirrored in an atomic flag, refreshed under the lock, so the driver can ask without waiting for
 * a pull.
 */
#include "platform/iop/sound/SoundOutput.h"

#include "platform/kernel/Kernel.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

struct OutputState {
    std::mutex lock;
    bool device = false;
    std::uint8_t ring[kSoundDeviceRingBlanks][kSoundBytesPerBlank] = {};
    int first = 0;     // oldest blank
    int queued = 0;    // blanks in the ring
    std::uint32_t readAt = 0;  // bytes of the oldest blank already pulled
    int wav = -1;
    std::uint32_t wavBytes = 0;
};

// The state is allocated once and never destroyed, so a device callback that still runs while the
// program exits finds a live mutex.
OutputState& Out() {
    static OutputState* output = new OutputState;
    return *output;
}

std::atomic<bool> s_OutputActive{false};

void UpdateOutputActive(const OutputState& o) { s_OutputActive.store(o.device || o.wav >= 0); }

void WavPut32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void WavPut16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Repeats after short writes and interrupted calls until all bytes are out. Writing at explicit
// offsets lets the header be patched without disturbing where the next samples go.
bool WriteWavBytes(int fd, const std::uint8_t* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

constexpr std::uint32_t kWavHeaderBytes = 44;

void WavHeader(std::uint8_t* h, std::uint32_t dataBytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the 44-byte header: one blank of 3,840 bytes
    // gives 3,876.
    WavPut32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    WavPut32(h + 16, 16);
    WavPut16(h + 20, 1);  // PCM
    WavPut16(h + 22, 2);
    WavPut32(h + 24, 48000);
    WavPut32(h + 28, 48000 * 4);
    WavPut16(h + 32, 4);
    WavPut16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    WavPut32(h + 40, dataBytes);
}

}  // namespace

bool kvoSoundOutputActive() { return s_OutputActive.load(std::memory_order_relaxed); }

void kvoSoundOutputPush(const std::int16_t* frames) {
    OutputState& o = Out();
    std::lock_guard<std::mutex> guard(o.lock);
    std::uint8_t bytes[kSoundBytesPerBlank];
    for (int i = 0; i < kSoundFramesPerBlank * 2; ++i) WavPut16(bytes + 2 * i, static_cast<std::uint16_t>(frames[i]));
    if (o.device) {
        // With first at 2 and 4 blanks queued, first becomes 3 and queued 3, so the new blank
        // lands in slot (3 + 3) % 4 = 2, the one just freed. The read offset belonged to the
        // dropped blank and must restart.
        if (o.queued == kSoundDeviceRingBlanks) {  // the oldest goes
            o.first = (o.first + 1) % kSoundDeviceRingBlanks;
            --o.queued;
            o.readAt = 0;
        }
        std::memcpy(o.ring[(o.first + o.queued) % kSoundDeviceRingBlanks], bytes, kSoundBytesPerBlank);
        ++o.queued;
    }
    if (o.wav >= 0) {
        std::uint8_t header[kWavHeaderBytes];
        // Samples go out before the sizes that cover them, so a stop in between leaves a header
        // that describes only complete blanks.
        if (!WriteWavBytes(o.wav, bytes, kSoundBytesPerBlank, kWavHeaderBytes + o.wavBytes)) {
            kvoPrintf("Sound: the WAV file cannot be written (%s); it ends here\n", std::strerror(errno));
            ::close(o.wav);
            o.wav = -1;
            UpdateOutputActive(o);
            return;
        }
        o.wavBytes += kSoundBytesPerBlank;
        WavHeader(header, o.wavBytes);
        WriteWavBytes(o.wav, header + 4, 4, 4);
        WriteWavBytes(o.wav, header + 40, 4, 40);
    }
}

void kvoSoundOutputAttachDevice(bool attached) {
    OutputState& o = Out();
    std::lock_guard<std::mutex> guard(o.lock);
    o.device = attached;
    // Attaching and detaching both empty the ring, so a new device does not begin with old sound.
    o.first = o.queued = 0;
    o.readAt = 0;
    UpdateOutputActive(o);
}

void kvoSoundOutputPull(std::uint8_t* out, std::uint32_t bytes) {
    OutputState& o = Out();
    std::lock_guard<std::mutex> guard(o.lock);
    while (bytes > 0) {
        if (o.queued == 0) {  // ran dry: silence
            std::memset(out, 0, bytes);
            return;
        }
        // Requests need not match blanks: 5,000 bytes from a fresh ring take 3,840 from the first
        // blank and 1,160 from the next, where readAt then stays.
        const std::uint32_t n = std::min(bytes, kSoundBytesPerBlank - o.readAt);
        std::memcpy(out, o.ring[o.first] + o.readAt, n);
        out += n;
        bytes -= n;
        o.readAt += n;
        if (o.readAt == kSoundBytesPerBlank) {
            o.readAt = 0;
            o.first = (o.first + 1) % kSoundDeviceRingBlanks;
            --o.queued;
        }
    }
}

int kvoSoundOutputQueuedBlanks() {
    OutputState& o = Out();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.queued;
}

bool kvoSoundOutputOpenWav(const char* path) {
    OutputState& o = Out();
    std::lock_guard<std::mutex> guard(o.lock);
    // Opening replaces a WAV file that is already open.
    if (o.wav >= 0) ::close(o.wav);
    o.wav = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    o.wavBytes = 0;
    std::uint8_t header[kWavHeaderBytes];
    WavHeader(header, 0);
    if (o.wav < 0 || !WriteWavBytes(o.wav, header, kWavHeaderBytes, 0)) {
        kvoPrintf("Sound: the WAV file %s cannot be made (%s)\n", path, std::strerror(errno));
        if (o.wav >= 0) ::close(o.wav);
        o.wav = -1;
        UpdateOutputActive(o);
        return false;
    }
    UpdateOutputActive(o);
    return true;
}

void kvoSoundOutputCloseWav() {
    OutputState& o = Out();
    std::lock_guard<std::mutex> guard(o.lock);
    if (o.wav >= 0) ::close(o.wav);
    o.wav = -1;
    UpdateOutputActive(o);
}

bool kvoSoundOutputWavOpen() {
    OutputState& o = Out();
    std::lock_guard<std::mutex> guard(o.lock);
    return o.wav >= 0;
}
