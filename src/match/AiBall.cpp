/*
 * Runs the match ball on top of a physics body: starts its flights, tracks who touched it and who
 * possesses it, and decides when it is out of play. Launches, deflections, touches, woodwork and
 * net contacts set the state and touch kind, pass possession on and have the coming exit searched
 * again. PostUpdate moves the body by a frame, then checks the bounds and ages the touch history.
 * Shared flags tell whether the exit has been searched, the ball is out or it still waits to come
 * inside, so the order of resets matters throughout.
 */
#include "match/AiBall.h"

#include "match/AiBehaviourBases.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "foundation/EventManager.h"
#include "match/BallPrediction.h"
#include "match/BallVector.h"
#include "match/IncidentList.h"
#include "match/MatchBall.h"
#include "match/MatchClock.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "matchai/onball/TackleSystem.h"

#include <cmath>

namespace {

constexpr float kFrame = 0.02f;
constexpr float kPredictionSpan = 2.2f;

AiPlayer* PlayerOf(const AiCharacterBehaviour* behaviour)
{
    return behaviour != nullptr ? behaviour->GetPlayer() : nullptr;
}

AiPlayer* AsPlayer(AiCharacter* character)
{
    // The class test comes first, so the downcast is done only for a character that is a player.
    return IsA(character, AiClassId::PLAYER) != 0 ? static_cast<AiPlayer*>(character) : nullptr;
}

void TellPossession(AiPlayer* player, int gained)
{
    if (player == nullptr) {
        return;
    }
    if (AiCharacterBehaviour* active = player->GetActiveBehaviour()) {
        active->OnPossessionChange(gained);
    }
}

bool NearlyEqual(float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; }

Vec4 Horizontal(const Vec4& v)
{
    const float len = BallVec::HorizontalLength(v);
    // Written as a negated comparison so that a NaN length gives the zero vector too, instead of
    // being divided by.
    if (!(len > 1e-6f)) {
        return Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return Vec4{v.x / len, 0.0f, v.z / len, 0.0f};
}

// Whether a ball at x moving with x velocity vx heads for the goal line of
// its own half.
bool HeadsForItsGoalLine(float x, float vx) { return (x > 0.0f && vx > 0.0f) || (x < 0.0f && vx < 0.0f); }

// A prediction the ball holds one reference on (null: no room for it).
BallPrediction* HeldPrediction(float factor, float kindValue)
{
    BallPrediction* made = new BallPrediction(factor, kindValue);
    if (made != nullptr) {
        made->AddRef();
    }
    return made;
}

// Lets go of the reference the pointer holds, if any.
template <class T>
void LetGo(T*& held)
{
    // Clearing the pointer after the release keeps a second call from releasing the same reference
    // again.
    if (held != nullptr) {
        held->Release();
        held = nullptr;
    }
}

}  // namespace

// ------------------------------------------------------------------ life

void* AiBall::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }

void AiBall::operator delete(void* block) noexcept { AiFree(block); }

// The class's operator new is noexcept, so when the allocator returns null no constructor runs and
// the caller gets null.
AiBall* AiBall::Create() { return new AiBall; }

AiBall::AiBall()
{
    body.m_Radius = kRadius;
    // The listener and the registered body are in place before the two predictions are made.
    body.m_pListener = this;
    BallPrediction::SetBallBody(&body);
    prediction = HeldPrediction(1.33f, 3.0f);
    secondPrediction = HeldPrediction(0.9f, 1.0f);
}

AiBall::~AiBall()
{
    LetGo(prediction);
    LetGo(secondPrediction);
    history.Clear();
    LetGo(officialToucher);
    // Unregisters the body only if it is still this ball's; another ball may have registered its
    // own since.
    if (BallPrediction::GetBallBody() == &body) {
        BallPrediction::SetBallBody(nullptr);
    }
    body.m_pListener = nullptr;
}

void AiBall::Reset()
{
    history.Clear();
    body.Reset();
    stateFlags &= ~(kExitSearched | kOutOfPlay | kLeavesPitch);
    LetGo(officialToucher);
    state = kLoose;
    contactTime = kUnset;
    touchTime = kUnset;
    lastToucher = nullptr;
    lastOutfieldToucher = nullptr;
    flightOwner = nullptr;
    possessor = nullptr;
    placementFlags |= 1u;
}

void AiBall::PlaceAt(const Vec4& position)
{
    body.PlaceAtRest(position);
    state = kLoose;
    flightOwner = nullptr;
    possessor = nullptr;
    placementFlags |= 1u;
    if (BallSceneObject* scene = BallSceneObject::Instance()) {
        scene->TakeState(body.m_Position, body.m_Orientation);
    }
    // A line crossing noted before the move must not let CheckOutOfPlay raise a goal or a ball out
    // for the new position.
    lineCrossingPending = 0;
    lineCrossingInGoal = 0;
}

// ------------------------------------------------------------------ launches

void AiBall::Launch(AiPlayerAction* action, const BallLaunch& launch)
{
    if (action == nullptr) {
        return;  // a launch always names its action
    }
    pending.record = launch;
    pending.action = action;
    pending.flags &= ~kDeflection;
    // Uses the pending record at once and clears it, so PostUpdate does not find it and start the
    // flight a second time.
    OnLaunched();
}

void AiBall::LaunchDeflection(AiPlayerAction* action, const BallLaunch& launch, int noTouch, float value)
{
    if (action == nullptr) {
        return;
    }
    pending.record = launch;
    pending.action = action;
    pending.value = value;
    // The flags are built afresh, so a no-touch mark from an earlier deflection cannot carry over
    // into this one.
    pending.flags = (noTouch != 0 ? kDeflectionNoTouch : 0u) | kDeflection;
    OnDeflected();
}

