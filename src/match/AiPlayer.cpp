/*
 * Runs one player: his role and action, pad, ball and tackle brains, stamina and reactions to the
 * ball. A role is his lasting task and an action a short one on top of it; while an action runs,
 * new roles wait in pendingRole, and EndAction lets them in. The action, or else the role, is the
 * active behaviour to which most events are forwarded. In a frame UpdateMovement refreshes the
 * state, UpdateBehaviour decides and PostUpdate settles stamina. The player owns the roles and
 * parts he points to, so replacing one means deleting the old one.
 */
#include "match/AiPlayer.h"

#include "anim/ServerSidePlan.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiManager.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiTeamSheet.h"
#include "foundation/EventManager.h"
#include "match/IncidentList.h"
#include "match/MatchQueryCache.h"
#include "match/InterceptRecord.h"
#include "match/MatchClock.h"
#include "match/MatchFlowEvents.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/CollisionResponse.h"
#include "matchai/onball/TackleBrain.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/TeamComponents.h"
#include "matchai/team/openplay/PlayerFormation.h"
#include "matchai/team/openplay/TeamShape.h"
#include "gamedata/MatchData.h"

#include <cmath>
#include <new>

SkillParam AiPlayer::ms_MotionLimitPositive;
SkillParam AiPlayer::ms_MotionLimitNegative;

namespace {

float DisplayedSeconds()
{
    const MatchClock* clock = MatchClock::Instance();
    return clock != nullptr ? static_cast<float>(clock->minutes) * 60.0f : 0.0f;
}

AiPlayer* OwnerOf(const AiCharacterBehaviour* behaviour)
{
    return behaviour != nullptr ? behaviour->GetPlayer() : nullptr;
}

}  // namespace

AiPlayer::AiPlayer(AiTeam* owner) : team(owner)
{
    SetClass(AiClassId::PLAYER);
    formation = new PlayerFormation(this);
}

AiPlayer::~AiPlayer()
{
    // A player deleted without Shutdown (a line-up change outside a match)
    // still owns his keeper state, which lives on the global heap.
    delete keeperState;
    keeperState = nullptr;
    delete abilities;
    abilities = nullptr;
    delete formation;
    formation = nullptr;
    // The record comes from the team sheet and is not the player's to delete.
    squadRecord = nullptr;
}

// ---- life -----------------------------------------------------------------

void AiPlayer::Init(int squad, int defaultRole, int abilitiesOption, int startRole)
{
    // Makes the player into the given squad member, and can be called again on a player already in
    // use: parts tied to the old identity are deleted before new ones are made. A keeper gets a
    // keeper state and no marking, an outfield player the reverse.
    status &= ~(Injured | Stretchered);
    squadIndex = squad;
    activityLevel = 1;
    defaultRoleId = defaultRole;
    delete abilities;
    abilities = nullptr;
    const int side = team != nullptr ? team->index : 0;
    squadRecord = AiTeamSheet::GetSquadSlot(side, squad);
    id = AiTeamSheet::GetPlayerId(side, squad);
    abilities = new (std::nothrow) PlayerAbilities(AiTeamSheet::GetAbilityBytes(side, squad));
    if (abilities != nullptr) {
        abilities->Compute(abilitiesOption != 0);
    }
    delete keeperState;
    keeperState = nullptr;
    delete marking;
    marking = nullptr;
    if (defaultRole == AiClassId::PRKEEPER) {
        keeperState = new (std::nothrow) KeeperState(this);
        if (keeperState != nullptr) {
            keeperState->Init();
        }
    } else {
        marking = new MarkingAssignment(this);
    }
    EnsureOpenPlayParts();
    energy = 1.0f;
    fatigue = 0.0f;
    // Forced, so that speeds are worked out from the new abilities even if a cutscene is running.
    UpdateStamina(1);
    // The role is started last, when identity, abilities, parts and stamina are all set for it to
    // read.
    if (startRole != 0 && team != nullptr) {
        if (AiTeamRole* newest = team->GetNewestTeamRole()) {
            StartRoleOfClass(newest->ChoosePlayerRole(this));
        }
    }
}

// The parts every player keeps while on the pitch; a replay's shutdown
// deletes them, and the line-up refresh that follows gives them back.
void AiPlayer::EnsureOpenPlayParts()
{
    if (attackingMovement == nullptr) {
        attackingMovement = new AttackingMovement(this);
    }
    if (interceptRecord == nullptr) {
        interceptRecord = new InterceptRecord(this);
    }
}

// Turns an existing player into a keeper without touching his identity or stamina. Marking and
// keeper state exclude each other, and a keeper state he already has is kept as it is;
// MakeOutfield is the reverse.
void AiPlayer::MakeKeeper()
{
    EnsureOpenPlayParts();
    defaultRoleId = AiClassId::PRKEEPER;
    delete marking;
    marking = nullptr;
    if (keeperState == nullptr) {
        keeperState = new (std::nothrow) KeeperState(this);
        if (keeperState != nullptr) {
            keeperState->Init();
        }
    }
}

