// The ball left the pitch other than into a goal: a throw-in, corner or
// goal kick for the opponents of the player who touched it last.
#pragma once

#include "match/AiIncident.h"

class AiBallOutIncident : public AiIncident {
public:
    static constexpr float kDelay = 0.5f;

    // `toucher`: the player the ball's touches name; null takes the ball's
    // last toucher.
    explicit AiBallOutIncident(AiPlayer* toucher);

    // Only in normal play and the shoot-out, and only after a touch: decides
    // the restart and reports it at once.
    int CheckAdmissible() override;
    float GetDelay() const override { return kDelay; }
    // The signals, then the restart behind a dead ball.
    void Execute() override;
    AiPlayer* GetFirstPlayer() const override { return lastToucher; }
    // Slot 7: the report of the restart.
    void ReportRestart();

    // The restart over a touch line, or over a goal line at the position
    // for a restart team of the end.
    static int RestartFor(int overTouchLine, float x, int restartTeamEnd);

    int overTouchLine = 0;
    float ballSpeed = 0.0f;
    Vec4 ballPosition{0.0f, 0.0f, 0.0f, 1.0f};
    AiPlayer* lastToucher;
    int restartId = 0;
    AiTeam* restartTeam = nullptr;
};
