// The drawn match ball and its soft shadows on the grass.
//
// BallNode copies the match ball's place, spin and orientation from the
// ball physics every frame it is updated and draws the "BALL" mesh there;
// its saved state (SaveState) and the blend between two saved states
// (Interpolate) are what a replay shows. BallShadowNode lays one blob
// ("BALL_SHADOW_BLOB") per shadow-casting light of the default light set
// on the ground below the ball, fading as the ball rises.
//
// The match-scene task makes one of each per match (priorities 20 and 21);
// the current ones are reachable through BallNode::Current() and
// BallShadowNode::Current().
#pragma once

#include "render/scene/Replayable.h"
#include "stadium/scene/StadiumScene.h"

#include <cstdint>

class BallPhysics;
class LightSet;

class BallNode : public MeshSceneNode, public Replayable {
public:
    // The replay state's size and the offsets of what it holds.
    static constexpr int kStateBytes = 304;
    struct State {
        Vec4 position;         // 0
        Vec4 unused16;         // 16
        Vec4 angularVelocity;  // 32
        Vec4 orientation;      // 48
        float speed;           // 64
        float unused68[3];
        Vec4 velocity;         // 80
        std::int32_t held;     // 96
    };

    // Follows the world's ball (none: stays at the centre spot until told).
    BallNode();
    ~BallNode() override;
    static BallNode* Current() { return ms_pCurrent; }

    // The unscaled matrix against the entity's volume.
    int Cull(DrawList& list, const Camera& camera) override;
    void Render() override;
    // Follows the physics when the follow flag is set, then the shadow.
    void Update() override;

    // From a ball body in metres: the place in centimetres, the matrices and
    // the held flag.
    void SyncFromPhysics(const BallPhysics& body);
    // The network game's placement: the unscaled matrix as given.
    void SetMatrix(const Matrix44& m);
    void SaveState(void* slice) override;
    // Between two saved states: the place blended, the spin carried on from
    // the first (or, when either holds the ball, the orientations slerped).
    void Interpolate(const void* previous, const void* next, float fraction);
    void Interpolate(const void* previous, const void* next, float fraction, float) override {
        Interpolate(previous, next, fraction);
    }

    Matrix44 m_World{};
    Matrix44 m_Unscaled{};
    Vec4 m_Position{0.0f, 10.8f, 0.0f, 1.0f};
    Vec4 m_Direction{};
    Vec4 m_AngularVelocity{};
    Vec4 m_Orientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 m_Velocity{};
    float m_Speed = 0.0f;
    std::int32_t m_Follow = 1;
    std::int32_t m_Held = 0;
    std::int32_t m_Hidden = 0;

    // The frame step the spin of a replay frame is carried over.
    static float ms_FrameStep;

private:
    void BuildMatrices();
    static BallNode* ms_pCurrent;
};

// Quaternion helpers of the ball's replays (x, y, z, w).
Vec4 BallQuatMultiply(const Vec4& a, const Vec4& b);
// The shorter-arc spherical blend, linear above a dot product of 0.999999.
Vec4 BallQuatSlerp(const Vec4& a, const Vec4& b, float fraction);
// a spun about the axis of the angle vector by its length.
Vec4 BallQuatSpin(const Vec4& a, const Vec4& angle);
// The x, y, z scale of an entity's first mesh (1 without one); the
// stadium's mesh-backed objects scale their world matrices by it.
void StadiumEntityScale(const MeshGroup* entity, float out[3]);

class BallShadowNode : public SceneNode {
public:
    static constexpr int kMaxBlobs = 4;
    static constexpr float kRadius = 18.0f;
    struct Blob {
        Vec4 centre;
        float radius;
        std::uint32_t colour;  // RGBA
    };

    BallShadowNode();
    ~BallShadowNode() override;
    static BallShadowNode* Current() { return ms_pCurrent; }

    int Cull(DrawList&, const Camera&) override { return 2; }
    void Render() override;
    void RefreshRenderInstances() override;

    // The blobs for a ball at the position under the set's lights.
    void UpdateBlobs(const Vec4& ball, const LightSet* lights);
    // The same under "DefaultLightSet".
    void UpdateFromBall(const Vec4& ball);

    Blob m_Blobs[kMaxBlobs]{};
    int m_BlobCount = 0;
    std::int32_t m_Hidden = 0;

private:
    MeshGroup* m_pEntity = nullptr;
    void* m_pOrderNode = nullptr;
    Matrix44 m_BlobMatrix[kMaxBlobs]{};
    DrawContext m_Contexts[kMaxBlobs]{};
    RenderInstanceList m_Instances[kMaxBlobs];
    static BallShadowNode* ms_pCurrent;
};

// The ball's pictures of this match from the folder ("\resources\global\"):
// the environment picture by weather and time of day ("ball_envmap.pim"),
// and by language and weather a ball picture in place of "ball.pim".
// The names chosen are returned (tests); the ball picture's may be null.
struct BallTextureChoice {
    const char* environment;
    const char* ball;
};
BallTextureChoice ChooseBallTextures(int weather, int timeOfDay, int language);
void LoadBallTextures(const char* folder);
