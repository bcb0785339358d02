/*
 * Records match frames as packed word differences in a byte ring and steps through them for
 * replays. RecordFrame takes a snapshot, subtracts the one before and hands the packed result to
 * the ring, which drops its oldest records to make room. Advance moves the play position and calls
 * Decode for each record it crosses to rebuild the two snapshots around it, which Show then
 * blends. Recording and playback share the ring's cursor and the snapshots, so the cursor must be
 * back on the newest record before another frame is recorded. F frames need F - 1 records.
 */
#include "presentation/replay/ReplayBuffer.h"

#include "foundation/Clock.h"
#include "foundation/FrameScratch.h"
#include "foundation/MatchPlayTime.h"
#include "platform/kernel/Kernel.h"
#include "presentation/replay/ReplayPacker.h"
#include "presentation/replay/ReplayState.h"
#include "render/scene/Replayable.h"

#include <algorithm>
#include <cstring>
#include <new>

// ------------------------------------------------------------- ReplayRing

ReplayRing::ReplayRing(std::uint8_t* area, std::uint32_t bytes) : m_External(1), m_Capacity(bytes - 64) {
    Attach(area);
}

ReplayRing::~ReplayRing() = default;

// For example 100 words give 101 values and 2 + 2 + 404 = 408 packed bytes, already a multiple of
// 4, so the record takes 416.
std::uint32_t ReplayRing::LargestRecordBytes(std::uint32_t words) {
    // The packer's w + 1 values, a control byte per 64 of them and the
    // stream length; then the record's header and byte count.
    const std::uint32_t values = words + 1;
    const std::uint32_t packed = 2 + (values + 63) / 64 + 4 * values;
    return 8 + ((packed + 3u) & ~3u);
}

std::uint32_t ReplayRing::AreaBytesFor(std::uint32_t words) {
    // The product is formed in 64 bits so that a large snapshot cannot wrap it before the
    // comparison. At 636 words the rounded need is 773056 bytes and the default area stands; at
    // 637 words a record takes 2572 bytes and the area becomes 774272.
    const std::uint64_t ring = std::uint64_t(kKeptFrames) * LargestRecordBytes(words) + 64;
    const std::uint64_t area = (ring + 63) & ~std::uint64_t(63);
    return area > kAreaBytes ? std::uint32_t(area) : kAreaBytes;
}

// A null area keeps the base the ring already has. The header at offset 0 belongs to the record
// that the second recorded frame fills, so writing starts behind it at 4 and that frame needs no
// OpenRecord.
void ReplayRing::Attach(std::uint8_t* area) {
    if (area != nullptr) m_pBase = area;
    if (m_pBase == nullptr) return;
    m_pBase[m_Capacity] = kGuard;
    SetHeader(0, 0, 0);
    m_Current = m_Oldest = 0;
    m_Write = 4;
    m_Dropped = 0;
}

