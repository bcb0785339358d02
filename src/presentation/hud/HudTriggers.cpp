/*
 * Turns match events into panels, meters and icons on the heads-up display. SubscribeHudHandlers
 * ties one HudTriggerState to ten event lists; a handler reads its event, calls the show
 * operations in namespace Hud and, for seven of the lists, passes the event to the other consoles
 * through HudRelay. A show operation builds and sets up a panel, then wraps it in a HudShowAnim:
 * timed panels wait in AnimManager, while held ones sit in HeldAnimManager until they are closed.
 * Goal scorers and bookings are parked in the state until a later event releases them. File-level
 * slots remember the meters, icons and statistics panel now in use.
 */
#include "presentation/hud/HudTriggers.h"

#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/TextSystem.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiIncident.h"
#include "match/MatchFlowEvents.h"
#include "match/MatchQuery.h"
#include "matchai/onball/ShotOutcomeRecord.h"
#include "presentation/hud/HudPanels.h"
#include "presentation/hud/InfoPanel.h"
#include "presentation/hud/ScorePanels.h"
#include "render/PresentationRandom.h"
#include "render/frame/RenderLayer.h"

#include <cstdarg>
#include <cstdio>

// ------------------------------------------------------------ show anim

HudShowAnim::HudShowAnim(MenuGraphic* target, std::uint16_t delay, std::uint16_t length, bool hold,
                         std::uint16_t priority)
    : MenuShowGraphicAnim(target, delay, std::uint16_t(length > 0 ? length : 1), &Hud::PanelList(), priority),
      m_Hold(hold) {}

namespace {
// Owned here: CreateHudTriggerState replaces it, and both UnsubscribeHudHandlers and
// DeleteHudTriggerState free it and set it back to null.
HudTriggerState* s_pTriggerState = nullptr;
// HudNewMeter gives a meter the address of its entry in m_ppSlot, so these entries must outlive
// the meters; static storage sees to that.
MeterPanel* s_ShootingSlots[2] = {nullptr, nullptr};
MeterPanel* s_PassingSlots[2] = {nullptr, nullptr};
PenaltyShotPanel* s_pPenaltySlot = nullptr;
GameStatsPanel* s_pStatsSlot = nullptr;
HudIcon* s_IconSlots[Hud::kIconSlots] = {};
Hud::LogObserver s_LogObserver = nullptr;

// The name of a panel for the log.
const char* HudPanelName(const MenuGraphic* g) {
    // The IsA test has to pass before the cast. A null graphic, another kind of graphic or a panel
    // without a name gives "-", so the result can go straight to a %s.
    const auto* panel = g != nullptr && g->IsA(HudIds::kInfoPanel) ? static_cast<const InfoPanel*>(g) : nullptr;
    return panel != nullptr && panel->m_XmlName != nullptr ? panel->m_XmlName : "-";
}
}  // namespace

// Runs once a frame in one of two modes. A timed animation leaves delay and length to the base
// class; a held one counts down its delay here and then updates and lists its target on every
// call, with no length to run out.
void HudShowAnim::Update() {
    // The log line is written once, on the first update that finds no delay left, so a queued
    // panel is logged when it starts to show and not when it is queued.
    if (m_Delay == 0 && !m_Announced && m_pTarget != nullptr) {
        m_Announced = true;
        char what[160];
        const auto* panel =
            m_pTarget->IsA(HudIds::kInfoPanel) ? static_cast<const InfoPanel*>(m_pTarget) : nullptr;
        if (panel != nullptr) panel->Describe(what, sizeof what);
        else what[0] = 0;
        Hud::LogLine("show %s%s%s", HudPanelName(m_pTarget), what[0] ? " " : "", what);
    }
    if (!m_Hold) {
        MenuShowGraphicAnim::Update();
        return;
    }
    // A delay of 2 uses up two updates on counting alone; the target is first drawn on the third.
    if (m_Delay != 0) {
        --m_Delay;
        return;
    }
    if (m_pTarget == nullptr) return;
    m_pTarget->Update();
    // The pointer is read again after the target's update, so a target dropped during that update
    // is not added to the list.
    if (m_pTarget != nullptr && m_pList != nullptr) m_pList->Add(m_pTarget);
}

// Turns a held animation into a timed one. Clearing both counters makes the frames count from now,
// and 0 is raised to 1 as in the constructor; from the next update the base class does the timing.
void HudShowAnim::EndAfter(std::uint16_t frames) {
    m_Hold = false;
    m_Length = frames > 0 ? frames : 1;
    m_Current = 0;
    m_Counter = 0;
}

// -------------------------------------------------------- trigger state

HudTriggerState::HudTriggerState() { Hud::IconSlotOf(Hud::kBubbleSlot) = nullptr; }

HudTriggerState::~HudTriggerState() {
    // The state owns a booking panel only while it waits. ShowPendingBookingPanel nulls the
    // pointer once the panel is queued, so a panel handed to an animation is not deleted again
    // here.
    delete pendingBooking;
    pendingBooking = nullptr;
    // The icon slots are file-level and outlive the state, so the bubble's entry is emptied here
    // as well.
    Hud::IconSlotOf(Hud::kBubbleSlot) = nullptr;
}

