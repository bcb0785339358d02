#include "app/MoviePlayer.h"

#include "foundation/MemPool.h"
#include "foundation/VBlank.h"
#include "match/CollisionGeometry.h"
#include "platform/cdvd/CdLib.h"
#include "platform/cdvd/CdStream.h"
#include "platform/dma/Dma.h"
#include "platform/dma/DmaAddress.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsLib.h"
#include "platform/gs/GsMemory.h"
#include "platform/iop/IopFile.h"
#include "platform/iop/sound/SdRemote.h"
#include "platform/kernel/Kernel.h"
#include "platform/mpeg/MpegVideo.h"
#include "platform/mpeg/PsDemux.h"
#include "platform/sif/Sif.h"
#include "render/frame/View.h"
#include "sound/SoundInterface.h"
#include "tools/common/DataFormats.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace MoviePlayer {

volatile int ms_SkipRequested = 0;

namespace {

constexpr int kPictures = 5;
constexpr std::uint32_t kReadChunk = 65536;
constexpr int kOpenAttempts = 11;
constexpr int kCallbackAfterPictures = 6;
constexpr std::int32_t kFullVolume = 0x3FFF;
constexpr std::int32_t kSkipVolumeStep = 128;
constexpr int kSoundChannel = 1;
constexpr int kThreadPriority = 40;

// ------------------------------------------------------------ IPU input ring
// 256 blocks of 2,048 bytes, read through a chain of 257 DMA tags: one
// reference tag of 128 quadwords per block and a last tag back to the start.
constexpr std::uint32_t kBlocks = 256;
constexpr std::uint32_t kBlockBytes = 2048;
constexpr std::uint32_t kRingBytes = kBlocks * kBlockBytes;
constexpr std::uint32_t kTagRef = 3;
constexpr std::uint32_t kTagNext = 2;

struct TimeStamp {
    std::int64_t pts = -1;
    std::int64_t dts = -1;
    std::uint32_t position = 0;
    std::uint32_t length = 0;
};
constexpr int kTimeStamps = 512;

struct InputRing {
    std::uint8_t* data = nullptr;
    std::uint32_t tags[kBlocks + 1][4] = {};
    std::uint32_t readTag = 0;     // the tag the input channel reads next
    std::uint32_t readOffset = 0;  // bytes taken from that tag's block
    std::uint32_t filled = 0;      // bytes written and not yet read
    TimeStamp stamps[kTimeStamps];
    int stampCount = 0;
    int stampWrite = 0;

    void Reset() {
        for (std::uint32_t i = 0; i < kBlocks; ++i) {
            tags[i][0] = 128u | (kTagRef << 28);
            tags[i][1] = i * kBlockBytes;
            tags[i][2] = tags[i][3] = 0;
        }
        tags[kBlocks][0] = kTagNext << 28;
        tags[kBlocks][1] = 0;  // back to tag 0
        readTag = readOffset = filled = 0;
        stampCount = stampWrite = 0;
    }
    std::uint32_t ReadPosition() const { return tags[readTag][1] + readOffset; }
    std::uint32_t Free() const { return kRingBytes - filled; }

    // Copies a packet in behind the filled part, split at the ring's end.
    bool Write(const std::uint8_t* src, std::uint32_t size, std::int64_t pts, std::int64_t dts) {
        if (size > Free()) return false;
        const std::uint32_t at = (ReadPosition() + filled) % kRingBytes;
        const std::uint32_t first = std::min(size, kRingBytes - at);
        std::memcpy(data + at, src, first);
        std::memcpy(data, src + first, size - first);
        filled += size;
        if (stampCount < kTimeStamps) {
            stamps[stampWrite] = {pts, dts, at, size};
            stampWrite = (stampWrite + 1) % kTimeStamps;
            ++stampCount;
        }
        return true;
    }

