// A Windows BMP image held in memory: the file's headers as read, its
// palette (four-byte blue, green, red, reserved entries after a 40-byte
// information header) and its pixel rows. An image without file data holds
// no picture.
#pragma once

#include <cstdint>

struct BmpImage {
    BmpImage() = default;
    // Attaches the file data (owned or not) and reads its headers.
    BmpImage(std::uint8_t* data, bool ownsData);
    ~BmpImage();
    BmpImage(const BmpImage&) = delete;
    BmpImage& operator=(const BmpImage&) = delete;

    // Reads the 54 header bytes of data and points palette and pixels into
    // it; returns 1.
    int Attach(std::uint8_t* data);
    // Colours used, or 1 << (bits per pixel x planes) when that is 0.
    std::uint32_t ColourCount() const;

    std::uint8_t* m_pFileData = nullptr;
    // File header.
    std::uint16_t m_Type = 0;
    std::uint32_t m_FileSize = 0;
    std::uint16_t m_Reserved1 = 0, m_Reserved2 = 0;
    std::uint32_t m_PixelDataOffset = 0;
    // Information header.
    std::uint32_t m_HeaderSize = 0;
    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    std::uint16_t m_Planes = 0;
    std::uint16_t m_BitsPerPixel = 0;
    std::uint32_t m_Compression = 0;
    std::uint32_t m_ImageSize = 0;
    std::uint32_t m_XResolution = 0, m_YResolution = 0;
    std::uint32_t m_ColoursUsed = 0;
    std::uint32_t m_ColoursImportant = 0;
    const std::uint8_t* m_pPalette = nullptr;
    const std::uint8_t* m_pPixels = nullptr;
    std::uint32_t m_OwnsData = 1;
};
