// The game slots' message (type 19): the serving console tells the clients
// the lead slots (mode 0, the slot mask) or plays a pad effect on a slot
// (mode 1); a client tells the serving console the pad settings of the
// slots played on it.
#pragma once

#include "Network/NetMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

class NetMessageManager;

class ServerControllerMessage : public NetMessage {
public:
    static constexpr int kType = 19;
    enum : int { kModeNone = -1, kModeLeadMask = 0, kModeEffect = 1 };

    ServerControllerMessage() : NetMessage(kType, 2, 1, 0, 1, 0) {}

    // Installs the type's pool in the manager and registers its first
    // object; the registered one.
    static ServerControllerMessage* InstallAndRegister(NetMessageManager& manager);

    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override;

    // The serving console queues a copy carrying the lead mask.
    void SendLeadMask(std::uint8_t mask);
    // A client queues a copy carrying its slots' pad settings.
    void SendPadSettings();

    int m_Mode = kModeNone;
    int m_Effect = 0;
    int m_Slot = 0;
    std::uint8_t m_Mask = 0;
};
