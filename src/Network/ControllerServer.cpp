#include "Network/ControllerServer.h"

#include "Network/NetMigrationServer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace NetworkGame {

namespace {

GameSlotData s_Slots[ControllerServer::kSlots];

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
    std::size_t length = std::strlen(name);
    std::size_t room = length < 14 ? 14 - length : 0;
    std::size_t n = std::min(room, text.size());
    std::memcpy(name + length, text.data(), n);
    name[length + n] = 0;
}

}  // namespace

std::uint8_t PadInputRecord::EncodeAxis(float axis)
{
    float v = (std::clamp(axis, -1.0f, 1.0f) + 1.0f) * 127.5f;
    return static_cast<std::uint8_t>(std::min(v, 255.0f));
}

float PadInputRecord::DecodeAxis(std::uint8_t b) { return std::clamp(b / 127.5f - 1.0f, -1.0f, 1.0f); }

RemoteInputHistory::RemoteInputHistory()
{
    for (Slot& s : m_Slots)
        for (PadInputPair& p : s.pairs) p.m_Current.m_Bytes[2] = p.m_Previous.m_Bytes[2] = 1 << 5;
}

void RemoteInputHistory::Store(int slot, std::uint32_t frame, const PadInputPair& pair)
{
    if (slot < 0 || slot >= 8) return;
    Slot& s = m_Slots[slot];
    s.valid = 1;
    int older = s.frames[0] <= s.frames[1] ? 0 : 1;
    std::uint32_t m = s.frames[older];
    if (frame + 350 < m) {
        s.frames[0] = s.frames[1] = 0;
        return;
    }
    if (frame < m) return;
    s.frames[older] = frame;
    s.pairs[older] = pair;
}

const PadInputRecord* RemoteInputHistory::Lookup(int slot, std::uint32_t frame)
{
    if (slot < 0 || slot >= 8) return nullptr;
    Slot& s = m_Slots[slot];
    auto start = [&] {
        std::uint32_t newest = std::max(s.frames[0], s.frames[1]);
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
        if (d < 0) continue;
        if (best < 0 || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    if (best < 0) {
        s.started = 0;
        return nullptr;
    }
    if (bestD == 1) return &s.pairs[best].m_Previous;
    if (bestD >= 2) s.started = 0;
    return &s.pairs[best].m_Current;
}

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

void ControllerServer::ResetAllGameSlotData()
{
    for (GameSlotData& s : s_Slots) ResetSlot(s, false);
}

void ControllerServer::ClearAllGameSlotClients()
{
    for (GameSlotData& s : s_Slots) ResetSlot(s, true);
}

std::uint8_t ControllerServer::GetLocalSlotMask()
{
    std::uint8_t mask = 0;
    for (int s = 0; s < kSlots; ++s)
        if (s_Slots[s].m_PlayedHere) mask = static_cast<std::uint8_t>(mask | (1 << s));
    return mask;
}

bool ControllerServer::AssignGameSlots(const NetMigrationServer& migration, int activeClients)
{
    int entries = std::min({activeClients, migration.GetExpectedCount(), NetMigrationServer::kMaxConsoles});
    int firstSlots = 0;
    std::vector<int> owner(kSlots, -1);
    for (int s = 0; s < kSlots; ++s) {
        ResetSlot(s_Slots[s], true);
        for (int e = 0; e < entries; ++e) {
            const NetSessionRecord& r = migration.GetTableEntry(e);
            if (!r.m_Info.HasSlot(s)) continue;
            s_Slots[s].m_ClientId = r.m_ClientId;
            std::snprintf(s_Slots[s].m_UserName, sizeof s_Slots[s].m_UserName, "%s", r.m_Info.m_UserName);
            s_Slots[s].m_PadTeam = r.m_Info.m_Side != 0 ? 2 : 0;
            owner[static_cast<std::size_t>(s)] = e;
            if (s == 0 || s == 4) ++firstSlots;
        }
    }
    for (int e = 0; e < entries; ++e) {
        int count = static_cast<int>(std::count(owner.begin(), owner.end(), e));
        int index = 0;
        for (int s = 0; s < kSlots; ++s) {
            if (owner[static_cast<std::size_t>(s)] != e) continue;
            s_Slots[s].m_Index = static_cast<std::uint8_t>(index++);
            s_Slots[s].m_Count = static_cast<std::uint8_t>(count);
        }
    }
    BuildDisplayNames();
    s_Slots[0].m_Lead = 1;
    s_Slots[4].m_Lead = 1;
    return firstSlots >= 2;
}

void ControllerServer::BuildDisplayNames()
{
    // The holding consoles once each, in the order of their first slot.
    std::vector<int> consoles;
    for (const GameSlotData& s : s_Slots)
        if (s.m_ClientId != -1 && std::find(consoles.begin(), consoles.end(), s.m_ClientId) == consoles.end())
            consoles.push_back(s.m_ClientId);
    std::vector<std::string> shortNames;
    for (int id : consoles) {
        const GameSlotData* first = nullptr;
        for (const GameSlotData& s : s_Slots)
            if (s.m_ClientId == id) {
                first = &s;
                break;
            }
        std::string name = first->m_UserName;
        if (name.size() > 6) name = name.substr(0, 6) + ".";
        shortNames.push_back(name);
    }
    std::vector<std::string> shown = shortNames;
    for (std::size_t i = 0; i < consoles.size(); ++i) {
        int same = static_cast<int>(std::count(shortNames.begin(), shortNames.end(), shortNames[i]));
        if (same < 2) continue;
        int number = static_cast<int>(std::count(shortNames.begin(), shortNames.begin() + static_cast<long>(i), shortNames[i])) + 1;
        char text[15] = {};
        std::snprintf(text, sizeof text, "%s", shortNames[i].c_str());
        AppendCut(text, std::to_string(number));
        shown[i] = text;
    }
    for (GameSlotData& s : s_Slots) {
        s.m_DisplayName[0] = 0;
        if (s.m_ClientId == -1) continue;
        std::size_t c = static_cast<std::size_t>(std::find(consoles.begin(), consoles.end(), s.m_ClientId) - consoles.begin());
        std::snprintf(s.m_DisplayName, sizeof s.m_DisplayName, "%s", shown[c].c_str());
        if (s.m_Count > 1) AppendCut(s.m_DisplayName, " (" + std::to_string(s.m_Index + 1) + ")");
    }
}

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

int ControllerServer::FindSlotOfClientId(int value)
{
    for (int s = 0; s < kSlots; ++s)
        if (s_Slots[s].m_ClientId == (value & 0xFF)) return s;
    return 255;
}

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

}  // namespace NetworkGame
