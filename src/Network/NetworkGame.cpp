/*
 * Runs a console's side of a network match: pad queries, the in-game menu message, and the Manager
 * that does each frame's network work. StartOfFrame settles the role host migration gave, then
 * receives messages and shows a snapshot or feeds the network pads; EndOfFrame sends messages,
 * drains errors and updates the status display. Roles live in gMatchData's network flags, which
 * both halves read, while m_State and m_ErrorState decide how failures and role changes are
 * treated. An error may clear m_Running, after which StartOfFrame just steps the leaving.
 */
#include "Network/NetworkGame.h"
#include "Network/CutsceneSync.h"
#include "Network/MatchMessages.h"
#include "Network/MenuMessage.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/NetSituationDisplay.h"
#include "Network/Network.h"

#include "Network/ControllerServer.h"
#include "Network/NetworkPadDevices.h"
#include "foundation/Controller.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"

namespace NetworkGame {

int GetPadTeam(int pad) { return ControllerServer::GetSlotPadTeam(pad); }
int GetPadConfig(int pad) { return ControllerServer::GetSlotPadConfig(pad); }
int GetPadOption(int pad) { return ControllerServer::GetSlotPadOption(pad); }

int GetRemoteControllerLatency(int pad)
{
    if (gMatchData.m_NetworkGame == 0 || ControllerServer::IsSlotPlayedHere(pad)) return 0;
    const NetworkPadDevice* device = GetNetworkPad(pad);
    return device ? device->m_Latency : 0;
}

LocalPadDevice* GetLocalPad(int pad) { return gController[pad]; }
NetworkPadDevice* GetNetworkPad(int pad) { return pad >= 0 && pad < 8 ? gNetworkPadDevices[pad] : nullptr; }

// A handle is matched by its address, not by the number it points to, so a copy of the controller
// number finds no pad.
PadDevice* GetControllerPad(const int* handle)
{
    for (int pad = 0; pad < 8; ++pad) {
        if (handle != GetControllerHandle(pad)) continue;
        if (gMatchData.m_NetworkGame != 0) return GetNetworkPad(pad);
        return GetLocalPad(pad);
    }
    return nullptr;
}

// The pads are read by the game data's controller queries, which ask the
// network game's link for the network pads of a network match.
const int* GetControllerHandle(int pad) { return NetworkMatchLink::GetControllerHandle(pad); }
int GetControllerStatus(const int* handle) { return NetworkMatchLink::GetControllerStatus(handle); }
unsigned short GetControllerButtons(const int* handle) { return NetworkMatchLink::GetControllerButtons(handle); }
int IsControllerButtonDown(const int* handle, unsigned short mask)
{
    return NetworkMatchLink::IsControllerButtonDown(handle, mask);
}
float GetControllerAnalog(const int* handle, int channel) { return NetworkMatchLink::GetControllerAnalog(handle, channel); }

namespace {
Manager* s_pManager = nullptr;
int s_MenuAction = -1;
int s_MenuValue = -1;
int s_MenuMessages = 0;
}  // namespace

void SendMenuMessage(int action, int value)
{
    // Kept before the check for a registered message, so GetLastMenuMessage also reports and
    // counts actions that were not queued.
    s_MenuAction = action;
    s_MenuValue = value;
    ++s_MenuMessages;
    MenuMessage* message = MenuMessage::Registered();
    if (message == nullptr) return;
    message->m_Action = action;
    message->m_Value = value;
    // The message is queued before the sender and the local mark are written; those two serve the
    // action performed on this console right after.
    NetMessageManager::GetInstance()->QueueCopy(message);
    if (gpNetwork != nullptr && gpNetwork->GetMigration() != nullptr)
        message->m_Sender = gpNetwork->GetMigration()->GetOwnId();
    message->m_Local = true;
    message->PerformMessageAction(action);
}

void GetLastMenuMessage(int* action, int* value, int* count)
{
    *action = s_MenuAction;
    *value = s_MenuValue;
    *count = s_MenuMessages;
}

Manager* Manager::GetInstance() { return s_pManager; }

Manager* Manager::Create()
{
    // An earlier manager is deleted first, so each match starts from the member defaults, and
    // pointers taken from GetInstance before this call are no longer valid.
    Destroy();
    s_pManager = new Manager;
    return s_pManager;
}

void Manager::Destroy()
{
    delete s_pManager;
    s_pManager = nullptr;
}

void Manager::RecordMatchEnded()
{
    m_MatchEnded.flag = 1;
    m_MatchEnded.time = m_NetworkTime;
}
int Manager::FindPlayerEntity(int, short) const { return -1; }
void Manager::RefreshEntityFromSnapshot(int) {}
int Manager::GetPlayerEntityIndex(const void* model) const
{
    const MatchCalls& calls = GetMatchCalls();
    return calls.entityIndexOfModel && model ? calls.entityIndexOfModel(model) : 63;
}

}  // namespace NetworkGame

