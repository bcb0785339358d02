// What spectators throw onto the pitch: three items of a kind that fly,
// bounce, come to rest, stay a few seconds and vanish once out of view.
// The only kind is the toilet roll, trailing a paper streamer. The crowd's
// request to throw does nothing in a match; the throw and the flight are
// here for the tools.
#pragma once

#include "foundation/MathUtil.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/Replayable.h"
#include "render/scene/SceneNode.h"

#include <cstdint>

class ClothGrid;
class ClothRenderNode;
struct NodeLighting;
class XmlNode;

// An object's element of "ThrownObPhysics.xml" (by its name); a missing
// element or child keeps its default. False when no element has the name.
struct ThrownObjectPhysics {
    float mass = 30.0f;
    float restitution = 0.3f;
    float maxVelocity = 600.0f;
    float velocityDeviation = 0.2f;
    float bounceCoefficient = 1.4f;
};
bool ReadThrownObjectPhysics(const XmlNode* root, const char* name, ThrownObjectPhysics& out);

class ThrownObject : public SceneNode, public Replayable {
public:
    static constexpr int kItems = 3;
    static constexpr int kStateBytes = 144;
    enum State : std::int32_t { kFlying = 0, kLanded = 1, kInactive = 2 };
    struct Item {
        Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
        Vec4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
        std::int32_t state = kInactive;
    };

    // name: the object's element in "PHYSICS\ThrownObPhysics.xml".
    explicit ThrownObject(const char* name);
    ~ThrownObject() override;

    // The crowd's request: nothing is thrown.
    void RequestThrow(int count) { (void)count; }
    // Item i leaves the crowd at from towards the pitch's centre and up, at
    // the top speed give or take the deviation (the presentation's random
    // numbers).
    virtual void Throw(int item, const Vec4& from);
    // Each frame: the items fly, land, and count down their rest.
    void Step();
    int Cull(DrawList& list, const Camera& camera) override;
    void Render() override;
    void RefreshRenderInstances() override;
    void SaveState(void* state) override;
    void Interpolate(const void* previous, const void* next, float fraction, float elapsed) override;

    const Item& GetItem(int i) const { return m_Items[i]; }
    int RestTimer(int i) const { return m_RestTimer[i]; }
    bool IsMoving(int i) const { return m_Moving[i] != 0; }
    const ThrownObjectPhysics& Physics() const { return m_Physics; }
    void SetPhysics(const ThrownObjectPhysics& p);

protected:
    virtual void OnLanded(int) {}
    virtual void OnMoved(int) {}
    virtual void OnRestStep(int, int) {}

    Item m_Items[kItems];
    std::int16_t m_RestTimer[kItems] = {};
    std::int32_t m_Moving[kItems] = {};
    ThrownObjectPhysics m_Physics;
    Vec4 m_Weight{};
    RenderInstanceList m_Instances[kItems];
    void* m_pOrderNode = nullptr;
};

// Three toilet rolls, each with a paper streamer (a cloth of 2 x 15 nodes,
// 12 wide and 16 long) fixed to the roll by its first row; the roll is the
// "TOILET_ROLL" mesh (none: the streamer flies alone).
class ToiletRolls : public ThrownObject {
public:
    ToiletRolls();
    ~ToiletRolls() override;
    void Throw(int item, const Vec4& from) override;

    static ToiletRolls* Current() { return ms_pCurrent; }
    // The match scene's one object: made when it does not exist yet.
    static ToiletRolls* CreateOnce();

private:
    void OnRestStep(int item, int framesLeft) override;
    void OnMoved(int item) override;

    ClothGrid* m_Streamers[kItems] = {};
    ClothRenderNode* m_StreamerNodes[kItems] = {};
    Matrix44* m_RollMatrices[kItems] = {};
    // Each roll's mesh ("TOILET_ROLL" of the global meshes) at its matrix.
    NodeLighting* m_RollLighting[kItems] = {};
    static ToiletRolls* ms_pCurrent;
};

// Steps the match's toilet rolls (every frame, in every run mode).
void StepThrownObjects();
