#include "match/AiCharacter.h"

#include "anim/CharacterMotionTable.h"
#include "anim/ChunkRecord.h"
#include "anim/SkeletonJoints.h"
#include "anim/IAL0_Events.h"
#include "anim/ServerSidePlan.h"
#include "match/AiBall.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/InterceptRecord.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "match/CharacterBallBody.h"
#include "match/CharacterModel.h"
#include "platform/kernel/Kernel.h"

#include <bit>
#include <cmath>
#include <type_traits>

namespace {

using Plan = MotionUnit::CServerSidePlan;

// cos(35) with the angle in radians, as the heading tracker has always
// compared against (not 35 degrees).
constexpr float kTurnCosine = -0.90369221f;
constexpr float kTurnWindow = 0.25f;

// Contact types 0-11 of the ball's contact records to contact codes.
constexpr int kContactCodes[12] = {6, 6, 5, 5, 3, 2, 2, 7, 7, 1, 1, 1};

// Bones read while the animation plays mirrored.
constexpr int kMirrorBones[AiCharacter::kBoneCount] = {0,  1,  2,  3,  4,  5,  6,  13, 14, 15, 16, 17, 18, 7,
                                                       8,  9,  10, 11, 12, 23, 24, 25, 26, 19, 20, 21, 22};

// The bones whose mean height tells whether a character lies on the ground.
constexpr int kLyingBones[6] = {6, 4, 18, 12, 25, 21};

float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec4 Unit(const Vec4& from, const Vec4& to)
{
    Vec4 d{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
    const float len = std::sqrt(Dot3(d, d));
    if (len > 0.0f) {
        d.x /= len;
        d.y /= len;
        d.z /= len;
    }
    return d;
}

}  // namespace

AiCharacter::AiCharacter() : motionHistory(this, kMotionHistoryInterval)
{
    SetClass(AiClassId::CHARACTER);
    speedStamp = -1.0f;
    CharacterMotionTable::AddCharacter(this);
}

AiCharacter::~AiCharacter()
{
    SetMotionPlan(nullptr);
    Plan::OwnerGone(this);
    // The player model is the people models' own and outlives him: it
    // forgets him, and his subscriptions on its skeleton go.
    DetachAnimEventHandler();
    if (model != nullptr) {
        model->m_pCharacter = nullptr;
        model->m_Evaluated = 0;
    }
    model = nullptr;
    // A ball still following this character's hands lets go of them.
    if (gAiGame != nullptr && gAiGame->ball != nullptr && gAiGame->ball->model.holder == &m_ballHold) {
        gAiGame->ball->model.Detach();
    }
    CharacterMotionTable::RemoveCharacter(this);
}

Plan* AiCharacter::NewRequest(int kind)
{
    Plan* plan = Plan::Create();
    if (plan == nullptr) {
        return nullptr;
    }
    plan->SetParam(0, kind);
    plan->owner = this;
    plan->SetPresent(Plan::kPresentOwner);
    return plan;
}

int AiCharacter::RequestIdle()
{
    if (Plan* plan = NewRequest(Plan::kKindStand)) {
        plan->SetParam(10, 0);
        const Vec4 ball = gAiGame != nullptr ? gAiGame->GetBallPosition() : position;
        plan->movePoint = Unit(position, ball);
        plan->SetPresent(Plan::kPresentTargetPoint);
        plan->Start();
        plan->Submit();
    }
    return 1;
}

void AiCharacter::RequestStand(int variant, int option1, int option2)
{
    if (IsMotionLocked()) {
        return;
    }
    if (motionPlan != nullptr && motionPlan->GetParam(0) == Plan::kKindStand && motionPlan->GetParam(10) == variant) {
        return;
    }
    if (Plan* plan = NewRequest(Plan::kKindStand)) {
        plan->SetParam(10, variant);
        if (option1 != 0) {
            plan->SetParam(20, 2);
        }
        if (option2 != 0) {
            plan->SetParam(5, 2);
        }
        plan->Start();
        plan->Submit();
    }
    status &= ~(Sprinting | SprintRequested);
    target = position;
}

void AiCharacter::RequestMove(int absoluteSpeed, int sprint, int variant, int option, float speed)
{
    RequestMoveTowards(absoluteSpeed, sprint, variant, option, speed, -1, nullptr, position);
}

void AiCharacter::RequestMoveTowards(int absoluteSpeed, int sprint, int variant, int option, float speed,
                                     int targetKind, AiCharacter* targetCharacter, const Vec4& targetPoint)
{
    if (IsMotionLocked()) {
        return;
    }
    if (IsInjured()) {
        if (targetKind >= 0) {
            // An injured character only limps towards its target.
            RequestMoveTowards(0, 0, 0, 0, 0.15f, -1, nullptr, position);
            return;
        }
        variant = 21;
        speed = 0.15f;
        sprint = 0;
        absoluteSpeed = 0;
    }
    if (absoluteSpeed == 0) {
        speed = speed < 0.15f ? 0.15f : (speed > 1.0f ? 1.0f : speed);
    }
    Plan* plan = NewRequest(Plan::kKindLocomotion);
    if (plan == nullptr) {
        return;
    }
    plan->destination = target;
    plan->SetPresent(Plan::kPresentDestination);
    plan->SetParam(10, variant);
    if (option != 0) {
        plan->SetParam(20, 2);
    }
    if (targetKind >= 0) {
        plan->SetParam(5, targetKind);
        if (targetKind == 0) {
            plan->moveCharacter = targetCharacter;
            plan->SetPresent(Plan::kPresentMoveCharacter);
        } else if (targetKind == 1) {
            plan->movePoint = targetPoint;
            plan->SetPresent(Plan::kPresentTargetPoint);
        }
    }
    if (absoluteSpeed != 0) {
        // An absolute speed asks for that speed over the top speed; a
        // sprint for the top speed itself.
        const float top = runSpeed + sprintBonus;
        plan->speedFactor = sprint != 0 ? 1.0f : (top > 0.0f ? speed / top : 0.0f);
        plan->SetPresent(Plan::kPresentSpeedFactor);
    } else {
        plan->speedFactor = sprint != 0 ? 1.0f : (speed > 0.8f ? 0.8f : speed);
        plan->SetPresent(Plan::kPresentSpeedFactor);
    }
    if (absoluteSpeed != 0 && !(speed > 0.0f)) {
        plan->Release();  // no speed to move at: refused
        return;
    }
    plan->Start();
    plan->Submit();
    if (sprint != 0) {
        status |= Sprinting | SprintRequested;
    } else {
        status &= ~(Sprinting | SprintRequested);
    }
}

void AiCharacter::SubmitStandAt(const Vec4& p, const Vec4& facePoint, int variant, int keepFacing, bool placed)
{
    Plan* plan = NewRequest(Plan::kKindStand);
    if (plan == nullptr) {
        return;
    }
    plan->SetParam(10, variant);
    if (placed) {
        plan->takeOverPosition = p;
        plan->SetPresent(Plan::kPresentTakeOverPosition);
        // The running motion starts facing the point (or as he faces now).
        const Vec4 d = keepFacing != 0 ? facing : Unit(p, facePoint);
        const bool none = d.x * d.x + d.z * d.z < 1e-12f;
        plan->takeOverFacing = none ? Vec4{facing.x, 0.0f, facing.z, 0.0f} : Vec4{d.x, 0.0f, d.z, 0.0f};
    } else {
        plan->destination = p;
        plan->SetPresent(Plan::kPresentDestination);
    }
    if (keepFacing != 0) {
        plan->SetParam(5, 2);
    } else {
        plan->direction = Unit(p, facePoint);
        plan->SetPresent(Plan::kPresentDirection);
    }
    plan->Start();
    plan->Submit();
}

void AiCharacter::RequestMotionFacing(const Vec4& where, const Vec4& facePoint, int variant, int keepFacing)
{
    if (IsMotionLocked()) {
        return;
    }
    Vec4 p = where;
    p.y = 0.0f;
    p.w = 1.0f;
    SubmitStandAt(p, facePoint, variant, keepFacing, false);
    target = p;
    status &= ~(Sprinting | SprintRequested);
}

void AiCharacter::RequestStandFacingDirection(const Vec4& direction, int variant)
{
    if (IsMotionLocked()) {
        return;
    }
    const float len = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (len < 1e-6f) {
        return;
    }
    const Vec4 d{direction.x / len, 0.0f, direction.z / len, 0.0f};
    if (motionPlan != nullptr && motionPlan->GetParam(0) == Plan::kKindStand && motionPlan->GetParam(10) == variant &&
        d.x * facing.x + d.z * facing.z > 0.9999f) {
        return;
    }
    if (Plan* plan = NewRequest(Plan::kKindStand)) {
        plan->SetParam(10, variant);
        plan->direction = d;
        plan->SetPresent(Plan::kPresentDirection);
        plan->Start();
        plan->Submit();
    }
    status &= ~(Sprinting | SprintRequested);
    target = position;
}

void AiCharacter::PlaceAt(const Vec4& where, const Vec4& facePoint, int variant, int option)
{
    if (IsMotionLocked()) {
        return;
    }
    Vec4 p = where;
    p.y = 0.0f;
    p.w = 1.0f;
    SubmitStandAt(p, facePoint, variant, option, true);
    status |= MotionLocked;
    position = p;
    target = p;
    // He faces his point at once, not from whichever way he faced before:
    // the stand only turns him over the frames that follow.
    if (option == 0) {
        const float dx = facePoint.x - p.x;
        const float dz = facePoint.z - p.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len > 1e-6f) {
            facing = Vec4{dx / len, 0.0f, dz / len, 1.0f};
        }
    }
    if (interceptRecord != nullptr) {
        interceptRecord->Reset();
    }
    status &= ~(Sprinting | SprintRequested);
}

