/*
 * Shows the result of a challenge match with its score, password and explanation, and the
 * high-score table that can be opened from it. Setup of the result screen builds the texts and
 * items and enters the result in the profile's table. ProcessMenu asks the sound driver for a
 * tally on its first frame, and once the driver reports it ready, ShowPassword makes the password
 * and lays it out as one string per character. The high-score screen fills a table of its own from
 * the same profile. Score and score line are static, so they are shared by all result screens.
 */
#include "frontend/ChallengeScreens.h"

#include "foundation/ChallengePassword.h"
#include "foundation/Conversions.h"
#include "foundation/TextSystem.h"
#include "foundation/XmlNode.h"
#include "frontend/InGameMenuLink.h"
#include "frontend/MenuClassNames.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/TablePopupMenu.h"
#include "menuframework/TextEntry.h"
#include "menuframework/graphics/MenuString.h"
#include "platform/kernel/Kernel.h"
#include "presentation/hud/TextBox.h"
#include "sound/SoundInterface.h"

#include <cstdio>
#include <cstring>

const MenuInfo X5ChallengeResultMenu::m_Info(290, &Menu::m_Info);
const MenuInfo ChallengeHighScoreMenu::m_Info(291, &Menu::m_Info);

MenuString* X5ChallengeResultMenu::ms_pScoreLine = nullptr;
int X5ChallengeResultMenu::ms_Score = 0;

namespace {

// The constant exists for its initialiser, which registers the three classes during static
// initialisation. The chain stops at the first Register that returns false, leaving the later
// names unregistered.
const bool s_ChallengeScreenNames =
    MenuClassNames::Register(&X5ChallengeResultMenu::m_Info, "X5ChallengeResultMenu") &&
    MenuClassNames::Register(&ChallengeHighScoreMenu::m_Info, "ChallengeHighScoreMenu") &&
    MenuClassNames::Register(&TextEntryMenu::m_Info, "TextEntryMenu");

enum : TextID {
    kScoreText = 67, kMatchText = 346, kNameText = 378, kQuitText = 442, kHighScoresText = 609,
    kRankText = 614, kEvaluationText = 615, kExplanationText = 616, kAddressLineText = 617,
    kPasswordText = 814, kContinueText = 1294, kTableTitleText = 1307, kWebAddressText = 1592,
};
constexpr unsigned kNoSeasonMatch = 2047;
constexpr int kPasswordWaitFrames = 250;
constexpr float kTableWidth = 0.74f, kTableHeight = 0.7f;

std::uint32_t TakeDriverTally() {
    Sound::Interface* sound = Sound::Interface::Instance();
    if (sound == nullptr) return 0;
    // The tally is taken before the reset call, so the reset cannot affect the value returned.
    // Without a sound interface the tally is 0.
    const std::uint32_t tally = sound->TakeCodeFromIop();
    sound->ResetCodeOnIop();
    return tally;
}

void ReadChallengeText(const XmlNode* node, const char* key, MenuString* into) {
    // Both nulls are ordinary here: the strings passed by ReadDefaultValues do not exist until
    // Setup has made them. A key the layout lacks leaves the string as it was.
    if (node == nullptr || into == nullptr) return;
    if (const XmlNode* child = node->SelectSingleNode(key)) into->Read(child);
}

// The high-score name, 16-bit text, as the profile keeps it: 8-bit, '?' for
// what is not Latin-1.
void StoreChallengeName(const unsigned short* name, char* out, std::size_t size) {
    std::size_t n = 0;
    // Stops one short of size to keep room for the terminator, so a field of 8 bytes takes at most
    // 7 characters. A null name gives an empty one. The memset then clears the rest, so no
    // leftover bytes enter the profile.
    for (; name != nullptr && name[n] != 0 && n + 1 < size; ++n) out[n] = name[n] < 256 ? char(name[n]) : '?';
    std::memset(out + n, 0, size - n);
}

}  // namespace

namespace ChallengePassword {
// Hands over the function rather than a tally, so the driver is read when MakeFrom calls it and
// not before.
void Make(char out[13]) { MakeFrom(out, &TakeDriverTally); }
}  // namespace ChallengePassword

