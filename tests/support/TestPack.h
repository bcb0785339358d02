// Mounting a pack made in a test as the game's main pack.
//
//   testsupport::TestPack pack({{"stats/stats.xml", "<STATS>...</STATS>"},
//                               {"stats/teams.bin", bytes}});
//   ASSERT_TRUE(pack.Mounted());
//   XmlFile file("stats\\stats.xml");   // read from the pack
//
// Files are written below a temporary folder (".xml" files compiled to
// ".cml" by cmlc, as on the demo disc), packed by mkpak into
// <folder>/disc/KOBROOT/pack_ee.pak and opened through the pack file system,
// which is started once per test program over the in-process IOP. The disc
// and host folders point into the temporary folder while the object lives.
// Header-only: a test program that uses it links foundation.
#pragma once

#include "foundation/PackFile.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// Starts the pack file system once (IOP modules, call-back thread).
inline bool StartPackFileSystem() {
    static const bool started = [] {
        IopPackModuleRegister();
        IopStreamModuleRegister();
        return InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1",
                                  nullptr, nullptr) == 0;
    }();
    return started;
}

class TestPack {
public:
    // files: path below the pack's root -> bytes. options go to mkpak.
    TestPack(std::initializer_list<std::pair<const std::string, std::string>> files,
             const std::vector<std::string>& options = {})
        : TestPack(std::map<std::string, std::string>(files), options) {}
    explicit TestPack(const std::map<std::string, std::string>& files, const std::vector<std::string>& options = {}) {
        m_Dir.MakeDir("src");
        m_Dir.MakeDir("host");
        for (const auto& [name, bytes] : files) {
            std::string path = m_Dir.Write("src/" + name, bytes);
            if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".xml") == 0 ||
                                    name.compare(name.size() - 4, 4, ".XML") == 0)) {
                if (!RunToolOk("cmlc", {path})) return;
                std::remove(path.c_str());
            }
        }
        std::vector<std::string> args = options;
        args.push_back(m_Dir.Path("src"));
        args.push_back(m_Dir.Path("disc/KOBROOT/pack_ee.pak"));
        if (!RunToolOk("mkpak", args)) return;
        m_Mounted = Remount();
    }

    ~TestPack() {
        if (!m_Saved) return;
        HostConfig& config = GetHostConfig();
        config.discDir = m_SavedDisc;
        config.hostDir = m_SavedHost;
    }

    TestPack(const TestPack&) = delete;
    TestPack& operator=(const TestPack&) = delete;

    // Opens the pack again (after a test changed its bytes).
    bool Remount() {
        HostConfig& config = GetHostConfig();
        if (!m_Saved) {
            m_SavedDisc = config.discDir;
            m_SavedHost = config.hostDir;
            m_Saved = true;
        }
        config.discDir = m_Dir.Path("disc");
        config.hostDir = m_Dir.Path("host");
        if (!StartPackFileSystem()) {
            ADD_FAILURE() << "the pack file system did not start";
            return false;
        }
        m_Mounted = OpenPackFile("\\KOBROOT\\pack_ee.pak") == 0;
        return m_Mounted;
    }

    bool Mounted() const { return m_Mounted; }
    const TempDir& Dir() const { return m_Dir; }
    std::string PackPath() const { return m_Dir.Path("disc/KOBROOT/pack_ee.pak"); }

private:
    TempDir m_Dir;
    bool m_Mounted = false;
    bool m_Saved = false;
    std::string m_SavedDisc, m_SavedHost;
};

}  // namespace testsupport
