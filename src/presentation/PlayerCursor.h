// The drawing of the markers under and the cursors over human-controlled
// players, as the match asks for them each frame.
//
// This first version keeps the requests of the current frame (position,
// colour, flags; a restart's target icons and aim arrow; the landing
// marker of an air pass) for the on-screen display to draw once it exists;
// the shared cursor's mode word is kept as the cursor drawing will read it.
// The match's requests (PlayerMarkerRequest, SetPieceIconRequest,
// AimArrowRequest) come through the match engine's presentation link.
#pragma once

#include "foundation/MathUtil.h"
#include "match/MatchPresentationLink.h"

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
    static int GetIconCount();
    static const SetPieceIconRequest& GetIcon(int i);
    // The aim arrow and the landing marker of this frame, null when none.
    static const AimArrowRequest* GetAimArrow();
    static const Vec4* GetFlightMarker();

    // Whether the landing marker of an air pass may be shown (the display
    // options); on unless turned off.
    static void AllowFlightMarker(bool allowed);
    static bool IsFlightMarkerAllowed();
};

void DrawPlayerMarker(const PlayerMarkerRequest& request);
// False when no cursor can be drawn this frame.
bool DrawPlayerCursor(const Vec4& position, int r, int g, int b);
void DrawSetPieceIcon(const SetPieceIconRequest& request);
void DrawAimArrow(const AimArrowRequest& request);
// Where an air pass comes down, on the ground in centimetres.
void DrawFlightMarker(const Vec4& position);