// ----------------------------------------------------- X5ChallengeResultMenu

X5ChallengeResultMenu::X5ChallengeResultMenu(TextID title, MenuItemControl* control, Availability isAvailable)
    : Menu(title, control, isAvailable, "DefaultMenu") {
    SetInfo(&m_Info);
    m_pXmlName = "X5ChallengeResultMenu";
    // The score line of an earlier result is not this one's.
    ms_pScoreLine = nullptr;
}

X5ChallengeResultMenu::~X5ChallengeResultMenu() {
    // The score line this screen made goes with it (a screen closed without
    // leaving it kept it).
    if (m_pOwnScoreLine != nullptr && ms_pScoreLine == m_pOwnScoreLine) ms_pScoreLine = nullptr;
    // Exit sets these pointers to null after freeing them, so a screen that was left properly has
    // nothing freed twice here.
    delete m_pOwnScoreLine;
    delete m_pPasswordLabel;
    delete m_pTemplate;
    delete m_pWellPlayed;
    if (m_pPasswordChars != nullptr) m_pPasswordChars->DeleteList();
    delete m_pPasswordChars;
}

void X5ChallengeResultMenu::ReadDefaultValues(const XmlNode* node) {
    Menu::ReadDefaultValues(node);
    ReadChallengeText(node, "SCOREPOS", ms_pScoreLine);
    ReadChallengeText(node, "PASSWORDPOS", m_pPasswordLabel);
    ReadChallengeText(node, "PASSWORDWORDPOS", m_pTemplate);
    ReadChallengeText(node, "WELLPLAYED", m_pWellPlayed);
    ReadChallengeText(node, "TEXTPOS", &m_TextPos);
    if (node != nullptr) m_Spacing.Read(node, "PASSWORDSPACING");
}

