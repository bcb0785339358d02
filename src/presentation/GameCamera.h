// The match's named cameras: each "Camera" element of the camera files is a
// GameCamera that owns its lens (the render camera through which the scene
// is drawn) and, unless it is a fixed camera, a rig of position, pan and
// focal components evaluated against the camera subject every frame.
#pragma once

#include "presentation/camera/CameraTypes.h"
#include "render/Camera.h"

#include <cstdint>

class CameraComponent;
class CameraDynamics;
class ScalarDamper;
class VectorDamper;
class XmlNode;

// The display frame a lens is made for.
struct CameraFrame {
    int width = 512;
    int height = 512;
    bool hasZBuffer = true;
    char zFormat = '1';
};

// One shot a rig can cut to: its settings and the pose they give.
struct ShotCandidate {
    CameraSettings settings;
    CameraPose pose;
};
struct ShotList {
    static constexpr int kMaxShots = 64;
    ShotCandidate shots[kMaxShots];
    int count = 0;
};

class GameCamera {
public:
    static constexpr int kDefaultId = 54;

    // Reads one "Camera" element of the file `source`.
    GameCamera(const CameraFrame& frame, const XmlNode* node, const char* source);
    // The built-in camera "internal cam": no rig, the lens's defaults.
    explicit GameCamera(const CameraFrame& frame);
    // A fixed camera of the id (tools and tests).
    explicit GameCamera(int cameraId);
    ~GameCamera();
    GameCamera(const GameCamera&) = delete;
    GameCamera& operator=(const GameCamera&) = delete;

    void SetView(const Vec4& position, const Vec4& angles);
    // The per-frame step: the rig against the camera subject, into the lens.
    void Evaluate();
    // A hard cut to this camera as it becomes current.
    void Activate();
    void Restart();
    int GetReplayNameText() const;
    // The pose into the lens, zoom with it, then both lens updates.
    void ApplyPose(const CameraPose& pose);

    // Kept for the camera task's older callers: the frame step and a start.
    void Update() { Evaluate(); }
    void Start() { Activate(); }
    void Reset() { Restart(); }

    Camera camera;
    CameraDynamics* rig = nullptr;
    CameraNeeds needs;
    int id = kDefaultId;
    // An instant replay cycles through it ("ManualReplay").
    bool replay = false;
    char source[32] = {};
    bool overhead = false;
    // Set by a cut-scene part that plays mirrored.
    bool mirrored = false;
    int replayName = 0;
    // Frames evaluated (the camera task's tests read them).
    int updates = 0;
    int starts = 0;
};

// The rigs: the six components and the settings they were started with.
class CameraDynamics {
public:
    enum class Order { kStandard, kManual };
    CameraDynamics(const XmlNode* element, GameCamera* owner, Order order);
    virtual ~CameraDynamics();
    CameraDynamics(const CameraDynamics&) = delete;
    CameraDynamics& operator=(const CameraDynamics&) = delete;

    virtual void Evaluate(const CameraTargetInfo& info, CameraPose& pose);
    virtual void Cut(const CameraTargetInfo& info, CameraPose& pose);
    // Every start-mode combination of the three main components, nested in
    // the evaluation order.
    virtual void EnumerateShots(const CameraTargetInfo& info, ShotList& list);
    virtual void Restart();
    virtual void SetSettings(const CameraSettings& settings);

    CameraComponent* m_pPosition = nullptr;
    VectorDamper* m_pVectorDamper = nullptr;
    CameraComponent* m_pPan = nullptr;
    CameraComponent* m_pAngleDamper = nullptr;
    CameraComponent* m_pFocal = nullptr;
    ScalarDamper* m_pScalarDamper = nullptr;
    CameraSettings m_Settings;
    GameCamera* m_pOwner;
    Order m_Order;

protected:
    void EvaluateChannels(const CameraTargetInfo& info, CameraPose& pose);
    void StartAll(const CameraTargetInfo& info, CameraPose& pose, int p, int q, int r);
};

class ManualTarget;

// A rig through whose manual target the user picks the camera subject.
class ManualTargetDynamics : public CameraDynamics {
public:
    ManualTargetDynamics(const XmlNode* element, GameCamera* owner);
    ~ManualTargetDynamics() override;
    void Evaluate(const CameraTargetInfo& info, CameraPose& pose) override;
    void Cut(const CameraTargetInfo& info, CameraPose& pose) override;
    void Restart() override;
    void SetSettings(const CameraSettings&) override {}

    ManualTarget* m_pTarget = nullptr;
};

// Where an "InGame" element's children go: the camera behaviour set
// registers the camera with the named camera state (none installed: the
// children are not read).
using CameraStateRegistrar = bool (*)(int cameraId, const XmlNode* stateElement);
void SetCameraStateRegistrar(CameraStateRegistrar registrar);
