/*
 * Carries time-outs, team changes, speech, the right to speak and the crowd's values between the
 * consoles. To send a change, a Send function fills the one registered message of its kind and
 * queues a copy, which Write turns into bits; Read takes the bits in the same order and hands them
 * to the time-out manager, the team manager, the voice chat or the shared talk state. Speaking is
 * a request and an answer: a client asks, the server decides in its Update and tells the others.
 * The pools must be installed before a Send can find its message.
 */
#include "Network/OnlineMatchMessages.h"

#include "Network/BitStream.h"
#include "Network/MatchMessages.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkClock.h"
#include "Network/NetworkGame.h"
#include "Network/OnlineTeamManager.h"
#include "Network/OnlineTimeoutManager.h"
#include "Network/VoiceChat.h"
#include "Network/ControllerServer.h"
#include "foundation/PadDevice.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint16_t kTalkButton = 0x200;

template <typename T>
T* RegisteredOf()
{
    // Without a manager the answer is nullptr, and each Send then drops its change without a word.
    // It also means that a Send which found a message may use the manager unchecked.
    NetMessageManager* manager = NetMessageManager::GetInstance();
    return manager ? static_cast<T*>(manager->GetRegistered(T::kType)) : nullptr;
}

const NetMigrationServer* OnlineMigration() { return gpNetwork ? gpNetwork->GetMigration() : nullptr; }

// A client hears the serving console only (any console before the session
// has one).
bool FromServer(const NetMessageEntry& entry)
{
    // An installed ms_ServerId decides alone. Otherwise any sender passes until the migration has
    // started, and from then on only its server does.
    if (VoiceControlMessage::ms_ServerId) return entry.m_Sender == VoiceControlMessage::ms_ServerId();
    const NetMigrationServer* migration = OnlineMigration();
    return !migration || !migration->IsStarted() || entry.m_Sender == migration->GetServerId();
}

int DefaultOwnId()
{
    const NetMigrationServer* migration = OnlineMigration();
    return migration ? migration->GetOwnId() : 0;
}

unsigned DefaultNow() { return gNetworkClock.GetMilliseconds(); }

int DefaultPadButtons()
{
    const int slot = NetworkGame::ControllerServer::GetFirstLocalLeadSlot();
    // -1 means no pad to read, which differs from 0, a pad with no button down; the voice
    // control's Update relies on the difference.
    if (slot < 0) return -1;
    const PadDevice* pad = reinterpret_cast<const PadDevice*>(NetworkGame::ControllerServer::GetLocalPadForSlot(slot));
    return pad ? pad->m_Buttons : -1;
}

bool DefaultCutscenePlaying()
{
    const NetworkGame::Manager* game = NetworkGame::Manager::GetInstance();
    return game != nullptr && game->m_CutscenePlaying != 0;
}

}  // namespace

void InstallOnlineMatchMessages(NetMessageManager& manager)
{
    InstallMessagePool<TimeoutMessage>(manager);
    InstallMessagePool<OnlineTeamManagerMessage>(manager);
    InstallMessagePool<VoiceMessage>(manager);
    InstallMessagePool<VoiceControlMessage>(manager);
    InstallMessagePool<CrowdStateMessage>(manager);
}

// ---------------------------------------------------------------- time-outs

int TimeoutMessage::SizeOfKind(int kind)
{
    // The size in bytes, header included. 0 marks a kind that does not exist, which Write leaves
    // out and Read drops.
    if (kind == 6) return 2;
    if (kind == 0 || kind >= 10) return 0;
    return 1;
}

void TimeoutMessage::Send(int side, int kind, int index, int value)
{
    TimeoutMessage* registered = RegisteredOf<TimeoutMessage>();
    if (!registered) return;
    registered->m_Header = PackChangeHeader(side, kind, index);
    // Kinds of one byte leave the old m_Value standing; Write never sends it for them.
    if (SizeOfKind(kind) == 2) registered->m_Value = static_cast<std::uint8_t>(value);
    NetMessageManager::GetInstance()->QueueCopy(registered);
}

