// A rating between 0 and 1 shown as a row of five stars, each full, half
// or empty, made and set by the menus module.
#pragma once

#include "menuframework/graphics/MenuGraphic.h"

class LevelMeter : public MenuGraphic {
public:
    LevelMeter();
    void Update() override {}
    float m_Level = 0.0f;
};

class StarsLevelMeter : public LevelMeter {
public:
    static constexpr int kStars = 5;
    explicit StarsLevelMeter(int flag);
    ~StarsLevelMeter() override;

    void SetLevel(float level);
    void Setup() override;
    void SetXY(float x, float y) override { MenuGraphic::SetXY(x, y); }
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;

    // The symbol star i (0 the left) shows at a level.
    static const char* StarSymbol(int star, float level);

    MenuGraphicInstance m_Stars[kStars];
    MenuGraphicList m_Row;
};
