#include "Network/NetMessageManager.h"

namespace {
NetMessageManager* s_pInstance = nullptr;
}

NetMessageManager* NetMessageManager::Create()
{
    if (!s_pInstance) s_pInstance = new NetMessageManager;
    return s_pInstance;
}

void NetMessageManager::Destroy()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

NetMessageManager* NetMessageManager::GetInstance() { return s_pInstance; }

int NetMessageManager::ReceivePacket(const std::uint8_t* data, int length, int sender)
{
    return m_Handler ? m_Handler(m_pUser, data, length, sender) : 1;
}