NetMessage* TimeoutMessage::Clone()
{
    TimeoutMessage* copy = AllocateMessageCopy(*this);
    if (copy) copy->m_Header = m_Header, copy->m_Value = m_Value;
    return copy;
}

void TimeoutMessage::Update()
{
    if (OnlineTimeoutManager* timeouts = OnlineTimeoutManager::Instance()) timeouts->Update();
}

void TimeoutMessage::Write(BitStream& stream)
{
    const int size = Size();
    if (size == 0) return;
    stream.WriteBits(m_Header, 8);
    if (size == 2) stream.WriteBits(m_Value, 8);
}

void TimeoutMessage::Read(BitStream& stream, const NetMessageEntry& entry, NetMessage*)
{
    const auto header = static_cast<std::uint8_t>(stream.ReadBits(8));
    // The kind sits in bits 1 to 4 of the header: 12 >> 1 & 15 is 6, the kind that carries a value
    // byte.
    const int size = SizeOfKind(header >> 1 & 15);
    const auto value = size == 2 ? static_cast<std::uint8_t>(stream.ReadBits(8)) : std::uint8_t(0);
    // Tested after the last read, so a message cut short is dropped whole and never half applied.
    if (stream.Failed() || size == 0) return;
    if (OnlineTimeoutManager* timeouts = OnlineTimeoutManager::Instance()) timeouts->ApplyMessage(header, value, entry.m_Sender);
}

// ---------------------------------------------------------------- team changes

int OnlineTeamManagerMessage::SizeOf(int kind, int index)
{
    // Sizes count the header byte, so 7 means six bytes of data and 1 means the header alone.
    // Write and Read both take their length from here, so consoles that disagree on this table
    // would misread each other's messages.
    switch (kind) {
    case 1:
    case 3:
        return 7;
    case 2:
        return index == 0 || index == 5 || index == 6 ? 1 : 5;
    case 4:
    case 6:
        return 3;
    case 5:
    case 7:
        return 1;
    default:
        return 0;
    }
}

void OnlineTeamManagerMessage::Send(int side, int kind, int index, const std::uint8_t* data, int length)
{
    OnlineTeamManagerMessage* registered = RegisteredOf<OnlineTeamManagerMessage>();
    if (!registered) return;
    registered->m_Header = PackChangeHeader(side, kind, index);
    const int size = SizeOf(kind, index);
    // Cleared first because the line-up is OR-ed in below and would otherwise mix with the change
    // sent before.
    std::memset(registered->m_Data, 0, sizeof registered->m_Data);
    if (size > 1 && data != nullptr) {
        if (kind == 1) {
            // A line-up that is too short is not sent at all. Full ones are packed two values to a
            // byte, the even one in the low half: 3 and 10 become 0xA3.
            if (length < kLineupValues) return;
            for (int i = 0; i < kLineupValues; ++i)
                registered->m_Data[i / 2] |= static_cast<std::uint8_t>((data[i] & 15) << (i % 2 ? 4 : 0));
        } else if (length + 1 == size) {
            // Copied only when the caller's length is exactly the size without the header;
            // otherwise the change goes out with zeroed data.
            std::memcpy(registered->m_Data, data, std::size_t(length));
        }
    }
    NetMessageManager::GetInstance()->QueueCopy(registered);
}

NetMessage* OnlineTeamManagerMessage::Clone()
{
    OnlineTeamManagerMessage* copy = AllocateMessageCopy(*this);
    if (copy) {
        copy->m_Header = m_Header;
        std::memcpy(copy->m_Data, m_Data, sizeof m_Data);
    }
    return copy;
}

void OnlineTeamManagerMessage::Write(BitStream& stream)
{
    const int size = Size();
    if (size == 0) return;
    stream.WriteBits(m_Header, 8);
    if (size < 2) return;
    if ((m_Header >> 1 & 15) == 1) {
        // Low half first, the order in which Send packed them: 0xA3 goes out as 3, then 10.
        for (int i = 0; i < kLineupValues; ++i) stream.WriteBits(m_Data[i / 2] >> (i % 2 ? 4 : 0) & 15, 4);
    } else {
        stream.WriteBytes(m_Data, size - 1);
    }
}

