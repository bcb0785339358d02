// The pack file system over packs made by mkpak and the in-process IOP.
#include "MemTestHelpers.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "foundation/XmlFile.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/kernel/Kernel.h"
#include "support/PackDamage.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"
#include "tools/common/DataFormats.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using testsupport::TestPack;

namespace {

namespace F = DataFormat::Pack;

// A repeatable pattern. The factor 131 is odd, so a run of 256 bytes holds 256 different values,
// and the i >> 8 term shifts each further run by one. Bytes(n, 1) starts with 7 and 138, while its
// byte 256 is 8, so data read from an offset 256 bytes off does not match.
std::string Bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 7 + (i >> 8)) & 0xff);
    return s;
}

// Goes through the overload that allocates, so the block must go back through Free. The tests
// expect a failed load to give a block with size 0, which comes out here as "", the same as an
// empty file would.
std::string Loaded(const char* name) {
    std::uint32_t size = 0;
    void* block = LoadFile_func(nullptr, name, &size);
    std::string s(static_cast<const char*>(block), size);
    Free(block);
    return s;
}

// Resets the IOP's test hooks after each test.
class Pack : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a hook set by one test cannot leak into the next. The
    // hold is lifted before PackWaitAll(0), which would otherwise wait for reads that cannot end.
    void TearDown() override {
        IopPackHoldReads(false);
        IopPackCorruptNextReads(0);
        IopPackFailNextReads(0, -3);
        IopPackSetStepHook(nullptr, nullptr);
        IopPackSetTransferStep(0);
        SetPackErrorCallback(PackErrorCallback);
        PackWaitAll(0);
    }

    // Writes the value low byte first whatever the host's byte order: 0x80000000 becomes 00 00 00
    // 80. There is no bounds check, so at + 4 must not pass the end of the vector.
    void Put32(std::vector<std::uint8_t>& pak, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) pak[at + i] = std::uint8_t(v >> (8 * i));
    }
};

// What RecordRead saw. The size starts at 12345 so that a reported size of 0, the mark of a failed
// read, differs from no report at all.
struct ReadLog {
    std::atomic<int> calls{0};
    std::atomic<std::uint32_t> size{12345};
};

// The size is stored before the count is raised, so a thread that sees the new count also sees the
// size belonging to it.
void RecordRead(void*, std::uint32_t size, void* arg) {
    auto* log = static_cast<ReadLog*>(arg);
    log->size = size;
    ++log->calls;
}

}  // namespace

TEST_F(Pack, EverySpellingFindsTheFile) {
    const std::string home = Bytes(1001, 1), ball = Bytes(100, 2);
    TestPack pack({{"textures/kits/home.pim", home},
                   {"textures/kits/away.pim", Bytes(5000, 3)},
                   {"textures/balls/ball.pim", ball},
                   {"a/b.cml", "compiled"},
                   {"t.bin", "t"}});
    ASSERT_TRUE(pack.Mounted());
    // The spellings vary case, slash direction, a leading, doubled or trailing separator, and the
    // device prefix. Each must reach the same stored name.
    for (const char* name : {"textures/kits/home.pim", "TEXTURES\\KITS\\HOME.PIM", "\\textures\\kits\\home.pim",
                             "cdrom0:textures\\kits\\home.pim", "cdrom0:\\Textures/Kits/Home.pim",
                             "host0:textures\\\\kits\\home.pim", "textures/kits/home.pim/"}) {
        EXPECT_NE(PackFindFile(name), 0u) << name;
        EXPECT_EQ(PackGetFileSize(name, 1), 1001u) << name;
        EXPECT_EQ(Loaded(name), home) << name;  // 1001 bytes: the last 41 come in the tail
    }
    for (const char* name : {"A/B.CML", "\\a\\b.cml", "cdrom0:a\\b.cml"}) EXPECT_EQ(Loaded(name), "compiled") << name;
    // The second argument is the unit the size is rounded up to: 1001 takes 16 units of 64, which
    // is 1024. Both 0 and 1 leave the size exact.
    EXPECT_EQ(PackGetFileSize("textures/kits/home.pim", 64), 1024u);
    EXPECT_EQ(PackGetFileSize("textures/kits/home.pim", 0), 1001u);
    EXPECT_EQ(PackLookup("textures/kits/home.pim", PACK_EXISTS), 1u);
    EXPECT_EQ(PackGetFilePosition("textures/kits/home.pim"), PackFindFile("textures/kits/home.pim"));

    std::uint32_t size = 0;
    void* block = LoadFile_func(nullptr, "textures/balls/ball.pim", &size);
    EXPECT_EQ(size, 100u);
    // 100 bytes round up to 128, and the block must have room for that, not just for the size
    // reported to the caller.
    EXPECT_GE(CMemPoolGlobal::globalHeap.UsableSize(block), 128u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
    Free(block);
}

TEST_F(Pack, ANameIsFoundOnlyWhenItEndsWhereTheStoredNameEnds) {
    // The set mixes a name without an extension, a four-letter extension and two names starting
    // with "tex", so a lookup that stops at a shared prefix or at the dot gives a wrong answer
    // below.
    TestPack pack({{"textures/kits/home.pim", "h"},
                   {"tex.bin", "x"},
                   {"readme", "r"},
                   {"data/teams.lyr2", "l"},
                   {"gone.bin", "g"}},
                  {"--absent", "gone.bin"});
    ASSERT_TRUE(pack.Mounted());
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"t", false},
        {"tex", false},
        {"textures", false},
        {"textures\\kits\\home", false},
        {"textures\\kits\\home.pi", false},
        {"textures\\kits\\home.pimx", false},
        {"textures\\kits\\home.bin", false},
        {"read", false},
        {"readme", true},
        {"readmex", false},
        {"data\\teams.lyr2", true},
        {"data\\teams.lyr", false},
        {"data\\teams", false},
        {"", false},
        {"\\", false},
        {"zzz", false},
    };
    // The name is quoted in the message so that the empty one can be seen when it fails.
    for (const Case& c : cases) EXPECT_EQ(PackFindFile(c.name) != 0, c.found) << '"' << c.name << '"';
    // Listed as absent: missing to the existence test, found by a lookup.
    EXPECT_EQ(PackLookup("gone.bin", PACK_EXISTS), 0u);
    EXPECT_NE(PackFindFile("gone.bin"), 0u);
}

