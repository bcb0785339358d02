/*
 * Links module images in place and keeps track of which definition of each name is in force.
 * Loading checks the image, turns its offsets into addresses, activates its definitions, applies
 * its relocations and only then appends it to the chain and the registry. The active flag inside
 * each symbol record is the shared state: look-ups read it, and activating or unlinking a
 * definition rewrites the relocation sites of the other modules on the chain. ResetModuleLoader
 * comes first, since it empties the chain and the registry. Everything works on unlocked globals,
 * so calls must not overlap.
 */
#include "foundation/RelocatableModule.h"

#include "platform/kernel/Kernel.h"

#include <cstring>
#include <initializer_list>

using namespace Snr;

namespace {

// Chain order is load order, and it decides which definition a search meets first.
SnrModule* s_pChainHead = nullptr;
// Remembered apart from the head so that RemoveFromChain can refuse to take the program's own
// table out.
SnrModule* s_pProgramTable = nullptr;
SnrRegistryEntry s_Registry[kRegistryCapacity];
// A high-water mark: unregistering clears an entry but leaves this count alone, so entries below
// it may be free. ResetModuleLoader sets it back to 0.
std::uint32_t s_RegistryCount = 0;
// While null, initialisers and finalisers are skipped without an error.
SnrEntryHandler s_EntryHandler = nullptr;

// A name as the linker compares it: key first, then the bytes.
struct SymbolName {
    const char* m_pText = nullptr;  // null: no valid name, matches nothing
    std::size_t m_Length = 0;
    std::uint16_t m_Key = 0;
};

// The field is a byte offset into the header. There is no bounds check here, so the image must
// already be known to hold kHeaderSize bytes.
std::uint32_t HeaderWord(const SnrModule& module, std::uint32_t field) {
    return ReadWord(module.m_pImage + field);
}

// Byte offset inside the image of one of its linked addresses.
std::uint32_t OffsetOf(const SnrModule& module, std::uint32_t address) {
    // The subtraction is unsigned: with base 0x200000, address 0x200040 gives 0x40, while an
    // address below the base wraps to a very large offset. NameOf and ValidateLayout rely on their
    // size checks to reject that.
    return address - module.m_Address;
}

std::uint32_t SymbolCount(const SnrModule& module) { return HeaderWord(module, kSymbolCount); }

// Symbol `index` of a module whose header is linked.
std::uint8_t* SymbolAt(const SnrModule& module, std::uint32_t index) {
    // With the table at 0x200034, base 0x200000 and index 2, this is byte 52 + 24 = 76 of the
    // image. The index is not checked; it must be below the symbol count.
    return module.m_pImage + OffsetOf(module, HeaderWord(module, kSymbolTable)) + index * kSymbolSize;
}

// Like SymbolAt, this needs a linked header, so it cannot be used while ValidateLayout looks at an
// image that still holds offsets.
std::uint8_t* RelocationAt(const SnrModule& module, std::uint32_t index) {
    return module.m_pImage + OffsetOf(module, HeaderWord(module, kRelocationTable)) +
           index * kRelocationSize;
}

std::uint8_t TypeOf(const std::uint8_t* symbol) { return symbol[kSymbolType]; }
bool IsActive(const std::uint8_t* symbol) { return symbol[kSymbolActive] != 0; }
std::uint16_t SymbolKey(const std::uint8_t* symbol) {
    // Low byte first: bytes 0x21, 0x0C give 0x0C21, which is 3105, the key of "ab".
    return std::uint16_t(symbol[kSymbolKey] | symbol[kSymbolKey + 1] << 8);
}

// The name a linked symbol points at. Names are read bounded by the image:
// one that runs off its end is no name at all.
SymbolName NameOf(const SnrModule& module, const std::uint8_t* symbol) {
    SymbolName name;
    // The key is the one stored in the symbol; it is not checked against the bytes of the name.
    name.m_Key = SymbolKey(symbol);
    const std::uint32_t offset = OffsetOf(module, ReadWord(symbol + kSymbolName));
    // The result keeps its null text, so the symbol stays in the table but cannot be found by
    // name.
    if (offset >= module.m_Size) return name;
    const std::uint8_t* text = module.m_pImage + offset;
    const void* end = std::memchr(text, 0, module.m_Size - offset);
    if (end == nullptr) return name;
    name.m_pText = reinterpret_cast<const char*>(text);
    name.m_Length = std::size_t(static_cast<const std::uint8_t*>(end) - text);
    return name;
}

bool Matches(const SnrModule& module, const std::uint8_t* symbol, const SymbolName& name) {
    // The key is compared first because it rejects most candidates without scanning a name.
    // Different names can share a key, so the length and bytes still decide. An invalid name does
    // not even match another invalid one.
    if (name.m_pText == nullptr || SymbolKey(symbol) != name.m_Key) return false;
    const SymbolName own = NameOf(module, symbol);
    return own.m_pText != nullptr && own.m_Length == name.m_Length &&
           std::memcmp(own.m_pText, name.m_pText, name.m_Length) == 0;
}

bool IsStrong(std::uint8_t type) { return type == kExport || type == kAbsolute; }
bool IsImportOrWeak(std::uint8_t type) { return type == kImport || type == kWeak; }
bool IsWeak(std::uint8_t type) { return type == kWeak; }

// The first symbol of `module` with this name whose type `accept` takes.
bool FindFirst(const SnrModule& module, const SymbolName& name, bool (*accept)(std::uint8_t),
               std::uint32_t* indexOut) {
    const std::uint32_t count = SymbolCount(module);
    // Table order settles duplicates inside one module: the lowest matching index is returned. The
    // active flag plays no part, which lets Reresolve find definitions that have been waiting
    // behind another one.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* symbol = SymbolAt(module, i);
        if (accept(TypeOf(symbol)) && Matches(module, symbol, name)) {
            *indexOut = i;
            return true;
        }
    }
    return false;
}

