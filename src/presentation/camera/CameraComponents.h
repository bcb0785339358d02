// The parts a camera rig is assembled from: main components (position, pan,
// focal, the angle damper and the blend) that write one channel of the
// pose, the vector and scalar dampers, the vector bound and the manual
// targets; and the tables that make each family by element name.
#pragma once

#include "presentation/camera/CameraTypes.h"

#include <cstdint>

class CameraInputDefinition;
class GameCamera;
class XmlNode;

class CameraComponent {
public:
    explicit CameraComponent(GameCamera* owner) : m_pOwner(owner) {}
    virtual ~CameraComponent() = default;
    virtual void Update(const CameraTargetInfo& info, CameraPose& pose) = 0;
    virtual void Reset() {}
    virtual void SetMode(int mode) { (void)mode; }
    virtual int StartModeCount(const CameraTargetInfo& info, const CameraPose& pose) {
        (void)info, (void)pose;
        return 1;
    }
    virtual void Start(const CameraTargetInfo& info, int mode, CameraPose& pose) {
        (void)mode;
        Update(info, pose);
    }

    GameCamera* m_pOwner;
    std::uint8_t m_StartMode = 0;
};

class VectorDamper {
public:
    virtual ~VectorDamper() = default;
    virtual Vec4 Damp(const Vec4& v) = 0;
    virtual void Reset() = 0;
};

class ScalarDamper {
public:
    virtual ~ScalarDamper() = default;
    virtual float Damp(float v) = 0;
    virtual void Reset() = 0;
};

class VectorBound {
public:
    virtual ~VectorBound() = default;
    virtual Vec4 Bound(const Vec4& v) const = 0;
};

class ManualTarget {
public:
    virtual ~ManualTarget() = default;
    // Whether the user changed the subject.
    virtual bool Poll(const CameraTargetInfo& info, CameraPose& pose) = 0;
    virtual void Reset() = 0;
};

// Reading helpers for the components' parameters (children of their
// element): floats, vectors, flags and the input definition they name.
namespace CameraParams {
float Float(const XmlNode* node, const char* name, float fallback);
Vec4 Vector(const XmlNode* node, const char* name, const Vec4& fallback);
bool Flag(const XmlNode* node, const char* name);
CameraInputDefinition* Input(const XmlNode* node);
}  // namespace CameraParams

// The component tables. Each lookup walks the element's children in order
// and makes the first child whose name (any case) stands in its table;
// null when none does. The row's needs go to the camera.
CameraComponent* CreatePositionComponent(const XmlNode* element, GameCamera* camera);
CameraComponent* CreatePanComponent(const XmlNode* element, GameCamera* camera);
CameraComponent* CreateFocalComponent(const XmlNode* element, GameCamera* camera);
CameraComponent* CreateAngleDamper(const XmlNode* element, GameCamera* camera);
CameraComponent* CreateBlend(const XmlNode* element, GameCamera* camera);
VectorDamper* CreateVectorDamper(const XmlNode* element, GameCamera* camera);
ScalarDamper* CreateScalarDamper(const XmlNode* element, GameCamera* camera);
VectorBound* CreateVectorBound(const XmlNode* element, GameCamera* camera);
ManualTarget* CreateManualTarget(const XmlNode* element, GameCamera* camera);

// The standard angle damper (also held by the orbits and the manual pan).
class StandardAngleDamp : public CameraComponent {
public:
    StandardAngleDamp(const XmlNode* node, GameCamera* owner);
    void Update(const CameraTargetInfo& info, CameraPose& pose) override;
    void Reset() override { m_First = true; }
    void Start(const CameraTargetInfo&, int, CameraPose&) override {}
    // The damped angles towards `angles` (the same rule as Update).
    Vec4 DampAngles(const Vec4& angles, float distance);

    Vec4 m_Coeff{1.0f, 1.0f, 1.0f, 0.0f};
    bool m_HasDistance = false;
    Vec4 m_FarCoeff{1.0f, 1.0f, 1.0f, 0.0f};
    float m_NearDist = 0.0f, m_FarDist = 0.0f;
    Vec4 m_Damped{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_First = true;
};

// The position components' constructors by name, for the pan's target
// modifier and the blend.
namespace CameraComponentFactory {
// Makes the components of every family; one per camera task.
void Prepare();
void Release();
}  // namespace CameraComponentFactory
