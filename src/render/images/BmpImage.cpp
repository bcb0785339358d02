/*
 * Parses BMP data held in one memory block and expands run-length coded pixels into a new plain
 * BMP. Both constructors end in Attach, which checks the headers and points palette and pixels
 * into that same block, so these pointers last only as long as the block. Decompress feeds the
 * pixel bytes to DecodeRle, which interprets the codes and hands pixels to RleWriter, which keeps
 * the position in the row and the padding. The result is wrapped in a second BmpImage, so the same
 * accessors work on it.
 */
#include "render/images/BmpImage.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "render/mesh/MeshDescription.h"

#include <algorithm>
#include <cstring>

namespace {

// Assembled byte by byte because BMP fields are little-endian and not aligned: the 32-bit file
// size starts at offset 2.
std::uint16_t BmpGet16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t BmpGet32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void BmpPut16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void BmpPut32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Writes the decoded pixels of one RLE stream into a zeroed picture of
// `rows` rows of `rowBytes` bytes, `width` pixels each; writes past the
// picture are refused and end the stream.
class RleWriter {
public:
    RleWriter(std::uint8_t* out, std::uint32_t rowBytes, std::uint32_t rows, std::uint32_t width, bool fourBits)
        : m_pOut(out), m_RowBytes(rowBytes), m_End(rowBytes * rows), m_Width(width), m_Four(fourBits) {}

    // False once the picture is full.
    bool Put(std::uint8_t value) {
        // A full row is finished only when the next pixel arrives. An end-of-line code right after
        // the last pixel therefore closes that same row and does not skip one.
        if (m_Count == m_Width) FinishRow();
        if (m_Pos >= m_End) return false;
        if (!m_Four) {
            m_pOut[m_Pos++] = value;
        } else if (m_High) {
            // The high nibble replaces the whole byte and stays on it; the low nibble is then ORed
            // in and moves on.
            m_pOut[m_Pos] = static_cast<std::uint8_t>(value << 4);
            m_High = false;
        } else {
            m_pOut[m_Pos++] |= value & 15;
            m_High = true;
        }
        ++m_Count;
        return true;
    }
    // A run of one 8-bit value, as Put would write it.
    bool Run8(std::uint8_t value, std::uint32_t n) {
        while (n != 0) {
            if (m_Count == m_Width) FinishRow();
            if (m_Pos >= m_End) return false;
            // Each pass stops at the row's end so that padding is skipped. With width 5 and 8-byte
            // rows, a run of 7 fills bytes 0-4, then 8 and 9.
            const std::uint32_t take = std::min({n, m_Width - m_Count, m_End - m_Pos});
            std::memset(m_pOut + m_Pos, value, take);
            m_Pos += take;
            m_Count += take;
            n -= take;
        }
        return true;
    }
    // End of line: a pending low nibble stays 0, then on to the next row
    // boundary.
    void EndLine() {
        // The nibble must be closed before padding. After 7 four-bit pixels in a 4-byte row the
        // position is 3; closing makes it 4, already a boundary, and the next row starts on a high
        // nibble.
        CloseNibble();
        PadRow();
        m_Count = 0;
    }
    std::uint32_t Width() const { return m_Width; }
    void CloseNibble() {
        if (m_Four && !m_High) {
            ++m_Pos;
            m_High = true;
        }
    }

private:
    void FinishRow() {
        CloseNibble();
        PadRow();
        m_Count = 0;
    }
    // The buffer is zeroed: padding only moves the position.
    void PadRow() {
        const std::uint32_t rem = m_Pos % m_RowBytes;
        if (rem != 0) m_Pos = std::min(m_End, m_Pos + (m_RowBytes - rem));
    }