void AiPlayer::MakeOutfield()
{
    EnsureOpenPlayParts();
    defaultRoleId = AiClassId::PRDEFAULT;
    delete keeperState;
    keeperState = nullptr;
    if (marking == nullptr) {
        marking = new MarkingAssignment(this);
    }
}

// Ends the behaviours and deletes the parts that depend on them, but leaves abilities and
// formation to the destructor. Each pointer is cleared as it goes, so the destructor or a second
// call finds null and does nothing.
void AiPlayer::Shutdown()
{
    delete pendingRole;
    pendingRole = nullptr;
    delete deferredRole;
    deferredRole = nullptr;
    if (action != nullptr) {
        AiPlayerAction* a = action;
        // Cleared before the release, so code that runs during it does not see the action as
        // current. The action is released and not deleted because StartAction took a counted
        // reference, and others may hold one too.
        action = nullptr;
        a->Release();
    }
    // The role goes with the player's behaviours (no Exit: the match ends).
    delete role;
    role = nullptr;
    delete marking;
    marking = nullptr;
    delete attackingMovement;
    attackingMovement = nullptr;
    delete tackleBrain;
    tackleBrain = nullptr;
    delete keeperState;
    keeperState = nullptr;
    if (ballUserBrain != nullptr) {
        delete ballUserBrain;
        ballUserBrain = nullptr;
    }
    delete interceptRecord;
    interceptRecord = nullptr;
}

// ---- roles and actions ----------------------------------------------------

void AiPlayer::SetRole(AiPlayerRole* next)
{
    // Takes ownership of the role. If an action is running the role only waits, and replaces any
    // other that was waiting. Otherwise the old role is ended and deleted and the new one entered
    // at once.
    if (next == nullptr || next == role) {
        return;
    }
    if (action != nullptr) {
        if (pendingRole != nullptr && pendingRole != next) {
            delete pendingRole;
        }
        pendingRole = next;
        return;
    }
    const float now = AiNow();
    if (AiPlayerRole* old = role) {
        lastRoleId = old->GetClassId();
        lastBehaviourId = lastRoleId;
        // Input is handed over before Exit and delete, while the old role's state is still intact.
        if (next->InheritsInputFrom(old) != 0) {
            next->InheritInputState(old);
        }
        old->endTime = now;
        old->Exit();
        role = nullptr;
        delete old;
    }
    // Taken out of the waiting slot before it becomes current; otherwise the cleanup at the end
    // would delete the role just entered.
    if (pendingRole == next) {
        pendingRole = nullptr;
    }
    role = next;
    next->startTime = now;
    next->Enter();
    // A different role still waiting, or one put there during Enter, is dropped: the role just
    // entered wins.
    if (pendingRole != nullptr) {
        delete pendingRole;
    }
    pendingRole = nullptr;
}

void AiPlayer::StartAction(AiPlayerAction* next)
{
    // Retires a running action first, so there is one action at a time. The role stays in place
    // underneath with its hold flag set, until EndAction clears the flag or another role takes
    // over.
    if (next == nullptr) {
        return;
    }
    const float now = AiNow();
    if (action != nullptr) {
        RetireCurrentAction(*this, action, now);
    }
    if (role != nullptr && role->holdFlag == 0) {
        role->SetHoldFlag();
    }
    action = next;
    next->startTime = now;
    next->Enter();
    next->AddRef();
}

// Chooses what comes next in a fixed order: the action's own follow-up, then a waiting role, then
// the present role, which is resumed by clearing its hold flag. A waiting role thus stays waiting
// through a whole chain of follow-ups.
void AiPlayer::EndAction()
{
    AiPlayerAction* ending = action;
    if (ending == nullptr) {
        return;
    }
    AiPlayerAction* follow = ending->followUp;
    // Detached before the action is retired, so the follow-up no longer hangs from an object that
    // may be gone afterwards.
    ending->followUp = nullptr;
    RetireCurrentAction(*this, action, AiNow());
    if (follow != nullptr) {
        StartAction(follow);
    } else if (pendingRole != nullptr) {
        AiPlayerRole* next = pendingRole;
        // SetRole enters the role only when no action is current, so the action has to be retired
        // before this point; otherwise the role would go back to waiting.
        SetRole(next);
    } else if (role != nullptr) {
        role->ClearHoldFlag();
    }
}

void AiPlayer::ClearPendingRole()
{
    delete pendingRole;
    pendingRole = nullptr;
}

// Puts a role in the waiting slot without trying to enter it. The slot owns its role, so the one
// replaced is deleted, unless it is the same object.
void AiPlayer::SetPendingRole(AiPlayerRole* next)
{
    if (pendingRole != nullptr && pendingRole != next) {
        delete pendingRole;
    }
    pendingRole = next;
}

bool AiPlayer::StartRoleOfClass(int classId)
{
    AiObject* made = AiClassRegistry::Create(classId, this);
    if (made == nullptr) {
        return false;
    }
    if (IsA(made, AiClassId::PLAYERROLE) == 0) {
        // Deleted as an AiBehaviour because that class has the virtual destructor; AiObject has
        // none, and deleting through it would not run the derived destructors.
        delete static_cast<AiBehaviour*>(made);
        return false;
    }
    static_cast<AiPlayerRole*>(made)->Start();
    return true;
}

