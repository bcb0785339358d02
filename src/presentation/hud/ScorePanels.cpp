/*
 * Builds the score panel, which shows a title, teams and goals, and the permanent score bar with
 * its clock, players, icons, popup messages and shoot-out marks. The bar takes its symbols and
 * positions once, in ReadDefaultValues and then Setup, after which Update empties a frame list and
 * refills it with what should show in that frame. Anything not added again simply disappears. The
 * game state and menu flag that can blank the bar are file-wide, set through SetMatchState. Ticker
 * and status messages share one popup, and the shoot-out keeps its own list, which Update adds to
 * the frame list when needed.
 */
#include "presentation/hud/ScorePanels.h"

#include "foundation/Clock.h"
#include "foundation/FrameNum.h"
#include "foundation/TextSystem.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchManager.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "match/MatchQuery.h"
#include "presentation/OsdNodes.h"
#include "presentation/camera/CameraBehaviourSet.h"

#include <cstdio>
#include <cstring>

namespace {
int s_GameState = 1;
bool s_MenuOpen = false;

// The profile's three display options of the bar: score, clock, players.
bool HudDisplayOption(int index) {
    // The options lie four bytes apart, so indexes 0, 1 and 2 read at offsets 0, 4 and 8 from
    // kDisplayElements.
    return X5GameSettings::m_UserProfile.GetOptionWord(UserProfile::kDisplayElements + 4 * index) != 0;
}

// Copies at most kLineUnits - 1 units and always writes the closing zero, so a longer line is cut
// and the target needs room for kLineUnits units.
void HudCopyLine(unsigned short* out, const UnicodeString& text) {
    const int n = std::min(text.GetLength(), ScoreBarPanel::kLineUnits - 1);
    const unsigned short* in = text.GetBuffer();
    for (int i = 0; i < n; ++i) out[i] = in[i];
    out[n] = 0;
}

void HudReadPoint(const XmlNode* node, const char* name, NDCPoint& p) {
    // The point is zeroed first, so a null node gives the origin and not an unset value.
    p = NDCPoint(0.0f, 0.0f);
    if (node != nullptr) p.Read(node, name);
}
}  // namespace

// ----------------------------------------------------------- score panel

ScorePanel::ScorePanel(std::uint32_t duration) : SimpleStatPanel(duration) {
    m_Info = HudIds::Record(HudIds::kScorePanel);
    m_XmlName = "ScorePanel";
    m_Stat.ClearValues();
}

void ScorePanel::ReadDefaultValues(const XmlNode* node) {
    // The names are matched to the graphics by position, so their order must stay that of the
    // GameStat graphics.
    static const char* const kNames[GameStat::kGraphics] = {"TITLE", "HOMETEAM", "AWAYTEAM", "HOMESCORE", "AWAYSCORE"};
    ReadStat(node, kNames);
}

void ScorePanel::SetTitle(const UnicodeString& title) {
    m_Title = title;
    m_Stat.Title().m_Text = title;
}

void ScorePanel::Setup() {
    InfoPanel::Setup();
    m_Stat.SetTeamNames();
    m_Stat.SetScoreLine();
    m_Stat.Setup();
    // An empty title is left off the alpha list. The loop after it starts at the home team, so the
    // title is not added twice.
    if (m_Stat.Title().m_Text.GetLength() > 0) AddToAlphaList(&m_Stat.Title());
    for (int i = GameStat::kHomeTeam; i < GameStat::kGraphics; ++i) AddToAlphaList(&m_Stat.m_Graphics[i]);
    if (m_Mode == kGoal) {
        const std::uint32_t l = m_Symbols.AnimLen();
        // A panel too short for its intro and outro has no pulse.
        if (m_Duration > 2 * l)
            m_AnimManager.Add(new MenuPulseAnim(m_Side == 1 ? &m_Stat.AwayValue() : &m_Stat.HomeValue(),
                                                std::uint16_t(l), std::uint16_t(m_Duration - 2 * l), 6, 1));
    }
    Hud::ShowSponsorLogo(true);
}

