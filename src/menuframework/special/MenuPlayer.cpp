/*
 * Puts 3D models into menu pages by way of off-screen targets. A view's constructor registers
 * itself as the draw user of a target, builds a camera on that target's layer and makes a picture
 * whose store is pointed at the target's texture. Control then runs on two paths: Draw lays the
 * picture into the menu, while the target's callback leads to Render, which draws the model into
 * the target. For the player, UpdateModel builds the matrices and poses the skeleton, and Render
 * eases the camera and the turn. The targets have to exist before a view is constructed, because
 * the constructor picks its target up once. Slots, player count, zoom tables and the animation
 * pack are static and shared between players.
 */
#include "menuframework/special/MenuPlayer.h"

#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/SkeletonFileCache.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/special/MenuMultiPassBitmap.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "people/skinned/SoftSkinned.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "render/Camera.h"
#include "render/frame/DrawList.h"
#include "render/images/RenderTarget.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/SpritePackets.h"
#include "render/scene/FogSettings.h"

#include <cmath>
#include <cstdio>
#include <string>

std::int32_t gMenuViewRendered = 0;

namespace {

constexpr References::ReferenceType kMenuLightSets = 3;
constexpr References::ReferenceType kMenuMeshes = 1;
constexpr const char* kDefaultSkeleton = "animation/PLAYER01_SKEL.hir";
// Used when a view passes a null light set name. A name that is given but does not resolve is not
// replaced by this one.
constexpr const char* kDefaultLights = "DefaultLightSet";
constexpr const char* kMenuAnimPack = "animation/menu.taf";
// Pi / 180, which turns the degrees of m_Rotation into the radians the matrix calls take.
constexpr float kDegrees = 0.017453292f;
constexpr int kTargetSize = 256;
constexpr int kTargetFormat = KVO_GS_PSMCT16;
// The frame period the display runs at, in milliseconds.
constexpr float kMenuFrameMilliseconds = 20.0f;

// The rows of the dither matrix the views draw their models with.
constexpr int kDitherRows[4][4] = {{-4, 2, -3, 3}, {0, -2, 1, -1}, {-3, 3, -4, 2}, {1, -1, 0, -2}};

// Packs the matrix into one register value: 16 bits a row, 4 bits an entry, the low 3 of them
// holding the number in two's complement. The first row -4, 2, -3, 3 becomes 4, 2, 5, 3 and so
// fills the low 16 bits with 0x3524.
std::uint64_t DitherMatrixValue() {
    std::uint64_t v = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) v |= std::uint64_t(kDitherRows[i][j] & 7) << (i * 16 + j * 4);
    return v;
}

// Sends the pairs as one packet of address and data writes. The tag announces the number of pairs
// up front, so exactly that many AppendAd calls must follow before CloseTag.
void WriteViewRegisters(DrawList& list, std::initializer_list<std::pair<int, std::uint64_t>> regs) {
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    list.AppendGifTag(int(regs.size()), true, 0, 1, kGifRegsAd);
    for (const auto& r : regs) list.AppendAd(r.first, r.second);
    list.CloseTag();
}

// Dithering stays on in the hardware until something writes DTHE again; here
// SavedDrawState::Restore does so at the end of a render.
void DitherOn(DrawList& list) {
    WriteViewRegisters(list, {{KVO_GS_DIMX, DitherMatrixValue()}, {KVO_GS_DTHE, 1}});
}

// The draw list's pass and test as the menus left them before a view's
// model passes; restored after them with the dither switched off.
struct SavedDrawState {
    int pass;
    std::uint64_t test;
    explicit SavedDrawState(const DrawList& list) : pass(list.m_TranslucentPass), test(list.m_DefaultTest) {}
    // The pass is selected again first and the saved test is put back after it, both in the list's
    // own record and in the register, so the saved value is the one that stands. A saved pass
    // other than 0 or 1 selects nothing.
    void Restore(DrawList& list, RenderTarget& target) const {
        if (pass == 0) SelectOpaqueDrawState(list, &target.m_Buffer);
        else if (pass == 1) SelectTranslucentDrawState(list, &target.m_Buffer);
        list.m_DefaultTest = test;
        WriteViewRegisters(list, {{KVO_GS_TEST_1, test}, {KVO_GS_DTHE, 0}});
    }
};

const LightSet* MenuLights(const char* name) {
    return static_cast<const LightSet*>(References::ResolveReference(name ? name : kDefaultLights, kMenuLightSets));
}

// Makes a target and registers its texture, which PointStoreAt later looks up under the target's
// name with ".pim" added. The caller owns the target.
RenderTarget* MakeMenuTarget(const char* name) {
    auto* target = new RenderTarget(name, kTargetSize, kTargetSize, kTargetFormat, 0, true);
    const auto& colours = MenuGraphic::m_StandardColours;
    // Entry 6 of the menu colours is the backdrop, its components unpacked from the low byte up:
    // 0x00332211 gives 0x11, 0x22, 0x33. A table with fewer than seven entries gives black. The
    // alpha is 128 whatever the table holds.
    const std::uint32_t c = colours.size() > 6 ? colours[6] : 0u;
    target->SetClearColour(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF), 128);
    target->RegisterTexture();
    return target;
}

