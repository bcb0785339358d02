/*
 * Runs the panels that stay up until told to go: the power meters, the penalty aim, the icons and
 * the speech bubble. They use InfoPanel's Setup for the layout but replace its timed life with a
 * fade-in alone, so no outro, sound or radar suppression is queued. Their Update reads the match's
 * values each frame and moves a bar, marker or icon frame. Closing goes through HudFadeOut, which
 * also sets the last frames of the show animation that deletes the panel. Destructors clear the
 * slot that pointed at the panel, so nobody keeps a dead pointer.
 */
#include "presentation/hud/HudPanels.h"

#include "foundation/FrameNum.h"
#include "foundation/XmlNode.h"
#include "match/MatchQuery.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "presentation/hud/HudTriggers.h"
#include "presentation/hud/ScorePanels.h"

#include <algorithm>
#include <cstring>

namespace {
// The play view is on show: no instant replay, a match camera, no menu.
bool HudPlayViewShown() {
    // Without a camera behaviour set the view counts as a match camera.
    const CameraBehaviourSet* behaviours = CameraBehaviourSet::Instance();
    const bool matchView = behaviours == nullptr || behaviours->IsMatchView();
    return ScoreBarPanel::MatchGameState() != 2 && matchView && !ScoreBarPanel::IsMenuOpen();
}

// The delay is counted in updates. A missing node or element gives 0, and a negative value is
// raised to 0.
int HudReadDelay(const XmlNode* node) {
    int delay = 0;
    const XmlNode* d = node != nullptr ? MenuChildNamed(node, "DELAY_BEFORE_CLOSE") : nullptr;
    if (d != nullptr) MenuGraphic::ReadValue(d, "INT", delay);
    return std::max(0, delay);
}

// The one-frame animation holds the group at 0 first, so that it does not flash at full strength
// before the fade.
void HudFadeIn(InfoPanel& panel) {
    panel.m_AnimManager.Add(new MenuAlphaAnim(&panel.m_AlphaList, 0, 1, 0, 0, 1));
    panel.m_AnimManager.Add(new MenuAlphaAnim(&panel.m_AlphaList, 0, 8, 0, 255, 1));
}

// The panel's animations stop; it fades out over 8 frames and its show
// animation then deletes it.
void HudFadeOut(InfoPanel& panel, HudShowAnim* show) {
    // Stops a fade-in still under way, which would otherwise work against the fade-out on the same
    // list.
    panel.m_AnimManager.KillAll();
    // The 8 frames here and in the fade below belong together: a shorter end would delete the
    // panel half faded. Without a show animation the panel only fades.
    if (show != nullptr) show->EndAfter(8);
    panel.m_AnimManager.Add(new MenuAlphaAnim(&panel.m_AlphaList, 0, 8, 255, 0, 1));
}

// A graphic is drawn only while the play view shows.
void HudShowInPlay(InfoPanel& panel, MenuGraphic& graphic) {
    // Taken out first in either case, so a graphic added again each frame is never in the lists
    // twice.
    panel.m_AlphaList.Remove(&graphic);
    panel.Remove(&graphic);
    if (HudPlayViewShown()) panel.AddToAlphaList(&graphic);
}

// In a network match the icons run on the session's shared counter, otherwise on the console's
// own.
std::uint32_t HudSharedFrame() {
    const HudNetwork* net = GetHudNetwork();
    return net != nullptr && net->IsNetworkMatch() ? net->SynchronisedFrame() : std::uint32_t(gFrameNum);
}
}  // namespace

// ---------------------------------------------------------------- meters

MeterPanel::MeterPanel(std::uint32_t duration, int index) : InfoPanel(duration), m_Index(index) {
    // The base constructor has already set its own record; each derived constructor overwrites it,
    // so the most derived class's record stays.
    m_Info = HudIds::Record(HudIds::kMeterPanel);
}

MeterPanel::~MeterPanel() {
    // The slot may already hold a newer panel, which must not be cleared.
    if (m_ppSlot != nullptr && *m_ppSlot == this) *m_ppSlot = nullptr;
}