// Brings the player in line with what his team role wants. A waiting role of the wanted class is
// left to wait. If the current role already fits, any waiting role is out of date and is dropped;
// otherwise a new one is started.
void AiPlayer::RefreshRole()
{
    if (AiManager::gShutdown != 0 || teamRole == nullptr) {
        return;
    }
    const int classId = teamRole->SelectPlayerRole(this);
    if (pendingRole != nullptr && pendingRole->GetClassId() == classId) {
        return;
    }
    if (role == nullptr || role->GetClassId() != classId) {
        StartRoleOfClass(classId);
    } else {
        ClearPendingRole();
    }
}

void AiPlayer::StartDeferredRole()
{
    if (AiPlayerRole* next = deferredRole) {
        // The slot is emptied before the start, so a role deferred during Start is kept and not
        // overwritten afterwards.
        deferredRole = nullptr;
        next->Start();
    }
    // Cleared after the behaviours have run, so what UpdateMovement noted lasts until the end of
    // the next UpdateBehaviour.
    teamHadBall = 0;
}

AiCharacterBehaviour* AiPlayer::GetActiveBehaviour() const
{
    if (action != nullptr) {
        return action;
    }
    return role;
}

int AiPlayer::GetActiveBehaviourId() const { return GetClassIdOf(GetActiveBehaviour()); }

int AiPlayer::GetRoleId() const { return GetClassIdOf(role); }

// Says whether a role of this class may be given now. Dead-ball and cutscene roles get 1 whatever
// the current role answers. For the others a waiting role decides first: 0 if it is the keeper's
// receiving role, 1 if not; only without one does the current role have a say.
int AiPlayer::NeedsRole(int classId)
{
    if (role == nullptr) {
        return 1;
    }
    const AiClassInfo* cls = AiClassRegistry::Get(classId);
    if (classId != AiClassId::PRDEADBALL && IsA(cls, AiClassId::PRCUTSCENE) == 0) {
        if (pendingRole != nullptr) {
            return IsA(pendingRole, AiClassId::PRKEEPERRCV) != 0 ? 0 : 1;
        }
        return role->AllowsRoleChange(classId);
    }
    role->AllowsRoleChange(classId);
    return 1;
}

int AiPlayer::ShouldMoveToRole(const AiClassInfo* teamRoleClass, float timeInRole)
{
    if (role == nullptr) {
        return 1;
    }
    AiCharacterBehaviour* active = GetActiveBehaviour();
    // The behaviour is asked even when the pad rule below overrides its answer. That rule lets an
    // outfield player with a pad move at once, unless an action is running or he is the penalty
    // taker.
    const int answer = active->AcceptsTeamRoleChange(teamRoleClass, timeInRole);
    if (pad != nullptr && !IsKeeper() && IsA(active, AiClassId::PLAYERACTION) == 0 &&
        IsA(role, AiClassId::PRPENALTYTAKER) == 0) {
        return 1;
    }
    return answer;
}

// ---- pads -----------------------------------------------------------------

void AiPlayer::AttachPadController(PadInputState* padState)
{
    // Gives the player a pad. Its former player lets go first, so a pad never drives two players,
    // and then pad and player are pointed at each other.
    if (padState == nullptr) {
        return;
    }
    if (padState->player != nullptr && padState->player != this) {
        padState->player->DetachPad();
    }
    pad = padState;
    lastPad = padState;
    padState->AttachPlayer(this);
    // A running tackle hears of the new pad through its own input once the
    // tackles are built.
    if (role != nullptr && role->reevaluate == 1) {
        // A role that wants re-evaluation is chosen anew instead of being bound to the pad.
        RefreshRole();
        return;
    }
    if (role != nullptr) {
        role->RebindInput();
    }
    if (action != nullptr) {
        action->RebindInput();
    }
}

// An exclusive team role takes the pad away from the player who joins it.
void AiPlayer::JoinTeamRole(AiTeamRole* joined)
{
    teamRole = joined;
    if (joined != nullptr && joined->IsExclusive() == 1 && pad != nullptr) {
        DetachPad();
    }
}

void AiPlayer::DetachPad()
{
    if (pad == nullptr) {
        return;
    }
    if (role != nullptr) {
        // Role and marking are told while the pad pointer is still set, so they can still look at
        // the pad they are losing.
        role->ReleaseInput();
    }
    if (marking != nullptr) {
        marking->OnPadDetached();
    }
    // The pad is released only if it still names this player; if it has passed to another, that
    // link must stay.
    if (pad->player == this) {
        pad->DetachPlayer();
    }
    pad = nullptr;
}

// ---- components -----------------------------------------------------------

void AiPlayer::AcquireBallUserBrain()
{
    // The ball brain is shared by counted users. The first one creates it, and each Acquire needs
    // one matching Release. If creation fails nothing is counted.
    if (ballUserBrain == nullptr) {
        ballUserBrain = BallUserBrain::CreateFor(this);
    }
    if (ballUserBrain != nullptr) {
        ++ballUserBrain->userCount;
    }
}

