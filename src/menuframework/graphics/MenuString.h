// The menus' text graphics: a text with a font, a justification, a case
// rule, a text scale and an optional maximum width, drawn through the
// fonts; a text on a coloured box; a text split at its line breaks. Texts
// in fonts other than the main one wait for the end of the frame's text
// drawing (FlushTextQueue).
#pragma once

#include "foundation/UnicodeString.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuShapes.h"

#include <vector>

class MenuString : public MenuGraphic {
public:
    enum Justification : int { kLeft = 0, kCentre = 1, kRight = 2 };
    MenuString();
    explicit MenuString(const UnicodeString& text);
    explicit MenuString(int capacity);

    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    void Reset() override;
    void Setup() override;
    // A text keeps the size its set-up measured.
    void CalcWH() override {}
    int Read(const XmlNode* node) override;
    int Read(const XmlNode* node, const char* name);

    void SetText(int id);
    void Append(const char* ascii) { m_Text.BuildFromAsciiString(ascii); }
    void SetString(const UnicodeString& text) { m_Text = text; }
    void ResetString() {
        m_Text.Erase(false);
        m_TextId = 0;
    }
    void Format(const MenuString& other);
    // Shortens the text with a "." until it fits the maximum width.
    void FitToWidth();
    // Sets the text up at its layout's scale, or smaller where that would
    // run past the screen's edge on the side its justification runs to (a
    // margin kept).
    void FitOnScreen(float margin);
    std::uint32_t TransformedTextColour() const;
    // The draw position moved by the justification.
    void Justify(float& x, float& y) const;

    // Draws the deferred texts, then the fonts' queued glyphs.
    static void FlushTextQueue(ViewPort* viewport, DrawList& list, TextureList* textures);
    static int DeferredCount() { return static_cast<int>(ms_Deferred.size()); }

    UnicodeString m_Text;
    int m_TextId = 0;
    int m_Justification = kLeft;
    unsigned int m_Font = 2;
    float m_MaxWidth = 0.0f;
    float m_TextScale = 1.0f;
    // The scale the layout gave (FitOnScreen starts from it).
    float m_LayoutScale = 1.0f;

protected:
    void Measure(float* width, float* height) const;
    void DrawText(ViewPort* viewport, DrawList& list, TextureList* textures, float x, float y);

private:
    static std::vector<MenuString*> ms_Deferred;
    static int ms_Flushing;
};

class BoxedMenuString : public MenuGraphicList {
public:
    BoxedMenuString();
    ~BoxedMenuString() override;
    int Read(const XmlNode* node) override;
    void Setup() override;
    void SizeBox();
    void SetBackgroundColour(std::uint32_t rgba) { m_Box.m_Colour = rgba; }
    void SetBackgroundWH(float width, float height) {
        m_BoxWidth = width;
        m_BoxHeight = height;
        m_AutoSize = 0;
    }
    MenuString& GetString() { return m_String; }

    int m_AutoSize = 1;
    float m_BoxWidth = 0.0f, m_BoxHeight = 0.0f;
    MenuRect m_Box;
    MenuString m_String;
};

class MenuMultiLineString : public MenuString {
public:
    MenuMultiLineString() = default;
    ~MenuMultiLineString() override;
    void Setup() override;
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    void SetColourCXF(const CXFORM* cxf) override;
    int LineCount() const { return static_cast<int>(m_Lines.size()); }

    std::vector<MenuString*> m_Lines;
    float m_LineSpacing = 1.5f;

private:
    void DeleteLines();
};
