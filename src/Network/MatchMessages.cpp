/*
 * Packs match events and presentation (camera, set pieces, sounds, game state, penalty meter,
 * energy) into small bit streams and plays them back on the receiving consoles. A message is
 * filled on one object, cloned when it is queued, and its Write packs the copy; Read takes the
 * same fields in the same order and widths, so the two must be changed together. Each Read fills
 * locals first and stores nothing if the stream failed. The game itself is reached through the
 * hooks in s_Calls, which are tested for null before use, so a hook that is not set only loses its
 * effect.
 */
#include "Network/MatchMessages.h"
#include "Network/MenuMessage.h"

#include "Network/BitStream.h"
#include "Network/ControllerServer.h"
#include "Network/CutsceneSync.h"
#include "Network/NetMessageManager.h"
#include "Network/NetMigrationServer.h"
#include "Network/Network.h"
#include "Network/NetworkGame.h"
#include "Network/OnlineMatchMessages.h"
#include "Network/QuantizedValue.h"
#include "foundation/EventManager.h"
#include "foundation/XmlNode.h"
#include "match/MatchFlowEvents.h"

#include <strings.h>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace NetworkGame {

namespace {

MatchCalls s_Calls;
// While this is null, Log returns before it formats anything.
LogSink s_Log = nullptr;

}  // namespace

void SetMatchCalls(const MatchCalls& calls) { s_Calls = calls; }
const MatchCalls& GetMatchCalls() { return s_Calls; }
void SetLogSink(LogSink sink) { s_Log = sink; }

// The text is cut to 159 characters and lives on this stack frame, so a sink that wants to keep it
// must copy it.
void Log(const char* word, const char* format, ...)
{

    if (!s_Log) return;
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    s_Log(word, text);
}

// Without a message manager this is false, so the code treats a console that is not networked like
// a client.
bool IsServing()
{
    const NetMessageManager* manager = NetMessageManager::GetInstance();
    return manager != nullptr && manager->IsSessionServer();
}

void InstallMatchMessages(NetMessageManager& manager)
{
    InstallMessagePool<AirLaunchMessage>(manager);
    InstallMessagePool<CameraStateMessage>(manager);
    InstallMessagePool<TargetTypeMessage>(manager);
    InstallMessagePool<AiFocusPlayerMessage>(manager);
    InstallMessagePool<SetPieceTakerMessage>(manager);
    InstallMessagePool<SetPieceDirectionMessage>(manager);
    InstallMessagePool<CutsceneMessage>(manager);
    MenuMessage::InstallAndRegister(manager);
    InstallOnlineMatchMessages(manager);
    // The sound message holds its pending events in the object itself, so the queue is emptied
    // here before the match puts anything into it.
    InstallMessagePool<SoundMessage>(manager)->Reset();
    InstallMessagePool<StateChangeMessage>(manager);
    InstallMessagePool<PenaltyMessage>(manager);
    InstallMessagePool<DirectorsChoiceMessage>(manager);
    InstallMessagePool<EnergyStatsMessage>(manager);
}

}  // namespace NetworkGame

using NetworkGame::GetMatchCalls;
using NetworkGame::IsServing;
using NetworkGame::Log;

namespace {

constexpr float kPi = 3.14159265358979f;

// Without a manager the message is dropped silently. Callers change or clear their fields right
// after this call, so they rely on the queue holding a copy and not the object.
void Queue(NetMessage* message)
{
    if (NetMessageManager* manager = NetMessageManager::GetInstance()) manager->QueueCopy(message);
}

// Null means either that the hook is not set or that the hook knows no model for the index;
// callers treat both alike.
const void* ModelOf(int index) { return GetMatchCalls().modelOfEntity ? GetMatchCalls().modelOfEntity(index) : nullptr; }

}  // namespace

// Air launch.

NetMessage* AirLaunchMessage::Clone()
{
    // The copy can be null when none could be allocated, and the null is handed on to the caller.
    // The fields that Write sends are copied by hand, here and in the other Clone methods.
    AirLaunchMessage* copy = AllocateMessageCopy(*this);
    if (copy) copy->m_Index = m_Index, copy->m_X = m_X, copy->m_Z = m_Z;
    return copy;
}

void AirLaunchMessage::Write(BitStream& stream)
{
    // The body is 10 + 15 + 15 = 40 bits, or 5 bytes. With 15 bits over a range of 130 units, x
    // travels in steps of about 0.004.
    stream.WriteBits(static_cast<std::uint32_t>(m_Index), 10);
    QuantizedValue::Write(stream, m_X, -65.0f, 65.0f, 15);
    QuantizedValue::Write(stream, m_Z, -55.0f, 55.0f, 15);
}

void AirLaunchMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    const int index = static_cast<int>(stream.ReadBits(10));
    const float x = QuantizedValue::Read(stream, -65.0f, 65.0f, 15);
    const float z = QuantizedValue::Read(stream, -55.0f, 55.0f, 15);
    if (stream.Failed()) return;
    m_Index = index, m_X = x, m_Z = z;
    // The counter rises with each complete message, so a second launch with the same values can
    // still be told from the first.
    ++m_Received;
    if (NetworkGame::Manager* game = NetworkGame::Manager::GetInstance()) game->MarkAirLaunch();
}

// Camera mode and focus.

NetMessage* CameraStateMessage::Clone()
{
    CameraStateMessage* copy = AllocateMessageCopy(*this);
    if (!copy) return nullptr;
    copy->m_Mode = m_Mode;
    copy->m_Focus = m_Focus;
    copy->m_ModeChanged = m_ModeChanged;
    copy->m_FocusChanged = m_FocusChanged;
    return copy;
}

// Several changes between two updates go out as one message with the latest values. The flags are
// cleared only on the serving console, after the copy has been queued with them still set.
void CameraStateMessage::Update()
{
    if (!IsServing()) return;
    if (m_ModeChanged || m_FocusChanged) Queue(this);
    ClearChanged();
}

void CameraStateMessage::Write(BitStream& stream)
{
    // The two flag bits come first because they tell the reader which of the 6-bit fields follow.
    stream.WriteBits(m_ModeChanged ? 1 : 0, 1);
    stream.WriteBits(m_FocusChanged ? 1 : 0, 1);
    // The mode is sent plus one so that -1 fits an unsigned field: -1 travels as 0 and mode 5 as
    // 6. Modes up to 62 fit.
    if (m_ModeChanged) stream.WriteBits(static_cast<std::uint32_t>(m_Mode + 1), 6);
    // A focus of 255 means nobody: 255 + 1 = 256, and the mask leaves 0. Entity 10 travels as 11.
    if (m_FocusChanged) stream.WriteBits(static_cast<std::uint32_t>((m_Focus + 1) & 0x3F), 6);
    if (IsServing()) Log("NETCAMERA", "mode %d focus %d", m_ModeChanged ? m_Mode : -1, m_FocusChanged ? m_Focus : -1);
}

void CameraStateMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    const int modeChanged = static_cast<int>(stream.ReadBits(1));
    const int focusChanged = static_cast<int>(stream.ReadBits(1));
    const int mode = modeChanged ? static_cast<int>(stream.ReadBits(6)) : 0;
    const int focus = focusChanged ? static_cast<int>(stream.ReadBits(6)) : 0;
    if (stream.Failed()) return;
    if (modeChanged) {
        // The mode is stored even when the pending list is full, so m_Mode holds the newest one
        // while m_Pending keeps the order in which they came.
        m_Mode = static_cast<std::int8_t>(mode - 1);
        // A client that falls behind never holds more than a second of them.
        if (m_Pending.size() < 64) m_Pending.push_back(m_Mode);
    }
    // Undoes the shift made in Write: 0 becomes 255, nobody, and 11 becomes entity 10.
    if (focusChanged) m_Focus = static_cast<std::uint8_t>(focus == 0 ? 255 : focus - 1);
    Log("NETCAMERA", "mode %d focus %d", modeChanged ? m_Mode : -1, focusChanged ? m_Focus : -1);
}

// Camera targets.

NetMessage* TargetTypeMessage::Clone()
{
    TargetTypeMessage* copy = AllocateMessageCopy(*this);
    if (!copy) return nullptr;
    copy->m_Kind = m_Kind;
    copy->m_Group = m_Group;
    copy->m_EntityFlag = m_EntityFlag;
    copy->m_Value = m_Value;
    copy->m_Entity = m_Entity;
    std::memcpy(copy->m_Position, m_Position, sizeof m_Position);
    return copy;
}

// The body's bytes, rounded up from what Write packs after the 5 bits of kind and group. Kinds 0
// and 4 stop there (1 byte), kinds 1 to 3 add 7 bits (12 bits, 2 bytes), kind 5 adds 43 (48 bits,
// 6 bytes) and kind 6 adds one (1 byte). A change in Write has to be followed here.
int TargetTypeMessage::Size()
{
    switch (m_Kind) {
    case 0: case 4: case 6: return 1;
    case 1: case 2: case 3: return 2;
    case 5: return 6;
    default: return 0;
    }
}

