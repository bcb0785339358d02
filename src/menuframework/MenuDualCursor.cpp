/*
 * Runs two cursor controls over one list, one following the selected row and one marking a row,
 * and keeps their symbol names so that a change of menu can look both symbols up again.
 */
#include "menuframework/MenuDualCursor.h"

#include "menuframework/MenuItem.h"

MenuDualCursorControl::MenuDualCursorControl() {
    // The cursors are members: the list draws them, it does not own them.
    RemoveFlag(kOwnsChildren);
    Add(&m_List);
    Add(&m_Marker);
    m_Marker.SetFlag(kHidden);
}

void MenuDualCursorControl::Set(const char* listCursor, const char* marker) {
    // Only the pointers are kept, so both strings must outlive this object.
    m_pListName = listCursor;
    m_pMarkerName = marker;
    m_List.Set(listCursor);
    m_Marker.Set(marker);
}

void MenuDualCursorControl::SetMenu(Menu* menu) {
    m_List.SetMenu(menu);
    m_Marker.SetMenu(menu);
    m_List.Set(m_pListName);
    m_Marker.Set(m_pMarkerName);
}

void MenuDualCursorControl::Update(MenuItem* item) { m_List.Update(m_List.Item(), item); }

void MenuDualCursorControl::ShowMarker(MenuItem* item) {
    m_Marker.RemoveFlag(kHidden);
    // A null previous item makes the marker appear on the row through Show.
    m_Marker.Update(nullptr, item);
    m_MarkerShown = true;
}

void MenuDualCursorControl::HideMarker() {
    m_Marker.SetFlag(kHidden);
    m_MarkerShown = false;
}

void MenuDualCursorControl::ResetCursors() {
    HideMarker();
    m_Marker.Instance().m_pItem = nullptr;
    m_List.Instance().m_pItem = nullptr;
}