void X5ChallengeResultMenu::Setup() {
    m_Hidden = false;
    const int score = ms_Score;
    UnicodeString scoreText(GetText(kScoreText));
    scoreText.Append(": ");
    scoreText.Append(Utils::itoa(score));
    UnicodeString label(GetText(kPasswordText));
    label.Append(": ");
    if (m_pPasswordLabel == nullptr) m_pPasswordLabel = new MenuString;
    m_pPasswordLabel->SetString(label);
    // A score line already put in place is used as it is; only one made here is noted in
    // m_pOwnScoreLine, which the destructor and Exit use to tell the two apart.
    if (ms_pScoreLine == nullptr) ms_pScoreLine = m_pOwnScoreLine = new MenuString;
    ms_pScoreLine->SetString(scoreText);
    // The congratulation is text 616 up to its first "!"; the rest explains.
    const UnicodeString& whole = GetText(kExplanationText);
    UnicodeString bang;
    bang.Append("!");
    unsigned short at = 0;
    UnicodeString wellPlayed;
    if (whole.Find(bang, at)) {
        // For "Well done! You won" the mark is at 9: the first 10 characters, "Well done!", become
        // the congratulation and the last 18 - 9 - 1 = 8, " You won", go to the box. Without a
        // mark the congratulation stays empty and the box takes the whole text.
        wellPlayed = whole.Left(static_cast<unsigned short>(at + 1));
        m_BoxText = whole.Right(static_cast<unsigned short>(whole.GetLength() - at - 1));
    } else {
        m_BoxText = whole;
    }
    m_Shown = false;
    if (m_pWellPlayed == nullptr) m_pWellPlayed = new MenuString;
    m_pWellPlayed->SetString(wellPlayed);
    if (m_pTemplate == nullptr) m_pTemplate = new MenuString;
    if (m_pPasswordChars == nullptr) m_pPasswordChars = new MenuGraphicList;
    // The strings exist by this point, so a layout read from here on can place them;
    // ReadDefaultValues skips those that are still null.
    Menu::Setup();
    for (MenuString* s : {m_pPasswordLabel, ms_pScoreLine, m_pWellPlayed}) s->Setup();

    // The explanation, drawn under the password's boxes.
    X5GameSettings::ReplaceGameName(m_BoxText);
    m_AddressText = GetText(kAddressLineText);
    m_AddressText.Replace("%WebAddress", GetText(kWebAddressText));
    m_pBox = new TextBox;
    m_pBox->m_pOwner = this;
    m_pBox->m_XmlName = "ChallengeConfirmPopup";
    m_pBox->Reset();
    m_pBox->SetPosition(m_TextPos.m_Position);
    m_pBox->AddString(m_BoxText);
    m_pBox->AddString(m_AddressText);
    m_pBox->Setup();
    m_Symbols.Add(m_pBox);
    if (MenuGraphic* boxes = m_Symbols.FindLabelled("password_boxes")) {
        // Taking the boxes out and adding them again moves them behind the text box in the list,
        // so they are drawn after it.
        m_Symbols.Remove(boxes);
        m_Symbols.Add(boxes);
    }

    // Items are made only for an empty menu, so a repeated Setup does not double them; Exit
    // deletes them and the next Setup makes new ones. Continue and quit are kept by pointer
    // because ProcessMenu recognises them that way.
    if (m_pFirstItem == nullptr) {
        m_pContinue = new DumbItem(kContinueText, m_pControl, &TrueFunc);
        AddItem(m_pContinue);
        AddItem(new ChallengeHighScoreMenu(0, kHighScoresText, m_pControl, m_IsAvailable, "ChallengeHighScoreMenu"));
        m_pQuit = new DumbItem(kQuitText, m_pControl, &TrueFunc);
        AddItem(m_pQuit);
    }

    // The result enters the table once, however often the screen is set up
    // again (coming back from the high scores).
    if (!m_Stored) {
        m_Stored = true;
        HighScoreEntry entry{};
        StoreChallengeName(m_Name, entry.m_Name, sizeof entry.m_Name);
        // Away goals go in the first byte and home goals in the second; FillTable prints them in
        // that order, so 2 away and 1 home show as "2 - 1".
        entry.m_ScoreByte0 = gMatchAdmin.m_AwayGoals;
        entry.m_ScoreByte1 = gMatchAdmin.m_HomeGoals;
        entry.m_Score = score;
        const int place = X5GameSettings::m_UserProfile.InsertHighScore(entry);
        kvoPrintf("challenge: result score %d goals %d-%d place %d\n", score, int(entry.m_ScoreByte0),
                  int(entry.m_ScoreByte1), place);
        // Comes last because the entry above still reads the goals from gMatchAdmin.
        gMatchAdmin.InitialiseForMatch(kNoSeasonMatch);
    }
}

// Needs the template and the character list that Setup makes. Characters from an earlier call are
// deleted first, so the password is not laid over itself.
void X5ChallengeResultMenu::ShowPassword() {
    ChallengePassword::Make(m_Password);
    kvoPrintf("challenge: score %d password %s\n", ms_Score, m_Password);
    m_pPasswordChars->DeleteList();
    for (int i = 0; i < 12; ++i) {
        auto* c = new MenuString;
        c->Format(*m_pTemplate);
        char one[2] = {m_Password[i], 0};
        c->Append(one);
        // Each character stands a fixed step to the right of the template: with the template at
        // 0.2 and a spacing of 0.05, the fourth one (i = 3) is at 0.35.
        c->SetPosition(m_pTemplate->m_Position.x + float(i) * m_Spacing.x, m_pTemplate->m_Position.y);
        c->Setup();
        m_pPasswordChars->Add(c);
    }
}