    // Hands at most one block's bytes to the decoder, following the chain.
    std::uint32_t Read(const std::uint8_t** out) {
        if (filled == 0) return 0;
        if ((tags[readTag][0] >> 28 & 7) == kTagNext) {
            readTag = tags[readTag][1];
            readOffset = 0;
        }
        const std::uint32_t block = (tags[readTag][0] & 0xFFFF) * 16;
        const std::uint32_t n = std::min(block - readOffset, filled);
        *out = data + tags[readTag][1] + readOffset;
        readOffset += n;
        filled -= n;
        if (readOffset == block) {
            ++readTag;
            readOffset = 0;
        }
        // Time stamps of packets wholly read leave the table.
        while (stampCount > 0) {
            const TimeStamp& oldest = stamps[(stampWrite - stampCount + kTimeStamps) % kTimeStamps];
            const std::uint32_t done = (ReadPosition() + kRingBytes - oldest.position) % kRingBytes;
            if (filled != 0 && done < oldest.length) break;
            --stampCount;
        }
        return n;
    }
};

// --------------------------------------------------------------- picture ring
enum : int { kFree = 0, kShownEven = 1, kDecoded = 2 };

struct PictureRing {
    std::uint8_t* pictures[kPictures] = {};
    std::atomic<int> state[kPictures] = {};
    int write = 0;
    std::atomic<int> used{0};
    std::atomic<int> show{0};  // the oldest decoded buffer
    std::atomic<int> release{0};
};

// --------------------------------------------------------------------- sound
constexpr std::uint32_t kIopBufferBytes = 24576;
constexpr std::uint32_t kZeroBlockBytes = 2048;
constexpr std::uint32_t kSoundRingBytes = 49152;
constexpr std::uint32_t kSendUnit = 1024;
constexpr std::uint32_t kSoundFrameBytes = DataFormat::Movie::kSoundChannels * DataFormat::Movie::kSoundBits / 8;
constexpr std::uint32_t kZeroBlockAddress = 0x4000;

enum : int { kSoundIdle = 0, kSoundPreload = 1, kSoundPlaying = 2, kSoundPaused = 3 };

struct SoundDecoder {
    int state = kSoundIdle;
    std::uint8_t header[DataFormat::Movie::kSoundHeaderBytes] = {};
    std::uint32_t headerBytes = 0;
    bool refused = false;          // a header this player cannot play: silence
    std::uint32_t dataLeft = 0;    // sample bytes the header announces, not yet taken
    std::uint32_t dropped = 0;     // bytes of the drop under way (whole frames once it ends)
    std::uint8_t* ring = nullptr;
    std::uint32_t ringRead = 0;
    std::uint32_t ringFilled = 0;
    void* iopBuffer = nullptr;
    void* iopZero = nullptr;
    std::uint32_t iopSize = kIopBufferBytes / kSendUnit * kSendUnit;
    std::uint32_t playOffset = 0;  // where a resume starts
    std::uint32_t lastPlay = 0;
    std::uint32_t lead = 0;        // bytes written ahead of the play position
    std::uint32_t sent = 0;
    std::int32_t volume = kFullVolume;
};

// ------------------------------------------------------------- the session
struct Session {
    MovieReadRing* readRing = nullptr;
    InputRing input;
    PictureRing pictures;
    SoundDecoder sound;
    mpeg::PsDemuxer demuxer;
    mpeg::VideoDecoder* decoder = nullptr;
    MovieStream::File stream;
    bool open = false;
    std::uint32_t fileSize = 0;
    int decoded = 0;
    bool stopAsked = false;
    bool decoderEnded = false;
    std::atomic<bool> displayRunning{false};
    std::atomic<std::uint32_t> blanks{0};
    int lines = mpeg::kPictureHeight;  // the display's height: 512 or 480
    int aspectA = 0, aspectB = 0;
    int width = 0;
    int height = 0;
    // Each picture buffer's display packets, first and second field.
    std::uint8_t* packets[kPictures][2] = {};
};

Session* s_pSession = nullptr;
int s_LastDecoded = 0;

void SetMasterVolume(std::int32_t volume) {
    for (int core = 0; core < 2; ++core) {
        kvoSdRemote(kSoundChannel, KVO_SD_SET_PARAM, 0x0980 + core, volume);
        kvoSdRemote(kSoundChannel, KVO_SD_SET_PARAM, 0x0A80 + core, volume);
    }
}

void SetInputVolume(std::int32_t volume) {
    for (int core = 0; core < 2; ++core) {
        kvoSdRemote(kSoundChannel, KVO_SD_SET_PARAM, 0x0F80 + core, volume);
        kvoSdRemote(kSoundChannel, KVO_SD_SET_PARAM, 0x1080 + core, volume);
    }
}


bool VideoPacket(void* user, const std::uint8_t* data, std::uint32_t size, std::int64_t pts, std::int64_t dts) {
    auto* session = static_cast<Session*>(user);
    // A packet that does not fit waits in the read ring until the decoder
    // has made room: dropping it would tear the pictures after it.
    if (size > kRingBytes) return true;  // can never fit: skipped
    return session->input.Write(data, size, pts, dts);
}

// The sound header this player plays: "MVSD", 48,000 Hz, 2 channels of 16
// bits; the sample bytes that follow it.
bool SoundHeaderPlayable(const std::uint8_t* header, std::uint32_t* dataBytes) {
    namespace M = DataFormat::Movie;
    auto u16 = [&](std::uint32_t at) { return std::uint32_t(header[at]) | std::uint32_t(header[at + 1]) << 8; };
    auto u32 = [&](std::uint32_t at) { return u16(at) | u16(at + 2) << 16; };
    *dataBytes = u32(M::kSoundDataOffset);
    return std::memcmp(header + M::kSoundMagicOffset, M::kSoundMagic, sizeof M::kSoundMagic) == 0 &&
           u32(M::kSoundRateOffset) == M::kSoundRate && u16(M::kSoundChannelsOffset) == M::kSoundChannels &&
           u16(M::kSoundBitsOffset) == M::kSoundBits;
}

bool SoundPacket(void* user, const std::uint8_t* data, std::uint32_t size, std::int64_t, std::int64_t) {
    SoundDecoder& sound = static_cast<Session*>(user)->sound;
    if (!sound.ring || sound.refused) return true;
    if (sound.state == kSoundIdle) sound.state = kSoundPreload;
    while (size > 0 && sound.headerBytes < sizeof(sound.header)) {
        sound.header[sound.headerBytes++] = *data++;
        --size;
        if (sound.headerBytes == sizeof(sound.header) && !SoundHeaderPlayable(sound.header, &sound.dataLeft)) {
            // Another format would play as noise: the movie goes on silent.
            sound.refused = true;
            sound.state = kSoundIdle;
            return true;
        }
    }
    // Sound that finds the ring full is dropped: the picture stream must
    // not wait on the sound. Bytes past the announced data are no sound.
    // A drop takes whole sample frames, so the sound after it keeps its
    // channels and byte order.
    std::uint32_t samples = std::min(size, sound.dataLeft);
    sound.dataLeft -= samples;
    if (sound.dropped % kSoundFrameBytes != 0 && sound.ringFilled < kSoundRingBytes) {
        const std::uint32_t rest = std::min(samples, kSoundFrameBytes - sound.dropped % kSoundFrameBytes);
        sound.dropped += rest;
        data += rest;
        samples -= rest;
    }
    if (sound.dropped % kSoundFrameBytes == 0) sound.dropped = 0;
    const std::uint32_t n = sound.dropped ? 0 : std::min(samples, kSoundRingBytes - sound.ringFilled);
    sound.dropped += samples - n;
    for (std::uint32_t i = 0; i < n;) {
        const std::uint32_t at = (sound.ringRead + sound.ringFilled) % kSoundRingBytes;
        const std::uint32_t part = std::min(n - i, kSoundRingBytes - at);
        std::memcpy(sound.ring + at, data + i, part);
        sound.ringFilled += part;
        i += part;
    }
    return true;
}

// Whether the sound has what it waits for before the movie starts: its
// header and a first block, or nothing to play.
bool SoundPreloaded(const SoundDecoder& sound) {
    return sound.refused || (sound.headerBytes == sizeof(sound.header) &&
                             (sound.ringFilled >= kSendUnit || sound.dataLeft == 0));
}

void SoundResume(SoundDecoder& sound) {
    if (!sound.iopBuffer || sound.refused) return;
    SetInputVolume(0x7FFF);
    kvoSdRemote(kSoundChannel, KVO_SD_BLOCK_TRANS, kSoundChannel, KVO_SD_TRANS_LOOP,
                static_cast<std::int32_t>(kvoIopAddress(sound.iopBuffer)), static_cast<std::int32_t>(sound.iopSize),
                static_cast<std::int32_t>(sound.playOffset));
    sound.lastPlay = sound.playOffset;
    sound.state = kSoundPlaying;
}

void SoundPause(SoundDecoder& sound) {
    if (!sound.iopBuffer || sound.state != kSoundPlaying) return;
    sound.state = kSoundPaused;
    SetInputVolume(0);
    const std::int32_t at = kvoSdRemote(kSoundChannel, KVO_SD_BLOCK_TRANS, kSoundChannel, KVO_SD_TRANS_STOP);
    sound.playOffset = at >= 0 ? static_cast<std::uint32_t>(at) % sound.iopSize : 0;
    kvoSdRemote(kSoundChannel, KVO_SD_VOICE_TRANS, static_cast<std::int32_t>(kvoIopAddress(sound.iopZero)),
                static_cast<std::int32_t>(kZeroBlockAddress), static_cast<std::int32_t>(kZeroBlockBytes));
}

// Copies bytes into the IOP buffer behind the play position's lead.
void SendToIop(SoundDecoder& sound, std::uint32_t play, const std::uint8_t* from, std::uint32_t bytes) {
    auto* iop = static_cast<std::uint8_t*>(sound.iopBuffer);
    for (std::uint32_t done = 0; done < bytes;) {
        const std::uint32_t to = (play + sound.lead) % sound.iopSize;
        const std::uint32_t part = std::min(bytes - done, sound.iopSize - to);
        const KvoSifDmaTransfer transfer{from + done, iop + to, static_cast<int>(part), 0};
        const unsigned id = kvoSifSetDma(&transfer, 1);
        while (id && kvoSifDmaStat(id) >= 0) {
        }
        sound.lead += part;
        done += part;
    }
}

void SendSound(SoundDecoder& sound) {
    if (ms_SkipRequested) {
        SetMasterVolume(sound.volume);
        sound.volume = std::max<std::int32_t>(0, sound.volume - kSkipVolumeStep);
    }
    if (sound.state != kSoundPlaying) return;
    const std::int32_t status = kvoSdRemote(kSoundChannel, KVO_SD_BLOCK_TRANS_STATUS, kSoundChannel);
    const std::uint32_t play = status >= 0 ? static_cast<std::uint32_t>(status) % sound.iopSize : sound.lastPlay;
    const std::uint32_t played = (play + sound.iopSize - sound.lastPlay) % sound.iopSize;
    sound.lastPlay = play;
    sound.lead = sound.lead > played ? sound.lead - played : 0;
    const std::uint32_t space = (sound.iopSize - sound.lead) / kSendUnit * kSendUnit;
    // Once the movie's sound has all come, its last bytes go as well and
    // silence after them: the looping transfer would otherwise play the
    // buffer's old sound again until the movie stops.
    const bool ended = sound.headerBytes == sizeof(sound.header) && sound.dataLeft == 0;
    const std::uint32_t ready = ended ? sound.ringFilled : sound.ringFilled / kSendUnit * kSendUnit;
    const std::uint32_t bytes = std::min(space, ready);
    const std::uint32_t silence = ended && bytes == sound.ringFilled ? space - bytes : 0;
    if (bytes + silence < kSendUnit) return;
    for (std::uint32_t done = 0; done < bytes;) {
        const std::uint32_t part = std::min(bytes - done, kSoundRingBytes - sound.ringRead);
        SendToIop(sound, play, sound.ring + sound.ringRead, part);
        sound.ringRead = (sound.ringRead + part) % kSoundRingBytes;
        sound.ringFilled -= part;
        sound.sent += part;
        done += part;
    }
    static const std::uint8_t kSilence[kSendUnit] = {};
    for (std::uint32_t done = 0; done < silence; done += kSendUnit)
        SendToIop(sound, play, kSilence, std::min(kSendUnit, silence - done));
}

// ----------------------------------------------------------------- display
// Video memory while a movie plays: two field buffers of 768 x 256 pixels
// (FBW 12) at pages 0 and 96, each shown 720 wide at MAGH 3 for its field,
// and at page 192 the field picture a display packet uploads and then draws
// into a field buffer as one sprite.
constexpr std::uint32_t kDisplayFbw = 12;
constexpr std::uint32_t kFieldPages = 96;
constexpr std::uint32_t kFieldLines = 256;
constexpr std::uint32_t kFieldPicturePage = 2 * kFieldPages;
constexpr std::uint64_t kDisplayX = 656 - (720 * 4 - 512 * 5) / 2;
constexpr std::uint64_t kDisplayY = 72;
// The two display packets of a picture buffer (first field, then second).
constexpr std::uint32_t kPacketBytes = 700224;
constexpr std::uint32_t kFieldPacketBytes = kPacketBytes / 2;
constexpr std::uint64_t kClearColour = 0x80000000u;
// Drawing is offset by this many pixels so a picture taller than its field
// can start above it and be clipped.
constexpr std::uint64_t kDrawOffset = 1024;

std::uint64_t GifTag(std::uint32_t nloop, bool eop, int flg, int nreg) {
    return nloop | (std::uint64_t(eop) << 15) | (std::uint64_t(flg) << 58) | (std::uint64_t(nreg) << 60);
}

// Writes quadwords of a DMA chain.
struct ChainWriter {
    std::uint8_t* at;
    void Put(std::uint64_t lo, std::uint64_t hi) {
        std::memcpy(at, &lo, 8);
        std::memcpy(at + 8, &hi, 8);
        at += 16;
    }
    void Tag(int id, std::uint32_t qwc, std::uint32_t address = 0) { Put(kvoDmaTag(id, qwc, address), 0); }
    void Ad(int reg, std::uint64_t value) { Put(value, static_cast<std::uint64_t>(reg)); }
};

std::uint64_t XyOffset() { return (kDrawOffset * 16) | (kDrawOffset * 16) << 32; }
std::uint64_t Xy(std::int64_t x, std::int64_t y) {
    return static_cast<std::uint64_t>((x + static_cast<std::int64_t>(kDrawOffset)) * 16) |
           static_cast<std::uint64_t>((y + static_cast<std::int64_t>(kDrawOffset)) * 16) << 16;
}
std::uint64_t FieldFrame(int field) {
    return std::uint64_t(field * kFieldPages) | std::uint64_t(kDisplayFbw) << 16;
}

int Log2Up(int n) {
    int l = 0;
    while ((1 << l) < n) ++l;
    return l;
}

// The size a picture is shown at on the display of the given height: by
// the aspect settings (0, 1) 640 / width x 0.75 of its width, (1, 0) the
// display's lines / height x 0.75 of its height; otherwise its own size.
void ShownSize(int width, int height, int lines, int aspectA, int aspectB, int* shownWidth, int* shownHeight) {
    *shownWidth = width;
    *shownHeight = height;
    if (aspectA == 0 && aspectB == 1) {
        *shownWidth = static_cast<int>(width * (640.0 / width * 0.75));
    } else if (aspectA == 1 && aspectB == 0) {
        *shownHeight = static_cast<int>(height * (static_cast<double>(lines) / height * 0.75));
    }
}

// The drawing environment of a field buffer (seven registers): no tests,
// no Z written, clipped to the field's lines.
void DrawingTo(ChainWriter* w, int field, int lines) {
    w->Ad(KVO_GS_PRMODECONT, 1);
    w->Ad(KVO_GS_FRAME_1, FieldFrame(field));
    w->Ad(KVO_GS_ZBUF_1, 1ull << 32);
    w->Ad(KVO_GS_XYOFFSET_1, XyOffset());
    w->Ad(KVO_GS_SCISSOR_1, std::uint64_t(kDisplayFbw * 64 - 1) << 16 | std::uint64_t(lines / 2 - 1) << 48);
    w->Ad(KVO_GS_TEST_1, 0);
    w->Ad(KVO_GS_PRIM, 6);
}

// The display packet of one field of a picture: the picture's lines of that
// field (every second line, from line `field`) go to video memory as one
// transfer fed line by line from the picture buffer, sent on in bands of 16
// lines; then one sprite draws them into the field's buffer, centred on the
// 720-wide display: x origin (720 - shown width) / 2, y origin (lines -
// shown height) / 4. Returns the packet's length in bytes.
std::uint32_t BuildFieldPacket(const std::uint8_t* picture, int field, int width, int height, int lines,
                               int shownWidth, int shownHeight, std::uint8_t* out) {
    ChainWriter w{out};
    const int fieldHeight = height / 2;
    const std::uint32_t lineQwords = static_cast<std::uint32_t>(width) * 4 / 16;
    w.Tag(KVO_DMA_CNT, 5);
    w.Put(GifTag(4, false, 0, 1), 0xE);
    w.Ad(KVO_GS_BITBLTBUF, (std::uint64_t(kFieldPicturePage * 32) << 32) | (std::uint64_t(kDisplayFbw) << 48) |
                               (std::uint64_t(KVO_GS_PSMCT32) << 56));
    w.Ad(KVO_GS_TRXPOS, 0);
    w.Ad(KVO_GS_TRXREG, std::uint64_t(width) | std::uint64_t(fieldHeight) << 32);
    w.Ad(KVO_GS_TRXDIR, 0);
    for (int band = 0; band < fieldHeight; band += 16) {
        const int bandLines = std::min(16, fieldHeight - band);
        w.Tag(KVO_DMA_CNT, 1);
        w.Put(GifTag(static_cast<std::uint32_t>(bandLines) * lineQwords, band + bandLines == fieldHeight, 2, 0), 0);
        for (int i = 0; i < bandLines; ++i) {
            const std::uint8_t* line = picture + std::size_t(2 * (band + i) + field) * mpeg::kPictureWidth * 4;
            w.Tag(KVO_DMA_REF, lineQwords, ToDmaAddress(line));
        }
    }
    const int x0 = (mpeg::kPictureWidth - shownWidth) / 2;
    const int y0 = (lines - shownHeight) / 4;
    constexpr std::uint32_t kSpriteRegs = 16;
    w.Tag(KVO_DMA_END, kSpriteRegs + 1);
    w.Put(GifTag(kSpriteRegs, true, 0, 1), 0xE);
    w.Ad(KVO_GS_TEXFLUSH, 0);
    DrawingTo(&w, field, lines);
    w.Ad(KVO_GS_TEX0_1, std::uint64_t(kFieldPicturePage * 32) | std::uint64_t(kDisplayFbw) << 14 |
                            std::uint64_t(KVO_GS_PSMCT32) << 20 | std::uint64_t(Log2Up(width)) << 26 |
                            std::uint64_t(Log2Up(fieldHeight)) << 30 | 1ull << 34 | 1ull << 35);
    w.Ad(KVO_GS_TEX1_1, 0);
    w.Ad(KVO_GS_CLAMP_1, 0);
    w.Ad(KVO_GS_PRIM, 6 | 1 << 4 | 1 << 8);  // sprite, textured, UV coordinates
    w.Ad(KVO_GS_UV, 8 | 8 << 16);
    w.Ad(KVO_GS_XYZ2, Xy(x0, y0));
    w.Ad(KVO_GS_UV, std::uint64_t(width * 16 + 8) | std::uint64_t(fieldHeight * 16 + 8) << 16);
    w.Ad(KVO_GS_XYZ2, Xy(x0 + shownWidth, y0 + shownHeight / 2));
    return static_cast<std::uint32_t>(w.at - out);
}

// Clears both field buffers to black (alpha 0x80).
void ClearFields() {
    alignas(16) std::uint8_t packet[21 * 16];
    ChainWriter w{packet};
    w.Put(GifTag(20, true, 0, 1), 0xE);
    for (int field = 0; field < 2; ++field) {
        DrawingTo(&w, field, 2 * kFieldLines);
        w.Ad(KVO_GS_RGBAQ, kClearColour);
        w.Ad(KVO_GS_XYZ2, Xy(0, 0));
        w.Ad(KVO_GS_XYZ2, Xy(kDisplayFbw * 64, kFieldLines));
    }
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    Gs::Instance().GifFeed(KVO_GIF_PATH3, packet, static_cast<std::size_t>(w.at - packet) / 16);
}

// Shows a field buffer on read circuit 1.
void SelectField(int field, int lines) {
    kvoGsPrivWrite(KVO_GS_DISPFB1, std::uint64_t(field * kFieldPages) | std::uint64_t(kDisplayFbw) << 9);
    const std::uint64_t y = kDisplayY + static_cast<std::uint64_t>(mpeg::kPictureHeight - lines) / 2;
    kvoGsPrivWrite(KVO_GS_DISPLAY1, kDisplayX | (y << 12) | (std::uint64_t(3) << 23) |
                                        (std::uint64_t(720 * 4 - 1) << 32) | (std::uint64_t(lines - 1) << 44));
}

void StartDisplay(int lines) {
    SelectField(0, lines);
    kvoGsPrivWrite(KVO_GS_PMODE, 1 | (1 << 5) | (0xFF << 8));
}

int DisplayVBlank(int) {
    Session* session = s_pSession;
    if (!session) return 0;
    // The field about to be shown.
    const int field = (kvoGsPrivRead(KVO_GS_CSR) & KVO_GS_CSR_FIELD) ? 1 : 0;
    kvoSdRemoteVBlank();
    if (!session->displayRunning) return 0;
    ++session->blanks;
    if (kvoDmaRead(KVO_DMA_GIF, KVO_DMA_CHCR) & KVO_DMA_CHCR_STR) return 0;
    PictureRing& ring = session->pictures;
    if (ring.used == 0) return 0;
    const int oldest = ring.show;
    // The even field shows buffer 0 while the picture's odd lines go into
    // buffer 1, shown next; the odd field shows them while the even lines
    // go into buffer 0. A picture is on the screen for two fields.
    if (field == 0 && ring.state[oldest] == kDecoded) {
        SelectField(0, session->lines);
        ring.state[oldest] = kShownEven;
        kvoDmaSendChain(KVO_DMA_GIF, ToDmaAddress(session->packets[oldest][1]), false);
    } else if (field == 1 && ring.state[oldest] == kShownEven) {
        SelectField(1, session->lines);
        ring.state[oldest] = kFree;
        ring.show = (oldest + 1) % kPictures;
        ++ring.release;
        kvoDmaSendChain(KVO_DMA_GIF, ToDmaAddress(session->packets[oldest][0]), false);
    }
    return 0;
}

// The end of a display packet: a buffer shown on both fields is free again.
int GifDmaEnd(int, void*) {
    Session* session = s_pSession;
    if (!session) return 0;
    PictureRing& ring = session->pictures;
    if (ring.release > 0) {
        --ring.release;
        --ring.used;
    }
    return 0;
}

// --------------------------------------------------------------- decoding
// One step of decoding: feeds the decoder from the input ring until it has
// a picture, then moves the picture into a free buffer.
void DecodeStep(Session& session) {
    if (session.decoderEnded) return;
    if (session.stopAsked) {
        session.decoder->Reset();
        session.decoderEnded = true;
        return;
    }
    PictureRing& ring = session.pictures;
    if (ring.used >= kPictures) return;
    while (!session.decoder->HasPicture()) {
        const std::uint8_t* bytes = nullptr;
        const std::uint32_t n = session.input.Read(&bytes);
        if (n == 0) break;
        session.decoder->Feed(bytes, n);
    }
    int width = 0, height = 0;
    if (!session.decoder->TakePicture(ring.pictures[ring.write], &width, &height)) {
        if (session.decoder->Finished()) session.decoderEnded = true;
        return;
    }
    if (session.decoded == 0) {
        // The first picture gives the size every picture is shown at: the
        // display packets of all five buffers are built once, here.
        session.width = width;
        session.height = height;
        int shownWidth = 0, shownHeight = 0;
        ShownSize(width, height, session.lines, session.aspectA, session.aspectB, &shownWidth, &shownHeight);
        for (int b = 0; b < kPictures; ++b)
            for (int field = 0; field < 2; ++field)
                BuildFieldPacket(ring.pictures[b], field, width, height, session.lines, shownWidth, shownHeight,
                                 session.packets[b][field]);
    }
    ring.state[ring.write] = kDecoded;
    ring.write = (ring.write + 1) % kPictures;
    ++ring.used;
    ++session.decoded;
}

// ------------------------------------------------------------ the read loop
bool ReadMore(Session& session, std::uint32_t* remainingRead) {
    MovieReadRing& ring = *session.readRing;
    if (*remainingRead == 0 || ring.m_Size - ring.m_Filled <= 65535) return false;
    // Data is kept at the ring's start so the demultiplexer sees it whole.
    if (ring.m_ReadPosition != 0) {
        std::memmove(ring.m_Data, ring.m_Data + ring.m_ReadPosition, ring.m_Filled);
        ring.m_ReadPosition = 0;
    }
    const std::uint32_t want = std::min(kReadChunk, *remainingRead);
    const int got = MovieStream::Read(&session.stream, ring.m_Data + ring.m_Filled, want);
    if (got <= 0) {
        *remainingRead = 0;  // a failed read ends the file here
        return false;
    }
    ring.m_Filled += static_cast<std::uint32_t>(got);
    *remainingRead -= std::min<std::uint32_t>(*remainingRead, static_cast<std::uint32_t>(got));
    return true;
}

int ReadLoop(Session& session, MovieFrameCallback frameCallback) {
    MovieReadRing& ring = *session.readRing;
    std::uint32_t remainingDemux = session.fileSize;
    std::uint32_t remainingRead = session.fileSize;
    bool playing = false;
    // The display shows pictures from the next vertical blank on, and the
    // sound starts with it.
    auto startPlaying = [&] {
        playing = true;
        StartDisplay(session.lines);
        session.displayRunning = true;
        SoundResume(session.sound);
    };
    for (;;) {
        if (remainingDemux < 5 || session.decoderEnded) {
            // Drain: the input ring's last bytes are decoded, the end code
            // given, and the last pictures decoded and shown.
            bool endGiven = false;
            for (;;) {
                // The frame check and the sound go on while the last
                // pictures play, so a skip still fades them out.
                if (session.decoded > kCallbackAfterPictures && frameCallback && !session.stopAsked &&
                    frameCallback(&ring)) {
                    session.stopAsked = true;
                }
                SendSound(session.sound);
                DecodeStep(session);
                if (!endGiven && session.input.filled == 0 && !session.decoder->HasPicture()) {
                    session.decoder->EndOfStream();
                    endGiven = true;
                    continue;
                }
                // A movie shorter than the ring still shows its pictures.
                if (!playing && !session.stopAsked && session.pictures.used > 0 &&
                    (session.decoderEnded || session.pictures.used >= kPictures)) {
                    startPlaying();
                }
                if (session.decoderEnded && (!playing || session.pictures.used == 0 || session.stopAsked)) break;
                if (playing || session.pictures.used >= kPictures) kvoWaitVBlank();
            }
            session.displayRunning = false;
            SoundPause(session.sound);
            return 1;
        }
        if (session.decoded > kCallbackAfterPictures && frameCallback && !session.stopAsked &&
            frameCallback(&ring)) {
            session.stopAsked = true;
        }
        const bool read = ReadMore(session, &remainingRead);
        if (Sound::Interface* sound = Sound::Interface::Instance()) sound->Update();
        const std::uint32_t consumed =
            session.demuxer.Demux(ring.m_Data + ring.m_ReadPosition, std::min(ring.m_Filled, remainingDemux));
        ring.m_ReadPosition += consumed;
        ring.m_Filled -= consumed;
        remainingDemux -= consumed;
        // Bytes that no packet will ever take (the file ends inside one)
        // end the stream.
        if (consumed == 0 && !read && remainingRead == 0 && !session.demuxer.Paused()) remainingDemux = 0;
        DecodeStep(session);
        SendSound(session.sound);
        const bool full = session.pictures.used >= kPictures;
        if (!playing && full &&
            (SoundPreloaded(session.sound) || session.demuxer.Paused() || remainingRead == 0)) {
            kvoWaitVBlank();
            startPlaying();
        } else if (full || session.decoderEnded) {
            // Nothing to do until a picture has been shown.
            kvoWaitVBlank();
        }
    }
}

}  // namespace

}  // namespace MoviePlayer