void AiCharacter::PlaceForFirstFrame()
{
    if (motionPlan != nullptr || Plan::PendingDirectStart(this) != nullptr) {
        return;
    }
    const Vec4 ahead{position.x + facing.x, 0.0f, position.z + facing.z, 1.0f};
    Vec4 p = position;
    p.y = 0.0f;
    p.w = 1.0f;
    SubmitStandAt(p, ahead, 0, 0, true);
}

void AiCharacter::KeepTenYardsFromBall()
{
    if (motionPlan != nullptr) {
        motionPlan->KeepDistanceFromBall(9.144f);
    }
}

void AiCharacter::KeepFiveYardsFromBall()
{
    if (motionPlan != nullptr) {
        motionPlan->KeepDistanceFromBall(4.572f);
    }
}

void AiCharacter::CancelPendingMotions()
{
    if (motionPlan != nullptr) {
        motionPlan->CancelQueuedKind2();
    }
}

void AiCharacter::ClearMotionHold()
{
    if (motionPlan != nullptr) {
        motionPlan->ClearHold();
    }
}

void AiCharacter::ConfineToPitch()
{
    const Pitch* pitch = Pitch::Instance();
    if (motionPlan == nullptr || pitch == nullptr) {
        return;
    }
    const float hx = 0.5f * pitch->length + 4.0f;
    const float hz = 0.5f * pitch->width + 4.0f;
    motionPlan->SetAreaRestriction(Vec4{-hx, 0.0f, -hz, 1.0f}, Vec4{hx, 0.0f, hz, 1.0f}, 1);
}

