/*
 * Packs the export and import lists into one module image in a static buffer and answers lookups
 * against it. Lay writes the image, its module record and the offsets that GetHostAddress and
 * GetImportValue rely on. Building again rewrites the same buffer and record, which sets the
 * import words back to 0, so it belongs before any linking.
 */
#include "foundation/ExportTable.h"

#include <cstring>

using namespace Snr;

namespace {

// Lives in the program's data, like the console's table.
alignas(64) std::uint8_t s_Image[ExportTable::kImageCapacity];
SnrModule s_Module;
bool s_Built = false;
std::uint32_t s_SlotsBegin = 0, s_SlotsEnd = 0;  // host-address slots (offsets)
std::uint32_t s_ImportsBegin = 0, s_ImportCount = 0, s_ImportSymbols = 0;

// The alignment must be a power of two. With 8, 61 becomes 64 and 64 stays 64.
std::uint32_t AlignUp(std::uint64_t value, std::uint32_t alignment) {
    return std::uint32_t((value + alignment - 1) & ~std::uint64_t(alignment - 1));
}

void PutSymbol(std::uint8_t* entry, std::uint32_t name, std::uint32_t value, std::uint16_t key,
               std::uint8_t type) {
    WriteWord(entry + kSymbolName, name);
    WriteWord(entry + kSymbolValue, value);
    // Stored low byte first, whatever the host's own byte order.
    entry[kSymbolKey] = std::uint8_t(key);
    entry[kSymbolKey + 1] = std::uint8_t(key >> 8);
    entry[kSymbolType] = type;
    entry[kSymbolActive] = 0;
}

// Lays the table out in s_Image, linked at its own address: header, names
// (symbol 0 has the empty one), the host-address slots, the import words,
// the symbols (exports, then imports) and one relocation per import word.
bool Lay(const ExportEntry* exports, std::uint32_t exportCount, const char* const* imports,
         std::uint32_t importCount) {
    // Starts at 1 for symbol 0's empty name; each other name adds its terminator. Exports "ab" and
    // "c" with import "d" give 1 + 3 + 2 + 2 = 8 bytes.
    std::uint64_t names = 1;
    for (std::uint32_t i = 0; i < exportCount; ++i) names += std::strlen(exports[i].m_pName) + 1;
    for (std::uint32_t i = 0; i < importCount; ++i) names += std::strlen(imports[i]) + 1;
    // Rounded up to 8 because each slot holds a 64-bit host pointer.
    const std::uint32_t slots = AlignUp(kHeaderSize + names, 8);
    const std::uint64_t importWords = slots + std::uint64_t(exportCount) * 8;
    const std::uint64_t symbols = importWords + std::uint64_t(importCount) * 4;
    const std::uint64_t symbolCount = 1 + std::uint64_t(exportCount) + importCount;
    const std::uint64_t relocations = symbols + symbolCount * kSymbolSize;
    const std::uint64_t end = relocations + std::uint64_t(importCount) * kRelocationSize;
    // Tested before anything is written, so a refusal leaves the previous image as it was.
    if (end > sizeof(s_Image)) return false;

    // The zeros do real work: they end the names, which are copied without terminators, and give
    // the import words their unlinked value.
    std::memset(s_Image, 0, sizeof(s_Image));
    // The base is cut to 32 bits. Addresses in the image are this base plus an offset, and the
    // lookups subtract the same base to get the offset back.
    const std::uint32_t address = std::uint32_t(reinterpret_cast<std::uintptr_t>(s_Image));
    s_Module = SnrModule{};
    s_Module.m_pImage = s_Image;
    s_Module.m_Size = std::uint32_t(end);
    s_Module.m_Address = address;

    std::memcpy(s_Image, "SNR1", 4);
    WriteWord(s_Image + kRelocationTable, importCount != 0 ? address + std::uint32_t(relocations) : 0);
    WriteWord(s_Image + kRelocationCount, importCount);
    WriteWord(s_Image + kSymbolTable, address + std::uint32_t(symbols));
    WriteWord(s_Image + kSymbolCount, std::uint32_t(symbolCount));
    WriteWord(s_Image + kAlignment, 64);
    WriteWord(s_Image + kSizeWord, std::uint32_t(end));  // where a pointer table would follow

    std::uint32_t name = kHeaderSize + 1;  // symbol 0's empty name is the byte at kHeaderSize
    PutSymbol(s_Image + symbols, address + kHeaderSize, 0, 0, kLocal);
    for (std::uint32_t i = 0; i < exportCount; ++i) {
        const std::size_t length = std::strlen(exports[i].m_pName);
        std::memcpy(s_Image + name, exports[i].m_pName, length);
        const std::uint32_t slot = slots + 8 * i;
        std::memcpy(s_Image + slot, &exports[i].m_pAddress, sizeof(void*));
        PutSymbol(s_Image + symbols + (1 + i) * kSymbolSize, address + name, address + slot,
                  SnrSymbolKey(exports[i].m_pName), kExport);
        name += std::uint32_t(length) + 1;
    }
    for (std::uint32_t i = 0; i < importCount; ++i) {
        const std::size_t length = std::strlen(imports[i]);
        std::memcpy(s_Image + name, imports[i], length);
        const std::uint32_t index = 1 + exportCount + i;
        PutSymbol(s_Image + symbols + index * kSymbolSize, address + name, 0, SnrSymbolKey(imports[i]), kImport);
        std::uint8_t* relocation = s_Image + relocations + i * kRelocationSize;
        WriteWord(relocation + kRelocationSite, address + std::uint32_t(importWords) + 4 * i);
        // The symbol index sits above the low byte: with three exports the first import is symbol
        // 4, giving 4 * 256 + 2 = 1026.
        WriteWord(relocation + kRelocationInfo, index * 256 + 2);  // the word takes the value
        name += std::uint32_t(length) + 1;
    }
    s_SlotsBegin = slots;
    s_SlotsEnd = std::uint32_t(importWords);
    s_ImportsBegin = std::uint32_t(importWords);
    s_ImportCount = importCount;
    s_ImportSymbols = 1 + exportCount;
    s_Built = true;
    return true;
}

}  // namespace

