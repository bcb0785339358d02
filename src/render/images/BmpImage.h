// A Windows BMP image held in memory: the file's headers as read, its
// palette (four-byte blue, green, red, reserved entries right after the
// information header) and its pixel rows, and the decoder that turns a
// run-length-encoded (RLE8 or RLE4) image into an uncompressed copy, the
// form BitMap::InitFromBmp takes.
//
// Disc data is untrusted: a record attaches data only when its headers and
// pixel offset lie inside it, and the decoder reads no byte past the data
// and writes none past the picture. An image without file data holds no
// picture.
#pragma once

#include <cstdint>

// The 14-byte file header, as read.
struct BmpFileHeader {
    std::uint16_t m_Type = 0;
    std::uint32_t m_FileSize = 0;
    std::uint16_t m_Reserved1 = 0, m_Reserved2 = 0;
    std::uint32_t m_PixelDataOffset = 0;
};

// The 40 bytes of the information header that are read.
struct BmpInfoHeader {
    std::uint32_t m_HeaderSize = 0;
    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;  // above 0: rows bottom up
    std::uint16_t m_Planes = 0;
    std::uint16_t m_BitsPerPixel = 0;
    std::uint32_t m_Compression = 0;  // kBmpPlain, kBmpRle8, kBmpRle4
    std::uint32_t m_ImageSize = 0;
    std::uint32_t m_XResolution = 0, m_YResolution = 0;
    std::uint32_t m_ColoursUsed = 0;
    std::uint32_t m_ColoursImportant = 0;
};

constexpr std::uint32_t kBmpPlain = 0, kBmpRle8 = 1, kBmpRle4 = 2;
constexpr std::uint32_t kBmpHeadersSize = 54;

// Byte-wise little-endian transfer of the 54 header bytes; both return 54.
std::uint32_t ReadBmpHeaders(const std::uint8_t* data, BmpFileHeader& file, BmpInfoHeader& info);
std::uint32_t WriteBmpHeaders(std::uint8_t* destination, const BmpFileHeader& file, const BmpInfoHeader& info);

// The bytes of one uncompressed row: 8 bits (width + 3) & ~3, 4 bits
// ((width + 1) / 2 + 3) & ~3.
std::uint32_t BmpRowBytes(std::int32_t width, bool fourBits);

// Loads a whole image or colour-table file; size 0 when it is missing. The
// block is the caller's to free when owned is set.
std::uint8_t* LoadImageFile(const char* path, std::uint32_t& size, bool& owned);

struct BmpImage : BmpFileHeader, BmpInfoHeader {
    // No picture; owns data 1.
    BmpImage() = default;
    // Loads the file and attaches it (a file that is missing or refused
    // leaves no picture).
    explicit BmpImage(const char* path);
    // Attaches size bytes of data; with ownsData the record frees them, also
    // when it refuses them.
    BmpImage(std::uint8_t* data, std::uint32_t size, bool ownsData);
    virtual ~BmpImage();
    BmpImage(const BmpImage&) = delete;
    BmpImage& operator=(const BmpImage&) = delete;

    // Reads the headers and points palette and pixels into the data. 1 when
    // attached; 0 when the data is shorter than the headers, the information
    // header is shorter than 40 bytes or reaches past the data, or the pixel
    // offset lies beyond it: the record then holds no picture (owned data is
    // freed).
    virtual int Attach(std::uint8_t* data, std::uint32_t size);
    // Colours used, or 1 << (bits per pixel x planes) when that is 0.
    std::uint32_t ColourCount() const;
    // Four-byte palette entries and pixel bytes that lie inside the data.
    std::uint32_t PaletteEntriesInData() const;
    std::uint32_t PixelBytesInData() const;
    // An uncompressed copy of an RLE8 or RLE4 image that owns its data;
    // null for any other image, and for a width or height outside 1 to
    // kMaxDecodedSide or a pixel offset inside the headers. A stream that
    // ends early, or would write past the picture, ends it there (the rest
    // is zero).
    BmpImage* Decompress() const;
    static constexpr std::int32_t kMaxDecodedSide = 4096;

    std::uint8_t* m_pFileData = nullptr;
    std::uint32_t m_DataSize = 0;
    const std::uint8_t* m_pPalette = nullptr;
    const std::uint8_t* m_pPixels = nullptr;
    std::uint32_t m_OwnsData = 1;

private:
    void Release();
};
