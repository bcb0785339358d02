/*
 * Animates menu graphics over counted frames and runs timed menu call-backs and sounds. A manager
 * owns the animations given to it, updates them in list order and deletes the finished ones. Each
 * kind steps through the base class, applies its effect for the current frame and then checks for
 * the end. Removal during an update only empties a slot, and deletion of the animation being
 * updated waits until its Update returns. Deleted graphics and menus are reported to all managers
 * through a shared registry. Symbol frames come from one pooled block that is freed as a whole.
 */
#include "menuframework/anim/MenuAnim.h"

#include "menuframework/Menu.h"
#include "sound/SoundInterface.h"

#include <algorithm>
#include <cmath>
#include <memory>

static_assert(sizeof(MenuAnimFrame) == 36, "a frame record is 36 bytes");

int gMenuPanelsOnShow = 0;

// ---- The record pool ----

namespace {
struct FramePool {
    // One block holds all records, and handedOut is the next unused index. Single records are not
    // reused: after three allocations and two releases, users is 1 and the next record is still
    // index 3.
    std::unique_ptr<MenuAnimFrame[]> records;
    int capacity = 0;
    int handedOut = 0;
    int users = 0;
};
FramePool& Pool() {
    static FramePool pool;
    return pool;
}
}  // namespace

// Read when the block is created, so a change of m_IsOutGame has no effect on the capacity until
// the block has been freed and made anew.
int MenuAnimFrame::PoolCapacity() { return Menu::m_IsOutGame ? 3000 : 2800; }

int MenuAnimFrame::PoolHandedOut() { return Pool().handedOut; }

MenuAnimFrame* MenuAnimFrame::Allocate() {
    FramePool& pool = Pool();
    if (!pool.records) {
        pool.capacity = PoolCapacity();
        pool.records.reset(new MenuAnimFrame[std::size_t(pool.capacity)]);
        pool.handedOut = pool.users = 0;
    }
    // A full pool gives null, which MenuAnimStream::Push turns into false.
    if (pool.handedOut >= pool.capacity) return nullptr;
    ++pool.users;
    return &pool.records[std::size_t(pool.handedOut++)];
}

void MenuAnimFrame::Release(MenuAnimFrame* frame) {
    FramePool& pool = Pool();
    if (frame == nullptr || !pool.records) return;
    // The block goes only with its last user, so one unreleased record keeps all of it alive.
    if (--pool.users > 0) return;
    pool.records.reset();
    pool.capacity = pool.handedOut = pool.users = 0;
}

// ---- Streams ----

MenuAnimStream::~MenuAnimStream() {
    // The stream owns its users' count in the pool, so a record must not sit in two streams or be
    // released elsewhere.
    for (MenuAnimFrame* f : m_Frames) MenuAnimFrame::Release(f);
}

bool MenuAnimStream::Push(MenuAnimFrame* frame) {
    if (frame == nullptr) return false;
    m_Frames.push_back(frame);
    return true;
}

const MenuAnimFrame* MenuAnimStream::GetFrame(unsigned int n) const {
    if (m_Frames.empty()) return nullptr;
    // Past the end the last frame is held: with three frames, n = 7 gives frame 2.
    return n < m_Frames.size() ? m_Frames[n] : m_Frames.back();
}

void MenuAnimStream::Localise() {
    if (m_Frames.empty() || !(m_Frames[0]->flags & MenuAnimFrame::kHasTranslation)) return;
    // Copied before the loop, which shifts frame 0 too. Frames at (3, 4) and (5, 9) become (0, 0)
    // and (2, 5).
    const float x = m_Frames[0]->t[0], y = m_Frames[0]->t[1];
    for (MenuAnimFrame* f : m_Frames) f->SetTranslation(f->t[0] - x, f->t[1] - y);
}

// ---- The base animation ----

void MenuAnim::CheckEnd() {
    if (m_Current != m_Length) return;
    // Loop is tested first, so it wins when both flags are set. With neither flag the count stays
    // at the end.
    if (m_Flags & kAnimLoop) {
        Rewind();
    } else if (m_Flags & kAnimPingPong) {
        Rewind();
        Reverse();
    }
}

