// The thumb of a scrolling list: a filled rectangle whose length shows the
// share of the list in view and which moves in fixed steps, one per row
// scrolled, from the origin its SetXY records. FeetAndInches splits a
// player's height for the player lists.
#pragma once

#include "menuframework/graphics/MenuShapes.h"

class Menu;

class ScrollBar : public MenuRect {
public:
    // The spacing is the menu's line spacing.
    ScrollBar(Menu* menu, int itemCount, int visibleCount);
    ScrollBar(float spacing, int itemCount, int visibleCount);

    // Sizes the thumb from the counts and the track, and the step.
    void Setup() override;
    void SetXY(float x, float y) override;
    void MoveUp(int rows);
    void MoveDown(int rows);
    void MoveLeft(int rows) { MoveUp(rows); }
    void MoveRight(int rows) { MoveDown(rows); }

    // The thickness of a vertical bar and of a horizontal one.
    static float m_defaultVerticalWidth;
    static float m_defaultHorizontalHeight;
    static constexpr float kMinimumLength = 0.01f;
    static constexpr float kTrackInset = 0.014f;

    Menu* menu = nullptr;
    int itemCount = 0;
    int visibleCount = 0;
    float step = 0.0f;
    float trackLength = 0.0f;
    float originX = 0.0f, originY = 0.0f;
    float spacing = 0.0f;
    int horizontal = 0;

private:
    void Construct(float rowSpacing, int items, int visible);
};

void FeetAndInches(unsigned char inches, unsigned char* feet, unsigned char* restInches);
