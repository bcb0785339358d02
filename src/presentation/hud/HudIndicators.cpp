/*
 * Shows small pop-ups for each side, made of an icon and a content graphic laid over it. The
 * derived classes point m_pContent at their own graphics, set these up in their Show functions and
 * call Start, which marks the side active and plays the icon's animation. Update, called with the
 * frame's list, adds the active pairs; strategy and formation pop-ups end by time, while
 * team-change pop-ups stay until Show ends them.
 */
#include "presentation/hud/HudIndicators.h"

#include "foundation/Clock.h"
#include "foundation/FrameNum.h"

#include <cstdio>

HudIndicators::HudIndicators(const char* symbol) {
    for (MenuGraphicInstance& icon : m_Icons) {
        if (symbol != nullptr) icon.SetLabel(symbol);
        icon.Setup();
    }
}

HudIndicators::~HudIndicators() = default;

void HudIndicators::SetPositions(const NDCPoint& home, const NDCPoint& away, const NDCPoint& offset,
                                 const NDCPoint& panel) {
    const NDCPoint at[2] = {NDCPoint(home.x - panel.x, home.y - panel.y), NDCPoint(away.x - panel.x, away.y - panel.y)};
    for (int side = 0; side < 2; ++side) {
        if (m_pContent[side] != nullptr) m_pContent[side]->SetPosition(at[side].x, at[side].y);
        // The offset applies to the icon only; the content sits exactly on the given place.
        m_Icons[side].SetPosition(at[side].x + offset.x, at[side].y + offset.y);
    }
}

void HudIndicators::Update(MenuGraphicList& frame) {
    const std::uint32_t now = gFrameNum;
    for (int side = 0; side < 2; ++side) {
        if (m_Active[side] && m_pContent[side] != nullptr) {
            frame.Add(&m_Icons[side]);
            frame.Add(m_pContent[side]);
        }
        // The test comes after drawing, so the pop-up is still added on the frame that ends it. At
        // 60 frames a second, a start on frame 1000 ends on frame 1121.
        if (m_StartFrame[side] + 2u * std::uint32_t(FramesPerSecond) < now) m_Active[side] = 0, m_StartFrame[side] = 0;
    }
}

// The side is used as an index directly, so callers reduce it to 0 or 1 first. Starting again
// while active restarts the time.
void HudIndicators::Start(int side, MenuAnimManager& anims) {
    m_Active[side] = 1;
    m_StartFrame[side] = gFrameNum;
    MenuGraphicInstance& icon = m_Icons[side];
    if (const unsigned int length = icon.AnimLen())
        anims.Add(new MenuTriggerAnim(&icon, 0, std::uint16_t(length),
                                      icon.GetGraphic() ? icon.GetGraphic()->m_pStream : nullptr));
}

StrategyIndicators::StrategyIndicators() : HudIndicators("special_strategy") {
    // The link is made here because the base constructor runs before this class's graphics exist.
    m_pContent[0] = &m_Strategies[0];
    m_pContent[1] = &m_Strategies[1];
}

void StrategyIndicators::ShowStrategy(int side, int kind, MenuAnimManager& anims) {
    static const char* const kLabels[6] = {"ss5", "ss3", "ss6", "ss4", "ss1", "ss2"};
    side &= 1;
    // An unknown kind keeps the previous label, yet the pop-up still starts.
    if (kind >= 0 && kind < 6) m_Strategies[side].SetLabel(kLabels[kind]);
    m_Strategies[side].Setup();
    Start(side, anims);
}

FormationIndicators::FormationIndicators() : HudIndicators("formation_bar") {
    m_pContent[0] = &m_Formations[0];
    m_pContent[1] = &m_Formations[1];
}

void FormationIndicators::ShowFormation(int side, int defence, int midfield, int attack, MenuAnimManager& anims) {
    side &= 1;
    MenuString& text = m_Formations[side];
    // The text is reused for each pop-up, so the old string is cleared before the flags and colour
    // are set again; 4, 4 and 2 then give "4-4-2".
    text.ResetString();
    text.SetFlag(MenuGraphic::kTextOption | MenuGraphic::kUpperCase);
    text.RemoveFlag(MenuGraphic::kLowerCase);
    text.m_Colour = MenuGraphic::kDefaultColour;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%d-%d-%d", defence, midfield, attack);
    text.m_Text.Append(buffer);
    text.Setup();
    Start(side, anims);
}

AutoSubIndicators::AutoSubIndicators() : HudIndicators("special_strategy") {
    m_pContent[0] = &m_Requests[0];
    m_pContent[1] = &m_Requests[1];
}

void AutoSubIndicators::Update(MenuGraphicList& frame) {
    for (int side = 0; side < 2; ++side) {
        if (!m_Active[side]) continue;
        // The request is drawn at full strength when the requested and confirmed values agree, and
        // nearly transparent at 16 while they differ.
        m_Requests[side].SetAlpha(m_Requested[side] == m_Confirmed[side] ? 255 : 16);
        frame.Add(&m_Icons[side]);
        frame.Add(&m_Requests[side]);
    }
}

void AutoSubIndicators::Show(int side, int kind, MenuAnimManager& anims) {
    static const char* const kLabels[4] = {"timeout", "auto_sub1", "auto_sub2", "auto_sub3"};
    side &= 1;
    if (kind < 1 || kind > 4) {
        m_Active[side] = 0;
        return;
    }
    // Kinds start at 1 and the labels at 0, so kind 1 shows "timeout" and kind 4 "auto_sub3".
    m_Requests[side].SetLabel(kLabels[kind - 1]);
    m_Requests[side].Setup();
    Start(side, anims);
}
