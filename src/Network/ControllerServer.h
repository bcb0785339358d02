// The eight game slots of a network match (0-3 home, 4-7 away): which
// console holds each, the lead slot of each side, the names shown for
// them, and the controller input of remote slots played back on the
// serving console from received pairs of input records.
#pragma once

#include <cstdint>

class NetMigrationServer;

namespace NetworkGame {

struct GameSlotData {
    int m_ClientId = -1;
    int m_Lead = 0;
    int m_PadTeam = 1;  // 0 home, 1 none, 2 away
    int m_PlayedHere = 0;
    std::uint8_t m_Index = 0;
    std::uint8_t m_Count = 0;
    char m_UserName[15] = {};
    char m_DisplayName[15] = {};
};

// 7 bytes: buttons (low byte first), slot | team << 5 | menu << 7, four axes.
struct PadInputRecord {
    std::uint8_t m_Bytes[7] = {};

    static std::uint8_t EncodeAxis(float axis);
    static float DecodeAxis(std::uint8_t b);
    int Slot() const { return m_Bytes[2] & 0x1F; }
    int PadTeam() const { return (m_Bytes[2] >> 5) & 3; }
    bool MenuOpen() const { return (m_Bytes[2] & 0x80) != 0; }
    std::uint16_t Buttons() const { return static_cast<std::uint16_t>(m_Bytes[0] | (m_Bytes[1] << 8)); }
};

// A stored pair of one remote slot: the record of a frame and the one
// before it.
struct PadInputPair {
    PadInputRecord m_Current;
    PadInputRecord m_Previous;
};

// The serving console's store of the pairs received for each slot.
class RemoteInputHistory {
public:
    RemoteInputHistory();
    // Frames 0 mean empty. A pair more than 350 frames older than both
    // stored ones clears them and is dropped; one older than both is dropped;
    // otherwise it replaces the older stored pair.
    void Store(int slot, std::uint32_t frame, const PadInputPair& pair);
    // The record to play at network frame F; null when there is none.
    const PadInputRecord* Lookup(int slot, std::uint32_t frame);
    bool IsValid(int slot) const { return slot >= 0 && slot < 8 && m_Slots[slot].valid != 0; }
    void Forget(int slot);

private:
    struct Slot {
        int started = 0;
        std::uint32_t newestAtStart = 0;
        std::uint32_t localAtStart = 0;
        std::int64_t offset = 0;
        int valid = 0;
        std::uint32_t frames[2] = {};
        PadInputPair pairs[2];
    } m_Slots[8];
};

class ControllerServer {
public:
    static constexpr int kSlots = 8;

    static void AddLocalGameSlot(int slot);
    static void ResetAllGameSlotData();
    // Every slot as constructed but for the played-here marks.
    static void ClearAllGameSlotClients();
    // Bit s for each slot s played here.
    static std::uint8_t GetLocalSlotMask();
    // From the session table of host migration: who holds each slot, their
    // order and names, slots 0 and 4 lead. False when a side has no first
    // slot (0 or 4): the network game cannot go on.
    static bool AssignGameSlots(const NetMigrationServer& migration, int activeClients);
    static void BuildDisplayNames();

    static const GameSlotData& GetSlot(int slot);
    static int GetSlotClientId(int slot);
    static bool IsSlotPlayedHere(int slot);
    static int GetSlotPadTeam(int slot);
    static void SetSlotPadTeam(int slot, int team);
    static void SetLeadSlot(int slot, int lead);
    static const char* GetSlotDisplayName(int slot);
    static std::uint8_t GetLeadMask();
    static int GetFirstLocalLeadSlot();
    static int FindSlotOfClientId(int value);
    // The first lead slot whose console plays this side in the session
    // table, -1 when none; and that console's user name, null when none.
    static int FindLeadSlotOfSide(const NetMigrationServer& migration, int side);
    static const char* GetLeadUserNameOfSide(const NetMigrationServer& migration, int side);
};

}  // namespace NetworkGame
