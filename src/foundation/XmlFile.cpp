/*
 * Loads a compiled XML image from a pack file, or takes one the caller holds, and passes it to the
 * document member for checking. m_bOwned records which case applies, so Unload frees loaded images
 * only. Both ways in unload first, so one object can be used again.
 */
#include "foundation/XmlFile.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"

#include <cstring>

namespace {
constexpr std::size_t kMaxName = 255;
}

XmlFile::XmlFile() = default;

XmlFile::XmlFile(const char* name, bool) { Load(name); }

XmlFile::~XmlFile() { Unload(); }

bool XmlFile::Load(const char* name) {
    Unload();
    if (!name) return false;
    std::size_t length = std::strlen(name);
    // A longer name is refused rather than cut: a cut name is another file.
    if (length > kMaxName) return false;
    char compiled[kMaxName + 1];
    std::memcpy(compiled, name, length + 1);
    if (char* dot = std::strrchr(compiled, '.'); dot && dot[1]) dot[1] = 'c';
    std::uint32_t size = 0;
    m_pImage = LoadFile_func(nullptr, compiled, &size);
    m_bOwned = m_pImage != nullptr;
    if (m_Document.Attach(m_pImage, size)) return true;
    Unload();
    return false;
}

bool XmlFile::Attach(void* image, std::size_t size) {
    Unload();
    m_pImage = image;
    m_bOwned = false;
    return m_Document.Attach(image, size);
}

void XmlFile::Unload() {
    // The document is emptied first, since its root points into the image freed next.
    m_Document.Detach();
    if (m_bOwned) Free(m_pImage);
    m_pImage = nullptr;
    m_bOwned = false;
}
