#include "menuframework/special/StarsLevelMeter.h"

LevelMeter::LevelMeter() {
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kRect);
    m_Width = m_Height = 20.0f / 512.0f;
    m_Colour = kDefaultColour;
}

StarsLevelMeter::StarsLevelMeter(int flag) {
    (void)flag;
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kRect);
    m_Row.RemoveFlag(kOwnsChildren);
}

StarsLevelMeter::~StarsLevelMeter() {
    // The row must not delete its members' stars.
    m_Row.RemoveFlag(kOwnsChildren);
    m_Row.Reset();
}

const char* StarsLevelMeter::StarSymbol(int star, float level) {
    // Thresholds for a full and a half star, star 1 to star 5.
    static const float kFull[kStars] = {0.1f, 0.3f, 0.5f, 0.7f, 0.9f};
    static const float kHalf[kStars] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f};
    if (star < 0 || star >= kStars) return "star_empty";
    if (level > kFull[star]) return "star";
    if (level > kHalf[star]) return "star_half";
    return "star_empty";
}

void StarsLevelMeter::SetLevel(float level) {
    m_Level = level;
    for (int i = kStars - 1; i >= 0; --i) m_Stars[i].SetLabel(StarSymbol(i, level));
}

void StarsLevelMeter::Setup() {
    m_Row.Reset();
    m_Row.MenuGraphic::SetXY(m_Position.x, m_Position.y);
    // Before any level the stars show the empty symbol (level 0).
    if (m_Stars[0].GetLabel() == nullptr) SetLevel(m_Level);
    const float w = m_Stars[0].GraphicWidth();
    for (int i = 0; i < kStars; ++i) {
        m_Stars[i].SetXY(float(i) * w, 0.0f);
        m_Row.Add(&m_Stars[i]);
    }
    m_Row.RemoveFlag(kOwnsChildren);
}

void StarsLevelMeter::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_Flags & kHidden) return;
    // Without a parent the meter stands at its own place.
    const float px = m_pParent != nullptr ? m_pParent->m_Position.x : 0.0f;
    const float py = m_pParent != nullptr ? m_pParent->m_Position.y : 0.0f;
    m_Row.MenuGraphic::SetXY(m_Position.x + px, m_Position.y + py);
    m_Row.SetAlpha(m_Cxf.aMul);
    m_Row.Draw(viewport, list, textures);
}
