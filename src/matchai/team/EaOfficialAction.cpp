/*
 * Plays the officials' signals as actions that each own at most one motion plan. Issue picks the
 * official, fills in the signal and starts it; Enter has the subclass build the plan and then
 * submits it, and Idle finishes the action once the official's motion is that same plan. The
 * action holds one reference to its plan, given back in Exit or, failing that, in the destructor.
 * The referee's version also shows a whistle for as long as the action runs and can chain a second
 * signal.
 */
#include "matchai/team/EaOfficialAction.h"

#include "anim/ServerSidePlan.h"
#include "gamedata/MatchData.h"
#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/MatchPresentationLink.h"
#include "match/Pitch.h"

#include <cmath>

using Plan = MotionUnit::CServerSidePlan;

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kActionRefereeVariant = 14;
constexpr int kFirstLinesmanVariant = 15;
constexpr int kSecondLinesmanVariant = 16;
// The parameters that carry the signal kind to the animation.
constexpr int kRefereeKindParam = 6;
constexpr int kLinesmanKindParam = 7;
constexpr int kStandVariantParam = 10;
// The signals with a direction of their own: the referee's goal kick and
// corner; the linesman's signals that send him to the end line.
constexpr int kGoalKickSignal = 12;
constexpr int kCornerSignal = 13;
constexpr int kEndLineSignalA = 2;
constexpr int kEndLineSignalB = 4;

float ActionHalfLength()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->length : 52.0f;
}

float ActionHalfWidth()
{
    const Pitch* pitch = Pitch::Instance();
    return pitch != nullptr ? 0.5f * pitch->width : 36.0f;
}

// Zero counts as positive, so a signal on the centre line or the middle axis still gets a definite
// side.
float SignOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

Vec4 Towards(const Vec4& from, const Vec4& to) { return Vec4{to.x - from.x, 0.0f, to.z - from.z, 0.0f}; }

}  // namespace

AiExtra* EaOfficialAction::GetOfficial(int index)
{
    if (gMatchData.m_OfficialsFlag == 0 || gAiGame == nullptr || gAiGame->officialGroup == nullptr) {
        return nullptr;
    }
    const auto& members = gAiGame->officialGroup->members;
    // The class is checked before the cast below, so a group member that is not an extra is
    // answered as null.
    if (index < 0 || index >= members.size() || IsA(members[index], AiClassId::EXTRA) == 0) {
        return nullptr;
    }
    return static_cast<AiExtra*>(members[index]);
}

EaOfficialAction::EaOfficialAction(AiExtra* official, int signalKind, int signalExtra)
    : AiExtraAction(official), kind(signalKind), extra(signalExtra)
{
    SetClass(AiClassId::EAOFFICIALACTION);
}

EaOfficialAction::~EaOfficialAction()
{
    // A follow-up that never started is owned by nobody else.
    if (followUp != nullptr && followUp->refCount <= 0) {
        delete followUp;
    }
    followUp = nullptr;
    // An action deleted without its exit (the match closing) still lets go
    // of its plan.
    if (plan != nullptr) {
        plan->Release();
        plan = nullptr;
    }
}

void EaOfficialAction::Enter()
{
    AiExtraAction::Enter();
    plan = BuildPlan();
    if (plan != nullptr) {
        plan->Submit();
    }
}

void EaOfficialAction::Exit()
{
    AiExtraAction::Exit();
    if (plan != nullptr) {
        // Clearing the pointer keeps the destructor from releasing the same reference again.
        plan->Release();
        plan = nullptr;
    }
}

int EaOfficialAction::Idle()
{
    // Only the end of this signal's own motion ends it; a refused signal
    // waits for the stoppage to end it.
    if (plan != nullptr && owner->motionPlan == plan) {
        FinishOwnerAction();  // this action may be gone after the call
    }
    return 1;
}

Vec4 EaOfficialAction::GetSignalDirection() const
{
    return Vec4{extra != 0 ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f};
}

