// The program's exported symbol table: the one list of the functions and
// statics that the relocatable menus module may call, with the imports the
// program takes from it.
#pragma once

#include <cstdint>

struct ExportEntry;

// Builds the table and puts the menus module's host binding in place (once;
// later calls only report whether the first succeeded). The module loader
// must be reset over the table afterwards (DllManager::Initialise).
bool BuildProgramExports();

// The exports, for checks.
std::uint32_t GetProgramExportCount();
const ExportEntry& GetProgramExport(std::uint32_t index);