// Returns 1 only when the last user has gone and the brain was deleted. With two users the first
// call returns 0 and the second 1.
int AiPlayer::ReleaseBallUserBrain()
{
    if (ballUserBrain == nullptr) {
        return 0;
    }
    if (ballUserBrain->userCount > 0) {
        --ballUserBrain->userCount;
    }
    if (ballUserBrain->userCount == 0) {
        delete ballUserBrain;
        ballUserBrain = nullptr;
        return 1;
    }
    return 0;
}

// Replaces the brain by a newly made one, keeping its state and user count so that outstanding
// releases still balance. The old brain stays if the new one cannot be made.
void AiPlayer::RebuildBallUserBrain()
{
    if (ballUserBrain == nullptr) {
        return;
    }
    BallUserBrain* fresh = BallUserBrain::CreateFor(this);
    if (fresh == nullptr) {
        return;
    }
    fresh->CopyStateFrom(*ballUserBrain);
    fresh->userCount = ballUserBrain->userCount;
    delete ballUserBrain;
    ballUserBrain = fresh;
    if (AiCharacterBehaviour* active = GetActiveBehaviour()) {
        // The active behaviour may have kept the address of the old brain, which is now deleted,
        // so it is told to fetch the new one.
        active->OnBallUserBrainChanged();
    }
}

void AiPlayer::EnsureTackleBrain()
{
    if (tackleBrain == nullptr) {
        tackleBrain = BaseTackleBrain::CreateFor(this);
    }
}

void AiPlayer::ReleaseTackleBrain()
{
    delete tackleBrain;
    tackleBrain = nullptr;
}

int AiPlayer::TryTackle()
{
    // With a pad attached the choice of tackle is left to the user.
    if (tackleBrain == nullptr || pad != nullptr) {
        return 0;
    }
    AiPlayerAction* tackle = tackleBrain->ChooseTackle();
    if (tackle == nullptr) {
        return 0;
    }
    tackle->Start();
    return 1;
}

// Decides whether an unaided player should tackle now. The brain is made on demand and deleted as
// soon as the team's possession mode is 0, so it carries nothing over from one spell of defending
// to the next.
int AiPlayer::ConsiderTackle()
{
    if (IsInjured() || pad != nullptr) {
        return 0;
    }
    // The brain lives while the other side may have the ball.
    if (team != nullptr && team->possessionMode == 0) {
        ReleaseTackleBrain();
        return 0;
    }
    EnsureTackleBrain();
    return TryTackle();
}

// ---- per frame ------------------------------------------------------------

void AiPlayer::UpdateMovement()
{
    UpdateMotionState();
    // The offside and zone answers belong to the old position, so they are forgotten here and
    // worked out again when next asked for.
    cacheFlags = 0;
    // Looks for another player connected with the ball: the credited last toucher, else the
    // possessor, else the owner of the ball's flight. If that search ends at this player himself,
    // nothing is noted.
    if (teamHadBall == 0 && gAiGame != nullptr) {
        AiPlayer* other = nullptr;
        if (gAiGame->GetBallPossessionCredit() == 1 && gAiGame->GetBallState() != 2) {
            other = gAiGame->GetBallLastToucher();
        }
        if (other == nullptr) {
            other = gAiGame->GetBallPossessor();
        }
        if (other == nullptr) {
            other = gAiGame->GetBallFlightOwner();
        }
        if (other != nullptr && other != this) {
            // With a watch of 0 only a team-mate sets the note. With 1 any other player does, and
            // the watch moves to 2, at which nothing more is set, so it fires once.
            if (possessionWatch == 0) {
                teamHadBall = other->team == team ? 1 : 0;
            } else if (possessionWatch == 1) {
                teamHadBall = 1;
                possessionWatch = 2;
            }
        }
    }
    if (interceptRecord != nullptr) {
        interceptRecord->Update();
    }
}

void AiPlayer::UpdateBehaviour()
{
    // Runs the decision step: input events, then stick movement, then the ball brain, and last the
    // behaviour that relies on them.
    PrepareMotion();
    if (role != nullptr) {
        role->InputEventHandler::Update();
    }
    if (pad != nullptr) {
        if (AiCharacterBehaviour* active = GetActiveBehaviour()) {
            active->ApplyStickMovement();
        }
    }
    if (ballUserBrain != nullptr) {
        ballUserBrain->Update();
    }
    // Fetched again instead of reusing the earlier pointer, since the steps above may have ended
    // an action or changed the role.
    if (AiCharacterBehaviour* active = GetActiveBehaviour()) {
        active->UpdateBehaviour();
    }
    StartDeferredRole();
}

void AiPlayer::PostUpdate()
{
    TrackHeading();
    UpdateStamina(0);
}

void AiPlayer::UpdateWorld(AiCharacter* other)
{
    if (ballUserBrain != nullptr) {
        ballUserBrain->UpdateWorld(other);
    }
    if (AiCharacterBehaviour* active = GetActiveBehaviour()) {
        active->OnBallTouched(other);
    }
}

