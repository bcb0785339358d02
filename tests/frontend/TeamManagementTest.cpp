// The team screens before kick-off: the popups a screen offers by context,
// the formation and strategy steps, the squad check, the two-team screen's
// controllers and titles, the player lists' scroll bar and row colours,
// the comparison popup, the line-up swap, the taker list and the shirt
// numbers.
#include "foundation/PadDevice.h"
#include "frontend/PlayerComparisonPopupMenu.h"
#include "frontend/TeamManagementMenu.h"
#include "gamedata/SeasonStatistics.h"
#include "match/TeamFixture.h"
#include "menuframework/special/FormationDisplayMarkers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace teamtest;

// Two 4-4-2 squads are put into the shared match data, then the menu classes are driven by direct
// calls, without pad input. The checks look both at what an item shows and at what reaches the
// team manager and gMatchData behind it. A screen is given its team manager before Setup, and its
// popups exist between Setup and Exit. Static state, such as the context and the pad reader,
// outlives a test, so the fixture resets it. Displayed text is narrowed to bytes so that it can be
// compared with plain literals.
std::string Narrow(const UnicodeString& text) {
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) out += char(text.GetBuffer()[i]);
    return out;
}

UnicodeString Wide(const char* text) {
    UnicodeString out;
    out.BuildFromAsciiString(text);
    return out;
}

// Controllers 0 and 1 report an analog pad and the others none, so the result does not depend on
// the pads plugged into the machine.
int PadsOnHomeAndAway(int controller) { return controller < 2 ? PAD_TYPE_ANALOG : PAD_TYPE_NONE; }

class TeamScreens : public TeamTest {
protected:
    void SetUp() override {
        TeamTest::SetUp();
        // The sheets are filled before InitTeamsForMenus, so that the team managers start from
        // these squads.
        MakeSheet(gMatchData.m_HomeTeam, 1, 4, 4, 2, Squad442(), 100);
        MakeSheet(gMatchData.m_AwayTeam, 2, 4, 4, 2, Squad442(), 200);
        gMatchData.m_GameMode = 1;
        gIsOutGame = true;
        gMatchManager.InitTeamsForMenus();
        TeamManagementMenu::m_Context = 0;
        // The pad reader is a static function pointer that a test may replace, so it is kept here
        // for TearDown to put back.
        padKindBefore = TeamManagementTwinMenu::ms_PadKind;
    }
    void TearDown() override {
        TeamManagementTwinMenu::ms_PadKind = padKindBefore;
        TeamManagementMenu::m_Context = 0;
        // The animation manager is shared by the menus, so it is emptied to keep one test's
        // animations out of the next.
        Menu::mStaticAnimManager.KillAll();
        TeamTest::TearDown();
    }
    // Reads the live squad at each call, so the same index gives another id after a swap. An index
    // without a player gives -1.
    short HomeIdAt(int index) const {
        const StaticPlayerData* p = gMatchManager.GetTeamManager(0).GetPlayer(index, false);
        return p != nullptr ? p->m_PlayerId : short(-1);
    }
    MenuControl control;
    int (*padKindBefore)(int) = nullptr;
};