void AiBall::ClearPendingLaunch()
{
    pending.action = nullptr;
    pending.value = kUnset;
    pending.flags = 0;
    pending.record.m_Pending = 0;
}

void AiBall::OnLaunched()
{
    // Action and player are read out first because ClearPendingLaunch empties the pending action
    // before the method ends.
    AiPlayerAction* action = pending.action;
    AiPlayer* player = PlayerOf(action);
    const float now = AiNow();
    state = kLoose;
    flightOwner = nullptr;
    placementFlags |= 1u;
    // A ball that starts outside is marked as waiting, which makes CheckOutOfPlay hold back its
    // verdict until the ball has come in or its time is up.
    if (!IsInside(body.m_Position)) {
        stateFlags |= kWaitForInside;
    } else {
        stateFlags &= ~kWaitForInside;
    }
    // The cached prediction describes the old flight; clearing the flag makes GetFlightPrediction
    // compute a new one when next asked.
    predictionFlags = 0;
    touchTime = now;
    body.StartFlight(pending.record);
    history.Record(action);
    FollowPass(action, player);
    touchKind = kTouchLaunched;
    if (IsA(action, AiClassId::PASPECIALPASS) != 0) {
        if (BallChase* chase = BallChase::Instance()) {
            chase->Stop();
        }
    }
    // Has to follow StartFlight, whose velocity it reads, and come before NotifyTouch, which
    // measures the angle between the old and the new direction.
    UpdateTravelDirection();
    stateFlags &= ~kExitSearched;
    NotifyTouch(player);
    TestOffside(player);
    // The player is credited with the touch but possesses nothing, since the ball has left him.
    SetPossessor(player, 1);
    RunWorldUpdate();
    ClearPendingLaunch();
    // Comes after SetPossessor, because sorting the exit by kind depends on lastToucher being the
    // player who launched.
    PredictExit();
}

void AiBall::OnDeflected()
{
    AiPlayerAction* action = pending.action;
    AiPlayer* player = PlayerOf(action);
    const int noTouch = (pending.flags & kDeflectionNoTouch) != 0 ? 1 : 0;
    const float now = AiNow();
    state = kLoose;
    placementFlags |= 1u;
    predictionFlags = 0;
    touchTime = now;
    // A deflection that does not count as a touch leaves the history, the pass on its way and the
    // wait for coming inside as they were.
    if (noTouch == 0) {
        history.Record(action);
        FollowPass(action, player);
        EndWaitForInside();
    }
    const int keeps = PaOneTime::KeepsBallOf(action);
    BallChase* chase = BallChase::Instance();
    if (chase != nullptr) {
        chase->Stop();
    }
    body.StartFlight(pending.record);
    UpdateTravelDirection();
    stateFlags &= ~kExitSearched;
    // A player who keeps the ball is entered as last toucher later by SetPossessor, so the touch
    // fields are filled here for the other cases. touchKind takes noTouch itself: 0 when the
    // deflection counts, 1 when it does not.
    if (keeps == 0 || noTouch != 0) {
        lastToucher = player;
        if (player != nullptr && !player->IsKeeper()) {
            lastOutfieldToucher = player;
        }
        possessionCredit = PaOneTime::CountsAsTouchOf(action) == 0 ? 0 : 1;
        touchKind = noTouch;
        if (noTouch == 0 && possessionCredit == 1) {
            TestOffside(player);
        }
    } else {
        touchKind = kTouchLaunched;
    }
    ClearPendingLaunch();
    NotifyTouch(player);
    // Possession stays as it was. The exit search is not run here either, but kExitSearched was
    // cleared above, so UpdateIfStale will run it on demand.
    if (noTouch != 0) {
        return;
    }
    if (keeps != 0) {
        placementFlags &= ~1ull;
        if (player != nullptr) {
            if (PrPossessor* role = new PrPossessor(player)) {
                role->Start();
            }
        }
        SetPossessor(player, 0);
    } else {
        AiGame* game = gAiGame;
        // With nobody owning the flight, the present possessor becomes its owner; if there is
        // none, the deflecting player is made possessor first and the game is told of the gain.
        if (flightOwner == nullptr) {
            if (possessor == nullptr) {
                possessor = player;
                if (game != nullptr) {
                    game->OnPossessionGained(1, 1, player, player);
                }
            }
            flightOwner = possessor;
            // The owner set above survives this call: for a loose ball SetPossessor clears
            // flightOwner only when it is given a player. The old possessor's behaviour is told of
            // the loss.
            SetPossessor(nullptr, 0);
        } else if (game != nullptr) {
            game->OnPossessionGained(1, 0, flightOwner, nullptr);
        }
        RunWorldUpdate();
    }
    PredictExit();
}

// ------------------------------------------------------------------ touches

void BallTouchHistory::Record(AiPlayerAction* action)
{
    const AiPlayer* toucher = action != nullptr ? action->GetPlayer() : nullptr;
    const int team = toucher != nullptr && toucher->team != nullptr ? toucher->team->index : -1;
    // An empty history has no earlier touch to continue from, so the remembered giver and receiver
    // are dropped.
    if (GetCount() == 0) {
        m_GiverId = m_ReceiverId = m_ReceiverTeam = -1;
    }
    // Further touches by the same player change nothing, so the giver is kept while he dribbles.
    if (toucher != nullptr && (toucher->id != m_ReceiverId || team != m_ReceiverTeam)) {
        const bool openPlay = gAiGame != nullptr && gAiGame->GetGameStateId() == AiClassId::GSNORMALPLAY;
        // In normal play, 7 and then 9 of one team give giver 7 and receiver 9. If 4 of the other
        // team touches next, the giver becomes -1 and the receiver 4.
        m_GiverId = openPlay && team == m_ReceiverTeam ? m_ReceiverId : -1;
        m_ReceiverId = toucher->id;
        m_ReceiverTeam = team;
    }
    PushFront(action);
}

