/*
 * Builds and runs the full statistics panel: the score with its scorers, seven statistic lines,
 * two pitches, team colours and an optional continue legend. ReadDefaultValues places everything
 * relative to the panel, Setup then fills it from gMatchAdmin and the team records, and
 * TriggerStart and Close animate it in and out. Update counts frames and can call the installed
 * menus request once the panel has been up long enough. The layout must be read before Setup,
 * which takes positions and formats from it. The scorer entries belong to the panel, and its
 * scrolling columns only point to them.
 */
#include "presentation/hud/HudPanels.h"

#include "foundation/Clock.h"
#include "foundation/TextSystem.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "gamedata/StaticTeamData.h"
#include "match/MatchQuery.h"
#include "menuframework/MenuItemControl.h"
#include "presentation/hud/HudTriggers.h"
#include "presentation/hud/ScorePanels.h"

#include <algorithm>
#include <cstdio>

// Stays null until SetMenusRequest installs a function; it is shared by all panels, and Update
// tests it before calling.
GameStatsPanel::MenusRequest GameStatsPanel::ms_MenusRequest = nullptr;

GameStatsPanel::GameStatsPanel(std::uint32_t duration, bool noLegend) : InfoPanel(duration), m_NoLegend(noLegend) {
    m_Info = HudIds::Record(HudIds::kGameStatsPanel);
    m_XmlName = "GameStatsPanel";
    for (GameStat& line : m_Lines) line.ClearValues();
    // The panel deletes the entries itself through m_ScorerEntries, so the columns must not own
    // them too, or they would be deleted twice.
    for (MenuScrollColumn& column : m_Scorers) column.RemoveFlag(kOwnsChildren);
}

GameStatsPanel::~GameStatsPanel() {
    // The slot is emptied only if it still holds this panel, so a newer panel placed there is
    // kept.
    if (Hud::GameStatsSlot() == this) Hud::GameStatsSlot() = nullptr;
    // The animations go first because they were given the address of m_AlphaList, which is emptied
    // next.
    m_AnimManager.KillAll();
    m_AlphaList.Reset();
    Reset();
    for (int side = 0; side < 2; ++side) {
        // The column lets go of its entries before they are deleted, so it never holds pointers to
        // freed ones.
        m_Scorers[side].Reset();
        for (MenuScrollColumn::Entry* e : m_ScorerEntries[side]) delete e;
        m_ScorerEntries[side].clear();
    }
}

namespace {
void HudStatsText(InfoPanel& panel, MenuString& text, const XmlNode* node, const char* name) {
    text.Read(node, name);
    panel.PlaceRelative(text);
}

// Gives a layout point relative to the panel. With a null node the point starts at zero and ends
// as the negated panel position.
void HudStatsPoint(const InfoPanel& panel, const XmlNode* node, const char* name, NDCPoint& p) {
    p = NDCPoint(0.0f, 0.0f);
    if (node != nullptr) p.Read(node, name);
    p.x -= panel.m_Position.x;
    p.y -= panel.m_Position.y;
}

// One statistic line's three texts take the templates' look and place.
void HudStatsLineFrom(GameStat& line, const MenuString& home, const MenuString& name, const MenuString& away,
                      float dx, float dy) {
    const struct {
        MenuString* to;
        const MenuString* from;
    } parts[3] = {{&line.HomeValue(), &home}, {&line.Title(), &name}, {&line.AwayValue(), &away}};
    // The line takes on the template's format, then its place shifted by dx and dy, so one set of
    // three templates can serve several rows.
    for (const auto& p : parts) {
        p.to->Format(*p.from);
        p.to->SetPosition(p.from->m_Position.x + dx, p.from->m_Position.y + dy);
    }
}
}  // namespace

