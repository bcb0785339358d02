/*
 * Turns match incidents into short gestures and plays them when the player is free. SpawnForDraw
 * picks a reaction, Make builds it and Append puts it in the shared pending list, which owns it
 * while it waits. The list's Update goes through StartPending, which starts what it can and takes
 * those reactions out of the list. A started reaction holds one reference to its motion plan from
 * Enter until Exit, and ends when the motion does. The stumble follows the same plan handling but
 * skips the list and locks its player.
 */
#include "matchai/onball/IncidentalActions.h"

#include "anim/ServerSidePlan.h"
#include "gamedata/MatchData.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/AiIncident.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiVector.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"

#include <cmath>

namespace {

AiVector<PaIncidental*> s_Pending;

// A class without a code gives -1, which Make takes as a refusal, so a new reaction class needs
// its case here before it can be made.
int MotionCodeOf(int classId)
{
    switch (classId) {
    case AiClassId::PAINCPLDIVEPROTEST: return 46;
    case AiClassId::PAINCREFDIVEPROTEST: return 47;
    case AiClassId::PAINCFOULPROTEST: return 48;
    case AiClassId::PAINCKEEPERPROTEST: return 49;
    case AiClassId::PAINCNEARMISS: return 50;
    case AiClassId::PAINCPOSITIVESHOOTOUT: return 51;
    default: return -1;
    }
}

// About 3 m from the player towards the one he protests to.
Vec4 ProtestSpot(const AiPlayer* player, const AiCharacter* target)
{
    const Vec4 p = player->position;
    const float dx = target->position.x - p.x;
    const float dz = target->position.z - p.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // For a target 6 m away in x and 8 m in z the length is 10, so the spot lies 1.8 m and 2.4 m
    // from the player. When both stand on the same point there is no direction, and x is used
    // instead of dividing by zero.
    Vec4 spot = len > 0.0f ? Vec4{p.x + 3.0f * dx / len, 0.0f, p.z + 3.0f * dz / len, 1.0f}
                           : Vec4{p.x + 3.0f, 0.0f, p.z, 1.0f};
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->KeepInside(spot, 1.0f);
    }
    return spot;
}

// Any missing link gives null, and Make then refuses the reaction, so callers can pass the result
// straight on.
AiPlayer* OpposingKeeper(const AiPlayer* player)
{
    const AiTeam* them = player != nullptr && player->team != nullptr ? player->team->GetOpponents() : nullptr;
    return them != nullptr ? them->GetKeeper() : nullptr;
}

}  // namespace

// ------------------------------------------------------------ PaIncidental

PaIncidental::PaIncidental(AiPlayer* player) : AiPlayerAction(player) { SetClass(AiClassId::PAINCIDENTAL); }

PaIncidental::~PaIncidental() { SetPlan(nullptr); }

PaIncidental* PaIncidental::Make(int classId, AiPlayer* player, AiCharacter* target, const Vec4& at)
{
    const int code = MotionCodeOf(classId);
    // All refusals come before the allocation, so a null result leaves nothing to free.
    if (player == nullptr || target == nullptr || code < 0) {
        return nullptr;
    }
    PaIncidental* made = new PaIncidental(player);
    if (made == nullptr) {
        return nullptr;
    }
    // The constructor has set the family's base class; this replaces it with the member asked for.
    made->SetClass(classId);
    made->motionCode = code;
    made->target = target;
    made->position = at;
    made->position.w = 1.0f;
    return made;
}

// The new plan gains its reference before the old one loses its own. In the other order, setting
// the plan already held could destroy it in between.
void PaIncidental::SetPlan(Plan* next)
{
    if (next != nullptr) {
        next->AddRef();
    }
    if (plan != nullptr) {
        plan->Release();
    }
    plan = next;
}

