/*
 * Builds a shader from its XML element as a list of stages, each with its passes and, when
 * registers are left changed, a restore pass. One GsStateTracker runs through all the stages, so
 * passes have to be constructed in drawing order. The shader owns its stages and a stage owns its
 * passes. Afterwards callers step through them with two cursors stored in the shader itself:
 * FirstStage or NextStage picks the stage, then FirstStagePass and NextStagePass go through its
 * passes until null. Because of those shared cursors, two walks over one shader cannot be
 * interleaved.
 */
#include "render/shaders/Shader.h"

#include "foundation/XmlNode.h"
#include "render/shaders/GsStateTracker.h"
#include "render/shaders/ShaderPass.h"
#include "render/shaders/ShaderXml.h"

#include <cstdio>

using ShaderXml::Child;
using ShaderXml::NextNamed;

int ShaderNodeClassOf(const char* value) {
    // The position in this table is the class number, for example 2 for PreLit_Tex_Rsm, so entries
    // must keep their order. The 20 passed to Lookup is the table's length and has to change with
    // it.
    static const char* const kClasses[] = {"Undefined",
                                           "PreLit_Rsm",
                                           "PreLit_Tex_Rsm",
                                           "PreLit_Tex_SuperSample4_Rsm",
                                           "PreLit_Spec_Tex_Rsm",
                                           "Lit_Rsm",
                                           "Lit_Tex_Rsm",
                                           "PreLit_Tex_2Pass_Rsm",
                                           "Lit_Tex_2Pass_Rsm",
                                           "PitchGrass_Rsm",
                                           "PitchGrassPattern_Rsm",
                                           "PitchMarkings_Rsm",
                                           "PitchWear_Rsm",
                                           "GroundReflection_Rsm",
                                           "Ground_Rsm",
                                           "GroundDetail_Rsm",
                                           "CloudShadow_Rsm",
                                           "Shadow_Rsm",
                                           "PreLit_Tex_GoalNet_Rsm",
                                           "PreLit_Tex_Crowd_Rsm"};
    return value ? ShaderXml::Lookup(value, kClasses, 20) : 0;
}

// The restore pass is null for a stage that left the registers at their defaults, and delete
// accepts that.
RenderStage::~RenderStage() {
    for (ShaderPass* p : m_Passes) delete p;
    delete m_pRestorePass;
}

namespace {

// The translucency bits of a TRANSLUCENCY element's TYPE children.
std::uint8_t ReadTranslucency(const XmlNode* t) {
    // Several TYPE children add up: Opaque with SemiTrans gives 1 | 2 = 3, and then both IsOpaque
    // and IsSemiTrans hold.
    std::uint8_t flags = 0;
    for (const XmlNode* type = Child(t, "TYPE"); type; type = NextNamed(type, "TYPE")) {
        const char* v = type->NodeStringValue();
        if (ShaderXml::Is(v, "Opaque")) flags |= Shader::kOpaque;
        if (ShaderXml::Is(v, "SemiTrans")) flags |= Shader::kSemiTrans;
        if (ShaderXml::Is(v, "FullyTrans")) flags |= Shader::kFullyTrans;
    }
    return flags;
}

}  // namespace

