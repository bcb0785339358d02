// Chunk files: a table (".cft") naming each resource with its size and
// four-character tag, and a data file (".cnk") holding the resources back to
// back. Loading streams the data in one read and hands each resource to the
// handler registered for its tag as soon as its bytes have arrived.
//
// The table is checked against its size (a table without its end entry ends
// at its last whole entry) and every resource against the data's size (one
// that would reach past it, and all after it, are not handed out).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A view of one 104-byte table entry.
class ChunkEntry {
public:
    explicit ChunkEntry(const std::uint8_t* bytes) : m_Bytes(bytes) {}
    const char* Name() const;  // NUL-terminated
    std::uint32_t Size() const;
    std::uint32_t Tag() const;  // see ChunkFile::Tag
    const std::uint8_t* Bytes() const { return m_Bytes; }

private:
    const std::uint8_t* m_Bytes;
};

// The entries of a loaded table, checked against its size.
class ChunkTable {
public:
    ChunkTable(const void* table, std::uint32_t size);
    std::size_t Count() const { return m_Entries.size(); }
    ChunkEntry Entry(std::size_t i) const { return ChunkEntry(m_Entries[i]); }
    // Where entry i's bytes end in the data file.
    std::uint64_t End(std::size_t i) const { return m_Ends[i]; }

private:
    std::vector<const std::uint8_t*> m_Entries;
    std::vector<std::uint64_t> m_Ends;
};

// Called with the resource's bytes inside the data block, its entry, its
// size and the folder the chunk file was loaded from.
using ChunkHandler = void (*)(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);

class ChunkFile {
public:
    // "chunks/" + name.
    static void* Load(const char* name);
    // Loads folder + name + ".cft" and ".cnk" and dispatches the entries.
    // Returns the data block (64-aligned), which the caller keeps while the
    // resources made from it live and then frees; an empty block when the
    // data file is missing.
    static void* LoadImpl(const char* name, const char* folder);
    static void RegisterHandler(std::uint32_t tag, ChunkHandler handler);
    // Calls the first handler registered for the entry's tag; an entry with
    // an unknown tag is passed over.
    static void DispatchChunk(const ChunkEntry& entry, const void* data, const char* folder);
    // Dispatches, from entry next on and in order, every entry whose bytes
    // lie within the first `available` bytes of data; returns the next
    // entry not dispatched.
    static std::size_t DispatchAvailable(const ChunkTable& table, const void* data, std::uint64_t available,
                                         const char* folder, std::size_t next);

    // A tag's four characters as one word, in file order from the lowest
    // byte: Tag(".pim").
    static constexpr std::uint32_t Tag(const char* four) {
        return std::uint32_t(std::uint8_t(four[0])) | std::uint32_t(std::uint8_t(four[1])) << 8 |
               std::uint32_t(std::uint8_t(four[2])) << 16 | std::uint32_t(std::uint8_t(four[3])) << 24;
    }

private:
    struct Handler {
        ChunkHandler function;
        std::uint32_t tag;
    };
    static std::vector<Handler>& Handlers();
};
