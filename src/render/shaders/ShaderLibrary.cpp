/*
 * Turns SHADER elements into one global list of shaders and finds them again by name. An element
 * that passes the filter becomes a shader at once, unless it comes from a file and has a symbolic
 * texture: then its XML is kept as a template. GetShader builds shaders from templates on demand,
 * so the files must stay loaded until ReleaseShaderFiles. SortAndIndexShaders puts the list in
 * draw order and numbers it. The shaders are built with one shared state tracker, which is reset
 * before each build.
 */
#include "render/shaders/ShaderLibrary.h"


#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/shaders/ShaderPass.h"
#include "render/shaders/ShaderXml.h"

#include <algorithm>
#include <cstring>
#include <string>

using ShaderXml::Child;
using ShaderXml::NextNamed;

// The lists live as long as the program: a run that ends with shaders
// loaded (the console's relaunch ends it from the front end) leaves them
// reachable rather than half torn down by the exit.
std::vector<Shader*>& ShaderLibrary::ms_Shaders = *new std::vector<Shader*>;
// Length of the list at the last sort; shaders added afterwards do not change it.
std::uint32_t ShaderLibrary::ms_SortedCount = 0;
// Numbers each element that becomes a shader or template, running on across files and meshes.
// Instances reuse their template's number.
std::uint16_t ShaderLibrary::ms_ShaderCounter = 0;
std::vector<XmlFile*>& ShaderLibrary::ms_Files = *new std::vector<XmlFile*>;
std::vector<ShaderTemplate*>& ShaderLibrary::ms_Templates = *new std::vector<ShaderTemplate*>;
ShaderLibrary::Alias ShaderLibrary::ms_Aliases[ShaderLibrary::kAliases] = {};
int ShaderLibrary::ms_AliasCount = 0;
GsStateTracker ShaderLibrary::ms_Tracker;

namespace {

// Read with no filter name, or one FILTER is "AlwaysLoad" or the name; an
// element without FILTER_LOAD is read whatever the filter.
bool PassesFilter(const XmlNode* shader, const char* filterName) {
    // A FILTER_LOAD element without a matching FILTER, even an empty one, rejects the shader once
    // a filter name is given.
    const XmlNode* load = Child(shader, "FILTER_LOAD");
    if (load == nullptr || filterName == nullptr) return true;
    for (const XmlNode* f = Child(load, "FILTER"); f; f = NextNamed(f, "FILTER")) {
        const char* v = f->NodeStringValue();
        if (ShaderXml::Is(v, "AlwaysLoad") || ShaderXml::Is(v, filterName)) return true;
    }
    return false;
}

// One symbolic texture in any pass of any stage is enough to make the whole shader a template.
// Relies on Child giving null for a null element, since a pass may have no TEXTURE.
bool HasSymbolicTexture(const XmlNode* shader) {
    for (const XmlNode* stage = ShaderXml::FirstStage(shader); stage; stage = ShaderXml::NextStage(shader, stage))
        for (const XmlNode* p = Child(stage, "RENDER_PASS"); p; p = NextNamed(p, "RENDER_PASS"))
            if (Child(Child(p, "TEXTURE"), "SYMBOLIC_FILE")) return true;
    return false;
}

const char* Label(const XmlNode* shader) {
    const char* v = ShaderXml::ChildText(shader, "PLABEL");
    return v ? v : "";
}

}  // namespace

int ShaderLibrary::AddAlias(const char* alias, const char* target) {
    // The length limit is strict because strcpy also writes the terminator: with 24 bytes, 23
    // characters fit and 24 are refused.
    if (alias == nullptr || target == nullptr || ms_AliasCount >= kAliases || std::strlen(alias) >= kAliasNameBytes ||
        std::strlen(target) >= kAliasNameBytes)
        return -1;
    Alias& a = ms_Aliases[ms_AliasCount];
    std::strcpy(a.m_Alias, alias);
    std::strcpy(a.m_Target, target);
    return ms_AliasCount++;
}

const char* ShaderLibrary::ResolveAlias(const char* name) {
    if (name == nullptr) return nullptr;
    // The first matching entry wins, so adding an alias twice keeps the earlier target. The target
    // is not resolved again, so an alias of an alias stops after one step.
    for (int i = 0; i < ms_AliasCount; ++i)
        if (std::strcmp(ms_Aliases[i].m_Alias, name) == 0) return ms_Aliases[i].m_Target;
    return name;
}

