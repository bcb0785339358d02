// Test helpers: temporary folder trees and running the data tools.
//
//   testsupport::TempDir dir;                       // removed at the end
//   dir.Write("src/stats/stats.xml", "<STATS/>");   // folders made as needed
//   ASSERT_TRUE(testsupport::RunToolOk("cmlc", {dir.Path("src/stats/stats.xml")}));
//   ASSERT_TRUE(testsupport::RunToolOk("mkpak", {dir.Path("src"), dir.Path("disc/KOBROOT/pack_ee.pak")}));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh folder under $TMPDIR (or /tmp), deleted with everything in it when
// the object is destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder itself, or a path below it ("a/b.txt").
    const std::string& Path() const { return m_Path; }
    std::string Path(std::string_view relative) const;

    // Writes a file below the folder, making its folders; returns its path.
    std::string Write(std::string_view relative, std::string_view bytes) const;
    std::string Write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const;
    // Makes a folder (and its parents); returns its path.
    std::string MakeDir(std::string_view relative) const;
    // A file's bytes (empty when it cannot be read).
    std::vector<std::uint8_t> Read(std::string_view relative) const;
    bool Exists(std::string_view relative) const;

private:
    std::string m_Path;
};

// The whole content of a file, or an empty vector when it cannot be read.
std::vector<std::uint8_t> ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Locations given to every test by the build (GAME_TOOLS_DIR,
// GAME_SOURCE_DIR, GAME_DISC_DIR).
std::string ToolPath(std::string_view tool);
std::string SourcePath(std::string_view relative = {});
std::string DiscDir();

struct ToolResult {
    int exitCode = -1;   // the tool's exit status; -1 when it could not run
    std::string output;  // what it printed, standard output and error together
};

// Runs a data tool (by name, from GAME_TOOLS_DIR) with its arguments, without
// a shell, and waits for it.
ToolResult RunTool(std::string_view tool, const std::vector<std::string>& args);
// The same, adding a test failure that shows the command and its output
// when the tool does not exit with 0. Returns whether it did.
bool RunToolOk(std::string_view tool, const std::vector<std::string>& args);

// The compiled image (".cml") of an XML text, made by cmlc; empty (after a
// test failure) when cmlc refuses it.
std::vector<std::uint8_t> CompileXml(std::string_view xml);

}  // namespace testsupport
