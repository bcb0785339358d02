/*
 * Plays a character's chain of motions and keeps his kinematic record in step with the one at its
 * head. Each Update adds to the time spent in that motion, advances its clips, moves and turns the
 * record, limits the velocity and then hands over to the next motion if the current one has
 * finished. New chains come in through Insert, which queues them, schedules them or makes them
 * current at once. Becoming current means DetachCurrent followed by StartCurrent: the first
 * settles binding, ownership and the shared source, the second resets the clock that all end times
 * are measured against.
 */
#include "anim/MotionRunner.h"

#include "anim/ClipPlayer.h"
#include "anim/MotionEntry.h"
#include "anim/MotionInstance.h"
#include "anim/MotionQuery.h"
#include "anim/SelectAnim.h"
#include "anim/SelectionSlot.h"
#include "anim/ServerSidePlan.h"
#include "foundation/Clock.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kFrame = MotionBase::kFrame;

int CountFrom(const MotionBase* m)
{
    int n = 0;
    for (; m != nullptr; m = m->chained) ++n;
    return n;
}

// Rounds a time to whole frames.
float WholeFrames(float t) { return std::round(t / kFrame) * kFrame; }

}  // namespace

// ------------------------------------------------------------ chains

void MotionChain::Clear()
{
    first = nullptr;
    last = nullptr;
    count = 0;
}

void MotionChain::DeleteAll()
{
    // The chain is emptied before the delete, so it holds no pointers to motions that are being
    // destroyed.
    MotionBase* m = first;
    Clear();
    delete m;  // and with it everything chained behind it
}

bool MotionChain::Append(MotionBase* motion)
{
    if (motion == nullptr) {
        return true;
    }
    if (last != nullptr) {
        MotionBase* old = last->chained;
        last->chained = nullptr;
        if (old != nullptr) {
            old->back = nullptr;
            count -= CountFrom(old);
            delete old;
        }
        last->chained = motion;
        motion->back = last;
    } else {
        first = motion;
    }
    last = motion->Last();
    // Counts the head of what was appended; AppendChain adds the rest. With 2 motions here and 3
    // coming, Append gives 3 and AppendChain adds 2 more, making 5.
    ++count;
    return true;
}

void MotionChain::AppendChain(MotionChain& other)
{
    if (other.first == nullptr) {
        other.Clear();
        return;
    }
    const int added = other.count;
    Append(other.first);
    count += added - 1;
    other.Clear();
}

// ------------------------------------------------------------ the runner

MotionRunner::~MotionRunner()
{
    // Deleting here, not in the base destructor, lets the motions go while the record and the
    // runner's other members still exist.
    DeleteAll();
    if (source != nullptr) {
        source->Release();
        source = nullptr;
    }
}

float MotionRunner::AdvanceTime(float dt)
{
    remaining -= dt;
    return remaining;
}

void MotionRunner::SetKinematicRecord(const KinematicRecord& r)
{
    record = r;
    slotCount = 0;
}

bool MotionRunner::AddSelectionSlot(MotionUnit::SelectionSlot* slot)
{
    if (slot == nullptr || slotCount >= kMaxSlots) {
        return false;
    }
    slot->owner = this;
    // The slot gets the address of the clock, not its value, so it sees the time run on and
    // restart with each motion.
    slot->ownerTime = &timeSpent;
    slots[slotCount++] = slot;
    return true;
}

void MotionRunner::Steer()
{
    MotionBase* m = first;
    if (m == nullptr) {
        return;
    }
    MotionUnit::CSelectAnim* s = m->selection;
    if (s != nullptr && s->entry != nullptr && s->entry->clip != nullptr) {
        if (m->query != nullptr) {
            m->query->SteerTowardsGoal(record.position, *s->entry->clip, record.direction);
        }
        playingClip = s->entry->clip;
    }
    float value = 0.0f;
    contactValue = m->ContactRange(&value, nullptr) != 0 ? value : 0.0f;
    // A direction equal to the one last normalised takes the stored result. Otherwise it is scaled
    // to length 1 at the same angle; a zero direction has no angle to keep and stays as it is.
    if (m_unitFacingKnown && record.direction.SameAs(m_unitFacingFrom)) {
        record.direction = m_unitFacing;
        return;
    }
    m_unitFacingKnown = true;
    m_unitFacingFrom = record.direction;
    record.direction.Complete();
    if (record.direction.length > 0.0f) {
        record.direction.SetPolar(1.0f, record.direction.Angle());
        record.direction.Complete();
    }
    m_unitFacing = record.direction;
}

