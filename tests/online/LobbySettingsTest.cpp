// The lobby settings from "config/lobby.xml": entries read, refused entries
// and a missing file keep the defaults, and the key is never shown.
#include "online/soapbase/LobbySettings.h"

#include "foundation/PackFile.h"
#include "platform/host/HostConfig.h"
#include "support/DebugCapture.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using VRAN_SOAP::LobbySettings;

namespace {

// Takes exactly kTextLength bytes, because the key is a fixed byte array and its text is not read
// as a terminated string.
std::string KeyText(const LobbySettings& settings) {
    return std::string(reinterpret_cast<const char*>(settings.Key().bytes), VRAN_SOAP::LobbyKey::kTextLength);
}

// Checks the bytes from kTextLength up to kSize, the part KeyText leaves out, so the two helpers
// together cover the whole key.
bool KeyTailIsZero(const LobbySettings& settings) {
    for (int i = VRAN_SOAP::LobbyKey::kTextLength; i < VRAN_SOAP::LobbyKey::kSize; ++i) {
        if (settings.Key().bytes[i] != 0) return false;
    }
    return true;
}

// The settings of one lobby.xml, loaded from a pack; debug holds what the
// load printed.
LobbySettings LoadXml(const std::string& xml, std::string& debug) {
    // The pack is a local that lives until the return, so "config/lobby.xml" stays mounted while
    // Load runs.
    testsupport::TestPack pack({{"config/lobby.xml", xml}});
    EXPECT_TRUE(pack.Mounted());
    testsupport::DebugCapture capture;
    LobbySettings settings;
    // Load is expected to succeed for refused entries too, since the refusal cases below also come
    // through this helper. Only the missing file makes it return false.
    EXPECT_TRUE(settings.Load());
    debug = capture.text;
    return settings;
}

}  // namespace

TEST(LobbySettings, DefaultsAreTheLoopbackServersAndTheSharedKey) {
    // No Load here: these values come from the constructor alone, and the later tests compare
    // against the same ones.
    const LobbySettings settings;
    EXPECT_EQ(settings.Server(0), "http://127.0.0.1");
    EXPECT_EQ(settings.Server(1), "http://localhost");
    EXPECT_EQ(KeyText(settings), "LoopbackKey");
    EXPECT_TRUE(KeyTailIsZero(settings));
    EXPECT_TRUE(settings.IsDefaultKey());
    EXPECT_EQ(settings.TimeoutSeconds(), 10);
    EXPECT_EQ(settings.TransferSeconds(), 30);
}

TEST(LobbySettings, ReadsEveryEntry) {
    std::string debug;
    const LobbySettings settings = LoadXml(
        "<LOBBY><SERVER>http://lobby-1.example</SERVER><SERVER>http://10.0.0.2</SERVER>"
        "<KEY>Another#Key</KEY><TIMEOUT>5</TIMEOUT><TRANSFER>60</TRANSFER></LOBBY>",
        debug);
    EXPECT_EQ(settings.Server(0), "http://lobby-1.example");
    EXPECT_EQ(settings.Server(1), "http://10.0.0.2");
    EXPECT_EQ(KeyText(settings), "Another#Key");
    EXPECT_TRUE(KeyTailIsZero(settings));
    EXPECT_FALSE(settings.IsDefaultKey());
    EXPECT_EQ(settings.TimeoutSeconds(), 5);
    EXPECT_EQ(settings.TransferSeconds(), 60);
    // A file with both servers, a key and both times prints nothing, so any debug text means that
    // an entry was missing or refused.
    EXPECT_EQ(debug, "");
}

