// Menu strings drawn through a font of their own: boxes placed by the
// justification, lines stacked upwards, and texts in a second font kept
// for the end of the frame's text drawing.
#include "render/RenderFixture.h"

#include "menuframework/Menu.h"
#include "menuframework/MenuItemControl.h"
#include "menuframework/SelectionItem.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/graphics/MenuString.h"
#include "render/frame/DrawList.h"
#include "render/images/TexManager.h"
#include "render/nodes/SpritePackets.h"
#include "render/text/FontManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A font file with one glyph, "A": 4 x 4 texels, 10 pixels above the base
// line, 8 pixels on.
std::vector<std::uint8_t> OneGlyphFont() {
    const std::uint32_t sheet = 16 * 8 / 2;
    std::vector<std::uint8_t> file(16 + sheet + 4 + 8192, 0);
    const auto Word = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    Word(0, 16, 4);
    Word(4, 8, 4);
    Word(8, 18 * 16, 4);
    Word(12, sheet, 4);
    std::fill(file.begin() + 16, file.begin() + 16 + sheet, std::uint8_t(0x99));
    Word(16 + sheet, 8192, 4);
    const std::size_t a = 16 + sheet + 4 + 'A' * 32;
    Word(a + 4, 64, 2);                        // sheet right
    Word(a + 6, 64, 2);                        // sheet bottom
    Word(a + 10, std::uint32_t(-160) & 0xFFFF, 2);  // top
    Word(a + 12, 128, 2);                      // right
    Word(a + 24, 128, 2);                      // advance
    return file;
}

class MenuStringDraw : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        InitTestTextures();
        const std::vector<std::uint8_t> font = OneGlyphFont();
        ASSERT_TRUE(FontManager::m_fm.BuildSlot(2, "menutest2", font.data(), font.size(), FontManager::kFontColour, false));
        ASSERT_TRUE(FontManager::m_fm.BuildSlot(4, "menutest4", font.data(), font.size(), FontManager::kFontColour, false));
        MenuGraphic::SetFontManager(&FontManager::m_fm);
        start = gPHeap;
        list.BeginOnDrawHeap();
    }
    void TearDown() override {
        list.End();
        FontManager::m_fm.EmptySlot(2);
        FontManager::m_fm.EmptySlot(4);
        TexManager::RemoveAllTextures();
    }
    bool Holds(const void* packet, std::size_t bytes) const {
        const auto* p = static_cast<const std::uint8_t*>(packet);
        return std::search(start, list.m_pWrite, p, p + bytes) != list.m_pWrite;
    }
    DrawList list;
    std::uint8_t* start = nullptr;
};

// A yes/no box's question wider than its window breaks into lines of whole
// words, each inside the window's width less its margins, one under
// another; a question that fits stays one line.
TEST_F(MenuStringDraw, ABoxQuestionWrapsIntoLinesOfWholeWords) {
    MenuItemControl control;
    Menu box(kEmptyText, &control, &TrueFunc, nullptr);
    box.m_Width = 0.2f;
    std::uint8_t value = 0;
    auto* v = new MenuVariable;
    v->Bind(MenuVariable::kU8, &value, 0, 1);
    static const TextID kTexts[] = {336, 335};
    TextBoxSelectionItem item(kEmptyText, &control, &TrueFunc, v, kTexts);
    item.SetParent(&box);
    item.m_X = 0.02f;
    item.m_Y = 0.1f;
    item.GetTitleString().m_Font = 2;
    const auto ascii = [](const char* t) {
        UnicodeString u;
        u.BuildFromAsciiString(t);
        return u;
    };
    // Eight pixels a letter: 0.16 of the screen holds ten letters.
    item.ResetTitle(ascii("AAAA AAAA AAAAAAAAAAAA AA A"));
    item.GetTitleString().m_Font = 2;
    item.SetText();
    ASSERT_EQ(item.textLines.size(), 3u);
    std::string joined;
    float y = -1.0f;
    for (const auto& line : item.textLines) {
        bool oneWord = true;
        for (int i = 0; i < line->m_Text.GetLength(); ++i) oneWord = oneWord && line->m_Text.GetBuffer()[i] != ' ';
        if (!oneWord) EXPECT_LE(line->Width(), 0.16f + 1e-6f);
        EXPECT_GT(line->m_Position.y, y);
        y = line->m_Position.y;
        for (int i = 0; i < line->m_Text.GetLength(); ++i) joined += char(line->m_Text.GetBuffer()[i]);
        joined += '|';
    }
    // The word longer than the width stands alone.
    EXPECT_EQ(joined, "AAAA AAAA|AAAAAAAAAAAA|AA A|");
    item.ResetTitle(ascii("AAAA"));
    item.GetTitleString().m_Font = 2;
    item.SetText();
    EXPECT_TRUE(item.textLines.empty());
    item.ClearParent();
}

}  // namespace