int AiPlayer::StaminaMinutes()
{
    const int minutes = gMatchData.m_MinutesPerHalf;
    // At least 1, because the stamina rates divide by this number.
    return minutes < 1 ? 1 : minutes;
}

// Inline: the stamina step runs for every player every frame and the rates
// are nearly always the ones already worked out.
inline const AiPlayer::StaminaRates& AiPlayer::GetStaminaRates()
{
    // Base abilities 0 and 2, as GetBase answers them.
    const float base0 = abilities != nullptr ? abilities->values[0] : 0.5f;
    const float base2 = abilities != nullptr ? abilities->values[2] : 0.5f;
    const int minutes = StaminaMinutes();
    StaminaRates& r = staminaRates;
    // Reused until an ability or the length of the half changes; all three inputs have to be
    // compared.
    if (r.minutes == minutes && r.base0 == base0 && r.base2 == base2) {
        return r;
    }
    r.base0 = base0;
    r.base2 = base2;
    r.minutes = minutes;
    // For base abilities of 0.5 and 4 minutes a half: a = 0.55, c = 0.65, l = 1, top = 6.35 and
    // low = 5.715. With 10 minutes l falls to 0.4, so each update costs less when the half is
    // longer.
    r.a = 0.5f * base0 + 0.3f;
    const float c = 1.2f - r.a;
    r.c = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    r.l = 4.0f / static_cast<float>(minutes);
    r.top = 6.0f + 0.7f * base2;
    r.low = 0.9f * r.top;
    return r;
}

// Moves energy and fatigue by one step and derives the running speeds from them. Cutscenes are
// skipped unless forced. Energy can recover, while fatigue only grows here.
void AiPlayer::UpdateStamina(int force)
{
    if (force == 0 && gAiGame != nullptr && IsA(gAiGame->GetGameStateClass(), AiClassId::GSCUTSCENE) != 0) {
        return;
    }
    const StaminaRates& rates = GetStaminaRates();
    const float a = rates.a;
    const float c = rates.c;
    const float l = rates.l;

    const int level = GetActivityLevel();
    // A change of activity only restarts the timer; energy and fatigue begin to move on a later
    // update at the same level.
    if (level != activityLevel) {
        activityLevel = level;
        activityStamp = DisplayedSeconds();
        return;
    }
    if (level == 1) {
        energy += (0.6f * a + 0.2f) * 0.002f * l;
    } else if (level == 2) {
        energy -= c * 0.0003f * l;
    } else if (level == 3 && DisplayedSeconds() - activityStamp > 6.0f) {
        energy -= (0.7f * c + 0.1f) * 0.0006f * l;
    }
    energy = energy < 0.0f ? 0.0f : (energy > 1.0f ? 1.0f : energy);

    // Low energy turns into lasting fatigue: with a = 0.55 this starts below 0.765. A better base
    // ability raises both the recovery above and this threshold.
    if (energy < 0.3f * a + 0.6f) {
        fatigue += 3.5e-5f * l;
    }
    // Adds a little wear at random in about one update in six, whatever the player is doing.
    if (AiRandom::gFloats.Scaled(1.0f) < 1.0f / 6.0f) {
        fatigue += 2.25e-5f * l;
    }
    fatigue = fatigue < 0.0f ? 0.0f : (fatigue > 1.0f ? 1.0f : fatigue);

    const float top = rates.top;
    const float low = rates.low;
    // Fatigue pulls the speed from top towards low, and missing energy pulls it further. With top
    // 6.35, low 5.715 and both values at 0.5, s goes to 6.0325 and then to about 5.874, which
    // gives a sprint bonus of about 1.468.
    float s = top - (top - low) * fatigue;
    s = s - (s - low) * (1.0f - energy);
    sprintBonus = s * 0.24999999f;
    runSpeed = s < low ? low : (s > top ? top : s);
}

// ---- the ball -------------------------------------------------------------