// The camera of a view on its target's layer: the given clip planes, the
// size of its picture at the display's aspect.
Camera* MakeViewCamera(RenderTarget* target, float nearClip, float farClip) {
    // The caller owns the camera. A null target is accepted and leaves the camera without a layer,
    // which is how a player without a slot still gets a camera it can update.
    auto* camera = new Camera;
    camera->m_pLayer = target != nullptr ? target->m_pLayer : nullptr;
    camera->m_FrameWidth = camera->m_FrameHeight = kTargetSize;
    camera->m_Viewport[2] = camera->m_Viewport[3] = kTargetSize;
    camera->SetDepthRange('2');
    camera->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    // At rest the camera looks down -z, where the models stand.
    camera->m_Angles = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    camera->m_Near = nearClip;
    camera->m_Far = farClip;
    camera->UpdateMatrices();
    return camera;
}

// Replaces the view size with that of the picture, so the picture must have been set up already,
// and the caller must run UpdateMatrices afterwards for the new size to count. The widescreen
// option is read at this moment only; a view that is already built keeps its shape when the option
// changes.
void SizeViewCamera(Camera& camera, const MenuMultiPassBitmap& picture) {
    const bool wide = X5GameSettings::m_UserProfile.GetOptionWord(UserProfile::kWideScreen) != 0;
    camera.m_UseScreenAspect = 0;
    camera.m_ViewWidth = MenuViewWidth(picture.m_Width, wide);
    camera.m_ViewHeight = picture.m_Height * 512.0f;
}

// The picture's store shows the texture registered under the name (none
// when that entry is empty).
void PointStoreAt(MenuMultiPassBitmap& picture, const char* textureName) {
    // The store itself is changed, not a copy, so whatever else shows the same store shows the new
    // texture too. This is why the two player slots name different dummy pictures.
    auto* store = const_cast<BitMapStore*>(picture.m_pStore);
    if (store == nullptr) return;
    const int id = TexManager::GetTexId(textureName);
    store->m_pTexture = id >= 0 ? TexManager::GetTexture(id) : nullptr;
}

// The name and the corners go in before Setup; the callers read the picture's width, height and
// store after it. The caller owns the picture.
MenuMultiPassBitmap* MakeViewPicture(const char* name, const NDCPoint& tl, const NDCPoint& br) {
    auto* picture = new MenuMultiPassBitmap(1);
    picture->SetName(name);
    picture->m_TopLeft.x = tl.x, picture->m_TopLeft.y = tl.y, picture->m_TopLeft.z = tl.z;
    picture->m_BottomRight.x = br.x, picture->m_BottomRight.y = br.y, picture->m_BottomRight.z = br.z;
    picture->Setup();
    return picture;
}

// The model scale times M. The table's scale is in units of the
// skeleton's own scale (its file's translations are multiplied by it: 100
// on the demo skeleton, whose meshes are skinned in those units), so the
// skeleton's scale multiplies it back.
void ScaleRows(Matrix44& out, const Matrix44& scale, const Matrix44& m, const IAL0_AnimatedSkeleton* skeleton) {
    // Works on a copy, as the scale passed in is the shared static. With the table's 0.01 and a
    // skeleton scale of 100 the diagonal becomes 1. A missing skeleton, or a scale that is not
    // above zero, counts as 1 and leaves 0.01.
    Matrix44 s = scale;
    const float units = skeleton != nullptr && skeleton->hierarchy != nullptr && skeleton->hierarchy->scale > 0.0f
                            ? skeleton->hierarchy->scale
                            : 1.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s.m[i][j] *= units;
    Matrix44Vu0::Multiply(out, s, m);
}

// Brings a turn into -180..180.
float ShortWay(float d) {
    // Turning from -170 to 170 gives 340, which becomes -20, so the model goes the short way
    // round. One full turn is taken off at most, so the result is in range for differences up to
    // 540 either way.
    if (d > 180.0f) return d - 360.0f;
    if (d < -180.0f) return d + 360.0f;
    return d;
}

// Drops steps of 0.001 or less so that easing comes to an end. With steps of a sixth of the
// distance, movement stops about 0.006 short of the target.
float EaseStep(float d) { return d > 0.001f || d < -0.001f ? d : 0.0f; }

// Takes off whole turns and keeps the sign: 725 becomes 5 and -400 becomes -40. Exactly 360 or
// -360 is left as it is.
float WrapTurn(float r) { return r < -360.0f || r > 360.0f ? r - std::trunc(r / 360.0f) * 360.0f : r; }

