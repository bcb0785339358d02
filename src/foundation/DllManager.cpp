/*
 * Takes the menus module from a file to a linked image and back. LoadMenusModule builds the path,
 * LoadModule reads the file into a heap block, and LinkModuleImage takes that block over and links
 * it. Initialise comes before any of this, because it resets the loader over the program's table.
 * A non-null ms_MenusModule.m_pImage is what marks the module as loaded.
 */
#include "foundation/DllManager.h"

#include "foundation/ExportTable.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"

#include <cstdio>

char DllManager::ms_ModuleSuffix[32] = "";
SnrModule DllManager::ms_MenusModule;

bool DllManager::Initialise() {
    // Comes before the reset so that the old module is unlinked from the chain it was linked into.
    UnloadMenusModule();
    const int result = ResetModuleLoader(ExportTable::GetProgramModule(), nullptr);
    if (result == kSnrOk) return true;
    kvoPrintf("DllManager: the program's symbol table is refused: %s (code %d)\n", DescribeLinkResult(result),
              result);
    return false;
}

bool DllManager::LoadMenusModule() {
    if (ms_MenusModule.m_pImage != nullptr) return true;
    char path[64];
    // The longest path is 11 + 31 + 4 = 46 characters, so the buffer cannot cut it short.
    std::snprintf(path, sizeof(path), "dll/ogmenus%s.rel", ms_ModuleSuffix);
    if (LoadModule(path, ms_MenusModule) != nullptr) return true;
    ms_MenusModule = SnrModule{};
    kvoPrintf("DllManager: no menus module, the front end cannot start\n");
    return false;
}

void DllManager::UnloadMenusModule() {
    if (ms_MenusModule.m_pImage == nullptr) return;
    // Unlinking comes before the free, as the linker works on the image inside the block.
    UnlinkModule(ms_MenusModule);  // "not registered" changes nothing here
    Free(ms_MenusModule.m_pImage);
    ms_MenusModule = SnrModule{};
}

std::uint8_t* DllManager::LoadModule(const char* path, SnrModule& module) {
    std::uint32_t size = 0;
    void* block = LoadFile_func(nullptr, path, &size);
    if (block == nullptr || size == 0) {
        // A file of size 0 may still have returned a block, which has to go back to the heap.
        Free(block);
        module = SnrModule{};
        kvoPrintf("DllManager: module \"%s\" is missing or empty\n", path);
        return nullptr;
    }
    kvoFlushCache(0);
    return LinkModuleImage(path, static_cast<std::uint8_t*>(block), size, module);
}

std::uint8_t* DllManager::LinkModuleImage(const char* path, std::uint8_t* block, std::uint32_t size,
                                          SnrModule& module) {
    // Filled in before linking, as the linker finds the image, its size and its address through
    // this record.
    module = SnrModule{};
    module.m_pImage = block;
    module.m_Size = size;
    // The block's own address, cut to 32 bits, keeps its alignment for the
    // header's test.
    module.m_Address = std::uint32_t(reinterpret_cast<std::uintptr_t>(block));
    const int result = LoadAndLinkModule(module, nullptr);
    if (result == kSnrOk) return block;
    // The order matters: the undo needs both the record and the image, so the block is freed after
    // it and the record cleared last.
    UndoFailedLink(module);
    Free(block);
    module = SnrModule{};
    kvoPrintf("DllManager: module \"%s\" does not link: %s (code %d)\n", path, DescribeLinkResult(result),
              result);
    return nullptr;
}

void DllManager::ClearModuleSuffix() { ms_ModuleSuffix[0] = '\0'; }

bool DllManager::IsMenusModuleLoaded() { return ms_MenusModule.m_pImage != nullptr; }

const char* DllManager::DescribeLinkResult(int result) {
    switch (result) {
    case kSnrOk: return "linked";
    case kSnrBadMagic: return "not an SNR1 module";
    case kSnrBadVersion: return "unsupported module format version";
    case kSnrMisaligned: return "image not aligned as its header requires";
    case kSnrNotInChain: return "module not linked";
    case kSnrRegistryFull: return "module registry full";
    case kSnrBadSymbolType: return "unknown symbol type";
    case kSnrExportFailed: return "an export could not be put in force";
    case kSnrAbsoluteExportFailed: return "an absolute export could not be put in force";
    case kSnrRelocationFailed: return "a relocation was refused";
    case kSnrNotRegistered: return "module not registered";
    case kSnrMalformed: return "a table or relocation lies outside the image";
    // Gives a code without a case a printable string, so callers can pass the result straight to
    // %s.
    default: return "unknown error";
    }
}
