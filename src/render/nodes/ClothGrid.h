// Cloth grids: a textured rectangle of columns x rows vertices that a small
// Verlet simulation moves every frame (the linesman's flag, the toilet rolls
// the crowd throws). The step runs as VU0 program 4 of set B fed by a
// prebuilt VIF0 chain; the CPU keeps the current and previous positions and
// draws the grid as one triangle strip, split into bands of at most 60
// vertices, through VU1 with prebuilt per-band chains.
//
// Vertices are stored column after column (element column x rows + row);
// a vertex is pinned when its fourth word is the integer 1, and a pinned
// vertex's position is relative to the owner's attach matrix. Strip
// positions are integers of ten times each coordinate; the draw scales them
// back by 0.1.
//
// The chains hold the addresses of the cloth's own buffers and of the
// owner's attach matrix: the matrix must stay where it is while the cloth
// lives.
#pragma once

#include "foundation/MathUtil.h"
#include "platform/vu/programs/Vu0Programs.h"

#include <cstddef>
#include <cstdint>

class Camera;
class DrawList;
class Shader;
class TextureList;
class Volume;
class XmlNode;

class ClothGrid {
public:
    static constexpr int kMaxCloths = 50;
    static constexpr int kResultAreaBytes = 16 * 1024;

    ClothGrid(const char* textureName, const char* ownerName, std::uint16_t columns, std::uint16_t rows,
              const float* uRange, const float* vRange, float spacingX, float spacingY);
    virtual ~ClothGrid();
    ClothGrid(const ClothGrid&) = delete;
    ClothGrid& operator=(const ClothGrid&) = delete;

    virtual void Draw(const Camera& camera, DrawList& list, TextureList* textures, const void* context);
    virtual int GetShaderIndex() const;
    virtual std::uint32_t GetSortKey() const;
    virtual bool IsOpaque() const;
    virtual bool IsSemiTransparent() const;
    virtual void SetTexture(const char* textureName, const char* ownerName);
    virtual bool ShouldSimulate() const;
    virtual void PinVertex(int column, int row);
    // The software stages of the step, over the same data as the program.
    virtual void Relax(Vu0Programs::ClothVertex* vertices);
    virtual void IntegrateAll(Vu0Programs::ClothVertex* vertices, Vu0Programs::ClothVertex* previous);
    virtual void OnPinnedVertex(Vu0Programs::ClothVertex*, Vu0Programs::ClothVertex&, Vu0Programs::ClothVertex&,
                                int) {}
    virtual void IntegrateVertex(Vu0Programs::ClothVertex* vertices, Vu0Programs::ClothVertex& vertex,
                                 Vu0Programs::ClothVertex& previous, int index);

    // Reads "Physics\<name>" once (a second call does nothing). KAPPA,
    // LAMBDA and NODE_MASS are needed, DAMPING is optional; without a
    // NODE_MASS, or with 0, the cloth hangs unstepped (a debug line says so).
    void LoadPhysicsParameters(const char* name);
    // From an attached image (the fuzzer and tests); false when unreadable.
    bool LoadPhysicsFromImage(void* image, std::size_t bytes);
    void SetAttachMatrix(const Matrix44* matrix);
    // Upward keeps the pins; downward clears them. keep leaves the current
    // positions and only copies them to the previous ones.
    void ResetVertices(bool upward, bool keep);
    // Every unpinned vertex (and its previous copy) carried by m.
    void SettleVertices(const Matrix44& m);
    // The force on every node in x and z (a wind), per step; y keeps gravity.
    void SetForceStep(float x, float z);
    void UpdateBounds(const Vu0Programs::ClothVertex* vertices);
    // The volume test of the owner's entity: 2 or 5 visible.
    int TestVisibility(const Matrix44* world);
    // The strip written from positions given in world space (replays).
    void WriteStrip(const Vu0Programs::ClothVertex* world);
    // One whole step on the CPU: pins carried to world space, the
    // integration and the relaxation passes, the strip written. The same
    // results as the program.
    void StepOnHost();