// The skeleton of a view or an extra from the file (held in the cache);
// the file name to release later, or null when it did not load.
const char* AcquireViewSkeleton(const char* file, IAL0_AnimatedSkeleton*& skeleton) {
    // The pointer returned is the one passed in, not a copy, and the views keep it for their
    // destructor, so the caller's string must live as long as the view.
    const char* name = file != nullptr ? file : kDefaultSkeleton;
    // This takes a hold on the cache entry, to be matched by one Release. The name is returned
    // even if no skeleton could be created, so that the hold is still given back.
    const SkeletonHierarchy* hierarchy = SkeletonFileCache::Acquire(name);
    if (hierarchy == nullptr) return nullptr;
    skeleton = IAL0_AnimatedSkeleton::Create();
    if (skeleton != nullptr) skeleton->SetHierarchy(hierarchy);
    return name;
}

// Adds the hard mesh of that name to the model, made with its pose on the
// first mesh.
void AddViewHardMesh(const char* name, DrawPriority priority, IAL0_AnimatedSkeleton* skeleton, const Matrix44* draw,
                     const Matrix44* world, const LightSet* lights, HardSkinnedModel*& model, HardSkinnedPose*& pose) {
    // An unknown mesh name or a missing skeleton makes the call do nothing.
    HardSkinnedMesh* mesh = name != nullptr ? HardSkinnedManager::ReferenceMesh(name) : nullptr;
    if (mesh == nullptr || skeleton == nullptr) return;
    // Model and pose are made on the first mesh and handed back through the references; later
    // meshes join the same model. The pose is given the addresses of the two matrices, which the
    // owner's update rewrites in place, so the owner must not move in memory.
    if (model == nullptr) {
        const SkeletonHierarchy* h = skeleton->hierarchy;
        const std::int32_t joints = h != nullptr ? std::int32_t(h->GetJointCount()) - 1 : 0;
        pose = new HardSkinnedPose(draw, world, lights, joints, skeleton);
        model = new HardSkinnedModel;
        model->pose = pose;
    }
    model->AddMesh(mesh, priority);
}

// Puts the menu's own viewport environment back after a view's picture and lets the depth test
// pass everything, so that the graphics drawn next are not hidden by depth.
void ResumeMenuDrawing(ViewPort* viewport, DrawList& list) {
    if (viewport == nullptr) return;
    viewport->WriteEnvironment(list);
    AddDepthTestPacket(list, kDepthAlways);
}

}  // namespace

float MenuViewWidth(float pictureWidth, bool wideScreen) {
    // A picture of width 0.5 gives about 455 in widescreen and about 341 otherwise.
    return pictureWidth * (wideScreen ? 16.0f / 9.0f : 4.0f / 3.0f) * 512.0f;
}

// ------------------------------------------------------------ the statics

const float MenuPlayer::m_ZoomFocalTo[9] = {3.5f, 18.0f, 5.5f, 8.3f, 10.0f, 11.0f, 14.0f, 22.0f, 5.0f};
// Zero until InitialiseStatics fills it. Entry 0 goes with entry 0 of m_ZoomFocalTo as the framing
// a player starts in.
Vec4 MenuPlayer::m_ZoomPosTo[9];
const float MenuPlayer::m_ZoomHeadFocalTo[2] = {9.0f, 9.0f};
Vec4 MenuPlayer::m_ZoomHeadPosTo[2];
// The zero in its last corner tells the constructor that the tables are not filled yet.
Matrix44 MenuPlayer::m_ModelScale{};
RenderTarget* MenuPlayer::m_RenderTargets[2] = {nullptr, nullptr};
// Set by the constructor and cleared by the destructor; the index is also that of the render
// target.
std::int32_t MenuPlayer::m_SlotInUse[2] = {0, 0};
std::int32_t MenuPlayer::m_NumPlayers = 0;
// Loaded by the first player and deleted with the last one.
ChunkBlock* MenuPlayer::m_MenuAnims = nullptr;
const char* const MenuPlayer::m_AnimationNames[2] = {"0012", "0500"};
RenderTarget* MenuRenderRigidMesh::m_RenderTarget = nullptr;

void MenuPlayer::InitialiseStatics() {
    const float heights[9] = {0.0f, 63.0f, 58.0f, 33.0f, -0.5f, -55.0f, -80.0f, 72.0f, 0.0f};
    for (int i = 0; i < 9; ++i) m_ZoomPosTo[i] = Vec4{0.0f, heights[i], 0.0f, 1.0f};
    m_ZoomHeadPosTo[0] = Vec4{0.0f, 0.0f, 85.0f, 1.0f};
    m_ZoomHeadPosTo[1] = Vec4{0.0f, 3.25f, 0.0f, 1.0f};
    m_ModelScale = Matrix44{};
    m_ModelScale.m[0][0] = m_ModelScale.m[1][1] = m_ModelScale.m[2][2] = 0.01f;
    m_ModelScale.m[3][3] = 1.0f;
}

// Entries that exist are skipped, so a second call makes nothing new. The numbers in the names run
// from 1, one above the slot index.
void MenuPlayer::CreateRenderTargets() {
    for (int n = 1; n <= 2; ++n) {
        if (m_RenderTargets[n - 1] != nullptr) continue;
        char name[32];
        std::snprintf(name, sizeof name, "menuplayer%d", n);
        m_RenderTargets[n - 1] = MakeMenuTarget(name);
    }
}

