/*
 * Builds four option menus whose entries edit plain variables, and carries each change into
 * X5GameSettings::m_UserProfile. Setup copies profile values into those variables and binds
 * entries to them: file-level variables for the camera and visual menus, members for the audio
 * menu. The camera and visual entries write back through change callbacks, the audio menu copies
 * its values after each pass of its base ProcessMenu, and the screen-position menu moves display
 * and profile together. Setup must therefore run before ProcessMenu, and Exit deletes the entries
 * again. The camera link, the display and the sound interface are reached through pointers that
 * are not owned here.
 */
#include "frontend/OptionScreens.h"

#include "frontend/MenuClassNames.h"

#include "foundation/PadDevice.h"
#include "gamedata/MatchData.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "render/frame/View.h"
#include "sound/SoundInterface.h"

#include <cmath>
#include <cstdio>

const MenuInfo CameraMenu::m_Info(301, &Menu::m_Info);
const MenuInfo X5VisualMenu::m_Info(302, &Menu::m_Info);
const MenuInfo CentreScreen::m_Info(303, &Menu::m_Info);
const MenuInfo X5AudioMenu::m_Info(304, &Menu::m_Info);

// The screens' names for the scripts and the debug lines.
namespace {
// The && chain stops at the first Register that returns false, so the names after that one would
// not be registered.
const bool s_OptionScreenNames = MenuClassNames::Register(&CameraMenu::m_Info, "CameraMenu") &&
    MenuClassNames::Register(&X5VisualMenu::m_Info, "X5VisualMenu") &&
    MenuClassNames::Register(&CentreScreen::m_Info, "CentreScreen") &&
    MenuClassNames::Register(&X5AudioMenu::m_Info, "X5AudioMenu");
}  // namespace
const MenuInfo AudioVolumeSlider::m_Info(305, &Slider::m_Info);

namespace {

OptionCameraLink* s_pCameraLink = nullptr;
// The camera entries bind to the addresses of these two selections, so they have static storage
// and are shared by all CameraMenu objects.
int s_CameraSet = 1;
int s_CameraVariant = 2;
// Written by the Setup of both CameraMenu and X5VisualMenu and not reset by their Exit, so it
// keeps the answer of whichever was set up last.
bool s_ApplyCameraNow = false;
int s_DefaultDisplayX = 0;
int s_DefaultDisplayY = 0;

UserProfile& Profile() { return X5GameSettings::m_UserProfile; }

// Display settings 1-7 are consecutive words of the profile.
int DisplaySettingOffset(int setting) { return UserProfile::kDisplayElements + 4 * (setting - 1); }
bool Widescreen() { return Profile().GetOptionWord(UserProfile::kWideScreen) != 0; }

// Widescreen is read at the moment of the change, so the stored camera follows that setting only
// when a selection next changes. A result of -1 is dropped, leaving the current camera and the
// profile as they were.
void ApplyCameraSelections() {
    const int camera = OptionScreens::CameraFromSelections(s_CameraSet, s_CameraVariant, Widescreen());
    if (camera >= 0) AudioVisualSelectCamera(camera);
}
void CameraSelectionChanged(SelectionItem*) { ApplyCameraSelections(); }

// The program's display, moved by the screen-position screen.
class ViewDisplay : public CentreScreen::Display {
public:
    void Get(int* x, int* y) override { View::m_instance.GetDisplayPosition(x, y); }
    void Set(int x, int y) override { View::m_instance.SetDisplayPosition(x, y); }
    void Offset(int dx, int dy) override { View::m_instance.OffsetDisplayPosition(dx, dy); }
};
ViewDisplay s_ViewDisplay;
// Never null, since SetDisplay puts the default back in place of a null; CentreScreen::ProcessMenu
// relies on that and uses it unchecked.
CentreScreen::Display* s_pDisplay = &s_ViewDisplay;
CentreScreenControl s_CentreScreenControl;

// Null while there is no sound interface, so callers test the result before each use.
Sound::Interface* SoundOrNull() { return Sound::Interface::Instance(); }

// A variable over a field, for an entry that will own it.
template <class V>
V* NewVariable(MenuVariable::Type type, void* field, long min, long max) {
    // The variable works on the field in place, so the field must outlive the entry that takes the
    // variable over.
    auto* v = new V;
    v->Bind(type, field, min, max);
    return v;
}

const TextID kOnOffTexts[] = {32, 31};
const TextID kCameraSetTexts[] = {82, 83};
const TextID kCameraVariantTexts[] = {84, 85, 86};
const TextID kOutputModeTexts[] = {30, 88, 87};
constexpr TextID kScreenPositionText = 77;
constexpr TextID kSelectLegendText = 349;

}  // namespace

