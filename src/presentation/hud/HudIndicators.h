// The score bar's three rows of small per-side pop-ups: the special
// strategy a side has just chosen, a side's new formation, and a side's
// pending team change (a time-out or an automatic substitution set) until
// it is confirmed or withdrawn.
#pragma once

#include "menuframework/anim/MenuAnim.h"
#include "menuframework/graphics/MenuString.h"

class HudIndicators {
public:
    explicit HudIndicators(const char* symbol);
    virtual ~HudIndicators();
    HudIndicators(const HudIndicators&) = delete;
    HudIndicators& operator=(const HudIndicators&) = delete;

    // Adds what each side shows to the frame list.
    virtual void Update(MenuGraphicList& frame);
    // The places (from the layout) relative to the panel.
    void SetPositions(const NDCPoint& home, const NDCPoint& away, const NDCPoint& offset, const NDCPoint& panel);
    bool IsActive(int side) const { return m_Active[side & 1] != 0; }

    int m_Active[2] = {0, 0};
    std::uint32_t m_StartFrame[2] = {0, 0};
    MenuGraphicInstance m_Icons[2];
    MenuGraphic* m_pContent[2] = {nullptr, nullptr};

protected:
    // The side's pop-up starts now, its icon's intro on the manager.
    void Start(int side, MenuAnimManager& anims);
};

class StrategyIndicators : public HudIndicators {
public:
    StrategyIndicators();
    void ShowStrategy(int side, int kind, MenuAnimManager& anims);
    MenuGraphicInstance m_Strategies[2];
};

class FormationIndicators : public HudIndicators {
public:
    FormationIndicators();
    void ShowFormation(int side, int defence, int midfield, int attack, MenuAnimManager& anims);
    MenuString m_Formations[2];
};

class AutoSubIndicators : public HudIndicators {
public:
    AutoSubIndicators();
    void Update(MenuGraphicList& frame) override;
    void SetRequested(int side, int value) { m_Requested[side & 1] = value; }
    void SetConfirmed(int side, int value) { m_Confirmed[side & 1] = value; }
    // 0 (and any kind above 4) ends the side's pop-up; 1-4 a time-out or a
    // substitution set.
    void Show(int side, int kind, MenuAnimManager& anims);
    MenuGraphicInstance m_Requests[2];
    int m_Requested[2] = {0, 0};
    int m_Confirmed[2] = {0, 0};
};