void MotionRunner::StartCurrent()
{
    MotionBase* m = first;
    if (m == nullptr) {
        return;
    }
    // The time spent must be charged to the remaining time before it is zeroed: 0.4 spent with 1.0
    // remaining leaves 0.6.
    AdvanceTime(timeSpent);
    timeSpent = 0.0f;
    if (m->selection == nullptr && m->query != nullptr) {
        m->Play(m->query);
    }
    if (m->selection != nullptr && m->Kind() == MotionBase::kSingleClip) {
        // A single clip starts from where the character is.
        record.position.Complete();
        record.direction.Complete();
        float* v = m->selection->start;
        v[0] = record.position.x;
        v[1] = record.position.y;
        v[2] = record.direction.x;
        v[3] = record.direction.y;
    }
}

// Makes the motion current and deletes the old one. Because deleting a motion also deletes what is
// chained behind it, a successor must be unhooked first or it would die with its predecessor.
// Passing null leaves the runner empty.
void MotionRunner::DetachCurrent(MotionBase* motion)
{
    MotionBase* old = first;
    if (motion != nullptr) {
        motion->BindToPlan(this);
        // A motion chained behind the old one leaves that chain first.
        if (motion->back != nullptr) {
            motion->back->chained = nullptr;
            motion->back = nullptr;
        }
    }
    if (source != nullptr) {
        source->Release();
        source = nullptr;
    }
    if (old != nullptr && old != motion) {
        old->Detach(nullptr);
        delete old;
    }
    first = motion;
    last = motion != nullptr ? motion->Last() : nullptr;
    count = CountFrom(motion);
    if (motion != nullptr) {
        if (firstEver == nullptr) {
            firstEver = motion;
        }
        source = motion->source;
        if (source != nullptr) {
            source->AddRef();
        }
    }
}

bool MotionRunner::Replace(MotionChain& chain, int mode, float t)
{
    (void)mode;
    if (t == -1.0f) {
        AppendChain(chain);
        return true;
    }
    if (t > 0.0f) {
        return LinkAt(chain, t);
    }
    MotionBase* m = chain.first;
    // Ownership leaves the caller's chain before the motion is installed, so the two chains don't
    // both delete it. An empty chain leaves the current motion playing.
    chain.Clear();
    if (m == nullptr) {
        return true;
    }
    DetachCurrent(m);
    StartCurrent();
    return true;
}

MotionBase* MotionRunner::FindAt(float t, float* rest)
{
    // Times count from the start of the current motion. With 0.5 spent, t of 1.0 and a first end
    // time of 0.8, 1.5 becomes 0.7, which is how far into the second motion the moment lies.
    float left = timeSpent + t;
    MotionBase* m = first;
    while (m != nullptr) {
        if (m->endTime < 0.0f || m->chained == nullptr || left <= m->endTime) {
            break;  // an open-ended motion plays on past any time
        }
        left -= m->endTime;
        m = m->chained;
    }
    *rest = left;
    return m;
}

bool MotionRunner::LinkAt(MotionChain& chain, float t)
{
    float rest = 0.0f;
    MotionBase* at = FindAt(t, &rest);
    if (at == nullptr) {
        AppendChain(chain);
        return true;
    }
    if (at->endTime != -1.0f) {
        // The found motion now ends at the requested moment. If it is the last and would have
        // ended sooner, this lengthens it.
        at->endTime = WholeFrames(rest);  // an open-ended motion is never cut short
    }
    CutAfter(at);
    AppendChain(chain);
    return true;
}

void MotionRunner::CutAfter(MotionBase* m)
{
    MotionBase* old = m->chained;
    m->chained = nullptr;
    if (old != nullptr) {
        old->back = nullptr;
        delete old;
    }
    last = m;
    count = CountFrom(first);
}

bool MotionRunner::Insert(MotionChain& chain, int mode, float t)
{
    bool done = true;
    if (t < 0.0f && t != -1.0f) {
        return false;  // the chain stays the caller's
    } else if (t == -1.0f || first == nullptr) {
        const bool wasEmpty = first == nullptr;
        AppendChain(chain);
        if (wasEmpty && first != nullptr) {
            // The head is taken out and put back through DetachCurrent so that it is bound,
            // referenced and started; with first null there is no old motion to delete.
            MotionBase* m = first;
            first = nullptr;
            DetachCurrent(m);
            StartCurrent();
        }
    } else if (t < 1.0f / static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50) - 0.0001f) {
        done = Replace(chain, mode, 0.0f);
    } else if (mode != 0) {
        // The current motion ends t from now; the chain follows it.
        if (first->endTime != -1.0f) {
            first->endTime = WholeFrames(timeSpent + t);
        }
        CutAfter(first);
        AppendChain(chain);
    } else {
        done = LinkAt(chain, t);
    }
    chain.Clear();
    return done;
}

