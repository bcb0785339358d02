// The menus module: its file on the demo disc describes the stand-in's
// code, and once linked the program and the module reach each other only
// through the symbol tables.
#include "MenusModuleImage.h"

#include "app/ProgramExports.h"
#include "app/ProgramManager.h"
#include "app/StaticInitialisers.h"
#include "foundation/Controller.h"
#include "foundation/DllManager.h"
#include "foundation/ExportTable.h"
#include "menuframework/Menu.h"
#include "menuframework/MenusModuleImports.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"
#include "modules/menus/MenusStandIn.h"

#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

TEST(MenusModule, TheDiscFileDescribesTheStandIn) {
    const std::vector<std::uint8_t> expected = BuildMenusModuleImage();
    const std::vector<std::uint8_t> disc = testsupport::ReadFile(testsupport::SourcePath("data/demo/pack_ee/dll/ogmenus.rel"));
    if (disc != expected) {
        testsupport::WriteFile("ogmenus.rel.expected", expected);
        ADD_FAILURE() << "data/demo/pack_ee/dll/ogmenus.rel does not describe the stand-in; the file it should be "
                         "is ogmenus.rel.expected in the build folder";
    }
}

class MenusModuleLink : public ::testing::Test {
protected:
    void SetUp() override {
        RunStaticInitialisers();
        ASSERT_TRUE(BuildProgramExports());
        ASSERT_TRUE(DllManager::Initialise());
        kvoSetDebugSink(&Capture, &m_Debug);
        m_SavedHook = GetHostConfig().debugMatchFrames;
        m_SavedRequest = gProgramManager.m_Request;
    }
    void TearDown() override {
        DllManager::UnloadMenusModule();
        kvoSetDebugSink(nullptr, nullptr);
        GetHostConfig().debugMatchFrames = m_SavedHook;
        gProgramManager.m_Request = m_SavedRequest;
    }
    static void Capture(const char* text, std::size_t length, void* user) {
        static_cast<std::string*>(user)->append(text, length);
    }

    std::string m_Debug;
    long m_SavedHook = -1;
    int m_SavedRequest = 0;
};

TEST_F(MenusModuleLink, TheProgramAndTheModuleReachEachOtherThroughTheTables) {
    EXPECT_EQ(MainMenu::Construct(nullptr, nullptr), nullptr);  // nothing linked: no main menu
    testsupport::TestPack pack({{"dll/ogmenus.rel", AsText(BuildMenusModuleImage())}});
    ASSERT_TRUE(pack.Mounted());
    ASSERT_TRUE(DllManager::LoadMenusModule());
    EXPECT_TRUE(MenusStandIn::IsInitialised());
    for (int i = 0; i < MenusStandIn::GetDefinitionCount(); ++i) {
        const MenusStandIn::Symbol& symbol = MenusStandIn::GetDefinition(i);
        EXPECT_EQ(MenusModuleImports::Find(symbol.m_pName), symbol.m_pAddress) << symbol.m_pName;
    }

    // The main menu asks the state machine for a match through the
    // program's exported gProgramManager, after the debug hook's frames.
    GetHostConfig().debugMatchFrames = 3;
    gProgramManager.m_Request = PROGRAM_NONE;
    std::unique_ptr<Menu> menu(MainMenu::Construct(nullptr, nullptr));
    ASSERT_NE(menu, nullptr);
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_EQ(gProgramManager.m_Request, PROGRAM_NONE) << frame;
        menu->ProcessMenu(gController);
        EXPECT_EQ(menu->ReadKeys(gController), 0u);
    }
    EXPECT_EQ(gProgramManager.m_Request, PROGRAM_MATCH);
    EXPECT_NE(m_Debug.find("MainMenu: debug hook: a match after 3 frames"), std::string::npos) << m_Debug;
    menu.reset();

    DllManager::UnloadMenusModule();
    EXPECT_FALSE(MenusStandIn::IsInitialised());
    EXPECT_EQ(MenusModuleImports::Find("MainMenu::MainMenu"), nullptr);
    EXPECT_EQ(MainMenu::Construct(nullptr, nullptr), nullptr);
}

TEST_F(MenusModuleLink, AModuleMissingAnImportOffersNothing) {
    MenusModuleImageOptions options;
    options.withoutName = "gProgramManager";
    testsupport::TestPack pack({{"dll/ogmenus.rel", AsText(BuildMenusModuleImage(options))}});
    ASSERT_TRUE(pack.Mounted());
    ASSERT_TRUE(DllManager::LoadMenusModule());  // it links: only its host code cannot start
    EXPECT_FALSE(MenusStandIn::IsInitialised());
    EXPECT_EQ(MenusModuleImports::Find("MainMenu::MainMenu"), nullptr);
    EXPECT_NE(m_Debug.find("\"gProgramManager\""), std::string::npos) << m_Debug;
    EXPECT_NE(m_Debug.find("its host code cannot start"), std::string::npos) << m_Debug;
}

TEST_F(MenusModuleLink, AModuleOfAnotherIdentityRunsNoHostCode) {
    MenusModuleImageOptions options;
    options.identity = "othermenus";
    testsupport::TestPack pack({{"dll/ogmenus.rel", AsText(BuildMenusModuleImage(options))}});
    ASSERT_TRUE(pack.Mounted());
    ASSERT_TRUE(DllManager::LoadMenusModule());
    EXPECT_FALSE(MenusStandIn::IsInitialised());
    EXPECT_NE(ExportTable::GetImportValue("MainMenu::MainMenu"), 0u);  // linked ...
    EXPECT_EQ(MenusModuleImports::Find("MainMenu::MainMenu"), nullptr);  // ... but no code behind it
}

}  // namespace
