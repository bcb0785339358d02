// Cursors, symbols and legends. Symbols are named graphics read from the
// menu resources' Flash movies (each with a tail, the part a cursor shows);
// a menu's cursor is an instance of its cursor symbol's tail that sits on
// the selected item; a legend is a row of button icons with their texts
// along the bottom of a screen.
#pragma once

#include "foundation/TextSystem.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuString.h"

#include <cstdint>

class Menu;
class MenuAnimManager;
class MenuItem;

class MenuSymbolTail : public MenuGraphicList {
public:
    MenuSymbolTail();
    void AddToFirst(MenuGraphic* graphic) { m_First.Add(graphic); }
    void AddToSecond(MenuGraphic* graphic) { m_Second.Add(graphic); }
    MenuGraphicList m_First;
    MenuGraphicList m_Second;
};

class MenuSymbol : public MenuGraphicList {
public:
    MenuSymbol();
    ~MenuSymbol() override;
    // POSITION and COLOUR, then TAIL into the tail, the symbol's only child.
    int Read(const XmlNode* node) override;
    void Reset() override;
    // Reads a movie into the tail and makes it the only child.
    bool ReadMovie(const void* image, std::size_t size, const char* prefix);
    MenuSymbolTail& Tail() { return m_Tail; }

private:
    MenuSymbolTail m_Tail;
};

class MenuCursorInstance : public MenuGraphicList {
public:
    MenuCursorInstance();
    // Shows the tail of the registered symbol of that name (nothing for an
    // unknown name).
    void Set(const char* symbolName);
    NDCPoint GetItemPosition() const;
    // On the item, identity colours, its symbol played once.
    void Show();
    // On the item, colours kept.
    void MoveToItem();
    void FadeOut(unsigned delay, unsigned length);
    void FadeIn(unsigned delay, unsigned length);
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;

    Menu* m_pMenu = nullptr;
    MenuItem* m_pItem = nullptr;
    MenuGraphicInstance m_Instance;
};

class MenuCursorControl : public MenuGraphicList {
public:
    MenuCursorControl();
    void SetMenu(Menu* menu);
    void Set(const char* symbolName);
    // From the previous item to the new one: shown on the first, faded out
    // without a new one, moved otherwise.
    using MenuGraphicList::Update;
    void Update(MenuItem* previous, MenuItem* item);
    void FadeInAt(MenuItem* previous, MenuItem* item);
    using MenuGraphicList::MoveTo;
    void MoveTo(MenuItem* previous, MenuItem* item, int mode);
    void AlphaDown(MenuAnimManager& manager, unsigned delay, unsigned length, std::uint8_t alpha);
    virtual void Setup() override {}
    MenuCursorInstance& Instance() { return m_Instance; }
    MenuItem* Item() const { return m_Instance.m_pItem; }

    Menu* m_pMenu = nullptr;

private:
    MenuCursorInstance m_Instance;
};

class MenuGraphicLegendItem : public MenuGraphicList {
public:
    enum DrawType : std::int32_t { kNormal = 0, kDimmed = 1, kHidden = 2 };
    MenuGraphicLegendItem();
    void Set(TextID text, std::uint32_t mask, const MenuString& format, Menu* menu);
    void SetDrawType(DrawType type) { m_DrawType = type; }
    void Setup() override;
    float Width() const override;
    void SetPosition(float x, float y) override;
    using MenuGraphicList::SetPosition;
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;

    MenuMultiLineString m_Text;
    TextID m_TextId = 0;
    MenuGraphicInstance m_Icon;
    std::uint32_t m_Mask = 0;
    float m_Gap = 0.0f;
    DrawType m_DrawType = kNormal;
};

class MenuGraphicLegend : public MenuGraphicList {
public:
    MenuGraphicLegend();
    // An entry of the text for the buttons.
    void Add(TextID text, std::uint32_t mask);
    using MenuGraphicList::Add;
    MenuGraphicLegendItem* FindItem(TextID text) const;
    // Lays the entries out from the start position.
    void Setup() override { Layout(); }
    void Layout();
    // Deletes the entries.
    void Clear();
    void Process(unsigned long keys) { (void)keys; }
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    void SetMenu(Menu* menu) { m_pMenu = menu; }

    Menu* m_pMenu = nullptr;
    NDCPoint m_Start;

    // The format every legend text takes, and where legends start.
    static MenuString m_LegendFormat;
    // The legend symbols (button icons) by name.
    static MenuGraphicList mLegendSymbolLibrary;
};

// The icon symbol of a button mask; null for a mask without one.
const char* ButtonIconName(std::uint32_t mask);
