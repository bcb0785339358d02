// The renderer's three resource registries: the bitmap store (".BMP"
// images), the colour-table store (".ACT" tables) and the run-stream file
// manager (compressed files). The start-up makes them; they live for the
// whole run.
//
// Images and tables come from resource lists (the RLE_BITMAPS and
// ACT_PALETTES elements of a mesh description: a "PATH" below the default
// path, a group "LABEL" and "FILENAME" children) and from chunk files (five
// chunk types, registered over the chunk's bytes: the chunk file must
// outlive the records made from it). Names are kept in canonical form
// (PathString), each record under a group.
//
// Main thread only.
#pragma once

#include "foundation/ResourceRegistry.h"

#include <cstdint>

class XmlNode;
class ChunkEntry;
struct ActColourTable;
struct BmpImage;

// How a record is held: the registry deletes an owned record; a record of a
// resource list lives in a block the registry frees when it is cleared and
// is only destroyed in place.
constexpr int kRecordOwned = 1;
constexpr int kRecordInList = 0;

class BmpResourceType : public ResourceRegistry {
public:
    static inline BmpResourceType* m_pInstance = nullptr;
    ~BmpResourceType() override;

    // Loads every file of the list (see above); returns 1.
    virtual int ReadResourceList(const XmlNode* element, const char* defaultPath);
    // A record loaded from the named file, registered in the group.
    virtual BmpImage* LoadFile(const char* name, const char* group);
    // A record over size bytes already in memory, registered in the group.
    // Null when the name is taken (owned data is freed then).
    virtual BmpImage* CreateFromData(std::uint8_t* data, const char* name, const char* group, std::uint32_t size,
                                     bool ownsData);
    // The uncompressed copy of a registered RLE image, registered as "*" and
    // the image's name in its group (the copy made before, when there is
    // one); null for an image that is not RLE-compressed or not registered
    // here. The caller unregisters the copy once it has used it.
    BmpImage* LoadBmp(BmpImage* image);
    // The image registered under the name (any spelling of it), or null.
    BmpImage* FindBmp(const char* name) { return static_cast<BmpImage*>(Find(name)); }

    void DestroyResource(void* object) override;
};

class ActResourceType : public ResourceRegistry {
public:
    static inline ActResourceType* m_pInstance = nullptr;
    ~ActResourceType() override;

    virtual int ReadResourceList(const XmlNode* element, const char* defaultPath);
    // A table over data whose colour count comes from the named file's size;
    // the table owns the data.
    virtual ActColourTable* CreateFromNamedData(std::uint8_t* data, const char* name, const char* group);
    virtual ActColourTable* CreateFromData(std::uint8_t* data, const char* name, const char* group,
                                           std::uint32_t size, bool ownsData);
    virtual ActColourTable* LoadFile(const char* name, const char* group);
    ActColourTable* FindAct(const char* name) { return static_cast<ActColourTable*>(Find(name)); }

    void DestroyResource(void* object) override;
};

// A run-stream compressed file known by name; its type code is 0 for
// "COMP_MESH", -1 for any other type name.
class RunStreamFile {
public:
    RunStreamFile(std::uint8_t* data, std::uint32_t size, int type, bool owned)
        : m_pData(data), m_Size(size), m_Type(type), m_Owned(owned) {}
    ~RunStreamFile();
    RunStreamFile(const RunStreamFile&) = delete;
    RunStreamFile& operator=(const RunStreamFile&) = delete;
    static int TypeCode(const char* typeName);
    // The contents in a block of their own (freed by the caller), size out;
    // null when there is no data or it is damaged.
    void* Decompress(std::uint32_t* size) const;
    // The same for one type only: null (owned false, size 0) unless the type
    // name's code is the file's; else owned is set and the block is the
    // caller's. This is the form the menus module calls.
    void* Decompress(const char* typeName, bool* owned, int* size) const;
    static void* DecompressExport(const RunStreamFile* file, const char* typeName, bool* owned, int* size) {
        return file != nullptr ? file->Decompress(typeName, owned, size) : nullptr;
    }

    std::uint8_t* m_pData;
    std::uint32_t m_Size;
    int m_Type;
    bool m_Owned;
};

class RunStreamFileManager : public ResourceRegistry {
public:
    static inline RunStreamFileManager* m_pInstance = nullptr;
    ~RunStreamFileManager() override;
    // A COMP_MESH element: each FILENAME below PATH, read and registered
    // under its file name in the element's LABEL group. Returns 1.
    int ReadCompMesh(const XmlNode* element, const char* defaultPath);
    RunStreamFile* CreateFromFile(const char* name, const char* typeName, const char* group);
    RunStreamFile* CreateFromData(std::uint8_t* data, std::uint32_t size, int type, bool owned, const char* name,
                                  const char* group);
    RunStreamFile* FindFile(const char* name) { return static_cast<RunStreamFile*>(Find(name)); }
    void DestroyResource(void* object) override;
};

// The "comp" chunk handler: the chunk, not owned, under its name in the
// group "ChunkFileRsFiles".
void LoadCompChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);

// Hands a resource element of a mesh description to its resource type:
// "RLE_BITMAPS" to the bitmap store, "ACT_PALETTES" to the colour-table
// store, each read as a resource list below the default path. 1 when the
// element was one of them (and the store exists), else 0.
int ReadImageResourceElement(const XmlNode* element, const char* defaultPath);

// Makes the three registries, each empty (once: a second start-up in one
// process keeps them).
void CreateResourceRegistries();

// The chunk handlers of ".act", "hact", ".bmp", "hbmp" and "xbmp" (groups
// "ChunkFilePalettes", "GenericHeadPalettes", "ChunkFileBitmaps",
// "GenericHeadBitmaps", "ManagerHeadBitmaps"): a record over the chunk's
// bytes, not owning them.
void LoadActChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
void LoadHeadActChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
void LoadBmpChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
void LoadHeadBmpChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
void LoadManagerHeadBmpChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
