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

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(MenusModule, TheSymbolListDescribesTheStandIn) {
    // mkrel writes the disc's file from the list: its entries are the
    // stand-in's definitions and imports, in their order.
    std::ifstream list(testsupport::SourcePath("modules/menus/symbols.txt"));
    // Without this stop a missing file would leave the lists empty and show up as a wrong identity
    // and wrong counts.
    ASSERT_TRUE(list.good());
    std::vector<std::string> exports, imports;
    std::string kind, name, identity;
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto space = line.find(' ');
        kind = line.substr(0, space);
        name = line.substr(space + 1);
        // Kinds other than identity and export land among the imports, so a misspelt kind upsets
        // the counts checked below.
        if (kind == "identity") identity = name;
        else (kind == "export" ? exports : imports).push_back(name);
    }
    EXPECT_EQ(identity, MenusStandIn::kIdentity);
    ASSERT_EQ(int(exports.size()), MenusStandIn::GetDefinitionCount());
    for (int i = 0; i < MenusStandIn::GetDefinitionCount(); ++i)
        EXPECT_EQ(exports[std::size_t(i)], MenusStandIn::GetDefinition(i).m_pName);
    ASSERT_EQ(int(imports.size()), MenusStandIn::GetImportCount());
    for (int i = 0; i < MenusStandIn::GetImportCount(); ++i)
        EXPECT_EQ(imports[std::size_t(i)], MenusStandIn::GetImportName(i));
}

// Prepares the program's side of the link for each test and puts back the global state the tests
// change. The debug output is gathered in m_Debug, since several outcomes, such as an import that
// is not there, are told apart by their message while LoadMenusModule still returns true.
class MenusModuleLink : public ::testing::Test {
protected:
    void SetUp() override {
        RunStaticInitialisers();
        ASSERT_TRUE(BuildProgramExports());
        ASSERT_TRUE(DllManager::Initialise());
        // The sink is given the address of m_Debug, so TearDown has to take it out again before
        // the fixture is destroyed. What the calls above print is not captured.
        kvoSetDebugSink(&Capture, &m_Debug);
        m_SavedHook = GetHostConfig().debugMatchFrames;
        m_SavedRequest = gProgramManager.m_Request;
    }
    void TearDown() override {
        // Some tests end with the module still loaded, so it is unloaded here, while the sink is
        // still in place. After a test that has already unloaded it this is a second call.
        DllManager::UnloadMenusModule();
        kvoSetDebugSink(nullptr, nullptr);
        GetHostConfig().debugMatchFrames = m_SavedHook;
        gProgramManager.m_Request = m_SavedRequest;
    }
    // Static, so that it can serve as a plain callback; the string to append to arrives through
    // user. The length is passed on because the text is taken as a counted run of characters.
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
    // Start from no request, so that the match seen after the loop can have come from the menu
    // alone.
    gProgramManager.m_Request = PROGRAM_NONE;
    std::unique_ptr<Menu> menu(MainMenu::Construct(nullptr, nullptr));
    ASSERT_NE(menu, nullptr);
    // The request is checked before each call: it is still PROGRAM_NONE ahead of the third
    // ProcessMenu, and that third call turns it into PROGRAM_MATCH.
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_EQ(gProgramManager.m_Request, PROGRAM_NONE) << frame;
        menu->ProcessMenu(gController);
        EXPECT_EQ(menu->GetKeys(gController), 0u);  // no key reader: no keys
    }
    EXPECT_EQ(gProgramManager.m_Request, PROGRAM_MATCH);
    EXPECT_NE(m_Debug.find("MainMenu: debug hook: a match after 3 frames"), std::string::npos) << m_Debug;
    // The menu is destroyed while its module is still linked, because its code belongs to the
    // module unloaded next.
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

