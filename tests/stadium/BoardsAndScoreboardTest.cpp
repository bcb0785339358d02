// The pitch-side boards' file and adverts, and the stadium scoreboard's
// modes, clock, names and replay state.
#include "foundation/EventManager.h"
#include "foundation/XmlDocument.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiIncident.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "render/RenderFixture.h"
#include "render/images/BitMap.h"
#include "render/text/FontManager.h"
#include "stadium/boards/AdBoards.h"
#include "stadium/scoreboard/Scoreboard.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Compiles XML text and keeps the bytes next to the document that reads them. bytes is declared
// before doc and so outlives it, which keeps the attached buffer valid for as long as the document
// exists.
struct Xml {
    explicit Xml(const std::string& text) : bytes(testsupport::CompileXml(text)) { doc.Attach(bytes.data(), bytes.size()); }
    const XmlNode* Root() const { return doc.RootNode(); }
    std::vector<std::uint8_t> bytes;
    XmlDocument doc;
};

// The edition is looked at first: edition 2 with language 1 gives Australian, while edition 0 with
// language 1 gives French. Edition 5 has no name of its own in the table, so its language 2 falls
// through to German. Within edition 3 the language still decides between French and Dutch.
TEST(AdBoards, LanguageNamesByEditionThenLanguage) {
    const struct {
        int version, language;
        const char* name;
    } kCases[] = {
        {1, 0, "LANGUAGE_ZUR"},          {2, 1, "LANGUAGE_AUSTRALIAN"},  {3, 1, "LANGUAGE_NALT_FRENCH"},
        {3, 0, "LANGUAGE_NALT_DUTCH"},   {7, 0, "LANGUAGE_ARABIC"},      {8, 2, "LANGUAGE_AMERICAN"},
        {11, 0, "LANGUAGE_SCANDINAVIAN"}, {0, 0, "LANGUAGE_ENGLISH"},    {0, 1, "LANGUAGE_FRENCH"},
        {5, 2, "LANGUAGE_GERMAN"},       {0, 3, "LANGUAGE_SPANISH"},     {0, 4, "LANGUAGE_ITALIAN"},
        {0, 100, "LANGUAGE_JAPANESE"},   {0, 101, "LANGUAGE_DUTCH"},     {0, 102, "LANGUAGE_PORTUGUESE"},
        {0, 108, "LANGUAGE_KOREAN"},     {0, 5, nullptr},                {4, 103, nullptr},
    };
    for (const auto& c : kCases) {
        const char* name = AdvertLanguageName(c.version, c.language);
        // A null entry means the pair has no language block, and the function must say so with a
        // null pointer rather than an empty name. For the others EXPECT_STREQ also copes with a
        // null result and reports it as a failure.
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr) << c.version << " " << c.language;
        else
            EXPECT_STREQ(name, c.name) << c.version << " " << c.language;
    }
}

