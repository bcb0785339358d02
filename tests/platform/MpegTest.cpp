// The MPEG library stand-in: the program-stream demultiplexer over
// hand-made streams (time stamps, packets cut by the end of the data, a
// refused packet, bytes that start no packet) and the decoder over a movie
// made by mkmovie.
#include "platform/mpeg/MpegVideo.h"
#include "platform/mpeg/PsDemux.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends the five-byte form of a 33-bit time: a four-bit prefix, then 3, 15 and 15 bits of the
// time, each group closed by a marker bit of 1. The shifts by 29 and 14 are one less than the bit
// position would suggest, to leave room for that marker. With prefix 1 and time 90000 the bytes
// are 11 00 05 BF 21 in hex.
void TimeStamp(Bytes* b, int prefix, std::int64_t t) {
    b->insert(b->end(), {static_cast<std::uint8_t>((prefix << 4) | ((t >> 29) & 0x0E) | 1),
                         static_cast<std::uint8_t>(t >> 22), static_cast<std::uint8_t>(((t >> 14) & 0xFE) | 1),
                         static_cast<std::uint8_t>(t >> 7), static_cast<std::uint8_t>(((t << 1) & 0xFE) | 1)});
}

// An MPEG-2 PES packet with optional PTS and DTS.
Bytes Pes(std::uint8_t stream, const Bytes& payload, std::int64_t pts = -1, std::int64_t dts = -1) {
    Bytes header;
    std::uint8_t flags = 0;
    if (pts >= 0) {
        flags = dts >= 0 ? 0xC0 : 0x80;
        // The prefix tells the reader what follows: 2 for a PTS alone, 3 for a PTS with a DTS
        // behind it, whose own prefix is 1.
        TimeStamp(&header, dts >= 0 ? 3 : 2, pts);
        if (dts >= 0) TimeStamp(&header, 1, dts);
    }
    // The length counts what comes after the length field itself: three fixed bytes, the time
    // stamps and the payload. One payload byte with a PTS gives 3 + 5 + 1 = 9, in a packet of 15
    // bytes. The field has 16 bits, so larger payloads do not fit.
    const std::size_t length = 3 + header.size() + payload.size();
    Bytes b = {0, 0, 1, stream, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0x81,
               flags, static_cast<std::uint8_t>(header.size())};
    b.insert(b.end(), header.begin(), header.end());
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Fourteen bytes long; the cut and refusal test below counts on that size for its offsets.
Bytes PackHeader() { return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0x61, 0xAB, 0xF8}; }

struct Packet {
    int kind;
    Bytes data;
    std::int64_t pts, dts;
};

struct Collector {
    std::vector<Packet> packets;
    int refuseFrom = 1 << 30;  // refuse this packet and every one after
    // The check comes before the packet is stored, so a refused packet leaves no trace and can be
    // counted afresh when it is offered again. The payload is copied, so the record does not
    // depend on the stream buffer.
    static bool Take(void* user, const std::uint8_t* data, std::uint32_t size, std::int64_t pts, std::int64_t dts,
                     int kind) {
        auto* c = static_cast<Collector*>(user);
        if (static_cast<int>(c->packets.size()) >= c->refuseFrom) return false;
        c->packets.push_back({kind, Bytes(data, data + size), pts, dts});
        return true;
    }
    static bool Video(void* u, const std::uint8_t* d, std::uint32_t s, std::int64_t p, std::int64_t t) {
        return Take(u, d, s, p, t, 0);
    }
    static bool Sound(void* u, const std::uint8_t* d, std::uint32_t s, std::int64_t p, std::int64_t t) {
        return Take(u, d, s, p, t, 2);
    }
    // Passes its own address as the user pointer, so the collector must stay alive and in place
    // during each Demux call.
    void Attach(mpeg::PsDemuxer* demuxer) {
        demuxer->SetCallback(mpeg::kStreamVideo, &Video, this);
        demuxer->SetCallback(mpeg::kStreamPrivate1, &Sound, this);
    }
};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

}  // namespace

