// Menu animations: moves, fades, scales, pulses, the frames of Flash
// symbols, graphics shown for a while, delayed call-backs of menus and menu
// sounds, all one mechanism: an animation with a delay and a length in
// frames, kept by a manager that steps every animation once per frame and
// deletes those that have finished.
//
// Frame records (one placement's matrix, translation and colour transform
// for one frame) come from one shared pool; a stream of them is what a
// graphic plays.
#pragma once

#include "menuframework/graphics/MenuGraphic.h"

#include <cstdint>
#include <vector>

class Menu;
class MenuGraphicList;
class MenuGraphicInstance;

enum MenuAnimFlags : std::uint16_t {
    kAnimLoop = 0x1, kAnimPingPong = 0x2, kAnimEased = 0x4, kAnimPaused = 0x8, kAnimReversed = 0x10,
};

// One frame of a stream (36 bytes).
struct MenuAnimFrame {
    enum : std::uint16_t { kHasMatrix = 0x1, kHasTranslation = 0x2, kHasCxf = 0x4 };
    float m[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    float t[2] = {0.0f, 0.0f};
    CXFORM cxf;
    std::uint16_t flags = 0;

    void SetSR(float a, float b, float c, float d) {
        m[0] = a, m[1] = b, m[2] = c, m[3] = d;
        flags |= kHasMatrix;
    }
    void SetTranslation(float x, float y) {
        t[0] = x, t[1] = y;
        flags |= kHasTranslation;
    }
    void SetCXF(const CXFORM& c) {
        cxf = c;
        flags |= kHasCxf;
    }

    // The next record of the shared pool, or null when the pool has handed
    // out all it holds since it was last freed.
    static MenuAnimFrame* Allocate();
    // Gives a record back; the pool is freed when the last one comes back.
    static void Release(MenuAnimFrame* frame);
    // The pool's size: 3,000 records in the front end, 2,800 in a match.
    static int PoolCapacity();
    // Records handed out since the pool was last freed (0 when it is free).
    static int PoolHandedOut();
};

class MenuAnimStream {
public:
    explicit MenuAnimStream(std::size_t reserve = 0, std::uint16_t id = 0) : m_Id(id) { m_Frames.reserve(reserve); }
    ~MenuAnimStream();
    MenuAnimStream(const MenuAnimStream&) = delete;
    MenuAnimStream& operator=(const MenuAnimStream&) = delete;

    unsigned int Size() const { return static_cast<unsigned int>(m_Frames.size()); }
    // Appends a record (the stream owns it); false for none.
    bool Push(MenuAnimFrame* frame);
    // Entry n, the last entry when n is past the end, null when empty.
    const MenuAnimFrame* GetFrame(unsigned int n) const;
    MenuAnimFrame* Last() { return m_Frames.empty() ? nullptr : m_Frames.back(); }
    // Makes every record's translation relative to the first record's.
    void Localise();

    std::vector<MenuAnimFrame*> m_Frames;
    std::uint16_t m_Id = 0;
    std::uint16_t m_ClipDepth = 0;
};

class MenuAnim {
public:
    enum AnimPriority : std::uint16_t { kDefaultPriority = 1 };

    MenuAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, std::uint16_t priority = 1)
        : m_pTarget(target), m_Delay(delay), m_Length(length), m_Priority(priority) {}
    virtual ~MenuAnim() = default;
    MenuAnim(const MenuAnim&) = delete;
    MenuAnim& operator=(const MenuAnim&) = delete;

    virtual void Start() {
        if (m_Flags & kAnimReversed) m_Current = m_Length;
    }
    virtual void Update() {
        if (!(m_Flags & kAnimPaused)) Step();
    }
    virtual void CheckEnd();
    virtual void Rewind() { m_Current = m_Counter = 0; }
    virtual void Reverse() {}
    virtual void Step();
    // The target is being deleted: the animation must not touch it again.
    virtual void ForgetTarget() { m_pTarget = nullptr; }

    bool IsFinished() const { return m_Counter >= m_Length; }
    // The progress of the graphic kinds, 0..1.
    float Progress() const;
    void SetFlags(std::uint16_t flags) { m_Flags |= flags; }

    MenuGraphic* m_pTarget;
    Menu* m_pMenu = nullptr;
    std::uint16_t m_Delay;
    std::uint16_t m_Length;
    std::uint16_t m_Current = 0;
    std::uint16_t m_Counter = 0;
    std::uint16_t m_Flags = 0;
    std::uint16_t m_Priority;
    float m_Exponent = 1.0f;

protected:
    // The graphic kinds: the base step, then the effect when current is not
    // 0, then the end test.
    void UpdateGraphic();
    virtual void Effect() {}
};

class MenuMoveAnim : public MenuAnim {
public:
    MenuMoveAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, const NDCPoint& from,
                 const NDCPoint& to, std::uint16_t priority = 1);
    void Update() override { UpdateGraphic(); }
    void Effect() override;
    void Reverse() override { std::swap(m_From, m_To); }
    NDCPoint m_From, m_To;
};

class MenuQBMoveAnim : public MenuAnim {
public:
    MenuQBMoveAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, const NDCPoint& from,
                   const NDCPoint& control, const NDCPoint& to, std::uint16_t priority = 1);
    void Update() override { UpdateGraphic(); }
    void Effect() override;
    NDCPoint m_From, m_Control, m_To;
};