// Applies one relocation at a linked site of `module` (checked to lie inside
// the image when the module was linked).
bool ApplyAtSite(SnrModule& module, std::uint32_t site, std::uint32_t type, std::uint32_t value) {
    // This has to come before the site is used: ValidateLayout skips type 0 relocations, so their
    // sites may lie outside the image.
    if (type == 0) return true;
    std::uint8_t* word = module.m_pImage + OffsetOf(module, site);
    std::uint32_t siteWord = ReadWord(word);
    // Work is done on a copy of the word, so a refused relocation leaves the image as it was.
    if (!ApplyRelocation(siteWord, site, type, value)) return false;
    WriteWord(word, siteWord);
    return true;
}

// Re-applies every relocation of `module` that refers to symbol `index`,
// with value (+ each addend when asked).
bool Reapply(SnrModule& module, std::uint32_t index, std::uint32_t value, bool withAddend) {
    // Each relocation type replaces its bit field instead of adding to it, and the addend is kept
    // in the relocation record. A site can therefore be pointed at a new definition any number of
    // times without knowing what it held before.
    const std::uint32_t count = HeaderWord(module, kRelocationCount);
    for (std::uint32_t r = 0; r < count; ++r) {
        const std::uint8_t* relocation = RelocationAt(module, r);
        const std::uint32_t info = ReadWord(relocation + kRelocationInfo);
        if ((info >> 8) != index) continue;
        // The addition wraps at 32 bits, so an addend of 0xFFFFFFFC means minus 4. Reresolve asks
        // for no addend when a name has lost its last definition, so that plain 0 is applied.
        const std::uint32_t v = withAddend ? value + ReadWord(relocation + kRelocationAddend) : value;
        if (!ApplyAtSite(module, ReadWord(relocation + kRelocationSite), info & 0xFF, v)) return false;
    }
    return true;
}

