/*
 * Draws the match ball and its shadow blobs, live and in replays. Each live update copies the ball
 * physics into the node, builds one matrix without scale and one with the mesh's scale, then hands
 * the new position to the shadow node, which projects it along the shadow-casting lights onto the
 * ground. A replay reaches the same matrices and the same shadow call from two saved states in
 * place of the physics. The ball finds the shadow through a static pointer and does without it
 * when that is null. The remaining code picks and loads the ball's textures.
 */
#include "stadium/ball/BallNode.h"

#include "foundation/References.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/BallPhysics.h"
#include "platform/kernel/Kernel.h"
#include "render/LightSet.h"
#include "render/images/TexManager.h"
#include "render/mesh/MeshDescription.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Volume.h"
#include "stadium/scene/SceneReferences.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kBallLightSetType = 3;

float BallLength(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vec4 BallQuatNormalise(const Vec4& q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n <= 0.0f) return {0.0f, 0.0f, 0.0f, 1.0f};
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

}  // namespace

// The x, y, z scale of the entity's first mesh (1 without one).
void StadiumEntityScale(const MeshGroup* entity, float out[3]) {
    out[0] = out[1] = out[2] = 1.0f;
    if (entity == nullptr) return;
    for (const Mesh* child : entity->m_Children)
        if (child != nullptr) {
            const float inv[3] = {child->m_InverseScale.x, child->m_InverseScale.y, child->m_InverseScale.z};
            // The mesh stores the inverse: 0.5 gives a scale of 2. A zero component counts as 1,
            // and children after the first present one are not looked at.
            for (int i = 0; i < 3; ++i) out[i] = inv[i] != 0.0f ? 1.0f / inv[i] : 1.0f;
            return;
        }
}

// ------------------------------------------------------------ quaternions

Vec4 BallQuatMultiply(const Vec4& a, const Vec4& b) {
    // The product is not commutative: the result turns by b first and then by a, which is why
    // BallQuatSpin puts the new spin on the left.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vec4 BallQuatSlerp(const Vec4& a, const Vec4& b0, float t) {
    Vec4 b = b0;
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation, so flipping b when the dot product is
    // negative makes the blend take the shorter arc.
    if (d < 0.0f) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float ka = 1.0f - t, kb = t;
    // Near a dot product of 1 the sine in the divisor goes to zero, so the linear weights stay.
    // They shorten the result slightly, which the final normalising corrects.
    if (d <= 0.999999f) {
        const float angle = std::acos(d), s = std::sin(angle);
        ka = std::sin((1.0f - t) * angle) / s;
        kb = std::sin(t * angle) / s;
    }
    return BallQuatNormalise({ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z, ka * a.w + kb * b.w});
}

Vec4 BallQuatSpin(const Vec4& a, const Vec4& angle) {
    const float len = BallLength(angle);
    if (len <= 0.0f) return a;
    // Dividing by the length here turns the angle vector into a unit axis times the half-angle
    // sine. For (0, 3.1416, 0) s is about 0.318 and r is about (0, 1, 0, 0), a half turn about y.
    const float s = std::sin(0.5f * len) / len;
    const Vec4 r{angle.x * s, angle.y * s, angle.z * s, std::cos(0.5f * len)};
    return BallQuatNormalise(BallQuatMultiply(r, a));
}

// ---------------------------------------------------------------- BallNode

BallNode* BallNode::ms_pCurrent = nullptr;
float BallNode::ms_FrameStep = 0.02f;

BallNode::BallNode() : MeshSceneNode("EntityNode", "BALL", true), Replayable(kStateBytes) {
    ms_pCurrent = this;
    // In the scene's update list: the node follows the ball each drawn frame.
    m_Flags = SceneNode::kFlagUpdate;
    if (m_pLighting != nullptr) {
        m_pLighting->context.m_pWorld = &m_World;
        m_pLighting->context.m_pRotation = &m_Unscaled;
    }
    BuildMatrices();
    if (gAiGame != nullptr && gAiGame->ball != nullptr) SyncFromPhysics(gAiGame->ball->body);
}

BallNode::~BallNode() {
    if (ms_pCurrent == this) ms_pCurrent = nullptr;
}

void BallNode::BuildMatrices() {
    Matrix44Vu0::FromQuaternion(m_Unscaled, m_Orientation);
    m_Unscaled.m[0][3] = m_Unscaled.m[1][3] = m_Unscaled.m[2][3] = 0.0f;
    m_Unscaled.m[3][0] = m_Position.x;
    m_Unscaled.m[3][1] = m_Position.y;
    m_Unscaled.m[3][2] = m_Position.z;
    m_Unscaled.m[3][3] = 1.0f;
    m_World = m_Unscaled;
    float scale[3];
    StadiumEntityScale(m_pEntity, scale);
    // Only the three axis rows are scaled; scaling the fourth row would move the ball.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m_World.m[r][c] *= scale[r];
}

