/*
 * Turns bitmap, colour-table and run-stream files, or chunks already in memory, into named records
 * of three registries. Single records come from new and are registered as kRecordOwned, while
 * image lists build theirs inside one shared block as kRecordInList; that registration value later
 * decides how DestroyResource ends a record. CreateResourceRegistries has to run before the chunk
 * loaders and element readers, which do nothing while their registry's instance is null.
 */
#include "render/ResourceTypes.h"

#include "foundation/ChunkFile.h"
#include "foundation/MemPool.h"
#include "foundation/RunStream.h"
#include "foundation/XmlNode.h"
#include "render/images/ActColourTable.h"
#include "render/images/BmpImage.h"
#include "render/mesh/MeshDescription.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A registered record, or the record destroyed and null when the name is
// taken.
template <class T>
T* RegisterOwned(ResourceRegistry& registry, T* record, const char* name, const char* group) {
    if (registry.Register(record, name, group, kRecordOwned)) return record;
    delete record;
    return nullptr;
}

// Ends a record the way it was made. One from new is deleted; one from a list lies inside a shared
// block, so only its destructor runs and the memory stays with the registry. The value is looked
// up by address, so the record must still be registered at this point.
template <class T>
void DestroyRecord(ResourceRegistry& registry, void* object) {
    auto* record = static_cast<T*>(object);
    if (registry.RegistrationValue(object) == kRecordOwned)
        delete record;
    else
        record->~T();
}

// The FILENAME values of a resource list, each below the default path and
// the list's PATH; group is its LABEL ("" without one).
std::vector<std::string> ListedFiles(const XmlNode* element, const char* defaultPath, std::string& group) {
    std::string path = defaultPath != nullptr ? defaultPath : "";
    // PATH is appended without a separator: a default path "data/" and PATH "kits" give
    // "data/kits", and the file "a.act" then becomes "data/kits/a.act". The slash is added only
    // before the file name, and not when the whole path is empty, so bare names stay as written.
    if (const XmlNode* sub = element->SelectSingleNode("PATH")) path += sub->NodeValue();
    const XmlNode* label = element->SelectSingleNode("LABEL");
    group = label != nullptr ? label->NodeValue() : "";
    XmlNodeList files;
    element->SelectNodes("FILENAME", files);
    std::vector<std::string> names;
    for (int i = 0; i < files.Count(); ++i) {
        const XmlNode* file = files.Item(i);
        names.push_back(path.empty() ? std::string(file->NodeValue()) : path + "/" + file->NodeValue());
    }
    return names;
}

// Every "FILENAME" of the list as a record in one block the registry keeps,
// each loaded from path + "/" + the name and registered under that in the
// list's group. Without "PATH" the default path is the folder; without
// "LABEL" the group is "".
template <class T>
int ReadList(ResourceRegistry& registry, const XmlNode* element, const char* defaultPath) {
    // The result is 1 on every path, also for an empty list or a failed allocation, so it doesn't
    // tell how many records were made.
    if (element == nullptr) return 1;
    std::string group;
    const std::vector<std::string> names = ListedFiles(element, defaultPath, group);
    const std::size_t count = names.size();
    if (count == 0) return 1;
    auto* block = static_cast<T*>(MemAlign(alignof(T) < 16 ? 16 : alignof(T), sizeof(T) * count));
    if (block == nullptr) return 1;
    // The registry takes the raw block before any record is built, so the memory has its owner
    // even if every name is refused.
    registry.AddOwnedBlock(block);
    for (std::size_t i = 0; i < count; ++i) {
        T* record = new (block + i) T(names[i].c_str());
        // A refused record is destroyed in place and its slot stays unused; delete would be wrong
        // here, as the pointer lies inside the block.
        if (!registry.Register(record, names[i].c_str(), group.c_str(), kRecordInList)) record->~T();
    }
    return 1;
}

}  // namespace

// Clearing here, while the object is still a BmpResourceType, lets virtual calls reach its own
// DestroyResource; from a base destructor they no longer would.
BmpResourceType::~BmpResourceType() { Clear(); }

int BmpResourceType::ReadResourceList(const XmlNode* element, const char* defaultPath) {
    return ReadList<BmpImage>(*this, element, defaultPath);
}

BmpImage* BmpResourceType::LoadFile(const char* name, const char* group) {
    return RegisterOwned(*this, new BmpImage(name), name, group);
}

BmpImage* BmpResourceType::CreateFromData(std::uint8_t* data, const char* name, const char* group, std::uint32_t size,
                                          bool ownsData) {
    return RegisterOwned(*this, new BmpImage(data, size, ownsData), name, group);
}

