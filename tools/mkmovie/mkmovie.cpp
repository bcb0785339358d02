// mkmovie: writes the boot movie, a ".pss" program stream of MPEG-2 video
// and a sound stream: a flight low over a floodlit pitch that climbs and
// turns into the title, with a soft tone under it.
//
//   mkmovie OUT.PSS [--pictures N] [--width W] [--height H] [--no-sound]
//
// The defaults make the demo disc's movie: 100 pictures (4 s at 25 a
// second) of 640 x 512.
#include "common/HelpOption.h"
#include "common/DataFormats.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace {

namespace M = DataFormat::Movie;

constexpr double kPi = 3.14159265358979323846;

// Components run from 0 to 1 and become bytes only in ToYuv.
struct Rgb {
    double r, g, b;
};

// `t` is not clamped: 0 gives a, 1 gives b, and Render caps what it passes at 1.
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A 5 x 7 font for the title's letters.
const char* Glyph(char c) {
    // Seven rows of five cells, top row first, so a cell is found at row * 5 + column. Other
    // characters come out blank.
    switch (c) {
    case 'F': return "11111100001000011110100001000010000";
    case 'O': return "01110100011000110001100011000101110";
    case 'T': return "11111001000010000100001000010000100";
    case 'B': return "11110100011000111110100011000111110";
    case 'A': return "01110100011000111111100011000110001";
    case 'L': return "10000100001000010000100001000011111";
    default: return "00000000000000000000000000000000000";
    }
}

// Each letter takes six columns, five for the glyph and one for the gap. At u = 0.5, v = 0.5 the
// cell is 24, so letter 4 ('B'), column 0, row 3: character 15 of the glyph, which is set.
bool TitleAt(double u, double v) {
    // u, v in [0, 1) over the title's box.
    const char* title = "FOOTBALL";
    const int letters = static_cast<int>(std::strlen(title));
    const double cell = u * letters * 6.0;
    const int letter = static_cast<int>(cell / 6.0);
    const int column = static_cast<int>(cell) % 6;
    const int row = static_cast<int>(v * 7.0);
    // Column 5 is the gap. The other tests keep both string lookups inside their bounds.
    if (letter < 0 || letter >= letters || column >= 5 || row < 0 || row >= 7) return false;
    return Glyph(title[letter])[row * 5 + column] == '1';
}

// The pitch's colour at ground point (x across, z along, metres from the
// centre spot): mown stripes and the white markings.
Rgb Pitch(double x, double z) {
    // Working with distances from the centre lets one set of tests draw both halves and both
    // sides.
    const double ax = std::fabs(x), az = std::fabs(z);
    // floor keeps the stripes even across the centre: z = -3 gives -1 and z = 3 gives 0, where a
    // plain cast would give 0 for both and a stripe twice as wide.
    const bool stripe = static_cast<int>(std::floor(z / 7.5)) % 2 == 0;
    Rgb grass = stripe ? Rgb{0.18, 0.55, 0.20} : Rgb{0.14, 0.47, 0.17};
    if (ax > 34.0 + 0.1 || az > 52.5 + 0.1) return {0.10, 0.30, 0.12};
    // Half the width of a line, since it is measured to either side.
    const double w = 0.12;
    const double r = std::sqrt(x * x + z * z);
    // For the two boxes at each end, the outer pair of tests cuts the lines off at the box's
    // corners; without it they would run on across the pitch.
    const bool line = std::fabs(ax - 34.0) < w || std::fabs(az - 52.5) < w || std::fabs(z) < w ||
                      std::fabs(r - 9.15) < w ||
                      (az > 52.5 - 16.5 - w && ax < 20.16 + w &&
                       (std::fabs(az - (52.5 - 16.5)) < w || std::fabs(ax - 20.16) < w)) ||
                      (az > 52.5 - 5.5 - w && ax < 9.16 + w &&
                       (std::fabs(az - (52.5 - 5.5)) < w || std::fabs(ax - 9.16) < w));
    return line ? Rgb{0.92, 0.94, 0.92} : grass;
}

