/*
 * Turns mesh description XML into meshes, locators, volumes and render targets, and registers them
 * by name with References. LoadMeshDescriptionFile takes a whole description: it can read the
 * files ahead in disc order, loads the shaders, then makes the objects. OpenMeshDescription keeps
 * the XML instead, so that LoadMeshObjectByLabel can make objects one at a time. Both go through
 * CreateMeshObject but record their objects in separate lists, and DeleteAllMeshObjects empties
 * the two. File data comes through LoadFileFromPackOrDisc, which tries the read-ahead list, then
 * the in-memory files, then an ordinary load, and reports who owns the block.
 */
#include "render/mesh/MeshDescription.h"
#include "render/mesh/VertAnimMesh.h"

#include "foundation/ChunkFile.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/images/RenderTarget.h"
#include "render/images/TexManager.h"
#include "render/mesh/MeshXml.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/Volume.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderXml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

using ShaderXml::Child;
using ShaderXml::ChildText;
using ShaderXml::NextNamed;

// The pointer has lost its type, so kind has to travel with it: it picks the destructor and is
// part of the key in References.
struct LoadedMeshObject {
    void* object;
    int kind;
    std::string name;  // as registered; empty when not
};
// Built at the first call, so it can be used before this file's other statics are set up.
std::vector<LoadedMeshObject>& LoadedObjects() {
    static std::vector<LoadedMeshObject> s_Loaded;
    return s_Loaded;
}

// Objects taken one at a time from the open description.
std::vector<LoadedMeshObject>& ObjectsByLabel() {
    static std::vector<LoadedMeshObject> s_ByLabel;
    return s_ByLabel;
}
// Owned here from OpenMeshDescription to CloseMeshDescription; null when no description is open.
XmlFile* s_pOpenDescription = nullptr;

// What CreateMeshObject made as a PrimMesh is deleted as a MeshGroup, so the two must share one
// address. An object of an unknown kind is left alone.
void DeleteMeshObject(void* object, int kind) {
    switch (kind) {
    case kMeshObjectMesh: delete static_cast<MeshGroup*>(object); break;
    case kMeshObjectLocator: delete static_cast<Locator*>(object); break;
    case kMeshObjectVolume: delete static_cast<Volume*>(object); break;
    case kMeshObjectTarget: delete static_cast<RenderTarget*>(object); break;
    default: break;
    }
}

// Ties an XML element name to the callback that handles such elements.
struct ResourceReader {
    std::string name;
    MeshResourceReader reader;
};
std::vector<ResourceReader>& ResourceReaders() {
    static std::vector<ResourceReader> s_Readers;
    return s_Readers;
}

// The files of one description read ahead in the order they lie on the
// disc, while it loads.
struct PreloadEntry {
    std::string name;
    std::uint32_t position;
    // Null when the read failed or once a caller has taken the block; from then on the caller
    // frees it.
    void* data;
    std::uint32_t size;
    int uses;
};
// Exists only while LoadMeshDescriptionFile runs with preload; null means nothing is read ahead.
std::vector<PreloadEntry>* s_pPreload = nullptr;

// The data is borrowed: whoever registers it keeps it alive for as long as the list and the meshes
// made from it are in use.
struct InMemoryFile {
    std::string key;
    const void* data;
    std::uint32_t size;
};
std::vector<InMemoryFile>* s_pInMemoryFiles = nullptr;

// Makes names comparable however their folders are joined: "a/b\c.prim" and "ab/c.prim" both
// become "abc.prim". Null gives an empty string.
std::string WithoutPathSeparators(const char* name) {
    std::string out;
    for (const char* c = name; c && *c; ++c)
        if (*c != '/' && *c != '\\') out += *c;
    return out;
}

// Copied bytewise, so the address needs no alignment.
std::uint32_t ChunkLoad32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One chunk of a mesh file.
struct MeshChunk {
    char tag[4];
    // Points into the file's buffer, so a chunk is valid only as long as that buffer.
    std::uint8_t* body;
    std::uint32_t size;
};

