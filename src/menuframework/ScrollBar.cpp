/*
 * Sizes and moves the thumb of a scrolling list, and splits a height in inches into feet and
 * inches. Construct fixes the track length from the visible rows, and Setup derives the thumb
 * length and the step from it. SetXY has to come before the moves, because they are clamped
 * against the origin it records.
 */
#include "menuframework/ScrollBar.h"

#include "menuframework/Menu.h"

#include <algorithm>

float ScrollBar::m_defaultVerticalWidth = 0.023f;
float ScrollBar::m_defaultHorizontalHeight = 0.023f;

ScrollBar::ScrollBar(Menu* owner, int items, int visible) : menu(owner) {
    Construct(owner != nullptr ? owner->LineSpacing() : 0.0f, items, visible);
}

ScrollBar::ScrollBar(float rowSpacing, int items, int visible) { Construct(rowSpacing, items, visible); }

void ScrollBar::Construct(float rowSpacing, int items, int visible) {
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kScrollBar);
    spacing = rowSpacing;
    itemCount = items;
    visibleCount = visible;
    trackLength = spacing * float(visibleCount) - kTrackInset;
    horizontal = 0;
    m_Colour = kDefaultColour;
    Setup();
}

// The track length stays as Construct made it, so a changed item count or direction needs only
// another Setup. With a track of 0.4, 20 items and 10 in view, the ratio is 2, the thumb 0.2 and
// the step 0.2 / 20 = 0.01.
void ScrollBar::Setup() {
    const float thickness = horizontal ? m_defaultHorizontalHeight : m_defaultVerticalWidth;
    float length = kMinimumLength;
    step = 0.0f;
    if (itemCount > 0) {
        // A window of no rows gives no thumb length (raised to the minimum).
        length = visibleCount > 0 ? trackLength / std::max(1.0f, float(itemCount) / float(visibleCount)) : 0.0f;
        step = (trackLength - length) / float(itemCount);
        length = std::max(length, kMinimumLength);
    }
    if (horizontal) SetWH(length, thickness);
    else SetWH(thickness, length);
}

void ScrollBar::SetXY(float x, float y) {
    MenuRect::SetXY(x, y);
    originX = x;
    originY = y;
}

void ScrollBar::MoveUp(int rows) {
    float& at = horizontal ? m_Position.x : m_Position.y;
    at = std::max(at - step * float(rows), horizontal ? originX : originY);
}

void ScrollBar::MoveDown(int rows) {
    float& at = horizontal ? m_Position.x : m_Position.y;
    const float origin = horizontal ? originX : originY;
    const float length = horizontal ? m_Width : m_Height;
    const float moved = at + step * float(rows);
    // The far stop lies itemCount steps from the origin; the length stands on both sides of the
    // test and cancels out.
    const float end = origin + float(itemCount) * step;
    at = moved + length > end + length ? end : moved;
}

void FeetAndInches(unsigned char inches, unsigned char* feet, unsigned char* restInches) {
    if (feet != nullptr) *feet = static_cast<unsigned char>(inches / 12);
    if (restInches != nullptr) *restInches = static_cast<unsigned char>(inches % 12);
}
