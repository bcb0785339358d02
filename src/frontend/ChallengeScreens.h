// The challenge match's screens: the result at full time (the score, a
// congratulation, where to enter the score, and the twelve-character score
// password once the sound driver hands over its tally), and the high-score
// table of the user profile, opened from the result and from the front
// end's challenge screen.
#pragma once

#include "menuframework/Menu.h"

#include <cstdint>

class TablePopupMenu;
class TextBox;

class X5ChallengeResultMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr int kNameUnits = 11;  // ten characters and the terminator
    X5ChallengeResultMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    ~X5ChallengeResultMenu() override;

    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void ShowPassword();

    // The score of the challenge match just played, set before the screen
    // is built.
    static void SetScore(int score) { ms_Score = score; }
    static int GetScore() { return ms_Score; }
    unsigned short* Name() { return m_Name; }
    const char* Password() const { return m_Password; }
    bool IsShown() const { return m_Shown; }
    MenuGraphicList* PasswordCharacters() const { return m_pPasswordChars; }
    MenuString* WellPlayed() const { return m_pWellPlayed; }
    TextBox* Box() const { return m_pBox; }

private:
    MenuString* m_pPasswordLabel = nullptr;
    MenuString* m_pTemplate = nullptr;
    MenuString* m_pWellPlayed = nullptr;
    MenuGraphicList* m_pPasswordChars = nullptr;
    NDCPoint m_Spacing{0.0f, 0.0f};
    MenuString m_TextPos;
    TextBox* m_pBox = nullptr;
    bool m_Requested = false;
    bool m_Shown = false;
    bool m_Stored = false;  // the result entered the table (once a screen)
    int m_WaitedFrames = 0;
    MenuItem* m_pContinue = nullptr;
    MenuItem* m_pQuit = nullptr;
    unsigned short m_Name[kNameUnits] = {};
    bool m_Hidden = true;
    char m_Password[13] = {};
    // The box's two texts, kept while it shows them.
    UnicodeString m_BoxText;
    UnicodeString m_AddressText;

    static MenuString* ms_pScoreLine;
    MenuString* m_pOwnScoreLine = nullptr;  // the score line this screen made
    static int ms_Score;
};

class ChallengeHighScoreMenu : public Menu {
public:
    static const MenuInfo m_Info;
    ChallengeHighScoreMenu(int unused, TextID title, MenuItemControl* control, Availability isAvailable,
                           const char* layout);
    ~ChallengeHighScoreMenu() override;

    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void TriggerCloseTransition(bool forward) override;
    // The headings join the graphics the base draws each frame.
    void DisplayMenu() override;
    void FillTable();
    TablePopupMenu* Table() const { return m_pTable; }

private:
    NDCPoint m_TablePos{0.0f, 0.0f};
    MenuString m_Headings[4];
    TablePopupMenu* m_pTable = nullptr;
};

namespace ChallengePassword {
// The password of the tally the sound driver holds: taken from the driver
// and reset there, so a second password would carry 0.
void Make(char out[13]);
}  // namespace ChallengePassword
