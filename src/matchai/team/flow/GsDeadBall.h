// The pause before a restart: the players walk calmly to sensible places
// for the coming set piece, the referee finishes his signal, the set piece
// loads its routine, a screen wipe covers the cut, and an automatic replay
// or a substitution may go in before the restart is made current.
#pragma once

#include "match/AiBehaviourBases.h"

class AiPlayer;

class GsDeadBall : public AiGameState {
public:
    static constexpr int kClassId = AiClassId::GSDEADBALL;
    // A dead ball lasts at least this long.
    static constexpr float kMinSeconds = 2.0f;
    // The referee's signal is waited for at most this long.
    static constexpr float kSignalCap = 8.0f;
    // The wipes started before a replay and before any other restart.
    static constexpr int kReplayWipe = 2;
    static constexpr int kRestartWipe = 1;

    explicit GsDeadBall(AiGame* owner);

    // The replay decision; a match-start dead ball resets the ball (or,
    // before a shoot-out, raises the shoot-out's match phase).
    void Enter() override;
    void Exit() override;
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    // Who the presentation looks at during the dead ball; null for nobody.
    AiCharacter* GetFocusCharacter() override;

    // 1 when an automatic replay is shown before a corner or goal kick that
    // follows a shot near the goal or a keeper's save.
    int DecideReplay();
    // The wipe the pending state calls for: -1 none (a substitution).
    int WipeFor() const;
    // The set piece the dead ball leads to, null when it is no set piece.
    class GsSetPiece* PendingSetPiece() const;

    // The current game state when it is a dead ball, else null.
    static GsDeadBall* Current();

    int replayFollows = 0;
    int matchStart = 0;
    int wipeStarted = 0;
    int swapMode = 0;
    int timeoutNotified = 0;
    AiPlayer* newTaker = nullptr;
    AiPlayer* oldTaker = nullptr;

private:
    AiCharacter* CornerFocus(int restartId);
    AiCharacter* FreeKickFocus();
    AiCharacter* ThrowInFocus();
};
