/*
 * Runs the time-outs and automatic substitutions of a network match, on the serving console and on
 * its clients. Update is the per-frame path: it reads the local pad, moves the side's indicator
 * along and, when serving, ticks the countdowns and applies the pending pause or resume. A wish
 * passes through Request, waits as a grant for OnDeadBall or Update, and then becomes a running
 * time-out or a set of substitutions. A client sends its wish and takes the matching steps when
 * the server's answers reach ApplyMessage. The single instance and the callback tables are file
 * statics, and state is held per side, 0 or 1.
 */
#include "Network/OnlineTimeoutManager.h"

#include "Network/ControllerServer.h"
#include "Network/MatchMessages.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkFrameClock.h"
#include "Network/NetworkGame.h"
#include "Network/OnlineMatchMessages.h"
#include "Network/OnlineTeamManager.h"
#include "foundation/PadDevice.h"
#include "gamedata/MatchData.h"
#include "gamedata/MatchManager.h"

namespace {

constexpr int kFramesPerSecond = 50;
// Equals kStartCountdown * kFramesPerSecond (31 * 50), so the frame deadline and the displayed
// seconds start out in agreement.
constexpr int kTimeoutFrames = 1550;
constexpr int kResumeFrames = 250;
constexpr int kStartCountdown = 31;
// Both delays count from the last press or confirmation: 100 frames are two seconds, 150 are
// three. Submission has to come before expiry, or an unconfirmed choice would be dropped without
// being sent.
constexpr int kSubmitFrames = 100;
constexpr int kExpiryFrames = 150;
// The two values m_PendingGameState can wait with; 0 there means that no change is pending.
constexpr int kPauseState = 64;
constexpr int kPlayState = 1;
constexpr std::uint16_t kSelectButton = 0x100;

OnlineTimeoutManager* s_pTimeouts = nullptr;
// The callback tables are statics outside the instance, so they can be set before Create and they
// outlive Destroy.
OnlineTimeoutManager::Calls s_TimeoutCalls;
OnlineTimeoutManager::LocalCalls s_TimeoutLocal;
int (*s_TimeoutFrame)() = nullptr;

NetMigrationServer* TimeoutMigration() { return gpNetwork ? gpNetwork->GetMigration() : nullptr; }

// Answers 1 whenever the own client entry can't be found, so the result is a valid array index
// even without a session.
int DefaultLocalSide()
{
    const NetMigrationServer* migration = TimeoutMigration();
    const NetClientInfo* own = migration ? migration->FindClientInfo(migration->GetOwnId()) : nullptr;
    return own != nullptr && own->m_Side == 0 ? 0 : 1;
}

// -1 means that nobody plays here with a local pad. Zero is different: a pad with no button down,
// which still counts as playing in Update.
int DefaultLocalPadPressed()
{
    const int slot = NetworkGame::ControllerServer::GetFirstLocalLeadSlot();
    if (slot < 0) return -1;
    const PadDevice* pad = reinterpret_cast<const PadDevice*>(NetworkGame::ControllerServer::GetLocalPadForSlot(slot));
    return pad ? pad->m_Pressed : -1;
}

// A client whose table side is neither 0 nor 1 yields -1, and ApplyMessage then drops its message.
int DefaultSideOfClient(int clientId)
{
    const NetMigrationServer* migration = TimeoutMigration();
    const NetClientInfo* info = migration ? migration->FindClientInfo(clientId) : nullptr;
    return info != nullptr && (info->m_Side == 0 || info->m_Side == 1) ? info->m_Side : -1;
}

// -1 until the migration has started; ApplyMessage then accepts messages from any sender.
int DefaultServerId()
{
    const NetMigrationServer* migration = TimeoutMigration();
    return migration && migration->IsStarted() ? migration->GetServerId() : -1;
}

void LogTimeout(int kind, int side, int index, int value)
{
    NetworkGame::Log("NETTIMEOUT", "%d %d %d %d", kind, side, index, value);
}

// A kStarted message carries the caller's value but is logged with the start count, since each
// console sets that count itself in StartTimeout.
void SendTimeout(int side, int kind, int index, int value)
{
    // What the server decides is logged as it goes; a client logs it as it
    // arrives (ApplyMessage).
    if (kind >= OnlineTimeoutManager::kGranted && OnlineTimeoutManager::IsServing())
        LogTimeout(kind, side, index, kind == OnlineTimeoutManager::kStarted ? kStartCountdown : value);
    TimeoutMessage::Send(side, kind, index, value);
}

}  // namespace

