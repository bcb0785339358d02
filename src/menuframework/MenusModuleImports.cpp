/*
 * Connects a linked module's symbols to code built into the program, so that no code from the
 * module's image is run here. InstallHostBinding stores the host code and registers
 * RunModuleEntry, which at the module's initialiser address checks its identity, walks its symbol
 * table and starts the host code. From then until the finaliser address arrives, Find turns a name
 * into a host pointer, and the wrappers at the end call through it. The state is shared and holds
 * one bound module at a time.
 */
#include "menuframework/MenusModuleImports.h"

#include "foundation/ExportTable.h"
#include "foundation/RelocatableModule.h"
#include "platform/kernel/Kernel.h"

#include <cstring>

namespace MenusModuleImports {

// Four of these names are looked up by exact text in the wrappers at the end, so a changed
// spelling must change in both places. Fewer entries than kCount would leave null pointers at the
// end.
const char* const kNames[kCount] = {
    "MainMenu::MainMenu",
    "MainMenu::m_Info",
    "StartGameMenu::StartGameMenu",
    "OnlineStartMatchWaitingMenu::OnlineStartMatchWaitingMenu",
    "OnlineStartMatchWaitingMenu::m_Info",
    "OnlineStartMatchWaitingMenu::m_NumSlotsThatWereAvailable",
    "X5EditPlayerStatsMenu::m_Info",
    "X5EditPlayerStatsMenu::CalcSkillRemaining",
    "X5EditPlayerStatsMenu::m_RemainingSkill",
    "PlayerInfoPopupMenu::PlayerInfoPopupMenu",
    "PlayerInfoPopupMenu::SetPlayerId",
    "PlayerInfoPopupMenu::CreateTable",
    "X5SeasonStatsPopupMenu::X5SeasonStatsPopupMenu",
    "X5SeasonStatsPopupMenu::CreateTable",
    "ReplacePlayerMenu::m_pCurrentInstance",
    "TeamSelectPopupMenu::GetPtrTeamListPopup",
    "TeamListPopup::ClearSelectedTeamIds",
    "TeamListPopup::ClearHighlightedStatusOfTeams",
    "X5SelectPlayerMenu::m_Info",
    "X5SelectPlayerMenu::GetSelectedId",
    "TwinConfirmed",
    "PlayerSearchMenu::InitialiseNationalityData",
    "PlayerSearchMenu::UninitialiseNationalityData",
    "PlayerSearchMenu::m_sSkillRanges",
    "MenuKits::ResetMenuPlayerTextures",
};

namespace {

// The module whose host code is bound, and its definitions by linked value.
struct Definition {
    // The symbol's value after linking; Find matches it against the value the program's import
    // resolved to.
    std::uint32_t m_Value;
    const void* m_pHost;
};
constexpr int kMaxDefinitions = 64;
const HostCode* s_pHostCode = nullptr;
// Stays set after a failed start, so that the module's finaliser still reaches Unbind.
const SnrModule* s_pBound = nullptr;
Definition s_Definitions[kMaxDefinitions];
int s_DefinitionCount = 0;

// The zero-terminated text at a linked address of the module, or null when
// it does not end inside the image.
const char* TextAt(const SnrModule& module, std::uint32_t address) {
    // An address below the module's base wraps to a huge unsigned offset, so the one size test
    // rejects both sides: base 0x1000 and address 0xFFF give 0xFFFFFFFF.
    const std::uint32_t offset = address - module.m_Address;
    if (offset >= module.m_Size) return nullptr;
    const void* end = std::memchr(module.m_pImage + offset, 0, module.m_Size - offset);
    return end ? reinterpret_cast<const char*>(module.m_pImage + offset) : nullptr;
}

bool IsMenusModule(const SnrModule& module) {
    // The size is tested before any header word is read.
    if (s_pHostCode == nullptr || module.m_pImage == nullptr || module.m_Size < Snr::kHeaderSize) return false;
    const std::uint32_t identity = Snr::ReadWord(module.m_pImage + Snr::kIdentity);
    if (identity == 0) return false;
    const char* text = TextAt(module, identity);
    return text != nullptr && std::strcmp(text, s_pHostCode->m_pIdentity) == 0;
}

// Walks the linked symbol table: imports get the program's host addresses,
// exports are given their host definitions. False when the table does not
// lie inside the image (the linker has checked it; this keeps the walk safe
// on its own).
bool Bind(const SnrModule& module) {
    const std::uint32_t table = Snr::ReadWord(module.m_pImage + Snr::kSymbolTable) - module.m_Address;
    const std::uint32_t count = Snr::ReadWord(module.m_pImage + Snr::kSymbolCount);
    // Dividing the space left, rather than multiplying the count, keeps a huge count from
    // overflowing past the test.
    if (table > module.m_Size || count > (module.m_Size - table) / Snr::kSymbolSize) return false;
    s_DefinitionCount = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* symbol = module.m_pImage + table + i * Snr::kSymbolSize;
        const char* name = TextAt(module, Snr::ReadWord(symbol + Snr::kSymbolName));
        const std::uint32_t value = Snr::ReadWord(symbol + Snr::kSymbolValue);
        // A symbol without readable text fails the whole binding, even a local one.
        if (name == nullptr) return false;
        switch (symbol[Snr::kSymbolType]) {
        case Snr::kImport:
            // An import the host code does not take is only reported; the binding goes on.
            if (!s_pHostCode->m_BindImport(name, ExportTable::GetHostAddress(value)))
                kvoPrintf("menus module: it imports \"%s\", which its host code does not use\n", name);
            break;
        case Snr::kExport:
        case Snr::kWeak:
            if (const void* host = s_pHostCode->m_FindDefinition(name)) {
                // A full table fails the binding rather than leaving some exports unfindable.
                if (s_DefinitionCount == kMaxDefinitions) return false;
                s_Definitions[s_DefinitionCount++] = {value, host};
            } else {
                kvoPrintf("menus module: it exports \"%s\", which its host code does not define\n", name);
            }
            break;
        default:  // locals and absolute values carry no host code
            break;
        }
    }
    return true;
}

void Unbind() {
    // The host code finalises while the definitions are still listed; they are dropped afterwards.
    if (s_pHostCode != nullptr) s_pHostCode->m_Finalise();
    s_DefinitionCount = 0;
    s_pBound = nullptr;
}

}  // namespace

