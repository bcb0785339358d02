#include "app/MoviePlayer.h"

#include "foundation/MemPool.h"
#include "foundation/VBlank.h"
#include "platform/cdvd/CdLib.h"
#include "platform/cdvd/CdStream.h"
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
constexpr std::uint32_t kZeroBlockAddress = 0x4000;

enum : int { kSoundIdle = 0, kSoundPreload = 1, kSoundPlaying = 2, kSoundPaused = 3 };

struct SoundDecoder {
    int state = kSoundIdle;
    std::uint8_t header[DataFormat::Movie::kSoundHeaderBytes] = {};
    std::uint32_t headerBytes = 0;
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
    std::atomic<int> field{0};
    std::atomic<std::uint32_t> blanks{0};
    int width = 0;
    int height = 0;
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

bool SoundPacket(void* user, const std::uint8_t* data, std::uint32_t size, std::int64_t, std::int64_t) {
    SoundDecoder& sound = static_cast<Session*>(user)->sound;
    if (!sound.ring) return true;
    if (sound.state == kSoundIdle) sound.state = kSoundPreload;
    while (size > 0 && sound.headerBytes < sizeof(sound.header)) {
        sound.header[sound.headerBytes++] = *data++;
        --size;
    }
    // Sound that finds the ring full is dropped: the picture stream must
    // not wait on the sound.
    const std::uint32_t n = std::min(size, kSoundRingBytes - sound.ringFilled);
    for (std::uint32_t i = 0; i < n;) {
        const std::uint32_t at = (sound.ringRead + sound.ringFilled) % kSoundRingBytes;
        const std::uint32_t part = std::min(n - i, kSoundRingBytes - at);
        std::memcpy(sound.ring + at, data + i, part);
        sound.ringFilled += part;
        i += part;
    }
    return true;
}

bool SoundPreloaded(const SoundDecoder& sound) {
    return sound.headerBytes == sizeof(sound.header) && sound.ringFilled >= kSendUnit;
}

void SoundResume(SoundDecoder& sound) {
    if (!sound.iopBuffer) return;
    SetInputVolume(0x7FFF);
    kvoSdRemote(kSoundChannel, KVO_SD_BLOCK_TRANS, kSoundChannel, KVO_SD_TRANS_LOOP,
                static_cast<std::int32_t>(kvoIopAddress(sound.iopBuffer)), static_cast<std::int32_t>(sound.iopSize),
                static_cast<std::int32_t>(sound.playOffset));
    sound.lastPlay = sound.playOffset;
    sound.state = kSoundPlaying;
}

void SoundPause(SoundDecoder& sound) {
    if (!sound.iopBuffer) return;
    sound.state = kSoundPaused;
    SetInputVolume(0);
    const std::int32_t at = kvoSdRemote(kSoundChannel, KVO_SD_BLOCK_TRANS, kSoundChannel, KVO_SD_TRANS_STOP);
    sound.playOffset = at >= 0 ? static_cast<std::uint32_t>(at) % sound.iopSize : 0;
    kvoSdRemote(kSoundChannel, KVO_SD_VOICE_TRANS, static_cast<std::int32_t>(kvoIopAddress(sound.iopZero)),
                static_cast<std::int32_t>(kZeroBlockAddress), static_cast<std::int32_t>(kZeroBlockBytes));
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
    const std::uint32_t bytes = std::min(space, sound.ringFilled / kSendUnit * kSendUnit);
    if (bytes < kSendUnit) return;
    auto* iop = static_cast<std::uint8_t*>(sound.iopBuffer);
    for (std::uint32_t done = 0; done < bytes;) {
        const std::uint32_t to = (play + sound.lead) % sound.iopSize;
        const std::uint32_t part =
            std::min({bytes - done, sound.iopSize - to, kSoundRingBytes - sound.ringRead});
        const KvoSifDmaTransfer transfer{sound.ring + sound.ringRead, iop + to, static_cast<int>(part), 0};
        const unsigned id = kvoSifSetDma(&transfer, 1);
        while (id && kvoSifDmaStat(id) >= 0) {
        }
        sound.ringRead = (sound.ringRead + part) % kSoundRingBytes;
        sound.ringFilled -= part;
        sound.lead += part;
        sound.sent += part;
        done += part;
    }
}

// ----------------------------------------------------------------- display
// The picture buffer sits in video memory at page 0, 768 pixels wide
// (FBW 12), shown 720 wide at MAGH 3 (four video clocks a pixel), centred on
// the screen so a 640-wide picture fills it.
constexpr std::uint32_t kDisplayFbw = 12;
constexpr std::uint64_t kDisplayX = 656 - (720 * 4 - 512 * 5) / 2;
constexpr std::uint64_t kDisplayY = 72;

std::uint64_t GifTag(std::uint32_t nloop, bool eop, int flg, int nreg) {
    return nloop | (std::uint64_t(eop) << 15) | (std::uint64_t(flg) << 58) | (std::uint64_t(nreg) << 60);
}

void PutQword(std::vector<std::uint8_t>* out, std::uint64_t lo, std::uint64_t hi) {
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<std::uint8_t>(lo >> (8 * i)));
    for (int i = 0; i < 8; ++i) out->push_back(static_cast<std::uint8_t>(hi >> (8 * i)));
}

