// The platform layer stands under the game: none of its files includes a
// header of the game's own folders (src/) or of the modules above it.
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

// Collects the names of the folders directly under src, plus "modules", then scans the text of
// each .h and .cpp below platform for quoted includes. The first folder of an included path
// decides whether it is forbidden, so a new folder in src is covered without a change here.
TEST(Layering, PlatformIncludesNothingOfTheGame) {
    namespace fs = std::filesystem;
    const fs::path root = testsupport::SourcePath();
    ASSERT_TRUE(fs::is_directory(root / "src")) << root;
    std::set<std::string> above = {"modules"};
    for (const auto& entry : fs::directory_iterator(root / "src"))
        if (entry.is_directory()) above.insert(entry.path().filename().string());
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root / "platform")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            const std::string directive = "#include \"";
            if (line.compare(0, directive.size(), directive) != 0) continue;
            const std::string path = line.substr(directive.size());
            // For a path like render/Mesh.h this gives "render". A path without a slash names no
            // folder and passes.
            const std::string folder = path.substr(0, path.find('/'));
            EXPECT_FALSE(path.find('/') != std::string::npos && above.count(folder))
                << entry.path().string() << ":" << n << " includes " << path;
        }
    }
    // Keeps the test from passing because the scan found nothing.
    EXPECT_GT(files, 10);
}