// A change that is not allowed is dropped silently. The usual way is closed, shown, charging,
// holding, released, closed. Charging may also start again from charging or holding, which sets
// the value back to 0, but not from released. The release test relies on kShown to kHolding being
// in numeric order.
void MeterPanel::SetState(int state) {
    bool allowed = false;
    switch (state) {
    case kShown: allowed = m_State == kClosed; break;
    case kCharging: allowed = m_State != kReleased; break;
    case kHolding: allowed = m_State == kCharging; break;
    case kReleased: allowed = m_State >= kShown && m_State <= kHolding; break;
    case kClosed: allowed = m_State == kReleased; break;
    default: break;
    }
    if (!allowed) return;
    if (state == kCharging) m_Value = 0.0f;
    if (state == kHolding) m_HoldCount = 0;
    m_State = state;
    Hud::LogLine("meter %s state %d value %.2f", m_XmlName ? m_XmlName : "-", m_State, double(m_Value));
}

void MeterPanel::ReadDefaultValues(const XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    m_DelayBeforeClose = HudReadDelay(node);
}

void MeterPanel::TriggerStart() {
    SetState(kShown);
    HudFadeIn(*this);
}

// The fade starts whatever the state was, but kClosed is reached only from kReleased, which is why
// Update releases first.
void MeterPanel::Close() {
    SetState(kClosed);
    HudFadeOut(*this, m_pShowAnim);
}

void MeterPanel::Setup() {
    // This already calls TriggerStart, so the meter is in kShown before its bar is set up.
    InfoPanel::Setup();
    if (const char* symbol = BarSymbol()) m_Meter.SetLabel(symbol);
    m_Meter.SetPosition(0.0f, 0.0f);
    m_Meter.Setup();
    m_Meter.SetFromFrame(0);
    AddToAlphaList(&m_Meter);
}

// The holding step stands before the charging one, so a meter that fills up starts its count on
// the next update. With a delay of 2, the next two updates count to 2 and the third releases and
// closes it.
void MeterPanel::Update() {
    m_AnimManager.Update();
    HudShowInPlay(*this, m_Meter);
    if (m_State == kHolding) {
        if (m_HoldCount >= m_DelayBeforeClose) {
            SetState(kReleased);
            Close();
        } else {
            ++m_HoldCount;
        }
    }
    if (m_State == kCharging) {
        UpdateValue();
        if (m_Value >= 1.0f) SetState(kHolding);
        // A value of 0.5 on a bar of 40 frames shows frame 20. The value is clamped because the
        // fraction is used as a frame number. In other states the bar keeps its last frame.
        m_Meter.SetFromFrame(unsigned(std::clamp(m_Value, 0.0f, 1.0f) * float(m_Meter.AnimLen())));
    }
}

ShootingPanel::ShootingPanel(std::uint32_t duration, int index) : MeterPanel(duration, index) {
    m_Info = HudIds::Record(HudIds::kShootingPanel);
    // An index other than 0 or 1 leaves the name null, which ReadXml handles as a missing layout.
    m_XmlName = index == 0 ? "ShootingPanel_Left" : index == 1 ? "ShootingPanel_Right" : nullptr;
}

void ShootingPanel::UpdateValue() { m_Value = MatchQuery::GetShotPowerFraction(m_Index); }

const char* ShootingPanel::BarSymbol() const {
    return m_Index == 0 ? "shooting_bar_left" : m_Index == 1 ? "shooting_bar_right" : nullptr;
}

PassingPanel::PassingPanel(std::uint32_t duration, int index) : MeterPanel(duration, index) {
    m_Info = HudIds::Record(HudIds::kPassingPanel);
    m_XmlName = index == 0 ? "PassingPanel_Left" : index == 1 ? "PassingPanel_Right" : nullptr;
}

void PassingPanel::UpdateValue() { m_Value = MatchQuery::GetPassPowerFraction(m_Index); }

const char* PassingPanel::BarSymbol() const {
    return m_Index == 0 ? "passing_bar_left" : m_Index == 1 ? "passing_bar_right" : nullptr;
}

// ------------------------------------------------------------ penalty aim

PenaltyShotPanel::PenaltyShotPanel(std::uint32_t duration) : InfoPanel(duration) {
    m_Info = HudIds::Record(HudIds::kPenaltyShotPanel);
    m_XmlName = "PenaltyShotPanel";
}