// The players must be gone by now: each keeps its own copy of the target pointer, and its
// destructor looks into the target through it. Clearing the entries lets CreateRenderTargets make
// them again.
void MenuPlayer::DeleteRenderTargets() {
    for (RenderTarget*& target : m_RenderTargets) {
        delete target;
        target = nullptr;
    }
}

void MenuRenderRigidMesh::CreateRenderTarget() {
    if (m_RenderTarget == nullptr) m_RenderTarget = MakeMenuTarget("MenuRigidMesh");
}

void MenuRenderRigidMesh::DeleteRenderTarget() {
    delete m_RenderTarget;
    m_RenderTarget = nullptr;
}

// ------------------------------------------------------------ the player

MenuPlayer::MenuPlayer(int flag, NDCPoint topLeft, NDCPoint bottomRight, const char* skeletonFile,
                       const char* lightSet, bool moduleFlag) {
    (void)flag;
    m_Info = MenuGraphicIds::Record(57);
    // The first player fills the tables, which has to happen before the zoom entries and the model
    // scale are used below.
    if (m_ModelScale.m[3][3] == 0.0f) InitialiseStatics();
    m_Bits.module = moduleFlag ? 1 : 0;
    ++m_NumPlayers;
    // The view slot: the lowest free one. A third player has none: it
    // draws nothing (the tables have two entries).
    if (m_SlotInUse[0] == 0) m_ViewSlot = 0;
    else if (m_SlotInUse[1] == 0) m_ViewSlot = 1;
    else m_ViewSlot = -1;
    if (m_ViewSlot >= 0) {
        m_SlotInUse[m_ViewSlot] = 1;
        m_pRenderTarget = m_RenderTargets[m_ViewSlot];
    } else {
        kvoPrintf("MenuPlayer: both player views are taken; this one draws nothing\n");
    }
    // From here on the target calls back into this object, until the destructor takes the callback
    // away.
    if (m_pRenderTarget != nullptr) m_pRenderTarget->SetDrawCallback(&MenuPlayer::RenderCallback, this);
    m_pCamera = MakeViewCamera(m_pRenderTarget, 30.0f, 600.0f);
    m_pLightSet = MenuLights(lightSet);
    m_pSkeletonFile = AcquireViewSkeleton(skeletonFile, m_pSkeleton);
    // Targets and camera start out equal, so the first UpdateView has no zoom or movement to ease.
    // The zoom is 3.5 / 3.5 = 1.
    m_FocalTarget = m_ZoomFocalTo[0];
    m_PositionTarget = m_ZoomPosTo[0];
    m_pCamera->m_FocalLength = m_ZoomFocalTo[0];
    m_pCamera->m_Zoom = 3.5f / m_pCamera->m_FocalLength;
    m_pCamera->position = m_PositionTarget;
    // The block is kept even when loading fails, so later players do not try the file again while
    // any player lives.
    if (m_MenuAnims == nullptr) {
        m_MenuAnims = new ChunkBlock;
        if (!m_MenuAnims->LoadFromFile(kMenuAnimPack))
            kvoPrintf("MenuPlayer: the menu animations \"%s\" cannot be read\n", kMenuAnimPack);
    }
    m_pPicture = MakeViewPicture(m_ViewSlot == 0 || m_ViewSlot < 0 ? "menu_player_dummy1pim" : "menu_player_dummy2pim",
                                 topLeft, bottomRight);
    // MakeViewCamera worked out its matrices with the default size; the picture's size is known
    // only now, so they are worked out once more.
    SizeViewCamera(*m_pCamera, *m_pPicture);
    m_pCamera->UpdateMatrices();
    if (m_ViewSlot >= 0) {
        char name[32];
        // Slot 0 looks up "menuplayer1.pim", the texture of the target in m_RenderTargets[0].
        std::snprintf(name, sizeof name, "menuplayer%d.pim", m_ViewSlot + 1);
        PointStoreAt(*m_pPicture, name);
    }
    // Gives the model matrices and the joints valid values before the first render. Meshes and
    // extras are added later.
    UpdateModel();
}

MenuPlayer::~MenuPlayer() {
    // Frees the slot for the next player; a player without one has nothing to free.
    if (m_ViewSlot >= 0) m_SlotInUse[m_ViewSlot] = 0;
    --m_NumPlayers;
    // The target renders nothing of this view once it has gone.
    if (m_pRenderTarget != nullptr && m_pRenderTarget->m_pDrawUser == this) m_pRenderTarget->SetDrawCallback(nullptr, nullptr);
    delete m_pSkeleton;
    m_pSkeleton = nullptr;
    // Comes after the skeleton is deleted, since the skeleton was using the hierarchy held in the
    // cache.
    if (m_pSkeletonFile != nullptr) SkeletonFileCache::Release(m_pSkeletonFile);
    // Render queues this player's models in the shared managers, so the queues are emptied before
    // the models go. Another view loses nothing by it, as Render fills the queues afresh each
    // time.
    if (SoftSkinnedManager* soft = SkinnedManagers::Soft(0)) soft->ClearDrawLists();
    if (HardSkinnedManager* hard = SkinnedManagers::Hard(0)) hard->ClearDrawLists();
    delete m_pSoftPose;
    delete m_pSoft;
    delete m_pHardPose;
    delete m_pHard;
    delete m_pCamera;
    // The player owns the extras handed to AddExtra.
    for (MenuPlayerExtra* extra : m_Extras) delete extra;
    m_Extras.clear();
    // The card plays the animation and the animation was set from the pack, so they are deleted in
    // that order, with the pack last.
    delete m_pCard;
    m_pCard = nullptr;
    delete m_pAnimation;
    m_pAnimation = nullptr;
    if (m_NumPlayers == 0 && m_MenuAnims != nullptr) {
        delete m_MenuAnims;
        m_MenuAnims = nullptr;
    }
    delete m_pPicture;
}

