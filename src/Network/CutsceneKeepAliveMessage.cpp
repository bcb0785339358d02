#include "Network/CutsceneKeepAliveMessage.h"

#include "Network/BitStream.h"
#include "Network/NetMessageManager.h"
#include "Network/NetworkGame.h"

#include <memory>
#include <vector>

CutsceneKeepAliveMessage* CutsceneKeepAliveMessage::InstallAndRegister(NetMessageManager& manager)
{
    std::vector<std::unique_ptr<NetMessage>> objects;
    for (int i = 0; i < NetMessageManager::PoolCount(kType); ++i)
        objects.push_back(std::make_unique<CutsceneKeepAliveMessage>());
    manager.InstallPool(kType, std::move(objects));
    auto* registered = static_cast<CutsceneKeepAliveMessage*>(manager.AllocateFromPool(kType));
    manager.Register(registered);
    return registered;
}

NetMessage* CutsceneKeepAliveMessage::Clone()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    auto* copy = manager ? static_cast<CutsceneKeepAliveMessage*>(manager->AllocateFromPool(kType)) : nullptr;
    if (copy) copy->CopyBase(*this);
    return copy;
}

void CutsceneKeepAliveMessage::Update()
{
    const NetworkGame::Manager* game = NetworkGame::Manager::GetInstance();
    m_SendEnabled = game && game->m_CutscenePlaying ? 1 : 0;
}

void CutsceneKeepAliveMessage::Write(BitStream& stream) { stream.WriteBits(1, 8); }

void CutsceneKeepAliveMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*) { stream.ReadBits(8); }
