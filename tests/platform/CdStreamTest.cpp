// The disc library's file search and streaming over the disc folder: a
// found file's size and first sector, whole sectors with the last one
// padded, and what is not there.
#include "platform/cdvd/CdStream.h"
#include "platform/host/HostConfig.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CdStream, FindsAndStreamsDiscFilesInWholeSectors) {
    testsupport::TempDir dir;
    const HostConfig saved = GetHostConfig();
    GetHostConfig().discDir = dir.Path("disc");
    std::string bytes(5000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    dir.Write("disc/KOBROOT/MOVIE.PSS", bytes);
    dir.Write("disc/KOBROOT/OTHER.PSS", "x");

    KvoCdFile file{}, other{};
    ASSERT_EQ(kvoCdSearchFile(&file, "\\KOBROOT\\MOVIE.PSS;1"), 1);
    EXPECT_EQ(file.size, 5000u);
    EXPECT_STREQ(file.name, "MOVIE.PSS;1");
    ASSERT_EQ(kvoCdSearchFile(&other, "\\kobroot\\other.pss;1"), 1);
    EXPECT_NE(file.lsn, other.lsn);
    EXPECT_EQ(kvoCdSearchFile(&other, "\\KOBROOT\\NONE.PSS;1"), 0);
    EXPECT_EQ(kvoCdSearchFile(&other, "\\..\\..\\etc\\passwd;1"), 0);

    EXPECT_EQ(kvoCdStInit(80, 5, nullptr), 1);
    EXPECT_EQ(kvoCdStStart(file.lsn + 1000), 0);
    std::vector<std::uint8_t> buffer(3 * kKvoCdSectorBytes, 0xEE);
    EXPECT_EQ(kvoCdStRead(1, buffer.data()), 0);  // nothing streams
    ASSERT_EQ(kvoCdStStart(file.lsn), 1);
    EXPECT_EQ(kvoCdStRead(1, buffer.data()), 1);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 2048), bytes.substr(0, 2048));
    // 2,952 bytes left: two sectors, the second padded with zeros.
    EXPECT_EQ(kvoCdStRead(3, buffer.data()), 2);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 2952), bytes.substr(2048));
    EXPECT_EQ(buffer[2952], 0);
    EXPECT_EQ(buffer[4095], 0);
    EXPECT_EQ(buffer[4096], 0xEE);
    EXPECT_EQ(kvoCdStRead(1, buffer.data()), 0);
    EXPECT_EQ(kvoCdStStop(), 1);
    GetHostConfig() = saved;
}
