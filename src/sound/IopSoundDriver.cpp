/*
 * Turns sound requests into commands of 16-bit words, gathers them in one batch and sends it to
 * the IOP over SIF RPC. BeginCommand, the AddArgument calls and EndCommand must run in that order
 * for each command; the methods from PlaySample on wrap that sequence. Nothing leaves until Flush
 * runs, either called from outside or by EndCommand when the batch is full. The answer comes back
 * through a callback into DecodeReply, which refreshes the voice table that the command methods
 * also write ahead of the driver. Bind has to succeed before the first Flush.
 */
#include "sound/IopSoundDriver.h"

#include "platform/kernel/Kernel.h"

#include <cstring>

namespace {

constexpr unsigned kDriverRpcId = 0x12345;
constexpr int kBindAttempts = 100;
constexpr int kStatusOpcode = 9;
constexpr std::uint32_t kRecordBytes = 28;
// The fixed part of the status block: 64 words, then the count of the per-voice words that follow
// it.
constexpr std::uint32_t kStatusBytes = 260;

// A plain busy wait; volatile keeps the compiler from removing the empty loop, and with it the
// pause between polls.
void Spin() {
    volatile int spins = 0;
    while (spins < IopSoundDriver::kSpinIterations) spins = spins + 1;
}

// Built byte by byte, so the reply needs no alignment; widening before the shift keeps a top byte
// of 128 or more out of the sign bit of an int.
std::uint32_t Read32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void DecodeReplyCallback(void* arg) { static_cast<IopSoundDriver*>(arg)->DecodeReply(); }

}  // namespace

// Made on first use and never deleted, so the pointer handed to the RPC callback stays valid until
// the program ends.
IopSoundDriver& IopSoundDriver::Instance() {
    static IopSoundDriver* driver = new IopSoundDriver;
    return *driver;
}

int IopSoundDriver::Bind() {
    for (Voice& v : m_Voices) v = Voice{};
    // 4096 is a factor of one: GroupLevel divides by it, so every group starts out leaving levels
    // unchanged.
    for (auto& side : m_PanFactors)
        for (std::uint16_t& factor : side) factor = 4096;
    // A driver started anew (the IOP was rebooted) counts its replies from
    // the start again: an old serial would make one of them look stale.
    m_Serial = 0x1234;
    m_Echo = -1;
    // The driver answers once its module runs; one that never does leaves
    // the sound system without a channel rather than the program waiting.
    for (int attempt = 0; attempt < kBindAttempts; ++attempt) {
        // A negative result ends the attempt at once; a bind that was accepted but has no server
        // yet is tried again after a pause.
        if (kvoSifBindRpc(&m_Client, kDriverRpcId, 0) < 0) return -1;
        Spin();
        if (m_Client.server.load() != nullptr) return 0;
    }
    return -1;
}

// Opens a command, first closing one left open. That happens when EndCommand found no room and
// could not flush: the held command gets one more try here before the new one takes its place.
void IopSoundDriver::BeginCommand(int opcode) {
    if (m_OpenOpcode >= 0) {
        EndCommand();
        // The channel was busy again: the waiting command is dropped whole
        // rather than replaced by this one, which would then go without its
        // arguments and leave the driver a garbled batch.
        if (m_OpenOpcode >= 0) {
            if (m_Dropped++ == 0)
                kvoPrintf("Sound: the driver's channel stayed busy; commands that do not fit are dropped\n");
            // AddArgument ignores everything while this is set, so the new command would otherwise
            // lose its arguments.
            m_Failed = false;
        }
    }
    m_OpenOpcode = opcode;
    m_ArgCount = 0;
}

// Arguments are silently ignored with no command open, beyond kMaxArguments, or while a held
// command waits for room, so that its word list stays as it was. Only the low 16 bits of the value
// are kept.
void IopSoundDriver::AddArgument(int value) {
    if (m_Failed || m_OpenOpcode < 0 || m_ArgCount >= kMaxArguments) return;
    m_Args[m_ArgCount++] = static_cast<std::uint16_t>(value);
}

// High half first, unlike the bytes in AddString: 0x12345678 goes out as 0x1234, then 0x5678.
void IopSoundDriver::AddArgument32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    AddArgument(static_cast<int>(bits >> 16));
    AddArgument(static_cast<int>(bits & 0xFFFF));
}

