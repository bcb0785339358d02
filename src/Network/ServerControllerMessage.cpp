/*
 * Carries controller data both ways under one message type, with the layout chosen by the
 * console's role. A client sends four bits per slot with the settings of its own pads; the server
 * sends either an effect for a slot or a mask of lead slots. Write, Size and Read each ask Serving
 * at the time of the call, and Read expects the layout of the opposite role. The server's pending
 * content is held in m_Mode and its companion fields, which Clone carries into the queued copy.
 */
#include "Network/ServerControllerMessage.h"

#include "Network/BitStream.h"
#include "Network/ControllerServer.h"
#include "Network/NetMessageManager.h"
#include "gamedata/MatchData.h"

namespace {

bool Serving()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    return manager != nullptr && manager->IsSessionServer();
}

}  // namespace

using NetworkGame::ControllerServer;

ServerControllerMessage* ServerControllerMessage::InstallAndRegister(NetMessageManager& manager)
{
    std::vector<std::unique_ptr<NetMessage>> objects;
    for (int i = 0; i < NetMessageManager::PoolCount(kType); ++i)
        objects.push_back(std::make_unique<ServerControllerMessage>());
    manager.InstallPool(kType, std::move(objects));
    auto* registered = static_cast<ServerControllerMessage*>(manager.AllocateFromPool(kType));
    manager.Register(registered);
    return registered;
}

NetMessage* ServerControllerMessage::Clone()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    auto* copy = manager ? static_cast<ServerControllerMessage*>(manager->AllocateFromPool(kType)) : nullptr;
    if (!copy) return nullptr;
    copy->CopyBase(*this);
    copy->m_Mode = m_Mode;
    copy->m_Effect = m_Effect;
    copy->m_Slot = m_Slot;
    copy->m_Mask = m_Mask;
    return copy;
}

// The mode is set only around QueueCopy, so the queued copy carries the mask while this object
// goes back to holding nothing.
void ServerControllerMessage::SendLeadMask(std::uint8_t mask)
{
    m_Mode = kModeLeadMask;
    m_Mask = mask;
    if (NetMessageManager* manager = NetMessageManager::GetInstance()) manager->QueueCopy(this);
    m_Mode = kModeNone;
}

// Stores nothing first: on a client, Write looks up the pad settings when the message is written,
// so later changes up to then are included.
void ServerControllerMessage::SendPadSettings()
{
    if (NetMessageManager* manager = NetMessageManager::GetInstance()) manager->QueueCopy(this);
}

void ServerControllerMessage::Write(BitStream& stream)
{
    if (!Serving()) {
        for (int slot = 0; slot < ControllerServer::kSlots; ++slot) {
            if (!ControllerServer::IsSlotPlayedHere(slot)) {
                stream.WriteBits(0, 4);
                continue;
            }
            // The settings of the pad that plays the slot here.
            int port = ControllerServer::GetLocalPadPort(slot);
            int config = port >= 0 ? gMatchData.m_PadConfig[port] : 0;
            int option = port >= 0 ? gMatchData.m_PadOption[port] : 0;
            // Read takes the four bits as one number: the presence bit lowest, then config, then
            // option. Config 2 with option 1 reads as 1 + 2 * 2 + 8 = 13.
            stream.WriteBits(1, 1);
            stream.WriteBits(static_cast<std::uint32_t>(config), 2);
            stream.WriteBits(static_cast<std::uint32_t>(option), 1);
        }
        return;
    }
    // The mode has a single bit on the wire and no code for kModeNone, so an empty message goes
    // out as effect 0 for slot 0.
    if (m_Mode == kModeNone) {
        m_Mode = kModeEffect;
        m_Effect = 0;
        m_Slot = 0;
    }
    stream.WriteBits(static_cast<std::uint32_t>(m_Mode), 1);
    if (m_Mode == kModeEffect) {
        stream.WriteBits(static_cast<std::uint32_t>(m_Effect), 7);
        stream.WriteBits(static_cast<std::uint32_t>(m_Slot), 3);
    } else {
        stream.WriteBits(m_Mask, 8);
    }
    m_Mode = kModeNone;
}

// The server's longer form is 1 + 7 + 3 = 11 bits, which needs two bytes; a client's four bytes
// hold eight slots of four bits.
int ServerControllerMessage::Size() { return Serving() ? 2 : 4; }

void ServerControllerMessage::Read(BitStream& stream, const NetMessageEntry& entry, NetMessage*)
{
    if (Serving()) {
        // All slots are read before any is applied, so a message cut short changes no settings.
        std::uint32_t bits[ControllerServer::kSlots];
        for (std::uint32_t& b : bits) b = static_cast<std::uint32_t>(stream.ReadBits(4));
        if (stream.Failed()) return;
        // A console reports the settings of its own slots only.
        for (int slot = 0; slot < ControllerServer::kSlots; ++slot) {
            if ((bits[slot] & 1) == 0 || ControllerServer::GetSlotClientId(slot) != entry.m_Sender) continue;
            ControllerServer::SetSlotPadSettings(slot, static_cast<int>(bits[slot] >> 3 & 1),
                                                 static_cast<int>(bits[slot] >> 1 & 3));
        }
        return;
    }
    int mode = static_cast<int>(stream.ReadBits(1));
    if (mode == kModeEffect) {
        int effect = static_cast<int>(stream.ReadBits(7));
        int slot = static_cast<int>(stream.ReadBits(3));
        if (stream.Failed()) return;
        // Kept; the pads play no effect patterns yet.
        m_Effect = effect;
        m_Slot = slot;
        return;
    }
    std::uint8_t mask = static_cast<std::uint8_t>(stream.ReadBits(8));
    if (stream.Failed()) return;
    m_Mask = mask;
    // Bit n of the mask belongs to slot n: mask 5 sets slots 0 and 2 as lead and clears the
    // others. Slots without a client are skipped and keep their state.
    for (int slot = 0; slot < ControllerServer::kSlots; ++slot)
        if (ControllerServer::GetSlotClientId(slot) != -1) ControllerServer::SetLeadSlot(slot, mask >> slot & 1);
}