TEST_F(Pack, ManyNamesSharingLongPrefixesAreAllFound) {
    std::map<std::string, std::string> files;
    // Makes 600 names under seven directories. For i = 10 the directory is area3 (10 % 7) and the
    // extension .pim (10 % 3 is 1), which is the file loaded at the end.
    for (int i = 0; i < 300; ++i) {
        std::string dir = "stadium/area" + std::to_string(i % 7) + "/";
        files[dir + "board_" + std::to_string(i) + (i % 3 ? ".pim" : ".xyz")] = Bytes(std::size_t(i % 50 + 1), unsigned(i));
        files[dir + "b" + std::to_string(i) + ".lyr2"] = Bytes(3, unsigned(i));
    }
    // These two start with other characters than the shared "stadium", so the lookup also has to
    // cope with first letters that have a single name.
    files["Z_last.bin"] = "z";
    files["0first.bin"] = "0";
    TestPack pack(files, {"--checksums"});
    ASSERT_TRUE(pack.Mounted());
    for (const auto& [name, data] : files) {
        ASSERT_EQ(PackGetFileSize(name.c_str(), 1), data.size()) << name;
        // One letter more must miss, even though the whole stored name matches up to that point.
        ASSERT_EQ(PackLookup((name + "x").c_str(), PACK_FIND), 0u) << name;
    }
    EXPECT_EQ(Loaded("stadium/area3/board_10.pim"), files["stadium/area3/board_10.pim"]);
}

TEST_F(Pack, RootPrefixIsStrippedOnlyFromNamesInsideIt) {
    // The prefix with its separator is five characters, as long as "datax". Cutting five
    // characters without comparing them would turn "datax\\y.pim" into "\\y.pim" and load "wrong".
    TestPack pack({{"x.pim", "inside"}, {"datax/y.pim", "datax"}, {"y.pim", "wrong"}}, {"--prefix", "data\\"});
    ASSERT_TRUE(pack.Mounted());
    EXPECT_EQ(Loaded("data\\x.pim"), "inside");
    EXPECT_EQ(Loaded("x.pim"), "inside");
    EXPECT_EQ(Loaded("datax\\y.pim"), "datax");
    // The name is shorter than the prefix and names no file, so the comparison must not run past
    // its end.
    EXPECT_EQ(PackFindFile("data"), 0u);
}

TEST_F(Pack, NumberedGroupsWinOverTheIndex) {
    std::map<std::string, std::string> files;
    // File n holds n * 10 bytes, so a size alone tells which record was used: file 3 has 30 bytes
    // until its record is changed below.
    for (int n = 1; n <= 12; ++n) files["anim/" + std::to_string(n) + ".taf"] = Bytes(std::size_t(n * 10), unsigned(n));
    files["anim/other.taf"] = "o";
    TestPack pack(files, {"--groups", "--index-grouped", "--checksums"});
    ASSERT_TRUE(pack.Mounted());
    EXPECT_EQ(Loaded("anim/12.taf"), files["anim/12.taf"]);
    EXPECT_EQ(Loaded("ANIM\\3.TAF"), files["anim/3.taf"]);
    EXPECT_EQ(PackLookup("anim/3.taf", PACK_EXISTS), 1u);
    EXPECT_EQ(PackLookup("anim/3.taf", PACK_POSITION), 0u);  // numbered files give no position
    EXPECT_EQ(PackFindFile("anim/13.taf"), 0u);
    // The name is not a number, so it can only come from the index, although it shares the
    // directory with the group.
    EXPECT_EQ(Loaded("anim/other.taf"), "o");

    // Shrink the group to 1..5 and make record 3 claim 2 bytes: 12 is then
    // missing though the index holds it, and 3 is served from the group.
    std::vector<std::uint8_t> pak = testsupport::ReadFile(pack.PackPath());
    ASSERT_EQ(std::uint32_t(pak[F::kGroupCountOffset]), 1u);
    Put32(pak, F::kHeaderSize + F::kGroupLastOffset, 5);
    // The group's file records follow the header and the group records, and there is one group
    // here, as checked above.
    std::size_t tables = F::kHeaderSize + F::kGroupRecordSize;
    // The group starts at 1, so file 3 has the record at index 2. The size is the record's first
    // word.
    Put32(pak, tables + 2 * F::kRecordSizeWithChecksums, 2);
    ASSERT_TRUE(testsupport::WriteFile(pack.PackPath(), pak));
    ASSERT_TRUE(pack.Remount());
    // 12 now lies past the group's last number, 5. The answer must be "missing" and not a fall
    // back to the index entry.
    EXPECT_EQ(PackFindFile("anim/12.taf"), 0u);
    EXPECT_EQ(PackLookup("anim/12.taf", PACK_EXISTS), 0u);
    EXPECT_EQ(PackGetFileSize("anim/3.taf", 1), 2u);
}

