/*
 * Decides which console plays each game slot and brings pad input from all of them into the
 * network pads. AssignGameSlots builds the slot table from the migration entries; before it runs,
 * AddLocalGameSlot must have marked the local slots and the local slot list must exist, or no
 * local input is gathered. RefreshLocalSlots then samples the local pads into that list, and
 * StoreRemoteInput keeps the pairs received from other consoles in the history. UpdateNetworkPads
 * ends the path, taking local slots from the list and remote ones from the history.
 */
#include "Network/ControllerServer.h"

#include "Network/BitStream.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/NetworkFrameClock.h"
#include "Network/NetworkGame.h"
#include "Network/NetworkGameHost.h"
#include "Network/NetworkPadDevices.h"
#include "Network/ServerControllerMessage.h"
#include "foundation/Controller.h"
#include "foundation/TextSystem.h"
#include "gamedata/MatchData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace NetworkGame {

namespace {

// A client id of -1 marks a slot that no console holds; the loops in this file skip such slots.
GameSlotData s_Slots[ControllerServer::kSlots];
std::unique_ptr<std::vector<LocalSlotEntry>> s_pLocalSlots;
std::unique_ptr<RemoteInputHistory> s_pHistory;
// Handed out by GetLocalSlots while no list exists, so its callers can loop over the result
// without a check.
const std::vector<LocalSlotEntry> s_NoLocalSlots;

constexpr int kSideLostMenu = 29;
constexpr TextID kUserLeftText = 2078;

bool LocalPadConnected(int port)
{
    const LocalPadDevice* pad = gController[port];
    return pad != nullptr && pad->m_Type != PAD_TYPE_NONE;
}

// The side a local pad plays for in the match settings; anything but home
// and away is none.
int LocalPadTeam(int port)
{
    if (port < 0 || port >= MatchData::kPads) return MatchData::PAD_TEAM_NONE;
    int team = gMatchData.m_PadTeam[port];
    return team == MatchData::PAD_TEAM_HOME || team == MatchData::PAD_TEAM_AWAY ? team : MatchData::PAD_TEAM_NONE;
}

// The network game has to stop: a side has no lead console.
void EndNetworkGame()
{
    // A menu that is already open is left before the side-lost menu is shown in its place.
    if (NetworkGameHost::IsInGameMenuOpen()) NetworkGameHost::LeaveInGameMenu();
    NetworkGameHost::ShowInGameMenu(kSideLostMenu);
    if (Manager* manager = Manager::GetInstance()) {
        manager->Quit();
        manager->m_ErrorState = 1;
    }
}

bool AmongActiveEntries(const NetMigrationServer& migration, int activeClients, int clientId)
{
    // The smallest of the three counts bounds the loop, so it runs neither past the table nor into
    // entries that are not active.
    int entries = std::min({activeClients, migration.GetExpectedCount(), NetMigrationServer::kMaxConsoles});
    for (int e = 0; e < entries; ++e)
        if (migration.GetTableEntry(e).m_ClientId == clientId) return true;
    return false;
}

// The played-here flag is set by AddLocalGameSlot and not by the migration table, so it has to be
// carried across when the table is rebuilt.
void ResetSlot(GameSlotData& slot, bool keepPlayedHere)
{
    int here = slot.m_PlayedHere;
    slot = GameSlotData{};
    if (keepPlayedHere) slot.m_PlayedHere = here;
}

bool ValidSlot(int slot) { return slot >= 0 && slot < ControllerServer::kSlots; }

// Appends text, never letting the name pass 14 characters.
void AppendCut(char* name, const std::string& text)
{
    // The buffer must hold 15 bytes, 14 characters and the terminator. A name already that long
    // gets no more text, and only its terminator is written again.
    std::size_t length = std::strlen(name);
    std::size_t room = length < 14 ? 14 - length : 0;
    std::size_t n = std::min(room, text.size());
    std::memcpy(name + length, text.data(), n);
    name[length + n] = 0;
}

}  // namespace

// Maps -1 to 0 and 1 to 255. The centre falls on 127.5 and is cut to 127, which DecodeAxis turns
// into about -0.004, so a stick at rest does not come back as exactly zero.
std::uint8_t PadInputRecord::EncodeAxis(float axis)
{
    float v = (std::clamp(axis, -1.0f, 1.0f) + 1.0f) * 127.5f;
    return static_cast<std::uint8_t>(std::min(v, 255.0f));
}