namespace {

// Hands a decided event on to the other consoles of a network match.
void HudRelay(int list, const void* event, int statDecision = 1, int possessionDecision = 1) {
    // The list number is the row of the event in HudLists, so the two must stay in step. Nothing
    // is sent outside a network match or from a client. The two decisions say whether this console
    // chose to show a statistic or possession panel; 1 is also sent when the question never came
    // up.
    HudNetwork* net = GetHudNetwork();
    if (net != nullptr && net->IsNetworkMatch() && net->IsServer())
        net->RelayPanelEvent(list, event, statDecision, possessionDecision);
}

// Counted in frames: at 60 frames per second this would give 180.
std::uint16_t HudThreeSeconds() { return std::uint16_t(3 * FramesPerSecond); }

// A panel queued behind the others for three seconds.
void HudQueue(InfoPanel* panel, std::uint16_t start = 0, std::uint16_t priority = 1) {
    Hud::AnimManager().AddQueued(new HudShowAnim(panel, start, HudThreeSeconds(), false, priority));
}

// A panel on screen at once until its own close ends the animation.
HudShowAnim* HudShowHeld(InfoPanel* panel) {
    // The length of 1 is a placeholder, since a held animation ignores its length until EndAfter
    // sets a new one.
    auto* anim = new HudShowAnim(panel, 0, 1, true);
    Hud::HeldAnimManager().Add(anim);
    return anim;
}

}  // namespace

// A scoring shot does not show its scorer at once. The name is parked in pendingScorer until
// OnIncident gets decision 10, so it is queued behind the goal panel.
void HudTriggerState::OnShotOutcome(const void* event) {
    const auto* e = static_cast<const ShotOutcomeRecord*>(event);
    if (e == nullptr) return;
    int stat = 1, possession = 1;
    // Shoot-out kicks go to the score bar and skip the scorer and statistics panels altogether.
    if (Hud::InShootOut() && e->setPiece != 0) {
        Hud::ShowShootOutKick(*e);
    } else {
        switch (e->code) {
        case 1: case 2: case 8: case 9:
            // There is room for one waiting scorer, so an earlier one still parked is shown before
            // it is overwritten.
            Hud::ShowPendingScorer(*this);
            pendingScorer = HudPlayerEvent{e->team == 1 ? 1 : 0, e->shooterId, e->code};
            scorerPending = true;
            break;
        case 3:
            // Possession and shots are decided separately, so one such shot can queue both panels,
            // one or none.
            possession = Hud::MaybeShowPossessionPanel(*this, 0, -1, -1);
            stat = Hud::MaybeShowShotsPanel(*this, 0);
            break;
        case 4:
            stat = Hud::MaybeShowShotsPanel(*this, 0);
            break;
        default:
            break;
        }
    }
    HudRelay(0, e, stat, possession);
}

void HudTriggerState::OnIncident(const void* event) {
    const auto* e = static_cast<const IncidentReport*>(event);
    if (e == nullptr) return;
    int stat = 1, possession = 1;
    // The mask keeps the side at 0 or 1, as the team lookup behind the name panel takes it as an
    // index.
    const HudPlayerEvent who{e->teamIndex & 1, e->playerId, e->eventKind};
    switch (e->decision) {
    case 2:
        // Kind 1 shows the name alone; kinds 2 to 6 and 8 also give the fouls panel a chance. Kind
        // 7 shows nothing, and IncidentCaption has no text for it either.
        if (e->eventKind == 1) {
            Hud::ShowSimpleNamePanel(who, Hud::IncidentCaption(e->eventKind));
        } else if ((e->eventKind >= 2 && e->eventKind <= 6) || e->eventKind == 8) {
            Hud::ShowSimpleNamePanel(who, Hud::IncidentCaption(e->eventKind));
            stat = Hud::MaybeShowFoulsPanel(*this, 0);
        }
        break;
    case 3: case 4: case 5:
        // The booking panel is only built here; OnCutscene queues it later.
        Hud::PrepareBookingPanel(*this, *e);
        break;
    case 6:
        possession = Hud::MaybeShowPossessionPanel(*this, 0, -1, -1);
        stat = Hud::MaybeShowCornersPanel(*this, 0);
        break;
    case 9:
        Hud::ShowAbandonPanel();
        break;
    case 10:
        // The goal panel must be queued before the scorer, since both wait in the same queue and
        // the name belongs after the goal.
        Hud::ShowGoalPanel(*e);
        Hud::ShowPendingScorer(*this);
        break;
    default:
        break;
    }
    HudRelay(1, e, stat, possession);
}

// The event's content is not read here: ShowSubstitutionPanels takes the pending records from the
// two team managers.
void HudTriggerState::OnSubstitution(const void* event) {
    Hud::ShowSubstitutionPanels();
    HudRelay(2, event);
}

void HudTriggerState::OnMatchPhase(const void* event) {
    const auto* e = static_cast<const MatchPhaseEvent*>(event);
    if (e == nullptr) return;
    // Phases 8 and 9 open and close the shoot-out bar, and 10 and 11 do the same for the
    // statistics panel. Phases 2, 4 and 6 announce a period.
    switch (e->phase) {
    case 0: Hud::ShowKickOffPanel(); break;
    case 2: case 4: case 6: Hud::ShowPeriodPanel(e->phase); break;
    case 8: Hud::StartShootOutBar(); break;
    case 9: Hud::EndShootOutBar(); break;
    case 10: {
        HudNetwork* net = GetHudNetwork();
        // In a network match this event does not bring up the statistics panel on any console,
        // server included.
        if (net == nullptr || !net->IsNetworkMatch()) Hud::ShowGameStatsPanel();
        break;
    }
    case 11: Hud::HideGameStatsPanel(); break;
    default: break;
    }
    HudRelay(3, e);
}