TEST(AdBoards, FileReaderKeepsItsLimits) {
    std::string xml = "<ADBOARDS><RENDERED_TEXTURE><HEIGHT>32</HEIGHT><WIDTH>256</WIDTH><PIXEL_FORMAT>0</PIXEL_FORMAT>"
                      "<MIPMAP_LEVELS>0</MIPMAP_LEVELS></RENDERED_TEXTURE>";
    xml += "<ADVERT><LABEL>A</LABEL><FILE>a.pim</FILE></ADVERT>";
    xml += "<ADVERT><LABEL>" + std::string(33, 'L') + "</LABEL><FILE>long.pim</FILE></ADVERT>";
    // With A these make 131 acceptable entries, three over the limit, so the catalogue must end
    // with N126. The overlong label before them must not use up a place, which is why index 1 is
    // expected to be N0.
    for (int i = 0; i < 130; ++i) xml += "<ADVERT><LABEL>N" + std::to_string(i) + "</LABEL><FILE>n.pim</FILE></ADVERT>";
    // The French block stands ahead of the English one, so a reader that simply took the first
    // block would be caught by the boards' list.
    xml += "<LANGUAGE_ADVERTS><LANGUAGE>LANGUAGE_FRENCH</LANGUAGE><ADVERTS><ADVERT>N1</ADVERT></ADVERTS>"
           "</LANGUAGE_ADVERTS>";
    // Labels are resolved to files through the catalogue: A gives a.pim, N3 gives n.pim, and
    // MISSING gives no entry at all, not an empty one.
    xml += "<LANGUAGE_ADVERTS><LANGUAGE>LANGUAGE_ENGLISH</LANGUAGE><DAY_ADVERTS><ADVERT>A</ADVERT>"
           "<ADVERT>MISSING</ADVERT><ADVERT>N3</ADVERT></DAY_ADVERTS></LANGUAGE_ADVERTS>";
    xml += "<ANIMATED_ADVERT TYPE=\"scrolling\"><ADVERT>A</ADVERT></ANIMATED_ADVERT>";
    xml += "<ANIMATED_ADVERT TYPE=\"vertical_INTERLEAVED\"><ADVERT>A</ADVERT><ADVERT>N2</ADVERT></ANIMATED_ADVERT>";
    xml += "<ANIMATED_ADVERT TYPE=\"Horizontal_Interleaved\"/><ANIMATED_ADVERT TYPE=\"Sideways\"/>";
    // These bring the animated adverts to 44, twelve over the limit. They carry neither type nor
    // pictures and are there only to fill the list.
    for (int i = 0; i < 40; ++i) xml += "<ANIMATED_ADVERT/>";
    xml += "</ADBOARDS>";
    const Xml file(xml);
    AdBoardsFile out;
    // Returns true when there is a root to read, even if the language has no block; only the null
    // root at the end of the test gives false.
    ASSERT_TRUE(ReadAdBoardsFile(file.Root(), "LANGUAGE_ENGLISH", out));
    EXPECT_TRUE(out.hasTarget);
    EXPECT_EQ(out.width, 256);
    // 128 entries at most; the 33-character label is not one of them.
    ASSERT_EQ(out.catalogue.size(), 128u);
    EXPECT_EQ(out.catalogue[1].label, "N0");
    // The English block's day list, the unknown label skipped.
    EXPECT_EQ(out.boards, (std::vector<std::string>{"a.pim", "n.pim"}));
    // 32 animated adverts at most; the type compared without case.
    ASSERT_EQ(out.animated.size(), 32u);
    EXPECT_EQ(out.animated[0].mode, AnimatedAdvert::kScrolling);
    EXPECT_EQ(out.animated[1].mode, AnimatedAdvert::kVerticalInterleaved);
    EXPECT_EQ(out.animated[1].files.size(), 2u);
    EXPECT_EQ(out.animated[2].mode, AnimatedAdvert::kHorizontalInterleaved);
    // "Sideways" is no known type and falls back to scrolling; the advert still keeps its place in
    // the list.
    EXPECT_EQ(out.animated[3].mode, AnimatedAdvert::kScrolling);
    // A language without a block leaves the boards without pictures.
    ASSERT_TRUE(ReadAdBoardsFile(file.Root(), "LANGUAGE_GERMAN", out));
    // out is used again on purpose: it still holds two boards from the English read, so the reader
    // has to clear the list itself.
    EXPECT_TRUE(out.boards.empty());
    ASSERT_TRUE(ReadAdBoardsFile(file.Root(), nullptr, out));
    EXPECT_TRUE(out.boards.empty());
    EXPECT_FALSE(ReadAdBoardsFile(nullptr, "LANGUAGE_ENGLISH", out));
}

// Updates an advert n times and returns it.
AnimatedAdvert Advance(int mode, const std::vector<int>& heights, int updates) {
    AnimatedAdvert a(nullptr, mode, 32, 256);
    // The index serves as the picture's id, and heights sets both how many pictures there are and
    // how tall each one is.
    for (std::size_t i = 0; i < heights.size(); ++i) a.AddFrame(int(i), heights[i]);
    for (int i = 0; i < updates; ++i) a.Update();
    return a;
}

