// What the incidents read of the ball: where it is, how fast it goes, who
// touched and holds it, its touch history and its flight. The default reads
// the match world's ball (AiGame's ball queries); unit tests install their
// own to put the ball in the situation they judge.
#pragma once

#include "foundation/MathUtil.h"

class AiPlayer;
class AiPlayerAction;

class IncidentBall {
public:
    virtual ~IncidentBall() = default;

    virtual Vec4 GetPosition() const;
    virtual Vec4 GetVelocity() const;
    virtual AiPlayer* GetLastToucher() const;
    virtual AiPlayer* GetPossessor() const;
    // Match time of the latest touch, launch or change of possessor.
    virtual float GetTouchTime() const;
    // 1 loose, 2 held, 3 parked.
    virtual int GetState() const;
    virtual int IsOutOfPlay() const;
    // The touch history's entry (0 the newest), null past its end.
    virtual AiPlayerAction* GetTouchAt(int index) const;
    // Where the current flight ends and the seconds left; 0 without one.
    virtual int GetFlightEnd(Vec4* where, float* secondsLeft) const;

    // The length of the ball's velocity.
    float GetSpeed() const;

    // The installed reader, else the world's.
    static const IncidentBall& Get();
    // Installs a reader (null goes back to the world's); returns the previous.
    static IncidentBall* Install(IncidentBall* reader);

private:
    static IncidentBall* ms_pInstalled;
};