void ShaderLibrary::ReadShaders(const XmlNode* root, const char* directory, const char* filterName, bool fromFile) {
    if (root == nullptr) return;
    for (const XmlNode* e = Child(root, "SHADER"); e; e = NextNamed(e, "SHADER")) {
        // Aliases are handled before the filter, so they are recorded whatever the filter name,
        // and they use up no ordinal.
        if (const char* target = ShaderXml::ChildText(e, "ALIAS_SHADER")) {
            AddAlias(Label(e), target);
            continue;
        }
        if (!PassesFilter(e, filterName)) continue;
        if (fromFile && HasSymbolicTexture(e)) {
            auto* t = new ShaderTemplate;
            t->m_Name = Label(e);
            // The template points into the XML tree instead of copying it, which is why
            // LoadShaderFile keeps the file in ms_Files.
            t->m_pElement = e;
            t->m_Ordinal = static_cast<std::int16_t>(ms_ShaderCounter);
            ms_Templates.push_back(t);
        } else {
            // State left by the previous shader's passes must not make this one restore registers
            // it never changed.
            ms_Tracker.Reset();
            auto* s = new Shader(e, directory, ms_Tracker, 0, nullptr, 0, ms_ShaderCounter);
            if (fromFile)
                ms_Shaders.push_back(s);
            else
                ms_Shaders.insert(ms_Shaders.begin(), s);
        }
        ++ms_ShaderCounter;
    }
}

bool ShaderLibrary::LoadShaderFile(const char* fileName, const char* directory, const char* filterName) {
    const std::string path = std::string(directory ? directory : "") + (fileName ? fileName : "");
    auto* file = new XmlFile;
    if (!file->Load(path.c_str()) || file->RootNode() == nullptr) {
        kvoPrintf("shaders: %s did not load\n", path.c_str());
        delete file;
        return false;
    }
    // The file is kept before its elements are read, since templates made by ReadShaders refer to
    // them.
    ms_Files.push_back(file);
    ReadShaders(file->RootNode(), directory, filterName, true);
    return true;
}

void ShaderLibrary::LoadShadersForMesh(const XmlNode* meshDescription, const char* directory, const char* filterName) {
    ReadShaders(meshDescription, directory, filterName, false);
}

namespace {

bool TexturesMatch(const Shader& instance, const ShaderTextureNames& names) {
    // A null name accepts whatever the instance has at that place, and entries of the instance
    // beyond the end of names are not compared. Names that differ still match when both resolve to
    // the same loaded texture id; a negative id means no such texture, so it cannot match.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == nullptr) continue;
        if (i >= instance.m_TextureNames.size() || !instance.m_TextureGiven[i]) return false;
        const char* had = instance.m_TextureNames[i].c_str();
        if (std::strcmp(had, names[i]) == 0) continue;
        const int id = ShaderPass::TextureIdOf(had);
        if (id < 0 || id != ShaderPass::TextureIdOf(names[i])) return false;
    }
    return true;
}

}  // namespace

Shader* ShaderLibrary::GetShader(const char* name, const char* directory, const ShaderTextureNames& textureNames,
                                 int group) {
    name = ResolveAlias(name);
    if (name == nullptr) return nullptr;
    ShaderTemplate* t = nullptr;
    for (ShaderTemplate* candidate : ms_Templates)
        if (candidate->m_Name == name) {
            t = candidate;
            break;
        }
    if (t == nullptr) return nullptr;  // not a template: the caller's mistake
    // The directory takes no part in the match: an instance made with another directory is
    // returned if group and textures agree.
    for (Shader* s : t->m_Instances)
        if (s->m_Group == group && TexturesMatch(*s, textureNames)) return s;
    ms_Tracker.Reset();
    // The new shader is in two lists: the template's, for reuse, and the global one, which
    // DeleteAllShaders goes through to free it. It has no place in the draw order until the next
    // sort.
    auto* s =
        new Shader(t->m_pElement, directory, ms_Tracker, group, &textureNames, t->m_InstanceCounter, t->m_Ordinal);
    t->m_Instances.push_back(s);
    ++t->m_InstanceCounter;
    ms_Shaders.push_back(s);
    return s;
}

Shader* ShaderLibrary::FindShader(const char* name) {
    name = ResolveAlias(name);
    if (name == nullptr) return nullptr;
    for (Shader* s : ms_Shaders)
        if (s->m_Name == name) return s;
    return nullptr;
}

