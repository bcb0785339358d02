// The "SNR1" linker: relocation arithmetic, name keys, export precedence,
// weak definitions, unlinking with re-resolution, the registry and the
// refusal of bad images.
#include "foundation/RelocatableModule.h"

#include "support/Snr1ImageBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using B = Snr1ImageBuilder;

// Link addresses are used for arithmetic alone. The image itself lives in ordinary test memory,
// which m_pImage points at.
constexpr std::uint32_t kProgramAddress = 0x00200000;
constexpr std::uint32_t kJumpToZero = 0x0C000000;  // jal 0
constexpr std::uint32_t kLoadUpper = 0x3C020000;   // lui v0, 0
constexpr std::uint32_t kAddImmediate = 0x24420000;  // addiu v0, v0, 0
constexpr std::uint32_t kReturn = 0x03E00008;      // jr ra
// A MIPS break instruction; relocation types 4 to 6 refuse a site that holds one.
constexpr std::uint32_t kBreak = 0x0000000D;

// An image in test memory with the address it is linked at. Not movable:
// the linker's chain points at the descriptor.
struct Image {
    std::vector<std::uint8_t> bytes;
    SnrModule module;
    Image(std::vector<std::uint8_t> image, std::uint32_t address) : bytes(std::move(image)) {
        // The module borrows the vector's storage, so bytes must not be resized once the module is
        // set up.
        module.m_pImage = bytes.data();
        module.m_Size = std::uint32_t(bytes.size());
        module.m_Address = address;
    }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    std::uint32_t Word(std::uint32_t offset) const { return B::Peek(bytes, offset); }
};

std::vector<std::uint32_t> g_entries;  // addresses of the initialisers and finalisers called

// Called by the linker with an initialiser's or finaliser's address. The images hold target
// instructions, so the tests record the address and run nothing.
void RecordEntry(SnrModule&, std::uint32_t address) { g_entries.push_back(address); }

// Passes the key that belongs to the name, since a lookup with any other key fails. The result is
// 0 when no active definition has the name.
std::uint32_t Find(const char* name) { return FindModuleSymbol(name, SnrSymbolKey(name)); }

// The program's own table: it exports "Malloc" and imports "MainMenu"
// (a call and a high/low address pair) and "TwinConfirmed" (a data word).
class SnrLinkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        B b;
        m_MallocAt = b.Word(kReturn);
        m_CallSite = b.Word(kJumpToZero);
        m_HighSite = b.Word(kLoadUpper);
        m_LowSite = b.Word(kAddImmediate);
        m_DataSite = b.Word(0);
        b.Symbol("", B::kLocal);
        b.Symbol("Malloc", B::kExport, m_MallocAt);
        const std::uint32_t mainMenu = b.Symbol("MainMenu", B::kImport);
        const std::uint32_t twin = b.Symbol("TwinConfirmed", B::kImport);
        b.Relocation(m_CallSite, mainMenu, 4);
        b.Relocation(m_HighSite, mainMenu, 5);
        b.Relocation(m_LowSite, mainMenu, 6);
        b.Relocation(m_DataSite, twin, 2);
        // The program's table is not loaded like a module: it is built for its address and handed
        // to ResetModuleLoader, which puts it at the head of the chain. The tests also count on
        // that reset to forget modules an earlier test left linked, because their images are gone
        // by then.
        m_Program = std::make_unique<Image>(b.BuildLinked(kProgramAddress), kProgramAddress);
        ASSERT_EQ(ResetModuleLoader(m_Program->module, nullptr), kSnrOk);
        g_entries.clear();
        SetModuleEntryHandler(&RecordEntry);
    }
    void TearDown() override { SetModuleEntryHandler(nullptr); }

    // A module defining `name` (a function at its first word) with `type`,
    // and a word of its own that refers to the name.
    static std::unique_ptr<Image> Definer(const std::string& name, std::uint32_t address,
                                          std::uint8_t type = B::kExport) {
        B b;
        // The first word of an image lies at offset 0x34, so a definer at 0x00400000 puts its name
        // at 0x00400034. The word that refers to the name follows at offset 56.
        const std::uint32_t body = b.Word(kReturn);
        const std::uint32_t own = b.Word(0);
        const std::uint32_t symbol = b.Symbol(name, type, body);
        b.Relocation(own, symbol, 2);
        return std::make_unique<Image>(b.Build(), address);
    }

    // Where the program's references to "MainMenu" point (checked for agreement).
    std::uint32_t ProgramMainMenu() const {
        // The jump keeps a word index in its low 26 bits, so shifting left by 2 restores the byte
        // address.
        const std::uint32_t call = (m_Program->Word(m_CallSite) & 0x03FFFFFF) << 2;
        const std::uint32_t low = m_Program->Word(m_LowSite) & 0xFFFF;
        const std::uint32_t high = m_Program->Word(m_HighSite) & 0xFFFF;
        // The low half is added as a signed number, so the high half is one larger whenever bit 15
        // of the address is set. For 0x00418034 the halves are 0x0042 and 0x8034, and 0x00420000 -
        // 0x7FCC gives the address back.
        EXPECT_EQ((high << 16) + std::uint32_t(std::int32_t(std::int16_t(low))), call);
        return call;
    }
    std::uint32_t ProgramTwin() const { return m_Program->Word(m_DataSite); }

    std::unique_ptr<Image> m_Program;
    // Offsets within the program's image, as Word() takes them, not link addresses.
    std::uint32_t m_MallocAt = 0, m_CallSite = 0, m_HighSite = 0, m_LowSite = 0, m_DataSite = 0;
};