    std::uint8_t* m_pOut;
    std::uint32_t m_RowBytes, m_End, m_Width;
    bool m_Four;
    std::uint32_t m_Pos = 0, m_Count = 0;
    bool m_High = true;
};

// Reads byte pairs: a non-zero first byte is a run length, a zero makes the second byte a code.
// Decoding stops at the end code, at the end of the data or when the picture is full; pixels not
// reached keep the buffer's zeros.
void DecodeRle(const std::uint8_t* in, const std::uint8_t* end, RleWriter& out, bool four) {
    auto left = [&] { return static_cast<std::size_t>(end - in); };
    while (left() >= 2) {
        const std::uint8_t n = in[0], v = in[1];
        in += 2;
        if (n > 0) {
            if (!four) {
                if (!out.Run8(v, n)) return;
            } else {
                // The two nibbles alternate, high first: length 5 with value 0x12 gives 1, 2, 1,
                // 2, 1.
                for (std::uint32_t i = 0; i < n; ++i)
                    if (!out.Put(static_cast<std::uint8_t>(i & 1 ? v & 15 : v >> 4))) return;
            }
            continue;
        }
        if (v == 0) {
            out.EndLine();
        } else if (v == 1) {
            return;
        } else if (v == 2) {
            // The skip is turned into a count of pixels in reading order. At width 10, dx 3 and dy
            // 2 give 23 zeros, which lead from column 4 to column 7 two rows on.
            if (left() < 2) return;
            // dx + dy x width zero pixels, written so that rows finish as
            // they fill.
            const std::uint32_t zeros = in[0] + std::uint32_t(in[1]) * out.Width();
            in += 2;
            if (!four) {
                if (!out.Run8(0, zeros)) return;
            } else {
                for (std::uint32_t i = 0; i < zeros; ++i)
                    if (!out.Put(0)) return;
            }
        } else {
            // Literal pixels are padded to an even byte count: 5 four-bit pixels take 3 bytes and
            // are stored in 4. Only the pixel bytes must be present; a missing pad byte at the end
            // of the data is tolerated.
            const std::uint32_t bytes = four ? (v + 1u) / 2 : v;
            const std::uint32_t padded = bytes + (bytes & 1);
            if (left() < bytes) return;
            for (std::uint32_t i = 0; i < v; ++i) {
                const std::uint8_t b = four ? in[i / 2] : in[i];
                const std::uint8_t pixel = four ? static_cast<std::uint8_t>(i & 1 ? b & 15 : b >> 4) : b;
                if (!out.Put(pixel)) return;
            }
            in += std::min<std::size_t>(padded, left());
        }
    }
}

}  // namespace

// Reads 54 bytes without a size check, so the caller must make sure they are there.
std::uint32_t ReadBmpHeaders(const std::uint8_t* data, BmpFileHeader& file, BmpInfoHeader& info) {
    file.m_Type = BmpGet16(data);
    file.m_FileSize = BmpGet32(data + 2);
    file.m_Reserved1 = BmpGet16(data + 6);
    file.m_Reserved2 = BmpGet16(data + 8);
    file.m_PixelDataOffset = BmpGet32(data + 10);
    info.m_HeaderSize = BmpGet32(data + 14);
    info.m_Width = static_cast<std::int32_t>(BmpGet32(data + 18));
    info.m_Height = static_cast<std::int32_t>(BmpGet32(data + 22));
    info.m_Planes = BmpGet16(data + 26);
    info.m_BitsPerPixel = BmpGet16(data + 28);
    info.m_Compression = BmpGet32(data + 30);
    info.m_ImageSize = BmpGet32(data + 34);
    info.m_XResolution = BmpGet32(data + 38);
    info.m_YResolution = BmpGet32(data + 42);
    info.m_ColoursUsed = BmpGet32(data + 46);
    info.m_ColoursImportant = BmpGet32(data + 50);
    return kBmpHeadersSize;
}

std::uint32_t WriteBmpHeaders(std::uint8_t* d, const BmpFileHeader& file, const BmpInfoHeader& info) {
    BmpPut16(d, file.m_Type);
    BmpPut32(d + 2, file.m_FileSize);
    BmpPut16(d + 6, file.m_Reserved1);
    BmpPut16(d + 8, file.m_Reserved2);
    BmpPut32(d + 10, file.m_PixelDataOffset);
    BmpPut32(d + 14, info.m_HeaderSize);
    BmpPut32(d + 18, static_cast<std::uint32_t>(info.m_Width));
    BmpPut32(d + 22, static_cast<std::uint32_t>(info.m_Height));
    BmpPut16(d + 26, info.m_Planes);
    BmpPut16(d + 28, info.m_BitsPerPixel);
    BmpPut32(d + 30, info.m_Compression);
    BmpPut32(d + 34, info.m_ImageSize);
    BmpPut32(d + 38, info.m_XResolution);
    BmpPut32(d + 42, info.m_YResolution);
    BmpPut32(d + 46, info.m_ColoursUsed);
    BmpPut32(d + 50, info.m_ColoursImportant);
    return kBmpHeadersSize;
}

// Rows are rounded up to 4 bytes: width 5 takes 8 bytes at 8 bits and 4 at 4 bits. A negative
// width counts as 0.
std::uint32_t BmpRowBytes(std::int32_t width, bool fourBits) {
    const std::uint32_t w = static_cast<std::uint32_t>(std::max(width, 0));
    return fourBits ? ((w + 1) / 2 + 3) & ~3u : (w + 3) & ~3u;
}

std::uint8_t* LoadImageFile(const char* path, std::uint32_t& size, bool& owned) {
    size = 0;
    owned = true;
    return static_cast<std::uint8_t*>(LoadFileFromPackOrDisc(path, &owned, &size));
}