// Host code of the test's own, to see that the binding drives the host code
// the program hands in, and only that.
namespace TestHostCode {

// Marks left by the functions below for the test to read: how often each ran, and the import names
// in the order they arrived.
int s_Initialised = 0, s_Finalised = 0, s_MainMenus = 0;
std::vector<std::string> s_Imports;

// Returns no menu, which is also what MainMenu::Construct gives when nothing is linked, so the
// count is what proves that the call came through here.
Menu* MakeMainMenu(MenuItemControl*, bool (*)()) {
    ++s_MainMenus;
    return nullptr;
}
// Records the name before judging the address, so an import that arrives without one is still
// listed.
bool BindImport(const char* name, const void* address) {
    s_Imports.push_back(name);
    return address != nullptr;
}
// Defines a single export on purpose. The image exports more names, and the test uses one of those
// to see how an export without code is reported.
const void* FindDefinition(const char* name) {
    return std::strcmp(name, "MainMenu::MainMenu") == 0 ? reinterpret_cast<const void*>(&MakeMainMenu) : nullptr;
}
// Counts first and then compares, so the first call already reports success: 1 > 0.
bool Initialise() { return ++s_Initialised > 0; }
void Finalise() { ++s_Finalised; }

const MenusModuleImports::HostCode kCode = {MenusStandIn::kIdentity, &BindImport, &FindDefinition, &Initialise,
                                            &Finalise};

// Hands in host code for a scope; the program's comes back after it.
class Installed {
public:
    // InstallHostBinding hands back the binding it replaces, which is kept for the destructor. A
    // null code is allowed and means no host code at all.
    explicit Installed(const MenusModuleImports::HostCode* code)
        : m_pProgram(MenusModuleImports::InstallHostBinding(code)) {}
    ~Installed() { MenusModuleImports::InstallHostBinding(m_pProgram); }
    // A copy would put the program's binding back a second time, at the end of its own scope.
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    const MenusModuleImports::HostCode* m_pProgram;
};

}  // namespace TestHostCode

// Loads the same image three times: with the test's host code, with none, and with the program's
// own after both scopes have ended. The file never changes, so the differences come from the
// installed binding.
TEST_F(MenusModuleLink, TheBindingRunsTheHostCodeTheProgramHandsIn) {
    testsupport::TestPack pack({{"dll/ogmenus.rel", AsText(BuildMenusModuleImage())}});
    ASSERT_TRUE(pack.Mounted());
    {
        TestHostCode::Installed installed(&TestHostCode::kCode);
        TestHostCode::s_Imports.clear();
        ASSERT_TRUE(DllManager::LoadMenusModule());
        EXPECT_FALSE(MenusStandIn::IsInitialised());  // the stand-in's own code is not run
        EXPECT_EQ(TestHostCode::s_Initialised, 1);
        std::vector<std::string> expected;
        for (int i = 0; i < MenusStandIn::GetImportCount(); ++i) expected.push_back(MenusStandIn::GetImportName(i));
        EXPECT_EQ(TestHostCode::s_Imports, expected);
        EXPECT_EQ(MenusModuleImports::Find("MainMenu::MainMenu"),
                  reinterpret_cast<const void*>(&TestHostCode::MakeMainMenu));
        // An export without a definition does not stop the load; its name is simply not found, and
        // the debug output says so.
        EXPECT_EQ(MenusModuleImports::Find("MenuKits::ResetMenuPlayerTextures"), nullptr);
        EXPECT_NE(m_Debug.find("exports \"MenuKits::ResetMenuPlayerTextures\", which its host code does not define"),
                  std::string::npos)
            << m_Debug;
        EXPECT_EQ(MainMenu::Construct(nullptr, nullptr), nullptr);
        EXPECT_EQ(TestHostCode::s_MainMenus, 1);
        // Unloaded inside the scope, while the test's code is still installed, so that its
        // Finalise is the one counted.
        DllManager::UnloadMenusModule();
        EXPECT_EQ(TestHostCode::s_Finalised, 1);
        EXPECT_EQ(MenusModuleImports::Find("MainMenu::MainMenu"), nullptr);
    }
    {
        // Without host code a linked module runs nothing.
        TestHostCode::Installed none(nullptr);
        ASSERT_TRUE(DllManager::LoadMenusModule());
        // The link itself does not depend on host code: the symbol has its value from the file,
        // though Find has nothing to offer for it.
        EXPECT_NE(ExportTable::GetImportValue("MainMenu::MainMenu"), 0u);
        EXPECT_EQ(MenusModuleImports::Find("MainMenu::MainMenu"), nullptr);
        EXPECT_FALSE(MenusStandIn::IsInitialised());
        EXPECT_NE(m_Debug.find("a module without host code is linked"), std::string::npos) << m_Debug;
        DllManager::UnloadMenusModule();
    }
    // The program's own host code is back.
    ASSERT_TRUE(DllManager::LoadMenusModule());
    // Shows that the destructors restored the program's binding, the inner null one included. This
    // last load is left for TearDown to unload.
    EXPECT_TRUE(MenusStandIn::IsInitialised());
    EXPECT_NE(MenusModuleImports::Find("MainMenu::MainMenu"), nullptr);
}

}  // namespace
