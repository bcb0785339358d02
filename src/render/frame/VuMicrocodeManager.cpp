/*
 * Builds the DMA packets that load VU0 and VU1 microcode and keeps track of which programs are in
 * micro memory. Initialise must run first: it makes the microcode text, cuts it into blocks, then
 * sends the start data and the resident code. Each program set keeps block 0 at the bottom of
 * micro memory and places its other blocks in a ring of 32-instruction slots above it, where a new
 * block evicts those it overlaps. The upload packets refer to the shared text instead of holding
 * it, so the text has to outlive them. Quaternion helpers and a plain-copy scratchpad channel
 * follow at the end.
 */
#include "render/frame/VuMicrocodeManager.h"

#include "foundation/MemPool.h"
#include "platform/dma/Dma.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/VuMemory.h"
#include "platform/vu/programs/Vu0Programs.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/frame/DmaStream.h"
#include "render/frame/VuText.h"

#include <cmath>
#include <cstring>
#include <string>

// What VU0 holds now: 0 for set B's resident code, 1 or 2 for one of the whole images.
int VuMicrocodeManager::ms_Vu0Image = 0;
// Allocated once and filled again in place by a repeated Initialise; the ref tags of the block
// packets point into it.
std::uint8_t* VuMicrocodeManager::ms_pText = nullptr;

namespace {

// Set A runs on VU1 through VIF1, set B on VU0 through VIF0.
VuProgramSet s_SetA;
VuProgramSet s_SetB;
ProgramBlock s_Vu0Images[2];
bool s_Initialised = false;

// Bytes in one micro instruction. Text positions are in bytes, micro addresses in instructions.
constexpr int kInstruction = 8;

std::uint64_t Load64(const std::uint8_t* at) {
    std::uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
}

// The count field has 8 bits and the VIF reads 0 as 256, so a full run of 256 instructions is
// passed as 0. The address counts instructions, not bytes.
std::uint32_t Mpg(std::uint32_t count, std::uint32_t address) {
    return kVifMpg | (count & 0xFF) << 16 | (address & 0xFFFF);
}

// The host routines of the programs written so far; the rest say once that
// they are missing.
void ProgramNotWritten(const KvoVuCall& call, void*) {
    static bool s_Told[4][64] = {};
    // The masks keep the index inside the table, so ids 64 apart share one flag.
    bool& told = s_Told[call.set & 3][call.id & 63];
    if (told) return;
    told = true;
    kvoPrintf("VU%d program %d of set %d not written\n", call.unit, call.id, call.set);
}

// Gives every listed program a routine, falling back to the one that reports it missing, so no
// listed id is left unregistered.
void RegisterRoutines() {
    for (const VuProgramRecord& p : VuText::kSetAPrograms) {
        KvoVuRoutine routine = Vu1Programs::Routine(p.id);
        if (routine == nullptr) routine = &ProgramNotWritten;
        kvoVuRegisterRoutine(1, VuText::kSetA, p.id, routine);
    }
    for (const VuProgramRecord& p : VuText::kSetBPrograms) {
        KvoVuRoutine routine = Vu0Programs::Routine(p.id);
        kvoVuRegisterRoutine(0, VuText::kSetB, p.id, routine != nullptr ? routine : &ProgramNotWritten);
    }
    kvoVuRegisterRoutine(0, VuText::kImage1, 0, &ProgramNotWritten);
    kvoVuRegisterRoutine(0, VuText::kImage2, 0, &ProgramNotWritten);
}

// VU1 data memory: quadword 0 = 0x8000, 1017 = 1024, 14 = program 3's address,
// 13 the fog parameters of no fog.
void SeedVu1DataMemory() {
    // The chain takes 144 of these 256 bytes: a tag, seven quadwords of data and the end tag.
    DmaStream s;
    s.Open(kvoScratchpad(), 256, nullptr);
    std::uint8_t* start = s.m_pWrite;
    s.OpenCnt(kVifStcycl11, VifUnpackV4_32(1, 0));
    s.AppendWords(0x8000, 0, 0, 0);
    // Three NOPs push the UNPACK into the last word, so that its data starts on the next quadword.
    s.AppendWords(kVifNop, kVifNop, kVifNop, VifUnpackV4_32(1, 1017));
    s.AppendWords(1024, 0, 0, 0);
    s.AppendWords(kVifNop, kVifNop, kVifNop, VifUnpackV4_32(1, 14));
    // Needs set A's table, so the set must be initialised before this runs.
    s.AppendWords(s_SetA.MicroAddress(3), 0, 0, 0);
    // No fog until the scene sets it.
    s.AppendWords(kVifNop, kVifNop, kVifNop, VifUnpackV4_32(1, 13));
    const float noFog[4] = {255.0f, 255.0f, 255.0f, 16777216.0f};
    s.AppendBytes(noFog, 16);
    s.CloseTag();
    s.CloseWithEndTag();
    SendChainOnVif1(DmaAddressOf(start));
    // The chain lies in the scratchpad, which may be reused only once the transfer is over.
    WaitForVif1();
}

// MSCAL of program 0 then 1, after a zero in VU1 quadword 14.
void BuildKickPacket(VuProgramSet& set) {
    set.m_KickBytes = 32;
    set.m_KickPacket = static_cast<std::uint8_t*>(MemAlign(64, 64));
    // On failure the byte count is already 32, so test the pointer and not the count.
    if (!set.m_KickPacket) return;
    DmaStream s;
    s.Open(set.m_KickPacket, 64, nullptr);
    // The S-32 unpack takes a single word, which leaves the rest of that quadword for the two
    // MSCALs. Tag and quadword make the 32 bytes; there is no end tag.
    s.OpenCnt(kVifStcycl11, kVifUnpackS32 | 1u << 16 | 14);
    s.AppendWords(0, kVifMscal | set.MicroAddress(0), kVifMscal | set.MicroAddress(1), kVifNop);
    s.CloseTag();
}

}  // namespace

