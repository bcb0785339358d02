/*
 * Plays the part of one headset, whose samples come from a WAV file or from a host device that
 * someone has registered. Nothing runs in the background: the calls read a blank counter and catch
 * up, with ApplyScript handling plug events during enumeration and AdvancePlayback producing the
 * output that is due. A read or write is only noted when it is made, and lgAudWait completes it.
 * All of this works on one shared s_Headset under its lock, which the helpers expect their caller
 * to hold. The order is to choose a device, then lgAudInit, lgAudOpen, a start call, and pairs of
 * read or write and wait.
 */
#include "platform/usb/UsbAudio.h"

#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

namespace {

// At 8,000 samples a second, 160 samples last 20 ms, so the pacing assumes 50 blanks a second.
constexpr int kSamplesPerBlank = 160;
constexpr int kBytesPerBlank = kSamplesPerBlank * 2;
constexpr int kHandle = 1;

struct ScriptEvent {
    // An absolute value of the headset clock, not a count from lgAudInit.
    std::uint64_t frame;
    bool plugged;
};

struct FileHeadset {
    std::mutex lock;
    bool configured = false;
    bool host = false;  // the host's device in place of the files
    bool initialised = false;
    std::string input;        // the samples recorded, as bytes
    std::string outputPath;
    std::string output;       // the samples played
    std::vector<ScriptEvent> script;
    std::size_t nextEvent = 0;
    bool plugged = true;
    // Stays 1 until lgAudEnumHint collects it, so a change between two polls is not lost.
    int hint = 0;
    bool open = false;
    bool recording = false;
    bool playing = false;
    int playbackLevel = 0;
    std::size_t recorded = 0;       // bytes handed out
    std::uint64_t playedTo = 0;     // the blank the output has reached
    std::string queue;              // written, not yet played
    // The asynchronous call in progress.
    int pending = 0;  // 0 none, 1 read, 2 write
    // Both pointers belong to the caller and are written only when the read completes, in
    // lgAudWait or lgAudClose, so they must stay valid until then.
    void* readBuffer = nullptr;
    int* readLength = nullptr;
};

FileHeadset s_Headset;
// Not owned: whoever registers the table keeps it alive until another one, or null, replaces it.
const LgAudHostDevice* s_HostDevice = nullptr;
std::uint64_t (*s_HeadsetClock)() = nullptr;

std::uint64_t HeadsetNow() { return s_HeadsetClock ? s_HeadsetClock() : kvoVBlankCount(); }

// The top byte is widened before its shift, because as an int it could reach the sign bit. The
// bytes 40 1F 00 00 give 8000.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t Le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Applies each event that is due, in order. With "100 unplug" and "200 plug" first looked at on
// blank 250, the headset ends up plugged, but the hint is 1 and the device is closed, so the
// program has to open it again.
void ApplyScript(FileHeadset& h)
{
    const std::uint64_t now = HeadsetNow();
    while (h.nextEvent < h.script.size() && h.script[h.nextEvent].frame <= now) {
        if (h.plugged != h.script[h.nextEvent].plugged) {
            h.plugged = h.script[h.nextEvent].plugged;
            h.hint = 1;
            if (!h.plugged) h.open = h.recording = h.playing = false;
        }
        ++h.nextEvent;
    }
}

// The output advances 160 samples a blank: what was written, else silence.
void AdvancePlayback(FileHeadset& h)
{
    const std::uint64_t now = HeadsetNow();
    if (h.host) {
        // The host paces its own playback, so the whole queue is handed over at once. It is
        // emptied even when nobody takes it.
        if (h.playing && s_HostDevice != nullptr && !h.queue.empty())
            s_HostDevice->write(h.queue.data(), int(h.queue.size()));
        h.queue.clear();
        h.playedTo = now;
        return;
    }
    // Blanks that pass while nothing plays or no output is kept count as done, so they add no
    // silence later.
    if (!h.playing || h.outputPath.empty()) {
        h.playedTo = now;
        return;
    }
    // Each blank adds exactly 320 bytes. With playedTo 10, now 13 and 640 bytes queued, two blanks
    // of sound and one of zeros are appended.
    for (; h.playedTo < now; ++h.playedTo) {
        const std::size_t take = std::min<std::size_t>(kBytesPerBlank, h.queue.size());
        h.output.append(h.queue, 0, take);
        h.queue.erase(0, take);
        h.output.append(kBytesPerBlank - take, '\0');
    }
}

void FinishRead(FileHeadset& h)
{
    if (h.pending != 1) return;
    if (h.host) {
        // What the host recorded, once a whole read's worth is there;
        // silence until then (nothing recorded is dropped).
        const int n = std::max(0, *h.readLength);
        // The host gives all n bytes or none, and in the second case the caller gets n bytes of
        // silence. Either way the length stays as requested.
        if (s_HostDevice == nullptr || !s_HostDevice->read(h.readBuffer, n)) std::memset(h.readBuffer, 0, std::size_t(n));
        h.pending = 0;
        return;
    }
    // A blocking read gets all it asked for: the input is streamed at the
    // rate the game reads it, 640 bytes every second blank.
    const std::size_t n = std::size_t(std::max(0, *h.readLength));
    auto* out = static_cast<std::uint8_t*>(h.readBuffer);
    for (std::size_t i = 0; i < n; ++i) {
        // With 1,000 bytes of input and 640 already handed out, a read of 640 takes bytes 640 to
        // 999 and then 0 to 279.
        const std::size_t at = h.recorded + i;
        // The input repeats, so speech is there whenever the talk starts.
        out[i] = h.input.empty() ? 0 : std::uint8_t(h.input[at % h.input.size()]);
    }
    h.recorded += n;
    *h.readLength = int(n);
    h.pending = 0;
}

}  // namespace