Shader::Shader(const XmlNode* element, const char* directory, GsStateTracker& tracker, int defaultGroup,
               const ShaderTextureNames* textureNames, int instance, int ordinal)
    : m_Ordinal(static_cast<std::int16_t>(ordinal)) {
    if (textureNames) {
        // Room enough for any int: "Ti", up to 11 characters, "_" and the end mark make 15.
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "Ti%d_", instance);
        // Instance 3 of a shader labelled Grass is named Ti3_Grass.
        m_Name = prefix;
        for (const char* n : *textureNames) {
            m_TextureNames.emplace_back(n ? n : "");
            // Kept beside the text because a null name is stored as an empty string, and the text
            // alone could not tell the two apart.
            m_TextureGiven.push_back(n != nullptr);
        }
    }
    const XmlNode* label = Child(element, "PLABEL");
    if (label) m_Name += label->NodeStringValue();
    m_NameLength = static_cast<std::uint8_t>(m_Name.size());

    const XmlNode* groupNode = Child(element, "GROUP");
    std::size_t t = 0;  // the texture name of the next pass, over all stages
    auto textureName = [&]() -> const char* {
        // Passes beyond the end of the list get null, the same as when no list was given.
        if (!textureNames || t >= textureNames->size()) return nullptr;
        return (*textureNames)[t];
    };
    for (const XmlNode* stageNode = ShaderXml::FirstStage(element); stageNode;
         stageNode = ShaderXml::NextStage(element, stageNode)) {
        const XmlNode* firstPass = Child(stageNode, "RENDER_PASS");
        if (firstPass == nullptr) continue;  // a stage without passes adds nothing
        auto* stage = new RenderStage;
        m_Stages.push_back(stage);
        int number = 1;
        // The number restarts at 1 in every stage while t runs on, so texture names are matched to
        // passes across the whole shader.
        for (const XmlNode* p = firstPass; p; p = NextNamed(p, "RENDER_PASS"), ++number, ++t)
            stage->m_Passes.push_back(new ShaderPass(this, p, directory, tracker, number, textureName()));
        // Objects draw 1, 2 ... n, 1, 2 ...: pass 1 must also undo what the
        // last pass left changed. It is built again against a copy of the
        // tracker so that the stage's own restore pass is not affected.
        if (stage->m_Passes.size() > 1) {
            GsStateTracker copy = tracker;
            // By now t is past this stage. If a first stage had 3 passes and this one has 2, t is
            // 5 and this stage's first name is at 5 - 2 = 3.
            const std::size_t firstT = t - stage->m_Passes.size();
            const char* name = textureNames && firstT < textureNames->size() ? (*textureNames)[firstT] : nullptr;
            delete stage->m_Passes[0];
            stage->m_Passes[0] = new ShaderPass(this, firstPass, directory, copy, 1, name);
        }
        // Also applies to a stage with a single pass, which is not built twice. The restore pass
        // is numbered after the last one, so 3 in a stage of two passes.
        if (!tracker.IsClean())
            stage->m_pRestorePass = new ShaderPass(this, tracker, static_cast<int>(stage->m_Passes.size()) + 1);

        // Just the stage's first pass is asked, and each stage overwrites the flags, so the last
        // stage with passes decides for the shader. A TRANSLUCENCY element without a known TYPE
        // leaves 0, which is not replaced by kOpaque.
        if (const XmlNode* tr = Child(firstPass, "TRANSLUCENCY"))
            m_TranslucencyFlags = ReadTranslucency(tr);
        else if (const std::uint8_t kind = stage->m_Passes[0]->TextureTransparencyKind())
            m_TranslucencyFlags = kind;
        else
            m_TranslucencyFlags = kOpaque;  // neither given nor a texture's: drawn with the opaque half
        for (ShaderPass* p : stage->m_Passes) p->UpdateNeedsTestAndZBuffer();
        if (stage->m_pRestorePass) stage->m_pRestorePass->UpdateNeedsTestAndZBuffer();
    }
    m_Group = static_cast<std::int16_t>(groupNode ? groupNode->NodeIntValue() : defaultGroup);
    m_NodeClass = static_cast<std::uint16_t>(ShaderNodeClassOf(ShaderXml::ChildText(element, "GFX_RESOURCE")));
}

Shader::~Shader() {
    for (RenderStage* s : m_Stages) delete s;
}

int Shader::TranslucencyClass() const {
    // Semi-transparent wins when both bits are set: flags 6 give 2, not 1.
    if (m_TranslucencyFlags & kSemiTrans) return 2;
    if (m_TranslucencyFlags & kFullyTrans) return 1;
    return 0;
}

// Reads the stage list directly and leaves the walking cursors alone, so it may be called in the
// middle of a walk.
const ShaderPass* Shader::FirstPass() const {
    if (m_Stages.empty() || m_Stages.back()->m_Passes.empty()) return nullptr;
    return m_Stages.back()->m_Passes.front();
}

RenderStage* Shader::FirstStage() {
    m_StageCursor = 0;
    m_PassCursor = 0;
    return m_Stages.empty() ? nullptr : m_Stages[0];
}

RenderStage* Shader::NextStage() {
    // Written as cursor + 1 so that an empty list works too; size() - 1 would wrap around. On null
    // the cursors stay on the last stage.
    if (m_StageCursor + 1 >= m_Stages.size()) return nullptr;
    ++m_StageCursor;
    m_PassCursor = 0;
    return m_Stages[m_StageCursor];
}

ShaderPass* Shader::FirstStagePass() {
    // Starts the current stage again, whichever pass the walk had reached.
    m_PassCursor = 0;
    if (m_StageCursor >= m_Stages.size() || m_Stages[m_StageCursor]->m_Passes.empty()) return nullptr;
    return m_Stages[m_StageCursor]->m_Passes[0];
}

ShaderPass* Shader::NextStagePass() {
    if (m_StageCursor >= m_Stages.size()) return nullptr;
    const auto& passes = m_Stages[m_StageCursor]->m_Passes;
    // The cursor names the pass handed out last, and a new stage sets it to 0. Calling this
    // straight after NextStage therefore returns the stage's second pass; FirstStagePass must come
    // first. At the end the cursor stays put, so further calls keep returning null.
    if (m_PassCursor + 1 >= passes.size()) return nullptr;
    return passes[++m_PassCursor];
}
