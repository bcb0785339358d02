/*
 * Creates the selections that play a clip for a character and blends each one into the next.
 * CreateSelection makes a player for the form the query chose and stores the entry's data, scaled
 * to the body for contact clips. TakeOver then links the new selection to the old one, after which
 * Advance drives the new one's timer, the timer passes its progress back to the old one, and
 * BuildCard mixes both cards. When progress reaches 1 the link is cut and the new selection plays
 * alone. The links own nothing, so whichever selection dies first clears them; plan states are
 * shared by reference count.
 */
#include "anim/SelectAnim.h"

#include "anim/ClipPlayer.h"
#include "anim/IAL0_Card.h"
#include "anim/MotionEntry.h"
#include "anim/MotionQuery.h"

#include "anim/MotionBase.h"
#include "foundation/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace MotionUnit {

// Needed before the impact Create, which answers null without its pool; a repeated call keeps the
// pools already there.
void SelectAnimCreatePools()
{
    if (CSelectAnim::g_Pool == nullptr) {
        FixedPool<CSelectAnim>::Init(CSelectAnim::kPoolCount);
    }
    if (CSelectAnimImpact::g_Pool == nullptr) {
        FixedPool<CSelectAnimImpact>::Init(CSelectAnimImpact::kPoolCount);
    }
}

void PlanState::Release(PlanState* state)
{
    if (state != nullptr && --state->refCount <= 0) {
        delete state;
    }
}

void SelectionTimer::Tell()
{
    if (notify && listener != nullptr) {
        listener->SetBlendPosition(progress);
    }
}

void SelectionTimer::SetProgress(float x)
{
    progress = x;
    if (x >= 1.0f && listener != nullptr) {
        // The listener is let go before the call so that the end is told once. Its successor
        // pointer goes last, because SetBlendPosition does nothing without it.
        CSelectAnim* l = listener;
        listener = nullptr;
        l->SetBlendPosition(kEnded);
        l->successor = nullptr;  // the two are no longer linked either way
    }
}

void SelectionTimer::Update(float dt, float now)
{
    if (mode == kAccumulate) {
        if (!(accumulateDuration > 0.0f)) {
            Reach(1.0f);
        } else {
            accumulated += dt;
            Reach(accumulated / accumulateDuration);
        }
    } else {
        Reach(duration > 0.0f ? (now - start) / duration : 1.0f);
    }
}

void SelectionTimer::SetTime(float t)
{
    Reach(duration > 0.0f ? (t - start) / duration : 1.0f);
}

void SelectionTimer::Reach(float x)
{
    // The end of the transition is told (and the listener let go) once.
    if (x >= 1.0f) {
        SetProgress(x);
    } else {
        progress = x;
        Tell();
    }
}

CSelectAnim* CSelectAnim::Create()
{
    return NewFromPool<CSelectAnim>();
}

void CSelectAnim::Release(CSelectAnim* selection)
{
    if (selection != nullptr && --selection->refCount <= 0) {
        delete selection;
    }
}

CSelectAnim::~CSelectAnim()
{
    PlanState::Release(planState);
    // Each link is cleared only if it still points here, since another selection may have taken
    // its place; a link left behind would dangle.
    if (successor != nullptr && successor->timer.listener == this) {
        successor->timer.listener = nullptr;
    }
    if (timer.listener != nullptr && timer.listener->successor == this) {
        timer.listener->successor = nullptr;
    }
    delete blend;
    delete player;
}

void CSelectAnim::Init(MotionEntry* e, ClipPlayerBase* p, bool isMirrored)
{
    entry = e;
    player = p;
    // The player keeps the address of this member, so the selection must not move while it lives.
    // Init frees no earlier player; Bind does that when replacing one.
    if (p != nullptr) {
        p->holder = &player;
    }
    mirrored = isMirrored;
}

void CSelectAnim::Bind(MotionBase* o, ClipPlayerBase* node, PlanState* state)
{
    owner = o;
    if (node != player) {
        delete player;
        player = node;
        if (node != nullptr) {
            node->holder = &player;
        }
    }
    SetPlanState(state);
}

void CSelectAnim::SetPlanState(PlanState* state)
{
    // Taken before the old reference is dropped, so that setting the same state again cannot
    // delete it.
    if (state != nullptr) {
        state->AddRef();
    }
    PlanState::Release(planState);
    planState = state;
}

void CSelectAnim::StoreInPlanNode(void* value)
{
    if (planState != nullptr && planState->node != nullptr) {
        planState->node->Store(value);
    }
}

