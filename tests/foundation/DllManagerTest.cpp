// The program's exported symbol table and the menus-module loader: names
// reach host functions and statics, imports follow the linked module, and a
// missing or broken module is refused cleanly.
#include "foundation/ExportTable.h"
#include "foundation/RelocatableModule.h"

#include "support/Snr1ImageBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using B = Snr1ImageBuilder;

int s_DemoStatic = 0;
void DemoFunction() {}

const ExportEntry kExports[] = {
    {"gDemoStatic", &s_DemoStatic},
    {"DemoFunction", reinterpret_cast<const void*>(&DemoFunction)},
};
const char* const kImports[] = {"MainMenu", "TwinConfirmed"};

std::uint32_t Find(const char* name) { return FindModuleSymbol(name, SnrSymbolKey(name)); }

// A module that takes "gDemoStatic" into a word and exports "MainMenu".
std::vector<std::uint8_t> MenusModule(std::uint32_t* staticWord, std::uint32_t* mainMenu) {
    B b;
    *mainMenu = b.Word(0x03E00008);
    *staticWord = b.Word(0);
    b.Relocation(*staticWord, b.Symbol("gDemoStatic", B::kImport), 2);
    b.Symbol("MainMenu", B::kExport, *mainMenu);
    b.SetAlignment(64);
    return b.Build();
}

TEST(ExportTable, NamesReachHostAddressesAndImportsFollowTheLinkedModule) {
    ASSERT_TRUE(ExportTable::Build(kExports, 2, kImports, 2));
    ASSERT_EQ(ResetModuleLoader(ExportTable::GetProgramModule(), nullptr), kSnrOk);
    EXPECT_EQ(ExportTable::GetHostAddress(Find("gDemoStatic")), &s_DemoStatic);
    EXPECT_EQ(ExportTable::GetHostAddress(Find("DemoFunction")), reinterpret_cast<const void*>(&DemoFunction));
    EXPECT_EQ(ExportTable::GetHostAddress(Find("gDemoStatic") + 4), nullptr);
    EXPECT_EQ(ExportTable::GetHostAddress(0), nullptr);
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), 0u);

    std::uint32_t staticWord, mainMenu;
    std::vector<std::uint8_t> bytes = MenusModule(&staticWord, &mainMenu);
    SnrModule module;
    module.m_pImage = bytes.data();
    module.m_Size = std::uint32_t(bytes.size());
    module.m_Address = 0x00400000;
    ASSERT_EQ(LoadAndLinkModule(module, nullptr), kSnrOk);
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), 0x00400000 + mainMenu);
    EXPECT_EQ(ExportTable::GetImportValue("TwinConfirmed"), 0u);
    EXPECT_EQ(ExportTable::GetImportValue("gDemoStatic"), 0u);  // an export, not an import
    EXPECT_EQ(ExportTable::GetHostAddress(B::Peek(bytes, staticWord)), &s_DemoStatic);

    EXPECT_EQ(UnlinkModule(module), kSnrOk);
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), 0u);
}

TEST(ExportTable, ListsThatDoNotFitLeaveAnEmptyTable) {
    const std::string longName(ExportTable::kImageCapacity, 'x');
    const ExportEntry tooLong[] = {{longName.c_str(), &s_DemoStatic}};
    EXPECT_FALSE(ExportTable::Build(tooLong, 1, kImports, 2));
    ASSERT_EQ(ResetModuleLoader(ExportTable::GetProgramModule(), nullptr), kSnrOk);
    EXPECT_EQ(Find(longName.c_str()), 0u);
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), 0u);
}

}  // namespace
