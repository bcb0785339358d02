// The MPEG library stand-in's video decoder: MPEG-2 elementary-stream bytes
// in, whole pictures out, each converted (BT.601, studio range) into a
// 720 x 512 buffer of 32-bit RGBA pixels with alpha 0x80, the picture at its
// top left. Decoding is done by libavcodec, loaded with the first decoder.
#pragma once

#include <cstdint>
#include <memory>

namespace mpeg {

constexpr int kPictureWidth = 720;
constexpr int kPictureHeight = 512;
constexpr std::uint32_t kPictureBytes = kPictureWidth * kPictureHeight * 4;

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // False when the codec could not be opened.
    bool Ok() const;
    // Feeds stream bytes; they are split into pictures and decoded as whole
    // pictures come together.
    void Feed(const std::uint8_t* data, std::uint32_t size);
    // After the last bytes: flushes the pictures still held back.
    void EndOfStream();
    // Takes the next decoded picture into rgba (kPictureBytes); false when
    // none is ready. Pictures larger than 720 x 512 are cropped.
    bool TakePicture(std::uint8_t* rgba, int* width, int* height);
    // Whether a decoded picture waits to be taken.
    bool HasPicture() const;
    // Forgets every byte and picture held and starts afresh (a stop).
    void Reset();
    // Whether the end was fed and every picture taken.
    bool Finished() const;
    // Pictures decoded so far (taken or not).
    int PicturesDecoded() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// BT.601 conversion of one 4:2:0 picture into a 720-wide RGBA buffer.
void ConvertYuv420ToRgba(const std::uint8_t* y, int yStride, const std::uint8_t* u, int uStride,
                         const std::uint8_t* v, int vStride, int width, int height, std::uint8_t* rgba);

}  // namespace mpeg