// The network match's frame work: role, failures and the messages.
#include "Network/GameplayStatsSync.h"
#include "Network/NetErrorQueue.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkFrameClock.h"
#include "Network/NetworkGameHost.h"
#include "Network/ReplayMessage.h"
#include "Network/SnapshotBuffer.h"
#include "Network/OnlineMatchMessages.h"
#include "Network/VoiceChat.h"
#include "Network/netinterface/NetClientList.h"
#include "Network/netinterface/TPGASInterface.h"
#include "foundation/EventManager.h"
#include "match/MatchFlowEvents.h"

namespace NetworkGame {

namespace {

constexpr std::uint32_t kGamePlay = 1;
constexpr std::uint32_t kGameNetworkClient = 8;
constexpr std::uint32_t kGameNetworkWait = 32;
constexpr float kSecondsPerFrame = 1.0f / 50.0f;

// An open in-game menu is left first, so the new one replaces it.
void ShowMenu(int type)
{
    if (NetworkGameHost::IsInGameMenuOpen()) NetworkGameHost::LeaveInGameMenu();
    NetworkGameHost::ShowInGameMenu(type);
}

NetMigrationServer* Migration() { return gpNetwork ? gpNetwork->GetMigration() : nullptr; }

int ActiveClients()
{
    return gpNetwork && gpNetwork->GetClients() ? gpNetwork->GetClients()->CountActiveClients() : 0;
}

int NetworkFrame()
{
    NetworkFrameClock* clock = NetworkFrameClock::GetInstance();
    return clock ? clock->GetFrame() : 0;
}

}  // namespace

void Manager::ShowSnapshot(NetMessageManager& messages)
{
    SnapshotBuffer* buffer = SnapshotBuffer::GetInstance();
    auto* shown = static_cast<ReplayMessage*>(messages.GetRegistered(ReplayMessage::kType));
    if (!buffer || !shown) return;
    // A cut-scene shows on its own.
    if (m_CutscenePlaying) return;
    const NetworkFrameClock* clock = NetworkFrameClock::GetInstance();
    // The interpolated snapshot is written into the registered replay message itself, and is
    // applied only when Interpolate succeeds and a hook is installed. Without a clock, frame 0 and
    // cycle 0 are asked for.
    if (buffer->Interpolate(clock ? clock->GetFrame() : 0, clock ? clock->m_CyclesIntoFrame : 0, *shown) &&
        ReplayMessage::ms_Hooks.apply)
        ReplayMessage::ms_Hooks.apply(*shown);
}

void Manager::Quit()
{
    m_QuitRequested = 1;
    m_Running = 0;
    // GentleQuit gets the address of m_QuitDone. While that stays 0, StartOfFrame calls it again
    // each frame, because m_Running is now 0.
    if (gpNetwork && !m_QuitDone) gpNetwork->GentleQuit(&m_QuitDone);
}

// A non-zero value makes HandleNetworkError ignore later records and keeps BecomeServer from
// restarting play. The time is in seconds: frame 500 gives 10.
void Manager::SetErrorState(int value)
{
    m_ErrorState = value;
    m_ErrorTime = float(NetworkFrame()) * kSecondsPerFrame;
}

int Manager::MenuOfState(int state, bool totalLoss)
{
    switch (state) {
    case 4:
    case 7: return totalLoss ? 27 : 29;
    case 5: return 27;
    case 6: return 28;
    case 8: return 26;
    case 9: return 30;
    default: return -1;
    }
}

// Turns the record's class into a state, the state into a menu, and decides whether to leave.
// Class 5, for example, gives state 4 and menu 29 and play goes on; class 4 gives state 7 and the
// same menu, but sets the error state and quits.
void Manager::HandleNetworkError(const NetErrorRecord& record)
{
    if (m_ErrorState) return;
    int state;
    switch (record.m_Class) {
    case 0: state = 8; break;
    case 1:
    case 2: state = 5; break;
    case 3: state = 6; break;
    case 4: state = 7; break;
    case 5: state = 4; break;
    case 6:
        // A client left: the game slots decide.
        if (NetMigrationServer* migration = Migration())
            NoteSlotsLeft([&] { ControllerServer::HandleClientLeft(*migration, ActiveClients()); });
        // Returns before m_State is touched: one client leaving changes the slot table and shows
        // no menu.
        return;
    case 7: state = 9; break;
    default: state = 8; break;
    }
    m_State = state;
    Log("NETERROR", "code %d class %d state %d", record.m_Code, record.m_Class, state);
    // The link statistics are not kept per match yet: never a total loss.
    ShowMenu(MenuOfState(state, false));
    // State 4 is the serving console gone while host migration looks for
    // the next: a notice, and play goes on once a console takes over.
    if (state != 4 && state != 6 && state != 8) SetErrorState(1);
    // State 4 leaves m_Running at 1 and m_ErrorState at 0, which lets StartOfFrame take the next
    // role and BecomeServer restart play.
    if (state != 4) Quit();
}

namespace {
void SendNetworkStatus(int code, std::uint8_t value)
{
    NetworkStatusEvent event;
    event.code = code;
    event.value = value;
    gEventManager.m_NetworkStatusEvents.Send(&event);
}
}  // namespace

void Manager::SetStallIndicator(int on)
{
    // Brought to 0 or 1 so that the comparison with the stored value catches real changes only,
    // and an event goes out once per change.
    on = on ? 1 : 0;
    if (on == m_StallShown) return;
    m_StallShown = on;
    SendNetworkStatus(on ? 0 : 1, 255);
}

// A stall outranks a poor rating: rating 1 alone gives icon 0, but on a client whose carry count
// has reached kMaxCarry it gives icon 1 and true. The carry count is ignored on the serving
// console.
bool Manager::IsStalled(int rating, bool client, int carried, int* icon)
{
    const bool stalled = rating == 2 || (client && carried >= SnapshotBuffer::kMaxCarry);
    *icon = stalled ? 1 : rating == 1 ? 0 : -1;
    return stalled;
}

// Runs every frame, but the talker and voice events go out only when the value differs from the
// one last sent. A missing transport counts as rating 0 and a missing buffer as nothing carried.
void Manager::UpdateConnectionStatus()
{
    const TPGASInterface* transport = gpNetwork ? gpNetwork->GetTransport() : nullptr;
    const int rating = transport ? transport->GetLastRating() : 0;
    const bool serving = gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0;
    const SnapshotBuffer* buffer = SnapshotBuffer::GetInstance();
    int icon = -1;
    SetStallIndicator(IsStalled(rating, !serving, buffer ? buffer->GetCarryCount() : 0, &icon) ? 1 : 0);
    NetworkGameHost::ShowConnectionQualityIcon(icon);
    // The talker shown: none for this console's own talk or without a
    // headset.
    const NetMigrationServer* migration = Migration();
    const int own = migration ? migration->GetOwnId() : 0;
    const VoiceTalkState& talk = VoiceControlMessage::ms_Talk;
    // 255 stands for no talker. Anything outside 0 to 254 becomes 255, so the value fits the byte
    // it is stored in and sent as.
    int talker = talk.m_Talker >= 0 && talk.m_Talker < 255 ? talk.m_Talker : 255;
    if (talker == own || VoiceChat::Get().m_Device.load() == -1) talker = 255;
    if (talker != m_TalkerShown) {
        m_TalkerShown = std::uint8_t(talker);
        SendNetworkStatus(7, m_TalkerShown);
    }
    int voice = 0;
    for (int i = 0; i < talk.m_Count && i < VoiceTalkState::kClients; ++i)
        if (talk.m_Ids[i] == own) voice = talk.m_States[i];
    // States other than 1 and 2 fold into 0, so a move between them sends nothing. Events are 4
    // for state 1, 5 for state 2 and 6 for the rest.
    if (voice != 1 && voice != 2) voice = 0;
    if (voice != m_VoiceState) {
        m_VoiceState = voice;
        SendNetworkStatus(voice == 1 ? 4 : voice == 2 ? 5 : 6, 255);
    }
}

// Both modes empty the queue. With three records waiting, handleAll handles them in order, while
// without it the first two are dropped and just the third is handled.
void Manager::DrainErrors(bool handleAll)
{
    NetErrorQueue* errors = gpNetwork ? gpNetwork->GetErrors() : nullptr;
    if (!errors) return;
    NetErrorRecord record{};
    NetErrorRecord last{};
    bool any = false;
    while (errors->Pop(&record)) {
        if (handleAll) HandleNetworkError(record);
        last = record;
        any = true;
    }
    if (any && !handleAll) HandleNetworkError(last);
}

// The restart stays pending until TakePendingRestart is called, which clears it.
void Manager::ResetAfterRoleChange()
{
    if (gpNetwork) gpNetwork->FlushBuffers();
    ++m_RoleChanges;
    m_PendingRestart = 1;
}

void Manager::BecomeServer()
{
    // A console that already serves keeps its slots, buffers and match state when the role is
    // confirmed again.
    if (gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER]) return;
    gMatchData.m_NetworkFlags[MatchData::NETWORK_RUNS_LOGIC] = 1;
    gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 1;
    // Done while m_State still holds the old state: NoteSlotsLeft must see kStateWaitingForRole at
    // the first role decision so that it does not report empty slots as left.
    ReassignGameSlots();
    m_TimeoutPauseRequested = 0;
    DestroyPenaltyControl();
    if (IsServing())
        CutsceneSync::Get().OnBecomeServer();
    else
        CutsceneSync::Get().Reset();
    if (NetMessageManager* messages = NetMessageManager::GetInstance())
        if (auto* sounds = static_cast<SoundMessage*>(messages->GetRegistered(SoundMessage::kType))) sounds->Reset();
    if (SnapshotBuffer* buffer = SnapshotBuffer::GetInstance()) buffer->Clear();
    // What the clients were told is what this console last heard.
    GameplayStatsUpdateMessage::ResetCopy();
    if (m_State != kStateWaitingForRole && m_ErrorState == 0) {
        // The server left during play: a notice, and play goes on from here.
        ShowMenu(29);
        ResetAfterRoleChange();
        m_StartFlag = 1;
    }
    if (m_State == kStateWaitingForRole) {
        // Arms the start in EndOfFrame. At 50 frames a second 250 frames are five seconds: with
        // the counter at 1000 the match may start from frame 1251.
        m_IntroCutsceneStarted = 0;
        m_IntroCutsceneDue = NetworkFrame() + 250;
    }
    // Set last, because the steps above still choose by the old state.
    m_State = kStateRoleSwitched;
}

