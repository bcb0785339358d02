// What the on-screen display draws over the players each frame: a marker
// under every human-controlled player in his pad's colour, the ball's
// cursor (which changes team only after a fade), grey cursors over the
// controlled team's other players and a cursor over every human player, an
// offside one blinking.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class AiPlayer;

class PlayerMarkers {
public:
    static constexpr float kFadeLength = 20.0f;
    static constexpr int kBlinkCalls = 8;
    static constexpr int kPads = 8;

    struct BallCursor {
        int team = -1;
        float fade = 0.0f;
        std::int16_t playerId = -1;
        float fadeLength = kFadeLength;
        Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    };
    struct Blink {
        int visible = 1;
        int countdown = kBlinkCalls;
        const AiPlayer* player = nullptr;
    };

    // Clears the ball cursor and the blink records.
    PlayerMarkers();

    // The pad markers and the cursors; nothing during an instant replay
    // (inReplay) or outside normal play and set pieces.
    void DrawMarkers(bool inReplay);
    // The ball's cursor (normal play only); false when it could not be
    // drawn, and then no other cursor is.
    bool DrawBallCursor();
    void DrawTeamMateCursors();
    void DrawHumanCursors();

    BallCursor ballCursor;
    static Blink ms_Blinks[kPads];
};