// Sets a definition's flag and points every module's references to that
// name (its first import or weak symbol of the name) at it.
bool Activate(SnrModule& module, std::uint32_t index) {
    std::uint8_t* symbol = SymbolAt(module, index);
    // The flag is set before the sites are rewritten. If a site is refused halfway, the flag stays
    // set and tells Reresolve that this name has references to take back.
    symbol[kSymbolActive] = 1;
    const SymbolName name = NameOf(module, symbol);
    const std::uint32_t value = ReadWord(symbol + kSymbolValue);
    // A module being loaded is not on the chain yet, so its own sites are not touched here;
    // LoadAndLinkModule fills them in its relocation step. When Reresolve calls this, the definer
    // is on the chain and is visited too.
    for (SnrModule* other = s_pChainHead; other != nullptr; other = other->m_pNext) {
        std::uint32_t reference;
        if (FindFirst(*other, name, IsImportOrWeak, &reference) && !Reapply(*other, reference, value, true))
            return false;
    }
    return true;
}

// Whether any module of the chain has an active symbol of this name whose
// type `accept` takes.
bool AnyActive(const SymbolName& name, bool (*accept)(std::uint8_t)) {
    // The module being loaded is not searched, as it joins the chain after its symbols are done.
    for (SnrModule* module = s_pChainHead; module != nullptr; module = module->m_pNext) {
        const std::uint32_t count = SymbolCount(*module);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* symbol = SymbolAt(*module, i);
            if (IsActive(symbol) && accept(TypeOf(symbol)) && Matches(*module, symbol, name))
                return true;
        }
    }
    return false;
}

// Lets ActivateWeak ask for an active symbol whatever its type, so that a weak definition gives
// way to another weak one as well as to an export.
bool AnyType(std::uint8_t) { return true; }

// The value of the first active symbol of this name in chain order, 0 when none.
std::uint32_t ActiveValue(const SymbolName& name) {
    for (SnrModule* module = s_pChainHead; module != nullptr; module = module->m_pNext) {
        const std::uint32_t count = SymbolCount(*module);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* symbol = SymbolAt(*module, i);
            if (IsActive(symbol) && Matches(*module, symbol, name)) return ReadWord(symbol + kSymbolValue);
        }
    }
    // A definition whose value is 0 gives the same answer as no definition.
    return 0;
}

// An export takes over unless an export of its name is already in force;
// an active weak definition of the name loses its flag to it.
int ActivateExport(SnrModule& module, std::uint32_t index, int failure) {
    const SymbolName name = NameOf(module, SymbolAt(module, index));
    // Success, although the symbol stays inactive: it remains in the table as a candidate should
    // the definition in force be unlinked.
    if (AnyActive(name, IsStrong)) return kSnrOk;
    // With no strong definition active, what can be found here is a weak one. Its flag must go
    // before the new export gets its own, or ActiveValue would still return the weak value when
    // that module stands earlier in the chain.
    for (SnrModule* other = s_pChainHead; other != nullptr; other = other->m_pNext) {
        const std::uint32_t count = SymbolCount(*other);
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t* symbol = SymbolAt(*other, i);
            if (IsActive(symbol) && IsImportOrWeak(TypeOf(symbol)) && Matches(*other, symbol, name))
                symbol[kSymbolActive] = 0;
        }
    }
    // The caller chooses the failure code so that ordinary and absolute exports can be told apart.
    return Activate(module, index) ? kSnrOk : failure;
}

int ActivateWeak(SnrModule& module, std::uint32_t index) {
    const SymbolName name = NameOf(module, SymbolAt(module, index));
    if (AnyActive(name, AnyType)) return kSnrOk;
    return Activate(module, index) ? kSnrOk : kSnrExportFailed;
}

