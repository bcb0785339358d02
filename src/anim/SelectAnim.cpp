#include "anim/SelectAnim.h"

#include "anim/ClipPlayer.h"
#include "anim/IAL0_Card.h"
#include "anim/MotionEntry.h"
#include "anim/MotionQuery.h"

#include <algorithm>

namespace MotionUnit {

void SelectAnimCreatePools()
{
    if (CSelectAnim::g_Pool == nullptr) {
        FixedPool<CSelectAnim>::Init(CSelectAnim::kPoolCount);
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
            progress = 1.0f;
        } else {
            accumulated += dt;
            progress = accumulated / accumulateDuration;
        }
    } else {
        progress = duration > 0.0f ? (now - start) / duration : 1.0f;
    }
    Tell();
}

void SelectionTimer::SetTime(float t)
{
    progress = duration > 0.0f ? (t - start) / duration : 1.0f;
    Tell();
}

CSelectAnim* CSelectAnim::Create()
{
    return NewFromPool<CSelectAnim>();
}

CSelectAnim::~CSelectAnim()
{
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
    if (p != nullptr) {
        p->holder = &player;
    }
    mirrored = isMirrored;
}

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
    if (transitionRange == -1.0f) {
        transitionBase = player != nullptr && player->Card() != nullptr ? player->Card()->GetTime() : 0.0f;
        transitionRange = timer.mode == SelectionTimer::kAccumulate ? timer.accumulateDuration : timer.duration;
    }
    timer.Update(dt, now);
    return timer.Running();
}

void CSelectAnim::SetBlendPosition(float x)
{
    if (!(x >= 0.0f && x <= 1.0f) || successor == nullptr) {
        return;
    }
    successor->transitionPosition = x;
    const float t = successor->transitionBase + x * successor->transitionRange;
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
    fresh->transitionRange = -1.0f;
    fresh->timer.listener = old;
    if (old != nullptr) {
        old->successor = fresh;
    }
    return fresh;
}

}  // namespace MotionUnit

MotionUnit::CSelectAnim* MotionEntry::CreateSelection(const MotionBase* motion, const float* start,
                                                      const MotionUnit::CParamIdList& query, float speed)
{
    const bool m = query.choiceMirrored;
    ClipPlayerBase* p = clip != nullptr ? clip->CreatePlayer(motion, m) : nullptr;
    if (p == nullptr) {
        return nullptr;
    }
    MotionUnit::CSelectAnim* s = MotionUnit::CSelectAnim::Create();
    if (s == nullptr) {
        delete p;
        return nullptr;
    }
    s->Init(this, p, m);
    ++(m ? mirroredPlays : normalPlays);
    if (start != nullptr) {
        std::copy(start, start + 4, s->start);
    }
    s->speed = speed;
    return s;
}
