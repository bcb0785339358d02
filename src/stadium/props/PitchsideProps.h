// The pitchside objects the match-scene task makes: the four corner flags,
// the thirteen cut-scene props (hidden until a cut-scene shows one) and the
// assistant referees' flags, each a stick in the hand with a cloth flag
// that the wind blows.
//
// The cloths are the renderer's cloth grids; ClothRenderNode hands one to a
// render-order node like any mesh's render node.
#pragma once

#include "render/nodes/ClothGrid.h"
#include "render/nodes/RenderNode.h"
#include "stadium/scene/StadiumScene.h"

#include <cstdint>

class IAL0_AnimatedSkeleton;
class IAL0_Card;
struct IAL0_EventStruct;

// A cloth grid drawn through the render graph.
class ClothRenderNode : public RenderNode {
public:
    explicit ClothRenderNode(ClothGrid* cloth);
    void Draw(const Camera& camera, DrawList& list, TextureList* textures, const DrawContext* context) override;
    int GetShaderIndex() const override;
    std::uint32_t GetSortKey() const override;
    bool IsOpaque() const override;
    bool IsSemiTransparent() const override;
    ClothGrid* m_pCloth;
};

// ------------------------------------------------------------ corner flags

class CornerFlag : public MeshSceneNode {
public:
    static const Vec4 kPositions[4];
    explicit CornerFlag(int corner);
    ~CornerFlag() override;
    int Cull(DrawList& list, const Camera& camera) override;
    // Nothing while a cut-scene's corner post stands in for the flags.
    void Render() override;

    Matrix44 m_World{};
    Vec4 m_Position{};
    int m_Corner = 0;
};
// Set from a cut-scene's corner bit: the four corner flags are not drawn.
extern std::int32_t gHideCornerFlags;

// ------------------------------------------------------------------ props

class SceneProp : public MeshSceneNode {
public:
    static constexpr int kProps = 13;
    static constexpr int kClothPost = 12;

    SceneProp(const char* entityName, int index);
    ~SceneProp() override;
    // 5 when shown, 0 when hidden.
    int Cull(DrawList&, const Camera&) override { return m_Visible ? 5 : 0; }
    void Update() override;
    void ResetCloth();
    // The prop of an index, null when none was made.
    static SceneProp* Get(int index) { return index >= 0 && index < kProps ? ms_Table[index] : nullptr; }

    Matrix44 m_World{};
    Matrix44 m_Unscaled{};
    Vec4 m_Position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 m_Angles{};
    ClothGrid* m_pCloth = nullptr;
    Matrix44* m_pAttach = nullptr;  // the cloth's, in its own block
    ClothRenderNode* m_pClothNode = nullptr;
    int m_Index = 0;
    std::int32_t m_Visible = 0;

private:
    static SceneProp* ms_Table[kProps];
};

// ---------------------------------------------------------- linesman flags

// What the flag asks of the person carrying it (the people's models answer;
// the stadium does not know them).
struct LinesmanPersonHooks {
    // The world matrix of the hand bone (12 right, 18 left: the matrix
    // number after the skeleton's leading one) and the person's scale;
    // false when the person cannot answer.
    bool (*handMatrix)(void* person, int bone, Matrix44& out) = nullptr;
    float (*scale)(void* person) = nullptr;
    bool (*hidden)(void* person) = nullptr;
    bool (*mirrored)(void* person) = nullptr;
};
void SetLinesmanPersonHooks(const LinesmanPersonHooks& hooks);

class LinesmanFlag : public MeshSceneNode {
public:
    static constexpr int kRightHand = 12, kLeftHand = 18;
    static constexpr int kClothSize = 5;
    static constexpr float kClothSpacing = 7.6f;

    // The flag of a linesman (index 0 or 1) in the person's hand.
    LinesmanFlag(int index, void* person, const char* entityName);
    // The entity-list's held model: no person, it stands where it is put.
    explicit LinesmanFlag(const char* entityName);
    ~LinesmanFlag() override;

    int Cull(DrawList& list, const Camera& camera) override;
    void Update() override { AttachToBone(m_HandBone); }

    // The "Defaults.xml" offsets of this flag's index (null root: none).
    void LoadDefaults(const XmlNode* root);
    void LoadDefaults();
    void SetHandOffsets(int hand, const Vec4& translation, const Vec4& rotation, const Vec4& clothTranslation,
                        const Vec4& clothRotation);
    void SelectHand(int left) { m_HandBone = left ? kLeftHand : kRightHand; }
    // A hand change of the animation: code 0 the left hand, 1 the right;
    // only for this flag's person.
    void OnHandEvent(int code, const void* person);
    // Skeleton event 131: kind 0 asks for the hand value (mirrored
    // animations swap it).
    void OnSkeletonHandEvent(int kind, int handValue);
    // The call-back of event 131 on a linesman's skeleton (user data: the
    // flag's index + 1, so that a flag gone hears nothing); the payload
    // {value, 0, hand value, kind}.
    static constexpr std::uint32_t kHandEvent = 131;
    static int OnHandSkeletonEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct* event, void* user);
    void OnHandRecord(const void* event);
    void AttachToBone(int bone);
    void ResetCloth();
    static LinesmanFlag* Get(int index) { return index == 0 || index == 1 ? ms_Table[index] : nullptr; }

    Matrix44 m_World{};
    // Where a flag without a person stands (the hand's place for the offsets).
    Matrix44 m_Stand{};
    Matrix44* m_pClothMatrix = nullptr;  // its own block: the cloth's chain reads it
    Matrix44 m_Hold[2]{}, m_ClothOffset[2]{}, m_ScaleMatrix[2]{};
    Vec4 m_LastPosition{};
    ClothGrid* m_pCloth = nullptr;
    ClothRenderNode* m_pClothNode = nullptr;
    void* m_pPerson = nullptr;
    int m_Index = 0;
    std::int32_t m_Active = 1;
    std::int32_t m_Visible = 0;
    float m_PersonScale = 1.0f;
    int m_HandBone = kRightHand;
    int m_Resets = 0;

private:
    void Setup();
    static LinesmanFlag* ms_Table[2];
};
// The process-wide hand-change event: {hand code, a word, the person}.
struct HandChangeRecord {
    int code;
    int word;
    const void* person;
};
void SendHandChange(const HandChangeRecord& record);