TEST(SnrSymbolKey, IsTheLowHalfOfTheBase31Hash) {
    // Each byte is added to 31 times the hash so far: 97, 3105, 96366, 2987460, 92611376. The last
    // one modulo 65536 is 9008, which is 0x2330.
    EXPECT_EQ(SnrSymbolKey("abort"), 0x2330);
    EXPECT_EQ(SnrSymbolKey("fclose"), 0x2D52);
    EXPECT_EQ(SnrSymbolKey(""), 0);
    // Read as a signed char the byte would be -23 and the key 0xFFE9.
    EXPECT_EQ(SnrSymbolKey("\xE9"), 0xE9);  // bytes count as unsigned
}

// A case gives the word at the site, the site's address and the target value. The bits around a
// narrow field must survive, which is why several words start as all ones. Types 1 and 6 replace
// the low 16 bits with those of the value, and type 4 replaces the low 26 with value >> 2. Type 5
// stores (value + 0x8000) >> 16, so 0x00418034 gives 0x0042 but 0x00417FFF gives 0x0041.
TEST(SnrApplyRelocation, ComputesEachTypeOnTheSiteWord) {
    struct Case {
        std::uint32_t type, word, site, value, expected;
    };
    // Type 119 puts value >> 3 into bits 6 to 20: 0x12345 gives 0x2468. Type 120 stores the
    // distance from the site, divided by 8, in the low 11 bits: 0x1040 - 0x1000 gives 8, and -8
    // gives -1, kept as 0x7FF. Type 121 keeps the word's low four bits and takes the rest from the
    // value. Type 122 stores value >> 4 in the low 11 bits. Type 123 splits value >> 3: 0x24010
    // gives 0x4802, whose low 11 bits (2) stay low while the next four (9) go to bits 21 to 24.
    const Case cases[] = {
        {0, 0x12345678, 0, 0xFFFFFFFF, 0x12345678},
        {1, 0xAAAA5555, 0, 0x12348765, 0xAAAA8765},
        {2, 0xFFFFFFFF, 0, 0x00418034, 0x00418034},
        {4, 0x0C000000, 0, 0x00418034, 0x0C10600D},
        {4, 0xFFFFFFFF, 0, 0xF0000004, 0xFC000001},
        {5, 0x3C020000, 0, 0x00418034, 0x3C020042},  // low half >= 0x8000 carries
        {5, 0x3C02FFFF, 0, 0x00417FFF, 0x3C020041},
        {6, 0x2442FFFF, 0, 0x00418034, 0x24428034},
        {119, 0xFFFFFFFF, 0, 0x00012345, 0xFFE91A3F},
        {120, 0xFFFFF800, 0x1000, 0x1040, 0xFFFFF808},
        {120, 0x00000000, 0x1000, 0x0FF8, 0x000007FF},  // backwards
        {121, 0x9234567F, 0, 0xFFFFFFFF, 0xFFFFFFFF},
        {121, 0x00000000, 0, 0x12345678, 0x12345670},
        {122, 0xABCDEFFF, 0, 0x00012340, 0xABCDEA34},
        {123, 0x00000000, 0, 0x00024010, 0x01200002},
        {123, 0xFFFFFFFF, 0, 0x00000000, 0xFE1FF800},
        {2, kBreak, 0, 0x1234, 0x1234},        // only types 4-6 refuse a break
        {4, 0x0000000C, 0, 0x40, 0x00000010},  // a syscall is no break
    };
    for (const Case& c : cases) {
        std::uint32_t word = c.word;
        EXPECT_TRUE(ApplyRelocation(word, c.site, c.type, c.value)) << "type " << c.type;
        EXPECT_EQ(word, c.expected) << "type " << c.type << " on " << std::hex << c.word;
    }
}