// Walks the chunks until it meets "data", which must come after a valid "fmt " chunk. *samples is
// changed only on success, and callers rely on that to keep an empty input after a failure.
bool lgAudParseWav(const std::uint8_t* data, std::size_t size, std::string* samples)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) return false;
    bool format = false;
    for (std::size_t at = 12; at + 8 <= size;) {
        const std::uint32_t length = Le32(data + at + 4);
        const std::uint8_t* body = data + at + 8;
        const std::size_t left = size - at - 8;
        // Comparing with the bytes left, rather than adding length to the position, cannot
        // overflow and keeps the reads of the body in range.
        if (length > left) return false;
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            if (length < 16) return false;
            // PCM, mono, 8 kHz, 16 bits.
            if (Le16(body) != 1 || Le16(body + 2) != 1 || Le32(body + 4) != 8000 || Le16(body + 14) != 16) return false;
            format = true;
        } else if (std::memcmp(data + at, "data", 4) == 0) {
            if (!format) return false;
            // An odd last byte is dropped so that only whole 16-bit samples remain.
            samples->assign(reinterpret_cast<const char*>(body), length & ~1u);
            return true;
        }
        // Chunks are padded to an even size: one of 5 bytes moves the position by 8 + 5 + 1 = 14.
        at += 8 + std::size_t(length) + (length & 1);
    }
    return false;
}

bool lgAudReadWav(const std::string& path, std::string* samples)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return lgAudParseWav(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), samples);
}

bool lgAudWriteWav(const std::string& path, const std::string& samples)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    // The fields are written byte by byte, so the file is little-endian whatever the machine's
    // byte order.
    const auto u32 = [&](std::uint32_t v) {
        const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, out);
    };
    const auto u16 = [&](std::uint16_t v) {
        const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, out);
    };
    const auto n = std::uint32_t(samples.size());
    std::fwrite("RIFF", 1, 4, out);
    // The 36 covers "WAVE" (4), the format chunk (8 + 16) and the data chunk's header (8).
    u32(36 + n);
    std::fwrite("WAVEfmt ", 1, 8, out);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    // Bytes a second: 8,000 samples of 2 bytes. The next two fields are the bytes and the bits of
    // one sample.
    u32(16000);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, out);
    u32(n);
    std::fwrite(samples.data(), 1, samples.size(), out);
    // Closing flushes what is still buffered, so a write error may first show here.
    return std::fclose(out) == 0;
}