float AiCharacter::GetSpeed()
{
    if (motionPlan == nullptr) {
        return 0.0f;
    }
    const float now = AiNow();
    if (speedStamp != now) {
        float s = 0.0f;
        motionPlan->GetFloat(5, &s);
        cachedSpeed = s;
        speedStamp = now;
    }
    return cachedSpeed;
}

Vec4 AiCharacter::GetMotionPosition() const
{
    Vec4 v = motionVector;
    if (motionPlan != nullptr && motionPlan->GetVector(15, &v)) {
        return v;
    }
    return motionVector;
}

int AiCharacter::IsAtRestAtTarget()
{
    if (motionPlan == nullptr) {
        return 1;
    }
    return IsPlanAtRestAtTarget(motionPlan->GetParam(0) == Plan::kKindStand);
}

int AiCharacter::IsPlanAtRestAtTarget(bool standing)
{
    if (!standing && GetSpeed() > 1.0f) {
        return 0;
    }
    const float dx = position.x - target.x;
    const float dy = position.y - target.y;
    const float dz = position.z - target.z;
    return dx * dx + dy * dy + dz * dz < 1.0f ? 1 : 0;
}

float AiCharacter::GetTimeSinceMotionStamp() const { return AiNow() - restStamp; }

int AiCharacter::QueryMotion(int code) const { return motionPlan != nullptr ? motionPlan->Query(code) : 0; }

