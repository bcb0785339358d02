// The career's transfer screens: the player search, the lists of players
// (search results, the shortlist, the transfer list, a club's squad), the
// human club's bids and its answers to offers, each through a yes/no box,
// the replace flow when the human squad is full, the player's details and
// season figures, and the club chooser. Every market step is one of the
// market's operations; each one the screens make prints a "career: " line
// on the debug channel.
#include "modules/menus/MenusModuleCalls.h"

#include "career/TransferDecisions.h"
#include "frontend/MenuClassNames.h"
#include "frontend/PlayerListPopupMenu.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/MatchManager.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TransfersMarket.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "gamedata/records/SeasonAdmin.h"
#include "foundation/TextSystem.h"
#include "menuframework/Menu.h"
#include "menuframework/MenuVariable.h"
#include "menuframework/PopupMenu.h"
#include "menuframework/SelectionItem.h"
#include "menuframework/TablePopupMenu.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using MenusModule::Literal;
using MenusModule::Print;
using MenusModule::ShowMessage;

namespace TransferScreens {

// The player search's skill ranges: {lowest, highest} rating, 0 for no top.
signed char s_SkillRanges[5][2] = {{0, 29}, {30, 49}, {50, 69}, {70, 84}, {85, 0}};

namespace {

const MenuInfo s_TransfersMenuInfo(190, &Menu::m_Info);
const MenuInfo s_PlayerSearchMenuInfo(191, &Menu::m_Info);
const MenuInfo s_X5SelectPlayerMenuInfo(178, &TablePopupMenu::m_Info);
const MenuInfo s_TeamSelectPopupMenuInfo(192, &PopupMenu::m_Info);
const MenuInfo s_TeamListPopupInfo(193, &TablePopupMenu::m_Info);
const MenuInfo s_PlayerActionsInfo(194, &PopupMenu::m_Info);
const MenuInfo s_PlayerInfoPopupMenuInfo(195, &TablePopupMenu::m_Info);
const MenuInfo s_SeasonStatsPopupMenuInfo(196, &TablePopupMenu::m_Info);
const MenuInfo s_ReplacePlayerMenuInfo(197, &Menu::m_Info);
const MenuInfo s_OffersMenuInfo(198, &TablePopupMenu::m_Info);

// The address of the info is what identifies a screen: the constructors pass it to SetInfo, and
// Register and Unregister use it as the key for the name.
struct ScreenName {
    const char* m_pName;
    const MenuInfo* m_pInfo;
};
const ScreenName s_ScreenNames[] = {
    {"TransfersMenu", &s_TransfersMenuInfo},
    {"PlayerSearchMenu", &s_PlayerSearchMenuInfo},
    {"X5SelectPlayerMenu", &s_X5SelectPlayerMenuInfo},
    {"TeamSelectPopupMenu", &s_TeamSelectPopupMenuInfo},
    {"TeamListPopup", &s_TeamListPopupInfo},
    {"CareerPlayerActions", &s_PlayerActionsInfo},
    {"PlayerInfoPopupMenu", &s_PlayerInfoPopupMenuInfo},
    {"X5SeasonStatsPopupMenu", &s_SeasonStatsPopupMenuInfo},
    {"ReplacePlayerMenu", &s_ReplacePlayerMenuInfo},
    {"CareerOffersMenu", &s_OffersMenuInfo},
};

// ------------------------------------------------------------- the words

TransfersManager& Market() { return TransfersMarket::GetInstance()->m_manager; }
// The screens act for one human club, the first of the season. It is asked for at each use and not
// stored, so a change of club is seen at once.
short HumanClub() { return gSeason.GetFirstHumanTeamId(); }

// A null text becomes an empty string, so callers can append the result without a test.
UnicodeString Wide(const unsigned short* text) { return text != nullptr ? UnicodeString(text) : UnicodeString(); }

// Used where plain characters are needed: messages, debug lines and sorting by name. Units of 0x80
// and above become '?', and a string without a buffer gives an empty result.
std::string Narrow(const UnicodeString& text) {
    std::string out;
    for (const unsigned short* p = text.GetBuffer(); p != nullptr && *p != 0; ++p)
        out += *p < 0x80 ? char(*p) : '?';
    return out;
}

// The space is added only behind a first name, so a player known by surname alone has no leading
// blank.
UnicodeString PlayerName(short player) {
    UnicodeString name = Wide(gStatsDatabase.GetPlayerFirstName(player));
    if (name.GetLength() > 0) name.AppendChar(' ');
    name.Append(Wide(gStatsDatabase.GetPlayerSurname(player)));
    return name;
}

// The index is checked before the database is asked, so -1 and numbers past the last team read "No
// club".
UnicodeString ClubName(short team) {
    return team >= 0 && team < gStatsDatabase.GetNumTeams() ? Wide(gStatsDatabase.GetTeamTeamName(team))
                                                              : Literal("No club");
}

UnicodeString Money(std::uint32_t amount) {
    UnicodeString text;
    CurrencyLogic::GetDisplayValue(amount, text, true);
    return text;
}

UnicodeString Number(long value) {
    // The longest 64-bit value takes 20 characters with its sign, so 24 leaves room for the
    // closing zero.
    char text[24];
    std::snprintf(text, sizeof text, "%ld", value);
    return Literal(text);
}

// The message of a box, the player's name, the club's and an amount put in.
UnicodeString Message(const char* before, const UnicodeString& a, const char* middle, const UnicodeString& b,
                      const char* after) {
    UnicodeString text = Literal(before);
    text.Append(a);
    text.Append(Literal(middle));
    text.Append(b);
    text.Append(Literal(after));
    return text;
}

// A player's details as the lists show them.
struct PlayerFacts {
    // These defaults remain for whichever record the database lacks. A position of -1 shows as "-"
    // in the lists and keeps the player out of the search.
    short team = -1;
    int position = -1;  // 0 keeper .. 5 attacker
    int age = 0;
    int rating = 0;     // 0-100
    int nationality = -1;
    std::uint32_t value = 0;
};

// The three records are tested one by one, so a missing one costs just its own fields. The rating
// is stored at a hundred times its shown size: 7350 gives 73. The value is rounded here, so the
// figure on show is also the one that is bid and compared with the balance.
PlayerFacts FactsOf(short player) {
    PlayerFacts f;
    f.team = gStatsDatabase.GetPlayersTeam(player);
    const PlayerStats* p = gStatsDatabase.GetPlayerStats(player);
    const AbilityStats* a = gStatsDatabase.GetPlayerAbilityStats(player);
    const LikenessStats* l = gStatsDatabase.GetPlayerLikenessStats(player);
    if (p != nullptr) f.age = p->GetAge(gpSeason->GetCurrentDate());
    if (a != nullptr) f.position = a->GetPosition(), f.rating = int(a->GetRating() / 100);
    if (l != nullptr) f.nationality = l->GetNationality();
    f.value = CurrencyLogic::RoundMonetaryValue(gStatsDatabase.GetPlayerValue(player));
    return f;
}

const char* PositionText(int position) {
    // Positions 1 and 2 are both defenders, 3 and 4 both midfielders. SearchPlayers groups them in
    // the same way, so the two tables must agree.
    static const char* const kNames[6] = {"GK", "DEF", "DEF", "MID", "MID", "ATT"};
    return position >= 0 && position < 6 ? kNames[position] : "-";
}

const char* StatusText(short player) {
    // Status 0 is listed and 2 is moved. A move hides the shortlist mark, while a listed player
    // can show both. A player with neither gets an empty text, which the details popup replaces
    // with "Not listed".
    TransfersManager& m = Market();
    const int status = m.GetPlayerTransferStatus(player);
    if (status == 2) return "Moved";
    if (m.IsPlayerShortListed(player)) return status == 0 ? "Listed, shortlist" : "Shortlist";
    return status == 0 ? "Listed" : "";
}

// Free slots hold -1 and can lie between used ones, so the whole table is counted. A team number
// out of range counts as 0.
int SquadCount(short team) {
    const TeamStats* t = team >= 0 && team < gStatsDatabase.GetNumTeams() ? gStatsDatabase.GetTeamStats(team) : nullptr;
    int n = 0;
    if (t != nullptr)
        for (int s = 0; s < TeamStats::kSlots; ++s) n += t->GetSlot(s) != -1 ? 1 : 0;
    return n;
}

// The order of the slots is kept and gaps are dropped: slots holding 7, -1 and 9 give 7 and 9. An
// invalid team gives an empty list.
std::vector<short> SquadOf(short team) {
    std::vector<short> out;
    const TeamStats* t = team >= 0 && team < gStatsDatabase.GetNumTeams() ? gStatsDatabase.GetTeamStats(team) : nullptr;
    if (t != nullptr)
        for (int s = 0; s < TeamStats::kSlots; ++s)
            if (t->GetSlot(s) != -1) out.push_back(t->GetSlot(s));
    return out;
}

// ------------------------------------------------------- the side popups

// A two-column table of one player (the lists give the player's id and ask
// for the table).
class CareerPlayerPopup : public TablePopupMenu {
public:
    CareerPlayerPopup(const char* title, const char* layout, MenuItemControl* control, Availability available)
        : TablePopupMenu(Literal(title), control, available, true, 1, 2) {
        m_pXmlName = layout;
        readSymbols = 1;
        originFromColumn = 1;
        closeOnSelect = 0;
        positionRelativeToParent = 0;
        SetWindow(0.52f, 0.2f, 0.44f, 0.62f);
        SetNumDisplayRows(14);
    }
    void SetPlayer(int player) { m_Player = short(player); }
    short Player() const { return m_Player; }
    void Setup() override {
        CreateTable(false);
        TablePopupMenu::Setup();
    }
    // The table is built from the start whatever the argument says. Row 0 takes the name, and the
    // derived class adds its rows behind it through Fill.
    void CreateTable(bool) {
        DeleteAllRows();
        AddRow();
        // In a match the front end's database is unloaded: nothing to read.
        if (!gStatsDatabase.IsLoaded()) return;
        AddString(0, 0, Narrow(PlayerName(m_Player)).c_str());
        // An id outside the database gets no detail rows, so Fill can rely on m_Player being a
        // valid index.
        if (m_Player < 0 || m_Player >= gStatsDatabase.GetNumPlayers()) return;
        Fill();
    }

protected:
    void Line(const char* label, const UnicodeString& value) {
        // The count is read before the row is added, because the old count is the new row's index:
        // with the name alone in the table, the first line goes to row 1.
        const unsigned short row = GetNumRows();
        AddRow();
        AddString(row, 0, label);
        AddString(row, 1, value);
    }
    virtual void Fill() = 0;
    short m_Player = -1;
};

class PlayerInfoPopupMenu : public CareerPlayerPopup {
public:
    PlayerInfoPopupMenu(MenuItemControl* control, Availability available)
        : CareerPlayerPopup("Player details", "PlayerInfoPopupMenu", control, available) {
        SetInfo(&s_PlayerInfoPopupMenuInfo);
    }

private:
    void Fill() override {
        const PlayerFacts f = FactsOf(m_Player);
        Line("Club", ClubName(f.team));
        Line("Position", Literal(PositionText(f.position)));
        Line("Age", Number(f.age));
        Line("Nationality", f.nationality >= 0 ? Wide(gStatsDatabase.GetNationalityString(f.nationality)) : Literal("-"));
        Line("Rating", Number(f.rating));
        Line("Value", Money(f.value));
        const char* status = StatusText(m_Player);
        Line("Transfer", Literal(*status != 0 ? status : "Not listed"));
        Line("Bids made", Number(Market().GetNumHumanBids(m_Player)));
    }
};

class X5SeasonStatsPopupMenu : public CareerPlayerPopup {
public:
    X5SeasonStatsPopupMenu(MenuItemControl* control, Availability available)
        : CareerPlayerPopup("Season figures", "X5SeasonStatsPopupMenu", control, available) {
        SetInfo(&s_SeasonStatsPopupMenuInfo);
    }

private:
    void Fill() override {
        const PlayerMatchStats* record = gSeasonStatistics.GetPlayerMatchStatsPtr(unsigned(m_Player), 0xffff);
        // A player without a record gets this single row in place of a column of zeros.
        if (record == nullptr) {
            Line("No season figures", UnicodeString());
            return;
        }
        for (int type = 0; type < 25; ++type) {
            const unsigned text = PlayerMatchStats::GetStatTextId(type);
            // Figures without a text are left out. The row is therefore taken from the table's
            // length and not from the type, which would leave gaps.
            if (text == 0) continue;
            const unsigned short row = GetNumRows();
            AddRow();
            AddString(row, 0, GetText(TextID(text)));
            AddString(row, 1, Number(long(record->GetStatByType(type))));
        }
    }
};

// ------------------------------------------------------------- the bids

class ReplacePlayerMenu;
// Not null only while the replace screen is open: its Setup sets it, and Exit and the destructor
// clear it. GetSelectedId uses it to decide whether there is a player to report.
ReplacePlayerMenu* s_pReplaceInstance = nullptr;
// The player whose bid or details are being looked at (-1 for none).
short s_SelectedPlayer = -1;

// The human club's bid for a player at his value: the seller's answer, and
// the transfer when it accepts. letGo: the human player who moves to the
// seller to make room (-1: none).
void MakeBid(Menu* over, short player, short letGo) {
    // The steps follow one another, and a failure at one ends the rest: the bid is counted, the
    // seller decides, the player to let go moves, then the bought player moves and the market's
    // notes on him are cleared. The bid offers exactly the player's rounded value.
    const PlayerFacts f = FactsOf(player);
    const short human = HumanClub();
    Bid bid(player, f.team, human, f.value, f.value);
    // Counted before the answer is known, so refused bids count too. AskBid turns the user away
    // once three have been counted.
    Market().UpdateNumHumanBids(player);
    // These starting values appear in the debug line if the decision leaves them untouched.
    float score = -1.0f;
    std::uint8_t reason = 255;
    TransferDecisions& decisions = TransferDecisions::Get();
    const bool accepted = decisions.DecideOnBid(bid, &score, &reason, true);
    Print("career: bid %d seller %d fee %u score %.0f reason %u %s\n", int(player), int(f.team), unsigned(f.value),
          double(score), unsigned(reason), accepted ? "accepted" : "refused");
    if (!accepted) {
        ShowMessage(over, Narrow(Message("", ClubName(f.team), " refused the bid for ", PlayerName(player), "")).c_str());
        return;
    }
    // The leaving player goes first and for no fee, because the human squad is full and the
    // newcomer needs his slot. If this move is refused, the function ends before the purchase is
    // tried, and both players stay where they are.
    if (letGo >= 0 && !gStatsDatabase.TransferPlayer(letGo, human, f.team, 0, -1)) {
        Print("career: refused %d cannot move to %d\n", int(letGo), int(f.team));
        ShowMessage(over, Narrow(Message("", ClubName(f.team), " has no room for ", PlayerName(letGo), "")).c_str());
        return;
    }
    if (letGo >= 0) Print("career: transfer %d from %d to %d fee 0\n", int(letGo), int(human), int(f.team));
    if (!decisions.MakeTransfer(bid)) {
        Print("career: refused transfer of %d\n", int(player));
        ShowMessage(over, "The transfer could not be made");
        return;
    }
    // He now belongs to the human club, so he is taken off the bid list and the shortlist.
    Market().RemovePlayerFromBidList(player);
    Market().SetPlayerShortListed(player, false);
    Print("career: transfer %d from %d to %d fee %u\n", int(player), int(f.team), int(human), unsigned(f.value));
    ShowMessage(over, Narrow(Message("", PlayerName(player), " joins the club for ", Money(f.value), "")).c_str());
}

// The human squad is full: one of its players is chosen to go to the
// seller as the bid goes in.
class ReplacePlayerMenu : public Menu {
public:
    explicit ReplacePlayerMenu(MenuItemControl* control)
        : Menu(Literal("Squad full"), control, &TrueFunc, "ReplacePlayerMenu") {
        SetInfo(&s_ReplacePlayerMenuInfo);
        m_pList = new PlayerSelectPopupMenu(TextID(0), control, &TrueFunc, &gMatchManager.GetTeamManager(0));
        m_pList->ResetTitle(Literal("Let a player go"));
        AddItem(m_pList);
    }
    ~ReplacePlayerMenu() override {
        if (s_pReplaceInstance == this) s_pReplaceInstance = nullptr;
    }
    void Begin(short player) { m_Player = player; }
    void Setup() override {
        // The human club's squad in the team manager the list reads.
        MenusModule::PrepareTeams(HumanClub(), HumanClub());
        // 0x7fff means that nothing is chosen yet. Without this reset, a choice left from an
        // earlier opening would close the screen in its first active frame.
        m_pList->m_ChosenPlayer = 0x7fff;
        m_pList->m_ListedCount = TeamStats::kSlots;
        s_pReplaceInstance = this;
        s_SelectedPlayer = m_Player;
        Menu::Setup();
    }
    // Cleared on leaving and not just on destruction, since the object lives as long as its parent
    // and would otherwise still count as open.
    void Exit() override {
        Menu::Exit();
        if (s_pReplaceInstance == this) s_pReplaceInstance = nullptr;
    }
    void ProcessMenu(ControllerTable& pads) override {
        Menu::ProcessMenu(pads);
        // Polled after the base class has handled the keys. The choice is moved to m_LetGo and the
        // list's mark reset before closing starts, so one choice causes one close.
        if (m_pList->m_ChosenPlayer == 0x7fff || m_State != kActive) return;
        m_LetGo = m_pList->m_ChosenPlayer;
        m_pList->m_ChosenPlayer = 0x7fff;
        // The bid goes in once the screen below is back.
        TriggerCloseTransition(false);
        PostClose(this, true, true);
    }
    // The player chosen to go, once (-1 for none).
    short TakeLetGo() {
        // Reading also clears the value. CareerPlayerActions asks in each active frame, and a
        // value that stayed would send the same bid again.
        const short letGo = m_LetGo;
        m_LetGo = -1;
        return letGo;
    }

private:
    short m_LetGo = -1;
    PlayerSelectPopupMenu* m_pList = nullptr;
    short m_Player = -1;
};

// What can be done with one player: a bid, the shortlist, his details and
// season figures.
class CareerPlayerActions : public PopupMenu {
public:
    explicit CareerPlayerActions(MenuItemControl* control)
        : PopupMenu(Literal("Player"), control, &TrueFunc, "CareerPlayerActions") {
        SetInfo(&s_PlayerActionsInfo);
        positionRelativeToParent = 0;
        SetWindow(0.3f, 0.3f, 0.4f, 0.36f);
        AddItem(new FunctionItem(Literal("Make a bid"), control, &TrueFunc, &BidItem));
        m_pShortlist = new FunctionItem(Literal("Shortlist"), control, &TrueFunc, &ShortlistItem);
        AddItem(m_pShortlist);
        m_pInfo = new PlayerInfoPopupMenu(control, &TrueFunc);
        AddItem(m_pInfo);
        m_pSeason = new X5SeasonStatsPopupMenu(control, &TrueFunc);
        AddItem(m_pSeason);
        // The confirm box and the replace screen are opened from code and are not entries of this
        // popup, so the destructor deletes them. The details and season popups above are added as
        // entries.
        m_pConfirm = new ConfirmPopup(TextID(0), control, &TrueFunc);
        m_pConfirm->SetParent(this);
        m_pConfirm->positionRelativeToParent = 0;
        m_pConfirm->SetWindow(0.2f, 0.34f, 0.6f, 0.3f);
        m_pConfirm->SetClearEnabled();
        m_pReplace = new ReplacePlayerMenu(control);
        m_pReplace->SetParent(this);
    }
    ~CareerPlayerActions() override {
        delete m_pConfirm;
        delete m_pReplace;
    }
    void Begin(short player) { m_Player = player; }
    void Setup() override {
        // The entry handlers are static and find the menu through this pointer. Each player table
        // has its own actions popup, so the pointer follows the one opened last.
        s_pActions = this;
        s_SelectedPlayer = m_Player;
        ResetTitle(PlayerName(m_Player));
        m_pShortlist->ResetTitle(Literal(Market().IsPlayerShortListed(m_Player) ? "Off the shortlist" : "Shortlist"));
        // Both side popups get the player here, before one of them can be opened. Begin must
        // therefore have run before this popup is opened.
        m_pInfo->SetPlayer(m_Player);
        m_pSeason->SetPlayer(m_Player);
        PopupMenu::Setup();
    }
    void ProcessMenu(ControllerTable& pads) override {
        PopupMenu::ProcessMenu(pads);
        // The player to let go is fetched only when this popup is active again, that is, after the
        // replace screen has closed. The bid's message then has an active menu to open over.
        if (m_State == kActive)
            if (const short letGo = m_pReplace->TakeLetGo(); letGo >= 0) MakeBid(this, m_Player, letGo);
        if (!m_pConfirm->answered) return;
        const bool yes = m_pConfirm->YesSelected();
        // The answer is cleared before it is acted on, as the next frame would otherwise take the
        // same yes for a new one.
        m_pConfirm->answered = 0, m_pConfirm->answer = 0;
        if (!yes) return;
        // With every slot taken, the bid waits until a player has been chosen to go. With a free
        // slot it goes in at once, and -1 says that nobody leaves.
        if (SquadCount(HumanClub()) >= TeamStats::kSlots) {
            m_pReplace->Begin(m_Player);
            PostOpen(m_pReplace, true, true);
            return;
        }
        MakeBid(this, m_Player, -1);
    }

private:
    static void BidItem(FunctionItem*) {
        if (s_pActions != nullptr) s_pActions->AskBid();
    }
    static void ShortlistItem(FunctionItem* item) {
        if (s_pActions == nullptr) return;
        const short player = s_pActions->m_Player;
        // The shortlist state is read from the market and reversed, so one entry serves both ways.
        // The title is changed here as well, because Setup will not run again while the popup
        // stays open.
        const bool on = !Market().IsPlayerShortListed(player);
        Market().SetPlayerShortListed(player, on);
        Print("career: shortlist %d %s\n", int(player), on ? "on" : "off");
        item->ResetTitle(Literal(on ? "Off the shortlist" : "Shortlist"));
    }
    // The bid's question, or why no bid can be made.
    void AskBid() {
        // The tests run in order and the first that applies gives the message, so a player already
        // at the club is not reported as too dear. Counts of 0, 1 and 2 earlier bids let another
        // through and 3 does not. A balance equal to the value is enough.
        const PlayerFacts f = FactsOf(m_Player);
        const char* refusal = nullptr;
        if (f.team == HumanClub())
            refusal = "He is at the club already";
        else if (!gStatsDatabase.IsClubTeam(f.team))
            refusal = "He plays for no club";
        else if (Market().GetPlayerTransferStatus(m_Player) == 2)
            refusal = "He has moved this season";
        else if (Market().GetNumHumanBids(m_Player) >= 3)
            refusal = "His club will hear no more bids";
        else if (gStatsDatabase.GetTeamBankBalance(HumanClub()) < f.value)
            refusal = "The club has not the money";
        if (refusal != nullptr) {
            Print("career: refused %s\n", refusal);
            ShowMessage(this, refusal);
            return;
        }
        m_pConfirm->message = Message("Bid ", Money(f.value), " for ", PlayerName(m_Player), "?");
        PostOpen(m_pConfirm, true, true);
    }

