#include "anim/ClipPlayer.h"

#include "anim/MotionBase.h"
#include "anim/MotionEntry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kCardRate = 1000.0f;  // card clocks run in milliseconds

template <class T>
void MakePool()
{
    if (T::g_Pool == nullptr) {
        FixedPool<T>::Init(T::kPoolCount);
    }
}

float Fraction(float f)
{
    return f - std::floor(f);
}

}  // namespace

void ClipPlayerCreatePools()
{
    MakePool<SingleClipPlayer>();
    MakePool<SpeedTablePlayer>();
}

SingleClipPlayer* SingleClipPlayer::Create(const MotionClip& c, bool isMirrored)
{
    SingleClipPlayer* p = NewFromPool<SingleClipPlayer>();
    if (p == nullptr) {
        return nullptr;
    }
    p->BindClip(c, isMirrored);
    if (p->card == nullptr) {
        delete p;
        return nullptr;
    }
    return p;
}

SingleClipPlayer::~SingleClipPlayer()
{
    delete card;
}

void SingleClipPlayer::BindClip(const MotionClip& c, bool isMirrored)
{
    clip = &c;
    mirrored = isMirrored;
    if (card == nullptr) {
        card = IAL0_AnimationCard::Create(c.animation, 0.0f);
    } else {
        card->SetAnimation(c.animation, 0.0f);
    }
    if (card != nullptr) {
        card->mirrored = isMirrored ? 1 : 0;
    }
}

void SingleClipPlayer::Advance(float dt)
{
    card->Advance(dt);
    const float d = Duration();
    fraction += d > 0.0f ? dt / d : 0.0f;
}

void SingleClipPlayer::SetPlayedFraction(float f)
{
    const bool looped = clip->animation != nullptr && clip->animation->looping != 0;
    const float at = f >= 1.0f && looped ? f : Fraction(f);
    card->SetTime(clip->duration * at * kCardRate);
    fraction = f;
}

void SingleClipPlayer::Start(const MotionBase&, float speed)
{
    card->speed = speedFactor * speed * kCardRate;
    const float d = Duration();
    fraction = d > 0.0f ? card->GetTime() * 0.001f / d : 0.0f;
}

float SingleClipPlayer::Length() const
{
    return clip->duration * speedFactor;
}

float SingleClipPlayer::Duration() const
{
    return clip->duration;
}

float SingleClipPlayer::Turn() const
{
    return mirrored ? -clip->totalTurn : clip->totalTurn;
}

SpeedTablePlayer* SpeedTablePlayer::Create(const SpeedTableClip& t, bool isMirrored)
{
    if (t.count <= 0) {
        return nullptr;
    }
    SpeedTablePlayer* p = NewFromPool<SpeedTablePlayer>();
    if (p == nullptr) {
        return nullptr;
    }
    p->table = &t;
    p->mirrored = isMirrored;
    p->children[0] = SingleClipPlayer::Create(*t.elements[0].clip, isMirrored);
    p->children[1] = SingleClipPlayer::Create(*t.elements[t.count > 1 ? 1 : 0].clip, isMirrored);
    if (p->children[0] != nullptr && p->children[1] != nullptr) {
        p->blend = IAL0_BlendCard::Create(p->children[0]->card, p->children[1]->card, 0.0f);
    }
    if (p->blend == nullptr) {
        delete p;
        return nullptr;
    }
    return p;
}

SpeedTablePlayer::~SpeedTablePlayer()
{
    delete blend;
    delete children[0];
    delete children[1];
}

void SpeedTablePlayer::Advance(float dt)
{
    children[0]->card->Advance(dt);
    children[1]->card->Advance(dt);
    const float d = Duration();
    fraction += d > 0.0f ? dt / d : 0.0f;
}

void SpeedTablePlayer::SetPlayedFraction(float f)
{
    children[0]->SetPlayedFraction(f);
    children[1]->SetPlayedFraction(f);
    fraction = f;
}

void SpeedTablePlayer::Start(const MotionBase& motion, float speed)
{
    const float r = motion.scale > 0.0f ? motion.speed / motion.scale : motion.speed;
    index = std::max(table->FindSegment(r, 1.0f), 0);
    const int next = std::min(index + 1, table->count - 1);
    weight = std::clamp(table->SegmentWeight(index, r), 0.0f, 1.0f);
    children[0]->BindClip(*table->elements[index].clip, mirrored);
    children[1]->BindClip(*table->elements[next].clip, mirrored);
    blend->weight = weight;
    // Both children finish a cycle in the blend's duration, so they stay in step.
    const float d = Duration();
    for (SingleClipPlayer* c : children) {
        c->speedFactor = d > 0.0f ? c->Duration() / d : 1.0f;
        c->Start(motion, speed);
    }
    fraction = children[0]->fraction;
}

float SpeedTablePlayer::Duration() const
{
    const float a = children[0]->Duration();
    const float b = children[1]->Duration();
    return a + weight * (b - a);
}

float SpeedTablePlayer::Length() const
{
    return Duration() * speedFactor;
}

float SpeedTablePlayer::Turn() const
{
    const float a = children[0]->Turn();
    return a + weight * (children[1]->Turn() - a);
}

ClipPlayerBase* MotionClip::CreatePlayer(const MotionBase* motion, bool isMirrored) const
{
    return motion != nullptr ? SingleClipPlayer::Create(*this, isMirrored) : nullptr;
}

ClipPlayerBase* SpeedTableClip::CreatePlayer(const MotionBase* motion, bool isMirrored) const
{
    return motion != nullptr ? SpeedTablePlayer::Create(*this, isMirrored) : nullptr;
}

ClipPlayerBase* CompositeClip::CreatePlayer(const MotionBase* motion, bool) const
{
    // A composite cross-fades between its parts, which a single-clip motion
    // cannot play; the cross-fade players are not made yet, so no motion
    // gets one and the selection keeps its current player.
    (void)motion;
    return nullptr;
}
