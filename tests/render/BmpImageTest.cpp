// BMP records: header bounds, RLE8 and RLE4 decoding, and what BitMap takes
// from a BMP that is shorter than its header says.
#include "foundation/MemPool.h"
#include "platform/gs/GsMemory.h"
#include "render/images/BitMap.h"
#include "render/images/BmpImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A BMP of the given size and compression: 54 header bytes, a palette of
// `entries` four-byte colours (entry i = {i, i, i, 0}), then the pixel bytes.
std::vector<std::uint8_t> MakeBmp(int bits, int w, int h, std::uint32_t compression, const std::vector<std::uint8_t>& pixels,
                                  int entries = 4) {
    BmpFileHeader file;
    BmpInfoHeader info;
    // The type is stored low byte first, so 0x4D42 puts 'B' (0x42) and then 'M' (0x4D) at the
    // front of the data.
    file.m_Type = 0x4D42;
    // Pixels start right after the palette: the default four entries give 54 + 16 = 70, the offset
    // that several tests below expect.
    file.m_PixelDataOffset = 54 + std::uint32_t(entries) * 4;
    file.m_FileSize = file.m_PixelDataOffset + std::uint32_t(pixels.size());
    info.m_HeaderSize = 40;
    info.m_Width = w;
    info.m_Height = h;
    info.m_Planes = 1;
    info.m_BitsPerPixel = std::uint16_t(bits);
    info.m_Compression = compression;
    info.m_ImageSize = std::uint32_t(pixels.size());
    std::vector<std::uint8_t> d(54);
    // 54 is the 14-byte file header plus the 40-byte information header. The palette is appended
    // straight after it, so any other length would shift what follows.
    EXPECT_EQ(WriteBmpHeaders(d.data(), file, info), 54u);
    for (int i = 0; i < entries; ++i) d.insert(d.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    d.insert(d.end(), pixels.begin(), pixels.end());
    return d;
}

// The decoded copy's pixel bytes (L x h), or "null".
std::vector<std::uint8_t> Decoded(const BmpImage& rle) {
    // Decompress hands over a new image that the caller must delete, so the bytes are copied out
    // first. A refusal comes back as an empty vector, which matches none of the expected rows in
    // the decoding table.
    BmpImage* copy = rle.Decompress();
    if (copy == nullptr) return {};
    std::vector<std::uint8_t> bytes(copy->m_pPixels, copy->m_pPixels + copy->m_ImageSize);
    delete copy;
    return bytes;
}

}  // namespace

// Write, read and write again: the fields must survive the first trip and the 54 bytes the second.
// The negative height checks that the sign is kept.
TEST(BmpImage, HeadersReadBackAsWritten) {
    std::vector<std::uint8_t> d = MakeBmp(8, 5, -3, kBmpRle8, {0, 1});
    BmpFileHeader file;
    BmpInfoHeader info;
    EXPECT_EQ(ReadBmpHeaders(d.data(), file, info), 54u);
    EXPECT_EQ(file.m_Type, 0x4D42);
    EXPECT_EQ(file.m_PixelDataOffset, 70u);
    EXPECT_EQ(info.m_Width, 5);
    EXPECT_EQ(info.m_Height, -3);
    EXPECT_EQ(info.m_Compression, kBmpRle8);
    std::vector<std::uint8_t> again(54);
    WriteBmpHeaders(again.data(), file, info);
    // The range is the 54 bytes of again; d is longer, and its palette and pixels are not
    // compared.
    EXPECT_TRUE(std::equal(again.begin(), again.end(), d.begin()));
    // Rows are padded to a multiple of 4 bytes: 5 one-byte pixels take 8.
    EXPECT_EQ(BmpRowBytes(5, false), 8u);
    // With 4-bit pixels, 9 of them need 4.5 bytes, rounded up to 5 and then padded to 8.
    EXPECT_EQ(BmpRowBytes(9, true), 8u);
}

