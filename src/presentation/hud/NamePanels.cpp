/*
 * Fills the text panels for a player's name, a booking, substitutions and an abandoned match. Each
 * class follows one path: the constructor picks the id record and layout name, ReadDefaultValues
 * reads the graphics from that layout and places them against the panel, and Setup writes the
 * current words and numbers and hands the texts to the alpha list. The player, card kind or pairs
 * must therefore be set before Setup runs. The substitution panel needs its pairs earlier still,
 * because their count chooses which layout elements are read. The booking panel also schedules an
 * animation of its own, for the card.
 */
#include "presentation/hud/HudPanels.h"

#include "foundation/TextSystem.h"
#include "gamedata/MatchManager.h"
#include "gamedata/StaticTeamData.h"
#include "match/MatchQuery.h"

#include <cstdio>

namespace {
// A text graphic of the layout, standing relative to the panel.
void HudReadText(InfoPanel& panel, MenuString& text, const XmlNode* node, const char* name) {
    // The position comes from the layout, so the read has to come before the placing, which works
    // on the position just read.
    text.Read(node, name);
    panel.PlaceRelative(text);
}

// The list is handed the text's address, so the text must live as long as the list refers to it.
// The callers here pass members of the panel.
void HudShow(InfoPanel& panel, MenuString& text) {
    text.Setup();
    panel.AddToAlphaList(&text);
}

// The old text is erased first, so a null player leaves a blank and not the number of the player
// shown before.
void HudNumberInto(MenuString& text, const StaticPlayerData* player) {
    text.m_Text.Erase(false);
    if (player != nullptr) text.m_Text.BuildFromNumber(int(player->m_ShirtNumber));
}

// Upper-casing comes last because it works on the finished name. As with the number, a null player
// leaves the text empty.
void HudNameInto(MenuString& text, const StaticPlayerData* player) {
    text.m_Text.Erase(false);
    if (player != nullptr) player->GetFullName(&text.m_Text);
    if (text.m_Flags & MenuGraphic::kUpperCase) text.m_Text.UpperCase();
}
}  // namespace

// ------------------------------------------------------------ name panel

SimpleNamePanel::SimpleNamePanel(std::uint32_t duration) : InfoPanel(duration) {
    m_Info = HudIds::Record(HudIds::kSimpleNamePanel);
    m_XmlName = "SimpleNamePanel";
}

void SimpleNamePanel::ReadDefaultValues(const XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    HudReadText(*this, m_Title, node, "TITLE");
    HudReadText(*this, m_PlayerName, node, "PLAYER");
    HudReadText(*this, m_ShirtNumber, node, "SHIRTNUM");
}

// The title is looked up from the text id in m_Caption. A null m_pPlayer still gives a panel with
// its title, but with name and number blank.
void SimpleNamePanel::Setup() {
    InfoPanel::Setup();
    m_Title.SetText(m_Caption);
    HudNumberInto(m_ShirtNumber, m_pPlayer);
    HudNameInto(m_PlayerName, m_pPlayer);
    HudShow(*this, m_Title);
    HudShow(*this, m_ShirtNumber);
    HudShow(*this, m_PlayerName);
    Hud::ShowSponsorLogo(true);
}

void SimpleNamePanel::Describe(char* out, std::size_t size) const {
    std::snprintf(out, size, "title %d player %d", m_Caption, int(m_PlayerId));
}

// --------------------------------------------------------- booking panel

BookingPanel::BookingPanel(std::uint32_t duration) : InfoPanel(duration) {
    m_Info = HudIds::Record(HudIds::kBookingPanel);
    m_XmlName = "BookingPanel";
}

// Kind 1 is a yellow card and kind 3 a red. Kind 2, the second yellow, shares the combined label
// with any value outside 1 to 3, so the result is never null.
const char* BookingPanel::CardLabel(int kind) {
    return kind == 1 ? "yellowcard" : kind == 3 ? "redcard" : "yellredcard";
}

void BookingPanel::ReadDefaultValues(const XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    HudReadText(*this, m_Reason, node, "REASON");
    HudReadText(*this, m_Booking, node, "BOOKING");
    HudReadText(*this, m_BookResult, node, "BOOKRESULT");
    HudReadText(*this, m_ShirtNumber, node, "SHIRTNUM");
    HudReadText(*this, m_PlayerName, node, "PLAYER");
    HudReadText(*this, m_CardCaption, node, "CARD");
    if (node != nullptr) m_Card.ReadPosition(node, "CARDPOS");
    PlaceRelative(m_Card);
}