TEST(SnrApplyRelocation, RefusesUnknownTypesAndBreakSitesLeavingTheWord) {
    // The unknown types lie in the gaps around 0 to 6 and 119 to 123. A break has a zero opcode
    // and low six bits of 0x0D with a free code between them, so 0x03FF004D counts as one too.
    const std::uint32_t refused[][2] = {{3, 0}, {7, 0}, {118, 0}, {124, 0}, {255, 0},
                                        {4, kBreak}, {5, kBreak}, {6, kBreak}, {4, 0x03FF004D}};
    for (const auto& r : refused) {
        std::uint32_t word = r[1];
        EXPECT_FALSE(ApplyRelocation(word, 0, r[0], 0x12345678)) << "type " << r[0];
        EXPECT_EQ(word, r[1]);
    }
}

TEST(SnrCheckModuleHeader, TestsMagicVersionAndAlignment) {
    struct Case {
        const char* magic;
        std::uint32_t alignment, address;
        int expected;
    };
    // The first three letters are the magic and the fourth is the version, each with its own
    // error. The address must be a multiple of the alignment: 0x1040 is one of 64, 0x1020 is not.
    // An alignment of 0 or 24 is no power of two and is judged before the address, since 0x1000 is
    // no multiple of 24 either and the result is still kSnrMalformed.
    const Case cases[] = {
        {"SNR1", 64, 0x1040, kSnrOk},      {"SNR1", 1, 0x1003, kSnrOk},
        {"SNR1", 64, 0x1020, kSnrMisaligned}, {"XNR1", 16, 0x1000, kSnrBadMagic},
        {"SNX1", 16, 0x1000, kSnrBadMagic}, {"SNR2", 16, 0x1000, kSnrBadVersion},
        {"SNR1", 0, 0x1000, kSnrMalformed}, {"SNR1", 24, 0x1000, kSnrMalformed},
    };
    for (const Case& c : cases) {
        B b;
        b.SetAlignment(c.alignment);
        Image image(b.Build(), c.address);
        for (int i = 0; i < 4; ++i) image.bytes[i] = std::uint8_t(c.magic[i]);
        EXPECT_EQ(CheckModuleHeader(image.module), c.expected) << c.magic << " " << c.alignment;
    }
    B b;
    Image truncated(b.Build(), 0x1000);
    // 40 bytes cut the header short, as its chain word alone lies at offset 48. With 3 bytes not
    // even the magic can be read, so that error comes first.
    truncated.module.m_Size = 40;
    EXPECT_EQ(CheckModuleHeader(truncated.module), kSnrMalformed);
    truncated.module.m_Size = 3;
    EXPECT_EQ(CheckModuleHeader(truncated.module), kSnrBadMagic);
}