// On success the caller receives one reference and must release it; on failure it gets null and
// owes nothing.
PaIncidental::Plan* PaIncidental::BuildMotion()
{
    Plan* motion = Plan::Create();
    if (motion == nullptr) {
        return nullptr;
    }
    motion->SetParam(0, 23);
    motion->SetParam(10, 0);
    motion->SetParam(1, motionCode);
    motion->owner = owner;
    motion->SetPresent(Plan::kPresentOwner);
    if (target != nullptr) {
        motion->targetCharacter = target;
        motion->faceCharacter = target;
    }
    // The spot chosen when the reaction was made becomes the destination, so it is not recomputed
    // if the player moved while the reaction waited.
    motion->destination = position;
    motion->SetPresent(Plan::kPresentDestination);
    motion->speedFactor = 1.0f;
    motion->SetPresent(Plan::kPresentSpeedFactor);
    motion->AddRef();
    if (!motion->Start()) {
        motion->Release();
        return nullptr;
    }
    return motion;
}

void PaIncidental::PlayMotion()
{
    Plan* motion = BuildMotion();
    if (motion == nullptr) {
        return;
    }
    SetPlan(motion);
    // SetPlan has taken a reference of its own, so the one from BuildMotion is given back here.
    // The plan lives on through the member, which is why Submit is called on that.
    motion->Release();
    plan->Submit();
}

void PaIncidental::Enter()
{
    AiPlayerAction::Enter();
    PlayMotion();
}

// Dropping the plan here means the destructor later finds null and releases nothing twice.
void PaIncidental::Exit()
{
    AiPlayerAction::Exit();
    SetPlan(nullptr);
}

void PaIncidental::Update()
{
    if (plan == nullptr) {
        End();
    }
}

int PaIncidental::OnMotionPlanEnded(int flag)
{
    (void)flag;
    End();
    return 1;
}

// A result of 0 leaves the reaction in the pending list, to be tried again at the next pass. A
// player with no current action counts as free.
int PaIncidental::TryStart()
{
    AiPlayer* player = GetPlayer();
    if (player == nullptr) {
        return 0;
    }
    const AiPlayerAction* current = player->action;
    if (current != nullptr && (current->flags & kLocked) != 0) {
        return 0;
    }
    Start();
    return 1;
}

Vec4 PaIncidental::PointBeyond(const Vec4& a, const Vec4& b, float d)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    const float sq = dx * dx + dz * dz;
    Vec4 u{1.0f, 0.0f, 0.0f, 0.0f};
    // Below about 0.95 m apart (0.9 is the squared distance) the direction is too uncertain and
    // stays along x. With a at (10, 0), b at (7, 4) and d of 2, the distance is 5, the direction
    // (0.6, -0.8) and the point (11.2, -1.6) in x and z.
    if (sq >= 0.9f) {
        const float len = std::sqrt(sq);
        u = Vec4{dx / len, 0.0f, dz / len, 0.0f};
    }
    Vec4 p{a.x + d * u.x, 0.0f, a.z + d * u.z, 1.0f};
    if (const Pitch* pitch = Pitch::Instance()) {
        pitch->KeepInside(p, 0.0f);
    }
    return p;
}

AiCharacter* PaIncidental::ProtestTarget()
{
    const AiGame* game = gAiGame;
    if (game == nullptr) {
        return nullptr;
    }
    if (gMatchData.m_OfficialsFlag != 0 && game->officialGroup != nullptr && !game->officialGroup->members.empty()) {
        return game->officialGroup->members[0];
    }
    const AiTeam* first = game->teams[0];
    return first != nullptr ? first->GetKeeper() : nullptr;
}

bool PaIncidental::KeeperAtHome(const AiPlayer* keeper)
{
    const Pitch* pitch = Pitch::Instance();
    if (keeper == nullptr || keeper->team == nullptr || pitch == nullptr) {
        return false;
    }
    // The mask keeps the index at 0 or 1. The goal's centre is taken at z = 0, so the keeper's own
    // z is his sideways distance.
    const float gx = pitch->goals[keeper->team->end & 1].goalLineX;
    const float dx = keeper->position.x - gx;
    const float dz = keeper->position.z;
    return dx * dx + dz * dz <= 100.0f;
}

int PaIncidental::SpawnForIncident(const AiIncident* incident, int gameStateId)
{
    // One draw settles both whether there is a reaction and which one, so the thresholds in
    // SpawnForDraw depend on each other.
    const float r = AiRandom::gFloats.Scaled(1.0f);
    return SpawnForDraw(incident, gameStateId, r);
}