// ---------------------------------------------------------------- indicator

void TimeoutIndicator::Cycle(int frame)
{
    // Steps through 0 none, 1 time-out, 2 to 4 for one to three substitutions, then back to 0.
    // m_Confirmed is left alone, so an earlier confirmation now differs from the selection and the
    // expiry in UpdateIndicator can apply.
    m_Selection = (m_Selection + 1) % 5;
    m_Submitted = 0;
    m_SubmitFrame = frame + kSubmitFrames;
    m_ExpiryFrame = frame + kExpiryFrames;
}

// Making both values equal is what keeps the indicator from expiring; UpdateIndicator drops it
// only while they differ.
void TimeoutIndicator::Confirm(int value, int frame)
{
    m_Confirmed = m_Selection = value;
    m_SubmitFrame = frame + kSubmitFrames;
    m_ExpiryFrame = frame + kExpiryFrames;
}

void TimeoutIndicator::Reset()
{
    // The side is the indicator's identity rather than part of the request, so it survives the
    // wipe.
    const std::uint8_t side = m_Side;
    *this = TimeoutIndicator{};
    m_Side = side;
}

// ------------------------------------------------------------------ manager

void OnlineTimeoutManager::SetCalls(const Calls& calls) { s_TimeoutCalls = calls; }
void OnlineTimeoutManager::SetLocalCalls(const LocalCalls& calls) { s_TimeoutLocal = calls; }
void OnlineTimeoutManager::SetFrameSource(int (*frame)()) { s_TimeoutFrame = frame; }

int OnlineTimeoutManager::Frame()
{
    if (s_TimeoutFrame) return s_TimeoutFrame();
    const NetworkFrameClock* clock = NetworkFrameClock::GetInstance();
    return clock ? clock->m_FrameAtStart : 0;
}

bool OnlineTimeoutManager::IsServing()
{
    return s_TimeoutLocal.serving ? s_TimeoutLocal.serving() : NetworkGame::IsServing();
}

// Repeated calls return the existing instance. The team manager is created and destroyed together
// with this one.
OnlineTimeoutManager* OnlineTimeoutManager::Create()
{
    if (!s_pTimeouts) {
        s_pTimeouts = new OnlineTimeoutManager;
        OnlineTeamManager::Create();
    }
    return s_pTimeouts;
}

void OnlineTimeoutManager::Destroy()
{
    delete s_pTimeouts;
    s_pTimeouts = nullptr;
    OnlineTeamManager::Destroy();
}

OnlineTimeoutManager* OnlineTimeoutManager::Instance() { return s_pTimeouts; }

void OnlineTimeoutManager::ResetIndicator(int side)
{
    m_Indicators[side].Reset();
    if (s_TimeoutCalls.showIndicator) s_TimeoutCalls.showIndicator(side, 0, 0);
}

void OnlineTimeoutManager::CycleIndicator(int side)
{
    m_Indicators[side].Cycle(Frame());
    if (s_TimeoutCalls.showIndicator) s_TimeoutCalls.showIndicator(side, m_Indicators[side].m_Selection, m_Indicators[side].m_Confirmed);
}

void OnlineTimeoutManager::ConfirmIndicator(int side, int value)
{
    m_Indicators[side].Confirm(value, Frame());
    if (s_TimeoutCalls.showIndicator) s_TimeoutCalls.showIndicator(side, value, value);
}

// Puts both sides back to one time-out each and lifts an earlier Close. It runs lazily from Update
// or ApplyMessage on first use, and again for each kResetOrClose message with index 0.
void OnlineTimeoutManager::Reset()
{
    m_Initialised = 1;
    m_PendingGameState = 0;
    m_Forced = 0;
    for (int side = 0; side < 2; ++side) {
        m_Requested[side] = 0;
        m_TimeoutsLeft[side] = 1;
        m_Running[side] = 0;
        m_Countdown[side] = 0;
        m_AutoSubs[side] = 0;
        m_Indicators[side].m_Side = static_cast<std::uint8_t>(side);
        ResetIndicator(side);
    }
    m_Closed = 0;
    const int local = s_TimeoutLocal.localSide ? s_TimeoutLocal.localSide() : DefaultLocalSide();
    // Folds any answer other than 0 to 1, because m_LocalSide indexes the two-element arrays
    // throughout.
    m_LocalSide = static_cast<std::uint8_t>(local == 0 ? 0 : 1);
    if (OnlineTeamManager::Instance()) OnlineTeamManager::Instance()->Reset(m_LocalSide);
}