TEST_F(SnrLinkerTest, ResetMarksTheProgramsDefinitionsAndGivesItsPointerTable) {
    B b;
    const std::uint32_t body = b.Word(kReturn);
    b.Symbol("", B::kLocal);
    b.Symbol("Import", B::kImport);
    b.Symbol("Export", B::kExport, body);
    b.Symbol("Weak", B::kWeak, body);
    b.Symbol("Absolute", B::kAbsolute, 0x1234);
    // The local and the import arrive marked active, to show that the reset clears stale flags as
    // well as setting the right ones.
    b.SetSymbolActive(0, 1);
    b.SetSymbolActive(1, 1);
    b.Pointer(body);
    Image table(b.BuildLinked(0x00300000), 0x00300000);
    SnrPointerTable pointers;
    ASSERT_EQ(ResetModuleLoader(table.module, &pointers), kSnrOk);
    EXPECT_EQ(pointers.m_Address, 0x00300000 + b.PointerTableOffset());
    EXPECT_EQ(pointers.m_Count, 1u);
    // The active flag is byte 11 of each 12-byte symbol entry. Only the three kinds of definition
    // get it.
    const std::uint8_t expected[] = {0, 0, 1, 1, 1};
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(table.bytes[b.SymbolTableOffset() + 12 * i + 11], expected[i]) << "symbol " << i;
    EXPECT_EQ(Find("Export"), 0x00300000 + body);
    // An absolute value is taken as it stands, without the table's address added.
    EXPECT_EQ(Find("Absolute"), 0x1234u);
    EXPECT_EQ(Find("Import"), 0u);

    B bad;
    bad.Symbol("Odd", 5);
    Image badTable(bad.BuildLinked(0x00300000), 0x00300000);
    EXPECT_EQ(ResetModuleLoader(badTable.module, nullptr), kSnrBadSymbolType);
}

TEST_F(SnrLinkerTest, LinksAModuleAgainstTheProgramAndPatchesTheProgramsSites) {
    // Puts "MainMenu" at 0x00418034, whose low half is above 0x7FFF, so the high half of the
    // address pair has to carry.
    constexpr std::uint32_t kBase = 0x00418000;
    B b;
    const std::uint32_t mainMenu = b.Word(kReturn);
    const std::uint32_t mallocWord = b.Word(0);
    const std::uint32_t localWord = b.Word(0);
    const std::uint32_t relativeWord = b.Word(0xFFFFF800);
    const std::uint32_t init = b.Word(kReturn);
    const std::uint32_t fini = b.Word(kReturn);
    const std::uint32_t identity = b.Word(0);
    const std::uint32_t exported = b.Symbol("MainMenu", B::kExport, mainMenu);
    const std::uint32_t mallocImport = b.Symbol("Malloc", B::kImport);
    const std::uint32_t local = b.Symbol("state", B::kLocal, identity);
    b.Symbol("TwinConfirmed", B::kAbsolute, 0x00ABCDE0);
    b.Relocation(mallocWord, mallocImport, 2);
    b.Relocation(localWord, local, 2, 8);
    b.Relocation(relativeWord, exported, 120, 0x40);  // counts from its own site
    b.Pointer(identity);
    // A null entry in the pointer table must stay 0 and not be turned into the image's own
    // address.
    b.Pointer(0);
    b.SetInitialiser(init);
    b.SetFinaliser(fini);
    b.SetIdentity(identity);
    Image module(b.Build(), kBase);

    SnrPointerTable pointers;
    ASSERT_EQ(LoadAndLinkModule(module.module, &pointers), kSnrOk);

    // The program's references now reach the module, as every name resolves.
    EXPECT_EQ(m_Program->Word(m_CallSite), 0x0C10600Du);
    EXPECT_EQ(m_Program->Word(m_HighSite), 0x3C020042u);
    EXPECT_EQ(m_Program->Word(m_LowSite), 0x24428034u);
    EXPECT_EQ(ProgramTwin(), 0x00ABCDE0u);
    EXPECT_EQ(Find("MainMenu"), kBase + mainMenu);
    EXPECT_EQ(Find("state"), 0u);  // locals are never matched by name
    // The module's own sites.
    EXPECT_EQ(module.Word(mallocWord), kProgramAddress + m_MallocAt);
    EXPECT_EQ(module.Word(localWord), kBase + identity + 8);
    // The target's offset is 52 and the site's is 64, so with the addend the distance is 52 + 0x40
    // - 64 = 52, and 52 >> 3 is 6. Without the addend the distance would be negative.
    const std::uint32_t relative = ((kBase + mainMenu + 0x40) - (kBase + relativeWord)) >> 3;
    EXPECT_EQ(module.Word(relativeWord), 0xFFFFF800u | relative);
    // Header, names, pointer table and chain, all linked in place.
    EXPECT_EQ(module.Word(12), kBase + b.SymbolTableOffset());
    EXPECT_EQ(module.Word(b.SymbolTableOffset()), kBase + b.NameOffset(0));
    EXPECT_EQ(module.Word(b.PointerTableOffset()), kBase + identity);
    EXPECT_EQ(module.Word(b.PointerTableOffset() + 4), 0u);
    EXPECT_EQ(pointers.m_Address, kBase + b.PointerTableOffset());
    EXPECT_EQ(pointers.m_Count, 2u);
    // The header word at offset 48 holds the address of the next module in the chain. The program
    // is the head, so it now names this module, and unlinking must set the word back to 0.
    EXPECT_EQ(m_Program->Word(48), kBase);
    EXPECT_TRUE(IsModuleLinked(module.module));
    ASSERT_EQ(GetModuleRegistryCount(), 1u);
    EXPECT_EQ(GetModuleRegistryEntry(0).m_Identity, kBase + identity);
    EXPECT_EQ(g_entries, std::vector<std::uint32_t>{kBase + init});

    // Unlinking calls the finaliser and sends the program's sites back to 0.
    EXPECT_EQ(UnlinkModule(module.module), kSnrOk);
    EXPECT_EQ(g_entries.back(), kBase + fini);
    EXPECT_EQ(m_Program->Word(m_CallSite), kJumpToZero);
    EXPECT_EQ(m_Program->Word(m_HighSite), kLoadUpper);
    EXPECT_EQ(m_Program->Word(m_LowSite), kAddImmediate);
    EXPECT_EQ(ProgramTwin(), 0u);
    EXPECT_EQ(Find("MainMenu"), 0u);
    EXPECT_EQ(m_Program->Word(48), 0u);
    EXPECT_FALSE(IsModuleLinked(module.module));
    // The slot is emptied in place, which lets the fresh copy below take it without the count
    // going above 1.
    EXPECT_EQ(GetModuleRegistryEntry(0).m_pModule, nullptr);
    EXPECT_EQ(UnlinkModule(module.module), kSnrNotInChain);

    // A fresh copy of the module links again and re-patches.
    Image again(b.Build(), 0x00500000);
    // The bytes are built anew because linking rewrote the first image's offsets as addresses, and
    // those would be wrong as input to a second link.
    ASSERT_EQ(LoadAndLinkModule(again.module, nullptr), kSnrOk);
    EXPECT_EQ(ProgramMainMenu(), 0x00500000 + mainMenu);
    EXPECT_EQ(GetModuleRegistryCount(), 1u);  // the freed entry was reused
    EXPECT_EQ(UnlinkModule(again.module), kSnrOk);
}