const AiPlayer* BallTouchHistory::AssistFor(const AiPlayer* scorer, const AiTeam* team) const
{
    // Opponents and the scorer are skipped without ending the search, so a team mate's touch
    // further along the history still counts.
    for (int i = 0; i < GetCount(); ++i) {
        const AiPlayerAction* action = At(i);
        const AiPlayer* toucher = action != nullptr ? action->GetPlayer() : nullptr;
        if (toucher != nullptr && toucher != scorer && toucher->team == team) {
            return toucher;
        }
    }
    return nullptr;
}

void AiBall::OnPlayerTouch(AiPlayerAction* action, int updateNow)
{
    AiPlayer* player = PlayerOf(action);
    state = kLoose;
    // Must be read before the new action is recorded below, after which the shot would no longer
    // be at the front.
    if (action != nullptr && IsA(history.Front(), AiClassId::PASHOT) != 0) {
        int kind = ShotOutcomeRecord::kOtherTouch;
        if (player != nullptr && player->IsKeeper()) {
            kind = ShotOutcomeRecord::kKeeperTouch;
        }
        // A free-kick role's marker (kind 6) comes with the free-kick roles.
        ShotOutcomeRecord::ReportShot(kind, body.m_Position, Speed());
    }
    if (action != nullptr && player != nullptr && player->IsKeeper()) {
        RaiseKeeperTouchEvent(player);
    }
    // Also has to come before the recording: it works from the front of the history and from
    // touchTime, which here still belong to the previous touch.
    RefreshRolesAfterTouch();
    if (action != nullptr) {
        history.Record(action);
        FollowPass(action, player);
        EndWaitForInside();
    }
    touchKind = kTouchPlayer;
    // Stays 1 when there is no player. With one, SetPossessor sets it again: 1 if nobody possessed
    // the ball before, otherwise 0.
    possessionCredit = 1;
    SetPossessor(player, 1);
    NotifyTouch(player);
    if (updateNow != 0) {
        UpdateTravelDirection();
        RunWorldUpdate();
        PredictExit();
    }
}

void AiBall::SendPassPlayed(int type, int flag, const AiPlayer* receiver)
{
    BallPlayedEvent event;
    event.type = type;
    event.playerId = passInFlight.passerId;
    event.team = passInFlight.team;
    event.flag = flag;
    event.receiverId = static_cast<std::int16_t>(receiver != nullptr ? receiver->GetDatabaseId() : -1);
    // Emptied once its fields are in the event and before the event goes out, so the same pass is
    // not reported twice.
    passInFlight = PassInFlight{};
    gEventManager.m_BallPlayedEvents.Send(&event);
}

void AiBall::FollowPass(const AiPlayerAction* action, const AiPlayer* player)
{
    const int team = player != nullptr && player->team != nullptr ? player->team->index : -1;
    // The passer's own touch leaves his pass on its way, unless he plays
    // the ball anew: then it stayed with his team.
    const bool passer = player != nullptr && team == passInFlight.team &&
                        player->GetDatabaseId() == passInFlight.passerId;
    const bool launch = IsA(action, AiClassId::PAPASS) != 0;
    // Without this test the passer's own launch, recorded again, would settle the pass as received
    // by himself.
    if (launch && action == passInFlight.action) {
        return;  // the pass on its way recorded once more
    }
    if (passInFlight.type >= 0 && player != nullptr && (!passer || launch)) {
        const bool mate = team == passInFlight.team;
        // The even types mark a pass that stayed with the team and the next odd number one that
        // did not: a cross, type 4, taken by an opponent is sent as type 5 with flag 1.
        SendPassPlayed(mate ? passInFlight.type : passInFlight.type + 1, mate ? 0 : 1, player);
    }
    if (launch && player != nullptr && team >= 0) {
        int type = 0;
        // The cross is tested first, so an action that is both a cross and an air pass counts as a
        // cross.
        if (IsA(action, AiClassId::PACROSS) != 0) {
            type = 4;
        } else if (IsA(action, AiClassId::PAAIRPASS) != 0) {
            type = 2;
        }
        passInFlight.type = type;
        passInFlight.passerId = static_cast<std::int16_t>(player->GetDatabaseId());
        passInFlight.team = team;
        passInFlight.action = action;
    }
}

void AiBall::SettlePassOnStop()
{
    if (passInFlight.type >= 0) {
        // A pass still on its way when play stops reached nobody: type 0 is sent as 1, with flag 0
        // and receiver -1.
        SendPassPlayed(passInFlight.type + 1, 0, nullptr);
    }
}

void AiBall::RaiseKeeperTouchEvent(AiPlayer* keeper)
{
    // A keeper who is blocking raises no touch event.
    if (IsA(keeper->GetActiveBehaviour(), AiClassId::PAKEEPERBLOCK) != 0) {
        return;
    }
    BallEventRecord event(BallEventRecord::kKeeperTouch, Vec4{0.0f, 0.0f, 0.0f, 0.0f}, Speed());
    event.playerId = static_cast<std::int16_t>(keeper->GetDatabaseId());
    event.team = static_cast<std::uint8_t>(keeper->team != nullptr ? keeper->team->index : 0);
    event.towardsGoalLine = HeadsForItsGoalLine(body.m_Position.x, body.m_Velocity.x) ? 1 : 0;
    BallEventRecord::Send(event);
}