// An unknown name or a missing skeleton adds nothing. The first mesh makes the model and its pose,
// and later ones share them; the pose gets the addresses of the matrices that UpdateModel
// rewrites.
void MenuPlayer::AddSoftMesh(const char* name, DrawPriority priority) {
    SoftSkinnedMesh* mesh = name != nullptr ? SoftSkinnedManager::ReferenceMesh(name) : nullptr;
    if (mesh == nullptr || m_pSkeleton == nullptr) return;
    if (m_pSoft == nullptr) {
        const SkeletonHierarchy* h = m_pSkeleton->hierarchy;
        const std::uint32_t joints = h != nullptr ? h->GetJointCount() : 0;
        m_pSoftPose = new SoftSkinnedPose(&m_ScaledModel, &m_Model, m_pLightSet,
                                          static_cast<std::uint16_t>(joints), m_pSkeleton,
                                          h != nullptr ? h->inverseBind : nullptr, 0);
        m_pSoft = new SoftSkinnedModel;
        m_pSoft->pose = m_pSoftPose;
    }
    m_pSoft->AddMesh(mesh, priority);
}

void MenuPlayer::AddHardMesh(const char* name, DrawPriority priority) {
    AddViewHardMesh(name, priority, m_pSkeleton, &m_ScaledModel, &m_Model, m_pLightSet, m_pHard, m_pHardPose);
}

// Takes ownership: the destructor deletes the extra, so nobody else may. The extra is lit like the
// player from now on, including meshes it was given earlier.
void MenuPlayer::AddExtra(MenuPlayerExtra* extra, int joint) {
    if (extra == nullptr) return;
    m_Extras.push_back(extra);
    extra->SetLightSet(m_pLightSet);
    // The link hangs the extra's skeleton on the given joint of the player's. It belongs to the
    // extra, and one from an earlier call is replaced. Without both skeletons the extra is still
    // listed but follows no joint.
    if (extra->m_pSkeleton != nullptr && m_pSkeleton != nullptr) {
        delete extra->m_pLink;
        extra->m_pLink = new Attachment;
        extra->m_pLink->parent = m_pSkeleton;
        extra->m_pLink->parentJoint = joint;
        extra->m_pSkeleton->SetAttachment(extra->m_pLink);
    }
}

// Builds the model matrix from m_Offset and m_Rotation, poses the skeleton and then moves the
// extras. Render changes m_Rotation but not the matrices, so a turn shows only after the next call
// of this method.
void MenuPlayer::UpdateModel() {
    if (m_pAnimation != nullptr && m_pCard != nullptr && m_pSkeleton != nullptr) {
        m_pSkeleton->SetRootCard(m_pCard);
        // The clip moves on by a fixed 20 ms per call, so its speed depends on how often this
        // method is called: 50 calls play one second.
        m_pSkeleton->AdvanceRootCard(kMenuFrameMilliseconds);
        m_pSkeleton->SetRootCard(m_pCard);
    }
    Matrix44 m{};
    Matrix44Vu0::Identity(m);
    // Only the height is in the matrix when the turns are appended. The x and z offsets are added
    // after them, so the turns do not swing the model sideways or in depth by those offsets.
    m.m[3][1] = m_Offset.y;
    Matrix44Vu0::AppendRotY(m, m_Rotation.y * kDegrees);
    Matrix44Vu0::AppendRotX(m, m_Rotation.x * kDegrees);
    m.m[3][0] += m_Offset.x;
    m.m[3][2] += m_Offset.z;
    m_Model = m;
    ScaleRows(m_ScaledModel, m_ModelScale, m, m_pSkeleton);
    if (m_pSkeleton != nullptr) {
        // The skeleton is rooted at the unscaled matrix, and the root must be set before the
        // hierarchy update that places the joints from it.
        m_pSkeleton->root = m_Model;
        IAL0_UpdateHierarchy(m_pSkeleton, IAL0_AnimatedSkeleton::kAllSteps);
    }
    // Must follow the hierarchy update above, since the extras hang on joints it has just placed.
    for (MenuPlayerExtra* extra : m_Extras) extra->Update(m_Offset);
}

