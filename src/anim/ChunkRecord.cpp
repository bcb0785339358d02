/*
 * Finds and walks nested, self-sizing records in place, inside a block of bytes that is either
 * loaded and owned or only attached. Record pointers are made by At(), which compares a record's
 * extent with the bytes left. The child cursor carries that byte budget from sibling to sibling,
 * and a block walks its top-level records with the same cursor. Pack-table lookups go from an
 * element to its byte offset and then through At() again. Results point into the block's bytes, so
 * those of an owned block end with its next load, attach or destruction.
 */
#include "anim/ChunkRecord.h"

#include "anim/IAL0_Card.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"

#include <cstring>

// ---------------------------------------------------------------- records

const ChunkRecord* ChunkRecord::At(const void* p, std::uint64_t available)
{
    // The header must fit before Extent() may read its two words.
    if (p == nullptr || available < kHeaderSize) {
        return nullptr;
    }
    const ChunkRecord* record = static_cast<const ChunkRecord*>(p);
    const std::uint64_t extent = record->Extent();
    // An extent below the header size can only come from a group's size word. Refusing it keeps
    // each step of a walk at 8 bytes or more, so a walk cannot stand still on a group of size 0.
    if (extent < kHeaderSize || extent > available) {
        return nullptr;
    }
    return record;
}

std::uint32_t ChunkRecord::Word0() const { return ReadWord(Bytes()); }

std::uint32_t ChunkRecord::SizeWord() const { return ReadWord(Bytes() + 4); }

std::uint64_t ChunkRecord::Extent() const
{
    if (IsGroup()) {
        return SizeWord();
    }
    // Adding 15 covers the 8-byte header and the rounding in one go: 3 elements of 5 bytes give 15
    // + 15 = 30, masked to 24, which is 8 + 16. The product is taken in 64 bits because a 32-bit
    // element size times the count can exceed 32 bits.
    return (std::uint64_t{SizeWord()} * Count() + 15) & ~std::uint64_t{7};
}

const ChunkRecord* ChunkRecord::FirstChild(ChunkChildCursor& cursor) const
{
    cursor = ChunkChildCursor{};
    if (!IsGroup() || Count() == 0) {
        return nullptr;
    }
    // Does not wrap for a record that came from At(), whose extent is at least the header size.
    const std::uint64_t inside = Extent() - kHeaderSize;
    const ChunkRecord* child = At(Data(), inside);
    if (child == nullptr) {
        return nullptr;
    }
    cursor.record = child;
    cursor.remaining = Count() - 1;
    cursor.bytesLeft = inside;
    return child;
}

const ChunkRecord* ChunkRecord::NextChild(ChunkChildCursor& cursor)
{
    if (cursor.record == nullptr || cursor.remaining == 0) {
        return nullptr;
    }
    const std::uint64_t step = cursor.record->Extent();
    cursor.bytesLeft -= step;  // At() checked that the step fits
    const ChunkRecord* next = At(cursor.record->Bytes() + step, cursor.bytesLeft);
    if (next == nullptr) {
        // Clearing the cursor makes further calls return null as well, instead of subtracting the
        // same step again.
        cursor = ChunkChildCursor{};
        return nullptr;
    }
    cursor.record = next;
    --cursor.remaining;
    return next;
}

// Compares direct children only; groups among them are not entered.
const ChunkRecord* ChunkRecord::FindChild(std::uint32_t id) const
{
    ChunkChildCursor cursor;
    for (const ChunkRecord* c = FirstChild(cursor); c != nullptr; c = NextChild(cursor)) {
        if (c->Id() == id) {
            return c;
        }
    }
    return nullptr;
}

// The caller puts the array into cursor.record first; this sets only the index.
bool ChunkRecord::FirstElement(ChunkElementCursor& cursor)
{
    cursor.index = 0;
    return cursor.record != nullptr && !cursor.record->IsGroup() && cursor.record->Count() > 0;
}

bool ChunkRecord::NextElement(ChunkElementCursor& cursor)
{
    // The index moves on even when no element is left, so after a full walk it equals Count(),
    // which RecordOfEntry() treats as outside the table.
    ++cursor.index;
    return cursor.record != nullptr && cursor.index >= 0 &&
           static_cast<std::uint32_t>(cursor.index) < cursor.record->Count();
}

const std::uint8_t* ChunkRecord::Element(std::uint32_t i) const
{
    if (IsGroup() || i >= Count()) {
        return nullptr;
    }
    return Data() + std::uint64_t{i} * ElementSize();
}

std::uint32_t ChunkRecord::ValueU32() const
{
    if (IsGroup() || Count() == 0 || ElementSize() < 4) {
        return 0;
    }
    return ReadWord(Data());
}