void AiBall::OnOfficialTouch(AiExtraAction* action, int updateNow)
{
    state = kLoose;
    RefreshRolesAfterTouch();
    if (action != nullptr) {
        // The new action gains its reference before the old one loses its own. If both are the
        // same object, the other order could destroy it in between.
        action->AddRef();
    }
    if (officialToucher != nullptr) {
        officialToucher->Release();
    }
    officialToucher = action;
    touchKind = kTouchOfficial;
    possessionCredit = 1;
    SetPossessor(nullptr, 1);
    if (updateNow != 0) {
        UpdateTravelDirection();
        NotifyTouch(nullptr);
        if (gAiGame != nullptr) {
            gAiGame->OnPossessionGained(1, 0, nullptr, nullptr);
        }
        // Set by hand, because SetPossessor updates touchTime only for a gain, and with no player
        // a loose ball has none.
        touchTime = AiNow();
        RunWorldUpdate();
        PredictExit();
    }
}

void AiBall::OnWoodwork(int part)
{
    (void)part;
    state = kLoose;
    // The body has bounced already: the travel direction is still the one
    // the ball came in with.
    const bool towardsLine = HeadsForItsGoalLine(body.m_Position.x, travelDirection.x);
    // touchKind is read before it is overwritten below: a shot counts as hitting the woodwork only
    // if nothing else touched the ball since its launch.
    if (IsA(history.Front(), AiClassId::PASHOT) != 0 && touchKind == kTouchLaunched && towardsLine) {
        ShotOutcomeRecord::ReportShot(ShotOutcomeRecord::kWoodwork, body.m_Position, Speed());
    }
    touchKind = kTouchWoodwork;
    possessionCredit = -1;
    contactTime = AiNow();
    UpdateTravelDirection();
    RefreshRolesAfterTouch();
    SetPossessor(nullptr, 1);
    RunWorldUpdate();
    PredictExit();
}

void AiBall::OnNetContact()
{
    state = kLoose;
    touchKind = kTouchNet;
    possessionCredit = -1;
    contactTime = AiNow();
    UpdateTravelDirection();
    // Run before anything else is updated. If the ball proves to be out, as one in the goal's net
    // can be, roles and possession stay as they were for the stoppage.
    CheckOutOfPlay();
    if ((stateFlags & kOutOfPlay) == 0) {
        RefreshRolesAfterTouch();
        SetPossessor(nullptr, 1);
        RunWorldUpdate();
        PredictExit();
    }
}

void AiBall::OnLineCrossing(int line, const Vec4& point)
{
    // Only notes the crossing. CheckOutOfPlay turns it into a goal or a ball out, and only if it
    // runs within 0.05 seconds.
    lineCrossingPending = 1;
    lineCrossingTime = AiNow();
    lineCrossingInGoal = 0;
    const Pitch* pitch = Pitch::Instance();
    if (line == 0 && pitch != nullptr) {
        // The goals of both ends share their size; the ball's centre must be
        // inside the posts and under the bar.
        const PitchGoal& goal = pitch->goals[point.x > 0.0f ? 1 : 0];
        // Both tests are strict: with a goal 7.32 wide, the centre must be less than 3.66 from the
        // middle.
        if (std::fabs(point.z) < goal.goalWidth * 0.5f && point.y < goal.height) {
            lineCrossingInGoal = 1;
        }
    }
}

bool AiBall::TakeContactThisFrame()
{
    // Reading the mark clears it, so one contact is reported to one caller.
    const bool set = contactThisFrame != 0;
    contactThisFrame = 0;
    return set;
}

void AiBall::SetLoose()
{
    state = kLoose;
    placementFlags |= 1u;
    predictionFlags = 0;
    RefreshRolesAfterTouch();
    SetPossessor(nullptr, 1);
    flightOwner = nullptr;
    UpdateTravelDirection();
    touchKind = kTouchSetLoose;
    stateFlags &= ~kExitSearched;
    // Started only now, because RefreshRolesAfterTouch above stops a running chase.
    if (BallChase* chase = BallChase::Instance()) {
        chase->Start();
    }
    PredictExit();
}

void AiBall::ReleaseHeld(int force)
{
    if (state != kHeld && force == 0) {
        return;
    }
    placementFlags |= 1u;
    // Remembered here because ClearHolderIf can set possessor to null, and the shootout case below
    // still needs the holder's facing.
    AiPlayer* holder = possessor != nullptr ? possessor : flightOwner;
    if (holder != nullptr) {
        ClearHolderIf(holder);
    }
    Vec4 v{0.0f, -0.01f, 0.0f, 0.0f};
    const AiGame* game = gAiGame;
    const bool shootout = game != nullptr && (game->GetGameStateId() == AiClassId::GSPENALTYSHOOTOUT ||
                                              game->previousStateId == AiClassId::GSPENALTYSHOOTOUT);
    // In a shootout the ball leaves the hands at 12 along the holder's facing, which is 0.24 for
    // the single frame applied below; otherwise it just drops.
    if (shootout && holder != nullptr) {
        const Vec4 facing = Horizontal(holder->facing);
        v.x += facing.x * 12.0f;
        v.z += facing.z * 12.0f;
    }
    body.SetPosition(BallVec::AddScaled(body.m_Position, v, kFrame));
    BallLaunch launch;
    body.MakeLaunch(launch, v);
    // A released ball falls from the hands.
    launch.m_BodyState = BallPhysics::kAirborne;
    body.StartFlight(launch);
    state = kLoose;
    touchTime = AiNow();
    touchKind = kTouchLaunched;
    // Both are cleared directly and not through SetPossessor, so no behaviour or game callback
    // hears of the release.
    flightOwner = nullptr;
    possessor = nullptr;
    UpdateTravelDirection();
    PredictExit();
}

void AiBall::SetHolder(int hold, AiCharacter* character)
{
    AiPlayer* player = AsPlayer(character);
    if (hold == 1) {
        const AiPlayer* holder = flightOwner != nullptr ? flightOwner : possessor;
        // Holding again by the same player returns early, so the touch is not announced a second
        // time.
        if (state == kHeld && player != nullptr && player == holder) {
            return;
        }
        // Must be set before SetPossessor, which takes a different path for a held ball than for a
        // loose one.
        state = kHeld;
        SetPossessor(player, 0);
        NotifyTouch(player);
        return;
    }
    if (flightOwner != nullptr) {
        // While the flight has an owner, he alone stays on record after the release; without one,
        // the possessor is kept.
        possessor = nullptr;
    }
    state = kLoose;
}