// ------------------------------------------------------------- score bar

ScoreBarPanel::ScoreBarPanel() : SimpleStatPanel(0) {
    m_Info = HudIds::Record(HudIds::kScoreBarPanel);
    m_XmlName = "ScoreBarPanel";
    // The frame list only borrows: it holds members and symbols that the bar keeps from one frame
    // to the next, so emptying it must not delete them.
    m_FrameList.RemoveFlag(kOwnsChildren);
    m_SponsorLogo.SetLabel(X5GameSettings::m_GameVersion == 1 ? "ziravu" : "vantor2000");
    m_SponsorLogo.SetFlag(kHidden);
    m_SponsorLogo.Setup();
    Add(&m_SponsorLogo);
    m_ShootOutList.RemoveFlag(kOwnsChildren);
    ResetMessages();
}

ScoreBarPanel::~ScoreBarPanel() {
    // Hud's pointer is cleared only if it still names this bar, so destroying an old bar does not
    // unhook a newer one.
    if (Hud::GetScoreBar() == this) Hud::SetScoreBar(nullptr);
    // TakeSymbol removed these graphics from m_Symbols, which leaves the bar to delete them. Those
    // that were not found are null, and deleting null does nothing.
    for (MenuGraphic* g : {m_pScoreBar, m_pTimeBar, m_pPlayerSymbols[0], m_pPlayerSymbols[1]}) delete g;
    delete m_pPlayerNames[0];
    delete m_pPlayerNames[1];
}

// The two values are shared by all score bars and are read by the next Update; nothing changes on
// screen before that.
void ScoreBarPanel::SetMatchState(int gameState, bool menuOpen) {
    s_GameState = gameState;
    s_MenuOpen = menuOpen;
}

int ScoreBarPanel::MatchGameState() { return s_GameState; }
bool ScoreBarPanel::IsMenuOpen() { return s_MenuOpen; }

// Empties the ticker queue, drops the current status and marks every status entry unused. Clearing
// m_StatusApplied makes the next status write its text and colour again, even if it has the same
// index as the last one.
void ScoreBarPanel::ResetMessages() {
    m_QueueHead = m_QueueCount = 0;
    m_MessageTime = 0;
    m_MessageOnShow = 0;
    for (auto& entry : m_Queue) entry[0][0] = entry[1][0] = 0;
    m_CurrentStatus = -1;
    m_StatusApplied = 0;
    for (StatusEntry& s : m_Status) {
        s.used = 0;
        s.red = s.green = s.blue = 230;
        s.alpha = 128;
    }
}

