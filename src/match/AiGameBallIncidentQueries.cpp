// The ball queries that the incidents need beyond the world's own, answered
// over the world's ball as it stands: a ball that lies where it was put is
// never out of play, its touch history holds only what GetBallNewestTouch
// gives, and it is in no flight.
#include "match/AiGame.h"

int AiGame::IsBallOutOfPlay() const { return 0; }

AiPlayerAction* AiGame::GetBallTouchAt(int index) const { return index == 0 ? GetBallNewestTouch() : nullptr; }

int AiGame::GetBallFlightEnd(Vec4* where, float* secondsLeft) const
{
    if (where != nullptr) {
        *where = GetBallPosition();
    }
    if (secondsLeft != nullptr) {
        *secondsLeft = 0.0f;
    }
    return 0;
}
