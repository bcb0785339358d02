/*
 * Places a squad's eleven slots from its formation and keeps one marker for each slot, its disc
 * and labels rebuilt from the player it holds. UpdatePositions is the main path: LayOutSlots fills
 * m_SlotPositions, the markers glide or jump there, and UpdateMarkers rebuilds their looks.
 * Markers take their players from the team only in Setup and AnimateSwap, so a changed squad has
 * to go through one of these. The captain and highlight markers read m_SlotPositions when their
 * slot is set, so that call belongs after the layout.
 */
#include "menuframework/special/FormationDisplayMarkers.h"

#include "gamedata/FormationSettings.h"
#include "gamedata/StaticTeamData.h"
#include "gamedata/TeamManager.h"
#include "menuframework/Menu.h"
#include "menuframework/anim/MenuAnim.h"

#include <cstdio>

namespace {

constexpr std::uint32_t kLabelColour = 230u | 230u << 8 | 230u << 16 | 128u << 24;
constexpr std::uint32_t kDiscNameColour = 20u | 20u << 8 | 20u << 16 | 128u << 24;
constexpr float kLabelScale = 0.8f;
constexpr int kSwapFrames = 16;

UnicodeString MarkerAscii(const char* s) {
    UnicodeString out;
    out.BuildFromAsciiString(s);
    return out;
}

bool ListHolds(const MenuGraphicList& list, const MenuGraphic* g) {
    for (const MenuGraphic* child : list.Children())
        if (child == g) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------- a marker

MenuPlayerMarker::MenuPlayerMarker() {
    m_Info = MenuGraphicIds::Record(26);
    // The children are members of this object, so the list must not own them.
    RemoveFlag(kOwnsChildren);
    m_NameText.m_Justification = MenuString::kCentre;
    m_NumberText.m_Justification = MenuString::kCentre;
}

int MenuPlayerMarker::RoleType(int positionCode) {
    switch (positionCode) {
        case 0: return kDefault;
        case 1:
        case 2: return kDefence;
        case 3:
        case 4: return kMidfield;
        case 5: return kAttack;
        default: return -1;
    }
}

const char* MenuPlayerMarker::SymbolOf(int type) {
    switch (type) {
        case kNeutral:
        case kDefault: return "pitch_marker_default";
        case kDefence: return "pitch_marker_defense";
        case kMidfield: return "pitch_marker_mid";
        case kAttack: return "pitch_marker_attack";
        default: return nullptr;
    }
}

void MenuPlayerMarker::SetType(int type) {
    m_Type = type;
    if (type == kNeutral) Reset();
    if (const char* symbol = SymbolOf(type)) m_Marker.SetLabel(symbol);
}

void MenuPlayerMarker::SetPlayer(StaticPlayerData* player) {
    m_pPlayer = player;
    Setup();
}

void MenuPlayerMarker::Setup() {
    Reset();
    // Setup never leaves the neutral type by itself: a neutral marker stays without a disc until
    // SetType gives it another type. A position code without a role leaves the type as it was.
    if (m_Type != kNeutral && m_pPlayer != nullptr) {
        const int role = RoleType(m_pPlayer->GetAbilityPosition());
        if (role >= 0) SetType(role);
    }
    if (m_Marker.GetGraphic() != nullptr && m_Type != kNeutral) {
        m_NameText.m_Colour = kDiscNameColour;
        m_Marker.Setup();
        Add(&m_Marker);
    }
    if (m_LabelMode != kNoLabel) BuildLabels();
    m_Marker.SetPosition(0.0f, 0.0f);
    m_Marker.SetFlag(kRefresh);
}

void MenuPlayerMarker::BuildLabels() {
    for (MenuString* text : {&m_NameText, &m_NumberText}) {
        text->m_Font = 0;
        text->m_TextScale = kLabelScale;
        text->m_Colour = kLabelColour;
        text->SetFlag(kRefresh);
    }
    if (m_LabelMode == kNumber || m_LabelMode == kNameAndNumber) {
        char number[16];
        if (m_pPlayer != nullptr) std::snprintf(number, sizeof number, "%d", int(m_pPlayer->m_ShirtNumber));
        m_NumberText.SetString(MarkerAscii(m_pPlayer != nullptr ? number : "no data"));
        m_NumberText.m_Justification = MenuString::kCentre;
        m_NumberText.SetPosition(0.001f, -0.007f);
        m_NumberText.Setup();
        Add(&m_NumberText);
    } else {
        m_NumberText.MenuString::Reset();
    }
    if (m_LabelMode == kName || m_LabelMode == kNameAndNumber) {
        UnicodeString name;
        if (m_pPlayer != nullptr) m_pPlayer->GetFullName(&name);
        else name = MarkerAscii("no data");
        // Applies to the missing player's text as well, which reads NO DATA here but stays in
        // small letters in the number label.
        name.UpperCase();
        m_NameText.SetString(name);
        // With both labels on, the number moves from y -0.007 to 0.025 to make room for the name.
        // Its own Setup has already run by then, hence the refresh flag.
        m_NumberText.SetPosition(0.001f, 0.025f);
        m_NumberText.SetFlag(kRefresh);
        m_NameText.Setup();
        Add(&m_NameText);
    } else {
        m_NameText.MenuString::Reset();
    }
}

// ------------------------------------------------------------ the display

FormationDisplayMarkers::FormationDisplayMarkers(Menu* menu) : m_pMenu(menu) {
    m_Info = MenuGraphicIds::Record(53);
    RemoveFlag(kOwnsChildren);
    m_CaptainMarker.SetLabel("pitch_marker_captain");
    m_HighlightMarker.SetLabel("pitch_marker_highlight");
}

void FormationDisplayMarkers::Setup() {
    m_CaptainMarker.SetLabel("pitch_marker_captain");
    m_HighlightMarker.SetLabel("pitch_marker_highlight");
    for (MenuGraphicInstance* slotMarker : {&m_CaptainMarker, &m_HighlightMarker}) {
        slotMarker->SetPosition(m_SlotPositions[0]);
        slotMarker->SetFlag(kRefresh);
    }
    for (int i = 0; i < kSlots; ++i) {
        MenuPlayerMarker& marker = m_Markers[i];
        // The type goes back to default before the player is set, because SetPlayer runs the
        // marker's Setup, which takes the role from the player only when the type is not neutral.
        marker.SetType(MenuPlayerMarker::kDefault);
        marker.SetPlayer(m_pTeam != nullptr ? m_pTeam->GetPlayer(i, false) : nullptr);
        // Set up again after a change of squad: each marker is in the list once.
        Remove(&marker);
        Add(&marker);
    }
    UpdatePositions(8);
}

void FormationDisplayMarkers::LayOutLine(int line, int firstSlot) {
    const FormationSettings* formation = m_pTeam != nullptr ? &m_pTeam->GetFormation() : nullptr;
    const int n = formation != nullptr ? formation->GetLineCount(line) : 0;
    // Without a team, or with an empty line, nothing is written and the slots keep their earlier
    // positions.
    if (n <= 0) return;
    FormationLine l;
    l.point = m_LinePoints[line];
    l.keeper = m_SlotPositions[0];
    l.count = n;
    for (int k = 0; k < n && k < kSlots; ++k) l.flags[k] = formation->GetPlayerFlag(firstSlot + k);
    if (const SubFormation* sub = formation->GetSubFormation(line)) {
        l.centreFirst = sub->m_StackStart;
        l.centreLast = sub->m_StackEnd;
    }
    l.firstSlot = firstSlot;
    LayOutFormationLine(l, m_Reversed != 0, m_Horizontal != 0, m_MarkerScale, m_SlotPositions);
}

void FormationDisplayMarkers::LayOutFormationLine(const FormationLine& l, bool reversed, bool horizontal, float s,
                                                  NDCPoint* slots) {
    const int n = l.count;
    if (n <= 0) return;
    const bool across = horizontal;
    const float pAlong = across ? l.point.x : l.point.y, pCross = across ? l.point.y : l.point.x;
    const float gAlong = across ? l.keeper.x : l.keeper.y;
    // The line runs from its reference point to that point's mirror image beyond the goalkeeper,
    // who marks its middle: point 0 and keeper 0.3 give a span of 0.6.
    const float span = 2.0f * (gAlong - pAlong);
    // Four or more players reach both ends; fewer are inset by half a spacing further down. On a
    // reversed line from 0 with span 0.6, four stand at 0, 0.2, 0.4 and 0.6, three at 0.1, 0.3 and
    // 0.5, and one at 0.3.
    float spacing = n >= 4 ? span / float(n - 1) : span / float(n);
    float sign = 1.0f;
    float along = pAlong;
    // A line that is not reversed is walked from its far end, and the cross offsets change sign
    // with it: flag 0 then adds 0.04 x scale instead of taking it away.
    if (!reversed) {
        along = pAlong + span;
        spacing = -spacing;
        sign = -1.0f;
    }
    if (n < 4) along += spacing * 0.5f;
    for (int k = 0; k < n; ++k) {
        const int flag = k < kSlots ? l.flags[k] : 1;
        float cross = pCross;
        if (flag == 0) cross -= 0.04f * s * sign;
        else if (flag == 2) cross += 0.04f * s * sign;
        const bool central = l.centreFirst >= 0 && k >= l.centreFirst && k <= l.centreLast;
        // Players in the central range all stand on the goalkeeper's axis, told apart only by
        // their flags' offsets. The running place still advances for them, so the others keep
        // their spacing.
        const float a = central ? gAlong : along;
        int slot = l.firstSlot + k;
        // In the vertical layout, players outside the central range are numbered from the other
        // end. With first slot 1, four players and a central range of 1 to 2, k 0 to 3 go to slots
        // 4, 2, 3 and 1.
        if (!across && !central) slot = l.firstSlot + n - 1 - k;
        // Slot 0 is the goalkeeper's and is not overwritten here; the upper bound keeps an
        // overfull formation inside the array.
        if (slot >= 1 && slot < kSlots) {
            slots[slot].x = across ? a : cross;
            slots[slot].y = across ? cross : a;
        }
        along += spacing;
    }
}

void FormationDisplayMarkers::LayOutSlots() {
    const float s = m_MarkerScale;
    NDCPoint keeper = m_LinePoints[0];
    if (m_Horizontal) {
        keeper.x += 0.1f * s;
        keeper.y += -0.08f * s + (m_Reversed ? 0.08f * s : 0.0f);
    } else {
        keeper.x += -0.08f * s + (m_Reversed ? 0.08f * s : 0.0f);
        keeper.y += 0.1f * s;
    }
    // Stored before the lines are laid out, since LayOutLine reads the goalkeeper's place from
    // here. Its 0.1 x scale offset along the first line gives that line a span of 0.2 x scale.
    m_SlotPositions[0] = keeper;
    const FormationSettings* formation = m_pTeam != nullptr ? &m_pTeam->GetFormation() : nullptr;
    int first[3];
    int slot = 1;
    for (int line = 0; line < 3; ++line) {
        // Slots run on from line to line after the goalkeeper: counts of 4, 4 and 2 start at 1, 5
        // and 9.
        first[line] = slot;
        slot += formation != nullptr ? formation->GetLineCount(line) : 0;
    }
    // The order of the lines does not change the result.
    if (m_Reversed)
        for (int line = 2; line >= 0; --line) LayOutLine(line, first[line]);
    else
        for (int line = 0; line < 3; ++line) LayOutLine(line, first[line]);
}

void FormationDisplayMarkers::UpdatePositions(int glideFrames) {
    m_GlideFrames = glideFrames;
    LayOutSlots();
    // Only an active menu with no input delay gets the glide; otherwise, or without a menu, the
    // markers are put in place at once.
    const bool glide = m_pMenu != nullptr && m_pMenu->InputDelay() == 0 && m_pMenu->GetState() == Menu::kActive;
    for (int i = 0; i < kSlots; ++i) {
        MenuPlayerMarker& marker = m_Markers[i];
        if (glide) {
            Menu::mStaticAnimManager.Add(new MenuMoveAnim(&marker, 0, std::uint16_t(glideFrames < 0 ? 0 : glideFrames),
                                                          marker.m_Position, m_SlotPositions[i]));
        } else {
            marker.MoveTo(m_SlotPositions[i], 0);
        }
    }
    UpdateMarkers();
}

void FormationDisplayMarkers::UpdateMarkers() {
    for (MenuPlayerMarker& marker : m_Markers) {
        // Both name modes drop the disc by making the marker neutral. This comes before Setup,
        // which reads the type and the label mode. Nothing here undoes it: the display's own Setup
        // sets the default type again.
        if (m_LabelMode == MenuPlayerMarker::kName || m_LabelMode == MenuPlayerMarker::kNameAndNumber)
            marker.SetType(MenuPlayerMarker::kNeutral);
        marker.SetLabelMode(m_LabelMode);
        marker.Setup();
    }
}

void FormationDisplayMarkers::SetupMarkers() {
    for (MenuPlayerMarker& marker : m_Markers) marker.Setup();
}

void FormationDisplayMarkers::AnimateSwap(int a, int b) {
    const bool aIn = a >= 0 && a < kSlots, bIn = b >= 0 && b < kSlots;
    if (aIn && bIn) {
        MenuPlayerMarker& ma = m_Markers[a];
        MenuPlayerMarker& mb = m_Markers[b];
        ma.SetPlayer(m_pTeam != nullptr ? m_pTeam->GetPlayer(a, false) : nullptr);
        mb.SetPlayer(m_pTeam != nullptr ? m_pTeam->GetPlayer(b, false) : nullptr);
        // The squad is already exchanged, so marker a now shows the player who stood at b: it
        // starts from b's place and returns to its own, and marker b does the reverse.
        const NDCPoint pa = ma.m_Position, pb = mb.m_Position;
        // The midpoint pushed sideways by half the distance, which bends the path: (0, 0) and
        // (0.2, 0) give (0.1, 0.1).
        const NDCPoint c((pa.x + pb.x) / 2 + (pa.y - pb.y) / 2, (pa.y + pb.y) / 2 + (pb.x - pa.x) / 2, pa.z, pa.w);
        Menu::mStaticAnimManager.Add(new MenuQBMoveAnim(&ma, 0, kSwapFrames, pb, c, pa));
        Menu::mStaticAnimManager.Add(new MenuQBMoveAnim(&mb, 0, kSwapFrames, pa, c, pb));
    } else if (aIn != bIn) {
        // One of the two is off the pitch, as with 3 and 14, so there is no second marker to trade
        // places with: the one disc grows from 0.02 to full scale where it stands.
        if (Menu::m_IsOutGame) {
            const int slot = aIn ? a : b;
            MenuPlayerMarker& marker = m_Markers[slot];
            marker.SetPlayer(m_pTeam != nullptr ? m_pTeam->GetPlayer(slot, false) : nullptr);
            Menu::mStaticAnimManager.Add(new MenuScaleAnim(&marker.m_Marker, 0, kSwapFrames, 0.02f, 1.0f));
        }
    } else {
        return;
    }
    UpdateMarkers();
}

void FormationDisplayMarkers::PlaceSlotMarker(MenuGraphicInstance& marker, std::int32_t& stored, int slot, bool play) {
    if (slot >= 0 && slot < kSlots) {
        // Added and triggered only when not yet in the list, so moving to another slot neither
        // doubles the marker nor triggers it again.
        if (!ListHolds(*this, &marker)) {
            Add(&marker);
            if (play) marker.Trigger(m_pMenu, 1);
        }
        stored = slot;
        marker.SetPosition(m_SlotPositions[slot]);
        marker.SetFlag(kRefresh);
    } else {
        Remove(&marker);
        // An out-of-range slot is stored as given, so check the stored value before using it as an
        // index.
        stored = slot;
    }
}

// The highlight slot drives the captain marker; the highlight marker belongs to SetMarkedSlot.
void FormationDisplayMarkers::SetHighlightSlot(int slot) { PlaceSlotMarker(m_CaptainMarker, m_CaptainSlot, slot, true); }

void FormationDisplayMarkers::SetMarkedSlot(int slot) { PlaceSlotMarker(m_HighlightMarker, m_HighlightSlot, slot, false); }

int FormationDisplayMarkers::SlotOfPlayer(short id) const {
    if (m_pTeam == nullptr) return -1;
    // Searches the whole squad: a player found at index 11 or above gives a slot that hides the
    // marker, while an unknown id gives -1 and the callers leave the marker where it was.
    for (int i = 0; i < TeamManager::kSquadSize; ++i) {
        const StaticPlayerData* p = m_pTeam->GetPlayer(i, false);
        if (p != nullptr && p->m_PlayerId == id) return i;
    }
    return -1;
}

void FormationDisplayMarkers::SetHighlightPlayer(short id) {
    const int slot = SlotOfPlayer(id);
    if (slot >= 0) SetHighlightSlot(slot);
}

void FormationDisplayMarkers::SetMarkedPlayer(short id) {
    const int slot = SlotOfPlayer(id);
    if (slot >= 0) SetMarkedSlot(slot);
}