    // Steps every registered cloth that should simulate and is not culled.
    static void UpdateAll();
    static void ClearRegistry();
    static int RegisteredCount() { return ms_Count; }
    static ClothGrid* Registered(int i) { return i >= 0 && i < ms_Count ? ms_Registry[i] : nullptr; }
    // A paused replay advances the cloths one step in the next update.
    static void StepOnce() { ms_StepOnce = true; }
    // The colour the next cloth takes (and clears).
    static void SetColourOverride(const std::uint8_t rgba[4]);

    bool IsRegistered() const { return m_bRegistered; }
    bool IsPhysicsUsable() const { return m_bPhysicsLoaded != 0 && m_vNodeMass.x != 0.0f; }
    bool IsBuilt() const { return m_pPositions != nullptr && m_apBandChains != nullptr; }
    Vu0Programs::ClothVertex* Positions() { return m_pPositions; }
    Vu0Programs::ClothVertex* PreviousPositions() { return m_pPrevPositions; }
    const std::int32_t* StripPositions() const { return m_pStripPositions; }
    const std::uint8_t* BandChain(int band) const { return band < m_nBands ? m_apBandChains[band] : nullptr; }
    const std::uint8_t* PhysicsChain() const { return m_PhysicsChain; }

    Vec4 m_vKappa{0.5f, 0.0f, 0.0f, 0.0f};
    Vec4 m_vGravityStep{};
    int m_bPhysicsLoaded = 0;
    Vec4 m_vNodeMass{};
    Shader* m_pShader = nullptr;
    std::uint8_t m_nBands = 0;
    std::uint8_t** m_apBandChains = nullptr;
    std::uint8_t** m_apBandColours = nullptr;
    std::uint8_t m_Colour[4] = {128, 128, 128, 128};
    const Matrix44* m_pAttachMatrix = nullptr;
    std::int32_t* m_pStripPositions = nullptr;
    Vu0Programs::ClothVertex* m_pPositions = nullptr;
    Vu0Programs::ClothVertex* m_pPrevPositions = nullptr;
    std::uint16_t m_nColumns = 0, m_nRows = 0, m_nVertices = 0;
    float m_fSpacingX = 0.0f, m_fSpacingY = 0.0f;
    int m_bShadowed = 1;
    float m_vTexU[2] = {0.0f, 1.0f}, m_vTexV[2] = {0.0f, 1.0f};
    std::uint16_t m_nStripVertices = 0, m_nStripColumns = 0, m_nStripRows = 0, m_nStripOrder = 0;
    int m_bActive = 0;
    int m_bFrozen = 0;
    float m_fDamping = 1.0f;
    int m_bCulled = 0;
    Volume* m_pVolume = nullptr;
    float m_Bounds[6] = {-200000.0f, 200000.0f, -200000.0f, 200000.0f, -200000.0f, 200000.0f};
    float m_fShadowFactor = 1.0f;

private:
    void BuildStripChains();
    void ApplyPhysics(const XmlNode* root);
    std::uint32_t AttachAddress();
    void BuildPhysicsChain();
    void WritePhysicsWords();
    void RefreshBandColours();
    // Steps 1 and 2 of one cloth's step; the results wait in VU0 memory
    // until CollectResults copies them to the result area.
    void StartStep(std::uint32_t program);
    void CollectResults(std::uint8_t* area);
    void StoreResults(const std::uint8_t* area);

    std::uint8_t* m_PhysicsChain = nullptr;  // 10 quadwords, 64-byte aligned
    Matrix44* m_pAttachCopy = nullptr;       // the REF's matrix when the owner's has no DMA address
    bool m_bRegistered = false;

    static ClothGrid* ms_Registry[kMaxCloths];
    static int ms_Count;
    static bool ms_StepOnce;
};

// The kind owners make; the attach matrix starts cleared.
class ClothGridNode : public ClothGrid {
public:
    ClothGridNode(const char* textureName, const char* ownerName, std::uint16_t columns, std::uint16_t rows,
                  const float* uRange, const float* vRange, float spacingX, float spacingY)
        : ClothGrid(textureName, ownerName, columns, rows, uRange, vRange, spacingX, spacingY) {
        m_pAttachMatrix = nullptr;
    }
};

// The LAMBDA every cloth shares (read, used by no step).
float ClothLambda();