// The chunks of a file, as far as they lie inside it.
std::vector<MeshChunk> WalkMeshChunks(std::uint8_t* data, std::uint32_t size) {
    std::vector<MeshChunk> chunks;
    std::uint32_t at = 0;
    // Testing the size first keeps size - 16 from wrapping on a file shorter than one header.
    while (data != nullptr && size >= 16 && at <= size - 16) {
        MeshChunk c{};
        std::memcpy(c.tag, data + at, 4);
        // The fourth tag byte is dropped so that tags compare as three-letter strings.
        c.tag[3] = '\0';
        c.size = ChunkLoad32(data + at + 4);
        // Written as a subtraction because at + 16 + c.size could wrap; at is at most size - 16
        // here, so the right side cannot go below 0.
        if (c.size > size - at - 16) {
            kvoPrintf("mesh file: a chunk at %u reaches past the end\n", at);
            break;
        }
        c.body = data + at + 16;
        chunks.push_back(c);
        at += 16 + c.size;
        // A chunk of 20 bytes at 0 ends at 36, so the search goes on at 48 and passes over zero
        // bytes until the next tag.
        at = (at + 15) & ~15u;
        while (at < size && data[at] == 0) ++at;
    }
    return chunks;
}

const char* MeshLabelOf(const XmlNode* element) {
    const char* label = ChildText(element, "ARTIST_LABEL");
    return label ? label : ChildText(element, "LABEL");
}

}  // namespace

// ------------------------------------------------------------ meshes

Mesh::Mesh(const XmlNode* element) {
    for (const XmlNode* v = Child(element, "VOLUME"); v != nullptr; v = NextNamed(v, "VOLUME"))
        if (Volume* volume = Volume::CreateFromXml(v)) m_Volumes.push_back(volume);
    // A mesh marked "false" keeps the default m_InverseScale, whatever SCALE says.
    const char* rescaled = ChildText(element, "RESCALED");
    if (rescaled != nullptr && std::strcmp(rescaled, "false") == 0) return;
    Vec4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    // A zero on any axis would divide by zero, so such a scale is ignored. A scale of 2, 4, 1 is
    // stored as 0.5, 0.25, 1, with w copied as it is.
    if (ReadVector3FromXml(Child(element, "SCALE"), scale) && scale.x != 0.0f && scale.y != 0.0f && scale.z != 0.0f)
        m_InverseScale = Vec4{1.0f / scale.x, 1.0f / scale.y, 1.0f / scale.z, scale.w};
}

Mesh::~Mesh() {
    for (Volume* v : m_Volumes) delete v;
}

// A file that does not load leaves a mesh with its volumes but no nodes; the constructor reports
// it and does not throw.
RigidMesh::RigidMesh(const XmlNode* element, const char* file, const char* directory) : Mesh(element) {
    bool owned = true;
    std::uint32_t size = 0;
    m_pData = LoadFileFromPackOrDisc(file, &owned, &size);
    m_Owned = owned;
    m_Size = size;
    if (m_pData == nullptr || size == 0) {
        kvoPrintf("mesh %s: %s did not load\n", MeshLabelOf(element) ? MeshLabelOf(element) : "?", file);
        return;
    }
    CreateNodes(element, static_cast<std::uint8_t*>(m_pData), size, directory);
}

// Takes over a block that must come from the memory pool, since the destructor calls Free on it.
// No nodes are made here.
RigidMesh::RigidMesh(const XmlNode* element, void* data) : Mesh(element), m_pData(data), m_Owned(true) {}

RigidMesh::~RigidMesh() {
    // The nodes were made over sub-mesh records inside the file data, so they go before the data
    // does.
    for (RenderNode* n : m_Nodes) delete n;
    m_Nodes.clear();
    if (m_Owned && m_pData != nullptr) Free(m_pData);
}