// After a module has left the chain: for each name it had in force, the
// first remaining export of the name takes over, else the first weak
// definition; with neither, every reference to the name goes back to 0.
void Reresolve(const SnrModule& module) {
    // Only symbols the link got through have a linked name and a flag set by the linker. After a
    // failed link the rest still hold raw image data, so the walk stops at m_SymbolsLinked.
    for (std::uint32_t i = 0; i < module.m_SymbolsLinked; ++i) {
        const std::uint8_t* symbol = SymbolAt(module, i);
        // An inactive definition was not what other modules were pointed at, so removing it
        // changes nothing for them.
        if (!IsActive(symbol)) continue;
        const SymbolName name = NameOf(module, symbol);
        if (name.m_pText == nullptr) continue;  // nothing could refer to it

        SnrModule* definer = nullptr;
        std::uint32_t index = 0;
        // The whole chain is searched for an export before any weak definition is considered. If
        // A's export of a name leaves while B has a weak one and a later C an export, C takes over
        // although B comes first.
        for (auto accept : {IsStrong, IsWeak}) {
            for (SnrModule* other = s_pChainHead; other != nullptr && definer == nullptr; other = other->m_pNext)
                if (FindFirst(*other, name, accept, &index)) definer = other;
            if (definer != nullptr) break;
        }
        if (definer != nullptr) {
            Activate(*definer, index);
            continue;
        }
        // A weak symbol of this name would have become the definer above, so the references found
        // here are imports.
        for (SnrModule* other = s_pChainHead; other != nullptr; other = other->m_pNext) {
            std::uint32_t reference;
            if (FindFirst(*other, name, IsImportOrWeak, &reference)) Reapply(*other, reference, 0, false);
        }
    }
}

// Order matters: patched instructions must reach memory before the instruction cache is
// invalidated, or it could be refilled with the old ones.
void SyncCaches() {
    kvoFlushCache(0);  // write back the data cache
    kvoFlushCache(2);  // invalidate the instruction cache
}

// Takes a module out of the chain; false when it is not in it. The program's
// own table is never removed.
bool RemoveFromChain(SnrModule& module) {
    if (&module == s_pProgramTable) return false;
    SnrModule* previous = nullptr;
    for (SnrModule* m = s_pChainHead; m != nullptr; previous = m, m = m->m_pNext) {
        if (m != &module) continue;
        // The module is the head only when no program table stands before it.
        if (previous == nullptr) {
            s_pChainHead = module.m_pNext;
        } else {
            previous->m_pNext = module.m_pNext;
            // The link word in the image mirrors m_pNext as a 32-bit address, so both must change
            // together. The removed module's word already holds its successor's address, or 0 at
            // the end.
            WriteWord(previous->m_pImage + kChainLink, HeaderWord(module, kChainLink));
        }
        module.m_pNext = nullptr;
        WriteWord(module.m_pImage + kChainLink, 0);
        return true;
    }
    return false;
}

bool Unregister(const SnrModule& module) {
    for (std::uint32_t i = 0; i < s_RegistryCount; ++i) {
        if (s_Registry[i].m_pModule == &module) {
            // Clearing the entry in place keeps the indices of the other entries stable;
            // LoadAndLinkModule reuses the gap.
            s_Registry[i] = SnrRegistryEntry{};
            return true;
        }
    }
    return false;
}

