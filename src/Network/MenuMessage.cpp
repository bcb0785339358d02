/*
 * Carries a numbered menu action and the client id it is meant for between consoles, and turns it
 * into opening or leaving the in-game menu. Read stores the value and sender in the registered
 * object, then PerformMessageAction uses them to decide whether this console acts, whether the
 * serving console repeats the action, and which menu follows. The value, sender and m_Local must
 * therefore be set before PerformMessageAction runs.
 */
#include "Network/MenuMessage.h"

#include "Network/BitStream.h"
#include "Network/ControllerServer.h"
#include "Network/GameplayStatsSync.h"
#include "Network/MatchMessages.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkGame.h"
#include "Network/NetworkGameHost.h"

namespace {

const NetMigrationServer* MenuMigration() { return gpNetwork ? gpNetwork->GetMigration() : nullptr; }

int OwnClientId()
{
    if (MenuMessage::ms_OwnId) return MenuMessage::ms_OwnId();
    const NetMigrationServer* migration = MenuMigration();
    return migration ? migration->GetOwnId() : -1;
}

int ServerClientId()
{
    if (MenuMessage::ms_ServerId) return MenuMessage::ms_ServerId();
    const NetMigrationServer* migration = MenuMigration();
    return migration ? migration->GetServerId() : -1;
}

// Opens menu m unless one of m's number or higher is on show.
void OpenMenu(int menu)
{
    // The higher menu number wins: with 13 on show, a request for 15 leaves 13 and opens 15, while
    // a second request for 13 changes nothing.
    if (menu == 0) return;
    if (NetworkGameHost::IsInGameMenuOpen()) {
        if (NetworkGameHost::InGameMenuType() >= menu) return;
        NetworkGameHost::LeaveInGameMenu();
    }
    NetworkGame::Log("NETMENU", "%d", menu);
    NetworkGameHost::OpenInGameMenu(menu);
}

}  // namespace

int (*MenuMessage::ms_OwnId)() = nullptr;
int (*MenuMessage::ms_ServerId)() = nullptr;

MenuMessage* MenuMessage::InstallAndRegister(NetMessageManager& manager) { return InstallMessagePool<MenuMessage>(manager); }

MenuMessage* MenuMessage::Registered()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    return manager ? static_cast<MenuMessage*>(manager->GetRegistered(kType)) : nullptr;
}

NetMessage* MenuMessage::Clone()
{
    MenuMessage* copy = AllocateMessageCopy(*this);
    if (copy) copy->m_Action = m_Action, copy->m_Value = m_Value, copy->m_Sender = m_Sender;
    return copy;
}

void MenuMessage::Write(BitStream& stream)
{
    // The sender is not written, because the receiver takes it from the entry. The value has 8
    // bits, so kEveryone (255) just fits and client ids must stay below it.
    stream.WriteBits(std::uint32_t(m_Action) & 0xff, 8);
    stream.WriteBits(std::uint32_t(m_Value) & 0xff, 8);
}

void MenuMessage::Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered)
{
    const int action = int(stream.ReadBits(8));
    const int value = int(stream.ReadBits(8));
    // Both fields are read before this test, so a body cut short leaves the registered message
    // untouched.
    if (stream.Failed()) return;
    auto* live = static_cast<MenuMessage*>(registered);
    if (live == nullptr) return;
    live->m_Value = value;
    live->m_Sender = entry.m_Sender;
    live->m_Local = false;
    live->PerformMessageAction(action);
}

int MenuMessage::MenuOfAction(int action, bool fromServer, int localSide)
{
    // Side -1 takes the fallback of its case: action 2 gives 15 for side 1 but 13 for 0 or -1, and
    // action 6 gives 16 for side 0 but 14 for 1 or -1.
    switch (action) {
    case 1: return 4;
    case 10: return 5;
    case 2: return localSide == 1 ? 15 : 13;
    case 6: return localSide == 0 ? 16 : 14;
    case 4: return localSide == 1 ? 19 : 13;
    case 8: return localSide == 0 ? 20 : 14;
    case 3: return fromServer ? 17 : 0;
    case 7: return fromServer ? 18 : 0;
    case 5: return fromServer ? 21 : 0;
    case 9: return fromServer ? 22 : 0;
    case 13: return 3;
    default: return 0;
    }
}

void MenuMessage::PerformMessageAction(int action)
{
    m_Action = action;
    // A console that has no id yet (-1) acts only on messages to everyone. The action is stored
    // even when it is passed over here.
    if (m_Value != kEveryone && (OwnClientId() < 0 || OwnClientId() != m_Value)) return;
    // What the serving console does itself is the server's word.
    const bool serving = NetworkGame::IsServing();
    // A local action ignores m_Sender, which may be left from an earlier received message. The
    // test for a sender of 0 or more keeps an unknown sender from matching an unknown server, both
    // being -1.
    const bool fromServer = m_Local ? serving : m_Sender >= 0 && m_Sender == ServerClientId();
    NetworkGame::Manager* game = NetworkGame::Manager::GetInstance();
    switch (action) {
    case 3:
    case 5:
    case 7:
    case 9:
        // An answer in the complaint menus counts once the server says it;
        // the other answer leaves the network game.
        if (!fromServer && serving) NetworkGame::SendMenuMessage(action, kEveryone);
        if ((action == 5 || action == 9) && game != nullptr) game->SetErrorState(1);
        break;
    case 13:
        // The match is over: the serving console's statistics say so to
        // the clients, and a console leaving now is no longer an error.
        if (serving) GameplayStatsUpdateMessage::SendFinal();
        if (game != nullptr) game->SetErrorState(1);
        break;
    case 12:
        // A request to close that is not the server's word closes nothing here: the serving
        // console repeats it to everyone, and a client ignores it.
        if (fromServer) {
            if (NetworkGameHost::IsInGameMenuOpen()) {
                NetworkGame::Log("NETMENU", "left");
                NetworkGameHost::LeaveInGameMenu();
            }
            if (game != nullptr) game->m_TimeoutPauseRequested = 0;
        } else if (serving) {
            NetworkGame::SendMenuMessage(12, kEveryone);
        }
        return;
    default:
        break;
    }
    const NetMigrationServer* migration = MenuMigration();
    const int side = migration ? NetworkGame::ControllerServer::GetLocalLeadSide(*migration) : -1;
    // An answer that is not yet the server's word maps to menu 0, so OpenMenu does nothing until
    // the repeated message arrives.
    OpenMenu(MenuOfAction(action, fromServer, side));
}