void ScoreBarPanel::ReadDefaultValues(const XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    m_Clock.Read(node, "TIME");
    m_Stat.HomeTeam().Read(node, "HOMETEAM");
    m_Stat.AwayTeam().Read(node, "AWAYTEAM");
    m_Stat.HomeValue().Read(node, "HOMESCORE");
    m_Stat.AwayValue().Read(node, "AWAYSCORE");
    m_Players[0].Read(node, "HOMEPLAYER");
    m_Players[1].Read(node, "AWAYPLAYER");
    m_PlayerNumbers[0].Read(node, "HOMEPLAYERNUM");
    m_PlayerNumbers[1].Read(node, "AWAYPLAYERNUM");
    if (node != nullptr) m_SponsorLogo.ReadPosition(node, X5GameSettings::m_GameVersion == 1 ? "ZIRAVULOGOPOS" : "VANTORLOGOPOS");
    HudReadPoint(node, "PENALTYSTART", m_ShootOutStart);
    HudReadPoint(node, "PENALTYSPACE", m_ShootOutSpace);
    if (node != nullptr) m_ExtraBox.ReadPosition(node, "PENALTYEXTRABOXPOS");
    // From here on positions are turned from layout coordinates into offsets from the bar, because
    // the lists are drawn at the bar's place.
    m_Stat.MakeRelative(m_Position);
    for (MenuGraphic* g : {static_cast<MenuGraphic*>(&m_Clock), static_cast<MenuGraphic*>(&m_Players[0]),
                           static_cast<MenuGraphic*>(&m_Players[1]), static_cast<MenuGraphic*>(&m_PlayerNumbers[0]),
                           static_cast<MenuGraphic*>(&m_PlayerNumbers[1])})
        PlaceRelative(*g);
    struct Row {
        HudIndicators* row;
        const char *home, *away, *offset;
    };
    NDCPoint formationHome, formationAway;
    const Row rows[3] = {{&m_Strategy, "STRATEGYHOMEICON", "STRATEGYAWAYICON", "STRATEGYOFFSET"},
                         {&m_TimeOut, "TIMEOUTHOMEICON", "TIMEOUTAWAYICON", "TIMEOUTOFFSET"},
                         {&m_Formation, "FORMATIONHOMEICON", "FORMATIONAWAYICON", "FORMATIONOFFSET"}};
    for (const Row& r : rows) {
        NDCPoint home, away, offset;
        HudReadPoint(node, r.home, home);
        HudReadPoint(node, r.away, away);
        HudReadPoint(node, r.offset, offset);
        r.row->SetPositions(home, away, offset, m_Position);
        // The formation icons' places are kept as a fallback for the injury icons below.
        if (r.row == &m_Formation) formationHome = home, formationAway = away;
    }
    const char* const injuries[2] = {"HOMEINJURY", "AWAYINJURY"};
    for (int side = 0; side < 2; ++side) {
        MenuGraphicInstance& icon = m_InjuryIcons[side];
        // A layout without an injury element puts that side's icon where its formation icon
        // stands.
        if (node != nullptr && MenuChildNamed(node, injuries[side]) != nullptr) {
            icon.ReadPosition(node, injuries[side]);
        } else {
            const NDCPoint& p = side == 0 ? formationHome : formationAway;
            icon.SetPosition(p.x, p.y);
        }
        PlaceRelative(icon);
    }
    PlaceRelative(m_SponsorLogo);
    // Both points move by the same amount, so the distance between them, which StartShootOut uses
    // as the column spacing, is unchanged.
    m_ShootOutStart.x -= m_Position.x, m_ShootOutStart.y -= m_Position.y;
    m_ShootOutSpace.x -= m_Position.x, m_ShootOutSpace.y -= m_Position.y;
    PlaceRelative(m_ExtraBox);
    if (node != nullptr) {
        m_YellowCards[0].ReadPosition(node, "P1YELLOWCARD");
        m_YellowCards[1].ReadPosition(node, "P2YELLOWCARD");
        if (const XmlNode* popup = MenuChildNamed(node, "POPUP_NOTIFICATION_POSITION")) {
            m_PopupLabel.ReadPosition(node, "POPUP_NOTIFICATION_POSITION");
            PlaceRelative(m_PopupLabel);
            char label[64];
            if (MenuGraphic::ReadValue(popup, "LABEL", label, sizeof label)) m_PopupLabel.SetLabel(label);
        }
        const char* const lines[2] = {"POPUP_NOTIFICATION_TEXT_LINE_ONE_FORMAT", "POPUP_NOTIFICATION_TEXT_LINE_TWO_FORMAT"};
        for (int i = 0; i < 2; ++i) {
            m_PopupLines[i].Read(node, lines[i]);
            NDCPoint at;
            HudReadPoint(node, lines[i], at);
            // The lines are given as offsets from the popup label. The label has to be read and
            // made relative first, or the lines would start from the wrong place.
            m_PopupLines[i].SetXY(m_PopupLabel.m_Position.x + at.x, m_PopupLabel.m_Position.y + at.y);
        }
    }
}

