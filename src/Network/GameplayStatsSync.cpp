/*
 * Keeps period and goals equal across the consoles by sending what changed since the last written
 * update. On the serving console UpdateSync compares the match state with s_Copy at an interval
 * and queues a copy of the registered message when something differs; SendNow does so at once.
 * BuildChanges picks the fields and counts the bits, and Write sends them and moves s_Copy
 * forward. Read puts received values into the match state and reports new goals. ResetCopy must
 * run when a match's counters are set anew, or old differences would go out.
 */
#include "Network/GameplayStatsSync.h"

#include "Network/BitStream.h"
#include "Network/MatchMessages.h"
#include "Network/NetMessageManager.h"
#include "gamedata/MatchAdmin.h"

#include <memory>
#include <vector>

// Called by Read with the scoring side (0 home, 1 away) and the new home and away goals; null
// means no call.
void (*GameplayStatsUpdateMessage::ms_OnGoal)(int, int, int) = nullptr;

namespace {

// The values last written to a stream. All messages of this type share it, so a change counts as
// unsent until some Write has run.
struct Copy {
    int homeGoals = 0;
    int awayGoals = 0;
    int period = 0;
} s_Copy;
int s_Timer = 60;
constexpr int kInterval = 60;
// The serving console decided the match's end: the next update says so,
// once.
int s_Final = 0;
// Stays set until ResetCopy, while s_Final is cleared by the Write that sends it.
bool s_FinalSent = false;

// The widths of the team fields by mask bit for a width selector.
int TeamFieldBits(int bit, int selector)
{
    // Writer and reader must get the same widths or all later bits shift, which is why the
    // selector travels with the fields. Each of its four bits widens one pair of fields.
    switch (bit) {
    case 0:
    case 1:
    case 3: return 16;
    case 2: return 8;
    case 4:
    case 5:
    case 6: return 4;
    case 7:
    case 8: return selector & 1 ? 16 : 4;
    case 9:
    case 10: return selector & 2 ? 16 : 4;
    case 11:
    case 12: return selector & 4 ? 16 : 4;
    case 13:
    case 14: return selector & 8 ? 8 : 3;
    default: return 32;
    }
}

// The player fields' widths, in mask-bit order.
constexpr int kPlayerFieldBits[10] = {11, 8, 5, 9, 4, 10, 10, 10, 6, 4};
// The parameter bits of each panel event kind.
int EventBits(int kind)
{
    switch (kind) {
    case 10: return 6;
    case 11: return 14;
    case 12: return 2;
    case 13: return 1;
    case 19: return 2;
    case 21: return 2;
    case 22: return 18;
    case 23: return 14;
    case 24: return 15;
    case 25: return 64;
    default: return 0;
    }
}

// Three bits hold goals only up to 7. At 8-2 both goal fields switch to 8 bits, at 7-2 both still
// fit in 3.
int Selector() { return gMatchAdmin.m_HomeGoals >= 8 || gMatchAdmin.m_AwayGoals >= 8 ? 8 : 0; }

bool StatsServing()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    return manager != nullptr && manager->IsSessionServer();
}

}  // namespace

GameplayStatsUpdateMessage* GameplayStatsUpdateMessage::InstallAndRegister(NetMessageManager& manager)
{
    std::vector<std::unique_ptr<NetMessage>> objects;
    for (int i = 0; i < NetMessageManager::PoolCount(kType); ++i)
        objects.push_back(std::make_unique<GameplayStatsUpdateMessage>());
    manager.InstallPool(kType, std::move(objects));
    // The registered object is itself taken from the pool just installed, the same pool Clone
    // draws its copies from.
    auto* registered = static_cast<GameplayStatsUpdateMessage*>(manager.AllocateFromPool(kType));
    manager.Register(registered);
    ResetCopy();
    return registered;
}