void GameStatsPanel::ReadDefaultValues(const XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    GameStat& score = m_Lines[kScore];
    score.Title().Read(node, "TITLE");
    score.HomeTeam().Read(node, "HOMETEAM");
    score.AwayTeam().Read(node, "AWAYTEAM");
    score.HomeValue().Read(node, "HOMESCORE");
    score.AwayValue().Read(node, "AWAYSCORE");
    // Only the score line needs this call; the other texts are made relative one by one through
    // HudStatsText.
    score.MakeRelative(m_Position);
    const char* const starts[2] = {"HOMESCORERS", "AWAYSCORERS"};
    const char* const ends[2] = {"HOMESCORERSEND", "AWAYSCORERSEND"};
    const char* const formats[2] = {"HOMESCORERSTXT", "AWAYSCORERSTXT"};
    for (int side = 0; side < 2; ++side) {
        MenuScrollColumn& column = m_Scorers[side];
        NDCPoint start, end;
        HudStatsPoint(*this, node, starts[side], start);
        HudStatsPoint(*this, node, ends[side], end);
        column.SetPosition(start.x, start.y);
        // Both corners have had the panel's position subtracted, so it cancels out and the
        // difference is the plain width and height.
        column.m_Width = end.x - start.x;
        column.m_Height = end.y - start.y;
        HudStatsText(*this, column.m_Format, node, formats[side]);
    }
    MenuString home, name, away;
    HudStatsText(*this, home, node, "HOME");
    HudStatsText(*this, name, node, "NAME");
    HudStatsText(*this, away, node, "AWAY");
    NDCPoint spacing;
    // The spacing is a step between rows and not a place, so the panel's position is not
    // subtracted from it.
    if (node != nullptr) spacing.Read(node, "SPACING");
    // Shots to offsides are five rows made from one template row. Shots has step 0 and stays on
    // the template, while offsides has step 4; a y spacing of 0.05 puts it 0.2 further along y.
    // The enum order of these lines is therefore also their order on screen.
    for (int i = kShots; i <= kOffsides; ++i) {
        const float step = float(i - kShots);
        HudStatsLineFrom(m_Lines[i], home, name, away, spacing.x * step, spacing.y * step);
    }
    // The three templates are read again for possession and once more for territory, whose lines
    // have their own places and so use no offset.
    HudStatsText(*this, home, node, "HOMEPOSSESSION");
    HudStatsText(*this, name, node, "POSSESSION");
    HudStatsText(*this, away, node, "AWAYPOSSESSION");
    HudStatsLineFrom(m_Lines[kPossession], home, name, away, 0.0f, 0.0f);
    HudStatsText(*this, home, node, "HOMETERRITORY");
    HudStatsText(*this, name, node, "TERRITORY");
    HudStatsText(*this, away, node, "AWAYTERRITORY");
    HudStatsLineFrom(m_Lines[kTerritory], home, name, away, 0.0f, 0.0f);
    HudStatsText(*this, m_MidTerritory, node, "MIDTERRITORY");
    if (node != nullptr) {
        m_PossessionPitch.ReadPosition(node, "PITCH");
        m_TerritoryPitch.ReadPosition(node, "TERRITORYPITCH");
    }
    PlaceRelative(m_PossessionPitch);
    PlaceRelative(m_TerritoryPitch);
    const char* const corners[4][2] = {
        {"HOMETEAMCOLOUR1TOPLEFT", "HOMETEAMCOLOUR1BOTTOMRIGHT"},
        {"HOMETEAMCOLOUR2TOPLEFT", "HOMETEAMCOLOUR2BOTTOMRIGHT"},
        {"AWAYTEAMCOLOUR1TOPLEFT", "AWAYTEAMCOLOUR1BOTTOMRIGHT"},
        {"AWAYTEAMCOLOUR2TOPLEFT", "AWAYTEAMCOLOUR2BOTTOMRIGHT"},
    };
    // The order of the corner pairs (home 1, home 2, away 1, away 2) must match the index side * 2
    // + c that Setup uses to colour the rectangles.
    for (int i = 0; i < 4; ++i) {
        NDCPoint topLeft, bottomRight;
        HudStatsPoint(*this, node, corners[i][0], topLeft);
        HudStatsPoint(*this, node, corners[i][1], bottomRight);
        m_Colours[i].SetPosition(topLeft.x, topLeft.y);
        m_Colours[i].SetWH(bottomRight.x - topLeft.x, bottomRight.y - topLeft.y);
    }
    HudStatsText(*this, m_ContinueFormat, node, "CONTINUEPOS");
}