// One picture of the flight at time t (0-1).
void Render(double t, int width, int height, std::vector<Rgb>* out) {
    // Eases in and out: the speed is zero at both ends. At t = 0.5 it gives 0.5, so the camera is
    // at z = -25 and 23 high.
    const double ease = t * t * (3 - 2 * t);
    const double camZ = -70.0 + 90.0 * ease;            // along the pitch
    const double camY = 6.0 + 34.0 * ease;              // climbing
    const double pitch = 0.25 + 0.9 * ease;             // looking down more and more
    // Zero at the start and the end, so the view swings to one side and comes back.
    const double yaw = 0.4 * std::sin(t * kPi);
    // Fades in from t = 0.6 and is complete at 0.9.
    const double title = t < 0.6 ? 0.0 : std::min(1.0, (t - 0.6) / 0.3);
    const double focal = 0.9 * width;
    const double cp = std::cos(pitch), sp = std::sin(pitch), cy = std::cos(yaw), sy = std::sin(yaw);
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            // Both axes are divided by the same focal length, so pixels count as square. The minus
            // on dy is there because rows run downwards.
            const double dx = (px - width / 2.0) / focal;
            const double dy = -(py - height / 2.0) / focal;
            // Camera ray, pitched down then turned.
            const double ry = dy * cp - sp;
            const double rz0 = dy * sp + cp;
            const double rx = dx * cy + rz0 * sy;
            const double rz = -dx * sy + rz0 * cy;
            Rgb c;
            // Only a ray that points down meets the ground. The small margin keeps the division
            // from blowing up at the horizon.
            if (ry < -1e-4) {
                // How far along the ray the height is used up: from 6 up with ry = -0.1, d is 60.
                // The haze is then 60 / 400 = 0.15, and stops growing at 0.8 from 320 on.
                const double d = camY / -ry;
                c = Pitch(rx * d, camZ + rz * d);
                c = Mix(c, Rgb{0.05, 0.08, 0.12}, std::min(0.8, d / 400.0));
            } else {
                c = Mix(Rgb{0.20, 0.25, 0.45}, Rgb{0.02, 0.03, 0.10}, std::min(1.0, ry * 3));
            }
            if (title > 0) {
                // The whole picture darkens by up to 55 percent first, so that the letters stand
                // out when they are blended in at full strength.
                c = Mix(c, Rgb{0.0, 0.0, 0.0}, 0.55 * title);
                const double u = (px - width * 0.1) / (width * 0.8);
                const double v = (py - height * 0.4) / (height * 0.18);
                if (u >= 0 && u < 1 && v >= 0 && v < 1 && TitleAt(u, v)) c = Mix(c, Rgb{1.0, 0.86, 0.25}, title);
            }
            (*out)[static_cast<std::size_t>(py) * width + px] = c;
        }
    }
}

// Converts to studio-range YUV 4:2:0: black gives a luma of 16, white 235, and grey a chroma of
// 128. Width and height must be even, which main ensures.
void ToYuv(const std::vector<Rgb>& rgb, int width, int height, AVFrame* frame) {
    auto clamp = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb& c = rgb[static_cast<std::size_t>(y) * width + x];
            // Rows are stepped by linesize, not width, because the frame's rows may be padded.
            frame->data[0][y * frame->linesize[0] + x] = clamp(16 + 219 * (0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
        }
    }
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            Rgb s{0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                // k walks the 2 x 2 block that shares one chroma sample: k / 2 is the row and k %
                // 2 the column.
                const Rgb& c = rgb[static_cast<std::size_t>(2 * y + k / 2) * width + 2 * x + k % 2];
                s = {s.r + c.r / 4, s.g + c.g / 4, s.b + c.b / 4};
            }
            frame->data[1][y * frame->linesize[1] + x] = clamp(128 + 224 * (-0.168736 * s.r - 0.331264 * s.g + 0.5 * s.b));
            frame->data[2][y * frame->linesize[2] + x] = clamp(128 + 224 * (0.5 * s.r - 0.418688 * s.g - 0.081312 * s.b));
        }
    }
}

