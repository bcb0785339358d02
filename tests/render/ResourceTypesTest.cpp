// The bitmap and colour-table stores: resource lists, decoded copies,
// chunk records and ACT sizes.
#include "foundation/ChunkFile.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "render/ResourceTypes.h"
#include "render/images/ActColourTable.h"
#include "render/images/BmpImage.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A 4 x 1 BMP, RLE8 ("03 05 00 01": 05 05 05 00) or plain, as a string.
std::string SmallBmp(bool rle) {
    BmpFileHeader file;
    BmpInfoHeader info;
    file.m_Type = 0x4D42;
    // The pixels start after the 54 bytes of headers (14 for the file, 40 for the info) and a
    // colour table of two 4-byte entries, so at byte 62. This sum must follow any change to the
    // table appended below.
    file.m_PixelDataOffset = 54 + 8;
    info.m_HeaderSize = 40;
    info.m_Width = 4;
    info.m_Height = 1;
    info.m_Planes = 1;
    info.m_BitsPerPixel = 8;
    info.m_Compression = rle ? kBmpRle8 : kBmpPlain;
    // Both headers are written in place, so the string needs its full 54 bytes before the call;
    // the colour table and pixels are then appended behind them.
    std::string d(54, '\0');
    WriteBmpHeaders(reinterpret_cast<std::uint8_t*>(d.data()), file, info);
    d += std::string("\x10\x20\x30\0\x40\x50\x60\0", 8);
    // The lengths are passed because the data holds zero bytes, where a plain literal would be
    // cut. In the RLE form, 03 05 is a run of three fives and 00 01 ends the bitmap, which leaves
    // the fourth pixel unwritten.
    d += rle ? std::string("\x03\x05\x00\x01", 4) : std::string("\x05\x05\x05\x00", 4);
    return d;
}

// A chunk entry's 104 bytes naming the resource.
std::vector<std::uint8_t> Entry(const char* name) {
    // The zero fill ends the name, since the copy below leaves out its terminator. A name must
    // therefore be shorter than 104 characters.
    std::vector<std::uint8_t> e(104, 0);
    std::memcpy(e.data(), name, std::strlen(name));
    return e;
}

// Fresh stores in place of the program's for the chunk handlers and the
// element hand-over.
class ImageStores : public ::testing::Test {
protected:
    void SetUp() override {
        m_pKeepBmp = BmpResourceType::m_pInstance;
        m_pKeepAct = ActResourceType::m_pInstance;
        // The chunk handlers and the element reader take no store as an argument, so the static
        // pointers are the way to lead them to this fixture's stores. The old values are saved
        // first.
        BmpResourceType::m_pInstance = &bitmaps;
        ActResourceType::m_pInstance = &palettes;
    }
    void TearDown() override {
        // The records go while the static pointers still name these stores. The pointers are then
        // put back before the two members are destroyed, so nothing is left pointing at a dead
        // store.
        bitmaps.Clear();
        palettes.Clear();
        BmpResourceType::m_pInstance = m_pKeepBmp;
        ActResourceType::m_pInstance = m_pKeepAct;
    }
    BmpResourceType bitmaps;
    ActResourceType palettes;

private:
    BmpResourceType* m_pKeepBmp = nullptr;
    ActResourceType* m_pKeepAct = nullptr;
};

}  // namespace

TEST(ActColourTable, ColourCountIsTheSizeOverThree) {
    const std::uint8_t bytes[772] = {};
    // Whole colours only: 772 bytes give 257 with one byte left over, 5 give 1, and 0 give none.
    // The false argument leaves the array, which is on the stack, out of the table's ownership.
    for (std::uint32_t size : {768u, 772u, 5u, 0u}) {
        const ActColourTable table(bytes, size, false);
        EXPECT_EQ(table.m_ColourCount, size / 3) << size;
    }
    // Without data the size is ignored: 768 would otherwise give 256.
    EXPECT_EQ(ActColourTable(nullptr, 768u, false).m_ColourCount, 0u);

    testsupport::TestPack pack({{"pal/team.act", std::string(768, 'a')}, {"pal/odd.act", std::string(772, 'b')}});
    ASSERT_TRUE(pack.Mounted());
    const ActColourTable loaded("pal/team.act");
    EXPECT_EQ(loaded.m_ColourCount, 256u);
    // The last byte shows that the whole file was read, not just measured.
    EXPECT_EQ(loaded.m_pData[767], 'a');
    EXPECT_EQ(ActColourTable("pal/missing.act").m_ColourCount, 0u);
    // Over data, its count taken from the named file.
    auto* data = static_cast<std::uint8_t*>(MemAlign(16, 772));
    // No size is passed, so the 257 can only come from the 772 bytes of the named file. The true
    // argument hands the block to the table, and the test must not free it as well.
    const ActColourTable named(data, "pal/odd.act", true);
    EXPECT_EQ(named.m_ColourCount, 257u);
}

