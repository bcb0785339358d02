// One pass of a shader: its drawing settings and a prebuilt packet of GS
// register writes (A+D), built once when the shader file is read and
// referenced from the draw list by each draw. The emitters add what the
// packet cannot hold: the frame-buffer write mask, the alpha and depth
// tests against the draw list's defaults, and afterwards their restores.
#pragma once

#include <cstdint>
#include <string>

class DrawList;
class GsStateTracker;
class Shader;
class Texture;
class XmlNode;

class ShaderPass {
public:
    // PRIM bits: triangle strip, Gouraud, textured, fogged, alpha blended.
    static constexpr std::uint16_t kDefaultPrim = 0x7C;
    // TEX1 bits without a FILTER: bilinear, bilinear within the nearest
    // level, K -11.0; TEX0 bits without TCC and TFX: RGBA, modulate.
    static constexpr std::uint64_t kDefaultTex1 = 0xF5000000120ull;
    static constexpr std::uint64_t kDefaultTex0 = 1ull << 34;

    // A pass from a RENDER_PASS element; textureName is the name supplied
    // for a symbolic texture (or null).
    ShaderPass(Shader* shader, const XmlNode* element, const char* directory, GsStateTracker& tracker, int passNumber,
               const char* textureName);
    // The restore pass of a stage: only the defaults of registers that the
    // stage's passes left changed.
    ShaderPass(Shader* shader, GsStateTracker& tracker, int passNumber);
    ~ShaderPass();
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    // Whether the emitters write TEST_1 and ZBUF_1: the shader is both
    // opaque and semi-transparent, or the pass has one of the tests.
    bool NeedsTestAndZBuffer() const;
    void UpdateNeedsTestAndZBuffer() { m_NeedsTestAndZBuffer = NeedsTestAndZBuffer(); }

    // Before drawing with the pass: the packet, the frame mask, the tests.
    void AddGsStateWithFrameMask(DrawList& list) const;
    // After drawing: the scene fog colour, the full FRAME_1, the default tests.
    void AddGsStateWithTestAndZBuffer(DrawList& list) const;
    // The packet alone.
    void AddGsStateRef(DrawList& list) const;
    // TEST_1 and ZBUF_1 for the pass (a GIF tag and two writes); 48 bytes.
    int AddTestAndZBuffer(DrawList& list) const;
    // The same register blocks unpacked to VU1 data memory at vuAddress, for
    // programs that send them to the GS themselves; bytes appended.
    int AddGsStateWithFrameMaskToVu1(DrawList& list, std::uint32_t vuAddress, int last) const;
    int AddGsStateWithTestAndZBufferToVu1(DrawList& list, std::uint32_t vuAddress, int last) const;

    // The texture manager's id of a texture name, -1 when none.
    static int TextureIdOf(const char* name);
    // The transparency kind of the pass's texture (1 opaque, 2 semi-, 4
    // fully transparent), 0 without a texture.
    std::uint8_t TextureTransparencyKind() const;

    // The TEST_1 and ZBUF_1 values the pass selects given the draw list's.
    std::uint64_t TestValue(const DrawList& list) const;
    std::uint64_t ZbufValue(const DrawList& list) const;

    Shader* m_pShader;
    std::uint16_t m_PrimBits = kDefaultPrim;
    std::uint8_t m_Renderer = 0;
    std::uint8_t m_PacketSize = 0;
    std::uint8_t* m_pPacket = nullptr;
    Texture* m_pTexture = nullptr;
    bool m_AlphaTest = false;
    bool m_DestAlphaTest = false;
    bool m_DepthTest = false;
    std::uint64_t m_TestBits = 0;
    std::uint64_t m_ZbufBits = 0;
    std::uint8_t m_FlatColour[4] = {0, 0, 0, 0};
    bool m_OwnFogColour = false;
    bool m_NeedsTestAndZBuffer = false;
    bool m_FrameMaskGiven = false;
    std::uint32_t m_FrameMask = 0;

    // The texture the pass asks for: its name (empty for none), the file,
    // the streaming mode (texel and CLUT class), the streaming context and
    // the filter and texture-function bits handed to the texture.
    std::string m_TextureName;
    std::string m_TexturePath;
    int m_StreamingMode = 0;
    int m_StreamingContext = 0;
    std::uint64_t m_Tex1Bits = kDefaultTex1;
    std::uint64_t m_Tex0Bits = kDefaultTex0;

private:
    class Builder;
    void ReadElement(const XmlNode* element, const char* directory, GsStateTracker& tracker, int passNumber,
                     const char* textureName, Builder& out);
    void ReadTexture(const XmlNode* texture, const char* directory, const char* textureName);
    void BindTexture();
    void Finish(GsStateTracker& tracker, int passNumber, Builder& out);
    // The register writes of the emitters: FRAME_1 with the mask and the
    // tests; the fog colour, FRAME_1 and the tests put back.
    void AppendMaskAndTests(DrawList& list) const;
    void AppendRestores(DrawList& list) const;
};
