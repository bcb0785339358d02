/*
 * Builds a camera from its XML element and moves its lens from frame to frame. The constructor
 * sets up the lens, reads the attributes, hands the in-game states to the registrar and makes at
 * most one rig. Evaluate and Activate both copy the lens into a CameraPose, let the rig change it,
 * write it back through ApplyPose, then rebuild projection and view. The rig passes that one pose
 * through its channels in turn, so a later channel sees what an earlier one wrote. What the
 * channels look at comes from the ActiveCameraState subject as a CameraTargetInfo record.
 */
#include "presentation/GameCamera.h"

#include "foundation/XmlNode.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "platform/kernel/Kernel.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraComponentKinds.h"
#include "presentation/camera/CameraComponents.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

CameraStateRegistrar s_Registrar = nullptr;

// The first child named as either spelling.
const XmlNode* EitherChild(const XmlNode* node, const char* a, const char* b) {
    // The names are compared with strcmp, so case counts: "Dynamics" and "DYNAMICS" match,
    // "dynamics" does not. With both present, document order decides.
    for (const XmlNode* c = node->FirstChild(); c; c = c->NextSibling())
        if (std::strcmp(c->NodeName(), a) == 0 || std::strcmp(c->NodeName(), b) == 0) return c;
    return nullptr;
}

void SetLens(Camera& lens, const CameraFrame& frame, GameCamera* owner) {
    // The assignment replaces the whole lens, so the flags below have to be set after it. Without
    // a depth buffer the format falls back to '1' and frame.zFormat is not used.
    lens = Camera(owner, frame.width, frame.height, frame.hasZBuffer ? frame.zFormat : '1');
    lens.m_HasZBuffer = frame.hasZBuffer;
    lens.m_WideScreen = X5GameSettings::m_UserProfile.GetOptionWord(UserProfile::kWideScreen) != 0;
}

// One channel's main component: the first of the family among the
// element's children, else a blend; its damper with it.
template <class D>
CameraComponent* Channel(const XmlNode* element, GameCamera* owner,
                         CameraComponent* (*create)(const XmlNode*, GameCamera*),
                         D* (*damper)(const XmlNode*, GameCamera*), D** outDamper) {
    *outDamper = nullptr;
    // A missing channel element gives neither component nor damper.
    if (element == nullptr) return nullptr;
    CameraComponent* c = create(element, owner);
    // The damper is looked up whether or not a component was found, so a channel can end up with a
    // damper alone.
    if (c == nullptr) c = CreateBlend(element, owner);
    *outDamper = damper(element, owner);
    return c;
}

// A pose holding what the lens shows, with no channel written yet.
CameraPose LensPose(const Camera& lens) {
    CameraPose pose;
    pose.position = lens.position;
    pose.angles = lens.m_Angles;
    pose.focal = lens.m_FocalLength;
    // Cleared flags let the channels mark what they write; the values themselves carry over from
    // the last frame.
    pose.flags = 0;
    return pose;
}

// The subject brought up to date and a fresh target record from it.
CameraTargetInfo FreshTargetInfo() {
    CameraTargetInfo fresh;
    if (ActiveCameraState* subject = ActiveCameraState::Instance()) {
        // Update has to come before FillTargetInfo, or the record would describe the subject as it
        // was before the change. With no subject the default record is returned.
        subject->Update();
        subject->FillTargetInfo(fresh);
    }
    return fresh;
}

}  // namespace

void SetCameraStateRegistrar(CameraStateRegistrar registrar) { s_Registrar = registrar; }

