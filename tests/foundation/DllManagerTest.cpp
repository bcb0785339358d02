// The program's exported symbol table and the menus-module loader: names
// reach host functions and statics, imports follow the linked module, and a
// missing or broken module is refused cleanly.
#include "foundation/DllManager.h"
#include "foundation/ExportTable.h"
#include "foundation/MemPool.h"
#include "foundation/RelocatableModule.h"
#include "platform/kernel/Kernel.h"

#include "support/Snr1ImageBuilder.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using B = Snr1ImageBuilder;

// Only the addresses of this variable and the function below matter to the tests; neither is read
// or called.
int s_DemoStatic = 0;
void DemoFunction() {}

const ExportEntry kExports[] = {
    {"gDemoStatic", &s_DemoStatic},
    {"DemoFunction", reinterpret_cast<const void*>(&DemoFunction)},
};
// The test module exports MainMenu but not TwinConfirmed, so the second name shows what an import
// without a provider looks like: its value stays 0.
const char* const kImports[] = {"MainMenu", "TwinConfirmed"};

// The lookup needs the name together with the key computed from it. A result of 0 means that no
// symbol of that name is in force.
std::uint32_t Find(const char* name) { return FindModuleSymbol(name, SnrSymbolKey(name)); }

// A module that takes "gDemoStatic" into a word and exports "MainMenu".
std::vector<std::uint8_t> MenusModule(std::uint32_t* staticWord, std::uint32_t* mainMenu) {
    B b;
    *mainMenu = b.Word(0x03E00008);
    *staticWord = b.Word(0);
    // The word starts as 0, and linking must patch it with the value of gDemoStatic. The tests
    // read it back through the returned offset to see that the relocation was applied.
    b.Relocation(*staticWord, b.Symbol("gDemoStatic", B::kImport), 2);
    b.Symbol("MainMenu", B::kExport, *mainMenu);
    // Matches the 64-byte alignment that InHeap gives its blocks; the fixed address 0x00400000
    // used below is a multiple of 64 too.
    b.SetAlignment(64);
    return b.Build();
}

TEST(ExportTable, NamesReachHostAddressesAndImportsFollowTheLinkedModule) {
    ASSERT_TRUE(ExportTable::Build(kExports, 2, kImports, 2));
    // The loader is reset onto the program's own module, so the table has to be built first. From
    // then on the exported names can be found.
    ASSERT_EQ(ResetModuleLoader(ExportTable::GetProgramModule(), nullptr), kSnrOk);
    EXPECT_EQ(ExportTable::GetHostAddress(Find("gDemoStatic")), &s_DemoStatic);
    EXPECT_EQ(ExportTable::GetHostAddress(Find("DemoFunction")), reinterpret_cast<const void*>(&DemoFunction));
    // The mapping back to host addresses is exact: a value 4 past a symbol belongs to nothing and
    // gives null rather than the nearest symbol.
    EXPECT_EQ(ExportTable::GetHostAddress(Find("gDemoStatic") + 4), nullptr);
    EXPECT_EQ(ExportTable::GetHostAddress(0), nullptr);
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), 0u);

    std::uint32_t staticWord, mainMenu;
    std::vector<std::uint8_t> bytes = MenusModule(&staticWord, &mainMenu);
    SnrModule module;
    module.m_pImage = bytes.data();
    module.m_Size = std::uint32_t(bytes.size());
    // An arbitrary link address, unrelated to where the bytes lie in host memory. Symbol values
    // are this address plus the offset in the image, as the MainMenu check shows.
    module.m_Address = 0x00400000;
    ASSERT_EQ(LoadAndLinkModule(module, nullptr), kSnrOk);
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), 0x00400000 + mainMenu);
    EXPECT_EQ(ExportTable::GetImportValue("TwinConfirmed"), 0u);
    EXPECT_EQ(ExportTable::GetImportValue("gDemoStatic"), 0u);  // an export, not an import
    // Linking patched the image in place, so the word is read from `bytes` itself. It holds a
    // 32-bit symbol value, which GetHostAddress turns back into the real pointer.
    EXPECT_EQ(ExportTable::GetHostAddress(B::Peek(bytes, staticWord)), &s_DemoStatic);

    EXPECT_EQ(UnlinkModule(module), kSnrOk);
    // Unlinking must take the import back to 0, or the program would keep a value that points into
    // a module no longer linked.
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), 0u);
}

