// A compiled XML image (".cml") made ready for reading in place.
//
// Attaching checks the whole image against its size first: the string
// table, and for every node its alignment, sibling distances, children and
// value, so that no query can leave the image. Then it turns each node's
// name index into the offset from the node to its name (an image never
// holds host addresses) and marks the image as attached, so that attaching
// the same bytes again is harmless. An image that fails the check is left
// untouched and the document stays empty (no root).
#pragma once

#include "foundation/XmlNode.h"

#include <cstddef>
#include <cstdint>

class XmlDocument {
public:
    XmlDocument() = default;
    ~XmlDocument() = default;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Attaches an image of size bytes; the caller keeps owning it and keeps
    // it alive while the document is read. True when the image holds a
    // valid tree; otherwise the document is empty.
    bool Attach(void* image, std::size_t size);
    void Detach();

    // The root node, or null for an empty document.
    XmlNode* RootNode() const { return m_pRoot; }
    const void* Image() const { return m_pImage; }

private:
    std::uint8_t* m_pImage = nullptr;
    const std::uint8_t* m_pStringCount = nullptr;
    XmlNode* m_pRoot = nullptr;
};