// Makes one entry per scorer, holding the name and the minutes of all that player's goals for this
// side, and wraps it over several lines when it grows too long. It reads only match data, so it
// can be called without a panel.
std::vector<UnicodeString> GameStatsPanel::ScorerLines(int side) {
    side &= 1;
    // The goal count is capped at kMaxGoals so that the loops never read past that many entries of
    // the goal list.
    const int goals = std::min<int>(side == 0 ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals, MatchAdmin::kMaxGoals);
    // The scorers in the order of their first goals.
    std::vector<short> scorers;
    for (int g = 0; g < goals; ++g) {
        const short id = MatchAdmin::GoalScorer(gMatchAdmin.m_GoalLists[side][g]);
        if (std::find(scorers.begin(), scorers.end(), id) == scorers.end()) scorers.push_back(id);
    }
    std::vector<UnicodeString> lines;
    for (const short id : scorers) {
        UnicodeString line;
        // Finds the scorer's first goal, which decides the team to look in. Each id was collected
        // from these same goals, so the search always succeeds and the final 0 is not reached.
        const std::uint32_t first = [&] {
            for (int g = 0; g < goals; ++g)
                if (MatchAdmin::GoalScorer(gMatchAdmin.m_GoalLists[side][g]) == id) return gMatchAdmin.m_GoalLists[side][g];
            return 0u;
        }();
        // An own goal's scorer plays for the other side.
        const int team = (first >> 24 & 0xF) != 0 ? side ^ 1 : side;
        const StaticPlayerData* player = gMatchManager.GetTeamManager(team).GetPlayer(id);
        // If the expected team does not know the player, the other one is tried. If neither does,
        // the line starts without a name and still lists the minutes.
        if (player == nullptr) player = gMatchManager.GetTeamManager(team ^ 1).GetPlayer(id);
        if (player != nullptr) player->GetFullName(&line);
        std::vector<int> own;
        for (int g = 0; g < goals; ++g)
            if (MatchAdmin::GoalScorer(gMatchAdmin.m_GoalLists[side][g]) == id) own.push_back(g);
        for (std::size_t k = 0; k < own.size(); ++k) {
            const std::uint32_t goal = gMatchAdmin.m_GoalLists[side][own[k]];
            UnicodeString piece;
            char minute[16];
            // Bits 16 to 23 of a goal hold the minute as a signed byte: 0x2D there prints " 45".
            std::snprintf(minute, sizeof minute, " %d", int(std::int8_t(goal >> 16 & 0xFF)));
            piece.Append(minute);
            // The top four bits are tested before the own-goal bits, so a goal with both marks
            // shows only text 426.
            if ((goal >> 28 & 0xF) != 0) {
                piece.Append(" (");
                piece.Append(GetText(426));
                piece.Append(")");
            } else if ((goal >> 24 & 0xF) != 0) {
                piece.Append(" (");
                piece.Append(GetText(425));
                piece.Append(")");
            }
            if (k + 1 < own.size()) piece.Append(",");
            // A minute is never split from its comma or bracketed mark; the whole piece moves to
            // the next line when it would pass 23 characters. After a 16-character name, " 12,"
            // makes 20, and " 45," would make 24, so the name line is stored and " 45," starts a
            // new one. Continuation lines do not repeat the name.
            if (line.GetLength() + piece.GetLength() > kScorerLineChars) {
                lines.push_back(line);
                line = piece;
            } else {
                line.Append(piece);
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Can be called again at any time to rebuild the list: the column is reset and the old entries are
// deleted before new ones are made.
void GameStatsPanel::CalcGoalScorers(int side) {
    side &= 1;
    MenuScrollColumn& column = m_Scorers[side];
    column.RemoveFlag(4);
    column.Reset();
    for (MenuScrollColumn::Entry* e : m_ScorerEntries[side]) delete e;
    m_ScorerEntries[side].clear();
    column.m_Entries.clear();
    m_ScrollSpeed[side] = 0.0005f;
    std::vector<UnicodeString> lines = ScorerLines(side);
    // The count is taken before the two blank lines are added, so they do not affect the scroll
    // speed below.
    const std::size_t named = lines.size();
    UnicodeString blank;
    blank.Append(" ");
    lines.push_back(blank);
    lines.push_back(blank);
    for (const UnicodeString& text : lines) {
        auto* entry = new MenuScrollColumn::Entry;
        entry->m_Source = text;
        // The same pointer goes to the panel, which will delete it, and to the column, which only
        // uses it.
        m_ScorerEntries[side].push_back(entry);
        column.AddEntry(entry);
    }
    // The scroll step grows with the number of scorer lines: five lines give 0.0004, and a side
    // without goals gives 0, so its column gets no step.
    m_ScrollSpeed[side] = float(named) * 0.00008f;
    column.m_ScrollStep = m_ScrollSpeed[side];
    column.m_Base = NDCPoint(0.0f, 0.0f);
    column.Setup();
}

int GameStatsPanel::MiddleShare(unsigned home, unsigned away, unsigned middle) {
    const unsigned total = home + away + middle;
    if (total == 0) return 100;
    // The middle takes what the two rounded-down shares leave, so the three always add up to 100.
    // With no counts at all it is 100, which matches the 0 and 0 of TerritoryPercent.
    return 100 - int(home * 100 / total) - int(away * 100 / total);
}

void GameStatsPanel::Setup() {
    InfoPanel::Setup();
    GameStat& score = m_Lines[kScore];
    // The title is read here, so SetTitle has to be called before Setup to have an effect.
    score.Title().SetText(m_TitleText);
    score.SetTeamNames();
    score.SetScoreLine();
    score.SetupLarge();
    // SetupLarge has prepared the title even when it is empty, but an empty one is left out of the
    // alpha list.
    if (score.Title().m_Text.GetLength() > 0) AddToAlphaList(&score.Title());
    for (int i = GameStat::kHomeTeam; i < GameStat::kGraphics; ++i) AddToAlphaList(&score.m_Graphics[i]);
    CalcGoalScorers(0);
    CalcGoalScorers(1);
    AddToAlphaList(&m_Scorers[0]);
    AddToAlphaList(&m_Scorers[1]);
    m_PossessionPitch.Setup();
    m_TerritoryPitch.Setup();
    AddToAlphaList(&m_PossessionPitch);
    AddToAlphaList(&m_TerritoryPitch);
    // These calls go through SetLine, which also writes the team names into each line; the loop
    // below depends on running after them.
    m_Lines[kShots].SetShotsLine();
    m_Lines[kShotsOffTarget].SetShotsOffTargetLine();
    m_Lines[kCorners].SetCornersLine();
    m_Lines[kFouls].SetFoulsLine();
    m_Lines[kOffsides].SetOffsidesLine();
    m_Lines[kPossession].SetPossessionLine();
    m_Lines[kTerritory].SetTerritoryLine();
    const std::uint16_t* t = gMatchAdmin.m_TerritoryCounts;
    std::snprintf(m_MidText, sizeof m_MidText, "%d%%", MiddleShare(t[0], t[1], t[2]));
    m_MidTerritory.m_Text.Erase(false);
    m_MidTerritory.m_Text.Append(m_MidText);
    m_MidTerritory.Setup();
    AddToAlphaList(&m_MidTerritory);
    // Once the names are erased, SetupSmall passes over those two graphics, and only the title and
    // the values join the alpha list.
    for (int i = kShots; i < kLines; ++i) {
        GameStat& line = m_Lines[i];
        // The statistic lines show no team names.
        line.HomeTeam().m_Text.Erase(false);
        line.AwayTeam().m_Text.Erase(false);
        line.SetupSmall();
        AddToAlphaList(&line.Title());
        AddToAlphaList(&line.HomeValue());
        AddToAlphaList(&line.AwayValue());
    }
    Hud::ShowSponsorLogo(true);
    m_FrameCount = 0;
    for (int side = 0; side < 2; ++side) {
        const StaticTeamData* team = gMatchManager.GetTeamManager(side).GetTeamData();
        for (int c = 0; c < 2; ++c) {
            // Without a team record the home colours fall back to 200, 40, 40 and the away colours
            // to 40, 40, 200, the same for both rectangles of a side.
            std::uint8_t rgb[3] = {side == 0 ? std::uint8_t(200) : std::uint8_t(40), 40, side == 0 ? std::uint8_t(40) : std::uint8_t(200)};
            if (team != nullptr)
                for (int k = 0; k < 3; ++k) rgb[k] = team->m_PrintColours[c][k];
            // The first component goes in the lowest byte and a full 0xFF in the highest, so 200,
            // 40, 40 becomes 0xFF2828C8.
            m_Colours[side * 2 + c].m_Colour =
                std::uint32_t(rgb[0]) | std::uint32_t(rgb[1]) << 8 | std::uint32_t(rgb[2]) << 16 | 0xFFu << 24;
            AddToAlphaList(&m_Colours[side * 2 + c]);
        }
    }
    if (!m_NoLegend) {
        m_Continue.Set(34, MenuItemControl::MenuKeySelect, m_ContinueFormat, nullptr);
        m_Continue.Setup();
        // The legend item is placed explicitly from the format text, whose position
        // ReadDefaultValues made relative to the panel.
        m_Continue.SetPosition(m_ContinueFormat.m_Position.x, m_ContinueFormat.m_Position.y);
        AddToAlphaList(&m_Continue);
    }
}

void GameStatsPanel::TriggerStart() {
    // A panel with no duration gets no opening animations at all.
    if (m_Duration == 0) return;
    const std::uint32_t l = m_Symbols.AnimLen();
    m_AnimManager.Add(new MenuAlphaAnim(&m_AlphaList, 0, 1, 0, 0, 1));
    // The fade from 0 to 255 is given the length of the symbols' animation, linking the contents'
    // appearance to the frame's opening.
    m_AnimManager.Add(new MenuAlphaAnim(&m_AlphaList, std::uint16_t(l), 8, 0, 255, 1));
    if (l > 0) m_AnimManager.Add(new MenuTriggerAnim(&m_Symbols, 1, std::uint16_t(l), m_Symbols.m_pStream));
}

void GameStatsPanel::Close() {
    const std::uint32_t l = m_Symbols.AnimLen();
    // The opening animations are cleared first so that they cannot work against the reversed
    // animation and the fade from 255 to 0 added below.
    m_AnimManager.KillAll();
    if (m_pShowAnim != nullptr) m_pShowAnim->EndAfter(std::uint16_t(l));
    auto* back = new MenuTriggerAnim(&m_Symbols, 0, std::uint16_t(l), m_Symbols.m_pStream);
    back->SetFlags(kAnimReversed);
    m_AnimManager.Add(back);
    m_AnimManager.Add(new MenuAlphaAnim(&m_AlphaList, 0, 8, 255, 0, 1));
    if (MenuGraphic* box = m_Symbols.FindLabelled("display_box1"))
        m_AnimManager.Add(new MenuAlphaAnim(box, 0, 8, 255, 0, 1));
    m_FrameCount = std::uint32_t(15 * FramesPerSecond);
    // Setting the count to the limit makes the next Update pass it, but this flag then keeps the
    // request from being made.
    m_Closed = true;
}

void GameStatsPanel::Update() {
    m_AnimManager.Update();
    ++m_FrameCount;
    if (m_FrameCount <= std::uint32_t(15 * FramesPerSecond)) return;
    // Restarting the count means the conditions are looked at only once per full wait. At 60
    // frames a second that is every 901st call, so if a menu is open at that moment the next
    // chance comes 901 calls later.
    m_FrameCount = 0;
    // Only the end of the match asks for the front end, before its own
    // hand-over and with no in-game menu open: a half time's panel never
    // ends the match.
    // A closed panel is past the hand-over, which goes where it goes.
    if (ms_MenusRequest != nullptr && !m_Closed && MatchQuery::GetGameStateId() == 17 && !ScoreBarPanel::IsMenuOpen())
        ms_MenusRequest();
}

// Works the figures out afresh from gMatchAdmin instead of reading the displayed texts. The score
// is this match's goals alone, without the aggregate or shoot-out figures that ScoreTexts may
// show.
void GameStatsPanel::Describe(char* out, std::size_t size) const {
    const GameStat& score = m_Lines[kScore];
    auto shots = [](int side) {
        return gMatchAdmin.GetTeamShotsOffTarget(side) + gMatchAdmin.GetTeamShotsOnTarget(side);
    };
    int possessionHome = 0, possessionAway = 0, territoryHome = 0, territoryAway = 0;
    GameStat::PossessionPercent(gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_HOME_POSSESSION],
                                gMatchAdmin.m_EngineCounters[MatchAdmin::COUNTER_AWAY_POSSESSION], possessionHome,
                                possessionAway);
    const std::uint16_t* t = gMatchAdmin.m_TerritoryCounts;
    GameStat::TerritoryPercent(t[0], t[1], t[2], territoryHome, territoryAway);
    (void)score;
    // Possession is written as home and away, territory as home, away and middle. Output that does
    // not fit is cut at size.
    std::snprintf(out, size,
                  "title %d score %d-%d shots %d-%d corners %d-%d fouls %d-%d possession %d-%d territory %d-%d-%d",
                  m_TitleText, int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals), shots(0), shots(1),
                  int(gMatchAdmin.m_CornerCounts[0]), int(gMatchAdmin.m_CornerCounts[1]),
                  int(gMatchAdmin.GetTeamFouls(0)), int(gMatchAdmin.GetTeamFouls(1)), possessionHome, possessionAway,
                  territoryHome, territoryAway, MiddleShare(t[0], t[1], t[2]));
}