float AiCharacter::GetPlanFactor() const { return motionPlan != nullptr ? motionPlan->GetFactor() : 1.0f; }

int AiCharacter::IsMotionTargeting(const AiCharacter* other) const
{
    return motionPlan != nullptr && motionPlan->IsTargeting(other) ? 1 : 0;
}

int AiCharacter::MirroredBone(int bone)
{
    return bone >= 0 && bone < kBoneCount ? kMirrorBones[bone] : bone;
}

Vec4 AiCharacter::GetBonePosition(int bone) const { return BonePositionOr(bone, position); }

Vec4 AiCharacter::BonePositionOr(int bone, const Vec4& root) const
{
    // The bones of the model's last evaluation; without one the root stands
    // in for all.
    Vec4 out;
    if (model != nullptr && model->GetBonePosition(model->IsAnimationMirrored() ? MirroredBone(bone) : bone, out)) {
        return out;
    }
    return root;
}

void AiCharacter::GetBonePositions(const int* bones, int count, Vec4* out) const
{
    for (int i = 0; i < count; ++i) {
        out[i] = GetBonePosition(bones[i]);
    }
}

float AiCharacter::GetCachedModelValue()
{
    const float now = AiNow();
    if (m_modelValueStamp != now) {
        m_modelValueStamp = now;
        m_modelValue = model != nullptr ? model->GetCachedValue() : 0.0f;  // no model: no value
    }
    return m_modelValue;
}

int AiCharacter::HasModelFlag() const { return 0; }

int AiCharacter::IsLyingOnGround()
{
    if ((status & LyingComputed) == 0) {
        status |= LyingComputed;
        status &= ~LyingOnGround;
        // A test put off reads the place and the bones of then.
        const Vec4 at = m_LyingPutOff ? m_LyingPosition : position;
        const bool kept = m_LyingPutOff && m_LyingBonesKept;
        m_LyingPutOff = false;
        m_LyingBonesKept = false;
        // Without a skeleton no bone can tell that the character is down.
        if (model != nullptr && at.y <= 0.05f) {
            float sum = 0.0f;
            for (int bone : kLyingBones) {
                Vec4 p = at;
                if (kept) {
                    model->GetBonePosition(m_LyingSet, m_LyingRoot, 1, m_LyingMirrored != 0 ? MirroredBone(bone) : bone, p);
                } else {
                    p = BonePositionOr(bone, at);
                }
                sum += p.y;
            }
            if (sum / 6.0f <= 0.3f) {
                status |= LyingOnGround;
            }
        }
    }
    return (status & LyingOnGround) != 0 ? 1 : 0;
}

void AiCharacter::KeepLyingCheckBones(unsigned set, const Matrix44& root, int mirrored)
{
    if (m_LyingBonesKept) {
        SettleLyingCheck();  // those kept are about to be written over
        return;
    }
    m_LyingBonesKept = true;
    m_LyingSet = set;
    m_LyingRoot = root;
    m_LyingMirrored = mirrored;
}

const IAL0_AnimatedSkeleton* AiCharacter::GetModelSkeleton() const
{
    return model != nullptr ? model->GetSkeleton() : nullptr;
}

void AiCharacter::PutOffLyingCheck()
{
    if ((status & LyingComputed) == 0 && !m_LyingPutOff) {
        m_LyingPutOff = true;
        m_LyingPosition = position;
    }
}

int AiCharacter::IsBallChaseParticipant() const { return BallChase::IsParticipant(this); }

void AiCharacter::SetMotionPlan(Plan* plan)
{
    Plan* old = motionPlan;
    if (old != nullptr) {
        old->Release();
    }
    motionPlan = plan;
    if (plan != nullptr) {
        if (IsMotionLocked()) {
            ApplyMotionConstraints();
        }
        plan->AddRef();
    }
}

void AiCharacter::SetHoldOffTime(float seconds)
{
    status &= ~HoldOffIdle;
    holdOffTime = std::fabs(seconds + 1.0f) < 1e-5f ? -1.0f : AiNow() + seconds;
}

void AiCharacter::RetimeHoldOff(float seconds)
{
    if ((status & HoldOffIdle) != 0) {
        return;
    }
    if (std::fabs(seconds + 1.0f) < 1e-5f) {
        status |= HoldOffIdle;
        holdOffTime = -1.0f;
    } else {
        holdOffTime = AiNow() + seconds;
    }
}

