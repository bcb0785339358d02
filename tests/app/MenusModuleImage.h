// The menus module's file as the disc carries it, made from the stand-in's
// own lists: a symbol table (its exports, each with a word of "code", and its
// imports, each with a word the linker fills), an identity text, an
// initialiser and a finaliser. Options leave parts out to make broken files.
#pragma once

#include "modules/menus/MenusStandIn.h"

#include "support/Snr1ImageBuilder.h"

#include <cstring>
#include <string>
#include <vector>

struct MenusModuleImageOptions {
    const char* withoutName = nullptr;  // an export or import left out
    const char* identity = MenusStandIn::kIdentity;
};

inline std::vector<std::uint8_t> BuildMenusModuleImage(const MenusModuleImageOptions& options = {}) {
    using B = Snr1ImageBuilder;
    constexpr std::uint32_t kReturn = 0x03E00008;  // jr ra
    B b;
    b.SetInitialiser(b.Word(kReturn));
    b.SetFinaliser(b.Word(kReturn));
    // The identity text, four bytes to a word.
    std::string identity(options.identity);
    identity.resize((identity.size() / 4 + 1) * 4, '\0');
    std::uint32_t first = 0;
    for (std::size_t i = 0; i < identity.size(); i += 4) {
        std::uint32_t word = 0;
        for (int k = 0; k < 4; ++k) word |= std::uint32_t(std::uint8_t(identity[i + k])) << (8 * k);
        const std::uint32_t at = b.Word(word);
        if (i == 0) first = at;
    }
    b.SetIdentity(first);
    const auto keep = [&](const char* name) {
        return options.withoutName == nullptr || std::strcmp(options.withoutName, name) != 0;
    };
    for (int i = 0; i < MenusStandIn::GetDefinitionCount(); ++i) {
        const char* name = MenusStandIn::GetDefinition(i).m_pName;
        if (keep(name)) b.Symbol(name, B::kExport, b.Word(kReturn));
    }
    for (int i = 0; i < MenusStandIn::GetImportCount(); ++i) {
        const char* name = MenusStandIn::GetImportName(i);
        if (!keep(name)) continue;
        const std::uint32_t word = b.Word(0);
        b.Relocation(word, b.Symbol(name, B::kImport), 2);
    }
    b.SetAlignment(16);
    return b.Build();
}

inline std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
