// The drawing of the markers under and the cursors over human-controlled
// players, as the match asks for them each frame.
//
// This first version keeps the requests of the current frame (position,
// colour, flags) for the on-screen display to draw once it exists; the
// shared cursor's mode word is kept as the cursor drawing will read it.
#pragma once

#include "foundation/MathUtil.h"

struct PlayerMarkerRequest {
    Vec4 position;  // the player's model position
    int pad;
    int r, g, b;
    int onBall;    // he holds or possesses the ball
    int zoneFlag;  // he was last found in his team's attacking zone
};

struct PlayerCursorRequest {
    Vec4 position;
    int r, g, b;
    int mode;  // the shared cursor's mode word when it was asked for
};

class PlayerCursor {
public:
    static constexpr int kMaxRequests = 32;

    // The shared cursor's mode: 2 for the ball's cursor, 8 for the players'.
    static void SetMode2();
    static void SetMode8();
    static int GetMode();

    // A new frame's requests replace the last frame's.
    static void BeginFrame();
    static int GetMarkerCount();
    static int GetCursorCount();
    static const PlayerMarkerRequest& GetMarker(int i);
    static const PlayerCursorRequest& GetCursor(int i);
};

void DrawPlayerMarker(const PlayerMarkerRequest& request);
// False when no cursor can be drawn this frame.
bool DrawPlayerCursor(const Vec4& position, int r, int g, int b);
