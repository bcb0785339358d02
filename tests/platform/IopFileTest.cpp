// Host file I/O stand-in: device paths onto host folders, refusals of paths
// that leave their folder, and the file calls.
#include "platform/host/HostConfig.h"
#include "platform/iop/IopFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class IopFile : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/iopfileXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "disc/KOBROOT");
        fs::create_directories(m_root / "disc/Movies");
        fs::create_directories(m_root / "host");
        fs::create_directories(m_root / "outside");
        Write(m_root / "disc/KOBROOT/pack_ee.pak", "PACK-EE");
        Write(m_root / "disc/Movies/Intro.PSS", "MOVIE");
        Write(m_root / "outside/secret.txt", "SECRET");
        fs::create_symlink("../../outside/secret.txt", m_root / "disc/KOBROOT/out.pak");
        fs::create_symlink("../outside", m_root / "disc/LINK");
        fs::create_symlink("pack_ee.pak", m_root / "disc/KOBROOT/alias.pak");  // stays inside
        fs::create_symlink("../../outside/new.txt", m_root / "host/dangling");

        m_saved = GetHostConfig();
        GetHostConfig().discDir = (m_root / "disc").string();
        GetHostConfig().hostDir = (m_root / "host").string();
    }
    void TearDown() override {
        GetHostConfig() = m_saved;
        fs::remove_all(m_root);
    }
    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    // The whole file behind a device path, or "error N" for a refused open.
    static std::string ReadAll(const char* name) {
        int fd = kvoOpen(name, KVO_O_RDONLY);
        if (fd < 0) return "error " + std::to_string(-fd);
        char buf[64];
        int n = kvoRead(fd, buf, sizeof buf);
        kvoClose(fd);
        return n < 0 ? "read error" : std::string(buf, static_cast<std::size_t>(n));
    }

    fs::path m_root;
    HostConfig m_saved;
};

}  // namespace

TEST_F(IopFile, DevicePathsMapOntoTheirFolders) {
    const std::string refused = "error " + std::to_string(ENOENT);
    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"cdrom0:\\KOBROOT\\PACK_EE.PAK;1", "PACK-EE"},  // disc form: upper case, version
        {"cdrom0:\\kobroot\\pack_ee.pak", "PACK-EE"},
        {"cdrom:/KOBROOT//pack_ee.pak;1", "PACK-EE"},
        {"CDROM0:\\MOVIES\\INTRO.PSS;1", "MOVIE"},
        {"cdrom0:\\KOBROOT\\.\\alias.pak", "PACK-EE"},  // a link inside the folder
        {"cdrom0:\\KOBROOT\\MISSING.PAK;1", refused},
        {"cdrom0:\\KOBROOT\\..\\..\\outside\\secret.txt", refused},
        {"cdrom0:\\KOBROOT\\..\\KOBROOT\\pack_ee.pak", refused},  // no ".." at all
        {"cdrom0:\\KOBROOT\\OUT.PAK;1", refused},                // link pointing out
        {"cdrom0:\\LINK\\secret.txt", refused},                  // folder link pointing out
        {"cdrom0:c:\\KOBROOT\\pack_ee.pak", refused},            // drive form
        {"/etc/passwd", refused},                                // no device: not a host path
        {"mc0:\\KOBROOT\\pack_ee.pak", refused},                 // no such device here
        {"cdrom0:\\KOBROOT", "error " + std::to_string(EISDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(c.name), c.expected);
    }

    std::string path;
    ASSERT_TRUE(HostResolveDiscPath("\\KOBROOT\\PACK_EE.PAK;1", &path));
    EXPECT_EQ(fs::canonical(path), fs::canonical(m_root / "disc/KOBROOT/pack_ee.pak"));
    EXPECT_TRUE(HostResolveDiscPath("cdrom0:\\KOBROOT\\pack_ee.pak;1", &path));
    EXPECT_FALSE(HostResolveDiscPath("host0:\\KOBROOT\\pack_ee.pak", &path));
    EXPECT_FALSE(HostResolveUnder((m_root / "nowhere").string(), "x", &path));
}

TEST_F(IopFile, ReadSeekAndWriteOnlyOnTheHost) {
    int fd = kvoOpen("cdrom0:\\KOBROOT\\PACK_EE.PAK;1", KVO_O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(kvoLseek(fd, 0, KVO_SEEK_END), 7);
    EXPECT_EQ(kvoLseek(fd, 5, KVO_SEEK_SET), 5);
    char buf[8] = {};
    EXPECT_EQ(kvoRead(fd, buf, 8), 2);  // only what is left
    EXPECT_EQ(std::string(buf, 2), "EE");
    EXPECT_EQ(kvoRead(fd, buf, 8), 0);
    EXPECT_EQ(kvoLseek(fd, -3, KVO_SEEK_CUR), 4);
    EXPECT_EQ(kvoLseek(fd, 0, 9), -EINVAL);
    EXPECT_EQ(kvoWrite(fd, "x", 1), -EACCES);
    EXPECT_EQ(kvoClose(fd), 0);
    EXPECT_EQ(kvoClose(fd), -EBADF);
    EXPECT_EQ(kvoRead(fd, buf, 1), -EBADF);

    // The disc is read only.
    EXPECT_EQ(kvoOpen("cdrom0:\\KOBROOT\\new.dat", KVO_O_WRONLY | KVO_O_CREAT), -EACCES);

    // host0: files can be made and written, and read back under any case.
    fd = kvoOpen("host0:\\crcfail.dat", KVO_O_WRONLY | KVO_O_CREAT | KVO_O_TRUNC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(kvoWrite(fd, "dump", 4), 4);
    kvoClose(fd);
    EXPECT_EQ(ReadAll("host:\\CRCFAIL.DAT"), "dump");
    EXPECT_TRUE(fs::exists(m_root / "host/crcfail.dat"));

    // Creating through a link that points out is refused.
    EXPECT_LT(kvoOpen("host0:\\dangling", KVO_O_WRONLY | KVO_O_CREAT), 0);
    EXPECT_FALSE(fs::exists(m_root / "outside/new.txt"));
}
