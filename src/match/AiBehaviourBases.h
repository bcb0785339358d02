// The bases of every behaviour of the match engine: the game states, the
// team roles, the player roles and actions, and the officials' roles and
// actions. The player AI on the ball and the team AI derive their concrete
// classes from these.
//
// The virtual operations are declared in slot order. Other parts of the
// design know several of them by other names; each declaration carries
// those names in a comment, "also:", so that a reader coming from there
// finds the operation:
//   - the team AI's names ("also (team AI):"), and
//   - the player AI's names ("also (ball AI):").
// Operations that only a particular family adds (the kick hooks of the
// one-touch actions: PreviewKick, Kick, KickWithoutContact, ExpectsContact,
// OnBallKicked, OnBallTouchedByOther) belong to that family's class, not to
// these bases.
//
// Where the three descriptions differ in meaning, the bases follow the
// description of the function itself:
//   - AiPlayerAction::Enter clears flag bit 0 (stick movement). The ball AI
//     speaks of clearing bit 1 ("committed"); bit 1 is the lock that makes
//     IsInterruptible answer 0, which Enter leaves alone.
//   - Flag bit 2 is "exited": set at construction, cleared by the action's
//     constructor, set again by the action's Exit.
//   - AiTeamRole::Enter resets the team's player selector and binds the
//     role's input; the team shape is not touched there.
//   - The hold-off that the cut-scene, dead-ball, kick-off and set-piece
//     team roles apply on entry is a release: AiTeam::ReleasePlayersHoldOff
//     ends every running hold-off (AiCharacter::RetimeHoldOff with -1). The
//     team AI's "LockPlayersHoldOff", which would make them indefinite, is
//     this same call.
//   - AiPlayer::AttachPadController tells a running tackle of the new pad
//     (it does not abort it).
//   - Whether a player passes to a newer team role (slot 17) is asked of
//     his active behaviour, so a player in an action stays until it ends;
//     a human outfield player outside an action and outside the penalty
//     taker's role moves whatever it answers.
//   - At a contact between two players in open play the behaviours' kind
//     codes are their collision priorities: the lower one yields.
//   - Flag bit 2 is set in every role from construction, so a pad held by a
//     player in a role is a preferred candidate in AiTeam::SelectPadForPlayer.
#pragma once

#include "foundation/MathUtil.h"
#include "match/AiObject.h"
#include "match/AiVector.h"
#include "match/InputEventHandler.h"

#include <cstdint>

class AiCharacter;
class AiExtra;
class AiGame;
class AiPlayer;
class AiTeam;
class PadInputState;
struct CharacterContactReport;

namespace MotionUnit {
class CServerSidePlan;
}

// ---------------------------------------------------------------------------
// Game states (GAMESTATE, id 11): one is current per match.
// ---------------------------------------------------------------------------
class AiGameState : public AiBehaviour {
public:
    // stateFlags bits.
    static constexpr std::uint32_t kNoPause = 1u << 0;        // pausing is not allowed
    static constexpr std::uint32_t kFlagBit1 = 1u << 1;       // the concrete states' own
    static constexpr std::uint32_t kNormalPlayOption = 1u << 2;  // from the match-start settings

    explicit AiGameState(AiGame* owner);
    // Slot 0: deletes the pending next state.
    ~AiGameState() override;

    // Slot 1: empties the tackle system's pending list.
    void Enter() override;
    // Slot 2: nothing.
    void Exit() override {}
    // Slot 3: once per frame, after the incident list's update.
    virtual void Update() {}
    // Slot 4: a new contact between two characters (from the animation
    // engine): chooses the yielder and starts its collision response.
    virtual void OnCharacterCollision(const CharacterContactReport& contact);
    // Slot 5: the new team role the state gives a team.
    virtual class AiTeamRole* CreateTeamRole(AiTeam* team) = 0;
    // Slot 6: called by the ball after every launch, deflection and touch:
    // the trajectory cache's upkeep, then both teams' world update. (also
    // (team AI): "the ball-event hook")
    virtual void UpdateWorld(void* word);
    // Slot 7: the character the state is about (presentation queries).
    virtual AiCharacter* GetFocusCharacter() = 0;

    // Makes this state the game's current state (AiGame::SetGameState). The
    // old state is deleted inside that call: a state must not touch its own
    // fields after making another current.
    void MakeCurrent();
    // Class id of the pending next state, 0 when there is none.
    int GetNextStateId() const { return GetClassIdOf(nextState); }