void AiPlayer::OnBallContact(int code, float value)
{
    // Turns a body contact into a record for the ball and, where it applies, an incident. The
    // record is made only in states with the normal-play option and while the contact has not been
    // delivered yet; otherwise the game is told of the touch with a null record.
    PaBallCollision* record = nullptr;
    AiGame* game = gAiGame;
    const AiGameState* state = game != nullptr ? game->gameState : nullptr;
    if (state != nullptr && (state->stateFlags & AiGameState::kNormalPlayOption) != 0 &&
        (status & BallContactDelivered) == 0) {
        const float now = AiNow();
        const float touchRef = game->GetBallTouchKind() == 6 ? game->GetBallContactTime() : game->GetBallTouchTime();
        bool interceptsKeeperKick = false;
        AiPlayerAction* newest = game->GetBallNewestTouch();
        if (newest != nullptr &&
            (IsA(newest, AiClassId::PAKEEPERAIRPASS) != 0 || IsA(newest, AiClassId::PAKEEPERGROUNDPASS) != 0)) {
            const AiPlayer* kicker = OwnerOf(newest);
            // True within 0.2 seconds of a pass kicked by the other team's keeper. Such a contact
            // is filed as a keeper-kick incident and never as a handball.
            interceptsKeeperKick = kicker != nullptr && kicker->team != team && now - touchRef < 0.2f;
        }
        record = new PaBallCollision(this);
        bool handball = false;
        // Objects of the match heap come back null when it is full, so a missing record must not
        // stop the touch from being reported.
        if (record != nullptr) {
            if (code == 1 || code == 9) {
                AiCharacterBehaviour* active = GetActiveBehaviour();
                bool answer = active != nullptr && active->AllowsBallContact(record) != 0;
                const Pitch* pitch = Pitch::Instance();
                // A keeper is not charged inside his own penalty area, nor off the pitch.
                if (answer && IsKeeper() && pitch != nullptr) {
                    const PitchPenaltyArea* own = team->GetOwnGoalPoint();
                    if (!pitch->Contains(position, 0, 0.0f) || (own != nullptr && own->Contains(position, 0, 0.0f))) {
                        answer = false;
                    }
                }
                // What remains is charged only against a player in a tackle that had begun before
                // the reference touch.
                if (answer && !(IsA(active, AiClassId::PATACKLE) != 0 && active->startTime < touchRef)) {
                    answer = false;
                }
                handball = answer;
            }
            record->SetContactCode(code);
        }
        if (IncidentList* incidents = IncidentList::Instance()) {
            if (handball && !interceptsKeeperKick) {
                incidents->FileHandball(this);
            }
            if (interceptsKeeperKick) {
                incidents->FileKeeperKick(this);
            }
        }
    }
    if (record != nullptr) {
        // Reported before the record is handed to the game, since this method gives it up with
        // that call.
        ReportBallReceived(record);
    }
    if (game != nullptr) {
        game->OnBallPlayerTouch(record, value);
    } else if (record != nullptr) {
        delete record;
    }
}