void MenuAnim::Step() {
    // A waiting frame does not move the count: with a delay of 2, two calls count down and the
    // third makes the first step.
    if (m_Delay != 0) {
        --m_Delay;
        return;
    }
    if (m_Flags & kAnimReversed)
        --m_Current;
    else
        ++m_Current;
    ++m_Counter;
}

// A length of 0 counts as complete, which avoids a division by zero. Easing bends the line into
// half a cosine wave: frame 5 of 20 is 0.25 linear and about 0.146 eased, and an exponent of 2
// lowers that to about 0.021. The exponent has no effect without easing.
float MenuAnim::Progress() const {
    if (m_Length == 0) return 1.0f;
    const float linear = float(m_Current) / float(m_Length);
    if (!(m_Flags & kAnimEased)) return linear;
    float t = (1.0f - std::cos(3.14159265f * linear)) * 0.5f;
    if (m_Exponent != 1.0f) t = std::pow(t, m_Exponent);
    return t;
}

void MenuAnim::UpdateGraphic() {
    // The qualified call runs the base step whatever the kind overrides. The effect comes before
    // the end check, so the final position is applied before a loop rewinds.
    MenuAnim::Update();
    if (m_Current != 0 && m_pTarget != nullptr) Effect();
    CheckEnd();
}

// ---- The graphic kinds ----

MenuMoveAnim::MenuMoveAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, const NDCPoint& from,
                           const NDCPoint& to, std::uint16_t priority)
    : MenuAnim(target, delay, length, priority), m_From(from), m_To(to) {
    m_Flags |= kAnimEased;
}
void MenuMoveAnim::Effect() {
    const float t = Progress();
    m_pTarget->SetPosition(m_From.x + (m_To.x - m_From.x) * t, m_From.y + (m_To.y - m_From.y) * t);
}

MenuQBMoveAnim::MenuQBMoveAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, const NDCPoint& from,
                               const NDCPoint& control, const NDCPoint& to, std::uint16_t priority)
    : MenuAnim(target, delay, length, priority), m_From(from), m_Control(control), m_To(to) {}
void MenuQBMoveAnim::Effect() {
    // Works from the plain frame ratio and not from Progress, so the easing flag does not change
    // it. Halfway, the start, control and end points weigh 0.25, 0.5 and 0.25; a length of 0 goes
    // straight to the end point.
    const float t = m_Length ? float(m_Current) / float(m_Length) : 1.0f, u = 1.0f - t;
    m_pTarget->SetPosition(u * u * m_From.x + 2.0f * t * u * m_Control.x + t * t * m_To.x,
                           u * u * m_From.y + 2.0f * t * u * m_Control.y + t * t * m_To.y);
}

MenuScaleAnim::MenuScaleAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, float from, float to,
                             std::uint16_t priority)
    : MenuAnim(target, delay, length, priority), m_From(from), m_To(to) {
    m_Flags |= kAnimEased;
}
void MenuScaleAnim::Effect() { m_pTarget->SetScale(m_From + (m_To - m_From) * Progress()); }

MenuAlphaAnim::MenuAlphaAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, std::uint8_t from,
                             std::uint8_t to, std::uint16_t priority)
    : MenuAnim(target, delay, length, priority), m_From(from), m_To(to) {
    // Paired with the destructor, which takes the flag off again. The target is tested there as
    // well, since ForgetTarget may have cleared it by then.
    if (m_pTarget) m_pTarget->SetFlag(0x1);
}
MenuAlphaAnim::~MenuAlphaAnim() {
    if (m_pTarget) m_pTarget->RemoveFlag(0x1);
}
void MenuAlphaAnim::Effect() {
    CXFORM cxf;
    // The fraction is cut off: from 0 to 255 at half progress gives 127.
    cxf.aMul = std::uint8_t(float(m_From) + (float(m_To) - float(m_From)) * Progress());
    m_pTarget->SetColourCXF(&cxf);
}