// Each stream is decoded through a whole BMP and compared with the complete output, padding
// included, so stray bytes after a row's last pixel fail too.
TEST(BmpImage, RleRecordsDecodeIntoPaddedRows) {
    struct Case {
        const char* what;
        std::uint32_t compression;
        int w, h;
        // Pairs of count and value; a count of 0 introduces an escape: 0 ends the line, 1 ends the
        // picture, 2 is a delta with dx and dy, and 3 or more is an absolute run of that many
        // pixels.
        std::vector<std::uint8_t> stream;
        std::vector<std::uint8_t> rows;
    };
    // Two cases traced. The delta case writes two 9s, then 1 + 1 x 4 = 5 zeros, so the 7 lands on
    // pixel 7, the last of the second row. The RLE4 odd width case yields pixels 1, 2, 1, 2 for
    // rows of three: 0x12 0x10 closes the first row, and the fourth pixel opens the next as 0x20,
    // so the alternation carries on across the row change.
    const Case cases[] = {
        {"RLE8 run, end of line, end", kBmpRle8, 4, 2, {3, 5, 0, 0, 0, 1}, {5, 5, 5, 0, 0, 0, 0, 0}},
        {"RLE4 run alternates the nibbles", kBmpRle4, 4, 1, {4, 0x12, 0, 0, 0, 1}, {0x12, 0x12, 0, 0}},
        {"RLE8 odd absolute run skips its filler", kBmpRle8, 4, 1, {0, 3, 10, 11, 12, 0, 1, 13, 0, 1}, {10, 11, 12, 13}},
        {"RLE8 even absolute run skips nothing", kBmpRle8, 4, 1, {0, 4, 10, 11, 12, 13, 0, 1}, {10, 11, 12, 13}},
        {"RLE4 absolute run of 5 takes 3 bytes and a filler", kBmpRle4, 6, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1},
         {0x12, 0x34, 0x50, 0}},
        {"delta writes dx + dy x w zero pixels", kBmpRle8, 4, 2, {2, 9, 0, 2, 1, 1, 1, 7, 0, 1},
         {9, 9, 0, 0, 0, 0, 0, 7}},
        {"a full row wraps onto the next", kBmpRle8, 3, 2, {5, 9, 0, 1}, {9, 9, 9, 0, 9, 9, 0, 0}},
        {"RLE4 odd width closes the row's last byte", kBmpRle4, 3, 2, {4, 0x12, 0, 1}, {0x12, 0x10, 0, 0, 0x20, 0, 0, 0}},
        {"RLE4 end of line writes the pending nibble", kBmpRle4, 4, 2, {1, 0xA0, 0, 0, 1, 0xB0, 0, 1},
         {0xA0, 0, 0, 0, 0xB0, 0, 0, 0}},
        {"end of line on a row boundary stays", kBmpRle8, 4, 2, {4, 1, 0, 0, 4, 2, 0, 1}, {1, 1, 1, 1, 2, 2, 2, 2}},
        {"a stream that writes past the picture ends it", kBmpRle8, 4, 1, {255, 7, 255, 8}, {7, 7, 7, 7}},
        {"a delta past the picture ends it", kBmpRle8, 4, 1, {0, 2, 255, 255, 1, 3}, {0, 0, 0, 0}},
        {"a stream without its end leaves the rest zero", kBmpRle8, 4, 2, {2, 7}, {7, 7, 0, 0, 0, 0, 0, 0}},
        {"a cut absolute run ends the picture", kBmpRle8, 4, 1, {1, 6, 0, 5, 1, 2}, {6, 0, 0, 0}},
        {"a lone last byte is not a record", kBmpRle8, 4, 1, {1, 6, 0}, {6, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The bit depth has to agree with the compression: 4 bits for RLE4, 8 for RLE8.
        std::vector<std::uint8_t> d = MakeBmp(c.compression == kBmpRle4 ? 4 : 8, c.w, c.h, c.compression, c.stream);
        // Passing false leaves the bytes with d, which must outlive the image because the image
        // points into them.
        BmpImage rle(d.data(), std::uint32_t(d.size()), false);
        EXPECT_EQ(Decoded(rle), c.rows) << c.what;
    }
}

// The sizes follow from each other: two padded rows of 4 bytes make 8 pixel bytes, and behind the
// 70 bytes of headers and palette they give a file of 78.
TEST(BmpImage, DecodedCopyKeepsHeadersAndPaletteAndOwnsItsData) {
    std::vector<std::uint8_t> d = MakeBmp(8, 4, 2, kBmpRle8, {3, 5, 0, 0, 0, 1});
    BmpImage rle(d.data(), std::uint32_t(d.size()), false);
    BmpImage* copy = rle.Decompress();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_OwnsData, 1u);
    EXPECT_EQ(copy->m_Compression, kBmpPlain);
    EXPECT_EQ(copy->m_PixelDataOffset, 70u);
    EXPECT_EQ(copy->m_FileSize, 70u + 8);
    EXPECT_EQ(copy->m_ImageSize, 8u);
    EXPECT_EQ(copy->m_DataSize, 78u);
    EXPECT_EQ(copy->m_Width, 4);
    EXPECT_EQ(copy->m_Height, 2);
    EXPECT_EQ(std::memcmp(copy->m_pPalette, d.data() + 54, 16), 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy->m_pFileData) % 16, 0u);
    // The copy's file is a plain BMP of its own.
    BmpImage reread(copy->m_pFileData, copy->m_DataSize, false);
    EXPECT_EQ(reread.m_Compression, kBmpPlain);
    // Null here means there is nothing to decode, as the copy is already plain.
    EXPECT_EQ(reread.Decompress(), nullptr);
    // The reread image borrows the copy's bytes, so the copy is deleted after the last check that
    // reads them.
    delete copy;
}