int OnlineTimeoutManager::SubstitutionsLeft(int side) const
{
    if (s_TimeoutCalls.substitutionsLeft) return s_TimeoutCalls.substitutionsLeft(side);
    TeamManager& team = gMatchManager.GetTeamManager(side);
    if (!team.CanMakeSubstitution()) return 0;
    const int left = int(gMatchData.m_SubstitutionsAllowed) - team.GetMadeCount();
    return static_cast<std::uint8_t>(left);
}

// Kind 0 asks for a time-out, kinds 1 to 3 for that many automatic substitutions. The conditions
// are checked on the client before sending and again on the server when the message arrives, so
// the server's own counts decide.
void OnlineTimeoutManager::Request(int kind, int side)
{
    if (side < 0 || side > 1 || kind < 0 || kind > 3) return;
    const int subsLeft = SubstitutionsLeft(side);
    // A side holds one grant at a time: a waiting time-out, a running one or waiting substitutions
    // blocks any further request until it is cleared.
    if (HasGrant(side) || (m_TimeoutsLeft[side] == 0 && subsLeft == 0)) return;
    // Only substitutions need the m_Closed test, since Close already sets the time-outs left to
    // zero. With two substitutions left, kinds 1 and 2 pass and kind 3 is refused.
    const bool allowed = kind == 0 ? m_TimeoutsLeft[side] != 0 : subsLeft >= kind && m_Closed == 0;
    if (!allowed) return;
    if (!IsServing()) {
        // The client changes no state here; its grant and its confirmed indicator come with the
        // server's kGranted.
        TimeoutMessage::Send(side, kRequest, kind, 0);
        return;
    }
    if (kind == 0) {
        m_Requested[side] = 1;
        m_AutoSubs[side] = 0;
        ConfirmIndicator(side, 1);
    } else {
        m_AutoSubs[side] = static_cast<std::uint8_t>(kind);
        m_Requested[side] = 0;
        // Indicator values sit one above the substitution count because 1 is taken by the
        // time-out: two substitutions show as 3.
        ConfirmIndicator(side, kind + 1);
    }
    SendTimeout(side, kGranted, kind, 0);
}

void OnlineTimeoutManager::CancelRequest(int side)
{
    if (side < 0 || side > 1 || !(m_Requested[side] || m_AutoSubs[side] || m_Running[side])) return;
    if (!IsServing()) {
        TimeoutMessage::Send(side, kWithdraw, 0, 0);
        return;
    }
    Withdraw(side);
    SendTimeout(side, kWithdrawn, 0, 0);
}

// Drops the waiting grant on this console. Keeping the local selection lets the press that
// cancelled a choice move on to the next one, instead of starting again from the first.
void OnlineTimeoutManager::Withdraw(int side)
{
    m_Requested[side] = 0;
    m_AutoSubs[side] = 0;
    // This console's own choice stays shown, without its confirmation.
    if (side == m_LocalSide && m_LocalPlays)
        m_Indicators[side].ClearConfirmed();
    else
        ResetIndicator(side);
}

void OnlineTimeoutManager::CancelLocalRequest()
{
    if (m_LocalPlays) CancelRequest(m_LocalSide);
}

// Both roles pass through here: the server when it decides, a client when kStarted arrives.
// m_Forced must already be set, because it goes out as the message index and also picks the menu
// message.
void OnlineTimeoutManager::StartTimeout(int side)
{
    if (IsServing()) SendTimeout(side, kStarted, m_Forced, 0);
    m_Running[side] = 1;
    m_Requested[side] = 0;
    ResetIndicator(side);
    m_Countdown[side] = kStartCountdown;
    // The server measures its countdown against this deadline; a client takes its remaining
    // seconds from kCountdown messages instead.
    m_EndFrame[side] = Frame() + kTimeoutFrames;
    if (m_LocalPlays && side == m_LocalSide && OnlineTeamManager::Instance()) OnlineTeamManager::Instance()->TakeSnapshot();
    // Overwrites a resume that may still be waiting, so a time-out starting within those 250
    // frames keeps play paused. The serving part of Update acts on it.
    m_PendingGameState = kPauseState;
    NetworkGame::SendMenuMessage(m_Forced ? 1 : 10, 255);
}