// For example "abc" becomes 0x6261, 0x0063, while "ab" becomes 0x6261, 0x0000, since its NUL needs
// a word of its own.
void IopSoundDriver::AddString(const char* text) {
    const std::size_t length = std::strlen(text);
    // The bytes with their NUL, padded to whole words, low byte first.
    for (std::size_t i = 0; i < length + 1; i += 2) {
        const auto low = static_cast<std::uint8_t>(text[i]);
        const auto high = i + 1 < length ? static_cast<std::uint8_t>(text[i + 1]) : std::uint8_t{0};
        AddArgument(low | high << 8);
    }
}

// Copies the open command into the batch and returns the index of the last word used. With
// m_WriteIndex 10 and three arguments, the opcode goes to word 11, the count to 12, the arguments
// to 13-15, and 15 is returned. The smallest such index is 2, so a return of 1 always means the
// command did not fit and is still open; -1 means none was open.
int IopSoundDriver::EndCommand() {
    if (m_OpenOpcode < 0) return -1;
    if (m_WriteIndex + m_ArgCount + 3 > kLastBatchWord) {
        const bool statusQueued = m_StatusQueued;
        m_StatusQueued = true;  // the batch goes out without a status request
        const int sent = Flush(kWait);
        if (sent < 0) {
            // Flush clears the mark only once it gets past the busy wait, so a failed one must put
            // the old value back.
            m_StatusQueued = statusQueued;
            m_Failed = true;
            return 1;
        }
    }
    std::uint16_t* at = m_Batch + m_WriteIndex + 1;
    at[0] = static_cast<std::uint16_t>(m_OpenOpcode);
    at[1] = static_cast<std::uint16_t>(m_ArgCount);
    std::memcpy(at + 2, m_Args, static_cast<std::size_t>(m_ArgCount) * 2);
    m_Failed = false;
    m_WriteIndex += m_ArgCount + 2;
    ++m_CommandCount;
    m_OpenOpcode = -1;
    m_ArgCount = 0;
    return m_WriteIndex;
}

// Flush adds this to a batch without a status request of its own. An open command lives in m_Args
// and is not disturbed. A batch without room simply goes out with no request.
void IopSoundDriver::QueueStatus(int echo) {
    // Written straight into the batch, past any open command.
    if (m_WriteIndex + 5 > kLastBatchWord) return;
    std::uint16_t* at = m_Batch + m_WriteIndex + 1;
    at[0] = kStatusOpcode;
    at[1] = 2;
    at[2] = static_cast<std::uint16_t>(echo);
    at[3] = 0;
    m_WriteIndex += 4;
    ++m_CommandCount;
}

// Waits for the previous call to finish, in either mode; `mode` only decides whether the new call
// itself blocks. If the channel stays busy it returns -1 with the batch untouched, so a later call
// can send it. A command still open is not part of what is sent.
int IopSoundDriver::Flush(int mode) {
    for (int busy = 0; kvoSifCheckStatRpc(&m_Client);) {
        if (++busy >= kFlushAttempts) return -1;
        Spin();
    }
    if (!m_StatusQueued) QueueStatus(-1);
    // Word 0 holds the number of commands, which is why commands start at word 1 and an
    // m_WriteIndex of 0 means an empty batch.
    m_Batch[0] = static_cast<std::uint16_t>(m_CommandCount);
    m_StatusQueued = false;
    const int reached = m_WriteIndex;
    const int called = kvoSifCallRpc(&m_Client, 0, mode == kNoWait ? unsigned{KVO_SIF_RPC_M_NOWAIT} : 0u, m_Batch,
                                     static_cast<int>(sizeof m_Batch), m_Reply, kReplyBytes, &DecodeReplyCallback, this);
    m_WriteIndex = 0;
    m_CommandCount = 0;
    return called < 0 ? -1 : reached;
}

// Scales a level by its group's factor for one side; groups outside 1-4 pass through. Levels from
// 16384 up are scaled by their distance from 32767: with a factor of 2048, 8192 becomes 4096 and
// 24575, which is 8192 below the top, becomes 28671.
int IopSoundDriver::GroupLevel(int group, int level, bool right) const {
    if (group < 1 || group > 4) return level;
    const int factor = m_PanFactors[right ? 1 : 0][group - 1];
    if (level < 16384) return factor * level / 4096;
    return 32767 - factor * (32767 - level) / 4096;
}

