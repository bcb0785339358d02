// Two cursors of one list: the list cursor that follows the selected row
// and a marker that stays on a marked row (the player lists mark a player
// with one button and compare or swap him with the one under the cursor).
#pragma once

#include "menuframework/MenuCursor.h"

class Menu;
class MenuItem;

class MenuDualCursorControl : public MenuGraphicList {
public:
    MenuDualCursorControl();
    // The cursor symbols of the list cursor and of the marker.
    void Set(const char* listCursor, const char* marker);
    void SetMenu(Menu* menu);
    // The list cursor on the row (from the row it stood on).
    using MenuGraphicList::Update;
    void Update(MenuItem* item);
    void ShowMarker(MenuItem* item);
    void HideMarker();
    bool IsMarkerShown() const { return m_MarkerShown; }
    // Both cursors leave their rows; the marker is hidden.
    void ResetCursors();
    MenuCursorControl& ListCursor() { return m_List; }
    MenuCursorControl& Marker() { return m_Marker; }
    const char* ListCursorName() const { return m_pListName; }

private:
    MenuCursorControl m_List;
    MenuCursorControl m_Marker;
    const char* m_pListName = "listcursor";
    const char* m_pMarkerName = "markercursor";
    bool m_MarkerShown = false;
};