PenaltyShotPanel::~PenaltyShotPanel() {
    // Update may have emptied the slot at closing and a new panel may have taken it since, hence
    // the test.
    if (Hud::PenaltyShotSlot() == this) Hud::PenaltyShotSlot() = nullptr;
}

// Maps the aim range onto frames 0 to length - 1: a target in the middle of the range on 41 frames
// gives frame 20. Length 0 returns early because length - 1 would wrap. Clamping comes before the
// cast, as a negative float has no defined unsigned value.
unsigned PenaltyShotPanel::TargetFrame(float target, unsigned length) {
    if (length == 0) return 0;
    const float f = (target * 100.0f - kAimLow) / (kAimHigh - kAimLow) * float(length - 1);
    // A target outside the aim range shows the meter's first or last frame.
    return unsigned(std::clamp(f, 0.0f, float(length - 1)));
}

void PenaltyShotPanel::ReadDefaultValues(const XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    m_DelayBeforeClose = HudReadDelay(node);
}

void PenaltyShotPanel::TriggerStart() { HudFadeIn(*this); }

void PenaltyShotPanel::Setup() {
    InfoPanel::Setup();
    m_Meter.SetLabel("penalty_meter");
    m_Meter.SetPosition(0.0f, 0.0f);
    m_Meter.Setup();
    // The target's frame is chosen once here, so m_Target must be set before Setup.
    m_Meter.SetFromFrame(TargetFrame(m_Target, m_Meter.AnimLen()));
    m_Marker.SetLabel("penalty_marker");
    m_Marker.Setup();
    m_Meter.CalcWH();
    m_Marker.CalcWH();
    // Centres the marker on the meter, which needs both sizes from CalcWH: a marker 0.02 wide on a
    // meter 0.06 wide stands at 0.02, leaving 0.02 on either side.
    m_Marker.SetPosition(-(m_Marker.Width() - m_Meter.Width()) * 0.5f, 0.0f);
    AddToAlphaList(&m_Meter);
    AddToAlphaList(&m_Marker);
}

void PenaltyShotPanel::Update() {
    m_AnimManager.Update();
    HudShowInPlay(*this, m_Meter);
    HudShowInPlay(*this, m_Marker);
    // Finishing goes before running, so the marker stands still during the closing delay. Close
    // then ends the running too, and it stays still through the fade.
    if (m_Finishing) {
        if (m_FinishCount >= m_DelayBeforeClose) {
            m_Finishing = 0;
            Close();
            // Emptied now rather than at deletion, so the slot is free while this panel is still
            // fading out.
            if (Hud::PenaltyShotSlot() == this) Hud::PenaltyShotSlot() = nullptr;
        } else {
            ++m_FinishCount;
        }
    } else if (m_Running) {
        m_MeterValue = MatchQuery::GetPenaltyMeterValue() / 100.0f;
        m_Meter.CalcWH();
        m_Marker.CalcWH();
        // The marker's middle sits at the value, with full at y 0: for 0.75, a meter 0.4 high and
        // a marker 0.04 high, y is 0.25 * 0.4 - 0.02 = 0.08. The x from Setup is kept.
        m_Marker.SetPosition(m_Marker.m_Position.x, (1.0f - m_MeterValue) * m_Meter.Height() - m_Marker.Height() * 0.5f);
    }
}

// Only starts the count; Update closes the panel when the delay is over. A second call during the
// delay starts it again.
void PenaltyShotPanel::Finish() {
    m_FinishCount = 0;
    m_Finishing = 1;
}

void PenaltyShotPanel::Close() {
    m_Running = 0;
    HudFadeOut(*this, m_pShowAnim);
}

// ----------------------------------------------------------------- icons

HudIcon::HudIcon(const char* layout, const char* symbol) : m_Symbol(symbol) {
    m_Info = HudIds::Record(HudIds::kHudIcon);
    m_XmlName = layout;
}

HudIcon::~HudIcon() {
    // The icon does not know its slot, so all of them are searched.
    for (int slot = 0; slot < Hud::kIconSlots; ++slot)
        if (Hud::IconSlotOf(slot) == this) Hud::IconSlotOf(slot) = nullptr;
}

