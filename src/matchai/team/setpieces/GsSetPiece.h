// The game state of every restart of play (kick-off, free kick, corner,
// throw-in, goal kick, penalty, shoot-out kick): it places the ball, loads
// the restart's routine file in the background while the state before it is
// on screen, re-creates itself when a substitution is queued or a better
// taker turns up while the taker waits, and hands over to open play the
// moment the ball is played.
#pragma once

#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"

#include <cstdint>
#include <string>

class AiPlayer;
class BackgroundFileLoad;
class TrSetPiece;
class XmlDocument;

class GsSetPiece : public AiGameState {
public:
    // The routine load's states.
    enum LoadState { LOAD_NOT_STARTED = 0, LOAD_RUNNING = 1, LOAD_FINISHED = 2 };
    // A restart whose team role takes no kick (the first versions of some
    // restarts) is handed on after this long.
    static constexpr float kWaitSeconds = 1.0f;

    explicit GsSetPiece(AiGame* owner);
    // Waits for a running routine load, then frees the load, the document
    // and the image.
    ~GsSetPiece() override;

    // The team that takes the restart.
    void SetTeam(AiTeam* restartTeam) { team = restartTeam; }
    // The restart team's taker, null when the team has no restart role.
    AiCharacter* GetFocusCharacter() override;
    // Records the restart in the world, sets the possession modes, puts the
    // ball dead on the spot, announces the restart and resets the nets.
    void Enter() override;
    // Drops the routine document.
    void Exit() override;
    // Re-creates the restart when the waiting taker's side changes (except
    // in the shoot-out); a restart without a restart role (one that takes
    // no kick) is handed on after kWaitSeconds.
    void Update() override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    // The ball was played: open play takes over (see HandOverToOpenPlay).
    void UpdateWorld(void* word) override;

    // One step of loading the routine file; the state before the restart
    // calls it once a frame until IsRoutineLoaded.
    virtual void UpdateRoutineLoad();
    virtual int IsRoutineLoaded() { return loadState == LOAD_FINISHED ? 1 : 0; }
    // The zone-set file of this kind of restart; none in the base.
    virtual const char* GetZoneFileName() { return nullptr; }
    // Moves position before the ball is placed; the base keeps it.
    virtual void AdjustPosition() { position = AdjustSpot(position); }

    // Where the restart is taken: the spot once entered, else the spot it
    // will take (the incident's or the ball's position, adjusted).
    virtual Vec4 GetRestartSpot() const;

    // 1 when a substitution or a better taker re-created the restart (this
    // state has then been replaced and deleted), else 0.
    int CheckRestartChanges();

    // The routine file's compiled twin: the last "x" or "X" becomes "c"; a
    // name without either is used as it is.
    static std::string CompiledRoutineName(const std::string& name);
    // The stadium's goal nets go back to rest; set by the match process
    // (nothing without it).
    static void (*resetGoalNets)();

    AiTeam* team = nullptr;
    // The ball spot.
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    // The taker's current aim, which he publishes each frame for the
    // presentation; (0, 0, 0, 1) until he aims.
    Vec4 aim{0.0f, 0.0f, 0.0f, 1.0f};
    // The routine's index in its section; -1 until chosen. A re-created
    // restart keeps it, so it plays the same routine.
    std::int16_t routineIndex = -1;
    // The compiled routine file (64-byte aligned, its size rounded up to
    // 64) and the document bound to it; no document without a routine.
    void* routineImage = nullptr;
    std::uint32_t routineSize = 0;
    XmlDocument* routine = nullptr;
    // The compiled routine file asked for (empty before the index named one).
    std::string routineFile;
    BackgroundFileLoad* routineLoad = nullptr;
    int loadState = LOAD_NOT_STARTED;
    int ballPlayed = 0;
    // Set while a human taker has an icon selected and the kick is pending.
    int aiming = 0;
    // Set by a creator that restarts play where the ball lies.
    int useBallPosition = 0;

protected:
    // What AdjustPosition makes of a spot (the concrete restarts move it
    // onto their line or mark).
    virtual Vec4 AdjustSpot(const Vec4& spot) const { return spot; }
    // The spot before adjustment: the position of the incident that stopped
    // play (the newest decided one), else (with useBallPosition, or without
    // an incident) the ball's, on the ground.
    Vec4 UnadjustedSpot() const;
    // +1 when the restart team attacks the +x end, -1 for -x (+1 without a
    // team).
    float AttackSign() const;
    // The world's record of the last restart: this team and now.
    void MarkRestart();
    // The pending next state becomes current, else normal play. This state
    // is deleted inside the call.
    void HandOn();
    // The hand-over of a played ball without open play: both restart roles
    // to phase 2, the auxiliary play record (the chase starts, except at a
    // penalty).
    void MarkBallPlayed(void* word);
    // The restart team's newest team role when it is a restart role.
    TrSetPiece* RestartRole() const;
    // Without a restart role nobody takes the kick: after kWaitSeconds the
    // restart hands over to open play as if the ball had been played.
    // Answers 1 when it did (this state is gone).
    int HandOnWithoutTaker();

private:
    // A fresh restart of this class for the same team and routine.
    GsSetPiece* Recreate() const;
    // Ends the load with or without a document.
    void FinishLoad(bool withDocument);
    int entered = 0;
};
