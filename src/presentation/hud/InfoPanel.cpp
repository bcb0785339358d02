/*
 * Gives an in-match panel its layout and its timed life, and keeps the objects that put panels on
 * screen. Setup reads the named layout, adds the symbols and calls TriggerStart, which lays out
 * the whole life at once as delayed animations in the panel's own manager; Update then merely
 * steps them. Above the panels, UpdateHud empties the shared list and steps two managers, whose
 * show animations put their panels back, so a panel stays visible only while its animation runs. A
 * raised radar suppression must be matched by one release, which HudRadarReleaseAnim guards.
 */
#include "presentation/hud/InfoPanel.h"

#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "presentation/OsdNodes.h"
#include "presentation/hud/HudTriggers.h"
#include "presentation/hud/ScorePanels.h"

#include <memory>
#include <set>
#include <string>

namespace HudIds {
// A record takes its parent's address, so a parent must be declared above its children. Being
// static, each record keeps one address for the run.
const MenuGraphicInfo* Record(MenuGraphicInfo::Id id) {
    static const MenuGraphicInfo info(kInfoPanel, MenuGraphicIds::Record(MenuGraphicIds::kList));
    static const MenuGraphicInfo simple(kSimpleStatPanel, &info);
    static const MenuGraphicInfo score(kScorePanel, &simple);
    static const MenuGraphicInfo bar(kScoreBarPanel, &simple);
    static const MenuGraphicInfo possession(kPossessionPanel, &simple);
    static const MenuGraphicInfo box(kTextBox, &info);
    static const MenuGraphicInfo bid(kBidOfferBox, &box);
    static const MenuGraphicInfo name(kSimpleNamePanel, &info);
    static const MenuGraphicInfo stats(kGameStatsPanel, &info);
    static const MenuGraphicInfo booking(kBookingPanel, &info);
    static const MenuGraphicInfo subs(kSubstitutionPanel, &info);
    static const MenuGraphicInfo abandon(kAbandonPanel, &info);
    static const MenuGraphicInfo meter(kMeterPanel, &info);
    static const MenuGraphicInfo shooting(kShootingPanel, &meter);
    static const MenuGraphicInfo passing(kPassingPanel, &meter);
    static const MenuGraphicInfo icon(kHudIcon, &info);
    static const MenuGraphicInfo penalty(kPenaltyShotPanel, &info);
    switch (id) {
    case kSimpleNamePanel: return &name;
    case kGameStatsPanel: return &stats;
    case kBookingPanel: return &booking;
    case kSubstitutionPanel: return &subs;
    case kAbandonPanel: return &abandon;
    case kMeterPanel: return &meter;
    case kShootingPanel: return &shooting;
    case kPassingPanel: return &passing;
    case kHudIcon: return &icon;
    case kPenaltyShotPanel: return &penalty;
    case kInfoPanel: return &info;
    case kSimpleStatPanel: return &simple;
    case kScorePanel: return &score;
    case kScoreBarPanel: return &bar;
    case kPossessionPanel: return &possession;
    case kTextBox: return &box;
    case kBidOfferBox: return &bid;
    default: return nullptr;
    }
}
}  // namespace HudIds

namespace {
// Layout names already told of as missing; they last across panels until ForgetReportedLayouts
// clears them.
std::set<std::string>& ReportedLayouts() {
    static std::set<std::string> names;
    return names;
}
HudNetwork* s_pHudNetwork = nullptr;
}  // namespace

void SetHudNetwork(HudNetwork* network) { s_pHudNetwork = network; }
HudNetwork* GetHudNetwork() { return s_pHudNetwork; }

// ---------------------------------------------------------------- panel

InfoPanel::InfoPanel() { Build(); }

InfoPanel::InfoPanel(std::uint32_t duration) : m_Duration(duration) { Build(); }

void InfoPanel::Build() {
    m_Info = HudIds::Record(HudIds::kInfoPanel);
    // The panel and its fading group hold graphics they do not own.
    RemoveFlag(kOwnsChildren);
    // AddToAlphaList puts one graphic in both lists, so neither list may delete it.
    m_AlphaList.RemoveFlag(kOwnsChildren);
}

