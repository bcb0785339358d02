// Builds "SNR1" relocatable module images for tests: the unlinked form a
// module file has, or the already linked form of the program's own table.
// Written from the format itself (little-endian words, 52-byte header,
// 12-byte symbol and relocation entries), not from the linker's code.
//
// Layout: header, body words (code and data sites, in the order added),
// names, then the symbol, relocation and pointer tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Snr1ImageBuilder {
public:
    enum : std::uint8_t { kLocal = 0, kImport = 1, kExport = 2, kWeak = 3, kAbsolute = 4 };

    static constexpr std::uint32_t kHeaderSize = 52;

    // The key of a name: h = h * 31 + byte, low 16 bits.
    static std::uint16_t Key(const std::string& name) {
        std::uint32_t h = 0;
        for (unsigned char c : name) h = h * 31 + c;
        return std::uint16_t(h);
    }

    static std::uint32_t Peek(const std::vector<std::uint8_t>& bytes, std::uint32_t offset) {
        return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
               std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
    }
    static void Poke(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = std::uint8_t(value >> (8 * i));
    }

    // A body word holding `initial`; returns its offset in the image.
    std::uint32_t Word(std::uint32_t initial = 0) {
        m_Body.push_back(initial);
        return kHeaderSize + 4 * std::uint32_t(m_Body.size() - 1);
    }

    // A symbol; returns its index. The value is an offset (types 0, 2, 3) or
    // an absolute value (type 4); imports take 0.
    std::uint32_t Symbol(const std::string& name, std::uint8_t type, std::uint32_t value = 0) {
        m_Symbols.push_back({name, value, Key(name), type, 0});
        return std::uint32_t(m_Symbols.size() - 1);
    }
    // Sets the active flag a symbol's entry holds (0 in module files).
    void SetSymbolActive(std::uint32_t index, std::uint8_t active) { m_Symbols[index].active = active; }

    void Relocation(std::uint32_t site, std::uint32_t symbol, std::uint32_t type, std::uint32_t addend = 0) {
        m_Relocations.push_back({site, symbol * 256 + type, addend});
    }
    // A pointer table entry (an offset, 0 stays 0).
    void Pointer(std::uint32_t offset) { m_Pointers.push_back(offset); }

    void SetIdentity(std::uint32_t offset) { m_Identity = offset; }
    void SetInitialiser(std::uint32_t offset) { m_Initialiser = offset; }
    void SetFinaliser(std::uint32_t offset) { m_Finaliser = offset; }
    void SetAlignment(std::uint32_t alignment) { m_Alignment = alignment; }

    // Where the tables landed in the last image built.
    std::uint32_t SymbolTableOffset() const { return m_SymbolTable; }
    std::uint32_t RelocationTableOffset() const { return m_RelocationTable; }
    std::uint32_t PointerTableOffset() const { return m_PointerTable; }
    std::uint32_t NameOffset(std::uint32_t symbol) const { return m_NameOffsets[symbol]; }

    // The image as a module file holds it.
    std::vector<std::uint8_t> Build() { return Make(false, 0); }

    // The image already linked at `address`, as the program's own table is:
    // every offset is an address and the relocations' sites hold their
    // linked contents (the initial words given).
    std::vector<std::uint8_t> BuildLinked(std::uint32_t address) { return Make(true, address); }

private:
    struct SymbolEntry {
        std::string name;
        std::uint32_t value;
        std::uint16_t key;
        std::uint8_t type;
        std::uint8_t active;
    };
    struct RelocationEntry {
        std::uint32_t site, info, addend;
    };

    std::vector<std::uint8_t> Make(bool linked, std::uint32_t address) {
        const std::uint32_t base = linked ? address : 0;
        auto at = [&](std::uint32_t offset) { return offset == 0 ? 0 : offset + base; };
        std::vector<std::uint8_t> image(kHeaderSize, 0);
        auto word = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) image.push_back(std::uint8_t(v >> (8 * i)));
        };
        for (std::uint32_t v : m_Body) word(v);

        m_NameOffsets.clear();
        for (const SymbolEntry& s : m_Symbols) {
            m_NameOffsets.push_back(std::uint32_t(image.size()));
            image.insert(image.end(), s.name.begin(), s.name.end());
            image.push_back(0);
        }
        while (image.size() % 4 != 0) image.push_back(0);

        m_SymbolTable = std::uint32_t(image.size());
        for (std::size_t i = 0; i < m_Symbols.size(); ++i) {
            const SymbolEntry& s = m_Symbols[i];
            const bool relative = s.type == kLocal || s.type == kExport || s.type == kWeak;
            word(m_NameOffsets[i] + base);
            word(relative ? s.value + base : s.value);
            image.push_back(std::uint8_t(s.key));
            image.push_back(std::uint8_t(s.key >> 8));
            image.push_back(s.type);
            image.push_back(s.active);
        }
        m_RelocationTable = std::uint32_t(image.size());
        for (const RelocationEntry& r : m_Relocations) {
            word(r.site + base);
            word(r.info);
            word(r.addend);
        }
        m_PointerTable = std::uint32_t(image.size());
        for (std::uint32_t p : m_Pointers) word(at(p));

        Poke(image, 0, 'S' | 'N' << 8 | 'R' << 16 | '1' << 24);
        Poke(image, 4, m_Relocations.empty() ? 0 : m_RelocationTable + base);
        Poke(image, 8, std::uint32_t(m_Relocations.size()));
        Poke(image, 12, m_Symbols.empty() ? 0 : m_SymbolTable + base);
        Poke(image, 16, std::uint32_t(m_Symbols.size()));
        Poke(image, 20, at(m_Identity));
        Poke(image, 24, at(m_Initialiser));
        Poke(image, 28, at(m_Finaliser));
        Poke(image, 32, m_Pointers.empty() ? 0 : m_PointerTable + base);
        Poke(image, 36, std::uint32_t(m_Pointers.size()));
        Poke(image, 40, m_Alignment);
        Poke(image, 44, m_PointerTable);
        return image;
    }

    std::vector<std::uint32_t> m_Body;
    std::vector<SymbolEntry> m_Symbols;
    std::vector<RelocationEntry> m_Relocations;
    std::vector<std::uint32_t> m_Pointers;
    std::vector<std::uint32_t> m_NameOffsets;
    std::uint32_t m_Identity = 0, m_Initialiser = 0, m_Finaliser = 0;
    std::uint32_t m_Alignment = 16;
    std::uint32_t m_SymbolTable = 0, m_RelocationTable = 0, m_PointerTable = 0;
};