void MenuPlayer::RotateModel(const Vec4& step) {
    Vec4 r{m_Rotation.x + step.x, m_Rotation.y + step.y, m_Rotation.z + step.z, m_Rotation.w};
    r.x = WrapTurn(r.x);
    r.z = WrapTurn(r.z);
    // The target loses its whole turns along with the angle: 365 on the way to 730 becomes 5 on
    // the way to 10. For x and z the targets are left alone, and ShortWay makes up for the one
    // turn of difference.
    if (r.y < -360.0f || r.y > 360.0f) {
        r.y -= std::trunc(r.y / 360.0f) * 360.0f;
        m_RotationTarget.y -= std::trunc(m_RotationTarget.y / 360.0f) * 360.0f;
    }
    m_Rotation = r;
}

// Replaces the clip being played. On failure the player is left with no clip and no card, and
// UpdateModel then skips the advance and keeps posing the skeleton.
bool MenuPlayer::SetUsingAnimation(eAnimations animation) {
    delete m_pAnimation;
    m_pAnimation = nullptr;
    // The card must not go on playing a released clip.
    if (m_pSkeleton != nullptr) m_pSkeleton->SetRootCard(nullptr);
    delete m_pCard;
    m_pCard = nullptr;
    // Any value other than kTurnWithBall plays the first clip.
    const int index = animation == kTurnWithBall ? 1 : 0;
    m_pAnimation = NewFromPool<IAL0_Animation>();
    if (m_pAnimation == nullptr || m_MenuAnims == nullptr ||
        !IAL0_Animation::SetFromPack(*m_MenuAnims, *m_pAnimation, m_AnimationNames[index])) {
        delete m_pAnimation;
        m_pAnimation = nullptr;
        return false;
    }
    m_pCard = IAL0_AnimationCard::Create(m_pAnimation, 100.0f);
    if (m_pSkeleton != nullptr) m_pSkeleton->SetRootCard(m_pCard);
    return m_pCard != nullptr;
}

// Shows the picture of the target; the model itself is drawn in Render, when the target calls
// back.
void MenuPlayer::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if ((m_Flags & kHidden) || m_pPicture == nullptr) return;
    // Set on each draw, so the target goes back to the viewport the menu is using at present.
    if (m_pRenderTarget != nullptr) m_pRenderTarget->m_pResumeLayer = viewport;
    // The picture is not a child of any list, so it borrows this graphic's parent on each draw.
    m_pPicture->SetParent(m_pParent);
    m_pPicture->Draw(viewport, list, textures);
    ResumeMenuDrawing(viewport, list);
}

void MenuPlayer::RenderCallback(void* user, RenderTarget& target, DrawList& list, TextureList* textures) {
    if (user != nullptr) static_cast<MenuPlayer*>(user)->Render(target, list, textures);
}

// Runs once per render, so the speed of zoom and turn follows the number of renders. Each step
// covers a sixth of what is left: a focal length of 3.5 heading for 18 goes to about 5.92, then to
// about 7.93.
void MenuPlayer::UpdateView() {
    Camera& c = *m_pCamera;
    float focal = c.m_FocalLength;
    Vec4 pos = c.position;
    // Snapping holds the camera in framing 0 and ignores the targets; the turn below still eases.
    if (m_Bits.snap != 0) {
        focal = m_ZoomFocalTo[0];
        pos = m_ZoomPosTo[0];
    } else {
        focal += EaseStep((m_FocalTarget - focal) / 6.0f);
        pos.x += EaseStep((m_PositionTarget.x - pos.x) / 6.0f);
        pos.y += EaseStep((m_PositionTarget.y - pos.y) / 6.0f);
        pos.z += EaseStep((m_PositionTarget.z - pos.z) / 6.0f);
    }
    const Vec4 step{EaseStep(ShortWay(m_RotationTarget.x - m_Rotation.x) / 6.0f),
                    EaseStep(ShortWay(m_RotationTarget.y - m_Rotation.y) / 6.0f),
                    EaseStep(ShortWay(m_RotationTarget.z - m_Rotation.z) / 6.0f), 0.0f};
    // Marks the turn about y as finished once EaseStep has cut its step to zero. Turns about x and
    // z are not looked at, and the flag is not cleared here.
    if (step.y > -0.00001f && step.y < 0.00001f && m_Bits.settled == 0) m_Bits.settled = 1;
    RotateModel(step);
    c.m_FocalLength = focal;
    // Keeps zoom times focal length at 3.5, so a focal length of 7 gives a zoom of 0.5.
    c.m_Zoom = 3.5f / focal;
    c.position = pos;
    c.UpdateMatrices();
}