void BookingPanel::Setup() {
    InfoPanel::Setup();
    // Rows are the card kind less one; columns are booking, result and card caption. Kind 2 takes
    // row 1, so it shows texts 400, 392 and 394.
    static const int kTexts[3][3] = {{399, 391, 394}, {400, 392, 394}, {401, 393, 395}};
    // The test keeps the row index inside the table. With another kind the three texts keep what
    // they already hold.
    if (m_Kind >= 1 && m_Kind <= 3) {
        m_Booking.SetText(kTexts[m_Kind - 1][0]);
        m_BookResult.SetText(kTexts[m_Kind - 1][1]);
        m_CardCaption.SetText(kTexts[m_Kind - 1][2]);
    }
    HudShow(*this, m_Reason);
    HudShow(*this, m_BookResult);
    HudShow(*this, m_Booking);
    const TeamManager& team = gMatchManager.GetTeamManager(m_Side);
    const StaticPlayerData* player = team.GetPlayer(m_PlayerId);
    HudNumberInto(m_ShirtNumber, player);
    HudNameInto(m_PlayerName, player);
    HudShow(*this, m_ShirtNumber);
    HudShow(*this, m_PlayerName);
    HudShow(*this, m_CardCaption);
    m_Card.SetLabel(CardLabel(m_Kind));
    m_Card.Setup();
    // The card is held on its first frame, still folded, until TriggerStart's animation opens it.
    m_Card.SetFromFrame(1);
    AddToAlphaList(&m_Card);
    Hud::ShowSponsorLogo(true);
}

// Times the card inside the panel's life, where d is the panel's duration, l the length of the
// symbols' animation and a that of the card. With d 300, l 20 and a 10, the card unfolds from
// frame 20 to 30; a single card folds from 270 to 280, which leaves the last 20 frames for the
// outro.
void BookingPanel::TriggerStart() {
    const std::uint32_t d = m_Duration;
    const std::uint32_t l = m_Symbols.AnimLen();
    // Without a duration or a symbol animation there is nothing to time against, so the base
    // class's start is skipped as well.
    if (d == 0 || l == 0) return;
    InfoPanel::TriggerStart();
    m_Symbols.SetFromFrame(1);
    // The card unfolds after the intro; a single card folds away before the
    // outro, the second yellow's stays unfolded.
    m_Card.SetLabel(CardLabel(m_Kind));
    m_Card.Setup();
    const std::uint32_t a = m_Card.AnimLen();
    m_Card.SetFromFrame(1);
    if (a == 0) return;
    MenuAnimStream* stream = m_Card.GetGraphic() ? m_Card.GetGraphic()->m_pStream : nullptr;
    m_AnimManager.Add(new MenuTriggerAnim(&m_Card, std::uint16_t(l), std::uint16_t(a), stream));
    // The values are unsigned: without d > l + a the start frame d - l - a could wrap round to a
    // huge number.
    if ((m_Kind == 1 || m_Kind == 3) && d > l + a) {
        auto* fold = new MenuTriggerAnim(&m_Card, std::uint16_t(d - l - a), std::uint16_t(a), stream);
        // Folding is the unfolding stream played backwards, so the card needs no second animation.
        fold->SetFlags(kAnimReversed);
        m_AnimManager.Add(fold);
    }
}

void BookingPanel::Describe(char* out, std::size_t size) const {
    std::snprintf(out, size, "kind %d player %d", m_Kind, int(m_PlayerId));
}

// ---------------------------------------------------- substitution panel

SubstitutionPanel1::SubstitutionPanel1(std::uint32_t duration) : InfoPanel(duration) {
    m_Info = HudIds::Record(HudIds::kSubstitutionPanel);
    m_XmlName = m_LayoutName;
}

// Must run before the layout is read, since it sets both the layout name and the number of rows.
// Only pairs with both players count: two complete pairs give "SubstitutionPanel2". With none the
// name falls back to "SubstitutionPanel1", while the count stays 0 and no row is read or shown.
void SubstitutionPanel1::SetSubstitutions(const StaticPlayerData* const off[kPairs],
                                          const StaticPlayerData* const on[kPairs]) {
    m_PairCount = 0;
    for (int i = 0; i < kPairs; ++i) {
        m_pOff[i] = off[i];
        m_pOn[i] = on[i];
        if (off[i] != nullptr && on[i] != nullptr) ++m_PairCount;
    }
    std::snprintf(m_LayoutName, sizeof m_LayoutName, "SubstitutionPanel%d", m_PairCount > 0 ? int(m_PairCount) : 1);
}