void GameplayStatsUpdateMessage::ResetCopy()
{
    s_Copy.homeGoals = gMatchAdmin.m_HomeGoals;
    s_Copy.awayGoals = gMatchAdmin.m_AwayGoals;
    s_Copy.period = gMatchAdmin.m_Period;
    s_Timer = kInterval;
    s_Final = 0;
    s_FinalSent = false;
}

void GameplayStatsUpdateMessage::SendFinal()
{
    if (s_FinalSent) return;
    s_FinalSent = true;
    s_Final = 1;
    SendNow();
}

void GameplayStatsUpdateMessage::SendNow()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    if (!manager) return;
    auto* registered = static_cast<GameplayStatsUpdateMessage*>(manager->GetRegistered(kType));
    if (!registered) return;
    // The result is ignored: the message is queued even with no changed field, so that the final
    // flag goes out with an unchanged score.
    registered->BuildChanges();
    manager->QueueCopy(registered);
    // Restarts the interval, so the next periodic check is a full interval away.
    s_Timer = kInterval;
}

NetMessage* GameplayStatsUpdateMessage::Clone()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    auto* copy = manager ? static_cast<GameplayStatsUpdateMessage*>(manager->AllocateFromPool(kType)) : nullptr;
    if (!copy) return nullptr;
    copy->CopyBase(*this);
    copy->m_Flags = m_Flags;
    copy->m_TeamMask = m_TeamMask;
    copy->m_BitCount = m_BitCount;
    return copy;
}

bool GameplayStatsUpdateMessage::BuildChanges()
{
    m_TeamMask = 0;
    m_BitCount = 0;
    const int selector = Selector();
    if (gMatchAdmin.m_Period != s_Copy.period) m_TeamMask |= kPeriod;
    if (gMatchAdmin.m_HomeGoals != s_Copy.homeGoals) m_TeamMask |= kHomeGoals;
    if (gMatchAdmin.m_AwayGoals != s_Copy.awayGoals) m_TeamMask |= kAwayGoals;
    m_Flags = m_TeamMask ? 1 : 0;
    if (s_Final) m_Flags |= kFinalFlag;
    // Four flag bits, and five more for the final value. A final update with no changed field has
    // 9 bits, which Size rounds up to 2 bytes.
    m_BitCount = 4 + (s_Final ? 5 : 0);
    if (m_TeamMask) {
        m_BitCount += kTeamFields + 4;
        for (int bit = 0; bit < kTeamFields; ++bit)
            if (m_TeamMask & (1u << bit)) m_BitCount += TeamFieldBits(bit, selector);
    }
    // The final flag does not count as a change here, so UpdateSync alone would not queue it;
    // SendFinal goes through SendNow.
    return m_TeamMask != 0;
}

int GameplayStatsUpdateMessage::Size()
{
    // The changes are worked out again here, so size and mask follow the match state at this call,
    // not at the time of queuing.
    BuildChanges();
    return (m_BitCount + 7) / 8;
}

void GameplayStatsUpdateMessage::Write(BitStream& stream)
{
    const int selector = Selector();
    stream.WriteBits(m_Flags & (1 | kFinalFlag), 4);
    if (m_Flags & 1) {
        stream.WriteBits(m_TeamMask, kTeamFields);
        stream.WriteBits(std::uint32_t(selector), 4);
        for (int bit = 0; bit < kTeamFields; ++bit) {
            if (!(m_TeamMask & (1u << bit))) continue;
            const int bits = TeamFieldBits(bit, selector);
            std::uint32_t value = 0;
            // The assignment inside the expression records the value as sent in the same step, for
            // this field and the two below.
            if (bit == 4) value = std::uint32_t(s_Copy.period = gMatchAdmin.m_Period);
            if (bit == 13) value = std::uint32_t(s_Copy.homeGoals = gMatchAdmin.m_HomeGoals);
            if (bit == 14) value = std::uint32_t(s_Copy.awayGoals = gMatchAdmin.m_AwayGoals);
            stream.WriteBits(value, bits);
        }
    }
    if (m_Flags & kFinalFlag) {
        stream.WriteBits(std::uint32_t(s_Final) & 31, 5);
        if (s_Final == 1) NetworkGame::Log("NETMATCHEND", "%d-%d", gMatchAdmin.m_HomeGoals, gMatchAdmin.m_AwayGoals);
        // Cleared once written, so later updates do not announce the end again.
        s_Final = 0;
    }
}

void GameplayStatsUpdateMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    const std::uint32_t flags = std::uint32_t(stream.ReadBits(4));
    // Fields that are not in the mask keep their present values.
    int period = gMatchAdmin.m_Period;
    int home = gMatchAdmin.m_HomeGoals, away = gMatchAdmin.m_AwayGoals;
    if (flags & 1) {
        const std::uint32_t mask = std::uint32_t(stream.ReadBits(kTeamFields));
        const int selector = int(stream.ReadBits(4));
        for (int bit = 0; bit < kTeamFields; ++bit) {
            if (!(mask & (1u << bit))) continue;
            const std::uint32_t value = std::uint32_t(stream.ReadBits(TeamFieldBits(bit, selector)));
            if (bit == 4) period = int(value);
            if (bit == 13) home = int(value);
            if (bit == 14) away = int(value);
        }
    }
    // Player records and events are read and dropped. Their exact widths still matter, because the
    // final value comes after them in the stream.
    if (flags & 2) {
        // Records 0-51; any other index ends the section.
        for (int guard = 0; guard < kPlayerRecords && !stream.Failed(); ++guard) {
            const int index = int(stream.ReadBits(6));
            if (index >= kPlayerRecords) break;
            const std::uint32_t mask = std::uint32_t(stream.ReadBits(10));
            for (int bit = 0; bit < 10; ++bit)
                if (mask & (1u << bit)) stream.ReadBits(kPlayerFieldBits[bit]);
        }
    }
    if (flags & 4) {
        for (int guard = 0; guard < 256 && !stream.Failed(); ++guard) {
            const int kind = int(stream.ReadBits(5));
            if (kind == 0 || kind >= kEndOfEvents) break;
            // An event with 64 parameter bits is passed over in two reads of 32.
            stream.ReadBits(EventBits(kind) > 32 ? 32 : EventBits(kind));
            if (EventBits(kind) > 32) stream.ReadBits(EventBits(kind) - 32);
        }
    }
    const int final = (flags & kFinalFlag) ? int(stream.ReadBits(5)) : 0;
    // Nothing has been stored up to here, so a stream that ran short leaves the score as it was.
    if (stream.Failed()) return;
    const int oldHome = gMatchAdmin.m_HomeGoals, oldAway = gMatchAdmin.m_AwayGoals;
    gMatchAdmin.m_Period = period;
    gMatchAdmin.m_HomeGoals = std::uint8_t(home);
    gMatchAdmin.m_AwayGoals = std::uint8_t(away);
    if (ms_OnGoal) {
        // One call per side however many goals were added: from 1-0 to 3-0 gives a single call
        // with 0, 3, 0. A lower count gives none.
        if (home > oldHome) ms_OnGoal(0, home, away);
        if (away > oldAway) ms_OnGoal(1, home, away);
    }
    if (final == 1) NetworkGame::Log("NETMATCHEND", "%d-%d", home, away);
}

void GameplayStatsUpdateMessage::UpdateSync()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    if (!manager || !StatsServing()) return;
    // Counts calls, and only while this console serves. The timer restarts even when no change is
    // found, so a goal waits for at most 60 calls unless SendNow is used.
    if (--s_Timer > 0) return;
    s_Timer = kInterval;
    auto* registered = static_cast<GameplayStatsUpdateMessage*>(manager->GetRegistered(kType));
    if (registered && registered->BuildChanges()) manager->QueueCopy(registered);
}