void TargetTypeMessage::Write(BitStream& stream)
{
    stream.WriteBits(static_cast<std::uint32_t>(m_Kind), 4);
    stream.WriteBits(m_Group, 1);
    if (m_Kind >= 1 && m_Kind <= 3) {
        stream.WriteBits(m_EntityFlag, 1);
        stream.WriteBits(m_Entity, 6);
    } else if (m_Kind == 5) {
        // The sideways axes travel in steps of about 0.4 and the height in steps of about 0.2. The
        // height's range starts at 10.8, not at 0.
        QuantizedValue::Write(stream, m_Position[0], -6500.0f, 6500.0f, 15);
        QuantizedValue::Write(stream, m_Position[1], 10.8f, 1600.0f, 13);
        QuantizedValue::Write(stream, m_Position[2], -5500.0f, 5500.0f, 15);
    } else if (m_Kind == 6) {
        stream.WriteBits(static_cast<std::uint32_t>(m_Value & 1), 1);
    }
    if (IsServing()) Log("NETCAMERA", "target %d group %d entity %d", m_Kind, m_Group, m_Entity);
}

void TargetTypeMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    // Reading goes into a scratch message, so a body cut short leaves the current target alone.
    // Entity, value and position are carried over first because a kind sends only what it needs;
    // the rest must keep its last value.
    TargetTypeMessage in;
    in.m_Kind = static_cast<int>(stream.ReadBits(4));
    in.m_Group = static_cast<std::uint8_t>(stream.ReadBits(1));
    in.m_Entity = m_Entity;
    in.m_Value = m_Value;
    std::memcpy(in.m_Position, m_Position, sizeof m_Position);
    if (in.m_Kind >= 1 && in.m_Kind <= 3) {
        in.m_EntityFlag = static_cast<std::uint8_t>(stream.ReadBits(1));
        in.m_Entity = static_cast<std::uint8_t>(stream.ReadBits(6));
    } else if (in.m_Kind == 5) {
        in.m_Position[0] = QuantizedValue::Read(stream, -6500.0f, 6500.0f, 15);
        in.m_Position[1] = QuantizedValue::Read(stream, 10.8f, 1600.0f, 13);
        in.m_Position[2] = QuantizedValue::Read(stream, -5500.0f, 5500.0f, 15);
        // The fourth component is not sent; the reader fills it in.
        in.m_Position[3] = 1.0f;
    } else if (in.m_Kind == 6) {
        in.m_Value = static_cast<int>(stream.ReadBits(1));
    }
    // Kinds beyond 6 are no camera target.
    if (stream.Failed() || in.m_Kind > 6) return;
    m_Kind = in.m_Kind, m_Group = in.m_Group, m_EntityFlag = in.m_EntityFlag, m_Entity = in.m_Entity;
    m_Value = in.m_Value;
    std::memcpy(m_Position, in.m_Position, sizeof m_Position);
    Log("NETCAMERA", "target %d group %d entity %d", m_Kind, m_Group, m_Entity);
    // The fields above are already stored at this point. With an unknown entity only the call to
    // the camera is left out.
    const void* model = m_Kind >= 1 && m_Kind <= 3 ? ModelOf(m_Entity) : nullptr;
    // An entity index that names nobody changes nothing that needs him.
    if (m_Kind >= 1 && m_Kind <= 3 && !model) return;
    // Kinds 0, 4, 5 and 6 reach the hook with a null model.
    if (GetMatchCalls().cameraTarget) GetMatchCalls().cameraTarget(m_Kind, m_Group, model, m_Value, m_Position);
}

// AI focus player.

NetMessage* AiFocusPlayerMessage::Clone()
{
    AiFocusPlayerMessage* copy = AllocateMessageCopy(*this);
    if (copy) copy->m_Entity = m_Entity, copy->m_Index = m_Index;
    return copy;
}

// Called with the current focus as often as wanted: only a change of model is looked up and
// queued.
void AiFocusPlayerMessage::SetFocus(const void* model)
{
    if (model == m_Entity) return;
    m_Entity = model;
    // 63 stands for no entity, either because the model is null or because there is no hook to
    // look it up.
    const int index = GetMatchCalls().entityIndexOfModel && model ? GetMatchCalls().entityIndexOfModel(model) : 63;
    m_Index = static_cast<std::uint8_t>(index);
    // Losing the focus gives 63 and is not queued, so clients keep the last player they were told
    // of.
    if (index < 55) Queue(this);
}

void AiFocusPlayerMessage::Write(BitStream& stream) { stream.WriteBits(m_Index, 8); }

void AiFocusPlayerMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    const std::uint8_t index = static_cast<std::uint8_t>(stream.ReadBits(8));
    if (stream.Failed()) return;
    m_Index = index;
    // Model pointers mean nothing on another console, so the index is turned into the local model
    // here. Indices above 54 clear the focus.
    m_Entity = index <= 54 ? ModelOf(index) : nullptr;
}

// Set-piece taker.

NetMessage* SetPieceTakerMessage::Clone()
{
    SetPieceTakerMessage* copy = AllocateMessageCopy(*this);
    if (!copy) return nullptr;
    copy->m_Entity = m_Entity;
    copy->m_Index = m_Index;
    copy->m_Values[0] = m_Values[0];
    copy->m_Values[1] = m_Values[1];
    copy->m_Kind = m_Kind;
    copy->m_Kind3 = m_Kind3;
    copy->m_Small[0] = m_Small[0];
    copy->m_Small[1] = m_Small[1];
    return copy;
}

// Takes a snapshot of the taker's aim and queues it in the same call. m_Small is not touched here,
// so Write sends whatever it already holds.
void SetPieceTakerMessage::Capture(const void* model)
{
    const NetworkGame::MatchCalls& calls = GetMatchCalls();
    m_Entity = model;
    m_Index = calls.entityIndexOfModel ? calls.entityIndexOfModel(model) : 63;
    m_Kind = 0;
    // These zeros, and the kind's, are what goes out when there is no aim hook.
    m_Values[0] = m_Values[1] = 0.0f;
    if (calls.takerAim) calls.takerAim(model, &m_Kind, &m_Values[0], &m_Values[1]);
    // Only two bits travel, so the kind is cut to 0 to 3 here already and this console's m_Kind3
    // agrees with the one the reader works out.
    m_Kind &= 3;
    m_Kind3 = m_Kind == 3 ? 1 : 0;
    // The snapshot is kept locally for any model, but only indices below 52 are sent.
    if (m_Index < 52) Queue(this);
}

void SetPieceTakerMessage::Write(BitStream& stream)
{
    // The body is 6 + 15 + 15 + 2 + 2 + 2 = 42 bits. m_Kind3 is not sent, since Read derives it
    // from the kind.
    stream.WriteBits(static_cast<std::uint32_t>(m_Index & 0x3F), 6);
    QuantizedValue::Write(stream, m_Values[0], 0.0f, 2.0f, 15);
    QuantizedValue::Write(stream, m_Values[1], 0.0f, 2.0f, 15);
    stream.WriteBits(static_cast<std::uint32_t>(m_Kind & 3), 2);
    stream.WriteBits(static_cast<std::uint32_t>(m_Small[0] & 3), 2);
    stream.WriteBits(static_cast<std::uint32_t>(m_Small[1] & 3), 2);
    // The values as they travel, so that both ends print the same.
    if (IsServing())
        Log("NETTAKER", "index %d kind %d values %u %u", m_Index & 0x3F, m_Kind & 3,
            QuantizedValue::Encode(m_Values[0], 0.0f, 2.0f, 15), QuantizedValue::Encode(m_Values[1], 0.0f, 2.0f, 15));
}

void SetPieceTakerMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    const int index = static_cast<int>(stream.ReadBits(6));
    const float first = QuantizedValue::Read(stream, 0.0f, 2.0f, 15);
    const float second = QuantizedValue::Read(stream, 0.0f, 2.0f, 15);
    const int kind = static_cast<int>(stream.ReadBits(2));
    const int a = static_cast<int>(stream.ReadBits(2));
    const int b = static_cast<int>(stream.ReadBits(2));
    if (stream.Failed()) return;
    m_Index = index;
    m_Values[0] = first;
    m_Values[1] = second;
    m_Kind = kind;
    m_Kind3 = kind == 3 ? 1 : 0;
    m_Small[0] = a, m_Small[1] = b;
    m_Entity = ModelOf(index);
    Log("NETTAKER", "index %d kind %d values %u %u", index, kind, QuantizedValue::Encode(first, 0.0f, 2.0f, 15),
        QuantizedValue::Encode(second, 0.0f, 2.0f, 15));
    // Comes last because the game is handed this object and must find all of its fields stored.
    // m_Entity may still be null if the index has no model here.
    if (NetworkGame::Manager* game = NetworkGame::Manager::GetInstance()) game->OnSetPieceTakerReceived(*this);
}

// Set-piece direction.

NetMessage* SetPieceDirectionMessage::Clone()
{
    SetPieceDirectionMessage* copy = AllocateMessageCopy(*this);
    if (copy) std::memcpy(copy->m_Direction, m_Direction, sizeof m_Direction);
    return copy;
}