TEST(BmpImage, RefusesHeadersAndOffsetsOutsideTheData) {
    // This file has 74 bytes: 54 of headers, 16 of palette and 4 of pixels. A pixel offset of 74
    // is therefore still accepted, while 75 is refused.
    const std::vector<std::uint8_t> good = MakeBmp(8, 4, 1, kBmpRle8, {4, 1, 0, 1});
    // Fields are little-endian. The cases patch offset 10, the pixel offset, and offset 14, the
    // information header's size.
    auto put32 = [](std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    struct Case {
        const char* what;
        std::size_t keep;  // bytes kept of the file
        std::size_t at;    // a 32-bit field changed (0: none)
        std::uint32_t value;
        bool attached;
    };
    const Case cases[] = {
        {"whole", good.size(), 0, 0, true},
        {"shorter than the headers", 53, 0, 0, false},
        {"just the headers", 54, 10, 54, true},
        {"a 12-byte information header", good.size(), 14, 12, false},
        {"an information header past the data", good.size(), 14, 0xFFFFFFF0u, false},
        {"a pixel offset past the data", good.size(), 10, std::uint32_t(good.size() + 1), false},
        {"a pixel offset at the data's end", good.size(), 10, std::uint32_t(good.size()), true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> d(good.begin(), good.begin() + std::ptrdiff_t(c.keep));
        // The case cut to 54 bytes needs this patch, since its original pixel offset of 70 would
        // lie past the end and be refused for that instead.
        if (c.at != 0) put32(d, c.at, c.value);
        BmpImage image(d.data(), std::uint32_t(d.size()), false);
        EXPECT_EQ(image.m_pFileData != nullptr, c.attached) << c.what;
        // A refused image must stay harmless to use: decoding returns null and no pixel pointer is
        // left behind.
        if (!c.attached) {
            EXPECT_EQ(image.Decompress(), nullptr) << c.what;
            EXPECT_EQ(image.m_pPixels, nullptr) << c.what;
        }
    }
    // Owned data that is refused is freed with the refusal (the leak check
    // of the sanitizer build sees it).
    auto* owned = static_cast<std::uint8_t*>(MemAlign(16, 20));
    std::memset(owned, 0, 20);
    // With true the image takes over the block, so the test must not free it. Its 20 bytes are too
    // few for the headers, which forces the refusal.
    BmpImage refused(owned, 20, true);
    EXPECT_EQ(refused.m_pFileData, nullptr);
}

TEST(BmpImage, PaletteFollowsTheInformationHeaderWhateverItsSize) {
    // A 108-byte information header: the palette starts at 14 + 108.
    std::vector<std::uint8_t> d = MakeBmp(8, 1, 1, kBmpPlain, {}, 0);
    d[14] = 108;
    // Growing from 54 to 122 bytes fills the longer information header with zeros, so the palette
    // appended next starts at 14 + 108.
    d.resize(122, 0);
    d.insert(d.end(), {0x30, 0x20, 0x10, 0, 0, 0, 0, 0});
    d[10] = std::uint8_t(d.size());
    d.insert(d.end(), {0, 0, 0, 0});
    BmpImage image(d.data(), std::uint32_t(d.size()), false);
    ASSERT_NE(image.m_pFileData, nullptr);
    EXPECT_EQ(image.m_pPalette, d.data() + 122);
    // The count runs to the end of the data, not to the pixel offset: (134 - 122) / 4 = 3,
    // although two entries were added before the pixels.
    EXPECT_EQ(image.PaletteEntriesInData(), 3u);
}

TEST(BmpImage, DecodingRefusesWhatItCannotHold) {
    struct Case {
        const char* what;
        std::uint32_t compression;
        int w, h;
    };
    const Case cases[] = {
        {"uncompressed", kBmpPlain, 4, 1},  {"another compression", 3, 4, 1},   {"no width", kBmpRle8, 0, 1},
        {"top-down rows", kBmpRle8, 4, -1}, {"too wide", kBmpRle8, 5000, 1},    {"too tall", kBmpRle4, 4, 5000},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> d = MakeBmp(8, c.w, c.h, c.compression, {0, 1});
        BmpImage image(d.data(), std::uint32_t(d.size()), false);
        EXPECT_EQ(image.Decompress(), nullptr) << c.what;
    }
    // Pixels inside the headers would be overwritten by the copy's headers.
    std::vector<std::uint8_t> d = MakeBmp(8, 4, 1, kBmpRle8, {0, 1});
    // The offset was 70, which fits in its low byte, so changing this one byte is enough to make
    // it 20.
    d[10] = 20;
    BmpImage inside(d.data(), std::uint32_t(d.size()), false);
    EXPECT_EQ(inside.Decompress(), nullptr);
}

TEST(BmpImage, BitMapTakesOnlyWhatTheDataHolds) {
    // Two rows of 4 pixels are claimed; only the first (the bottom row) and
    // half the palette are there.
    std::vector<std::uint8_t> d = MakeBmp(8, 4, 2, kBmpPlain, {1, 2, 3, 4}, 2);
    d[10] = 54 + 8;
    BmpImage bmp(d.data(), std::uint32_t(d.size()), false);
    // Colours used 0: 256 claimed, 2 in the data before the pixels (the
    // pixel bytes read as one more).
    BitMap image(true);
    image.InitFromBmp(bmp, true);
    ASSERT_EQ(image.m_PixelFormat, KVO_GS_PSMT8);
    ASSERT_EQ(image.m_Height, 2);
    // Rows are turned over on the way in, so the one stored row ends up at the bottom, and the
    // missing top row reads as zeros.
    EXPECT_EQ(std::vector<std::uint8_t>(image.m_pTexels, image.m_pTexels + 8),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 2, 3, 4}));
    // The data is 66 bytes long, so from offset 54 it holds entries 0 to 2. Entry 1 is a real
    // palette colour and keeps its place in the CLUT order.
    EXPECT_EQ(image.m_pClut[1 * 4], 1);
    EXPECT_EQ(image.m_pClut[3 * 4], 0);  // entry 3 lies past the data
    // A side beyond any texture takes nothing.
    std::vector<std::uint8_t> wide = MakeBmp(8, 100000, 1, kBmpPlain, {1});
    BmpImage huge(wide.data(), std::uint32_t(wide.size()), false);
    BitMap none(true);
    none.InitFromBmp(huge, true);
    // A null texel pointer is how the refusal shows, as InitFromBmp's result is not looked at
    // here.
    EXPECT_EQ(none.m_pTexels, nullptr);
}