int AiBall::ClearHolderIf(AiCharacter* character)
{
    if (state == kHeld && character != nullptr &&
        (character == static_cast<AiCharacter*>(possessor) || character == static_cast<AiCharacter*>(flightOwner))) {
        SetHolder(0, nullptr);
        return 1;
    }
    return 0;
}

// ------------------------------------------------------------------ possession

void AiBall::SetPossessor(AiPlayer* player, int noPossession)
{
    AiPlayer* old = possessor;
    // With noPossession set, the player still counts as toucher below although nobody becomes
    // possessor.
    possessor = noPossession != 0 ? nullptr : player;
    bool gained = false;
    bool told = false;
    bool report = false;
    BallChase* chase = BallChase::Instance();
    if (state == kHeld) {
        if (player != old) {
            if (old != nullptr && IsA(old->role, AiClassId::PRPOSSESSOR) != 0) {
                old->RefreshRole();
            }
            if (flightOwner != nullptr && flightOwner != player) {
                flightOwner = nullptr;
                if (chase != nullptr) {
                    chase->Stop();
                }
            } else if (chase != nullptr) {
                chase->Stop();
            }
            // If the taker already owned the flight, the ball never left him: the chase is
            // stopped, but no gain is recorded and nobody is told.
            if (flightOwner == nullptr) {
                TellPossession(player, 1);
                NotifyTouch(player);
                gained = true;
                told = true;
                report = true;
            }
        }
    } else if (state == kLoose) {
        // Compared with the new possessor, not the player, so a possessor who plays the ball away
        // is told that he has lost it.
        if (old != nullptr && old != possessor) {
            TellPossession(old, 0);
            told = true;
        }
        if (player != nullptr) {
            report = true;
            if (noPossession == 0) {
                // Telling the new possessor's behaviour is telling of the
                // change: the game acts on it.
                TellPossession(player, 1);
                told = true;
                if (chase != nullptr) {
                    chase->Stop();
                }
            }
            // A touch by any player ends the earlier ownership of the flight. OnDeflected passes
            // null when it wants the owner kept.
            flightOwner = nullptr;
            gained = true;
        }
    }
    stateFlags &= ~kLeavesPitch;
    if (gained) {
        lastToucher = player;
        touchTime = AiNow();
        if (player != nullptr && !player->IsKeeper()) {
            lastOutfieldToucher = player;
        }
        // Credit is 1 only for a touch without possession of a ball that nobody possessed before.
        possessionCredit = noPossession != 0 && old == nullptr ? 1 : 0;
    }
    if (report && gAiGame != nullptr) {
        gAiGame->OnPossessionGained(gained ? 1 : 0, told ? 1 : 0, player, possessor);
    }
}

void AiBall::NotifyTouch(AiPlayer* player)
{
    const float now = AiNow();
    // Computed once per moment: several calls at the same time keep the first angle, as the
    // previous direction is overwritten at the end of each call.
    if (changeAngleTime != now) {
        float dot = BallVec::Dot(previousTravelDirection, travelDirection);
        // Rounding can bring the product of two unit vectors slightly past 1, for which acos would
        // return NaN.
        dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
        changeAngle = std::acos(dot);
        changeAngleTime = now;
    }
    if (AiGame* game = gAiGame) {
        for (AiTeam* team : game->teams) {
            if (team != nullptr) {
                team->UpdateWorld(player);
            }
        }
    }
    if (TackleSystem* tackles = TackleSystem::Instance()) {
        tackles->OnPossessionChange(player);
    }
    // Stored last, since the angle above needs the direction from before this touch.
    previousTravelDirection = travelDirection;
}

void AiBall::RefreshRolesAfterTouch()
{
    BallChase* chase = BallChase::Instance();
    // A touch ends a running chase; both teams' chasers are taken out before it stops.
    if (chase != nullptr && (chase->stateFlags & BallChase::kRunning) != 0) {
        chase->Remove(BallChase::GetTeamChaser(0), 1);
        chase->Remove(BallChase::GetTeamChaser(1), 1);
        chase->Stop();
    }
    // Roles are refreshed only within two frames, 0.04 seconds, of touchTime. The negated
    // comparison also returns for a NaN difference.
    if (!(std::fabs(AiNow() - touchTime) <= 2.0f * kFrame + 1e-5f) || history.GetCount() == 0) {
        return;
    }
    AiPlayerAction* newest = history.Front();
    if (IsA(newest, AiClassId::PAPASS) != 0) {
        // The intended receiver chooses a new role unless he is already carrying out the receiving
        // action.
        AiPlayer* receiver = PaOneTime::ReceiverOf(newest);
        if (receiver != nullptr && IsA(receiver->role, AiClassId::PRRECEIVER) != 0 &&
            (receiver->action == nullptr || IsA(receiver->action, AiClassId::PRRECEIVER) == 0)) {
            receiver->RefreshRole();
        }
    }
    if (IsA(newest, AiClassId::PACONTROL) != 0 || IsA(newest, AiClassId::PAPASS) != 0 ||
        IsA(newest, AiClassId::PASPECIALPASS) != 0 || IsA(newest, AiClassId::PASHOT) != 0) {
        AiPlayer* player = PlayerOf(newest);
        if (player == nullptr) {
            return;
        }
        // A player who has just played the ball no longer waits for it, so a leftover receiving
        // role or action is replaced. One with the role who is busy with another action is left to
        // finish it.
        const bool actionIsReceiver = player->action != nullptr && IsA(player->action, AiClassId::PRRECEIVER) != 0;
        if (IsA(player->role, AiClassId::PRRECEIVER) != 0) {
            if (player->action == nullptr || actionIsReceiver) {
                player->RefreshRole();
            }
        } else if (actionIsReceiver) {
            player->RefreshRole();
        }
    }
}

