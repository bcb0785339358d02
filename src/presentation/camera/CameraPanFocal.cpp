// The pan components (where the lens looks), the focal components (how far
// it zooms), the recorded lists and the manual targets.
#include "presentation/CutsceneManager.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraAnimList.h"
#include "presentation/camera/CameraComponentKinds.h"
#include "presentation/camera/CameraComponents.h"
#include "presentation/camera/CameraInput.h"

#include "foundation/XmlNode.h"
#include "match/CharacterModel.h"
#include "match/MatchQuery.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using CameraParams::Flag;
using CameraParams::Float;
using CameraParams::Vector;

// The lower limit is tested first; a NaN fails both tests and comes back unchanged.
float PanClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The fixed pan's heading rule for a mirrored fixed position.
float MirroredHeading(float heading, const CameraPose& pose, bool flip) {
    // The mirror flags are read from the pose, so the position component must have filled it
    // before the pan runs. With a heading of 30, mirroring x gives 330, mirroring z gives 150 and
    // both give -150; the result is not reduced here.
    if (!flip || (pose.flags & CameraPose::kFixedPosition) == 0) return heading;
    const bool x = (pose.flags & CameraPose::kMirrorX) != 0, z = (pose.flags & CameraPose::kMirrorZ) != 0;
    if (x && z) return heading - 180.0f;
    if (x) return 360.0f - heading;
    if (z) return 180.0f - heading;
    return heading;
}

// Writes constant angles. The heading alone goes through the mirror rule; pitch and roll are used
// as read.
class FixedPan : public CameraComponent {
public:
    FixedPan(const XmlNode* node, GameCamera* owner)
        : CameraComponent(owner), m_Angles(Vector(node, "Ang", Vec4{0.0f, 0.0f, 0.0f, 1.0f})), m_Flip(Flag(node, "Flip")) {}
    void Update(const CameraTargetInfo&, CameraPose& pose) override {
        pose.angles = Vec4{m_Angles.x, MirroredHeading(m_Angles.y, pose, m_Flip), m_Angles.z, 0.0f};
        pose.flags |= CameraPose::kAngles;
    }

private:
    Vec4 m_Angles;
    bool m_Flip;
};