TEST_F(SnrLinkerTest, TheFirstLoadedExportOfANameStaysInForceUntilUnlinked) {
    auto first = Definer("MainMenu", 0x00400000);
    auto second = Definer("MainMenu", 0x00500000);
    ASSERT_EQ(LoadAndLinkModule(first->module, nullptr), kSnrOk);
    // A second export of a name in force is no error: the module links and its definition waits
    // behind the first.
    ASSERT_EQ(LoadAndLinkModule(second->module, nullptr), kSnrOk);
    EXPECT_EQ(ProgramMainMenu(), 0x00400034u);
    EXPECT_EQ(Find("MainMenu"), 0x00400034u);
    EXPECT_EQ(FindModuleSymbol("MainMenu", SnrSymbolKey("MainMenu") ^ 1), 0u);  // the key decides first

    // The linker has to look for another definition among the modules that remain, or the
    // program's call would still jump into the image just removed.
    EXPECT_EQ(UnlinkModule(first->module), kSnrOk);
    EXPECT_EQ(ProgramMainMenu(), 0x00500034u);  // re-resolved to the second
    EXPECT_EQ(Find("MainMenu"), 0x00500034u);
    EXPECT_EQ(UnlinkModule(second->module), kSnrOk);
    EXPECT_EQ(ProgramMainMenu(), 0u);
}