// Runs a change of the slot table, then compares each slot's holder with the one remembered. If
// slot 3 goes from client 2 to -1, bit 3 (value 8) is added to m_SlotsLeft; passing from client 2
// to client 5 adds nothing. Bits gather until TakeSlotsLeft. The holder array and the byte mask
// have room for 8 slots, so kSlots must not exceed 8.
template <typename Change>
void Manager::NoteSlotsLeft(Change change)
{
    change();
    // The slots whose console is no longer in the session (host migration
    // forgets every holder while it settles: the holders of the last table
    // are kept here).
    for (int s = 0; s < ControllerServer::kSlots; ++s) {
        const int holder = ControllerServer::GetSlotClientId(s);
        if (m_State != kStateWaitingForRole && m_SlotHolders[s] != -1 && holder == -1)
            m_SlotsLeft |= std::uint8_t(1u << s);
        // Updated even while waiting for a role, so the first comparison during play starts from
        // the real holders.
        m_SlotHolders[s] = holder;
    }
}

void Manager::ReassignGameSlots()
{
    if (NetMigrationServer* migration = Migration())
        NoteSlotsLeft([&] { ControllerServer::AssignGameSlots(*migration, ActiveClients()); });
}

// Unlike BecomeServer this has no early return: a client that moves to another serving console
// must clear its buffer and restart play too.
void Manager::BecomeClient()
{
    ReassignGameSlots();
    gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 0;
    // Gives 0 in a network match, where the serving console runs the logic, and 1 outside one.
    gMatchData.m_NetworkFlags[MatchData::NETWORK_RUNS_LOGIC] = 1 - (gMatchData.m_NetworkGame != 0 ? 1 : 0);
    m_TimeoutPauseRequested = 0;
    CreatePenaltyControl();
    CutsceneSync::Get().Reset();
    if (SnapshotBuffer* buffer = SnapshotBuffer::GetInstance()) buffer->Clear();
    if (m_State != kStateWaitingForRole) {
        ShowMenu(29);
        ResetAfterRoleChange();
    }
    m_State = kStateRoleSwitched;
}

