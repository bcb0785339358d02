// mktext: texts by id, an empty text that keeps its place, placeholders for
// the ids the list leaves out, and the end marker.
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Units(const std::vector<std::uint8_t>& bytes) {
    std::u16string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out += char16_t(bytes[i] | bytes[i + 1] << 8);
    return out;
}

TEST(MkText, EmptyTextsKeepTheirPlace) {
    testsupport::TempDir dir;
    dir.Write("in.txt", "; a comment\n0\tYes\n1\t\n3\tOne \\n two \xC3\xA9\n");
    ASSERT_TRUE(testsupport::RunToolOk("mktext", {"--count", "4", dir.Path("in.txt"), dir.Path("out.dat")}));
    EXPECT_EQ(Units(dir.Read("out.dat")), std::u16string(u"Yes\0\0Text 2\0One \n two \u00E9\0#\0", 26));
    dir.Write("bad.txt", "0\ta # b\n");
    EXPECT_EQ(testsupport::RunTool("mktext", {dir.Path("bad.txt"), dir.Path("bad.dat")}).exitCode, 1);
}

}  // namespace
