/*
 * Turns an MPEG-2 byte stream into a queue of RGBA pictures, using libavcodec functions looked up
 * at run time. Bytes given to Feed go through the parser, which joins them into whole coded
 * pictures; Send hands each to the decoder, and Pull converts what comes out and queues it for
 * TakePicture. EndOfStream pushes the last picture out of the parser and then out of the decoder.
 * A null context marks a decoder that could not be opened, and feeding it does nothing. No lock is
 * taken, so calls on one decoder must not overlap.
 */
#include "platform/mpeg/MpegVideo.h"

#include "platform/kernel/Kernel.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/macros.h>
}

namespace mpeg {

namespace {

// Fixed-point BT.601 (studio range) coefficients, 16 fractional bits.
constexpr int kY = 76309;     // 1.164
constexpr int kRv = 104597;   // 1.596
constexpr int kGu = 25675;    // 0.391
constexpr int kGv = 53279;    // 0.813
constexpr int kBu = 132201;   // 2.018

// Saturates instead of wrapping: a plain cast would turn 256 into 0, a black speck in a bright
// area.
inline std::uint8_t Clamp8(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// libavcodec (with libavutil, which it loads) is loaded when the first
// decoder is made, not with the program: most runs play no movie, and its
// many libraries would cost every process that links the platform.
#define GAME_AV_FUNCTIONS(X) \
    X(av_log_set_level)      \
    X(avcodec_find_decoder)  \
    X(av_parser_init)        \
    X(av_parser_parse2)      \
    X(av_parser_close)       \
    X(avcodec_alloc_context3) \
    X(avcodec_open2)         \
    X(avcodec_free_context)  \
    X(avcodec_send_packet)   \
    X(avcodec_receive_frame) \
    X(avcodec_flush_buffers) \
    X(av_packet_alloc)       \
    X(av_packet_free)        \
    X(av_frame_alloc)        \
    X(av_frame_unref)        \
    X(av_frame_free)

// One pointer for each listed function, under the function's own name. decltype takes the type
// from the headers without calling or linking the function, so adding a name to the list is enough
// to declare it and look it up.
struct AvLibrary {
#define GAME_AV_POINTER(name) decltype(&::name) name = nullptr;
    GAME_AV_FUNCTIONS(GAME_AV_POINTER)
#undef GAME_AV_POINTER
    bool loaded = false;
};

// Loaded once, kept for the rest of the program; loaded is false when the
// library or one of its functions is missing.
const AvLibrary& Av() {
    // A local static is initialised once even when threads race for it. A failed load is kept too:
    // later decoders find loaded false and do not try again.
    static const AvLibrary s_Library = [] {
        AvLibrary av;
        // The major version comes from the headers compiled against, because the code reads fields
        // of the library's structs directly and their layout may change between major versions.
        const char* name = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
        void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            kvoPrintf("MPEG video: %s cannot be loaded (%s)\n", name, dlerror());
            return av;
        }
        bool all = true;
// dlsym on this handle also searches the libraries it depends on, which is how the libavutil
// functions (av_frame_alloc and others) are found. A missing one does not stop the lookup, so each
// missing name is printed.
#define GAME_AV_LOOKUP(function)                                                          \
    av.function = reinterpret_cast<decltype(&::function)>(dlsym(library, #function)); \
    if (!av.function) {                                                                   \
        kvoPrintf("MPEG video: %s has no %s\n", name, #function);                         \
        all = false;                                                                      \
    }
        GAME_AV_FUNCTIONS(GAME_AV_LOOKUP)
#undef GAME_AV_LOOKUP
        av.loaded = all;
        return av;
    }();
    return s_Library;
}

}  // namespace

// Width and height are cropped to the buffer, and each output row starts 720 * 4 = 2880 bytes
// after the last whatever the picture's width. Pixels right of or below a smaller picture are not
// written.
void ConvertYuv420ToRgba(const std::uint8_t* y, int yStride, const std::uint8_t* u, int uStride,
                         const std::uint8_t* v, int vStride, int width, int height, std::uint8_t* rgba) {
    width = std::min(width, kPictureWidth);
    height = std::min(height, kPictureHeight);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* yr = y + row * yStride;
        // Chroma has half the resolution both ways: rows 0 and 1 read chroma row 0, and columns 0
        // and 1 share one sample.
        const std::uint8_t* ur = u + (row >> 1) * uStride;
        const std::uint8_t* vr = v + (row >> 1) * vStride;
        std::uint8_t* out = rgba + static_cast<std::size_t>(row) * kPictureWidth * 4;
        for (int x = 0; x < width; ++x) {
            // The added 1 << 15 is one half in 16-bit fixed point, so the shifts below round to
            // nearest. With neutral chroma, luma 16 gives 0 and luma 235 gives (219 * 76309 +
            // 32768) >> 16 = 255.
            const int c = (yr[x] - 16) * kY + (1 << 15);
            const int d = ur[x >> 1] - 128;
            const int e = vr[x >> 1] - 128;
            out[0] = Clamp8((c + kRv * e) >> 16);
            out[1] = Clamp8((c - kGu * d - kGv * e) >> 16);
            out[2] = Clamp8((c + kBu * d) >> 16);
            out[3] = 0x80;
            out += 4;
        }
    }
}

struct VideoDecoder::Impl {
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
    AVCodecParserContext* parser = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    bool ended = false;
    bool drained = false;
    int decoded = 0;
    bool frameReady = false;

    ~Impl() {
        // Asking Av() here does not load the library anew, since the constructor has already
        // called it. The members may still be null if the constructor stopped early.
        if (!Av().loaded) return;  // nothing was made
        Av().av_frame_free(&frame);
        Av().av_packet_free(&packet);
        if (parser) Av().av_parser_close(parser);
        Av().avcodec_free_context(&context);
    }

    // Passes one coded picture to the decoder. The packet only borrows data: it owns no buffer, so
    // libavcodec makes its own copy and the caller's bytes need not outlive the call.
    void Send(const std::uint8_t* data, int size) {
        if (!context) return;
        packet->data = const_cast<std::uint8_t*>(data);
        packet->size = size;
        // The decoder keeps at most a picture or two back; take what it has
        // before it refuses input.
        while (Av().avcodec_send_packet(context, size ? packet : nullptr) == AVERROR(EAGAIN)) {
            // Each picture taken makes room for another try; with none to take, the loop ends
            // instead of spinning.
            if (!Pull()) break;
        }
    }

    // Converted pictures, oldest first, and their cropped sizes. The two queues are pushed, popped
    // and cleared together, so their fronts belong to the same picture.
    std::deque<std::vector<std::uint8_t>> ready;
    std::deque<std::pair<int, int>> sizes;

    // Takes one frame from the decoder and returns false when it has none to give. A frame in
    // another pixel format is dropped and not counted, but still returns true so that the callers'
    // loops go on to the next one.
    bool Pull() {
        if (Av().avcodec_receive_frame(context, frame) != 0) return false;
        if (frame->format == AV_PIX_FMT_YUV420P && frame->width > 0 && frame->height > 0) {
            std::vector<std::uint8_t> rgba(kPictureBytes, 0);
            // Opaque black first, so the area outside a smaller picture has the same alpha as the
            // picture itself.
            for (std::uint32_t i = 3; i < kPictureBytes; i += 4) rgba[i] = 0x80;
            ConvertYuv420ToRgba(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                                frame->data[2], frame->linesize[2], frame->width, frame->height, rgba.data());
            ready.push_back(std::move(rgba));
            sizes.emplace_back(std::min(frame->width, kPictureWidth), std::min(frame->height, kPictureHeight));
            ++decoded;
        }
        Av().av_frame_unref(frame);
        return true;
    }
};

VideoDecoder::VideoDecoder() : m_pImpl(std::make_unique<Impl>()) {
    Impl& d = *m_pImpl;
    if (!Av().loaded) return;
    Av().av_log_set_level(AV_LOG_QUIET);
    d.codec = Av().avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!d.codec) return;
    d.parser = Av().av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    d.context = Av().avcodec_alloc_context3(d.codec);
    d.packet = Av().av_packet_alloc();
    d.frame = Av().av_frame_alloc();
    if (!d.parser || !d.context || !d.packet || !d.frame) {
        // Freeing also sets the pointer to null, which is what Ok and the other methods test. The
        // remaining objects are left to ~Impl.
        Av().avcodec_free_context(&d.context);
        return;
    }
    // Must be set before the codec is opened; with one thread, decoding runs on the calling
    // thread.
    d.context->thread_count = 1;
    if (Av().avcodec_open2(d.context, d.codec, nullptr) < 0) Av().avcodec_free_context(&d.context);
}

// Defined here, where Impl is complete, as unique_ptr needs the whole type to delete it.
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::Ok() const { return m_pImpl->context != nullptr; }

void VideoDecoder::Feed(const std::uint8_t* data, std::uint32_t size) {
    Impl& d = *m_pImpl;
    if (!d.context || d.ended) return;
    while (size > 0) {
        std::uint8_t* out = nullptr;
        int outSize = 0;
        // The parser may stop before the end of the input when a picture is complete, so the loop
        // goes on with the rest. While a picture is incomplete it keeps the bytes and outSize
        // stays 0. The cap keeps the size positive as an int.
        const int used = Av().av_parser_parse2(d.parser, d.context, &out, &outSize, data,
                                          static_cast<int>(std::min<std::uint32_t>(size, 1u << 30)), AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (used < 0) break;
        data += used;
        size -= static_cast<std::uint32_t>(used);
        if (outSize > 0) d.Send(out, outSize);
        while (d.Pull()) {
        }
        // Neither input used nor output made: another round would do the same for ever.
        if (used == 0 && outSize == 0) break;
    }
}

void VideoDecoder::EndOfStream() {
    Impl& d = *m_pImpl;
    if (!d.context || d.ended) {
        d.ended = true;
        return;
    }
    d.ended = true;
    std::uint8_t* out = nullptr;
    int outSize = 0;
    // Empty input tells the parser that no more follows, so it gives out the last picture, whose
    // end no later start code has marked.
    Av().av_parser_parse2(d.parser, d.context, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (outSize > 0) d.Send(out, outSize);
    // A null packet starts draining: the decoder gives out the pictures it held back for
    // reordering, and the loop below collects them.
    Av().avcodec_send_packet(d.context, nullptr);
    while (d.Pull()) {
    }
    d.drained = true;
}

bool VideoDecoder::TakePicture(std::uint8_t* rgba, int* width, int* height) {
    Impl& d = *m_pImpl;
    if (d.ready.empty()) return false;
    // Copies the full 1,474,560 bytes even for a small picture, so rgba must have room for all of
    // them.
    std::memcpy(rgba, d.ready.front().data(), kPictureBytes);
    *width = d.sizes.front().first;
    *height = d.sizes.front().second;
    d.ready.pop_front();
    d.sizes.pop_front();
    return true;
}

bool VideoDecoder::HasPicture() const { return !m_pImpl->ready.empty(); }

void VideoDecoder::Reset() {
    Impl& d = *m_pImpl;
    d.ready.clear();
    d.sizes.clear();
    if (d.context) Av().avcodec_flush_buffers(d.context);
    d.ended = true;
    d.drained = true;
}

// A decoder that never opened counts as finished at once, so a caller waiting for the end does not
// wait for ever.
bool VideoDecoder::Finished() const { return (m_pImpl->drained || !m_pImpl->context) && m_pImpl->ready.empty(); }

int VideoDecoder::PicturesDecoded() const { return m_pImpl->decoded; }

}  // namespace mpeg