// ------------------------------------------------------------- the muxer
class Muxer {
public:
    explicit Muxer(std::FILE* file) : m_File(file) {}

    // Splits a stream's bytes over packs; the first packet carries the time.
    void Write(std::uint8_t stream, const std::uint8_t* data, std::size_t size, std::int64_t pts) {
        // A negative pts means that the stream carries no time, as main does for sound.
        bool first = true;
        while (size > 0) {
            const bool timed = first && pts >= 0;
            const std::size_t header = 9 + (timed ? 10 : 0);
            // What remains after the pack header and this packet's own header, so the first, timed
            // packet holds 10 bytes less data.
            const std::size_t room = M::kPackBytes - M::kPackHeaderBytes - header;
            const std::size_t n = size < room ? size : room;
            std::vector<std::uint8_t> pack;
            PackHeader(&pack);
            // The length field leaves out the six bytes up to and including itself: an untimed
            // packet with n data bytes stores n + 3.
            const std::size_t length = header - 6 + n;
            pack.insert(pack.end(), {0, 0, 1, stream, static_cast<std::uint8_t>(length >> 8),
                                     static_cast<std::uint8_t>(length), 0x81,
                                     static_cast<std::uint8_t>(timed ? 0xC0 : 0x00),
                                     static_cast<std::uint8_t>(timed ? 10 : 0)});
            if (timed) {
                // The display time and the decode time are equal, which holds only because the
                // encoder is set to make no B pictures.
                TimeStamp(&pack, 3, pts);
                TimeStamp(&pack, 1, pts);
            }
            pack.insert(pack.end(), data, data + n);
            Pad(&pack);
            std::fwrite(pack.data(), 1, pack.size(), m_File);
            data += n;
            size -= n;
            first = false;
        }
    }

    // Call it once, after the last Write. The end code takes the last four bytes of a full-sized
    // pack, so the file stays a whole number of packs.
    void End() {
        std::vector<std::uint8_t> pack;
        PackHeader(&pack);
        const std::size_t end = M::kPackBytes - 4;
        Pad(&pack, end);
        pack.insert(pack.end(), {0, 0, 1, 0xB9});
        std::fwrite(pack.data(), 1, pack.size(), m_File);
    }

private:
    void PackHeader(std::vector<std::uint8_t>* pack) {
        // Counts packs, not bytes or pictures: pack 0 has clock 0, pack 1 has 300, and so on. The
        // shifts below thread its bits between the marker bits that the format fixes.
        const std::uint64_t scr = m_Packs++ * 300;  // our choice: a steady clock
        const std::uint32_t muxRate = 25000;        // 50-byte units a second
        pack->insert(pack->end(),
                     {0, 0, 1, 0xBA, static_cast<std::uint8_t>(0x44 | ((scr >> 27) & 0x38) | ((scr >> 28) & 3)),
                      static_cast<std::uint8_t>(scr >> 20),
                      static_cast<std::uint8_t>(((scr >> 12) & 0xF8) | 4 | ((scr >> 13) & 3)),
                      static_cast<std::uint8_t>(scr >> 5), static_cast<std::uint8_t>(((scr << 3) & 0xF8) | 4), 1,
                      static_cast<std::uint8_t>(muxRate >> 14), static_cast<std::uint8_t>(muxRate >> 6),
                      static_cast<std::uint8_t>(((muxRate << 2) & 0xFC) | 3), 0xF8});
    }
    // Spreads 33 bits over five bytes as 3, 15 and 15 bits, each group followed by a 1 bit, with
    // the prefix in the top four bits. Prefix 3 and t = 45000 give 31 00 03 5F 91.
    static void TimeStamp(std::vector<std::uint8_t>* pack, int prefix, std::int64_t t) {
        pack->insert(pack->end(), {static_cast<std::uint8_t>((prefix << 4) | ((t >> 29) & 0x0E) | 1),
                                   static_cast<std::uint8_t>(t >> 22),
                                   static_cast<std::uint8_t>(((t >> 14) & 0xFE) | 1),
                                   static_cast<std::uint8_t>(t >> 7),
                                   static_cast<std::uint8_t>(((t << 1) & 0xFE) | 1)});
    }
    // Fills the pack to its size with a padding packet (or stuffing bytes
    // where fewer than a packet header are left).
    static void Pad(std::vector<std::uint8_t>* pack, std::size_t to = M::kPackBytes) {
        // Unsigned, so the pack must not already be longer than `to`. With 106 bytes left, the
        // padding packet has a 6-byte header and a length of 100.
        std::size_t left = to - pack->size();
        if (left >= 6) {
            left -= 6;
            pack->insert(pack->end(), {0, 0, 1, 0xBE, static_cast<std::uint8_t>(left >> 8),
                                       static_cast<std::uint8_t>(left)});
        }
        pack->insert(pack->end(), left, 0xFF);
    }