// Turns the lens towards the subject. The aim point passes through the modifier, the bound and the
// velocity lead in that order, then becomes a clamped heading and elevation, to which the damped
// angle offset may be added.
class TargetPan : public CameraComponent {
public:
    TargetPan(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
        // An axis is tracked only if its element is present; without PanX or PanY that angle
        // starts from 0 and is not aimed.
        if (const XmlNode* x = CameraChild(node, "PanX")) {
            m_PanX = true;
            m_MaxX = Float(x, "Max", 180.0f);
            m_MinX = Float(x, "Min", -180.0f);
        }
        if (const XmlNode* y = CameraChild(node, "PanY")) {
            m_PanY = true;
            m_MaxY = Float(y, "Max", 180.0f);
            m_MinY = Float(y, "Min", -180.0f);
        }
        if (const XmlNode* v = CameraChild(node, "VelocityCompensate")) {
            m_Velocity = true;
            m_VelocityAmount = Float(v, "Amount", 0.0f);
            // The damper settings sit on the VelocityCompensate element itself, while the angle
            // damper below reads them from the "Amount" child.
            m_pVelocityDamper = CreateVectorDamper(v, owner);
        }
        if (const XmlNode* a = CameraChild(node, "AngleCompensate")) {
            m_Angle = true;
            m_pAngleDamper = CreateVectorDamper(CameraChild(a, "Amount"), owner);
        }
        m_pModifier = CreatePositionComponent(CameraChild(node, "TargetModifier"), owner);
        m_pBound = CreateVectorBound(CameraChild(node, "TargetBound"), owner);
    }
    // The two dampers, the modifier and the bound belong to this component; absent ones are null,
    // which delete accepts.
    ~TargetPan() override {
        delete m_pVelocityDamper;
        delete m_pAngleDamper;
        delete m_pModifier;
        delete m_pBound;
    }
    void Reset() override {
        if (m_pVelocityDamper) m_pVelocityDamper->Reset();
        // Makes the next frame start with a zero angle offset. m_Last can keep its old value
        // because it is not read until it has been written again.
        m_Started = false;
        if (m_pAngleDamper) m_pAngleDamper->Reset();
        if (m_pModifier) m_pModifier->Reset();
    }
    // The first frame and later frames share one calculation; Start ignores the mode it is given.
    void Update(const CameraTargetInfo& info, CameraPose& pose) override { Start(info, m_StartMode, pose); }
    void Start(const CameraTargetInfo& info, int, CameraPose& pose) override {
        Vec4 r{0.0f, 0.0f, 0.0f, 0.0f};
        // These are the angles the camera holds before this pan writes its new ones; they are
        // compared below with the previous aim.
        if (m_Angle && m_pOwner != nullptr) r = m_pOwner->camera.m_Angles;
        Vec4 aim = info.subject;
        if (m_pModifier != nullptr) {
            // The modifier writes into a scratch pose, so the real camera position stays
            // untouched, and its result replaces the aim only if it sets the position flag.
            CameraPose scratch;
            m_pModifier->Update(info, scratch);
            if (scratch.flags & CameraPose::kPosition) aim = scratch.position;
        }
        if (m_pBound != nullptr) aim = m_pBound->Bound(aim);
        // The lead is the velocity times Amount: a speed of 4 along x with Amount 0.5 moves the
        // aim by 2. It is added after the bound, so it can carry the aim beyond it. Without the
        // velocity flag the damper is not run in that frame.
        if (m_Velocity && (info.flags & CameraTargetInfo::kVelocity)) {
            Vec4 lead{info.velocity.x * m_VelocityAmount, info.velocity.y * m_VelocityAmount,
                      info.velocity.z * m_VelocityAmount, 1.0f};
            if (m_pVelocityDamper != nullptr) lead = m_pVelocityDamper->Damp(lead);
            aim = Vec4{aim.x + lead.x, aim.y + lead.y, aim.z + lead.z, 1.0f};
        }
        Vec4 a{0.0f, 0.0f, 0.0f, 0.0f};
        // Both angles are measured from pose.position, so the position component has to run first.
        // The angle is reduced before clamping so that the limits are compared with its reduced
        // form.
        if (m_PanY) a.y = PanClamp(CameraAngles::Reduce(CameraAngles::Heading(pose.position, aim)), m_MinY, m_MaxY);
        if (m_PanX) a.x = PanClamp(CameraAngles::Reduce(CameraAngles::Elevation(pose.position, aim)), m_MinX, m_MaxX);
        // The offset is the gap between the camera's angles and the aim stored last time. It must
        // be taken before m_Last is overwritten, or it would compare with the new aim. The sum is
        // reduced but not clamped again, so the offset can take the result past Min or Max.
        if (m_Angle) {
            Vec4 e{0.0f, 0.0f, 0.0f, 1.0f};
            if (m_Started) {
                if (m_PanX) e.x = CameraAngles::Difference(r.x, m_Last.x);
                if (m_PanY) e.y = CameraAngles::Difference(r.y, m_Last.y);
            }
            if (m_PanX) m_Last.x = a.x;
            if (m_PanY) m_Last.y = a.y;
            if (m_pAngleDamper != nullptr) e = m_pAngleDamper->Damp(e);
            a.x = CameraAngles::Reduce(a.x + e.x);
            a.y = CameraAngles::Reduce(a.y + e.y);
            m_Started = true;
        }
        // The whole vector is replaced: roll becomes 0.
        pose.angles = a;
        pose.flags |= CameraPose::kAngles;
    }

private:
    bool m_PanX = false, m_PanY = false;
    float m_MaxX = 180.0f, m_MinX = -180.0f, m_MaxY = 180.0f, m_MinY = -180.0f;
    bool m_Velocity = false;
    float m_VelocityAmount = 0.0f;
    VectorDamper* m_pVelocityDamper = nullptr;
    bool m_Angle = false;
    VectorDamper* m_pAngleDamper = nullptr;
    CameraComponent* m_pModifier = nullptr;
    VectorBound* m_pBound = nullptr;
    // The last aim angles after clamping but before the offset is added, for the tracked axes.
    Vec4 m_Last{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_Started = false;
};

// Pans by hand in one of two ways: without FlickPan the stick turns the stored angle further and
// further; with it the stick deflects from a base angle and letting go returns there. Special 0
// steps through the jump list, unless FlickPan has a Button, in which case it gates the stick.
class ManualPan : public CameraComponent {
public:
    ManualPan(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
        // The cast is unchecked: CreateAngleDamper has to return a StandardAngleDamp or null.
        m_pDamper = static_cast<StandardAngleDamp*>(CreateAngleDamper(node, owner));
        if (const XmlNode* jumps = CameraChild(node, "JumpList"))
            for (const XmlNode* c = jumps->FirstChild(); c; c = c->NextSibling()) {
                const XmlNode::Vector3Value v = c->NodeVector3Value();
                m_Jumps.push_back(Vec4{v.x, v.y, v.z, 0.0f});
            }
        m_pInput = CameraParams::Input(node);
        m_Flip = Flag(node, "Flip");
        if (const XmlNode* flick = CameraChild(node, "FlickPan")) {
            m_Flick = true;
            if (const XmlNode* button = CameraChild(flick, "Button")) {
                m_Button = true;
                m_pButtonDamper = CreateScalarDamper(button, owner);
            }
            m_Target = Flag(flick, "Target");
            // Base or Target selects separate reaches for the two stick directions. With Target
            // the stored base is not used, since Update aims at the subject instead.
            if (Flag(flick, "Base") || m_Target) {
                m_Base = Vector(flick, "Base", Vec4{0.0f, 0.0f, 0.0f, 0.0f});
                m_Pos = Vector(flick, "Pos", Vec4{0.0f, 0.0f, 0.0f, 0.0f});
                m_Neg = Vector(flick, "Neg", Vec4{0.0f, 0.0f, 0.0f, 0.0f});
            } else {
                const Vec4 max = Vector(flick, "Max", Vec4{0.0f, 0.0f, 0.0f, 0.0f});
                const Vec4 min = Vector(flick, "Min", Vec4{0.0f, 0.0f, 0.0f, 0.0f});
                // Max and Min become a midpoint and half a range. Max 40 and Min -20 give base 10
                // and reach 30, so a full stick of +1 reaches 40 and -1 reaches -20.
                m_Base = Vec4{(max.x + min.x) * 0.5f, (max.y + min.y) * 0.5f, (max.z + min.z) * 0.5f, 0.0f};
                m_Pos = m_Neg = Vec4{(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f, 0.0f};
            }
        } else {
            m_Speed = Vector(node, "Speed", Vec4{0.0f, 0.0f, 0.0f, 0.0f});
        }
    }
    ~ManualPan() override {
        delete m_pDamper;
        delete m_pButtonDamper;
    }
    // Clears the smoothing only; the current angle and the place in the jump list survive.
    void Reset() override {
        if (m_pDamper) m_pDamper->Reset();
        if (m_pButtonDamper) m_pButtonDamper->Reset();
    }
    void Update(const CameraTargetInfo& info, CameraPose& pose) override {
        // Without an input definition the axes read as 0, so the camera keeps its angle or stays
        // at its base.
        auto axis = [this](int n) { return m_pInput != nullptr ? m_pInput->Axis(n) : 0.0f; };
        // An Update with special 0 active moves one entry on. m_Jump starts at -1, so three
        // entries come up as 0, 1, 2, 0. The dampers are reset and the early return skips them,
        // which makes the change a cut and not a glide.
        if (m_pInput != nullptr && m_pInput->SpecialActive(0) && !m_Jumps.empty() && !m_Button) {
            Reset();
            m_Jump = (m_Jump + 1) % int(m_Jumps.size());
            m_A = m_Jumps[std::size_t(m_Jump)];
            pose.angles = m_A;
            pose.flags |= CameraPose::kAngles;
            return;
        }
        // No frame time is involved: Speed is the change per Update at an axis value of 1. The
        // damper works on the pose while m_A keeps the raw angle, so the smoothing does not feed
        // into the next step.
        if (!m_Flick) {
            m_A.x = CameraAngles::Reduce(m_A.x + m_Speed.x * axis(CameraInputDefinition::kPitch));
            m_A.y = CameraAngles::Reduce(m_A.y + m_Speed.y * axis(CameraInputDefinition::kYaw));
            m_A.z = CameraAngles::Reduce(m_A.z + m_Speed.z * axis(CameraInputDefinition::kRoll));
            pose.angles = m_A;
            pose.flags |= CameraPose::kAngles;
            if (m_pDamper != nullptr) m_pDamper->Update(info, pose);
            return;
        }
        float baseX, baseY;
        if (m_Target) {
            // The base follows the subject from the position already in the pose, so the stick
            // looks away from the subject and back.
            baseY = CameraAngles::Reduce(CameraAngles::Heading(pose.position, info.subject));
            baseX = CameraAngles::Reduce(CameraAngles::Elevation(pose.position, info.subject));
        } else {
            baseY = MirroredHeading(m_Base.y, pose, m_Flip);
            baseX = m_Base.x;
        }
        float k = 1.0f;
        if (m_Button) {
            // k scales the stick: 0 with the button inactive, 1 with it active, and values in
            // between while the button damper moves. Without a Button it stays 1.
            k = m_pInput != nullptr && m_pInput->SpecialActive(0) ? 1.0f : 0.0f;
            if (m_pButtonDamper != nullptr) k = m_pButtonDamper->Damp(k);
        }
        const float p = axis(CameraInputDefinition::kPitch) * k, y = axis(CameraInputDefinition::kYaw) * k;
        // Neg is a size, not a signed angle, because the stick value brings the sign: a base of
        // 10, Neg 20 and a stick of -0.5 give 0.
        m_A.x = CameraAngles::Reduce(baseX + p * (p > 0.0f ? m_Pos.x : m_Neg.x));
        m_A.y = CameraAngles::Reduce(baseY + y * (y > 0.0f ? m_Pos.y : m_Neg.y));
        pose.angles = m_A;
        pose.flags |= CameraPose::kAngles;
        if (m_pDamper != nullptr) m_pDamper->Update(info, pose);
        if (m_Button) {
            // The damper has already changed the pose, so its result is saved and then weighed
            // against the raw angle by k; the share of smoothing thus follows the button.
            const Vec4 damped = pose.angles;
            pose.angles = Vec4{CameraAngles::Lerp(m_A.x, damped.x, k), CameraAngles::Lerp(m_A.y, damped.y, k),
                               CameraAngles::Lerp(m_A.z, damped.z, k), 0.0f};
        }
    }

private:
    StandardAngleDamp* m_pDamper = nullptr;
    std::vector<Vec4> m_Jumps;
    // -1 means no jump yet, so that the first one lands on entry 0.
    int m_Jump = -1;
    // Borrowed: the destructor leaves it alone, and null is accepted.
    CameraInputDefinition* m_pInput = nullptr;
    bool m_Flip = false, m_Flick = false, m_Button = false, m_Target = false;
    ScalarDamper* m_pButtonDamper = nullptr;
    Vec4 m_Base{}, m_Pos{}, m_Neg{}, m_Speed{};
    Vec4 m_A{0.0f, 0.0f, 0.0f, 0.0f};
};

class FixedFocal : public CameraComponent {
public:
    FixedFocal(const XmlNode* node, GameCamera* owner)
        : CameraComponent(owner), m_Focal(Float(node, "FocalLength", Camera::kDefaultFocalLength)) {}
    void Update(const CameraTargetInfo&, CameraPose& pose) override {
        pose.focal = m_Focal;
        pose.flags |= CameraPose::kFocal;
    }

private:
    float m_Focal;
};

// Adds the zoom axis to a stored focal length. m_Focal holds the undamped target and the damper
// shapes what the pose receives.
class ManualFocal : public CameraComponent {
public:
    ManualFocal(const XmlNode* node, GameCamera* owner)
        : CameraComponent(owner),
          m_pDamper(CreateScalarDamper(node, owner)),
          m_pInput(CameraParams::Input(node)),
          m_Min(Float(node, "FocalMin", 1.0f)),
          m_Max(Float(node, "FocalMax", 100.0f)) {}
    ~ManualFocal() override { delete m_pDamper; }
    void Reset() override {
        // Set without regard to FocalMin and FocalMax; the limits apply at the next zoom step,
        // even one with the axis at 0.
        m_Focal = 3.3f;
        if (m_pDamper) m_pDamper->Reset();
    }
    void Update(const CameraTargetInfo&, CameraPose& pose) override {
        if (m_pInput != nullptr && m_pInput->SpecialActive(0)) {
            Reset();
        } else {
            const float zoom = m_pInput != nullptr ? m_pInput->Axis(CameraInputDefinition::kZoom) : 0.0f;
            // The axis is added once per Update: with FocalMax 100, a value of 99.5 and a zoom of
            // 1 stop at 100.
            m_Focal = PanClamp(m_Focal + zoom, m_Min, m_Max);
        }
        pose.focal = m_pDamper != nullptr ? m_pDamper->Damp(m_Focal) : m_Focal;
        pose.flags |= CameraPose::kFocal;
    }
    // Shows the stored value directly, so starting the camera does not advance the damper.
    void Start(const CameraTargetInfo&, int, CameraPose& pose) override {
        pose.focal = m_Focal;
        pose.flags |= CameraPose::kFocal;
    }

private:
    ScalarDamper* m_pDamper;
    CameraInputDefinition* m_pInput;
    float m_Min, m_Max;
    float m_Focal = 3.3f;
};

// Picks the focal length automatically: from the corners of the target volumes if the target info
// has them, otherwise from the distance to the subject.
class Focal : public CameraComponent {
public:
    Focal(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
        // The order matters, since later defaults use earlier values. With FocalMin alone,
        // MinFrame and FocalMax equal it, and the distance rule gives one constant length.
        m_Min = Float(node, "FocalMin", Camera::kDefaultFocalLength);
        m_MinFrame = Float(node, "MinFrame", m_Min);
        m_Max = Float(node, "FocalMax", m_Min);
        m_Near = Float(node, "Near", 0.0f);
        m_Far = Float(node, "Far", m_Near);
        m_Last = m_Min;
    }
    void Update(const CameraTargetInfo& info, CameraPose& pose) override { Start(info, m_StartMode, pose); }
    void Start(const CameraTargetInfo& info, int, CameraPose& pose) override {
        float focal = m_Last;
        if (info.flags & CameraTargetInfo::kVolumes) {
            focal = Frame(info, pose);
        } else {
            const float dx = info.subject.x - pose.position.x, dy = info.subject.y - pose.position.y,
                        dz = info.subject.z - pose.position.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Linear between Near and Far: lengths 2 to 6 over distances 10 to 30 give 3 at
            // distance 15. Testing both ends first also keeps the division from being reached when
            // Near equals Far.
            if (d <= m_Near)
                focal = m_Min;
            else if (d >= m_Far)
                focal = m_Max;
            else
                focal = m_Min + (m_Max - m_Min) * (d - m_Near) / (m_Far - m_Near);
        }
        // Kept for Frame, which falls back on it when no corner can be used.
        m_Last = focal;
        pose.focal = focal;
        pose.flags |= CameraPose::kFocal;
    }

private:
    // The longest focal length that keeps every corner in the picture, at
    // least MinFrame; corners behind the lens or on its axis say nothing
    // (none left: the last value).
    float Frame(const CameraTargetInfo& info, const CameraPose& pose) const {
        // The view direction comes from the pose, so the pan component must run before this one.
        // Roll is left out.
        const float ax = pose.angles.x * CameraAngles::kRadians, ay = pose.angles.y * CameraAngles::kRadians;
        const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
        // The camera's axes in world space. At zero angles it looks along -z with +x to the right
        // and +y up; a heading of 90 looks along -x, and a positive pitch looks upwards.
        const Vec4 d{-cx * sy, sx, -cx * cy, 0.0f};
        const Vec4 right{cy, 0.0f, -sy, 0.0f};
        const Vec4 up{sx * sy, cx, sx * cy, 0.0f};
        // Halved because corners are measured from the middle of the picture. The constants serve
        // a component without an owner.
        const float halfW = (m_pOwner != nullptr ? m_pOwner->camera.m_ViewPlaneWidth : 3.192779779f) * 0.5f;
        const float halfH = (m_pOwner != nullptr ? m_pOwner->camera.m_ViewPlaneHeight : 2.4003f) * 0.5f;
        float best = 0.0f;
        bool any = false;
        // The points come in pairs that span a box. An odd last point is paired with itself, which
        // shrinks the box to that point.
        for (int i = 0; i < info.volumeCount && i < CameraTargetInfo::kMaxVolumePoints; i += 2) {
            const Vec4& hi = info.volumes[i];
            const Vec4& lo = info.volumes[i + 1 < info.volumeCount ? i + 1 : i];
            for (int c = 0; c < 8; ++c) {
                // The three bits of c choose the high or low value per axis: c = 5 takes high x,
                // low y and high z.
                const Vec4 p{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z, 1.0f};
                const float rx = p.x - pose.position.x, ry = p.y - pose.position.y, rz = p.z - pose.position.z;
                const float z = rx * d.x + ry * d.y + rz * d.z;
                // Written as a negation so that a NaN depth is skipped as well.
                if (!(z > 0.0f)) continue;
                const float x = rx * right.x + ry * right.y + rz * right.z;
                const float y = rx * up.x + ry * up.y + rz * up.z;
                if (x != 0.0f) {
                    // By similar triangles a corner sits on the picture's edge when focal / halfW
                    // = z / x. With halfW 1.6, a corner 10 ahead and 4 to the side gives 4. A
                    // longer length would push it out, so the smallest result over all corners
                    // wins.
                    const float fx = std::fabs(halfW * z / x);
                    if (!any || fx < best) best = fx;
                    any = true;
                }
                if (y != 0.0f) {
                    const float fy = std::fabs(halfH * z / y);
                    if (!any || fy < best) best = fy;
                    any = true;
                }
            }
        }
        // This value is returned as it stands, without the MinFrame floor.
        if (!any) return m_Last;
        // The floor outranks the framing, so with wide or near volumes corners may leave the
        // picture. FocalMax does not limit this result.
        return best < m_MinFrame ? m_MinFrame : best;
    }
    float m_Min, m_MinFrame, m_Max, m_Near, m_Far;
    // Starts at FocalMin, so Frame has a value to return even on its first call.
    float m_Last;
};

// Keeps no state of its own: the length follows what special 0 reads in the current frame, and Low
// is used without an input.
class ManualToggleFocal : public CameraComponent {
public:
    ManualToggleFocal(const XmlNode* node, GameCamera* owner)
        : CameraComponent(owner),
          m_pInput(CameraParams::Input(node)),
          m_Low(Float(node, "Low", Camera::kDefaultFocalLength)),
          m_High(Float(node, "High", Camera::kDefaultFocalLength)) {}
    void Update(const CameraTargetInfo&, CameraPose& pose) override {
        pose.focal = m_pInput != nullptr && m_pInput->SpecialActive(0) ? m_High : m_Low;
        pose.flags |= CameraPose::kFocal;
    }

private:
    CameraInputDefinition* m_pInput;
    float m_Low, m_High;
};

// ---- the manual targets

class StandardManualTarget : public ManualTarget {
public:
    StandardManualTarget(const XmlNode* node, GameCamera*, bool thirdPerson)
        : m_pInput(CameraParams::Input(node)), m_ThirdPerson(thirdPerson) {
        // Third person can reach the referee whatever AllowRef says.
        m_AllowRef = thirdPerson || Flag(node, "AllowRef");
        StandardManualTarget::Reset();
    }
    // Third person starts on the first player of team 0, because the ball is not among its
    // choices; the standard kind starts on the ball. The active camera state hears of this only at
    // the next Apply.
    void Reset() override {
        if (m_ThirdPerson) {
            m_Selection = 0;
            m_Index = 0;
        } else {
            m_VolumeKind = 9;
            m_Selection = 3;
            m_Index = 0;
        }
    }
    // Special 0 steps forward, 1 back, 2 frames tighter and 3 wider. One action is taken per call,
    // the lower number winning. True means an input was acted on, even if the selection or framing
    // ended up the same.
    bool Poll(const CameraTargetInfo&, CameraPose&) override {
        if (m_pInput == nullptr) return false;
        bool stepped = false;
        if (m_pInput->SpecialActive(0)) {
            Step(+1);
            stepped = true;
        } else if (m_pInput->SpecialActive(1)) {
            Step(-1);
            stepped = true;
        } else if (!m_ThirdPerson && (m_pInput->SpecialActive(2) || m_pInput->SpecialActive(3))) {
            m_VolumeKind = Framing(m_VolumeKind, m_pInput->SpecialActive(2));
            stepped = true;
        }
        if (stepped) Apply();
        return stepped;
    }