// The scrolling rows follow one count. With one picture, update 1 turns the speed and sets the
// hold to 150, updates 2 to 151 count it down to 0, and update 152 turns the speed again. With
// two, update 1 moves to 0.5 and holds 300, which is used up at update 301; updates 302 and 303
// then add 0.5 each, giving 1.5.
TEST(AdBoards, AdvertUpdateByMode) {
    const struct {
        const char* what;
        int mode;
        std::vector<int> heights;
        int updates;
        // The state wanted after the given number of updates, not the change made by the last one.
        float position, speed, limit;
        int hold, frame;
    } kCases[] = {
        // One scrolling picture: limit 0, the speed turns with a 150-frame hold.
        {"scroll one picture", 0, {32}, 1, 0.0f, -0.5f, 0.0f, 150, 0},
        {"scroll one picture, held", 0, {32}, 151, 0.0f, -0.5f, 0.0f, 0, 0},
        {"scroll one picture, turns back", 0, {32}, 152, 0.0f, 0.5f, 0.0f, 150, 0},
        // Two pictures: the limit grows by the second's height; a pause at
        // each picture (the first step lands on whole texel 0).
        {"scroll two, first step", 0, {32, 32}, 1, 0.5f, 0.5f, 32.0f, 300, 0},
        {"scroll two, moving", 0, {32, 32}, 303, 1.5f, 0.5f, 32.0f, 0, 0},
        // Vertical interleave: bands of 32 / 4 rows, the wipe grows 0.5 a frame.
        {"vertical wipe", 1, {32, 32}, 16, 8.0f, 0.5f, 8.0f, 0, 0},
        {"vertical next picture", 1, {32, 32}, 17, 0.0f, 0.5f, 8.0f, 900, 1},
        {"horizontal wipe", 2, {32, 32, 32}, 33, 0.0f, 0.5f, 16.0f, 900, 1},
        // One interleaved picture wipes onto itself.
        {"interleave one picture", 1, {32}, 17, 0.0f, 0.5f, 8.0f, 900, 0},
    };
    // In the wipes 16 updates of 0.5 reach the limit of 8, and the 17th goes to the next picture,
    // sets the position back to 0 and holds for 900. The horizontal limit is 16, so the same
    // happens at update 33. A lone picture's next frame is itself, so its index stays 0.
    for (const auto& c : kCases) {
        const AnimatedAdvert a = Advance(c.mode, c.heights, c.updates);
        EXPECT_FLOAT_EQ(a.m_Position, c.position) << c.what;
        EXPECT_FLOAT_EQ(a.m_Speed, c.speed) << c.what;
        EXPECT_FLOAT_EQ(a.m_Limit, c.limit) << c.what;
        EXPECT_EQ(a.m_Hold, c.hold) << c.what;
        EXPECT_EQ(int(a.m_Frame), c.frame) << c.what;
    }
    // A mode outside the known ones is set to 0 by the update. This advert also has no pictures,
    // so the update must manage with an empty list.
    AnimatedAdvert odd(nullptr, 7, 32, 256);
    odd.Update();
    EXPECT_EQ(odd.m_Mode, 0);
    EXPECT_FLOAT_EQ(odd.m_Position, 0.0f);
}

// ------------------------------------------------------------ scoreboard

// A font of a few glyphs ("A", "n", some digits, the colon), each 8 pixels
// on and 10 above the base line; all alike but the "5".
std::vector<std::uint8_t> OneGlyphFont() {
    // A sheet of 16 by 8 texels at half a byte each, 64 bytes in all.
    const std::uint32_t sheet = 16 * 8 / 2;
    // The 16-byte header, the sheet, the table's length and the table of 256 records of 32 bytes
    // each. Codes that are not filled in below stay zero.
    std::vector<std::uint8_t> file(16 + sheet + 4 + 8192, 0);
    // Writes the low bytes of v at an offset, lowest first.
    const auto Word = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) file[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    Word(0, 16, 4);
    Word(4, 8, 4);
    Word(8, 18 * 16, 4);
    Word(12, sheet, 4);
    std::fill(file.begin() + 16, file.begin() + 16 + sheet, std::uint8_t(0x99));
    Word(16 + sheet, 8192, 4);
    for (unsigned c : {unsigned('A'), unsigned('n'), unsigned('0'), unsigned('1'), unsigned('2'), unsigned('5'), unsigned(':')}) {
        // Records are found by character code: "A" is 65, so its record starts at 84 + 65 * 32 =
        // 2164.
        const std::size_t a = 16 + sheet + 4 + c * 32;
        Word(a + 4, c == '5' ? 32 : 64, 2);  // a "5" half as wide as the rest
        Word(a + 6, 64, 2);
        // Sizes and offsets are in sixteenths of a pixel: -160 is 10 pixels up and 128 is 8
        // pixels. The negative value is stored as 16-bit two's complement, FF60.
        Word(a + 10, std::uint32_t(-160) & 0xFFFF, 2);
        Word(a + 12, 128, 2);
        Word(a + 24, 128, 2);
    }
    return file;
}