TEST_F(TeamScreens, TheScreenOffersThreePopupsOrFourWithShirtNumbers) {
    for (int context : {0, 1, 2, 3}) {
        TeamManagementMenu screen(kEmptyText, &control, &TrueFunc);
        // The context is static and has to be in place before Setup, as the popups on offer are
        // counted straight after it.
        TeamManagementMenu::m_Context = context;
        screen.SetTeamManager(&Home());
        screen.Setup();
        ASSERT_NE(screen.PopupSelection(), nullptr);
        const int expected = context == 1 || context == 2 ? 4 : 3;
        EXPECT_EQ(screen.PopupSelection()->Count(), expected) << context;
        EXPECT_TRUE(screen.PopupSelection()->Popup(0)->IsA(StartingLineupPopupMenu::m_Info.GetId()));
        EXPECT_TRUE(screen.PopupSelection()->Popup(1)->IsA(TeamFormationPopupMenu::m_Info.GetId()));
        EXPECT_TRUE(screen.PopupSelection()->Popup(2)->IsA(TeamAssignmentPopupMenu::m_Info.GetId()));
        if (expected == 4) {
            EXPECT_TRUE(screen.PopupSelection()->Popup(3)->IsA(ShirtNumberEditPopupMenu::m_Info.GetId()));
        }
        // The chooser steps round its popups, and back.
        EXPECT_TRUE(screen.PopupSelection()->Previous());
        // Going back from popup 0 lands on the last one: index 3 in context 1, which has four
        // popups, and index 2 in context 0, which has three.
        EXPECT_EQ(screen.PopupSelection()->Current(), screen.PopupSelection()->Popup(expected - 1));
        EXPECT_TRUE(screen.PopupSelection()->Next());
        EXPECT_EQ(screen.PopupSelection()->Current(), screen.PopupSelection()->Popup(0));
        // Exit gives up the chooser and leaves its pointer null, so popups taken from it must not
        // be used afterwards.
        screen.Exit();
        EXPECT_EQ(screen.PopupSelection(), nullptr);
    }
    // A chooser with one popup ignores left and right and hides its arrows.
    PopupMenuSelectionItem one(kEmptyText, &control, &TrueFunc);
    StartingLineupPopupMenu lineup(5, &control, &TrueFunc, &Home());
    ASSERT_TRUE(one.AddMenu(&lineup));
    one.Update();
    EXPECT_FALSE(one.Next());
    EXPECT_FALSE(one.Previous());
    EXPECT_TRUE(one.leftArrow.m_Flags & MenuGraphic::kHidden);
    EXPECT_TRUE(one.rightArrow.m_Flags & MenuGraphic::kHidden);
}

TEST_F(TeamScreens, FormationAndStrategyWrapAtBothEnds) {
    FormationSelectionItem formation(22, &control, &TrueFunc, &Home());
    const Formation* first = gFormationCatalogue.GetFormation(0);
    const Formation* last = gFormationCatalogue.GetFormation(gFormationCatalogue.GetFormationCount() - 1);
    // The item steps from its own m_pFormation, so both it and the manager are put on the last
    // formation before the first step.
    Home().GetFormation().SetFormation(last);
    formation.m_pFormation = last;
    EXPECT_TRUE(formation.Next());
    EXPECT_EQ(Home().GetFormation().GetFormation(), first);
    // The sheet follows in the front end.
    EXPECT_EQ(gMatchData.m_HomeTeam.m_Defenders, first->m_Defenders);
    EXPECT_TRUE(formation.Previous());
    EXPECT_EQ(Home().GetFormation().GetFormation(), last);
    // The value text is compared after an Update, which brings it into line with the formation
    // just chosen.
    formation.Update();
    EXPECT_EQ(Narrow(formation.GetValueString().m_Text), Narrow(FormationSelectionItem::FormationText(last)));
    EXPECT_EQ(Narrow(FormationSelectionItem::FormationText(gFormationCatalogue.FindFormation(4, 4, 2))), "4 - 4 - 2");

    StrategySelectionItem strategy(1492, &control, &TrueFunc, &Home());
    // Strategies run from 0 to 5, so Next from 5 gives 0 and Previous from 0 gives 5.
    Home().SetStrategy(5);
    EXPECT_TRUE(strategy.Next());
    EXPECT_EQ(Home().GetStrategy(), 0);
    EXPECT_TRUE(strategy.Previous());
    EXPECT_EQ(Home().GetStrategy(), 5);
    // A strategy outside the range is shown as "Error". LabelOf answers null for it, so a caller
    // has to test the label before using it as text.
    Home().SetStrategy(9);
    strategy.Update();
    EXPECT_EQ(Narrow(strategy.GetValueString().m_Text), "Error");
    EXPECT_EQ(StrategySelectionItem::LabelOf(0), std::string("ss5"));
    EXPECT_EQ(StrategySelectionItem::LabelOf(9), nullptr);
}

TEST_F(TeamScreens, AnInjuredPlayerInTheSquadBlocksTheFrontEndOnly) {
    TeamManagementMenu screen(kEmptyText, &control, &TrueFunc);
    screen.SetTeamManager(&Home());
    EXPECT_TRUE(screen.IsTeamValid());
    gSeasonStatistics.AddInjury(unsigned(HomeIdAt(3)), 1);
    // Stops here if the injury did not reach the player, since the checks below would then prove
    // nothing.
    ASSERT_TRUE(Home().IsPlayerUnavailable(HomeIdAt(3)));
    EXPECT_FALSE(screen.IsTeamValid());
    // Only the mode changes; the same squad with the same injured player now passes.
    gIsOutGame = false;
    EXPECT_TRUE(screen.IsTeamValid());
}

