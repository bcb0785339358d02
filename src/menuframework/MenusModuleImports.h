// What the program takes from the relocatable menus module: the names of
// the symbol table's imports, their host definitions while a module that
// exports them is linked, and the module's operations that the program
// calls.
//
// Module code cannot run on this host: the menus module's code is linked
// into the game (modules/menus) and its file carries only its symbol table.
// The host binding stands between the module loader and that code: when the
// loader calls the module's initialiser, each name the module imports is
// handed the host address behind the program's export, and each name the
// module exports is given its host definition, kept in a side table under
// the export's linked value. A program call site reads the value the linker
// patched into its import word and finds the definition by that value, so
// the linker alone decides which definition is in force, and an import is
// null again as soon as its module is unlinked.
#pragma once

#include <cstdint>

class Menu;
class MenuItemControl;
struct SnrModule;

namespace MenusModuleImports {

// The program's imports: constructors, operations and statics of the
// module's screens.
constexpr int kCount = 25;
extern const char* const kNames[kCount];

// The host definition of an import; null while no linked module defines it.
const void* Find(const char* name);

// The menus module's host code as the binding drives it: the identity text
// its header points at, the hand-over of an imported name's program address
// (false for a name it does not import), the host definition of an exported
// name (null for one it does not define), and its initialiser (true when it
// is usable) and finaliser.
struct HostCode {
    const char* m_pIdentity;
    bool (*m_BindImport)(const char* name, const void* address);
    const void* (*m_FindDefinition)(const char* name);
    bool (*m_Initialise)();
    void (*m_Finalise)();
};

// Makes the module loader hand the menus module's initialiser and finaliser
// to the host binding, which runs the given host code (once, before the
// first module is loaded; the program hands in the module it is built
// with). Before it, or with null, a linked module runs no code. Returns
// the host code handed in before.
const HostCode* InstallHostBinding(const HostCode* code);

// The host binding's entry: called by the module loader with the linked
// address of a module's initialiser or finaliser.
void RunModuleEntry(SnrModule& module, std::uint32_t address);

}  // namespace MenusModuleImports

// The module's main menu, the front end's root menu.
class MainMenu {
public:
    // The module's constructor as the host calls it: the new menu (the
    // caller's to delete), or null while no usable module defines it.
    static Menu* Construct(MenuItemControl* control, bool (*available)());
};

class PlayerSearchMenu {
public:
    // The player search's nationality lists, built and freed with the front
    // end.
    static void InitialiseNationalityData();
    static void UninitialiseNationalityData();
};

class MenuKits {
public:
    // Releases the textures of the menus' 3D players.
    static void ResetMenuPlayerTextures();
};