TEST_F(ImageStores, ResourceListsRegisterEveryFileInTheGroup) {
    testsupport::TestPack pack({{"resources/heads/FACE.BMP", SmallBmp(true)},
                                {"resources/heads/plain.bmp", SmallBmp(false)},
                                {"resources/heads/skin.act", std::string(48, 'c')},
                                {"resources/top.bmp", SmallBmp(false)}});
    ASSERT_TRUE(pack.Mounted());
    const std::vector<std::uint8_t> xml = testsupport::CompileXml(
        "<MESH><RLE_BITMAPS><PATH>heads</PATH><LABEL>Heads</LABEL><FILENAME>FACE.BMP</FILENAME>"
        "<FILENAME>plain.bmp</FILENAME><FILENAME>gone.bmp</FILENAME></RLE_BITMAPS>"
        "<ACT_PALETTES><PATH>heads</PATH><FILENAME>skin.act</FILENAME></ACT_PALETTES>"
        "<RLE_BITMAPS><FILENAME>top.bmp</FILENAME></RLE_BITMAPS><COMP_MESH/></MESH>");
    XmlFile file;
    std::vector<std::uint8_t> image = xml;
    ASSERT_TRUE(file.Attach(image.data(), image.size()));
    int handled = 0;
    // Each element under the root is offered in turn, and the result adds one for each element
    // taken, however many files it lists: two RLE_BITMAPS and one ACT_PALETTES make 3.
    for (const XmlNode* e = file.RootNode()->FirstChild(); e != nullptr; e = e->NextSibling())
        handled += ReadImageResourceElement(e, "resources/");
    EXPECT_EQ(handled, 3);  // COMP_MESH is not theirs

    // A missing file still takes its name, holding no picture.
    EXPECT_EQ(bitmaps.Count(), 4);
    // Lookup ignores case and takes a backslash for a slash. The stored name is the default path,
    // the element's PATH and the FILENAME joined.
    BmpImage* face = bitmaps.FindBmp("RESOURCES\\HEADS\\face.bmp");
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->m_pFileData, nullptr);
    ASSERT_NE(bitmaps.FindBmp("resources/heads/gone.bmp"), nullptr);
    EXPECT_EQ(bitmaps.FindBmp("resources/heads/gone.bmp")->m_pFileData, nullptr);
    // Without "PATH" the default path alone; without "LABEL" the group "".
    EXPECT_NE(bitmaps.FindBmp("resources/top.bmp"), nullptr);
    ASSERT_NE(palettes.FindAct("resources/heads/skin.act"), nullptr);
    EXPECT_EQ(palettes.FindAct("resources/heads/skin.act")->m_ColourCount, 16u);

    // The decoded copy: "*" and the name, in the image's group.
    BmpImage* copy = bitmaps.LoadBmp(face);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_Compression, kBmpPlain);
    EXPECT_EQ(bitmaps.FindBmp("*RESOURCES/HEADS/FACE.BMP"), copy);
    EXPECT_EQ(bitmaps.LoadBmp(face), copy);  // asked again before it is released
    EXPECT_EQ(std::vector<std::uint8_t>(copy->m_pPixels, copy->m_pPixels + 4), (std::vector<std::uint8_t>{5, 5, 5, 0}));
    // A plain image gives nothing and registers nothing.
    EXPECT_EQ(bitmaps.LoadBmp(bitmaps.FindBmp("resources/heads/plain.bmp")), nullptr);
    EXPECT_EQ(bitmaps.Count(), 5);
    // LoadBmp was asked twice for this copy, yet one call removes it: requests are not counted, so
    // a second holder would be left with a dead pointer.
    EXPECT_EQ(bitmaps.Unregister(copy), 1);
    EXPECT_EQ(bitmaps.Count(), 4);

    // Releasing the group destroys its list records in place; the others stay.
    EXPECT_EQ(bitmaps.ReleaseDependants("Heads"), 1);
    EXPECT_EQ(bitmaps.Count(), 1);
    EXPECT_NE(bitmaps.FindBmp("resources/top.bmp"), nullptr);
}