// Only the pointer is swapped and nothing is deleted: the caller keeps ownership and must install
// another link or null before destroying this one.
OptionCameraLink* OptionCameraLink::Install(OptionCameraLink* link) {
    OptionCameraLink* previous = s_pCameraLink;
    s_pCameraLink = link;
    return previous;
}
OptionCameraLink* OptionCameraLink::Get() { return s_pCameraLink; }

// The immediate path needs both an installed link and s_ApplyCameraNow. Otherwise just
// kMatchCamera is written, and kMatchCameraOption keeps its earlier value.
void AudioVisualSelectCamera(int camera) {
    UserProfile& profile = Profile();
    OptionCameraLink* link = s_pCameraLink;
    if (link != nullptr && s_ApplyCameraNow) {
        link->SelectCamera(camera);
        link->SelectUserCamera(camera);
        profile.SetOptionWord(UserProfile::kMatchCamera, camera);
        bool overhead = false;
        const bool known = link->FindCamera(camera, &overhead);
        // The option word becomes 1 only for a camera the link knows and reports as overhead; an
        // unknown camera stores 0.
        profile.SetOptionWord(UserProfile::kMatchCameraOption, known && overhead ? 1 : 0);
        return;
    }
    profile.SetOptionWord(UserProfile::kMatchCamera, camera);
}

namespace OptionScreens {

// Set 0 counts down from 15, so variants 0, 1, 2 give 15, 14, 13 whatever the widescreen flag. In
// set 1 the flag chooses between 12 and 11 for variant 0 and between 10 and 9 for variant 1, while
// variant 2 is 8 either way.
int CameraFromSelections(int set, int variant, bool widescreen) {
    if (variant < 0 || variant > 2) return -1;
    if (set == 0) return 15 - variant;
    if (set != 1) return -1;
    if (variant == 0) return widescreen ? 12 : 11;
    if (variant == 1) return widescreen ? 10 : 9;
    return 8;
}

// Reverses CameraFromSelections by table, indexed by camera - 8. The wide and normal cameras of a
// pair share one answer: 11 and 12 both give set 1, variant 0. A profile holding 11 with
// widescreen on thus turns into 12 once the selections are applied again.
bool SelectionsFromCamera(int camera, int* set, int* variant) {
    static const int kSets[8] = {1, 1, 1, 1, 1, 0, 0, 0};
    static const int kVariants[8] = {2, 1, 1, 0, 0, 2, 1, 0};
    // Checked before the tables are indexed and before either output is written, which is what
    // leaves the caller's values alone on false.
    if (camera < 8 || camera > 15) return false;
    *set = kSets[camera - 8];
    *variant = kVariants[camera - 8];
    return true;
}

void SetDefaultDisplayPosition(int x, int y) { s_DefaultDisplayX = x, s_DefaultDisplayY = y; }
void GetDefaultDisplayPosition(int* x, int* y) { *x = s_DefaultDisplayX, *y = s_DefaultDisplayY; }

float RoundVolume(float value) {
    // Stepping by a tenth in floats lands a little off the tenth (0.3 + 0.1
    // lies above 0.4): the nearest tenth is meant.
    float v = std::round(value * 10.0f) / 10.0f;
    // Written as a negated test so that a NaN, which fails every comparison, also ends up as 0.
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    return v;
}

bool AppliesCameraNow() { return s_ApplyCameraNow; }
int CameraSet() { return s_CameraSet; }
int CameraVariant() { return s_CameraVariant; }

}  // namespace OptionScreens

// ---------------------------------------------------------------- camera

CameraMenu::CameraMenu(int id, TextID title, MenuItemControl* control, Availability isAvailable)
    : Menu(title, control, isAvailable, "CameraMenu") {
    (void)id;
    SetInfo(&m_Info);
    // Matters only when the profile's camera lies outside 8-15, because Setup otherwise overwrites
    // it. The variant is not reset here and keeps its last value.
    s_CameraSet = 1;
    SetSelectLegendMode(0);
}