TEST_F(SnrLinkerTest, AWeakDefinitionServesOnlyWhileNoOtherIsActive) {
    auto weak = Definer("TwinConfirmed", 0x00400000, B::kWeak);
    auto strong = Definer("TwinConfirmed", 0x00500000);
    auto lateWeak = Definer("TwinConfirmed", 0x00600000, B::kWeak);
    const std::uint32_t ownWord = 56;  // each definer's word that refers to the name

    ASSERT_EQ(LoadAndLinkModule(weak->module, nullptr), kSnrOk);
    EXPECT_EQ(ProgramTwin(), 0x00400034u);
    EXPECT_EQ(weak->Word(ownWord), 0x00400034u);

    ASSERT_EQ(LoadAndLinkModule(strong->module, nullptr), kSnrOk);  // takes over everywhere
    EXPECT_EQ(ProgramTwin(), 0x00500034u);
    // Even the weak module's reference to its own definition is redirected, so one name has one
    // target throughout the chain.
    EXPECT_EQ(weak->Word(ownWord), 0x00500034u);
    ASSERT_EQ(LoadAndLinkModule(lateWeak->module, nullptr), kSnrOk);  // changes nothing
    EXPECT_EQ(ProgramTwin(), 0x00500034u);
    EXPECT_EQ(Find("TwinConfirmed"), 0x00500034u);

    EXPECT_EQ(UnlinkModule(strong->module), kSnrOk);  // the first weak one comes back
    EXPECT_EQ(ProgramTwin(), 0x00400034u);
    EXPECT_EQ(weak->Word(ownWord), 0x00400034u);
    EXPECT_EQ(Find("TwinConfirmed"), 0x00400034u);
    EXPECT_EQ(UnlinkModule(weak->module), kSnrOk);
    // The late weak definition never served while the others were there, but it stayed a candidate
    // and now takes over.
    EXPECT_EQ(ProgramTwin(), 0x00600034u);
    EXPECT_EQ(UnlinkModule(lateWeak->module), kSnrOk);
    EXPECT_EQ(ProgramTwin(), 0u);
}

TEST_F(SnrLinkerTest, ReportsEachLinkFailure) {
    // A symbol type outside 0-4.
    {
        B b;
        b.Symbol("Odd", 5);
        Image image(b.Build(), 0x00400000);
        EXPECT_EQ(LoadAndLinkModule(image.module, nullptr), kSnrBadSymbolType);
        EXPECT_FALSE(IsModuleLinked(image.module));
    }
    // The module's own relocation refused: a break at a call site, an unknown type.
    for (std::uint32_t type : {4u, 200u}) {
        B b;
        // One word serves both rounds: type 4 is refused because of the break, type 200 whatever
        // the word is.
        const std::uint32_t site = b.Word(kBreak);
        b.Relocation(site, b.Symbol("Malloc", B::kImport), type);
        Image image(b.Build(), 0x00400000);
        EXPECT_EQ(LoadAndLinkModule(image.module, nullptr), kSnrRelocationFailed) << type;
        EXPECT_FALSE(IsModuleLinked(image.module));
    }
    // Activation refused at a program site: for an export and an absolute export.
    B p;
    const std::uint32_t site = p.Word(kBreak);
    p.Relocation(site, p.Symbol("MainMenu", B::kImport), 4);
    // Both imports share the site that holds a break, so activating either name must fail there.
    // The two kinds of definition then report different errors.
    p.Relocation(site, p.Symbol("Version", B::kImport), 4);
    Image program(p.BuildLinked(kProgramAddress), kProgramAddress);
    // This program replaces the fixture's as the head of the chain, so m_Program takes no part
    // from here on.
    ASSERT_EQ(ResetModuleLoader(program.module, nullptr), kSnrOk);
    auto exporter = Definer("MainMenu", 0x00400000);
    EXPECT_EQ(LoadAndLinkModule(exporter->module, nullptr), kSnrExportFailed);
    auto absolute = Definer("Version", 0x00500000, B::kAbsolute);
    EXPECT_EQ(LoadAndLinkModule(absolute->module, nullptr), kSnrAbsoluteExportFailed);
}