void SetPieceDirectionMessage::Write(BitStream& stream)
{
    // Only the direction in the ground plane is sent: the length and the y component are lost. (3,
    // 0, -4) gives an angle of about -0.927 with sign bits 1 and 0, and arrives as about (0.6, 0,
    // -0.8).
    const float x = m_Direction[0], z = m_Direction[2];
    QuantizedValue::Write(stream, std::atan2(z, x), -kPi, kPi, 12);
    // The signs travel apart from the angle because rounding to 12 bits, about 0.0015 radians a
    // step, can push a direction close to an axis over to its other side.
    stream.WriteBits(x >= 0.0f ? 1 : 0, 1);
    stream.WriteBits(z >= 0.0f ? 1 : 0, 1);
}

void SetPieceDirectionMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    const float angle = QuantizedValue::Read(stream, -kPi, kPi, 12);
    const int xPositive = static_cast<int>(stream.ReadBits(1));
    const int zPositive = static_cast<int>(stream.ReadBits(1));
    if (stream.Failed()) return;
    // The angle gives only the sizes; the two sign bits choose the quadrant.
    const float x = std::fabs(std::cos(angle)), z = std::fabs(std::sin(angle));
    m_Direction[0] = xPositive ? x : -x;
    m_Direction[1] = 0.0f;
    m_Direction[2] = zPositive ? z : -z;
    m_Direction[3] = 1.0f;
}

// Sounds.

bool SoundMessage::ms_Listed[SoundMessage::kSounds] = {};

void SoundMessage::ClearList()
{
    for (bool& b : ms_Listed) b = false;
}

// The old list is cleared first, so a false return leaves no sound listed. True means that the
// tree was walked, not that any name was found.
bool SoundMessage::LoadSoundList(const XmlNode* root, int (*effectOfName)(const char*))
{
    ClearList();
    if (!root || !effectOfName) return false;
    // A lambda cannot name itself, so it is handed in as self for the recursion.
    const auto read = [&](const XmlNode* node, auto& self, int depth) -> void {
        // The list is flat; a deeper tree is not walked further.
        if (depth > 4) return;
        for (const XmlNode* c = node->FirstChild(); c; c = c->NextSibling()) {
            const char* name = c->NodeName();
            if (name && strcasecmp(name, "NET_SOUND") == 0) {
                const XmlNode* attribute = c->GetAttribute("Name");
                const char* value = attribute ? attribute->AttributeValue() : nullptr;
                const int id = value ? effectOfName(value) : -1;
                // Names the game does not know, or whose id lies outside the table, are skipped
                // without stopping the load.
                if (id >= 0 && id < kSounds) ms_Listed[id] = true;
            } else {
                self(c, self, depth + 1);
            }
        }
    };
    read(root, read, 0);
    return true;
}

// Empties the queue only; the slots in m_Slots keep their state.
void SoundMessage::Reset()
{
    m_Waiting = 0;
    for (Event& e : m_Queue) e = Event{};
}

// Clone closes the gap whenever it takes an event out, so the first free place is also the end of
// the queue and events keep their order. When the queue is full the new event is dropped and the
// result is false.
bool SoundMessage::Put(const Event& e)
{
    for (Event& q : m_Queue) {
        if (q.kind != kNone) continue;
        q = e;
        return true;
    }
    return false;
}

// Sounds that are not on the loaded list stay local and are not sent. The value is cut to 8 bits.
bool SoundMessage::QueueStart(int id, int value)
{
    if (!IsListed(id)) return false;
    Event e;
    e.kind = kStart;
    e.id = static_cast<std::uint16_t>(id);
    e.value = static_cast<std::uint8_t>(value);
    return Put(e);
}

// Pairs are not checked against the sound list, unlike single starts.
bool SoundMessage::QueuePair(int a, int b)
{
    Event e;
    e.kind = kPair;
    e.a = static_cast<std::uint16_t>(a);
    e.b = static_cast<std::uint16_t>(b);
    return Put(e);
}

// If a slot in state 2 already holds this id, its value is changed in place and nothing is queued.
// False can therefore mean either that or a full queue.
bool SoundMessage::QueueSlotUpdate(int id, int value, int code)
{
    for (Slot& s : m_Slots) {
        if (s.state == 2 && s.id == id) {
            s.value = value;
            return false;
        }
    }
    // The three bytes: a crowd reaction (26 none), an animation kind (6
    // none) and the side. Code 6 is a reaction without animation, 26 an
    // animation without reaction.
    Event e;
    e.kind = kSlotUpdate;
    // With id 4 and value 1, code 6 gives the bytes 4, 6, 1 and code 26 gives 26, 4, 1.
    e.slot[0] = static_cast<std::uint8_t>(code == 26 ? 26 : id);
    e.slot[1] = static_cast<std::uint8_t>(code == 26 ? id : 6);
    e.slot[2] = static_cast<std::uint8_t>(value);
    return Put(e);
}