TEST_F(Pack, QueueRefusals) {
    TestPack pack({{"a.bin", Bytes(4096, 1)}});
    ASSERT_TRUE(pack.Mounted());
    // Static, so that a read still pending when an ASSERT leaves the test early writes into memory
    // that still exists. The asynchronous reads of the other tests use static buffers for the same
    // reason.
    alignas(64) static std::uint8_t buffer[64][4096];
    std::uint32_t pos = PackFindFile("a.bin");
    // With the reads held none can finish, so the 64 requests below occupy all the slots and the
    // next one has to be refused.
    IopPackHoldReads(true);
    std::vector<int> handles;
    for (int i = 0; i < 64; ++i) {
        int h = PackQueueRead(int(pos), 4096, buffer[i], "a.bin", 255, nullptr, nullptr, 0);
        ASSERT_GE(h, 64);
        handles.push_back(h);
    }
    EXPECT_EQ(PackQueueRead(int(pos), 4096, buffer[0], "a.bin", 255, nullptr, nullptr, 0), PACK_QUEUE_FULL);
    // A poll gives -1 while the read is pending, 0 once it is done and a negative code of its own
    // when it failed.
    EXPECT_EQ(PackPollRead(handles[10], nullptr), -1);
    // With 1 the call only reports that something is pending and returns at once. With 0 it blocks
    // until nothing is, so the hold must be lifted before that call.
    EXPECT_EQ(PackWaitAll(1), 1);
    IopPackHoldReads(false);
    EXPECT_EQ(PackWaitAll(0), 0);
    for (int h : handles) EXPECT_EQ(PackPollRead(h, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer[63]), 4096), Bytes(4096, 1));

    // Eight bytes into a 64-aligned buffer is off the boundary a read needs.
    EXPECT_EQ(PackQueueRead(int(pos), 100, buffer[0] + 8, "a.bin", 255, nullptr, nullptr, 0), PACK_BAD_ALIGNMENT);
    EXPECT_EQ(PackQueueRead(int(pos), 0, buffer[0], "a.bin", 255, nullptr, nullptr, 0), PACK_BAD_SIZE);
    EXPECT_EQ(PackQueueRead(int(pos), F::kMaxReadSize + 1, buffer[0], "a.bin", 255, nullptr, nullptr, 0), PACK_BAD_SIZE);
    EXPECT_EQ(PackQueueRead(int(pos), 100, buffer[0], std::string(95, 'n').c_str(), 255, nullptr, nullptr, 0),
              PACK_NAME_TOO_LONG);
    // Handles start at 64, so 10 cannot be one. A value 64 above the last handle must be refused
    // as well, and not taken for the read that was issued.
    EXPECT_EQ(PackPollRead(10, nullptr), PACK_BAD_HANDLE);
    EXPECT_EQ(PackPollRead(handles.back() + 64, nullptr), PACK_BAD_HANDLE);
}

TEST_F(Pack, EveryWaiterWakesWhenTheHeldReadsEnd) {
    TestPack pack({{"a.bin", Bytes(4096, 2)}});
    ASSERT_TRUE(pack.Mounted());
    alignas(64) static std::uint8_t buffer[8][4096];
    std::uint32_t pos = PackFindFile("a.bin");
    IopPackHoldReads(true);
    std::vector<int> handles;
    for (auto& b : buffer) handles.push_back(PackQueueRead(int(pos), 4096, b, "a.bin", 255, nullptr, nullptr, 0));
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    // Three threads wait besides the main one, so a wake-up that reaches a single waiter would
    // leave others blocked and the joins below would hang.
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (PackWaitAll(0) == 0) ++woken;
        });
    // Gives the waiters time to block. One that returned too early would show in the count checked
    // next.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(woken, 0);  // still held
    IopPackHoldReads(false);
    EXPECT_EQ(PackWaitAll(0), 0);
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(woken, 3);
    for (int h : handles) EXPECT_EQ(PackPollRead(h, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer[7]), 4096), Bytes(4096, 2));
}