    // Opened and closed by main; the class only writes to it.
    std::FILE* m_File;
    std::uint64_t m_Packs = 0;
};

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Returns 1 so that main can report and leave in one statement.
int Fail(const char* what) {
    std::fprintf(stderr, "mkmovie: %s\n", what);
    return 1;
}

}  // namespace

// Sets up the encoder, then for each picture writes its sound, draws it, encodes it and muxes what
// comes out. The encoder is flushed before the end code is written.
int main(int argc, char** argv) {
    const char* const usage = "usage: mkmovie OUT.PSS [--pictures N] [--width W] [--height H] [--no-sound]\n";
    if (HelpAsked(argc, argv)) return ShowUsage(usage, true);
    std::string out;
    int pictures = 4 * M::kPicturesPerSecond;
    int width = 640, height = 512;
    bool sound = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // atoi gives 0 for text that is not a number, which the range checks below refuse. An
        // option without its value falls through to the usage message.
        if (a == "--pictures" && i + 1 < argc) pictures = std::atoi(argv[++i]);
        else if (a == "--width" && i + 1 < argc) width = std::atoi(argv[++i]);
        else if (a == "--height" && i + 1 < argc) height = std::atoi(argv[++i]);
        else if (a == "--no-sound") sound = false;
        else if (out.empty() && a[0] != '-') out = a;
        else return ShowUsage(usage, false);
    }
    // Sizes must be multiples of 16, the size of an MPEG-2 macroblock, so that no partial blocks
    // are needed.
    if (out.empty() || pictures < 1 || width < 16 || height < 16 || width > 720 || height > 576 || width % 16 ||
        height % 16)
        return ShowUsage(usage, false);

    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec) return Fail("no MPEG-2 video encoder");
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->width = width;
    context->height = height;
    // One tick a picture, so a frame's pts is simply its index.
    context->time_base = {1, M::kPicturesPerSecond};
    context->framerate = {M::kPicturesPerSecond, 1};
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->gop_size = 12;
    // Muxer::Write relies on this: pictures leave the encoder in display order.
    context->max_b_frames = 0;
    context->bit_rate = 4000000;
    context->rc_max_rate = 6000000;
    context->rc_buffer_size = 1835008;
    context->thread_count = 1;
    if (avcodec_open2(context, codec, nullptr) < 0) return Fail("cannot open the MPEG-2 encoder");
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 32) < 0) return Fail("out of memory");
    AVPacket* packet = av_packet_alloc();

    // Opened only once the encoder and frame are ready, so a failure above does not truncate an
    // existing file.
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (!file) return Fail("cannot write the movie");
    Muxer muxer(file);

    // The sound: 1,920 stereo samples a picture, a soft chord that swells
    // and fades.
    const std::uint32_t samplesPerPicture = M::kSoundRate / M::kPicturesPerSecond;
    // Four bytes a sample: two channels of 16 bits. At 1,920 samples a picture, 100 pictures make
    // 768,000 bytes. The header goes out before any sound, so the total must be known by now.
    const std::uint32_t soundBytes = static_cast<std::uint32_t>(pictures) * samplesPerPicture * 4;
    if (sound) {
        std::uint8_t header[M::kSoundHeaderBytes] = {};
        std::memcpy(header + M::kSoundMagicOffset, M::kSoundMagic, 4);
        Put32(header + M::kSoundRateOffset, M::kSoundRate);
        header[M::kSoundChannelsOffset] = M::kSoundChannels;
        header[M::kSoundBitsOffset] = M::kSoundBits;
        Put32(header + M::kSoundDataOffset, soundBytes);
        muxer.Write(M::kSoundStream, header, sizeof header, -1);
    }
    const std::uint32_t totalSamples = static_cast<std::uint32_t>(pictures) * samplesPerPicture;
    std::vector<Rgb> rgb(static_cast<std::size_t>(width) * height);
    // Sends one frame, or null to flush, then takes every packet that is ready. There may be none
    // or several, so packets are not tied to the frame just sent.
    auto drain = [&](bool flush) {
        avcodec_send_frame(context, flush ? nullptr : frame);
        while (avcodec_receive_packet(context, packet) == 0) {
            // Turns the picture index into clock ticks, after a fixed lead of 45000. With a 90 kHz
            // clock at 25 pictures a second, picture 2 gets 45000 + 2 * 3600 = 52200.
            const std::int64_t pts = 45000 + packet->pts * (M::kClockHz / M::kPicturesPerSecond);
            muxer.Write(M::kVideoStream, packet->data, static_cast<std::size_t>(packet->size), pts);
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < pictures; ++i) {
        if (sound) {
            std::vector<std::uint8_t> pcm(samplesPerPicture * 4);
            for (std::uint32_t s = 0; s < samplesPerPicture; ++s) {
                // Counted from the start of the movie, not of the picture, so the tones run on
                // without a click between blocks.
                const double n = static_cast<double>(i) * samplesPerPicture + s;
                const double tt = n / M::kSoundRate;
                const double env = std::sin(kPi * n / totalSamples);
                // The two tones add up to at most 1.5, so the peak is 0.18 * 1.5 = 0.27 of full
                // scale and the cast to 16 bits cannot overflow.
                const double v = env * 0.18 * (std::sin(2 * kPi * 220.0 * tt) + 0.5 * std::sin(2 * kPi * 330.0 * tt));
                const auto sample = static_cast<std::int16_t>(std::lround(v * 32767.0));
                for (int ch = 0; ch < 2; ++ch) {
                    pcm[s * 4 + ch * 2] = static_cast<std::uint8_t>(sample);
                    pcm[s * 4 + ch * 2 + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8);
                }
            }
            muxer.Write(M::kSoundStream, pcm.data(), pcm.size(), -1);
        }
        // Dividing by pictures - 1 puts the last picture exactly at t = 1. A single picture shows
        // the end of the flight and avoids dividing by zero.
        Render(pictures > 1 ? static_cast<double>(i) / (pictures - 1) : 1.0, width, height, &rgb);
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a fresh one if so, before ToYuv overwrites it.
        if (av_frame_make_writable(frame) < 0) return Fail("out of memory");
        ToYuv(rgb, width, height, frame);
        frame->pts = i;
        drain(false);
    }
    drain(true);
    muxer.End();
    // Buffered data may only reach the disk here, so a failed close counts as a failed write.
    const bool ok = std::fclose(file) == 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    return ok ? 0 : Fail("cannot write the movie");
}