TEST_F(TeamScreens, TheTwinGivesEachHalfItsSideControllers) {
    TeamManagementTwinMenu::ms_PadKind = &PadsOnHomeAndAway;
    // Gives the sides chosen by controllers 0 and 1, then whether the home and the away half
    // should have a controller.
    struct Case {
        int pad0, pad1;
        bool home, away;
    } cases[] = {
        {MatchData::PAD_TEAM_HOME, MatchData::PAD_TEAM_AWAY, true, true},
        {MatchData::PAD_TEAM_HOME, MatchData::PAD_TEAM_HOME, true, false},
        {MatchData::PAD_TEAM_NONE, MatchData::PAD_TEAM_NONE, false, false},
    };
    for (const Case& c : cases) {
        // gMatchData keeps the sides of the previous case, so every pad is cleared first.
        for (int i = 0; i < MatchData::kPads; ++i) gMatchData.SetPadTeam(i, MatchData::PAD_TEAM_NONE);
        gMatchData.SetPadTeam(0, c.pad0);
        gMatchData.SetPadTeam(1, c.pad1);
        gMatchData.SetPadTeam(5, MatchData::PAD_TEAM_AWAY);  // nothing connected there
        TeamManagementTwinMenu twin(kEmptyText, &control, &TrueFunc);
        twin.Setup();
        EXPECT_EQ(twin.HasController(0), c.home);
        EXPECT_EQ(twin.HasController(1), c.away);
        // A half without a controller is not edited and counts as confirmed.
        EXPECT_EQ(twin.IsConfirmed(0), !c.home);
        EXPECT_EQ(twin.IsConfirmed(1), !c.away);
        EXPECT_EQ(twin.Half(0)->IsEditable(), c.home);
        // Setup takes the side away from pad 5, which has nothing connected. Otherwise the second
        // case, with both real pads at home, would find a controller for the away half.
        EXPECT_EQ(gMatchData.GetPadTeam(5), MatchData::PAD_TEAM_NONE);
        // With pads on both sides the answer is 0, the home one; with no pad on either side it is
        // -1.
        EXPECT_EQ(twin.FirstController(), c.home ? 0 : c.away ? 1 : -1);
        twin.Exit();
    }
    // Each half's title is its team's name, cut to 19 characters and ".".
    EXPECT_EQ(Narrow(TeamManagementTwinMenu::HalfTitle(Wide("Abcdefghijklmnopqrstuvwxy"))), "Abcdefghijklmnopqrs.");
    // Nineteen characters is the limit itself: the name stays whole and gets no full stop.
    EXPECT_EQ(Narrow(TeamManagementTwinMenu::HalfTitle(Wide("Abcdefghijklmnopqrs"))), "Abcdefghijklmnopqrs");
}

// When the list is longer than the window, itemCount is the number of hidden rows: 26 - 11 = 15.
// The visible count is the window's share of that, rounded down: 15 * 11 / 26 gives 6. Spacing
// grows by lines / visible, 11 / 6 here, so the bar keeps its length. One hidden row is a special
// case with two steps, and a list that fits keeps its spacing.
TEST(PlayerSelectScrollBar, OneStepARowScrolled) {
    struct Case {
        int items, lines, itemCount, visible;
        float spacing;
    } cases[] = {
        {8, 11, 10, 11, 0.03f},             // the list fits
        {12, 11, 2, 1, 0.03f * 11 * 1.3333334f},  // one row hidden
        {26, 11, 15, 6, 0.03f * (11.0f / 6.0f)},
        {200, 3, 197, 2, 0.03f * 1.5f},
        {400, 1, 399, 1, 0.03f},  // few lines over a long list: at least one
    };
    for (const Case& c : cases) {
        const auto counts = PlayerSelectPopupMenu::ScrollCountsFor(c.items, c.lines, 0.03f);
        EXPECT_EQ(counts.itemCount, c.itemCount) << c.items << " in " << c.lines;
        EXPECT_EQ(counts.visibleCount, c.visible) << c.items << " in " << c.lines;
        EXPECT_NEAR(counts.spacing, c.spacing, 1e-5f) << c.items << " in " << c.lines;
    }
}