TEST_F(MenuStringDraw, ABoxSitsOnItsTextByTheJustification) {
    BoxedMenuString boxed;
    boxed.m_Position = NDCPoint(0.5f, 0.25f);
    boxed.GetString().Append("AA");
    boxed.GetString().m_Justification = MenuString::kRight;
    boxed.SetBackgroundColour(0x80204060u);
    boxed.Setup();
    const float w = boxed.GetString().Width(), h = boxed.GetString().Height();
    ASSERT_GT(w, 0.0f);
    ASSERT_GT(h, 0.0f);
    // Right-justified: the box's left edge at minus its width.
    EXPECT_FLOAT_EQ(boxed.m_Box.m_Position.x, -w);
    EXPECT_FLOAT_EQ(boxed.m_Box.m_Position.y, 0.0f);
    boxed.Draw(nullptr, list, nullptr);
    const int x0 = MenuScreenX(0.5f - w, nullptr), y0 = MenuScreenY(0.25f, nullptr);
    const FlatSpritePacket box(0, x0, y0, MenuScreenX(0.5f, nullptr) - x0, MenuScreenY(0.25f + h, nullptr) - y0,
                               MenuScreenZ(0.5f), 0x60 * 255 / 256, 0x40 * 255 / 256, 0x20 * 255 / 256, 128);
    EXPECT_TRUE(Holds(&box, sizeof box));

    // A fixed box centred on a centred text.
    boxed.GetString().m_Justification = MenuString::kCentre;
    boxed.SetBackgroundWH(0.25f, 0.125f);
    boxed.Setup();
    EXPECT_FLOAT_EQ(boxed.m_Box.m_Position.x, -0.125f);
    EXPECT_FLOAT_EQ(boxed.m_Box.m_Position.y, h / 2 - 0.0625f);
    EXPECT_FLOAT_EQ(boxed.m_Box.Width(), 0.25f);
}

TEST_F(MenuStringDraw, LinesStackUpwardsAndMeasureTheirSpacing) {
    MenuMultiLineString lines;
    lines.Append("A\nAA\nA");
    lines.m_Position = NDCPoint(0.25f, 0.5f);
    lines.Setup();
    ASSERT_EQ(lines.LineCount(), 3);
    const float h = lines.m_Lines[0]->Height();
    EXPECT_FLOAT_EQ(lines.Height(), 4.5f * h);
    EXPECT_FLOAT_EQ(lines.Width(), lines.m_Lines[1]->Width());
    const std::uint8_t* before = list.m_pWrite;
    lines.Draw(nullptr, list, nullptr);
    EXPECT_GT(list.m_pWrite, before);
    // Each line is put back where it was.
    EXPECT_FLOAT_EQ(lines.m_Lines[2]->m_Position.y, 0.0f);
}

TEST_F(MenuStringDraw, ATextInASecondFontWaitsForTheFlush) {
    MenuString title;
    title.Append("AAA");
    title.m_Font = 4;
    title.Setup();
    const std::uint8_t* before = list.m_pWrite;
    title.Draw(nullptr, list, nullptr);
    EXPECT_EQ(MenuString::DeferredCount(), 1);
    EXPECT_EQ(list.m_pWrite, before);
    MenuString::FlushTextQueue(nullptr, list, nullptr);
    EXPECT_EQ(MenuString::DeferredCount(), 0);
    EXPECT_GT(list.m_pWrite, before);
    // The main font draws at once.
    MenuString plain;
    plain.Append("A");
    plain.Setup();
    const std::uint8_t* mid = list.m_pWrite;
    plain.Draw(nullptr, list, nullptr);
    EXPECT_GT(list.m_pWrite, mid);
}

// A text too wide for the room between its place and the screen's edge on
// the side it runs to is drawn smaller until it fits; one that fits, and a
// long one followed by a short one, keep the layout's scale.
TEST_F(MenuStringDraw, ATextRunningOffTheScreenIsDrawnSmallerToFit) {
    struct Case {
        int justification;
        float x;
        float room;
    };
    const Case cases[] = {{MenuString::kRight, 0.44f, 0.42f},
                          {MenuString::kLeft, 0.7f, 0.28f},
                          {MenuString::kCentre, 0.4f, 0.76f}};
    for (const Case& c : cases) {
        MenuString title;
        title.m_Font = 2;
        title.m_Justification = c.justification;
        title.m_Position = NDCPoint(c.x, 0.2f);
        title.m_TextScale = title.m_LayoutScale = 1.5f;
        title.Append("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");  // 40 letters: 0.84 at 1.5
        title.FitOnScreen(0.02f);
        EXPECT_LT(title.m_TextScale, 1.5f) << c.justification;
        EXPECT_LE(title.Width(), c.room + 1e-3f) << c.justification;
        EXPECT_GT(title.Width(), c.room - 0.05f) << c.justification;
        title.ResetString();
        title.Append("AAAA");
        title.FitOnScreen(0.02f);
        EXPECT_FLOAT_EQ(title.m_TextScale, 1.5f) << c.justification;
    }
}