int PaIncidental::SpawnForDraw(const AiIncident* incident, int gameStateId, float r)
{
    if (incident == nullptr) {
        return 0;
    }
    // A penalty lets more draws through. A draw of 0.8 gives nothing in other states, but during a
    // penalty it passes and, for a dive, leads to the protest to ProtestTarget.
    const float limit = gameStateId == AiClassId::GSPENALTY ? 0.95f : 0.7f;
    if (r > limit) {
        return 0;
    }
    PaIncidental* reaction = nullptr;
    switch (incident->GetKind()) {
    case AiIncident::kDive: {
        const auto* dive = static_cast<const AiPlayerIncident*>(incident);
        AiPlayer* offender = dive->incidentPlayer;
        AiPlayer* victim = dive->otherPlayer;
        if (offender == nullptr) {
            break;
        }
        // Draws below 0.5 address the other player, and the rest up to the limit go to
        // ProtestTarget. A low draw without another player yields nothing; it does not fall
        // through to the second kind.
        if (r < 0.5f) {
            if (victim != nullptr) {
                reaction = Make(AiClassId::PAINCPLDIVEPROTEST, offender, victim,
                                PointBeyond(victim->position, offender->position, 2.0f));
                if (reaction != nullptr) {
                    reaction->secondTarget = victim;
                }
            }
        } else if (AiCharacter* to = ProtestTarget()) {
            reaction = Make(AiClassId::PAINCREFDIVEPROTEST, offender, to, ProtestSpot(offender, to));
        }
        break;
    }
    case AiIncident::kFoul: {
        AiPlayer* victim = static_cast<const AiPlayerIncident*>(incident)->otherPlayer;
        AiCharacter* to = ProtestTarget();
        // The foul protest needs a draw above 0.1 and up to the limit, so the lowest draws are
        // silent here, unlike for a dive.
        if (r > 0.1f && victim != nullptr && to != nullptr) {
            reaction = Make(AiClassId::PAINCFOULPROTEST, victim, to, ProtestSpot(victim, to));
        }
        break;
    }
    case AiIncident::kBallOut: {
        if (incident->IsShotRelated() == 0) {
            break;
        }
        AiPlayer* shooter = incident->GetFirstPlayer();
        // Either the state passed in or the current one may say corner, so the check holds on both
        // sides of the state change.
        const bool corner = gameStateId == AiClassId::GSCORNER || AiIncident::CurrentStateId() == AiClassId::GSCORNER;
        AiPlayer* keeper = shooter != nullptr && shooter->team != nullptr ? shooter->team->GetKeeper() : nullptr;
        // A keeper who is away from his goal does not protest; the shooter's near-miss reaction is
        // tried instead.
        if (corner && keeper != nullptr && KeeperAtHome(keeper)) {
            reaction = Make(AiClassId::PAINCKEEPERPROTEST, keeper, OpposingKeeper(keeper), keeper->position);
        } else if (shooter != nullptr) {
            reaction = Make(AiClassId::PAINCNEARMISS, shooter, OpposingKeeper(shooter), shooter->position);
        }
        break;
    }
    default:
        break;
    }
    if (reaction == nullptr) {
        return 0;
    }
    // Ownership passes to the list here. When Append fails it has already deleted the reaction, so
    // the pointer must not be touched afterwards.
    return IncidentalActionList::Append(reaction) ? 1 : 0;
}

int PaIncidental::QueueShootoutCelebration(AiPlayer* player, AiCharacter* target)
{
    // The position is read before Make can check the player, hence the separate null test; Make
    // then refuses the null player.
    PaIncidental* reaction =
        Make(AiClassId::PAINCPOSITIVESHOOTOUT, player, target, player != nullptr ? player->position : Vec4{});
    return reaction != nullptr && IncidentalActionList::Append(reaction) ? 1 : 0;
}

void PaIncidental::StartPending()
{
    for (int i = 0; i < IncidentalActionList::GetCount();) {
        PaIncidental* reaction = IncidentalActionList::Get(i);
        // The index advances only when the reaction stays, because removal brings another one into
        // the same slot and stepping on would skip it.
        if (reaction->TryStart() != 0) {
            // Leaving the list also ends its ownership: Release deletes only the reactions still
            // waiting, not one that has started.
            IncidentalActionList::RemoveAt(i);
        } else {
            ++i;
        }
    }
}

// ------------------------------------------------------------ the pending list