void IopSoundDriver::StartVoiceLevels(Voice& v, int group, int left, int right) {
    // DecodeReply treats 3 specially: a first reply of 0 turns it into 4 instead of clearing it.
    v.keyState = 3;
    v.panGroup = group;
    v.left = static_cast<std::uint16_t>(GroupLevel(group, left, false));
    v.right = static_cast<std::uint16_t>(GroupLevel(group, right, true));
}

// `voice` carries the pan group in its upper half: 0x00020005 is voice 5 in group 2. AddArgument
// cuts the group off, so the driver sees only the number.
int IopSoundDriver::PlaySample(int handle, int voice, int left, int right, int pitch, int attack, int release) {
    const int number = voice & 0xFFFF;
    if (number >= kVoices) return kBadVoice;
    Voice& v = m_Voices[number];
    StartVoiceLevels(v, static_cast<int>(static_cast<std::uint32_t>(voice) >> 16), left, right);
    BeginCommand(0);
    AddArgument(handle);
    AddArgument(voice);
    AddArgument(v.left);
    AddArgument(v.right);
    AddArgument(pitch);
    // Two bytes in one word: attack 5 and release 3 give 773. Attack is not masked, so it must
    // stay within 0-255.
    AddArgument(attack + 256 * (release & 255));
    return EndCommand();
}

// Starts `source` on a stream voice and ties it to `slot`, which packs a pan group like
// PlaySample's voice. Returns the stream voice, not the batch index, so the caller learns which
// one kAnyStreamVoice chose.
int IopSoundDriver::Start(int source, int slot, int voice, int left, int right, int pitch, int mode, int attack,
                          int release) {
    const int slotNumber = slot & 0xFFFF;
    if (voice == kAnyStreamVoice) {
        voice = -1;
        // Takes the lowest-numbered match. A voice whose stop is queued counts as available,
        // because its stop command precedes this start.
        for (int i = 0; i < m_StreamVoices && voice < 0; ++i)
            if (m_Voices[i].state == kFree || m_Voices[i].state == kStopQueued) voice = i;
        if (voice < 0) return kBadVoice;
    }
    if (voice < 0 || voice >= m_StreamVoices || slotNumber >= kVoices) return kBadVoice;
    Voice& v = m_Voices[voice];
    // DecodeReply leaves this state alone until a record names the voice, so a reply made before
    // the driver saw the command cannot free it.
    v.state = kStartQueued;
    v.streamFlag = 0;
    Voice& s = m_Voices[slotNumber];
    // Only modes 0 and 1 scale and remember the levels; other modes send them as given and leave
    // the slot's stored ones alone.
    if (mode == 0 || mode == 1) StartVoiceLevels(s, static_cast<int>(static_cast<std::uint32_t>(slot) >> 16), left, right);
    s.link = static_cast<std::uint8_t>(voice);
    BeginCommand(1);
    AddArgument(source);
    AddArgument(slotNumber + 256 * voice);
    AddArgument(mode == 0 || mode == 1 ? s.left : left);
    AddArgument(mode == 0 || mode == 1 ? s.right : right);
    AddArgument(pitch);
    AddArgument(mode);
    AddArgument(attack + 256 * (release & 255));
    EndCommand();
    return voice;
}

// Uses the pan group stored when the voice was last started, so callers pass unscaled levels.
int IopSoundDriver::SetLevels(int voice, int left, int right) {
    if (!ValidVoice(voice)) return kBadVoice;
    Voice& v = m_Voices[voice];
    v.left = static_cast<std::uint16_t>(GroupLevel(v.panGroup, left, false));
    v.right = static_cast<std::uint16_t>(GroupLevel(v.panGroup, right, true));
    BeginCommand(2);
    AddArgument(voice);
    AddArgument(v.left);
    AddArgument(v.right);
    return EndCommand();
}

int IopSoundDriver::SetPitch(int voice, int pitch) {
    if (!ValidVoice(voice)) return kBadVoice;
    BeginCommand(3);
    AddArgument(voice);
    AddArgument(pitch);
    return EndCommand();
}