// The lookup goes from name to linked value to host pointer, and is repeated on each call, so the
// answer follows the module being bound or unbound. A value of 0 means the import is unresolved.
const void* Find(const char* name) {
    const std::uint32_t value = ExportTable::GetImportValue(name);
    if (value == 0) return nullptr;
    for (int i = 0; i < s_DefinitionCount; ++i)
        if (s_Definitions[i].m_Value == value) return s_Definitions[i].m_pHost;
    return nullptr;
}

// The previous host code is returned so that a caller can put it back. Swap only while no module
// is bound, because Unbind finalises whichever code is installed at that moment.
const HostCode* InstallHostBinding(const HostCode* code) {
    const HostCode* previous = s_pHostCode;
    s_pHostCode = code;
    SetModuleEntryHandler(&RunModuleEntry);
    return previous;
}

void RunModuleEntry(SnrModule& module, std::uint32_t address) {
    const std::uint32_t initialiser = Snr::ReadWord(module.m_pImage + Snr::kInitialiser);
    const std::uint32_t finaliser = Snr::ReadWord(module.m_pImage + Snr::kFinaliser);
    // For the bound module only the finaliser has an effect; a repeated initialiser call is
    // ignored.
    if (s_pBound == &module) {
        if (address == finaliser) Unbind();
        return;
    }
    if (address != initialiser) return;
    if (!IsMenusModule(module)) {
        kvoPrintf("module loader: a module without host code is linked; none of its code runs\n");
        return;
    }
    if (s_pBound != nullptr) {
        kvoPrintf("menus module: its host code is bound to another module already\n");
        return;
    }
    // Set before Bind so that the finaliser is recognised even if starting fails. The host code is
    // initialised only after every symbol has been handled.
    s_pBound = &module;
    if (!Bind(module) || !s_pHostCode->m_Initialise()) {
        // Nothing of an unusable module is offered to the program.
        kvoPrintf("menus module: its host code cannot start\n");
        // With no definitions listed, Find returns null for every name, though the module still
        // occupies the binding until its finaliser runs.
        s_DefinitionCount = 0;
    }
}

}  // namespace MenusModuleImports

namespace {

// Nothing checks Function against the real host definition, so the type given must match its
// signature exactly. A missing definition is logged and comes back as null, which each caller
// tests.
template <class Function>
Function ImportAs(const char* name) {
    const void* host = MenusModuleImports::Find(name);
    if (host == nullptr) kvoPrintf("%s: no menus module defines it\n", name);
    // A function pointer cannot carry const: the address is dropped to void* first.
    return reinterpret_cast<Function>(const_cast<void*>(host));
}

}  // namespace

// The host definition is called as a plain function returning the new menu; the result is null
// when no bound module supplies it.
Menu* MainMenu::Construct(MenuItemControl* control, bool (*available)()) {
    auto construct = ImportAs<Menu* (*)(MenuItemControl*, bool (*)())>("MainMenu::MainMenu");
    return construct ? construct(control, available) : nullptr;
}

// Without a bound module this and the two wrappers below only log a message.
void PlayerSearchMenu::InitialiseNationalityData() {
    if (auto f = ImportAs<void (*)()>("PlayerSearchMenu::InitialiseNationalityData")) f();
}

void PlayerSearchMenu::UninitialiseNationalityData() {
    if (auto f = ImportAs<void (*)()>("PlayerSearchMenu::UninitialiseNationalityData")) f();
}

void MenuKits::ResetMenuPlayerTextures() {
    if (auto f = ImportAs<void (*)()>("MenuKits::ResetMenuPlayerTextures")) f();
}