    // The yielder of a contact under the engine's rules (the character that
    // is to get a collision response), or null when nobody yields; writes
    // the other character. Asks the behaviours for their preferences where
    // the rules leave it open. Draws from MathUtil's generator for random
    // choices.
    static AiCharacter* ChooseCollisionYielder(const CharacterContactReport& contact, AiCharacter** other);
    // Starts (or renews) the yielder's collision response against the other
    // character. For an official yielder, and for a player yielder unless
    // its motion already targets the other character.
    static void StartCollisionResponse(AiCharacter* yielder, AiCharacter* other, int kind);

    AiGame* game;
    std::uint32_t stateFlags = 0;
    AiGameState* nextState = nullptr;  // owned
};

// ---------------------------------------------------------------------------
// Team roles (TEAMROLE, id 32): a team's chain holds one or more; a newer role
// takes the players over from an older one as each is ready.
// ---------------------------------------------------------------------------
class AiTeamRole : public AiBehaviour {
public:
    // The role's own input listener: it registers "CHANGESTRATEGY".
    class Listener : public InputEventHandler {
    public:
        explicit Listener(AiTeamRole* role) : InputEventHandler(role) {}
        void RegisterInputEvents(InputBinding* binding) override;
        // The second registration step.
        void UnregisterInputEvents(InputBinding* binding) override;
    };

    explicit AiTeamRole(AiTeam* owner);
    // Slot 0: frees the player vector.
    ~AiTeamRole() override;

    // Slot 1: resets the scores and per-pad switch times of the team's
    // player selector, then binds the input listener.
    void Enter() override;
    // Slot 2: removes the input listener's bindings.
    void Exit() override;
    // Slot 3: nothing.
    virtual void Update() {}
    // Slot 4: the player role class id the player needs under this role;
    // slot 5's answer. (also (team AI): GetPlayerRoleId)
    virtual int ChoosePlayerRole(AiPlayer* player) { return SelectPlayerRole(player); }
    // Slot 5. (also (team AI): SelectPlayerRoleId)
    virtual int SelectPlayerRole(AiPlayer* player) = 0;
    // Slot 6: the player who should take the pad, or null. Base: the first
    // player of the team shape's ordered list (with pads: the first without
    // a pad who is not a keeper); the flag and direction are the concrete
    // roles'. (also (team AI): PickPadPlayer)
    virtual AiPlayer* ChoosePadPlayer(PadInputState* pad, int flag, const Vec4& direction);
    // Slot 7: 1 when the role replaces every other team role of its team
    // when made current. Base 0. (also (team AI): ReplacesAllRoles)
    virtual int IsExclusive() { return 0; }
    // Slot 8: the concrete role's own input events on a new binding, after
    // the base's "CHANGESTRATEGY". Base: none.
    virtual void RegisterRoleInputEvents(InputBinding* binding) { (void)binding; }
    // After the numbered slots: the restart's phase (-1 setting up to 2 the
    // ball played) for a restart role, the match digest's reading of it;
    // -2 for a role without phases.
    virtual int GetRestartPhase() const { return -2; }

    // Makes this role the current team role of its team (AiTeam::SetTeamRole).
    void MakeCurrent();
    // The player joins the role; unless his pending (else current) role
    // handles the joining itself (slot 35), he gets the role class slot 4
    // names, created and started when he does not run that class.
    void AddPlayer(AiPlayer* player);
    // Each player joins (membership only; the role choice is the caller's).
    void AddPlayers(const AiVector<AiPlayer*>& list);
    void RemovePlayer(AiPlayer* player);
    // For this role and each older role of the chain: every member running
    // a player action ends it. (also (team AI): AiPlayerGroup::AbortActions)
    void AbortActions();
    // Every member that is ready to move on (AiPlayer::ShouldMoveToRole)
    // joins the newer role and leaves this one; elapsed grows by a frame.
    void ReviewPlayers(AiTeamRole* newer);

    Listener input;
    float elapsed = 0.0f;
    AiTeam* team;
    // Kept sorted by address (all players come from the engine's heap, so
    // the order is the same in every run).
    AiVector<AiPlayer*> players;
};

// ---------------------------------------------------------------------------
// Character behaviours: what player roles and actions share.
// ---------------------------------------------------------------------------
class AiCharacterBehaviour : public AiBehaviour, public InputEventHandler {
public:
    // flags bits.
    static constexpr std::uint32_t kStickMovement = 1u << 0;  // ApplyStickMovement works only while set
    static constexpr std::uint32_t kLocked = 1u << 1;         // refuses role changes / interruption
    static constexpr std::uint32_t kExited = 1u << 2;
    static constexpr std::uint32_t kFlagBit3 = 1u << 3;