Plan* EaOfficialAction::NewPlan(int motionKind)
{
    Plan* built = Plan::Create();
    if (built == nullptr) {
        return nullptr;
    }
    // This reference belongs to the action. Started gives it back when the plan is refused, so a
    // plan that reaches Enter has been accepted.
    built->AddRef();
    built->SetParam(0, motionKind);
    built->owner = owner;
    // Each optional field of the plan is paired with its present flag, here and in both BuildPlan
    // methods; a new field needs its flag as well.
    built->SetPresent(Plan::kPresentOwner);
    return built;
}

Plan* EaOfficialAction::Started(Plan* built)
{
    if (built != nullptr && !built->Start()) {
        built->Release();
        return nullptr;
    }
    return built;
}

EaRefereeSignal::EaRefereeSignal(AiExtra* official, int signalKind, int signalExtra)
    : EaOfficialAction(official, signalKind, signalExtra)
{
    SetClass(kClassId);
}

EaRefereeSignal::~EaRefereeSignal()
{
    // Exit clears the flag, so the whistle is put away here only when the action is deleted
    // without its exit.
    if (whistleShown != 0) {
        MatchPresentationLink::DetachRefereeWhistle(hand);
    }
}

void EaRefereeSignal::Enter()
{
    EaOfficialAction::Enter();
    // This has to follow the base Enter, which runs BuildPlan and so settles the hand. Exit
    // detaches from the same hand.
    MatchPresentationLink::AttachRefereeWhistle(hand);
    whistleShown = 1;
}

void EaRefereeSignal::Exit()
{
    EaOfficialAction::Exit();
    MatchPresentationLink::DetachRefereeWhistle(hand);
    whistleShown = 0;
}

Plan* EaRefereeSignal::BuildPlan()
{
    Plan* built = NewPlan(Plan::kKindRefereeSignal);
    if (built == nullptr) {
        return nullptr;
    }
    built->SetParam(kStandVariantParam, kActionRefereeVariant);
    built->SetParam(kRefereeKindParam, kind);
    const Vec4 d = GetSignalDirection();
    const Vec4 f = GetFacing();
    // The signed angle from the direction to the facing.
    const float turn = MathUtil::SignedAngleBetween(f, d);
    // Both bounds are exclusive: a signal straight along the facing gives an angle of 0 and leaves
    // the hand at 0.
    hand = turn > 0.0f && turn < kPi ? 1 : 0;
    built->direction = d;
    built->SetPresent(Plan::kPresentDirection);
    built->facing = f;
    built->SetPresent(Plan::kPresentFacing);
    return Started(built);
}

Vec4 EaRefereeSignal::GetSignalDirection() const
{
    if (kind == kCornerSignal) {
        // The signs of the position pick the quarter. On a pitch of 104 by 72 m, a signal at (-30,
        // 20) means the flag at (-52, 36); from a referee at (-20, 10) the direction is (-32, 26),
        // which is not normalised.
        const Vec4 flag{SignOf(position.x) * ActionHalfLength(), 0.0f, SignOf(position.z) * ActionHalfWidth(), 1.0f};
        return Towards(GetOrigin(), flag);
    }
    if (kind == kGoalKickSignal) {
        // The middle of the goal area's half on the signal's side.
        const Pitch* pitch = Pitch::Instance();
        if (pitch == nullptr) {
            return EaOfficialAction::GetSignalDirection();
        }
        const PitchGoalArea& area = pitch->goalAreas[position.x < 0.0f ? 0 : 1];
        const float sx = SignOf(area.frontLineX);
        // Half the depth is added away from the halfway line, towards the goal line. With a front
        // line at x = 47, a depth of 6 and a half-width of 9, a signal at positive z points at
        // (50, 4.5).
        const Vec4 point{area.frontLineX + sx * 0.5f * area.depth, 0.0f,
                         SignOf(position.z) * 0.5f * std::fabs(area.halfWidth), 1.0f};
        return Towards(GetOrigin(), point);
    }
    return EaOfficialAction::GetSignalDirection();
}

