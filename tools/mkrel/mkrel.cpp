// mkrel: writes a relocatable module file that carries only its symbol
// table, from the module's symbol list.
//
//   mkrel LIST OUT
//
// LIST holds one line per entry ('#' starts a comment):
//   identity NAME   the module's identity text (once, first)
//   export NAME     a name the module defines
//   import NAME     a name the module takes from the program
//
// The image: the 52-byte header, the initialiser and the finaliser (one
// return each), the identity text, one return word per export (its
// definition's address), one zero word per import (patched by the linker
// through a 32-bit relocation), the names, the symbol table and the
// relocations. Every word is little-endian.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kHeaderSize = 52;
constexpr std::uint32_t kReturn = 0x03e00008;  // jr ra
constexpr std::uint32_t kWordRelocation = 2;
constexpr std::uint8_t kImport = 1, kExport = 2;

std::uint16_t Key(const std::string& name) {
    std::uint32_t h = 0;
    for (unsigned char c : name) h = h * 31 + c;
    return std::uint16_t(h);
}

void Put(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void Poke(std::vector<std::uint8_t>& out, std::uint32_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: mkrel LIST OUT\n"
        "  writes the relocatable module file OUT, carrying only its symbol table, from\n"
        "  the symbol list LIST (lines \"identity NAME\", \"export NAME\", \"import NAME\")\n";
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "mkrel: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string identity;
    std::vector<std::string> exports, imports;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string kind, name, extra;
        if (!(words >> kind)) continue;
        if (!(words >> name) || (words >> extra) || (kind != "identity" && kind != "export" && kind != "import")) {
            std::fprintf(stderr, "mkrel: %s:%d: expected \"identity|export|import NAME\"\n", argv[1], number);
            return 1;
        }
        if (kind == "identity") identity = name;
        else (kind == "export" ? exports : imports).push_back(name);
    }
    if (identity.empty()) {
        std::fprintf(stderr, "mkrel: %s: no identity line\n", argv[1]);
        return 1;
    }

    std::vector<std::uint8_t> image(kHeaderSize, 0);
    const std::uint32_t initialiser = std::uint32_t(image.size());
    Put(image, kReturn);
    const std::uint32_t finaliser = std::uint32_t(image.size());
    Put(image, kReturn);
    const std::uint32_t identityAt = std::uint32_t(image.size());
    image.insert(image.end(), identity.begin(), identity.end());
    do image.push_back(0);
    while (image.size() % 4 != 0);
    std::vector<std::uint32_t> exportAt, importAt;
    for (std::size_t i = 0; i < exports.size(); ++i) exportAt.push_back(std::uint32_t(image.size())), Put(image, kReturn);
    for (std::size_t i = 0; i < imports.size(); ++i) importAt.push_back(std::uint32_t(image.size())), Put(image, 0);

    struct Entry {
        std::string name;
        std::uint32_t value;
        std::uint8_t type;
    };
    std::vector<Entry> symbols;
    for (std::size_t i = 0; i < exports.size(); ++i) symbols.push_back({exports[i], exportAt[i], kExport});
    for (const std::string& name : imports) symbols.push_back({name, 0, kImport});
    std::vector<std::uint32_t> nameAt;
    for (const Entry& s : symbols) {
        nameAt.push_back(std::uint32_t(image.size()));
        image.insert(image.end(), s.name.begin(), s.name.end());
        image.push_back(0);
    }
    while (image.size() % 4 != 0) image.push_back(0);
    const std::uint32_t symbolTable = std::uint32_t(image.size());
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        Put(image, nameAt[i]);
        Put(image, symbols[i].value);
        const std::uint16_t key = Key(symbols[i].name);
        image.push_back(std::uint8_t(key));
        image.push_back(std::uint8_t(key >> 8));
        image.push_back(symbols[i].type);
        image.push_back(0);
    }
    const std::uint32_t relocationTable = std::uint32_t(image.size());
    for (std::size_t i = 0; i < imports.size(); ++i) {
        Put(image, importAt[i]);
        Put(image, std::uint32_t(exports.size() + i) * 256 + kWordRelocation);
        Put(image, 0);
    }
    const std::uint32_t end = std::uint32_t(image.size());
    Poke(image, 0, 'S' | 'N' << 8 | 'R' << 16 | '1' << 24);
    Poke(image, 4, imports.empty() ? 0 : relocationTable);
    Poke(image, 8, std::uint32_t(imports.size()));
    Poke(image, 12, symbols.empty() ? 0 : symbolTable);
    Poke(image, 16, std::uint32_t(symbols.size()));
    Poke(image, 20, identityAt);
    Poke(image, 24, initialiser);
    Poke(image, 28, finaliser);
    Poke(image, 40, 16);
    Poke(image, 44, end);

    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    if (!out) {
        std::fprintf(stderr, "mkrel: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