// Checks that the header's tables lie inside the image without overlapping
// one another or the header, and that every relocation that writes has its
// symbol and its whole site word inside the image, clear of those tables
// (so that no relocation can rewrite what the linker walks). `linked`: the
// header holds absolute addresses, as in the program's own table.
bool ValidateLayout(const SnrModule& module, bool linked) {
    struct Range {
        // Offsets are 64-bit so that sums and products from the image cannot wrap. For example,
        // 0x15555556 entries of 12 bytes would come to just 8 in 32 bits and pass the size check.
        std::uint64_t m_Begin = 0;
        std::uint64_t m_End = 0;
        bool Overlaps(std::uint64_t begin, std::uint64_t end) const {
            // An empty range overlaps nothing, so a table with no entries, left at 0 to 0, does
            // not clash with the header.
            return m_Begin < m_End && begin < m_End && m_Begin < end;
        }
    };
    auto place = [&](std::uint32_t word) { return linked ? OffsetOf(module, word) : word; };
    auto table = [&](std::uint32_t where, std::uint32_t countField, std::uint32_t entrySize, Range& out) {
        const std::uint64_t count = HeaderWord(module, countField);
        if (count == 0) return true;
        const std::uint32_t raw = HeaderWord(module, where);
        if (!linked && raw == 0) return false;  // entries, but no table
        out.m_Begin = place(raw);
        out.m_End = out.m_Begin + count * entrySize;
        return out.m_End <= module.m_Size;
    };

    const Range header{0, kHeaderSize};
    Range relocations, symbols, pointers;
    if (!table(kRelocationTable, kRelocationCount, kRelocationSize, relocations) ||
        !table(kSymbolTable, kSymbolCount, kSymbolSize, symbols) ||
        !table(kPointerTable, kPointerCount, 4, pointers))
        return false;
    // The pointer table is kept out of this list: it may not overlap these three, but a relocation
    // site may lie inside it.
    const Range walked[] = {header, relocations, symbols};
    for (const Range& a : walked) {
        for (const Range& b : walked)
            if (&a != &b && a.Overlaps(b.m_Begin, b.m_End)) return false;
        if (a.Overlaps(pointers.m_Begin, pointers.m_End)) return false;
    }

    const std::uint32_t symbolCount = HeaderWord(module, kSymbolCount);
    const std::uint32_t relocationCount = HeaderWord(module, kRelocationCount);
    for (std::uint32_t r = 0; r < relocationCount; ++r) {
        // The table is reached through the checked range, not RelocationAt, because the header may
        // still hold an offset.
        const std::uint8_t* relocation = module.m_pImage + relocations.m_Begin + r * kRelocationSize;
        const std::uint32_t info = ReadWord(relocation + kRelocationInfo);
        // Neither the site nor the symbol index of such an entry is checked, so code that walks
        // relocations must test the type before using them.
        if ((info & 0xFF) == 0) continue;  // writes nothing
        if ((info >> 8) >= symbolCount) return false;
        const std::uint64_t site = place(ReadWord(relocation + kRelocationSite));
        // The sum is 64-bit, so a site such as 0xFFFFFFFE cannot wrap round and pass.
        if (site + 4 > module.m_Size) return false;
        for (const Range& range : walked)
            if (range.Overlaps(site, site + 4)) return false;
    }
    return true;
}

}  // namespace

std::uint16_t SnrSymbolKey(const char* name) {
    std::uint32_t h = 0;
    // Bytes are read unsigned, so those above 127 add 128 to 255 on every platform. "ab" gives 97
    // * 31 + 98 = 3105, and an empty name gives 0.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) h = h * 31 + *p;
    // Wrapping in 32 bits does not disturb the low 16: "abc" reaches 96354, which is cut to 30818.
    return std::uint16_t(h);
}