// Makes a node for each usable "tic" chunk, pairing the chunks with the SUB_MESH elements by
// order, and returns how many were made. The data is patched in place and has to outlive the
// nodes.
int RigidMesh::CreateNodes(const XmlNode* element, std::uint8_t* data, std::uint32_t size, const char* directory) {
    const char* override = nullptr;
    if (const char* label = ChildText(element, "ARTIST_LABEL"))
        if (std::strcmp(label, "STADIUM_GROUND_REF") == 0) override = "GroundReflection";
    const std::vector<MeshChunk> chunks = WalkMeshChunks(data, size);
    // Gathered beforehand, so a colour chunk may lie anywhere in the file, even behind the
    // sub-mesh that uses it. The pointers refer to chunks, which must not change from here on.
    std::vector<const MeshChunk*> colourChunks;
    for (const MeshChunk& c : chunks)
        if (std::strcmp(c.tag, "rgb") == 0) colourChunks.push_back(&c);
    std::size_t nextColours = 0;
    const XmlNode* subMesh = Child(element, "SUB_MESH");
    bool firstTic = true;
    int made = 0;
    for (const MeshChunk& c : chunks) {
        if (std::strcmp(c.tag, "tic") != 0) continue;
        // Steps on before the checks below, so a rejected chunk still uses up its element and
        // later pairs stay in step. When elements run out the last one repeats: three chunks and
        // two elements pair as 1, 2, 2.
        if (!firstTic) {
            if (const XmlNode* next = subMesh ? NextNamed(subMesh, "SUB_MESH") : nullptr) subMesh = next;
        }
        firstTic = false;
        // The record is used where it lies, so its body has to start on a 16-byte boundary.
        if (c.size < sizeof(SubMeshData) || (reinterpret_cast<std::uintptr_t>(c.body) & 15) != 0) {
            kvoPrintf("mesh file: a sub-mesh chunk of %u bytes is not a sub-mesh\n", c.size);
            continue;
        }
        auto* sub = reinterpret_cast<SubMeshData*>(c.body);
        // The name and the byte count come from the file: the name is cut to end inside its field,
        // the count to end inside the chunk.
        sub->m_TextureName[sizeof sub->m_TextureName - 1] = '\0';
        if (sub->m_Bytes > c.size - sizeof(SubMeshData)) sub->m_Bytes = c.size - static_cast<std::uint32_t>(sizeof(SubMeshData));
        const char* shaderName = override;
        if (shaderName == nullptr) shaderName = ChildText(Child(subMesh, "SHADER_REF"), "SHADER_NAME");
        ColourSet colours;
        // Only two-colour shaders take a colour chunk. If the second and third of three sub-meshes
        // have such shaders, they get the first and second chunk. The set is used up even when the
        // sub-mesh is dropped below, which keeps the following ones matched.
        if (IsTwoRgbaShaderName(shaderName) && nextColours < colourChunks.size()) {
            colours.m_pData = colourChunks[nextColours]->body;
            colours.m_Bytes = colourChunks[nextColours]->size;
            ++nextColours;
        }
        const int kind = shaderName ? ShaderLibrary::GetShaderNodeClass(shaderName) : 0;
        // Kind 0 needs its shader to be loaded already; for other kinds a name is enough.
        if (shaderName == nullptr || (kind == 0 && ShaderLibrary::FindShader(shaderName) == nullptr)) {
            kvoPrintf("mesh %s: no shader %s for a sub-mesh\n", directory ? directory : "?",
                      shaderName ? shaderName : "(none named)");
            continue;
        }
        if (RenderNode* node = CreateRenderNode(kind, subMesh, directory, sub, &colours, override)) {
            m_Nodes.push_back(node);
            ++made;
        }
    }
    return made;
}

// Children may be null, which delete accepts.
MeshGroup::~MeshGroup() {
    for (Mesh* m : m_Children) delete m;
}