TEST(ExportTable, ListsThatDoNotFitLeaveAnEmptyTable) {
    // The name alone is as long as the whole image capacity, so there is no room left for its
    // terminator or for anything else in the table.
    const std::string longName(ExportTable::kImageCapacity, 'x');
    const ExportEntry tooLong[] = {{longName.c_str(), &s_DemoStatic}};
    EXPECT_FALSE(ExportTable::Build(tooLong, 1, kImports, 2));
    // Even after a failed Build the program module must be a valid one that the loader accepts,
    // only without symbols.
    ASSERT_EQ(ResetModuleLoader(ExportTable::GetProgramModule(), nullptr), kSnrOk);
    EXPECT_EQ(Find(longName.c_str()), 0u);
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), 0u);
}


// Captures the debug channel.
struct DebugCapture {
    std::string text;
    KvoDebugSink previous;
    // Registers `this` as the sink's user pointer, so the capture must stay at one address while
    // it is installed.
    DebugCapture() { previous = kvoSetDebugSink(&DebugCapture::Sink, this); }
    ~DebugCapture() { kvoSetDebugSink(previous, nullptr); }
    // The text comes with its length, so the append does not depend on a terminating zero.
    static void Sink(const char* t, std::size_t n, void* user) { static_cast<DebugCapture*>(user)->text.append(t, n); }
};

// The program's table with the demo exports and imports, the loader reset.
class DllManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table comes before Initialise, because the loader starts from the program's exports.
        // Each test gets a fresh table and so sees none of the previous one's links.
        ASSERT_TRUE(ExportTable::Build(kExports, 2, kImports, 2));
        ASSERT_TRUE(DllManager::Initialise());
    }
    // Runs even when a test stops at a failed assertion, so a loaded module cannot leak into the
    // next test. Unloading when nothing is loaded is allowed.
    void TearDown() override { DllManager::UnloadMenusModule(); }

    // The image copied into a heap block, as a file load leaves it.
    static std::uint8_t* InHeap(const std::vector<std::uint8_t>& bytes) {
        // The caller receives the block and must release it with Free, unless LinkModuleImage
        // refuses the image: then that call has already freed it.
        auto* block = static_cast<std::uint8_t*>(MemAlign(64, bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }
    static std::uint32_t HeapBlocks() { return CMemPoolGlobal::globalHeap.GetStatistics().allocatedBlocks; }
};

TEST_F(DllManagerTest, LinksAnImageInItsBlockAgainstTheProgram) {
    std::uint32_t staticWord, mainMenu;
    const std::vector<std::uint8_t> bytes = MenusModule(&staticWord, &mainMenu);
    std::uint8_t* block = InHeap(bytes);
    SnrModule module;
    // On success the return value is the block itself, linked where it lies. It still belongs to
    // the caller, who unlinks it and frees it below.
    ASSERT_EQ(DllManager::LinkModuleImage("dll/test.rel", block, std::uint32_t(bytes.size()), module), block);
    EXPECT_EQ(module.m_Address, std::uint32_t(reinterpret_cast<std::uintptr_t>(block)));
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), module.m_Address + mainMenu);
    EXPECT_EQ(ExportTable::GetHostAddress(Snr::ReadWord(block + staticWord)), &s_DemoStatic);
    // Unlink before Free, so that no import still refers into the block when its memory goes back
    // to the heap.
    EXPECT_EQ(UnlinkModule(module), kSnrOk);
    Free(block);
}