void X5ChallengeResultMenu::ProcessMenu(ControllerTable& pads) {
    const std::uint16_t keys = GetKeys(pads);
    Sound::Interface* sound = Sound::Interface::Instance();
    // The tally is asked for on the screen's first frame, whether or not it
    // opens with an input delay.
    if (!m_Requested) {
        m_Requested = true;
        if (sound != nullptr) sound->RequestCodeFromIop();
    }
    // While the delay runs or the screen is closing, the frame ends here, so no key is acted on
    // and the wait for the password is not counted.
    if (m_InputDelay != 0 || m_State == kClosing) {
        if (m_InputDelay != 0) --m_InputDelay;
        return;
    }
    if (!m_Shown && sound != nullptr && sound->IsCodeReady()) {
        ShowPassword();
        m_Shown = true;
    }
    // The equality makes the message appear once, when the count reaches the limit. It ends
    // nothing: the screen keeps asking, and a late answer still shows the password.
    if (!m_Shown && ++m_WaitedFrames == kPasswordWaitFrames)
        kvoPrintf("challenge: no answer from the sound driver after %d frames\n", kPasswordWaitFrames);
    if (m_State == kActive && (keys & MenuItemControl::MenuKeySelect) && m_pSelected != nullptr) {
        // Quit and continue are dealt with here and return at once, so Menu::ProcessMenu does not
        // handle the same key press again. Any other item, such as the high scores, falls through
        // to it.
        if (m_pSelected == m_pQuit) {
            kvoPrintf("challenge: quit\n");
            InGameMenuLink::RequestMenus();
            return;
        }
        if (m_pSelected == m_pContinue) {
            // Played again from the kick-off; the restart leaves the menu
            // (leaving it here as well left it twice).
            kvoPrintf("challenge: continue\n");
            // The closing state makes later frames return early above, so the restart is requested
            // once.
            m_State = kClosing;
            InGameMenuLink::RequestRestart();
            return;
        }
    }
    Menu::ProcessMenu(pads);
}

void X5ChallengeResultMenu::DisplayMenu() {
    if (m_Hidden) return;
    Menu::DisplayMenu();
    m_Graphics.Add(m_pPasswordLabel);
    // The shared score line needs its own test, since creating another result screen clears the
    // static pointer.
    if (ms_pScoreLine != nullptr) m_Graphics.Add(ms_pScoreLine);
    m_Graphics.Add(m_pPasswordChars);
    m_Graphics.Add(m_pWellPlayed);
}

void X5ChallengeResultMenu::Exit() {
    Menu::Exit();
    Menu::DeleteAllItems();
    // The items were just deleted, so the pointers compared in ProcessMenu must not outlive them.
    m_pContinue = m_pQuit = nullptr;
    delete m_pPasswordLabel;
    m_pPasswordLabel = nullptr;
    delete m_pTemplate;
    m_pTemplate = nullptr;
    // A score line supplied from outside is freed here as well, so this screen takes it over on
    // leaving. The comparison keeps a line that is also m_pOwnScoreLine from being deleted twice.
    if (ms_pScoreLine != m_pOwnScoreLine) delete ms_pScoreLine;
    delete m_pOwnScoreLine;
    ms_pScoreLine = m_pOwnScoreLine = nullptr;
    if (m_pPasswordChars != nullptr) m_pPasswordChars->DeleteList();
    delete m_pPasswordChars;
    m_pPasswordChars = nullptr;
    delete m_pWellPlayed;
    m_pWellPlayed = nullptr;
}

// ---------------------------------------------------- ChallengeHighScoreMenu

ChallengeHighScoreMenu::ChallengeHighScoreMenu(int, TextID title, MenuItemControl* control,
                                               Availability isAvailable, const char* layout)
    : Menu(title, control, isAvailable, layout) {
    SetInfo(&m_Info);
}

// Covers a screen destroyed without Exit; after Exit the pointer is null and nothing is deleted.
ChallengeHighScoreMenu::~ChallengeHighScoreMenu() { delete m_pTable; }

void ChallengeHighScoreMenu::ReadDefaultValues(const XmlNode* node) {
    Menu::ReadDefaultValues(node);
    if (node == nullptr) return;
    m_TablePos.Read(node, "HIGHSCORETABLEPOS");
    static const char* const kKeys[4] = {"RANK", "NAME", "MATCH", "EVALUATION"};
    for (int i = 0; i < 4; ++i) ReadChallengeText(node, kKeys[i], &m_Headings[i]);
}