void CameraMenu::Setup() {
    Menu::Setup();
    // Done before the entries are made, so they start from the profile's camera. The result can be
    // ignored because a failed lookup leaves valid selections in place.
    OptionScreens::SelectionsFromCamera(Profile().GetOptionWord(UserProfile::kMatchCamera), &s_CameraSet,
                                        &s_CameraVariant);
    s_ApplyCameraNow = !m_IsOutGame;
    // The entries own their variables.
    AddItem(new SelectionItem(71, m_pControl, &AvailableInDemo, NewVariable<CyclicMenuVariable>(MenuVariable::kS32, &s_CameraSet, 0, 1),
                              kCameraSetTexts, &CameraSelectionChanged, true));
    // Both entries share one callback, which works out the camera from the two variables together.
    // Moving from set 1, variant 2 (camera 8) to set 0 therefore selects camera 13.
    AddItem(new SelectionItem(72, m_pControl, &AvailableInDemo,
                              NewVariable<CyclicMenuVariable>(MenuVariable::kS32, &s_CameraVariant, 0, 2),
                              kCameraVariantTexts, &CameraSelectionChanged, true));
}

void CameraMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
}

// ---------------------------------------------------------------- visual

namespace {

// Keeps a display setting's word in the profile in step with the entry.
void VisualSettingChanged(SelectionItem* item) {
    auto* screen = dynamic_cast<X5VisualMenu*>(item->GetParent());
    if (screen == nullptr || item->variable == nullptr) return;
    long value = 0;
    item->variable->Get(&value);
    // The position in this table gives the setting number, so it must keep the same order as the
    // table in X5VisualMenu::Setup. Title 68 is at index 2, hence setting 3, stored 8 bytes after
    // kDisplayElements.
    static const TextID kTitles[7] = {66, 67, 68, 69, 70, 74, 76};
    for (int i = 0; i < 7; ++i)
        if (item->m_TitleId == kTitles[i]) Profile().SetOptionWord(DisplaySettingOffset(i + 1), value != 0 ? 1 : 0);
}

// Working copies the entries toggle in place of the profile's words; VisualSettingChanged writes
// each change back. Every Setup refills them, so they carry nothing from one opening to the next.
std::uint32_t s_VisualMirror[7];

}  // namespace

X5VisualMenu::X5VisualMenu(int id, TextID title, MenuItemControl* control, Availability isAvailable)
    : Menu(title, control, isAvailable, "VisualMenu") {
    (void)id;
    SetInfo(&m_Info);
}

void X5VisualMenu::Setup() {
    Menu::Setup();
    s_ApplyCameraNow = !m_IsOutGame;
    static const TextID kTitles[7] = {66, 67, 68, 69, 70, 74, 76};
    for (int i = 0; i < 7; ++i) {
        // Any nonzero profile word becomes 1, which keeps the copy inside the entry's range of 0
        // to 1.
        s_VisualMirror[i] = Profile().GetOptionWord(DisplaySettingOffset(i + 1)) != 0 ? 1u : 0u;
        Availability available = &NotAvailableInDemo;
        // The fourth setting (title 69) cannot be changed in a network game, while the sixth
        // (title 74) is available even in a demo.
        if (i == 3 && gMatchData.m_NetworkGame != 0) available = static_cast<Availability>(&FalseFunc);
        if (i == 5) available = &TrueFunc;
        AddItem(new SelectionItem(kTitles[i], m_pControl, available,
                                  NewVariable<CyclicMenuVariable>(MenuVariable::kBool, &s_VisualMirror[i], 0, 1),
                                  kOnOffTexts, &VisualSettingChanged, true));
    }
    // The screen-position screen is an ordinary item of this menu, so it is made anew by each
    // Setup and goes with the others in DeleteAllItems.
    auto* centre = new CentreScreen(0, kScreenPositionText, m_pControl, &AvailableInDemo);
    AddItem(centre);
}

void X5VisualMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
}

// The select hint is lit only on the screen-position entry, the one entry here that opens a
// further screen; the others are on/off switches.
void X5VisualMenu::UpdateSelectLegend() {
    MenuGraphicLegendItem* select = m_Legend.FindItem(kSelectLegendText);
    if (select == nullptr) return;
    const bool onScreenPosition = m_pSelected != nullptr && m_pSelected->m_TitleId == kScreenPositionText;
    select->SetDrawType(onScreenPosition ? MenuGraphicLegendItem::kNormal : MenuGraphicLegendItem::kDimmed);
}

void X5VisualMenu::CreateLegend() {
    Menu::CreateLegend();
    if (MenuGraphicLegendItem* select = m_Legend.FindItem(kSelectLegendText))
        select->SetDrawType(MenuGraphicLegendItem::kDimmed);
}