Mesh* CreateMeshByType(const XmlNode* element, const char* file, const char* directory) {
    // 0 to 4 are positions in kTypes, and the file extensions map to the same numbers; 5 is
    // unknown. The extension counts only when there is no TYPE element.
    int kind = 5;
    if (const char* type = ChildText(element, "TYPE")) {
        static const char* const kTypes[] = {"RigidMesh", "Mt0AnimSkinnedMesh", "HardAnimSkinnedMesh",
                                             "ShadAnimSkinnedMesh", "VertAnimMesh"};
        kind = ShaderXml::Lookup(type, kTypes, 5);
    } else if (const char* dot = file ? std::strrchr(file, '.') : nullptr) {
        const char* ext = dot + 1;
        kind = strcasecmp(ext, "MT0") == 0    ? 1
               : strcasecmp(ext, "HSM") == 0  ? 2
               : strcasecmp(ext, "PRIM") == 0 ? 0
               : strcasecmp(ext, "SHAD") == 0 ? 3
               : strcasecmp(ext, "VAM") == 0  ? 4
                                              : 5;
    }
    // Only rigid and vertex-animated meshes are built here; the other kinds give null.
    if (kind == 0) return new RigidMesh(element, file, directory);
    if (kind == 4) return new VertAnimMesh(element, file, directory);
    return nullptr;
}

namespace {

// Adds a slash only where the folder does not end in one: "a" and "a/" with "b" both give "a/b".
// An empty folder gives "/b".
std::string JoinPath(const std::string& a, const char* b) {
    return !a.empty() && (a.back() == '/' || a.back() == '\\') ? a + b : a + "/" + b;
}

// The folder a PRIM_MESH's files are in: the path, or path + SET_DIR.
std::string MeshDirectory(const XmlNode* element, const char* path) {
    const char* dir = ChildText(element, "SET_DIR");
    std::string directory = path ? path : "";
    if (dir != nullptr && std::strcmp(dir, ".") != 0) directory = JoinPath(directory, dir);
    return directory;
}

// Keeps Preload from reading a file that is already in memory.
bool InMemory(const std::string& name) {
    if (s_pInMemoryFiles == nullptr) return false;
    const std::string key = WithoutPathSeparators(name.c_str());
    for (const InMemoryFile& f : *s_pInMemoryFiles)
        if (strcasecmp(f.key.c_str(), key.c_str()) == 0) return true;
    return false;
}

// One file however its folders are written: separators left out, any case.
bool SamePreloadName(const std::string& entry, const char* name) {
    return strcasecmp(WithoutPathSeparators(entry.c_str()).c_str(), WithoutPathSeparators(name).c_str()) == 0;
}

// Reads every mesh and picture file the description names, in disc order.
void Preload(const XmlNode* root, const char* path) {
    s_pPreload = new std::vector<PreloadEntry>;
    for (const XmlNode* e = Child(root, "PRIM_MESH"); e != nullptr; e = NextNamed(e, "PRIM_MESH")) {
        const std::string directory = MeshDirectory(e, path);
        for (const XmlNode* f = Child(e, "LOAD_FILE"); f != nullptr; f = NextNamed(f, "LOAD_FILE")) {
            const char* value = f->NodeStringValue();
            // Empty names and names that begin with an underscore are not read ahead.
            if (value == nullptr || value[0] == '_' || value[0] == '\0') continue;
            const std::string name = JoinPath(directory, value);
            bool listed = InMemory(name);
            // A file named by several meshes is read ahead once; its first user takes the block
            // and later ones load it again.
            for (const PreloadEntry& p : *s_pPreload) listed = listed || p.name == name;
            if (!listed) s_pPreload->push_back(PreloadEntry{name, PackGetFilePosition(name.c_str()), nullptr, 0, 0});
        }
    }
    // The pictures the sub-meshes' shaders name, unless already loaded.
    for (const XmlNode* e = root ? root->FirstChild() : nullptr; e != nullptr; e = e->NextSibling())
        for (const XmlNode* sub = Child(e, "SUB_MESH"); sub != nullptr; sub = NextNamed(sub, "SUB_MESH")) {
            const XmlNode* ref = Child(sub, "SHADER_REF");
            for (const XmlNode* stage = ref ? ShaderXml::FirstStage(ref) : nullptr; stage != nullptr;
                 stage = ShaderXml::NextStage(ref, stage))
                for (const XmlNode* t = Child(stage, "TEX_REF"); t != nullptr; t = NextNamed(t, "TEX_REF")) {
                    const char* value = ChildText(t, "FILENAME");
                    if (value == nullptr || value[0] == '_' || value[0] == '\0' || ShaderXml::Is(value, "Default") ||
                        ShaderXml::Is(value, "None"))
                        continue;
                    // Textures are looked up without their folder, so the name is cut after the
                    // last separator of either kind.
                    const char* slash = std::strrchr(value, '/');
                    const char* back = std::strrchr(value, '\\');
                    const char* base = slash > back ? slash : back;
                    if (TexManager::GetTexId(base ? base + 1 : value) != -1) continue;
                    const std::string name = JoinPath(MeshDirectory(e, path), value);  // as its pass names it
                    bool listed = InMemory(name);
                    for (const PreloadEntry& p : *s_pPreload) listed = listed || SamePreloadName(p.name, name.c_str());
                    if (!listed)
                        s_pPreload->push_back(PreloadEntry{name, PackGetFilePosition(name.c_str()), nullptr, 0, 0});
                }
        }
    // Stable, so files with equal positions keep the order in which the description names them.
    std::stable_sort(s_pPreload->begin(), s_pPreload->end(),
                     [](const PreloadEntry& a, const PreloadEntry& b) { return a.position < b.position; });
    for (PreloadEntry& p : *s_pPreload) {
        p.data = LoadFile_func(nullptr, p.name.c_str(), &p.size);
        // An empty file counts as not read: with data null, a request for it falls through to the
        // ordinary load.
        if (p.size == 0 && p.data != nullptr) {
            Free(p.data);
            p.data = nullptr;
        }
    }
}

// Frees what no mesh took.
void ReleasePreload() {
    if (s_pPreload == nullptr) return;
    for (PreloadEntry& p : *s_pPreload)
        if (p.data != nullptr) Free(p.data);
    delete s_pPreload;
    // Cleared so that later requests go straight to the other sources.
    s_pPreload = nullptr;
}

}  // namespace