int IopSoundDriver::ReleaseVoice(int voice) {
    if (!ValidVoice(voice)) return kBadVoice;
    BeginCommand(4);
    AddArgument(voice);
    return EndCommand();
}

int IopSoundDriver::StopVoice(int voice) {
    if (!ValidVoice(voice)) return kBadVoice;
    // The voice is not free yet: it becomes so in DecodeReply, once a reply no longer lists it.
    m_Voices[voice].state = kStopQueued;
    BeginCommand(5);
    AddArgument(voice);
    return EndCommand();
}

int IopSoundDriver::StartDriver() {
    BeginCommand(7);
    return EndCommand();
}

int IopSoundDriver::RequestStatus(int echo) {
    BeginCommand(kStatusOpcode);
    AddArgument(echo);
    AddArgument(0);
    const int result = EndCommand();
    // Set after EndCommand, since a flush in there clears it; Flush then adds no second request
    // that would carry an echo of -1.
    m_StatusQueued = true;
    return result;
}

int IopSoundDriver::SetStreamTransfer(int a, int b, int c) {
    BeginCommand(12);
    AddArgument(a);
    AddArgument(b);
    AddArgument(c);
    return EndCommand();
}

int IopSoundDriver::PlaceStreamBuffer(int stream, std::uint32_t address, std::uint32_t size) {
    BeginCommand(13);
    AddArgument(stream);
    AddArgument32(static_cast<std::int32_t>(address));
    AddArgument32(static_cast<std::int32_t>(size));
    return EndCommand();
}

int IopSoundDriver::SetSampleArea(std::uint32_t address) {
    // Stays pending until DecodeReply accepts a fresh reply.
    m_SampleAreaPending = true;
    m_PendingSampleArea = address;
    BeginCommand(14);
    AddArgument32(static_cast<std::int32_t>(address));
    return EndCommand();
}

int IopSoundDriver::SetStreamVoiceCount(int count) {
    if (!ValidVoice(count)) return kBadVoice;
    // Also the limit for Start, which searches and accepts only voices below this number.
    m_StreamVoices = count;
    BeginCommand(16);
    AddArgument(count);
    return EndCommand();
}

int IopSoundDriver::DefineSample(int handle, std::uint32_t address) {
    BeginCommand(28);
    AddArgument(handle);
    AddArgument32(static_cast<std::int32_t>(address));
    return EndCommand();
}

int IopSoundDriver::LoadPack(int handle, const char* fileName) {
    BeginCommand(31);
    AddArgument(handle);
    AddArgument(0);
    AddArgument32(0);
    AddString(fileName);
    return EndCommand();
}

int IopSoundDriver::ForgetPack(int handle) {
    BeginCommand(32);
    AddArgument(handle);
    return EndCommand();
}

int IopSoundDriver::ForgetSample(int handle) {
    BeginCommand(40);
    AddArgument(handle);
    return EndCommand();
}

int IopSoundDriver::NamePackSlice(int handle, std::uint32_t offset, std::uint32_t size) {
    BeginCommand(41);
    AddArgument(handle);
    AddArgument32(static_cast<std::int32_t>(offset));
    AddArgument32(static_cast<std::int32_t>(size));
    return EndCommand();
}

int IopSoundDriver::PackTransferred() {
    BeginCommand(60);
    return EndCommand();
}

int IopSoundDriver::AddToCode(int value, int count) {
    BeginCommand(86);
    AddArgument(value);
    AddArgument(count);
    return EndCommand();
}

int IopSoundDriver::RequestCode() {
    BeginCommand(87);
    return EndCommand();
}

int IopSoundDriver::ResetCode() {
    BeginCommand(88);
    return EndCommand();
}

