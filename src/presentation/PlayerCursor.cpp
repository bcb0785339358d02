/*
 * Collects what the match asks to have marked on the pitch in one frame, for a drawer to read
 * back. BeginFrame empties the lists, the Draw functions then add to them, and the getters hand
 * the entries out by index. The mode and the flight marker permission are settings and outlast the
 * frame.
 */
#include "presentation/PlayerCursor.h"

namespace {

int s_Mode = 8;
PlayerMarkerRequest s_Markers[PlayerCursor::kMaxRequests];
PlayerCursorRequest s_Cursors[PlayerCursor::kMaxRequests];
int s_MarkerCount = 0;
int s_CursorCount = 0;
SetPieceIconRequest s_Icons[PlayerCursor::kMaxRequests];
int s_IconCount = 0;
AimArrowRequest s_AimArrow{};
bool s_HasAimArrow = false;
Vec4 s_FlightMarker{};
bool s_HasFlightMarker = false;
bool s_FlightMarkerAllowed = true;

}  // namespace

void PlayerCursor::SetMode2() { s_Mode = 2; }
void PlayerCursor::SetMode8() { s_Mode = 8; }
int PlayerCursor::GetMode() { return s_Mode; }

void PlayerCursor::BeginFrame()
{
    s_MarkerCount = 0;
    s_CursorCount = 0;
    s_IconCount = 0;
    s_HasAimArrow = false;
    s_HasFlightMarker = false;
}

int PlayerCursor::GetMarkerCount() { return s_MarkerCount; }
int PlayerCursor::GetCursorCount() { return s_CursorCount; }
// The index is not checked: i must be from 0 to the count less one, as later slots hold old
// frames' requests.
const PlayerMarkerRequest& PlayerCursor::GetMarker(int i) { return s_Markers[i]; }
const PlayerCursorRequest& PlayerCursor::GetCursor(int i) { return s_Cursors[i]; }
int PlayerCursor::GetIconCount() { return s_IconCount; }
const SetPieceIconRequest& PlayerCursor::GetIcon(int i) { return s_Icons[i]; }
const AimArrowRequest* PlayerCursor::GetAimArrow() { return s_HasAimArrow ? &s_AimArrow : nullptr; }
const Vec4* PlayerCursor::GetFlightMarker() { return s_HasFlightMarker ? &s_FlightMarker : nullptr; }
// Only stores the choice; DrawFlightMarker does not look at it, so the asker has to.
void PlayerCursor::AllowFlightMarker(bool allowed) { s_FlightMarkerAllowed = allowed; }
bool PlayerCursor::IsFlightMarkerAllowed() { return s_FlightMarkerAllowed; }

void DrawPlayerMarker(const PlayerMarkerRequest& request)
{
    if (s_MarkerCount < PlayerCursor::kMaxRequests) {
        s_Markers[s_MarkerCount++] = request;
    }
}

bool DrawPlayerCursor(const Vec4& position, int r, int g, int b)
{
    if (s_CursorCount < PlayerCursor::kMaxRequests) {
        // The mode is copied into the request, so a later mode change leaves cursors already asked
        // for as they were.
        s_Cursors[s_CursorCount++] = PlayerCursorRequest{position, r, g, b, s_Mode};
    }
    // True even when the list was full and the request was dropped.
    return true;
}

void DrawSetPieceIcon(const SetPieceIconRequest& request)
{
    if (s_IconCount < PlayerCursor::kMaxRequests) {
        s_Icons[s_IconCount++] = request;
    }
}

void DrawAimArrow(const AimArrowRequest& request)
{
    // There is one slot, so the last request of a frame wins.
    s_AimArrow = request;
    s_HasAimArrow = true;
}

void DrawFlightMarker(const Vec4& position)
{
    s_FlightMarker = position;
    s_HasFlightMarker = true;
}
