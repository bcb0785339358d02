// A popup of free text: a block of text word-wrapped into lines inside the
// popup's box, scrolled line by line, with a blinking cursor that moves
// through the text; while the popup is editable it also inserts and
// deletes characters. The menus module builds it for messages and sets its
// text and cursor through the setters.
#pragma once

#include "menuframework/PopupMenu.h"

#include <cstdint>
#include <vector>

class MultiLineEditableTextPopupMenuWithCursor : public PopupMenu {
public:
    static const MenuInfo m_Info;
    // The word scan stops here: longer texts are refused.
    static constexpr int kMaxTextUnits = 10000;
    static constexpr int kMaxLines = 1000;

    MultiLineEditableTextPopupMenuWithCursor(TextID title, MenuItemControl* control, Availability isAvailable,
                                             const char* layoutName, const char* defaultsName);
    ~MultiLineEditableTextPopupMenuWithCursor() override;

    void DisplayMenu() override;
    void ProcessMenu(ControllerTable& pads) override;
    void Setup() override;
    void Exit() override;
    void ReadXml(const char* name) override;
    void ReadDefaultValues(const XmlNode* node) override;
    void TriggerOpenTransition(bool forward) override;
    void CursorUp() override;
    void CursorDown() override;
    bool CanScrollUp() override { return firstShownLine > 0; }
    bool CanScrollDown() override;
    virtual void ResetEditor();
    virtual void OnExit() {}

    // A text longer than the word scan's limit is cut there, with a line.
    void SetString(UnicodeString text);
    void SetStringLength(int n);
    void SetLinearCursorPos(int pos);
    void SetDrawSymbols(bool on) { drawSymbols = on ? 1 : 0; }
    void FormatString();
    int GetMaxNumDisplayLines() const;

    // ---- what the layout and the cursor came to (for the tool and tests)
    int LineCount() const { return static_cast<int>(lines.size()); }
    UnicodeString LineText(int line) const;
    int LineStart(int line) const { return lineStarts.at(static_cast<std::size_t>(line)); }
    const UnicodeString& Text() const { return text; }
    // Places the cursor: cursorLine, cursorColumn and its x inside the line.
    float PlaceCursor();

    UnicodeString text;
    UnicodeString formattedText;
    std::vector<MenuString*> lines;
    std::vector<std::int32_t> lineStarts;
    MenuString textFormat;
    float verticalTextSpacing = 0.048f;
    std::int32_t needsFormat = 1;
    NDCPoint popupWidthHeight{0.0f, 0.0f, 0.5f, 1.0f};
    std::int32_t compareText = 0;
    UnicodeString defaultsName;
    std::int32_t firstShownLine = 0;
    std::int32_t showCursor = 1;
    std::int32_t cursorPos = 0;
    std::int32_t cursorColumn = 0, cursorLine = 0;
    MenuString textCursor;
    char cursorChar[2] = {0x7C, 0};
    NDCPoint textCursorOffset{0.0f, 0.0f, 0.0f, 1.0f};
    float textCursorScale = 1.1f;
    float cursorX = 0.0f;
    std::int32_t followCursor = 1;
    std::int32_t drawSymbols = 0;

private:
    void DeleteLines();
    // Lays out the line from start: the start of the next line, and whether
    // the text ended in this line.
    int LayoutLine(int start, bool& ended);
    float MeasureRange(int from, int to);
    int LineOfCursor() const;
    int ColumnNear(int from, int to);
    void MoveCursorTo(int pos);
    void Insert(unsigned short unit);
    void Delete();
    MenuString m_Measure;
    int m_LoggedLines = -1, m_LoggedCursor = -1;
};