Vec4 EaRefereeSignal::GetFacing() const
{
    const Vec4 ball = gAiGame != nullptr ? gAiGame->GetBallPosition() : owner->position;
    // With the ball level with him, or without a game, he faces -x.
    return Vec4{ball.x > owner->position.x ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f};
}

Vec4 EaRefereeSignal::GetOrigin() const { return owner->position; }

void EaRefereeSignal::Issue(int signalKind, int followUpKind, const Vec4& where, int signalExtra)
{
    AiExtra* referee = GetOfficial(0);
    if (referee == nullptr) {
        return;
    }
    auto* signal = new EaRefereeSignal(referee, signalKind, signalExtra);
    if (signal == nullptr) {
        return;
    }
    // The position is set before Start because BuildPlan reads it, through GetSignalDirection, for
    // corners and goal kicks.
    signal->position = where;
    if (followUpKind != -1) {
        if (auto* follow = new EaRefereeSignal(referee, followUpKind, signalExtra)) {
            follow->position = where;
            signal->followUp = follow;  // started, and referenced, when this one ends
        }
    }
    signal->Start();
}

EaLinesmanSignal::EaLinesmanSignal(AiExtra* official, int signalKind, int signalExtra)
    : EaOfficialAction(official, signalKind, signalExtra)
{
    SetClass(kClassId);
}

AiExtra* EaLinesmanSignal::ChooseLinesman(int signalKind, const Vec4& where)
{
    // Kind 3 is split by touch line, the others by half. The tests are strict, so a position at
    // exactly 0 goes to the second linesman.
    const bool first = signalKind == 3 ? where.z > 0.0f : where.x > 0.0f;
    return GetOfficial(first ? 1 : 2);
}

void EaLinesmanSignal::Issue(int signalKind, const Vec4& where, int signalExtra)
{
    AiExtra* linesman = ChooseLinesman(signalKind, where);
    // A linesman already giving a signal keeps it and the new one is dropped; the referee's Issue
    // makes no such test.
    if (linesman == nullptr || IsA(linesman->GetActiveBehaviour(), AiClassId::EAOFFICIALACTION) != 0) {
        return;
    }
    auto* signal = new EaLinesmanSignal(linesman, signalKind, signalExtra);
    if (signal == nullptr) {
        return;
    }
    signal->position = where;
    signal->Start();
}

Plan* EaLinesmanSignal::BuildPlan()
{
    Plan* built = NewPlan(Plan::kKindLinesmanSignal);
    if (built == nullptr) {
        return nullptr;
    }
    // The variant follows the touch line he is actually on, while GetStandPoint goes by his index
    // in the group.
    built->SetParam(kStandVariantParam, owner->position.z < 0.0f ? kSecondLinesmanVariant : kFirstLinesmanVariant);
    built->SetParam(kLinesmanKindParam, kind);
    built->direction = GetSignalDirection();
    built->SetPresent(Plan::kPresentDirection);
    built->speedFactor = GetPlanSpeed();
    built->SetPresent(Plan::kPresentSpeedFactor);
    built->destination = GetStandPoint();
    built->SetPresent(Plan::kPresentDestination);
    return Started(built);
}

Vec4 EaLinesmanSignal::GetStandPoint() const
{
    // The first linesman keeps the +z touch line and the +x half.
    const float side = owner->index == 2 ? -1.0f : 1.0f;
    // One sign serves both axes, since each linesman's half and touch line share it. On a pitch of
    // 104 by 72 m, kind 2 sends the first to (49, 37.5) and the second to (-49, -37.5); other
    // kinds keep the signal's own x.
    const float x = kind == kEndLineSignalA || kind == kEndLineSignalB ? side * (ActionHalfLength() - 3.0f) : position.x;
    return Vec4{x, 0.0f, side * (ActionHalfWidth() + 1.5f), 1.0f};
}