    // One framing step: tighter 10 -> 9 -> 8 -> 5 -> 4, wider back; 6 and 7 stay.
    static int Framing(int kind, bool tighter) {
        static const int kSteps[] = {4, 5, 8, 9, 10};
        for (int i = 0; i < 5; ++i)
            if (kSteps[i] == kind) {
                // The ends hold: 4 stays 4 when tightened and 10 stays 10 when widened, while 9
                // goes to 8 or 10.
                const int j = tighter ? (i > 0 ? i - 1 : 0) : (i < 4 ? i + 1 : 4);
                return kSteps[j];
            }
        return kind;
    }

private:
    // The choices in order: team 0, team 1, officials, the ball.
    CharacterModel* ModelOf(int selection, int index) const {
        if (selection == 0 || selection == 1) return MatchQuery::GetTeamPlayerModel(selection, index);
        if (selection == 2) return index == 0 && m_AllowRef ? MatchQuery::GetRefereeModel() : nullptr;
        return nullptr;
    }
    // Officials count as one place even if the referee may not be chosen; Available turns that
    // place down. The ball has no place in third person.
    int CountOf(int selection) const {
        if (selection == 0 || selection == 1) return MatchQuery::GetTeamPlayerCount(selection);
        if (selection == 2) return 1;
        return m_ThirdPerson ? 0 : 1;
    }
    bool Available(int selection, int index) const {
        return selection == 3 ? !m_ThirdPerson : ModelOf(selection, index) != nullptr;
    }
    // Walks from place to place until one is available, and gives up after 64 tries with the
    // selection unchanged.
    void Step(int direction) {
        const int total = 64;
        int s = m_Selection, i = m_Index;
        for (int n = 0; n < total; ++n) {
            i += direction;
            if (i >= CountOf(s) || i < 0) {
                // Adding 3 modulo 4 is one list back without going negative: 0 becomes 3. Going
                // back into an empty list sets i to -1, which fails the test below, and the next
                // turn moves on to the list before it.
                s = (s + (direction > 0 ? 1 : 3)) % 4;
                i = direction > 0 ? 0 : CountOf(s) - 1;
            }
            if (i >= 0 && i < CountOf(s) && Available(s, i)) {
                m_Selection = s;
                m_Index = i;
                return;
            }
        }
    }
    void Apply() {
        ActiveCameraState* subject = ActiveCameraState::Instance();
        if (subject == nullptr) return;
        if (m_Selection == 3) {
            // The ball has no model to hand over, so this choice is a Cut with no target entity.
            subject->Cut();
        } else if (CharacterModel* model = ModelOf(m_Selection, m_Index)) {
            subject->SetTargetEntity(model, 1);
            if (m_ThirdPerson) {
                const Vec4 p = ActiveCameraState::TargetPoint(model, 8);
                // Dividing by kRadians turns the heading into degrees: a heading of 0 gives h =
                // 180 and a y angle of -90 below.
                const float h = model->Heading() / CameraAngles::kRadians + 180.0f;
                // The two heights add up to the target point's: for p.y = 1.5 they are 100 and
                // -98.5.
                subject->SetOrbitPoint(Vec4{p.x, 100.0f, p.z, 1.0f}, Vec4{0.0f, 90.0f - h, 0.0f, 0.0f},
                                       Vec4{p.x, p.y - 100.0f, p.z, 1.0f});
            }
        }
        // Sent after a step as well as after a framing change, so the chosen framing carries over
        // to the new target.
        if (!m_ThirdPerson) subject->SetVolumeKind(m_VolumeKind);
    }

