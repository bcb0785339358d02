/*
 * Setup lays the entries' strings out below one another and adds them as children, so the entries,
 * m_Position and m_Format must be in place first. Draw runs Update itself, which moves the strings
 * by m_ScrollStep on each draw.
 */
#include "menuframework/special/MenuScrollColumn.h"

MenuScrollColumn::MenuScrollColumn() {
    m_Info = MenuGraphicIds::Record(15);
    // The children are MenuString members inside the Entry objects, so they must not be deleted on
    // their own.
    RemoveFlag(kOwnsChildren);
    SetFlag(kClip);
}

void MenuScrollColumn::Setup() {
    Reset();
    // With the format's y at 0.25 and the column's at 0.20, rows stand 0.05 apart.
    m_Spacing = m_Format.m_Position.y - m_Position.y;
    if (m_Format.m_Justification == MenuString::kCentre) m_Base.x += m_Width * 0.5f;
    else if (m_Format.m_Justification == MenuString::kRight) m_Base.x += m_Width;
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
        MenuString& s = m_Entries[i]->m_String;
        s.SetString(m_Entries[i]->m_Source);
        s.Format(m_Format);
        s.m_Justification = m_Format.m_Justification;
        s.SetPosition(m_Base.x, m_Base.y + m_Spacing * float(i + 1));
        s.Setup();
        Add(&s);
        if (s.m_Position.y - m_Base.y > m_Height) m_Scrolling = 1;
    }
}

void MenuScrollColumn::Update() {
    if (!m_Scrolling) return;
    const float bottom = m_Base.y + m_Spacing * float(m_Entries.size());
    for (Entry* e : m_Entries) {
        MenuString& s = e->m_String;
        float y = s.m_Position.y - m_ScrollStep;
        if (y < 0.0f) y = bottom;
        s.SetPosition(s.m_Position.x, y);
        if (s.m_Position.x >= 0.0f && s.m_Position.x <= m_Width && y >= 0.0f && y < m_Height)
            s.RemoveFlag(kHidden);
        else
            s.SetFlag(kHidden);
    }
}

void MenuScrollColumn::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    Update();
    MenuGraphicList::Draw(viewport, list, textures);
}