void PrimMesh::Load(const XmlNode* element, const char* path) {
    const std::string directory = MeshDirectory(element, path);
    for (const XmlNode* f = Child(element, "LOAD_FILE"); f != nullptr; f = NextNamed(f, "LOAD_FILE")) {
        const std::string file = JoinPath(directory, f->NodeStringValue());
        // A file of a kind that is not built leaves a null child, so the children stay in
        // LOAD_FILE order and users have to check for null.
        m_Children.push_back(CreateMeshByType(element, file.c_str(), directory.c_str()));
    }
}

// Reads PTH rows as points or as matrices, depending on how their number compares with NUM, and
// PTVH rows as animation-free lists of eight floats.
Locator::Locator(const XmlNode* element) {
    if (const char* label = ChildText(element, "LABEL")) std::snprintf(m_Name, sizeof m_Name, "%s", label);
    std::vector<const XmlNode*> pth, ptvh;
    for (const XmlNode* c = element->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (strcasecmp(c->NodeName(), "PTH") == 0) pth.push_back(c);
        if (strcasecmp(c->NodeName(), "PTVH") == 0) ptvh.push_back(c);
    }
    // The text holds the bit patterns of floats in hexadecimal: 3F800000 is 1.0.
    auto floatOf = [](unsigned bits) {
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    };
    const XmlNode* numNode = Child(element, "NUM");
    // Without NUM the count equals the number of rows, so they are taken as points.
    const std::size_t n = numNode ? static_cast<std::size_t>(numNode->NodeIntValue()) : pth.size();
    // With NUM 2, two rows give two points and eight rows give two matrices; any other number of
    // rows leaves both lists empty.
    if (n > 0 && (pth.size() == n || pth.size() == 4 * n)) {
        std::vector<Vec4> rows;
        for (const XmlNode* p : pth) {
            unsigned b[3] = {0, 0, 0};
            if (const char* t = p->NodeStringValue()) std::sscanf(t, " %x , %x , %x ", &b[0], &b[1], &b[2]);
            rows.push_back(Vec4{floatOf(b[0]), floatOf(b[1]), floatOf(b[2]), 1.0f});
        }
        if (pth.size() == n) {
            m_Points = rows;
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                Matrix44 m{};
                for (int r = 0; r < 4; ++r) {
                    const Vec4& v = rows[i * 4 + static_cast<std::size_t>(r)];
                    m.m[r][0] = v.x;
                    m.m[r][1] = v.y;
                    m.m[r][2] = v.z;
                    // The fourth column is not in the text: it is 0, 0, 0, 1 down the rows, so the
                    // last row holds the translation.
                    m.m[r][3] = r == 3 ? 1.0f : 0.0f;
                }
                m_Matrices.push_back(m);
            }
        }
    }
    for (const XmlNode* p : ptvh) {
        unsigned b[8] = {};
        if (const char* t = p->NodeStringValue())
            std::sscanf(t, " %x , %x , %x , %x , %x , %x, %x, %x ", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6],
                        &b[7]);
        // Keys are stored flat: row i begins at m_Keys[8 * i], and values missing from the text
        // stay 0.
        for (unsigned v : b) m_Keys.push_back(floatOf(v));
    }
}