GameCamera::GameCamera(const CameraFrame& frame, const XmlNode* node, const char* sourceName) {
    // snprintf cuts a name longer than 31 characters and still ends it with a zero; a null name
    // becomes an empty string.
    std::snprintf(source, sizeof source, "%s", sourceName != nullptr ? sourceName : "");
    needs.Clear();
    SetLens(camera, frame, this);
    // Without an element the camera keeps the lens from SetLens, the default id and no rig.
    if (node == nullptr) return;
    // The id is read first because the registrar calls and the rig's messages below use it.
    if (const XmlNode* name = node->GetAttribute("name")) id = name->AttributeIntValue();
    if (const XmlNode* name = node->GetAttribute("replayName")) replayName = name->AttributeIntValue();
    replay = node->SelectSingleNode("ManualReplay") != nullptr;
    if (const XmlNode* states = node->SelectSingleNode("InGame"))
        for (const XmlNode* s = states->FirstChild(); s; s = s->NextSibling())
            if (s_Registrar != nullptr && !s_Registrar(id, s))
                kvoPrintf("GameCamera %d (%s): \"%s\" names no camera state; ignored\n", id, source, s->NodeName());
    // The first kind of rig found wins, in the order Dynamics, ManualDynamics,
    // ManualTargetDynamics. With none of them rig stays null and the camera is a fixed one.
    if (const XmlNode* d = EitherChild(node, "Dynamics", "DYNAMICS"))
        rig = new CameraDynamics(d, this, CameraDynamics::Order::kStandard);
    else if (const XmlNode* m = EitherChild(node, "ManualDynamics", "MANUALDYNAMICS"))
        rig = new CameraDynamics(m, this, CameraDynamics::Order::kManual);
    else if (const XmlNode* t = EitherChild(node, "ManualTargetDynamics", "MANUALTARGETDYNAMICS"))
        rig = new ManualTargetDynamics(t, this);
    if (const XmlNode* g = EitherChild(node, "Graphics", "GRAPHICS")) camera.Read(g);
    // This comes after the Graphics element is read, so the camera starts at z 1000 with zero
    // angles whatever that element held.
    SetView(Vec4{0.0f, 0.0f, 1000.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
    overhead = node->SelectSingleNode("OverHead") != nullptr;
}

GameCamera::GameCamera(const CameraFrame& frame) {
    std::snprintf(source, sizeof source, "internal cam");
    SetLens(camera, frame, this);
    SetView(Vec4{0.0f, 0.0f, 1000.0f, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 0.0f});
}

// Delegates with the default frame of 512 by 512, so the source text is "internal cam" here too;
// the id is replaced afterwards.
GameCamera::GameCamera(int cameraId) : GameCamera(CameraFrame{}) { id = cameraId; }

// The camera owns its rig. CameraDynamics has a virtual destructor, so a ManualTargetDynamics is
// destroyed correctly through this pointer.
GameCamera::~GameCamera() { delete rig; }

// Forces the position's w to 1 and leaves the view matrices alone; they follow at the next
// UpdateView.
void GameCamera::SetView(const Vec4& position, const Vec4& angles) {
    camera.position = Vec4{position.x, position.y, position.z, 1.0f};
    camera.m_Angles = angles;
}

// Writes a pose into the lens fields; Evaluate and Activate run the two lens updates after it. A
// focal length of zero or less is replaced by the default, which also keeps the zoom's division
// valid. Zoom is the inverse ratio: twice the default focal length gives 0.5.
void GameCamera::ApplyPose(const CameraPose& pose) {
    camera.position = Vec4{pose.position.x, pose.position.y, pose.position.z, 1.0f};
    camera.m_Angles = pose.angles;
    camera.m_FocalLength = pose.focal > 0.0f ? pose.focal : Camera::kDefaultFocalLength;
    camera.m_Zoom = Camera::kDefaultFocalLength / camera.m_FocalLength;
}

void GameCamera::Evaluate() {
    ++updates;
    CameraTargetInfo info;
    // The subject is read here without being updated. With no subject the rig still runs, on a
    // default record.
    if (const ActiveCameraState* subject = ActiveCameraState::Instance()) subject->FillTargetInfo(info);
    if (rig != nullptr) {
        CameraPose pose = LensPose(camera);
        rig->Evaluate(info, pose);
        ApplyPose(pose);
    }
    camera.UpdateProjection();
    camera.UpdateView();
}

// Starts the camera from its rig's start modes instead of carrying on from the previous frame.
// Without a subject there is nothing to aim at, so the rig is reset and the lens stays as it was.
void GameCamera::Activate() {
    ++starts;
    ActiveCameraState* subject = ActiveCameraState::Instance();
    if (subject == nullptr) {
        Restart();
        return;
    }
    CameraTargetInfo info;
    // Either of the bits 2 and 4 asks for the subject to be updated first, so that the record
    // filled next already holds the result.
    if (needs.bits & 6u) subject->UpdateSubject();
    subject->FillTargetInfo(info);
    if (rig != nullptr) {
        CameraPose pose = LensPose(camera);
        rig->Cut(info, pose);
        ApplyPose(pose);
    } else {
        // A camera without a rig goes to the origin, turned 90 degrees about y. Zoom 1 matches the
        // default focal length, as ApplyPose would compute it.
        SetView(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{0.0f, 90.0f, 0.0f, 0.0f});
        camera.m_FocalLength = Camera::kDefaultFocalLength;
        camera.m_Zoom = 1.0f;
    }
    camera.UpdateProjection();
    camera.UpdateView();
}

void GameCamera::Restart() {
    if (rig != nullptr) rig->Restart();
}

int GameCamera::GetReplayNameText() const {
    // The numbers do not follow the order of the cases, so they can't be computed from replayName.
    // Zero, the value when the attribute is absent, takes the default.
    switch (replayName) {
    case 1: return 871;
    case 2: return 869;
    case 3: return 868;
    case 4: return 870;
    default: return 490;
    }
}

// ---- the rigs

CameraDynamics::CameraDynamics(const XmlNode* element, GameCamera* owner, Order order)
    : m_pOwner(owner), m_Order(order) {
    m_Settings = CameraSettings{};
    const XmlNode* crane = CameraChild(element, "Crane");
    if (crane != nullptr) {
        // With a Crane element both the position component and its damper come from that element's
        // children. Without one, the component is looked for directly under the rig element and
        // the position stays undamped.
        m_pPosition = Channel(crane, owner, &CreatePositionComponent, &CreateVectorDamper, &m_pVectorDamper);
    } else {
        m_pPosition = CreatePositionComponent(element, owner);
        if (m_pPosition == nullptr) m_pPosition = CreateBlend(element, owner);
    }
    CameraComponent* dummy = nullptr;
    const XmlNode* pan = CameraChild(element, "Pan");
    m_pPan = Channel(pan, owner, &CreatePanComponent, &CreateAngleDamper, &dummy);
    m_pAngleDamper = dummy;
    const XmlNode* truck = CameraChild(element, "Truck");
    m_pFocal = Channel(truck, owner, &CreateFocalComponent, &CreateScalarDamper, &m_pScalarDamper);
    const int id = owner != nullptr ? owner->id : 0;
    const char* source = owner != nullptr ? owner->source : "";
    // A missing component is reported but does not stop the build; the methods below test each
    // slot for null before using it.
    if (m_pPosition == nullptr) kvoPrintf("GameCamera %d (%s): no position component\n", id, source);
    if (m_pPan == nullptr) kvoPrintf("GameCamera %d (%s): no pan component\n", id, source);
    if (m_pFocal == nullptr) kvoPrintf("GameCamera %d (%s): no focal component\n", id, source);
}

CameraDynamics::~CameraDynamics() {
    delete m_pPosition;
    delete m_pVectorDamper;
    delete m_pPan;
    delete m_pAngleDamper;
    delete m_pFocal;
    delete m_pScalarDamper;
}

// Runs the channels on one shared pose. In standard order pan can use the new position; in manual
// order position can use the new angles. Focal comes last in both.
void CameraDynamics::EvaluateChannels(const CameraTargetInfo& info, CameraPose& pose) {
    auto position = [&] {
        if (m_pPosition) m_pPosition->Update(info, pose);
        // The damper works on whatever position the pose holds, even without a position component,
        // and marks it as written. Setting w to 1 keeps it a point whatever Damp did to that part.
        if (m_pVectorDamper) {
            pose.position = m_pVectorDamper->Damp(pose.position);
            pose.position.w = 1.0f;
            pose.flags |= CameraPose::kPosition;
        }
    };
    auto pan = [&] {
        if (m_pPan) m_pPan->Update(info, pose);
        // The angle damper is itself a component, so it changes the pose through Update and not
        // through a Damp call like the other two.
        if (m_pAngleDamper) m_pAngleDamper->Update(info, pose);
    };
    if (m_Order == Order::kManual) {
        pan();
        position();
    } else {
        position();
        pan();
    }
    if (m_pFocal) m_pFocal->Update(info, pose);
    if (m_pScalarDamper) {
        pose.focal = m_pScalarDamper->Damp(pose.focal);
        pose.flags |= CameraPose::kFocal;
    }
}

void CameraDynamics::Evaluate(const CameraTargetInfo& info, CameraPose& pose) { EvaluateChannels(info, pose); }

// Starts the main components in modes p (position), q (pan) and r (focal), in the same order as
// EvaluateChannels. The dampers take no part, so the pose comes out undamped.
void CameraDynamics::StartAll(const CameraTargetInfo& info, CameraPose& pose, int p, int q, int r) {
    if (m_Order == Order::kManual) {
        if (m_pPan) m_pPan->Start(info, q, pose);
        if (m_pPosition) m_pPosition->Start(info, p, pose);
    } else {
        if (m_pPosition) m_pPosition->Start(info, p, pose);
        if (m_pPan) m_pPan->Start(info, q, pose);
    }
    if (m_pFocal) m_pFocal->Start(info, r, pose);
}

void CameraDynamics::Cut(const CameraTargetInfo& info, CameraPose& pose) {
    // Resetting must come before the start, or it would undo what Start has just set up.
    Restart();
    StartAll(info, pose, m_Settings.positionMode, m_Settings.panMode, m_Settings.focalMode);
}

// Appends one shot for each combination of start modes; the caller sets list.count beforehand.
// With 2 position, 3 pan and 1 focal modes it adds 6 shots, focal changing fastest. Start runs on
// the rig's own components, so what they keep from it belongs to the last combination.
void CameraDynamics::EnumerateShots(const CameraTargetInfo& info, ShotList& list) {
    const CameraPose start;
    // An empty slot counts one mode.
    auto count = [&](CameraComponent* c) { return c != nullptr ? c->StartModeCount(info, start) : 1; };
    const int np = count(m_pPosition), nq = count(m_pPan), nr = count(m_pFocal);
    const bool manual = m_Order == Order::kManual;
    const int outer = manual ? nq : np, middle = manual ? np : nq;
    for (int i = 0; i < outer; ++i)
        for (int j = 0; j < middle; ++j)
            for (int r = 0; r < nr; ++r) {
                // Stops at 64 shots: 5 x 5 x 3 modes would make 75, and the last 11 are dropped.
                // It also keeps the mode numbers below 64, so they fit a byte.
                if (list.count >= ShotList::kMaxShots) return;
                const int p = manual ? j : i, q = manual ? i : j;
                ShotCandidate& shot = list.shots[list.count++];
                shot.settings = CameraSettings{};
                shot.settings.cameraId = m_pOwner != nullptr ? m_pOwner->id : 0;
                shot.settings.positionMode = std::uint8_t(p);
                shot.settings.panMode = std::uint8_t(q);
                shot.settings.focalMode = std::uint8_t(r);
                shot.pose = CameraPose{};
                StartAll(info, shot.pose, p, q, r);
            }
}

void CameraDynamics::Restart() {
    if (m_pPosition) m_pPosition->Reset();
    if (m_pVectorDamper) m_pVectorDamper->Reset();
    if (m_pPan) m_pPan->Reset();
    if (m_pAngleDamper) m_pAngleDamper->Reset();
    if (m_pFocal) m_pFocal->Reset();
    if (m_pScalarDamper) m_pScalarDamper->Reset();
}

void CameraDynamics::SetSettings(const CameraSettings& settings) {
    // Kept as well as passed on, because Cut takes its start modes from here.
    m_Settings = settings;
    if (m_pPosition) {
        m_pPosition->m_StartMode = settings.positionMode;
        m_pPosition->SetMode(settings.positionMode);
    }
    if (m_pPan) {
        m_pPan->m_StartMode = settings.panMode;
        m_pPan->SetMode(settings.panMode);
    }
    if (m_pFocal) {
        m_pFocal->m_StartMode = settings.focalMode;
        m_pFocal->SetMode(settings.focalMode);
    }
    // Restart comes last so that the components reset with the new modes already in place.
    Restart();
}

ManualTargetDynamics::ManualTargetDynamics(const XmlNode* element, GameCamera* owner)
    : CameraDynamics(element, owner, Order::kStandard), m_pTarget(CreateManualTarget(element, owner)) {}

ManualTargetDynamics::~ManualTargetDynamics() { delete m_pTarget; }

// When Poll reports a change, info describes the old subject. The rig is then reset, so nothing is
// damped across the jump, and evaluated on a fresh record.
void ManualTargetDynamics::Evaluate(const CameraTargetInfo& info, CameraPose& pose) {
    if (m_pTarget != nullptr && m_pTarget->Poll(info, pose)) {
        Restart();
        EvaluateChannels(FreshTargetInfo(), pose);
        return;
    }
    EvaluateChannels(info, pose);
}

// Poll's result is not needed, since a cut resets and reads a fresh record anyway. The channels
// are evaluated, not started, so the start modes play no part here.
void ManualTargetDynamics::Cut(const CameraTargetInfo& info, CameraPose& pose) {
    if (m_pTarget != nullptr) m_pTarget->Poll(info, pose);
    Restart();
    EvaluateChannels(FreshTargetInfo(), pose);
}

void ManualTargetDynamics::Restart() {
    // The qualified call runs the base version; a plain Restart() would call this override again
    // without end.
    CameraDynamics::Restart();
    if (m_pTarget) m_pTarget->Reset();
}
