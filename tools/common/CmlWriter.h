// An element tree written in the compiled XML form (".cml") with binary
// values: a binary element's value is a 32-bit byte count directly followed
// by the bytes. Bytes that must start on a 16-byte boundary are placed so by
// a filler element ("ALIGN") written before theirs, never by padding between
// the count and the bytes.
#pragma once

#include "common/DataFormats.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CmlWriter {

// Builds a tree of named elements in memory and turns it into a compiled XML image. Callers grow
// the tree through the Add methods, each returning the new child so that it can be filled in turn,
// then pass the root to the free function Write. That makes one pass to number the names and a
// second to lay down the nodes. Nodes refer to names by index, so the first pass must finish
// before the second starts.
struct Element {
    std::string name;
    std::string text;
    bool binary = false;
    // Read only when binary is set; WriteElement ignores it on other elements.
    bool align16 = false;
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<Element>> children;

    explicit Element(std::string n) : name(std::move(n)) {}
    // The parent owns the child. The returned pointer stays good while more siblings are added,
    // because the vector moves the unique_ptrs and not the elements.
    Element* Add(const std::string& childName)
    {
        children.push_back(std::make_unique<Element>(childName));
        return children.back().get();
    }
    Element* AddText(const std::string& childName, const std::string& value)
    {
        Element* e = Add(childName);
        e->text = value;
        return e;
    }
    Element* AddBinary(const std::string& childName, std::vector<std::uint8_t> data, bool aligned = false)
    {
        Element* e = Add(childName);
        e->binary = true;
        e->align16 = aligned;
        e->bytes = std::move(data);
        return e;
    }
    void Attribute(const std::string& key, const std::string& value) { attributes.emplace_back(key, value); }
};

namespace detail {
namespace F = DataFormat::Cml;

class Writer {
public:
    // Replaces whatever out held. After a false return out holds a partly written image.
    bool Write(const Element& root, std::vector<std::uint8_t>& out)
    {
        // The filler's name is entered up front, since Align may need it though no element of the
        // tree bears it.
        AddName("ALIGN");
        Collect(root);
        out.assign(F::kStringCountOffset, 0);
        Put32(out, std::uint32_t(m_Names.size()));
        out.resize(out.size() + 4 * m_Names.size(), 0);
        for (const auto& n : m_Names) {
            out.insert(out.end(), n.begin(), n.end());
            out.push_back(0);
        }
        Pad(out);
        return WriteElement(root, true, out);
    }

private:
    void AddName(const std::string& n)
    {
        // A new name gets the index it is about to take in m_Names; emplace leaves a repeated name
        // at its first index.
        if (m_Index.emplace(n, std::uint32_t(m_Names.size())).second) m_Names.push_back(n);
    }
    void Collect(const Element& e)
    {
        AddName(e.name);
        for (const auto& a : e.attributes) AddName(a.first);
        for (const auto& c : e.children) Collect(*c);
    }
    static void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    }
    static void Pad(std::vector<std::uint8_t>& out)
    {
        while (out.size() % 4) out.push_back(0);
    }
    // The three distance bytes stay zero until End fills them. The start is an offset rather than
    // a pointer because out may reallocate as it grows.
    std::size_t Begin(std::vector<std::uint8_t>& out, const std::string& name, std::uint8_t flags)
    {
        const std::size_t start = out.size();
        Put32(out, m_Index.at(name));
        out.push_back(0);
        out.push_back(0);
        out.push_back(0);
        out.push_back(flags);
        return start;
    }
    // The distance runs from the node's header over its whole content, children included, so End
    // must follow the last byte of the node. A distance of 70,000 (0x11170) is stored as 0x70,
    // 0x11, 0x01, the last byte becoming 0x81 for a last sibling.
    static bool End(std::vector<std::uint8_t>& out, std::size_t start, bool last)
    {
        const std::size_t distance = out.size() - start;
        if (distance > F::kMaxDistance) return false;
        out[start + F::kNodeDistanceOffset] = std::uint8_t(distance);
        out[start + F::kNodeDistanceOffset + 1] = std::uint8_t(distance >> 8);
        out[start + F::kNodeDistanceHighOffset] =
            std::uint8_t(((distance >> 16) & F::kNodeDistanceHighMask) | (last ? F::kNodeLastBit : 0));
        return true;
    }
    // A sibling that moves the next node to 4 past a 16-byte boundary.
    bool Align(std::vector<std::uint8_t>& out)
    {
        // Eight header bytes and the four-byte count then end on the boundary. At size 32 need is
        // 4, less than a header, so the filler takes 20 bytes: the node starts at 52 and its bytes
        // at 64.
        const std::size_t need = (20 - out.size() % 16) % 16;  // 0, 4, 8 or 12
        if (need == 0) return true;
        const std::size_t start = Begin(out, "ALIGN", need == 8 ? F::kKindNone : F::kKindText);
        if (need == 12) out.insert(out.end(), {'a', 0, 0, 0});
        if (need == 4) out.insert(out.end(), {'a', 'l', 'i', 'g', 'n', 'i', 'n', 'g', 0, 0, 0, 0});
        return End(out, start, false);
    }
    bool WriteElement(const Element& e, bool last, std::vector<std::uint8_t>& out)
    {
        if (e.binary) {
            if (e.align16 && !Align(out)) return false;
            const std::size_t start = Begin(out, e.name, F::kKindBinary);
            // The count leaves out the padding, while the distance includes it: 5 bytes give a
            // count of 5 and a node of 20.
            Put32(out, std::uint32_t(e.bytes.size()));
            out.insert(out.end(), e.bytes.begin(), e.bytes.end());
            Pad(out);
            return End(out, start, last);
        }
        std::uint8_t flags = 0;
        if (!e.children.empty()) flags |= F::kFlagHasElements;
        if (!e.attributes.empty()) flags |= F::kFlagHasAttributes;
        // Text is written only for an element with neither children nor attributes.
        const bool hasText = flags == 0 && !e.text.empty();
        flags |= hasText ? F::kKindText : F::kKindNone;
        const std::size_t start = Begin(out, e.name, flags);
        if (hasText) {
            out.insert(out.end(), e.text.begin(), e.text.end());
            out.push_back(0);
            Pad(out);
        } else if (!e.children.empty() || !e.attributes.empty()) {
            Put32(out, 0);  // the word before the first child is not read
            const std::size_t count = e.attributes.size() + e.children.size();
            // One counter runs through both loops, so an attribute is marked last only when no
            // child element follows. Fillers are not counted, as the element they precede still
            // comes after them.
            std::size_t i = 0;
            for (const auto& a : e.attributes) {
                const std::size_t at = Begin(out, a.first, F::kFlagAttribute | F::kKindText);
                out.insert(out.end(), a.second.begin(), a.second.end());
                out.push_back(0);
                Pad(out);
                if (!End(out, at, ++i == count)) return false;
            }
            for (const auto& c : e.children)
                if (!WriteElement(*c, ++i == count, out)) return false;
        }
        return End(out, start, last);
    }

    std::vector<std::string> m_Names;
    std::map<std::string, std::uint32_t> m_Index;
};
}  // namespace detail

// The compiled image of the tree; false when an element is too large.
inline bool Write(const Element& root, std::vector<std::uint8_t>& out) { return detail::Writer().Write(root, out); }

}  // namespace CmlWriter