TEST(LobbySettings, RefusedEntriesKeepTheDefaultsWithADebugLineThatNeverShowsTheKey) {
    struct Case {
        const char* entries;
        const char* line;  // in the debug output
    };
    // The servers fail by scheme, empty host, path, port, space and user name. The keys have 10
    // and 12 characters where 11 are needed; the tab and umlaut keys are 11 bytes long, so it is
    // their characters that are refused. 99999999999 does not fit in 32 bits.
    const Case cases[] = {
        {"<SERVER>https://lobby</SERVER>", "SERVER 0"},
        {"<SERVER>http://</SERVER>", "SERVER 0"},
        {"<SERVER>http://lobby/path</SERVER>", "SERVER 0"},
        {"<SERVER>http://lobby:80</SERVER>", "SERVER 0"},
        {"<SERVER>http://a b</SERVER>", "SERVER 0"},
        {"<SERVER>http://user@lobby</SERVER>", "SERVER 0"},
        {"<KEY>TenLetters</KEY>", "KEY"},
        {"<KEY>TwelveLetter</KEY>", "KEY"},
        {"<KEY>Tab\tinKey12</KEY>", "KEY"},
        {"<KEY>Umlaut\xc3\xa4Key</KEY>", "KEY"},
        {"<KEY></KEY>", "KEY"},
        {"<TIMEOUT>0</TIMEOUT>", "TIMEOUT"},
        {"<TIMEOUT>-5</TIMEOUT>", "TIMEOUT"},
        {"<TIMEOUT>5s</TIMEOUT>", "TIMEOUT"},
        {"<TRANSFER>99999999999</TRANSFER>", "TRANSFER"},
    };
    for (const Case& c : cases) {
        std::string debug;
        const LobbySettings settings = LoadXml(std::string("<LOBBY>") + c.entries + "</LOBBY>", debug);
        SCOPED_TRACE(c.entries);
        EXPECT_EQ(settings.Server(0), "http://127.0.0.1");
        EXPECT_EQ(settings.Server(1), "http://localhost");
        EXPECT_TRUE(settings.IsDefaultKey());
        EXPECT_EQ(settings.TimeoutSeconds(), 10);
        EXPECT_EQ(settings.TransferSeconds(), 30);
        // The output is searched, not compared whole, because an entry left out can print a line
        // too, as the test with one server shows.
        EXPECT_NE(debug.find(c.line), std::string::npos) << debug;
        // "Letter" is part of both keys of the wrong length, so finding it would mean that a
        // refused key was printed.
        EXPECT_EQ(debug.find("Letter"), std::string::npos) << debug;
        EXPECT_EQ(debug.find("LoopbackKey"), std::string::npos) << debug;
    }
}

TEST(LobbySettings, OneServerEntryReplacesTheFirstOnly) {
    std::string debug;
    const LobbySettings settings = LoadXml(
        "<LOBBY><SERVER>http://lobby</SERVER><KEY>Another#Key</KEY><TIMEOUT>5</TIMEOUT><TRANSFER>6</TRANSFER></LOBBY>",
        debug);
    EXPECT_EQ(settings.Server(0), "http://lobby");
    EXPECT_EQ(settings.Server(1), "http://localhost");
    // The absent second SERVER is reported, although the first was accepted and slot 1 simply
    // keeps its default.
    EXPECT_NE(debug.find("SERVER"), std::string::npos);
    EXPECT_EQ(debug.find("Another#Key"), std::string::npos);
}

TEST(LobbySettings, MissingFileKeepsTheDefaults) {
    // A pack without the file is mounted, so that Load fails on the missing entry and not for want
    // of a pack.
    testsupport::TestPack pack({{"config/other.xml", "<OTHER/>"}});
    ASSERT_TRUE(pack.Mounted());
    testsupport::DebugCapture capture;
    LobbySettings settings;
    EXPECT_FALSE(settings.Load());
    EXPECT_NE(capture.text.find("config/lobby.xml"), std::string::npos) << capture.text;
    EXPECT_EQ(settings.Server(0), "http://127.0.0.1");
    EXPECT_TRUE(settings.IsDefaultKey());
}

TEST(LobbySettings, TheDemoDiscHoldsTheLoopbackSettings) {
    ASSERT_TRUE(testsupport::StartPackFileSystem());
    // The host configuration is shared by the whole program, so the directory is saved here and
    // put back right after the load.
    const std::string saved = GetHostConfig().discDir;
    GetHostConfig().discDir = testsupport::DiscDir();
    ASSERT_EQ(OpenPackFile("\\KOBROOT\\pack_ee.pak"), 0) << "no demo disc at " << testsupport::DiscDir();
    testsupport::DebugCapture capture;
    LobbySettings settings;
    const bool loaded = settings.Load();
    GetHostConfig().discDir = saved;
    EXPECT_TRUE(loaded);
    // The disc's values equal the defaults, so the comparisons below cannot tell a read entry from
    // a refused one. The empty output can: no entry was missing or refused.
    EXPECT_EQ(capture.text, "");
    EXPECT_EQ(settings.Server(0), "http://127.0.0.1");
    EXPECT_EQ(settings.Server(1), "http://localhost");
    EXPECT_TRUE(settings.IsDefaultKey());
    EXPECT_EQ(settings.TimeoutSeconds(), 10);
    EXPECT_EQ(settings.TransferSeconds(), 30);
}