namespace {

// The clip whose headings a selection is played by: the clip itself, or the
// first element of a table or of a composite's first part.
const MotionClip* HeadingClip(const MotionClipBase* c)
{
    // Four rounds bound the descent through nested clips: a composite holding a table of single
    // clips takes three. Deeper nesting or an empty table gives null.
    for (int depth = 0; c != nullptr && depth < 4; ++depth) {
        switch (c->Kind()) {
        case MotionClipBase::kSingle:
        case MotionClipBase::kDynamicMove:
            return static_cast<const MotionClip*>(c);
        case MotionClipBase::kSpeedTable: {
            const auto* t = static_cast<const SpeedTableClip*>(c);
            c = t->count > 0 ? t->elements[0].clip : nullptr;
            break;
        }
        default: {
            const auto* k = static_cast<const CompositeClip*>(c);
            c = k->count > 0 && k->parts != nullptr ? k->parts[0].clip : nullptr;
            break;
        }
        }
    }
    return nullptr;
}

}  // namespace

// Writes the result back as the plan's heading, so under kPlanHeading the next call builds on this
// one. Plan heading 3.0 and start heading 0.5 give 3.5, wrapped to -2.783; mirrored they give 2.5.
// An unknown kind changes nothing.
void CSelectAnim::ComputeOrientation(float characterHeading)
{
    const MotionClip* c = HeadingClip(entry != nullptr ? entry->clip : nullptr);
    const float sign = mirrored ? -1.0f : 1.0f;
    const float startHeading = c != nullptr ? c->startValues[0] : 0.0f;
    const float planHeading = planState != nullptr ? planState->heading : 0.0f;
    float a = 0.0f;
    switch (orientationKind) {
    case kPlanHeading:
        a = planHeading + sign * startHeading + orientationOffset;
        break;
    case kCharacterHeading:
        a = characterHeading + sign * startHeading + orientationOffset;
        break;
    case kOffsetLessStart:
        a = orientationOffset - sign * startHeading;
        break;
    case kSecondHeading:
        a = sign * (c != nullptr ? c->startValues[1] : 0.0f) + orientationOffset;
        break;
    case kClipTurn:
        a = sign * (c != nullptr ? c->totalTurn : 0.0f) + orientationOffset;
        break;
    case kExitHeading:
        a = sign * (c != nullptr ? c->endValues[0] : 0.0f) + orientationOffset;
        break;
    default:
        return;
    }
    a = WrapStoredAngle(a);
    if (planState != nullptr) {
        planState->heading = a;
    }
    orientation.SetPolar(1.0f, a);
    orientation.Complete();
}

CSelectAnimImpact* CSelectAnimImpact::Create()
{
    if (g_Pool == nullptr) {
        return nullptr;
    }
    void* slot = FixedPool<CSelectAnimImpact>::Alloc(g_Pool, 1);
    return slot != nullptr ? new (slot) CSelectAnimImpact : nullptr;
}

void CSelectAnimImpact::ComputeOrientation(float otherDirection)
{
    // An unset target stays unset in every kind, so no direction is made up for it.
    if (!target.HasPolar() && !target.HasCartesian()) {
        target = PolarVec2{};
        return;
    }
    float a = 0.0f;
    if (orientationKind == kStoredHeading) {
        a = storedHeading;
    } else if (hasBallFlight) {
        // With offset angle 0.3 and other direction 1.0 the normal form gives 1.3 and the mirrored
        // one 0.7, or -0.7 for the two reversed kinds.
        const float h = contactOffset.HasPolar() ? contactOffset.Angle() : 0.0f;
        const bool reversed = orientationKind == kOffsetLessStart || orientationKind == kClipTurn;
        if (mirrored) {
            a = reversed ? h - otherDirection : otherDirection - h;
        } else {
            a = otherDirection + h;
        }
    } else {
        target.Complete();
        a = target.Angle();
    }
    target.SetPolar(1.0f, WrapStoredAngle(a + orientationOffset));
    target.Complete();
}

// Recurses through the listeners, so an old selection still in transition brings its own blend as
// the second child. The weight falls as progress rises: 0.25 gives 0.75. If no blend card can be
// made, the new card plays unmixed.
IAL0_Card* CSelectAnim::BuildCard()
{
    IAL0_Card* own = player != nullptr ? player->Card() : nullptr;
    if (timer.listener == nullptr || !timer.Running()) {
        return own;
    }
    const float a = std::clamp(timer.progress, 0.0f, 1.0f);
    if (blend == nullptr) {
        blend = IAL0_BlendCard::Create(nullptr, nullptr, 0.0f);
        if (blend == nullptr) {
            return own;
        }
    }
    blend->childA = own;
    blend->childB = timer.listener->BuildCard();
    blend->weight = 1.0f - a;
    return blend;
}