    explicit AiCharacterBehaviour(AiCharacter* character);
    ~AiCharacterBehaviour() override = default;

    // Slot 1: the behaviour becomes current.
    void Enter() override = 0;
    // Slot 2: it stops being current.
    void Exit() override = 0;
    // Slot 3: the update of a pad-controlled player; non-zero when it
    // handled the frame. (also (team AI): UpdateHuman; (ball AI): the update
    // that answers 1 in the role base)
    virtual int UpdateControlled() = 0;
    // Slot 4: the update. (also (team AI): Think; (ball AI): Update,
    // UpdateAndReport)
    virtual void Update() = 0;
    // Slot 5: unbind, then bind the input again (a pad was attached).
    // (also (team AI): OnPadAttached)
    virtual void RebindInput();
    // Slot 6: unbind the input (the pad was taken away). (also (team AI):
    // OnPadDetached)
    virtual void ReleaseInput();
    // Slot 7: the behaviour's say on a contact with another character: 0 no
    // preference, 1 no response, 2 swap the yielder. (also (ball AI):
    // OnCharacterContact)
    virtual int OnCharacterCollision(AiCharacter* other);
    // Slot 8: the running motion plan ended; non-zero when handled, else the
    // character stands. (also (team AI): RequestIdleMotion; (ball AI):
    // OnMotionFinished)
    virtual int OnMotionPlanEnded(int flag);
    // Slot 9: gained (1) or lost the ball: gaining starts a possessor role
    // unless this is one; losing refreshes the role.
    virtual void OnPossessionChange(int gained);
    // Slot 10: the player replaced his ball-user decision object.
    virtual void OnBallUserBrainChanged() {}
    // Slot 11: enables every binding of the handler.
    virtual void EnableInput();
    // Slot 12.
    virtual void DisableInput() {}
    // Slot 13: a few set-piece roles answer it.
    virtual int OnQuery() { return 0; }
    // Slot 14: a character touched the ball (the teams' world update).
    virtual void OnBallTouched(AiCharacter* toucher) { (void)toucher; }
    // Slot 15: a distance test of the running motion passed.
    virtual int OnMotionProximity(const float* values, const int* words)
    {
        (void)values;
        (void)words;
        return 0;
    }
    // Slot 16: a pad-controlled player's stick turned into motion requests.
    virtual void ApplyStickMovement();
    // Slot 17: whether the player may pass to the newer team role. Roles 1,
    // actions 0. (also (team AI): MayLeave; (ball AI): MayYieldTo)
    virtual int AcceptsTeamRoleChange(const AiClassInfo* teamRoleClass, float time)
    {
        (void)teamRoleClass;
        (void)time;
        return 1;
    }
    // Slot 18: whether a role of the class may replace this one. Roles: 1
    // unless locked. (also (team AI): MayBeReplacedBy; (ball AI):
    // IsCompatibleRole)
    virtual int AllowsRoleChange(int classId)
    {
        (void)classId;
        return 1;
    }
    // Slot 19: asked by the set-piece team roles.
    virtual int AllowsTeamRoleRequest() { return 1; }
    // Slot 20: for one kind of ball contact: whether it counts (a keeper
    // answers whether he is outside his area). (also (team AI):
    // IsOutsideArea)
    virtual int AllowsBallContact(void* contact)
    {
        (void)contact;
        return 1;
    }
    // Slot 21: actions: 1 unless locked. (also (ball AI): IsReplaceable)
    virtual int IsInterruptible() { return 1; }
    // Slot 22: the character's event interface. (also (ball AI):
    // OnPlayStopped)
    virtual void OnPositionNotice(const Vec4& position, float value)
    {
        (void)position;
        (void)value;
    }
    // Slot 23: the animation released the ball from the hands.
    virtual void OnBallRelease() {}
    // Slot 24: the animation's kick event (the ball was released first).
    virtual int OnBallStrike(void* strike)
    {
        (void)strike;
        return 0;
    }
    // Slot 25: whether the new role takes over the old one's input. (also
    // (team AI): ShouldInheritInput)
    virtual int InheritsInputFrom(AiCharacterBehaviour* previous)
    {
        (void)previous;
        return 0;
    }
    // Slot 26: the catch event: 1 makes the character hold the ball. (also
    // (team AI): MayHoldBall)
    virtual int ShouldHoldBall() { return 1; }
    // Slot 27: the catch event when ShouldHoldBall answered 0.
    virtual void OnBallNotHeld() {}
    // Slot 28: 1 for free movement (distance 1); 0 with a distance to move.
    // (also (team AI): FilterStickMovement)
    virtual int GetStickDistance(const Vec4& direction, float* distance)
    {
        (void)direction;
        *distance = 1.0f;
        return 1;
    }
    // Slot 29: a stick plan before it is submitted. (also (team AI):
    // SetUpStickPlan)
    virtual void AdjustStickPlan(MotionUnit::CServerSidePlan* plan) { (void)plan; }
    // Slot 30: whether the running stick plan may go on. (also (team AI):
    // AcceptsStickPlan)
    virtual int AcceptsRunningPlan(MotionUnit::CServerSidePlan* plan)
    {
        (void)plan;
        return 1;
    }