// ------------------------------------------------------------ ProgramBlock

void ProgramBlock::Build(std::uint32_t blockStart, std::uint32_t bytes, std::uint32_t blockKind) {
    // Cuts the text into MPG transfers with addresses counted from 0; Relocate adds the real base
    // later. For example, 601 instructions from a 16-byte boundary give two refs of 256, one ref
    // of 88 (44 quadwords), one inline instruction and the end tag: 5 tags, 96 bytes, 19 slots. An
    // old packet is not released here, so call Free before building again.
    kind = blockKind;
    start = blockStart;
    end = blockStart + bytes;
    const std::uint32_t instructions = bytes / kInstruction;
    slots = static_cast<std::uint16_t>((instructions + 31) / 32);
    const std::uint8_t* text = VuMicrocodeManager::Text();
    std::uint8_t scratch[1024];
    DmaStream s;
    s.Open(scratch, sizeof scratch, nullptr);
    tagCount = 0;
    std::uint32_t at = blockStart, left = instructions, placed = 0;
    // Carries one instruction inside the packet, for a place where a ref cannot be used because
    // DMA moves whole quadwords. The zero upper half is read by the VIF as two NOPs.
    auto single = [&] {
        s.OpenCnt(kVifNop, Mpg(1, placed));
        std::uint64_t code;
        std::memcpy(&code, text + at, 8);
        s.AppendQuadword(code, 0);
        s.CloseTag();
        ++tagCount;
        at += kInstruction;
        --left;
        ++placed;
    };
    // A ref address must be a multiple of 16, so a start on an odd instruction sends that one
    // inline first.
    if (left > 0 && (at & 15) != 0) single();
    while (left >= 256) {
        s.AppendTag(kDmaRef, 128, DmaAddressOf(text + at), kVifNop, Mpg(0, placed));
        ++tagCount;
        at += 256 * kInstruction;
        left -= 256;
        placed += 256;
    }
    // Two instructions fill a quadword, so only an even count can go by ref; an odd last one
    // follows inline.
    const std::uint32_t even = left & ~1u;
    if (even > 0) {
        s.AppendTag(kDmaRef, even / 2, DmaAddressOf(text + at), kVifNop, Mpg(even, placed));
        ++tagCount;
        at += even * kInstruction;
        left -= even;
        placed += even;
    }
    if (left == 1) single();
    s.AppendTag(kDmaEnd, 0, 0, kVifNop, kVifNop);
    ++tagCount;
    packetBytes = static_cast<std::uint16_t>(s.BytesUsed());
    packet = static_cast<std::uint8_t*>(MemAlign(64, packetBytes));
    if (packet) std::memcpy(packet, scratch, packetBytes);
}

void ProgramBlock::Free() {
    ::Free(packet);
    packet = nullptr;
}