UnicodeString Text(const char* s) {
    UnicodeString u;
    u.BuildFromAsciiString(s);
    return u;
}
// Narrows each character to one byte, which is enough for the ASCII names used here.
std::string Ascii(const UnicodeString& u) {
    std::string s;
    for (int i = 0; i < u.GetLength(); ++i) s += char(u.GetBuffer()[i]);
    return s;
}

// The time the board's clock hook reports. A test moves the match clock by setting these two, and
// SetUp returns them to zero.
int s_Minutes = 0, s_Seconds = 0;
void Clock(int& m, int& s) { m = s_Minutes, s = s_Seconds; }
// Reads the goals at the moment of the call, so a test can change gMatchAdmin and the board sees
// it the next time it asks.
void Goals(int& h, int& a) { h = gMatchAdmin.m_HomeGoals, a = gMatchAdmin.m_AwayGoals; }

class ScoreboardTest : public TexturedRenderTest {
protected:
    // The font and the hooks have to be in place before a test builds its board, so they are set
    // here, after the base fixture. If the font fails to build, the fatal assert keeps the test
    // body from running.
    void SetUp() override {
        TexturedRenderTest::SetUp();
        const std::vector<std::uint8_t> font = OneGlyphFont();
        ASSERT_TRUE(FontManager::m_fm.BuildSlot(2, "boardtest2", font.data(), font.size(), FontManager::kFontColour, false));
        Scoreboard::Hooks hooks;
        hooks.clock = &Clock;
        hooks.goals = &Goals;
        Scoreboard::ms_Hooks = hooks;
        gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 0;
        s_Minutes = s_Seconds = 0;
    }
    // Undoes SetUp in reverse. The hooks and the font slot are static and would otherwise carry
    // over into later tests; the slot is emptied while the base fixture is still up.
    void TearDown() override {
        Scoreboard::ms_Hooks = Scoreboard::Hooks{};
        FontManager::m_fm.EmptySlot(2);
        TexturedRenderTest::TearDown();
    }
    // Folds the texels into one number, in order, so two pictures can be compared without keeping
    // a copy. A missing bitmap gives the starting value, so a board without its picture fails the
    // checks that expect a change.
    static std::uint64_t Digest(const BitMap* b) {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t i = 0; b && i < b->m_TexelSize; ++i) h = (h ^ b->m_pTexels[i]) * 1099511628211ull;
        return h;
    }
};

TEST_F(ScoreboardTest, TeamNamesFitTheirWidth) {
    // "A" is 8 pixels and 2 between letters: 128 pixels hold 13 letters.
    const struct {
        const char* name;
        const char* fitted;
    } kCases[] = {
        {"AAAA", "AAAA"},
        // Cut after a separator keeping the next word's first letter.
        {"AAAAAAAAAA AAAAAAAAAA", "AAAAAAAAAA A"},
        {"AAAAA-AAAA/AAAAAAAA", "AAAAA-AAAA/A"},
        // A cut leaving fewer than 5 letters: the full name, letter by letter.
        {"AA AAAAAAAAAAAAAAAAAAA", "AA AAAAAAAAAA"},
        // No separator to cut at.
        {"AAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAA"},
        // A trailing separator is not followed by a word.
        {"AAAAAAAAAAAAAAA ", "AAAAAAAAAAAAA"},
    };
    // Thirteen letters take 13 * 8 + 12 * 2 = 128 pixels, exactly the width, and a fourteenth
    // would need 138. With two separators that fit, the cut is made at the later one: the slash in
    // the third name, not the hyphen.
    for (const auto& c : kCases) EXPECT_EQ(Ascii(FitTeamName(Text(c.name), 128)), c.fitted) << c.name;
}

