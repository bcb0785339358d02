// The global list of shaders read from shader files and mesh descriptions,
// with second names (aliases), per-texture-set instances of templates, and
// the draw order that render-order leaves sort by. Main thread only.
#pragma once

#include "render/shaders/GsStateTracker.h"
#include "render/shaders/Shader.h"

#include <cstdint>
#include <vector>

class XmlFile;
class XmlNode;

class ShaderLibrary {
public:
    static constexpr int kAliases = 16;
    static constexpr int kAliasNameBytes = 24;  // 23 characters and the terminator

    // Reads directory + fileName (a compiled XML file, kept loaded for the
    // templates) with the filter name ("InGame", "OutGame", or null for
    // every element). False when the file is missing or damaged: it then
    // loads no shader.
    static bool LoadShaderFile(const char* fileName, const char* directory, const char* filterName);
    // The SHADER elements under a mesh description's root: every element
    // that passes the filter becomes a shader at the front of the list.
    static void LoadShadersForMesh(const XmlNode* meshDescription, const char* directory, const char* filterName);
    // Sorts the list into draw order and numbers it.
    static void SortAndIndexShaders();
    static Shader* FindShader(const char* name);
    // The instance of the template name for these textures and group, made
    // when none matches; null when no template bears the name.
    static Shader* GetShader(const char* name, const char* directory, const ShaderTextureNames& textureNames,
                             int group);
    static int GetShaderNodeClass(const char* name);
    static const char* ResolveAlias(const char* name);
    // A second name of a shader: its entry, or -1 (nothing written) when the
    // table is full or a name is longer than 23 characters.
    static int AddAlias(const char* alias, const char* target);
    // Frees the kept files and the templates and empties the alias table;
    // instances already made stay in the list.
    static void ReleaseShaderFiles();
    static void DeleteAllShaders();

    struct Alias {
        char m_Alias[kAliasNameBytes];
        char m_Target[kAliasNameBytes];
    };

    static std::vector<Shader*>& ms_Shaders;
    static std::uint32_t ms_SortedCount;
    static std::uint16_t ms_ShaderCounter;
    static std::vector<XmlFile*>& ms_Files;
    static std::vector<ShaderTemplate*>& ms_Templates;
    static Alias ms_Aliases[kAliases];
    static int ms_AliasCount;
    static GsStateTracker ms_Tracker;

private:
    static void ReadShaders(const XmlNode* root, const char* directory, const char* filterName, bool fromFile);
};

// Reads a SHADER_REF: the shader's name, its group (0 when absent) and one
// texture name per TEX_REF of every stage ("Default" gives the default
// name, "None" a null entry). True when the last stage had a TEX_REF.
bool ReadShaderRef(const XmlNode* element, const char* defaultTextureName, const char** outName,
                   ShaderTextureNames& textureNames, int* outGroup);
// True for the shaders of two-colour vertex data.
bool IsTwoRgbaShaderName(const char* name);