void AiCharacter::HoldBall()
{
    if (gAiGame == nullptr) {
        return;
    }
    // Without a model there is no skeleton to hold the ball with: the ball
    // is held where it is.
    IAL0_AnimatedSkeleton* hands = model != nullptr ? model->GetSkeleton() : nullptr;
    if (hands != nullptr && gAiGame->ball != nullptr) {
        m_ballHold.parent = hands;
        m_ballHold.parentJoint = kBallHoldBone;
        gAiGame->ball->model.AttachTo(&m_ballHold, kBallHoldBone);
    }
    gAiGame->SetBallHolder(this);
}

int AiCharacter::ContactCodeOf(int contactType)
{
    if (contactType < 0 || contactType >= 12) {
        return 1;
    }
    return kContactCodes[contactType];
}

void AiCharacter::DeliverBallContact(int contactType, float value)
{
    OnBallContact(ContactCodeOf(contactType), value);
    status |= BallContactDelivered;
}

int AiCharacter::ContactTypeAtHeight(float height)
{
    // The upright capsule has no arms: its contacts are never the arms'
    // types, which the referee may judge a hand ball.
    if (height < 0.45f) {
        return CharacterBallBody::kLeftFoot;
    }
    if (height < 0.9f) {
        return CharacterBallBody::kLeftShin;
    }
    if (height < 1.5f) {
        return CharacterBallBody::kTrunk;
    }
    return CharacterBallBody::kHead;
}

bool AiCharacter::SweepBall(const Vec4& start, const Vec4& move, float radius, float& t, Vec4& normal, int& part,
                            Vec4& outVelocity)
{
    // Most bodies are nowhere near the ball's path: passed over before the
    // kicker's test, as the sweep would. No limb reaches out of this.
    const ContactCapsule reach{Vec4{position.x, 0.0f, position.z, 1.0f},
                               Vec4{position.x, CharacterBallBody::kReachHeight, position.z, 1.0f},
                               CharacterBallBody::kReach, 0};
    if (BallGoalFrame::PathClear(start, move, radius, reach)) {
        return false;
    }
    // The kicker's own body does not stop the ball he has just launched
    // (his kicking foot meets it where his other limbs are close by), nor
    // his throw, which leaves his hands beside it.
    // A dribbler's legs run with the ball his touches play: they do not
    // strike it between the touches (the rest of him does). A tackler's
    // legs are his tackle's, which plays the ball by its own test; his arms
    // still meet it.
    bool legsAside = false;
    if (const AiGame* game = gAiGame; game != nullptr && game->ball != nullptr) {
        const AiBall* ball = game->ball;
        const AiPlayerAction* last = game->GetBallNewestTouch();
        const bool tackling = IsA(this, AiClassId::PLAYER) != 0 &&
                              IsA(static_cast<const AiPlayer*>(this)->action, AiClassId::PATACKLE) != 0;
        legsAside = tackling || game->GetBallPossessor() == this ||
                    (last != nullptr && last->GetPlayer() == this && IsA(last, AiClassId::PACONTROL) != 0);
        if (last != nullptr && last->GetPlayer() == this) {
            const float since = AiNow() - ball->touchTime;
            if ((ball->touchKind == AiBall::kTouchLaunched && since < kOwnKickClearTime) ||
                (IsA(last, AiClassId::PATHROWIN) != 0 && AiNow() - game->GetBallTouchTime() < kOwnThrowClearTime)) {
                return false;
            }
        }
    }
    // The limbs of the skeleton as its model last posed it.
    Vec4 pelvis;
    if (model != nullptr && model->GetBonePosition(SkeletonJoints::kPelvisJoint, pelvis)) {
        Vec4 joints[SkeletonJoints::kCount];
        GetBonePositions(SkeletonJoints::kJoints, SkeletonJoints::kCount, joints);
        ContactCapsule limbs[CharacterBallBody::kLimbCount];
        const int built = CharacterBallBody::BuildLimbs(joints, limbs);
        const int count = legsAside ? CharacterBallBody::kUpperBodyLimbs : built;
        CharacterBallBody::Hit hit;
        if (!CharacterBallBody::Sweep(limbs, count, start, move, radius, hit)) {
            return false;
        }
        t = hit.t;
        normal = hit.normal;
        part = hit.type;
        outVelocity = velocity;
        return true;
    }
    // Without a posed skeleton the body is an upright capsule at the root.
    static bool s_SaidCapsule = false;
    if (!s_SaidCapsule) {
        s_SaidCapsule = true;
        kvoPrintf("AiCharacter: a character without a posed skeleton meets the ball as an upright capsule\n");
    }
    ContactCapsule capsule;
    capsule.a = Vec4{position.x, kBodyRadius, position.z, 1.0f};
    capsule.b = Vec4{position.x, kBodyHeight - kBodyRadius, position.z, 1.0f};
    capsule.radius = kBodyRadius;
    bool overlap = false;
    if (!BallGoalFrame::Sweep(start, move, radius, capsule, t, normal, overlap) || overlap) {
        return false;
    }
    part = ContactTypeAtHeight(start.y + move.y * t);
    outVelocity = velocity;
    return true;
}

