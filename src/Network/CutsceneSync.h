// A cut-scene's choices shared between the consoles of a network match. On
// the serving console the cut-scene code records each choice it makes (the
// scene, small values, values and the people of each item) and the record
// goes to the clients in cut-scene messages (type 13); a client requests the
// same cut-scene and reads the recorded choices back in the same order. The
// start and the end travel too, so clients start once the server has and
// end when it ends.
#pragma once

#include "Network/NetMessage.h"

#include <cstdint>

class CutsceneMessage;

class CutsceneSync {
public:
    static constexpr int kItems = 4;
    static constexpr int kItemBytes = 32;
    // A client gives up waiting for the people of a cut-scene that ends
    // after this many frames of pumping and ends it anyway.
    static constexpr int kEndPumpFrames = 100;

    struct Entry {
        std::uint16_t header = 0;  // bits 0-5 id, 6-7 choice, 8-12 flags, 13-15 items
        std::uint8_t booked = 0x7E;
        std::uint8_t lengths[kItems] = {255, 255, 255, 255};
        std::uint16_t values[kItems] = {};
        std::uint8_t data[kItems][kItemBytes] = {};
        int Items() const { return header >> 13 & 7; }
    };

    // The program's one record.
    static CutsceneSync& Get();

    void Reset();

    // Recording (serving console).
    void SetStateId(int id);
    void SetChoice(int value);
    void AddSmallValue(int value);
    void AddValue(int value);
    // Closes and sends the current entry; queuedId: the cut-scene queued
    // behind the current one, -1 none.
    void FinishEntry(int queuedId = -1);
    void ClearItemBytes() { m_Byte = 0; }
    void AddItemByte(int value);
    void SendItem(int flags);
    void NextItem();

    // Reading (client).
    int GetChoice();
    int NextSmallValue();
    bool HasSmallValue() const { return m_SmallItem < Current().Items(); }
    // The 12-bit value of the next item.
    int NextValue();
    int NextItemByte();
    bool IsItemReady();
    bool IsSecondEntryReady() const { return m_Entries[1].lengths[0] != 255; }
    bool IsEntryConsumed() const { return m_Item == m_Entries[m_TwoEntries ? 1 : 0].Items(); }

    // A received message (every console).
    void ApplyMessage(const CutsceneMessage& message);
    // The cut-scene ends here or on the server.
    void OnCutsceneEnd();
    // A client's frame: the start once loaded, a pending end retried.
    void UpdateClient();
    // This console now serves: an entry it recorded before goes out, a
    // cut-scene it already told of ends.
    void OnBecomeServer();

    const Entry& Current() const { return m_Entries[m_Entry & 1]; }
    const Entry& GetEntry(int i) const { return m_Entries[i & 1]; }

    int m_StartPending = 0;
    int m_EndPending = 0;
    int m_NotReplay = 1;
    int m_ExtraFlag = 0;
    int m_ItemStarted = 1;
    int m_Idle = 1;
    int m_Sent = 0;
    int m_TwoEntries = 0;
    std::uint8_t m_Entry = 0;
    std::uint8_t m_Item = 0;
    std::uint8_t m_Byte = 0;
    std::uint8_t m_SmallItem = 0;
    float m_BookedPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Frames a client's end has waited for the people.
    int m_EndWait = 0;
    // The cut-scene whose people an end waits for.
    static constexpr int kPeopleCutscene = 29;
    int m_RequestedId = -1;

private:
    Entry& Cur() { return m_Entries[m_Entry & 1]; }
    Entry m_Entries[2];
};

// The cut-scene message (type 13): kind 0 one entry, 1 two entries, 2 an
// item's people, 3 the end, 4 the start.
class CutsceneMessage : public NetMessage {
public:
    static constexpr int kType = 13;
    static constexpr int kPayload = 32;

    CutsceneMessage() : NetMessage(kType, 2, 1, 2, 1, 0) {}
    NetMessage* Clone() override;
    // A client's frame (the start once loaded, a pending end).
    void Update() override;
    void Write(BitStream& stream) override;
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override;

    int Kind() const { return static_cast<int>(m_Flags & 7); }
    static void SendEntry(const std::uint8_t* headers, const std::uint8_t* values, int valueBytes, bool twoEntries,
                          int extraFlag);
    static void SendItem(std::uint8_t itemByte, const std::uint8_t* data, int length);
    static void SendEnd();
    static void SendStart();

    std::uint32_t m_Flags = 0;
    std::uint8_t m_Length = 0;
    std::uint8_t m_Headers[6] = {};
    std::uint8_t m_ItemByte = 0;
    std::uint8_t m_Payload[kPayload] = {};
    std::uint8_t m_PackedSize = 0;
};
