#include "menuframework/special/MenuPitch.h"

MenuPitch::MenuPitch() {
    m_Info = MenuGraphicIds::Record(19);
    RemoveFlag(kOwnsChildren);
}

void MenuPitch::Setup() {
    m_Pitch.SetLabel("pitch_h");
    m_Pitch.Setup();
    // Set up once; a second set-up does not show the pitch twice.
    Remove(&m_Pitch);
    Add(&m_Pitch);
}
