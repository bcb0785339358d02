// Live 3D models inside menus: a footballer (skinned meshes on an animated
// skeleton, with extras that follow one of its joints) that turns and
// zooms smoothly between framings, and a rigid model under matrices its
// creator owns. Each renders into an off-screen target that exists while
// the front end runs and is shown through a smoothed picture.
#pragma once

#include "foundation/MathUtil.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "render/nodes/RenderNode.h"

#include <cstdint>
#include <list>

class Camera;
class ChunkBlock;
class HardSkinnedModel;
class HardSkinnedPose;
class IAL0_AnimatedSkeleton;
class IAL0_Animation;
class IAL0_AnimationCard;
class JointLinkList;
class LightSet;
class MenuMultiPassBitmap;
class RenderTarget;
class RigidMesh;
class SoftSkinnedModel;
class SoftSkinnedPose;
struct Attachment;

using DrawPriority = int;

// Set by every render of a menu view; the menus' video memory reset clears it.
extern std::int32_t gMenuViewRendered;

// The view size of a camera showing a picture of that size: its width in
// pixels at the display's aspect (16/9 in widescreen, else 4/3).
float MenuViewWidth(float pictureWidth, bool wideScreen);

class MenuPlayer : public MenuGraphic {
public:
    enum eAnimations { kStand = 0, kTurnWithBall = 1 };

    class MenuPlayerExtra {
    public:
        MenuPlayerExtra(MenuPlayer* owner, const char* skeletonFile);
        ~MenuPlayerExtra();
        MenuPlayerExtra(const MenuPlayerExtra&) = delete;
        MenuPlayerExtra& operator=(const MenuPlayerExtra&) = delete;
        void AddHardMesh(const char* name, DrawPriority priority);
        void SetLightSet(const LightSet* lights);
        void Update(const Vec4& offset);
        void QueueForDrawing();

        Matrix44 m_ScaledRoot{};
        Matrix44 m_Root{};
        MenuPlayer* m_pOwner;
        SoftSkinnedModel* m_pSoft = nullptr;
        HardSkinnedModel* m_pHard = nullptr;
        IAL0_AnimatedSkeleton* m_pSkeleton = nullptr;
        const LightSet* m_pLightSet = nullptr;
        SoftSkinnedPose* m_pSoftPose = nullptr;
        HardSkinnedPose* m_pHardPose = nullptr;
        Attachment* m_pLink = nullptr;
        const char* m_pSkeletonFile = nullptr;
    };

    MenuPlayer(int flag, NDCPoint topLeft, NDCPoint bottomRight, const char* skeletonFile, const char* lightSet,
               bool moduleFlag);
    ~MenuPlayer() override;

    void AddSoftMesh(const char* name, DrawPriority priority);
    void AddHardMesh(const char* name, DrawPriority priority);
    void AddExtra(MenuPlayerExtra* extra, int joint);
    void UpdateModel();
    void RotateModel(const Vec4& step);
    bool SetUsingAnimation(eAnimations animation);
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;

    static void RenderCallback(void* user, RenderTarget& target, DrawList& list, TextureList* textures);
    void Render(RenderTarget& target, DrawList& list, TextureList* textures);
    // One easing step of the zoom and the turn.
    void UpdateView();

    // Made when the front end starts (after the menu resources) and
    // deleted when it ends.
    static void CreateRenderTargets();
    static void DeleteRenderTargets();

    static const float m_ZoomFocalTo[9];
    static Vec4 m_ZoomPosTo[9];
    static const float m_ZoomHeadFocalTo[2];
    static Vec4 m_ZoomHeadPosTo[2];
    static Matrix44 m_ModelScale;
    static RenderTarget* m_RenderTargets[2];
    static std::int32_t m_SlotInUse[2];
    static std::int32_t m_NumPlayers;
    static ChunkBlock* m_MenuAnims;
    static const char* const m_AnimationNames[2];
    // The menu graphics' start-up values of the tables above.
    static void InitialiseStatics();

    Matrix44 m_ScaledModel{};
    Matrix44 m_Model{};
    Vec4 m_Offset{0.0f, -87.0f, -280.0f, 1.0f};
    Vec4 m_Rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 m_PositionTarget{0.0f, 0.0f, 0.0f, 1.0f};
    std::list<MenuPlayerExtra*> m_Extras;
    const LightSet* m_pLightSet = nullptr;
    SoftSkinnedModel* m_pSoft = nullptr;
    SoftSkinnedPose* m_pSoftPose = nullptr;
    HardSkinnedModel* m_pHard = nullptr;
    HardSkinnedPose* m_pHardPose = nullptr;
    IAL0_AnimatedSkeleton* m_pSkeleton = nullptr;
    Camera* m_pCamera = nullptr;
    float m_FocalTarget = 3.5f;
    Vec4 m_RotationTarget{0.0f, 0.0f, 0.0f, 1.0f};
    struct Bits {
        std::uint32_t module : 2;
        std::uint32_t unused : 2;
        std::uint32_t snap : 2;
        std::uint32_t settled : 2;
    } m_Bits{0, 0, 0, 1};
    IAL0_Animation* m_pAnimation = nullptr;
    IAL0_AnimationCard* m_pCard = nullptr;
    std::int32_t m_ViewSlot = -1;
    RenderTarget* m_pRenderTarget = nullptr;
    MenuMultiPassBitmap* m_pPicture = nullptr;

private:
    const char* m_pSkeletonFile = nullptr;
};

class MenuRenderRigidMesh : public MenuGraphic {
public:
    MenuRenderRigidMesh(int flag, RigidMesh* mesh, NDCPoint topLeft, NDCPoint bottomRight, Matrix44* first,
                        Matrix44* second, const char* lightSet);
    ~MenuRenderRigidMesh() override;
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;

    static void RenderCallback(void* user, RenderTarget& target, DrawList& list, TextureList* textures);
    void Render(RenderTarget& target, DrawList& list, TextureList* textures);

    static void CreateRenderTarget();
    static void DeleteRenderTarget();
    static RenderTarget* m_RenderTarget;

    RigidMesh* m_pMesh;
    DrawContext m_InstanceData;
    const LightSet* m_pLightSet = nullptr;
    MenuMultiPassBitmap* m_pPicture = nullptr;
    Camera* m_pCamera = nullptr;
};

// The rigid mesh of the first mesh of the entity registered under the
// name; null when none is.
RigidMesh* GetRigidMesh(const char* name);

// The menus' people meshes: the soft-skinned meshes of the file (folder +
// file), and the hard-skinned ones it lists beside them, loaded into the
// skinned managers' libraries in this group (those held already stay).
// The number of mesh elements read; 0 when the file cannot be read.
constexpr std::uint32_t kMenuPeopleMeshGroup = 0;
int LoadMenuPeopleMeshes(const char* file, const char* folder);