TEST_F(SnrLinkerTest, UndoingAFailedLinkLeavesNothingReferringIntoTheImage) {
    auto weak = Definer("TwinConfirmed", 0x00400000, B::kWeak);
    ASSERT_EQ(LoadAndLinkModule(weak->module, nullptr), kSnrOk);

    // Exports two names, then fails on a symbol type.
    B b;
    const std::uint32_t body = b.Word(kReturn);
    b.Symbol("MainMenu", B::kExport, body);
    b.Symbol("TwinConfirmed", B::kExport, body);
    // Symbols are handled in table order, so both exports above are already in force when this
    // type stops the link.
    b.Symbol("Odd", 9);
    Image broken(b.Build(), 0x00500000);
    ASSERT_EQ(LoadAndLinkModule(broken.module, nullptr), kSnrBadSymbolType);
    EXPECT_FALSE(IsModuleLinked(broken.module));
    EXPECT_EQ(ProgramMainMenu(), 0x00500034u);  // what the failed link left behind
    EXPECT_EQ(ProgramTwin(), 0x00500034u);

    // UnlinkModule refuses an image that is not in the chain, so a failed link is taken back with
    // this call. It has to come before the image's memory is released, or the program's sites
    // would keep pointing into it.
    UndoFailedLink(broken.module);
    EXPECT_EQ(m_Program->Word(m_CallSite), kJumpToZero);
    EXPECT_EQ(Find("MainMenu"), 0u);
    EXPECT_EQ(ProgramTwin(), 0x00400034u);  // the weak definition is back
    EXPECT_EQ(Find("TwinConfirmed"), 0x00400034u);
    EXPECT_EQ(g_entries.size(), 0u);  // no finaliser for what never initialised
}

TEST_F(SnrLinkerTest, AFullRegistryLeavesTheModuleLinkedButUninitialised) {
    // Held by pointer because an Image cannot be moved when the vector grows, and the chain refers
    // to each descriptor.
    std::vector<std::unique_ptr<Image>> modules;
    B empty;
    for (std::uint32_t i = 0; i < Snr::kRegistryCapacity; ++i) {
        modules.push_back(std::make_unique<Image>(empty.Build(), 0x01000000 + 0x100 * i));
        ASSERT_EQ(LoadAndLinkModule(modules.back()->module, nullptr), kSnrOk);
    }
    B b;
    b.SetInitialiser(b.Word(kReturn));
    Image last(b.Build(), 0x00400000);
    // Registering comes after the module joins the chain and before its initialiser runs. A full
    // registry therefore leaves it linked, with the initialiser never called.
    EXPECT_EQ(LoadAndLinkModule(last.module, nullptr), kSnrRegistryFull);
    EXPECT_TRUE(IsModuleLinked(last.module));
    EXPECT_TRUE(g_entries.empty());
    // The result reports the missing registry entry, yet the module is still taken out of the
    // chain.
    EXPECT_EQ(UnlinkModule(last.module), kSnrNotRegistered);
    EXPECT_FALSE(IsModuleLinked(last.module));

    // Undoing such a link takes back what it put in force, without a finaliser.
    auto exporter = Definer("MainMenu", 0x00500000);
    EXPECT_EQ(LoadAndLinkModule(exporter->module, nullptr), kSnrRegistryFull);
    EXPECT_EQ(ProgramMainMenu(), 0x00500034u);
    // Here the module is in the chain, unlike after a bad symbol type, and the same call must take
    // it out as well.
    UndoFailedLink(exporter->module);
    EXPECT_FALSE(IsModuleLinked(exporter->module));
    EXPECT_EQ(ProgramMainMenu(), 0u);
    EXPECT_TRUE(g_entries.empty());

    // A freed entry is reused.
    ASSERT_EQ(UnlinkModule(modules[5]->module), kSnrOk);
    Image reuse(empty.Build(), 0x00400000);
    EXPECT_EQ(LoadAndLinkModule(reuse.module, nullptr), kSnrOk);
    // Slot 5 is the one free slot in a full registry, so the new module must land there and the
    // count must not grow.
    EXPECT_EQ(GetModuleRegistryEntry(5).m_pModule, &reuse.module);
    EXPECT_EQ(GetModuleRegistryCount(), Snr::kRegistryCapacity);
}

