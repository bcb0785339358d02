// Entries that change a value in place with left and right: a selection
// entry shows its title and the value of a MenuVariable between two arrows
// (a number, a text from a table of text ids or a literal string); a slider
// shows the value as a bar whose frame follows it, with the number beside
// it. A stat slider also keeps a player's skill points within their budget.
#pragma once

#include "menuframework/MenuItem.h"
#include "menuframework/MenuVariable.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/graphics/MenuString.h"

#include <memory>
#include <vector>

class SelectionBase : public MenuItem {
public:
    static const MenuInfo m_Info;
    SelectionBase(TextID title, MenuItemControl* control, Availability isAvailable);
    SelectionBase(const UnicodeString& title, MenuItemControl* control, Availability isAvailable);
    ~SelectionBase() override;

    void LowLight(bool lowlight) override;
    void Execute(ControllerTable& pads) override;
    void Display(MenuGraphicList& list) override;
    void Update() override;
    void SetAvailableColour(bool available) override;

    virtual void DisplayCurrentItem(MenuGraphicList& list) { (void)list; }
    virtual bool Previous() { return false; }
    virtual bool Next() { return false; }
    virtual void SelectPressed() {}

    void SetArrowsFirst(bool on);
    // Skip mode: stepping skips the values the variable's filter rejects.
    bool SkipMode() const;
    // The keys the entry read in its last Execute.
    std::uint16_t LastKeys() const { return m_LastKeys; }

    std::int32_t noGap = 0;
    std::int32_t skipOverride = 0;
    std::int32_t skipUnavailable = 0;
    std::int32_t refresh = 1;
    std::int32_t arrowsFirst = 0;
    MenuGraphicList arrows;
    MenuGraphicInstance leftArrow;
    MenuGraphicInstance rightArrow;
    MenuRect valueRect;
    NDCPoint valuePosition{0.0f, 0.0f, 0.5f, 1.0f};

protected:
    std::uint16_t m_LastKeys = 0;

private:
    void Construct();
};

class SelectionItem : public SelectionBase {
public:
    using ChangeCallback = void (*)(SelectionItem*);
    static const MenuInfo m_Info;
    SelectionItem(TextID title, MenuItemControl* control, Availability isAvailable, MenuVariable* variable,
                  const TextID* valueTexts, ChangeCallback changeCallback = nullptr, bool callOnChange = false);
    SelectionItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                  MenuVariable* variable, const TextID* valueTexts, ChangeCallback changeCallback = nullptr,
                  bool callOnChange = false);
    SelectionItem(TextID title, MenuItemControl* control, Availability isAvailable, MenuVariable* variable,
                  const UnicodeString* valueStrings, ChangeCallback changeCallback = nullptr, bool callOnChange = false);
    SelectionItem(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
                  MenuVariable* variable, const UnicodeString* valueStrings, ChangeCallback changeCallback = nullptr,
                  bool callOnChange = false);
    ~SelectionItem() override;

    void Select() override { m_Flags |= kSelected; }
    void DeSelect() override { m_Flags &= ~kSelected; }
    void Execute(ControllerTable& pads) override;
    float RightWidth() override;
    float FullWidth() override;
    void Update() override { UpdateValueString(); }
    bool HasValueString() const override { return true; }
    void DisplayCurrentItem(MenuGraphicList& list) override;
    bool Previous() override { return StepValue(false); }
    bool Next() override { return StepValue(true); }
    virtual void UpdateValueString();
    virtual void AdjustArrows();

    void UpdateValue();
    // The text of a value (from the tables or printed), without suffix.
    UnicodeString ValueText(long value, bool decorated) const;

    MenuVariable* variable = nullptr;
    const TextID* valueTexts = nullptr;
    const UnicodeString* valueStrings = nullptr;
    UnicodeString numberText;
    UnicodeString suffix;
    ChangeCallback changeCallback = nullptr;
    bool callOnChange = false;
    std::int32_t zeroText = 0;

protected:
    // The debug line of a value shown after a step.
    void LogValue() const;

private:
    bool StepValue(bool forward);
};

class TextBoxSelectionItem : public SelectionItem {
public:
    static const MenuInfo m_Info;
    TextBoxSelectionItem(TextID title, MenuItemControl* control, Availability isAvailable, MenuVariable* variable,
                         const TextID* valueTexts, ChangeCallback changeCallback = nullptr, bool callOnChange = false);
    void Display(MenuGraphicList& list) override;
    void UpdateValueString() override;
    // The title's text block, placed at the entry.
    void SetText();

    std::int32_t useTextBox = 0;
    // The text block's layout name (the popup's own when it asks).
    const char* textBoxLayout = "TextBoxCP";
    std::int32_t showArrows = 1;

    // The text block: the title's words in lines that fit the width left
    // of the parent's window (a word wider than that stands alone on its
    // line); empty while the title fits on one line.
    std::vector<std::unique_ptr<MenuString>> textLines;

private:
    void WrapText(float width);
};

class Slider : public MenuItem {
public:
    enum eSize : int { kDiddy = 0, kNormal = 1, kDaddy = 2 };
    static const MenuInfo m_Info;
    Slider(TextID title, MenuItemControl* control, Availability isAvailable, MenuVariable* variable,
           unsigned long step);
    Slider(const UnicodeString& title, MenuItemControl* control, Availability isAvailable, MenuVariable* variable,
           unsigned long step);
    ~Slider() override;

    void LowLight(bool lowlight) override;
    void Execute(ControllerTable& pads) override;
    void Display(MenuGraphicList& list) override;
    float FullWidth() override;
    unsigned NumLines() const override { return singleLine ? 1 : 2; }
    bool HasValueString() const override { return true; }
    void SetAvailableColour(bool available) override;
    virtual void DefaultDisplay(MenuString* string, long value, long minimum, long maximum);
    virtual void DefaultDisplay(MenuString* string, float value, float minimum, float maximum);

    void SetSize(eSize size);
    // A float variable's step is a float's bits in `step`.
    static unsigned long FloatStep(float step);

    MenuVariable* variable = nullptr;
    char textBuffer[32] = {};
    bool showSlider = true, showValue = true, showArrows = true;
    bool singleLine = false;
    MenuGraphicInstance slider;
    MenuGraphicInstance leftArrow;
    MenuGraphicInstance rightArrow;
    unsigned long step = 1;

protected:
    // Steps 1, 2 and 4 of a slider's frame: true when a key stepped the
    // variable (the last step's answer is `accepted`).
    bool StepKeys(ControllerTable& pads, std::uint16_t& keys, bool& accepted);
    void LogValue() const;

private:
    void Construct();
};

// A slider over one of a player's skills: a step that takes the remaining
// skill points below 0 is undone. The budget is the player-statistics
// screen's, reached through the menus module when it defines it; until
// then it steps as a slider.
class StatSlider : public Slider {
public:
    static const MenuInfo m_Info;
    StatSlider(TextID title, MenuItemControl* control, Availability isAvailable, MenuVariable* variable,
               unsigned long step);
    StatSlider(const UnicodeString& title, MenuItemControl* control, Availability isAvailable,
               MenuVariable* variable, unsigned long step);
    void Execute(ControllerTable& pads) override;

    // The budget's two imports; null while nothing defines them.
    static void (*ms_CalcSkillRemaining)();
    static int* ms_pRemainingSkill;
};
