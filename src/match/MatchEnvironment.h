// What the match engine's services read of the running match and of the
// program around it: the current game state of the match world, the match
// settings, the match administration's period, the frame duration, and the
// events they raise. The match engine installs one implementation when it
// builds the match and removes it when the match is torn down; unit tests
// install their own.
#pragma once

class AiCharacter;
class AiTimer;

class MatchEnvironment {
public:
    virtual ~MatchEnvironment() = default;

    // ---- match settings and administration
    // Minutes per half chosen in the front end.
    virtual int GetMatchLengthSetting() const = 0;
    // Start minute of the current period (0, 45, 90, 105 ...).
    virtual int GetPeriodStartMinute() const = 0;
    // Minute at which the current period's regular time ends (45, 90, 105, 120).
    virtual int GetPeriodEndMinute() const = 0;
    virtual int GetPeriodCode() const = 0;
    // The administration's two extra-minutes bytes (index 0 or 1).
    virtual int GetExtraMinutes(int index) const = 0;
    // The program's seconds per logic frame (0.02 at 50 frames a second).
    virtual float GetFrameDuration() const = 0;
    // The difficulty setting of the match (0-4).
    virtual int GetDifficulty() const = 0;
    // Whether this console runs the match logic (false on a network client).
    virtual bool RunsMatchLogic() const = 0;

    // ---- the current game state
    // Exact class id of the current game state, 0 when there is none.
    virtual int GetGameStateId() const = 0;
    // Whether the current game state's class or an ancestor has the id.
    virtual bool GameStateIsA(int classId) const = 0;
    // Seconds the current game state has been active.
    virtual float GetGameStateTimeActive() const = 0;
    // The game state's clock-stop flag.
    virtual bool GetGameStateClockStop() const = 0;
    // Whether play is in a phase in which the referee may end the period.
    virtual bool MayEndPeriod() const = 0;

    // ---- what the services raise
    // The period's regular time has run out (event code 12).
    virtual void SendPeriodTimeUpEvent() = 0;
    // Files the time-up incident that ends the period.
    virtual void RaiseTimeUpIncident() = 0;
    // A hold timer of kind 0 (shots, A) or 1 (air passes, B) sends code 2
    // when it starts and 3 when it stops, for the subject's team side.
    virtual void SendHoldTimerEvent(int timerKind, int code, const AiCharacter* subject) = 0;
    // On a network client: the held time the server's match-state record
    // carries for the timer; false when there is no such record.
    virtual bool GetNetworkHeldTime(const AiTimer* timer, float* seconds) const = 0;

    static MatchEnvironment* Instance() { return ms_pInstance; }
    // Installs env (null removes it); returns the previous one.
    static MatchEnvironment* Install(MatchEnvironment* env);

private:
    static MatchEnvironment* ms_pInstance;
};