InfoPanel::~InfoPanel() {
    // The symbols' children are the panel's (the list owns what it read).
    m_Symbols.DeleteList();
    // In a destructor this call reaches InfoPanel's own Exit, not a derived class's override.
    Exit();
    // The animations point at m_AlphaList and m_Symbols, so they go before the lists are emptied.
    // A radar release still waiting gives the radar back here.
    m_AnimManager.KillAll();
    m_AlphaList.Reset();
    Reset();
}

void InfoPanel::ForgetReportedLayouts() { ReportedLayouts().clear(); }

// A null name and a name that does not resolve take the same path: the panel still works, with
// HasLayout false.
void InfoPanel::ReadXml(const char* name) {
    const XmlNode* root =
        name ? static_cast<const XmlNode*>(Menu::mMenuReferences.ResolveReference(name, kMenuLayoutReference)) : nullptr;
    m_HasLayout = root != nullptr;
    if (root == nullptr) {
        // A data fault: the panel shows at the top left without symbols.
        if (ReportedLayouts().insert(name ? name : "").second)
            kvoPrintf("InfoPanel: no layout \"%s\" is loaded: the panel stands at (0, 0) without symbols\n",
                      name ? name : "");
        // Still called without a node so that overrides can set their fallbacks, such as a meter's
        // closing delay of 0.
        ReadDefaultValues(nullptr);
        return;
    }
    ReadDefaultValues(root->SelectSingleNode("DEFAULTVALUES"));
    ReadList(m_Symbols, root->SelectSingleNode("SYMBOLS"));
}

void InfoPanel::ReadDefaultValues(const XmlNode* node) {
    if (node != nullptr) m_Position.Read(node);
}

void InfoPanel::ReadList(MenuGraphicList& list, const XmlNode* node) {
    if (node != nullptr) list.Read(node);
}

// Turns a screen position into an offset from the panel: a graphic at x 0.5 in a panel at 0.2 gets
// 0.3. Call it once per reading, after the panel's own position is read, since a second call
// subtracts again.
void InfoPanel::PlaceRelative(MenuGraphic& graphic) const {
    graphic.m_Position.x -= m_Position.x;
    graphic.m_Position.y -= m_Position.y;
    graphic.SetFlag(kRefresh);
}

void InfoPanel::Setup() {
    ReadXml(m_XmlName);
    // The symbols move with the panel: their list, drawn at the panel's
    // place, has its own origin taken off.
    m_Symbols.m_Position.x = -m_Symbols.m_Position.x;
    m_Symbols.m_Position.y = -m_Symbols.m_Position.y;
    Add(&m_Symbols);
    // Comes after the layout is read because the intro's length is taken from the symbols. Derived
    // Setups add their graphics afterwards; the fades work on the list, so those graphics are
    // still covered.
    TriggerStart();
}

void InfoPanel::Update() { m_AnimManager.Update(); }

// The panel's list draws the graphic, the alpha list fades it; a null graphic is ignored.
void InfoPanel::AddToAlphaList(MenuGraphic* graphic) {
    if (graphic == nullptr) return;
    m_AlphaList.Add(graphic);
    Add(graphic);
}

