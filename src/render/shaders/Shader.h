// A shader: named render stages of passes, with the draw-order index,
// group and translucency that render nodes and render-order leaves read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GsStateTracker;
class ShaderPass;
class XmlNode;

// The texture names a template instance is made for, one per pass over all
// stages; a null entry stands for no texture (and matches any).
using ShaderTextureNames = std::vector<const char*>;

class RenderStage {
public:
    RenderStage() = default;
    ~RenderStage();
    RenderStage(const RenderStage&) = delete;
    RenderStage& operator=(const RenderStage&) = delete;

    std::vector<ShaderPass*> m_Passes;  // numbered from 1
    ShaderPass* m_pRestorePass = nullptr;
};

class Shader {
public:
    enum : std::uint8_t { kOpaque = 1, kSemiTrans = 2, kFullyTrans = 4 };

    // Builds the shader from a SHADER element: "Ti<instance>_" before the
    // name when texture names are given. The tracker is reset by the caller.
    Shader(const XmlNode* element, const char* directory, GsStateTracker& tracker, int defaultGroup,
           const ShaderTextureNames* textureNames, int instance, int ordinal);
    virtual ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    const char* GetName() const { return m_Name.c_str(); }
    bool IsOpaque() const { return (m_TranslucencyFlags & kOpaque) != 0; }
    bool IsSemiTrans() const { return (m_TranslucencyFlags & kSemiTrans) != 0; }
    // 2 semi-transparent, 1 fully transparent, 0 opaque or none: the sort key.
    int TranslucencyClass() const;
    // The first pass of the stage built last, or null.
    const ShaderPass* FirstPass() const;

    // Walking the passes: stage by stage, pass by pass.
    RenderStage* FirstStage();
    RenderStage* NextStage();
    ShaderPass* FirstStagePass();
    ShaderPass* NextStagePass();

    std::string m_Name;
    std::uint16_t m_Index = 0;
    std::int16_t m_Group = 0;
    std::int16_t m_Ordinal = 0;
    std::uint8_t m_TranslucencyFlags = 0;
    std::uint16_t m_NodeClass = 0;
    std::vector<RenderStage*> m_Stages;
    std::size_t m_StageCursor = 0;
    std::size_t m_PassCursor = 0;
    std::uint8_t m_NameLength = 0;

    // The texture names an instance was made for (null entries as empty).
    std::vector<std::string> m_TextureNames;
    std::vector<bool> m_TextureGiven;
};

// A SHADER element whose passes name symbolic textures: instances are made
// from it per texture set and group.
class ShaderTemplate {
public:
    std::string m_Name;  // the PLABEL value, whole
    const XmlNode* m_pElement = nullptr;
    std::int16_t m_InstanceCounter = 1;
    std::int16_t m_Ordinal = 0;
    std::vector<Shader*> m_Instances;
};

// The node class of a "GFX_RESOURCE" value (0 none, 20 unknown) and the VU1
// program of a "RENDERER" value (0 none, 17 unknown).
int ShaderNodeClassOf(const char* value);
int ShaderRendererOf(const char* value);