bool CSelectAnim::Advance(float dt, float now)
{
    if (timer.listener == nullptr || !timer.Running()) {
        return false;
    }
    // -1, set by TakeOver, marks the first step of a transition. Base and range must be taken
    // before the timer updates, because the update makes the old selection read them.
    if (transitionRange == -1.0f) {
        transitionBase = player != nullptr && player->Card() != nullptr ? player->Card()->GetTime() : 0.0f;
        transitionRange = timer.mode == SelectionTimer::kAccumulate ? timer.accumulateDuration : timer.duration;
    }
    timer.Update(dt, now);
    return timer.Running();
}

// Called on the old selection by its successor's timer to keep both clips in step: base 0.2, range
// 0.4 and position 0.5 put the old clip at 0.4. Positions outside 0 to 1, NaN included, are
// ignored.
void CSelectAnim::SetBlendPosition(float x)
{
    if (!(x >= 0.0f && x <= 1.0f) || successor == nullptr) {
        return;
    }
    successor->transitionPosition = x;
    const float t = successor->transitionBase + x * successor->transitionRange;
    // The old selection may itself still be blending in, so its own transition is moved to the
    // same time.
    if (timer.Running()) {
        timer.SetTime(t);
    }
    if (player != nullptr) {
        player->CardAtTime(t);
    }
}

CSelectAnim* TakeOver(CSelectAnim* fresh, CSelectAnim* old)
{
    if (fresh == nullptr) {
        return nullptr;
    }
    // Without an old selection there is no listener, so Advance answers false and BuildCard gives
    // the new card alone.
    fresh->transitionRange = -1.0f;
    fresh->timer.listener = old;
    if (old != nullptr) {
        old->successor = fresh;
    }
    return fresh;
}

}  // namespace MotionUnit

namespace {

// The player for the query's chosen form, the selection bound to it, the
// form's play count raised, the start vector and speed stored.
MotionUnit::CSelectAnim* Prepare(MotionEntry& e, MotionUnit::CSelectAnim* s, const MotionBase* motion,
                                 const float* start, const MotionUnit::CParamIdList& query, float speed)
{
    // Accepts the null of a failed Create. When no player can be made it deletes the selection
    // itself, so the caller must not touch it after a null answer.
    if (s == nullptr) {
        return nullptr;
    }
    const bool m = query.choiceMirrored;
    ClipPlayerBase* p = e.clip != nullptr ? e.clip->CreatePlayer(motion, m) : nullptr;
    if (p == nullptr) {
        delete s;
        return nullptr;
    }
    s->Init(&e, p, m);
    ++(m ? e.mirroredPlays : e.normalPlays);
    if (start != nullptr) {
        std::copy(start, start + 4, s->start);
    }
    s->speed = speed;
    s->followOnAction = e.params.action;
    return s;
}

}  // namespace

MotionUnit::CSelectAnim* MotionEntry::CreateSelection(const MotionBase* motion, const float* start,
                                                      const MotionUnit::CParamIdList& query, float speed)
{
    if (clip == nullptr) {
        return nullptr;
    }
    return Prepare(*this, MotionUnit::CSelectAnim::Create(), motion, start, query, speed);
}

MotionUnit::CSelectAnim* TrajectoryMotionEntry::CreateSelection(const MotionBase* motion, const float* start,
                                                                const MotionUnit::CParamIdList& query, float speed)
{
    if (clip == nullptr) {
        return nullptr;
    }
    MotionUnit::CSelectAnimImpact* s = MotionUnit::CSelectAnimImpact::Create();
    if (Prepare(*this, s, motion, start, query, speed) == nullptr) {
        return nullptr;
    }
    // The contact as this character's body reaches it.
    const float k = query.bodyScale;
    s->contactOffset = contactOffset;
    // An unset offset is skipped: scaling would change the marker value and make it look computed.
    if (s->contactOffset.HasPolar() || s->contactOffset.HasCartesian()) {
        s->contactOffset.Complete();
        s->contactOffset.Scale(k);
    }
    s->contactPoint = Vec4{contactPoint.x * k, contactPoint.y * k, contactPoint.z * k, contactPoint.w};
    s->contactTime = contactTime;
    s->rootFactor = k;
    // Contact time 0.5 at a player speed factor of 1.2 gives 0.6.
    s->scaleEnd = contactTime * (s->player != nullptr ? s->player->speedFactor : 1.0f);
    s->hasBallFlight = ballFlight != nullptr;
    // Copied before scaling, so the entry keeps its unscaled flight for later selections.
    if (ballFlight != nullptr) {
        s->ballFlight = *ballFlight;
        for (PolarVec2* v : {&s->ballFlight.first, &s->ballFlight.second}) {
            if (v->HasCartesian() || v->HasPolar()) {
                v->Complete();
                v->Scale(k);
            }
        }
    }
    return s;
}