bool ApplyRelocation(std::uint32_t& siteWord, std::uint32_t siteAddress, std::uint32_t type,
                     std::uint32_t value) {
    const std::uint32_t s = siteWord;
    // A break instruction: major opcode 0, function code 0x0D.
    const bool isBreak = (s & 0xFC00003Fu) == 0x0000000Du;
    switch (type) {
    case 0:
        return true;
    case 1:
        siteWord = (s & 0xFFFF0000u) | (value & 0xFFFFu);
        return true;
    case 2:
        siteWord = value;
        return true;
    case 4:
        if (isBreak) return false;
        // A jump target is stored as a word index in the low 26 bits; the top six bits, the
        // opcode, are kept.
        siteWord = (s & 0xFC000000u) | ((value >> 2) & 0x03FFFFFFu);
        return true;
    case 5:
        if (isBreak) return false;
        // The upper half is rounded because the lower half is added as a signed number. For
        // 0x00128000 the field becomes 0x13, and 0x130000 - 0x8000 gives the address back.
        siteWord = (s & 0xFFFF0000u) | (((value + 0x8000u) >> 16) & 0xFFFFu);
        return true;
    case 6:
        if (isBreak) return false;
        siteWord = (s & 0xFFFF0000u) | (value & 0xFFFFu);
        return true;
    case 119:
        // Bits 3 to 17 of the value land in bits 6 to 20, so the field counts units of 8 bytes:
        // 0x40 is stored as 8.
        siteWord = (s & 0xFFE0003Fu) | ((value << 3) & 0x001FFFC0u);
        return true;
    case 120:
        // The distance from the site in units of 8 bytes, cut to 11 bits. Site 0x1010 and value
        // 0x1000 give 0x7FE, which is minus 2. This is the one type that uses the site's address.
        siteWord = (s & ~0x7FFu) | (((value - siteAddress) >> 3) & 0x7FFu);
        return true;
    case 121:
        // Bits 4 to 30 come from the value; bit 31 and the low four bits of the word are kept.
        siteWord = (value & 0x7FFFFFF0u) | (s & 0x8000000Fu);
        return true;
    case 122:
        siteWord = (s & ~0x7FFu) | ((value >> 4) & 0x7FFu);
        return true;
    case 123:
        // The value in units of 8 bytes is split: its low 11 bits go to bits 0 to 10, the next
        // four to bits 21 to 24. A value of 0x4000 is 0x800 units, which sets just bit 21.
        siteWord = (s & 0xFE1FF800u) | ((value >> 3) & 0x7FFu) | (((value >> 3) & 0x7800u) << 10);
        return true;
    default:
        return false;
    }
}

int CheckModuleHeader(const SnrModule& module) {
    const std::uint8_t* image = module.m_pImage;
    // The size is tested before the magic bytes are read, and the full header size before any
    // header word is.
    if (image == nullptr || module.m_Size < 4 || image[0] != 'S' || image[1] != 'N' || image[2] != 'R')
        return kSnrBadMagic;
    if (image[3] != '1') return kSnrBadVersion;
    if (module.m_Size < kHeaderSize) return kSnrMalformed;
    const std::uint32_t alignment = HeaderWord(module, kAlignment);
    // A power of two shares no bits with itself minus one: 16 and 15 give 0, but 12 and 11 give 8.
    // The mask in the next test depends on this.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return kSnrMalformed;
    if ((module.m_Address & (alignment - 1)) != 0) return kSnrMisaligned;
    return kSnrOk;
}

int ResetModuleLoader(SnrModule& programTable, SnrPointerTable* pointerTableOut) {
    for (std::uint32_t i = 0; i < s_RegistryCount; ++i) s_Registry[i] = SnrRegistryEntry{};
    s_RegistryCount = 0;
    s_pChainHead = nullptr;
    s_pProgramTable = nullptr;
    // The old state is already gone here, so a refused table leaves the chain and the registry
    // empty. Whatever the header check found, the result is kSnrMalformed.
    if (CheckModuleHeader(programTable) != kSnrOk || !ValidateLayout(programTable, true)) return kSnrMalformed;

    s_pChainHead = s_pProgramTable = &programTable;
    programTable.m_pNext = nullptr;
    WriteWord(programTable.m_pImage + kChainLink, 0);
    if (pointerTableOut != nullptr) {
        pointerTableOut->m_Address = HeaderWord(programTable, kPointerTable);
        pointerTableOut->m_Count = HeaderWord(programTable, kPointerCount);
    }
    const std::uint32_t count = SymbolCount(programTable);
    programTable.m_SymbolsLinked = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* symbol = SymbolAt(programTable, i);
        const std::uint8_t type = TypeOf(symbol);
        if (type > kAbsolute) return kSnrBadSymbolType;
        // Types from kExport up are the definitions; locals and imports get 0 so that name
        // searches pass over them.
        symbol[kSymbolActive] = type >= kExport ? 1 : 0;
    }
    return kSnrOk;
}

