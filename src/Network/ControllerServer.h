// The eight game slots of a network match (0-3 home, 4-7 away): which
// console holds each, the lead slot of each side, the names shown for
// them, and the controller input of remote slots played back on the
// serving console from received pairs of input records.
#pragma once

#include <cstdint>
#include <vector>

class BitStream;
class LocalPadDevice;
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

// One slot played on this console: the local pad bound to it and its last
// two input records.
struct LocalSlotEntry {
    static constexpr std::uint8_t kNoPort = 255;
    LocalSlotEntry() = default;
    explicit LocalSlotEntry(int slot);
    std::uint8_t m_Slot = 0;
    std::uint8_t m_Port = kNoPort;  // 0-7, the local pad
    PadInputRecord m_Current;
    PadInputRecord m_Previous;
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
    // Not started and not valid: the slot's console left.
    void Forget(int slot);

    // Each slot's pad settings as its console reported them.
    struct PadSettings {
        std::int32_t m_Option = 0;  // the one-bit setting
        std::int32_t m_Config = 0;  // the control configuration, 0-2
    } m_PadSettings[8];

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
    // order and names, slots 0 and 4 lead, an entry in the local-slot list
    // for each slot played here. False when a side has no first slot (0 or
    // 4): the network game cannot go on (menu 29).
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
    // When a slot played here is lead: 0 when this console plays for the
    // home side in the session table, else 1; -1 when none.
    static int GetLocalLeadSide(const NetMigrationServer& migration);

    // The serving console: a side whose slots with a client have no lead
    // gets its first one; when one was made, the lead mask goes to the
    // clients (the registered server controller message). True when one was
    // made.
    static bool EnsureLeadSlots();
    // The slots of consoles no longer among the active entries of the
    // session table are reset; a lead slot among them ends the network game
    // (menu 29), another shows that its user left. The serving console's
    // input mapping then re-reads its pads.
    static void HandleClientLeft(const NetMigrationServer& migration, int activeClients);

    // The list of slots played here and the serving console's store of
    // received input live as long as the network match.
    static void CreateLocalSlotList();
    static void DestroyLocalSlotList();
    static const std::vector<LocalSlotEntry>& GetLocalSlots();
    static RemoteInputHistory* CreateRemoteInputHistory();
    static void DestroyRemoteInputHistory();
    static RemoteInputHistory* GetRemoteInputHistory();

    // Every frame: binds a free connected team pad to each local slot
    // without one, and pushes each slot's input record.
    static void RefreshLocalSlots();
    static LocalSlotEntry* FindLocalSlot(int slot);
    // The bound local pad, -1 / null when none.
    static int GetLocalPadPort(int slot);
    static LocalPadDevice* GetLocalPadForSlot(int slot);

    // The 14 bytes of a pair (current record, then previous): the entry-th
    // local slot's to the stream, and a received one from it.
    static void WriteLocalInput(BitStream& stream, int entry);
    static void ReadRemoteInput(BitStream& stream, PadInputPair& pair);
    static void StoreRemoteInput(RemoteInputHistory* history, int slot, std::uint32_t frame, const PadInputPair& pair);
    // Every frame on the serving console: each slot with a client plays its
    // record for network frame F (the frame clock's, at the frame's start)
    // into its network pad.
    static void UpdateNetworkPads(RemoteInputHistory* history);
    static void UpdateNetworkPads(RemoteInputHistory* history, std::uint32_t frame);

    // The pad settings of a slot (kept with the remote input).
    static void SetSlotPadSettings(int slot, int option, int config);
    static int GetSlotPadConfig(int slot);
    static int GetSlotPadOption(int slot);
    // Each slot played here with a bound pad: on the serving console that
    // pad's settings become the slot's; a client sends them.
    static void ReportLocalPadSettings(bool serving);
};

// The local pad of a slot played here while it is connected; null else.
LocalPadDevice* GetConnectedLocalPadForSlot(int slot);

}  // namespace NetworkGame