// The base class moves the cursor first, because UpdateSelectLegend looks at the newly selected
// entry.
void X5VisualMenu::CursorUp() {
    Menu::CursorUp();
    UpdateSelectLegend();
}

void X5VisualMenu::CursorDown() {
    Menu::CursorDown();
    UpdateSelectLegend();
}

// ------------------------------------------------------- screen position

std::uint16_t CentreScreenControl::ReadKeys(const PadDevice* pad) {
    if (pad == nullptr) return 0;
    // Works on a copy, so thinning the repeats leaves the pad's own button word intact for other
    // readers. Buttons in none of the masks below pass through on every frame.
    std::uint16_t keys = pad->m_Buttons;
    // Up, down, the face keys, start, select and the shoulders: the first
    // frame, then from the 8th every 8th; left and right from the 4th
    // every 2nd.
    static const unsigned kSlow[] = {PAD_UP, PAD_DOWN, PAD_CROSS, PAD_SQUARE, PAD_CIRCLE, PAD_TRIANGLE,
                                     PAD_START, PAD_SELECT, PAD_L1, PAD_R1, PAD_L2, PAD_R2};
    for (unsigned mask : kSlow) RemoveRepeats(pad, keys, mask, 8, 8);
    RemoveRepeats(pad, keys, PAD_LEFT, 4, 2);
    RemoveRepeats(pad, keys, PAD_RIGHT, 4, 2);
    return keys;
}

// Passing null selects the program's own display again. The returned pointer can be handed back
// later to restore the earlier display.
CentreScreen::Display* CentreScreen::SetDisplay(Display* display) {
    Display* previous = s_pDisplay;
    s_pDisplay = display != nullptr ? display : &s_ViewDisplay;
    return previous;
}

// The control argument is ignored: every CentreScreen uses the one static CentreScreenControl,
// whose repeat rates suit moving the picture.
CentreScreen::CentreScreen(int id, TextID title, MenuItemControl* control, Availability isAvailable)
    : Menu(title, &s_CentreScreenControl, isAvailable, "CentreScreen") {
    (void)id;
    (void)control;
    SetInfo(&m_Info);
}

void CentreScreen::Setup() {
    Menu::Setup();
    static const char* const kArrows[4] = {"arrow_up_anim", "arrow_down_anim", "arrow_left_anim",
                                           "arrow_right_anim"};
    // The order up, down, left, right matches the indices 0 to 3 that ProcessMenu triggers. An
    // arrow left null is simply not played.
    for (int i = 0; i < 4; ++i) m_pArrows[i] = m_Symbols.FindLabelled(kArrows[i]);
}

void CentreScreen::Exit() {
    Menu::Exit();
    DeleteAllItems();
    // Dropped so that nothing can trigger a graphic of a screen that has closed.
    for (MenuGraphic*& arrow : m_pArrows) arrow = nullptr;
}

// Replaces the base legend with two entries of its own and does not call Menu::CreateLegend. Only
// stream 0 has a legend, which is why ProcessMenu feeds keys to it under the same condition.
void CentreScreen::CreateLegend() {
    if (m_StreamNumber != 0) return;
    m_Legend.SetMenu(this);
    m_Legend.Add(478, MenuItemControl::MenuKeySelect);
    m_Legend.Add(33, MenuItemControl::MenuKeyBack);
    m_Legend.Layout();
}

