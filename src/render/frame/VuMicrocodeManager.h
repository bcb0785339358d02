// The vector units' microprograms: the two program sets (A for VU1, B for
// VU0) with their prebuilt upload packets, the per-draw-list residency of
// overlay blocks in a ring of 32-instruction slots, and VU0's three
// images.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>
#include <vector>

class DmaStream;
struct VuProgramRecord;
struct VuBlockRecord;

// The micro address a caller gets for a program that cannot be called.
constexpr std::uint32_t kVuNoneMicroAddress = 0xFFFF;

// One contiguous stretch of microcode and its upload packet.
struct ProgramBlock {
    std::uint32_t kind = 0;     // 0 resident range (or a whole image), 1 overlay
    std::uint16_t slots = 0;    // in 32-instruction slots
    std::uint32_t start = 0;    // byte range in the VU text
    std::uint32_t end = 0;
    std::uint16_t tagCount = 0;
    std::uint16_t packetBytes = 0;
    std::uint8_t* packet = nullptr;  // 64-byte aligned, in DMA memory

    void Build(std::uint32_t start, std::uint32_t bytes, std::uint32_t kind);
    void Free();
    // Rewrites every MPG's address from base on.
    void Relocate(std::uint32_t base);
    void UploadNow(std::uint32_t base, int channel);
    void AppendUpload(DmaStream& stream, std::uint32_t base);
};

class VuProgramSet {
public:
    struct Entry {
        std::uint16_t block = 0xFFFF;
        std::uint16_t address = 0xFFFF;
    };
    enum : std::uint32_t { kNotResident = 0, kInRing = 1, kPermanent = 2 };

    void Init(const VuProgramRecord* table, int count, std::uint32_t residentStart, std::uint32_t residentBytes,
              const VuBlockRecord* blocks, int blockCount, std::uint32_t overlayStart, std::uint32_t overlayEnd,
              int channel, int microSize, int idCount);
    void Free();

    void CreateCache() { m_HasCache = true; }
    void DestroyCache();
    bool HasCache() const { return m_HasCache; }
    void ResetResidency();
    void ClearResidency();

    // The block of a program and whether it is resident now.
    const Entry* Find(int id) const;
    bool IsResident(int id) const;
    // The MSCAL address of a resident program, else kVuNoneMicroAddress.
    std::uint32_t MicroAddress(int id) const;
    // Makes the program's block resident in the slot ring (appending its
    // upload to the stream, or sending it at once) and returns the
    // program's micro address. A caller error (an id beyond the table, an
    // unset entry, no cache) uploads nothing and returns the none address.
    std::uint32_t AddProgramUpload(DmaStream& stream, int id);
    std::uint32_t UploadProgramNow(int id);

    void UploadResident() { m_Blocks[0].UploadNow(0, m_Channel); }

    std::vector<ProgramBlock> m_Blocks;
    std::vector<Entry> m_Table;
    std::uint8_t* m_KickPacket = nullptr;
    std::uint32_t m_KickBytes = 0;
    int m_MicroSize = 0;
    int m_IdCount = 0;
    int m_Channel = 0;

    // The residency cache.
    struct Slot {
        std::uint16_t owner;
        std::uint16_t address;
    };
    struct State {
        std::uint32_t state;
        std::uint16_t address;
    };
    bool m_HasCache = false;
    std::uint16_t m_SlotCount = 0;
    std::uint16_t m_NextSlot = 0;
    std::vector<Slot> m_Slots;
    std::vector<State> m_States;

private:
    std::uint32_t Place(int id, DmaStream* stream);
};

class VuMicrocodeManager {
public:
    // The VU0 image of the skeleton programs (the animation hierarchy).
    static constexpr int kSkeletonPrograms = 1;

    static void Initialise();
    // Set 0 (A, VU1) or 1 (B, VU0); null before Initialise.
    static VuProgramSet* GetSet(int set);
    static void CreateResidencyCaches();
    static void DestroyResidencyCaches();
    static bool HasResidencyCaches();
    static void UploadResidentCode();
    // VU0's image: 0 set B's resident code, 1 and 2 the whole images.
    // True when it switched (the caller then re-initialises the unit's
    // constants), false when the image was already current.
    static bool SelectProgramSet(int image);
    static int GetProgramSet() { return ms_Vu0Image; }
    // The VU text as uploaded (null before Initialise).
    static const std::uint8_t* Text() { return ms_pText; }

private:
    static int ms_Vu0Image;
    static std::uint8_t* ms_pText;
};

// The skeleton programs of VU0 image 1, as host routines.
namespace VuSkeleton {
// The spherical interpolation from a to b by t along the shorter arc; linear
// (then normalised) when the cosine between them exceeds 0.99999.
Vec4 Slerp(const Vec4& a, const Vec4& b, float t);
// The rotation of `base` followed by `added` (quaternion product added x base).
Vec4 Compose(const Vec4& base, const Vec4& added);
// The local matrix of a unit quaternion and a translation multiplied by scale.
void BuildMatrix(Matrix44& out, const Vec4& rotation, const Vec4& translation, float scale);
}  // namespace VuSkeleton

// The scratchpad transfer channel: a copy of a length in 16-byte units.
namespace ScratchpadChannel {
void Start(const void* source, std::uint32_t quadwords, void* destination);
// Waits until the channel is idle (at once on the host).
void Wait();
}  // namespace ScratchpadChannel