// Unpacks a reply: a record count, that many 28-byte voice records, the status block, then
// optional per-voice words. A reply with an impossible count or the serial already seen changes
// nothing.
void IopSoundDriver::DecodeReply() {
    const std::uint8_t* r = m_Reply;
    const std::uint32_t records = Read32(r);
    // A reply whose records would leave no room for the status block is
    // not the driver's: nothing of it is taken.
    if (records > kVoices || 4 + kRecordBytes * records + kStatusBytes > kReplyBytes) return;
    const std::uint8_t* s = r + 4 + kRecordBytes * records;
    const std::uint32_t serial = Read32(s);
    if (serial == m_Serial) return;  // stale
    m_Serial = serial;

    // Sounding voices are presumed finished and links undone; the records below restore those
    // still active. Fixed links are kept.
    for (Voice& v : m_Voices) {
        if (v.state == kSounding) v.state = kFree;
        if (v.link != kFixedLink) v.link = kNoLink;
    }
    for (std::uint32_t k = 0; k < records; ++k) {
        const std::uint8_t* e = r + 4 + kRecordBytes * k;
        const std::uint16_t flags = Read16(e);
        // The flags pack four fields: 0x0C56 gives event 2, code 1, number 5 and voiceByte 3. Six
        // bits can exceed the voice table, hence the check.
        const int number = flags >> 4 & 0x3F;
        if (number >= kVoices) continue;
        Voice& v = m_Voices[number];
        // kTransient marks a stopping voice that the driver still lists, so the pass after the
        // records can tell it from one that is gone.
        v.state = v.state == kStopQueued ? kTransient : kSounding;
        v.code = static_cast<std::uint8_t>(flags >> 2 & 3);
        v.voiceByte = static_cast<std::uint8_t>(flags >> 10);
        v.half2 = Read16(e + 2);
        v.word4 = Read32(e + 4);
        v.half8 = Read16(e + 8);
        v.streamFlag = e[10];
        v.byte12 = e[12];
        if (v.byte12 == 0 && v.voiceByte < kVoices) m_Voices[v.voiceByte].link = static_cast<std::uint8_t>(number);
        v.word16 = Read32(e + 16);
        v.word20 = Read32(e + 20);
        v.word24 = v.state == kSounding ? Read32(e + 24) : 0;
        // Only one event is kept, so the last record that has one wins.
        if (flags & 3) {
            m_LastEventKind = flags & 3;
            m_LastEventVoice = number;
        }
    }
    // A stopping voice still listed goes back to waiting; one not listed has ended and is freed.
    for (Voice& v : m_Voices) {
        if (v.state == kTransient)
            v.state = kStopQueued;
        else if (v.state == kStopQueued)
            v.state = kFree;
    }

    for (int w = 0; w < 64; ++w) m_DriverWords[w] = Read32(s + 4 * w);
    m_Echo = static_cast<std::int32_t>(m_DriverWords[1]);
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t keys = m_DriverWords[5 + k];
        for (int j = 0; j < 16; ++j) {
            Voice& v = m_Voices[16 * k + j];
            // Two bits per voice, voice 0 in the top pair: voice 17 is read from word 6 at bits
            // 28-29.
            const auto code = static_cast<std::uint8_t>(keys >> (30 - 2 * j) & 3);
            // A started voice reported as 0 shows 4 for one reply; if the next also says 0, it
            // becomes 0.
            v.keyState = code == 0 && v.keyState == 3 ? 4 : code;
        }
    }
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < kStreamBuffers; ++b) m_StreamWords[a][b] = Read32(s + 44 + 36 * a + 4 * b);
    const std::uint32_t load = m_DriverWords[50];
    m_PackLoad.low = static_cast<std::uint8_t>(load);
    m_PackLoad.rest = load >> 8;
    m_PackLoad.size = m_DriverWords[51];
    m_PackLoad.address = m_DriverWords[52];
    m_Flags = static_cast<std::uint8_t>(m_DriverWords[57] & 7);
    // The code is taken only when word 62 is 1; otherwise the earlier one and its ready mark stay.
    if (m_DriverWords[62] == 1) {
        m_Code = m_DriverWords[63];
        m_CodeReady = 1;
    }
    const std::uint32_t perVoice = Read32(s + 256);
    // The count comes from the reply, so reading is also limited by the words left in the buffer
    // and by the voice table.
    const std::uint32_t room = (kReplyBytes - (4 + kRecordBytes * records + kStatusBytes)) / 4;
    for (std::uint32_t i = 0; i < perVoice && i < room && i < kVoices; ++i) m_Voices[i].perVoiceWord = Read32(s + 260 + 4 * i);
    m_SampleAreaPending = false;
}
