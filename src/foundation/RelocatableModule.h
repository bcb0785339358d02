// Relocatable modules in the "SNR1" format: the loader and linker.
//
// A module image is a block of little-endian 32-bit words linked at a 32-bit
// address. Linking patches the image in place: header offsets, symbol names
// and values, relocation sites and the pointer table all become absolute
// 32-bit addresses. The block itself may sit anywhere in host memory; the
// linker reaches a linked address A of a module as byte A - m_Address of its
// image, so every computation stays in the module's own 32-bit space.
//
// Linked modules form a chain whose permanent head is the program's own
// symbol table (a module image that is already linked). Names are resolved
// across the chain by a 16-bit key and the name; exports take precedence in
// chain order, weak definitions fill in where nothing else is active, and
// unlinking a module re-resolves every name it had in force.
//
// Images come from the disc, so nothing in them is trusted: every table,
// relocation site and symbol index is checked against the image before the
// first byte is changed (result kSnrMalformed), and names are read bounded
// by the image.
#pragma once

#include <cstddef>
#include <cstdint>

// Results of the linker: 0 for success, else one of these codes.
enum SnrResult : int {
    kSnrOk = 0,
    kSnrBadMagic = 1,              // the first three bytes are not "SNR"
    kSnrBadVersion = 2,            // the fourth magic byte is not '1'
    kSnrMisaligned = 4,            // the image address breaks the header's alignment
    kSnrNotInChain = 5,            // unlink of a module that is not linked
    kSnrRegistryFull = 6,          // 1,024 modules registered
    kSnrBadSymbolType = 7,         // a symbol type outside 0-4
    kSnrExportFailed = 8,          // activating an export (or weak definition) was refused
    kSnrAbsoluteExportFailed = 9,  // activating an absolute export was refused
    kSnrRelocationFailed = 10,     // a relocation of the module itself was refused
    kSnrNotRegistered = 11,        // unregister of a module the registry does not hold
    kSnrMalformed = 12,            // a table, site or symbol index lies outside the image
};

// Layout of the format (byte offsets and sizes).
namespace Snr {
constexpr std::uint32_t kHeaderSize = 52;
constexpr std::uint32_t kMagic = 0;
constexpr std::uint32_t kRelocationTable = 4;
constexpr std::uint32_t kRelocationCount = 8;
constexpr std::uint32_t kSymbolTable = 12;
constexpr std::uint32_t kSymbolCount = 16;
constexpr std::uint32_t kIdentity = 20;
constexpr std::uint32_t kInitialiser = 24;
constexpr std::uint32_t kFinaliser = 28;
constexpr std::uint32_t kPointerTable = 32;
constexpr std::uint32_t kPointerCount = 36;
constexpr std::uint32_t kAlignment = 40;
constexpr std::uint32_t kSizeWord = 44;
constexpr std::uint32_t kChainLink = 48;

constexpr std::uint32_t kSymbolSize = 12;  // {name, value, key u16, type u8, active u8}
constexpr std::uint32_t kSymbolName = 0;
constexpr std::uint32_t kSymbolValue = 4;
constexpr std::uint32_t kSymbolKey = 8;
constexpr std::uint32_t kSymbolType = 10;
constexpr std::uint32_t kSymbolActive = 11;

constexpr std::uint32_t kRelocationSize = 12;  // {site, symbol index * 256 + type, addend}
constexpr std::uint32_t kRelocationSite = 0;
constexpr std::uint32_t kRelocationInfo = 4;
constexpr std::uint32_t kRelocationAddend = 8;

enum SymbolType : std::uint8_t {
    kLocal = 0,     // value + base, never matched by name
    kImport = 1,    // value of the active definition elsewhere, 0 when none
    kExport = 2,    // value + base; the first loaded export of a name wins
    kWeak = 3,      // value + base; active only while nothing else is
    kAbsolute = 4,  // value as it is; otherwise an export
};

constexpr std::uint32_t kRegistryCapacity = 1024;

inline std::uint32_t ReadWord(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
inline void WriteWord(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}
}  // namespace Snr

// A module image in host memory and the address it is linked at. The caller
// owns the descriptor and the image and keeps both alive while the module is
// linked; the linker keeps its chain through m_pNext (the header's chain link
// word holds the same successor's address).
struct SnrModule {
    std::uint8_t* m_pImage = nullptr;
    std::uint32_t m_Size = 0;     // bytes of the image
    std::uint32_t m_Address = 0;  // 32-bit address of the image's first byte

    // Kept by the linker.
    SnrModule* m_pNext = nullptr;
    std::uint32_t m_SymbolsLinked = 0;  // symbols the last link got through
};

// The pointer table a module hands over: its address and word count.
struct SnrPointerTable {
    std::uint32_t m_Address = 0;
    std::uint32_t m_Count = 0;
};

// One entry of the module registry.
struct SnrRegistryEntry {
    std::uint32_t m_Identity = 0;  // the header's identity word, relocated
    SnrModule* m_pModule = nullptr;  // null: free for reuse
};

// The 16-bit key of a name: h = h * 31 + byte over its bytes, low 16 bits.
std::uint16_t SnrSymbolKey(const char* name);

// Makes `programTable` (already linked) the only module of the chain and
// empties the registry; marks the table's exports, weak and absolute
// definitions active and everything else inactive. Gives the table's pointer
// table when asked. A symbol type above 4 stops the walk with kSnrBadSymbolType.
int ResetModuleLoader(SnrModule& programTable, SnrPointerTable* pointerTableOut);

// Magic, version and alignment of an unlinked image.
int CheckModuleHeader(const SnrModule& module);

// Checks, links at module.m_Address, hands over the pointer table (when it
// has entries), registers the module and calls its initialiser. A link that
// fails after the symbols have started may leave some of the module's
// definitions active: undo it with UndoFailedLink before freeing the image.
int LoadAndLinkModule(SnrModule& module, SnrPointerTable* pointerTableOut);

// Takes a module out of the chain, calls its finaliser, unregisters it and
// re-resolves every name it had in force. kSnrNotRegistered is reported
// after all of that has been done.
int UnlinkModule(SnrModule& module);

// Undoes what a failed LoadAndLinkModule left behind: takes the module out
// of the chain and the registry (without calling its finaliser: it was never
// initialised) and re-resolves every name it had activated, so that nothing
// refers into the image any more.
void UndoFailedLink(SnrModule& module);

// The value of the first active symbol, in chain order, with this key and
// name; 0 when there is none.
std::uint32_t FindModuleSymbol(const char* name, std::uint16_t key);

// Applies relocation `type` with `value` to the word at `siteAddress`.
// False (the word unchanged) for an unknown type, and for types 4, 5 and 6
// when the word is a break instruction.
bool ApplyRelocation(std::uint32_t& siteWord, std::uint32_t siteAddress, std::uint32_t type,
                     std::uint32_t value);

// Module code cannot run on this host: initialisers and finalisers are
// handed, by their linked address, to this handler (none by default).
using SnrEntryHandler = void (*)(SnrModule& module, std::uint32_t address);
SnrEntryHandler SetModuleEntryHandler(SnrEntryHandler handler);

// True while the module is in the chain.
bool IsModuleLinked(const SnrModule& module);

// The registry: entries in use or freed, and one entry.
std::uint32_t GetModuleRegistryCount();
const SnrRegistryEntry& GetModuleRegistryEntry(std::uint32_t index);