TEST_F(ImageStores, ChunkRecordsNameTheirGroupAndLeaveTheBytesToTheChunkFile) {
    // The records made below point straight into these two strings, so the strings must stay alive
    // and unchanged while a record is in use.
    std::string bmp = SmallBmp(false);
    std::string act(48, 'p');
    struct Case {
        ChunkHandler handler;
        const char* name;
        const char* group;
        bool image;
    };
    const Case cases[] = {
        {LoadBmpChunk, "a.bmp", "ChunkFileBitmaps", true},
        {LoadHeadBmpChunk, "b.bmp", "GenericHeadBitmaps", true},
        {LoadManagerHeadBmpChunk, "c.bmp", "ManagerHeadBitmaps", true},
        {LoadActChunk, "a.act", "ChunkFilePalettes", false},
        {LoadHeadActChunk, "b.act", "GenericHeadPalettes", false},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> entry = Entry(c.name);
        std::string& bytes = c.image ? bmp : act;
        // The path argument does not become part of the name: the lookups below find each record
        // by its bare entry name.
        c.handler(bytes.data(), ChunkEntry(entry.data()), std::uint32_t(bytes.size()), "chunks/");
        if (c.image) {
            BmpImage* made = bitmaps.FindBmp(c.name);
            ASSERT_NE(made, nullptr) << c.name;
            EXPECT_EQ(made->m_OwnsData, 0u) << c.name;
            EXPECT_EQ(made->m_pFileData, reinterpret_cast<std::uint8_t*>(bmp.data())) << c.name;
            // Releasing by the expected group proves which group the handler chose, and empties
            // the store before the next case.
            EXPECT_EQ(bitmaps.ReleaseDependants(c.group), 1) << c.name;
        } else {
            ActColourTable* made = palettes.FindAct(c.name);
            ASSERT_NE(made, nullptr) << c.name;
            EXPECT_EQ(made->m_ColourCount, 16u) << c.name;
            EXPECT_EQ(made->m_OwnsData, 0u) << c.name;
            EXPECT_EQ(palettes.ReleaseDependants(c.group), 1) << c.name;
        }
    }
    EXPECT_EQ(bitmaps.Count() + palettes.Count(), 0);
    // A name taken already: the new record is not made (and owned data goes).
    auto* owned = static_cast<std::uint8_t*>(MemAlign(16, 48));
    ASSERT_NE(palettes.CreateFromData(reinterpret_cast<std::uint8_t*>(act.data()), "x.act", "g", 48, false), nullptr);
    // The name differs only in case, so it counts as taken. The refused call has already disposed
    // of the block, which must not be used or freed here.
    EXPECT_EQ(palettes.CreateFromData(owned, "X.ACT", "g", 48, true), nullptr);
    EXPECT_EQ(palettes.Count(), 1);
}

TEST(RunStreamFiles, CompMeshFilesAndCompChunksDecompressByName) {
    // Three literal bytes after the size and one control word.
    const std::string packed("\x03\0\0\0\0\0\0\0abc", 11);
    testsupport::TestPack pack({{"res/comp/one.rs", packed}, {"res/comp/bad.rs", packed.substr(0, 9)}});
    ASSERT_TRUE(pack.Mounted());
    RunStreamFileManager files;
    RunStreamFileManager* keep = RunStreamFileManager::m_pInstance;
    // This test has no fixture, so it swaps the pointer itself; LoadCompChunk further down finds
    // the store through it.
    RunStreamFileManager::m_pInstance = &files;
    const std::vector<std::uint8_t> xml = testsupport::CompileXml(
        "<COMP_MESH><PATH>comp</PATH><LABEL>Meshes</LABEL><FILENAME>one.rs</FILENAME>"
        "<FILENAME>bad.rs</FILENAME><FILENAME>gone.rs</FILENAME></COMP_MESH>");
    XmlFile file;
    std::vector<std::uint8_t> image = xml;
    ASSERT_TRUE(file.Attach(image.data(), image.size()));
    EXPECT_EQ(files.ReadCompMesh(file.RootNode(), "res/"), 1);
    // The cut file is counted too: registering does not decode, so its damage shows only at
    // Decompress. Bitmaps differ here, as a missing one keeps a record.
    EXPECT_EQ(files.Count(), 2);  // a missing file makes no record
    RunStreamFile* one = files.FindFile("res/comp/one.rs");
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->m_Type, 0);
    std::uint32_t size = 0;
    // Each call returns a new block which the caller must release with Free; the record keeps its
    // packed bytes and can be decompressed again, as happens below.
    void* out = one->Decompress(&size);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(out), size), "abc");
    Free(out);
    // The menus module's form: only for the file's own type, 16-byte aligned.
    bool owned = false;
    // Starting at -1 shows that a refused call still writes the byte count, as 0.
    int bytes = -1;
    EXPECT_EQ(RunStreamFile::DecompressExport(one, "ChunkFileRsFiles", &owned, &bytes), nullptr);
    EXPECT_FALSE(owned);
    EXPECT_EQ(bytes, 0);
    out = RunStreamFile::DecompressExport(one, "COMP_MESH", &owned, &bytes);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(owned);
    EXPECT_EQ(std::string(static_cast<char*>(out), static_cast<std::size_t>(bytes)), "abc");
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(out) % 16, 0u);
    Free(out);
    // A stream cut short gives nothing rather than half its bytes.
    EXPECT_EQ(files.FindFile("res/comp/bad.rs")->Decompress(&size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(files.ReleaseDependants("Meshes"), 1);

    // A "comp" chunk: the bytes stay the chunk file's, of no known type.
    std::string chunk = packed;
    const std::vector<std::uint8_t> entry = Entry("c.rs");
    LoadCompChunk(chunk.data(), ChunkEntry(entry.data()), std::uint32_t(chunk.size()), "chunks/");
    RunStreamFile* made = files.FindFile("c.rs");
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->m_Owned);
    EXPECT_EQ(made->m_Type, -1);
    EXPECT_EQ(made->m_pData, reinterpret_cast<std::uint8_t*>(chunk.data()));
    EXPECT_EQ(files.ReleaseDependants("ChunkFileRsFiles"), 1);
    // Put back before the local store is destroyed at the end of the test.
    RunStreamFileManager::m_pInstance = keep;
}
