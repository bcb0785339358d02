// The small in-game menus that show one message or ask one question: text
// boxes with an optional seconds countdown, questions that open at once
// (some answering themselves when their time runs out), the restart
// notice, the offer of a network time-out, and the notices and questions
// with which the consoles of a network match agree to go on or to end.
//
// Messages may hold "%time" (seconds left: the first only), "%teamname",
// "%username" and "%line" (a line break).
#pragma once

#include "frontend/InGameMenu.h"
#include "menuframework/PopupMenu.h"

class TextBox;

// The "%time" of a message replaced (the first only) by the seconds.
UnicodeString InGameMessageWithTime(const UnicodeString& message, int seconds);
// The side's team name, the display name of its slot and the line breaks
// put into a message.
UnicodeString InGameMessageForSide(TextID text, int side, int userSide);

class InGameTextBoxMenu : public InGameMenu {
public:
    InGameTextBoxMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    ~InGameTextBoxMenu() override;
    void DisplayMenu() override;
    void Setup() override;
    void CreateLegend() override;
    // The message shown (the title's text).
    void SetMessage(const UnicodeString& message);
    const UnicodeString& Message() { return GetTitleText(); }
    TextBox* Box() const { return m_pTextBox; }

protected:
    TextBox* m_pTextBox = nullptr;
};

class CountdownTextBoxMenu : public InGameTextBoxMenu {
public:
    CountdownTextBoxMenu(TextID title, MenuItemControl* control, Availability isAvailable, int seconds = 10);
    void Setup() override;
    void ProcessMenu(ControllerTable& pads) override;
    void UpdateRemaining();
    void UpdateText();
    int SecondsLeft() const { return m_SecondsLeft; }
    void SetLength(int seconds) { m_Length = seconds; }

protected:
    // The countdown ran out with no menu stacked above: true once.
    bool TimeUp();

    std::int32_t m_Length = 10;
    std::int32_t m_SecondsLeft = 0;
    std::int32_t m_SecondsShown = 0;
    std::int32_t m_StartFrame = 0;
};

class MatchAbandonCountdownMenu : public CountdownTextBoxMenu {
public:
    MatchAbandonCountdownMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    void ProcessMenu(ControllerTable& pads) override;
};

class OnlineMatchEndNoticeMenu : public CountdownTextBoxMenu {
public:
    OnlineMatchEndNoticeMenu(TextID title, MenuItemControl* control, Availability isAvailable, int side);
    void Setup() override;
    void ProcessMenu(ControllerTable& pads) override;

private:
    std::int32_t m_Side;
};

class OnlineRequestAcceptedMenu : public CountdownTextBoxMenu {
public:
    OnlineRequestAcceptedMenu(TextID title, MenuItemControl* control, Availability isAvailable, int side);
    void Setup() override;
    void ProcessMenu(ControllerTable& pads) override;

private:
    std::int32_t m_Side;
};

class OnlineWaitForAnswerMenu : public InGameTextBoxMenu {
public:
    OnlineWaitForAnswerMenu(TextID title, MenuItemControl* control, Availability isAvailable, int side);
    void Setup() override;
    void ProcessMenu(ControllerTable&) override {}

private:
    std::int32_t m_Side;
};

class RestartNoticeMenu : public InGameTextBoxMenu {
public:
    RestartNoticeMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    void Setup() override;
    void ProcessMenu(ControllerTable& pads) override;
};

// A yes/no box with a countdown in its message that answers by itself (the
// answer so far, No unless Yes was chosen) when the time runs out.
class CountdownConfirmPopup : public ConfirmPopup {
public:
    static const MenuInfo m_Info;
    CountdownConfirmPopup(TextID title, MenuItemControl* control, int seconds);
    void InitDefaults() override;
    void Setup() override;
    void ProcessMenu(ControllerTable& pads) override;
    void UpdateRemaining();
    void UpdateText();
    int SecondsLeft() const { return m_SecondsLeft; }

private:
    std::uint32_t m_Changed = 0;
    std::int32_t m_SecondsLeft = 0;
    std::int32_t m_SecondsShown = 0;
    std::int32_t m_StartFrame = 0;
    std::int32_t m_Length;
};

class InGameQuestionMenu : public InGameMenu {
public:
    InGameQuestionMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    ~InGameQuestionMenu() override;
    void DisplayMenu() override {}
    void Setup() override;
    ConfirmPopup* Question() const { return m_pQuestion; }

protected:
    // The question's popup: made once, opened at once.
    virtual ConfirmPopup* MakeQuestion();
    void OpenQuestion();
    // The answer taken (cleared): 1 Yes, 0 No, -1 none yet.
    int TakeAnswer();

    ConfirmPopup* m_pQuestion = nullptr;
};

class EndOfMatchQuestionMenu : public InGameQuestionMenu {
public:
    EndOfMatchQuestionMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
};

class CountdownQuestionMenu : public InGameQuestionMenu {
public:
    CountdownQuestionMenu(TextID title, MenuItemControl* control, Availability isAvailable, int seconds = 15);

protected:
    ConfirmPopup* MakeQuestion() override;
    // The question's message (set before the popup's set-up).
    virtual UnicodeString QuestionText() { return GetText(m_TitleId); }
    std::int32_t m_Length;
};

class TimeoutOfferMenu : public CountdownQuestionMenu {
public:
    TimeoutOfferMenu(TextID title, MenuItemControl* control, Availability isAvailable);
    void ProcessMenu(ControllerTable& pads) override;

protected:
    UnicodeString QuestionText() override;
};

class OnlineRequestQuestionMenu : public CountdownQuestionMenu {
public:
    // The text of the question and the actions of Yes for side 0 and 1.
    OnlineRequestQuestionMenu(TextID title, MenuItemControl* control, Availability isAvailable, int side,
                              TextID question = 1951, int yesHome = 3, int yesAway = 7);
    void Setup() override;
    void ProcessMenu(ControllerTable& pads) override;

protected:
    UnicodeString QuestionText() override;

private:
    std::int16_t m_Side;
    TextID m_QuestionText;
    int m_YesActions[2];
};

class OnlineEndRequestQuestionMenu : public OnlineRequestQuestionMenu {
public:
    OnlineEndRequestQuestionMenu(TextID title, MenuItemControl* control, Availability isAvailable, int side)
        : OnlineRequestQuestionMenu(title, control, isAvailable, side, 1949, 5, 9) {}
};
