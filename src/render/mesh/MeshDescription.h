// Mesh description files and the mesh objects made from them.
//
// A description is an XML file whose top-level elements are the objects of
// one model set: PRIM_MESH (a mesh group of one mesh per LOAD_FILE),
// LOCATOR, VOLUME, RENDERED_TEXTURE, and the elements that resource types
// read themselves (RLE_BITMAPS, ACT_PALETTES, COMP_MESH). Each object is
// registered in References under its label (ARTIST_LABEL, else LABEL):
// meshes as type 1, locators 2, volumes 4.
//
// A mesh data file (".prim") is a run of chunks: a tag of at most three
// characters ("tic" a sub-mesh, "rgb" the second colours of a "_2RGBA"
// sub-mesh; others are stepped over), the body size, eight bytes not read,
// then the body; the next chunk starts at the next multiple of 16 after the
// body, past any zero bytes. Every "tic" chunk becomes one render node by
// its shader's node kind, its packets used in place.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>
#include <vector>

class RenderNode;
class Volume;
class XmlNode;

class Mesh {
public:
    explicit Mesh(const XmlNode* element);
    virtual ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    virtual void Release() {}
    virtual int Operation1() { return 0; }
    virtual int Operation2() { return 0; }
    virtual int Operation3() { return 0; }
    virtual int Operation4() { return 0; }

    Vec4 m_InverseScale{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<Volume*> m_Volumes;
};

class RigidMesh : public Mesh {
public:
    // Loads file and makes a node for each sub-mesh (CreateMeshRenderNodes).
    RigidMesh(const XmlNode* element, const char* file, const char* directory);
    // For geometry whose owner adds the nodes; the data is owned.
    RigidMesh(const XmlNode* element, void* data);
    ~RigidMesh() override;

    // Makes the nodes of data (size bytes) for the PRIM_MESH element;
    // returns how many were made. The data must stay while they live.
    int CreateNodes(const XmlNode* element, std::uint8_t* data, std::uint32_t size, const char* directory);

    std::vector<RenderNode*> m_Nodes;
    void* m_pData = nullptr;
    std::uint32_t m_Size = 0;
    bool m_Owned = false;
};

class MeshGroup {
public:
    MeshGroup() = default;
    virtual ~MeshGroup();
    MeshGroup(const MeshGroup&) = delete;
    MeshGroup& operator=(const MeshGroup&) = delete;
    std::vector<Mesh*> m_Children;  // null for a file that made no mesh
};

class PrimMesh : public MeshGroup {
public:
    void Load(const XmlNode* element, const char* path);
};

class Locator {
public:
    explicit Locator(const XmlNode* element);
    char m_Name[33] = {};
    std::vector<Vec4> m_Points;
    std::vector<Matrix44> m_Matrices;
    std::vector<float> m_Keys;  // eight per key
};

// The kind of object an element made (also its References type).
enum MeshObjectKind : int { kMeshObjectNone = -1, kMeshObjectTarget = 0, kMeshObjectMesh = 1, kMeshObjectLocator = 2,
                            kMeshObjectVolume = 4 };

// Loads path + name and makes its objects, registered under prefix + index
// when a prefix is given, else under their labels. shaderFilter as for the
// shader library ("InGame", "OutGame" or null). False when the file did not
// load.
bool LoadMeshDescriptionFile(const char* name, const char* path, const char* shaderFilter, bool preload,
                             const char* prefix);
int UnloadMeshDescriptionFile(const char* name, const char* path);
// Deletes every object the descriptions made, those loaded by label too.
void DeleteAllMeshObjects();
int LoadedMeshObjectCount();

// One description held open while objects are taken from it one at a time
// (the people's meshes). Opening another closes the first; false when the
// file did not load (no description is open then).
bool OpenMeshDescription(const char* name, const char* path);
// Makes the object whose ARTIST_LABEL (else LABEL) is label from the open
// description, keeps it in the by-label list and registers it under label.
// Null (and nothing kept) when no description is open, no element has the
// label or it made no object.
void* LoadMeshObjectByLabel(const char* label, const char* path);
void CloseMeshDescription();
// Takes object out of the by-label list (and its name out of References);
// the caller deletes it then. False when the list does not hold it.
bool RemoveLoadedMesh(void* object);
int MeshObjectsLoadedByLabelCount();

// The object of one top-level element (kind out), or null.
void* CreateMeshObject(const XmlNode* element, const char* path, int* kind);
void RegisterMeshObject(const XmlNode* element, void* object, int kind, const char* name);
Mesh* CreateMeshByType(const XmlNode* element, const char* file, const char* directory);

// Elements read by a resource type of their own name ("RLE_BITMAPS",
// "ACT_PALETTES", "COMP_MESH"): the type registers its reader here and is
// handed each such element with the description's path.
using MeshResourceReader = void (*)(const XmlNode* element, const char* path);
void RegisterMeshResourceReader(const char* elementName, MeshResourceReader reader);

// A file from the in-memory list (the ".pri" chunks of the match, not
// owned), else from the pack file system. Null with size 0 when missing.
void* LoadFileFromPackOrDisc(const char* name, bool* owned, std::uint32_t* size);
// A file read ahead for the description being loaded, handed over once (the
// caller frees it); null when it was not read ahead or is already taken.
void* TakeReadAheadFile(const char* name, std::uint32_t* size);
void* LoadFileFromPackOrDisc(const char* name, bool* owned);

void CreateInMemoryFileList();
void DestroyInMemoryFileList();
bool HasInMemoryFileList();
// The ".pri" chunk handler: files the chunk under prefix + name with every
// separator removed.
void RegisterInMemoryFile(const void* data, const char* name, std::uint32_t size, const char* prefix);
// The ".pri" chunk handler of the start-up's table (ChunkFile): the chunk
// under the folder's prefix.
class ChunkEntry;
void OnPriChunkLoaded(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder);
