// A menu action between the consoles of a network match (type 8): the
// time-out manager opens the time-out menus everywhere and closes them when
// the last time-out ends; the complaint menus' answers go through the
// serving console, which repeats them to everyone. The value names the one
// console to act (its client id) or 255 for all.
#pragma once

#include "Network/NetMessage.h"

#include <cstdint>

class NetMessageManager;

class MenuMessage : public NetMessage {
public:
    static constexpr int kType = 8;
    static constexpr int kEveryone = 255;
    MenuMessage() : NetMessage(kType, 2, 1, 2, 1, 0) {}

    static MenuMessage* InstallAndRegister(NetMessageManager& manager);
    // The registered message, null without a message manager.
    static MenuMessage* Registered();

    NetMessage* Clone() override;
    void Update() override {}
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 2; }

    // The in-game menu the action opens on this console (0 none), with the
    // message's value and sender; the serving console repeats what another
    // console answered and closes the menus on the server's word.
    void PerformMessageAction(int action);
    // The menu an action opens here (0 none): fromServer, the sender is the
    // serving console; localSide, the side this console leads (-1 none).
    static int MenuOfAction(int action, bool fromServer, int localSide);

    // This console's and the serving console's client ids (-1 none); the
    // session's by default, tests replace.
    static int (*ms_OwnId)();
    static int (*ms_ServerId)();

    int m_Action = 0;
    int m_Value = kEveryone;
    int m_Sender = -1;
    // The action is this console's own (SendMenuMessage), not received.
    bool m_Local = false;
};
