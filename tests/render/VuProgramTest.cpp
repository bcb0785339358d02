/*
 * Checks how VU programs are cut into DMA packets, grouped into blocks and given places in micro
 * memory. The first test builds blocks on its own; the others use the program sets that
 * VuMicrocodeManager hands out, so residency and the selected set are state that outlives a single
 * check. Uploads are recorded in a DrawList, which is begun before the first upload and ended
 * before the frame is sent.
 */
#include "RenderFixture.h"

#include "render/frame/DrawList.h"
#include "render/frame/VuText.h"

#include <string>

namespace {

using VuPrograms = RenderTest;

// Lists each DMA tag as its id and quadword count. Only a cnt tag is followed by its data within
// the packet, so cnt 1 advances 32 bytes, while ref 128 advances 16 because its data lies
// elsewhere.
std::vector<std::pair<int, std::uint32_t>> PacketTags(const ProgramBlock& block) {
    std::vector<std::pair<int, std::uint32_t>> out;
    for (std::uint32_t offset = 0; offset < block.packetBytes;) {
        std::uint64_t low;
        std::memcpy(&low, block.packet + offset, 8);
        const int id = static_cast<int>((low >> 28) & 7);
        out.push_back({id, static_cast<std::uint32_t>(low & 0xFFFF)});
        offset += 16 * (1 + (id == kDmaCnt ? static_cast<std::uint32_t>(low & 0xFFFF) : 0));
    }
    return out;
}

TEST_F(VuPrograms, UploadPacketsSplitIntoRunsOf256AndASingleInstruction) {
    // A ref moves whole quadwords of two 8-byte instructions from a 16-byte aligned address. Of
    // 257 instructions, 256 make 128 quadwords and the odd one travels inline in a cnt: last when
    // the start is aligned, first when it is not.
    struct Case {
        std::uint32_t start, instructions;
        std::vector<std::pair<int, std::uint32_t>> tags;
    } cases[] = {
        {0, 257, {{kDmaRef, 128}, {kDmaCnt, 1}, {kDmaEnd, 0}}},  // aligned: no leading tag
        {8, 257, {{kDmaCnt, 1}, {kDmaRef, 128}, {kDmaEnd, 0}}},  // unaligned: the first one alone
        {16, 10, {{kDmaRef, 5}, {kDmaEnd, 0}}},
    };
    for (const Case& c : cases) {
        ProgramBlock block;
        block.Build(c.start, c.instructions * 8, 1);
        EXPECT_EQ(PacketTags(block), c.tags) << c.start << "+" << c.instructions;
        // A slot holds 32 instructions and a partly filled one counts whole: 257 take 9 slots, 10
        // take 1.
        EXPECT_EQ(block.slots, (c.instructions + 31) / 32);
        block.Free();
    }
}

TEST_F(VuPrograms, TheTablesPutTheProgramsWhereTheRenderersNeedThem) {
    VuProgramSet& a = *VuMicrocodeManager::GetSet(0);
    VuProgramSet& b = *VuMicrocodeManager::GetSet(1);
    for (int id : {0, 1, 2, 3, 4, 8, 12, 49}) EXPECT_EQ(a.Find(id)->block, 0) << id;
    EXPECT_EQ(a.Find(13)->block, a.Find(14)->block);
    EXPECT_EQ(a.Find(14)->block, a.Find(15)->block);
    for (int id : {24, 25, 38, 39, 44, 45}) EXPECT_EQ(a.m_Blocks[a.Find(id)->block].kind, 1u) << id;
    EXPECT_EQ(b.Find(2)->block, b.Find(3)->block);
    EXPECT_NE(b.Find(2)->block, 0);
    EXPECT_EQ(b.Find(13)->block, 0);
    EXPECT_EQ(a.m_Blocks.size(), 9u);
    EXPECT_EQ(b.m_Blocks.size(), 4u);
    // The resident code and the seeded data memory.
    EXPECT_TRUE(a.IsResident(3));
    std::uint32_t seeded;
    // Data memory is addressed in quadwords of 16 bytes; only the first 32-bit word of each is
    // compared.
    std::memcpy(&seeded, kvoVuDataMemory(1) + 14 * 16, 4);
    EXPECT_EQ(seeded, a.MicroAddress(3));
    std::memcpy(&seeded, kvoVuDataMemory(1) + 1017 * 16, 4);
    EXPECT_EQ(seeded, 1024u);
}

TEST_F(VuPrograms, TheRingWrapsToSlotZeroEvictsAndAnMscalIntoTheEvictedBlockIsCaught) {
    VuProgramSet& a = *VuMicrocodeManager::GetSet(0);
    DrawList list;  // resets set A's residency
    list.BeginOnDrawHeap();
    // 1091 instructions remain from 957 up, which gives 34 whole slots.
    EXPECT_EQ(a.m_SlotCount, (2048 - 957) / 32);
    // 10 + 14 + 7 slots, then a block of 9 that no longer fits the tail.
    const std::uint32_t first = a.AddProgramUpload(list, 16);
    a.AddProgramUpload(list, 38);
    a.AddProgramUpload(list, 26);
    EXPECT_EQ(a.m_NextSlot, 31);
    EXPECT_TRUE(a.IsResident(16));
    // After 31 slots only 3 remain, so the 9 go to slots 0 to 8. That overwrites part of program
    // 16's slots 0 to 9, while program 38 begins at slot 10 and survives.
    const std::uint32_t wrapped = a.AddProgramUpload(list, 46);
    EXPECT_EQ(a.m_States[a.Find(46)->block].address, 957u);  // slot 0
    EXPECT_FALSE(a.IsResident(16));
    EXPECT_TRUE(a.IsResident(38));
    EXPECT_EQ(a.MicroAddress(16), kVuNoneMicroAddress);
    // The calls: the wrapped block's program runs, the evicted one is refused.
    list.OpenCnt(kVifNop, kVifMscal | wrapped);
    list.CloseTag();
    // The address has to be the one saved at upload, since MicroAddress(16) now gives the none
    // address.
    list.OpenCnt(kVifNop, kVifMscal | first);
    list.CloseTag();
    View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
    EXPECT_NE(kvoDmaLastError(KVO_DMA_VIF1).find("MSCAL into non-resident code"), std::string::npos)
        << kvoDmaLastError(KVO_DMA_VIF1);
}

TEST_F(VuPrograms, CallerErrorsUploadNothingAndGetTheNoneAddress) {
    VuProgramSet& a = *VuMicrocodeManager::GetSet(0);
    VuProgramSet& b = *VuMicrocodeManager::GetSet(1);
    DrawList list;
    list.BeginOnDrawHeap();
    for (VuProgramSet* set : {&a, &b}) set->ResetResidency();
    std::uint8_t* before = list.m_pWrite;
    EXPECT_EQ(a.AddProgramUpload(list, 50), kVuNoneMicroAddress);  // beyond the table
    EXPECT_EQ(a.AddProgramUpload(list, -1), kVuNoneMicroAddress);
    EXPECT_EQ(b.AddProgramUpload(list, 0), kVuNoneMicroAddress);   // an entry still all ones
    // An unmoved write pointer shows that the refused calls left no partial tag in the list.
    EXPECT_EQ(list.m_pWrite, before);
    list.End();
}

TEST_F(VuPrograms, SelectingTheCurrentVu0ImageSendsNothing) {
    EXPECT_FALSE(VuMicrocodeManager::SelectProgramSet(0));
    // 0xABC0 is a sentinel: a transfer replaces TADR, so finding it intact means no packet was
    // started.
    kvoDmaWrite(KVO_DMA_VIF0, KVO_DMA_TADR, 0xABC0);
    EXPECT_TRUE(VuMicrocodeManager::SelectProgramSet(1));
    EXPECT_NE(kvoDmaRead(KVO_DMA_VIF0, KVO_DMA_TADR), 0xABC0u);
    std::uint64_t marker;
    std::memcpy(&marker, kvoVuMicroMemory(0), 8);
    EXPECT_EQ(marker, kvoVuMarker(0, VuText::kImage1, 0));
    kvoDmaWrite(KVO_DMA_VIF0, KVO_DMA_TADR, 0xABC0);
    EXPECT_FALSE(VuMicrocodeManager::SelectProgramSet(1));
    EXPECT_EQ(kvoDmaRead(KVO_DMA_VIF0, KVO_DMA_TADR), 0xABC0u);
    // Puts set 0 back, which the first check of this test relies on finding selected.
    EXPECT_TRUE(VuMicrocodeManager::SelectProgramSet(0));
}

}  // namespace
