// The pads of the slots played on a client (type 1): every second frame a
// client sends the record pairs of its local slots and its latency to the
// serving console, which plays them back into the network pads. A record
// for a slot the sender does not hold is refused.
#pragma once

#include "Network/NetMessage.h"

#include <cstdint>

class NetMessageManager;

class ControllerMessage : public NetMessage {
public:
    static constexpr int kType = 1;
    static constexpr int kRecordBytes = 14;
    static constexpr std::uint32_t kMaxLatency = 1000;

    ControllerMessage() : NetMessage(kType, 2, 0, 2, 0, 0) {}

    static ControllerMessage* InstallAndRegister(NetMessageManager& manager);

    NetMessage* Clone() override;
    // Refreshes the local slots; a client sends unless a cut-scene plays.
    void Update() override;
    void Write(BitStream& stream) override;
    // On the serving console: the latency and each slot's pair stored for
    // the message's frame.
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override;

    // The 8-bit latency code of a latency estimate in milliseconds (capped).
    static std::uint32_t EncodeLatency(std::uint32_t milliseconds);
    // The serving console's latency of a sender's pads: the code's figure,
    // its own estimate and four frames, capped.
    static std::uint32_t DecodeLatency(std::uint32_t code, std::uint32_t ownMilliseconds, float frameSeconds);

    // Pad records sent (a client) or applied (the serving console), and
    // records refused, since the counts were reset.
    static int ms_Records;
    static int ms_Refused;
    // Told of each refused record: its slot field and the sender.
    static void (*ms_OnRefused)(int slot, int sender);

    std::uint32_t m_Latency = 0;
};