bool ExportTable::Build(const ExportEntry* exports, std::uint32_t exportCount, const char* const* imports,
                        std::uint32_t importCount) {
    if (Lay(exports, exportCount, imports, importCount)) return true;
    // Replaces whatever an earlier call had built, so old exports do not survive a failed Build.
    Lay(nullptr, 0, nullptr, 0);
    return false;
}

SnrModule& ExportTable::GetProgramModule() {
    if (!s_Built) Lay(nullptr, 0, nullptr, 0);
    return s_Module;
}

const void* ExportTable::GetHostAddress(std::uint32_t value) {
    if (!s_Built) return nullptr;
    // A value below the base wraps to a huge offset and fails the range test. With slots from 200
    // to 216, the offsets 200 and 208 pass, while 204 (inside a slot) and 216 (the first import
    // word) are refused.
    const std::uint32_t offset = value - s_Module.m_Address;
    if (offset < s_SlotsBegin || offset >= s_SlotsEnd || (offset - s_SlotsBegin) % 8 != 0) return nullptr;
    const void* address;
    std::memcpy(&address, s_Image + offset, sizeof(void*));
    return address;
}

std::uint32_t ExportTable::GetImportValue(const char* name) {
    if (!s_Built || name == nullptr) return 0;
    const std::uint8_t* symbols = s_Image + (ReadWord(s_Image + kSymbolTable) - s_Module.m_Address);
    // Import i has its symbol at s_ImportSymbols + i and its word at s_ImportsBegin + 4 * i, so
    // one index serves both. The answer comes from the word, which the relocation targets, and not
    // from the symbol's value. If a name is listed twice, the first entry answers.
    for (std::uint32_t i = 0; i < s_ImportCount; ++i) {
        const std::uint8_t* symbol = symbols + (s_ImportSymbols + i) * kSymbolSize;
        const char* own = reinterpret_cast<const char*>(s_Image + (ReadWord(symbol + kSymbolName) - s_Module.m_Address));
        if (std::strcmp(own, name) == 0) return ReadWord(s_Image + s_ImportsBegin + 4 * i);
    }
    return 0;
}
