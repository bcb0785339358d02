// The relocatable menus module's host code.
//
// The console's module holds machine code for the console and is read from
// the disc at run time. Here its code is linked into the game, and its file
// on the disc ("dll/ogmenus.rel") carries only its symbol table, so that the
// program's module linker still loads it, links it and decides which
// definition of a name is in force. When the linker runs the module's
// initialiser, the program's host binding hands the module the address
// behind each name it imports and asks it for the host definition of each
// name it exports. The module calls the program only through the addresses
// it was given.
//
// For now it holds the least the program calls: the main menu, which the
// front end makes its root menu (it reads no keys, so the menu driver counts
// every front-end frame as idle), and the player search's nationality data
// and the menu player textures, which have nothing to build yet. With the
// host's debug hook (--debug-match N) the main menu asks the application
// state machine for a match after N frames.
#pragma once

namespace MenusStandIn {

// The identity text the module's header points at.
extern const char kIdentity[];

struct Symbol {
    const char* m_pName;
    const void* m_pAddress;
};

// What the module defines, by exported name (the order of its file).
int GetDefinitionCount();
const Symbol& GetDefinition(int index);
// The host definition of an exported name; null for a name it does not
// define.
const void* FindDefinition(const char* name);

// What the module takes from the program, by name (the order of its file).
int GetImportCount();
const char* GetImportName(int index);
// Hands over the program's address behind an imported name (null when the
// program exports nothing under it). False for a name the module does not
// import.
bool BindImport(const char* name, const void* address);

// The module's initialiser: true when every import it needs was bound;
// otherwise it names what is missing on the debug channel (when it can) and
// stays unusable. The finaliser forgets every import.
bool Initialise();
void Finalise();
bool IsInitialised();

}  // namespace MenusStandIn