void AiPlayer::ReportBallReceived(AiPlayerAction* contact)
{
    if (gAiGame == nullptr) {
        return;
    }
    // The contact itself may already be the newest touch, so it is left out to find the one that
    // delivered the ball.
    AiPlayerAction* delivery = gAiGame->GetBallNewestTouchExcept(contact);
    if (delivery == nullptr) {
        return;
    }
    int receiveKind = 0;
    if (IsA(contact, AiClassId::PACONTROL) != 0) {
        receiveKind = 1;
    } else if (IsA(contact, AiClassId::PABALLCOLLISION) != 0) {
        const int code = static_cast<const PaBallCollision*>(contact)->contactCode;
        // Contact codes 9, 2 and 4 become kinds 3, 5 and 6; the remaining codes become 4.
        receiveKind = code == 9 ? 3 : (code == 2 ? 5 : (code == 4 ? 6 : 4));
    }
    const AiPlayer* deliverer = OwnerOf(delivery);
    const bool mate = deliverer != nullptr && deliverer->team == team;
    // Passes come in pairs, even from a team-mate and odd from anyone else: 0 and 1 plain, 2 and 3
    // in the air, 4 and 5 crosses. A special pass is 6 when it was the player's own and 7 when
    // not, and 8 covers the rest.
    int deliveryKind = 8;
    if (IsA(delivery, AiClassId::PAPASS) != 0) {
        // Tested before the air pass, so a cross is reported as one even if its class also counts
        // as an air pass.
        if (IsA(delivery, AiClassId::PACROSS) != 0) {
            deliveryKind = mate ? 4 : 5;
        } else if (IsA(delivery, AiClassId::PAAIRPASS) != 0) {
            deliveryKind = mate ? 2 : 3;
        } else {
            deliveryKind = mate ? 0 : 1;
        }
    } else if (IsA(delivery, AiClassId::PASPECIALPASS) != 0) {
        deliveryKind = deliverer == this ? 6 : 7;
    }
    const Vec4 v = gAiGame->GetBallVelocity();
    BallReceivedEvent event;
    event.deliveryKind = deliveryKind;
    event.delivererId = static_cast<std::int16_t>(deliverer != nullptr ? deliverer->GetDatabaseId() : -1);
    event.delivererTeam = deliverer != nullptr && deliverer->team != nullptr ? deliverer->team->index : -1;
    event.receiveKind = receiveKind;
    // The fraction is cut off, not rounded: a velocity of (12, 3, 4) gives 13, while a speed of
    // 12.9 gives 12.
    event.ballSpeed = static_cast<int>(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    event.receiverId = static_cast<std::int16_t>(GetDatabaseId());
    event.receiverTeam = team != nullptr ? team->index : -1;
    gEventManager.m_BallReceivedEvents.Send(&event);
    // The ball-played event of a pass comes from the ball, which follows
    // every pass to its end (AiBall::FollowPass).
}

// ---- slots forwarded to the active behaviour --------------------------------

int AiPlayer::BallQuery(const void* query)
{
    // The wall test of a free-kick role belongs to the set pieces' records.
    (void)query;
    return 0;
}

int AiPlayer::MotionQuery(const float* values, const int* words)
{
    AiCharacterBehaviour* active = GetActiveBehaviour();
    return active != nullptr ? active->OnMotionProximity(values, words) : 0;
}

void AiPlayer::ApplyMotionConstraints()
{
    // Applies at all times; the restrictions that follow depend on the restart the team role is
    // playing.
    ConfineToPitch();
    if (teamRole == nullptr || gAiGame == nullptr) {
        return;
    }
    const AiGameState* state = gAiGame->gameState;
    const AiTeam* restartTeam =
        IsA(state, AiClassId::GSSETPIECE) != 0 ? static_cast<const GsSetPiece*>(state)->team : nullptr;
    switch (teamRole->GetClassId()) {
    case AiClassId::TRGOALKICK:
        if (const MatchQueryCache* cache = MatchQueryCache::Instance()) {
            // An empty rectangle, with maxX not above minX, means that no area is set, so nothing
            // is avoided.
            if (motionPlan != nullptr && cache->maxX > cache->minX) {
                motionPlan->AddAvoidArea(Vec4{cache->minX, 0.0f, cache->minZ, 1.0f},
                                         Vec4{cache->maxX, 0.0f, cache->maxZ, 1.0f}, 1);
            }
        }
        break;
    case AiClassId::TRFREEKICK:
    case AiClassId::TRCORNER:
        // Only opponents of the team taking the restart keep the longer distance. Its own players,
        // and everybody when no restart team is known, keep the shorter one.
        if (restartTeam != nullptr && restartTeam != team) {
            KeepTenYardsFromBall();
        } else {
            KeepFiveYardsFromBall();
        }
        break;
    case AiClassId::TRTHROWIN:
        KeepFiveYardsFromBall();
        break;
    default:
        break;
    }
}

void AiPlayer::MotionEvent(const Vec4& where, float value)
{
    if (AiCharacterBehaviour* active = GetActiveBehaviour()) {
        active->OnPositionNotice(where, value);
    }
}

int AiPlayer::CanCatchBall()
{
    AiCharacterBehaviour* active = GetActiveBehaviour();
    // Without an active behaviour to object, the ball may be caught.
    return active != nullptr ? active->ShouldHoldBall() : 1;
}

void AiPlayer::OnCatchRefused()
{
    if (AiCharacterBehaviour* active = GetActiveBehaviour()) {
        active->OnBallNotHeld();
    }
}

int AiPlayer::OnBallReleased()
{
    if (AiCharacterBehaviour* active = GetActiveBehaviour()) {
        active->OnBallRelease();
    }
    return 0;
}

int AiPlayer::OnKickEvent(const AiKickMessage& message)
{
    AiCharacterBehaviour* active = GetActiveBehaviour();
    return active != nullptr ? active->OnBallStrike(const_cast<AiKickMessage*>(&message)) : 0;
}

int AiPlayer::RequestIdle()
{
    AiCharacterBehaviour* active = GetActiveBehaviour();
    // The behaviour gets the first chance to supply the next motion; the base class idles the
    // player only if it declines.
    if (active != nullptr && active->OnMotionPlanEnded(0) != 0) {
        return 1;
    }
    return AiCharacter::RequestIdle();
}

// ---- queries --------------------------------------------------------------

int AiPlayer::ComputeOffsidePosition(const Vec4& where, float* margin) const
{
    // Both ends share one calculation by multiplying x with d, so that the goal attacked always
    // lies towards negative values. The player is offside when he is past halfway, beyond the
    // opponents' line and not behind the ball. With end 1, a player at -40, the line at -35 and
    // the ball at -20 he is offside with a margin of -5; a ball at -45 would clear him.
    const float d = team != nullptr && team->end != 0 ? 1.0f : -1.0f;
    const float x = where.x * d;
    if (x > 0.0f) {
        return 0;
    }
    AiTeam* opponents = team != nullptr ? team->GetOpponents() : nullptr;
    if (opponents == nullptr || opponents->players.size() < 2 || opponents->shape == nullptr) {
        return 0;
    }
    const float line = opponents->shape->GetPlayerValue() * d;
    if (!(x < line)) {
        return 0;
    }
    const float ball = (gAiGame != nullptr ? gAiGame->GetBallPosition().x : 0.0f) * d;
    if (ball < x) {
        return 0;
    }
    if (margin != nullptr) {
        *margin = x - line;
    }
    return 1;
}

int AiPlayer::IsInOffsidePosition(const Vec4* positionOverride)
{
    // A given position is computed directly and leaves the cache alone, since the cached answer
    // holds for the player's own position only.
    if (positionOverride != nullptr) {
        return ComputeOffsidePosition(*positionOverride, nullptr);
    }
    // One bit says that the answer is known and another holds it, so a "no" is remembered too.
    // UpdateMovement clears both.
    if ((cacheFlags & kOffsideComputed) == 0) {
        cacheFlags |= kOffsideComputed;
        if (ComputeOffsidePosition(position, nullptr) != 0) {
            cacheFlags |= kOffsideFlag;
        } else {
            cacheFlags &= ~kOffsideFlag;
        }
    }
    return (cacheFlags & kOffsideFlag) != 0 ? 1 : 0;
}

int AiPlayer::GetCachedZoneFlag()
{
    if ((cacheFlags & kZoneComputed) == 0) {
        cacheFlags |= kZoneComputed;
        const Pitch* pitch = Pitch::Instance();
        if (pitch != nullptr && team != nullptr && pitch->GetThird(position, team->end) == 2) {
            cacheFlags |= kZoneFlag;
        } else {
            cacheFlags &= ~kZoneFlag;
        }
    }
    return (cacheFlags & kZoneFlag) != 0 ? 1 : 0;
}

float AiPlayer::GetDistanceToAttackedGoal() const
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr || team == nullptr) {
        return 0.0f;
    }
    // The team's end indexes the goal it defends, so 1 - end is the one attacked. Its centre lies
    // at z = 0, which is why z enters as it is: 30 along x and 40 along z give 50.
    const float gx = pitch->goals[1 - team->end].goalLineX;
    const float dx = gx - position.x;
    return std::sqrt(dx * dx + position.z * position.z);
}