TEST(PsDemux, StreamsKindsAndTimeStamps) {
    // 0x1FFFFFFFF checks all 33 bits; other streams (0xC0 audio, padding) are skipped.
    const Bytes stream = Cat({PackHeader(), Pes(0xE0, {1, 2, 3}, 0x1FFFFFFFF, 90000), Pes(0xC0, {9, 9}),
                              Pes(0xBD, {4, 5}), Pes(0xBE, {0xFF, 0xFF}), Pes(0xE0, {6}, 3600), {0, 0, 1, 0xB9}});
    mpeg::PsDemuxer demuxer;
    Collector c;
    c.Attach(&demuxer);
    // The result is the number of bytes consumed, here including the skipped streams and the
    // four-byte end code that makes Ended true.
    EXPECT_EQ(demuxer.Demux(stream.data(), static_cast<std::uint32_t>(stream.size())), stream.size());
    EXPECT_TRUE(demuxer.Ended());
    ASSERT_EQ(c.packets.size(), 3u);
    EXPECT_EQ(c.packets[0].kind, 0);
    EXPECT_EQ(c.packets[0].data, (Bytes{1, 2, 3}));
    EXPECT_EQ(c.packets[0].pts, 0x1FFFFFFFF);
    EXPECT_EQ(c.packets[0].dts, 90000);
    EXPECT_EQ(c.packets[1].kind, 2);
    EXPECT_EQ(c.packets[1].data, (Bytes{4, 5}));
    EXPECT_EQ(c.packets[1].pts, mpeg::kNoTime);
    EXPECT_EQ(c.packets[2].pts, 3600);
    EXPECT_EQ(c.packets[2].dts, mpeg::kNoTime);
}

TEST(PsDemux, CutPacketsWaitAndRefusedPacketsAreOfferedAgain) {
    // This packet takes 9 + 5 + 100 = 114 bytes, so the second one starts at 14 + 114 = 128. The
    // cuts below fall at 129, inside its start code, at 133, inside its length field, and at 186,
    // one byte short of its end.
    const Bytes first = Pes(0xE0, Bytes(100, 7), 1000);
    const Bytes stream = Cat({PackHeader(), first, Pes(0xE0, Bytes(50, 8))});
    // Every cut inside the second packet consumes exactly up to it.
    for (std::size_t cut : {first.size() + 14 + 1, first.size() + 14 + 5, stream.size() - 1}) {
        mpeg::PsDemuxer demuxer;
        Collector c;
        c.Attach(&demuxer);
        EXPECT_EQ(demuxer.Demux(stream.data(), static_cast<std::uint32_t>(cut)), 14 + first.size()) << cut;
        EXPECT_EQ(c.packets.size(), 1u);
    }
    // A refused packet pauses the demultiplexer before it, and is delivered
    // whole on the next call.
    mpeg::PsDemuxer demuxer;
    Collector c;
    c.Attach(&demuxer);
    c.refuseFrom = 1;
    EXPECT_EQ(demuxer.Demux(stream.data(), static_cast<std::uint32_t>(stream.size())), 14 + first.size());
    EXPECT_TRUE(demuxer.Paused());
    c.refuseFrom = 1 << 30;
    const std::uint32_t rest = static_cast<std::uint32_t>(stream.size() - 14 - first.size());
    // The caller resumes at the first byte not consumed, offset 128, and passes the remaining 59
    // bytes again.
    EXPECT_EQ(demuxer.Demux(stream.data() + 14 + first.size(), rest), rest);
    EXPECT_FALSE(demuxer.Paused());
    ASSERT_EQ(c.packets.size(), 2u);
    EXPECT_EQ(c.packets[1].data, Bytes(50, 8));
}

TEST(PsDemux, HostileHeadersAreSkippedWithoutReadingPastThem) {
    // A header length past the packet, a bad time-stamp marker, garbage
    // between packets and a stray start code below 0xB9.
    Bytes badLength = Pes(0xE0, {1, 2});
    // Byte 8 holds the length of the optional header. The packet has only two bytes after it, so
    // 40 points past its end and the whole packet is dropped.
    badLength[8] = 40;
    Bytes badMarker = Pes(0xE0, {3}, 100);
    // Byte 9 is the first time-stamp byte, and this clears its marker bit. Only the time is lost:
    // the payload still arrives, with kNoTime.
    badMarker[9] &= 0xFE;
    const Bytes stream = Cat({{0x12, 0x00, 0x00, 0x01, 0x00, 0x55}, badLength, badMarker, {0, 0, 1, 0xB3, 0, 0},
                              Pes(0xBD, {4})});
    mpeg::PsDemuxer demuxer;
    Collector c;
    c.Attach(&demuxer);
    EXPECT_EQ(demuxer.Demux(stream.data(), static_cast<std::uint32_t>(stream.size())), stream.size());
    ASSERT_EQ(c.packets.size(), 2u);
    EXPECT_EQ(c.packets[0].data, (Bytes{3}));
    EXPECT_EQ(c.packets[0].pts, mpeg::kNoTime);
    EXPECT_EQ(c.packets[1].data, (Bytes{4}));
}