TEST_F(Pack, PositionsBeyondTheMediumAreReadByName) {
    TestPack pack({{"a.bin", Bytes(300, 4)}});
    ASSERT_TRUE(pack.Mounted());
    alignas(64) static std::uint8_t buffer[320];
    // One past the largest position, zero, and a negative value beyond the range in the other
    // direction. None can be used as a place on the medium, so the name has to decide.
    for (int position : {int(F::kMaxPosition) + 1, 0, -int(F::kMaxPosition) - 5}) {
        // Cleared for each round, or the bytes of the round before would pass the comparison.
        std::memset(buffer, 0, sizeof buffer);
        int h = PackQueueRead(position, 300, buffer, "a.bin", 255, nullptr, nullptr, 0);
        ASSERT_GE(h, 64) << position;
        PackWaitAll(0);
        EXPECT_EQ(PackPollRead(h, nullptr), 0) << position;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 300), Bytes(300, 4)) << position;
    }
}

TEST_F(Pack, PackWithoutPositionsReadsByName) {
    std::map<std::string, std::string> files;
    // The numbered files are served from a group and the one below from the index, so both kinds
    // are read without a position.
    for (int n = 1; n <= 3; ++n) files["n/" + std::to_string(n) + ".bin"] = Bytes(std::size_t(n * 70), unsigned(n));
    files["deep/path/file.dat"] = Bytes(2100, 9);
    TestPack pack(files, {"--no-positions", "--groups"});
    ASSERT_TRUE(pack.Mounted());
    for (const auto& [name, data] : files) EXPECT_EQ(Loaded(name.c_str()), data) << name;
}

TEST_F(Pack, CorruptedChecksummedReadIsReadAgain) {
    const std::string data = Bytes(3001, 5);
    TestPack pack({{"kit.bin", data}, {"filler.bin", Bytes(64, 6)}}, {"--checksums"});
    ASSERT_TRUE(pack.Mounted());
    int before = IopPackReadCount();
    IopPackCorruptNextReads(1);
    EXPECT_EQ(Loaded("kit.bin"), data);
    // Two reads: the corrupted one and the repeat that matched.
    EXPECT_EQ(IopPackReadCount() - before, 2);
    // The bytes that failed the check are dumped at full length, so the dump has the file's size
    // but not its contents.
    std::vector<std::uint8_t> dump = pack.Dir().Read("host/crcfail.dat");
    ASSERT_EQ(dump.size(), data.size());
    EXPECT_NE(std::string(dump.begin(), dump.end()), data);

    // A retry is made in its own slot, so a full queue cannot lose it.
    alignas(64) static std::uint8_t fill[63][64];
    alignas(64) static std::uint8_t kit[3072];
    std::uint32_t fillPos = PackFindFile("filler.bin");
    IopPackHoldReads(true);
    ReadLog log;
    int h = PackReadFileAsync("kit.bin", kit);  // with the directory's checksum
    ASSERT_GE(h, 64);
    // With the kit read these 63 fill the queue of 64. A retry that asked for a new slot would
    // find none.
    for (int i = 0; i < 63; ++i)
        ASSERT_GE(PackQueueRead(int(fillPos), 64, fill[i], "filler.bin", 255, RecordRead, &log, 0), 64);
    // Set while the reads are still held, so the kit read, queued first, is the one to be damaged
    // when they are let go.
    IopPackCorruptNextReads(1);
    IopPackHoldReads(false);
    PackWaitAll(0);
    EXPECT_EQ(PackPollRead(h, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(kit), data.size()), data);
    // One report for each filler read; the kit read was queued without the log.
    EXPECT_EQ(log.calls.load(), 63);
}

TEST_F(Pack, TheSteppedBlankLetsPendingReadsEndFirst) {
    const std::string data = Bytes(40000, 9);
    TestPack pack({{"big.bin", data}});
    ASSERT_TRUE(pack.Mounted());
    alignas(64) static std::uint8_t big[40960];
    const KvoVBlankMode mode = kvoGetVBlankMode();
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    // The hook runs inside the stepped blank and finishes what is pending, so the result does not
    // depend on how fast the IOP's thread is.
    kvoSetVBlankStepHook(&PackFinishPendingReads);
    // A load polled once per frame ends on the first frame, every run.
    for (int run = 0; run < 5; ++run) {
        const int h = PackReadFileAsync("big.bin", big);
        ASSERT_GE(h, 64);
        kvoWaitVBlank();
        // Polled once and not in a loop: a -1 here would mean the blank returned before the read
        // had ended.
        EXPECT_EQ(PackPollRead(h, nullptr), 0) << "run " << run;
    }
    kvoSetVBlankStepHook(nullptr);
    kvoSetVBlankMode(mode);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(big), data.size()), data);
}