void AiCharacter::DeliverBallContact(const BallContact& contact, int flag)
{
    if (flag == 1) {
        DeliverBallContact(contact.part, 0.0f);
    }
}

void AiCharacter::AttachAnimEventHandler(int mode)
{
    // The handler is subscribed on the model's skeleton; without one there
    // is nothing to subscribe to.
    IAL0_AnimatedSkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    if ((status & AnimEventsAttached) != 0 || skeleton == nullptr) {
        return;
    }
    if (mode == 0) {
        skeleton->SubscribeEvent(kAnimEventId, this, &DeliverAnimEvent);
    } else {
        skeleton->SubscribeEvent(kAllAnimEvents, this, nullptr);
    }
    status |= AnimEventsAttached;
}

void AiCharacter::DetachAnimEventHandler()
{
    if ((status & AnimEventsAttached) != 0 && model != nullptr && model->GetSkeleton() != nullptr) {
        model->GetSkeleton()->UnsubscribeEvent(kAnimEventId, this);
        model->GetSkeleton()->UnsubscribeEvent(kAllAnimEvents, this);
    }
    status &= ~AnimEventsAttached;
}

int AiCharacter::DeliverAnimEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct* event, void* user)
{
    if (event == nullptr || user == nullptr || event->payload == nullptr || event->size < 16) {
        return 0;
    }
    // The clips' event: {f32 value, 0, 0, u32 kind}. Foot plants (kinds 0
    // and 1, the stride's phase as value, never 0) share the id with the
    // ball contacts (1 kick, 2 catch, 3 release or parry, value 0).
    const float value = std::bit_cast<float>(ChunkRecord::ReadWord(event->payload));
    const std::uint32_t kind = ChunkRecord::ReadWord(event->payload + 12);
    AiAnimEvent e;
    e.values[0] = value;
    e.kind = 3;  // nothing for the character
    if (value == 0.0f) {
        switch (kind) {
        case 1: e.kind = 1; break;
        case 2: e.kind = 0; break;
        case 3: e.kind = 2; break;
        default: break;
        }
    }
    return static_cast<AiCharacter*>(user)->OnAnimEvent(e);
}

bool AiCharacter::BallWaitsForRestart()
{
    // A ball placed dead for a restart is not taken back into the hands by
    // a catch the holder's clip was still playing when it was freed.
    const AiGame* game = gAiGame;
    return game != nullptr && game->ball != nullptr && game->ball->body.m_State == BallPhysics::kAtRest &&
           game->GetGameStateId() != AiClassId::GSNORMALPLAY;
}