    static inline CareerPlayerActions* s_pActions = nullptr;
    FunctionItem* m_pShortlist = nullptr;
    PlayerInfoPopupMenu* m_pInfo = nullptr;
    X5SeasonStatsPopupMenu* m_pSeason = nullptr;
    ConfirmPopup* m_pConfirm = nullptr;
    ReplacePlayerMenu* m_pReplace = nullptr;
    short m_Player = -1;
};

// ------------------------------------------------------- the player lists

// A table of players: name, club, position, age, rating, value and his
// market status; Select opens what can be done with him.
class CareerPlayerTable : public SimpleTablePopupMenuWithScrollBar {
public:
    static constexpr unsigned char kCols = 7;
    // Row 0 holds the headings, so table row r belongs to m_Players[r - 1]. The derived classes
    // supply the players through Gather, and the rest of the table is shared.
    CareerPlayerTable(const char* title, const char* layout, MenuItemControl* control)
        : SimpleTablePopupMenuWithScrollBar(TextID(0), control, &TrueFunc, true, 1, kCols) {
        ResetTitle(Literal(title));
        m_pXmlName = layout;
        readSymbols = 1;
        originFromColumn = 1;
        closeOnSelect = 0;
        positionRelativeToParent = 0;
        SetWindow(0.04f, 0.14f, 0.92f, 0.8f);
        SetNumDisplayRows(20);
        selectCallback = &RowChosen;
        showCursor = 1;
        m_pActions = new CareerPlayerActions(control);
        m_pActions->SetParent(this);
    }
    ~CareerPlayerTable() override { delete m_pActions; }
    // The players are gathered again at each opening, so moves and shortlist changes made since
    // the last one are taken in.
    void Setup() override {
        m_Players = Gather();
        Fill();
        SimpleTablePopupMenuWithScrollBar::Setup();
    }
    void Fill() {
        DeleteAllRows();
        static const char* const kHeader[kCols] = {"Player", "Club", "Pos", "Age", "Rtg", "Value", ""};
        AddRow();
        for (unsigned char c = 0; c < kCols; ++c) AddString(0, c, kHeader[c]);
        for (short player : m_Players) {
            const PlayerFacts f = FactsOf(player);
            const unsigned short row = GetNumRows();
            AddRow();
            AddString(row, 0, PlayerName(player));
            AddString(row, 1, ClubName(f.team));
            AddString(row, 2, PositionText(f.position));
            AddString(row, 3, Number(f.age));
            AddString(row, 4, Number(f.rating));
            AddString(row, 5, Money(f.value));
            AddString(row, 6, StatusText(player));
        }
        // The text row has no player behind it. If it is selected, PlayerAt(1) gives -1 and
        // RowChosen stops there.
        if (m_Players.empty()) {
            AddRow();
            AddString(1, 0, "No players");
        }
        Print("career: players %s rows %zu\n", m_pXmlName, m_Players.size());
    }
    // The heading, row 0, gives -1, and row 1 gives the first player. The lower bound is tested
    // before the cast to an unsigned size.
    short PlayerAt(int row) const {
        const int i = row - 1;
        return i >= 0 && std::size_t(i) < m_Players.size() ? m_Players[std::size_t(i)] : short(-1);
    }

protected:
    virtual std::vector<short> Gather() = 0;

private:
    static void RowChosen(TableMenuItem* cell) {
        auto* table = static_cast<CareerPlayerTable*>(cell->GetParent());
        if (table == nullptr) return;
        const short player = table->PlayerAt(table->RowOf(cell));
        Print("career: player %d row %d\n", int(player), table->RowOf(cell));
        if (player < 0) return;
        // The player is set before the popup is opened, because its Setup reads him for the title,
        // the shortlist entry and the side popups.
        table->m_pActions->Begin(player);
        table->PostOpen(table->m_pActions, true, true);
    }
    CareerPlayerActions* m_pActions = nullptr;
    std::vector<short> m_Players;
};

// The players a search, the shortlist or the transfer list gives.
class X5SelectPlayerMenu : public CareerPlayerTable {
public:
    enum Source { kSearch, kShortlist, kListed };
    X5SelectPlayerMenu(const char* title, MenuItemControl* control, Source source)
        : CareerPlayerTable(title, "X5SelectPlayerMenu", control), m_Source(source) {
        SetInfo(&s_X5SelectPlayerMenuInfo);
    }

private:
    std::vector<short> Gather() override;
    Source m_Source;
};

// ------------------------------------------------------------ the search

// The nationalities of the database's players, by name.
std::vector<int> s_Nationalities;
// Runs in step with s_Nationalities: the same index gives the number in one and the name in the
// other. Index 0 is -1 with "Any".
std::vector<UnicodeString> s_NationalityNames;

struct SearchChoices {
    std::int32_t position = 0;  // 0 any, then keepers, defenders, midfielders, attackers
    std::int32_t skill = 0;     // 0 any, then the five ranges
    // An index into s_Nationalities, not a nationality number; 0 is any.
    std::int32_t nationality = 0;
    std::int32_t listedOnly = 0;
    // The selection entries are given these arrays, so the texts are kept here, where they outlast
    // the menu.
    UnicodeString positionTexts[5], skillTexts[6], listedTexts[2];
};
// Shared by the search menu, which writes the choices, and SearchPlayers, which reads them. It
// outlives the menu, so the last choices are still there when the menu is made again.
SearchChoices s_Search;

void PrepareNationalities() {
    // Filled lists are left untouched, since adding to them could move the names that a selection
    // entry already uses.
    if (!s_Nationalities.empty()) return;
    std::vector<bool> seen(256, false);
    for (short p = 0; p < gStatsDatabase.GetNumPlayers(); ++p)
        if (const LikenessStats* l = gStatsDatabase.GetPlayerLikenessStats(p))
            if (l->GetNationality() < 256) seen[l->GetNationality()] = true;
    std::vector<std::pair<std::string, int>> named;
    for (int n = 0; n < 256; ++n)
        if (seen[std::size_t(n)]) named.emplace_back(Narrow(Wide(gStatsDatabase.GetNationalityString(n))), n);
    // Pairs sort by the name first and by the number when two names are equal. "Any" is put in
    // afterwards so that it stays at the top.
    std::sort(named.begin(), named.end());
    s_Nationalities.push_back(-1);
    s_NationalityNames.push_back(Literal("Any"));
    for (const auto& [name, n] : named) {
        s_Nationalities.push_back(n);
        s_NationalityNames.push_back(Wide(gStatsDatabase.GetNationalityString(n)));
    }
}

std::vector<short> SearchPlayers() {
    std::vector<short> out;
    const SearchChoices& c = s_Search;
    // An index without a match gives -1, which means no filter. That covers lists not yet built
    // and also a negative index, which turns into a very large unsigned number.
    const int nationality = std::size_t(c.nationality) < s_Nationalities.size() ? s_Nationalities[std::size_t(c.nationality)] : -1;
    // The lowest and highest position for each choice. Choice 2, defenders, takes positions 1 and
    // 2. Choice 0 takes 0 to 5, so a player whose position is unknown (-1) is dropped even there.
    static const int kGroups[5][2] = {{0, 5}, {0, 0}, {1, 2}, {3, 4}, {5, 5}};
    const short human = HumanClub();
    // The limit is tested between clubs and not between players, so a club that has been started
    // is read to its end and the list can pass 200 a little. Clubs after that point are not read.
    for (int t = 0; t < gStatsDatabase.GetNumTeams() && out.size() < 200; ++t) {
        if (short(t) == human || !gStatsDatabase.IsClubTeam(short(t))) continue;
        for (short player : SquadOf(short(t))) {
            const PlayerFacts f = FactsOf(player);
            if (f.position < kGroups[c.position][0] || f.position > kGroups[c.position][1]) continue;
            if (c.skill > 0) {
                const signed char* range = s_SkillRanges[c.skill - 1];
                // Both ends belong to the range: choice 2 is {30, 49}, so 49 passes and 50 does
                // not. A top of 0 means open, and 120 stands in for it because ratings go up to
                // 100.
                if (f.rating < range[0] || f.rating > (range[1] == 0 ? 120 : range[1])) continue;
            }
            if (nationality >= 0 && f.nationality != nationality) continue;
            if (c.listedOnly && Market().GetPlayerTransferStatus(player) != 0) continue;
            out.push_back(player);
        }
    }
    // Sorting comes before the cut, so the best rated of those gathered remain. Players of equal
    // rating keep the order of their clubs and slots.
    std::stable_sort(out.begin(), out.end(), [](short a, short b) { return FactsOf(a).rating > FactsOf(b).rating; });
    if (out.size() > 100) out.resize(100);
    return out;
}

std::vector<short> X5SelectPlayerMenu::Gather() {
    // The shortlist and the transfer list are shown in the market's own order and at their full
    // length. The sorting and the limit of 100 apply to the search alone.
    if (m_Source == kShortlist) return Market().GetAllShortListedPlayers();
    if (m_Source == kListed) {
        std::vector<short> out;
        for (const auto& info : Market().GetStatusMap())
            if (info->m_Status == 0) out.push_back(info->m_Player);
        return out;
    }
    return SearchPlayers();
}

// The search: position, skill range, nationality and the transfer list
// alone, then the players found.
class PlayerSearchMenu : public Menu {
public:
    explicit PlayerSearchMenu(MenuItemControl* control)
        : Menu(Literal("Search players"), control, &TrueFunc, "PlayerSearchMenu") {
        SetInfo(&s_PlayerSearchMenuInfo);
        m_pResults = new X5SelectPlayerMenu("Players found", control, X5SelectPlayerMenu::kSearch);
    }
    ~PlayerSearchMenu() override {
        // m_pNationality also tells whether Setup has run. Before that the results list is not yet
        // an entry, so it must be deleted here; afterwards a delete would free it twice.
        if (m_pNationality == nullptr) delete m_pResults;
    }
    void Setup() override {
        // The entries are built at the first opening and not in the constructor, as the
        // nationality list is read from the database. Later openings keep the entries.
        if (m_pNationality == nullptr) {
            PrepareNationalities();
            SearchChoices& c = s_Search;
            static const char* const kPositions[5] = {"Any", "Goalkeeper", "Defender", "Midfielder", "Attacker"};
            for (int i = 0; i < 5; ++i) c.positionTexts[i] = Literal(kPositions[i]);
            c.skillTexts[0] = Literal("Any");
            for (int i = 0; i < 5; ++i) {
                char text[16];
                if (s_SkillRanges[i][1] == 0)
                    std::snprintf(text, sizeof text, "%d+", int(s_SkillRanges[i][0]));
                else
                    std::snprintf(text, sizeof text, "%d-%d", int(s_SkillRanges[i][0]), int(s_SkillRanges[i][1]));
                // Moved up by one, because index 0 is "Any". The ranges read "0-29" up to "85+",
                // the last in that form because its top is 0.
                c.skillTexts[i + 1] = Literal(text);
            }
            c.listedTexts[0] = Literal("No");
            c.listedTexts[1] = Literal("Yes");
            const auto variable = [](std::int32_t* field, long last) {
                auto* v = new CyclicMenuVariable;
                v->Bind(MenuVariable::kS32, field, 0, last, nullptr);
                return v;
            };
            AddItem(new SelectionItem(Literal("Position"), m_pControl, &TrueFunc, variable(&c.position, 4),
                                      c.positionTexts));
            AddItem(new SelectionItem(Literal("Skill"), m_pControl, &TrueFunc, variable(&c.skill, 5), c.skillTexts));
            // The names' data is handed over here, after PrepareNationalities has finished, so the
            // vector no longer moves while the entry uses it.
            m_pNationality = new SelectionItem(Literal("Nationality"), m_pControl, &TrueFunc,
                                               variable(&c.nationality, long(s_Nationalities.size()) - 1),
                                               s_NationalityNames.data(), nullptr, true);
            AddItem(m_pNationality);
            AddItem(new SelectionItem(Literal("Listed only"), m_pControl, &TrueFunc, variable(&c.listedOnly, 1),
                                      c.listedTexts));
            m_pResults->ResetTitle(Literal("Search"));
            AddItem(m_pResults);  // the menu owns it from now on
        }
        Menu::Setup();
    }

private:
    X5SelectPlayerMenu* m_pResults = nullptr;
    SelectionItem* m_pNationality = nullptr;
};

// ------------------------------------------------------------- the clubs

// The players of a club; the clubs picked and marked while the replace
// flow runs.
class TeamListPopup : public CareerPlayerTable {
public:
    explicit TeamListPopup(MenuItemControl* control) : CareerPlayerTable("Squad", "TeamListPopup", control) {
        SetInfo(&s_TeamListPopupInfo);
    }
    void ShowClub(short team) {
        m_Team = team;
        ResetTitle(ClubName(team));
        // A club is noted once however often it is opened. The note stays until
        // ClearSelectedTeamIds is called.
        if (std::find(m_SelectedTeams.begin(), m_SelectedTeams.end(), team) == m_SelectedTeams.end())
            m_SelectedTeams.push_back(team);
    }
    void ClearSelectedTeamIds() { m_SelectedTeams.clear(); }
    void ClearHighlightedStatusOfTeams() { m_Highlighted = 0; }
    std::int32_t m_Highlighted = 0;

private:
    std::vector<short> Gather() override { return SquadOf(m_Team); }
    short m_Team = -1;
    std::vector<short> m_SelectedTeams;
};

// The clubs by name: a club's squad, or (the club chooser) the club taken.
class TeamSelectPopupMenu : public PopupMenu {
public:
    // chosen: the chooser's call with the club's index in clubs; null: the
    // club's squad opens.
    TeamSelectPopupMenu(const char* title, MenuItemControl* control, void (*chosen)(int index))
        : PopupMenu(Literal(title), control, &TrueFunc, "TeamSelectPopupMenu"), m_Chosen(chosen) {
        SetInfo(&s_TeamSelectPopupMenuInfo);
        positionRelativeToParent = 0;
        SetWindow(0.25f, 0.14f, 0.5f, 0.8f);
        m_WindowLines = 16;
        // A chooser has no squad to show, so its list stays null. The destructor's delete does
        // nothing then, and GetPtrTeamListPopup returns null.
        if (chosen == nullptr) {
            m_pSquad = new TeamListPopup(control);
            m_pSquad->SetParent(this);
        }
    }
    ~TeamSelectPopupMenu() override {
        delete m_pSquad;
        if (s_pTeamSelect == this) s_pTeamSelect = nullptr;
    }
    // The clubs shown from the next opening on (the season's clubs when
    // none are given).
    void SetClubs(const std::vector<unsigned>& clubs) { m_Clubs = clubs; }
    TeamListPopup* GetPtrTeamListPopup() const { return m_pSquad; }
    void Setup() override {
        s_pTeamSelect = this;
        if (m_Chosen == nullptr) GatherLeagueClubs();
        // One entry is made for each club, in the order of m_Clubs. ClubItem depends on this,
        // since it uses the entry's position as the index of the club.
        DeleteAllItems();
        for (unsigned club : m_Clubs)
            AddItem(new FunctionItem(gSeason.GetTeamName(club), m_pControl, &TrueFunc, &ClubItem));
        PopupMenu::Setup();
    }

