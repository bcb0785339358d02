// The end of a season on a small league career of two divisions and a
// division below the leagues: whether a next season follows, the money for
// the final places, who retires, and the next season made by the finished
// one's results.
#include "career/CareerFlow.h"
#include "career/SeasonEnd.h"
#include "career/SeasonSave.h"

#include "CareerFiles.h"
#include "CareerText.h"
#include "career/NewsManager.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/MatchData.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/Competition.h"
#include "gamedata/records/Match.h"
#include "gamedata/records/SeasonAdmin.h"
#include "gamedata/records/SeasonTeamLink.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <set>

#include <map>
#include <string>

namespace {

using careertest::Teams;

// One league of four clubs in a single group, played between days 35 and 315. The promotion rules
// are pasted inside the round, since they act on that round's final table.
std::string EndLeague(int id, const std::string& rules) {
    return "<COMPETITION><COMPID>" + std::to_string(id) + "</COMPID><COMPETITIONTYPE>1</COMPETITIONTYPE>"
           "<EXCLUSIVESET>1</EXCLUSIVESET><ROUND><ROUNDTYPE>1</ROUNDTYPE><PRIORITY>1</PRIORITY><NUMTEAMS>4"
           "</NUMTEAMS><STARTDAYNUM>35</STARTDAYNUM><ENDDAYNUM>315</ENDDAYNUM><LEAGUE><TEAMSPERGROUP>4"
           "</TEAMSPERGROUP></LEAGUE>" + rules + "</ROUND></COMPETITION>";
}

// What x and y mean depends on the type. As used here, type 1 takes the top x places, type 2 the
// bottom x, and type 6 takes x places starting from place y, counted from 0. For types that need
// one number y stays -1. Round 0 is always the target round.
std::string Rule(int rule, int target, int type, int x, int y = -1) {
    return "<PROMOTIONRULE><RULE>" + std::to_string(rule) + "</RULE><COMPID>" + std::to_string(target) +
           "</COMPID><ROUNDID>0</ROUNDID><PROMOTIONTYPE>" + std::to_string(type) + "</PROMOTIONTYPE><X>" +
           std::to_string(x) + "</X><Y>" + std::to_string(y) + "</Y></PROMOTIONRULE>";
}

// Division 0 above division 3: the top two of 3 go up, the bottom two of 0
// down, the others stay; the division below the leagues (5, type 6) runs in
// the background.
std::map<std::string, std::string> SeasonEndFiles() {
    std::map<std::string, std::string> files;
    // The rules must send each club somewhere and keep both divisions at four. Division 0 sends
    // two down and keeps the two from place 0; division 3 sends two up and keeps the two from
    // place 2. The End in these file names is the season name that Start passes on.
    files["Competitions/EndCompDescs.xml"] =
        "<COMPETITIONS>" + EndLeague(0, Rule(2, 3, 2, 2) + Rule(9, 0, 6, 2, 0)) +
        EndLeague(3, Rule(1, 0, 1, 2) + Rule(9, 3, 6, 2, 2)) +
        "<COMPETITION><COMPID>5</COMPID><COMPETITIONTYPE>6</COMPETITIONTYPE><ROUND><ROUNDTYPE>1</ROUNDTYPE>"
        "<PRIORITY>2</PRIORITY><NUMTEAMS>4</NUMTEAMS><STARTDAYNUM>35</STARTDAYNUM><ENDDAYNUM>315</ENDDAYNUM>"
        "<LEAGUE><TEAMSPERGROUP>4</TEAMSPERGROUP></LEAGUE>" + Rule(9, 5, 6, 4, 0) + "</ROUND></COMPETITION></COMPETITIONS>";
    // Clubs 1 to 4 are in division 0, 5 to 8 in division 3 and 9 to 12 below them. Start's human
    // club, 5, has to be one of those in division 3.
    files["Competitions/EndTeams.xml"] =
        "<TEAMS>" + Teams(0, 0, 4, "1 2 3 4") + Teams(3, 0, 4, "5 6 7 8") + Teams(5, 0, 4, "9 10 11 12") + "</TEAMS>";
    std::string list = "<COMPETITIONS>";
    for (auto [id, name] : {std::pair<int, const char*>{0, "EndOne"}, {3, "EndTwo"}, {5, "EndBelow"}}) {
        list += "<competition><id>" + std::to_string(id) + "</id><name>" + name + "</name></competition>";
        // Each competition has a fixture file named after it, so EndOne goes with
        // Competitions/EndOneFix.xml.
        files[std::string("Competitions/") + name + "Fix.xml"] = "<FIXTURES><custom>1</custom></FIXTURES>";
    }
    files["Competitions/EndCompetitions.xml"] = list + "</COMPETITIONS>";
    return files;
}

// Runs whole seasons on the global gSeason. The suite mounts the competition files once, and each
// test starts a fresh 2003 season from them. A test may then bend a loaded rule, play to the last
// day with PlaySeason, read the final tables, and close the season before opening the next. That
// order matters: places and prize money are only known when all matches are played.
class SeasonEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Pack = new testsupport::TestPack(SeasonEndFiles());
        careertest::InstallTexts({{741, "Place money %money"}, {928, "The career is over"}});
    }
    static void TearDownTestSuite() {
        delete s_Pack;
        s_Pack = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a season
        // that did not start.
        ASSERT_TRUE(s_Pack->Mounted());
        // The ratings go in before the season starts and are taken out in TearDown once it has
        // been cleared.
        SeasonTeamLink::Install(&careertest::kRatings);
        gMatchData = MatchData();
        TransfersMarket::m_transfersMarketState = 0;
        ASSERT_TRUE(Start(2003));
    }
    void TearDown() override {
        NewsManager::DeleteAllNewsStories();
        gSeason.Clear();
        gSeason = SeasonAdmin();
        gpSeason = &gSeason;
        SeasonTeamLink::Install(nullptr);
    }
    // Can be called again inside a test to begin anew in another year. The chosen competition must
    // be the one that holds the human club.
    static bool Start(unsigned year) {
        CareerFlow::FirstSeason start;
        start.seasonName = "End";
        start.humanTeam = 5;
        start.chosenCompetition = 3;
        start.year = year;
        return CareerFlow::StartFirstSeason(gSeason, start);
    }
    // The loop's work is all in its condition. It stops at the first result other than NEXT_DAY,
    // and the check after it makes sure that the stop was the season's end.
    static void PlaySeason() {
        while (CareerFlow::AdvanceOneDay(gSeason, true) == CareerFlow::DayResult::NEXT_DAY) {
        }
        ASSERT_TRUE(CareerFlow::IsSeasonOver());
    }
    // The list runs from first place to last, so index 0 is the champion. It is a copy and stays
    // valid after the season has been replaced.
    static TeamIdList Table(unsigned competition) {
        TeamIdList places;
        gSeason.GetCompetition(competition)->GetFinalPositions(places);
        return places;
    }
    // Reads up to the terminating zero, and a null buffer gives an empty string.
    static std::string Ascii(const UnicodeString& text) {
        std::string out;
        for (const unsigned short* p = text.GetBuffer(); p != nullptr && *p != 0; ++p) out += char(*p);
        return out;
    }
    // Told by its text, since the list may also hold other big stories.
    static int CareerEndStories() {
        int n = 0;
        for (auto it = NewsManager::GetCompetitionBigNewsBegin(); it != NewsManager::GetCompetitionBigNewsEnd(); ++it)
            if (Ascii((*it)->m_Text) == "The career is over") ++n;
        return n;
    }
    static inline testsupport::TestPack* s_Pack = nullptr;
};