// The clock is sampled first because ShowSnapshot uses the cycles into the frame. The role is
// settled before the messages are handled, so a new role already governs the rest of this frame.
std::uint32_t Manager::StartOfFrame(std::uint32_t gameState)
{
    if (NetworkFrameClock* clock = NetworkFrameClock::GetInstance()) clock->BeginFrame();
    if (!m_Running) {
        if (!m_QuitDone && gpNetwork) gpNetwork->GentleQuit(&m_QuitDone);
        return 0;
    }
    // With a connection missing, only the newest error is acted on here; EndOfFrame handles every
    // record left in the queue.
    if (gpNetwork && !gpNetwork->IsEveryoneConnected()) DrainErrors(false);
    std::uint32_t request = 0;
    // Host migration settled this console's role: a first decision, or a
    // change of the serving console.
    if (NetMigrationServer* migration = Migration(); migration && migration->IsStarted()) {
        const int state = migration->GetState();
        const bool serving = state == NetMigrationServer::kServing;
        const bool client = state == NetMigrationServer::kClient;
        const bool servedHere = gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0;
        // A client whose serving console went stays a client of the next.
        const bool newSession = m_SessionsSeen >= 0 && migration->GetEstablishedCount() != m_SessionsSeen;
        // Three cases call for a role change: the first decision, a role that differs from the
        // server flag, and a changed session count. A client that saw count 2 and now reads 3 runs
        // BecomeClient again although its role is the same. The -1 before the first decision does
        // not count as a change.
        if ((serving || client) && (m_State == kStateWaitingForRole || serving != servedHere || newSession))
            m_RoleChangePending = 1;
        if (m_RoleChangePending && (serving || client)) {
            if (serving) {
                BecomeServer();
                request = kGamePlay;
            } else {
                BecomeClient();
                request = kGameNetworkClient;
            }
            m_RoleChangePending = 0;
            m_SessionsSeen = migration->GetEstablishedCount();
        }
    }
    // While waiting, no messages are received and no pads or snapshots are updated, but a role
    // settled above still returns its request.
    if ((gameState & kGameNetworkWait) != 0) return request;
    NetMessageManager* messages = NetMessageManager::GetInstance();
    const bool serving = gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0;
    if (messages) {
        // A client syncs its clock before it executes messages and shows a snapshot after them, so
        // that what has just arrived can be used in the same frame.
        if (!serving) messages->SyncClock();
        messages->ReceiveAndExecute();
        if (!serving) ShowSnapshot(*messages);
    }
    if (serving) ControllerServer::UpdateNetworkPads(ControllerServer::GetRemoteInputHistory());
    if (m_AirLaunchCountdown > 0) --m_AirLaunchCountdown;
    if (!serving) {
        // A client steps the penalty control by one fiftieth of a second. The state request that
        // follows gives way to a role request made above.
        UpdatePenaltyControl(1.0f / 50.0f);
        // The game state the serving console is in.
        if (request == 0) request = GetStateRequest(gameState);
    } else if (GetMatchCalls().isSetPiece && !GetMatchCalls().isSetPiece()) {
        // Repeated on each frame outside a set piece, so the next set piece finds the taker armed
        // to be sent once.
        RearmSetPieceTaker();
    }
    return request;
}