float ChunkRecord::ValueF32() const
{
    const std::uint32_t bits = ValueU32();
    float f;
    // The bits are copied rather than read through a float pointer, since record data need not be
    // aligned for a float.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// ----------------------------------------------------------------- blocks

ChunkBlock::~ChunkBlock() { Reset(); }

void ChunkBlock::Reset()
{
    if (m_pData != nullptr && m_Owned) {
        Free(const_cast<std::uint8_t*>(m_pData));
    }
    m_pData = nullptr;
    m_Size = 0;
    m_Owned = false;
}

bool ChunkBlock::LoadFromFile(const char* name)
{
    // The old contents go first, so a failed load leaves the block empty rather than as it was.
    Reset();
    std::uint32_t size = 0;
    void* data = LoadFile_func(nullptr, name, &size);
    if (data == nullptr || size == 0) {
        // A result of size 0 is given back here because the block has not taken it over.
        Free(data);
        return false;
    }
    m_pData = static_cast<const std::uint8_t*>(data);
    m_Size = size;
    m_Owned = true;
    return true;
}

void ChunkBlock::Attach(const void* buffer, std::uint32_t bytes)
{
    // Frees a block owned so far, so the buffer passed in must not lie inside it.
    Reset();
    m_pData = static_cast<const std::uint8_t*>(buffer);
    m_Size = buffer != nullptr ? bytes : 0;
    m_Owned = false;
}

const ChunkRecord* ChunkBlock::FirstRecord(ChunkChildCursor& cursor) const
{
    cursor = ChunkChildCursor{};
    const ChunkRecord* first = ChunkRecord::At(m_pData, m_Size);
    if (first == nullptr) {
        return nullptr;
    }
    // With no count to stop it, the walk ends on bytesLeft: after a record that ends exactly at
    // the block's end, At() is offered 0 bytes and returns null.
    cursor.record = first;
    cursor.remaining = 0xffffffffu;  // top-level records run to the block's end
    cursor.bytesLeft = m_Size;
    return first;
}

const ChunkRecord* ChunkBlock::FindRecord(std::uint32_t id) const
{
    ChunkChildCursor cursor;
    for (const ChunkRecord* r = FirstRecord(cursor); r != nullptr; r = ChunkRecord::NextChild(cursor)) {
        if (r->Id() == id) {
            return r;
        }
    }
    return nullptr;
}

const ChunkRecord* ChunkBlock::FindPackTable(std::uint32_t id) const
{
    const ChunkRecord* tables = FindRecord(DataFormat::AnimPack::kPackTablesId);
    if (tables == nullptr || !tables->IsGroup()) {
        return nullptr;
    }
    const ChunkRecord* table = tables->FindChild(id);
    return table != nullptr && !table->IsGroup() ? table : nullptr;
}

const ChunkRecord* ChunkBlock::RecordOfEntry(ChunkElementCursor& cursor) const
{
    const ChunkRecord* table = cursor.record;
    if (table == nullptr || table->IsGroup() || cursor.index < 0 ||
        static_cast<std::uint32_t>(cursor.index) >= table->Count()) {
        // Tells the two null results apart: an index left unchanged means that the element exists
        // but names no whole record.
        cursor.index = kOutsideTable;
        return nullptr;
    }
    if (table->ElementSize() < 4) {
        return nullptr;
    }
    const std::uint32_t offset = ChunkRecord::ReadWord(table->Element(static_cast<std::uint32_t>(cursor.index)));
    // Offset 0 counts as no record, although the block's first record starts there. The upper
    // bound has to be tested before the unsigned subtraction below, which would otherwise wrap.
    if (offset == 0 || offset >= m_Size) {
        return nullptr;
    }
    return ChunkRecord::At(m_pData + offset, m_Size - offset);
}

const ChunkRecord* ChunkBlock::FindKeyedGroups() const
{
    const ChunkRecord* tables = FindRecord(DataFormat::AnimPack::kPackTablesId);
    // No group test is needed, as FindChild() finds nothing in an array. Unlike FindPackTable(),
    // this may return a group.
    return tables != nullptr ? tables->FindChild(27) : nullptr;
}

bool ChunkBlock::AnimationOfEntry(ChunkElementCursor& cursor, IAL0_Animation& animation) const
{
    // Without a record the animation is left untouched.
    const ChunkRecord* record = RecordOfEntry(cursor);
    return record != nullptr && animation.InitFromRecord(record);
}

const char* ChunkBlock::EntryName(const ChunkRecord* table, std::uint32_t index, std::uint32_t* length)
{
    // An element starts with its 4-byte record offset, so one of 4 bytes or fewer has no room for
    // a name.
    if (table == nullptr || table->IsGroup() || table->ElementSize() <= 4 || index >= table->Count()) {
        return nullptr;
    }
    // The name fills the rest of the element; one without its NUL ends
    // with the element.
    const char* name = reinterpret_cast<const char*>(table->Element(index) + 4);
    *length = static_cast<std::uint32_t>(strnlen(name, table->ElementSize() - 4));
    return name;
}

const ChunkRecord* ChunkBlock::FindEntryByName(const ChunkRecord* table, const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    const std::size_t wanted = std::strlen(name);
    ChunkElementCursor cursor{table, 0};
    for (bool more = ChunkRecord::FirstElement(cursor); more; more = ChunkRecord::NextElement(cursor)) {
        std::uint32_t length = 0;
        const char* entry = EntryName(table, static_cast<std::uint32_t>(cursor.index), &length);
        // Comparing the lengths first stops a prefix from matching: "run" (3) is not "run2" (4).
        // The first match decides, even when its offset names no record and the result is null.
        if (entry != nullptr && length == wanted && std::memcmp(entry, name, wanted) == 0) {
            return RecordOfEntry(cursor);
        }
    }
    return nullptr;
}