// Moves a symbol out of m_Symbols into the bar's own keeping, so that Update can decide frame by
// frame whether it shows. The search stops before the removal, so the list is not changed while it
// is walked. The caller becomes the owner, and gets null if no child has the label.
MenuGraphic* ScoreBarPanel::TakeSymbol(const char* label) {
    MenuGraphic* g = nullptr;
    for (MenuGraphic* child : m_Symbols.Children())
        if (child->HasLabel(label)) {
            g = child;
            break;
        }
    if (g == nullptr) return nullptr;
    m_Symbols.Remove(g);
    PlaceRelative(*g);
    return g;
}

void ScoreBarPanel::Setup() {
    InfoPanel::Setup();
    m_pScoreBar = TakeSymbol("score_bar");
    m_pTimeBar = TakeSymbol("time_bar");
    m_pPlayerSymbols[0] = TakeSymbol("player1");
    m_pPlayerSymbols[1] = TakeSymbol("player2");
    if (m_pScoreBar) m_pScoreBar->RemoveFlag(kHidden);
    for (MenuGraphicInstance& card : m_YellowCards) {
        card.SetLabel("card_yellow");
        card.Setup();
        // ReadDefaultValues left the cards at their layout positions, so they are made relative to
        // the bar here.
        PlaceRelative(card);
    }
    // The layout places of the clock and its bar are saved, for RefreshClock to restore on each
    // frame.
    m_ClockOrigin = m_Clock.m_Position;
    if (m_pTimeBar) m_ClockBarOrigin = m_pTimeBar->m_Position;
    m_Stat.SetTeamNames();
    m_Stat.SetScoreLine();
    m_Stat.Setup();
    std::snprintf(m_ClockText, sizeof m_ClockText, "00:00");
    m_Clock.m_Text.Erase(false);
    m_Clock.m_Text.Append(m_ClockText);
    m_Clock.SetFlag(kTextOption | kLowerCase);
    m_Clock.RemoveFlag(kUpperCase);
    m_Clock.Setup();
    // Update does nothing until this is set, so it cannot touch the symbols before they have been
    // taken.
    m_SetUp = 1;
    m_FrameList.RemoveFlag(kOwnsChildren);
    Add(&m_FrameList);
    m_Injured[0] = m_Injured[1] = 0;
    for (MenuGraphicInstance& icon : m_InjuryIcons) {
        icon.SetLabel("injuryicon");
        icon.Setup();
    }
    SuppressRadar(true, true);
}

// Rebuilds the frame list from nothing. The early return for game state 2, another camera view or
// an open menu comes after the emptying, so the bar goes blank at once and m_Shown stays false.
void ScoreBarPanel::Update() {
    m_Shown = false;
    if (!m_SetUp) return;
    InfoPanel::Update();
    m_FrameList.Reset();
    // The frame list's graphics stand relative to the bar (the lists are
    // drawn at the bar's place).
    m_FrameList.m_Position.x = m_FrameList.m_Position.y = 0.0f;
    m_ShootOutList.m_Position.x = m_ShootOutList.m_Position.y = 0.0f;
    const CameraBehaviourSet* behaviours = CameraBehaviourSet::Instance();
    // With no behaviour set in place the view counts as the match view, so the bar still shows.
    const bool matchView = behaviours == nullptr || behaviours->IsMatchView();
    if (s_GameState == 2 || !matchView || s_MenuOpen) return;
    m_Shown = true;
    if (HudDisplayOption(0)) {
        if (MatchQuery::IsGameType9()) {
            // RefreshScore still adds the normal bar to the list, so it is the hidden flag that
            // keeps it from showing under the shoot-out bar. EndShootOut or ResetForRestart takes
            // the flag off again.
            if (m_pScoreBar) m_pScoreBar->SetFlag(kHidden);
            m_FrameList.Add(&m_ShootOutList);
        }
        RefreshScore();
    }
    if (HudDisplayOption(1)) RefreshClock();
    if (HudDisplayOption(2)) RefreshPlayers();
    m_Strategy.Update(m_FrameList);
    m_TimeOut.Update(m_FrameList);
    m_Formation.Update(m_FrameList);
    RefreshInjuries();
    RefreshPopup();
}

