/*
 * Moves counted references between the playing selection and a short list of older ones. Start
 * runs the query and, on success, Install puts the old selection on the fading list, makes the new
 * one current, then sets its heading and starts its clip. Update later drops fading selections
 * that have lost their successor link. The playing pointer and each filled fading place own one
 * reference.
 */
#include "anim/SelectionSlot.h"

#include "anim/ClipPlayer.h"
#include "anim/MotionBase.h"
#include "anim/MotionEntry.h"
#include "anim/MotionQuery.h"
#include "anim/SelectAnim.h"

namespace MotionUnit {

SelectionSlot::~SelectionSlot()
{
    CSelectAnim::Release(selection);
    for (CSelectAnim*& f : fading) {
        CSelectAnim::Release(f);
        f = nullptr;
    }
}

void SelectionSlot::SetSelection(CSelectAnim* s)
{
    // Setting the same selection again leaves its timer start alone, so a running transition is
    // not restarted.
    if (s == selection) {
        return;
    }
    if (s != nullptr) {
        s->AddRef();
        if (ownerTime != nullptr) {
            s->timer.start = *ownerTime;
        }
    }
    CSelectAnim::Release(selection);
    selection = s;
}

bool SelectionSlot::Start(CParamIdList& query, const MotionBase& motion)
{
    if (query.CreateMotion(motion, selection)) {
        Install(query, motion);
        return true;
    }
    query.DropCreatedMotion();
    return false;
}

void SelectionSlot::Fade(CSelectAnim* old)
{
    if (old == nullptr) {
        return;
    }
    int at = 0;
    while (at < kFading && fading[at] != nullptr) {
        ++at;
    }
    if (at == kFading) {
        // The oldest blend is cut short to make room.
        CSelectAnim::Release(fading[0]);
        // The pointers move with their references, so no count changes: A, B, C with D arriving
        // becomes B, C, D.
        for (int i = 1; i < kFading; ++i) {
            fading[i - 1] = fading[i];
        }
        at = kFading - 1;
    }
    old->AddRef();
    fading[at] = old;
}

void SelectionSlot::Install(CParamIdList& query, const MotionBase& motion)
{
    CSelectAnim* old = selection;
    CSelectAnim* s = query.TakeMotion(old);
    if (s == nullptr) {
        return;
    }
    // Fade takes its reference first, because SetSelection drops the slot's own, which may be the
    // last.
    Fade(old);
    SetSelection(s);
    // The heading the clip plays at, by the selection's orientation kind.
    const MotionState* state = motion.state;
    // Without a kinematic record the vector stays empty and the heading passed on is 0.
    PolarVec2 heading = state != nullptr && state->kinematic != nullptr ? state->kinematic->direction : PolarVec2{};
    if (heading.HasCartesian() || heading.HasPolar()) {
        heading.Complete();
    }
    s->ComputeOrientation(heading.HasPolar() ? heading.Angle() : 0.0f);
    // The clip plays at its own rate from the phase it was created at.
    if (s->player != nullptr) {
        s->player->Start(motion, 1.0f);
    }
    if (motion.Kind() == MotionBase::kDynamicRun) {
        if (auto* x = dynamic_cast<CrossFadePlayer*>(s->player)) {
            x->FitToRun(motion);
        }
    }
}

int SelectionSlot::FadingCount() const
{
    int n = 0;
    for (const CSelectAnim* f : fading) {
        n += f != nullptr ? 1 : 0;
    }
    return n;
}

void SelectionSlot::ReleaseEnded()
{
    // A fading selection is done when no selection blends from it any more.
    for (CSelectAnim*& f : fading) {
        if (f != nullptr && f->successor == nullptr) {
            CSelectAnim::Release(f);
            f = nullptr;
        }
    }
    // Closes the gaps in order, as Fade and Update rely on: null, B, C becomes B, C, null.
    int to = 0;
    for (int i = 0; i < kFading; ++i) {
        if (fading[i] != nullptr) {
            fading[to++] = fading[i];
        }
    }
    while (to < kFading) {
        fading[to++] = nullptr;
    }
}

void SelectionSlot::Update(float dt, float now, bool inBallChase)
{
    CSelectAnim* s = selection;
    if (s == nullptr) {
        return;
    }
    const MotionEntry* e = s->entry;
    const MotionClipBase* c = e != nullptr ? e->clip : nullptr;
    // Worked out from the entry's action, not the held value, so action 11 gives 52 every frame;
    // without an entry, -1 keeps the held value.
    s->followOnAction = FollowOnAction(e != nullptr ? e->params.action : -1, s->followOnAction,
                                       c != nullptr ? c->name : nullptr, inBallChase, s->clipState);
    if (s->player != nullptr) {
        s->player->Advance(dt);
    }
    s->Advance(dt, now);
    // The fading list is kept packed at the front: an empty first place
    // means nothing fades.
    if (fading[0] != nullptr) {
        ReleaseEnded();
    }
}

}  // namespace MotionUnit