void OnlineTeamManagerMessage::Read(BitStream& stream, const NetMessageEntry& entry, NetMessage*)
{
    const auto header = static_cast<std::uint8_t>(stream.ReadBits(8));
    // Kind and index both come from the header, as the size of kind 2 depends on the index. Header
    // 68 gives kind 2 and index 2, so five bytes in all and four still to read.
    const int kind = header >> 1 & 15, size = SizeOf(kind, header >> 5 & 7);
    // Zeroed, so that kinds without data hand over zeros. A line-up arrives here with one value in
    // each byte, not in the packed form of m_Data.
    std::uint8_t data[16] = {};
    if (size >= 2) {
        if (kind == 1)
            for (int i = 0; i < kLineupValues; ++i) data[i] = static_cast<std::uint8_t>(stream.ReadBits(4));
        else
            stream.ReadBytes(data, size - 1);
    }
    if (stream.Failed() || size == 0) return;
    if (OnlineTeamManager* teams = OnlineTeamManager::Instance()) teams->ApplyMessage(header, data, entry.m_Sender);
}

// ---------------------------------------------------------------- voice

int VoiceMessage::ms_Refused = 0;

NetMessage* VoiceMessage::Clone()
{
    VoiceMessage* copy = AllocateMessageCopy(*this);
    if (copy) {
        std::memcpy(copy->m_Packets, m_Packets, sizeof m_Packets);
        std::memcpy(copy->m_Lengths, m_Lengths, sizeof m_Lengths);
        copy->m_Count = m_Count;
    }
    return copy;
}

void VoiceMessage::Update()
{
    VoiceChat& voice = VoiceChat::Get();
    // Goes on sending after transmission stops for as long as packets wait, so the end of a
    // sentence is not cut off.
    m_SendEnabled = voice.IsInitialised() && (voice.m_Transmit || voice.HasOutgoingPacket()) ? 1 : 0;
}

int VoiceMessage::Size()
{
    // One byte for the count, then a length byte and the data for each packet: packets of 20 and
    // 30 bytes make 1 + 21 + 31 = 53.
    int size = 1;
    for (int i = 0; i < m_Count; ++i) size += m_Lengths[i] + 1;
    return size;
}

void VoiceMessage::Write(BitStream& stream)
{
    VoiceChat& voice = VoiceChat::Get();
    m_Count = 0;
    // The packets are gathered before anything is written because their count goes first in the
    // stream. What exceeds kMaxPackets stays with the voice chat for the next message.
    while (voice.IsInitialised() && m_Count < kMaxPackets) {
        const int length = voice.TakeOutgoingPacket(m_Packets[m_Count], kMaxPacketBytes, 1);
        if (length == 0) break;
        m_Lengths[m_Count++] = length;
    }
    stream.WriteBits(static_cast<std::uint32_t>(m_Count), 8);
    for (int i = 0; i < m_Count; ++i) {
        stream.WriteBits(static_cast<std::uint32_t>(m_Lengths[i]), 8);
        stream.WriteBytes(m_Packets[i], m_Lengths[i]);
    }
}

void VoiceMessage::Read(BitStream& stream, const NetMessageEntry& entry, NetMessage*)
{
    const int count = static_cast<int>(stream.ReadBits(8));
    if (stream.Failed()) return;
    if (count > kMaxPackets) {
        ++ms_Refused;
        return;
    }
    // Speech is heard from the console whose turn it is only.
    const VoiceTalkState& talk = VoiceControlMessage::ms_Talk;
    // Everyone is heard while control or arbitration is off; otherwise only the current talker is.
    // Packets of others are still read below, so the rest of the stream stays in step.
    const bool heard = !talk.m_ControlEnabled || !talk.m_Arbitration || talk.m_Talker == (entry.m_Sender & 15);
    VoiceChat& voice = VoiceChat::Get();
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(stream.ReadBits(8));
        // A length of eight bits can reach 255, so even a packet above kMaxPacketBytes fits here
        // and can be read past and counted as refused.
        std::uint8_t packet[255];
        stream.ReadBytes(packet, length);
        if (stream.Failed()) return;
        if (length == 0 || length > kMaxPacketBytes) {
            ++ms_Refused;
            continue;
        }
        if (heard && voice.IsInitialised()) voice.PutIncomingPacket(packet, length, 1);
    }
}

