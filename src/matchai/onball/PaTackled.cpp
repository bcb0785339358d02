/*
 * Carries a player's reaction to a tackle from the test whether he can react to the end of the
 * motion. Setup chooses between a reaction to a contact already made and an early ride; both build
 * a plan with CreateReaction and pass it to SubmitReaction. Enter sets the flags and clears
 * endTime, which the motion's end report or Update fills, and Update ends the action once the exit
 * delay has passed. Setup comes before Enter, because Enter gives the stored tackler to the plan.
 * The kinds share this path and differ in motion code, tunables and a few overrides.
 */
#include "matchai/onball/PaTackled.h"

#include "anim/ServerSidePlan.h"
#include "foundation/XmlNode.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiDiveIncident.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/AiTunables.h"
#include "match/IncidentList.h"
#include "match/PlayerAbilities.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/PaTackle.h"

#include <cmath>

// Indexed by kind: 0 react, 1 ride, 2 fouled, 3 deliberate dive. The Tunables() overrides and the
// LoadGroup numbers rely on the same order.
TackledTunables PaTackled::ms_Kinds[4];

namespace {

// The longest a reaction waits for its motion to end.
constexpr float kLongestReaction = 4.0f;
// A reaction's flag while its motion events are watched.
constexpr std::uint64_t kWatched = 0x100;
// Has to equal PaRideTackled::GetMotionCode(), because Setup recognises a ride by this code.
constexpr int kRideCode = 33;

// Squared distance on the ground, height ignored; compare it with a squared limit.
float TackledGround2(const Vec4& a, const Vec4& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

Vec4 Ahead(const Vec4& from, const Vec4& velocity, float time)
{
    return Vec4{from.x + velocity.x * time, 0.0f, from.z + velocity.z * time, 1.0f};
}

// Makes a separate plain function for each kind, so the index is part of the function that gets
// registered.
template <int K>
void LoadGroup(const XmlNode* node)
{
    PaTackled::LoadKind(K, node);
}

// The cast is unchecked, so the owner passed to the factory must really be an AiCharacter.
template <class T>
AiObject* MakeTackled(AiObject* owner)
{
    return new T(static_cast<AiCharacter*>(owner));
}

}  // namespace

// ============================================================ rules

bool PaTackled::CanReactAt(const Vec4& contactPoint, const Vec4& player, const Vec4& playerVelocity,
                           const Vec4& tacklerPosition, const Vec4& tacklerVelocity, float distance, float time)
{
    const float d2 = distance * distance;
    if (TackledGround2(contactPoint, player) <= d2) {
        return true;
    }
    // Compares where both would be after the given time at constant velocity. With distance 2 and
    // time 1, a player at x 0 moving at 5 and a tackler at x 6 moving at -1 both reach x 5, so he
    // can react although they are 6 apart now.
    return TackledGround2(Ahead(player, playerVelocity, time), Ahead(tacklerPosition, tacklerVelocity, time)) <= d2;
}

bool PaTackled::CanRideAt(const Vec4& tackleDirection, const Vec4& playerFacing)
{
    // With unit vectors this is the cosine of the angle between them. A tackle running along his
    // heading gives 1 and rules the ride out; one from the side gives 0 and one from the front -1,
    // and both allow it.
    return tackleDirection.x * playerFacing.x + tackleDirection.z * playerFacing.z < 0.7f;
}

void PaTackled::LoadKind(int k, const XmlNode* node)
{
    // The table has four entries, so other indexes are refused; a missing node leaves the kind's
    // values as they were.
    if (k < 0 || k > 3 || node == nullptr) {
        return;
    }
    TackledTunables& t = ms_Kinds[k];
    t.exitDelay.Load(node->SelectSingleNode("ExitDelay"));
    t.maxResponseDistance = ReadTextChild(node, "MaxResponseDistance", t.maxResponseDistance);
    t.maxResponseTime = ReadTextChild(node, "MaxResponseTime", t.maxResponseTime);
}

// ============================================================ life

PaTackled::PaTackled(AiCharacter* owner) : PaOneTime(owner)
{
    // The derived constructors call SetClass again after this one, so the concrete kind's id is
    // set last.
    SetClass(kClassId);
    oneTimeFlags |= kReactionBit;
    flags &= ~kLocked;
    tackler = nullptr;
}

PaReactTackled::PaReactTackled(AiCharacter* owner) : PaTackled(owner) { SetClass(kClassId); }
PaRideTackled::PaRideTackled(AiCharacter* owner) : PaTackled(owner)
{
    SetClass(kClassId);
    // Holds until the reaction starts, because PaTackled::Enter sets this flag again.
    oneTimeFlags &= ~kNoContact;
}
PaFouled::PaFouled(AiCharacter* owner) : PaTackled(owner) { SetClass(kClassId); }
PaDeliberateDive::PaDeliberateDive(AiCharacter* owner) : PaTackled(owner) { SetClass(kClassId); }

float PaTackled::GetExitDelay() const
{
    const AiPlayer* p = GetPlayer();
    // Without abilities the delay is 0, so Update can end the action as soon as endTime is set.
    return p != nullptr && p->abilities != nullptr ? Tunables().exitDelay.Evaluate(*p->abilities) : 0.0f;
}

PaTackled::Plan* PaTackled::CreateReaction(int motionKind) const
{
    Plan* reaction = Plan::Create();
    if (reaction == nullptr) {
        return nullptr;
    }
    reaction->AddRef();
    reaction->SetParam(0, motionKind);
    reaction->SetParam(1, GetMotionCode());
    reaction->owner = owner;
    reaction->SetPresent(Plan::kPresentOwner);
    return reaction;
}

// Uses up the caller's count whether the start succeeds or fails, so callers must not release or
// touch the plan afterwards. Null is accepted, which lets RequestMotion pass on CreateReaction's
// result unchecked.
bool PaTackled::SubmitReaction(Plan* reaction)
{
    if (reaction == nullptr) {
        return false;
    }
    if (!reaction->Start()) {
        reaction->Release();
        return false;
    }
    // The plan is handed over while the caller's count still keeps it alive; the count is dropped
    // after that.
    SetPlan(reaction);
    reaction->Release();
    return true;
}

bool PaTackled::Setup(AiPlayer* byTackler, PaTackle* tackle)
{
    AiPlayer* p = GetPlayer();
    if (tackle == nullptr || p == nullptr) {
        return false;
    }
    // For other kinds of tackle the member stays null, and the tackler steps in Enter and Exit are
    // skipped.
    if (tackle->GetKindIndex() == PaTackle::kBlock) {
        tackler = byTackler;
    }
    if (tackle->IsStruck(p)) {
        Plan* reaction = CreateReaction(15);
        if (reaction == nullptr) {
            return false;
        }
        reaction->targetCharacter = byTackler;
        // The side the contact came from.
        const Vec4& s = tackle->separation;
        // The sign of the ground cross product gives the side. Facing (1, 0) with separation (0,
        // 1) gives 1 and sets 1; separation (0, -1) gives -1 and sets 0. A separation exactly
        // along the facing also sets 0.
        reaction->SetParam(47, p->facing.x * s.z - p->facing.z * s.x > 0.0f ? 1 : 0);
        if (GetMotionCode() == kRideCode) {
            reaction->SetParam(32, 1);
        }
        return SubmitReaction(reaction);
    }
    // Only a ride reacts before the contact.
    if (GetMotionCode() != kRideCode || tackle->touchTime < AiNow() || !CanReact(tackle)) {
        return false;
    }
    Plan* early = CreateReaction(10);
    if (early == nullptr) {
        return false;
    }
    early->SetParam(11, p->RollAbilityBand(11));
    early->SetParam(10, 1);
    if (p->IsInjured() != 0) {
        early->speedFactor = p->GetInjurySpeedFactor();
    }
    // A point 0.05 ahead along his facing: from x 10 facing (1, 0) it is x 10.05.
    early->destination = Vec4{p->position.x + p->facing.x * 0.05f, 0.0f, p->position.z + p->facing.z * 0.05f, 1.0f};
    early->SetPresent(Plan::kPresentDestination);
    return SubmitReaction(early);
}

bool PaTackled::RequestMotion() { return SubmitReaction(CreateReaction(15)); }

bool PaTackled::CanReact(const PaTackle* tackle) const
{
    const AiPlayer* p = GetPlayer();
    const AiPlayer* by = tackle != nullptr ? tackle->GetPlayer() : nullptr;
    if (p == nullptr || by == nullptr) {
        return false;
    }
    Vec4 point = by->position;
    if (tackle->plan != nullptr) {
        // The contact point is a bone of the tackler picked by parameter 11 of his plan: 22 when
        // it is 11, otherwise 26. Without a plan his position is used.
        point = by->GetBonePosition(tackle->plan->GetParam(11) == 11 ? 22 : 26);
    }
    return CanReactAt(point, p->position, p->velocity, by->position, by->velocity, GetMaxResponseDistance(),
                      GetMaxResponseTime());
}

bool PaRideTackled::CanReact(const PaTackle* tackle) const
{
    const AiPlayer* p = GetPlayer();
    return tackle != nullptr && p != nullptr && CanRideAt(tackle->tackleDirection, p->facing);
}

void PaTackled::Enter()
{
    oneTimeFlags &= ~kPrepare;
    oneTimeFlags |= kWatched;
    PaOneTime::Enter();
    // Set after the base Enter, so these bits hold whatever it did to them.
    oneTimeFlags |= kNoContact | kKicked;
    oneTimeFlags &= ~kContactOver;
    if (tackler != nullptr && plan != nullptr) {
        // An early ride's plan gets no target character in Setup, so this is where a blocked
        // rider's plan receives it.
        plan->targetCharacter = tackler;
    }
    // Cleared last, so an end reported during the base Enter does not start the exit delay.
    endTime = -1.0f;
}

void PaTackled::Exit()
{
    oneTimeFlags &= ~kWatched;
    if (tackler != nullptr && owner != nullptr) {
        owner->QueryMotion(0);
    }
    PaOneTime::Exit();
}

int PaTackled::OnMotionPlanEnded(int flag)
{
    (void)flag;
    // The first end time stays; a later report does not push the exit delay back.
    if (endTime < 0.0f) {
        endTime = AiNow();
    }
    return 0;
}

void PaTackled::Update()
{
    const float now = AiNow();
    // Ends once the reaction motion is over and the exit delay has passed.
    if (endTime < 0.0f && (plan == nullptr || !GetPlanAnswers().isRunning(plan))) {
        // Covers a motion that is absent or stopped without a report, after 0.1 for it to get
        // going. Started at 10.0 and found idle at 10.12, it gets endTime 10.12 and with a delay
        // of 0.3 ends at 10.42. Past 14.0 the limit below ends it even while the motion runs.
        if (startTime >= 0.0f && now - startTime > 0.1f) {
            endTime = now;
        }
    }
    const bool over = endTime >= 0.0f && now >= endTime + GetExitDelay();
    if (over || (startTime >= 0.0f && now - startTime > kLongestReaction)) {
        flags &= ~kLocked;
        End();
    }
}

void PaTackled::BuildPrediction()
{
    TakeFlightPrediction();
}

void PaDeliberateDive::Enter()
{
    AiPlayer* p = GetPlayer();
    if (p != nullptr && p->team != nullptr) {
        // The nearest opponent is the one the referee may blame.
        AiPlayer* nearest = nullptr;
        float best = 9e20f;
        if (const AiTeam* them = p->team->GetOpponents()) {
            for (AiPlayer* o : them->players) {
                const float d = TackledGround2(o->position, p->position);
                if (d < best) {
                    best = d;
                    nearest = o;
                }
            }
        }
        // Filed even when no opponent was found; nearest is then null.
        IncidentList::DeleteIfRefused(new AiDiveIncident(p, nearest));
    }
    // Started by its carrier's request: the dive asks for its own motion.
    if (plan == nullptr) {
        // The result is not checked: if no motion can be had, plan stays null and Update's idle
        // test finishes the dive.
        RequestMotion();
    }
    PaTackled::Enter();
}

void RegisterTackledClasses()
{
    // The base PaTackled has no factory because it is abstract.
    AiClassRegistry::InstallFactory(PaReactTackled::kClassId, MakeTackled<PaReactTackled>);
    AiClassRegistry::InstallFactory(PaRideTackled::kClassId, MakeTackled<PaRideTackled>);
    AiClassRegistry::InstallFactory(PaFouled::kClassId, MakeTackled<PaFouled>);
    AiClassRegistry::InstallFactory(PaDeliberateDive::kClassId, MakeTackled<PaDeliberateDive>);
}

void RegisterTackledTunables()
{
    RegisterTunables("PaReactTackled", LoadGroup<0>);
    RegisterTunables("PaRideTackled", LoadGroup<1>);
    RegisterTunables("PaFouled", LoadGroup<2>);
    RegisterTunables("PaDeliberateDive", LoadGroup<3>);
}