// ------------------------------------------------------------ descriptions

void RegisterMeshResourceReader(const char* elementName, MeshResourceReader reader) {
    // One reader per name: registering a name again replaces its reader, so the loop in
    // CreateMeshObject calls at most one.
    for (ResourceReader& r : ResourceReaders())
        if (r.name == elementName) {
            r.reader = reader;
            return;
        }
    ResourceReaders().push_back(ResourceReader{elementName, reader});
}

// The caller owns the object returned, and kind tells how to delete it. Null comes with
// kMeshObjectNone.
void* CreateMeshObject(const XmlNode* element, const char* path, int* kind) {
    *kind = kMeshObjectNone;
    const char* name = element->NodeName();
    if (std::strcmp(name, "PRIM_MESH") == 0) {
        auto* mesh = new PrimMesh;
        mesh->Load(element, path);
        *kind = kMeshObjectMesh;
        return mesh;
    }
    if (std::strcmp(name, "LOCATOR") == 0) {
        *kind = kMeshObjectLocator;
        return new Locator(element);
    }
    if (std::strcmp(name, "VOLUME") == 0) {
        Volume* v = Volume::CreateFromXml(element);
        if (v != nullptr) *kind = kMeshObjectVolume;
        return v;
    }
    if (std::strcmp(name, "RENDERED_TEXTURE") == 0) {
        // A picture drawn into by its owner and sampled as "<NAME>.pim".
        RenderTarget* target = RenderTarget::CreateFromXml(element);
        if (target == nullptr) return nullptr;
        target->RegisterTexture();
        *kind = kMeshObjectTarget;
        return target;
    }
    // Readers keep what they make to themselves, so null is returned and the callers neither list
    // nor register anything for these elements.
    for (const ResourceReader& r : ResourceReaders())
        if (r.name == name && r.reader != nullptr) r.reader(element, path);
    return nullptr;
}

void RegisterMeshObject(const XmlNode* element, void* object, int kind, const char* name) {
    if (name == nullptr) name = MeshLabelOf(element);
    // An object without any name is not registered, though the loaders still list it for deletion.
    if (name == nullptr || object == nullptr) return;
    References::AddReference(name, kind, object);
}

bool LoadMeshDescriptionFile(const char* name, const char* path, const char* shaderFilter, bool preload,
                             const char* prefix) {
    // Joined without a separator, unlike JoinPath, so the path has to end in one.
    const std::string file = std::string(path ? path : "") + (name ? name : "");
    XmlFile xml(file.c_str());
    const XmlNode* root = xml.RootNode();
    if (root == nullptr) {
        kvoPrintf("mesh description %s did not load\n", file.c_str());
        return false;
    }
    // Order matters: files are read ahead before anything asks for them, and shaders are loaded
    // before the meshes, whose sub-meshes look them up by name.
    if (preload) Preload(root, path);
    ShaderLibrary::LoadShadersForMesh(root, path, shaderFilter);
    int index = 0;
    for (const XmlNode* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "SHADER") == 0) continue;
        int kind = kMeshObjectNone;
        void* object = CreateMeshObject(e, path, &kind);
        if (object == nullptr) continue;
        char label[64];
        // The index counts objects made, not elements: with prefix "car" the names run car0, car1
        // without gaps. Names are cut at 63 characters.
        if (prefix != nullptr) std::snprintf(label, sizeof label, "%s%d", prefix, index);
        const char* registered = prefix != nullptr ? label : MeshLabelOf(e);
        // Listed even when nameless, otherwise DeleteAllMeshObjects could not free it.
        LoadedObjects().push_back(LoadedMeshObject{object, kind, registered ? registered : ""});
        RegisterMeshObject(e, object, kind, registered);
        ++index;
    }
    ReleasePreload();
    return true;
}