void CentreScreen::ProcessMenu(ControllerTable& pads) {
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    if (m_StreamNumber == 0) m_Legend.Process(GetAggregateKeys(pads));
    if (!IsEditable()) return;
    const std::uint16_t keys = GetKeys(pads);
    UserProfile& profile = Profile();
    // Resets display and profile together, then carries on: direction keys held in the same pass
    // are still handled, starting from the restored position read below.
    if (keys & MenuItemControl::MenuKeyBack) {
        s_pDisplay->Set(s_DefaultDisplayX, s_DefaultDisplayY);
        profile.SetDisplayPosition(s_DefaultDisplayX, s_DefaultDisplayY);
        TriggerSFX(13);
    }
    if (keys & MenuItemControl::MenuKeyGotoNextMenu) {
        // When closing is not allowed the whole pass ends here, so direction keys pressed along
        // with confirm are ignored too.
        if (m_BackMode != 0 || mStackPtr[0] == 0) return;
        TriggerSFX(4);
        // Leaving kActive first makes later passes return at the state test above, so the closing
        // is not started twice.
        m_State = kClosing;
        TriggerCloseTransition(false);
        PostClose(this, true, false);
        return;
    }
    int x = 0, y = 0;
    // Read once per pass, so all four limits below are tested against the same starting position.
    s_pDisplay->Get(&x, &y);
    const auto px = [&] { return profile.GetOptionWord(UserProfile::kDisplayPositionX); };
    const auto py = [&] { return profile.GetOptionWord(UserProfile::kDisplayPositionY); };
    const auto arrow = [this](int i) {
        if (m_pArrows[i] != nullptr) m_pArrows[i]->Trigger(this, 0);
    };
    if (keys & MenuItemControl::MenuKeyUp) {
        // Two limits apply upwards, 60 lines from the default and the top at 0. With a default of
        // 100 the picture stops at 40; with a default of 40 it stops at 0 and not at -20.
        if (y > s_DefaultDisplayY - 60 && y > 0) {
            s_pDisplay->Offset(0, -2);
            // The profile moves by the same step as the display and is not set from it, so the two
            // agree only if they agreed when the screen opened or after a reset.
            profile.SetOptionWord(UserProfile::kDisplayPositionY, py() - 2);
        }
        // Outside the limit test, so the arrow still answers the key when the picture can go no
        // further.
        arrow(0);
    }
    if (keys & MenuItemControl::MenuKeyDown) {
        if (y < s_DefaultDisplayY + 60) {
            s_pDisplay->Offset(0, 2);
            profile.SetOptionWord(UserProfile::kDisplayPositionY, py() + 2);
        }
        arrow(1);
    }
    if (keys & MenuItemControl::MenuKeyLeft) {
        // Unlike the vertical move there is no stop at 0: with a default of 100 the position may
        // go down to -100.
        if (x > s_DefaultDisplayX - 200) {
            s_pDisplay->Offset(-1, 0);
            profile.SetOptionWord(UserProfile::kDisplayPositionX, px() - 1);
        }
        arrow(2);
    }
    if (keys & MenuItemControl::MenuKeyRight) {
        if (x < s_DefaultDisplayX + 200) {
            s_pDisplay->Offset(1, 0);
            profile.SetOptionWord(UserProfile::kDisplayPositionX, px() + 1);
        }
        arrow(3);
    }
}

void CentreScreen::DisplayMenu() { Menu::DisplayMenu(); }

// ----------------------------------------------------------------- audio

AudioVolumeSlider::AudioVolumeSlider(TextID title, MenuItemControl* control, Availability isAvailable,
                                     MenuVariable* variable, int fader, float* store)
    : Slider(title, control, isAvailable, variable, Slider::FloatStep(0.1f)), m_Fader(fader), m_pStore(store) {
    // The fader number and the store pointer are only kept; the float behind the pointer belongs
    // to the caller and must outlive the slider.
    SetInfo(&m_Info);
    SetSize(kNormal);
}

void AudioVolumeSlider::Execute(ControllerTable& pads) {
    if (!Available() || !IsEditable()) return;
    // The slider's own step first (a tenth), read once: the slider control
    // counts the frames a key is held.
    std::uint16_t keys = 0;
    bool accepted = false;
    const bool stepped = StepKeys(pads, keys, accepted);
    (keys & MenuItemControl::MenuKeyLeft) ? leftArrow.Trigger(m_pParent, 0) : rightArrow.Trigger(m_pParent, 0);
    // The type test guards the cast to float* further down.
    if (variable == nullptr || variable->type != MenuVariable::kFloat) return;
    if (keys & (MenuItemControl::MenuKeySliderIncrement | MenuItemControl::MenuKeySliderDecrement)) {
        float v = 0.0f;
        variable->GetFloat(&v);
        // The rounded value goes straight back into the bound field, so the float error of one
        // step is not carried into the next.
        v = OptionScreens::RoundVolume(v);
        *static_cast<float*>(variable->variable) = v;
        if (Sound::Interface* sound = SoundOrNull()) sound->SetFader(m_Fader, v);
        // In X5AudioMenu this is the very float the variable is bound to; it makes a difference
        // only for a slider given a separate store.
        if (m_pStore != nullptr) *m_pStore = v;
    }
    if (stepped && accepted) LogValue();
}

void AudioVolumeSlider::DefaultDisplay(MenuString* string, float value, float, float) {
    // Shows 0-1 as a whole number from 0 to 10. Adding a half before floor rounds to the nearest:
    // 0.7 gives about 7.5 and prints 7.
    std::snprintf(textBuffer, sizeof textBuffer, "%d", int(std::floor(value * 10.0f + 0.5f)));
    string->m_Text.BuildFromAsciiString(textBuffer);
}