MenuPulseAnim::MenuPulseAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, std::int32_t pulses,
                             std::uint16_t priority)
    : MenuAnim(target, delay, length, priority), m_Pulses(pulses) {
    // Taken once at the start, so the swell is measured from the original scale and the destructor
    // can put it back.
    if (m_pTarget) m_BaseScale = m_pTarget->m_Scale;
}
MenuPulseAnim::~MenuPulseAnim() {
    if (m_pTarget) m_pTarget->SetScale(m_BaseScale);
}
void MenuPulseAnim::Effect() {
    // The absolute sine gives one swell per pulse, up to 1.3 times the base scale. With linear
    // progress, two pulses over 40 frames peak at frames 10 and 30 and are back at the base at 20
    // and 40. A count of 0 or less is taken as 1.
    const float swell = std::fabs(std::sin(3.14159265f * float(m_Pulses > 0 ? m_Pulses : 1) * Progress()));
    m_pTarget->SetScale(m_BaseScale * (1.0f + 0.3f * swell));
}

MenuFlashAnim::MenuFlashAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, std::int32_t pulses,
                             std::uint16_t priority)
    : MenuAnim(target, delay, length, priority), m_Pulses(pulses) {
    if (m_pTarget) m_pTarget->SetFlag(0x1);
}
MenuFlashAnim::~MenuFlashAnim() {
    if (m_pTarget) m_pTarget->RemoveFlag(0x1);
}
void MenuFlashAnim::Effect() {
    // The alpha starts full and dips once in each period. Three pulses over 60 frames give a
    // period of 20, with 255 at frame 20 and 0 at frame 30.
    const float period = float(m_Length) / float(m_Pulses > 0 ? m_Pulses : 1);
    CXFORM cxf;
    cxf.aMul = std::uint8_t(255.0f * (1.0f + std::cos(2.0f * 3.14159265f * float(m_Current) / period)) * 0.5f);
    m_pTarget->SetColourCXF(&cxf);
}

// ---- Symbol frames ----

MenuTriggerAnim::MenuTriggerAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length,
                                 MenuAnimStream* stream, std::uint16_t priority)
    : MenuAnim(target, delay, length, priority) {
    // The target plays the given stream for the life of this animation. The borrowed flag is saved
    // with the old stream, because that one may have been borrowed already.
    if (m_pTarget != nullptr && stream != nullptr && stream != m_pTarget->m_pStream) {
        m_pSavedStream = m_pTarget->m_pStream;
        m_SavedBorrowed = (m_pTarget->m_Flags & MenuGraphic::kBorrowedStream) != 0;
        m_Swapped = true;
        m_pTarget->m_pStream = stream;
        m_pTarget->m_Flags |= MenuGraphic::kBorrowedStream;
    }
}

MenuTriggerAnim::~MenuTriggerAnim() {
    // m_Swapped is needed because a null saved stream can also be a real one to restore.
    if (m_Swapped && m_pTarget != nullptr) {
        m_pTarget->m_pStream = m_pSavedStream;
        if (!m_SavedBorrowed) m_pTarget->m_Flags &= ~std::uint32_t(MenuGraphic::kBorrowedStream);
    }
}

void MenuTriggerAnim::AddActions(const std::vector<std::uint32_t>& records) {
    // Reads whole triples only: seven words give two actions and the last word is ignored.
    for (std::size_t i = 0; i + 2 < records.size(); i += 3)
        m_Actions.push_back({std::int32_t(records[i]), std::int32_t(records[i + 1]), std::int32_t(records[i + 2])});
}

void MenuTriggerAnim::Update() {
    MenuAnim::Update();
    // The frame is shown before its actions move the count, so a frame that carries an action is
    // still seen.
    if (m_Delay == 0 && m_pTarget != nullptr) m_pTarget->SetFromFrame(m_Current);
    for (const FrameAction& a : m_Actions) {
        if (a.frame != m_Current) continue;
        // The next step lands on the frame again (frame 0 wraps to it too).
        if (a.type == 2) m_Current = std::uint16_t(a.frame - 1);
        else if (a.type == 3) m_Current = a.argument < 2 ? 1 : std::uint16_t(a.argument - 1);
    }
    CheckEnd();
}