// Reads the XML again to learn the labels, then removes and deletes the meshes found under them.
// Objects of other kinds stay loaded, and the result is 1 even if the file did not load.
int UnloadMeshDescriptionFile(const char* name, const char* path) {
    const std::string file = std::string(path ? path : "") + (name ? name : "");
    XmlFile xml(file.c_str());
    const XmlNode* root = xml.RootNode();
    for (const XmlNode* e = root ? root->FirstChild() : nullptr; e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "PRIM_MESH") != 0) continue;
        const char* label = ChildText(e, "LABEL");
        void* object = label ? References::ResolveReference(label, kMeshObjectMesh) : nullptr;
        if (object == nullptr) continue;
        References::RemoveReference(label, kMeshObjectMesh);
        auto& loaded = LoadedObjects();
        for (auto it = loaded.begin(); it != loaded.end(); ++it)
            if (it->object == object) {
                DeleteMeshObject(object, kMeshObjectMesh);
                // Erasing invalidates the iterator, so the loop has to end here.
                loaded.erase(it);
                break;
            }
    }
    return 1;
}

namespace {
// Its name goes with it, so that no look-up finds it afterwards.
void Unregister(const LoadedMeshObject& o) {
    // The name may have been registered again for a newer object; comparing the pointers leaves
    // that entry in place.
    if (!o.name.empty() && References::FindReference(o.name.c_str(), o.kind) == o.object)
        References::RemoveReference(o.name.c_str(), o.kind);
}
}  // namespace

void DeleteAllMeshObjects() {
    // Objects released by RemoveLoadedMesh have left their list and are not deleted here.
    for (auto* list : {&LoadedObjects(), &ObjectsByLabel()}) {
        for (const LoadedMeshObject& o : *list) {
            Unregister(o);
            DeleteMeshObject(o.object, o.kind);
        }
        list->clear();
    }
}

int LoadedMeshObjectCount() { return static_cast<int>(LoadedObjects().size()); }

bool OpenMeshDescription(const char* name, const char* path) {
    // Only one description is open at a time; if the new one fails to load, none is open
    // afterwards.
    CloseMeshDescription();
    const std::string file = std::string(path ? path : "") + (name ? name : "");
    auto* xml = new XmlFile(file.c_str());
    if (xml->RootNode() == nullptr) {
        kvoPrintf("mesh description %s did not load\n", file.c_str());
        delete xml;
        return false;
    }
    // Its shaders first: the sub-meshes find theirs by name.
    ShaderLibrary::LoadShadersForMesh(xml->RootNode(), path, nullptr);
    s_pOpenDescription = xml;
    return true;
}

// Makes a new object at each call, even for a label loaded before. Labels must match exactly, and
// the first match decides: if it yields no object, later elements are not tried.
void* LoadMeshObjectByLabel(const char* label, const char* path) {
    if (s_pOpenDescription == nullptr || label == nullptr) return nullptr;
    for (const XmlNode* e = s_pOpenDescription->RootNode()->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "SHADER") == 0) continue;
        const char* own = MeshLabelOf(e);
        if (own == nullptr || std::strcmp(own, label) != 0) continue;
        int kind = kMeshObjectNone;
        void* object = CreateMeshObject(e, path, &kind);
        if (object == nullptr) return nullptr;
        ObjectsByLabel().push_back(LoadedMeshObject{object, kind, label});
        RegisterMeshObject(e, object, kind, label);
        return object;
    }
    kvoPrintf("mesh %s is not in the open description\n", label);
    return nullptr;
}

// Objects already made from the description stay listed and alive.
void CloseMeshDescription() {
    delete s_pOpenDescription;
    s_pOpenDescription = nullptr;
}