// ------------------------------------------------------------ stream file
bool MovieStream::FormPath(const char* path, std::string* name, bool* disc) {
    const std::string text = path ? path : "";
    const std::size_t colon = text.find(':');
    const std::string device = colon == std::string::npos ? "host0" : text.substr(0, colon);
    std::string file = colon == std::string::npos ? text : text.substr(colon + 1);
    *disc = device == "cdrom0";
    if (*disc) {
        for (char& c : file) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (file.find(';') == std::string::npos) file += ";1";
    }
    *name = device + ":" + file;
    return !file.empty();
}

namespace {
constexpr std::uint32_t kStreamSectors = 80;
constexpr std::uint32_t kStreamBanks = 5;
constexpr std::size_t kSectorBufferBytes = kStreamSectors * kKvoCdSectorBytes + 16;
bool s_DiscStreamReady = false;
}  // namespace

bool MovieStream::Open(const char* path, File* file) {
    std::string name;
    bool disc = false;
    *file = File{};
    if (!FormPath(path, &name, &disc)) return false;
    if (disc) {
        if (!s_DiscStreamReady) s_DiscStreamReady = kvoCdInit(0) != 0;
        file->kind = 1;
        file->iopBuffer = kvoSifAllocIopHeap(kSectorBufferBytes);
        KvoCdFile found{};
        if (!file->iopBuffer || !kvoCdStInit(kStreamSectors, kStreamBanks, file->iopBuffer) ||
            !kvoCdSearchFile(&found, name.c_str() + std::strlen("cdrom0:")) || !kvoCdStStart(found.lsn)) {
            Close(file);
            return false;
        }
        file->lsn = found.lsn;
        file->size = found.size;
        return true;
    }
    file->fd = kvoOpen(name.c_str(), KVO_O_RDONLY);
    if (file->fd < 0) return false;
    const int end = kvoLseek(file->fd, 0, KVO_SEEK_END);
    if (end < 0 || kvoLseek(file->fd, 0, KVO_SEEK_SET) < 0) {
        Close(file);
        return false;
    }
    file->size = static_cast<std::uint32_t>(end);
    return true;
}