// Unlike the other Clone methods this one changes the object: each copy uses up one event. If no
// copy can be allocated the queue is left as it was, and the event waits for a later update.
NetMessage* SoundMessage::Clone()
{
    SoundMessage* copy = AllocateMessageCopy(*this);
    if (!copy) return nullptr;
    // The copy carries the first pending event, taken out of the queue.
    copy->m_Current = m_Queue[0];
    for (int i = 0; i + 1 < kQueue; ++i) m_Queue[i] = m_Queue[i + 1];
    m_Queue[kQueue - 1] = Event{};
    return copy;
}

void SoundMessage::Update()
{
    if (!IsServing()) return;
    m_Waiting = 0;
    // At most one event goes out per update, so a burst is spread over several. The test keeps an
    // empty event from being queued.
    if (m_Queue[0].kind != kNone) Queue(this);
}

int SoundMessage::Size()
{
    switch (m_Current.kind) {
    case kPair: return 4;
    case kStart: case kSlotUpdate: return 2;
    default: return 0;
    }
}

void SoundMessage::Write(BitStream& stream)
{
    const Event& e = m_Current;
    const bool log = IsServing();
    // The kind leads because it decides the rest: two bytes for a start, two 16-bit numbers for a
    // pair, three bytes for a slot update.
    stream.WriteBits(e.kind, 8);
    if (e.kind == kStart) {
        stream.WriteBits(e.id & 0xFF, 8);
        stream.WriteBits(e.value, 8);
        if (log) Log("NETSOUND", "start %d value %d", e.id & 0xFF, e.value);
    } else if (e.kind == kPair) {
        stream.WriteBits(e.a, 16);
        stream.WriteBits(e.b, 16);
        if (log) Log("NETSOUND", "pair %d %d", e.a, e.b);
    } else if (e.kind == kSlotUpdate) {
        for (std::uint8_t b : e.slot) stream.WriteBits(b, 8);
        if (log) Log("NETSOUND", "slot %d %d %d", e.slot[0], e.slot[1], e.slot[2]);
    }
}

void SoundMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    const int kind = static_cast<int>(stream.ReadBits(8));
    int v[3] = {0, 0, 0};
    if (kind == kStart) {
        v[0] = static_cast<int>(stream.ReadBits(8));
        v[1] = static_cast<int>(stream.ReadBits(8));
    } else if (kind == kPair) {
        v[0] = static_cast<int>(stream.ReadBits(16));
        v[1] = static_cast<int>(stream.ReadBits(16));
    } else if (kind == kSlotUpdate) {
        for (int& b : v) b = static_cast<int>(stream.ReadBits(8));
    } else {
        // An unknown kind has no known length, so nothing more is read and nobody hears of it.
        return;
    }
    if (stream.Failed()) return;
    if (kind == kStart) Log("NETSOUND", "start %d value %d", v[0], v[1]);
    if (kind == kPair) Log("NETSOUND", "pair %d %d", v[0], v[1]);
    if (kind == kSlotUpdate) Log("NETSOUND", "slot %d %d %d", v[0], v[1], v[2]);
    // The game effects, the commentary and the crowd hear it on the network
    // sound list.
    NetworkSoundEvent e;
    e.kind = kind;
    e.a = v[0];
    e.b = v[1];
    e.side = kind == kSlotUpdate ? v[2] : 0;
    // The event lives on this stack frame, so a listener must copy what it wants to keep.
    gEventManager.m_NetworkSoundEvents.Send(&e);
    // The hook gets all three numbers for each kind; those the kind does not carry are 0.
    if (GetMatchCalls().soundEvent) GetMatchCalls().soundEvent(kind, v[0], v[1], v[2]);
}

// Game state.

NetMessage* StateChangeMessage::Clone()
{
    StateChangeMessage* copy = AllocateMessageCopy(*this);
    if (copy) copy->m_Code = m_Code;
    return copy;
}

// Takes exactly one of the bits 1, 4 and 64. Anything else, a combination such as 5 included, is
// refused and nothing is queued. Setting the same state again does queue it again.
bool StateChangeMessage::SetState(std::uint32_t bits)
{
    if (bits == 1)
        m_Code = 0;
    else if (bits == 4)
        m_Code = 1;
    else if (bits == 64)
        m_Code = 2;
    else
        return false;
    Queue(this);
    return true;
}