TEST_F(TeamScreens, ComparisonPagesNamesAndHighlights) {
    PlayerComparisonPopupMenu six(5, &control, &TrueFunc, "PlayerComparisonPopupMenu");
    ExtendedPlayerComparisonPopupMenu thirteen(5, &control, &TrueFunc, "ExtendedPlayerComparisonPopupMenu");
    EXPECT_EQ(six.Pages(), 5);
    EXPECT_EQ(thirteen.Pages(), 2);
    // The abilities do not follow their numeric order, so each row is checked by itself.
    const int page4[6] = {18, 20, 21, 19, 1000, 26};
    for (int row = 0; row < 6; ++row) EXPECT_EQ(six.AbilityOfRow(4, row), page4[row]);
    // Pages count from 1 and rows from 0, so this is the last row of the last page.
    EXPECT_EQ(thirteen.AbilityOfRow(2, 12), 25);
    // The ratings are one point apart, the smallest lead that should still highlight the better
    // player.
    StaticPlayerData a = MakePlayer(7, CM, 85), b = MakePlayer(8, CM, 84);
    a.m_FirstName[0] = 'J';
    const char* surname = "Smith";
    // The copy stops before the terminator, so the surname ends at the zeros already in the array.
    for (int i = 0; surname[i]; ++i) a.m_Surname[i] = b.m_Surname[i] = (unsigned short)surname[i];
    EXPECT_EQ(Narrow(PlayerComparisonPopupMenu::ShortName(a)), "J.Smith");
    // A player without a first name gets neither an initial nor a full stop.
    EXPECT_EQ(Narrow(PlayerComparisonPopupMenu::ShortName(b)), "Smith");
    six.SetPlayers(&a, nullptr);
    EXPECT_EQ(Narrow(six.m_NameTwo.m_Text), "-");
    six.SetPlayers(nullptr, &b);
    EXPECT_EQ(Narrow(six.m_NameOne.m_Text), "-");
    six.SetPlayers(&a, &b);
    six.UpdateItems();
    EXPECT_EQ(Narrow(six.m_PageString.m_Text), "1 / 5");
    thirteen.UpdateItems();
    EXPECT_EQ(Narrow(thirteen.m_PageString.m_Text), "1 / 2");
    ASSERT_NE(six.FirstItem(), nullptr);
    const auto* row = static_cast<PlayerComparisonMenuItem*>(six.FirstItem());
    EXPECT_EQ(Narrow(row->m_RatingOne.m_Text), "85");
    EXPECT_EQ(row->m_RatingOne.m_Colour, PlayerListColours::kHighlight);
    EXPECT_EQ(row->m_RatingTwo.m_Colour, PlayerListColours::kWhite);
    // The first row is fetched again after CreateItems, because a pointer taken before the rows
    // are rebuilt may no longer be good. A missing player has a blank rating, while the name shows
    // "-".
    six.SetPlayers(&a, nullptr);
    six.CreateItems();
    EXPECT_EQ(Narrow(static_cast<PlayerComparisonMenuItem*>(six.FirstItem())->m_RatingTwo.m_Text), " ");
    // These popups are used without Setup and Exit, so their rows are deleted by hand.
    six.DeleteAllItems();
    thirteen.DeleteAllItems();
}