int ShaderLibrary::GetShaderNodeClass(const char* name) {
    name = ResolveAlias(name);
    if (name == nullptr) return 0;
    // Templates are asked first, because a template may have no instance yet; its class then comes
    // straight from the XML. An unknown name gives 0, as a null one does.
    for (const ShaderTemplate* t : ms_Templates)
        if (t->m_Name == name)
            return ShaderNodeClassOf(ShaderXml::ChildText(t->m_pElement, "GFX_RESOURCE"));
    if (const Shader* s = FindShader(name)) return s->m_NodeClass;
    return 0;
}

// Sorts by group, then untextured before textured, then by translucency class. Within one group, a
// textured shader of class 1, an untextured one of class 2 and a textured one of class 0 come out
// as untextured 2, textured 0, textured 1. Each step is stable, so equal shaders keep their list
// order.
void ShaderLibrary::SortAndIndexShaders() {
    ms_SortedCount = static_cast<std::uint32_t>(ms_Shaders.size());
    std::vector<Shader*> order = ms_Shaders;
    std::stable_sort(order.begin(), order.end(),
                     [](const Shader* a, const Shader* b) { return a->m_Group < b->m_Group; });
    auto untextured = [](const Shader* s) {
        const ShaderPass* p = s->FirstPass();
        return p == nullptr || p->m_pTexture == nullptr;
    };
    auto byClass = [](const Shader* a, const Shader* b) { return a->TranslucencyClass() < b->TranslucencyClass(); };
    for (auto run = order.begin(); run != order.end();) {
        // Finds the end of the run of equal groups; the partition and both sorts stay inside it,
        // so the group order made above survives.
        auto end = std::find_if(run, order.end(), [&](const Shader* s) { return s->m_Group != (*run)->m_Group; });
        auto split = std::stable_partition(run, end, untextured);
        std::stable_sort(run, split, byClass);
        std::stable_sort(split, end, byClass);
        run = end;
    }
    for (std::size_t i = 0; i < order.size(); ++i) order[i]->m_Index = static_cast<std::uint16_t>(i);
    ms_Shaders = std::move(order);
}

void ShaderLibrary::ReleaseShaderFiles() {
    for (XmlFile* f : ms_Files) delete f;
    ms_Files.clear();
    // Templates go together with the files, because their m_pElement points into the trees just
    // deleted.
    for (ShaderTemplate* t : ms_Templates) delete t;
    ms_Templates.clear();
    ms_AliasCount = 0;
}

void ShaderLibrary::DeleteAllShaders() {
    for (Shader* s : ms_Shaders) delete s;
    ms_Shaders.clear();
    // Templates outlive their instances here. Their lists must be emptied, or GetShader would hand
    // out deleted shaders.
    for (ShaderTemplate* t : ms_Templates) t->m_Instances.clear();
    ms_SortedCount = 0;
}

bool ReadShaderRef(const XmlNode* element, const char* defaultTextureName, const char** outName,
                   ShaderTextureNames& textureNames, int* outGroup) {
    if (outName) *outName = ShaderXml::ChildText(element, "SHADER_NAME");
    if (outGroup) {
        const XmlNode* g = Child(element, "SHADER_GROUP");
        *outGroup = g ? g->NodeIntValue() : 0;
    }
    textureNames.clear();
    bool lastHad = false;
    for (const XmlNode* stage = ShaderXml::FirstStage(element); stage; stage = ShaderXml::NextStage(element, stage)) {
        // Reset for every stage, so only the last one counts: a stage with two TEX_REFs followed
        // by one with none yields two names and false.
        lastHad = false;
        for (const XmlNode* ref = Child(stage, "TEX_REF"); ref; ref = NextNamed(ref, "TEX_REF")) {
            const char* file = ShaderXml::ChildText(ref, "FILENAME");
            // A null default name gives the same null entry as "None". A TEX_REF without FILENAME
            // gives an empty string instead, which keeps its place in the list.
            if (ShaderXml::Is(file, "Default"))
                textureNames.push_back(defaultTextureName);
            else if (ShaderXml::Is(file, "None"))
                textureNames.push_back(nullptr);
            else
                textureNames.push_back(file ? file : "");
            lastHad = true;
        }
    }
    return lastHad;
}

bool IsTwoRgbaShaderName(const char* name) { return name != nullptr && std::strstr(name, "_2RGBA") != nullptr; }