// ---- Graphics shown for a while ----

MenuShowGraphicAnim::MenuShowGraphicAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length,
                                         MenuGraphicList* list, std::uint16_t priority)
    : MenuAnim(target, delay, length, priority), m_pList(list) {}

MenuShowGraphicAnim::~MenuShowGraphicAnim() {
    MenuGraphic* g = m_pTarget;
    // Cleared before the delete, so that a search by target, as in GraphicDeleted, no longer finds
    // this animation for a graphic that is going. The animation owns its graphic.
    m_pTarget = nullptr;
    if (g != nullptr && m_pList != nullptr) m_pList->Remove(g);
    delete g;
}

void MenuShowGraphicAnim::Update() {
    // While the delay runs, the graphic is neither updated nor put in the list.
    if (m_Delay != 0) {
        MenuAnim::Update();
        return;
    }
    MenuAnim::Update();
    if (m_pTarget == nullptr) return;
    if (m_Current < m_Length || (m_Flags & kAnimLoop)) {
        m_pTarget->Update();
        if (m_pList != nullptr) m_pList->Add(m_pTarget);
    } else {
        // At the end the graphic is taken off the list before it is deleted, so the list keeps no
        // dead pointer. A looping animation never gets here.
        MenuGraphic* g = m_pTarget;
        m_pTarget = nullptr;
        if (m_pList != nullptr) m_pList->Remove(g);
        delete g;
    }
    CheckEnd();
}

// ---- Menu call-backs ----

MenuControlAnim::MenuControlAnim(Menu* menu, std::uint16_t delay, std::uint16_t length, std::int32_t code)
    : MenuAnim(nullptr, delay, length), m_Code(code) {
    m_pMenu = menu;
}

void MenuControlAnim::Act() {
    Menu* menu = m_pMenu;
    const bool atEnd = m_Current == m_Length;
    switch (m_Code) {
    case kReselect:
        // The item is held in a local, so it can be selected again whatever ResetSelected does to
        // m_pSelected.
        if (MenuItem* selected = menu->m_pSelected) {
            menu->ResetSelected();
            menu->SetSelected(selected);
        } else if (MenuItem* first = menu->FirstDisplayedItem()) {
            menu->SetSelected(first);
        }
        break;
    case kDeselect:
        if (menu->FirstDisplayedItem() != nullptr) menu->SetSelected(nullptr);
        break;
    case kUpdateCursor: menu->UpdateCursor(); break;
    // Returns past the reset of m_Code below, which is what lets it run again on the next frame.
    case kAfterClose: menu->AfterCloseTransition(); return;  // every frame
    default:
        // The codes below wait for the last frame and keep m_Code until then; those above act on
        // the first running frame.
        if (!atEnd) return;
        switch (m_Code) {
        case kOpen: menu->Open(); break;
        case kClose: menu->Close(); break;
        case kClearStream: Menu::ClearStream(menu->m_StreamNumber); break;
        // The state is set before Close runs, so Close already sees it.
        case kStateClose1: Menu::mMenuState = 1, menu->Close(); break;
        case kStateClose3: Menu::mMenuState = 3, menu->Close(); break;
        case kStateClose4: Menu::mMenuState = 4, menu->Close(); break;
        case kAlwaysDisplayOff: menu->SetAlwaysDisplayOff(0); break;
        case kStateClose5: Menu::mMenuState = 5, menu->Close(); break;
        case kPanelHidden: --gMenuPanelsOnShow; break;
        default: break;
        }
    }
    // Makes the action happen once. Close may lead to this animation being removed, but Drop holds
    // back the deletion while it is updating, so the member can still be written.
    m_Code = kNone;
}

void MenuControlAnim::Update() {
    MenuAnim::Update();
    if (m_Delay == 0 && m_Current != 0 && m_Code != kNone && m_pMenu != nullptr) Act();
    CheckEnd();
}

