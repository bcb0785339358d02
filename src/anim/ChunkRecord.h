// Chunk records: the self-sizing, nested records of the animation packs.
//
// A record is an 8-byte header followed by its data. Word 0 holds the group
// flag (bit 0), the 15-bit id (bits 1-15) and a count (bits 16-31: children
// of a group, elements of an array); word 1 holds a group's total size
// (header included) or an array's element size. An array occupies
// 8 + count x element size rounded up to a multiple of 8.
//
// Records are never copied: a ChunkRecord pointer points into the loaded
// bytes and every field is read byte by byte, little-endian. Pack data is
// untrusted, so every step checks that what it reaches lies inside the
// record (or block) it came from: a child that would reach past its group,
// or a top-level record past its block, ends the walk.
#pragma once

#include "tools/common/DataFormats.h"

#include <cstddef>
#include <cstdint>

class ChunkRecord;
class IAL0_Animation;

// A walk over a group's children: the current child, the siblings still to
// come and the bytes of the group left from the current child on.
struct ChunkChildCursor {
    const ChunkRecord* record = nullptr;
    std::uint32_t remaining = 0;
    std::uint64_t bytesLeft = 0;
};

// A walk over an array's elements.
struct ChunkElementCursor {
    const ChunkRecord* record = nullptr;
    std::int32_t index = 0;
};

class ChunkRecord {
public:
    static constexpr std::uint32_t kHeaderSize = DataFormat::AnimPack::kHeaderSize;

    // The record at p, when at least a header fits in the bytes available
    // and its extent fits too; else null.
    static const ChunkRecord* At(const void* p, std::uint64_t available);

    // A little-endian word of pack data.
    static std::uint32_t ReadWord(const std::uint8_t* p)
    {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
               std::uint32_t(p[3]) << 24;
    }

    bool IsGroup() const { return (Word0() & DataFormat::AnimPack::kGroupFlag) != 0; }
    std::uint32_t Id() const { return (Word0() & 0xffffu) >> 1; }
    std::uint32_t Count() const { return Word0() >> 16; }
    // A group's total size, or an array's element size.
    std::uint32_t SizeWord() const;
    std::uint32_t ElementSize() const { return IsGroup() ? 0 : SizeWord(); }
    // The distance to the record that follows this one.
    std::uint64_t Extent() const;
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(this); }
    const std::uint8_t* Data() const { return Bytes() + kHeaderSize; }

    // The first child of a group (null for an array or an empty group).
    const ChunkRecord* FirstChild(ChunkChildCursor& cursor) const;
    // The next sibling, or null when none is left (or it would leave the
    // group).
    static const ChunkRecord* NextChild(ChunkChildCursor& cursor);
    // The first child with that id, null when none.
    const ChunkRecord* FindChild(std::uint32_t id) const;

    // Elements of an array record.
    static bool FirstElement(ChunkElementCursor& cursor);
    static bool NextElement(ChunkElementCursor& cursor);
    // Element i's bytes, null outside the array.
    const std::uint8_t* Element(std::uint32_t i) const;
    // A one-element array's value: its first word (0 / 0.0 when the record
    // holds fewer than four bytes).
    std::uint32_t ValueU32() const;
    float ValueF32() const;

    ChunkRecord() = delete;
    ChunkRecord(const ChunkRecord&) = delete;
    ChunkRecord& operator=(const ChunkRecord&) = delete;

private:
    std::uint32_t Word0() const;
};

// One loaded file or foreign buffer of chunk records.
class ChunkBlock {
public:
    // The marker an element lookup gives for an index outside its table.
    static constexpr std::int32_t kOutsideTable = -2;

    ChunkBlock() = default;
    ~ChunkBlock();
    ChunkBlock(const ChunkBlock&) = delete;
    ChunkBlock& operator=(const ChunkBlock&) = delete;

    // Loads the whole file into a new 64-aligned block it owns. False, and
    // an empty block, when the file is missing or empty.
    bool LoadFromFile(const char* name);
    // Describes a buffer somebody else owns (never freed here).
    void Attach(const void* buffer, std::uint32_t bytes);

    const ChunkRecord* FirstRecord(ChunkChildCursor& cursor) const;
    // The first top-level record with that id, null when none.
    const ChunkRecord* FindRecord(std::uint32_t id) const;

    // Pack tables: arrays of group 6 (null when absent).
    const ChunkRecord* FindAnimNameTable() const
    {
        return FindPackTable(DataFormat::AnimPack::kAnimNameTableId);
    }
    const ChunkRecord* FindSkeletonSetTable() const
    {
        return FindPackTable(DataFormat::AnimPack::kSkeletonSetTableId);
    }
    const ChunkRecord* FindPackTable12() const { return FindPackTable(12); }
    const ChunkRecord* FindPackTable13() const { return FindPackTable(13); }
    // Record 27 of group 6 (the group pack's keyed record groups).
    const ChunkRecord* FindKeyedGroups() const;
    const ChunkRecord* FindPackTable(std::uint32_t id) const;
    // The record named by a pack-table element: data + the element's offset;
    // null when the cursor lies outside the table (its index then becomes
    // kOutsideTable) or the offset does not name a whole record of the block.
    const ChunkRecord* RecordOfEntry(ChunkElementCursor& cursor) const;
    // Initialises the clip from the record named by the element at the
    // cursor; false outside the table or when the record is no clip.
    bool AnimationOfEntry(ChunkElementCursor& cursor, IAL0_Animation& animation) const;
    // The name of a table element, bounded by the element (null outside).
    static const char* EntryName(const ChunkRecord* table, std::uint32_t index, std::uint32_t* length);
    // The record of the table element whose name equals `name` exactly;
    // null when none.
    const ChunkRecord* FindEntryByName(const ChunkRecord* table, const char* name) const;

    const std::uint8_t* GetData() const { return m_pData; }
    std::uint32_t GetSize() const { return m_Size; }
    bool IsOwned() const { return m_Owned; }

private:
    void Reset();

    const std::uint8_t* m_pData = nullptr;
    std::uint32_t m_Size = 0;
    bool m_Owned = false;
};