// ---------------------------------------------------------------- speaking

VoiceTalkState VoiceControlMessage::ms_Talk;
// Replaceable sources for this console's id, the clock, the pad buttons and the server's id. A
// null pointer selects the Default functions above, or the migration's server in FromServer.
int (*VoiceControlMessage::ms_OwnId)() = nullptr;
unsigned (*VoiceControlMessage::ms_Now)() = nullptr;
int (*VoiceControlMessage::ms_PadButtons)() = nullptr;
int (*VoiceControlMessage::ms_ServerId)() = nullptr;

// Empties the table and the turn but leaves the control, arbitration and held-button flags as they
// are.
void VoiceTalkState::Reset()
{
    if (m_Talker >= 0) NetworkGame::Log("NETVOICE", "%d", -1);
    m_Talker = -1;
    m_TurnEnd = 0;
    std::fill(std::begin(m_States), std::end(m_States), int(kSilent));
    std::fill(std::begin(m_Ids), std::end(m_Ids), -1);
    m_Count = 0;
}

// Gives the client's slot and adds an unknown client as silent, so even a question through StateOf
// can fill the table. Once kClients are known, a new one gets -1.
int VoiceTalkState::Find(int client)
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Ids[i] == client) return i;
    if (m_Count >= kClients) return -1;
    m_Ids[m_Count] = client;
    m_States[m_Count] = kSilent;
    return m_Count++;
}

int VoiceTalkState::StateOf(int client)
{
    const int slot = Find(client);
    return slot < 0 ? kSilent : m_States[slot];
}

void VoiceTalkState::Set(int client, int state, int own, unsigned now)
{
    const int slot = Find(client);
    if (slot < 0) return;
    if (state == kTalking) {
        // This console starts to talk only while it is still asking. A turn that arrives after the
        // button was let go finds kAskStop and is ignored.
        if (client == own && m_States[slot] != kAsk) return;
        m_States[slot] = kTalking;
        if (m_Talker != client) NetworkGame::Log("NETVOICE", "%d", client);
        m_Talker = client;
        // Granting again to the same talker moves the end of the turn forward.
        m_TurnEnd = now + kTurnMilliseconds;
        if (client == own) VoiceChat::Get().m_Transmit = 1;
    } else if (state == kSilent) {
        m_States[slot] = kSilent;
        // Only the talker's own silence frees the turn; another client falling silent leaves it
        // alone.
        if (m_Talker == client) {
            m_Talker = -1;
            NetworkGame::Log("NETVOICE", "%d", -1);
        }
        if (client == own) VoiceChat::Get().m_Transmit = 0;
    } else {
        m_States[slot] = state;
    }
}

// Makes at most one change and returns the client it concerns, or -1, so that Update can send one
// message for it. A free turn goes to the first asker in slot order. While someone talks, an asker
// waits until the turn runs out or is given back, and is served by a later call.
int VoiceTalkState::Decide(unsigned now)
{
    const int own = VoiceControlMessage::ms_OwnId ? VoiceControlMessage::ms_OwnId() : DefaultOwnId();
    for (int i = 0; i < m_Count; ++i) {
        const int client = m_Ids[i];
        if (m_States[i] == kAsk && m_Talker < 0) {
            Set(client, kTalking, own & 15, now);
            return client;
        }
        // The signed difference keeps this right when the clock wraps: with the end at 5 and now
        // at 0xFFFFFFF0 it is -21, so the turn still runs.
        if (client == m_Talker && static_cast<int>(now - m_TurnEnd) > 0) {
            Set(client, kSilent, own & 15, now);
            return client;
        }
        if (m_States[i] == kAskStop) {
            Set(client, kSilent, own & 15, now);
            return client;
        }
    }
    return -1;
}

