/*
 * Holds a colour table that is either loaded from a file or laid over bytes the caller passes in,
 * and frees those bytes on destruction only if the table owns them.
 */
#include "render/images/ActColourTable.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "render/images/BmpImage.h"

ActColourTable::ActColourTable(const char* path) {
    std::uint32_t size = 0;
    bool owned = true;
    // The loader gets size and owned by reference, and what it leaves in owned decides whether the
    // destructor frees the data.
    m_pData = LoadImageFile(path, size, owned);
    m_ColourCount = size / 3;
    m_OwnsData = owned ? 1 : 0;
}

ActColourTable::ActColourTable(const std::uint8_t* data, const char* fileName, bool ownsData)
    : m_ColourCount(data != nullptr ? GetFileSize(fileName) / 3 : 0), m_pData(data), m_OwnsData(ownsData ? 1 : 0) {}

ActColourTable::ActColourTable(const std::uint8_t* data, std::uint32_t size, bool ownsData)
    : m_ColourCount(data != nullptr ? size / 3 : 0), m_pData(data), m_OwnsData(ownsData ? 1 : 0) {}

ActColourTable::~ActColourTable() {
    if (m_OwnsData && m_pData != nullptr) Free(const_cast<std::uint8_t*>(m_pData));
}