int MovieStream::Read(File* file, void* buffer, std::uint32_t bytes) {
    if (file->kind == 1) {
        const std::uint32_t sectors = (bytes + kKvoCdSectorBytes - 1) / kKvoCdSectorBytes;
        return kvoCdStRead(sectors, buffer) * static_cast<int>(kKvoCdSectorBytes);
    }
    return kvoRead(file->fd, buffer, static_cast<int>(bytes));
}

void MovieStream::Close(File* file) {
    if (file->kind == 1) {
        kvoCdStStop();
        kvoSifFreeIopHeap(file->iopBuffer);
    } else if (file->fd >= 0) {
        kvoClose(file->fd);
    }
    *file = File{};
}

namespace MoviePlayer {

std::int32_t StartVolume(const Sound::Interface* sound) {
    if (!sound) return 0;
    const int fader = sound->FindFader("MENUMUSIC");
    if (fader < 0) return kFullVolume;
    return static_cast<std::int32_t>(kFullVolume * sound->GetFader(fader));
}

int PicturesDecoded() { return s_pSession ? s_pSession->decoded : s_LastDecoded; }

// --------------------------------------------------------------- the player
int Run(const char* path, int displayMode, int aspectA, int aspectB, MovieFrameCallback frameCallback) {
    // The read loop runs at the movie's priority; the caller's comes back.
    const int callerPriority = kvoChangeThreadPriority(kvoGetThreadId(), kThreadPriority);
    Session session;
    session.lines = displayMode == 1 ? mpeg::kPictureHeight : 480;
    session.aspectA = aspectA;
    session.aspectB = aspectB;
    mpeg::VideoDecoder decoder;
    session.decoder = &decoder;
    // The display: both fields' buffers black.
    ClearFields();
    // Buffers, 64-byte aligned, for the movie's length only. The read ring
    // is a little larger than its data so the disc's whole-sector reads
    // never run past it.
    auto* readRing = static_cast<MovieReadRing*>(MemAlign(64, sizeof(MovieReadRing) + kBlockBytes));
    auto* pictures = static_cast<std::uint8_t*>(MemAlign(64, std::size_t(kPictures) * mpeg::kPictureBytes));
    auto* packets = static_cast<std::uint8_t*>(MemAlign(64, std::size_t(kPictures) * kPacketBytes));
    auto* inputRing = static_cast<std::uint8_t*>(MemAlign(64, kRingBytes));
    auto* soundRing = static_cast<std::uint8_t*>(MemAlign(64, kSoundRingBytes));
    int result = 0;
    if (readRing && pictures && packets && inputRing && soundRing && decoder.Ok()) {
        session.readRing = new (readRing) MovieReadRing;
        for (int i = 0; i < kPictures; ++i) {
            session.pictures.pictures[i] = pictures + i * mpeg::kPictureBytes;
            session.packets[i][0] = packets + std::size_t(i) * kPacketBytes;
            session.packets[i][1] = session.packets[i][0] + kFieldPacketBytes;
        }
        session.input.data = inputRing;
        session.input.Reset();
        session.sound.ring = soundRing;
        kvoSdRemoteInit();
        kvoSdRemote(kSoundChannel, KVO_SD_REMOTE_INIT);
        session.sound.iopBuffer = kvoSifAllocIopHeap(kIopBufferBytes);
        session.sound.iopZero = kvoSifAllocIopHeap(kZeroBlockBytes);
        if (session.sound.iopBuffer && session.sound.iopZero) {
            std::memset(session.sound.iopBuffer, 0, kIopBufferBytes);
            std::memset(session.sound.iopZero, 0, kZeroBlockBytes);
        } else {
            kvoSifFreeIopHeap(session.sound.iopBuffer);
            kvoSifFreeIopHeap(session.sound.iopZero);
            session.sound.iopBuffer = session.sound.iopZero = nullptr;
        }
        session.sound.volume = StartVolume(Sound::Interface::Instance());
        SetMasterVolume(session.sound.volume);
        session.demuxer.SetCallback(mpeg::kStreamVideo, &VideoPacket, &session);
        session.demuxer.SetCallback(mpeg::kStreamPrivate1, &SoundPacket, &session);
        for (int attempt = 0; attempt < kOpenAttempts && !session.open; ++attempt) {
            session.open = MovieStream::Open(path, &session.stream);
        }
        if (session.open) {
            session.fileSize = session.stream.size;
            s_pSession = &session;
            AddVBlankCallback(0, &DisplayVBlank);
            const int gifHandler = kvoAddDmacHandler(KVO_DMA_GIF, &GifDmaEnd, 0);
            kvoEnableDmac(KVO_DMA_GIF);
            result = ReadLoop(session, frameCallback);
            kvoDisableDmac(KVO_DMA_GIF);
            kvoRemoveDmacHandler(KVO_DMA_GIF, gifHandler);
            RemoveVBlankCallback(0, &DisplayVBlank);
            s_LastDecoded = session.decoded;
            s_pSession = nullptr;
            MovieStream::Close(&session.stream);
        }
        SetMasterVolume(kFullVolume);
        if (session.sound.iopBuffer) {
            kvoSifFreeIopHeap(session.sound.iopBuffer);
            kvoSifFreeIopHeap(session.sound.iopZero);
        }
        session.readRing->~MovieReadRing();
    }
    Free(soundRing);
    Free(inputRing);
    Free(packets);
    Free(pictures);
    Free(readRing);
    if (callerPriority >= 0) kvoChangeThreadPriority(kvoGetThreadId(), callerPriority);
    return result;
}

}  // namespace MoviePlayer

void MoviePlayer::SetGraphicsMode(int flag) {
    kvoGsPrivWrite(KVO_GS_PMODE, 0xA0);
    GraphicsReset(0, 1, 3, flag);
    for (int i = 0; i < 5; ++i) kvoGsSyncV();
    kvoGsPrivWrite(KVO_GS_PMODE, 0xA1);
}

int PlayMovie(const char* path, MovieFrameCallback frameCallback) {
    // The scratchpad is the movie's while it plays: nothing else may take
    // a block of it meanwhile.
    void* scratch = Scratchpad::Take(Scratchpad::Remaining());
    MoviePlayer::SetGraphicsMode(1);
    const int result = MoviePlayer::Run(path, 1, 0, 0, frameCallback);
    MoviePlayer::SetGraphicsMode(0);
    if (scratch) Scratchpad::GiveBack(scratch);
    return result;
}