// Rewrites the address of each MPG from the base and a running count, not from its old value, so
// the same packet can be moved any number of times.
void ProgramBlock::Relocate(std::uint32_t base) {
    if (!packet) return;
    std::uint32_t placed = 0;
    for (std::uint32_t offset = 0; offset < packetBytes;) {
        std::uint8_t* tag = packet + offset;
        const std::uint64_t low = Load64(tag);
        std::uint32_t code;
        std::memcpy(&code, tag + 12, 4);
        // 0x4A is the MPG command; the end tag has a NOP here and is left alone.
        if ((code >> 24) == 0x4A) {
            const std::uint32_t num = (code >> 16) & 0xFF;
            code = Mpg(num, base + placed);
            std::memcpy(tag + 12, &code, 4);
            placed += num ? num : 256;
        }
        const int id = static_cast<int>((low >> 28) & 7);
        if (id == kDmaEnd) break;
        // Only a cnt tag has its data behind it in the packet. A ref's data lies in the text, so
        // the next tag follows directly.
        offset += 16 * (1 + (id == kDmaCnt ? static_cast<std::uint32_t>(low & 0xFFFF) : 0));
    }
}

// Waits for the transfer to end before returning, because the next Relocate changes the same
// packet in place.
void ProgramBlock::UploadNow(std::uint32_t base, int channel) {
    if (!packet) return;
    Relocate(base);
    if (channel == KVO_DMA_VIF1) {
        SendChainOnVif1(DmaAddressOf(packet));
        WaitForVif1();
    } else {
        SendChainOnVif0(DmaAddressOf(packet));
        kvoDmaWait(KVO_DMA_VIF0);
    }
}

void ProgramBlock::AppendUpload(DmaStream& stream, std::uint32_t base) {
    if (!packet) return;
    Relocate(base);
    // Leaves out the 16-byte end tag so the stream's chain goes on. The refs are copied as they
    // are and still read the text when the stream is sent.
    stream.AppendBytes(packet, packetBytes - 16u);
}

// ------------------------------------------------------------ VuProgramSet

void VuProgramSet::Init(const VuProgramRecord* table, int count, std::uint32_t residentStart,
                        std::uint32_t residentBytes, const VuBlockRecord* blocks, int blockCount,
                        std::uint32_t overlayStart, std::uint32_t overlayEnd, int channel, int microSize,
                        int idCount) {
    // Also drops the cache and the kick packet; the caller has to make both again.
    Free();
    m_Channel = channel;
    m_MicroSize = microSize;
    m_IdCount = idCount;
    m_Blocks.resize(static_cast<std::size_t>(blockCount) + 1);
    m_Blocks[0].Build(residentStart, residentBytes, 0);
    for (int i = 0; i < blockCount; ++i) {
        const bool overlay = blocks[i].start >= overlayStart && blocks[i].start < overlayEnd;
        m_Blocks[static_cast<std::size_t>(i) + 1].Build(blocks[i].start, blocks[i].bytes, overlay ? 1 : 0);
    }
    m_Table.assign(static_cast<std::size_t>(idCount), Entry{});
    for (int i = 0; i < count; ++i) {
        const VuProgramRecord& r = table[i];
        // Records with an id beyond the table are skipped.
        if (r.id >= idCount) continue;
        Entry& e = m_Table[r.id];
        if (r.resident) {
            // Resident code sits at address 0, so its location gives the micro address directly.
            e = Entry{0, static_cast<std::uint16_t>(r.location / kInstruction)};
            continue;
        }
        // Finds the block that contains the program and stores the offset inside it: a program 64
        // bytes after its block's start gets address 8. The block's place in the ring is added
        // later.
        for (std::size_t b = 1; b < m_Blocks.size(); ++b)
            if (r.location >= m_Blocks[b].start && r.location < m_Blocks[b].end) {
                e = Entry{static_cast<std::uint16_t>(b),
                          static_cast<std::uint16_t>((r.location - m_Blocks[b].start) / kInstruction)};
                break;
            }
    }
}

void VuProgramSet::Free() {
    for (ProgramBlock& b : m_Blocks) b.Free();
    m_Blocks.clear();
    m_Table.clear();
    ::Free(m_KickPacket);
    m_KickPacket = nullptr;
    DestroyCache();
}

void VuProgramSet::DestroyCache() {
    m_HasCache = false;
    ClearResidency();
}

// Empties the ring and lays out its slots above the resident code. With 2048 instructions of micro
// memory and, say, 600 resident ones, there are 45 slots at 600, 632 and so on up to 2008, and the
// last 8 instructions stay unused. Does nothing without a cache.
void VuProgramSet::ResetResidency() {
    if (!m_HasCache || m_Blocks.empty()) return;
    const int residentInstructions = static_cast<int>((m_Blocks[0].end - m_Blocks[0].start) / kInstruction);
    m_SlotCount = static_cast<std::uint16_t>((m_MicroSize - residentInstructions) / 32);
    m_Slots.resize(m_SlotCount);
    for (int i = 0; i < m_SlotCount; ++i)
        m_Slots[static_cast<std::size_t>(i)] = Slot{0xFFFF, static_cast<std::uint16_t>(residentInstructions + 32 * i)};
    m_States.assign(m_Blocks.size(), State{kNotResident, 0});
    m_States[0] = State{kPermanent, 0};
    m_NextSlot = 0;
}