void BallNode::SyncFromPhysics(const BallPhysics& body) {
    const Vec4& p = body.m_Position;
    const Vec4& v = body.m_Velocity;
    m_Position = {p.x * 100.0f, p.y * 100.0f, p.z * 100.0f, 1.0f};
    m_Velocity = {v.x * 100.0f, v.y * 100.0f, v.z * 100.0f, 0.0f};
    const float len = BallLength(v);
    m_Speed = len * 100.0f;
    m_Direction = len > 0.0f ? Vec4{v.x / len * 100.0f, v.y / len * 100.0f, v.z / len * 100.0f, 0.0f} : Vec4{};
    m_Orientation = BallQuatNormalise(body.m_Orientation);
    m_AngularVelocity = body.m_Spin;
    BuildMatrices();
    m_Held = body.m_State == 2 ? 1 : 0;
}

void BallNode::SetMatrix(const Matrix44& m) {
    // The position and orientation members stay as they were. While the follow flag is 1 and a
    // match ball exists, the next Update rebuilds both matrices from the physics and replaces this
    // one.
    m_Unscaled = m;
    m_World = m;
    float scale[3];
    StadiumEntityScale(m_pEntity, scale);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m_World.m[r][c] *= scale[r];
}

int BallNode::Cull(DrawList&, const Camera&) {
    if (m_pEntity == nullptr) return 0;
    for (Mesh* child : m_pEntity->m_Children)
        if (child && !child->m_Volumes.empty()) return child->m_Volumes[0]->Visible(&m_Unscaled);
    return 2;
}

void BallNode::Render() {
    if (!m_Hidden) MeshSceneNode::Render();
}

void BallNode::Update() {
    if (m_Follow != 1) return;
    if (gAiGame != nullptr && gAiGame->ball != nullptr) SyncFromPhysics(gAiGame->ball->body);
    // Read back from the matrix, so that without a match ball the orientation follows what
    // SetMatrix last gave.
    m_Orientation = Matrix44Vu0::ToQuaternion(m_Unscaled);
    if (BallShadowNode* shadow = BallShadowNode::Current()) shadow->UpdateFromBall(m_Position);
}

void BallNode::SaveState(void* slice) {
    State s{};
    s.position = m_Position;
    s.angularVelocity = m_AngularVelocity;
    s.orientation = m_Orientation;
    s.speed = m_Speed;
    s.velocity = m_Velocity;
    s.held = m_Held;
    std::memcpy(slice, &s, sizeof s);
}

void BallNode::Interpolate(const void* previous, const void* next, float t) {
    State a{}, b{};
    std::memcpy(&a, previous, sizeof a);
    std::memcpy(&b, next, sizeof b);
    auto lerp = [t](const Vec4& p, const Vec4& q, float w) {
        return Vec4{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t, w};
    };
    m_Position = lerp(a.position, b.position, 1.0f);
    // The spin is a rate, so it is scaled by the elapsed part of the frame step: t 0.5 and a step
    // of 0.02 give 0.01, and a rate of 10 turns the ball by 0.1 radians.
    const float k = t * ms_FrameStep;
    const Vec4 angle{a.angularVelocity.x * k, a.angularVelocity.y * k, a.angularVelocity.z * k, 0.0f};
    // Spinning on from the first state keeps the stored direction of turn, while a slerp takes the
    // shorter way round.
    if (!a.held && !b.held)
        m_Orientation = BallQuatSpin(a.orientation, angle);
    else
        m_Orientation = BallQuatSlerp(a.orientation, b.orientation, t);
    m_AngularVelocity = a.angularVelocity;
    m_Speed = a.speed + (b.speed - a.speed) * t;
    m_Velocity = lerp(a.velocity, b.velocity, 0.0f);
    BuildMatrices();
    if (BallShadowNode* shadow = BallShadowNode::Current()) shadow->UpdateFromBall(m_Position);
}

// ---------------------------------------------------------- BallShadowNode

BallShadowNode* BallShadowNode::ms_pCurrent = nullptr;

BallShadowNode::BallShadowNode() {
    ms_pCurrent = this;
    m_pOrderNode = References::ResolveReference("EntityNode", kOrderNodeReferenceType);
    m_pEntity = static_cast<MeshGroup*>(References::FindReference("BALL_SHADOW_BLOB", kMeshObjectMesh));
    // Returning here leaves the instance lists empty, so Render queues nothing. When both are
    // missing the message names the entity.
    if (m_pEntity == nullptr || m_pOrderNode == nullptr) {
        kvoPrintf("ball shadow: no %s; the ball casts no shadow\n",
                  m_pEntity ? "render-order node \"EntityNode\"" : "entity \"BALL_SHADOW_BLOB\"");
        return;
    }
    for (int b = 0; b < kMaxBlobs; ++b) {
        Matrix44Vu0::Identity(m_BlobMatrix[b]);
        // Each blob's context points at its own matrix, so UpdateBlobs moves a blob just by
        // writing that matrix.
        m_Contexts[b].m_pWorld = &m_BlobMatrix[b];
        for (Mesh* child : m_pEntity->m_Children)
            if (auto* rigid = dynamic_cast<RigidMesh*>(child))
                for (RenderNode* node : rigid->m_Nodes)
                    AddRenderInstance(m_Instances[b], new RenderInstance(this, m_pOrderNode, node, &m_Contexts[b]));
    }
}