// Draws the player into its target. The view is eased first because the camera's matrices go into
// the list straight after.
void MenuPlayer::Render(RenderTarget& target, DrawList& list, TextureList* textures) {
    gMenuViewRendered = 1;
    UpdateView();
    list.AddCameraMatrices(*m_pCamera);
    list.SetupCamera(*m_pCamera);
    ApplySceneFog(list);
    SoftSkinnedManager* soft = SkinnedManagers::Soft(0);
    HardSkinnedManager* hard = SkinnedManagers::Hard(0);
    // The managers are shared by the views, so anything left queued by another one would be drawn
    // into this target.
    if (soft != nullptr) soft->ClearDrawLists();
    if (hard != nullptr) hard->ClearDrawLists();
    if (m_pSoft != nullptr && soft != nullptr) {
        m_pSoftPose->position = m_Offset;
        soft->Queue(m_pSoft);
    }
    if (m_pHard != nullptr && hard != nullptr) {
        m_pHardPose->position = m_Offset;
        hard->Queue(m_pHard);
    }
    DitherOn(list);
    // The extras join the same queues, so this must come after the clearing and before the draws
    // below.
    for (MenuPlayerExtra* extra : m_Extras) extra->QueueForDrawing();
    if (soft != nullptr) soft->DrawImmediate(*m_pCamera, list);
    if (hard != nullptr) hard->DrawImmediate(*m_pCamera, list);
    // Taken before the loop, whose selections change the pass recorded in the list.
    const SavedDrawState saved(list);
    // Opaque parts go first, so that the translucent ones blend over a finished picture.
    for (int translucent = 0; translucent < 2; ++translucent) {
        if (translucent) SelectTranslucentDrawState(list, &target.m_Buffer);
        else SelectOpaqueDrawState(list, &target.m_Buffer);
        if (soft != nullptr) soft->Draw(*m_pCamera, list, textures, nullptr);
        if (hard != nullptr) hard->Draw(*m_pCamera, list, textures, nullptr);
    }
    saved.Restore(list, target);
}

// ------------------------------------------------------------ the extras

MenuPlayer::MenuPlayerExtra::MenuPlayerExtra(MenuPlayer* owner, const char* skeletonFile) : m_pOwner(owner) {
    Matrix44Vu0::Identity(m_ScaledRoot);
    Matrix44Vu0::Identity(m_Root);
    m_pSkeletonFile = AcquireViewSkeleton(skeletonFile, m_pSkeleton);
}

MenuPlayer::MenuPlayerExtra::~MenuPlayerExtra() {
    // The skeleton lets go of the link before the link is deleted.
    if (m_pSkeleton != nullptr) m_pSkeleton->SetAttachment(nullptr);
    delete m_pLink;
    delete m_pSkeleton;
    if (m_pSkeletonFile != nullptr) SkeletonFileCache::Release(m_pSkeletonFile);
    delete m_pSoftPose;
    delete m_pSoft;
    delete m_pHardPose;
    delete m_pHard;
}

void MenuPlayer::MenuPlayerExtra::AddHardMesh(const char* name, DrawPriority priority) {
    AddViewHardMesh(name, priority, m_pSkeleton, &m_ScaledRoot, &m_Root, m_pLightSet, m_pHard, m_pHardPose);
}

// Poses already made are switched over; a pose made later takes the stored set when its first mesh
// is added.
void MenuPlayer::MenuPlayerExtra::SetLightSet(const LightSet* lights) {
    m_pLightSet = lights;
    if (m_pSoftPose != nullptr) m_pSoftPose->lightSet = lights;
    if (m_pHardPose != nullptr) m_pHardPose->lightSet = lights;
}

void MenuPlayer::MenuPlayerExtra::Update(const Vec4& offset) {
    if (m_pSkeleton == nullptr) return;
    // The root is read after this update, which is where the attachment to the player's joint
    // takes effect.
    IAL0_UpdateHierarchy(m_pSkeleton, IAL0_AnimatedSkeleton::kAllSteps);
    m_Root = m_pSkeleton->root;
    for (int i = 0; i < 3; ++i) {
        const float o = i == 0 ? offset.x : i == 1 ? offset.y : offset.z;
        // Shrinks the distance from the player's offset by the same 0.01 as m_ModelScale, leaving
        // the rotation rows alone. With an offset of -87 and a root at 13, the distance of 100
        // becomes 1 and the result is -86.
        m_Root.m[3][i] = o + (m_pSkeleton->root.m[3][i] - o) * 0.01f;
    }
    ScaleRows(m_ScaledRoot, MenuPlayer::m_ModelScale, m_Root, m_pSkeleton);
}

// Must run between the clearing of the queues and the draws in the owner's Render. The position
// given to the poses is the owner's offset, not the extra's own place.
void MenuPlayer::MenuPlayerExtra::QueueForDrawing() {
    const Vec4& offset = m_pOwner->m_Offset;
    if (m_pSoft != nullptr)
        if (SoftSkinnedManager* soft = SkinnedManagers::Soft(0)) {
            m_pSoftPose->position = offset;
            soft->Queue(m_pSoft);
        }
    if (m_pHard != nullptr)
        if (HardSkinnedManager* hard = SkinnedManagers::Hard(0)) {
            m_pHardPose->position = offset;
            hard->Queue(m_pHard);
        }
}

// ------------------------------------------------------------ the rigid view