TEST_F(TeamScreens, LineupSwapTakersAndRowColours) {
    TeamManagementMenu screen(kEmptyText, &control, &TrueFunc);
    screen.SetTeamManager(&Home());
    // The markers get their team and their own Setup before they are attached, so the screen
    // starts with a display that is ready.
    FormationDisplayMarkers display(&screen);
    display.SetTeamManager(&Home());
    display.Setup();
    screen.SetFormationDisplay(&display);
    screen.Setup();
    auto* lineup = static_cast<StartingLineupPopupMenu*>(screen.PopupSelection()->Popup(0));
    lineup->Setup();
    // Every listed squad player a row: the whole front-end squad of 20.
    EXPECT_EQ(lineup->ItemCount(), 20);
    // Index 10 is the last of the eleven and 11 the first player outside it. The ids are taken
    // before the swap, as HomeIdAt would give the exchanged ones later.
    const short starter = HomeIdAt(10), substitute = HomeIdAt(11);
    lineup->m_MarkedPlayer = starter;
    lineup->m_ComparedPlayer = substitute;
    // DoSwap exchanges the players named by the two fields, clears the mark to -1 and brings the
    // pitch markers up to date.
    lineup->DoSwap();
    EXPECT_EQ(HomeIdAt(10), substitute);
    EXPECT_EQ(HomeIdAt(11), starter);
    EXPECT_EQ(lineup->MarkedPlayer(), -1);
    EXPECT_EQ(display.m_Markers[10].m_pPlayer->m_PlayerId, substitute);
    // The rows follow the squad: the row at index 10 shows the substitute.
    int index = 0;
    for (MenuItem* it = lineup->FirstItem(); it != nullptr; it = it->m_pNext, ++index) {
        if (index == 10) {
            EXPECT_EQ(PlayerListPopupMenu::RowPlayerId(it), substitute);
        }
        if (index == 11) {
            EXPECT_EQ(PlayerListPopupMenu::RowPlayerId(it), starter);
        }
    }
    // The eleven in white, the matchday substitutes in orange, the rest grey.
    gMatchData.m_MatchSquadSize = 16;
    Home().RefreshRating();
    lineup->StandardDisplay(nullptr);
    index = 0;
    for (MenuItem* it = lineup->FirstItem(); it != nullptr; it = it->m_pNext, ++index) {
        const std::uint32_t colour = static_cast<PlayerMenuItem*>(it)->m_Name.m_Colour;
        const std::uint32_t expected =
            index < 11 ? PlayerListColours::kWhite : index < 16 ? PlayerListColours::kSubstitute : PlayerListColours::kGrey;
        EXPECT_EQ(colour, expected) << index;
    }
    // The popup is left before its screen, whose Exit gives up the chooser holding it.
    lineup->Exit();

    // The taker list offers the eleven only; an injured player's row cannot be chosen.
    TakerListPopupMenu takers(364, &control, &TrueFunc, &Home());
    // The injury comes before Setup, so the rows are made with it known. The injured player keeps
    // his row, and the count stays at 11.
    gSeasonStatistics.AddInjury(unsigned(HomeIdAt(4)), 1);
    takers.Setup();
    EXPECT_EQ(takers.ItemCount(), 11);
    index = 0;
    for (MenuItem* it = takers.FirstItem(); it != nullptr; it = it->m_pNext, ++index)
        EXPECT_EQ(it->Available(), index != 4) << index;
    takers.Exit();
    screen.Exit();
}

TEST_F(TeamScreens, ShirtNumbersStepRoundTheFreeNumbers) {
    TeamManager& team = Home();
    // The row edits this squad entry through its pointer, so each step can be read straight from
    // the match data.
    StaticPlayerData& player = gMatchData.m_HomeTeam.m_Squad[0];
    ShirtNumberItem row(&control, &TrueFunc, &player, &team);
    // Nobody else wears 1 or 99 (the squad's numbers are 100-119 mod 100).
    const auto free = [&](int number) {
        for (int i = 1; i < 20; ++i)
            if (gMatchData.m_HomeTeam.m_Squad[i].m_ShirtNumber == number) gMatchData.m_HomeTeam.m_Squad[i].m_ShirtNumber = 50;
    };
    free(99);
    free(1);
    // Numbers run from 1 to 99 without a 0: 98 goes to 99, then to 1, and one step back gives 99.
    player.m_ShirtNumber = 98;
    EXPECT_TRUE(row.StepNumber(true));
    EXPECT_EQ(player.m_ShirtNumber, 99);
    EXPECT_TRUE(row.StepNumber(true));
    EXPECT_EQ(player.m_ShirtNumber, 1);
    EXPECT_TRUE(row.StepNumber(false));
    EXPECT_EQ(player.m_ShirtNumber, 99);
    // The rest of the squad wears 1-25: the steps skip them, round 99.
    for (int i = 1; i < TeamManager::kSquadSize; ++i) {
        // Slot 0 is left alone because it holds the player being edited. The number is set after
        // the assignment, which replaces the whole entry.
        gMatchData.m_HomeTeam.m_Squad[i] = MakePlayer(short(300 + i), CM, 50);
        gMatchData.m_HomeTeam.m_Squad[i].m_ShirtNumber = std::uint8_t(i);
    }
    player.m_ShirtNumber = 30;
    EXPECT_TRUE(row.StepNumber(false));  // 29 is free
    EXPECT_EQ(player.m_ShirtNumber, 29);
    player.m_ShirtNumber = 26;
    EXPECT_TRUE(row.StepNumber(false));  // 25 down to 1 taken: round to 99
    EXPECT_EQ(player.m_ShirtNumber, 99);
}

}  // namespace
