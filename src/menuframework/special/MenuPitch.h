// The pitch picture of the in-match statistics panel: one instance of the
// shared symbol "pitch_h".
#pragma once

#include "menuframework/graphics/MenuGraphic.h"

class MenuPitch : public MenuGraphicList {
public:
    MenuPitch();
    void Setup() override;
    MenuGraphicInstance m_Pitch;
};