// Hands an object over to the caller: its name and list entry go, but it is not deleted. Objects
// from LoadMeshDescriptionFile are not searched and give false.
bool RemoveLoadedMesh(void* object) {
    auto& list = ObjectsByLabel();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->object == object) {
            Unregister(*it);
            list.erase(it);
            return true;
        }
    return false;
}

int MeshObjectsLoadedByLabelCount() { return static_cast<int>(ObjectsByLabel().size()); }

// ------------------------------------------------------------ files

void* TakeReadAheadFile(const char* name, std::uint32_t* size) {
    if (size) *size = 0;
    if (name == nullptr || s_pPreload == nullptr) return nullptr;
    for (PreloadEntry& p : *s_pPreload)
        if (p.data != nullptr && SamePreloadName(p.name, name)) {
            void* data = p.data;
            if (size) *size = p.size;
            // Without this ReleasePreload would free a block the caller now owns.
            p.data = nullptr;
            ++p.uses;
            return data;
        }
    return nullptr;
}

void* LoadFileFromPackOrDisc(const char* name, bool* owned, std::uint32_t* size) {
    // This is the answer for an ordinary load; the two lists below overwrite it when they supply
    // the file.
    if (owned) *owned = !IsFileOverrideEnabled();
    if (size) *size = 0;
    if (name == nullptr) return nullptr;
    // Read ahead: handed over once; a second request reads the file again.
    if (s_pPreload != nullptr)
        for (PreloadEntry& p : *s_pPreload)
            if (p.data != nullptr && SamePreloadName(p.name, name)) {
                void* data = p.data;
                if (owned) *owned = true;
                if (size) *size = p.size;
                p.data = nullptr;
                ++p.uses;
                return data;
            }
    if (s_pInMemoryFiles != nullptr) {
        const std::string key = WithoutPathSeparators(name);
        for (const InMemoryFile& f : *s_pInMemoryFiles)
            if (strcasecmp(f.key.c_str(), key.c_str()) == 0) {
                // The block belongs to whoever registered it, so the caller must not free it.
                if (owned) *owned = false;
                if (size) *size = f.size;
                return const_cast<void*>(f.data);
            }
    }
    std::uint32_t bytes = 0;
    void* data = LoadFile_func(nullptr, name, &bytes);
    if (bytes == 0) {
        // A load of zero bytes counts as failed. A caller that passes no owned pointer is treated
        // as owning the block, so it is freed here.
        if (data != nullptr && (owned == nullptr || *owned)) Free(data);
        return nullptr;
    }
    if (size) *size = bytes;
    return data;
}

void* LoadFileFromPackOrDisc(const char* name, bool* owned) { return LoadFileFromPackOrDisc(name, owned, nullptr); }

void CreateInMemoryFileList() {
    // A second call keeps the list and its entries.
    if (s_pInMemoryFiles == nullptr) s_pInMemoryFiles = new std::vector<InMemoryFile>;
}

void DestroyInMemoryFileList() {
    // Only the entries go; the registered data is not freed.
    delete s_pInMemoryFiles;
    s_pInMemoryFiles = nullptr;
}

bool HasInMemoryFileList() { return s_pInMemoryFiles != nullptr; }

// Does nothing unless CreateInMemoryFileList ran before. Look-ups search from the front, so of two
// equal names the first registered wins.
void RegisterInMemoryFile(const void* data, const char* name, std::uint32_t size, const char* prefix) {
    if (s_pInMemoryFiles == nullptr) return;
    const std::string key = WithoutPathSeparators((std::string(prefix ? prefix : "") + (name ? name : "")).c_str());
    // The stored size is 16 less than the one given, so 100 becomes 84; anything below 16 becomes
    // 0 instead of wrapping.
    s_pInMemoryFiles->push_back(InMemoryFile{key, data, size >= 16 ? size - 16 : 0});
}

// The folder becomes part of the key; separators are dropped, so it does not matter whether it
// ends in a slash.
void OnPriChunkLoaded(const void* data, const ChunkEntry& entry, std::uint32_t size, const char* folder) {
    RegisterInMemoryFile(data, entry.Name(), size, folder);
}
