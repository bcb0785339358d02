// Which in-match panel comes on screen when: the display task's handlers
// on the match's event lists decide, build the panel from the match's data
// and hand it to an animation that shows it. Most panels show for three
// seconds, queued one after another; the meters, the penalty aim and the
// network icons show at once and stay until they are told to go.
#pragma once

#include "menuframework/anim/MenuAnim.h"

#include <cstdint>

class BookingPanel;
class GameStatsPanel;
class HudIcon;
class InfoPanel;
class MeterPanel;
class PenaltyShotPanel;
class RenderLayer;
class SpeechBubble;
struct IncidentReport;
struct ShotOutcomeRecord;

// The show animation of an in-match panel: it puts the panel in the panel
// list each frame of its life and deletes it at the end. A held one does
// not end by itself: the panel's close sets its remaining frames.
class HudShowAnim : public MenuShowGraphicAnim {
public:
    HudShowAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, bool hold, std::uint16_t priority = 1);
    void Update() override;
    // The hold ends: the panel goes after `frames` more frames.
    void EndAfter(std::uint16_t frames);
    bool m_Hold;
    bool m_Announced = false;
};

// What a scorer's or an offender's name panel is made from.
struct HudPlayerEvent {
    int side = 0;
    short playerId = 0;
    int kind = 0;  // the outcome kind of a shot, the incident kind of an offence
};

struct HudTriggerState {
    HudTriggerState();
    ~HudTriggerState();
    HudTriggerState(const HudTriggerState&) = delete;
    HudTriggerState& operator=(const HudTriggerState&) = delete;

    enum Flags : std::uint32_t {
        kBookingPending = 1, kShotsShown = 2, kPossessionShown = 4, kFoulsShown = 8, kCornersShown = 16,
    };

    // The ten lists' handlers.
    void OnShotOutcome(const void* event);
    void OnIncident(const void* event);
    void OnSubstitution(const void* event);
    void OnMatchPhase(const void* event);
    void OnInjury(const void* event);
    void OnShotPower(const void* event);
    void OnPassPower(const void* event);
    void OnPenaltyAim(const void* event);
    void OnCutscene(const void* event);
    void OnNetworkStatus(const void* event);

    // A goal's scorer, named once the goal's score panel is queued (the
    // goal is given after the shot's outcome is heard).
    HudPlayerEvent pendingScorer;
    bool scorerPending = false;

    BookingPanel* pendingBooking = nullptr;
    int lastShots = 0;
    int lastFouls = 0;
    int lastCorners = 0;
    std::uint32_t flags = 0;
};

namespace Hud {

// The match's trigger state (null outside a match).
HudTriggerState* GetTriggerState();
void CreateHudTriggerState();
void SubscribeHudHandlers(HudTriggerState& state);
void UnsubscribeHudHandlers(HudTriggerState& state);
void DeleteHudTriggerState();
void DrawHud(RenderLayer& layer);
void IdleHud();

// Draws from the presentation's own random state: true with the chance in
// percent (0 never, 100 always).
bool HudChance(int percent);

// The panels setting, the in-game menu and the shoot-out, as the gates
// read them.
bool PanelsOn();
bool MenuOpen();
bool InShootOut();
// A console that is on its own or serves the network session.
bool IsDecidingConsole();

// The show operations (the handlers call them; a network client's
// synchroniser calls them with the server's decisions).
void ShowSimpleNamePanel(const HudPlayerEvent& event, int caption);
bool MaybeShowPossessionPanel(HudTriggerState& state, int show, int minutes, int seconds);
bool MaybeShowShotsPanel(HudTriggerState& state, int show);
bool MaybeShowFoulsPanel(HudTriggerState& state, int show);
bool MaybeShowCornersPanel(HudTriggerState& state, int show);
void PrepareBookingPanel(HudTriggerState& state, const IncidentReport& event);
void ShowPendingBookingPanel(HudTriggerState& state);
void ShowKickOffPanel();
void ShowGoalPanel(const IncidentReport& event);
void ShowPeriodPanel(int phase);
void ShowSubstitutionPanels();
void ShowGoalScorerPanel(const ShotOutcomeRecord& event);
void ShowGoalScorerPanel(const HudPlayerEvent& scorer);
// A scorer still waiting for the goal's panel is named now.
void ShowPendingScorer(HudTriggerState& state);
void ShowAbandonPanel();
void ShowGameStatsPanel();
void HideGameStatsPanel();
void StartShootOutBar();
void EndShootOutBar();
void ShowShootOutKick(const ShotOutcomeRecord& event);

// The meters of index 0 and 1.
void ShowShootingPanel(int index);
void ChargeShootingPanel(int index);
void HoldShootingPanel(int index);
void ReleaseShootingPanel(int index);
void ShowPassingPanel(int index);
void ChargePassingPanel(int index);
void HoldPassingPanel(int index);
void ReleasePassingPanel(int index);

// The icon slots and kinds.
enum IconSlot : int { kConnectionErrorSlot = 0, kWaitingSlot = 1, kSpeakingSlot = 2, kBubbleSlot = 3, kIconSlots };
void ShowHudIcon(int slot, int kind);
void HideHudIcon(int slot);

// The slots (for the panels that empty their own, and for tests).
MeterPanel*& ShootingSlot(int index);
MeterPanel*& PassingSlot(int index);
PenaltyShotPanel*& PenaltyShotSlot();
GameStatsPanel*& GameStatsSlot();
HudIcon*& IconSlotOf(int slot);

// The title text of a name panel by incident kind, of a scorer's by
// outcome kind, and the statistics' title for the period just played.
int IncidentCaption(int kind);
int ScorerCaption(int outcome);
int GameStatsTitle();

// Where the run's log hears what comes on screen (null: nowhere).
using LogObserver = void (*)(const char* line);
void SetLogObserver(LogObserver observer);
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Hud