class MenuScaleAnim : public MenuAnim {
public:
    MenuScaleAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, float from, float to,
                  std::uint16_t priority = 1);
    void Update() override { UpdateGraphic(); }
    void Effect() override;
    float m_From, m_To;
};

class MenuAlphaAnim : public MenuAnim {
public:
    MenuAlphaAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, std::uint8_t from,
                  std::uint8_t to, std::uint16_t priority = 1);
    ~MenuAlphaAnim() override;
    void Update() override { UpdateGraphic(); }
    void Effect() override;
    void Reverse() override { std::swap(m_From, m_To); }
    std::uint8_t m_From, m_To;
};

class MenuFlashAnim : public MenuAnim {
public:
    MenuFlashAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, std::int32_t pulses,
                  std::uint16_t priority = 1);
    ~MenuFlashAnim() override;
    void Update() override { UpdateGraphic(); }
    void Effect() override;
    std::int32_t m_Pulses;
};

// The target swells and shrinks back the given number of times over the
// animation's length.
class MenuPulseAnim : public MenuAnim {
public:
    MenuPulseAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, std::int32_t pulses,
                  std::uint16_t priority = 1);
    ~MenuPulseAnim() override;
    void Update() override { UpdateGraphic(); }
    void Effect() override;
    std::int32_t m_Pulses;
    float m_BaseScale = 1.0f;
};

class MenuTriggerAnim : public MenuAnim {
public:
    // One action of a symbol's frames: 2 stop, 3 go to frame (argument).
    struct FrameAction {
        std::int32_t type, frame, argument;
    };
    MenuTriggerAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, MenuAnimStream* stream,
                    std::uint16_t priority = 1);
    ~MenuTriggerAnim() override;
    void Update() override;
    // Appends records of three words {type, frame, argument}.
    void AddActions(const std::vector<std::uint32_t>& records);
    std::vector<FrameAction> m_Actions;

private:
    MenuAnimStream* m_pSavedStream = nullptr;
    bool m_Swapped = false;
    bool m_SavedBorrowed = false;
};

class MenuShowGraphicAnim : public MenuAnim {
public:
    // Owns the target; shows it in the list every frame of its length.
    MenuShowGraphicAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, MenuGraphicList* list,
                        std::uint16_t priority = 1);
    ~MenuShowGraphicAnim() override;
    void Update() override;
    MenuGraphicList* m_pList;
};

class MenuControlAnim : public MenuAnim {
public:
    enum Code : std::int32_t {
        kNone = 0, kReselect = 1, kDeselect = 2, kUpdateCursor = 3, kOpen = 4, kClose = 5, kClearStream = 6,
        kStateClose1 = 7, kStateClose3 = 8, kStateClose4 = 9, kAlwaysDisplayOff = 10, kStateClose5 = 11,
        kAfterClose = 12, kPanelHidden = 13,
    };
    MenuControlAnim(Menu* menu, std::uint16_t delay, std::uint16_t length, std::int32_t code);
    void Update() override;
    std::int32_t m_Code;

private:
    void Act();
};

enum MenuSFXType : std::int32_t {};

class MenuSFXAnim : public MenuAnim {
public:
    MenuSFXAnim(std::uint16_t delay, std::uint16_t length, MenuSFXType type);
    void Update() override;
    // The music message of a menu sound; -1 for none.
    static int Message(int type);
    MenuSFXType m_Type;
};

// The in-match panels on show; a call-back lowers it when one has gone.
extern int gMenuPanelsOnShow;

class MenuAnimManager {
public:
    MenuAnimManager();
    ~MenuAnimManager();
    MenuAnimManager(const MenuAnimManager&) = delete;
    MenuAnimManager& operator=(const MenuAnimManager&) = delete;

    void Add(MenuAnim* anim);
    // A close (code 5) replaces a close still queued for the same menu.
    void Add(MenuControlAnim* anim);
    // Appends, then sorts the list and chains the delays so that the queued
    // animations run one after another.
    void AddQueued(MenuAnim* anim);
    // Deletes every animation of the graphic but keep.
    void Remove(MenuGraphic* graphic, MenuAnim* keep = nullptr);
    void RemoveMenu(Menu* menu);
    bool IsAnimating(const MenuGraphic* graphic) const;
    void KillAll();
    // Steps every animation once and deletes those that finished.
    void Update();
    int Count() const;
    const std::vector<MenuAnim*>& Animations() const { return m_First; }

    // Every manager drops the animations of a graphic being deleted.
    static void GraphicDeleted(MenuGraphic* graphic);
    static void MenuDeleted(Menu* menu);

private:
    void UpdateList(std::vector<MenuAnim*>& list);
    // Deletes now, or after the pass when the animation is being updated.
    void Drop(std::vector<MenuAnim*>& list, std::size_t index);
    void Compact(std::vector<MenuAnim*>& list);

    std::vector<MenuAnim*> m_First;
    std::vector<MenuAnim*> m_Second;
    MenuAnim* m_pUpdating = nullptr;
    bool m_DropUpdating = false;
    int m_Depth = 0;
};

// The manager of a menu (the shared static one for null).
MenuAnimManager& MenuAnimManagerOf(Menu* menu);
