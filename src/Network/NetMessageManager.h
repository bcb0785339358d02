// The message layer of a network match: fills the transport's buffers with
// message packets and reads the received ones. This first version carries
// the packets to one handler its user installs (the network console
// tool); without a handler a packet is taken and dropped.
#pragma once

#include <cstdint>

class NetMessageManager {
public:
    using PacketHandler = int (*)(void* user, const std::uint8_t* data, int length, int sender);

    static NetMessageManager* Create();
    static void Destroy();
    static NetMessageManager* GetInstance();

    void SetPacketHandler(PacketHandler handler, void* user)
    {
        m_Handler = handler;
        m_pUser = user;
    }
    // 0 stops the reading of the rest of the message.
    int ReceivePacket(const std::uint8_t* data, int length, int sender);

private:
    PacketHandler m_Handler = nullptr;
    void* m_pUser = nullptr;
};
