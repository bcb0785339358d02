// A compiled XML data file: XmlFile("stats\\stats.xml") loads the pack file
// "stats\\stats.cml" in one read and attaches it (XmlDocument); its nodes
// are read in place until the file is unloaded.
#pragma once

#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"

#include <cstddef>

class XmlFile {
public:
    // An empty document.
    XmlFile();
    // Loads name (the flag is not read).
    explicit XmlFile(const char* name, bool flag = false);
    ~XmlFile();
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    // Reads name with the character after its last dot replaced by 'c'
    // (".xml" is read as ".cml"; a name without a dot as it is). True when
    // the file holds a valid image; a missing or damaged file leaves an
    // empty document (no root).
    bool Load(const char* name);
    // Attaches an image that the caller keeps owning.
    bool Attach(void* image, std::size_t size);
    // Frees the image when this file loaded it; the document is empty after.
    void Unload();

    XmlNode* RootNode() const { return m_Document.RootNode(); }
    const XmlDocument& Document() const { return m_Document; }

private:
    void* m_pImage = nullptr;
    XmlDocument m_Document;
    bool m_bOwned = false;
};
