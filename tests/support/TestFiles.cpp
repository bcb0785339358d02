/*
 * Gives tests a folder of their own, whole-file reading and writing, and a way to run the data
 * tools and see their output. Locations come from environment variables with fallbacks. RunTool
 * starts a program and reports through its result, RunToolOk turns a bad exit into a test failure,
 * and CompileXml joins both halves by running cmlc inside a TempDir.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared here because POSIX leaves that to the program; RunTool passes it on so that a tool sees
// the test's environment.
extern char** environ;

namespace testsupport {

namespace fs = std::filesystem;

namespace {

std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v ? v : fallback;
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = EnvOr("TMPDIR", "/tmp") + "/game-test-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
        return;
    }
    m_Path = buf.data();
}

TempDir::~TempDir() {
    // An empty path means the constructor made no folder.
    if (m_Path.empty()) return;
    std::error_code ec;
    // The error_code form reports instead of throwing, as an exception leaving a destructor would
    // end the program.
    fs::remove_all(m_Path, ec);
}

std::string TempDir::Path(std::string_view relative) const {
    return m_Path + "/" + std::string(relative);
}

std::string TempDir::Write(std::string_view relative, std::string_view bytes) const {
    return Write(relative, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

std::string TempDir::Write(std::string_view relative, const std::vector<std::uint8_t>& bytes) const {
    std::string path = Path(relative);
    std::error_code ec;
    // The error is not looked at here: without its folder the file cannot be opened, and the next
    // line reports that.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (!WriteFile(path, bytes)) ADD_FAILURE() << "cannot write " << path;
    return path;
}

std::string TempDir::MakeDir(std::string_view relative) const {
    std::string path = Path(relative);
    std::error_code ec;
    fs::create_directories(path, ec);
    return path;
}

std::vector<std::uint8_t> TempDir::Read(std::string_view relative) const { return ReadFile(Path(relative)); }

bool TempDir::Exists(std::string_view relative) const {
    std::error_code ec;
    return fs::exists(Path(relative), ec);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An unreadable file and an empty one look the same to the caller.
    if (!in) return {};
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It comes first
    // in the condition so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

std::string ToolPath(std::string_view tool) {
    return EnvOr("GAME_TOOLS_DIR", "tools") + "/" + std::string(tool);
}

std::string SourcePath(std::string_view relative) {
    std::string root = EnvOr("GAME_SOURCE_DIR", ".");
    return relative.empty() ? root : root + "/" + std::string(relative);
}

std::string DiscDir() { return EnvOr("GAME_DISC_DIR", "disc"); }

ToolResult RunTool(std::string_view tool, const std::vector<std::string>& args) {
    ToolResult result;
    std::string program = ToolPath(tool);
    std::vector<char*> argv;
    argv.push_back(program.data());
    // argv needs writable char pointers, so they point into this copy, which must live until the
    // spawn.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Output goes to an unlinked temporary file: no pipe to drain, so a tool
    // that prints a lot cannot block.
    char outName[] = "/tmp/game-tool-out-XXXXXX";
    int out = mkstemp(outName);
    if (out < 0) {
        result.output = "cannot make a temporary file for the output";
        return result;
    }
    // The file lives on without a name while a descriptor is open, so no return path has to delete
    // it.
    unlink(outName);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    // Both streams share one open file and its position, so their output follows in the order
    // written.
    posix_spawn_file_actions_adddup2(&actions, out, 2);
    pid_t pid = 0;
    // Takes the program as a path, without a search through PATH, and returns the error number
    // instead of setting errno.
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        close(out);
        result.output = "cannot run " + program;
        return result;
    }
    int status = 0;
    // A signal can interrupt the wait before the tool has ended, so it is taken up again.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A tool ended by a signal has no exit status and gives -1, like one that could not be
    // started.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The tool's writes moved the shared position to the end, so reading has to start over from 0.
    lseek(out, 0, SEEK_SET);
    char buf[4096];
    for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;) result.output.append(buf, std::size_t(n));
    close(out);
    return result;
}

bool RunToolOk(std::string_view tool, const std::vector<std::string>& args) {
    ToolResult r = RunTool(tool, args);
    if (r.exitCode == 0) return true;
    std::string command(tool);
    for (const std::string& a : args) command += " " + a;
    ADD_FAILURE() << command << " exited with " << r.exitCode << ":\n" << r.output;
    return false;
}

std::vector<std::uint8_t> CompileXml(std::string_view xml) {
    TempDir dir;
    if (!RunToolOk("cmlc", {dir.Write("in.xml", xml)})) return {};
    // cmlc leaves its result beside the source, as in.cml. The bytes are read into the returned
    // vector before dir deletes the folder.
    return dir.Read("in.cml");
}

}  // namespace testsupport
