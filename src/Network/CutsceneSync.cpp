/*
 * Records a cut-scene's choices on the serving console, carries them in messages, and replays them
 * from the same record on a client. The recorder fills an entry, FinishEntry sends it and rewinds
 * the cursors, then SendItem sends each item's bytes until the last one resets the record. A
 * received message goes through Read to ApplyMessage, which fills the entries that the reading
 * methods step through. Start and end requests can stay pending on a client, and UpdateClient
 * retries them each time the registered message is updated. Both directions share the cursors
 * m_Entry, m_Item, m_SmallItem and m_Byte, so calls must follow the recorded order.
 */
#include "Network/CutsceneSync.h"

#include "Network/BitStream.h"
#include "Network/MatchMessages.h"
#include "Network/NetMessageManager.h"

#include <algorithm>
#include <cstring>

using NetworkGame::GetMatchCalls;
using NetworkGame::IsServing;
using NetworkGame::Log;

namespace {

// The one registered message doubles as the scratch object that the senders below fill, so each
// send overwrites what the last one left in it.
CutsceneMessage* Registered()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    return manager ? static_cast<CutsceneMessage*>(manager->GetRegistered(CutsceneMessage::kType)) : nullptr;
}

int CutsceneState() { return GetMatchCalls().cutsceneState ? GetMatchCalls().cutsceneState() : 0; }

// An entry recorded before this console's role was settled, kept for the
// moment it serves.
bool s_EntryHeld = false;

void Send(CutsceneMessage& m)
{
    // Not followed by a replay (the replays' next state is not told here).
    m.m_Flags |= 8;
    // Only the serving console tells of its cut-scenes (a console whose role
    // is not settled yet keeps its entry).
    if (!IsServing()) {
        // The entry itself stays in the registered message; this mark only tells OnBecomeServer
        // that it was not sent.
        if (m.Kind() <= 1) s_EntryHeld = true;
        return;
    }
    if (NetMessageManager* manager = NetMessageManager::GetInstance()) manager->QueueCopy(&m);
}

}  // namespace

CutsceneSync& CutsceneSync::Get()
{
    static CutsceneSync sync;
    return sync;
}

void CutsceneSync::Reset()
{
    // Entry headers, values and m_RequestedId survive a reset. The setters therefore mask out old
    // bits before writing new ones.
    m_StartPending = m_EndPending = m_ExtraFlag = m_Sent = m_TwoEntries = 0;
    m_Entry = m_Item = m_Byte = m_SmallItem = 0;
    m_NotReplay = m_ItemStarted = m_Idle = 1;
    m_EndWait = 0;
    s_EntryHeld = false;
    // 255 means nothing received, which differs from 0, an item that arrived without bytes.
    for (Entry& e : m_Entries) std::fill(std::begin(e.lengths), std::end(e.lengths), std::uint8_t(255));
}

void CutsceneSync::OnBecomeServer()
{
    CutsceneMessage* m = Registered();
    // The kind is checked as well as the mark, because a later SendItem, SendEnd or SendStart
    // would have overwritten the held entry in the registered message.
    if (!m_Idle && s_EntryHeld && m && m->Kind() <= 1) {
        // The cut-scene this console chose before it served goes out now.
        s_EntryHeld = false;
        Send(*m);
        return;
    }
    s_EntryHeld = false;
    if (m_Idle) return;
    // A cut-scene already told of ends for the clients.
    OnCutsceneEnd();
}

void CutsceneSync::SetStateId(int id)
{
    // Only the six id bits change, so an id above 63 wraps. Clearing m_Idle is what lets
    // OnBecomeServer see that a cut-scene is under way.
    Cur().header = static_cast<std::uint16_t>((Cur().header & ~0x3Fu) | (id & 0x3F));
    m_Idle = 0;
}

void CutsceneSync::SetChoice(int value)
{
    Cur().header = static_cast<std::uint16_t>((Cur().header & ~0xC0u) | ((value & 3) << 6));
}

void CutsceneSync::AddSmallValue(int value)
{
    if (m_SmallItem >= kItems) return;
    std::uint16_t& v = Cur().values[m_SmallItem++];
    // A small value takes the low 4 bits of a word and AddValue the upper 12, each with its own
    // cursor. Small value 5 and value 0x123 in the same word give 0x1235, in either order of
    // calls.
    v = static_cast<std::uint16_t>((v & 0xFFF0u) | (value & 0xF));
}