void lgAudUseFileDevice(const std::string& input, const std::string& output, const std::string& script)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    s_Headset.configured = true;
    s_Headset.host = false;
    s_Headset.input.clear();
    // An unreadable input is not fatal: it stays empty, and FinishRead then supplies zeros.
    if (input != "-" && !input.empty() && !lgAudReadWav(input, &s_Headset.input))
        std::fprintf(stderr, "headset: %s is no 8 kHz mono 16-bit WAV; recording silence\n", input.c_str());
    s_Headset.outputPath = output;
    s_Headset.script.clear();
    if (!script.empty()) {
        std::ifstream lines(script);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            long long frame = -1;
            std::string word;
            // Lines that do not parse, have a negative frame or use another word are skipped.
            if (!(fields >> frame >> word) || frame < 0 || (word != "plug" && word != "unplug")) continue;
            s_Headset.script.push_back({std::uint64_t(frame), word == "plug"});
        }
        // ApplyScript stops at the first event still to come, so the list must be in order. The
        // stable sort keeps file order within a frame: "50 unplug" before "50 plug" ends plugged.
        std::stable_sort(s_Headset.script.begin(), s_Headset.script.end(),
                         [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    }
}

void lgAudUseNoDevice()
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    s_Headset.configured = false;
    s_Headset.host = false;
}

void lgAudSetHostDevice(const LgAudHostDevice* device)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    // The old device is closed while its pointer is still known.
    if (device == nullptr && s_Headset.host && s_Headset.open && s_HostDevice != nullptr) s_HostDevice->close();
    s_HostDevice = device;
    if (s_Headset.host) {
        if (device == nullptr) s_Headset.open = s_Headset.recording = s_Headset.playing = false;
        // Raised both when a device arrives and when it goes, so the program enumerates again.
        s_Headset.hint = 1;
    }
}

bool lgAudUseHostDevice()
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    s_Headset.host = s_HostDevice != nullptr;
    s_Headset.configured = s_Headset.host;
    s_Headset.input.clear();
    // With no output path, lgAudDeInit writes no file for the host device.
    s_Headset.outputPath.clear();
    s_Headset.script.clear();
    return s_Headset.host;
}

void lgAudSetClock(std::uint64_t (*clock)()) { s_HeadsetClock = clock; }

int lgAudGetPlaybackLevel()
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    return s_Headset.playbackLevel;
}

int lgAudInit(void*, void*)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    FileHeadset& h = s_Headset;
    h.initialised = true;
    // The script starts over. Events whose frame has already passed take effect at the next
    // enumeration.
    h.nextEvent = 0;
    h.plugged = true;
    // The first enumeration reports the headset that is there.
    h.hint = h.configured ? 1 : 0;
    h.open = h.recording = h.playing = false;
    h.output.clear();
    h.queue.clear();
    h.pending = 0;
    h.recorded = 0;
    h.playbackLevel = 0;
    return LGAUD_SUCCESS;
}

int lgAudDeInit()
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    FileHeadset& h = s_Headset;
    if (!h.initialised) return LGAUD_ERROR;
    // Brings the output up to the present blank before it is saved, provided playback is still
    // running.
    AdvancePlayback(h);
    if (h.configured && !h.outputPath.empty() && !lgAudWriteWav(h.outputPath, h.output))
        std::fprintf(stderr, "headset: cannot write %s\n", h.outputPath.c_str());
    h.initialised = h.open = h.recording = h.playing = false;
    return LGAUD_SUCCESS;
}

int lgAudEnumHint(int* hint)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    ApplyScript(s_Headset);
    if (hint) *hint = s_Headset.hint;
    s_Headset.hint = 0;
    return LGAUD_SUCCESS;
}

int lgAudEnumerate(int index, LgAudDeviceDesc* desc)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    ApplyScript(s_Headset);
    if (!s_Headset.initialised || !s_Headset.configured || !s_Headset.plugged || index != 0) return LGAUD_NO_DEVICE;
    if (s_Headset.host && s_HostDevice == nullptr) return LGAUD_NO_DEVICE;
    if (desc) {
        *desc = LgAudDeviceDesc{};
        std::snprintf(desc->name, sizeof desc->name, s_Headset.host ? "host headset" : "file headset");
        desc->recordingChannels = desc->playbackChannels = 1;
    }
    return LGAUD_SUCCESS;
}