// Gives the decompressed copy of a registered RLE image. The copy is registered under "*" plus the
// image's name, so "kit.bmp" yields "*kit.bmp" and a second call finds that record instead of
// decompressing again. Images in other formats, and pointers this registry doesn't hold, give
// null.
BmpImage* BmpResourceType::LoadBmp(BmpImage* image) {
    // This membership test must come first: the name lookup below dereferences its iterator
    // unchecked.
    if (image == nullptr || !m_Objects.count(image)) return nullptr;
    if (image->m_Compression != kBmpRle8 && image->m_Compression != kBmpRle4) return nullptr;
    const GameString copyName = "*" + m_Objects.find(image)->second;
    if (auto* known = static_cast<BmpImage*>(Find(copyName.c_str()))) return known;
    BmpImage* copy = image->Decompress();
    if (copy == nullptr) return nullptr;
    // The copy joins its source's group, or the group "" when the source has no parent entry.
    const auto parent = m_Parents.find(image);
    const GameString group = parent != m_Parents.end() ? parent->second : GameString();
    return RegisterOwned(*this, copy, copyName.c_str(), group.c_str());
}

void BmpResourceType::DestroyResource(void* object) { DestroyRecord<BmpImage>(*this, object); }

ActResourceType::~ActResourceType() { Clear(); }

int ActResourceType::ReadResourceList(const XmlNode* element, const char* defaultPath) {
    return ReadList<ActColourTable>(*this, element, defaultPath);
}

ActColourTable* ActResourceType::CreateFromNamedData(std::uint8_t* data, const char* name, const char* group) {
    return RegisterOwned(*this, new ActColourTable(data, name, true), name, group);
}

ActColourTable* ActResourceType::CreateFromData(std::uint8_t* data, const char* name, const char* group,
                                                std::uint32_t size, bool ownsData) {
    return RegisterOwned(*this, new ActColourTable(data, size, ownsData), name, group);
}

ActColourTable* ActResourceType::LoadFile(const char* name, const char* group) {
    return RegisterOwned(*this, new ActColourTable(name), name, group);
}

void ActResourceType::DestroyResource(void* object) { DestroyRecord<ActColourTable>(*this, object); }

// Returns 0 when the element isn't one of the two image lists or its registry doesn't exist yet;
// otherwise the list reader's 1.
int ReadImageResourceElement(const XmlNode* element, const char* defaultPath) {
    if (element == nullptr) return 0;
    const GameString name = element->NodeName();
    if (name == "RLE_BITMAPS" && BmpResourceType::m_pInstance != nullptr)
        return BmpResourceType::m_pInstance->ReadResourceList(element, defaultPath);
    if (name == "ACT_PALETTES" && ActResourceType::m_pInstance != nullptr)
        return ActResourceType::m_pInstance->ReadResourceList(element, defaultPath);
    return 0;
}

// Creates only the registries that are missing, so a repeated call keeps the existing ones and
// their records.
void CreateResourceRegistries() {
    if (!BmpResourceType::m_pInstance) BmpResourceType::m_pInstance = new BmpResourceType;
    if (!ActResourceType::m_pInstance) ActResourceType::m_pInstance = new ActResourceType;
    // A mesh description's bitmap and colour-table lists go to these stores.
    auto readImages = [](const XmlNode* element, const char* path) { ReadImageResourceElement(element, path); };
    RegisterMeshResourceReader("RLE_BITMAPS", readImages);
    RegisterMeshResourceReader("ACT_PALETTES", readImages);
    // The instance is tested when the reader runs, not when it is registered, because the manager
    // is only created further down.
    RegisterMeshResourceReader("COMP_MESH", [](const XmlNode* element, const char* path) {
        if (RunStreamFileManager::m_pInstance != nullptr) RunStreamFileManager::m_pInstance->ReadCompMesh(element, path);
    });
    if (!RunStreamFileManager::m_pInstance) RunStreamFileManager::m_pInstance = new RunStreamFileManager;
}

namespace {

// The create functions take a mutable pointer, while chunk data arrives as const.
std::uint8_t* ChunkBytes(const void* data) { return static_cast<std::uint8_t*>(const_cast<void*>(data)); }

// Passes false for ownsData, so the chunk's bytes aren't handed over to the record.
void ActChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* group) {
    if (ActResourceType::m_pInstance != nullptr)
        ActResourceType::m_pInstance->CreateFromData(ChunkBytes(data), entry.Name(), group, size, false);
}

void BmpChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* group) {
    if (BmpResourceType::m_pInstance != nullptr)
        BmpResourceType::m_pInstance->CreateFromData(ChunkBytes(data), entry.Name(), group, size, false);
}

}  // namespace

// The last argument is ignored in this and the following loaders: each files its records under a
// fixed group, which keeps head images apart from the general ones.
void LoadActChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    ActChunk(data, entry, size, "ChunkFilePalettes");
}
void LoadHeadActChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    ActChunk(data, entry, size, "GenericHeadPalettes");
}
void LoadBmpChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    BmpChunk(data, entry, size, "ChunkFileBitmaps");
}
void LoadHeadBmpChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    BmpChunk(data, entry, size, "GenericHeadBitmaps");
}
void LoadManagerHeadBmpChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    BmpChunk(data, entry, size, "ManagerHeadBitmaps");
}

RunStreamFile::~RunStreamFile() {
    if (m_Owned) Free(m_pData);
}

// Gives 0 for "COMP_MESH" and -1 for any other name, null included.
int RunStreamFile::TypeCode(const char* typeName) {
    return typeName != nullptr && std::strcmp(typeName, "COMP_MESH") == 0 ? 0 : -1;
}

// Expands the stream into a new 16-byte aligned buffer that the caller must Free. The size is
// zeroed first, so a failure leaves 0 there along with the null result.
void* RunStreamFile::Decompress(std::uint32_t* size) const {
    if (size) *size = 0;
    const std::uint32_t bytes = RunStreamSize(m_pData, m_pData ? m_Size : 0);
    if (bytes == 0) return nullptr;
    void* out = MemAlign(16, bytes);
    if (out == nullptr) return nullptr;
    // Only an output of exactly the announced length counts; anything else frees the buffer and
    // gives null.
    if (RunStreamDecompress(m_pData, m_Size, out, bytes) != static_cast<long>(bytes)) {
        Free(out);
        return nullptr;
    }
    if (size) *size = bytes;
    return out;
}

// Expands only when the type name's code equals the stored type. The owned flag becomes true only
// together with a returned buffer, so a caller can use it to decide whether to Free.
void* RunStreamFile::Decompress(const char* typeName, bool* owned, int* size) const {
    if (owned) *owned = false;
    if (size) *size = 0;
    if (TypeCode(typeName) != m_Type) return nullptr;
    std::uint32_t bytes = 0;
    void* out = Decompress(&bytes);
    if (out == nullptr) return nullptr;
    if (owned) *owned = true;
    if (size) *size = static_cast<int>(bytes);
    return out;
}

RunStreamFileManager::~RunStreamFileManager() { Clear(); }

// Unlike the image lists, each stream is a separate kRecordOwned record, typed by the element's
// own name. Files that can't be loaded are skipped and the rest still load.
int RunStreamFileManager::ReadCompMesh(const XmlNode* element, const char* defaultPath) {
    if (element == nullptr) return 1;
    std::string group;
    for (const std::string& name : ListedFiles(element, defaultPath, group))
        CreateFromFile(name.c_str(), element->NodeName(), group.c_str());
    return 1;
}

// The file loader can change owned, and its answer goes on to the record, which frees the data
// only when it is true.
RunStreamFile* RunStreamFileManager::CreateFromFile(const char* name, const char* typeName, const char* group) {
    bool owned = true;
    std::uint32_t size = 0;
    void* data = LoadFileFromPackOrDisc(name, &owned, &size);
    if (data == nullptr) return nullptr;
    return CreateFromData(static_cast<std::uint8_t*>(data), size, RunStreamFile::TypeCode(typeName), owned, name,
                          group);
}

RunStreamFile* RunStreamFileManager::CreateFromData(std::uint8_t* data, std::uint32_t size, int type, bool owned,
                                                    const char* name, const char* group) {
    // If the name is taken the new record is deleted, and owned data goes with it, so the caller
    // must not free or use the data after a null result.
    return RegisterOwned(*this, new RunStreamFile(data, size, type, owned), name, group);
}

void RunStreamFileManager::DestroyResource(void* object) { DestroyRecord<RunStreamFile>(*this, object); }

// Registers the stream with type -1, the code TypeCode gives for names other than "COMP_MESH", so
// asking for it as "COMP_MESH" returns null. The bytes aren't owned and stay with the chunk.
void LoadCompChunk(const void* data, const ChunkEntry& entry, std::uint32_t size, const char*) {
    if (RunStreamFileManager::m_pInstance != nullptr)
        RunStreamFileManager::m_pInstance->CreateFromData(ChunkBytes(data), size, -1, false, entry.Name(),
                                                          "ChunkFileRsFiles");
}