// Both roles run this, the server on expiry or request and a client on kEnded, so each console
// keeps its own count of time-outs left.
void OnlineTimeoutManager::EndTimeout(int side)
{
    m_Running[side] = 0;
    m_Requested[side] = 0;
    // A forced time-out costs the side nothing.
    if (!m_Forced && m_TimeoutsLeft[side] > 0) --m_TimeoutsLeft[side];
    const bool serving = IsServing();
    if (m_LocalPlays && side == m_LocalSide) {
        // The team changes go out before the end message. A client ending on the server's word
        // also sends kClientEnded, which the server ignores because m_Running is already cleared
        // there.
        if (OnlineTeamManager::Instance()) OnlineTeamManager::Instance()->SendChanges();
        if (!serving) TimeoutMessage::Send(side, kClientEnded, 0, 0);
    }
    if (serving) SendTimeout(side, kEnded, 0, 0);
    // Play resumes only when neither side is running. m_Forced has to last until then too, or the
    // second side to end a forced time-out would be charged for it.
    if (!m_Running[0] && !m_Running[1]) {
        if (serving) {
            m_PendingGameState = kPlayState;
            m_ResumeFrame = Frame() + kResumeFrames;
        }
        m_Forced = 0;
    }
}

// Starts a time-out for both sides at once, replacing whatever they were waiting for. The
// automatic substitutions are cleared here because StartTimeout clears only m_Requested.
void OnlineTimeoutManager::ForceTimeouts()
{
    for (int side = 0; side < 2; ++side) {
        if (m_Requested[side] || m_AutoSubs[side]) {
            m_Requested[side] = 0;
            m_AutoSubs[side] = 0;
        }
        m_Forced = 1;
        StartTimeout(side);
    }
}

void OnlineTimeoutManager::ClearGrants(int side)
{
    m_AutoSubs[side] = 0;
    m_Requested[side] = 0;
    ResetIndicator(side);
}

// Refuses new requests from here until the next Reset. A time-out already running is not stopped.
void OnlineTimeoutManager::Close()
{
    for (int side = 0; side < 2; ++side) {
        ClearGrants(side);
        m_TimeoutsLeft[side] = 0;
    }
    m_Closed = 1;
}

// Drops grants and running time-outs on this console without sending a message, and leaves the
// time-outs left unchanged.
void OnlineTimeoutManager::ClearAll()
{
    for (int side = 0; side < 2; ++side) {
        ClearGrants(side);
        m_Running[side] = 0;
    }
    m_PendingGameState = 0;
}

void OnlineTimeoutManager::RequestLocal(int kind)
{
    if (m_LocalPlays) Request(kind, m_LocalSide);
}

// The server ends at once; a client only asks, and its time-out keeps running until kEnded comes
// back.
void OnlineTimeoutManager::EndLocalTimeout()
{
    if (!m_Running[m_LocalSide]) return;
    if (IsServing())
        EndTimeout(m_LocalSide);
    else
        TimeoutMessage::Send(m_LocalSide, kClientEnded, 0, 0);
}

bool OnlineTimeoutManager::IsTimeoutMenuShown() const
{
    const bool open = s_TimeoutCalls.menuOpen && s_TimeoutCalls.menuOpen();
    // The menu number counts only while the in-game menu is open, so a number left over from a
    // closed menu is ignored.
    const int menu = open && s_TimeoutCalls.timeoutMenuShown ? s_TimeoutCalls.timeoutMenuShown() : 0;
    return menu == 4 || menu == 5;
}

bool OnlineTimeoutManager::IsTeamManagementAllowed() const
{
    return m_LocalPlays && (m_Running[m_LocalSide] || m_Forced) && m_Closed == 0;
}