// ------------------------------------------------------------------ per frame

void AiBall::PostUpdate()
{
    // Taken up before the body moves, so a flight started here advances in this same frame.
    if (pending.record.m_Pending != 0) {
        if (pending.action == nullptr) {
            ClearPendingLaunch();  // a launch always names its action
        } else if ((pending.flags & kDeflection) != 0) {
            OnDeflected();
        } else {
            OnLaunched();
        }
    }
    if (state == kHeld) {
        travelDirection = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    } else if (state == kLoose || state == kParked) {
        if (state == kLoose) {
            const BallChase* chase = BallChase::Instance();
            const AiGame* game = gAiGame;
            const AiGameState* gs = game != nullptr ? game->gameState : nullptr;
            const float now = AiNow();
            // A chase starts only when nobody has the ball, owns its flight or chases it already.
            // A start time in the future holds it back, except the value 9e20, which also lets it
            // start.
            if (chase != nullptr && possessor == nullptr && touchKind != kTouchDeflectedNoCount &&
                flightOwner == nullptr && BallChase::GetActiveChaser() == nullptr &&
                (chase->startTime <= now || NearlyEqual(chase->startTime, 9e20f, 1e-5f)) &&
                (chase->stateFlags & BallChase::kRunning) == 0 && (stateFlags & kOutOfPlay) == 0 &&
                GetClassIdOf(gs) == AiClassId::GSNORMALPLAY && (gs->stateFlags & AiGameState::kNormalPlayOption) != 0) {
                BallChase::Instance()->Start();
            }
        }
        body.AdvanceFrame();
        if (body.m_ContactThisFrame) {
            // A contact started a new flight: the prediction and the exit
            // search of the old one index samples that are gone.
            predictionFlags = 0;
            stateFlags &= ~kExitSearched;
        }
        UpdateTravelDirection();
    }
    // Checked after the body has moved, so the verdict is about this frame's position.
    CheckOutOfPlay();
    history.Update();
    // The time moves only when the toucher changes, so repeated touches by one player leave it as
    // it is.
    if (lastToucher != previousLastToucher) {
        previousLastToucher = lastToucher;
        touchChangeTime = MatchClock::GetClockTime();
    }
    // Adds 0.02 for each frame at rest, so 50 frames make 1 second, and any movement sets it back
    // to 0.
    timeAtRest = body.m_State == BallPhysics::kAtRest ? timeAtRest + kFrame : 0.0f;
    // A contact mark nobody took during the frame is dropped here.
    contactThisFrame = 0;
}