void CutsceneSync::AddValue(int value)
{
    if (m_Item >= kItems) return;
    std::uint16_t& v = Cur().values[m_Item++];
    v = static_cast<std::uint16_t>((v & 0x000Fu) | ((value & 0xFFF) << 4));
}

void CutsceneSync::FinishEntry(int queuedId)
{
    Entry& e = Cur();
    // The number of values added becomes the entry's item count, which SendItem and the client
    // rely on. Id 29 with choice 2 and three items, flags clear, gives 0x609D, sent as 0x9D then
    // 0x60.
    e.header = static_cast<std::uint16_t>((e.header & 0x1FFFu) | ((m_Item & 7) << 13));
    const auto headerBytes = [](const Entry& from, std::uint8_t* out) {
        out[0] = static_cast<std::uint8_t>(from.header & 0xFF);
        out[1] = static_cast<std::uint8_t>(from.header >> 8);
        out[2] = from.booked;
    };
    std::uint8_t headers[6];
    std::uint8_t values[2 * 2 * kItems];
    // There are three cases: no queued cut-scene sends this entry alone; a queued one on the first
    // entry holds it back and starts the second; finishing the second sends both together.
    if (queuedId < 0) {
        headerBytes(e, headers);
        std::memcpy(values, e.values, 2 * kItems);
        CutsceneMessage::SendEntry(headers, values, 2 * m_SmallItem, false, m_ExtraFlag);
        m_Sent = 1;
    } else if (m_Entry == 1) {
        headerBytes(m_Entries[0], headers);
        headerBytes(m_Entries[1], headers + 3);
        // The second entry's values follow the first's without a gap. With three and two items
        // they take bytes 0-5 and 6-9, and ApplyMessage finds the split from the first header's
        // item count.
        const int first = 2 * m_Entries[0].Items(), second = 2 * m_Entries[1].Items();
        std::memcpy(values, m_Entries[0].values, first);
        std::memcpy(values + first, m_Entries[1].values, second);
        CutsceneMessage::SendEntry(headers, values, first + second, true, m_ExtraFlag);
        m_Sent = 1;
        // Back to the first entry, since the items are sent from its start and SendItem moves on
        // to the second.
        m_Entry = 0;
    } else {
        m_TwoEntries = 1;
        m_Entry = 1;
        m_Entries[1].header = static_cast<std::uint16_t>((m_Entries[1].header & ~0x3Fu) | (queuedId & 0x3F));
    }
    // The cursors go back to 0 so that the item bytes recorded next line up with the values just
    // closed.
    m_SmallItem = 0;
    m_Item = 0;
}

void CutsceneSync::AddItemByte(int value)
{
    if (m_Byte >= kItemBytes || m_Item >= kItems) return;
    Cur().data[m_Item][m_Byte++] = static_cast<std::uint8_t>(value);
}

void CutsceneSync::SendItem(int flags)
{
    // The low nibble addresses the item: bit 3 the entry, bits 0-2 the item. Entry 1, item 2 with
    // no flags is 0x0A.
    const std::uint8_t itemByte = static_cast<std::uint8_t>((flags & 0xF0) | (m_Entry << 3) | (m_Item & 7));
    CutsceneMessage::SendItem(itemByte, m_Item < kItems ? Cur().data[m_Item] : nullptr, m_Byte);
    ++m_Item;
    // Needs the count stored by FinishEntry. After the last item of the last entry the whole
    // record is reset and becomes idle again.
    if (m_Item >= Cur().Items()) {
        if (m_TwoEntries && m_Entry == 0) {
            m_Entry = 1;
            m_Item = 0;
        } else {
            Reset();
        }
    }
}

void CutsceneSync::NextItem()
{
    // Makes the next IsItemReady rewind the byte cursor. Unlike SendItem, running past the last
    // entry does not reset the record.
    m_ItemStarted = 1;
    ++m_Item;
    if (m_Item >= Cur().Items() && m_TwoEntries && m_Entry == 0) {
        m_Entry = 1;
        m_Item = 0;
    }
}