BmpImage::BmpImage(const char* path) {
    std::uint32_t size = 0;
    bool owned = true;
    std::uint8_t* data = LoadImageFile(path, size, owned);
    // Set before Attach, which frees the block through Release when the headers are rejected.
    m_OwnsData = owned ? 1 : 0;
    Attach(data, size);
}

BmpImage::BmpImage(std::uint8_t* data, std::uint32_t size, bool ownsData) : m_OwnsData(ownsData ? 1 : 0) {
    Attach(data, size);
}

BmpImage::~BmpImage() { Release(); }

void BmpImage::Release() {
    if (m_OwnsData && m_pFileData != nullptr) Free(m_pFileData);
    m_pFileData = nullptr;
    m_pPalette = m_pPixels = nullptr;
    m_DataSize = 0;
}

int BmpImage::Attach(std::uint8_t* data, std::uint32_t size) {
    // Frees any earlier block according to the current m_OwnsData.
    Release();
    *static_cast<BmpFileHeader*>(this) = BmpFileHeader{};
    *static_cast<BmpInfoHeader*>(this) = BmpInfoHeader{};
    if (data == nullptr) return 0;
    m_pFileData = data;
    m_DataSize = size;
    if (size < kBmpHeadersSize) {
        Release();
        return 0;
    }
    ReadBmpHeaders(data, *this, *this);
    // Added in 64 bits, since a header size such as 0xFFFFFFF8 would wrap to offset 6 and pass the
    // check.
    const std::uint64_t paletteAt = 14 + std::uint64_t(m_HeaderSize);
    if (m_HeaderSize < 40 || paletteAt > size || m_PixelDataOffset > size) {
        // Release clears the pointers but not the header fields, so test the pointers, not the
        // width, to see whether an image is attached.
        Release();
        return 0;
    }
    m_pPalette = data + paletteAt;
    m_pPixels = data + m_PixelDataOffset;
    return 1;
}

std::uint32_t BmpImage::ColourCount() const {
    // The header's count is returned unchecked; PaletteEntriesInData tells how many entries can be
    // read. Without a count, 8 bits and 1 plane give 256, and 32 bits or more give 0.
    if (m_ColoursUsed != 0) return m_ColoursUsed;
    const unsigned shift = static_cast<unsigned>(m_BitsPerPixel) * m_Planes;
    return shift < 32 ? 1u << shift : 0;
}

std::uint32_t BmpImage::PaletteEntriesInData() const {
    if (m_pPalette == nullptr) return 0;
    // Counts up to the end of the block, pixels included, so this is a reading limit and not the
    // palette's size.
    return static_cast<std::uint32_t>(m_pFileData + m_DataSize - m_pPalette) / 4;
}

std::uint32_t BmpImage::PixelBytesInData() const {
    if (m_pPixels == nullptr) return 0;
    return static_cast<std::uint32_t>(m_pFileData + m_DataSize - m_pPixels);
}

// Returns a new image that the caller must delete, or null when the data is not RLE or cannot be
// decoded. Rows stay in stream order.
BmpImage* BmpImage::Decompress() const {
    if (m_pFileData == nullptr || (m_Compression != kBmpRle8 && m_Compression != kBmpRle4)) return nullptr;
    if (m_Width <= 0 || m_Height <= 0 || m_Width > kMaxDecodedSide || m_Height > kMaxDecodedSide) return nullptr;
    // Keeps the rewritten headers within the copied front part, clear of the pixels.
    if (m_PixelDataOffset < kBmpHeadersSize) return nullptr;
    const bool four = m_Compression == kBmpRle4;
    const std::uint32_t rowBytes = BmpRowBytes(m_Width, four);
    const std::uint32_t rows = static_cast<std::uint32_t>(m_Height);
    const std::uint32_t offset = m_PixelDataOffset;
    const std::uint32_t total = offset + rowBytes * rows;
    auto* buffer = static_cast<std::uint8_t*>(MemAlign(16, total));
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, m_pFileData, offset);
    // RleWriter relies on zeros here, as it steps over padding without writing it.
    std::memset(buffer + offset, 0, total - offset);
    RleWriter writer(buffer + offset, rowBytes, rows, static_cast<std::uint32_t>(m_Width), four);
    DecodeRle(m_pPixels, m_pFileData + m_DataSize, writer, four);

    // Only size and compression fields change; header size and pixel offset stay, so the copied
    // palette is found at the same place.
    BmpFileHeader file = *this;
    BmpInfoHeader info = *this;
    file.m_FileSize = total;
    info.m_Compression = kBmpPlain;
    info.m_ImageSize = rowBytes * rows;
    WriteBmpHeaders(buffer, file, info);
    return new BmpImage(buffer, total, true);
}