MenuRenderRigidMesh::MenuRenderRigidMesh(int flag, RigidMesh* mesh, NDCPoint topLeft, NDCPoint bottomRight,
                                         Matrix44* first, Matrix44* second, const char* lightSet)
    : m_pMesh(mesh) {
    (void)flag;
    m_Info = MenuGraphicIds::Record(62);
    // The creator's matrices are used through these pointers, so they must outlive the view, and
    // changes to them show without any call here.
    m_InstanceData.m_pWorld = first;
    m_InstanceData.m_pRotation = second;
    m_pLightSet = MenuLights(lightSet);
    m_InstanceData.m_pLightSet = m_pLightSet;
    // There is a single target for rigid views, so the view constructed last takes the callback
    // over from an earlier one.
    if (m_RenderTarget != nullptr) m_RenderTarget->SetDrawCallback(&MenuRenderRigidMesh::RenderCallback, this);
    m_pCamera = MakeViewCamera(m_RenderTarget, 1.0f, 65330.0f);
    m_pCamera->m_FocalLength = 3.5f;
    m_pCamera->m_Zoom = 1.0f;
    m_pPicture = MakeViewPicture("menu_player_dummy1pim", topLeft, bottomRight);
    SizeViewCamera(*m_pCamera, *m_pPicture);
    m_pCamera->UpdateMatrices();
    PointStoreAt(*m_pPicture, "MenuRigidMesh.pim");
}

MenuRenderRigidMesh::~MenuRenderRigidMesh() {
    // Takes the callback away only if it is still this view's own, so a newer view goes on
    // rendering. The mesh and the two matrices are not deleted, as they belong to others.
    if (m_RenderTarget != nullptr && m_RenderTarget->m_pDrawUser == this) m_RenderTarget->SetDrawCallback(nullptr, nullptr);
    delete m_pCamera;
    delete m_pPicture;
}

void MenuRenderRigidMesh::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if ((m_Flags & kHidden) || m_pPicture == nullptr) return;
    if (m_RenderTarget != nullptr) m_RenderTarget->m_pResumeLayer = viewport;
    m_pPicture->SetParent(m_pParent);
    m_pPicture->Draw(viewport, list, textures);
    ResumeMenuDrawing(viewport, list);
}

void MenuRenderRigidMesh::RenderCallback(void* user, RenderTarget& target, DrawList& list, TextureList* textures) {
    if (user != nullptr) static_cast<MenuRenderRigidMesh*>(user)->Render(target, list, textures);
}

// The matrices are worked out afresh on each render; unlike the player's, this camera does not
// ease.
void MenuRenderRigidMesh::Render(RenderTarget& target, DrawList& list, TextureList* textures) {
    m_pCamera->UpdateMatrices();
    gMenuViewRendered = 1;
    list.AddCameraMatrices(*m_pCamera);
    list.SetupCamera(*m_pCamera);
    ApplySceneFog(list);
    DitherOn(list);
    // The model's passes test alpha; the menus' drawing that follows (this
    // view's own picture first) must not: its targets' cleared texels keep
    // whatever alpha their memory held.
    const SavedDrawState saved(list);
    // Without a mesh the draw state is still saved and restored, so the list ends up the same way.
    if (m_pMesh != nullptr)
        DrawNodesByTranslucency(*m_pCamera, list, textures, m_pMesh->m_Nodes, &m_InstanceData, &target.m_Buffer);
    saved.Restore(list, target);
}

// The soft-skinned meshes of the file, and the hard-skinned ones it lists
// beside them, into the managers' libraries (those held already stay);
// the number of mesh elements read, 0 when the file cannot be read.
int LoadMenuPeopleMeshes(const char* file, const char* folder) {
    // Folder and file are joined as they are, so the folder must end with its separator.
    const std::string path = std::string(folder) + file;
    XmlFile xml(path.c_str());
    const XmlNode* root = xml.RootNode();
    if (root == nullptr) return 0;
    int count = 0;
    XmlNodeList soft;
    root->SelectNodes("SOFT_SKINNED_MESH", soft);
    while (const XmlNode* e = soft.NextNode()) {
        SoftSkinnedManager::LoadMesh(e, folder, "PlayerShader", kMenuPeopleMeshGroup);
        // Counts the elements met, whether or not LoadMesh had anything to add.
        ++count;
    }
    XmlNodeList hard;
    root->SelectNodes("HARD_SKINNED_MESH", hard);
    while (const XmlNode* e = hard.NextNode()) {
        HardSkinnedManager::LoadMesh(e, folder, "PlayerShader", kMenuPeopleMeshGroup);
        ++count;
    }
    return count;
}

// Looks at the first child of the group and no further: if that one is not a rigid mesh the result
// is null, even if a later one is. The mesh stays with its group, so the caller must not delete
// it.
RigidMesh* GetRigidMesh(const char* name) {
    const auto* group = static_cast<const MeshGroup*>(References::ResolveReference(name, kMenuMeshes));
    if (group == nullptr || group->m_Children.empty()) return nullptr;
    return dynamic_cast<RigidMesh*>(group->m_Children.front());
}