int CutsceneSync::GetChoice()
{
    // Reading the choice rewinds both value cursors, so it comes before the values of an entry are
    // read.
    m_Item = 0;
    m_SmallItem = 0;
    return Current().header >> 6 & 3;
}

int CutsceneSync::NextSmallValue()
{
    if (m_SmallItem >= Current().Items() || m_SmallItem >= kItems) return 0;
    return Current().values[m_SmallItem++] & 0xF;
}

int CutsceneSync::NextValue()
{
    int value = 0;
    const int items = Current().Items();
    // The result is unsigned, 0 to 4095: a recorded -1 comes back as 4095. With no item left the
    // value is 0.
    if (m_Item < items && m_Item < kItems) value = Current().values[m_Item++] >> 4;
    // After an entry's last value the cursor wraps to item 0, ready for the item bytes, and with
    // two entries the other becomes current. m_SmallItem is put at that entry's end, so
    // HasSmallValue stays false until GetChoice rewinds it.
    if (m_Item == items) {
        m_Item = 0;
        if (m_TwoEntries) {
            m_Entry ^= 1;
            m_SmallItem = static_cast<std::uint8_t>(Current().Items());
        }
    }
    return value;
}

int CutsceneSync::NextItemByte()
{
    // A length of 255: nothing received for the item.
    if (m_Item >= kItems || m_Byte >= kItemBytes || Current().lengths[m_Item] == 255 ||
        m_Byte >= Current().lengths[m_Item])
        return 63;
    return Current().data[m_Item][m_Byte++];
}

bool CutsceneSync::IsItemReady()
{
    // The byte cursor is rewound once per item, so asking again while bytes are being read does
    // not start the item over.
    if (m_ItemStarted) {
        m_ItemStarted = 0;
        m_Byte = 0;
    }
    return m_Item < kItems && Current().lengths[m_Item] != 255;
}

void CutsceneSync::ApplyMessage(const CutsceneMessage& m)
{
    // A console that serves takes no choices from others; it drops its own record instead.
    if (IsServing()) {
        Reset();
        return;
    }
    m_NotReplay = m.m_Flags >> 3 & 1;
    const int kind = m.Kind();
    if (kind >= 5) return;
    if (kind == 0 || kind == 1) {
        // A new entry is ignored while a cut-scene is under way, so it cannot replace choices that
        // are still being read.
        if (!m_Idle) return;
        Reset();
        m_TwoEntries = 0;
        m_Idle = 0;
        m_Entry = 0;
        Entry& first = m_Entries[0];
        first.header = static_cast<std::uint16_t>(m.m_Headers[0] | m.m_Headers[1] << 8);
        first.booked = m.m_Headers[2];
        m_BookedPosition[0] = m_BookedPosition[1] = m_BookedPosition[2] = 0.0f;
        m_BookedPosition[3] = 1.0f;
        // Bounded by both the bytes received and the words an entry can hold, as the header's item
        // count can reach 7 but there are only four. Values that did not arrive stay 0.
        const int firstBytes = std::min<int>(m.m_Length, 2 * std::min(first.Items(), kItems));
        std::memset(first.values, 0, sizeof first.values);
        std::memcpy(first.values, m.m_Payload, firstBytes);
        m_RequestedId = first.header & 0x3F;
        if (GetMatchCalls().cutsceneRequest) GetMatchCalls().cutsceneRequest(m_RequestedId, false);
        if ((first.booked & 0x80) != 0 && GetMatchCalls().leaveWaitMenu) GetMatchCalls().leaveWaitMenu();
        if ((m.m_Flags & 0x10) != 0) m_ExtraFlag = 1;
        if (kind == 1) {
            Entry& second = m_Entries[1];
            second.header = static_cast<std::uint16_t>(m.m_Headers[3] | m.m_Headers[4] << 8);
            second.booked = m.m_Headers[5];
            std::memset(second.values, 0, sizeof second.values);
            const int at = 2 * std::min(first.Items(), kItems);
            const int bytes = std::min(2 * std::min(second.Items(), kItems), int(m.m_Length) - at);
            if (bytes > 0) std::memcpy(second.values, m.m_Payload + at, bytes);
            m_TwoEntries = 1;
            if (GetMatchCalls().cutsceneRequest) GetMatchCalls().cutsceneRequest(second.header & 0x3F, true);
        }
        return;
    }
    if (kind == 2) {
        if (m_Idle) return;
        const int item = m.m_ItemByte & 7;
        if (item >= kItems) return;
        Entry& e = m_Entries[m.m_ItemByte >> 3 & 1];
        // Setting the length is what makes IsItemReady true, even for an item with no bytes.
        e.lengths[item] = m.m_Length;
        if (m.m_Length <= kItemBytes) std::memcpy(e.data[item], m.m_Payload, m.m_Length);
        return;
    }
    if (kind == 3) {
        OnCutsceneEnd();
        return;
    }
    // Only kind 4 gets here. The start is just noted, and UpdateClient carries it out once the
    // cut-scene state is 4.
    if (!m_Idle) m_StartPending = 1;
}