NetMessage* VoiceControlMessage::Clone()
{
    VoiceControlMessage* copy = AllocateMessageCopy(*this);
    if (copy) copy->m_Client = m_Client, copy->m_State = m_State;
    return copy;
}

void VoiceControlMessage::Send(int client, int state)
{
    VoiceControlMessage* registered = RegisteredOf<VoiceControlMessage>();
    if (!registered) return;
    // Held to four bits, the width Write sends, so what is kept matches what receivers read.
    registered->m_Client = client & 15;
    registered->m_State = state & 15;
    NetMessageManager::GetInstance()->QueueCopy(registered);
}

void VoiceControlMessage::Write(BitStream& stream)
{
    stream.WriteBits(static_cast<std::uint32_t>(m_Client & 15), 4);
    stream.WriteBits(static_cast<std::uint32_t>(m_State & 15), 4);
}

void VoiceControlMessage::Read(BitStream& stream, const NetMessageEntry& entry, NetMessage*)
{
    const int client = static_cast<int>(stream.ReadBits(4));
    const int state = static_cast<int>(stream.ReadBits(4));
    if (stream.Failed()) return;
    const int own = (ms_OwnId ? ms_OwnId() : DefaultOwnId()) & 15;
    const unsigned now = ms_Now ? ms_Now() : DefaultNow();
    if (NetworkGame::IsServing()) {
        // A client asks for itself only; the server decides who talks.
        if (client != (entry.m_Sender & 15) || (state != VoiceTalkState::kAsk && state != VoiceTalkState::kAskStop)) return;
        // Only records the wish; the turn itself is given or ended by Decide in the server's
        // Update.
        ms_Talk.Set(client, state, own, now);
        return;
    }
    if (!FromServer(entry)) return;
    // The server's word is taken for every client, this one included, whose own turn must still
    // pass the check in Set.
    ms_Talk.Set(client, state, own, now);
}

void VoiceControlMessage::Update()
{
    VoiceTalkState& talk = ms_Talk;
    const int own = (ms_OwnId ? ms_OwnId() : DefaultOwnId()) & 15;
    const unsigned now = ms_Now ? ms_Now() : DefaultNow();
    if (!talk.m_ControlEnabled) {
        const int slot = talk.Find(own);
        // Set refuses this console a turn it has not asked for, so the request is entered directly
        // first. With control off this happens on every update, which keeps transmission on and
        // sends no message.
        if (slot >= 0) talk.m_States[slot] = VoiceTalkState::kAsk;
        talk.Set(own, VoiceTalkState::kTalking, own, now);
        return;
    }
    const int buttons = ms_PadButtons ? ms_PadButtons() : DefaultPadButtons();
    const bool held = buttons >= 0 && (buttons & kTalkButton) != 0;
    if (!talk.m_Arbitration) {
        // Without arbitration the button alone decides, and only its changes count: pressing
        // starts the talk and releasing ends it, both on this console and without asking the
        // server.
        if (held && !talk.m_TalkHeld) {
            talk.m_TalkHeld = 1;
            const int slot = talk.Find(own);
            if (slot >= 0) talk.m_States[slot] = VoiceTalkState::kAsk;
            talk.Set(own, VoiceTalkState::kTalking, own, now);
        } else if (!held && talk.m_TalkHeld) {
            talk.m_TalkHeld = 0;
            talk.Set(own, VoiceTalkState::kSilent, own, now);
        }
        return;
    }
    // With no pad to read, the held state is kept, so a missing pad does not count as letting go.
    if (buttons >= 0) {
        if (talk.m_TalkHeld && !held) {
            talk.m_TalkHeld = 0;
            // The local state changes before the message leaves, so a late grant is already
            // refused.
            talk.Set(own, VoiceTalkState::kAskStop, own, now);
            Send(own, VoiceTalkState::kAskStop);
        } else if (!talk.m_TalkHeld && held && talk.StateOf(own) == VoiceTalkState::kSilent &&
                   VoiceChat::Get().m_Device >= 0) {
            // Marked as held only when the request is really made. A button pressed while an
            // earlier turn is still closing therefore asks as soon as the state is silent again.
            talk.m_TalkHeld = 1;
            talk.Set(own, VoiceTalkState::kAsk, own, now);
            Send(own, VoiceTalkState::kAsk);
        }
    }
    if (NetworkGame::IsServing()) {
        const int changed = talk.Decide(now);
        // The state is read after Decide has changed it, so clients are told the outcome: talking
        // or silent.
        if (changed >= 0) Send(changed, talk.StateOf(changed));
    }
}