void ScoreBarPanel::RefreshScore() {
    m_Stat.ClearValues();
    int home = gMatchAdmin.m_HomeGoals, away = gMatchAdmin.m_AwayGoals;
    // From the second leg on, unless the end rule is 3, the aggregate follows in brackets: 2 goals
    // now and 3 in all give "2 (3)". m_ScoreShown below keeps the plain form, such as "2-1".
    if (gMatchAdmin.m_LegFlag != 0 && gMatchAdmin.m_LegNumber >= 2 && gMatchAdmin.m_GameEndRule != 3) {
        int aggregateHome = 0, aggregateAway = 0, awayGoalsHome = 0, awayGoalsAway = 0;
        gMatchAdmin.GetAggregateScores(aggregateHome, aggregateAway, awayGoalsHome, awayGoalsAway);
        std::snprintf(m_Stat.m_HomeValue, sizeof m_Stat.m_HomeValue, "%d (%d)\n", home, aggregateHome);
        std::snprintf(m_Stat.m_AwayValue, sizeof m_Stat.m_AwayValue, "%d (%d)\n", away, aggregateAway);
    } else {
        std::snprintf(m_Stat.m_HomeValue, sizeof m_Stat.m_HomeValue, "%d\n", home);
        std::snprintf(m_Stat.m_AwayValue, sizeof m_Stat.m_AwayValue, "%d\n", away);
    }
    std::snprintf(m_ScoreShown, sizeof m_ScoreShown, "%d-%d", home, away);
    for (int side = 0; side < 2; ++side) {
        MenuString& value = side == 0 ? m_Stat.HomeValue() : m_Stat.AwayValue();
        value.m_Text.Erase(false);
        value.m_Text.Append(side == 0 ? m_Stat.m_HomeValue : m_Stat.m_AwayValue);
        value.Setup();
    }
    if (m_pScoreBar) m_FrameList.Add(m_pScoreBar);
    m_FrameList.Add(&m_Stat.HomeTeam());
    m_FrameList.Add(&m_Stat.AwayTeam());
    m_FrameList.Add(&m_Stat.HomeValue());
    m_FrameList.Add(&m_Stat.AwayValue());
}

void ScoreBarPanel::RefreshClock() {
    int minutes = 0, seconds = 0;
    bool timeUp = false;
    HudNetwork* net = GetHudNetwork();
    // A client takes both the time and the time-up flag from the server; otherwise both come from
    // the local match.
    if (net != nullptr && net->IsClient()) {
        net->ServerClock(minutes, seconds, timeUp);
    } else {
        MatchQuery::GetClockMinutesSeconds(minutes, seconds);
        timeUp = MatchQuery::IsPeriodTimeUp();
    }
    if (timeUp) {
        // When the period's time is up, text 464 stands in place of the digits, and m_ClockText is
        // kept in step with what is shown.
        m_Clock.SetText(464);
        m_Clock.m_Text.GetAsciiString(m_ClockText);
    } else {
        std::snprintf(m_ClockText, sizeof m_ClockText, "%02d:%02d", minutes % 1000, seconds % 100);
        m_Clock.m_Text.Erase(false);
        m_Clock.m_Text.Append(m_ClockText);
    }
    m_Clock.Setup();
    if (m_pTimeBar) m_FrameList.Add(m_pTimeBar);
    m_FrameList.Add(&m_Clock);
    m_Clock.m_Position = m_ClockOrigin;
    if (m_pTimeBar) m_pTimeBar->m_Position = m_ClockBarOrigin;
}