void CutsceneSync::OnCutsceneEnd()
{
    if (IsServing()) {
        CutsceneMessage::SendEnd();
        Reset();
        return;
    }
    const NetworkGame::MatchCalls& calls = GetMatchCalls();
    // In camera mode 30 the end is put off. The pending start is dropped too, so the cut-scene
    // cannot start after its end was received.
    if (calls.cameraDefaultMode && calls.cameraDefaultMode() == 30) {
        m_StartPending = 0;
        m_EndPending = 1;
        return;
    }
    const int state = CutsceneState();
    if (m_RequestedId == kPeopleCutscene && (state == 1 || state == 2) && calls.pumpPeopleAssets) {
        // One step of the people's preparation a frame: the frame (and in
        // lockstep every console) never waits on it; after two seconds the
        // end goes ahead without them.
        if (!calls.pumpPeopleAssets() && ++m_EndWait < kEndPumpFrames) {
            m_StartPending = 0;
            m_EndPending = 1;
            return;
        }
        if (m_EndWait >= kEndPumpFrames) Log("NETDEBUG", "cutscene end without its people after %d frames", m_EndWait);
    }
    if (state != 0 && calls.cutsceneEnd) {
        calls.cutsceneEnd();
        // The manager comes back here once idle; a stand-in that does not
        // is reset here.
        if (!m_Idle && CutsceneState() == 0) Reset();
        return;
    }
    Reset();
}

void CutsceneSync::UpdateClient()
{
    if (m_StartPending && CutsceneState() == 4) {
        if (GetMatchCalls().leaveWaitMenu) GetMatchCalls().leaveWaitMenu();
        if (GetMatchCalls().cutsceneStart) GetMatchCalls().cutsceneStart();
        m_StartPending = 0;
    }
    if (m_EndPending) {
        // Cleared before the call because OnCutsceneEnd sets it again when the end must wait
        // longer.
        m_EndPending = 0;
        OnCutsceneEnd();
    }
}

// The message.

NetMessage* CutsceneMessage::Clone()
{
    CutsceneMessage* copy = AllocateMessageCopy(*this);
    if (!copy) return nullptr;
    copy->m_Flags = m_Flags;
    copy->m_Length = m_Length;
    std::memcpy(copy->m_Headers, m_Headers, sizeof m_Headers);
    copy->m_ItemByte = m_ItemByte;
    std::memcpy(copy->m_Payload, m_Payload, sizeof m_Payload);
    copy->m_PackedSize = m_PackedSize;
    return copy;
}

void CutsceneMessage::Update()
{
    if (!IsServing()) CutsceneSync::Get().UpdateClient();
}

int CutsceneMessage::Size()
{
    // These sizes must agree with Write: two bytes of flags and length, then 3 or 6 header bytes,
    // or one item byte before the packed data.
    switch (Kind()) {
    case 0: return m_Length + 5;
    case 1: return m_Length + 8;
    case 2: return m_PackedSize + 3;
    case 3: case 4: return 2;
    default: return 0;
    }
}

void CutsceneMessage::SendEntry(const std::uint8_t* headers, const std::uint8_t* values, int valueBytes,
                                bool twoEntries, int extraFlag)
{
    CutsceneMessage* m = Registered();
    if (!m) return;
    // Bits 0-2 hold the kind and bit 4 the extra flag; Send adds bit 3.
    m->m_Flags = (twoEntries ? 1u : 0u) | (extraFlag ? 0x10u : 0u);
    m->m_Length = static_cast<std::uint8_t>(std::clamp(valueBytes, 0, kPayload));
    std::memcpy(m->m_Headers, headers, twoEntries ? 6 : 3);
    std::memcpy(m->m_Payload, values, m->m_Length);
    Send(*m);
}