void StateChangeMessage::Write(BitStream& stream)
{
    stream.WriteBits(m_Code & 3, 2);
    if (IsServing()) Log("NETSTATE", "code %d", m_Code & 3);
}

void StateChangeMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    const int code = static_cast<int>(stream.ReadBits(2));
    if (stream.Failed()) return;
    m_Code = static_cast<std::uint8_t>(code);
    // The target is not the bit the sender set: 1 arrives as 8 and 4 as 16, while 64 stays 64.
    // Code 3 leaves the target as it was but still counts as received.
    if (code == 0) m_Target = 8;
    if (code == 1) m_Target = 16;
    if (code == 2) m_Target = 64;
    m_Received = 1;
    Log("NETSTATE", "code %d", code);
}

// Penalty meter.

int PenaltyMessage::ms_Refused = 0;

NetMessage* PenaltyMessage::Clone()
{
    PenaltyMessage* copy = AllocateMessageCopy(*this);
    if (copy) copy->m_Value = m_Value, copy->m_Previous = m_Previous, copy->m_Direction = m_Direction;
    return copy;
}

void PenaltyMessage::SetActive(int on)
{
    // Made 0 or 1 first, so that 5 and 1 compare as the same state.
    on = on != 0;
    if (on == m_Active) return;
    m_Active = on;
    if (on) {
        m_StopRequest = 0;
        m_SendEnabled = 1;
    } else {
        // Sending stays enabled here. Write turns it off once the last value has gone out.
        m_StopRequest = 1;
    }
}

void PenaltyMessage::Write(BitStream& stream)
{
    QuantizedValue::Write(stream, m_Value, 0.0f, 100.0f, 10);
    // The registered object is what the frame's sending queues: one last
    // value goes after the switch off.
    if (NetMessageManager* manager = NetMessageManager::GetInstance()) {
        auto* registered = static_cast<PenaltyMessage*>(manager->GetRegistered(kType));
        // The object being written is a copy, so the flags have to be cleared on the registered
        // one; otherwise the stop would not take hold.
        if (registered && registered->m_StopRequest) registered->m_StopRequest = registered->m_SendEnabled = 0;
    }
}

void PenaltyMessage::Apply(float value)
{
    value = value < 0.0f ? 0.0f : (value > 100.0f ? 100.0f : value);
    m_Value = value;
    // The direction must be worked out before m_Previous is replaced. 40 then 55 gives 1, 55 then
    // 50 gives -1, and an unchanged value gives 0.
    m_Direction = value > m_Previous ? 1.0f : (value < m_Previous ? -1.0f : 0.0f);
    m_Previous = value;
}

// Both sides run this: the serving console takes the value from the taker's console, the clients
// take it from the server. Who may move the meter depends on the slot of the current set-piece
// taker.
void PenaltyMessage::Read(BitStream& stream, const NetMessageEntry& entry, NetMessage*)
{
    const float value = QuantizedValue::Read(stream, 0.0f, 100.0f, 10);
    if (stream.Failed()) return;
    NetworkGame::Manager* game = NetworkGame::Manager::GetInstance();
    const int taker = game ? game->GetSetPieceTakerIndex() : 255;
    // -1 means that no slot is known, because there is no game or the taker's index is 52 or more.
    // The serving console then refuses the value, while a client goes on to the sender check.
    const int slot = game && taker < 52 ? game->GetEntityGameSlot(taker) : -1;
    if (IsServing()) {
        // Only the console that holds the taker's slot moves his meter.
        if (slot < 0 || NetworkGame::ControllerServer::GetSlotClientId(slot) != entry.m_Sender) {
            ++ms_Refused;
            Log("NETREFUSE", "penalty from %d", entry.m_Sender);
            return;
        }
        Apply(value);
        Log("NETPENALTY", "value %d from %d", static_cast<int>(m_Value + 0.5f), entry.m_Sender);
        return;
    }
    // A client: its own meter is its own, and only the server is heard.
    if (slot >= 0 && NetworkGame::ControllerServer::IsSlotPlayedHere(slot)) return;
    const NetMigrationServer* migration = gpNetwork ? gpNetwork->GetMigration() : nullptr;
    // The sender is compared with the server only once migration has started; before that there is
    // no such check here.
    if (migration && migration->IsStarted() && entry.m_Sender != migration->GetServerId()) return;
    Apply(value);
    Log("NETPENALTY", "value %d from %d", static_cast<int>(m_Value + 0.5f), entry.m_Sender);
    if (game) game->SetPenaltyControlDirection(m_Direction);
}

