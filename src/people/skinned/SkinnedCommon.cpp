/*
 * Supplies the steps the skinned meshes have in common: reading file words, matching instance
 * names, picking shaders and building transfer chains. The functions hold no state of their own,
 * but BuildChain works in the one scratchpad, so whatever lies there is overwritten. Its caller
 * hands in a function that writes the chain and receives a heap block it must free.
 */
#include "people/skinned/SkinnedCommon.h"

#include "foundation/MemPool.h"
#include "platform/kernel/Kernel.h"
#include "render/Camera.h"
#include "render/frame/DmaStream.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"
#include "render/shaders/ShaderXml.h"

#include <cstring>

namespace Skinned {
namespace {
constexpr std::uint32_t kScratchpadChainBytes = 16 * 1024;
}

// Copied bytewise because a word of a file image may lie at any alignment.
std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

int ElementBytes(std::uint32_t format) {
    static const int kBytes[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 8};
    return kBytes[format & 15];
}

bool PatternMatches(const char* pattern, const std::string& name) {
    if (pattern == nullptr) return false;
    if (pattern[0] == '*') {
        // The name is cut at its first bar: "*|HEAD" against "BODY|HEAD" compares from index 5,
        // "HEAD" with "HEAD". A name without a bar never matches a star pattern.
        const std::size_t bar = name.find('|');
        if (bar == std::string::npos || pattern[1] == '\0') return false;
        return name.compare(bar + 1, std::string::npos, pattern + 2) == 0;
    }
    return name == pattern;
}

bool DrawnInPass(const Shader* shader, int pass) { return shader != nullptr && pass == 0; }

std::uint64_t FirstPassPrim(Shader* shader) {
    if (shader == nullptr) return 0;
    shader->FirstStage();
    const ShaderPass* pass = shader->FirstStagePass();
    // The mask keeps 11 bits, the width of a GIF tag's PRIM field.
    return pass != nullptr ? pass->m_PrimBits & 0x7FF : 0;
}

void AppendTransformBlock(DmaStream& s, const Matrix44& draw, const Camera& camera) {
    Matrix44 screen, clip;
    Matrix44Vu0::Multiply(screen, draw, camera.V1());
    Matrix44Vu0::Multiply(clip, draw, camera.V2());
    s.AppendBytes(&draw, 64);
    s.AppendBytes(&screen, 64);
    s.AppendBytes(&clip, 64);
}

Shader* ReadSubMeshShader(const XmlNode* subMesh, const char* pathPrefix, const char* shaderName) {
    const XmlNode* ref = ShaderXml::Child(subMesh, "SHADER_REF");
    const char* name = nullptr;
    ShaderTextureNames textures;
    int group = 0;
    const bool read = ref != nullptr && ReadShaderRef(ref, "NO_DEFAULT_TEX_NAME", &name, textures, &group);
    // A given name replaces only the name: textures and group read from the reference still go to
    // GetShader. Without a readable reference the shader is looked up by name alone.
    if (shaderName != nullptr) name = shaderName;
    if (name == nullptr) return nullptr;
    if (read) return ShaderLibrary::GetShader(name, pathPrefix != nullptr ? pathPrefix : "", textures, group);
    return ShaderLibrary::FindShader(name);
}

std::uint8_t* BuildChain(const std::function<void(DmaStream&)>& write, std::uint32_t* quadwords) {
    *quadwords = 0;
    std::uint8_t* area = kvoScratchpad();
    DmaStream s;
    s.Open(area, kScratchpadChainBytes, nullptr);
    write(s);
    s.AlignTo64();
    const bool overflowed = s.Overflowed();
    const std::uint32_t bytes = s.BytesUsed();
    // The stream keeps room for an END tag it never needs here.
    s.m_pStart = nullptr;
    if (overflowed || bytes == 0) return nullptr;
    auto* block = static_cast<std::uint8_t*>(MemAlign(64, bytes));
    if (block == nullptr) return nullptr;
    CMemPoolGlobal::globalHeap.SetBlockType(block, 2);
    // The first wait frees the channel for this transfer; the second keeps the scratchpad from
    // being reused, and the block from being read, before the copy is complete.
    ScratchpadChannel::Wait();
    ScratchpadChannel::Start(area, bytes / 16, block);
    ScratchpadChannel::Wait();
    *quadwords = bytes / 16;
    return block;
}

}  // namespace Skinned
