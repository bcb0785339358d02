// One received message packet through the message parser and the running
// of its messages, with a message of every type registered: the game's own
// where it has one (the match-state snapshot, the pads, the cut-scene
// keep-alive, the statistics update, the game slots' server controller
// message, the camera, set-piece, cut-scene, sound, state and penalty
// messages, the menu message, the time-out, team-change, voice,
// voice-control and crowd messages with the time-out manager and a voice chat without its thread),
// else a probe type that reads a few fields of its body the way
// the real messages do and applies nothing when its read failed. A packet
// of odd size arrives at the serving console, one of even size at a client.
#include "Network/BitStream.h"
#include "Network/ControllerMessage.h"
#include "Network/CutsceneKeepAliveMessage.h"
#include "Network/GameplayStatsSync.h"
#include "Network/MatchMessages.h"
#include "Network/NetSituationDisplay.h"
#include "Network/NetworkGame.h"
#include "Network/OnlineTimeoutManager.h"
#include "Network/VoiceChat.h"
#include "Network/NetMessage.h"
#include "Network/NetMessageManager.h"
#include "Network/ReplayMessage.h"
#include "Network/ServerControllerMessage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

int gFrame = 0;
int Frame() { return gFrame; }
bool gServing = false;
bool Serving() { return gServing; }

class FuzzMessage : public NetMessage {
public:
    explicit FuzzMessage(int type) : NetMessage(type, 1, type % 2, 0, type % 3 == 0, 0) {}
    NetMessage* Clone() override { return nullptr; }
    void Update() override {}
    void Write(BitStream& s) override { s.WriteBits(m_Value, 16); }
    void Read(BitStream& s, const NetMessageEntry& e, NetMessage*) override
    {
        std::uint64_t a = s.ReadBits(3 + m_Type);
        std::uint8_t bytes[16];
        s.ReadBytes(bytes, static_cast<int>(a % 17) > 16 ? 16 : static_cast<int>(a % 17));
        s.PadToByte();
        std::uint64_t b = s.ReadBitsAt(11, static_cast<int>(a % 9), static_cast<int>(e.m_Cycles % 13));
        if (!s.Failed()) m_Value = a ^ b ^ bytes[0];
    }
    int Size() override { return 2; }
    std::uint64_t m_Value = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static NetMessageManager* mm = nullptr;
    if (!mm) {
        mm = NetMessageManager::Create();
        mm->SetFrameSource(&Frame);
        mm->SetServerSource(&Serving);
        ServerControllerMessage::InstallAndRegister(*mm);
        ReplayMessage::InstallAndRegister(*mm);
        ControllerMessage::InstallAndRegister(*mm);
        CutsceneKeepAliveMessage::InstallAndRegister(*mm);
        GameplayStatsUpdateMessage::InstallAndRegister(*mm);
        NetworkGame::InstallMatchMessages(*mm);
        NetworkGame::Manager::Create();
        NetworkGame::CreatePenaltyControl();
        OnlineTimeoutManager::Create();
        VoiceChat::Get().Initialise(false);
        for (int t = 0; t < NetMessage::kTypeCount; ++t) {
            if (mm->GetRegistered(t)) continue;
            std::vector<std::unique_ptr<NetMessage>> objects;
            for (int i = 0; i < NetMessageManager::PoolCount(t); ++i) objects.push_back(std::make_unique<FuzzMessage>(t));
            mm->InstallPool(t, std::move(objects));
            mm->Register(mm->AllocateFromPool(t));
        }
    }
    if (size > 2048) return 0;
    gServing = (size & 1) != 0;
    mm->ReceivePacket(data, static_cast<int>(size), 2);
    // Run the frames up to what the packet asked for, a few at a time.
    for (int i = 0; i < 4; ++i) {
        mm->SyncClock();
        mm->ReceiveAndExecute();
        gFrame += 64;
    }
    gFrame &= 0x1FFFFFF;
    return 0;
}