bool OnlineTimeoutManager::IsMenuItemEnabled(int item) const
{
    switch (item) {
    case kItemTeamManagement:
        return IsTeamManagementAllowed();
    case kItemTimeoutMenu:
        // While the time-out menu is showing, the item stays enabled only for a player whose own
        // side is in a time-out.
        return !IsTimeoutMenuShown() || (m_LocalPlays && m_Running[m_LocalSide]);
    case kItemEndTimeout:
        return m_Running[m_LocalSide] != 0;
    default:
        return true;
    }
}

// Asking has a side effect: the own indicator is reset whatever the answer. Callers shouldn't poll
// this as a plain query.
bool OnlineTimeoutManager::MayAlsoCallTimeout()
{
    const int own = m_LocalSide, other = 1 - m_LocalSide;
    const TimeoutIndicator& indicator = m_Indicators[own];
    // Has to be read before the reset, which clears both fields. It covers a client's time-out
    // that has been submitted but not yet granted, when m_Requested is still 0.
    const bool justSubmitted = indicator.m_Selection == 1 && indicator.m_Submitted;
    ResetIndicator(own);
    return m_LocalPlays && (m_Running[other] || m_Requested[other]) && !m_Running[own] && !m_Requested[own] &&
           !justSubmitted && m_TimeoutsLeft[own] != 0;
}

// With a press at frame 1000, the choice is submitted at frame 1101 and, if no confirmation has
// arrived, dropped at frame 1151.
void OnlineTimeoutManager::UpdateIndicator(int side)
{
    TimeoutIndicator& indicator = m_Indicators[side];
    const int frame = Frame();
    if (indicator.m_Selection != 0 && !indicator.m_Submitted && frame > indicator.m_SubmitFrame) {
        if (indicator.m_Selection == 1) {
            if (m_TimeoutsLeft[side]) Request(0, side);
        } else if (SubstitutionsLeft(side) >= indicator.m_Selection - 1) {
            Request(indicator.m_Selection - 1, side);
        }
        // Set even if the request was refused, so one choice is submitted once; an unconfirmed one
        // then waits for its expiry.
        indicator.m_Submitted = 1;
    } else if (indicator.m_Confirmed != indicator.m_Selection && frame > indicator.m_ExpiryFrame) {
        ResetIndicator(side);
    }
}

void OnlineTimeoutManager::Update()
{
    if (!m_Initialised) Reset();
    const int pressed = s_TimeoutLocal.localPadPressed ? s_TimeoutLocal.localPadPressed() : DefaultLocalPadPressed();
    m_LocalPlays = pressed >= 0 ? 1 : 0;
    if (m_LocalPlays) {
        const bool menuOpen = s_TimeoutCalls.menuOpen && s_TimeoutCalls.menuOpen();
        const bool replay = s_TimeoutCalls.replayRunning && s_TimeoutCalls.replayRunning();
        const bool play = !s_TimeoutCalls.cameraShowsPlay || s_TimeoutCalls.cameraShowsPlay();
        if (!menuOpen && !replay && play && (pressed & kSelectButton) != 0) {
            const TimeoutIndicator& own = m_Indicators[m_LocalSide];
            // Cancelling comes before cycling: the withdrawal leaves the selection in place, so a
            // granted time-out (1) steps on to one substitution (2).
            if (m_Requested[m_LocalSide] || m_AutoSubs[m_LocalSide] || own.m_Submitted) CancelLocalRequest();
            CycleIndicator(m_LocalSide);
        }
        UpdateIndicator(m_LocalSide);
    }
    // From here on only the serving console acts; clients learn of countdowns and endings through
    // ApplyMessage.
    if (!IsServing()) {
        ShowAlert();
        return;
    }
    const int frame = Frame();
    // A pause is applied on the next update, a resume only once m_ResumeFrame has passed, five
    // seconds after the last time-out ended.
    if (m_PendingGameState == kPauseState || (m_PendingGameState == kPlayState && frame > m_ResumeFrame)) {
        NetworkGame::Manager* game = NetworkGame::Manager::GetInstance();
        const int requested = game ? (game->m_TimeoutPauseRequested ? kPauseState : kPlayState) : 0;
        // Compared with the flag already set in the game, so a second time-out during a pause
        // changes nothing and message 12 goes out only on a real return to play.
        if (m_PendingGameState != requested) {
            if (m_PendingGameState == kPlayState) NetworkGame::SendMenuMessage(12, 255);
            if (game) game->m_TimeoutPauseRequested = m_PendingGameState == kPauseState ? 1 : 0;
        }
        m_PendingGameState = 0;
    }
    // While play is already stopped for a time-out, a side with a waiting request joins in now
    // instead of waiting for the next dead ball.
    if (m_Running[0] || m_Running[1] || IsTimeoutMenuShown()) {
        for (int side = 0; side < 2; ++side) {
            if (m_Running[side]) {
                if (m_Countdown[side] != 0) {
                    // Whole seconds, rounded down: 1549 frames left give 30, and 49 give 0. The
                    // time-out therefore ends 1501 frames after its start, not 1550.
                    const int left = frame > m_EndFrame[side] ? 0 : (m_EndFrame[side] - frame) / kFramesPerSecond;
                    if (left != m_Countdown[side]) {
                        m_Countdown[side] = static_cast<std::uint8_t>(left);
                        WarnCountdown(side);
                        // Sent only when the second changes, not every frame.
                        SendTimeout(side, kCountdown, 0, left);
                    }
                }
                if (m_Countdown[side] == 0) EndTimeout(side);
            } else if (m_Requested[side]) {
                if (OnlineTeamManager::Instance()) OnlineTeamManager::Instance()->CancelPendingSubstitutions(side);
                StartTimeout(side);
            }
        }
    }
    ShowAlert();
}