void IncidentalActionList::Update() { PaIncidental::StartPending(); }

void IncidentalActionList::Release()
{
    for (PaIncidental* reaction : s_Pending) {
        delete reaction;
    }
    s_Pending.Release();
}

int IncidentalActionList::GetCount() { return s_Pending.size(); }

bool IncidentalActionList::Append(PaIncidental* reaction)
{
    if (reaction == nullptr) {
        return false;
    }
    if (!s_Pending.push_back(reaction)) {
        delete reaction;
        return false;
    }
    return true;
}

PaIncidental* IncidentalActionList::Get(int index)
{
    return index >= 0 && index < s_Pending.size() ? s_Pending.begin()[index] : nullptr;
}

void IncidentalActionList::RemoveAt(int index) { s_Pending.erase(index); }

// ------------------------------------------------------------ PaStumble

PaStumble::PaStumble(AiPlayer* player) : AiPlayerAction(player)
{
    SetClass(AiClassId::PASTUMBLE);
    flags |= 8u;
}

PaStumble* PaStumble::Create(AiPlayer* player) { return player != nullptr ? new PaStumble(player) : nullptr; }

// This covers a stumble destroyed without Exit; after Exit the pointer is null and nothing is
// released again.
PaStumble::~PaStumble()
{
    if (plan != nullptr) {
        plan->Release();
    }
}

// The player leaves the ball chase first, even if no motion can be played. When the motion fails
// to start, the plan stays null and the lock unset, and Update ends the stumble.
void PaStumble::Enter()
{
    AiPlayerAction::Enter();
    AiPlayer* player = GetPlayer();
    if (BallChase* chase = BallChase::Instance(); chase != nullptr && player != nullptr) {
        chase->Remove(player, 0);
    }
    Plan* motion = Plan::Create();
    if (motion == nullptr || player == nullptr) {
        return;
    }
    motion->SetParam(0, 15);
    motion->SetParam(1, 35);
    motion->owner = owner;
    motion->SetPresent(Plan::kPresentOwner);
    motion->direction = player->facing;
    motion->direction.w = 0.0f;
    motion->SetPresent(Plan::kPresentDirection);
    motion->AddRef();
    if (!motion->Start()) {
        motion->Release();
        return;
    }
    plan = motion;
    // The lock is set only once a motion has started. While it holds, TryStart leaves this
    // player's pending reactions in the list.
    flags |= kLocked;
    plan->Submit();
}

void PaStumble::Exit()
{
    AiPlayerAction::Exit();
    if (plan != nullptr) {
        plan->Release();
        plan = nullptr;
    }
    if (AiPlayer* player = GetPlayer()) {
        player->RefreshRole();
    }
}

void PaStumble::Update()
{
    if (plan == nullptr) {
        // The lock is lifted before End, as in OnMotionPlanEnded, so the action no longer counts
        // as committed when it closes.
        flags &= ~kLocked;
        End();
    }
}

int PaStumble::OnMotionPlanEnded(int flag)
{
    (void)flag;
    flags &= ~kLocked;
    End();
    return 1;
}

// ------------------------------------------------------------ registration

void PaIncidental::Register()
{
    // One factory for the family: a reaction of the base class for the
    // owner, given its member's class, target and place by whoever asked.
    const AiFactory make = [](AiObject* owner) -> AiObject* {
        // The casts are unchecked, so the owner must really be a player. The new object has no
        // target and a motion code of -1 until its asker fills it in.
        return new PaIncidental(static_cast<AiPlayer*>(static_cast<AiCharacter*>(owner)));
    };
    // The loop relies on the ids between these two being consecutive; an id outside the range gets
    // no factory here.
    for (int id = AiClassId::PAINCIDENTAL; id <= AiClassId::PAINCNEARMISS; ++id) {
        AiClassRegistry::InstallFactory(id, make);
    }
}

namespace {

AiObject* MakeStumble(AiObject* owner)
{
    return PaStumble::Create(static_cast<AiPlayer*>(static_cast<AiCharacter*>(owner)));
}

}  // namespace

void RegisterIncidentalClasses()
{
    PaIncidental::Register();
    AiClassRegistry::InstallFactory(AiClassId::PASTUMBLE, MakeStumble);
}