TEST_F(Pack, ReadThatNeverMatchesItsChecksumFails) {
    TestPack pack({{"kit.bin", Bytes(500, 7)}}, {"--checksums"});
    ASSERT_TRUE(pack.Mounted());
    alignas(64) static std::uint8_t kit[512];
    // As many bad reads as there are tries, so that no attempt of this one load can succeed.
    IopPackCorruptNextReads(kPackChecksumTries);
    int h = PackReadFileAsync("kit.bin", kit);
    ASSERT_GE(h, 64);
    int rc;
    while ((rc = PackPollRead(h, nullptr)) == -1) kvoDelayThread(100);
    EXPECT_EQ(rc, -3);
    EXPECT_EQ(PackPollRead(h, nullptr), 0);  // the failure is reported once

    // The first load used up the whole count, so it is set again for the blocking load.
    IopPackCorruptNextReads(kPackChecksumTries);
    EXPECT_EQ(Loaded("kit.bin"), "");  // an empty block, never corrupt data
}

TEST_F(Pack, FailedReadIsKeptUntilItsOwnerLooks) {
    TestPack pack({{"a.bin", Bytes(200, 8)}});
    ASSERT_TRUE(pack.Mounted());
    alignas(64) static std::uint8_t buffer[256];
    IopPackFailNextReads(1, -2);
    int h = PackReadFileAsync("a.bin", buffer);
    ASSERT_GE(h, 64);
    EXPECT_EQ(PackWaitAll(0), 0);  // a failed read is not pending
    // Handling completions must not swallow the failure: no function was given for this read, so
    // only a poll of its handle can report it.
    PackProcessCompletions();
    EXPECT_EQ(PackPollRead(h, nullptr), -2);
    EXPECT_EQ(PackPollRead(h, nullptr), 0);

    ReadLog log;
    IopPackFailNextReads(1, -4);
    std::uint32_t pos = PackFindFile("a.bin");
    ASSERT_GE(PackQueueRead(int(pos), 200, buffer, "a.bin", 255, RecordRead, &log, 0), 64);
    PackWaitAll(0);
    EXPECT_EQ(log.calls.load(), 1);
    // A failed read still calls its function, once, and tells it by a size of 0.
    EXPECT_EQ(log.size.load(), 0u);

    IopPackFailNextReads(1, -3);
    int ipu = PackReadIPU("a.bin", int(pos), 200, buffer);
    ASSERT_GE(ipu, 64);
    // PackSyncIPU gives 1 while the read runs, -1 when it failed and 0 when there is nothing to
    // report. Like the poll, it reports a failure once.
    int sync;
    while ((sync = PackSyncIPU(0)) == 1) kvoDelayThread(100);
    EXPECT_EQ(sync, -1);
    EXPECT_EQ(PackSyncIPU(0), 0);
}

TEST_F(Pack, LoadFileNeverReturnsUnreadBytes) {
    TestPack pack({{"a.bin", Bytes(700, 9)}});
    ASSERT_TRUE(pack.Mounted());
    struct Case {
        const char* what;
        int fail;
        std::string name;
    };
    // The last name has 100 leading separators, which the lookup skips, so the file is found. At
    // 105 characters it is still too long for a read request, which refuses 95.
    const Case cases[] = {
        {"missing", 0, "b.bin"},
        {"read fails", -3, "a.bin"},
        {"name too long to send", 0, std::string(100, '\\') + "a.bin"},
    };
    for (const Case& c : cases) {
        if (c.fail) IopPackFailNextReads(1, c.fail);
        // A value that is not 0, so the check proves that the call wrote the size.
        std::uint32_t size = 99;
        void* block = LoadFile_func(nullptr, c.name.c_str(), &size);
        ASSERT_NE(block, nullptr) << c.what;
        EXPECT_EQ(size, 0u) << c.what;
        // Even an empty block has a readable first byte, and it is zero, so a caller that takes
        // the block for text sees an empty string.
        EXPECT_EQ(static_cast<std::uint8_t*>(block)[0], 0) << c.what;
        Free(block);
        alignas(64) static std::uint8_t buffer[768];
        // The load above consumed the failure, so the overload that fills the caller's buffer
        // needs one of its own.
        if (c.fail) IopPackFailNextReads(1, c.fail);
        EXPECT_EQ(LoadFile_func(nullptr, c.name.c_str(), static_cast<void*>(buffer)), 0u) << c.what;
    }
    IopPackFailNextReads(0, -3);
    alignas(64) static std::uint8_t buffer[768];
    EXPECT_EQ(LoadFile_func(nullptr, "a.bin", static_cast<void*>(buffer)), 700u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 700), Bytes(700, 9));
}

TEST_F(Pack, LoadFileWaitsForRoomInAFullQueue) {
    TestPack pack({{"a.bin", Bytes(100, 10)}, {"b.bin", Bytes(900, 11)}});
    ASSERT_TRUE(pack.Mounted());
    alignas(64) static std::uint8_t buffer[64][128];
    std::uint32_t pos = PackFindFile("a.bin");
    IopPackHoldReads(true);
    for (int i = 0; i < 64; ++i)
        ASSERT_GE(PackQueueRead(int(pos), 100, buffer[i], "a.bin", 255, nullptr, nullptr, 0), 64);
    // Started after the last ASSERT in the test: an early return past a thread that was not joined
    // would end the whole program. It has to be another thread, since the load below blocks this
    // one until a slot is free.
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        IopPackHoldReads(false);
    });
    EXPECT_EQ(Loaded("b.bin"), Bytes(900, 11));
    release.join();
}