int LoadAndLinkModule(SnrModule& module, SnrPointerTable* pointerTableOut) {
    module.m_SymbolsLinked = 0;  // nothing for UndoFailedLink to take back yet
    if (const int check = CheckModuleHeader(module); check != kSnrOk) return check;
    // From here on the image is patched in place. It no longer holds plain offsets afterwards, so
    // linking it again needs a fresh copy.
    if (!ValidateLayout(module, false)) return kSnrMalformed;

    const std::uint32_t base = module.m_Address;
    module.m_pNext = nullptr;

    // 1. The header's offsets become addresses.
    for (std::uint32_t field : {kRelocationTable, kSymbolTable, kIdentity, kInitialiser, kFinaliser, kPointerTable}) {
        const std::uint32_t offset = HeaderWord(module, field);
        // Zero means absent and stays zero, which is how the initialiser and finaliser are later
        // tested.
        if (offset != 0) WriteWord(module.m_pImage + field, offset + base);
    }
    WriteWord(module.m_pImage + kChainLink, 0);

    // 2. Symbols, in table order.
    const std::uint32_t symbolCount = SymbolCount(module);
    for (std::uint32_t i = 0; i < symbolCount; ++i) {
        std::uint8_t* symbol = SymbolAt(module, i);
        WriteWord(symbol + kSymbolName, ReadWord(symbol + kSymbolName) + base);
        // The byte comes from the image; a leftover non-zero value would count as a definition in
        // force.
        symbol[kSymbolActive] = 0;
        // Counted once the name is linked and the flag cleared, but before activation, so that
        // UndoFailedLink also covers a symbol whose activation fails partway.
        module.m_SymbolsLinked = i + 1;
        const std::uint32_t value = ReadWord(symbol + kSymbolValue);
        int result = kSnrOk;
        switch (TypeOf(symbol)) {
        case kLocal:
            WriteWord(symbol + kSymbolValue, value + base);
            break;
        case kImport:
            // Zero when nothing defines the name yet. A later definition rewrites the relocation
            // sites through Activate, not this word.
            WriteWord(symbol + kSymbolValue, ActiveValue(NameOf(module, symbol)));
            break;
        case kExport:
            // Must be stored before activation, because Activate reads the value from the symbol
            // and passes it to the other modules.
            WriteWord(symbol + kSymbolValue, value + base);
            result = ActivateExport(module, i, kSnrExportFailed);
            break;
        case kWeak:
            WriteWord(symbol + kSymbolValue, value + base);
            result = ActivateWeak(module, i);
            break;
        case kAbsolute:
            result = ActivateExport(module, i, kSnrAbsoluteExportFailed);
            break;
        default:
            result = kSnrBadSymbolType;
            break;
        }
        if (result != kSnrOk) return result;
    }

    // 3. Relocations, in table order.
    const std::uint32_t relocationCount = HeaderWord(module, kRelocationCount);
    for (std::uint32_t r = 0; r < relocationCount; ++r) {
        std::uint8_t* relocation = RelocationAt(module, r);
        const std::uint32_t site = ReadWord(relocation + kRelocationSite) + base;
        // Stored even for type 0, so that every site in the table is a linked address when Reapply
        // reads it.
        WriteWord(relocation + kRelocationSite, site);
        const std::uint32_t info = ReadWord(relocation + kRelocationInfo);
        const std::uint32_t type = info & 0xFF;
        if (type == 0) continue;
        // A reference to an export of this module uses its own value, even when another module's
        // export of that name is in force.
        const std::uint32_t value =
            ReadWord(SymbolAt(module, info >> 8) + kSymbolValue) + ReadWord(relocation + kRelocationAddend);
        if (!ApplyAtSite(module, site, type, value)) return kSnrRelocationFailed;
    }

    // 4. The pointer table: each non-zero entry becomes an address.
    const std::uint32_t pointerCount = HeaderWord(module, kPointerCount);
    if (pointerCount != 0) {
        std::uint8_t* pointers = module.m_pImage + OffsetOf(module, HeaderWord(module, kPointerTable));
        for (std::uint32_t p = 0; p < pointerCount; ++p) {
            const std::uint32_t entry = ReadWord(pointers + 4 * p);
            if (entry != 0) WriteWord(pointers + 4 * p, entry + base);
        }
    }

    // 5. Append to the chain.
    SnrModule* tail = s_pChainHead;
    while (tail != nullptr && tail->m_pNext != nullptr) tail = tail->m_pNext;
    if (tail == nullptr) {
        s_pChainHead = &module;
    } else {
        tail->m_pNext = &module;
        // The previous tail's image also learns the address of its new successor.
        WriteWord(tail->m_pImage + kChainLink, module.m_Address);
    }
    SyncCaches();

    if (pointerCount != 0 && pointerTableOut != nullptr) {
        pointerTableOut->m_Address = HeaderWord(module, kPointerTable);
        pointerTableOut->m_Count = pointerCount;
    }

    // 6. Register: the first freed entry, else a new one.
    SnrRegistryEntry* entry = nullptr;
    for (std::uint32_t i = 0; i < s_RegistryCount && entry == nullptr; ++i)
        if (s_Registry[i].m_pModule == nullptr) entry = &s_Registry[i];
    if (entry == nullptr) {
        // The module is already on the chain at this point, so the caller has to use
        // UndoFailedLink before releasing the image.
        if (s_RegistryCount >= kRegistryCapacity) return kSnrRegistryFull;
        entry = &s_Registry[s_RegistryCount++];
    }
    entry->m_Identity = HeaderWord(module, kIdentity);
    entry->m_pModule = &module;

    // 7. Initialise.
    const std::uint32_t initialiser = HeaderWord(module, kInitialiser);
    // Called last, when the module is on the chain and registered, so a handler can already find
    // its active symbols by name. The handler returns nothing and cannot fail the link.
    if (initialiser != 0 && s_EntryHandler != nullptr) s_EntryHandler(module, initialiser);
    return kSnrOk;
}