void ChallengeHighScoreMenu::Setup() {
    Menu::Setup();
    // FillTable appends to whatever rows are there, so each Setup starts with a new table instead
    // of listing the scores twice.
    delete m_pTable;
    m_pTable = new TablePopupMenu(kTableTitleText, m_pControl, m_IsAvailable, false, 4);
    m_pTable->SetControllerID(m_ControllerId);
    m_pTable->m_pXmlName = m_pXmlName;
    m_pTable->SetWindowXY(m_TablePos.x, m_TablePos.y);
    // Room for the ten rows and the score column.
    m_pTable->SetWindow(m_TablePos.x, m_TablePos.y, kTableWidth, kTableHeight);
    m_pTable->SetNumDisplayRows(UserProfile::kHighScores);
    m_pTable->SetParent(this);
    FillTable();
    m_pTable->SetAlwaysDisplay(true);
}

void ChallengeHighScoreMenu::DisplayMenu() {
    Menu::DisplayMenu();
    for (MenuString& heading : m_Headings) m_Graphics.Add(&heading);
}

void ChallengeHighScoreMenu::FillTable() {
    // The order here must match the layout keys in ReadDefaultValues and the column numbers used
    // below: rank, name, match, evaluation.
    static const TextID kHeadingTexts[4] = {kRankText, kNameText, kMatchText, kEvaluationText};
    for (int i = 0; i < 4; ++i) {
        m_Headings[i].SetText(kHeadingTexts[i]);
        m_Headings[i].Setup();
    }
    if (m_pTable == nullptr) return;
    const UserProfile& profile = X5GameSettings::m_UserProfile;
    for (int i = 0; i < profile.GetNumHighScores(); ++i) {
        const HighScoreEntry& entry = profile.GetHighScore(i);
        char rank[8], goals[16], name[sizeof entry.m_Name + 1];
        // The rank is simply the position in the profile's table; nothing is sorted here, so the
        // order is the one the profile returns.
        std::snprintf(rank, sizeof rank, "%d", i + 1);
        std::snprintf(goals, sizeof goals, "%d - %d", int(entry.m_ScoreByte0), int(entry.m_ScoreByte1));
        std::memcpy(name, entry.m_Name, sizeof entry.m_Name);
        // The extra byte ends the text even when a stored name fills its whole field.
        name[sizeof entry.m_Name] = 0;
        // Taken before AddRow, the count is the index of the row about to be added: with rows 0 to
        // 2 present it is 3.
        const auto row = static_cast<unsigned short>(m_pTable->GetNumRows());
        m_pTable->AddRow();
        m_pTable->AddString(row, 0, rank);
        m_pTable->AddString(row, 1, name);
        m_pTable->AddString(row, 2, goals);
        m_pTable->AddString(row, 3, Utils::itoa(entry.m_Score));
        kvoPrintf("challenge: high score %d %s %s %d\n", i + 1, name, goals, int(entry.m_Score));
    }
}

void ChallengeHighScoreMenu::ProcessMenu(ControllerTable& pads) {
    (void)GetKeys(pads);
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State == kClosing) return;
    Menu::ProcessMenu(pads);
}

void ChallengeHighScoreMenu::TriggerCloseTransition(bool forward) {
    Menu::TriggerCloseTransition(forward);
    if (m_pTable == nullptr) return;
    // The table is a separate menu that Setup set to stay on display, so it has to be closed along
    // with this one. It is passed false whatever the direction, and the frame count of this
    // screen's transition.
    m_pTable->TriggerCloseTransition(false);
    m_pTable->SetAlwaysDisplayOff(m_TransitionFrames);
}

void ChallengeHighScoreMenu::Exit() {
    // The headings are members of this screen and were added by address in DisplayMenu, so they
    // are taken out of the graphics rather than deleted.
    for (MenuString& heading : m_Headings) m_Graphics.Remove(&heading);
    Menu::DeleteAllItems();
    // The display hold is released with a count of 0 before the table is deleted, unlike the
    // closing transition, which passes its frame count.
    if (m_pTable != nullptr) m_pTable->SetAlwaysDisplayOff(0);
    delete m_pTable;
    m_pTable = nullptr;
    Menu::Exit();
}