TEST_F(Pack, AsyncLoadReportsArrivalAndMissingFiles) {
    TestPack pack({{"a.bin", Bytes(40001, 12)}});
    ASSERT_TRUE(pack.Mounted());
    std::uint32_t size = 0;
    void* block = nullptr;
    int h = LoadFileAsyncStart(nullptr, "a.bin", &size, &block, true);
    ASSERT_GE(h, 64);
    // The size given at the start is the rounded one: 40001 bytes take 626 units of 64, or 40064.
    // The exact 40001 is known from the poll that returns 1.
    EXPECT_EQ(size, 40064u);
    std::uint32_t arrived = 0;
    int rc;
    while ((rc = LoadFileAsyncPoll(h, &arrived)) == 0) EXPECT_LE(arrived, 40000u);  // the tail comes last
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(arrived, 40001u);
    EXPECT_EQ(std::string(static_cast<char*>(block), 40001), Bytes(40001, 12));
    Free(block);

    block = nullptr;
    // A missing file still hands out a block, which the caller has to free as after a successful
    // load.
    EXPECT_EQ(LoadFileAsyncStart(nullptr, "missing.bin", &size, &block, true), PACK_NOT_FOUND);
    EXPECT_EQ(size, 0u);
    EXPECT_NE(block, nullptr);
    Free(block);
}

TEST_F(Pack, ExistsAndSizes) {
    TestPack pack({{"Ai/InputEvents.xml", "<EVENTS/>"}, {"raw.XML", "<R/>"}, {"size.bin", Bytes(77, 1)}});
    ASSERT_TRUE(pack.Mounted());
    EXPECT_EQ(Exists("Ai/InputEvents.xml"), 1);  // tested as ".cml"
    EXPECT_EQ(Exists("AI/INPUTEVENTS.XML"), 1);  // any case, as the reader loads it
    EXPECT_EQ(Exists("Ai/InputEvents.cml"), 1);
    EXPECT_EQ(Exists("raw.XML"), 1);  // cmlc compiled it: raw.cML
    EXPECT_EQ(Exists("size.bin"), 1);
    EXPECT_EQ(Exists("nothing.xml"), 0);
    EXPECT_EQ(Exists(""), 0);
    EXPECT_EQ(Exists(nullptr), 0);
    EXPECT_EQ(GetFileSize("size.bin"), 77u);
    EXPECT_EQ(GetFileSize("none.bin"), 0u);
    EXPECT_FALSE(IsFileOverrideEnabled());

    // Seven characters and the terminator fit, so the long name below is cut to "averyve".
    char out[8] = "keep";
    CopyFileNamePart("a\\b/c.pim", out, sizeof out);
    EXPECT_STREQ(out, "c.pim");
    CopyFileNamePart("a\\b\\", out, sizeof out);
    EXPECT_STREQ(out, "c.pim");  // nothing copied for an empty part
    CopyFileNamePart("averyverylongname.pim", out, sizeof out);
    EXPECT_STREQ(out, "averyve");
}

TEST_F(Pack, DiscEventsReachTheErrorFunction) {
    TestPack pack({{"a.bin", "a"}});
    ASSERT_TRUE(pack.Mounted());
    // Static because the function set below is a lambda without captures, as a plain function
    // pointer requires, and so cannot reach a local variable.
    static std::atomic<int> last{0};
    SetPackErrorCallback([](int event) { last = event; });
    IopPackRaiseDiscEvent(4);
    // The number of polls is limited, so a lost event fails the check below instead of hanging the
    // test.
    for (int i = 0; i < 5000 && last != 4; ++i) kvoDelayThread(200);
    EXPECT_EQ(last.load(), 4);

    static std::string printed;
    printed.clear();
    KvoDebugSink old = kvoSetDebugSink([](const char* text, std::size_t n, void*) { printed.append(text, n); },
                                       nullptr);
    // Called directly, to test the text printed by the function that TearDown puts back.
    PackErrorCallback(2);
    kvoSetDebugSink(old, nullptr);
    EXPECT_EQ(printed, "PFS(_PackErrorCallback): Tray open!\n");
}

TEST_F(Pack, BrokenPacksAreRefused) {
    TestPack pack({{"a.bin", "a"}});
    ASSERT_TRUE(pack.Mounted());
    std::vector<std::uint8_t> good = testsupport::ReadFile(pack.PackPath());
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"index beyond the largest read", F::kIndexSizeOffset, 0x7fffffff},
        {"index beyond the file", F::kIndexSizeOffset, 1 << 20},
        {"class offset beyond the index", F::kClassOffsetsOffset + 4 * 1, 5000},
        {"a group that is not there", F::kGroupCountOffset, 3},
    };
    for (const Case& c : cases) {
        // Each case starts from the intact pack, so a refusal can only come from the one value
        // changed.
        std::vector<std::uint8_t> bad = good;
        Put32(bad, c.at, c.value);
        ASSERT_TRUE(testsupport::WriteFile(pack.PackPath(), bad));
        // The earlier pack must not stay in use after a refused open: nothing is mounted and
        // lookups find nothing.
        EXPECT_FALSE(pack.Remount()) << c.what;
        EXPECT_FALSE(PackIsMounted()) << c.what;
        EXPECT_EQ(PackFindFile("a.bin"), 0u) << c.what;
    }
    ASSERT_TRUE(testsupport::WriteFile(pack.PackPath(), good));
    EXPECT_TRUE(pack.Remount());
    EXPECT_EQ(Loaded("a.bin"), "a");
}

