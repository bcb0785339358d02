// A stopwatch on the match time for held buttons of human players; it
// notifies its owner when it starts and stops. Times are -9e20 when unset;
// a timer runs while its start is set and its end is not.
#pragma once

class AiCharacter;

class AiTimer {
public:
    static constexpr float kUnset = -9e20f;

    AiTimer() = default;
    virtual ~AiTimer() = default;

    virtual void OnStopped(const AiCharacter* subject);
    virtual void OnStarted(const AiCharacter* subject);
    // The hold time from which the owner treats a press as held.
    virtual float GetHoldThreshold() const;

    // False when the timer runs already.
    bool Start(const AiCharacter* subject);
    // False when the timer does not run.
    bool Stop();
    // Only when it runs for this very subject: back to unset.
    bool Cancel(const AiCharacter* subject);
    float GetElapsed() const;

    bool IsRunning() const { return startTime >= 0.0f && endTime < 0.0f; }

    float startTime = kUnset;
    float endTime = kUnset;
    const AiCharacter* subject = nullptr;
};

// The team's shot charge timer.
class AiHoldTimerA : public AiTimer {
public:
    void OnStopped(const AiCharacter* subject) override;
    void OnStarted(const AiCharacter* subject) override;
    float GetHoldThreshold() const override { return 0.25f; }
};

// The team's air-pass charge timer.
class AiHoldTimerB : public AiTimer {
public:
    void OnStopped(const AiCharacter* subject) override;
    void OnStarted(const AiCharacter* subject) override;
    float GetHoldThreshold() const override { return 0.25f; }
};