    CameraInputDefinition* m_pInput;
    bool m_ThirdPerson;
    bool m_AllowRef = false;
    int m_Selection = 3;
    int m_Index = 0;
    int m_VolumeKind = 9;
};

// Gives the table rows a plain function pointer per class. The recorded lists and manual targets
// need an extra constructor argument, so they have functions of their own.
template <class U>
CameraComponent* MakePanFocal(const XmlNode* node, GameCamera* owner) {
    return new U(node, owner);
}
CameraComponent* MakePanList(const XmlNode* node, GameCamera* owner) {
    return new CameraAnimList(node, owner, CameraAnimList::kAngles);
}
CameraComponent* MakeFocalList(const XmlNode* node, GameCamera* owner) {
    return new CameraAnimList(node, owner, CameraAnimList::kFocals);
}
ManualTarget* MakeStandardTarget(const XmlNode* node, GameCamera* owner) {
    return new StandardManualTarget(node, owner, false);
}
ManualTarget* MakeThirdPersonTarget(const XmlNode* node, GameCamera* owner) {
    return new StandardManualTarget(node, owner, true);
}

}  // namespace

// One class serves three channels; the channel decides which element is read and how many numbers
// make an entry. A missing list leaves the count at 0, and the component then writes nothing.
CameraAnimList::CameraAnimList(const XmlNode* node, GameCamera* owner, Channel channel)
    : CameraComponent(owner), m_Channel(channel) {
    const char* name = channel == kPositions ? "POSLIST" : channel == kAngles ? "ANGLIST" : "FOCALLIST";
    const XmlNode* list = CameraChild(node, name);
    m_Count = Parse(list != nullptr ? list->NodeStringValue() : nullptr, channel == kFocals ? 1 : 3, m_Values);
    if (const XmlNode* rate = CameraChild(node, "FRAMERATE")) m_FrameRate = rate->NodeIntValue();
}

// The text is an entry count followed by the numbers. The return value is the number of complete
// entries found, not the one announced: "2 1 2 3 4 5" at width 3 yields one entry, and the spare 4
// and 5 are cut off.
int CameraAnimList::Parse(const char* text, int width, std::vector<float>& out) {
    out.clear();
    if (text == nullptr) return 0;
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    if (end == text || count <= 0) return 0;
    const char* p = end;
    for (long i = 0; i < count * width; ++i) {
        const float v = std::strtof(p, &end);
        if (end == p) break;
        // A non-finite number becomes 0 instead of being dropped, which would shift the components
        // after it.
        out.push_back(std::isfinite(v) ? v : 0.0f);
        p = end;
    }
    const int entries = int(out.size()) / width;
    out.resize(std::size_t(entries) * std::size_t(width));
    return entries;
}

// Shows the current entry without moving on, so the first Update after it shows that entry again.
void CameraAnimList::Start(const CameraTargetInfo&, int, CameraPose& pose) { Show(pose); }

void CameraAnimList::Update(const CameraTargetInfo&, CameraPose& pose) {
    if (m_Count == 0) return;
    // Shown before the index moves and before the hold below, so a held list still writes its
    // focal length.
    Show(pose);
    // A focal list holds while the cut-scene manager stands in its state 6.
    const CutsceneManager* cutscenes = CutsceneManager::Instance();
    if (m_Channel == kFocals && cutscenes != nullptr && cutscenes->GetState() == 6) return;
    // The index stops at m_Count and Show then repeats the last entry: three entries play as 0, 1,
    // 2, 2.
    if (m_Index < m_Count) ++m_Index;
}

void CameraAnimList::Show(CameraPose& pose) const {
    if (m_Count == 0) return;
    const int i = m_Index < m_Count ? m_Index : m_Count - 1;
    const bool mirrored = m_pOwner != nullptr && m_pOwner->mirrored;
    if (m_Channel == kFocals) {
        pose.focal = m_Values[std::size_t(i)];
        pose.flags |= CameraPose::kFocal;
    } else {
        const float* e = &m_Values[std::size_t(i) * 3];
        if (m_Channel == kPositions) {
            // Mirroring flips the side-to-side axis: (3, 2, 5) becomes (-3, 2, 5).
            pose.position = Vec4{mirrored ? -e[0] : e[0], e[1], e[2], 1.0f};
            pose.flags |= CameraPose::kPosition;
        } else {
            // The matching mirror for angles: heading and roll change sign, pitch stays.
            pose.angles = Vec4{e[0], mirrored ? -e[1] : e[1], mirrored ? -e[2] : e[2], 0.0f};
            pose.flags |= CameraPose::kAngles;
        }
    }
}

// extern is needed because a const array at namespace scope is otherwise private to its source
// file. The size in a row belongs to the class its function creates, so change both together.
// FixedShakePan builds a plain FixedPan.
extern const CameraComponentRow<CameraComponent> kPanComponents[] = {
    {"FixedPan", sizeof(FixedPan), &MakePanFocal<FixedPan>, 0, 0},
    {"FixedShakePan", sizeof(FixedPan), &MakePanFocal<FixedPan>, 0, 0},
    {"MAnualPan", sizeof(ManualPan), &MakePanFocal<ManualPan>, 0, 0},
    {"AnimPanList", sizeof(CameraAnimList), &MakePanList, 1, 0},
    {"TargetPan", sizeof(TargetPan), &MakePanFocal<TargetPan>, 2, 0},
    {"EOL", 0, nullptr, 0, 0},
};

extern const CameraComponentRow<CameraComponent> kFocalComponents[] = {
    {"FixedFocal", sizeof(FixedFocal), &MakePanFocal<FixedFocal>, 0, 0},
    {"ManualFocal", sizeof(ManualFocal), &MakePanFocal<ManualFocal>, 0, 0},
    {"AnimFocalList", sizeof(CameraAnimList), &MakeFocalList, 0, 0},
    {"Focal", sizeof(Focal), &MakePanFocal<Focal>, 2, 0},
    {"ManualToggleFocal", sizeof(ManualToggleFocal), &MakePanFocal<ManualToggleFocal>, 0, 0},
    {"EOL", 0, nullptr, 0, 0},
};

// Both rows create the same class; the two functions differ in the third-person argument alone.
extern const CameraComponentRow<ManualTarget> kManualTargets[] = {
    {"StandardManualTarget", sizeof(StandardManualTarget), &MakeStandardTarget, 2, 0},
    {"ThirdPersonManualTarget", sizeof(StandardManualTarget), &MakeThirdPersonTarget, 2, 0},
    {"EOL", 0, nullptr, 0, 0},
};