TEST_F(DllManagerTest, ABrokenModuleIsUndoneFreedAndReported) {
    std::uint32_t staticWord, mainMenu;
    std::vector<std::uint8_t> badMagic = MenusModule(&staticWord, &mainMenu);
    badMagic[0] = 'X';
    // Puts "MainMenu" in force, then fails on a symbol type.
    B partial;
    partial.Symbol("MainMenu", B::kExport, partial.Word(0x03E00008));
    partial.Symbol("Odd", 9);
    partial.SetAlignment(64);
    std::vector<std::uint8_t> truncated = MenusModule(&staticWord, &mainMenu);
    // Dropping the last 8 bytes makes part of the module reach past the size that is passed in,
    // which the bounds check must catch.
    truncated.resize(truncated.size() - 8);

    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {badMagic, "not an SNR1 module (code 1)"},
        {partial.Build(), "unknown symbol type (code 7)"},
        {truncated, "lies outside the image (code 12)"},
    };
    for (const Case& c : cases) {
        // Counted before InHeap allocates. An equal count afterwards therefore proves that the
        // failing call released the block it was given.
        const std::uint32_t blocks = HeapBlocks();
        DebugCapture capture;
        SnrModule module;
        EXPECT_EQ(DllManager::LinkModuleImage("dll/bad.rel", InHeap(c.bytes), std::uint32_t(c.bytes.size()), module),
                  nullptr);
        // Matters most for `partial`, whose MainMenu was already in force when the bad symbol type
        // was met: the failure has to undo that step as well.
        EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), 0u) << c.reason;  // nothing refers into the freed block
        EXPECT_EQ(Find("MainMenu"), 0u) << c.reason;
        EXPECT_EQ(HeapBlocks(), blocks) << c.reason;
        EXPECT_NE(capture.text.find("\"dll/bad.rel\""), std::string::npos) << capture.text;
        EXPECT_NE(capture.text.find(c.reason), std::string::npos) << capture.text;
    }
}

// Built from the iterator range, so zero bytes inside the image are kept instead of ending the
// string.
std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(DllManagerTest, LoadsTheMenusModuleFromTheDiscAndUnloadsIt) {
    std::uint32_t staticWord, mainMenu;
    testsupport::TestPack pack({{"dll/ogmenus.rel", AsText(MenusModule(&staticWord, &mainMenu))}});
    ASSERT_TRUE(pack.Mounted());
    ASSERT_TRUE(DllManager::LoadMenusModule());
    EXPECT_TRUE(DllManager::IsMenusModuleLoaded());
    // The loader chooses the address, so the test asks only for a value other than 0. It is kept
    // to show that the second load does not move or relink the module.
    const std::uint32_t value = ExportTable::GetImportValue("MainMenu");
    EXPECT_NE(value, 0u);
    EXPECT_TRUE(DllManager::LoadMenusModule());  // already loaded: kept as it is
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), value);

    DllManager::UnloadMenusModule();
    EXPECT_FALSE(DllManager::IsMenusModuleLoaded());
    EXPECT_EQ(ExportTable::GetImportValue("MainMenu"), 0u);
    EXPECT_EQ(Find("MainMenu"), 0u);
}

TEST_F(DllManagerTest, AMissingOrBrokenMenusModuleIsReportedAndNothingIsLoaded) {
    std::uint32_t staticWord, mainMenu;
    std::vector<std::uint8_t> broken = MenusModule(&staticWord, &mainMenu);
    // Changes the digit at the end of the "SNR1" mark. That is reported as an unsupported version
    // (code 2), while a wrong first letter gives "not an SNR1 module" (code 1).
    broken[3] = '2';
    // The first pack holds a different file, so that mounting works and only the lookup of the
    // menus module fails.
    const std::pair<std::map<std::string, std::string>, const char*> cases[] = {
        {{{"dll/other.rel", "SNR1"}}, "\"dll/ogmenus.rel\" is missing"},
        {{{"dll/ogmenus.rel", AsText(broken)}}, "unsupported module format version (code 2)"},
    };
    for (const auto& [files, message] : cases) {
        testsupport::TestPack pack(files);
        ASSERT_TRUE(pack.Mounted());
        DebugCapture capture;
        EXPECT_FALSE(DllManager::LoadMenusModule());
        EXPECT_FALSE(DllManager::IsMenusModuleLoaded());
        EXPECT_NE(capture.text.find(message), std::string::npos) << capture.text;
        EXPECT_NE(capture.text.find("the front end cannot start"), std::string::npos) << capture.text;
        DllManager::UnloadMenusModule();  // nothing to unload
    }
}

}  // namespace