int AiCharacter::OnAnimEvent(const AiAnimEvent& event)
{
    switch (event.kind) {
    case 0:
        if (event.value == 0) {
            if (CanCatchBall() == 1 && !BallWaitsForRestart()) {
                HoldBall();
            } else {
                OnCatchRefused();
            }
        }
        return 0;
    case 1:
        if (event.value == 0) {
            if (gAiGame != nullptr) {
                gAiGame->ClearBallHolderIf(this);
            }
            // The kick vectors come from the model's current animation
            // record; without a model the message carries none.
            AiKickMessage message;
            OnKickEvent(message);
        }
        return 0;
    case 2:
    case 4:
        if (event.value == 0) {
            if (gAiGame != nullptr) {
                gAiGame->ClearBallHolderIf(this);
            }
            OnBallReleased();
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int AiCharacter::RetargetIfMoved(const Vec4& point, float minimum)
{
    const float dx = point.x - target.x;
    const float dz = point.z - target.z;
    if (dx * dx + dz * dz >= minimum) {
        target = point;
        return 1;
    }
    return 0;
}

void AiCharacter::UpdateMotionState()
{
    if (motionPlan != nullptr) {
        const Vec4 v = velocity;
        const float len = std::sqrt(v.x * v.x + v.z * v.z);
        if (len >= 0.001f) {
            facing = Vec4{v.x / len, 0.0f, v.z / len, 1.0f};
        }
        if (motionPlan->IsTargeting(nullptr)) {
            if ((status & Collided) != 0) {
                status &= ~(Collided | TargetContactCount);
            } else {
                const std::uint32_t count = ((status >> kContactCountShift) + 1u) & 3u;
                status = (status & ~TargetContactCount) | (count << kContactCountShift);
                if (count == 3) {
                    motionPlan->Query(0);
                }
            }
        }
    }
    status &= ~(MotionLocked | BallContactDelivered);
    // The plan's kind read once for both tests (as IsAtRestAtTarget).
    const bool standing = motionPlan == nullptr || motionPlan->GetParam(0) == Plan::kKindStand;
    if (motionPlan != nullptr && IsPlanAtRestAtTarget(standing) == 0) {
        restStamp = AiNow();
    } else if (standing) {
        status &= ~(Sprinting | SprintRequested);
    }
    status &= ~LyingComputed;
    m_LyingPutOff = false;
    m_LyingBonesKept = false;
    status = (status & ~WasSprinting) | ((status & Sprinting) != 0 ? WasSprinting : 0u);
    if ((status & SprintRequested) != 0) {
        status &= ~SprintRequested;
    } else {
        status &= ~Sprinting;
    }
    if ((status & HoldOffIdle) == 0 && holdOffTime > 0.0f && std::fabs(holdOffTime - AiNow()) <= AiFrameTime()) {
        status |= HoldOffIdle;
        holdOffTime = -1.0f;
    }
    motionHistory.Update();
}

void AiCharacter::PrepareMotion() { AddGoalObstacles(); }

void AiCharacter::AddGoalObstacles()
{
    const Pitch* pitch = Pitch::Instance();
    if (motionPlan == nullptr || pitch == nullptr) {
        return;
    }
    // The goals within 8 m of him (bit g: goal g), each tested once.
    constexpr int kGoals = static_cast<int>(std::extent_v<decltype(Pitch::goals)>);
    unsigned near = 0;
    for (int g = 0; g < kGoals; ++g) {
        const float dx = position.x - pitch->goals[g].goalLineX;
        if (!(dx * dx + position.z * position.z > 64.0f)) {
            near |= 1u << g;
        }
    }
    // Away from both goals there is nothing to add: the role is not asked.
    if (near == 0) {
        return;
    }
    if (IsA(this, AiClassId::PLAYER) != 0 && static_cast<const AiPlayer*>(this)->GetRoleId() == AiClassId::PRRECEIVER) {
        return;
    }
    for (int g = 0; g < kGoals; ++g) {
        if ((near >> g & 1u) == 0) {
            continue;
        }
        const PitchGoal& goal = pitch->goals[g];
        const float half = 0.5f * goal.goalWidth;
        const float back = goal.goalLineX > 0.0f ? 1.0f : -1.0f;
        for (float side : {-half, half}) {
            motionPlan->AddObstacle(Vec4{goal.goalLineX, 0.0f, side, 1.0f}, 0.2f);
            motionPlan->AddObstacle(Vec4{goal.goalLineX + back * 1.5f, 0.0f, side, 1.0f}, 0.2f);
            motionPlan->AddObstacle(Vec4{goal.goalLineX + back * 5.0f, 0.0f, side, 1.0f}, 0.2f);
        }
    }
}

void AiCharacter::TrackHeading()
{
    const float now = AiNow();
    if (Dot3(facing, referenceFacing) < kTurnCosine) {
        turnTime = now;
    }
    if (now - turnWindowStart > kTurnWindow) {
        turnWindowStart = now;
        referenceFacing = facing;
    }
}