TEST_F(ScoreboardTest, ClockDrawsOnceAChangeEvenAtZeroAndPastNinetyNine) {
    Scoreboard board;
    const BitMap* clock = board.m_Text[Scoreboard::kClock].bitmaps[1];
    // Built, the board drew nothing of the clock yet: 00:00 is drawn.
    EXPECT_EQ(board.m_ShownMinutes, -1);
    const std::uint64_t empty = Digest(clock);
    board.Update();
    EXPECT_EQ(board.m_ShownMinutes, 0);
    EXPECT_NE(Digest(clock), empty);
    const std::uint64_t zero = Digest(clock);
    // The time already shown must leave the picture as it is.
    board.DrawClock(0, 0);
    EXPECT_EQ(Digest(clock), zero);
    // Three digits of minutes are shown as they are, neither wrapped round nor held at 99.
    board.DrawClock(100, 5);
    EXPECT_EQ(board.m_ShownMinutes, 100);
    EXPECT_NE(Digest(clock), zero);
}

TEST_F(ScoreboardTest, EventsChooseTheModes) {
    Scoreboard board;
    // Starts with no mode waiting, so what the first step finds was put there by its event.
    board.m_PendingMode = 0;
    struct Step {
        const char* what;
        void (*send)();
        int pending, step;
    };
    // The steps run on one board and build on each other. Up to the goal every event changes the
    // waiting mode, so an event that went unheard would leave the previous mode and fail. The last
    // one sends a phase that must change nothing.
    const Step kSteps[] = {
        {"cutscene", [] { const CutsceneEvent e{5, 0}; gEventManager.m_CutsceneEvents.Send(&e); }, 3, 2},
        {"kick of play", [] { PlayEventRecord e(4, 0, 0, Vec4{}, Vec4{}, 0, 0, 0, 0.0f); gEventManager.m_KickEvents.Send(&e); }, 2, 4},
        {"free kick given", [] { IncidentReport r; r.decision = 2; gEventManager.m_IncidentEvents.Send(&r); }, 3, 4},
        {"period starts", [] { const MatchPhaseEvent e{2}; gEventManager.m_PeriodEvents.Send(&e); }, 2, 4},
        {"shoot-out", [] { const MatchPhaseEvent e{8}; gEventManager.m_PeriodEvents.Send(&e); }, 3, 4},
        {"time up", [] { const MatchPhaseEvent e{12}; gEventManager.m_PeriodEvents.Send(&e); }, 2, 4},
        {"goal", [] { gMatchAdmin.m_HomeGoals = 3; IncidentReport r; r.decision = 10; gEventManager.m_IncidentEvents.Send(&r); }, 4, 8},
        {"other phase", [] { const MatchPhaseEvent e{9}; gEventManager.m_PeriodEvents.Send(&e); }, 4, 8},
    };
    for (const Step& s : kSteps) {
        s.send();
        EXPECT_EQ(board.m_PendingMode, s.pending) << s.what;
        EXPECT_EQ(board.m_FadeStep, s.step) << s.what;
    }
    EXPECT_EQ(board.m_ClockHidden, 1);
    EXPECT_EQ(board.m_ShownHome, 3u);
    EXPECT_EQ(board.m_FlashCount, 255);
    // The same mode again does not restart the fade.
    board.m_FadeCounter = 40;
    // The counter was set to 40 by hand; a restarted fade would have replaced it.
    board.SetMode(4, 8);
    EXPECT_EQ(board.m_FadeCounter, 40);
    // The flash: 1 and 4 alternate, 17 frames a cycle; the kick-off cuts it to 10 cycles.
    std::vector<int> modes;
    for (int i = 0; i < 40; ++i) {
        board.Update();
        // Records a mode only when it differs from the one before, so the list shows the order of
        // the changes and not how many frames each lasted.
        if (modes.empty() || modes.back() != board.m_CurrentMode) modes.push_back(board.m_CurrentMode);
    }
    EXPECT_EQ(modes, (std::vector<int>{2, 4, 1, 4, 1}));
    // The kick-off carries no record, so its handler has to work with a null pointer.
    gEventManager.m_KickOffEvents.Send(nullptr);
    EXPECT_EQ(board.m_FlashCount, 10);
    EXPECT_EQ(board.m_GoalFlashActive, 0);
    // Ten cycles of 17 frames are 170 updates; 400 leaves ample room for the flash to run out and
    // the board to settle in mode 2.
    for (int i = 0; i < 400; ++i) board.Update();
    EXPECT_EQ(board.m_CurrentMode, 2);
    EXPECT_EQ(board.m_PendingMode, 0);
    // gMatchAdmin is global, and SetUp clears the goals only for this fixture's tests.
    gMatchAdmin.m_HomeGoals = 0;
}

