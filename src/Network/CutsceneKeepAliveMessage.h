// While a cut-scene plays the clients send no pads; every console sends this
// one-byte message every 30 frames meanwhile, so the link stays in use.
#pragma once

#include "Network/NetMessage.h"

class NetMessageManager;

class CutsceneKeepAliveMessage : public NetMessage {
public:
    static constexpr int kType = 22;

    CutsceneKeepAliveMessage() : NetMessage(kType, 0, 0, 30, 0, 0) {}

    static CutsceneKeepAliveMessage* InstallAndRegister(NetMessageManager& manager);

    NetMessage* Clone() override;
    // Sent while this console plays a cut-scene.
    void Update() override;
    void Write(BitStream& stream) override;
    // The byte is passed over.
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 1; }
};
