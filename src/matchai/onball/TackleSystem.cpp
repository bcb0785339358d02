/*
 * Keeps one current tackler for the whole match and settles what his tackle does to the opponent.
 * Tackles call in through the hooks that Create installs: registering may replace the current
 * tackler, contact and clearing update his record, and a struck victim gets a reaction object.
 * Update is the per-frame part, which drops a tackler whose action is no longer a tackle and then
 * asks, until it is settled, whether the victim rides the tackle. Possession changes arrive
 * separately, update the carrier's timers and are passed on to running tackles and tackle brains.
 */
#include "matchai/onball/TackleSystem.h"

#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/PaTackled.h"
#include "matchai/onball/TackleBrain.h"
#include "matchai/onball/TackleHooks.h"
#include "matchai/onball/TeamPassTracker.h"

#include <cmath>
#include <new>

TackleSystem* TackleSystem::ms_pInstance = nullptr;

namespace {

constexpr float kRideCos = 0.81915206f;        // cos 35 degrees
constexpr float kBehindCos = -0.5f;            // cos 120 degrees
constexpr float kTurnAngle = 0.61086524f;      // 35 degrees
constexpr float kSecondsPerFrame = 0.02f;

// Squared ground distance with height left out, so a limit compared with it must be squared too.
float TackleGround2(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// Whether the action is one of the tackles.
bool IsTackle(const AiCharacterBehaviour* behaviour) { return IsA(behaviour, PaTackle::kClassId) != 0; }

// Null for a null player or one whose running action is not a tackle, so callers can use the
// result as the test as well.
PaTackle* TackleOf(const AiPlayer* player)
{
    if (player == nullptr || !IsTackle(player->action)) {
        return nullptr;
    }
    return static_cast<PaTackle*>(player->action);
}

bool HasStruck(const PaTackle* tackle) { return tackle->contact; }
AiPlayer* VictimOf(const PaTackle* tackle) { return tackle->target; }
bool IsMotionRunning(const PaTackle* tackle) { return tackle->motionRequested && tackle->plan != nullptr; }

// The control kind of a ball control (4 the controlled first touch).
int ControlKindOf(const AiPlayerAction* control)
{
    (void)control;
    return 0;
}

// The victim already reacts to a tackle, other than by riding it.
bool ReactsOtherThanRiding(const AiPlayer* victim)
{
    const AiPlayerAction* running = victim->action;
    return IsA(running, AiClassId::PATACKLED) != 0 && IsA(running, AiClassId::PARIDETACKLED) == 0;
}

// The ball's latest touch was a ball control of kind 4 by the player.
bool LatestTouchIsKindFourControl(const AiPlayer* player)
{
    AiPlayerAction* newest = gAiGame != nullptr ? gAiGame->GetBallNewestTouch() : nullptr;
    if (newest == nullptr || IsA(newest, PaControl::kClassId) == 0) {
        return false;
    }
    return OwnerPlayer(newest) == player && ControlKindOf(newest) == 4;
}

}  // namespace

namespace {

// The tackles' calls into the system while one exists.
void HookRegister(AiPlayer* tackler)
{
    // The instance is looked up on each call because the hooks stay installed after Destroy; with
    // no system this does nothing.
    if (TackleSystem* system = TackleSystem::Instance()) {
        system->RegisterTackler(tackler);
    }
}
void HookClear(AiPlayer* tackler)
{
    if (TackleSystem* system = TackleSystem::Instance()) {
        system->ClearTackler(tackler);
    }
}
void HookReaction(int classId, PaTackle* tackle, AiPlayer* tackler, AiPlayer* victim)
{
    if (TackleSystem* system = TackleSystem::Instance()) {
        system->StartTackledReaction(classId, tackle, tackler, victim);
    }
}
void HookContact(AiPlayer* tackler)
{
    TackleSystem* system = TackleSystem::Instance();
    // Contact reported by a tackler who is not the current one is ignored, so it cannot mark
    // another tackle's record.
    if (system != nullptr && system->currentTackler == tackler) {
        system->NoteContact();
    }
}
int HookPhase()
{
    const TackleSystem* system = TackleSystem::Instance();
    return system != nullptr ? system->phase : 2;
}

}  // namespace

// Builds the system in AiAlloc memory on the first call and returns that same one until Destroy;
// the result is null if the allocation fails. The outcome hook is passed as null so that a
// listener already installed stays in place.
TackleSystem* TackleSystem::Create()
{
    if (ms_pInstance == nullptr) {
        if (void* block = AiAlloc(sizeof(TackleSystem))) {
            ms_pInstance = new (block) TackleSystem;
            TackleHooks::Install(TackleHooks{HookRegister, HookClear, HookReaction, HookContact, HookPhase, nullptr});
        }
    }
    return ms_pInstance;
}

void TackleSystem::Destroy()
{
    if (ms_pInstance != nullptr) {
        // Placement new built the object, so its destructor is run by hand before the block goes
        // back through AiFree.
        ms_pInstance->~TackleSystem();
        AiFree(ms_pInstance);
        ms_pInstance = nullptr;
    }
}

AiPlayer* TackleSystem::BallCarrier()
{
    return gAiGame != nullptr ? gAiGame->GetBallPossessor() : nullptr;
}

PaTackle* TackleSystem::CurrentTackle() const { return TackleOf(currentTackler); }

// The three flags describe one tackle, so they are cleared with each change of tackler, including
// a change to none.
void TackleSystem::MakeCurrent(AiPlayer* player)
{
    currentTackler = player;
    contactMade = false;
    rideDecided = false;
    ballLoosePending = false;
}

void TackleSystem::Update()
{
    if (phase < 2) {
        ++phase;
    }
    // This comes before the ride check, which would otherwise be asked about a tackler whose
    // tackle has ended.
    if (currentTackler != nullptr && CurrentTackle() == nullptr) {
        MakeCurrent(nullptr);
    }
    if (currentTackler != nullptr && !rideDecided && CheckRide()) {
        rideDecided = true;
    }
}

// Returns 1 when the player becomes the current tackler. Against another running tackle he needs a
// planned contact that is strictly earlier, or a rival with no planned contact: with the current
// touch due at 10.40, one at 10.25 takes over, while one at 10.40 or 10.50 does not. The loser is
// set to no contact and 0 is returned, unless he has already struck, in which case he takes over
// regardless of times.
int TackleSystem::RegisterTackler(AiPlayer* player)
{
    PaTackle* fresh = TackleOf(player);
    if (fresh == nullptr) {
        return 0;
    }
    PaTackle* current = CurrentTackle();
    if (current != nullptr && current != fresh) {
        const bool planned = (fresh->oneTimeFlags & PaOneTime::kContactPlanned) != 0 && fresh->plan != nullptr;
        const bool earlier = (current->oneTimeFlags & PaOneTime::kContactPlanned) == 0 ||
                             fresh->touchTime < current->touchTime;
        if (planned && earlier) {
            MakeCurrent(player);
            return 1;
        }
        if (!HasStruck(fresh)) {
            fresh->SetNoContact(1);
            return 0;
        }
    }
    MakeCurrent(player);
    return 1;
}

void TackleSystem::ClearTackler(AiPlayer* player)
{
    // A tackle that is not the current one may also end and call this, and it must not clear
    // another player's record.
    if (player == nullptr || player != currentTackler) {
        return;
    }
    if (PaTackle* tackle = CurrentTackle()) {
        // A tackle that has already kicked the ball keeps its contact state; one that has not is
        // barred from contact once it loses its place.
        if ((tackle->oneTimeFlags & PaOneTime::kKicked) == 0) {
            tackle->SetNoContact(1);
        }
    }
    MakeCurrent(nullptr);
}

// Takes the ball from a struck victim who takes part in the ball chase. When the tackle makes no
// contact, has already kicked, or is null, the ball is set loose here if the victim still
// possesses it; otherwise only the pending flag is raised.
void TackleSystem::AfterContact(PaTackle* tackle, AiPlayer* victim)
{
    AiGame* game = gAiGame;
    if (game == nullptr || victim == nullptr) {
        return;
    }
    game->ClearBallHolderIf(victim);
    if (BallChase* chase = BallChase::Instance()) {
        chase->Remove(victim, 0);
    }
    const bool noContact = tackle == nullptr || (tackle->oneTimeFlags & PaOneTime::kNoContact) != 0 ||
                           (tackle->oneTimeFlags & PaOneTime::kKicked) != 0;
    if (noContact) {
        if (game->ball != nullptr && game->GetBallPossessor() == victim) {
            game->ball->SetLoose();
        }
    } else {
        ballLoosePending = true;
    }
}

bool TackleSystem::StartTackledReaction(int classId, PaTackle* tackle, AiPlayer* tackler, AiPlayer* victim)
{
    if (victim == nullptr || tackle == nullptr) {
        return false;
    }
    // The steps that can fail come before this function touches the victim's action, role or
    // possession, so a refused reaction is simply deleted and false returned.
    AiObject* made = AiClassRegistry::Create(classId, victim);
    if (made == nullptr) {
        return false;
    }
    if (IsA(made, PaTackled::kClassId) == 0) {
        delete made;
        return false;
    }
    PaTackled* reaction = static_cast<PaTackled*>(made);
    if (!reaction->Setup(tackler, tackle)) {
        delete reaction;
        return false;
    }
    AiGame* game = gAiGame;
    if (victim->IsBallChaseParticipant() != 0) {
        AfterContact(tackle, victim);
    } else if (game != nullptr) {
        if (victim->action != nullptr) {
            victim->EndAction();
        }
        // Read before the role is told and the holder cleared, so the test further down still
        // knows who had the ball before those two calls.
        const bool carried = game->GetBallPossessor() == victim;
        const bool possessorRole = victim->GetRoleId() == AiClassId::PRPOSSESSOR;
        if (possessorRole && victim->role != nullptr) {
            victim->role->OnPossessionChange(0);
        }
        game->ClearBallHolderIf(victim);
        // A player knocked over keeps no ball: telling his possessor role
        // leaves him its possessor, so it is freed here too.
        if (carried && game->ball != nullptr && (!possessorRole || game->GetBallPossessor() == victim)) {
            game->ball->SetLoose();
        }
        victim->RefreshRole();
    }
    if (victim->team != nullptr && victim->team->passTracker != nullptr &&
        victim->team->passTracker->GetReceiver() == victim) {
        victim->team->passTracker->Clear(1);
    }
    // Started last, once possession, role and any pass meant for the victim have been settled.
    reaction->Start();
    return true;
}

// True means the question is settled, with or without a ride, and Update stops asking for this
// tackle; false makes it ask again on the next frame.
bool TackleSystem::CheckRide()
{
    PaTackle* tackle = CurrentTackle();
    if (tackle == nullptr || !IsMotionRunning(tackle)) {
        return false;
    }
    AiPlayer* victim = VictimOf(tackle);
    if (victim == nullptr) {
        return true;
    }
    if (ReactsOtherThanRiding(victim)) {
        return true;
    }
    if (HasStruck(tackle) || tackle->GetKindIndex() == PaTackle::kBlock) {
        return true;
    }
    // The test below needs a contact point and a touch time, so it waits until a contact is
    // planned.
    if ((tackle->oneTimeFlags & PaOneTime::kContactPlanned) == 0) {
        return false;
    }
    // A roll of 0.33 or less settles it without a ride. An unsettled test returns false, so the
    // roll is made afresh on each frame until the players are close enough.
    if (AiRandom::gFloats.Scaled(1.0f) <= 0.33f) {
        return true;
    }
    const int ride = RideTest(currentTackler->position, tackle->contactPoint, tackle->touchTime - AiNow(),
                              victim->position, victim->facing, victim->GetSpeed());
    if (ride == kRideUnsettled) {
        return false;
    }
    // A victim busy with an action gets no ride, yet the question still counts as settled.
    if (ride == kRide && victim->action == nullptr) {
        StartTackledReaction(AiClassId::PARIDETACKLED, tackle, currentTackler, victim);
    }
    return true;
}

int TackleSystem::RideTest(const Vec4& tackler, const Vec4& contact, float timeLeft, const Vec4& victim,
                           const Vec4& victimFacing, float victimSpeed)
{
    // Both 3 frames on: the tackler towards the contact point in time for
    // it, the victim along his facing.
    const float t = 3.0f * kSecondsPerFrame;
    const float toContact = std::sqrt(TackleGround2(contact, tackler));
    Vec4 tacklerAt = tackler;
    if (toContact > 0.0f) {
        // With 4 m to go and 0.4 s left, the tackler covers 4 * 0.06 / 0.4 = 0.6 m. When 0.06 s or
        // less is left he is put at the contact point itself, which also keeps a zero or negative
        // time out of the division.
        const float step = timeLeft > t ? toContact * t / timeLeft : toContact;
        tacklerAt.x += (contact.x - tackler.x) / toContact * step;
        tacklerAt.z += (contact.z - tackler.z) / toContact * step;
    }
    const Vec4 victimAt{victim.x + victimFacing.x * victimSpeed * t, 0.0f, victim.z + victimFacing.z * victimSpeed * t,
                        1.0f};
    // The distance limit uses the predicted positions, while the angles below use the present
    // ones.
    if (TackleGround2(tacklerAt, victimAt) >= 2.5f * 2.5f) {
        return kRideUnsettled;
    }
    // Towards the contact point and towards the victim within 35 degrees,
    // and not from behind him.
    const float cx = contact.x - tackler.x;
    const float cz = contact.z - tackler.z;
    const float vx = victim.x - tackler.x;
    const float vz = victim.z - tackler.z;
    const float lc = std::sqrt(cx * cx + cz * cz);
    const float lv = std::sqrt(vx * vx + vz * vz);
    const float fl = std::sqrt(victimFacing.x * victimFacing.x + victimFacing.z * victimFacing.z);
    // A zero length has no direction and would divide by zero, so it counts as no ride.
    if (lc <= 0.0f || lv <= 0.0f || fl <= 0.0f) {
        return kNoRide;
    }
    const float towards = (cx * vx + cz * vz) / (lc * lv);
    // The cosine between the victim's facing and the direction back to the tackler: 1 from
    // straight ahead, 0 from the side and -1 from directly behind. Only the last of these falls
    // below the -0.5 limit.
    const float front = (victimFacing.x * -vx + victimFacing.z * -vz) / (fl * lv);
    return towards > kRideCos && front > kBehindCos ? kRide : kNoRide;
}

void TackleSystem::UpdatePossessionTimes()
{
    AiPlayer* carrier = BallCarrier();
    const float now = AiNow();
    if (carrier == nullptr) {
        lastCarrier = nullptr;
        controlled = false;
        possessionStartTime = 0.0f;
        controlStartTime = 0.0f;
        return;
    }
    const bool kindFour = LatestTouchIsKindFourControl(carrier);
    if (carrier == lastCarrier) {
        // A carrier was found, which BallCarrier can only do with a game, so gAiGame needs no
        // check here.
        const AiBall* ball = gAiGame->ball;
        // A sharp turn by the same carrier restarts his possession time. The angle is in radians
        // and its sign is dropped, so 40 degrees (0.70) either way restarts it and 30 degrees
        // (0.52) does not.
        if (ball != nullptr && ball->changeAngleTime >= now && std::fabs(ball->changeAngle) > kTurnAngle) {
            possessionStartTime = now;
        }
        if (kindFour && !controlled) {
            controlStartTime = now;
        }
    } else {
        lastCarrier = carrier;
        possessionStartTime = now;
        controlStartTime = now;
    }
    controlled = kindFour;
}

void TackleSystem::OnPossessionChange(AiPlayer* player)
{
    ++possessionChanges;
    // The times are updated before the tackles and brains are told, so whatever they read from
    // here already belongs to the present carrier.
    UpdatePossessionTimes();
    AiGame* game = gAiGame;
    if (game == nullptr) {
        return;
    }
    for (AiTeam* team : game->teams) {
        if (team == nullptr) {
            continue;
        }
        for (AiPlayer* p : team->players) {
            if (p == nullptr) {
                continue;
            }
            // With a null player the running tackles are not told, but the brains below still are.
            if (PaTackle* tackle = TackleOf(p); tackle != nullptr && player != nullptr) {
                tackle->OnBallTouchedByOther(player);
            }
            if (p->tackleBrain != nullptr) {
                p->tackleBrain->OnPossessionChange(player);
            }
        }
    }
}

void TackleSystem::NoteDirectionChange(const Vec4& where, const Vec4& direction)
{
    // The point is flattened to the ground, while the direction is stored as given.
    changePoint = Vec4{where.x, 0.0f, where.z, 1.0f};
    changeDirection = direction;
    hasDirectionChange = true;
}