float AiPlayer::GetAbsAngleToAttackedGoal() const
{
    const Pitch* pitch = Pitch::Instance();
    if (pitch == nullptr || team == nullptr) {
        return 0.0f;
    }
    const float gx = pitch->goals[1 - team->end].goalLineX;
    // Both arguments are made positive, so the side does not matter: the angle is 0 straight in
    // front of goal and nears a quarter turn close to the goal line out wide.
    return std::fabs(MathUtil::FastAtan2(std::fabs(position.z), std::fabs(gx - position.x)));
}

const std::uint8_t* AiPlayer::GetAttributes() const
{
    return AiTeamSheet::GetAbilityBytes(team != nullptr ? team->index : 0, squadIndex);
}

int AiPlayer::GetDatabaseId() const { return id; }

int AiPlayer::GetActivityLevel()
{
    if (motionPlan == nullptr) {
        return 1;
    }
    const float s = GetSpeed();
    // Measured against his present speeds, so a tired player reaches the top level sooner. With a
    // sum of 8 the levels change at 1.2 and 6.4; sprinting counts as 3 at any speed.
    const float top = runSpeed + sprintBonus;
    if (s >= 0.8f * top || IsSprinting()) {
        return 3;
    }
    return s > 0.15f * top ? 2 : 1;
}

Vec4 AiPlayer::GetKickingFootPosition() const
{
    const int foot = motionPlan != nullptr ? motionPlan->GetFoot() : 0;
    return GetBonePosition(foot == 11 ? 26 : 22);
}

float AiPlayer::GetMotionLimitPositive() const
{
    const float v = abilities != nullptr ? ms_MotionLimitPositive.Evaluate(*abilities) : 14.5f;
    return IsKeeper() ? 1.5f * v : v;
}

float AiPlayer::GetMotionLimitNegative() const
{
    // A keeper's lower limit mirrors his upper one and ignores the negative parameter. Without
    // abilities his limits are -21.75 and 21.75.
    if (IsKeeper()) {
        const float v = abilities != nullptr ? ms_MotionLimitPositive.Evaluate(*abilities) : 14.5f;
        return -1.5f * v;
    }
    return abilities != nullptr ? ms_MotionLimitNegative.Evaluate(*abilities) : -14.5f;
}

// Turns an ability into a band from 0 to 3 and lowers it by one about half the time: 0.7 gives
// band 2, or 1 after the roll.
int AiPlayer::RollAbilityBand(int abilityId) const
{
    const float v = abilities != nullptr ? abilities->Get(abilityId) : 0.0f;
    int band = v < 0.4f ? 0 : (v < 0.6f ? 1 : (v < 0.75f ? 2 : 3));
    // The number is drawn before the band is tested, so each call takes one draw from the shared
    // generator, even at band 0.
    if (AiRandom::gFloats.Scaled(1.0f) < 0.5f && band > 0) {
        --band;
    }
    return band;
}

void AiPlayer::PushSkillMoveTime()
{
    // A ring of the last four times: the fifth overwrites the oldest, while the count stays at 4.
    skillMoveTimes[skillMoveWrite] = AiNow();
    skillMoveWrite = (skillMoveWrite + 1) % 4;
    if (skillMoveCount < 4) {
        ++skillMoveCount;
    }
}

int AiPlayer::CountSkillMovesSince(float window) const
{
    float t = AiNow() - window;
    // Early in the match the window can reach back before time 0, so its start is held there.
    if (t < 0.0f) {
        t = 0.0f;
    }
    int n = 0;
    for (int i = 0; i < skillMoveCount; ++i) {
        // Walks back from the newest entry. Adding 8 keeps the sum positive before the remainder:
        // with the write index at 0 and i = 3 it is 4, which gives slot 0. The result can never
        // exceed 4, however long the window.
        const int slot = (skillMoveWrite - 1 - i + 8) % 4;
        if (skillMoveTimes[slot] >= t) {
            ++n;
        }
    }
    return n;
}

void AiPlayer::EnableBehaviourInput()
{
    if (AiCharacterBehaviour* active = GetActiveBehaviour()) {
        active->EnableInput();
    }
}

void AiPlayer::DisableBehaviourInput()
{
    if (AiCharacterBehaviour* active = GetActiveBehaviour()) {
        active->DisableInput();
    }
}