void SubstitutionPanel1::ReadDefaultValues(const XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    HudReadText(*this, m_OffCaption, node, "OFF");
    HudReadText(*this, m_Team, node, "TEAM");
    HudReadText(*this, m_SubCaption, node, "SUBSTITUTION");
    HudReadText(*this, m_OnCaption, node, "ON");
    char name[24];
    // Layout elements are numbered from 1 and the arrays from 0, so "OFFPLAYER1" fills
    // m_OffNames[0].
    for (int i = 0; i < m_PairCount && i < kPairs; ++i) {
        std::snprintf(name, sizeof name, "OFFSHIRTNUM%d", i + 1);
        HudReadText(*this, m_OffNumbers[i], node, name);
        std::snprintf(name, sizeof name, "OFFPLAYER%d", i + 1);
        HudReadText(*this, m_OffNames[i], node, name);
        std::snprintf(name, sizeof name, "ONSHIRTNUM%d", i + 1);
        HudReadText(*this, m_OnNumbers[i], node, name);
        std::snprintf(name, sizeof name, "ONPLAYER%d", i + 1);
        HudReadText(*this, m_OnNames[i], node, name);
    }
}

void SubstitutionPanel1::Setup() {
    InfoPanel::Setup();
    m_OffCaption.SetText(497);
    m_Team.m_Text = m_TeamName;
    if (m_Team.m_Flags & kUpperCase) m_Team.m_Text.UpperCase();
    m_SubCaption.m_Text = GetText(402);
    m_OnCaption.SetText(496);
    for (MenuString* text : {&m_OffCaption, &m_Team, &m_SubCaption, &m_OnCaption}) HudShow(*this, *text);
    // The pairs stand in the rows from the first, skipping a pair with a
    // player missing.
    int row = 0;
    for (int i = 0; i < kPairs && row < m_PairCount; ++i) {
        // i walks the pairs and row the graphics. If pairs 0 and 2 are complete and pair 1 is not,
        // they land in rows 0 and 1, the two rows that the layout read has filled.
        if (m_pOff[i] == nullptr || m_pOn[i] == nullptr) continue;
        HudNumberInto(m_OffNumbers[row], m_pOff[i]);
        HudNameInto(m_OffNames[row], m_pOff[i]);
        HudNumberInto(m_OnNumbers[row], m_pOn[i]);
        HudNameInto(m_OnNames[row], m_pOn[i]);
        for (MenuString* text : {&m_OffNumbers[row], &m_OffNames[row], &m_OnNumbers[row], &m_OnNames[row]})
            HudShow(*this, *text);
        ++row;
    }
    Hud::ShowSponsorLogo(true);
}

void SubstitutionPanel1::Describe(char* out, std::size_t size) const {
    std::snprintf(out, size, "pairs %d", int(m_PairCount));
}

// -------------------------------------------------------- abandon panel

AbandonPanel::AbandonPanel(std::uint32_t duration) : InfoPanel(duration) {
    m_Info = HudIds::Record(HudIds::kAbandonPanel);
    m_XmlName = "AbandonPanel";
}

void AbandonPanel::ReadDefaultValues(const XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    HudReadText(*this, m_Title, node, "TITLE");
    HudReadText(*this, m_Time, node, "TIME");
    HudReadText(*this, m_TimeCaption, node, "TIMETXT");
}

void AbandonPanel::Setup() {
    InfoPanel::Setup();
    m_Title.SetText(411);
    int minutes = 0, seconds = 0;
    HudNetwork* net = GetHudNetwork();
    // A client in a network match shows the server's clock; otherwise the time comes from the
    // local match.
    if (net != nullptr && net->IsNetworkMatch() && net->IsClient()) {
        bool timeUp = false;
        net->ServerClock(minutes, seconds, timeUp);
    } else {
        MatchQuery::GetClockMinutesSeconds(minutes, seconds);
    }
    // The remainders limit the width of the text: minutes take at most three digits and seconds
    // two, so 1005 minutes would show as "05".
    std::snprintf(m_TimeText, sizeof m_TimeText, "%02d:%02d", minutes % 1000, seconds % 100);
    m_Time.m_Text.Erase(false);
    m_Time.m_Text.Append(m_TimeText);
    m_TimeCaption.SetText(427);
    HudShow(*this, m_Title);
    HudShow(*this, m_Time);
    HudShow(*this, m_TimeCaption);
    Hud::ShowSponsorLogo(true);
}