// Lists each side's symbol, then the card, number and name of the player in control. The symbol is
// added before the player is checked, so it stays when there is none. A player with an empty name
// still gets his number.
void ScoreBarPanel::RefreshPlayers() {
    HudNetwork* net = GetHudNetwork();
    for (int side = 0; side < 2; ++side) {
        const int id = net != nullptr && net->IsClient() ? net->ControlledPlayer(side) : MatchQuery::GetFocusPlayerId(side);
        const TeamManager& team = gMatchManager.GetTeamManager(side);
        // A negative id means that the side has no player to show, so the lookup is skipped.
        const StaticPlayerData* player = id >= 0 ? team.GetPlayer(short(id)) : nullptr;
        if (m_pPlayerSymbols[side]) m_FrameList.Add(m_pPlayerSymbols[side]);
        if (player == nullptr) continue;
        const PlayerMatchStats* record = team.GetPlayerData(short(id));
        // Exactly one yellow card shows the icon; with none or two it is left out.
        const bool booked = record != nullptr && record->GetStatByType(PlayerMatchStats::STAT_YELLOW_CARDS) == 1;
        if (booked) m_FrameList.Add(&m_YellowCards[side]);
        std::snprintf(m_NumberTexts[side], sizeof m_NumberTexts[side], "%d", int(player->m_ShirtNumber));
        m_PlayerNumbers[side].m_Text.Erase(false);
        m_PlayerNumbers[side].m_Text.Append(m_NumberTexts[side]);
        m_PlayerNumbers[side].Setup();
        m_FrameList.Add(&m_PlayerNumbers[side]);
        // The name buffer is made on first use, reused on every later frame and freed in the
        // destructor.
        if (m_pPlayerNames[side] == nullptr) m_pPlayerNames[side] = new UnicodeString(40);
        player->GetFullName(m_pPlayerNames[side]);
        if (m_pPlayerNames[side]->GetLength() == 0) continue;
        if (m_Players[side].m_Flags & kUpperCase) m_pPlayerNames[side]->UpperCase();
        m_Players[side].m_Text = *m_pPlayerNames[side];
        m_Players[side].Setup();
        m_FrameList.Add(&m_Players[side]);
    }
}

void ScoreBarPanel::RefreshInjuries() {
    if (m_Flags & kHidden) return;
    for (int side = 0; side < 2; ++side) {
        if (m_Injured[side] == 0) continue;
        m_InjuryIcons[side].RemoveFlag(kHidden);
        // Bit 4 of the frame number makes the icon blink: it is left out for frames 0 to 15,
        // listed for 16 to 31, and so on.
        if (gFrameNum & 0x10) m_FrameList.Add(&m_InjuryIcons[side]);
    }
}

void ScoreBarPanel::ShowPopup() {
    m_PopupLabel.RemoveFlag(kHidden);
    m_PopupLines[0].RemoveFlag(kHidden);
    m_PopupLines[1].RemoveFlag(kHidden);
    m_FrameList.Add(&m_PopupLabel);
    m_FrameList.Add(&m_PopupLines[0]);
    m_FrameList.Add(&m_PopupLines[1]);
}

// Writes the popup's text and colour only when another status was chosen or a ticker message has
// used the popup since. On other frames the graphics already hold the right content and only need
// listing again. The index needs no upper check, because ShowStatusMessage stores only valid ones.
void ScoreBarPanel::ShowStatus() {
    if (m_CurrentStatus < 0) return;
    const StatusEntry& entry = m_Status[m_CurrentStatus];
    if (!(m_StatusApplied == 1 && m_AppliedStatus == m_CurrentStatus)) {
        m_PopupLines[0].m_Text = entry.top;
        m_PopupLines[1].m_Text = entry.bottom;
        m_PopupLines[0].Setup();
        m_PopupLines[1].Setup();
        CXFORM cxf;
        cxf.aMul = entry.alpha, cxf.rMul = entry.red, cxf.gMul = entry.green, cxf.bMul = entry.blue;
        m_PopupLabel.SetColourCXF(&cxf);
        m_StatusApplied = 1;
        m_AppliedStatus = m_CurrentStatus;
    }
    ShowPopup();
}