// Director's choice.

NetMessage* DirectorsChoiceMessage::Clone()
{
    DirectorsChoiceMessage* copy = AllocateMessageCopy(*this);
    if (copy) copy->m_Choice = m_Choice, copy->m_First = m_First, copy->m_Second = m_Second, copy->m_Shot = m_Shot;
    return copy;
}

void DirectorsChoiceMessage::Write(BitStream& stream)
{
    stream.WriteBits(static_cast<std::uint32_t>(m_Choice & 0x3F), 6);
    stream.WriteBits(m_First & 3, 2);
    stream.WriteBits(m_Second & 3, 2);
    // Sent plus one in 4 bits, so -1, no shot, travels as 0 and shot 3 as 4. Shots up to 14 fit.
    stream.WriteBits(static_cast<std::uint32_t>((m_Shot + 1) & 0xF), 4);
    if (IsServing())
        Log("NETCAMERA", "director %d %d %d shot %d", m_Choice & 0x3F, m_First & 3, m_Second & 3, ((m_Shot + 1) & 0xF) - 1);
    // This object is the queued copy, so the options are cleared on the registered message, once
    // the choice has been written.
    if (NetMessageManager* manager = NetMessageManager::GetInstance())
        if (auto* registered = static_cast<DirectorsChoiceMessage*>(manager->GetRegistered(kType))) registered->ClearOptions();
}

void DirectorsChoiceMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    const int choice = static_cast<int>(stream.ReadBits(6));
    const int first = static_cast<int>(stream.ReadBits(2));
    const int second = static_cast<int>(stream.ReadBits(2));
    const int shot = static_cast<int>(stream.ReadBits(4)) - 1;
    if (stream.Failed()) return;
    m_Choice = choice;
    m_First = static_cast<std::uint8_t>(first);
    m_Second = static_cast<std::uint8_t>(second);
    m_Shot = shot;
    Log("NETCAMERA", "director %d %d %d shot %d", choice, first, second, shot);
    if (GetMatchCalls().selectCamera) GetMatchCalls().selectCamera(choice, first, second, shot);
}

// Players' energy.

NetMessage* EnergyStatsMessage::Clone() { return AllocateMessageCopy(*this); }

// Set anew at each update, so sending follows whichever console is serving.
void EnergyStatsMessage::Update() { m_SendEnabled = IsServing() ? 1 : 0; }

void EnergyStatsMessage::Write(BitStream& stream)
{
    const NetworkGame::MatchCalls& calls = GetMatchCalls();
    int total[2] = {0, 0};
    for (int side = 0; side < 2; ++side)
        for (int place = 0; place < kPlaces; ++place) {
            float energy = 0.0f;
            int value = 0;
            // A place without a player is written as 0 and not skipped, so the body always holds
            // two sides of kPlaces values and a value's position tells whose it is.
            if (calls.placeEnergy && calls.placeEnergy(side, place, &energy)) {
                energy = energy < 0.0f ? 0.0f : (energy > 1.0f ? 1.0f : energy);
                // The fraction is cut off, not rounded: 0.756 goes out as 75 and is set as 0.75 on
                // the other side.
                value = static_cast<int>(energy * 100.0f);
            }
            stream.WriteBits(static_cast<std::uint32_t>(value), 7);
            total[side] += value;
        }
    Log("NETENERGY", "%d %d", total[0], total[1]);
}

void EnergyStatsMessage::Read(BitStream& stream, const NetMessageEntry&, NetMessage*)
{
    int values[2][kPlaces];
    for (auto& side : values)
        for (int& value : side) value = static_cast<int>(stream.ReadBits(7));
    // The whole body is read before this test. A serving console ignores the values because its
    // own are the ones that count.
    if (stream.Failed() || IsServing()) return;
    const NetworkGame::MatchCalls& calls = GetMatchCalls();
    int total[2] = {0, 0};
    for (int side = 0; side < 2; ++side)
        for (int place = 0; place < kPlaces; ++place) {
            // 7 bits reach 127: above 100 is clamped to full.
            const int value = values[side][place] > 100 ? 100 : values[side][place];
            float energy = 0.0f;
            // Called only to learn whether the place is filled; the energy it returns is not used.
            // Empty places are left out of the logged totals too.
            if (!calls.placeEnergy || !calls.placeEnergy(side, place, &energy)) continue;
            total[side] += value;
            if (calls.setPlaceEnergy) calls.setPlaceEnergy(side, place, static_cast<float>(value) / 100.0f);
        }
    ++m_Received;
    Log("NETENERGY", "%d %d", total[0], total[1]);
}