int UnlinkModule(SnrModule& module) {
    if (!RemoveFromChain(module)) return kSnrNotInChain;
    const std::uint32_t finaliser = HeaderWord(module, kFinaliser);
    // The finaliser runs after the module has left the chain but before its names are re-resolved:
    // other modules' sites still point into it, while FindModuleSymbol no longer finds its
    // definitions.
    if (finaliser != 0 && s_EntryHandler != nullptr) s_EntryHandler(module, finaliser);
    const int result = Unregister(module) ? kSnrOk : kSnrNotRegistered;
    // Needs the module off the chain, or the search for a replacement would find the very
    // definition that is leaving.
    Reresolve(module);
    SyncCaches();
    return result;
}

void UndoFailedLink(SnrModule& module) {
    // The results are ignored, since a link can fail before the module reaches the chain or the
    // registry.
    RemoveFromChain(module);
    Unregister(module);
    Reresolve(module);
    SyncCaches();
}

std::uint32_t FindModuleSymbol(const char* name, std::uint16_t key) {
    if (name == nullptr) return 0;
    // The key is taken as given, not worked out from the name; a key that differs from the stored
    // one finds nothing.
    return ActiveValue(SymbolName{name, std::strlen(name), key});
}

SnrEntryHandler SetModuleEntryHandler(SnrEntryHandler handler) {
    const SnrEntryHandler previous = s_EntryHandler;
    s_EntryHandler = handler;
    // Returned so that a caller can put the earlier handler back.
    return previous;
}

bool IsModuleLinked(const SnrModule& module) {
    // Compares descriptor addresses, so a second descriptor for the same image does not count. The
    // program's own table does.
    for (const SnrModule* m = s_pChainHead; m != nullptr; m = m->m_pNext)
        if (m == &module) return true;
    return false;
}

std::uint32_t GetModuleRegistryCount() { return s_RegistryCount; }

// The index is not checked and must be below GetModuleRegistryCount. An entry below it may be
// free, with a null module.
const SnrRegistryEntry& GetModuleRegistryEntry(std::uint32_t index) { return s_Registry[index]; }