// Shares the popup between queued ticker messages and the standing status. A message stays for
// eight seconds, then at least one second passes before the next, and the status fills the gap. At
// 60 frames a second, a message loaded at frame 1000 shows until 1480 and the next can load at
// 1540. Frames are compared, not counted down, so the time runs on while the bar is hidden.
void ScoreBarPanel::RefreshPopup() {
    if (m_Flags & kHidden) return;
    HudNetwork* net = GetHudNetwork();
    // A network match uses the synchronised frame number in place of the local one.
    const std::uint32_t c = net != nullptr && net->IsNetworkMatch() ? net->SynchronisedFrame() : std::uint32_t(gFrameNum);
    const std::uint32_t f = std::uint32_t(FramesPerSecond);
    if (m_QueueCount == 0) {
        ShowStatus();
        return;
    }
    if (m_MessageOnShow) {
        if (c < m_MessageTime + 8 * f) {
            ShowPopup();
            return;
        }
        // The finished message is cleared, and the head moves on and wraps at kQueueSize.
        // m_MessageTime now marks the start of the pause, not of a message.
        m_Queue[m_QueueHead][0][0] = m_Queue[m_QueueHead][1][0] = 0;
        m_MessageTime = c;
        m_MessageOnShow = 0;
        --m_QueueCount;
        m_QueueHead = std::uint8_t((m_QueueHead + 1) % kQueueSize);
        return;
    }
    if (c >= m_MessageTime + f) {
        // The message overwrites the popup's lines and colour, so the status must be applied again
        // afterwards.
        m_StatusApplied = 0;
        for (int i = 0; i < 2; ++i) {
            m_PopupLines[i].m_Text.BuildFromUnicodeString(m_Queue[m_QueueHead][i]);
            m_PopupLines[i].Setup();
        }
        CXFORM cxf;
        cxf.aMul = 200, cxf.rMul = 64, cxf.gMul = 64, cxf.bMul = 64;
        m_PopupLabel.SetColourCXF(&cxf);
        m_MessageTime = c;
        m_MessageOnShow = 1;
        return;
    }
    ShowStatus();
}

void ScoreBarPanel::AddTickerMessage(const UnicodeString& one, const UnicodeString& two) {
    // A full queue drops the new message and keeps those already waiting.
    if (m_QueueCount >= kQueueSize) return;
    // The free slot follows the last waiting message: head 2 with 3 waiting gives slot 5, taken
    // modulo kQueueSize. The text is copied, so the caller's strings need not outlive the call.
    const int slot = (m_QueueHead + m_QueueCount) % kQueueSize;
    HudCopyLine(m_Queue[slot][0], one);
    HudCopyLine(m_Queue[slot][1], two);
    ++m_QueueCount;
}

// Only stores the entry and marks it used; ShowStatusMessage has to choose it before it can
// appear. An index out of range is ignored.
void ScoreBarPanel::SetStatusMessage(int index, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                     std::uint8_t alpha, const UnicodeString& top, const UnicodeString& bottom) {
    if (index < 0 || index >= kStatusEntries) return;
    StatusEntry& s = m_Status[index];
    s.used = 1;
    s.red = red, s.green = green, s.blue = blue, s.alpha = alpha;
    s.top = top;
    s.bottom = bottom;
}

// Index -1 takes the status away. Any other index that is out of range or was never filled is
// ignored, and the current status stays.
void ScoreBarPanel::ShowStatusMessage(int index) {
    if (index == -1) {
        m_CurrentStatus = -1;
        return;
    }
    if (index < 0 || index >= kStatusEntries || !m_Status[index].used) return;
    m_CurrentStatus = std::int8_t(index);
}

void ScoreBarPanel::ChangeInjuredCount(int side, int change) {
    int& count = m_Injured[side & 1];
    // The count stops at zero: a change of -2 on a count of 1 gives 0, so the next injury still
    // counts from there.
    count = std::max(0, count + change);
}

void ScoreBarPanel::TriggerOwn(MenuGraphicInstance& graphic) {
    // A graphic with an animation length of zero gets no trigger and simply stays as it was set
    // up.
    if (const unsigned int length = graphic.AnimLen())
        m_AnimManager.Add(new MenuTriggerAnim(&graphic, 0, std::uint16_t(length),
                                              graphic.GetGraphic() ? graphic.GetGraphic()->m_pStream : nullptr));
}