int MotionRunner::NextMotion()
{
    MotionBase* m = first;
    if (m == nullptr) {
        return 2;
    }
    if (m->IsFinished() == 0) {
        return 0;
    }
    // A finished motion with no successor stays current and is not deleted.
    if (m->chained == nullptr) {
        return 2;
    }
    MotionBase* next = m->chained;
    DetachCurrent(next);
    StartCurrent();
    return 1;
}

void MotionRunner::UpdatePosition()
{
    if (auto* m = MotionAs<MotionObject>(first)) {
        record.position.Complete();
        // Copied before the root motion changes the record, since the velocity comes from the
        // difference. A move of 0.1 in a frame of 0.02 gives a speed of 5.
        const PolarVec2 before = record.position;
        m->ApplyRootMotion(m->selection, record, 0.0f);
        if (m->hold == 0 && m->selection != nullptr) {
            // A clip that carries the character moves him at its own pace:
            // a stand stands still.
            record.position.Complete();
            const float dt = 1.0f / static_cast<float>(FramesPerSecond > 0 ? FramesPerSecond : 50);
            record.velocity = PolarVec2::Cartesian((record.position.x - before.x) / dt,
                                                   (record.position.y - before.y) / dt);
            record.velocity.Complete();
        }
    } else if (auto* run = MotionAs<MotionDynamic>(first)) {
        // A run puts the character where its profile has him now.
        PolarVec2 p, v;
        if (run->SampleRun(&p, &v, nullptr, nullptr, false, timeSpent) != 0) {
            const int kind = run->segments[0].kind;
            // For these two kinds the sample is an offset from the start point; for others it is
            // taken as the position itself.
            if (kind == MotionDynamic::kLinearAlong || kind == MotionDynamic::kSecondAlong) {
                PolarVec2 a = run->startPoint;
                a.Complete();
                p = PolarVec2::Cartesian(a.x + p.x, a.y + p.y);
            }
            p.Complete();
            v.Complete();
            record.position = p;
            record.velocity = v;
        }
    }
}

// Works as a complex product: (2, 0) turned by (0, 1) becomes (0, 2). The direction must have its
// x and y filled in and be of length 1, or the result is scaled too.
void MotionRunner::RotateByDirection(PolarVec2& v, const PolarVec2& d)
{
    v.Complete();
    const float x = v.x * d.x - v.y * d.y;
    const float y = v.x * d.y + v.y * d.x;
    v = PolarVec2::Cartesian(x, y);
}

void MotionRunner::ConstrainVelocity()
{
    if (!target.HasCartesian() && !target.HasPolar()) {
        return;
    }
    PolarVec2 c = target;
    c.Complete();
    if (!(c.length > 0.0f)) {
        return;
    }
    const float ux = c.x / c.length, uy = c.y / c.length;
    PolarVec2& v = record.velocity;
    v.Complete();
    // The dot product gives the speed along the constraint, and just the excess over the limit is
    // taken off. Velocity (3, 4) with direction (1, 0) and limit 1 becomes (1, 4); the sideways
    // part is untouched.
    const float along = v.x * ux + v.y * uy;
    const float limit = std::max(constraintLimit, 0.0f);
    if (along > limit) {
        v = PolarVec2::Cartesian(v.x - (along - limit) * ux, v.y - (along - limit) * uy);
        v.Complete();
    }
}

void MotionRunner::Update(float dt)
{
    MotionBase* m = first;
    if (m == nullptr) {
        return;
    }
    timeSpent += dt;
    // When there are slots, the first one drives the clips in place of the motion's own selection.
    if (slotCount > 0) {
        slots[0]->Update(dt, timeSpent, false);
    } else if (m->selection != nullptr) {
        m->selection->Advance(dt, timeSpent);
        if (m->selection->player != nullptr) {
            m->selection->player->Advance(dt);
        }
    }
    // A sequence requeries and steers the record itself, so the runner's own moving and turning
    // are skipped for it.
    if (auto* s = MotionAs<MotionSequence>(m)) {
        s->ReQuery();
        s->Steer(dt, record);
    } else {
        UpdatePosition();
        Steer();
    }
    ConstrainVelocity();
    // Clips chosen by speed follow the speed the character moves at now.
    MotionUnit::CSelectAnim* playing = slotCount > 0 ? slots[0]->selection : m->selection;
    if (playing != nullptr && playing->player != nullptr) {
        const float v = m->OwnerSpeed();
        // The speed is divided by the motion's scale before it reaches the player: 6 at a scale of
        // 1.2 is passed as 5.
        playing->player->FollowSpeed(m->scale > 0.0f ? v / m->scale : v);
    }
    // This comes last because it may delete the motion and the selection used above. At most one
    // motion is passed per frame, and the next starts from time 0 without any overshoot.
    NextMotion();
}