BallShadowNode::~BallShadowNode() {
    if (ms_pCurrent == this) ms_pCurrent = nullptr;
    for (RenderInstanceList& list : m_Instances)
        for (RenderInstance* i : list.m_Instances) delete i;
}

void BallShadowNode::Render() {
    auto* order = static_cast<RenderOrderNode*>(m_pOrderNode);
    if (m_Hidden || order == nullptr) return;
    for (int b = 0; b < m_BlobCount; ++b)
        for (RenderInstance* i : m_Instances[b].m_Instances) order->Queue(i);
}

void BallShadowNode::RefreshRenderInstances() {
    for (RenderInstanceList& list : m_Instances) ::RefreshRenderInstances(list);
}

void BallShadowNode::UpdateBlobs(const Vec4& ball, const LightSet* lights) {
    m_BlobCount = 0;
    if (lights == nullptr) return;
    for (int l = 0; l < lights->m_nLights && m_BlobCount < kMaxBlobs; ++l) {
        const Light* light = lights->m_pLights[l];
        // Skipped lights do not advance the count, so the blobs in use stay packed from index 0.
        if (light == nullptr || !light->CastsShadow()) continue;
        const Vec4 d = light->GetDirection(ball);
        // A light direction almost level with the ground would make the divisions by d.y below
        // blow up, so it gives no blob.
        if (d.y > -0.00001f && d.y < 0.00001f) continue;
        // The ball is moved along the light direction until y is 0: at height 100 with direction
        // (1, -1, 0) the point lies 100 further along x.
        const Vec4 point{ball.x - ball.y * d.x / d.y, 0.0f, ball.z - ball.y * d.z / d.y, 1.0f};
        const float dx = ball.x - point.x, dy = ball.y, dz = ball.z - point.z;
        // 360000 is 600 squared, so the blob is gone once the ball is 600 from its shadow point.
        // At a distance of 300 the fade is 1 - 90000 / 360000 = 0.75.
        float fade = 1.0f - (dx * dx + dy * dy + dz * dz) / 360000.0f;
        fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
        // The light's shadow colour, its alpha faded.
        const std::uint32_t shadow = light->GetShadowColour(ball);
        const auto alpha = static_cast<std::uint32_t>(static_cast<float>(shadow >> 24) * fade) & 0xFFu;
        if (alpha == 0) continue;
        Blob& blob = m_Blobs[m_BlobCount];
        blob.centre = point;
        blob.radius = kRadius;
        blob.colour = (shadow & 0x00FFFFFFu) | alpha << 24;
        // The blob mesh is drawn at the centre, shrunk as the shadow fades.
        Matrix44& m = m_BlobMatrix[m_BlobCount];
        Matrix44Vu0::Identity(m);
        // From 1 at full strength down towards 0.35: a fade of 0.75 gives 0.8375. Height keeps
        // scale 1.
        const float size = 0.35f + 0.65f * fade;
        m.m[0][0] = m.m[2][2] = size;
        m.m[3][0] = point.x;
        m.m[3][2] = point.z;
        ++m_BlobCount;
    }
}

void BallShadowNode::UpdateFromBall(const Vec4& ball) {
    UpdateBlobs(ball, static_cast<const LightSet*>(References::ResolveReference("DefaultLightSet", kBallLightSetType)));
}

// ---------------------------------------------------------------- textures

BallTextureChoice ChooseBallTextures(int weather, int timeOfDay, int language) {
    BallTextureChoice c{};
    c.environment = (weather == 2 || timeOfDay == 1) ? "_ball_env_night1.pim" : "_ball_env_day1.pim";
    const bool snow = weather == 3;
    if (language == 3)
        c.ball = snow ? "ball_spanish_snow.pim" : "ball_spanish.pim";
    else
        c.ball = snow ? "ballsnow.pim" : nullptr;
    return c;
}

void LoadBallTextures(const char* folder) {
    const BallTextureChoice c = ChooseBallTextures(gMatchData.m_Settings.m_Weather.m_Resolved,
                                                   gMatchData.m_Settings.m_TimeOfDay.m_Resolved,
                                                   X5GameSettings::GetLanguage());
    char path[256];
    std::snprintf(path, sizeof path, "%s/ball/%s", folder, c.environment);
    // Each picture is loaded under a fixed name, so the choice does not change the name it is
    // found by. A failed load is only logged.
    if (TexManager::LoadNamedTexture(path, "ball_envmap.pim", Texture::kStreamed, Texture::kStreamed) < 0) kvoPrintf("ball: no picture \"%s\"\n", path);
    if (c.ball == nullptr) return;
    std::snprintf(path, sizeof path, "%s/ball/%s", folder, c.ball);
    if (TexManager::LoadNamedTexture(path, "ball.pim") < 0) kvoPrintf("ball: no picture \"%s\"\n", path);
}