void HudTriggerState::OnInjury(const void* event) {
    const auto* e = static_cast<const PlayerInjuredEvent*>(event);
    if (e == nullptr) return;
    // The bar keeps a running count per side: a nonzero m_Injured adds one, zero takes one off.
    // Without a bar the count is skipped but the event is still relayed.
    if (ScoreBarPanel* bar = Hud::GetScoreBar()) bar->ChangeInjuredCount(e->m_Side & 1, e->m_Injured != 0 ? 1 : -1);
    HudRelay(4, e);
}

void HudTriggerState::OnShotPower(const void* event) {
    const auto* e = static_cast<const PowerMeterEvent*>(event);
    // Drops any meter number other than 0 or 1: 2 & ~1 is 2, for example. Without this test the
    // later index & 1 would fold a stray number onto a real meter.
    if (e == nullptr || (e->meter & ~1) != 0) return;
    // The stage numbers are not in order of time: a full run is 0 show, 2 charge, 3 hold, 1
    // release. These events are not relayed.
    switch (e->stage) {
    case 0: Hud::ShowShootingPanel(e->meter); break;
    case 1: Hud::ReleaseShootingPanel(e->meter); break;
    case 2: Hud::ChargeShootingPanel(e->meter); break;
    case 3: Hud::HoldShootingPanel(e->meter); break;
    default: break;
    }
}

// Takes the same stages as OnShotPower but works on the passing slots, so a shooting and a passing
// meter with the same index do not replace each other.
void HudTriggerState::OnPassPower(const void* event) {
    const auto* e = static_cast<const PowerMeterEvent*>(event);
    if (e == nullptr || (e->meter & ~1) != 0) return;
    switch (e->stage) {
    case 0: Hud::ShowPassingPanel(e->meter); break;
    case 1: Hud::ReleasePassingPanel(e->meter); break;
    case 2: Hud::ChargePassingPanel(e->meter); break;
    case 3: Hud::HoldPassingPanel(e->meter); break;
    default: break;
    }
}

void HudTriggerState::OnPenaltyAim(const void* event) {
    const auto* e = static_cast<const PenaltyMeterEvent*>(event);
    if (e == nullptr) return;
    PenaltyShotPanel*& slot = Hud::PenaltyShotSlot();
    if (e->kind == 0) {
        // A panel from an earlier penalty is closed before the slot is given to the new one.
        if (slot != nullptr) slot->Close();
        auto* panel = new PenaltyShotPanel(HudThreeSeconds());
        // The event carries percentages and the panel takes fractions: a band width of 25 becomes
        // 0.25.
        panel->SetTarget(e->bandWidth / 100.0f);
        panel->SetSecondValue(e->speed / 100.0f);
        slot = panel;
        panel->Setup();
        panel->m_pShowAnim = HudShowHeld(panel);
    } else if (e->kind == 1) {
        if (slot != nullptr) slot->Finish();
        HudNetwork* net = GetHudNetwork();
        // Every console of a network match ends its own penalty sync here; only the relay below is
        // limited to the server.
        if (net != nullptr && net->IsNetworkMatch()) net->SetPenaltySyncActive(false);
    }
    HudRelay(7, e);
}

// Second half of a booking: OnIncident prepared the panel, and kinds 6 and 7 release it. Other
// kinds are only relayed.
void HudTriggerState::OnCutscene(const void* event) {
    const auto* e = static_cast<const MatchStateEvent*>(event);
    if (e == nullptr) return;
    // A booking's cut-scene has played (6), or a set piece is ready (7).
    if (e->kind == 6 || e->kind == 7) Hud::ShowPendingBookingPanel(*this);
    HudRelay(8, e);
}

void HudTriggerState::OnNetworkStatus(const void* event) {
    const auto* e = static_cast<const NetworkStatusEvent*>(event);
    if (e == nullptr) return;
    using namespace Hud;
    switch (e->code) {
    case 0: ShowHudIcon(kConnectionErrorSlot, 0); break;
    case 1: HideHudIcon(kConnectionErrorSlot); break;
    // Codes 4, 5 and 6 keep the waiting and speaking icons apart: each one hides the other icon
    // before showing its own, and 6 clears both.
    case 4:
        HideHudIcon(kSpeakingSlot);
        ShowHudIcon(kWaitingSlot, 1);
        break;
    case 5:
        HideHudIcon(kWaitingSlot);
        ShowHudIcon(kSpeakingSlot, 2);
        break;
    case 6:
        HideHudIcon(kWaitingSlot);
        HideHudIcon(kSpeakingSlot);
        break;
    case 7: {
        HudIcon*& slot = IconSlotOf(kBubbleSlot);
        // The cast relies on this slot holding nothing but a SpeechBubble.
        auto* bubble = static_cast<SpeechBubble*>(slot);
        // The value 255 ends the bubble. Any other value is a client: it goes to the bubble
        // already up, or a new one is made for it.
        if (e->value == 255) {
            if (bubble != nullptr) {
                bubble->Close();
                bubble->SetClient(255);
            }
            slot = nullptr;
        } else if (bubble != nullptr) {
            bubble->SetClient(e->value);
        } else {
            bubble = new SpeechBubble(e->value);
            slot = bubble;
            bubble->Setup();
            bubble->m_pShowAnim = HudShowHeld(bubble);
        }
        break;
    }
    default: break;
    }
}

