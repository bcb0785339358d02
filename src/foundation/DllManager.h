// Loads and unloads the relocatable menus module for the application state
// machine, linked against the program's exported symbol table.
//
// A module that is missing or does not link is never used: what a failed
// link had already put in force is undone before its block is freed, the
// reason is printed, and LoadMenusModule reports the failure so that the
// caller can stop instead of calling into screens that are not there.
#pragma once

#include "foundation/RelocatableModule.h"

#include <cstdint>

class DllManager {
public:
    // Resets the module loader over the program's table (unloading a menus
    // module first if one is loaded). False when the table is refused.
    static bool Initialise();

    // Loads "dll/ogmenus%s.rel" with the module suffix and records it as the
    // current menus module; true when it is linked (or already was). On
    // failure nothing of it stays linked and the reason has been printed.
    static bool LoadMenusModule();

    // Unlinks and frees the current menus module, if any.
    static void UnloadMenusModule();

    // Reads a whole module file and links it into `module` (which the
    // caller keeps in place while the module is linked). Returns the image
    // block, or null after printing why there is none.
    static std::uint8_t* LoadModule(const char* path, SnrModule& module);

    // Links an image already read into a heap block of `size` bytes, taking
    // the block over: returns it linked, or frees it and returns null after
    // undoing a partial link and printing why.
    static std::uint8_t* LinkModuleImage(const char* path, std::uint8_t* block, std::uint32_t size,
                                         SnrModule& module);

    static void ClearModuleSuffix();
    static bool IsMenusModuleLoaded();

    // What the linker's result codes mean, for messages.
    static const char* DescribeLinkResult(int result);

private:
    static char ms_ModuleSuffix[32];
    static SnrModule ms_MenusModule;
};
