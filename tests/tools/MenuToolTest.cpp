// menutool text on the demo disc: every font loads, the kerned fonts bring
// "To" together, both pictures are written; a damaged font file is named and
// its texts fall back to the main font.
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MenuTool, TextDrawsEveryFontAndRefusesADamagedOne) {
    testsupport::TempDir dir;
    testsupport::ToolResult r =
        testsupport::RunTool("menutool", {"text", dir.Path("out"), "--disc", testsupport::DiscDir()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* font : {"copylarge", "title", "playerNumbers", "PlayerNamesBig", "PlayerNamesSmall", "led"})
        EXPECT_NE(r.output.find(std::string("/Menus/Fonts/") + font + ".fnt\" 218 glyphs"), std::string::npos) << font;
    EXPECT_NE(r.output.find("kerning copylarge: \"To\""), std::string::npos);
    for (const char* kerned : {"copylarge", "title"}) {
        const std::size_t at = r.output.find(std::string("kerning ") + kerned + ":");
        ASSERT_NE(at, std::string::npos) << kerned;
        EXPECT_NE(r.output.substr(at, r.output.find('\n', at) - at).find("(closer)"), std::string::npos) << kerned;
    }
    EXPECT_NE(r.output.find("text: 2094 texts"), std::string::npos);
    EXPECT_GT(dir.Read("out/text.png").size(), 1000u);
    EXPECT_GT(dir.Read("out/bitmap.png").size(), 100u);

    // The title font cut short.
    ASSERT_TRUE(testsupport::RunToolOk(
        "mkfont", {"--kerning", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "28", dir.Path("title.fnt")}));
    const std::vector<std::uint8_t> good = dir.Read("title.fnt");
    ASSERT_GT(good.size(), 20000u);
    const std::string bad = dir.Write("bad.fnt", std::vector<std::uint8_t>(good.begin(), good.begin() + 20000));
    r = testsupport::RunTool("menutool",
                             {"text", dir.Path("bad"), "--disc", testsupport::DiscDir(), "--font", "4", bad});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("slot 4 \"" + bad + "\" is refused"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("kerning title:"), std::string::npos);
    EXPECT_NE(r.output.find("kerning copylarge:"), std::string::npos);
}

}  // namespace
