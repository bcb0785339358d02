/*
 * Expands stored pixel data into a plain buffer or a bitmap's texels. TakeData only remembers the
 * caller's pointer and length, so the data must stay in place until the expansion is done. The
 * run-length kind walks its stream twice, once to measure and once to write, while the image-unit
 * kind passes the work to IPUManager.
 */
#include "render/frame/PixelExpander.h"

#include "render/frame/IPUManager.h"
#include "render/images/BitMap.h"

#include <cstring>

int PixelExpander::Expand(BitMap& bitmap) {
    if (bitmap.m_pTexels == nullptr) return -1;
    return Expand(bitmap.m_pTexels, MemBytes(bitmap.m_Width, bitmap.m_Height, bitmap.m_PixelFormat));
}

namespace {

// Walks the runs of a run-length stream, handing each to put(count, value).
// An escape cut short at the end of the data ends the stream.
template <typename Put>
void WalkRuns(const unsigned char* data, unsigned int bytes, Put put) {
    // Example: 41 FF 03 07 FF FF gives 41, three times 07, then one FF, five bytes in all. FF FF
    // is tested before the run form, so the longest run is 254.
    for (unsigned int i = 0; i < bytes;) {
        const unsigned char b = data[i];
        if (b != 0xFF) {
            put(1u, b);
            ++i;
        } else if (i + 1 < bytes && data[i + 1] == 0xFF) {
            put(1u, 0xFF);
            i += 2;
        } else if (i + 2 < bytes) {
            put(data[i + 1], data[i + 2]);
            i += 3;
        } else {
            break;
        }
    }
}

}  // namespace

int RunLengthPixels::TakeData(const unsigned char* data, unsigned int bytes) {
    m_pData = data;
    // A null pointer forces the length to 0, so the walk never reads through it and Expand
    // succeeds with nothing written.
    m_Bytes = data != nullptr ? bytes : 0;
    return 1;
}

unsigned int RunLengthPixels::ExpandedSize() const {
    unsigned int size = 0;
    WalkRuns(m_pData, m_Bytes, [&size](unsigned int n, unsigned char) { size += n; });
    return size;
}

int RunLengthPixels::Expand(unsigned char* buffer, unsigned int length) {
    // Measuring first lets the writing walk go without bounds checks.
    if (buffer == nullptr || length < ExpandedSize()) return -1;
    WalkRuns(m_pData, m_Bytes, [&buffer](unsigned int n, unsigned char v) {
        std::memset(buffer, v, n);
        buffer += n;
    });
    return 1;
}

int IpuPixels::TakeData(const unsigned char* data, unsigned int bytes) {
    m_pData = data;
    m_Bytes = data != nullptr ? bytes : 0;
    return 1;
}

int IpuPixels::Expand(unsigned char* buffer, unsigned int length) {
    if (buffer == nullptr || m_pData == nullptr || length < m_Width * m_Height * 4) return -1;
    return IPUManager::Decompress(m_pData, m_Bytes, m_Width, m_Height, buffer, 0, nullptr, nullptr) == 0 ? 1 : -1;
}

int IpuPixels::Expand(BitMap& bitmap) {
    // The bitmap's own size is used here, not the size given to the constructor.
    if (m_pData == nullptr || bitmap.m_pTexels == nullptr) return -1;
    return IPUManager::Decompress(m_pData, m_Bytes, bitmap.m_Width, bitmap.m_Height, bitmap, nullptr, nullptr) == 0
               ? 1
               : -1;
}