std::uint32_t ReplayRing::HeaderAt(std::uint32_t offset) const {
    const std::uint8_t* p = m_pBase + offset;
    return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

void ReplayRing::SetHeader(std::uint32_t offset, std::uint32_t previous, std::uint32_t length) {
    std::uint8_t* p = m_pBase + offset;
    p[0] = std::uint8_t(previous);
    p[1] = std::uint8_t(previous >> 8);
    p[2] = std::uint8_t(length);
    p[3] = std::uint8_t(length >> 8);
}

std::uint32_t ReplayRing::CurrentLength() const { return m_pBase ? HeaderAt(m_Current) >> 16 : 0; }

std::uint32_t ReplayRing::Following(std::uint32_t record) const {
    // The stored length leaves out the header, hence the + 1: a record at 100 with length 3 is
    // followed by one at 116.
    std::uint32_t next = record + ((HeaderAt(record) >> 16) + 1) * 4;
    if (next > m_Capacity - 4) next -= m_Capacity;
    return next;
}

void ReplayRing::DropOldest() {
    m_Oldest = Following(m_Oldest);
    ++m_Dropped;
}

// Drops old records until the bytes fit between the write offset and the oldest header. Equal
// offsets give a room of 0, so a full ring is not taken for an empty one. The current record is
// never dropped: while it is being written its length is 0 and Following could not step over it.
void ReplayRing::MakeRoom(std::uint32_t bytes) {
    for (;;) {
        const std::uint32_t write = m_Write % m_Capacity;
        const std::uint32_t room = (m_Oldest + m_Capacity - write) % m_Capacity;
        if (room >= bytes || m_Oldest == m_Current) return;
        DropOldest();
    }
}

void ReplayRing::PutByte(std::uint8_t b) {
    // Wrapping comes before the store, so m_Write may rest at m_Capacity between calls without the
    // guard byte there being overwritten.
    m_Write %= m_Capacity;
    m_pBase[m_Write++] = b;
}

void ReplayRing::OpenRecord() {
    const std::uint32_t length = CurrentLength();
    MakeRoom(4);
    m_Current = Following(m_Current);
    SetHeader(m_Current, length, 0);
    m_Write = m_Current + 4;
}

void ReplayRing::WritePayload(const std::uint8_t* bytes, std::uint32_t n) {
    MakeRoom(n + 4);
    for (int b = 0; b < 4; ++b) PutByte(std::uint8_t(n >> (8 * b)));
    for (std::uint32_t i = 0; i < n; ++i) PutByte(bytes[i]);
}

std::uint32_t ReplayRing::CloseRecord() {
    const std::uint32_t start = (m_Current + 4) % m_Capacity;
    const std::uint32_t end = m_Write % m_Capacity;
    // The distance is taken across the wrap and includes the byte count: a payload of 8 bytes
    // spans 12 and gets length 3.
    const std::uint32_t words = ((end + m_Capacity - start) % m_Capacity + 3) / 4;
    SetHeader(m_Current, HeaderAt(m_Current) & 0xFFFFu, words);
    const std::uint32_t dropped = m_Dropped;
    m_Dropped = 0;
    return dropped;
}

void ReplayRing::NextRecord() { m_Current = Following(m_Current); }

void ReplayRing::PreviousRecord() {
    // Signed, because the step may pass the base: from offset 8 with a previous length of 3, back
    // is -8 and the record lies at m_Capacity - 8.
    const std::int64_t back = std::int64_t(m_Current) - std::int64_t((HeaderAt(m_Current) & 0xFFFFu) + 1) * 4;
    m_Current = std::uint32_t(back < 0 ? back + m_Capacity : back);
}

int ReplayRing::ReadPayload(std::uint8_t* out, std::uint32_t* n) const {
    std::uint32_t at = (m_Current + 4) % m_Capacity;
    const std::uint32_t count = HeaderAt(at);
    *n = count;
    if (count > kWorkBytes) return 2;
    at = (at + 4) % m_Capacity;
    const std::uint32_t first = std::min(count, m_Capacity - at);
    std::memcpy(out, m_pBase + at, first);
    std::memcpy(out + first, m_pBase, count - first);
    return 1;
}

// ----------------------------------------------------------- ReplayBuffer

ReplayBuffer* ReplayBuffer::ms_pInstance = nullptr;
std::uint8_t* ReplayBuffer::ms_pArea = nullptr;
// Keeps its value while the area is freed, so that Reset allocates the size the ring's capacity
// was built for.
std::uint32_t ReplayBuffer::ms_AreaBytes = ReplayRing::kAreaBytes;

namespace {

constexpr std::align_val_t kRingAlign{64};

// The work area when the frame scratch is taken (it never is while the
// replay tasks run).
alignas(64) std::uint8_t s_SpareWork[ReplayRing::kWorkBytes];

std::uint8_t* TakeReplayWork() {
    void* work = FrameScratch::Take(ReplayRing::kWorkBytes);
    return work ? static_cast<std::uint8_t*>(work) : s_SpareWork;
}

void GiveReplayWork(std::uint8_t* work) {
    if (work != s_SpareWork) FrameScratch::Restore(work);
}

std::uint8_t* AllocateRingArea(std::uint32_t bytes) {
    return static_cast<std::uint8_t*>(::operator new(bytes, kRingAlign));
}

}  // namespace

ReplayBuffer::ReplayBuffer() {
    ms_pInstance = this;
    if (ms_pArea == nullptr) {
        ms_AreaBytes = ReplayRing::kAreaBytes;
        ms_pArea = AllocateRingArea(ms_AreaBytes);
    }
    m_pRing = new ReplayRing(ms_pArea, ms_AreaBytes);
    Reset();
}

ReplayBuffer::~ReplayBuffer() {
    delete m_pRing;
    if (ms_pArea != nullptr) ::operator delete(ms_pArea, kRingAlign);
    ms_pArea = nullptr;
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

void ReplayBuffer::Reset() {
    if (ms_pArea == nullptr) ms_pArea = AllocateRingArea(ms_AreaBytes);
    m_pRing->Attach(ms_pArea);
    m_Released = false;
    m_RecordedFrames = 0;
    m_FramesInRing = 0;
    m_NewestTime = m_CursorTime = m_PlayPosition = gMatchPlayTime;
    m_ShownSpeed = 0.0f;
}

void ReplayBuffer::Restart() {
    m_pRing->Attach(ms_pArea);
    m_FramesInRing = 0;
    m_CursorTime = m_PlayPosition = m_NewestTime;
}

// Growing throws away the old area with its records, so this runs only while the ring holds no
// frames. The ring is made anew because its capacity is set in the constructor.
void ReplayBuffer::FitArea() {
    const std::uint32_t needed = ReplayRing::AreaBytesFor(Replayable::GetSnapshotSize() / 4);
    if (needed <= ms_AreaBytes) return;
    ::operator delete(ms_pArea, kRingAlign);
    ms_AreaBytes = needed;
    ms_pArea = AllocateRingArea(ms_AreaBytes);
    delete m_pRing;
    m_pRing = new ReplayRing(ms_pArea, ms_AreaBytes);
}

void ReplayBuffer::ReleaseMemory() {
    // The ring still holds the old base address, which is why RecordFrame, Advance, Play and
    // PlayInstant test m_Released first.
    if (ms_pArea != nullptr) ::operator delete(ms_pArea, kRingAlign);
    ms_pArea = nullptr;
    Replayable::FreeSnapshotBuffers();
    m_Released = true;
    m_FramesInRing = 0;
}

// The first frame only leaves a snapshot, the second fills the record made by Attach, and later
// ones open their own. Going back to the newest frame has to come before RecordAll, since it
// rebuilds the snapshots that the new difference is taken from.
void ReplayBuffer::RecordFrame() {
    if (m_Released || Replayable::GetNewest() == nullptr) return;
    if (Replayable::LayoutGrown()) {
        // An object joined after the layout was made: a new layout, and no
        // record blends frames of the two.
        kvoPrintf("ReplayBuffer: replayable objects joined after the snapshots were laid out; the ring starts again\n");
        Replayable::FreeSnapshotBuffers();
        Replayable::AllocateSnapshotBuffers();
        Restart();
    }
    // A replay left without going back to the newest frame would open the
    // next record in the middle of the ring.
    if (m_CursorTime != m_NewestTime) SkipToEnd();
    if (m_FramesInRing == 0) FitArea();
    Replayable::RecordAll();
    if (m_FramesInRing >= 2) m_pRing->OpenRecord();
    if (m_FramesInRing >= 1) {
        const std::uint32_t words = Replayable::GetSnapshotSize() / 4;
        const std::uint32_t* newest = Replayable::GetNewest();
        const std::uint32_t* previous = Replayable::GetPrevious();
        std::uint32_t* diff = Replayable::GetDifference();
        // Unsigned subtraction wraps and Decode's addition undoes it exactly: 5 - 7 gives
        // 0xFFFFFFFE, and 7 plus that is 5 again.
        for (std::uint32_t i = 0; i < words; ++i) diff[i] = newest[i] - previous[i];
        std::uint8_t* work = TakeReplayWork();
        const std::uint32_t packed = ReplayPacker::Pack(diff, words, work, ReplayRing::kWorkBytes);
        if (packed == 0) {
            // Too large for one record: this frame starts the ring afresh.
            if (!m_OversizeTold)
                kvoPrintf("ReplayBuffer: a frame packs above %u bytes; the ring starts again from it\n",
                          ReplayRing::kWorkBytes);
            m_OversizeTold = true;
            Restart();
        } else {
            // Padding, for example 10 bytes to 12, keeps the next header on a multiple of 4, where
            // its bytes never straddle the ring's end. kWorkBytes is such a multiple too, so the
            // fill stays inside the work area.
            const std::uint32_t n = (packed + 3u) & ~3u;
            std::memset(work + packed, 0, n - packed);
            m_pRing->WritePayload(work, n);
            m_FramesInRing -= std::int32_t(m_pRing->CloseRecord());
            m_LargestFrame = std::max(m_LargestFrame, packed);
        }
        GiveReplayWork(work);
    }
    ++m_RecordedFrames;
    ++m_FramesInRing;
    m_NewestTime = m_CursorTime = m_PlayPosition = gMatchPlayTime;
}

// Expects the ring's cursor to be on the record to apply already. The swap keeps one snapshot of
// the old pair as the neighbour, and the other is overwritten: going back from frames 8 and 9,
// frame 8 becomes the newer one and 7 is computed from it.
bool ReplayBuffer::Decode(bool forwards) {
    const std::uint32_t words = Replayable::GetSnapshotSize() / 4;
    std::uint8_t* work = TakeReplayWork();
    std::uint32_t n = 0;
    bool ok = m_pRing->ReadPayload(work, &n) == 1 &&
              ReplayPacker::Unpack(work, n, Replayable::GetDifference(), words) == int(words);
    GiveReplayWork(work);
    if (!ok) return false;  // the snapshots stay as they are
    Replayable::SwapSnapshotBuffers();
    const std::uint32_t* diff = Replayable::GetDifference();
    std::uint32_t* next = Replayable::GetNewest();
    std::uint32_t* previous = Replayable::GetPrevious();
    if (forwards)
        for (std::uint32_t i = 0; i < words; ++i) next[i] = previous[i] + diff[i];
    else
        for (std::uint32_t i = 0; i < words; ++i) previous[i] = next[i] - diff[i];
    return true;
}

// With the cursor and position at 40960, a step of -2048 gives 38912, still between the two
// snapshots, and crosses nothing. A further -4096 gives 34816, below 36864, so one record is
// stepped back.
int ReplayBuffer::Advance(std::int32_t step) {
    if (m_Released || Replayable::GetNewest() == nullptr) return 0;
    if (step == 0 || m_FramesInRing < 2) return 0;
    // Signed: a step back past time 0 stops at the oldest frame.
    m_PlayPosition += step;
    m_PlayPosition = std::min(m_PlayPosition, m_NewestTime);
    m_PlayPosition = std::max(m_PlayPosition, m_NewestTime - std::int64_t(m_FramesInRing - 1) * kFrame);
    // Both frames are in the snapshots already, so the position moves without any record being
    // decoded.
    if (m_FramesInRing == 2) return 0;
    int moved = 0;
    while (m_CursorTime < m_PlayPosition) {
        m_pRing->NextRecord();
        Decode(true);
        m_CursorTime += kFrame;
        moved = 1;
    }
    while (m_PlayPosition < m_CursorTime - kFrame) {
        m_pRing->PreviousRecord();
        Decode(false);
        m_CursorTime -= kFrame;
        moved = 1;
    }
    return moved;
}

void ReplayBuffer::Show(std::int32_t elapsedStep, ReplayFrameInfo* info) {
    // The fraction is 1 at the newer snapshot and 0 at the older one; a position 1024 behind the
    // cursor gives 0.75.
    const float fraction = float(kFrame - (m_CursorTime - m_PlayPosition)) / float(kFrame);
    const float elapsed = float(elapsedStep) / (float(FramesPerSecond) * float(kFrame));
    Replayable::InterpolateAll(info, fraction, elapsed);
}

int ReplayBuffer::Play(float speed, ReplayFrameInfo* info) {
    if (m_Released || Replayable::GetNewest() == nullptr) return 0;
    const auto step = std::int32_t(speed * float(kFrame));
    Advance(step);
    Show(step, info);
    // The end of a replay is announced two or three frames ahead of the
    // newest frame, so that its wipe has covered the picture when play
    // returns.
    if (m_CursorTime > m_NewestTime - 2 * kFrame) return 0;
    if (m_CursorTime >= m_NewestTime - 3 * kFrame) return 1;
    return 2;
}

void ReplayBuffer::PlayInstant() {
    if (m_Released || Replayable::GetNewest() == nullptr) return;
    const float speed = GetInstantReplaySpeed();
    const auto step = std::int32_t(speed * float(kFrame));
    const int moved = Advance(step);
    const std::int64_t oldest = m_NewestTime - std::int64_t(m_FramesInRing - 1) * kFrame;
    // The speed shown is 0 at either end of the recorded range and while the ring has fewer than
    // three frames.
    m_ShownSpeed = m_FramesInRing >= 3 && oldest < m_PlayPosition && m_PlayPosition < m_NewestTime ? speed : 0.0f;
    ReplayFrameInfo unused;
    Show(moved ? step : 0, &unused);
}