int lgAudOpen(int index, const LgAudOpenParam* param, int* handle)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    FileHeadset& h = s_Headset;
    if (!h.initialised || !h.configured || !h.plugged || index != 0 || !param) return LGAUD_NO_DEVICE;
    const auto good = [](const LgAudFormat& f) { return f.channels == 1 && f.bitsPerSample == 16 && f.sampleRate == 8000; };
    // Both formats must fit, even if the caller means to use one direction.
    if (!good(param->recording) || !good(param->playback)) return LGAUD_INVALID;
    // The host is opened last, so no earlier refusal leaves it open.
    if (h.host && (s_HostDevice == nullptr || !s_HostDevice->open())) return LGAUD_NO_DEVICE;
    h.open = true;
    if (handle) *handle = kHandle;
    return LGAUD_SUCCESS;
}

int lgAudClose(int handle)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    FileHeadset& h = s_Headset;
    if (handle != kHandle || !h.open) return LGAUD_INVALID;
    // A read in progress still fills the caller's buffer. The queue must then be advanced before
    // the host closes and playing is cleared, or its last samples would not be played.
    FinishRead(h);
    AdvancePlayback(h);
    if (h.host && s_HostDevice != nullptr) s_HostDevice->close();
    h.open = h.recording = h.playing = false;
    h.pending = 0;
    return LGAUD_SUCCESS;
}

int lgAudSetRecordingLevel(int handle, int, int) { return handle == kHandle ? LGAUD_SUCCESS : LGAUD_INVALID; }

int lgAudSetPlaybackLevel(int handle, int, int level)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    if (handle != kHandle || !s_Headset.open) return LGAUD_INVALID;
    // Only remembered for lgAudGetPlaybackLevel; the samples are not scaled.
    s_Headset.playbackLevel = level;
    return LGAUD_SUCCESS;
}

int lgAudStartRecording(int handle)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    FileHeadset& h = s_Headset;
    if (handle != kHandle || !h.open) return LGAUD_INVALID;
    // Starting again while recording does not rewind the input.
    if (!h.recording) {
        h.recording = true;
        h.recorded = 0;
    }
    return LGAUD_SUCCESS;
}

int lgAudStartPlayback(int handle)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    FileHeadset& h = s_Headset;
    if (handle != kHandle || !h.open) return LGAUD_INVALID;
    if (!h.playing) {
        h.playing = true;
        // Output counts from this blank, so the time before the start adds no silence.
        h.playedTo = HeadsetNow();
    }
    return LGAUD_SUCCESS;
}

int lgAudARead(int handle, int, void* buffer, int* length)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    FileHeadset& h = s_Headset;
    if (handle != kHandle || !h.open || !h.recording || !buffer || !length || h.pending) return LGAUD_INVALID;
    h.pending = 1;
    h.readBuffer = buffer;
    h.readLength = length;
    return LGAUD_SUCCESS;
}

int lgAudAWrite(int handle, int, const void* buffer, int length)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    FileHeadset& h = s_Headset;
    if (handle != kHandle || !h.open || !h.playing || !buffer || length < 0 || h.pending) return LGAUD_INVALID;
    // Blanks already past are settled first; otherwise the new samples would fill time in which
    // nothing was queued. The buffer is then copied, so the caller may reuse it.
    AdvancePlayback(h);
    h.queue.append(static_cast<const char*>(buffer), std::size_t(length));
    h.pending = 2;
    return LGAUD_SUCCESS;
}

// Returns without blocking. A write counts as complete although its samples may still be queued;
// for the host device, the AdvancePlayback here is what normally hands them over.
int lgAudWait(int handle, int)
{
    std::lock_guard<std::mutex> guard(s_Headset.lock);
    FileHeadset& h = s_Headset;
    if (handle != kHandle) return LGAUD_INVALID;
    if (h.pending == 1) FinishRead(h);
    h.pending = 0;
    AdvancePlayback(h);
    return LGAUD_SUCCESS;
}