    // The per-frame update the player runs on its active behaviour: a
    // pad-controlled owner's UpdateControlled first; Update when that
    // answers 0 or without a pad.
    void UpdateBehaviour();
    void BindInput();
    void UnbindInput() { InputEventHandler::Clear(); }

    AiPlayer* GetPlayer() const;

    AiCharacter* owner;
    // Each concrete class sets it: every action 9; roles 1 marker, 2
    // pressing marker, 3 set-piece roles, 4 keeper, 5 receiver, 6 keeper in
    // possession, 7 possessor, 8 goal celebration.
    int kindCode = -1;
    std::uint32_t flags = kStickMovement | kExited;
};

// ---------------------------------------------------------------------------
// Player roles (PLAYERROLE, id 48): what a player does in his side's plan.
// ---------------------------------------------------------------------------
class AiPlayerRole : public AiCharacterBehaviour {
public:
    // The record the concrete roles link through.
    struct LinkRecord {
        std::uint32_t word0 = 0;
        AiPlayerRole* role = nullptr;
        void* links[2] = {nullptr, nullptr};
        std::uint32_t words[4] = {};
        void* moreLinks[2] = {nullptr, nullptr};
        int counter = 0;
        float time = -9e20f;
    };

    explicit AiPlayerRole(AiCharacter* character);

    // Slot 1: bind input, then the marking assignment's role-enter hook.
    void Enter() override;
    // Slot 2: unbind input.
    void Exit() override;
    // Slot 3: 1 (a pad-controlled player's role never reaches Update).
    int UpdateControlled() override { return 1; }
    // Slot 4.
    void Update() override {}
    // Slot 18: 1 unless the role is locked.
    int AllowsRoleChange(int classId) override;
    // Slot 31: the other role's bindings pass to this one. (also (ball AI):
    // InheritInputState)
    virtual void InheritInputState(AiPlayerRole* other);
    // Slot 32.
    virtual void SetHoldFlag() { holdFlag = 1; }
    // Slot 33.
    virtual void ClearHoldFlag() { holdFlag = 0; }
    // Slot 34: the position kept by the owner's positioning component.
    virtual Vec4 GetOwnerTargetPosition();
    // Slot 35: non-zero when the role handles the player's joining of a team
    // role itself (the team then chooses no role for him). (also (team AI):
    // AcceptsTeamRole; (ball AI): SuitsTeamRole)
    virtual int OnGroupAssigned(AiTeamRole* teamRole) = 0;
    // Slot 36: the "SPRINT" input event: the owner sprints; answers 0.
    virtual int OnSprint(const InputTrigger& trigger);

    // Input listener: "SPRINT" and "SWITCHPLAYER".
    void RegisterInputEvents(InputBinding* binding) override;

    // The "SWITCHPLAYER" input event: the owner's pad goes to another
    // player of his team, chosen with the trigger's direction; answers 1.
    int OnSwitchPlayer(const InputTrigger& trigger);
    // AiPlayer::SetRole on the owner.
    void Start();

    int holdFlag = 0;
    // 1: attaching a pad refreshes the player's role instead of rebinding
    // its input.
    int reevaluate = 0;
    void* link = nullptr;
    int targetIndex = -1;
    LinkRecord linkRecord;
};

// ---------------------------------------------------------------------------
// Player actions (PLAYERACTION, id 99): deeds of limited length, reference
// counted; the last release deletes them.
// ---------------------------------------------------------------------------
class AiPlayerAction : public AiCharacterBehaviour {
public:
    explicit AiPlayerAction(AiCharacter* character);