// Messages are updated before FlushBuffers so that they leave in this frame, and errors are
// drained after it so that failures of the sending are handled at once.
void Manager::EndOfFrame(std::uint32_t gameState)
{
    if (!m_Running) return;
    if ((gameState & kGameNetworkWait) != 0) {
        if (gpNetwork && !gpNetwork->FlushBuffers()) DrainErrors(false);
        return;
    }
    NetMigrationServer* migration = Migration();
    // -1 means host migration is absent or not started and counts as connected. While it is
    // settling in some other state no messages are updated, yet the buffers are still flushed and
    // the errors drained.
    const int state = migration && migration->IsStarted() ? migration->GetState() : -1;
    // Without host migration the role was fixed at the join.
    const bool connected = state == -1 || state == NetMigrationServer::kServing || state == NetMigrationServer::kClient;
    if (connected) {
        if (gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER]) GameplayStatsUpdateMessage::UpdateSync();
        if (NetMessageManager* messages = NetMessageManager::GetInstance()) {
            messages->UpdateMessages();
            messages->EndFrame();
        }
    }
    // The serving console starts the match some five seconds after the
    // roles settled: the wait menu goes and every console may start.
    if (connected && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] && !m_IntroCutsceneStarted &&
        NetworkFrame() > m_IntroCutsceneDue) {
        if (NetworkGameHost::IsInGameMenuOpen()) NetworkGameHost::LeaveInGameMenu();
        m_StartFlag = 1;
        // Makes this happen once. The member starts at 1, and here only BecomeServer, when it was
        // waiting for a role, sets it to 0.
        m_IntroCutsceneStarted = 1;
    }
    if (gpNetwork && !gpNetwork->FlushBuffers()) DrainErrors(false);
    DrainErrors(true);
    // Tested again because an error handled just above may have called Quit.
    if (m_Running) UpdateConnectionStatus();
}

}  // namespace NetworkGame