// ---------------------------------------------------------------- crowd

float CrowdStateMessage::ms_Values[2][3] = {};
// Optional hooks to the crowd itself. Without a getter Write sends ms_Values, and Read stores
// there whether or not a setter is installed.
float (*CrowdStateMessage::ms_GetValue)(int side, int which) = nullptr;
void (*CrowdStateMessage::ms_SetValue)(int side, int which, float value) = nullptr;
bool (*CrowdStateMessage::ms_CutscenePlaying)() = nullptr;

NetMessage* CrowdStateMessage::Clone()
{
    CrowdStateMessage* copy = AllocateMessageCopy(*this);
    if (copy) copy->m_Step = m_Step, copy->m_Side = m_Side, copy->m_Value = m_Value;
    return copy;
}

void CrowdStateMessage::Update()
{
    const bool cutscene = ms_CutscenePlaying ? ms_CutscenePlaying() : DefaultCutscenePlaying();
    // Only the serving console sends, and it pauses during cut-scenes.
    m_SendEnabled = NetworkGame::IsServing() && !cutscene ? 1 : 0;
}

// Sends one value a time in a cycle of six: three steps for one side, then three for the other. A
// lost message is thus made good when its value comes round again.
void CrowdStateMessage::Write(BitStream& stream)
{
    const auto value = [](int side, int which) {
        return ms_GetValue ? ms_GetValue(side, which) : ms_Values[side][which];
    };
    const int side = m_Side & 1, step = m_Step % 3;
    // Steps 1 and 2 carry values 2 and 1, an order Read must mirror. Values 0 and 1 are halved to
    // fit five bits, which costs the odd unit: 37 goes out as 18 and comes back as 36.
    float sent = step == 0 ? value(side, 0) / 2.0f : (step == 1 ? value(side, 2) : value(side, 1) / 2.0f);
    m_Value = std::clamp(static_cast<int>(sent), 0, 31);
    stream.WriteBits(static_cast<std::uint32_t>(step), 2);
    stream.WriteBits(static_cast<std::uint32_t>(side), 1);
    stream.WriteBits(static_cast<std::uint32_t>(m_Value), 5);
    // The next value of the cycle.
    if (++m_Step == 3) m_Step = 0, m_Side ^= 1;
}

void CrowdStateMessage::Read(BitStream& stream, const NetMessageEntry& entry, NetMessage*)
{
    const int step = static_cast<int>(stream.ReadBits(2));
    const int side = static_cast<int>(stream.ReadBits(1));
    const int value = static_cast<int>(stream.ReadBits(5));
    // Two bits can hold a step of 3, which names no value and would have no place in the cycle, so
    // it is dropped.
    if (stream.Failed() || step > 2 || NetworkGame::IsServing() || !FromServer(entry)) return;
    const int which = step == 0 ? 0 : (step == 1 ? 2 : 1);
    // Undoes the halving and caps the result: a received 31 becomes 40 at step 0, 10 at step 1 and
    // 50 at step 2.
    const float applied = step == 0 ? std::min(2 * value, 40) : (step == 1 ? std::min(value, 10) : std::min(2 * value, 50));
    ms_Values[side][which] = applied;
    if (ms_SetValue) ms_SetValue(side, which, applied);
}