// With a duration of 90 and an intro of 10 frames, the group is set invisible at 0 and fades in
// from 10; at 80 the intro runs backwards and the group fades out, and the radar is released after
// 89. A duration of 0 queues nothing and leaves the radar alone.
void InfoPanel::TriggerStart() {
    const std::uint32_t d = m_Duration;
    if (d == 0) return;
    // The lengths are unsigned, so the test also stops the difference from wrapping: a duration of
    // 5 with an intro of 10 gives an outro at 0.
    const std::uint32_t l = m_Symbols.AnimLen();
    // A panel shorter than its intro starts its outro at once.
    const std::uint16_t outro = std::uint16_t(d > l ? d - l : 0);
    m_AnimManager.Add(new MenuAlphaAnim(&m_AlphaList, 0, 1, 0, 0, 1));
    m_AnimManager.Add(new MenuAlphaAnim(&m_AlphaList, std::uint16_t(l), 8, 0, 255, 1));
    if (l > 0) {
        m_AnimManager.Add(new MenuTriggerAnim(&m_Symbols, 1, std::uint16_t(l), m_Symbols.m_pStream));
        auto* back = new MenuTriggerAnim(&m_Symbols, outro, std::uint16_t(l), m_Symbols.m_pStream);
        back->SetFlags(kAnimReversed);
        m_AnimManager.Add(back);
    }
    m_AnimManager.Add(new MenuAlphaAnim(&m_AlphaList, outro, 8, 255, 0, 1));
    m_AnimManager.Add(new MenuSFXAnim(0, 1, MenuSFXType(6)));
    m_AnimManager.Add(new MenuSFXAnim(outro, 1, MenuSFXType(7)));
    // Raises the suppression that the next animation lowers. The early return for 0 keeps d - 1
    // from wrapping.
    SuppressRadar(false, false);
    m_AnimManager.Add(new HudRadarReleaseAnim(std::uint16_t(d - 1)));
}

void InfoPanel::Exit() { Hud::ShowSponsorLogo(false); }

// m_Done tells whether Update has already released the radar, so the count is lowered once
// whichever way the animation ends.
HudRadarReleaseAnim::~HudRadarReleaseAnim() {
    if (!m_Done) SuppressRadar(true, false);
}

void HudRadarReleaseAnim::Update() {
    MenuAnim::Update();
    // The delay has run out and the animation has made its first step.
    if (!m_Done && m_Delay == 0 && m_Current != 0) {
        m_Done = true;
        SuppressRadar(true, false);
    }
}

// ------------------------------------------------------ program objects

namespace {
MenuGraphicList* s_pPanelList = nullptr;
MenuAnimManager* s_pHudAnims = nullptr;
MenuAnimManager* s_pHeldAnims = nullptr;
ScoreBarPanel* s_pScoreBar = nullptr;
}  // namespace

namespace Hud {

// Can be called repeatedly: only what is still null is built. The accessors below call it, so they
// work even before start-up has done so.
void CreateProgramObjects() {
    if (s_pPanelList == nullptr) {
        s_pPanelList = new MenuGraphicList;
        // The list is emptied every frame while the panels live on; their show animations delete
        // them.
        s_pPanelList->RemoveFlag(MenuGraphic::kOwnsChildren);
    }
    if (s_pHudAnims == nullptr) s_pHudAnims = new MenuAnimManager;
    if (s_pHeldAnims == nullptr) s_pHeldAnims = new MenuAnimManager;
}

MenuGraphicList& PanelList() {
    CreateProgramObjects();
    return *s_pPanelList;
}

MenuAnimManager& AnimManager() {
    CreateProgramObjects();
    return *s_pHudAnims;
}

MenuAnimManager& HeldAnimManager() {
    CreateProgramObjects();
    return *s_pHeldAnims;
}

ScoreBarPanel* GetScoreBar() { return s_pScoreBar; }
void SetScoreBar(ScoreBarPanel* bar) { s_pScoreBar = bar; }

// The order matters: a waiting scorer is queued first, then the list is emptied, and only then do
// the animations add their panels. Emptying it later would drop this frame's panels.
void UpdateHud(bool pictureHeld) {
    // The list the last frame's animations filled is drawn again as it is.
    if (pictureHeld) return;
    // A goal's scorer heard without its goal's panel waits no longer.
    if (HudTriggerState* state = GetTriggerState()) ShowPendingScorer(*state);
    PanelList().Reset();
    AnimManager().Update();
    HeldAnimManager().Update();
}

void ShowSponsorLogo(bool shown) {
    // Outside a match there is no score bar, and panels may still be destroyed then, which calls
    // this through Exit.
    if (s_pScoreBar == nullptr) return;
    if (shown)
        s_pScoreBar->m_SponsorLogo.RemoveFlag(MenuGraphic::kHidden);
    else
        s_pScoreBar->m_SponsorLogo.SetFlag(MenuGraphic::kHidden);
}

}  // namespace Hud
