/*
 * Sends a filler byte while a cut-scene plays: Update sets the send switch from the game manager's
 * cut-scene mark, and off when there is no manager.
 */
#include "Network/CutsceneKeepAliveMessage.h"

#include "Network/BitStream.h"
#include "Network/NetMessageManager.h"
#include "Network/NetworkGame.h"

CutsceneKeepAliveMessage* CutsceneKeepAliveMessage::InstallAndRegister(NetMessageManager& manager)
{
    return InstallMessagePool<CutsceneKeepAliveMessage>(manager);
}

NetMessage* CutsceneKeepAliveMessage::Clone() { return AllocateMessageCopy(*this); }

void CutsceneKeepAliveMessage::Update()
{
    const NetworkGame::Manager* game = NetworkGame::Manager::GetInstance();
    m_SendEnabled = game && game->m_CutscenePlaying ? 1 : 0;
}

// The value means nothing to Read; its 8 bits match Size's one byte.
void CutsceneKeepAliveMessage::Write(BitStream& stream) { stream.WriteBits(1, 8); }

void CutsceneKeepAliveMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*) { stream.ReadBits(8); }