// A name index that breaks its own rules is refused at open with a debug
// line naming the first bad entry; the mended pack opens again.
TEST_F(Pack, DamagedNameIndexIsRefusedAtOpen) {
    TestPack pack(testsupport::DamagePackFiles());
    ASSERT_TRUE(pack.Mounted());
    EXPECT_EQ(Loaded("kits/hoop.pim"), "hoop");
    const std::vector<std::uint8_t> good = testsupport::ReadFile(pack.PackPath());
    const testsupport::PackIndexLayout layout = testsupport::PackIndexOf(good);
    ASSERT_EQ(layout.entries.size(), 4u);
    for (const testsupport::PackIndexDamage& damage : testsupport::PackIndexDamages()) {
        std::vector<std::uint8_t> bad = good;
        damage.apply(bad, layout);
        ASSERT_TRUE(testsupport::WriteFile(pack.PackPath(), bad));
        static std::string printed;
        printed.clear();
        KvoDebugSink old =
            kvoSetDebugSink([](const char* text, std::size_t n, void*) { printed.append(text, n); }, nullptr);
        EXPECT_FALSE(pack.Remount()) << damage.what;
        kvoSetDebugSink(old, nullptr);
        // The search includes the colon before the text and the line end after it, so a longer or
        // differently worded message does not pass.
        EXPECT_NE(printed.find(": " + damage.said + "\n"), std::string::npos) << damage.what << ": " << printed;
        EXPECT_FALSE(PackIsMounted()) << damage.what;
        EXPECT_EQ(PackFindFile("t.bin"), 0u) << damage.what;
    }
    ASSERT_TRUE(testsupport::WriteFile(pack.PackPath(), good));
    EXPECT_TRUE(pack.Remount());
    EXPECT_EQ(Loaded("kits/hoop.pim"), "hoop");
}

// Doubled separators name the same file for the lookup and for the read,
// also where the IOP's module reads by name (a pack without positions).
TEST_F(Pack, DoubledSeparatorsAreReadWhereTheyAreFound) {
    const std::string home = Bytes(300, 3);
    // The first round reads by position and the second by name, where the IOP has to resolve the
    // doubled separators itself.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--no-positions"}}) {
        TestPack pack({{"textures/kits/home.pim", home}}, options);
        ASSERT_TRUE(pack.Mounted());
        for (const char* name : {"host0:\\\\Textures\\\\Kits\\\\Home.PIM", "Textures//Kits//Home.PIM",
                                 "cdrom0:\\\\textures\\kits//\\home.pim"}) {
            EXPECT_NE(PackFindFile(name), 0u) << name;
            EXPECT_EQ(Loaded(name), home) << name << (options.empty() ? "" : " without positions");
        }
    }
}