// Lays out an empty shoot-out: the bar, the hidden extra box and a row of hidden marks for each
// side. The start point gives the first column and the home row, the space point the second column
// and the away row. With x at 0.10 and 0.12, the first five marks stand at 0.10 to 0.18.
void ScoreBarPanel::StartShootOut() {
    m_ShootOutList.Reset();
    if (m_pScoreBar) m_pScoreBar->SetFlag(kHidden);
    if (m_pScoreBar) m_ShootOutBar.m_Position = m_pScoreBar->m_Position;
    m_ShootOutBar.SetLabel("penalty_score_bar");
    m_ShootOutBar.Setup();
    m_ShootOutList.Add(&m_ShootOutBar);
    TriggerOwn(m_ShootOutBar);
    m_ExtraBox.SetGraphic(nullptr);
    m_ExtraBox.SetFlag(kHidden);
    m_ShootOutList.Add(&m_ExtraBox);
    const float dx = m_ShootOutSpace.x - m_ShootOutStart.x;
    for (int side = 0; side < 2; ++side) {
        const NDCPoint first(m_ShootOutStart.x, side == 0 ? m_ShootOutStart.y : m_ShootOutSpace.y);
        for (int i = 0; i < kMarks; ++i) {
            MenuGraphicInstance& mark = m_Marks[side][i];
            // Marks from index 5 on stand apart, 6.53 columns from the first, where the
            // sudden-death kicks are shown.
            const float step = i < 5 ? float(i) : 6.53f;
            mark.SetPosition(first.x + step * dx, first.y);
            mark.SetGraphic(nullptr);
            mark.SetFlag(kHidden);
            m_ShootOutList.Add(&mark);
        }
        m_KickCount[side] = 0;
    }
}

// Outcomes 1, 2, 8 and 9 count as goals and get a tick, any other a cross. The first five kicks
// fill marks 0 to 4 and raise the count to 5, where it stays, so the sixth and every later kick
// reuse mark 5. StartShootOut must have run to reset the counts.
void ScoreBarPanel::AddShootOutKick(int outcome, int side) {
    side &= 1;
    const bool goal = outcome == 1 || outcome == 2 || outcome == 8 || outcome == 9;
    MenuGraphicInstance& mark = m_Marks[side][m_KickCount[side]];
    mark.SetLabel(goal ? "penalty_tick" : "penalty_cross");
    mark.Setup();
    mark.RemoveFlag(kHidden);
    TriggerOwn(mark);
    if (m_KickCount[side] < 5) {
        ++m_KickCount[side];
        return;
    }
    m_ExtraBox.SetLabel("penalty_extra_box");
    m_ExtraBox.Setup();
    m_ExtraBox.RemoveFlag(kHidden);
    // Each sudden-death round starts with an empty box.
    if (side == gMatchAdmin.m_FirstKicker) {
        MenuGraphicInstance& other = m_Marks[side ^ 1][m_KickCount[side ^ 1]];
        other.SetGraphic(nullptr);
    }
}

// Emptying the list leaves the marks themselves alone; StartShootOut resets them for the next
// shoot-out.
void ScoreBarPanel::EndShootOut() {
    m_ShootOutList.Reset();
    if (m_pScoreBar) m_pScoreBar->RemoveFlag(kHidden);
}

// Clears the injury counts, brings the normal bar back and stops the animations in both of Hud's
// managers. Queued messages and the chosen status are not touched; ResetMessages does that.
void ScoreBarPanel::ResetForRestart() {
    m_Injured[0] = m_Injured[1] = 0;
    if (m_pScoreBar) m_pScoreBar->RemoveFlag(kHidden);
    SuppressRadar(true, true);
    Hud::AnimManager().KillAll();
    Hud::HeldAnimManager().KillAll();
}