void OnlineTimeoutManager::ApplyMessage(std::uint8_t header, std::uint8_t value, int sender)
{
    // Bit 0 is the side, bits 1 to 4 the kind and bits 5 to 7 the index. Header 0x2B reads as side
    // 1, kind 5 (kStarted) and index 1 (forced).
    int side = header & 1;
    const int kind = header >> 1 & 15;
    const int index = header >> 5 & 7;
    if (IsServing()) {
        // The server takes only the three client kinds and, further down, a client only the server
        // kinds, so neither acts on messages meant for the other.
        if (kind < kRequest || kind > kClientEnded) return;
        // A client speaks for its own side only: the session table's side of
        // the sender, whatever its header says.
        side = s_TimeoutLocal.sideOfClient ? s_TimeoutLocal.sideOfClient(sender) : DefaultSideOfClient(sender);
        if (side < 0) return;
        if (kind == kRequest)
            Request(index, side);
        else if (kind == kWithdraw)
            CancelRequest(side);
        else if (m_Running[side])
            EndTimeout(side);
        return;
    }
    // A client hears the serving console only.
    const int server = s_TimeoutLocal.serverId ? s_TimeoutLocal.serverId() : DefaultServerId();
    if (server >= 0 && sender != server) return;
    if (kind < kGranted || kind > kResetOrClose) return;
    // A message may arrive before the first Update; without this, that Update would reset away the
    // state set here.
    if (!m_Initialised) Reset();
    switch (kind) {
    case kGranted:
        if (index == 0) {
            m_Requested[side] = 1;
            ConfirmIndicator(side, 1);
            m_AutoSubs[side] = 0;
        } else {
            m_Requested[side] = 0;
            // An index other than 2 or 3 counts as one substitution, which keeps the stored number
            // within 1 to 3.
            const int subs = index == 2 ? 2 : (index == 3 ? 3 : 1);
            m_AutoSubs[side] = static_cast<std::uint8_t>(subs);
            ConfirmIndicator(side, subs + 1);
        }
        break;
    case kStarted:
        // Stored before starting because EndTimeout later reads it to decide whether the time-out
        // is charged.
        m_Forced = index != 0 ? 1 : 0;
        StartTimeout(side);
        break;
    case kCountdown:
        WarnCountdown(side);
        m_Countdown[side] = value;
        ShowAlert();
        break;
    case kEnded:
        if (m_Running[side]) {
            EndTimeout(side);
        } else {
            // The server also sends kEnded once automatic substitutions are made; no time-out runs
            // then, so only the grant and indicator are cleared.
            m_AutoSubs[side] = 0;
            ResetIndicator(side);
        }
        ShowAlert();
        break;
    case kWithdrawn:
        Withdraw(side);
        break;
    case kResetOrClose:
        if (index == 0) Reset();
        if (index == 1) Close();
        break;
    default:
        break;
    }
    LogTimeout(kind, side, index, kind == kCountdown ? value : (kind == kStarted ? kStartCountdown : 0));
}