void CutsceneMessage::SendItem(std::uint8_t itemByte, const std::uint8_t* data, int length)
{
    CutsceneMessage* m = Registered();
    if (!m) return;
    m->m_Flags = 2;
    m->m_ItemByte = itemByte;
    // Missing data or a length outside 1-32 is sent as length 0, which still marks the item as
    // received on the client.
    m->m_Length = length > 0 && length <= kPayload && data ? static_cast<std::uint8_t>(length) : 0;
    if (m->m_Length) std::memcpy(m->m_Payload, data, m->m_Length);
    // Bytes travel as 6 bits each, rounded up to whole bytes: five take 30 bits, so 4 bytes.
    m->m_PackedSize = static_cast<std::uint8_t>((6 * m->m_Length + 7) / 8);
    Send(*m);
}

void CutsceneMessage::SendEnd()
{
    if (CutsceneMessage* m = Registered()) {
        m->m_Flags = 3;
        m->m_Length = 0;
        Send(*m);
    }
}

void CutsceneMessage::SendStart()
{
    if (CutsceneMessage* m = Registered()) {
        m->m_Flags = 4;
        m->m_Length = 0;
        Send(*m);
    }
}

namespace {

void LogMessage(const CutsceneMessage& m)
{
    switch (m.Kind()) {
    case 0: case 1:
        Log("NETCUTSCENE", "entry %d id %d items %d values %d", m.Kind(), m.m_Headers[0] & 0x3F, m.m_Headers[1] >> 5,
            m.m_Length);
        break;
    case 2: Log("NETCUTSCENE", "item %d length %d", m.m_ItemByte, m.m_Length); break;
    case 3: Log("NETCUTSCENE", "end"); break;
    case 4: Log("NETCUTSCENE", "start"); break;
    default: break;
    }
}

}  // namespace

void CutsceneMessage::Write(BitStream& stream)
{
    const int kind = Kind();
    stream.WriteBits(m_Flags & 0xFF, 8);
    stream.WriteBits(kind == 3 || kind == 4 ? 0 : m_Length, 8);
    if (kind == 0 || kind == 1) {
        stream.WriteBytes(m_Headers, kind == 0 ? 3 : 6);
        stream.WriteBytes(m_Payload, std::min<int>(m_Length, kPayload));
    } else if (kind == 2) {
        stream.WriteBits(m_ItemByte, 8);
        for (int i = 0; i < m_Length && i < kPayload; ++i) stream.WriteBits(m_Payload[i] & 0x3F, 6);
        stream.PadToByte();
    }
    // The server logs when writing and a client when reading.
    if (IsServing()) LogMessage(*this);
}

void CutsceneMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    // Parsed into a temporary first, so a stream that runs short changes neither this message nor
    // the cut-scene record.
    CutsceneMessage in;
    in.m_Flags = static_cast<std::uint32_t>(stream.ReadBits(8));
    in.m_Length = static_cast<std::uint8_t>(stream.ReadBits(8));
    const int kind = in.Kind();
    if (kind == 0 || kind == 1) {
        stream.ReadBytes(in.m_Headers, kind == 0 ? 3 : 6);
        if (in.m_Length > kPayload) in.m_Length = 0;
        stream.ReadBytes(in.m_Payload, in.m_Length);
    } else if (kind == 2) {
        in.m_ItemByte = static_cast<std::uint8_t>(stream.ReadBits(8));
        const int count = std::min<int>(in.m_Length, kPayload);
        for (int i = 0; i < count; ++i) in.m_Payload[i] = static_cast<std::uint8_t>(stream.ReadBits(6));
        stream.PadToByte();
    }
    if (stream.Failed()) return;
    m_Flags = in.m_Flags;
    m_Length = in.m_Length;
    std::memcpy(m_Headers, in.m_Headers, sizeof m_Headers);
    m_ItemByte = in.m_ItemByte;
    std::memcpy(m_Payload, in.m_Payload, sizeof m_Payload);
    if (!IsServing()) LogMessage(*this);
    CutsceneSync::Get().ApplyMessage(*this);
}