// ------------------------------------------------------------ life cycle

namespace Hud {

HudTriggerState* GetTriggerState() { return s_pTriggerState; }

void CreateHudTriggerState() {
    // The marks for statistics panels already shown and the last totals live in the state, so they
    // last exactly as long as it does.
    delete s_pTriggerState;
    s_pTriggerState = new HudTriggerState;
}

namespace {
using HudHandler = void (HudTriggerState::*)(const void*);
// Pairs an event list with the handler method that serves it.
struct HudListEntry {
    HandlerList* list;
    HudHandler handler;
};
// The ten lists in their order.
void HudLists(HudListEntry (&out)[10]) {
    // The row number is what the handlers pass to HudRelay: row 0 is shot results, row 7 the
    // penalty meter. Moving a row means changing those calls too.
    const HudListEntry lists[10] = {
        {&gEventManager.m_ShotResultEvents, &HudTriggerState::OnShotOutcome},
        {&gEventManager.m_IncidentEvents, &HudTriggerState::OnIncident},
        {&gEventManager.m_SubstitutionEvents, &HudTriggerState::OnSubstitution},
        {&gEventManager.m_PeriodEvents, &HudTriggerState::OnMatchPhase},
        {&gEventManager.m_InjuryEvents, &HudTriggerState::OnInjury},
        {&gEventManager.m_ShotPowerEvents, &HudTriggerState::OnShotPower},
        {&gEventManager.m_PassPowerEvents, &HudTriggerState::OnPassPower},
        {&gEventManager.m_PenaltyMeterEvents, &HudTriggerState::OnPenaltyAim},
        {&gEventManager.m_MatchStateEvents, &HudTriggerState::OnCutscene},
        {&gEventManager.m_NetworkStatusEvents, &HudTriggerState::OnNetworkStatus},
    };
    for (int i = 0; i < 10; ++i) out[i] = lists[i];
}
// Adding and removing share this loop so that both build their handlers from the same state and
// the same methods.
void HudSubscription(HudTriggerState& state, bool add) {
    HudListEntry lists[10];
    HudLists(lists);
    for (const HudListEntry& entry : lists) {
        StorableHandler holder;
        StorableHandlerMaker::ConstructHandlerImpl(holder, &state, entry.handler);
        if (add)
            HandlerList::Add(*entry.list, holder);
        else
            HandlerList::Remove(*entry.list, holder);
    }
}
}  // namespace

void SubscribeHudHandlers(HudTriggerState& state) {
    PanelList().RemoveFlag(4);
    HudSubscription(state, true);
}

// Takes over the state and deletes it, so the caller's reference is dead afterwards. The panels
// and animations go first, then the handlers leave the lists, and the delete comes last so that no
// list still points at a freed state. As the global pointer is cleared, a later
// DeleteHudTriggerState does nothing.
void UnsubscribeHudHandlers(HudTriggerState& state) {
    PanelList().Reset();
    AnimManager().KillAll();
    HeldAnimManager().KillAll();
    HudTriggerState* gone = &state;
    if (s_pTriggerState == gone) s_pTriggerState = nullptr;
    HudSubscription(*gone, false);
    delete gone;
}

void DeleteHudTriggerState() {
    delete s_pTriggerState;
    s_pTriggerState = nullptr;
}

void DrawHud(RenderLayer& layer) { (void)layer; }

void IdleHud() {}

bool HudChance(int percent) {
    // One step of the presentation's generator, scaled to a percentage.
    PresentationRandom::Uniform();
    // Held in 64 bits so that the product below cannot overflow. Taken as a 32-bit number, a state
    // of 0x80000000 scales to 50, which fails for 30 percent and passes for 60. The scaled value
    // runs from 0 to 99, so 0 percent never passes and 100 always does.
    const std::uint64_t state = PresentationRandom::GetState();
    return int((state * 100u) >> 32) < percent;
}

bool PanelsOn() { return X5GameSettings::m_UserProfile.GetOptionWord(UserProfile::kInfoPanels) != 0; }
bool MenuOpen() { return ScoreBarPanel::IsMenuOpen(); }
bool InShootOut() { return MatchQuery::IsGameType9(); }

// True on a console playing alone and on the server of a network match. Clients do not draw for
// themselves but follow the show argument of the MaybeShow functions.
bool IsDecidingConsole() {
    const HudNetwork* net = GetHudNetwork();
    return net == nullptr || !net->IsNetworkMatch() || net->IsServer();
}

// ------------------------------------------------------------ the titles

int IncidentCaption(int kind) {
    // Gives a text number, used as the caption of the name panel and as the reason on the booking
    // panel. Kinds 2 and 4 share one, and a kind not listed gives 0.
    switch (kind) {
    case 1: return 410;
    case 2: case 4: return 398;
    case 3: return 397;
    case 5: return 548;
    case 6: return 396;
    case 8: return 1953;
    default: return 0;
    }
}

int ScorerCaption(int outcome) {
    // The codes listed are the same four that OnShotOutcome parks as scorers; a code added there
    // needs a caption here, or it gets 0.
    switch (outcome) {
    case 1: return 423;
    case 2: return 422;
    case 8: return 1557;
    case 9: return 421;
    default: return 0;
    }
}

namespace {
// The period state of the period last played: a break before a period
// comes after the admin moved on to it, and the end of the match may find
// it moved on to 8 or not yet.
int HudPlayedPeriod() {
    // Period 8 is tested first because in game state 17 the next line would return 8 itself, for
    // which GameStatsTitle has just the default title. With period 8 after period 4 the result is
    // 4.
    if (gMatchAdmin.m_Period == 8) return gMatchAdmin.m_PreviousPeriod;
    return MatchQuery::GetGameStateId() == 17 ? gMatchAdmin.m_Period : gMatchAdmin.m_PreviousPeriod;
}

UnicodeString HudMatchTitle() {
    int id = 0;
    switch (gMatchData.m_GameMode) {
    case 1: case 5: id = 4; break;
    case 4: id = 643; break;
    case 2: case 3: id = int(gMatchAdmin.m_CompetitionNameText); break;
    default: break;
    }
    UnicodeString title = GetText(id);
    const int round = int(gMatchAdmin.m_RoundShortNameText);
    // The round is added only behind a competition's name, not behind the fixed titles 4 and 643,
    // and rounds 0 and 892 add nothing. The result reads like "Name - Round".
    if (id != 4 && id != 643 && round != 892 && round != 0) {
        title.Append(" - ");
        title.Append(GetText(round));
    }
    return title;
}

int HudGoalRuleTitle(int plain) {
    // Golden goal is asked first, so it wins if both rules report true; with neither in force the
    // caller's plain title stands.
    if (gMatchAdmin.IsGoldenGoalInForce()) return 422;
    if (gMatchAdmin.IsSilverGoalInForce()) return 1557;
    return plain;
}
}  // namespace

// The end rule matters for periods 6 and 7 only: period 6 gives 877 under rule 3 and otherwise
// 419, the same as period 4. In period 9 a side with exactly 2 shoot-out goals gives 418, so 2-1
// gives 418 and 1-1 gives 1589.
int GameStatsTitle() {
    const int rule = gMatchAdmin.m_GameEndRule;
    switch (HudPlayedPeriod()) {
    case 1: return 417;
    case 2: return 418;
    case 3: return 55;
    case 4: return 419;
    case 5: return 420;
    case 6: return rule == 3 ? 877 : 419;
    case 7: return rule == 3 ? 878 : 420;
    case 9: return gMatchAdmin.m_ShootoutGoals[0] == 2 || gMatchAdmin.m_ShootoutGoals[1] == 2 ? 418 : 1589;
    default: return 411;
    }
}

// ------------------------------------------------------- show operations

void ShowKickOffPanel() {
    // With the option off or a menu open the panel is dropped, not kept for later.
    if (!PanelsOn() || MenuOpen()) return;
    auto* panel = new ScorePanel(HudThreeSeconds());
    panel->m_Mode = ScorePanel::kKickOff;
    panel->SetTitle(HudMatchTitle());
    panel->Setup();
    HudQueue(panel);
}

void ShowPeriodPanel(int phase) {
    // Comes before the checks, so the statistics panel leaves even when no period panel will
    // follow.
    HideGameStatsPanel();
    if (!PanelsOn() || MenuOpen()) return;
    const int period = gMatchAdmin.m_Period;
    const int rule = gMatchAdmin.m_GameEndRule;
    // Phase 2 keeps 879. In phase 4, period 3 gives 55 and period 6 under rule 3 gives 877; other
    // cases start from 419, which a golden or silver goal rule replaces, so period 4 with silver
    // goal gives 1557. Phase 6 works the same way with 878 and 420.
    int title = 879;
    if (phase == 4)
        title = period == 3 ? 55 : period == 6 && rule == 3 ? 877 : HudGoalRuleTitle(419);
    else if (phase == 6)
        title = period == 7 && rule == 3 ? 878 : HudGoalRuleTitle(420);
    auto* panel = new ScorePanel(HudThreeSeconds());
    panel->m_Mode = ScorePanel::kPeriodStart;
    panel->SetTitle(GetText(title));
    panel->Setup();
    HudQueue(panel);
}

void ShowGoalPanel(const IncidentReport& event) {
    // PanelsOn is not asked, so the goal panel appears even with the information panels switched
    // off.
    if (MatchQuery::GetGameStateId() == 28 || MenuOpen()) return;
    auto* panel = new ScorePanel(HudThreeSeconds());
    panel->m_Mode = ScorePanel::kGoal;
    panel->m_Side = event.teamIndex == 1 ? 1 : 0;
    // The layout name depends on the side and has to be in place before Setup; it is also the name
    // HudPanelName puts in the log.
    panel->m_XmlName = panel->m_Side == 0 ? "GoalHome" : "GoalAway";
    panel->SetTitle(HudMatchTitle());
    panel->Setup();
    HudQueue(panel);
}

void ShowGoalScorerPanel(const ShotOutcomeRecord& event) {
    ShowGoalScorerPanel(HudPlayerEvent{event.team == 1 ? 1 : 0, event.shooterId, event.code});
}

void ShowGoalScorerPanel(const HudPlayerEvent& scorer) {
    if (!PanelsOn() || InShootOut() || MenuOpen()) return;
    auto* panel = new SimpleNamePanel(HudThreeSeconds());
    panel->m_pPlayer = gMatchManager.GetTeamManager(scorer.side).GetPlayer(scorer.playerId);
    panel->m_PlayerId = scorer.playerId;
    panel->m_Caption = ScorerCaption(scorer.kind);
    panel->Setup();
    HudQueue(panel);
}

void ShowPendingScorer(HudTriggerState& state) {
    if (!state.scorerPending) return;
    // Cleared before showing, so a scorer is offered once. If the option, a shoot-out or an open
    // menu blocks the panel, the name is dropped.
    state.scorerPending = false;
    ShowGoalScorerPanel(state.pendingScorer);
}

void ShowSimpleNamePanel(const HudPlayerEvent& event, int caption) {
    if (!PanelsOn() || MenuOpen()) return;
    const TeamManager& team = gMatchManager.GetTeamManager(event.side);
    auto* panel = new SimpleNamePanel(HudThreeSeconds());
    // The player is looked up by index first, so an id that is not in the team leaves m_pPlayer
    // null while the panel still gets the id.
    const int index = team.GetPlayerIndex(event.playerId, false);
    panel->m_pPlayer = index >= 0 ? team.GetPlayer(index, false) : nullptr;
    panel->m_PlayerId = event.playerId;
    panel->m_Caption = caption;
    panel->Setup();
    HudQueue(panel);
}

void PrepareBookingPanel(HudTriggerState& state, const IncidentReport& event) {
    // A booking that was never shown gives way to the newer one; deleting null does nothing.
    delete state.pendingBooking;
    auto* panel = new BookingPanel(HudThreeSeconds());
    // Decisions 3, 4 and 5 become kinds 1, 2 and 3.
    panel->m_Kind = event.decision == 3 ? 1 : event.decision == 4 ? 2 : 3;
    panel->m_Reason.SetText(IncidentCaption(event.eventKind));
    panel->m_Side = std::uint8_t(event.teamIndex == 1 ? 1 : 0);
    panel->m_PlayerId = event.playerId;
    panel->Setup();
    state.pendingBooking = panel;
    state.flags |= HudTriggerState::kBookingPending;
}

void ShowPendingBookingPanel(HudTriggerState& state) {
    if (state.pendingBooking == nullptr) {
        state.flags &= ~std::uint32_t(HudTriggerState::kBookingPending);
        return;
    }
    if (!(state.flags & HudTriggerState::kBookingPending)) return;
    if (!MenuOpen()) {
        // From here the animation has the panel, so the pointer is nulled below without a delete.
        // With a menu open nothing takes the panel over, and it must be deleted instead.
        HudQueue(state.pendingBooking);
        state.flags &= ~std::uint32_t(HudTriggerState::kBookingPending);
    } else {
        delete state.pendingBooking;
    }
    state.pendingBooking = nullptr;
}

void ShowSubstitutionPanels() {
    if (MenuOpen()) return;
    for (int side = 0; side < 2; ++side) {
        TeamManager& team = gMatchManager.GetTeamManager(side);
        const std::vector<SubstitutionRecord*> pending = team.GetPendingSubstitutions();
        // Splits a side's pending substitutions into panels of kPairs each: if kPairs were 2, five
        // substitutions would take three panels, the last with one pair.
        for (std::size_t first = 0; first < pending.size(); first += SubstitutionPanel1::kPairs) {
            // Zeroed so that the unused places of a part-filled last panel stay null.
            const StaticPlayerData* off[SubstitutionPanel1::kPairs] = {};
            const StaticPlayerData* on[SubstitutionPanel1::kPairs] = {};
            for (int i = 0; i < SubstitutionPanel1::kPairs && first + std::size_t(i) < pending.size(); ++i) {
                const SubstitutionRecord* r = pending[first + std::size_t(i)];
                const int offIndex = team.GetPlayerIndex(r->m_OffId, false);
                const int onIndex = team.GetPlayerIndex(r->m_OnId, false);
                // When the id has no index in the team, the lookup by id is used instead.
                off[i] = offIndex >= 0 ? team.GetPlayer(offIndex, false) : team.GetPlayer(r->m_OffId);
                on[i] = onIndex >= 0 ? team.GetPlayer(onIndex, false) : team.GetPlayer(r->m_OnId);
            }
            auto* panel = new SubstitutionPanel1(HudThreeSeconds());
            if (const StaticTeamData* data = team.GetTeamData()) {
                UnicodeString name;
                name.BuildFromUnicodeString(data->m_FullName);
                panel->SetTeamName(name);
            }
            panel->SetSubstitutions(off, on);
            panel->Setup();
            HudQueue(panel);
        }
    }
}

void ShowAbandonPanel() {
    if (!PanelsOn() || MenuOpen()) return;
    auto* panel = new AbandonPanel(HudThreeSeconds());
    panel->Setup();
    // Starts without delay and with priority 0, where HudQueue's default is 1.
    HudQueue(panel, 0, 0);
}

// Returns the decision, not whether a panel appeared: a server with its own panels off or a menu
// open still relays a yes to the other consoles.
bool MaybeShowPossessionPanel(HudTriggerState& state, int show, int minutes, int seconds) {
    (void)minutes, (void)seconds;
    bool decided = show != 0;
    if (IsDecidingConsole()) {
        int m = 0, s = 0;
        MatchQuery::GetClockMinutesSeconds(m, s);
        // The random draw comes before the flag and the minutes are tested, so outside a shoot-out
        // the generator moves on even when the panel cannot show. Reordering the tests would
        // change the sequence of later draws.
        decided = !InShootOut() && HudChance(30) && !(state.flags & HudTriggerState::kPossessionShown) && m >= 10;
    }
    if (PanelsOn() && decided && !MenuOpen()) {
        // Marked only when the panel is really queued, so a yes blocked by an open menu leaves the
        // panel available later.
        state.flags |= HudTriggerState::kPossessionShown;
        auto* panel = new PossessionPanel(HudThreeSeconds());
        panel->Setup();
        HudQueue(panel);
    }
    return decided;
}

namespace {
// A statistic line's panel, three seconds from now at the earliest.
void HudQueueStatPanel(void (GameStat::*line)()) {
    auto* panel = new SimpleStatPanel(HudThreeSeconds());
    panel->Setup();
    (panel->m_Stat.*line)();
    // The line was filled in after the panel's own Setup, so graphics that now hold text need a
    // Setup of their own; empty ones are skipped.
    for (MenuString& g : panel->m_Stat.m_Graphics)
        if (g.m_Text.GetLength() > 0) g.Setup();
    HudQueue(panel, HudThreeSeconds());
}
}  // namespace

bool MaybeShowShotsPanel(HudTriggerState& state, int show) {
    // Counts both teams' shots, on and off target, on every console, because lastShots is stored
    // below on a client too. The deciding console needs at least 2.
    const int total = gMatchAdmin.GetTeamShotsOffTarget(0) + gMatchAdmin.GetTeamShotsOnTarget(0) +
                      gMatchAdmin.GetTeamShotsOffTarget(1) + gMatchAdmin.GetTeamShotsOnTarget(1);
    bool decided = show != 0;
    if (IsDecidingConsole())
        decided = !InShootOut() && HudChance(30) && total >= 2 && total != state.lastShots &&
                  !(state.flags & HudTriggerState::kShotsShown);
    if (PanelsOn() && decided && !MenuOpen()) {
        state.lastShots = total;
        state.flags |= HudTriggerState::kShotsShown;
        HudQueueStatPanel(&GameStat::SetShotsLine);
    }
    return decided;
}

bool MaybeShowFoulsPanel(HudTriggerState& state, int show) {
    bool decided = show != 0;
    int total = 0;
    if (IsDecidingConsole()) {
        total = gMatchAdmin.GetTeamFoulsAllSlots(0) + gMatchAdmin.GetTeamFoulsAllSlots(1);
        // Fouls need a total of 4 before the panel may show, against 2 for shots and corners.
        decided = !InShootOut() && HudChance(30) && total >= 4 && total != state.lastFouls &&
                  !(state.flags & HudTriggerState::kFoulsShown);
    }
    if (PanelsOn() && decided && !MenuOpen()) {
        state.lastFouls = total;
        state.flags |= HudTriggerState::kFoulsShown;
        HudQueueStatPanel(&GameStat::SetFoulsLine);
    }
    return decided;
}

bool MaybeShowCornersPanel(HudTriggerState& state, int show) {
    // The corners panel follows the shots panel's rule.
    bool decided = show != 0;
    if (IsDecidingConsole()) {
        const int total = gMatchAdmin.m_CornerCounts[0] + gMatchAdmin.m_CornerCounts[1];
        decided = !InShootOut() && HudChance(30) && total >= 2 && total != state.lastCorners &&
                  !(state.flags & HudTriggerState::kCornersShown);
        // The total exists only in this block, so it is remembered on the decision itself, even if
        // the option or a menu then keeps the panel away.
        if (decided) state.lastCorners = total;
    }
    if (PanelsOn() && decided && !MenuOpen()) {
        state.flags |= HudTriggerState::kCornersShown;
        HudQueueStatPanel(&GameStat::SetCornersLine);
    }
    return decided;
}

void ShowGameStatsPanel() {
    // Closes an earlier statistics panel first, since the slot below holds just one.
    HideGameStatsPanel();
    if (MenuOpen()) return;
    auto* panel = new GameStatsPanel(HudThreeSeconds(), false);
    panel->SetTitle(GameStatsTitle());
    GameStatsSlot() = panel;
    panel->Setup();
    // Held, so it stays until HideGameStatsPanel closes it, yet it goes into the queue and waits
    // its turn instead of showing at once like the meters. The symbols' length is read after
    // Setup.
    auto* anim = new HudShowAnim(panel, 0, std::uint16_t(panel->m_Symbols.AnimLen()), true);
    panel->m_pShowAnim = anim;
    AnimManager().AddQueued(anim);
}

void HideGameStatsPanel() {
    GameStatsPanel*& slot = GameStatsSlot();
    if (slot == nullptr) return;
    slot->Close();
    // Emptied so that a second call does nothing; several show operations call this without
    // knowing whether the panel is up.
    slot = nullptr;
}

void StartShootOutBar() {
    HideGameStatsPanel();
    if (ScoreBarPanel* bar = GetScoreBar()) bar->StartShootOut();
}

void EndShootOutBar() {
    if (ScoreBarPanel* bar = GetScoreBar()) bar->EndShootOut();
}

void ShowShootOutKick(const ShotOutcomeRecord& event) {
    if (ScoreBarPanel* bar = GetScoreBar()) bar->AddShootOutKick(event.code, event.team);
}

// ------------------------------------------------------------ the meters

namespace {
MeterPanel* HudNewMeter(bool shooting, int index) {
    MeterPanel*& slot = shooting ? ShootingSlot(index) : PassingSlot(index);
    // An earlier meter still on screen goes first.
    if (slot != nullptr) slot->Close();
    MeterPanel* panel = shooting ? static_cast<MeterPanel*>(new ShootingPanel(HudThreeSeconds(), index))
                                 : static_cast<MeterPanel*>(new PassingPanel(HudThreeSeconds(), index));
    slot = panel;
    panel->m_ppSlot = &slot;
    panel->Setup();
    panel->m_pShowAnim = HudShowHeld(panel);
    return panel;
}

void HudCharge(bool shooting, int index) {
    MeterPanel* panel = shooting ? ShootingSlot(index) : PassingSlot(index);
    // A charge that arrives without a show stage before it makes its own meter.
    if (panel == nullptr) panel = HudNewMeter(shooting, index);
    panel->SetState(MeterPanel::kCharging);
}

void HudHold(bool shooting, int index) {
    MeterPanel* panel = shooting ? ShootingSlot(index) : PassingSlot(index);
    // A hold counts only while charging; with no meter, or one already released, it is ignored.
    if (panel == nullptr || panel->GetState() != MeterPanel::kCharging) return;
    // The charge is full as the stage arrives.
    panel->UpdateValue();
    panel->SetState(MeterPanel::kHolding);
}

void HudRelease(bool shooting, int index) {
    MeterPanel* panel = shooting ? ShootingSlot(index) : PassingSlot(index);
    if (panel == nullptr) return;
    // The state is set once, but Close is called on every release.
    if (panel->GetState() != MeterPanel::kReleased) panel->SetState(MeterPanel::kReleased);
    panel->Close();
}
}  // namespace

// These eight functions fix the meter's type and fold the index to 0 or 1.
void ShowShootingPanel(int index) { HudNewMeter(true, index & 1); }
void ChargeShootingPanel(int index) { HudCharge(true, index & 1); }
void HoldShootingPanel(int index) { HudHold(true, index & 1); }
void ReleaseShootingPanel(int index) { HudRelease(true, index & 1); }
void ShowPassingPanel(int index) { HudNewMeter(false, index & 1); }
void ChargePassingPanel(int index) { HudCharge(false, index & 1); }
void HoldPassingPanel(int index) { HudHold(false, index & 1); }
void ReleasePassingPanel(int index) { HudRelease(false, index & 1); }

// ------------------------------------------------------------- the icons

void ShowHudIcon(int slot, int kind) {
    // A slot out of range is refused here, because IconSlotOf would turn it into slot 0 and touch
    // another icon.
    if (slot < 0 || slot >= kIconSlots) return;
    HudIcon*& icon = IconSlotOf(slot);
    // The icon already in the slot stays, even if another kind is asked for; HideHudIcon must run
    // first to change it.
    if (icon != nullptr) return;
    switch (kind) {
    case 0: icon = new NetworkConnectionErrorIcon; break;
    case 1: icon = new WaitingToSpeakIcon; break;
    case 2: icon = new SpeakingIcon; break;
    case 3: icon = new SpeechBubble(0); break;
    // Leaves before Setup, as the slot is still null for an unknown kind.
    default: return;
    }
    icon->Setup();
    icon->m_pShowAnim = HudShowHeld(icon);
}

void HideHudIcon(int slot) {
    if (slot < 0 || slot >= kIconSlots) return;
    HudIcon*& icon = IconSlotOf(slot);
    if (icon == nullptr) return;
    icon->Close();
    icon = nullptr;
}

// ------------------------------------------------------------- the slots

MeterPanel*& ShootingSlot(int index) { return s_ShootingSlots[index & 1]; }
MeterPanel*& PassingSlot(int index) { return s_PassingSlots[index & 1]; }
PenaltyShotPanel*& PenaltyShotSlot() { return s_pPenaltySlot; }
GameStatsPanel*& GameStatsSlot() { return s_pStatsSlot; }
// An index out of range falls back to entry 0 so that the reference is always valid.
HudIcon*& IconSlotOf(int slot) { return s_IconSlots[slot >= 0 && slot < kIconSlots ? slot : 0]; }

// ---------------------------------------------------------------- the log

void SetLogObserver(LogObserver observer) { s_LogObserver = observer; }

void LogLine(const char* format, ...) {
    // Without an observer no text is formatted at all.
    if (s_LogObserver == nullptr) return;
    char line[256];
    va_list args;
    va_start(args, format);
    // Longer lines are cut to 255 characters plus the ending zero. The buffer lives only for this
    // call, so an observer that keeps the text must copy it.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    s_LogObserver(line);
}

}  // namespace Hud