void AiBall::UpdateTravelDirection()
{
    const Vec4& v = body.m_Velocity;
    const float len = BallVec::Length(v);
    // A ball at rest gets a zero direction, which avoids dividing by a length near 0.
    if (body.m_State == BallPhysics::kAtRest || !(len > 1e-6f)) {
        travelDirection = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    travelDirection = Vec4{v.x / len, v.y / len, v.z / len, 1.0f};
}

void AiBall::RunWorldUpdate()
{
    if (gAiGame != nullptr && gAiGame->gameState != nullptr) {
        gAiGame->gameState->UpdateWorld(nullptr);
    }
}

void AiBall::TestOffside(AiPlayer* player)
{
    if (player == nullptr || player->team == nullptr) {
        return;
    }
    const int team = player->team->index;
    if (AiIsAnyTeamMateOffside(team) != 0) {
        AiRaiseOffsideIncident(team);
    }
}

float AiBall::Speed() const { return BallVec::Length(body.m_Velocity); }

bool AiBall::IsInside(const Vec4& point) const
{
    const Pitch* pitch = Pitch::Instance();
    // Without a pitch every point counts as inside, so a ball cannot go out.
    return pitch == nullptr || pitch->Contains(point, 0, -kRadius);
}

bool AiBall::IsThrowInOn(float window) const
{
    const AiGame* game = gAiGame;
    if (game == nullptr) {
        return false;
    }
    const AiGameState* gs = game->gameState;
    if (IsA(gs, AiClassId::GSTHROWIN) != 0) {
        return true;
    }
    // Just after a throw-in has ended it still counts as on, for as long as the new state is no
    // older than the window.
    return game->previousStateId == AiClassId::GSTHROWIN && gs != nullptr && gs->GetTimeActive() <= window;
}

// ------------------------------------------------------------------ out of play

void AiBall::EndWaitForInside()
{
    // A ball thrown in that a player plays before it came inside waits no
    // longer: still outside, it goes out of play at the next check (else it
    // would lie there for ever).
    if ((stateFlags & kWaitForInside) != 0) {
        // kOutOfPlay goes too, because CheckOutOfPlay raises no incident for a ball already marked
        // as out.
        stateFlags &= ~(kWaitForInside | kOutOfPlay);
    }
}

void AiBall::CheckOutOfPlay()
{
    const AiGame* game = gAiGame;
    const AiGameState* gs = game != nullptr ? game->gameState : nullptr;
    if (IsA(gs, AiClassId::GSTHROWIN) != 0) {
        return;
    }
    // For the first 0.06 seconds after a throw-in the ball may still be on or over the line, so it
    // is not judged yet.
    if (game != nullptr && game->previousStateId == AiClassId::GSTHROWIN && gs != nullptr &&
        gs->GetTimeActive() < 3.0f * kFrame) {
        return;
    }
    bool inside = IsInside(body.m_Position);
    // A held ball is where its holder stands: a keeper's hands reaching back
    // over his line as he gathers the ball on it do not carry it out; a
    // keeper who steps over the line with it does.
    if (!inside && state == kHeld) {
        const AiPlayer* holder = possessor != nullptr ? possessor : flightOwner;
        inside = holder != nullptr && IsInside(holder->position);
    }
    const bool normalPlay = IsA(gs, AiClassId::GSNORMALPLAY) != 0;
    // A ball launched from outside (a throw, a corner) has a moment to come
    // onto the pitch; one that stays outside (thrown along the line) is out,
    // or play would go on with a ball nobody may fetch.
    if (normalPlay && !inside && (stateFlags & kWaitForInside) != 0 && AiNow() - touchTime > kComeInsideTime) {
        stateFlags &= ~kWaitForInside;
        lastIncidentKind = 8;
        lastIncidentPlayer = lastToucher;
        AiRaiseBallOutIncident(lastToucher);
        stateFlags |= kOutOfPlay;
        return;
    }
    // Once the ball is out, or in states other than normal play and the shootout, the flag just
    // follows the position and no incident is raised.
    if ((stateFlags & kOutOfPlay) != 0 || (!normalPlay && IsA(gs, AiClassId::GSPENALTYSHOOTOUT) == 0)) {
        if (inside) {
            stateFlags &= ~kOutOfPlay;
        } else {
            stateFlags |= kOutOfPlay;
        }
        return;
    }
    if ((stateFlags & kWaitForInside) != 0) {
        if (!inside) {
            return;
        }
        // Once inside, the ball has used up its wait; crossing the line again from here counts as
        // out.
        stateFlags &= ~kWaitForInside;
    }
    if (inside) {
        return;
    }
    // The crossing must be less than 0.05 seconds old, about two frames, to belong to this exit.
    if (lineCrossingPending != 0 && AiNow() - lineCrossingTime < 0.05f) {
        AiPlayer* responsible = nullptr;
        for (int i = 0; i < history.GetCount() && responsible == nullptr; ++i) {
            const AiPlayerAction* entry = history.At(i);
            // A keeper's save, block or punch plays the ball too: one over
            // his own line is a corner, not a goal kick for the shooter.
            if (IsA(entry, AiClassId::PASHOT) != 0 || IsA(entry, AiClassId::PAPASS) != 0 ||
                IsA(entry, AiClassId::PATACKLE) != 0 || IsA(entry, AiClassId::PASPECIALPASS) != 0 ||
                IsA(entry, AiClassId::PACONTROL) != 0 || IsA(entry, AiClassId::PAKEEPERSAVE) != 0 ||
                IsA(entry, AiClassId::PAKEEPERBLOCK) != 0 || IsA(entry, AiClassId::PAKEEPERCROSSPUNCH) != 0) {
                responsible = PlayerOf(entry);
            }
        }
        // When no entry qualifies, the possessor answers for the ball, then the flight's owner,
        // then the player at the far end of the history.
        if (responsible == nullptr) {
            responsible = possessor;
        }
        if (responsible == nullptr) {
            responsible = flightOwner;
        }
        if (responsible == nullptr && history.GetCount() > 0) {
            responsible = PlayerOf(history.At(history.GetCount() - 1));
        }
        if (lineCrossingInGoal != 0) {
            lastIncidentKind = 6;
            // A goal goes to the last toucher of any kind, while a ball out goes to the player
            // found by the search above.
            lastIncidentPlayer = lastToucher;
            AiRaiseGoalIncident(lastToucher);
        } else {
            lastIncidentKind = 8;
            lastIncidentPlayer = responsible;
            AiRaiseBallOutIncident(responsible);
        }
        lineCrossingPending = 0;
        lineCrossingInGoal = 0;
    } else {
        // Out with no fresh crossing on record, so the incident names no player.
        lastIncidentKind = 8;
        lastIncidentPlayer = nullptr;
        AiRaiseBallOutIncident(nullptr);
    }
    // Later checks then take the early branch above, which makes one incident per exit until the
    // ball is back inside.
    stateFlags |= kOutOfPlay;
}

void AiBall::UpdateIfStale()
{
    if ((stateFlags & kExitSearched) == 0) {
        PredictExit();
    }
}

void AiBall::PredictExit()
{
    // Set before the early returns, so a search that finds nothing also counts as done and
    // UpdateIfStale does not repeat it.
    stateFlags |= kExitSearched;
    stateFlags &= ~kLeavesPitch;
    exitKind = -1;
    exitPosition = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    exitTime = -1.0f;
    // Brings kOutOfPlay up to date first, since a ball already out needs no search.
    CheckOutOfPlay();
    if (body.m_State == BallPhysics::kAtRest || state == kHeld || (stateFlags & kOutOfPlay) != 0) {
        return;
    }
    const int last = static_cast<int>(body.m_SampleCount) - 1;
    const int cur = static_cast<int>(body.m_CurrentSample);
    if (last <= 0) {
        return;
    }
    const auto insideAt = [this](int i) { return IsInside(body.GetSamplePosition(static_cast<unsigned>(i))); };
    int stretches = 1;
    if (!insideAt(last) && IsThrowInOn(2.0f * kFrame)) {
        // A ball thrown in starts outside, so its first stretch outside is the throw itself and
        // the second is the real exit.
        stretches = 2;
    }
    // Straight flight: the last sample says it all.
    const Vec4 toLast = Horizontal(BallVec::Sub(body.GetSamplePosition(static_cast<unsigned>(last)), body.m_Position));
    const Vec4 heading = Horizontal(travelDirection);
    // A product above 0.99 means less than about 8 degrees between the heading and the line to the
    // last sample. Zero vectors give 0 and go on to the full search.
    if (toLast.x * heading.x + toLast.z * heading.z > 0.99f) {
        if (insideAt(last)) {
            return;
        }
        stateFlags |= kLeavesPitch;
    }
    // Counts the stretches outside: true at the sample that starts the
    // stretch that completes the count.
    bool crossing = false;
    int count = stretches;
    const auto completes = [&](int i) {
        if (insideAt(i)) {
            crossing = false;
            return false;
        }
        // Counts only the first sample of a stretch: for out, out, in, out with a count of 2, the
        // fourth sample completes it.
        if (crossing) {
            return false;
        }
        crossing = true;
        return --count == 0;
    };
    int exit = -1;
    bool decided = false;
    int i = cur;
    // Tests every tenth sample and then narrows down, which saves most of the bounds tests on a
    // long flight.
    for (; i <= last; i += 10) {
        if (!completes(i)) {
            continue;
        }
        decided = true;
        if (i == cur) {
            exit = (stateFlags & kLeavesPitch) != 0 ? cur : -1;
        } else {
            int j = i - 1;
            // Walks back to the last sample inside: if 40 is the first hit and 35 is inside while
            // 36 to 39 are not, the exit is 36.
            while (j > cur && !insideAt(j)) {
                --j;
            }
            exit = insideAt(j) ? j + 1 : j;
        }
        break;
    }
    // Covers the tail that the steps of ten jumped over: from 0 with a last sample of 47, the loop
    // above tests up to 40 and this one 41 to 47.
    for (int k = i - 10 + 1; !decided && k <= last; ++k) {
        if (completes(k)) {
            exit = k;
            decided = true;
        }
    }
    if (exit < 0) {
        return;
    }
    exitSample = exit;
    exitTime = AiNow() + body.TimeAtSample(static_cast<unsigned>(exit - cur));
    stateFlags |= kLeavesPitch;
    exitPosition = body.GetSamplePosition(static_cast<unsigned>(exit));
    // Needs exitPosition, so it comes last.
    ClassifyExit();
}

void AiBall::ClassifyExit()
{
    const AiPlayer* toucher = lastToucher;
    if (toucher == nullptr) {
        exitKind = -1;
        return;
    }
    const Pitch* pitch = Pitch::Instance();
    const float length = pitch != nullptr ? pitch->length : 105.0f;
    const float goalWidth = pitch != nullptr ? pitch->goals[0].goalWidth : 7.32f;
    const bool team0 = toucher->team != nullptr && toucher->team->index == 0;
    const float x = exitPosition.x;
    // Short of the goal line by more than 0.1 the ball leaves over a side line: on a pitch of
    // length 105 that is |x| below 52.4.
    if (std::fabs(x) < length * 0.5f - 0.1f) {
        exitKind = team0 ? 6 : 2;
        return;
    }
    // Half the goal's width plus 0.1 of slack: 3.76 for a width of 7.32.
    const bool inGoal = std::fabs(exitPosition.z) <= goalWidth * 0.5f + 0.1f;
    const AiGame* game = gAiGame;
    const AiTeam* first = game != nullptr ? game->teams[0] : nullptr;
    const bool team0EndSet = first != nullptr && first->end != 0;
    // The first team's end flag swaps the two ends, so the kinds follow the teams when they change
    // sides.
    const bool endA = team0EndSet ? x < 0.0f : x > 0.0f;
    if (endA) {
        // With the flag unset and an exit at x 52.5 beside the goal, a last touch by team 0 gives
        // 7 and one by the other team 1; at x -52.5 they give 5 and 3.
        exitKind = inGoal ? 0 : (team0 ? 7 : 1);
    } else {
        exitKind = inGoal ? 4 : (team0 ? 5 : 3);
    }
}

// ------------------------------------------------------------------ queries

BallPrediction* AiBall::GetFlightPrediction()
{
    if (body.m_State == BallPhysics::kAtRest) {
        return nullptr;
    }
    // Computed on the first request and reused until a launch, a contact or SetLoose clears the
    // flag.
    if ((predictionFlags & kPredictionCurrent) == 0) {
        UpdatePrediction();
    }
    return prediction;
}

void AiBall::UpdatePrediction()
{
    if (prediction != nullptr) {
        // The old points are cleared first, then the flight is computed anew for the next 2.2
        // seconds.
        prediction->Clear();
        prediction->Compute(0.0f, kPredictionSpan);
    }
    // Set even when there is no prediction object, so the work is not tried again on each request.
    predictionFlags |= kPredictionCurrent;
}

float AiBall::GetTimeBetweenPredictionPoints() const
{
    if (body.m_State == BallPhysics::kAtRest || body.m_CurrentSample >= body.m_SampleCount) {
        return -1.0f;
    }
    // Up to the flight's last sample: what lies past it is left from an
    // earlier flight or was never written.
    return body.TimeAtSample(body.m_SampleCount - 1) - body.TimeAtSample(body.m_CurrentSample);
}

// Runs from the last change of toucher, not from the last touch: a player touching the ball
// repeatedly does not restart it.
float AiBall::GetTimeSinceTouched() const { return MatchClock::GetClockTime() - touchChangeTime; }

int AiBall::IsPossessorChallengeable() const
{
    // A ball nobody possesses is open to everyone.
    if (possessor == nullptr) {
        return 1;
    }
    const AiCharacterBehaviour* active = possessor->GetActiveBehaviour();
    static const int kUnchallengeable[] = {
        AiClassId::PRKEEPERPOSSESSOR, AiClassId::PAKEEPERGROUNDPASS, AiClassId::PAKEEPERAIRPASS,
        AiClassId::PAKEEPERCROSSCATCH, AiClassId::PAKEEPERSAVE,      AiClassId::PAKEEPERGRAB,
        AiClassId::PRTHROWINTAKER,
    };
    // Tests the possessor's active behaviour against the keeper's hold, catches and passes and the
    // throw-in; one match is enough to rule out a challenge.
    for (int id : kUnchallengeable) {
        if (IsA(active, id) != 0) {
            return 0;
        }
    }
    return 1;
}
