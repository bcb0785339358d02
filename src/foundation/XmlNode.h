// Nodes of a compiled XML image (".cml"), read in place.
//
// An XmlNode pointer points straight into an attached image (XmlDocument):
// reading a value costs no parsing and no allocation. A node is an 8-byte
// header (name, sibling distance and last mark, flags and value kind)
// followed by its value, or by an unread word and the chain of its children
// (attributes and child elements mixed). Attaching checked the whole tree,
// so every walk here stays inside the image.
#pragma once

#include "foundation/SmallBlockAllocator.h"

#include <cstddef>
#include <cstdint>
#include <list>

class XmlNodeList;

class XmlNode {
public:
    struct Vector3Value {
        float x, y, z, w;
    };

    // A node made by the program itself: no name, no sibling, kind 1.
    XmlNode();

    const char* NodeName() const;
    // The value as text: empty for a node without a value; a stored integer
    // or float as its own text (in a buffer of the calling thread that the
    // next few such reads reuse), else the value's address.
    const char* NodeValue() const;
    const char* NodeStringValue() const;
    // A stored integer (float) as it is; any other kind converts the text.
    int NodeIntValue() const;
    float NodeFloatValue() const;
    // (0, 0, 0, 1) with each child element "X", "Y" or "Z" (any case) set.
    Vector3Value NodeVector3Value() const;
    // The address 8 bytes into the node: raw data stored in place of a value.
    const void* ValueData() const;
    // A binary value (a 32-bit byte count and the bytes, which attaching
    // checked lie inside the node): its bytes and their count; false for a
    // node of another kind.
    bool BinaryValue(const std::uint8_t*& data, std::uint32_t& size) const;

    // Child elements and sibling elements (attributes are skipped).
    XmlNode* FirstChild() const;
    XmlNode* NextSibling() const;
    // Empties the list and appends the child elements (matching the
    // pattern) in order; the list's cursor is set to the first.
    void ChildNodes(XmlNodeList& list) const;
    void SelectNodes(const char* pattern, XmlNodeList& list) const;
    XmlNode* SelectSingleNode(const char* pattern) const;
    // The first child element matching namePattern with an attribute named
    // attributeName whose value matches valuePattern.
    XmlNode* SelectSingleNodeByAttribute(const char* namePattern, const char* attributeName,
                                         const char* valuePattern) const;
    // The first attribute whose name equals name without regard to case.
    XmlNode* GetAttribute(const char* name) const;
    // An attribute's value address; null for an attribute without a value.
    const char* AttributeValue() const;
    int AttributeIntValue() const;
    float AttributeFloatValue() const;

    // The name pattern rules: "?" any one character, "[a-b]" one character
    // in the range, "*" any run (the text after it is looked for without
    // regard to case, then matched exactly); other characters exactly.
    static bool MatchName(const char* pattern, const char* name);

private:
    friend class XmlDocument;

    bool IsAttribute() const;
    int Kind() const;
    // The node is its file's bytes: its value and children follow the header.
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
    bool HasChildren() const;
    bool IsLast() const;
    std::uint32_t Distance() const;
    const XmlNode* FirstInChain() const;
    const XmlNode* NextInChain() const;
    const std::uint8_t* ValueAddress() const;

    // name (string index in the file, a self-relative offset once attached),
    // distance, last mark, flags and kind.
    std::uint8_t m_Header[8];
};

// The nodes a query selected, with a read cursor.
class XmlNodeList {
public:
    XmlNodeList();
    ~XmlNodeList();
    XmlNodeList(const XmlNodeList&) = delete;
    XmlNodeList& operator=(const XmlNodeList&) = delete;

    // The node at the cursor, moving the cursor on; null at the end.
    XmlNode* NextNode();
    // The node at index, or null when index is not below the count.
    XmlNode* Item(int index) const;
    int Count() const { return m_Count; }
    // The cursor back to the first node.
    void Reset();
    void Clear();
    void Append(XmlNode* node);

private:
    using List = std::list<XmlNode*, SmallBlockAllocTemplate<XmlNode*>>;
    List m_Nodes;
    List::iterator m_Cursor;
    int m_Count = 0;
};
