// The program's exported symbol table: the functions and statics of the
// program that a relocatable module reaches by name, and the names the
// program takes from the menus module. It is the permanent head of the
// module chain: an "SNR1" image, already linked, built once at start-up from
// one list of exports and one of imports.
//
// Host functions and statics have 64-bit addresses, which no 32-bit symbol
// value can hold. So each export's value is the 32-bit address of a slot in
// the table's own image, and the slot holds the host address
// (GetHostAddress reads it back). Each import has a word in the image that
// the linker patches like any call site: 0 until a linked module exports
// the name, and 0 again once that module is unlinked.
#pragma once

#include "foundation/RelocatableModule.h"

#include <cstdint>

struct ExportEntry {
    const char* m_pName;
    const void* m_pAddress;  // the host function or static behind the name
};

class ExportTable {
public:
    static constexpr std::uint32_t kImageCapacity = 32 * 1024;

    // Builds the table (start-up, before the module loader is reset). False,
    // leaving a table without exports or imports, when the lists do not fit.
    static bool Build(const ExportEntry* exports, std::uint32_t exportCount, const char* const* imports,
                      std::uint32_t importCount);

    // The table as the module loader links against it (built empty when
    // Build was never called).
    static SnrModule& GetProgramModule();

    // The host address behind the value of one of the table's exports; null
    // for any other value.
    static const void* GetHostAddress(std::uint32_t value);

    // The current value of an import: what the module that exports it gave,
    // or 0 (also for a name that is not an import).
    static std::uint32_t GetImportValue(const char* name);
};