void HudIcon::Setup() {
    InfoPanel::Setup();
    m_Icon.SetPosition(0.0f, 0.0f);
    m_Icon.SetLabel(m_Symbol);
    m_Icon.Setup();
    AddToAlphaList(&m_Icon);
    m_StartFrame = HudSharedFrame();
}

void HudIcon::Update() {
    m_AnimManager.Update();
    // Counts from 0 at Setup; the unsigned difference stays right when the counter wraps. Unlike
    // the meters, the icon is not taken out for replays or menus.
    m_Icon.SetFromFrame(HudSharedFrame() - m_StartFrame);
}

void HudIcon::TriggerStart() { HudFadeIn(*this); }

void HudIcon::Close() { HudFadeOut(*this, m_pShowAnim); }

// Lets a caller step the show animation directly; without one nothing happens.
void HudIcon::StepShowAnimation() {
    if (m_pShowAnim != nullptr) m_pShowAnim->Update();
}

SpeechBubble::SpeechBubble(std::uint8_t client) : HudIcon("SpeechBubble", "chat_other"), m_Client(client) {}

void SpeechBubble::ReadDefaultValues(const XmlNode* node) {
    // Comes first because the text position below is made relative to the panel position read
    // here.
    InfoPanel::ReadDefaultValues(node);
    m_TextPosition = NDCPoint(0.0f, 0.0f);
    if (node == nullptr) return;
    m_TextPosition.Read(node, "TEXT_POSITION");
    m_TextPosition.x -= m_Position.x;
    m_TextPosition.y -= m_Position.y;
    if (const XmlNode* scale = MenuChildNamed(node, "TEXT_SCALE")) MenuGraphic::ReadValue(scale, "FLOAT", m_TextScale);
}

// Copies up to the first space, so "Red Fox" gives "Red", and cuts at kNameChars or the buffer's
// end. The result is terminated unless size is 0; a null user gives an empty name.
void SpeechBubble::ShortName(const char* user, char* out, std::size_t size) {
    if (size == 0) return;
    std::size_t n = 0;
    while (user != nullptr && user[n] != 0 && user[n] != ' ' && n < std::size_t(kNameChars) && n + 1 < size) {
        out[n] = user[n];
        ++n;
    }
    out[n] = 0;
}

void SpeechBubble::RefreshName() {
    const HudNetwork* net = GetHudNetwork();
    const int slot = net != nullptr ? net->SlotOfClient(m_Client) : 255;
    char user[64] = {}, name[kNameChars + 1] = {};
    // Without a network, a slot or a name, the earlier text and colour stay.
    if (net == nullptr || slot == 255 || !net->SlotClientName(slot, user, sizeof user)) return;
    ShortName(user, name, sizeof name);
    m_Name.m_Text.Erase(false);
    m_Name.m_Text.Append(name);
    int r = 230, g = 230, b = 230;
    MatchQuery::GetPadColour(slot, r, g, b);
    // Red is in the lowest byte and alpha 128 in the highest, so 230, 230, 230 packs to
    // 0x80E6E6E6.
    m_Name.m_Colour = std::uint32_t(r & 0xFF) | std::uint32_t(g & 0xFF) << 8 | std::uint32_t(b & 0xFF) << 16 | 128u << 24;
}

// Hands an existing bubble to another speaker. 255 means no client: it is stored, but the old name
// stays.
void SpeechBubble::SetClient(std::uint8_t client) {
    m_Client = client;
    if (client != 255) {
        RefreshName();
        m_Name.Setup();
    }
}

void SpeechBubble::Setup() {
    // Goes past HudIcon::Setup and repeats its icon steps below, so a change there may be needed
    // here too. It also reads the text position and scale used for the name.
    InfoPanel::Setup();
    if (m_Client != 255) RefreshName();
    m_Name.m_Justification = MenuString::kCentre;
    m_Name.m_MaxWidth = 0.073f;
    m_Name.m_TextScale = m_TextScale;
    m_Name.SetPosition(m_TextPosition.x, m_TextPosition.y);
    m_Name.Setup();
    m_Icon.SetPosition(0.0f, 0.0f);
    m_Icon.SetLabel(m_Symbol);
    m_Icon.Setup();
    AddToAlphaList(&m_Icon);
    AddToAlphaList(&m_Name);
    m_StartFrame = HudSharedFrame();
}