TEST(MpegVideo, DecodesEveryPictureOfAMovieIntoTheRgbaPicture) {
    testsupport::TempDir dir;
    const std::string movie = dir.Path("m.pss");
    ASSERT_TRUE(testsupport::RunToolOk("mkmovie", {movie, "--pictures", "8", "--width", "320", "--height", "240"}));
    const Bytes file = testsupport::ReadFile(movie);
    ASSERT_GT(file.size(), 0u);
    mpeg::VideoDecoder decoder;
    ASSERT_TRUE(decoder.Ok());
    mpeg::PsDemuxer demuxer;
    Bytes sound;
    // The value -2 means that no video packet has come yet, so later packets do not overwrite the
    // first time.
    std::int64_t firstPts = -2;
    // The callbacks capture nothing and reach the test's variables through this struct, passed as
    // the user pointer.
    struct Sink {
        mpeg::VideoDecoder* decoder;
        Bytes* sound;
        std::int64_t* firstPts;
    } sink{&decoder, &sound, &firstPts};
    demuxer.SetCallback(
        mpeg::kStreamVideo,
        [](void* u, const std::uint8_t* d, std::uint32_t s, std::int64_t pts, std::int64_t) {
            auto* k = static_cast<Sink*>(u);
            if (*k->firstPts == -2) *k->firstPts = pts;
            k->decoder->Feed(d, s);
            return true;
        },
        &sink);
    demuxer.SetCallback(
        mpeg::kStreamPrivate1,
        [](void* u, const std::uint8_t* d, std::uint32_t s, std::int64_t, std::int64_t) {
            static_cast<Sink*>(u)->sound->insert(static_cast<Sink*>(u)->sound->end(), d, d + s);
            return true;
        },
        &sink);
    EXPECT_EQ(demuxer.Demux(file.data(), static_cast<std::uint32_t>(file.size())), file.size());
    EXPECT_TRUE(demuxer.Ended());
    // Half a second on the 90 kHz clock of MPEG time stamps.
    EXPECT_EQ(firstPts, 45000);
    // The sound: the header, then 1,920 stereo 16-bit samples a picture.
    ASSERT_GE(sound.size(), 40u);
    EXPECT_EQ(std::string(sound.begin(), sound.begin() + 4), "MVSD");
    // Each sample takes two channels of two bytes, so a picture has 7,680 bytes of sound and the
    // total is 61,480.
    EXPECT_EQ(sound.size(), 40u + 8 * 1920 * 4);
    decoder.EndOfStream();
    // One buffer serves all pictures, so after the loop it holds the last one. The checks below
    // rely on the final, failing call leaving it as it was.
    Bytes rgba(mpeg::kPictureBytes);
    int pictures = 0, width = 0, height = 0;
    while (decoder.TakePicture(rgba.data(), &width, &height)) ++pictures;
    EXPECT_EQ(pictures, 8);
    EXPECT_TRUE(decoder.Finished());
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // The last picture shows the title over a darkened pitch: alpha 0x80
    // everywhere, nothing drawn outside the picture.
    std::uint32_t alphaWrong = 0, outside = 0;
    for (int y = 0; y < mpeg::kPictureHeight; ++y) {
        for (int x = 0; x < mpeg::kPictureWidth; ++x) {
            // Rows are kPictureWidth pixels apart, whatever the width of the movie, so the scan
            // also covers the area beyond 320 by 240.
            const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * mpeg::kPictureWidth + x) * 4];
            alphaWrong += p[3] != 0x80;
            // Any colour bit set outside the movie makes the sum nonzero.
            if (x >= 320 || y >= 240) outside += p[0] | p[1] | p[2];
        }
    }
    EXPECT_EQ(alphaWrong, 0u);
    EXPECT_EQ(outside, 0u);
}

TEST(MpegVideo, Bt601Conversion) {
    // Studio-range black, white, and the primaries' corners.
    struct Case {
        std::uint8_t y, u, v, r, g, b;
    };
    // For the third case, BT.601 gives red as 1.164 * (81 - 16) + 1.596 * (240 - 128), about 254,
    // while green and blue come out just below 0 and are clamped. The tolerance of 2 below allows
    // for such rounding.
    const Case cases[] = {{16, 128, 128, 0, 0, 0},     {235, 128, 128, 255, 255, 255},
                          {81, 90, 240, 255, 0, 0},    {145, 54, 34, 0, 255, 0},
                          {41, 240, 110, 0, 0, 255}};
    for (const Case& c : cases) {
        // Two pixels in one row share a single pair of colour samples.
        std::uint8_t y[2] = {c.y, c.y}, u = c.u, v = c.v;
        // Filled with zero so that a write past the second pixel would show in the last check.
        Bytes rgba(mpeg::kPictureBytes, 0);
        mpeg::ConvertYuv420ToRgba(y, 2, &u, 1, &v, 1, 2, 1, rgba.data());
        EXPECT_NEAR(rgba[0], c.r, 2) << int(c.y);
        EXPECT_NEAR(rgba[1], c.g, 2) << int(c.y);
        EXPECT_NEAR(rgba[2], c.b, 2) << int(c.y);
        EXPECT_EQ(rgba[3], 0x80);
        EXPECT_EQ(rgba[4 + 3], 0x80);
        EXPECT_EQ(rgba[8 + 3], 0);  // beyond the width: untouched
    }
}
