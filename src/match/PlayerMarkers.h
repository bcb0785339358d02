// What the on-screen display draws over the players each frame: a marker
// under every human-controlled player in his pad's colour, the ball's
// cursor (which changes team only after a fade), grey cursors over the
// controlled team's other players and a cursor over every human player, an
// offside one blinking; a human taker's target icons and aim arrow at a
// restart, and where an air pass comes down.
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
    // A human taker's target icons while they show (state 1): kind 0 the
    // zone icons, kind 1 the team-mates on the icons.
    void DrawSetPieceIcons(int kind);
    // A human taker aiming (icon state 0): the arrow at the ball along his
    // aim, with its charge.
    void DrawAimArrow();
    // Where an air pass comes down while nobody has the ball and it has not
    // reached it (the serving console of a network match also tells the
    // clients the frames to go, at most 80); nothing during an instant
    // replay.
    void DrawFlightMarker(bool inReplay);

    BallCursor ballCursor;
    static Blink ms_Blinks[kPads];
};