    static inline TeamSelectPopupMenu* s_pTeamSelect = nullptr;

private:
    void GatherLeagueClubs() {
        m_Clubs.clear();
        // Teams that play in no league competition are left out, and so is the human club itself.
        // The sort compares plain text, where letters outside ASCII count as '?'.
        for (int t = 0; t < gStatsDatabase.GetNumTeams(); ++t)
            if (gSeason.GetTeamsLeagueCompetition(unsigned(t)) != nullptr && short(t) != HumanClub())
                m_Clubs.push_back(unsigned(t));
        std::sort(m_Clubs.begin(), m_Clubs.end(), [](unsigned a, unsigned b) {
            return Narrow(gSeason.GetTeamName(a)) < Narrow(gSeason.GetTeamName(b));
        });
    }
    static void ClubItem(FunctionItem* item) {
        TeamSelectPopupMenu* self = s_pTeamSelect;
        if (self == nullptr) return;
        const int index = self->GetItemPositionInMenu(item);
        if (index < 0 || std::size_t(index) >= self->m_Clubs.size()) return;
        const unsigned club = self->m_Clubs[std::size_t(index)];
        if (self->m_Chosen != nullptr) {
            // The caller gets the index and not the club's number, so it must look it up in the
            // list it passed to SetClubs. The popup closes after the call.
            self->m_Chosen(index);
            self->TriggerCloseTransition(true);
            self->PostClose(self, true, true);
            return;
        }
        // The club is set before the squad list opens, because the list gathers its players from
        // m_Team in its Setup.
        self->m_pSquad->ShowClub(short(club));
        self->PostOpen(self->m_pSquad, true, true);
    }
    void (*m_Chosen)(int) = nullptr;
    std::vector<unsigned> m_Clubs;
    TeamListPopup* m_pSquad = nullptr;
};

// ------------------------------------------------------------ the offers

// The offers computer clubs made for the human club's players, each
// answered through a yes/no box.
class CareerOffersMenu : public SimpleTablePopupMenuWithScrollBar {
public:
    explicit CareerOffersMenu(MenuItemControl* control)
        : SimpleTablePopupMenuWithScrollBar(TextID(0), control, &TrueFunc, true, 1, 3) {
        ResetTitle(Literal("Offers"));
        SetInfo(&s_OffersMenuInfo);
        m_pXmlName = "CareerOffersMenu";
        readSymbols = 1;
        originFromColumn = 1;
        closeOnSelect = 0;
        positionRelativeToParent = 0;
        SetWindow(0.05f, 0.14f, 0.9f, 0.8f);
        SetNumDisplayRows(20);
        selectCallback = &RowChosen;
        showCursor = 1;
        m_pConfirm = new ConfirmPopup(TextID(0), control, &TrueFunc);
        m_pConfirm->SetParent(this);
        m_pConfirm->positionRelativeToParent = 0;
        m_pConfirm->SetWindow(0.2f, 0.34f, 0.6f, 0.3f);
        m_pConfirm->SetClearEnabled();
    }
    ~CareerOffersMenu() override { delete m_pConfirm; }
    void Setup() override {
        Fill();
        SimpleTablePopupMenuWithScrollBar::Setup();
    }
    void Fill() {
        DeleteAllRows();
        m_Offers.clear();
        AddRow();
        AddString(0, 0, "Player");
        AddString(0, 1, "Club bidding");
        AddString(0, 2, "Offer");
        for (const auto& news : Market().GetTransferNews()) {
            // News of another type is skipped, and so is an offer whose bid no longer exists, as
            // there would be nothing left to answer.
            if (news->m_Type != 0 || Market().GetBid(news->m_Bidder, news->m_Player) == nullptr) continue;
            // A copy is kept, so a row still has its offer after the market has dropped the news.
            m_Offers.push_back(*news);
            const unsigned short row = GetNumRows();
            AddRow();
            AddString(row, 0, PlayerName(news->m_Player));
            AddString(row, 1, ClubName(news->m_Bidder));
            AddString(row, 2, Money(news->m_Fee));
        }
        if (m_Offers.empty()) {
            AddRow();
            AddString(1, 0, "No offers");
        }
        Print("career: offers %zu\n", m_Offers.size());
    }
    void ProcessMenu(ControllerTable& pads) override {
        SimpleTablePopupMenuWithScrollBar::ProcessMenu(pads);
        if (!m_pConfirm->answered) return;
        const bool yes = m_pConfirm->YesSelected();
        m_pConfirm->answered = 0, m_pConfirm->answer = 0;
        // The offers are listed again after the answer, as the answered one has gone. The
        // selection returns to row 1, the first below the headings, because the old row may no
        // longer exist.
        if (m_Asked < m_Offers.size()) Answer(m_Offers[m_Asked], yes);
        Fill();
        selectedRow = 1;
        RefreshSelectedRow(true);
    }

private:
    static void RowChosen(TableMenuItem* cell) {
        auto* self = static_cast<CareerOffersMenu*>(cell->GetParent());
        // Row 0 is the heading, so the first offer is row 1 with index 0. A cell without a parent
        // gives -1 and is turned away with the headings by the next test; the "No offers" row
        // fails the size test.
        const int i = self != nullptr ? self->RowOf(cell) - 1 : -1;
        if (i < 0 || std::size_t(i) >= self->m_Offers.size()) return;
        self->m_Asked = std::size_t(i);
        const TransferNewsMessage& offer = self->m_Offers[self->m_Asked];
        // Message has room for two inserted texts, so the player's name and the question mark are
        // added behind it.
        self->m_pConfirm->message = Message("Accept ", Money(offer.m_Fee), " from ", ClubName(offer.m_Bidder), " for ");
        self->m_pConfirm->message.Append(PlayerName(offer.m_Player));
        self->m_pConfirm->message.Append(Literal("?"));
        self->PostOpen(self->m_pConfirm, true, true);
    }
    // The human's answer: yes moves the player, no turns the bid down; the
    // offer's news goes either way.
    void Answer(const TransferNewsMessage& offer, bool yes) {
        TransfersManager& m = Market();
        const Bid* bid = m.GetBid(offer.m_Bidder, offer.m_Player);
        // The bid is looked up again, since it may have gone between the question and the answer.
        // In that case nothing is changed.
        if (bid == nullptr) return;
        // The bid is copied because the calls below remove it from the market, and its details are
        // still needed for the transfer and the debug lines.
        const Bid made = *bid;
        for (const auto& news : m.GetTransferNews())
            if (news->m_Type == 0 && news->m_Player == offer.m_Player && news->m_Bidder == offer.m_Bidder) {
                m.RemoveMessageFromTransferNews(news.get());
                // The loop must end here: the removal has changed the list it is walking through.
                break;
            }
        if (!yes) {
            m.DeleteBid(bid);
            Print("career: offer %d from %d refused\n", int(made.m_Player), int(made.m_Bidder));
            return;
        }
        const bool moved = TransferDecisions::Get().MakeTransfer(made);
        // The player leaves the bid list whether the transfer worked or not, so an offer that the
        // buyer could not complete is not shown again.
        m.RemovePlayerFromBidList(made.m_Player);
        Print("career: offer %d from %d fee %u %s\n", int(made.m_Player), int(made.m_Bidder), unsigned(made.m_Fee),
              moved ? "accepted" : "refused by the buyer");
        if (moved) Print("career: transfer %d from %d to %d fee %u\n", int(made.m_Player), int(made.m_Seller),
                         int(made.m_Bidder), unsigned(made.m_Fee));
        ShowMessage(this, moved ? "The player has left the club" : "The buying club has no room for him");
    }
    ConfirmPopup* m_pConfirm = nullptr;
    std::vector<TransferNewsMessage> m_Offers;
    std::size_t m_Asked = 0;
};

// ------------------------------------------------------------- the entry

class TransfersMenu : public Menu {
public:
    explicit TransfersMenu(MenuItemControl* control) : Menu(Literal("Transfers"), control, &TrueFunc, "TransfersMenu") {
        SetInfo(&s_TransfersMenuInfo);
        AddItem(new PlayerSearchMenu(control));
        AddItem(new X5SelectPlayerMenu("Shortlist", control, X5SelectPlayerMenu::kShortlist));
        AddItem(new X5SelectPlayerMenu("Transfer list", control, X5SelectPlayerMenu::kListed));
        AddItem(new TeamSelectPopupMenu("Clubs", control, nullptr));
        AddItem(new CareerOffersMenu(control));
        m_pBalance = new DumbItem(Literal(""), control, &FalseFunc);
        AddItem(m_pBalance);
    }
    // The balance is read at each opening, because the transfers made in the screens below change
    // it.
    void Setup() override {
        const std::uint32_t balance = gStatsDatabase.GetTeamBankBalance(HumanClub());
        UnicodeString text = Literal("Balance ");
        text.Append(Money(balance));
        m_pBalance->ResetTitle(text);
        Print("career: balance %u\n", unsigned(balance));
        Menu::Setup();
    }

private:
    DumbItem* m_pBalance = nullptr;
};

}  // namespace

Menu* MakeTransfersMenu(MenuItemControl* control) { return new TransfersMenu(control); }

Menu* MakeClubChooser(MenuItemControl* control, const std::vector<unsigned>& clubs, void (*chosen)(int index)) {
    auto* chooser = new TeamSelectPopupMenu("Team", control, chosen);
    chooser->SetClubs(clubs);
    return chooser;
}

// The cast is not checked, so the menu must be one that MakeClubChooser returned. The new clubs
// show at the chooser's next Setup.
void SetClubs(Menu* chooser, const std::vector<unsigned>& clubs) { static_cast<TeamSelectPopupMenu*>(chooser)->SetClubs(clubs); }

// ---- the program's calls

Menu* ConstructPlayerInfoPopupMenu(MenuItemControl* control, MenuItem::Availability available, TeamManager*) {
    // A caller that gives no availability gets a popup that can be opened at any time.
    return new PlayerInfoPopupMenu(control, available != nullptr ? available : MenuItem::Availability(&TrueFunc));
}
Menu* ConstructSeasonStatsPopupMenu(MenuItemControl* control, MenuItem::Availability available, TeamManager*) {
    return new X5SeasonStatsPopupMenu(control, available != nullptr ? available : MenuItem::Availability(&TrueFunc));
}
void SetPlayerId(Menu* popup, int player) {
    // The cast is unchecked. It holds for what the two construct functions above return, since
    // both classes derive from CareerPlayerPopup.
    if (popup != nullptr) static_cast<CareerPlayerPopup*>(popup)->SetPlayer(player);
}
void CreateTable(Menu* popup, bool refresh) {
    if (popup != nullptr) static_cast<CareerPlayerPopup*>(popup)->CreateTable(refresh);
}
void* GetPtrTeamListPopup() {
    // Null until a club menu has been set up, and also while a club chooser was the last one, as
    // it has no squad list. The two clear functions below accept null for this reason.
    return TeamSelectPopupMenu::s_pTeamSelect != nullptr ? TeamSelectPopupMenu::s_pTeamSelect->GetPtrTeamListPopup()
                                                         : nullptr;
}
void ClearSelectedTeamIds(void* list) {
    if (list != nullptr) static_cast<TeamListPopup*>(list)->ClearSelectedTeamIds();
}
void ClearHighlightedStatusOfTeams(void* list) {
    if (list != nullptr) static_cast<TeamListPopup*>(list)->ClearHighlightedStatusOfTeams();
}
// The player stays in s_SelectedPlayer after the screen closes, so the instance is tested and not
// the number. With the replace screen closed the answer is -1.
int GetSelectedId() { return s_pReplaceInstance != nullptr ? int(s_SelectedPlayer) : -1; }
// Gives the address of the pointer and not its value, so the program can see at any later time
// whether the replace screen is open.
void** ReplaceInstance() { return reinterpret_cast<void**>(&s_pReplaceInstance); }
const MenuInfo* SelectPlayerInfo() { return &s_X5SelectPlayerMenuInfo; }

// The nationality lists are built once from the database (its nationalities
// do not change from one opening of the front end to the next) and kept:
// the search's selection entry points into them for as long as it lives.
void InitialiseNationalityData() {
    // With no database loaded nothing is built and the lists stay empty, so the search menu's
    // first opening can still fill them.
    if (gStatsDatabase.IsLoaded()) PrepareNationalities();
}
void UninitialiseNationalityData() {}

void Register() {
    // The names are entered first, then the market's hook is set. The hook prints the offer and
    // leaves the market as it is; the offers screen finds the offer later in the transfer news.
    for (const ScreenName& entry : s_ScreenNames) MenuClassNames::Register(entry.m_pInfo, entry.m_pName);
    // Each offer for a human player, as the market makes it.
    TransferDecisions::ms_OnHumanOffer = [](short player, short bidder, std::uint32_t fee) {
        Print("career: offer %d from %d fee %u\n", int(player), int(bidder), unsigned(fee));
    };
}
void Unregister() {
    for (const ScreenName& entry : s_ScreenNames) MenuClassNames::Unregister(entry.m_pInfo);
    // The hook points at code of this module, so it is taken back together with the names and the
    // market does not call here afterwards.
    TransferDecisions::ms_OnHumanOffer = nullptr;
}

}  // namespace TransferScreens