float PadInputRecord::DecodeAxis(std::uint8_t b) { return std::clamp(b / 127.5f - 1.0f, -1.0f, 1.0f); }

RemoteInputHistory::RemoteInputHistory()
{
    // Byte 2 starts as team 1, which is no side, with the menu bit clear, so an entry that was
    // never stored cannot read as team 0.
    for (Slot& s : m_Slots)
        for (PadInputPair& p : s.pairs) p.m_Current.m_Bytes[2] = p.m_Previous.m_Bytes[2] = 1 << 5;
}

// Keeps two pairs per slot and overwrites the one with the older frame: with 100 and 102 held,
// frame 104 replaces 100. A frame number of 0 marks an empty entry, here and in Lookup.
void RemoteInputHistory::Store(int slot, std::uint32_t frame, const PadInputPair& pair)
{
    if (slot < 0 || slot >= 8) return;
    Slot& s = m_Slots[slot];
    s.valid = 1;
    int older = s.frames[0] <= s.frames[1] ? 0 : 1;
    std::uint32_t m = s.frames[older];
    // A frame more than 350 behind even the older entry is taken as a restarted count, not a late
    // message. Both entries are emptied and this pair is dropped, so storing begins with the next
    // one. With 500 as the older frame, 149 empties the slot while 150 is merely ignored as late.
    if (frame + 350 < m) {
        s.frames[0] = s.frames[1] = 0;
        return;
    }
    if (frame < m) return;
    s.frames[older] = frame;
    s.pairs[older] = pair;
}