void VuProgramSet::ClearResidency() {
    m_SlotCount = 0;
    m_NextSlot = 0;
    m_Slots.clear();
    m_States.clear();
}

// Null for an id outside the table or one that was given no block.
const VuProgramSet::Entry* VuProgramSet::Find(int id) const {
    if (id < 0 || id >= static_cast<int>(m_Table.size())) return nullptr;
    const Entry& e = m_Table[static_cast<std::size_t>(id)];
    if (e.block == 0xFFFF || e.block >= m_Blocks.size()) return nullptr;
    return &e;
}

// Block 0 counts as resident even without a cache; other blocks need the states that only a cache
// has.
bool VuProgramSet::IsResident(int id) const {
    const Entry* e = Find(id);
    if (!e) return false;
    if (e->block == 0) return true;
    return e->block < m_States.size() && m_States[e->block].state != kNotResident;
}

// The result is in instructions, as MSCAL expects, and for a ring block it holds only until that
// block is evicted or placed again.
std::uint32_t VuProgramSet::MicroAddress(int id) const {
    if (!IsResident(id)) return kVuNoneMicroAddress;
    const Entry* e = Find(id);
    const std::uint32_t base = e->block == 0 ? 0 : m_States[e->block].address;
    return base + e->address;
}

// Puts the program's block into the next slots of the ring and returns the program's micro
// address. It uploads even if the block is already in the ring, so ask IsResident first to reuse a
// copy. With a stream, the states change when the upload is recorded, not when it is sent, so
// streams must be sent in the order they were built.
std::uint32_t VuProgramSet::Place(int id, DmaStream* stream) {
    const Entry* e = Find(id);
    // Without a cache even a resident program gets no address here, unlike in MicroAddress.
    if (!e || !m_HasCache || m_States.empty() || m_SlotCount == 0) return kVuNoneMicroAddress;
    if (e->block == 0) return e->address;
    ProgramBlock& block = m_Blocks[e->block];
    const int n = block.slots;
    if (n > m_SlotCount) return kVuNoneMicroAddress;
    // 1. The ring wraps; a block never straddles its end.
    if (m_NextSlot + n > m_SlotCount) m_NextSlot = 0;
    // 2. Slots owned by other blocks evict them.
    for (int i = m_NextSlot; i < m_NextSlot + n; ++i) {
        Slot& slot = m_Slots[static_cast<std::size_t>(i)];
        // Losing one slot makes the whole block unusable, so its state is cleared even if its
        // other slots are untouched.
        if (slot.owner != 0xFFFF && slot.owner != e->block) m_States[slot.owner].state = kNotResident;
        slot.owner = e->block;
    }
    // 3, 4.
    const std::uint16_t address = m_Slots[m_NextSlot].address;
    m_States[e->block] = State{kInRing, address};
    m_NextSlot = static_cast<std::uint16_t>((m_NextSlot + n) % m_SlotCount);
    // 5.
    if (stream)
        block.AppendUpload(*stream, address);
    else
        block.UploadNow(address, m_Channel);
    return address + e->address;
}

std::uint32_t VuProgramSet::AddProgramUpload(DmaStream& stream, int id) { return Place(id, &stream); }
std::uint32_t VuProgramSet::UploadProgramNow(int id) { return Place(id, nullptr); }

// ------------------------------------------------------ VuMicrocodeManager

void VuMicrocodeManager::Initialise() {
    if (!ms_pText) ms_pText = static_cast<std::uint8_t*>(MemAlign(64, VuText::kBytes));
    if (!ms_pText) return;
    VuText::Build(ms_pText);
    RegisterRoutines();
    using namespace VuText;
    // Init destroys the caches, so their presence is noted first and they are created again
    // afterwards.
    const bool caches = s_SetA.HasCache();
    s_SetA.Init(kSetAPrograms, 50, kSetAResident, kSetAResidentBytes, kSetABlocks, 8, kSetAOverlay,
                kSetAOverlay + kSetAOverlayBytes, KVO_DMA_VIF1, 2048, 50);
    s_SetB.Init(kSetBPrograms, 17, kSetBResident, kSetBResidentBytes, kSetBBlocks, 3, kSetBOverlay,
                kSetBOverlay + kSetBOverlayBytes, KVO_DMA_VIF0, 512, 24);
    if (caches) CreateResidencyCaches();
    // Build overwrites the packet pointer, so packets from an earlier call are released first.
    for (ProgramBlock& image : s_Vu0Images) image.Free();
    s_Vu0Images[0].Build(kVu0Image1, kVu0Image1Bytes, 0);
    s_Vu0Images[1].Build(kVu0Image2, kVu0Image2Bytes, 0);
    // Takes the addresses of programs 0 and 1 from set A's table, and must follow Init, which
    // frees the old kick packet.
    BuildKickPacket(s_SetA);
    s_Initialised = true;
    SeedVu1DataMemory();
    UploadResidentCode();
}