// A size beyond the pack's own length is refused before anything is
// allocated for it: an empty block, size 0, nothing read; an async load
// says so with its own code, and a heap that cannot make a block with
// another.
TEST_F(Pack, ImpossibleSizesAndFullHeapsAreRefused) {
    TestPack pack({{"big.bin", Bytes(100, 1)}, {"mid.bin", Bytes(70000, 2)}});
    ASSERT_TRUE(pack.Mounted());
    // Taken before the damage below: the limit is the length of the whole pack file, which no
    // stored file can exceed.
    EXPECT_EQ(PackLargestFileSize(), std::uint32_t(testsupport::ReadFile(pack.PackPath()).size()));
    std::vector<std::uint8_t> pak = testsupport::ReadFile(pack.PackPath());
    const testsupport::PackIndexLayout layout = testsupport::PackIndexOf(pak);
    ASSERT_EQ(layout.entries.size(), 2u);
    Put32(pak, layout.entries[0] + F::kEntrySizeOffset, 0x80000000u);  // big.bin claims 2 GiB
    ASSERT_TRUE(testsupport::WriteFile(pack.PackPath(), pak));
    ASSERT_TRUE(pack.Remount());
    {
        memtest::DebugCapture debug;
        std::uint32_t size = 99;
        void* block = LoadFile_func(nullptr, "big.bin", &size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(size, 0u);
        Free(block);
        alignas(64) static std::uint8_t buffer[128];
        EXPECT_EQ(LoadFile_func(nullptr, "big.bin", static_cast<void*>(buffer)), 0u);
        void* async = nullptr;
        EXPECT_EQ(LoadFileAsyncStart(nullptr, "big.bin", &size, &async, true), PACK_BAD_SIZE);
        EXPECT_EQ(size, 0u);
        ASSERT_NE(async, nullptr);
        Free(async);
        // 2147483648 is 0x80000000 printed as unsigned; treated as signed it would be negative and
        // slip under the limit.
        EXPECT_NE(debug.Text().find("big.bin claims 2147483648 bytes, more than the pack holds"), std::string::npos)
            << debug.Text();
    }
    // The heap taken but for a little: the 70,000-byte block cannot be made.
    std::vector<void*> taken;
    {
        // The attempts below are meant to fail, so what the heap prints about them is kept off the
        // debug channel.
        memtest::DebugCapture quiet;
        // Takes blocks of 1 MiB until none can be made, then of half that size, and so on down to
        // 1024 bytes. What is left cannot hold even the smallest of them.
        for (std::size_t chunk = 1u << 20; chunk >= 1024; chunk /= 2)
            while (void* p = Malloc(chunk)) taken.push_back(p);
        ASSERT_FALSE(taken.empty());
        Free(taken.back());  // the smallest: room for empty blocks only
        taken.pop_back();
        std::uint32_t size = 0;
        // Not null beforehand, so the check shows that the call itself cleared it. With no memory
        // the async start gives no block, unlike its other refusals.
        void* async = reinterpret_cast<void*>(1);
        EXPECT_EQ(LoadFileAsyncStart(nullptr, "mid.bin", &size, &async, true), LOAD_NO_MEMORY);
        EXPECT_EQ(async, nullptr);
        void* block = LoadFile_func(nullptr, "mid.bin", &size);
        EXPECT_NE(block, nullptr);  // an empty block, not null
        EXPECT_EQ(size, 0u);
        Free(block);
    }
    for (void* p : taken) Free(p);
    // Loads again once the memory is back, so the failed attempts left nothing behind that blocks
    // the file.
    EXPECT_EQ(Loaded("mid.bin"), Bytes(70000, 2));
}

TEST_F(Pack, MissingPackIsRefused) {
    TestPack pack({{"a.bin", "a"}});
    ASSERT_TRUE(pack.Mounted());
    // The failed open also drops the pack that was mounted before.
    EXPECT_EQ(OpenPackFile("\\KOBROOT\\no_such.pak"), -1);
    EXPECT_FALSE(PackIsMounted());
    // The cast selects the overload that fills a buffer and returns the size; a bare nullptr would
    // fit both overloads.
    EXPECT_EQ(LoadFile_func(nullptr, "a.bin", static_cast<void*>(nullptr)), 0u);
}

TEST(PackPaths, ResolveForTheMedium) {
    struct Case {
        const char* name;
        bool disc;
        const char* path;
    };
    // For the disc only the file name is kept: "d:/speech/english.pak" loses its directory, goes
    // under \\KOBROOT and gets ";1", which is not added twice. For the host the whole path is kept
    // below \\KOBROOT, so that directory can appear twice, and a trailing separator is dropped.
    const Case cases[] = {
        {"\\KOBROOT\\pack_ee.pak", true, "cdrom0:\\KOBROOT\\PACK_EE.PAK;1"},
        {"cdrom0:\\KOBROOT\\pack_iop.pak;1", true, "cdrom0:\\KOBROOT\\PACK_IOP.PAK;1"},
        {"d:/speech/english.pak", true, "cdrom0:\\KOBROOT\\ENGLISH.PAK;1"},
        {"\\KOBROOT\\pack_ee.pak", false, "host0:\\KOBROOT\\KOBROOT\\PACK_EE.PAK"},
        {"host0:data/x.pak\\", false, "host0:\\KOBROOT\\DATA\\X.PAK"},
        {"", true, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PackResolvePath(c.name, c.disc), c.path) << c.name;
}

TEST_F(Pack, XmlFilesAreReadFromTheirCompiledForm) {
    // The second file stands under the compiled extension but holds 40 bytes that are no compiled
    // XML, so it is found and then has to be rejected by its contents.
    TestPack pack({{"stats/stats.xml", "<STATS><TEAMS>20</TEAMS></STATS>"}, {"broken.cml", std::string(40, '\x7f')}});
    ASSERT_TRUE(pack.Mounted());
    XmlFile file("stats\\stats.xml");
    ASSERT_NE(file.RootNode(), nullptr);
    EXPECT_EQ(file.RootNode()->SelectSingleNode("TEAMS")->NodeIntValue(), 20);
    file.Unload();
    EXPECT_EQ(file.RootNode(), nullptr);
    EXPECT_TRUE(file.Load("STATS/STATS.XML"));
    EXPECT_FALSE(file.Load("missing.xml"));
    // A failed load leaves no tree, not the one loaded just before, so callers must check the
    // result before using the root.
    EXPECT_EQ(file.RootNode(), nullptr);
    EXPECT_FALSE(file.Load("broken.xml"));
    EXPECT_EQ(file.RootNode(), nullptr);
    // A name of 300 characters must be refused as a plain failure.
    EXPECT_FALSE(file.Load(std::string(300, 'a').c_str()));
}
