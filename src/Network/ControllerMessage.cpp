/*
 * Packs a client's local pad records with a latency figure, and on the serving console unpacks
 * them into the history that ControllerServer plays back. Update samples the pads and decides
 * whether to send, Write serialises the sampled list, and Read files each pair under the message's
 * frame. Write and Read must agree on the layout: an 8-bit count, an 8-bit latency code, then the
 * pairs.
 */
#include "Network/ControllerMessage.h"

#include "Network/BitStream.h"
#include "Network/ControllerServer.h"
#include "Network/NetMessageManager.h"
#include "Network/NetStat.h"
#include "Network/Network.h"
#include "Network/NetworkGame.h"
#include "Network/NetworkPadDevices.h"
#include "Network/netinterface/TPGASInterface.h"

#include <algorithm>

using NetworkGame::ControllerServer;
using NetworkGame::PadInputPair;

int ControllerMessage::ms_Records = 0;
int ControllerMessage::ms_Refused = 0;
void (*ControllerMessage::ms_OnRefused)(int, int) = nullptr;

namespace {

// Gives 0 while the network, its transport or the statistics are missing, so callers need no check
// of their own.
std::uint32_t OwnMeanLatency()
{
    const TPGASInterface* transport = gpNetwork ? gpNetwork->GetTransport() : nullptr;
    const NetStat* stat = transport ? transport->GetStat() : nullptr;
    return stat ? stat->GetMeanLatency() : 0;
}

bool ControllerServing()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    return manager != nullptr && manager->IsSessionServer();
}

int LocalSlotCount() { return static_cast<int>(ControllerServer::GetLocalSlots().size()); }

}  // namespace

ControllerMessage* ControllerMessage::InstallAndRegister(NetMessageManager& manager)
{
    return InstallMessagePool<ControllerMessage>(manager);
}

NetMessage* ControllerMessage::Clone()
{
    ControllerMessage* copy = AllocateMessageCopy(*this);
    if (copy) copy->m_Latency = m_Latency;
    return copy;
}

void ControllerMessage::Update()
{
    // Refreshed even when nothing is sent, because the serving console feeds its own slots from
    // the same list.
    ControllerServer::RefreshLocalSlots();
    const NetworkGame::Manager* game = NetworkGame::Manager::GetInstance();
    m_SendEnabled = !ControllerServing() && !(game && game->m_CutscenePlaying) ? 1 : 0;
}

// Steps of 4 ms, counted from 1. The cap keeps the highest code at 1000 / 4 + 1 = 251, which fits
// the 8 bits written.
std::uint32_t ControllerMessage::EncodeLatency(std::uint32_t milliseconds)
{
    return std::min(milliseconds, kMaxLatency) / 4 + 1;
}

std::uint32_t ControllerMessage::DecodeLatency(std::uint32_t code, std::uint32_t ownMilliseconds, float frameSeconds)
{
    // Four frames in milliseconds: 80 for frames of 1/50 s. A latency of 100 ms travels as code 26
    // and counts as 104, so with an own estimate of 50 the result is 234.
    const auto frames = static_cast<std::uint32_t>(4000.0f * frameSeconds);
    return std::min(4 * code + ownMilliseconds + frames, kMaxLatency);
}

void ControllerMessage::Write(BitStream& stream)
{
    const int count = LocalSlotCount();
    stream.WriteBits(static_cast<std::uint32_t>(count), 8);
    m_Latency = std::min(OwnMeanLatency(), kMaxLatency);
    stream.WriteBits(EncodeLatency(m_Latency), 8);
    for (int i = 0; i < count; ++i) ControllerServer::WriteLocalInput(stream, i);
    ms_Records += count;
}

void ControllerMessage::Read(BitStream& stream, const NetMessageEntry& entry, NetMessage*)
{
    if (!ControllerServing()) return;
    const int count = static_cast<int>(stream.ReadBits(8));
    const auto code = static_cast<std::uint32_t>(stream.ReadBits(8));
    if (stream.Failed()) return;
    m_Latency = DecodeLatency(code, OwnMeanLatency(), 1.0f / 50.0f);
    for (int i = 0; i < count; ++i) {
        PadInputPair pair;
        ControllerServer::ReadRemoteInput(stream, pair);
        // Tested before the pair is used, since a failed read yields zero bits and those would
        // pass for slot 0. Pairs stored earlier from the same message stay stored.
        if (stream.Failed()) {
            // The body ends before its count of records.
            ++ms_Refused;
            if (ms_OnRefused) ms_OnRefused(-1, entry.m_Sender);
            return;
        }
        const int slot = pair.m_Current.Slot();
        // Only a slot the sender plays takes its pads.
        if (slot >= ControllerServer::kSlots || ControllerServer::IsSlotPlayedHere(slot) ||
            ControllerServer::GetSlotClientId(slot) != entry.m_Sender) {
            // The pair has already been taken off the stream, so the next record is still read
            // from its proper start.
            ++ms_Refused;
            if (ms_OnRefused) ms_OnRefused(slot, entry.m_Sender);
            continue;
        }
        if (NetworkPadDevice* pad = NetworkGame::GetNetworkPad(slot)) pad->m_Latency = static_cast<std::int32_t>(m_Latency);
        ControllerServer::StoreRemoteInput(ControllerServer::GetRemoteInputHistory(), slot,
                                           static_cast<std::uint32_t>(entry.m_Frame), pair);
        ++ms_Records;
    }
}

int ControllerMessage::Size()
{
    const int count = LocalSlotCount();
    return count != 0 ? kRecordBytes * count + 1 : 0;
}