VuProgramSet* VuMicrocodeManager::GetSet(int set) {
    if (!s_Initialised) return nullptr;
    // Any number other than 0 gives set B.
    return set == 0 ? &s_SetA : &s_SetB;
}

void VuMicrocodeManager::CreateResidencyCaches() {
    s_SetA.CreateCache();
    s_SetB.CreateCache();
}

void VuMicrocodeManager::DestroyResidencyCaches() {
    s_SetA.DestroyCache();
    s_SetB.DestroyCache();
}

// Asking set A is enough, since both caches are created and destroyed together.
bool VuMicrocodeManager::HasResidencyCaches() { return s_SetA.HasCache(); }

void VuMicrocodeManager::UploadResidentCode() {
    s_SetA.UploadResident();
    s_SetB.UploadResident();
    // Set B's resident code has just replaced whatever image VU0 held.
    ms_Vu0Image = 0;
}

// Returns true when the selection changed. Before Initialise the number is only recorded and
// nothing is uploaded.
bool VuMicrocodeManager::SelectProgramSet(int image) {
    if (image == ms_Vu0Image) return false;
    ms_Vu0Image = image;
    if (!s_Initialised) return true;
    if (image == 0)
        s_SetB.UploadResident();
    else if (image == 1 || image == 2)
        s_Vu0Images[image - 1].UploadNow(0, KVO_DMA_VIF0);
    return true;
}

namespace VuSkeleton {

Vec4 Slerp(const Vec4& a, const Vec4& b, float t)
{
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    Vec4 to = b;
    // A quaternion and its negative are the same rotation; flipping one takes the shorter way
    // round.
    if (cosine < 0.0f) {
        cosine = -cosine;
        to = Vec4{-b.x, -b.y, -b.z, -b.w};
    }
    float wa = 1.0f - t;
    float wb = t;
    // For nearly equal rotations the sine nears 0 and the division would be unstable, so the plain
    // linear weights stay. At 90 degrees between the quaternions and t = 0.5, both weights are
    // about 0.707.
    if (cosine <= 0.99999f) {
        const float angle = std::acos(cosine > 1.0f ? 1.0f : cosine);
        const float s = std::sin(angle);
        wa = std::sin(wa * angle) / s;
        wb = std::sin(wb * angle) / s;
    }
    Vec4 q{wa * a.x + wb * to.x, wa * a.y + wb * to.y, wa * a.z + wb * to.z, wa * a.w + wb * to.w};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero result is returned as it is rather than divided by 0.
    if (length > 0.0f) {
        q = Vec4{q.x / length, q.y / length, q.z / length, q.w / length};
    }
    return q;
}

Vec4 Compose(const Vec4& base, const Vec4& added)
{
    // added x base (Hamilton product): base turns first, then added.
    const Vec4& p = added;
    const Vec4& q = base;
    return Vec4{p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
                p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

// The scale applies to the translation only, not to the rotation. Row 3 is written after
// FromQuaternion so that the conversion cannot overwrite it.
void BuildMatrix(Matrix44& out, const Vec4& rotation, const Vec4& translation, float scale)
{
    Matrix44Vu0::FromQuaternion(out, rotation);
    out.m[3][0] = translation.x * scale;
    out.m[3][1] = translation.y * scale;
    out.m[3][2] = translation.z * scale;
    out.m[3][3] = 1.0f;
}

}  // namespace VuSkeleton

namespace ScratchpadChannel {

// Copies at once on the CPU; memmove allows the ranges to overlap. A null pointer or equal
// addresses copy nothing.
void Start(const void* source, std::uint32_t quadwords, void* destination)
{
    if (source != nullptr && destination != nullptr && source != destination) {
        std::memmove(destination, source, std::size_t{quadwords} * 16);
    }
}

// Nothing to wait for, as Start returns with the copy done.
void Wait() {}

}  // namespace ScratchpadChannel
