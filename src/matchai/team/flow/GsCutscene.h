// The base of every game state that shows a presentation (the start of the
// match, the breaks between periods, the end of the match, a goal, a
// booking): it asks the cut-scene manager for its cut-scene, starts it when
// it is loaded, lets a human skip it, names the players who act in it, and
// once the cut-scene is over, every player has his role and the following
// set piece has its routine, makes its pending next state current.
#pragma once

#include "match/AiBehaviourBases.h"

class GsEndOfMatch;

// A new game state of the class for the game (by class id), null when it
// cannot be made or the class is no game state.
AiGameState* MakeGameState(AiGame* game, int classId);
// A new team role of the class for the team, null when it cannot be made.
AiTeamRole* MakeTeamRole(AiTeam* team, int classId);

// The match's phase code on the period list.
void RaiseMatchPhase(int phase);
// A match-state record on the match-state list.
void RaiseMatchState(int kind, int team, int player);
// A cutscene moment for the crowd on the cutscene list (its codes in
// match/MatchFlowEvents.h).
void RaiseCutsceneEvent(int code, int side);
// 1 in a network match.
int IsNetworkMatch();
// True on the serving console of a network match.
bool NetworkServer();
// The team id of the match's side (0 home, 1 away).
int TeamIdOfSide(int side);

// Both teams' current actions end.
void AbortTeamActions(AiGame* game);
// 1 when each team's newest team role holds all its players and each of
// them has a role.
int EveryPlayerHasRole(const AiGame* game);
// The captains the team managers name wear the armband.
void RefreshCaptains(AiGame* game);
// Queued substitutions go in after the state (after its pending replay when
// one follows); a pending team change refreshes both line-ups.
void InsertQueuedSubstitutionAfter(AiGameState* state);

// Where the players and officials leave the pitch: from the picked
// stadium's tunnel value (0 beyond the -x end line, 2 beside the -z
// touchline, anything else beside the +z touchline).
Vec4 GetTunnelPosition();

class GsCutscene : public AiGameState {
public:
    static constexpr int kTeams = 2;
    static constexpr int kPlayers = 11;
    static constexpr float kNoCutsceneWait = 1.5f;

    explicit GsCutscene(AiGame* owner);

    // Captains brought up to date, the cut-scene requested, the instant
    // replay blocked, the chase cleared.
    void Enter() override;
    void Exit() override;
    // The pending set piece loads its routine; the cut-scene is started
    // and followed by the manager's state.
    void Update() override;
    // Ignored while the cut-scene plays and always in a substitution.
    void OnCharacterCollision(const CharacterContactReport& contact) override;
    AiTeamRole* CreateTeamRole(AiTeam* team) override;
    AiCharacter* GetFocusCharacter() override { return nullptr; }

    // A human asks to skip: outside network matches the cut-scene is asked
    // to end and both teams' actions end. Answers whether it was taken.
    virtual int Skip();
    virtual int CanSkip(int teamIndex)
    {
        (void)teamIndex;
        return 1;
    }
    // The loaded cut-scene may start: after 1.5 s.
    virtual int IsReadyToStart();
    // The index of the team in the game's slot GetSubjectTeam names.
    virtual int GetStateTeamIndex();
    // The player who plays the actor of the kind; null when none.
    virtual AiPlayer* ChooseActor(int kind);
    virtual int GetSubjectTeam() { return 0; }
    virtual int GetCutsceneId() = 0;
    virtual void OnCutsceneLoading() {}
    virtual void OnCutsceneWaiting() {}
    virtual void OnCutsceneFinished() {}
    // Run just before the pending next state is made current.
    virtual void PrepareNextState() = 0;

    // Finishes the state when every condition holds; otherwise nothing, to
    // be tried again next frame.
    void TryFinish();
    // Substitutions the teams queued are put in front of the restart.
    void InsertQueuedSubstitution();
    // A random unused player of the team other than the keeper's slot, the
    // captain and the excluded index; marked used. Null when none passes.
    AiPlayer* PickRandomActor(AiTeam* team, int excludedIndex);
    // The team a celebration features (0 home, 1 away).
    int GetFeaturedTeamIndex();
    void MarkActorUsed(const AiPlayer* player);
    int IsActorUsed(const AiPlayer* player) const;
    // The first pending state that is neither a replay nor a substitution.
    AiGameState* FindPendingRestart() const;

    int cutsceneId = -1;
    int actorUsed[kTeams][kPlayers] = {};
    int endRequest = 0;
    int timeoutNotified = 0;
    int waitForPeopleAssets = 0;
    int mayFinish = 1;
    // The pads the presentation listens to during the cut-scene when no
    // team holds one; no cut-scene gives itself a pad yet.
    AiVector<PadInputState*> pads;

protected:
    // The id after the network and short-team rules.
    int FilterCutsceneId(int id) const;
    AiTeam* TeamInSlot(int slot) const;
    AiPlayer* CaptainOf(AiTeam* team) const;
    // The scan of kinds 91 and 92: the team's last player not yet used.
    AiPlayer* LastUnusedPlayer(AiTeam* team, int excludedIndex, bool needModel);
    AiPlayer* Take(AiPlayer* player);
};

// The cut-scene id rule of a network match: ids 19-28, 31, 32, 36 and from
// 39 are dropped (-1).
int NetworkCutsceneId(int id);