// ---- Menu sounds ----

MenuSFXAnim::MenuSFXAnim(std::uint16_t delay, std::uint16_t length, MenuSFXType type)
    : MenuAnim(nullptr, delay, length), m_Type(type) {}

int MenuSFXAnim::Message(int type) {
    // A type outside the table gives -1, as type 0 does, and Update takes that as silence. Message
    // 0 is a real one, given by type 5.
    static const int kMessages[19] = {-1, 2, 2, 1, 3, 0, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    return type >= 0 && type < 19 ? kMessages[type] : -1;
}

void MenuSFXAnim::Update() {
    MenuAnim::Update();
    if (m_Delay == 0 && m_Current != 0) {
        const int message = Message(m_Type);
        // Posted on each update with a nonzero count, so a length above 1 repeats the message.
        if (message >= 0) Sound::Interface::PostMenuMusic(message);
    }
    CheckEnd();
}

// ---- The manager ----

namespace {
std::vector<MenuAnimManager*>& Managers() {
    // A function static is built on first use, so a manager with static storage can register
    // before this source file's own globals are set up.
    static std::vector<MenuAnimManager*> managers;
    return managers;
}
}  // namespace

// Animations that belong to no menu go to the shared static manager.
MenuAnimManager& MenuAnimManagerOf(Menu* menu) { return menu ? menu->mAnimManager : Menu::mStaticAnimManager; }

MenuAnimManager::MenuAnimManager() { Managers().push_back(this); }

MenuAnimManager::~MenuAnimManager() {
    KillAll();
    auto& all = Managers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

int MenuAnimManager::Count() const {
    int n = 0;
    // Slots emptied during an update are still in the lists and must not be counted.
    for (const MenuAnim* a : m_First) n += a != nullptr;
    for (const MenuAnim* a : m_Second) n += a != nullptr;
    return n;
}

void MenuAnimManager::Add(MenuAnim* anim) {
    if (anim == nullptr) return;
    // The manager owns the animation from here on. One added during an update pass is reached in
    // the same pass, as it goes at the end of the list.
    anim->Start();
    m_First.push_back(anim);
}

void MenuAnimManager::Add(MenuControlAnim* anim) {
    if (anim == nullptr) return;
    // A new close replaces one still waiting for the same menu, so the later timing counts. A
    // close that has already acted holds kNone and is not matched.
    if (anim->m_Code == MenuControlAnim::kClose) {
        for (std::size_t i = 0; i < m_First.size(); ++i) {
            auto* queued = dynamic_cast<MenuControlAnim*>(m_First[i]);
            if (queued != nullptr && queued->m_pMenu == anim->m_pMenu && queued->m_Code == MenuControlAnim::kClose)
                Drop(m_First, i);
        }
        if (m_Depth == 0) Compact(m_First);
    }
    anim->Start();
    m_First.push_back(anim);
}

void MenuAnimManager::AddQueued(MenuAnim* anim) {
    if (anim == nullptr) return;
    anim->Start();
    m_First.push_back(anim);
    // The loops below follow every entry, so empty slots have to go first.
    Compact(m_First);
    std::vector<MenuAnim*>& list = m_First;
    for (std::size_t i = 0; i < list.size(); ++i)
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (list[i]->m_Priority < list[j]->m_Priority || list[i]->m_Current < list[j]->m_Current)
                std::swap(list[i], list[j]);
    // Chains the whole list, whatever the targets, so each animation starts as the one before it
    // ends. A first entry with no delay, length 30 and frame 10 gives the second a delay of 20; if
    // that one is 15 long and unstarted, the third waits 35.
    for (std::size_t i = 1; i < list.size(); ++i)
        list[i]->m_Delay =
            std::uint16_t(list[i - 1]->m_Delay + list[i - 1]->m_Length - list[i - 1]->m_Current);
}

void MenuAnimManager::Drop(std::vector<MenuAnim*>& list, std::size_t index) {
    MenuAnim* a = list[index];
    if (a == nullptr) return;
    // Emptied rather than erased, which keeps the indices of running loops valid. UpdateList
    // deletes the animation it is updating once its Update has returned.
    list[index] = nullptr;
    if (a == m_pUpdating)
        m_DropUpdating = true;
    else
        delete a;
}

void MenuAnimManager::Compact(std::vector<MenuAnim*>& list) {
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

void MenuAnimManager::Remove(MenuGraphic* graphic, MenuAnim* keep) {
    // The match is by target alone, so a null graphic would match call-backs and sounds, which
    // have no target. The animation in keep is spared.
    for (std::size_t i = 0; i < m_First.size(); ++i)
        if (m_First[i] != nullptr && m_First[i] != keep && m_First[i]->m_pTarget == graphic) Drop(m_First, i);
    if (m_Depth == 0) Compact(m_First);
}

void MenuAnimManager::RemoveMenu(Menu* menu) {
    for (std::size_t i = 0; i < m_First.size(); ++i)
        if (m_First[i] != nullptr && m_First[i]->m_pMenu == menu) Drop(m_First, i);
    if (m_Depth == 0) Compact(m_First);
}

bool MenuAnimManager::IsAnimating(const MenuGraphic* graphic) const {
    // An animation still waiting out its delay counts too.
    for (const MenuAnim* a : m_First)
        if (a != nullptr && a->m_pTarget == graphic) return true;
    return false;
}

void MenuAnimManager::KillAll() {
    for (auto* list : {&m_First, &m_Second}) {
        for (std::size_t i = 0; i < list->size(); ++i) Drop(*list, i);
        // Inside an update the emptied slots stay, because UpdateList is still walking the list by
        // index.
        if (m_Depth == 0) list->clear();
    }
}

void MenuAnimManager::GraphicDeleted(MenuGraphic* graphic) {
    // Must be called while the graphic can still be used: dropping an animation runs its
    // destructor, which may reset the scale, a flag or the stream of its target.
    for (MenuAnimManager* m : Managers()) {
        for (auto* list : {&m->m_First, &m->m_Second}) {
            bool dropped = false;
            for (std::size_t i = 0; i < list->size(); ++i) {
                MenuAnim* a = (*list)[i];
                if (a == nullptr || a->m_pTarget != graphic) continue;
                // The graphic is going: an animation that owns it must not
                // delete it again.
                if (dynamic_cast<MenuShowGraphicAnim*>(a) != nullptr) a->ForgetTarget();
                m->Drop(*list, i);
                // This animation was not deleted by Drop, so its target is cleared before its
                // delayed destructor could touch the graphic.
                if (a == m->m_pUpdating) a->ForgetTarget();
                dropped = true;
            }
            if (dropped && m->m_Depth == 0) m->Compact(*list);
        }
    }
}

void MenuAnimManager::MenuDeleted(Menu* menu) {
    // A menu's call-backs may have been added to any manager, so all of them are searched.
    for (MenuAnimManager* m : Managers()) m->RemoveMenu(menu);
}

void MenuAnimManager::UpdateList(std::vector<MenuAnim*>& list) {
    // Indices, not iterators: an effect may add animations (updated in this
    // pass) or remove some.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Held in a local, since the update may empty this slot or make the list grow and move.
        MenuAnim* a = list[i];
        if (a == nullptr) continue;
        m_pUpdating = a;
        m_DropUpdating = false;
        a->Update();
        m_pUpdating = nullptr;
        if (m_DropUpdating) delete a;
    }
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] != nullptr && list[i]->IsFinished()) {
            // Finished animations go in a second pass, after every entry has had its update.
            delete list[i];
            list[i] = nullptr;
        }
}

void MenuAnimManager::Update() {
    ++m_Depth;
    UpdateList(m_Second);
    UpdateList(m_First);
    --m_Depth;
    // Only the outermost update closes the gaps; a nested one would shift entries under the loop
    // that called it.
    if (m_Depth == 0) {
        Compact(m_Second);
        Compact(m_First);
    }
}
