#include "render/images/BmpImage.h"

#include "foundation/MemPool.h"

namespace {

std::uint16_t BmpGet16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

BmpImage::BmpImage(std::uint8_t* data, bool ownsData) : m_OwnsData(ownsData ? 1 : 0) { Attach(data); }

BmpImage::~BmpImage() {
    if (m_OwnsData) Free(m_pFileData);
}

int BmpImage::Attach(std::uint8_t* data) {
    m_pFileData = data;
    if (data == nullptr) return 1;
    m_Type = BmpGet16(data);
    m_FileSize = Get32(data + 2);
    m_Reserved1 = BmpGet16(data + 6);
    m_Reserved2 = BmpGet16(data + 8);
    m_PixelDataOffset = Get32(data + 10);
    m_HeaderSize = Get32(data + 14);
    m_Width = static_cast<std::int32_t>(Get32(data + 18));
    m_Height = static_cast<std::int32_t>(Get32(data + 22));
    m_Planes = BmpGet16(data + 26);
    m_BitsPerPixel = BmpGet16(data + 28);
    m_Compression = Get32(data + 30);
    m_ImageSize = Get32(data + 34);
    m_XResolution = Get32(data + 38);
    m_YResolution = Get32(data + 42);
    m_ColoursUsed = Get32(data + 46);
    m_ColoursImportant = Get32(data + 50);
    m_pPalette = data + 54;
    m_pPixels = data + m_PixelDataOffset;
    return 1;
}

std::uint32_t BmpImage::ColourCount() const {
    if (m_ColoursUsed != 0) return m_ColoursUsed;
    const unsigned shift = static_cast<unsigned>(m_BitsPerPixel) * m_Planes;
    return shift < 32 ? 1u << shift : 0;
}
