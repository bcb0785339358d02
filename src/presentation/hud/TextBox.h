// A panel of free text in a rectangle: its strings are wrapped word by word
// into lines that fit the rectangle's width, placed one under another and
// justified vertically. Its intro plays on its owning menu's animations and
// it has no end of its own.
#pragma once

#include "presentation/hud/InfoPanel.h"

#include <vector>

class TextBox : public InfoPanel {
public:
    static constexpr int kBufferUnits = 1024;
    enum VerticalJust : int { kTop = 0, kCentre = 1, kBottom = 2 };

    explicit TextBox(int unused = 0);
    ~TextBox() override;

    void Reset() override;
    void Setup() override;
    void ReadDefaultValues(const XmlNode* node) override;
    void Exit() override { Reset(); }
    void TriggerStart() override;
    virtual void PlaceLines();

    // The caller keeps the string alive while the box shows it.
    void AddString(const UnicodeString& text);
    void AddTextID(int id);
    void SetString(const UnicodeString& text);

    int LineCount() const { return int(m_Lines.size()); }
    MenuString& Line(int n) { return *m_Lines[std::size_t(n)]; }

    int m_FirstLine = 0;
    int m_LineLimit = -1;
    std::vector<const UnicodeString*> m_Strings;
    std::vector<MenuString*> m_Lines;
    Menu* m_pOwner = nullptr;
    MenuString m_Template;
    NDCPoint m_End;
    float m_LineHeight = 0.0f;
    unsigned short* m_pBuffer = nullptr;
    int m_WritePosition = 0;
    int m_VerticalJust = kCentre;

protected:
    // The width of a candidate line in the template's style.
    virtual float MeasureLine(const unsigned short* text);
    void BuildLines();
    // The lines of the text starting at the buffer index.
    void WrapText(int start);
    void ClearLines();

private:
    MenuString m_Scratch;
};