TEST_F(SnrLinkerTest, ABadImageIsRefusedBeforeAnythingChanges) {
    // A valid module to break in one place at a time.
    B b;
    const std::uint32_t body = b.Word(kReturn);
    const std::uint32_t site = b.Word(0);
    const std::uint32_t symbol = b.Symbol("MainMenu", B::kExport, body);
    b.Relocation(site, symbol, 2);
    b.Pointer(body);
    b.SetAlignment(64);
    const std::vector<std::uint8_t> good = b.Build();
    const std::uint32_t symbols = b.SymbolTableOffset();
    const std::uint32_t relocations = b.RelocationTableOffset();
    const std::uint32_t size = std::uint32_t(good.size());

    struct Case {
        const char* what;
        // The byte offset of the 32-bit word to overwrite, and its new value. Offset 0 means that
        // the image is left as built.
        std::uint32_t field, value;
        std::uint32_t address;
        int expected;
    };
    // Header words 4 and 8 are the relocation table and count, 12 and 16 the symbol table and
    // count, 32 the pointer table. A count of 0x40000000 times an entry size divisible by 4 is 0
    // in 32 bits, so a sum done there would seem to fit. The second word of a relocation is the
    // symbol index times 256 plus the type, so 1 * 256 + 2 names symbol 1 where just symbol 0
    // exists. Sites on the header or the tables are refused because patching them would change
    // what the linker is reading.
    const Case cases[] = {
        {"misaligned image", 0, 0, 0x00400020, kSnrMisaligned},
        {"symbol count past the end", 16, 0x10000000, 0x00400000, kSnrMalformed},
        {"symbol table past the end", 12, size - 4, 0x00400000, kSnrMalformed},
        {"relocation count wraps", 8, 0x40000000, 0x00400000, kSnrMalformed},
        {"relocations without a table", 4, 0, 0x00400000, kSnrMalformed},
        {"relocation symbol out of range", relocations + 4, 1 * 256 + 2, 0x00400000, kSnrMalformed},
        {"site past the end", relocations, size - 2, 0x00400000, kSnrMalformed},
        {"site on the header's symbol count", relocations, 16, 0x00400000, kSnrMalformed},
        {"site inside the symbol table", relocations, symbols + 4, 0x00400000, kSnrMalformed},
        {"pointer table over the relocations", 32, relocations, 0x00400000, kSnrMalformed},
        {"symbols over the relocations", 12, relocations, 0x00400000, kSnrMalformed},
        {"symbols without a table", 12, 0, 0x00400000, kSnrMalformed},
        {"symbols over the header", 12, 8, 0x00400000, kSnrMalformed},
    };
    for (const Case& c : cases) {
        Image image(good, c.address);
        if (c.field != 0) B::Poke(image.bytes, c.field, c.value);
        // Comparing the whole image shows that the checks are finished before linking writes its
        // first address into it.
        const std::vector<std::uint8_t> before = image.bytes;
        EXPECT_EQ(LoadAndLinkModule(image.module, nullptr), c.expected) << c.what;
        EXPECT_EQ(image.bytes, before) << c.what;
        EXPECT_FALSE(IsModuleLinked(image.module)) << c.what;
        EXPECT_EQ(ProgramMainMenu(), 0u) << c.what;
    }
    EXPECT_EQ(GetModuleRegistryCount(), 0u);
}

TEST_F(SnrLinkerTest, ANameRunningOffTheImageMatchesNothing) {
    B b;
    const std::uint32_t site = b.Word(0);
    const std::uint32_t import = b.Symbol("Malloc", B::kImport);
    b.Relocation(site, import, 2);
    std::vector<std::uint8_t> bytes = b.Build();
    bytes.push_back('M');  // a last byte that no terminator follows
    // The first word of a symbol entry is its name's offset. It now points at the lone "M", so
    // comparing the name with "Malloc" must stop at the image's end.
    B::Poke(bytes, b.SymbolTableOffset(), std::uint32_t(bytes.size() - 1));
    Image image(std::move(bytes), 0x00400000);
    ASSERT_EQ(LoadAndLinkModule(image.module, nullptr), kSnrOk);
    // An import without a definition does not fail the link; its site is left at 0.
    EXPECT_EQ(image.Word(site), 0u);
    EXPECT_EQ(UnlinkModule(image.module), kSnrOk);
}

}  // namespace
