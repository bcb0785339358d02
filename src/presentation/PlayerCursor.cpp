#include "presentation/PlayerCursor.h"

namespace {

int s_Mode = 8;
PlayerMarkerRequest s_Markers[PlayerCursor::kMaxRequests];
PlayerCursorRequest s_Cursors[PlayerCursor::kMaxRequests];
int s_MarkerCount = 0;
int s_CursorCount = 0;

}  // namespace

void PlayerCursor::SetMode2() { s_Mode = 2; }
void PlayerCursor::SetMode8() { s_Mode = 8; }
int PlayerCursor::GetMode() { return s_Mode; }

void PlayerCursor::BeginFrame()
{
    s_MarkerCount = 0;
    s_CursorCount = 0;
}

int PlayerCursor::GetMarkerCount() { return s_MarkerCount; }
int PlayerCursor::GetCursorCount() { return s_CursorCount; }
const PlayerMarkerRequest& PlayerCursor::GetMarker(int i) { return s_Markers[i]; }
const PlayerCursorRequest& PlayerCursor::GetCursor(int i) { return s_Cursors[i]; }

void DrawPlayerMarker(const PlayerMarkerRequest& request)
{
    if (s_MarkerCount < PlayerCursor::kMaxRequests) {
        s_Markers[s_MarkerCount++] = request;
    }
}

bool DrawPlayerCursor(const Vec4& position, int r, int g, int b)
{
    if (s_CursorCount < PlayerCursor::kMaxRequests) {
        s_Cursors[s_CursorCount++] = PlayerCursorRequest{position, r, g, b, s_Mode};
    }
    return true;
}