TEST_F(ScoreboardTest, AfterAReplayItShowsWhatItShowedBefore) {
    Scoreboard board;
    s_Minutes = 12, s_Seconds = 34;
    gMatchAdmin.m_HomeGoals = 1;
    // Puts 1-0 and then 12:34 on the board before the replay starts, so there is something
    // definite to come back to.
    board.DrawScores(1, 0);
    board.Update();
    const std::int32_t starts = 0;
    gEventManager.m_ReplayEvents.Send(&starts);
    EXPECT_EQ(board.m_RestorePending, 1);
    // A replay shows an older state, blended.
    std::uint8_t older[Scoreboard::kStateBytes] = {}, newer[Scoreboard::kStateBytes] = {};
    // Two recorded states that agree on the mode but not on the fade, the clock's hiding and the
    // seconds. Halfway between them the fade is blended, 20 and 60 giving 40, while the flag and
    // the seconds come out as the newer state's whole values, 1 and 5.
    const std::int32_t a[8] = {3, 2, 20, 0, 3, 4, 0, 0}, b[8] = {3, 2, 60, 1, 3, 5, 0, 0};
    std::memcpy(older, a, sizeof a);
    std::memcpy(newer, b, sizeof b);
    board.Interpolate(older, newer, 0.5f, 0.02f);
    EXPECT_EQ(board.m_CurrentMode, 3);
    EXPECT_EQ(board.m_FadeCounter, 40);
    EXPECT_EQ(board.m_ClockHidden, 1);
    EXPECT_EQ(board.m_ShownSeconds, 5);
    // The recorded state has no goals, so the live 1 must have been overwritten; only then does
    // its return below prove a restore.
    EXPECT_EQ(board.m_ShownHome, 0u);
    // The first frame after it: back to 12:34, 1-0, mode 2.
    board.Update();
    EXPECT_EQ(board.m_RestorePending, 0);
    EXPECT_EQ(board.m_CurrentMode, 2);
    EXPECT_EQ(board.m_ClockHidden, 0);
    EXPECT_EQ(board.m_ShownMinutes, 12);
    EXPECT_EQ(board.m_ShownSeconds, 34);
    EXPECT_EQ(board.m_ShownHome, 1u);
    gMatchAdmin.m_HomeGoals = 0;
}

TEST_F(ScoreboardTest, HandlersLeaveTheListsWithTheBoard) {
    { Scoreboard board; }
    // Nothing is called on the deleted board.
    const MatchPhaseEvent e{12};
    // The board was destroyed at the end of its block, so a handler still in one of these three
    // lists would be called on a dead object. Getting through the sends is the whole check, as
    // there is no state left to compare.
    gEventManager.m_PeriodEvents.Send(&e);
    gEventManager.m_KickOffEvents.Send(nullptr);
    const std::int32_t starts = 0;
    gEventManager.m_ReplayEvents.Send(&starts);
    SUCCEED();
}

}  // namespace