void OnlineTimeoutManager::WarnCountdown(int side)
{
    // Update stores the new value before calling this, so on that path the values 6 down to 0 each
    // post a message.
    if (m_LocalPlays && side == m_LocalSide && m_Countdown[side] < 7 && s_TimeoutCalls.postMusicMessage)
        s_TimeoutCalls.postMusicMessage(2);
}

// Builds the line anew on each call and passes it on only when it differs from the last. Without
// name and text callbacks, menu 5 with home at 12 seconds gives "1824 : HOME: 12  AWAY: 806".
void OnlineTimeoutManager::ShowAlert()
{
    if (!IsTimeoutMenuShown()) {
        // Forgetting the text makes the next opening of the menu show it again, even if the
        // wording is the same.
        m_Alert.clear();
        return;
    }
    const auto text = [](int id) { return s_TimeoutCalls.gameText ? s_TimeoutCalls.gameText(id) : std::to_string(id); };
    const int menu = s_TimeoutCalls.timeoutMenuShown ? s_TimeoutCalls.timeoutMenuShown() : 0;
    int title = 1824;
    if (menu == 4) {
        int minute = 0;
        if (IsServing()) {
            minute = s_TimeoutCalls.clockMinute ? s_TimeoutCalls.clockMinute() : 0;
            const int period = s_TimeoutCalls.matchPeriod ? s_TimeoutCalls.matchPeriod() : 0;
            // Periods 2, 3, 4 and 6 replace the clock with a fixed minute: 45 picks title 417 and
            // 90 picks 418, whatever the running clock says.
            if (period == 2) minute = 45;
            if (period == 3 || period == 4 || period == 6) minute = 90;
        } else {
            minute = s_TimeoutCalls.shownMinute ? s_TimeoutCalls.shownMinute() : 0;
        }
        title = minute <= 84 ? 417 : (minute <= 102 ? 418 : 55);
    }
    std::string alert = text(title) + " : ";
    for (int side = 0; side < 2; ++side) {
        alert += s_TimeoutCalls.teamName ? s_TimeoutCalls.teamName(side) : (side == 0 ? "HOME" : "AWAY");
        alert += ": ";
        alert += m_Running[side] ? std::to_string(m_Countdown[side]) : text(806);
        if (side == 0) alert += "  ";
    }
    if (alert != m_Alert && s_TimeoutCalls.showAlert) s_TimeoutCalls.showAlert(alert);
    m_Alert = alert;
}

// Ids 0 to 8 reset, 9, 14 and 15 force time-outs for both sides, and 16 closes. Reset and close
// share one message kind, told apart by index 0 or 1.
void OnlineTimeoutManager::OnCutsceneEnd(int cutsceneId)
{
    OnlineTimeoutManager* self = Instance();
    if (!self) return;
    if (cutsceneId >= 0 && cutsceneId <= 8) {
        self->Reset();
        SendTimeout(0, kResetOrClose, 0, 0);
    } else if (cutsceneId == 9 || cutsceneId == 14 || cutsceneId == 15) {
        self->ForceTimeouts();
    } else if (cutsceneId == 16) {
        self->Close();
        SendTimeout(0, kResetOrClose, 1, 0);
    }
}

// Carries out waiting grants when the ball goes dead. Request sets either m_AutoSubs or
// m_Requested for a side, never both.
void OnlineTimeoutManager::OnDeadBall()
{
    OnlineTimeoutManager* self = Instance();
    if (!self || self->m_Closed) return;
    const bool menuOpen = s_TimeoutCalls.menuOpen && s_TimeoutCalls.menuOpen();
    const int menu = menuOpen && s_TimeoutCalls.timeoutMenuShown ? s_TimeoutCalls.timeoutMenuShown() : 0;
    for (int side = 0; side < 2; ++side) {
        if (self->m_AutoSubs[side]) {
            if (OnlineTeamManager::Instance()) OnlineTeamManager::Instance()->MakeAutomaticSubstitutions(side, self->m_AutoSubs[side]);
            self->ResetIndicator(side);
            SendTimeout(side, kEnded, 0, 0);
            self->m_AutoSubs[side] = 0;
        } else if (self->m_Requested[side] && (!menuOpen || menu == 2)) {
            // If another menu is open the request stays waiting, for a later dead ball or for
            // Update while a time-out is in progress.
            self->StartTimeout(side);
        }
    }
}