namespace {

// The profile's copies of the audio screen's values.
constexpr int kVolumeOffsets[3] = {UserProfile::kCommentaryVolume, UserProfile::kFirstFaderVolume,
                                   UserProfile::kMenuMusicVolume};

}  // namespace

X5AudioMenu::X5AudioMenu(int id, TextID title, MenuItemControl* control, Availability isAvailable)
    : Menu(title, control, isAvailable, "X5AudioMenu") {
    (void)id;
    SetInfo(&m_Info);
    SetSelectLegendMode(0);
}

X5AudioMenu::~X5AudioMenu() = default;

void X5AudioMenu::Setup() {
    Menu::Setup();
    m_Countdown = 0;
    m_pProfile = &Profile();
    MenuVariable* volumes[3];
    for (int i = 0; i < 3; ++i) {
        // All three volumes are loaded even when the music slider is not shown, because
        // ProcessMenu writes all three back and would otherwise overwrite the profile's music
        // volume.
        m_Volumes[i] = m_pProfile->GetOptionFloat(kVolumeOffsets[i]);
        volumes[i] = new MenuVariable;
        volumes[i]->BindFloat(&m_Volumes[i], 0.0f, 1.0f);
    }
    m_OutputMode = m_pProfile->GetOptionWord(UserProfile::kSoundOutputMode);
    // A stored mode outside 0-2 falls back to 2, so the selection always starts on one of its
    // three texts.
    if (m_OutputMode < 0 || m_OutputMode > 2) m_OutputMode = 2;
    Sound::Interface* sound = SoundOrNull();
    const int commentary = sound != nullptr ? sound->FindFader("COMMENTARY") : -1;
    const int music = sound != nullptr ? sound->FindFader("MENUMUSIC") : -1;
    AddItem(new AudioVolumeSlider(80, &mSliderControl, &NotAvailableInDemo, volumes[0], commentary,
                                  &m_Volumes[0]));
    AddItem(new AudioVolumeSlider(78, &mSliderControl, m_IsAvailable, volumes[1], 0, &m_Volumes[1]));
    if (m_IsOutGame)
        AddItem(new AudioVolumeSlider(79, &mSliderControl, &AvailableInDemo, volumes[2], music,
                                      &m_Volumes[2]));
    // During a match no slider takes over the third variable, so it has to be deleted here.
    if (!m_IsOutGame) delete volumes[2];
    m_pOutputMode = new SelectionItem(81, m_pControl, m_IsAvailable,
                                      NewVariable<CyclicMenuVariable>(MenuVariable::kS32, &m_OutputMode, 0, 2),
                                      kOutputModeTexts);
    AddItem(m_pOutputMode);
}

void X5AudioMenu::Exit() {
    Menu::Exit();
    DeleteAllItems();
    // The entry has just been deleted; ProcessMenu tests this pointer before comparing it with the
    // selection.
    m_pOutputMode = nullptr;
}

void X5AudioMenu::ProcessMenu(ControllerTable& pads) {
    const std::uint16_t keys = GetKeys(pads);
    if (m_InputDelay != 0) {
        --m_InputDelay;
        return;
    }
    if (m_State != kActive) return;
    // Delays a change of output mode and ignores input meanwhile. A countdown of 10 swallows the
    // next ten passes, and the tenth sends the mode held in the profile to the sound interface.
    if (m_Countdown > 0) {
        if (--m_Countdown == 0) {
            if (Sound::Interface* sound = SoundOrNull())
                sound->SetOutputMode(m_pProfile->GetOptionWord(UserProfile::kSoundOutputMode));
        }
        return;
    }
    // The entries must run before the copying below, so that a change reaches the profile in the
    // same pass.
    Menu::ProcessMenu(pads);
    // The profile keeps what the entries changed.
    for (int i = 0; i < 3; ++i) m_pProfile->SetOptionFloat(kVolumeOffsets[i], m_Volumes[i]);
    m_pProfile->SetOptionWord(UserProfile::kSoundOutputMode, m_OutputMode);
    // Starts after the profile has received the new mode, since the end of the countdown reads it
    // from there. Left or right on this entry is enough; the value is not compared with the old
    // one.
    if ((keys & (MenuItemControl::MenuKeyLeft | MenuItemControl::MenuKeyRight)) && m_pOutputMode != nullptr &&
        GetSelected() == m_pOutputMode)
        m_Countdown = 10;
}