void StartDisplay() {
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    // The borders around a smaller picture stay black.
    std::memset(GsMemory::Instance().Data(), 0, std::size_t(kDisplayFbw) * 64 * 4 * mpeg::kPictureHeight * 2);
    kvoGsPrivWrite(KVO_GS_DISPFB1, std::uint64_t(kDisplayFbw) << 9);
    kvoGsPrivWrite(KVO_GS_DISPLAY1, kDisplayX | (kDisplayY << 12) | (std::uint64_t(3) << 23) |
                                        (std::uint64_t(720 * 4 - 1) << 32) |
                                        (std::uint64_t(mpeg::kPictureHeight - 1) << 44));
    kvoGsPrivWrite(KVO_GS_PMODE, 1 | (1 << 5) | (0xFF << 8));
}

// Uploads one picture through the GIF, its top left at the origin that
// centres it: x (720 - width) / 2, y (512 - height) / 2.
void UploadPicture(const Session& session, const std::uint8_t* picture) {
    const std::uint64_t x = static_cast<std::uint64_t>(mpeg::kPictureWidth - session.width) / 2;
    const std::uint64_t y = static_cast<std::uint64_t>(mpeg::kPictureHeight - session.height) / 2;
    static std::vector<std::uint8_t> packet;
    packet.clear();
    PutQword(&packet, GifTag(4, false, 0, 1), 0xE);
    PutQword(&packet, (std::uint64_t(kDisplayFbw) << 48) | (std::uint64_t(KVO_GS_PSMCT32) << 56), KVO_GS_BITBLTBUF);
    PutQword(&packet, (x << 32) | (y << 48), KVO_GS_TRXPOS);
    PutQword(&packet, std::uint64_t(mpeg::kPictureWidth) | (std::uint64_t(session.height) << 32), KVO_GS_TRXREG);
    PutQword(&packet, 0, KVO_GS_TRXDIR);
    const std::size_t bytes = std::size_t(mpeg::kPictureWidth) * 4 * session.height;
    std::size_t left = bytes / 16;
    const std::uint8_t* src = picture;
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    Gs& gs = Gs::Instance();
    gs.GifFeed(KVO_GIF_PATH3, packet.data(), packet.size() / 16);
    while (left > 0) {
        const std::size_t n = std::min<std::size_t>(left, 32767);
        std::uint8_t tag[16];
        const std::uint64_t t = GifTag(static_cast<std::uint32_t>(n), n == left, 2, 0);
        for (int i = 0; i < 8; ++i) tag[i] = static_cast<std::uint8_t>(t >> (8 * i));
        std::memset(tag + 8, 0, 8);
        gs.GifFeed(KVO_GIF_PATH3, tag, 1);
        gs.GifFeed(KVO_GIF_PATH3, src, n);
        src += n * 16;
        left -= n;
    }
}

int DisplayVBlank(int) {
    Session* session = s_pSession;
    if (!session) return 0;
    const int field = session->field.fetch_xor(1);
    kvoSdRemoteVBlank();
    if (!session->displayRunning) return 0;
    ++session->blanks;
    PictureRing& ring = session->pictures;
    if (ring.used == 0) return 0;
    const int oldest = ring.show;
    if (field == 0 && ring.state[oldest] == kDecoded) {
        UploadPicture(*session, ring.pictures[oldest]);
        ring.state[oldest] = kShownEven;
    } else if (field == 1 && ring.state[oldest] == kShownEven) {
        ring.state[oldest] = kFree;
        ring.show = (oldest + 1) % kPictures;
        // The odd field's transfer ends at once here: the buffer goes back.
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
        session.width = width;
        session.height = height;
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
        StartDisplay();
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
int Run(const char* path, MovieFrameCallback frameCallback) {
    Session session;
    mpeg::VideoDecoder decoder;
    session.decoder = &decoder;
    // Buffers, 64-byte aligned, for the movie's length only. The read ring
    // is a little larger than its data so the disc's whole-sector reads
    // never run past it.
    auto* readRing = static_cast<MovieReadRing*>(MemAlign(64, sizeof(MovieReadRing) + kBlockBytes));
    auto* pictures = static_cast<std::uint8_t*>(MemAlign(64, std::size_t(kPictures) * mpeg::kPictureBytes));
    auto* inputRing = static_cast<std::uint8_t*>(MemAlign(64, kRingBytes));
    auto* soundRing = static_cast<std::uint8_t*>(MemAlign(64, kSoundRingBytes));
    int result = 0;
    if (readRing && pictures && inputRing && soundRing && decoder.Ok()) {
        session.readRing = new (readRing) MovieReadRing;
        for (int i = 0; i < kPictures; ++i) session.pictures.pictures[i] = pictures + i * mpeg::kPictureBytes;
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
            result = ReadLoop(session, frameCallback);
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
    Free(pictures);
    Free(readRing);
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
    MoviePlayer::SetGraphicsMode(1);
    const int result = MoviePlayer::Run(path, frameCallback);
    MoviePlayer::SetGraphicsMode(0);
    return result;
}
