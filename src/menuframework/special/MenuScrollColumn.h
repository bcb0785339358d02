// A column of texts that scrolls up by itself when it holds more than its
// height shows, each text that leaves the top coming back at the bottom
// (the in-match statistics panel's lists).
#pragma once

#include "foundation/UnicodeString.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuString.h"

#include <cstdint>
#include <vector>

class MenuScrollColumn : public MenuGraphicList {
public:
    // One entry: the text shown and its source text.
    struct Entry {
        MenuString m_String;
        UnicodeString m_Source;
    };

    MenuScrollColumn();
    void AddEntry(Entry* entry) { m_Entries.push_back(entry); }
    void Setup() override;
    void Update() override;
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    virtual void Hook44() {}

    MenuString m_Format;
    std::vector<Entry*> m_Entries;
    NDCPoint m_Base;
    float m_Spacing = 0.0f;
    float m_ScrollStep = 0.0f;
    std::int32_t m_Scrolling = 0;
};