TEST(SeasonEndRules, FinalPlaceMoney) {
    // The winner's 10,000,000 stands alone. From place 1 on the amount is 9,100,000 less 100,000
    // per place: place 2 gives 8,900,000 and place 90 the last 100,000. Beyond that it stays at 0,
    // where the same sum for place 500 would be -40,900,000.
    const std::pair<int, std::int32_t> cases[] = {
        {0, 10000000}, {1, 9000000}, {2, 8900000}, {19, 7200000}, {20, 7100000},
        {90, 100000},  {91, 0},      {92, 0},      {500, 0},      {100000, 0},
    };
    for (auto [place, amount] : cases) EXPECT_EQ(SeasonEndRules::FinalPlaceAmount(place), amount) << "place " << place;
}

TEST(SeasonEndRules, RetirementByAgeAndAbility) {
    struct Case {
        int age, ability;
        bool retires;
    };
    // Nobody retires at 29, everybody at 49. In between a player goes when his ability is no
    // higher than a limit for his age. The cases fit 7 points for each year past 29 up to age 36,
    // so 28 at 33 and 49 at 36, then 2 points a year, so 57 at 40 and 73 at 48.
    const Case cases[] = {
        {29, 0, false},  {30, 7, true},   {30, 8, false},  {33, 28, true},  {33, 29, false}, {35, 42, true},
        {36, 49, true},  {36, 50, false}, {40, 57, true},  {45, 67, true},  {48, 73, true},  {48, 74, false},
        {49, 255, true}, {55, 255, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeasonEndRules::Retires(c.age, c.ability), c.retires) << c.age << " " << c.ability;
}

TEST_F(SeasonEnd, NextSeasonByModeIsDecidedOnce) {
    struct Case {
        int mode;
        bool follows;
        int stored;
    };
    // The stored state is 0 while undecided, 1 for no and 2 for yes. Modes 5, 6 and 7 answer no
    // without storing it. Mode 1 has to be the last case, as the check after the loop uses the 2
    // it leaves behind.
    for (const Case& c : {Case{2, false, 1}, Case{5, false, 0}, Case{6, false, 0}, Case{7, false, 0}, Case{9, false, 1},
                          Case{1, true, 2}}) {
        gSeason.m_Mode = c.mode;
        // Without this the answer stored for the previous mode would be given again.
        gSeason.m_NextSeasonState = 0;
        EXPECT_EQ(gSeason.HasNextSeason(), c.follows) << "mode " << c.mode;
        EXPECT_EQ(gSeason.m_NextSeasonState, c.stored) << "mode " << c.mode;
    }
    // The stored answer holds whatever changes later.
    gSeason.m_Mode = 2;
    // Mode 2 answered no in the loop, but the stored 2 now comes first.
    EXPECT_TRUE(gSeason.HasNextSeason());
}

TEST_F(SeasonEnd, TheCalendarEndsTheCareerIn2068) {
    ASSERT_TRUE(Start(2067));
    EXPECT_TRUE(gSeason.HasNextSeason());
    EXPECT_EQ(CareerEndStories(), 0);
    ASSERT_TRUE(Start(2068));
    EXPECT_FALSE(gSeason.HasNextSeason());
    // The second question is answered from the stored state, so it files no second story.
    EXPECT_FALSE(gSeason.HasNextSeason());
    // Told once.
    EXPECT_EQ(CareerEndStories(), 1);
}

TEST_F(SeasonEnd, ARuleIntoTheDivisionBelowTheLeaguesEndsTheCareer) {
    // Division Two's rule now sends all four of its clubs below the leagues.
    PromotionParams& rule = gSeason.GetCompetition(3)->GetDesc()->GetRound(0)->m_PromotionRules.at(0);
    rule.m_CompetitionId = 5;
    rule.m_PromotionType = 2;
    rule.m_X = 4;
    EXPECT_FALSE(gSeason.HasNextSeason());
    EXPECT_EQ(gSeason.m_NextSeasonState, 1);
    // And the season's end tells the career's screens so.
    PlaySeason();
    std::vector<SeasonAdmin::PlayerToRetire> retired;
    // The earlier no was stored, so closing the season reports that none follows. The prize
    // argument may be left out.
    EXPECT_FALSE(CareerFlow::CloseSeason(gSeason, retired));
}

TEST_F(SeasonEnd, TheNextSeasonTakesTheMovesByTheFinalTables) {
    PlaySeason();
    // Read before the season is closed: the expected divisions of the next season are worked out
    // from these two tables.
    const TeamIdList top = Table(0), second = Table(3);
    ASSERT_EQ(top.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    // The finished season has already queued its moves. They must wait until the next season is
    // opened, which the two later checks of this count show.
    const unsigned pending = gSeason.m_TeamMover.GetNumPendingMoves();
    ASSERT_GT(pending, 0u);
    const unsigned records = gAllMatches.GetUsedCount();
    // Copies, so they can still be compared after CloseSeason has run.
    const TeamIdSet before0 = gSeason.GetCompetition(0)->GetTeamSet(), before3 = gSeason.GetCompetition(3)->GetTeamSet();

    std::vector<SeasonAdmin::PlayerToRetire> retired;
    std::uint32_t prize = 0;
    ASSERT_TRUE(CareerFlow::CloseSeason(gSeason, retired, &prize));
    // The human club's place in the second division counts on from the four
    // clubs above it.
    int place = 0;
    while (place < 4 && second[std::size_t(place)] != 5) ++place;
    ASSERT_LT(place, 4);
    // Places count from 0 across both divisions. If club 5 wins its division it stands at 4 + 0,
    // worth 9,100,000 - 400,000 = 8,700,000; in last place, at 7, it gets 8,400,000.
    EXPECT_EQ(prize, CurrencyLogic::ConvertToGameCurrency(std::uint32_t(9100000 - 100000 * (4 + place)), true));
    // The dummy run moved nothing that lives on: the finished season's
    // divisions, pending moves and records are as they were.
    EXPECT_EQ(gSeason.GetCompetition(0)->GetTeamSet(), before0);
    EXPECT_EQ(gSeason.GetCompetition(3)->GetTeamSet(), before3);
    EXPECT_EQ(gSeason.m_TeamMover.GetNumPendingMoves(), pending);
    EXPECT_EQ(gAllMatches.GetUsedCount(), records);

    CareerFlow::OpenNextSeason();
    // The new season has to end up in gSeason itself, with the pointer on it, since callers use
    // both.
    EXPECT_EQ(gpSeason, &gSeason);
    EXPECT_EQ(gSeason.GetSeasonStartYear(), 2004u);
    EXPECT_EQ(gSeason.m_SeasonStartDate, Date(2004, 7, 10));
    EXPECT_EQ(gSeason.GetCurrentDate(), Date(2004, 7, 10));
    EXPECT_FALSE(CareerFlow::IsSeasonOver());
    // Back to undecided, so the new season works out its own answer instead of taking over the old
    // yes.
    EXPECT_EQ(gSeason.m_NextSeasonState, 0);
    // The top two stay and the second division's top two join them; the other four make up
    // division 3.
    const TeamIdSet next0{top[0], top[1], second[0], second[1]};
    const TeamIdSet next3{top[2], top[3], second[2], second[3]};
    EXPECT_EQ(gSeason.GetCompetition(0)->GetTeamSet(), next0);
    EXPECT_EQ(gSeason.GetCompetition(3)->GetTeamSet(), next3);
    EXPECT_EQ(gSeason.m_TeamMover.GetNumPendingMoves(), 0u);
    // The table holds the new season's fixtures alone, none played.
    ASSERT_GT(gAllMatches.GetUsedCount(), 0u);
    // Used records have the ids from 0 up without gaps, so each id below the count gives a record.
    for (unsigned id = 0; id < gAllMatches.GetUsedCount(); ++id) EXPECT_FALSE(gAllMatches.Get(id)->IsPlayed());
    // The new season runs to its end as the first did.
    PlaySeason();
    // The last day is the eve of 10 July, the day on which a season starts.
    EXPECT_EQ(gSeason.GetCurrentDate(), Date(2005, 7, 9));
}

TEST_F(SeasonEnd, TheWalkUpADivisionLoopEnds) {
    // Division One's rule is now a promotion back into Division Two: the
    // walk from Division Two counts Division One once and stops.
    PromotionParams& rule = gSeason.GetCompetition(0)->GetDesc()->GetRound(0)->m_PromotionRules.at(0);
    rule.m_PromotionType = 1;
    PlaySeason();
    const TeamIdList second = Table(3);
    int place = 0;
    while (place < 4 && second[std::size_t(place)] != 5) ++place;
    // The season may have paid prizes before, so only the difference is compared.
    const std::uint64_t before = gSeasonStatistics.m_PrizeMoney;
    gSeason.AwardFinalLeaguePositionMoney();
    EXPECT_EQ(gSeasonStatistics.m_PrizeMoney - before,
              CurrencyLogic::ConvertToGameCurrency(std::uint32_t(9100000 - 100000 * (4 + place)), true));
}

TEST_F(SeasonEnd, NoMoneyWhileTheMarketRuns) {
    PlaySeason();
    // Set only after the season has been played, so the running market affects nothing but the
    // award.
    TransfersMarket::m_transfersMarketState = 1;
    const std::uint64_t before = gSeasonStatistics.m_PrizeMoney;
    gSeason.AwardFinalLeaguePositionMoney();
    EXPECT_EQ(gSeasonStatistics.m_PrizeMoney, before);
    // TearDown does not reset the market, so the test does it for whatever runs next.
    TransfersMarket::m_transfersMarketState = 0;
}

}  // namespace

// ---- the season save

namespace {

// Takes over the small career and its mounted files from SeasonEnd. A save is a 16-byte header,
// with a mark, version, section count, length and check sum, followed by sections of a four-letter
// tag, a four-byte length and data. The tests compare whole saves byte for byte, which covers any
// state that the save holds without naming it.
class SeasonSaveTest : public SeasonEnd {
protected:
    // Each day must lead to another, so a caller is still inside the season afterwards.
    static void PlayDays(int days) {
        for (int d = 0; d < days; ++d) ASSERT_EQ(CareerFlow::AdvanceOneDay(gSeason, true), CareerFlow::DayResult::NEXT_DAY);
    }
    // Plays to the end and writes results, news and prize money as text, so that two runs can be
    // compared and a difference can be read. This uses up the current season.
    static std::vector<std::string> RestOfSeason() {
        PlaySeason();
        std::vector<std::string> out;
        for (unsigned id = 0; id < gAllMatches.GetUsedCount(); ++id) {
            const Match& m = *gAllMatches.Get(id);
            out.push_back(std::to_string(m.GetDayIndex()) + " " + std::to_string(m.GetHomeTeamId()) + "-" +
                          std::to_string(m.GetAwayTeamId()) + " " + std::to_string(m.GetHomeGoals()) + ":" +
                          std::to_string(m.GetAwayGoals()));
        }
        for (auto it = NewsManager::GetTeamAndCompNewsBegin(); it != NewsManager::GetTeamAndCompNewsEnd(); ++it)
            out.push_back("news " + Ascii((*it)->m_Text));
        out.push_back("prize " + std::to_string(gSeasonStatistics.m_PrizeMoney));
        return out;
    }
    // The save with its header's length and check sum made to fit again.
    static void Refit(std::vector<std::uint8_t>& save) {
        // The length and check sum cover what follows the header, and both are stored low byte
        // first. With them made right again, a changed save gets past the check sum and is judged
        // by its contents.
        const std::uint32_t bytes = std::uint32_t(save.size() - 16);
        const std::uint32_t crc = std::uint32_t(crc32(0L, save.data() + 16, uInt(bytes)));
        for (int i = 0; i < 4; ++i) {
            save[8 + i] = std::uint8_t(bytes >> (8 * i));
            save[12 + i] = std::uint8_t(crc >> (8 * i));
        }
    }
    // The offset of a section's data.
    static std::size_t SectionData(const std::vector<std::uint8_t>& save, const char* tag) {
        // Steps from section to section by their lengths, and goes on only while a whole tag and
        // length can be read. Data can begin no earlier than byte 24, so 0 is free to mean not
        // found.
        for (std::size_t at = 16; at + 8 <= save.size();) {
            const std::uint32_t length = std::uint32_t(save[at + 4] | save[at + 5] << 8 | save[at + 6] << 16 | save[at + 7] << 24);
            if (std::memcmp(&save[at], tag, 4) == 0) return at + 8;
            at += 8 + length;
        }
        return 0;
    }
};

TEST_F(SeasonSaveTest, ARoundTripRunsOnAsTheSeasonWould) {
    PlayDays(100);
    // Gives the save something to carry in these two places before it is written.
    gSeason.AddCompToWinEachMatchOf(3);
    gSeason.m_TeamMover.AddPendingMove({3, 0, PromotionParams()});
    const std::vector<std::uint8_t> save = SeasonSave::Write();
    ASSERT_EQ(std::memcmp(save.data(), "CSAV", 4), 0);
    const int today = gSeason.GetTodayIndex();
    const unsigned records = gAllMatches.GetUsedCount();
    // Plays the very season that was saved, so the resume below has to replace a finished season,
    // not an untouched one.
    const std::vector<std::string> straight = RestOfSeason();

    std::string error;
    ASSERT_TRUE(CareerFlow::ResumeSavedSeason(save.data(), save.size(), error)) << error;
    EXPECT_EQ(gSeason.GetTodayIndex(), today);
    EXPECT_EQ(gAllMatches.GetUsedCount(), records);
    EXPECT_EQ(gSeason.GetCompsToWinEachMatchOf(), std::set<unsigned>{3});
    // The season was over a moment ago, so this must have come back with the save.
    EXPECT_FALSE(CareerFlow::IsSeasonOver());
    // Every section comes back as it was written.
    EXPECT_EQ(SeasonSave::Write(), save);
    // Equal results also need the random state to be restored, as the remaining matches are played
    // anew.
    EXPECT_EQ(RestOfSeason(), straight);
}

TEST_F(SeasonSaveTest, AFaultySaveIsRefusedAndChangesNothing) {
    PlayDays(50);
    const std::vector<std::uint8_t> save = SeasonSave::Write();
    // Ten days past the save, so that a refused save which had been loaded in part would show in
    // the day or in the bytes.
    PlayDays(10);
    const int today = gSeason.GetTodayIndex();
    const std::vector<std::uint8_t> now = SeasonSave::Write();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    // data() of an empty vector may be null, so this also covers a null pointer with size 0.
    cases.push_back({"empty", {}});
    cases.push_back({"cut short", std::vector<std::uint8_t>(save.begin(), save.begin() + std::ptrdiff_t(save.size() / 2))});
    // Works on a copy, so each case has a single fault. Without refit the header keeps its old
    // check sum; with it the fault can be found only by reading the sections.
    auto patched = [&](const char* what, std::size_t at, std::uint8_t value, bool refit) {
        std::vector<std::uint8_t> b = save;
        b[at] = value;
        if (refit) Refit(b);
        cases.push_back({what, b});
    };
    patched("magic", 0, 'X', false);
    patched("version", 4, 1, false);
    // Turning over all bits of the last byte makes it differ whatever it held.
    patched("check sum", save.size() - 1, std::uint8_t(save.back() ^ 0xff), false);
    patched("section tag", 16, 'Z', true);
    // The human team count (at its place in the season section) past 64.
    const std::size_t seas = SectionData(save, "SEAS");
    ASSERT_NE(seas, 0u);
    // The sum of what stands before the count in the section. It has to follow any change of that
    // layout; the check below, that the one human club is counted here, notices most slips.
    const std::size_t humans = seas + 64 + 14 + 48 + 12 + 8 + 4 + 17 * 3 + 80 + 4 + 8;
    ASSERT_EQ(save[humans], 1u);
    patched("human count", humans, 200, true);
    // A human team past the database's store.
    patched("human team", humans + 5, 0x7f, true);
    // A match count past the table.
    const std::size_t mtch = SectionData(save, "MTCH");
    ASSERT_NE(mtch, 0u);
    // The count's second byte: 0x60 makes it at least 24576.
    patched("match count", mtch + 1, 0x60, true);
    // The random section's alternate-income flag past 1.
    const std::size_t rand = SectionData(save, "RAND");
    ASSERT_NE(rand, 0u);
    patched("alternate income", rand + 8, 2, true);
    // A section twice.
    {
        std::vector<std::uint8_t> b = save;
        // Back over the tag and length, so that the section is copied with its head.
        const std::size_t rand = SectionData(save, "RAND") - 8;
        b.insert(b.end(), save.begin() + std::ptrdiff_t(rand), save.end());
        // The section count goes up too, and Refit mends the length and check sum, which leaves
        // the repeated section as the reason to refuse.
        b[6] = std::uint8_t(b[6] + 1);
        Refit(b);
        cases.push_back({"twice", b});
    }
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(CareerFlow::ResumeSavedSeason(c.bytes.data(), c.bytes.size(), error)) << c.what;
        EXPECT_NE(error.find("the season save is damaged"), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(gSeason.GetTodayIndex(), today) << c.what;
        // The whole state is compared, so a refusal must come before anything has been changed, or
        // undo it.
        EXPECT_EQ(SeasonSave::Write(), now) << c.what;
    }
}

}  // namespace