    // Slot 1: bind input, clear the stick-movement bit, then the marking
    // assignment's action hook.
    void Enter() override;
    // Slot 2: unbind input; the tackle brain hears that the action ended;
    // the exited bit is set.
    void Exit() override;
    // Slot 3: 0, so an action's Update runs for human and computer players.
    int UpdateControlled() override { return 0; }
    // Slot 4.
    void Update() override {}
    // Slots 5 and 6: an action's input does not follow the pad.
    void RebindInput() override {}
    void ReleaseInput() override {}
    // Slot 17: actions do not move to a newer team role.
    int AcceptsTeamRoleChange(const AiClassInfo*, float) override { return 0; }
    // Slot 21: 1 unless the action is locked.
    int IsInterruptible() override;
    // Slot 31.
    virtual int QueryAction() { return 1; }

    // AiPlayer::StartAction on the owner.
    void Start();
    // AiPlayer::EndAction on the owner.
    void End();
    // The team's name for End.
    void FinishAction() { End(); }

    void AddRef() { ++refCount; }
    // One reference less; the action is deleted when none is left.
    void Release();
    int GetRefCount() const { return refCount; }

    int refCount = 0;
    AiPlayerAction* followUp = nullptr;
    // A tackle's forcing flag: set, a human tackler lying on the ground
    // gives his pad up to the best placed team-mate at once (the player
    // selector's automatic switching reads it).
    int forcesSwitch = 0;
};

// ---------------------------------------------------------------------------
// Officials' behaviours: roles (EXTRAROLE, id 154) and actions (EXTRAACTION,
// id 158).
// ---------------------------------------------------------------------------
class AiExtraBehaviour : public AiBehaviour {
public:
    explicit AiExtraBehaviour(AiExtra* official);

    // Slots 1 to 3.
    void Enter() override = 0;
    void Exit() override = 0;
    virtual void Update() = 0;
    // Slot 4.
    virtual int Slot4() { return 0; }
    // Slot 5: the official stands with variant 14; answers 1. (also (team
    // AI): OnArrived)
    virtual int Idle();
    // Slot 6: motion query; 0.
    virtual int QueryMotion() { return 0; }

    AiExtra* owner;
    std::uint32_t flags = 0;
};

class AiExtraAction : public AiExtraBehaviour {
public:
    explicit AiExtraAction(AiExtra* official);

    void Enter() override {}
    void Exit() override {}
    void Update() override {}
    // Slot 7.
    virtual int Slot7() { return 1; }

    // AiExtra::StartAction on the owner.
    void Start();
    // AiExtra::EndAction on the owner.
    void FinishOwnerAction();

    void AddRef() { ++refCount; }
    void Release();

    int refCount = 0;
    AiExtraAction* followUp = nullptr;
};

class AiExtraRole : public AiExtraBehaviour {
public:
    explicit AiExtraRole(AiExtra* official);

    void Enter() override {}
    void Exit() override {}
    void Update() override {}
    // Slots 7 and 8: an action starts, the last action ended.
    virtual void OnActionStarted() { active = 1; }
    virtual void OnActionsEnded() { active = 0; }
    // Slots 9 to 15: the official's position for each restart code, and
    // slot 16 the point to face from a position. (also (team AI):
    // PositionOpenPlay, GetKickOffPoint, GetGoalKickPoint, GetFreeKickPoint,
    // GetThrowInPoint, GetCornerPoint, GetShootoutPoint, GetFacingPoint)
    virtual void PositionOpenPlay() = 0;                       // 9: code 0
    virtual Vec4 GetKickOffPoint() = 0;                        // 10: code 3
    virtual Vec4 GetGoalKickPoint() = 0;                       // 11: code 4
    virtual Vec4 GetFreeKickPoint() = 0;                       // 12: code 8
    virtual Vec4 GetThrowInPoint() = 0;                        // 13: code 7
    virtual Vec4 GetCornerPoint() = 0;                         // 14: code 5
    virtual Vec4 GetShootoutPoint() = 0;                       // 15: code 6
    virtual Vec4 GetFacingPoint(const Vec4& from) = 0;         // 16

    // AiExtra::SetRole on the owner.
    void MakeCurrent();
    // The official's movement for the role's restart code.
    void UpdatePositioning();

    int active = 0;
    int variant = -1;
    int placed = 0;
    int signalCode = -1;
    float time = -9e20f;
};

// A character's current action goes: its class is remembered as the last
// action and behaviour, it is stamped and exits, and the character lets go
// of it (its last release deletes it). Players and officials share this.
template <class Character, class Action>
void RetireCurrentAction(Character& character, Action*& current, float now)
{
    Action* old = current;
    character.lastActionId = old->GetClassId();
    character.lastBehaviourId = character.lastActionId;
    old->endTime = now;
    old->Exit();
    current = nullptr;
    old->Release();
}