// Plays a slot's pairs back at the local frame rate. The first call ties the local frame to the
// newest stored one, and later calls keep that distance. If frame 200 is newest at local frame
// 500, the offset is 300 and the target 199, which gives the Previous record of 200; local frame
// 501 gives its Current, and 502 needs the Previous of 202. One pair every second frame is
// therefore enough.
const PadInputRecord* RemoteInputHistory::Lookup(int slot, std::uint32_t frame)
{
    if (slot < 0 || slot >= 8) return nullptr;
    Slot& s = m_Slots[slot];
    auto start = [&] {
        std::uint32_t newest = std::max(s.frames[0], s.frames[1]);
        // Nothing has been stored since the slot was emptied, so there is no frame to tie playback
        // to.
        if (newest == 0) return false;
        s.started = 1;
        s.newestAtStart = newest;
        s.localAtStart = frame;
        s.offset = static_cast<std::int64_t>(frame) - static_cast<std::int64_t>(newest);
        return true;
    };
    if (!s.started && !start()) return nullptr;
    std::int64_t target = static_cast<std::int64_t>(frame) - s.offset - 1;
    int best = -1;
    std::int64_t bestD = 0;
    for (int i = 0; i < 2; ++i) {
        if (s.frames[i] == 0) continue;
        std::int64_t d = static_cast<std::int64_t>(s.frames[i]) - target;
        // Entries behind the target have been played already; of the rest, the nearest one wins.
        if (d < 0) continue;
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    // Playback has run out of stored input. Clearing started makes the next call tie the frames
    // anew to whatever is newest by then.
    if (best < 0) {
        s.started = 0;
        return nullptr;
    }
    if (bestD == 1) return &s.pairs[best].m_Previous;
    // The nearest entry is two or more frames ahead, so playback has dropped behind. This record
    // is still used, and the next call starts again from the newest.
    if (bestD >= 2) s.started = 0;
    return &s.pairs[best].m_Current;
}

// The stored frames and pairs stay; only the playback state and the valid mark go, and the next
// Store for the slot sets valid again.
void RemoteInputHistory::Forget(int slot)
{
    if (slot < 0 || slot >= 8) return;
    m_Slots[slot].started = 0;
    m_Slots[slot].valid = 0;
}

void ControllerServer::AddLocalGameSlot(int slot)
{
    if (ValidSlot(slot)) s_Slots[slot].m_PlayedHere = 1;
}

// Also drops the played-here flags, so the local slots must be added again afterwards.
// ClearAllGameSlotClients keeps them.
void ControllerServer::ResetAllGameSlotData()
{
    for (GameSlotData& s : s_Slots) ResetSlot(s, false);
}

void ControllerServer::ClearAllGameSlotClients()
{
    for (GameSlotData& s : s_Slots) ResetSlot(s, true);
}

// Bit s stands for slot s: slots 0 and 4 played here give 0x11.
std::uint8_t ControllerServer::GetLocalSlotMask()
{
    std::uint8_t mask = 0;
    for (int s = 0; s < kSlots; ++s)
        if (s_Slots[s].m_PlayedHere) mask = static_cast<std::uint8_t>(mask | (1 << s));
    return mask;
}

// Rebuilds the whole slot table from the active migration entries and refills the local slot list,
// which makes earlier pointers to list entries invalid. Returns false, after stopping the network
// game, when slot 0 or slot 4 is left without a console.
bool ControllerServer::AssignGameSlots(const NetMigrationServer& migration, int activeClients)
{
    int entries = std::min({activeClients, migration.GetExpectedCount(), NetMigrationServer::kMaxConsoles});
    std::vector<int> owner(kSlots, -1);
    if (s_pLocalSlots) s_pLocalSlots->clear();
    for (int s = 0; s < kSlots; ++s) {
        ResetSlot(s_Slots[s], true);
        if (s_Slots[s].m_PlayedHere && s_pLocalSlots) s_pLocalSlots->emplace_back(s);
        for (int e = 0; e < entries; ++e) {
            const NetSessionRecord& r = migration.GetTableEntry(e);
            if (!r.m_Info.HasSlot(s)) continue;
            // The loop does not stop at the first claim, so if two entries name the same slot the
            // later one holds it. The owner array follows along, which keeps the counts below
            // right.
            s_Slots[s].m_ClientId = r.m_ClientId;
            std::snprintf(s_Slots[s].m_UserName, sizeof s_Slots[s].m_UserName, "%s", r.m_Info.m_UserName);
            // Any side other than 0 becomes team 2, since team 1 means no side.
            s_Slots[s].m_PadTeam = r.m_Info.m_Side != 0 ? 2 : 0;
            if (NetworkPadDevice* pad = GetNetworkPad(s)) pad->m_PadTeam = s_Slots[s].m_PadTeam;
            owner[static_cast<std::size_t>(s)] = e;
        }
    }
    // Numbers the slots of each console: one that holds slots 4, 5 and 6 gets indices 0, 1 and 2,
    // each with a count of 3.
    for (int e = 0; e < entries; ++e) {
        int count = static_cast<int>(std::count(owner.begin(), owner.end(), e));
        int index = 0;
        for (int s = 0; s < kSlots; ++s) {
            if (owner[static_cast<std::size_t>(s)] != e) continue;
            s_Slots[s].m_Index = static_cast<std::uint8_t>(index++);
            s_Slots[s].m_Count = static_cast<std::uint8_t>(count);
        }
    }
    // Must follow the numbering above, as the names use m_Index and m_Count.
    BuildDisplayNames();
    bool serving = migration.GetState() == NetMigrationServer::kServing;
    if (serving) EnsureLeadSlots();
    s_Slots[0].m_Lead = 1;
    s_Slots[4].m_Lead = 1;
    ReportLocalPadSettings(serving);
    // Each side needs its first slot held; two claims of one of them do not
    // make up for the other.
    if (s_Slots[0].m_ClientId != -1 && s_Slots[4].m_ClientId != -1) return true;
    EndNetworkGame();
    return false;
}

void ControllerServer::BuildDisplayNames()
{
    // The holding consoles once each, in the order of their first slot.
    std::vector<int> consoles;
    for (const GameSlotData& s : s_Slots)
        if (s.m_ClientId != -1 && std::find(consoles.begin(), consoles.end(), s.m_ClientId) == consoles.end())
            consoles.push_back(s.m_ClientId);
    // Names are made per console first and per slot last. Consoles called Midfielder1 and
    // Midfielder2 both shorten to "Midfie." and become "Midfie.1" and "Midfie.2"; if the second
    // holds two slots, these show "Midfie.2 (1)" and "Midfie.2 (2)".
    std::vector<std::string> shortNames;
    for (int id : consoles) {
        const GameSlotData* first = nullptr;
        for (const GameSlotData& s : s_Slots)
            if (s.m_ClientId == id) {
                first = &s;
                break;
            }
        std::string name = first->m_UserName;
        // A name of exactly six characters is kept whole, without the dot.
        if (name.size() > 6) name = name.substr(0, 6) + ".";
        shortNames.push_back(name);
    }
    // Numbered names go into a copy, because the counting below has to compare the unnumbered
    // ones.
    std::vector<std::string> shown = shortNames;
    for (std::size_t i = 0; i < consoles.size(); ++i) {
        int same = static_cast<int>(std::count(shortNames.begin(), shortNames.end(), shortNames[i]));
        if (same < 2) continue;
        // Counts the equal names before this one, so numbers follow the order of the consoles'
        // first slots, starting at 1.
        int number = static_cast<int>(std::count(shortNames.begin(), shortNames.begin() + static_cast<long>(i), shortNames[i])) + 1;
        char text[15] = {};
        std::snprintf(text, sizeof text, "%s", shortNames[i].c_str());
        AppendCut(text, std::to_string(number));
        shown[i] = text;
    }
    for (GameSlotData& s : s_Slots) {
        s.m_DisplayName[0] = 0;
        if (s.m_ClientId == -1) continue;
        // The search cannot come up empty, because consoles was gathered from these same held
        // slots.
        std::size_t c = static_cast<std::size_t>(std::find(consoles.begin(), consoles.end(), s.m_ClientId) - consoles.begin());
        std::snprintf(s.m_DisplayName, sizeof s.m_DisplayName, "%s", shown[c].c_str());
        if (s.m_Count > 1) AppendCut(s.m_DisplayName, " (" + std::to_string(s.m_Index + 1) + ")");
    }
}

// An index out of range gives slot 0, so the reference is valid for any argument.
const GameSlotData& ControllerServer::GetSlot(int slot) { return s_Slots[ValidSlot(slot) ? slot : 0]; }
int ControllerServer::GetSlotClientId(int slot) { return ValidSlot(slot) ? s_Slots[slot].m_ClientId : -1; }
bool ControllerServer::IsSlotPlayedHere(int slot) { return ValidSlot(slot) && s_Slots[slot].m_PlayedHere != 0; }
int ControllerServer::GetSlotPadTeam(int slot) { return ValidSlot(slot) ? s_Slots[slot].m_PadTeam : 1; }
void ControllerServer::SetSlotPadTeam(int slot, int team)
{
    if (ValidSlot(slot)) s_Slots[slot].m_PadTeam = team;
}
void ControllerServer::SetLeadSlot(int slot, int lead)
{
    if (ValidSlot(slot)) s_Slots[slot].m_Lead = lead;
}
const char* ControllerServer::GetSlotDisplayName(int slot) { return ValidSlot(slot) ? s_Slots[slot].m_DisplayName : ""; }

std::uint8_t ControllerServer::GetLeadMask()
{
    std::uint8_t mask = 0;
    for (int s = 0; s < kSlots; ++s)
        if (s_Slots[s].m_Lead) mask = static_cast<std::uint8_t>(mask | (1 << s));
    return mask;
}

int ControllerServer::GetFirstLocalLeadSlot()
{
    for (int s = 0; s < kSlots; ++s)
        if (s_Slots[s].m_PlayedHere && s_Slots[s].m_Lead) return s;
    return -1;
}

// Only the low byte of the value is compared, so -1 is looked up as 255 and does not match an
// unheld slot. Not found is 255 here, unlike the -1 of the other searches.
int ControllerServer::FindSlotOfClientId(int value)
{
    for (int s = 0; s < kSlots; ++s)
        if (s_Slots[s].m_ClientId == (value & 0xFF)) return s;
    return 255;
}

// The side comes from the holder's client info, not from the slot's pad team, which
// UpdateNetworkPads can change during play. Holders without client info are passed over.
int ControllerServer::FindLeadSlotOfSide(const NetMigrationServer& migration, int side)
{
    for (int s = 0; s < kSlots; ++s) {
        if (!s_Slots[s].m_Lead || s_Slots[s].m_ClientId == -1) continue;
        const NetClientInfo* info = migration.FindClientInfo(s_Slots[s].m_ClientId);
        if (info && info->m_Side == side) return s;
    }
    return -1;
}

const char* ControllerServer::GetLeadUserNameOfSide(const NetMigrationServer& migration, int side)
{
    int slot = FindLeadSlotOfSide(migration, side);
    if (slot < 0) return nullptr;
    const NetClientInfo* info = migration.FindClientInfo(s_Slots[slot].m_ClientId);
    return info ? info->m_UserName : nullptr;
}

// Gives -1 when no local slot leads. With a local lead but no client info of its own, the console
// counts as side 1.
int ControllerServer::GetLocalLeadSide(const NetMigrationServer& migration)
{
    if (GetFirstLocalLeadSlot() < 0) return -1;
    const NetClientInfo* own = migration.FindClientInfo(migration.GetOwnId());
    return own != nullptr && own->m_Side == 0 ? 0 : 1;
}

// Gives each of teams 0 and 2 a lead if it has none, picking its lowest held slot. Teams are read
// from the network pads, and a team without a held slot is left alone. The new mask is sent only
// when a lead was added, and the result is true even if there was no message to send it with.
bool ControllerServer::EnsureLeadSlots()
{
    bool made = false;
    for (int team : {0, 2}) {
        int first = -1;
        bool hasLead = false;
        for (int s = 0; s < kSlots; ++s) {
            const NetworkPadDevice* pad = GetNetworkPad(s);
            if (s_Slots[s].m_ClientId == -1 || pad == nullptr || pad->m_PadTeam != team) continue;
            if (first < 0) first = s;
            if (s_Slots[s].m_Lead) hasLead = true;
        }
        if (first < 0 || hasLead) continue;
        s_Slots[first].m_Lead = 1;
        made = true;
    }
    if (!made) return false;
    NetMessageManager* manager = NetMessageManager::GetInstance();
    NetMessage* registered = manager ? manager->GetRegistered(ServerControllerMessage::kType) : nullptr;
    if (registered) static_cast<ServerControllerMessage*>(registered)->SendLeadMask(GetLeadMask());
    return true;
}

void ControllerServer::HandleClientLeft(const NetMigrationServer& migration, int activeClients)
{
    for (int s = 0; s < kSlots; ++s) {
        GameSlotData& slot = s_Slots[s];
        // A slot is given up only if it is held, not played on this console, and its client is
        // gone from the active entries.
        if (slot.m_ClientId == -1 || slot.m_PlayedHere || AmongActiveEntries(migration, activeClients, slot.m_ClientId))
            continue;
        // A side cannot go on without its lead, so the game ends; for other slots the players only
        // see a message. This has to come before ResetSlot, which clears both the lead mark and
        // the name shown.
        if (slot.m_Lead) {
            EndNetworkGame();
        } else {
            UnicodeString text(GetText(kUserLeftText));
            UnicodeString name;
            name.BuildFromAsciiString(slot.m_DisplayName);
            text.ReplaceAllInstances("%userName", name);
            NetworkGameHost::ShowMatchMessage(text);
        }
        ResetSlot(slot, false);
        if (NetworkPadDevice* pad = GetNetworkPad(s)) {
            // Team 1 with the menu closed takes the pad off both sides.
            pad->m_PadTeam = 1;
            pad->m_MenuOpen = 0;
        }
        if (s_pHistory) s_pHistory->Forget(s);
    }
    if (migration.GetState() == NetMigrationServer::kServing) NetworkGameHost::RescanPads();
}

// The new list is empty until AssignGameSlots fills it.
void ControllerServer::CreateLocalSlotList() { s_pLocalSlots = std::make_unique<std::vector<LocalSlotEntry>>(); }

void ControllerServer::DestroyLocalSlotList() { s_pLocalSlots.reset(); }

const std::vector<LocalSlotEntry>& ControllerServer::GetLocalSlots()
{
    return s_pLocalSlots ? *s_pLocalSlots : s_NoLocalSlots;
}

// The history stays owned here. The returned pointer ends with DestroyRemoteInputHistory or the
// next create, and the pad settings kept in the history go with it.
RemoteInputHistory* ControllerServer::CreateRemoteInputHistory()
{
    s_pHistory = std::make_unique<RemoteInputHistory>();
    return s_pHistory.get();
}

void ControllerServer::DestroyRemoteInputHistory() { s_pHistory.reset(); }

RemoteInputHistory* ControllerServer::GetRemoteInputHistory() { return s_pHistory.get(); }

LocalSlotEntry::LocalSlotEntry(int slot) : m_Slot(static_cast<std::uint8_t>(slot))
{
    // Until a pad is bound: no team, and the menu bit set.
    m_Current.m_Bytes[2] = m_Previous.m_Bytes[2] = static_cast<std::uint8_t>(slot | 0xA0);
}

// Shifts every entry by one sample: the last Current becomes Previous and the pads give a new
// Current. Sending both covers two refreshes, so calling this more than once between sends loses
// input.
void ControllerServer::RefreshLocalSlots()
{
    if (!s_pLocalSlots) return;
    std::vector<LocalSlotEntry>& entries = *s_pLocalSlots;
    const bool menuOpen = NetworkGameHost::IsInGameMenuOpen();
    for (LocalSlotEntry& e : entries) {
        // Holds the port from before the connection test. A slot whose pad has just gone, but
        // still has a side in the match settings, therefore records no pad this time and looks for
        // another at the next refresh.
        const int had = e.m_Port;
        if (had != LocalSlotEntry::kNoPort && !LocalPadConnected(had)) e.m_Port = LocalSlotEntry::kNoPort;
        // A bound pad without a side is swapped for a free one that has a side; if there is none,
        // the old port stays.
        if (had == LocalSlotEntry::kNoPort || LocalPadTeam(had) == MatchData::PAD_TEAM_NONE) {
            for (int port = 0; port < MatchData::kPads; ++port) {
                if (!LocalPadConnected(port) || LocalPadTeam(port) == MatchData::PAD_TEAM_NONE) continue;
                // One pad may serve only one local slot, so ports taken by other entries are
                // passed over.
                bool used = std::any_of(entries.begin(), entries.end(),
                                        [&](const LocalSlotEntry& other) { return &other != &e && other.m_Port == port; });
                if (used) continue;
                e.m_Port = static_cast<std::uint8_t>(port);
                break;
            }
        }
        PadInputRecord record;
        int team = MatchData::PAD_TEAM_NONE;
        if (const LocalPadDevice* pad = e.m_Port != LocalSlotEntry::kNoPort ? gController[e.m_Port] : nullptr) {
            team = LocalPadTeam(e.m_Port);
            // Sixteen button bits, low byte first.
            record.m_Bytes[0] = static_cast<std::uint8_t>(pad->m_Buttons);
            record.m_Bytes[1] = static_cast<std::uint8_t>(pad->m_Buttons >> 8);
            for (std::uint32_t axis = 0; axis < 4; ++axis)
                record.m_Bytes[3 + axis] = PadInputRecord::EncodeAxis(
                    pad->m_pChannels != nullptr && axis < pad->m_ChannelCount ? pad->m_pChannels[axis] : 0.0f);
        }
        // Bits 0 to 4 hold the slot, 5 and 6 the team, 7 the open menu. Slot 4 on team 2 gives
        // 0x44, or 0xC4 with the menu open.
        record.m_Bytes[2] = static_cast<std::uint8_t>((e.m_Slot & 0x1F) | team << 5 | (menuOpen ? 0x80 : 0));
        e.m_Previous = e.m_Current;
        e.m_Current = record;
    }
}

// The pointer leads into the list itself, so it must not be kept across AssignGameSlots or
// DestroyLocalSlotList.
LocalSlotEntry* ControllerServer::FindLocalSlot(int slot)
{
    if (!s_pLocalSlots) return nullptr;
    for (LocalSlotEntry& e : *s_pLocalSlots)
        if (e.m_Slot == slot) return &e;
    return nullptr;
}

int ControllerServer::GetLocalPadPort(int slot)
{
    const LocalSlotEntry* e = FindLocalSlot(slot);
    return e != nullptr && e->m_Port != LocalSlotEntry::kNoPort ? e->m_Port : -1;
}

LocalPadDevice* ControllerServer::GetLocalPadForSlot(int slot)
{
    int port = GetLocalPadPort(slot);
    return port >= 0 ? gController[port] : nullptr;
}

LocalPadDevice* GetConnectedLocalPadForSlot(int slot)
{
    // The port was bound at the last refresh and the pad may have been unplugged since, so the
    // connection is tested again.
    int port = ControllerServer::GetLocalPadPort(slot);
    return port >= 0 && LocalPadConnected(port) ? gController[port] : nullptr;
}

// Current goes first, then Previous, 7 bytes each; ReadRemoteInput relies on that order. An entry
// out of range writes nothing.
void ControllerServer::WriteLocalInput(BitStream& stream, int entry)
{
    const std::vector<LocalSlotEntry>& entries = GetLocalSlots();
    if (entry < 0 || entry >= static_cast<int>(entries.size())) return;
    stream.WriteBytes(entries[static_cast<std::size_t>(entry)].m_Current.m_Bytes, 7);
    stream.WriteBytes(entries[static_cast<std::size_t>(entry)].m_Previous.m_Bytes, 7);
}

void ControllerServer::ReadRemoteInput(BitStream& stream, PadInputPair& pair)
{
    stream.ReadBytes(pair.m_Current.m_Bytes, 7);
    stream.ReadBytes(pair.m_Previous.m_Bytes, 7);
}

void ControllerServer::StoreRemoteInput(RemoteInputHistory* history, int slot, std::uint32_t frame,
                                        const PadInputPair& pair)
{
    if (history) history->Store(slot, frame, pair);
}

void ControllerServer::UpdateNetworkPads(RemoteInputHistory* history)
{
    std::uint32_t frame = gpNetworkFrameClock ? static_cast<std::uint32_t>(gpNetworkFrameClock->m_FrameAtStart) : 0;
    UpdateNetworkPads(history, frame);
}

// Feeds each held slot's network pad one record for this frame. Without a record the pad is left
// as it was, keeping its last buttons and axes.
void ControllerServer::UpdateNetworkPads(RemoteInputHistory* history, std::uint32_t frame)
{
    for (int s = 0; s < kSlots; ++s) {
        NetworkPadDevice* pad = GetNetworkPad(s);
        if (s_Slots[s].m_ClientId == -1 || pad == nullptr) continue;
        const PadInputRecord* record = nullptr;
        if (s_Slots[s].m_PlayedHere) {
            // Local slots use the sample before the latest, so they too run one refresh behind.
            if (const LocalSlotEntry* e = FindLocalSlot(s)) record = &e->m_Previous;
        } else if (history && history->IsValid(s)) {
            record = history->Lookup(s, frame);
        }
        if (!record) continue;
        pad->BeginFrame();
        const int team = record->PadTeam();
        const int menu = record->MenuOpen() ? 1 : 0;
        // Compared before the two assignments below, which would hide the change.
        const bool changed = team != pad->m_PadTeam || menu != pad->m_MenuOpen;
        pad->m_PadTeam = team;
        pad->m_MenuOpen = menu;
        // Input counts only for a pad on a side with its menu closed; otherwise the pad is
        // cleared, so that no button stays held.
        if ((team == 0 || team == 2) && !menu) {
            pad->m_Buttons = record->Buttons();
            for (std::uint32_t axis = 0; axis < 4 && axis < pad->m_ChannelCount && pad->m_pChannels; ++axis)
                pad->m_pChannels[axis] = PadInputRecord::DecodeAxis(record->m_Bytes[3 + axis]);
        } else {
            pad->Clear();
        }
        if (changed) {
            if (!NetworkGameHost::IsMatchPaused()) {
                s_Slots[s].m_PadTeam = team;
            } else {
                // While the match is paused, an open menu takes the slot off its side, and the
                // pads are scanned again to pick that up.
                s_Slots[s].m_PadTeam = menu ? 1 : team;
                NetworkGameHost::RescanPads();
            }
        }
        pad->UpdateHoldCounters();
    }
}

// The settings live in the remote history, so without one they are dropped and the getters below
// return 0.
void ControllerServer::SetSlotPadSettings(int slot, int option, int config)
{
    if (!ValidSlot(slot) || !s_pHistory) return;
    s_pHistory->m_PadSettings[slot].m_Option = option;
    s_pHistory->m_PadSettings[slot].m_Config = config;
}

int ControllerServer::GetSlotPadConfig(int slot)
{
    return ValidSlot(slot) && s_pHistory ? s_pHistory->m_PadSettings[slot].m_Config : 0;
}

int ControllerServer::GetSlotPadOption(int slot)
{
    return ValidSlot(slot) && s_pHistory ? s_pHistory->m_PadSettings[slot].m_Option : 0;
}

// A client sends its settings in a message, while the serving console writes its own straight into
// the table. Local slots without a pad are skipped and keep the settings they had.
void ControllerServer::ReportLocalPadSettings(bool serving)
{
    if (!serving) {
        NetMessageManager* manager = NetMessageManager::GetInstance();
        NetMessage* registered = manager ? manager->GetRegistered(ServerControllerMessage::kType) : nullptr;
        if (registered) static_cast<ServerControllerMessage*>(registered)->SendPadSettings();
        return;
    }
    for (const LocalSlotEntry& e : GetLocalSlots()) {
        if (e.m_Port == LocalSlotEntry::kNoPort) continue;
        SetSlotPadSettings(e.m_Slot, gMatchData.m_PadOption[e.m_Port], gMatchData.m_PadConfig[e.m_Port]);
    }
}

}  // namespace NetworkGame
