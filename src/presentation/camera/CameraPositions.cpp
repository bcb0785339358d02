// The position components: where the lens stands.
#include "presentation/GameCamera.h"
#include "presentation/camera/CameraAnimList.h"
#include "presentation/camera/CameraComponentKinds.h"
#include "presentation/camera/CameraComponents.h"
#include "presentation/camera/CameraInput.h"

#include "foundation/XmlNode.h"

#include <cmath>
#include <vector>

namespace {

using CameraParams::Flag;
using CameraParams::Float;
using CameraParams::Vector;

constexpr Vec4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};

float PosClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The mirrorings a fixed position allows, x the outer choice and z the inner.
struct Mirrors {
    bool allowX = false, allowZ = false;
    // One mode with neither flag, two with one flag, four with both. Decode gives a different
    // mirroring for each mode from 0 to Count() - 1, so the two must change together.
    int Count() const { return (allowX ? 2 : 1) * (allowZ ? 2 : 1); }
    // Mode 0 is the unmirrored position whatever the flags. With both flags set, mode 1 mirrors z,
    // mode 2 mirrors x and mode 3 mirrors both; with a single flag, odd modes mirror that axis.
    // Higher modes wrap round, so mode 5 with both flags reads as mode 1.
    void Decode(int m, bool& x, bool& z) const {
        x = z = false;
        if (allowX && allowZ) {
            x = (m / 2) % 2 != 0;
            z = m % 2 != 0;
        } else if (allowX) {
            x = m % 2 != 0;
        } else if (allowZ) {
            z = m % 2 != 0;
        }
    }
    // Reflects through the planes x = 0 and z = 0, so the mirrored places are symmetrical only
    // about the world origin. Height is kept and w is forced to 1.
    static Vec4 Apply(const Vec4& p, bool x, bool z) { return Vec4{x ? -p.x : p.x, p.y, z ? -p.z : p.z, 1.0f}; }
};

// A position that ignores the target altogether. The mirrored place is worked out once in SetMode,
// and Update only copies it into the pose, so a change to m_Pos or the mirror flags shows only
// after another SetMode.
class FixedPos : public CameraComponent {
public:
    FixedPos(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
        m_Pos = Vector(node, "Pos", kOrigin);
        m_Mirrors.allowX = Flag(node, "FlipX");
        m_Mirrors.allowZ = Flag(node, "FlipZ");
        // Must come after the position and flags are read, since it derives m_Current from them;
        // without it an Update before the first SetMode would write an unset place.
        SetMode(0);
    }
    void SetMode(int m) override {
        m_Mirrors.Decode(m, m_MirrorX, m_MirrorZ);
        m_Current = Mirrors::Apply(m_Pos, m_MirrorX, m_MirrorZ);
    }
    int StartModeCount(const CameraTargetInfo&, const CameraPose&) override { return m_Mirrors.Count(); }
    void Update(const CameraTargetInfo&, CameraPose& pose) override {
        pose.position = m_Current;
        // The pose may still carry mirror bits from an earlier evaluation, and the next line only
        // adds bits, so both are cleared first.
        pose.flags &= ~(CameraPose::kMirrorX | CameraPose::kMirrorZ);
        pose.flags |= CameraPose::kPosition | CameraPose::kFixedPosition | (m_MirrorX ? CameraPose::kMirrorX : 0u) |
                      (m_MirrorZ ? CameraPose::kMirrorZ : 0u);
    }
    // Keeps the mode: later Updates stay at the place started with. RailPos and FixedPosList
    // differ here, as their Start uses the mode for that one call and leaves the stored one alone.
    void Start(const CameraTargetInfo& info, int m, CameraPose& pose) override {
        SetMode(m);
        Update(info, pose);
    }

protected:
    // m_Pos is the place as read from the node, m_Current the same place after the current
    // mirroring.
    Vec4 m_Pos, m_Current;
    Mirrors m_Mirrors;
    bool m_MirrorX = false, m_MirrorZ = false;
};

// A fixed position fastened to a goal net's cloth. Fastening it to the
// cloth's nodes is still to come: it stands as a fixed position without a
// net node does, writing zero angles (the pan that follows replaces them).
class FixedShakePos : public FixedPos {
public:
    using FixedPos::FixedPos;
    // The inherited Start calls Update virtually, so a start through this class writes the zero
    // angles too.
    void Update(const CameraTargetInfo& info, CameraPose& pose) override {
        FixedPos::Update(info, pose);
        pose.angles = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        pose.flags |= CameraPose::kAngles;
    }
};

// One start mode for each "Pos" child, in document order; children of other names are skipped.
// With no entries it offers no start modes and leaves the pose as it was.
class FixedPosList : public CameraComponent {
public:
    FixedPosList(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
        for (const XmlNode* c = node->FirstChild(); c; c = c->NextSibling())
            if (XmlNode::MatchName("Pos", c->NodeName())) {
                const XmlNode::Vector3Value v = c->NodeVector3Value();
                m_List.push_back(Vec4{v.x, v.y, v.z, 1.0f});
            }
    }
    void SetMode(int m) override { m_Index = m; }
    int StartModeCount(const CameraTargetInfo&, const CameraPose&) override { return int(m_List.size()); }
    void Update(const CameraTargetInfo&, CameraPose& pose) override { Write(m_Index, pose); }
    void Start(const CameraTargetInfo&, int m, CameraPose& pose) override { Write(m, pose); }

private:
    void Write(int m, CameraPose& pose) const {
        // This test must stay ahead of the clamp: size() is unsigned, so size() - 1 on an empty
        // list would wrap to a huge index.
        if (m_List.empty()) return;
        // A mode outside the list takes the nearest end: with three entries, mode 7 gives the last
        // one and mode -1 the first.
        pose.position = m_List[std::size_t(PosClamp(float(m), 0.0f, float(m_List.size() - 1)))];
        pose.flags |= CameraPose::kPosition;
    }
    std::vector<Vec4> m_List;
    int m_Index = 0;
};

// Moves the lens by a share of m_Dolly that grows with the subject's height. It adds to a position
// already in the pose, so a component that supplies the base has to run before it, and evaluating
// the same pose twice adds the dolly twice.
class HeightDollyPos : public CameraComponent {
public:
    HeightDollyPos(const XmlNode* node, GameCamera* owner)
        : CameraComponent(owner),
          m_Min(Float(node, "MinTargetHeight", 0.0f)),
          m_Max(Float(node, "MaxTargetHeight", 0.0f)),
          m_Dolly(Vector(node, "MaxDolly", Vec4{0.0f, 0.0f, 0.0f, 1.0f})) {}
    void Update(const CameraTargetInfo& info, CameraPose& pose) override {
        // m_Max is the span divided by, counted from m_Min. With m_Min 100 and m_Max 400, a
        // subject at y 300 gives h 200 and t 0.5, half the dolly; the full dolly is reached at y
        // 500.
        const float h = info.subject.y - m_Min;
        // A zero height range takes the nearer end.
        const float t = m_Max != 0.0f ? PosClamp(h / m_Max, 0.0f, 1.0f) : (h > 0.0f ? 1.0f : 0.0f);
        // Without kPosition the pose's position has not been set by a component, so the dolly is
        // measured from the origin instead.
        const Vec4 base = (pose.flags & CameraPose::kPosition) ? pose.position : kOrigin;
        pose.position = Vec4{base.x + m_Dolly.x * t, base.y + m_Dolly.y * t, base.z + m_Dolly.z * t, 1.0f};
        pose.flags |= CameraPose::kPosition;
    }

private:
    float m_Min, m_Max;
    Vec4 m_Dolly;
};

// Slides the lens along a straight line between two points, either to the spot nearest the subject
// or, with a "Manual" child, by an input axis. Both ways produce a parameter t, 0 at the start and
// 1 at the end, which can then be damped. The rail can be mirrored like a fixed position.
class RailPos : public CameraComponent {
public:
    RailPos(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
        m_Start = Vector(node, "StartPos", kOrigin);
        m_End = Vector(node, "EndPos", kOrigin);
        m_Mirrors.allowX = Flag(node, "FlipX");
        m_Mirrors.allowZ = Flag(node, "FlipZ");
        m_pDamper = CreateScalarDamper(node, owner);
        if (const XmlNode* manual = CameraChild(node, "Manual")) {
            m_pInput = CameraParams::Input(manual);
            const XmlNode* type = CameraChild(manual, "InputType");
            m_Axis = CameraAxisNumber(type != nullptr ? type->NodeStringValue() : nullptr);
            m_Manual = true;
        }
    }
    // The damper belongs to this object. The input definition is only referred to and is not
    // deleted here.
    ~RailPos() override { delete m_pDamper; }
    void SetMode(int m) override { m_Mode = m; }
    int StartModeCount(const CameraTargetInfo&, const CameraPose&) override { return m_Mirrors.Count(); }
    // Puts a manual rail back at its middle and clears the damper's past. The mode is kept.
    void Reset() override {
        if (m_pDamper) m_pDamper->Reset();
        m_T = 0.5f;
    }
    void Update(const CameraTargetInfo& info, CameraPose& pose) override { Place(info, m_Mode, true, pose); }
    // Undamped, so a cut lands straight on the computed spot instead of easing towards it. The
    // mode serves this call only; Update goes on with the one given to SetMode.
    void Start(const CameraTargetInfo& info, int m, CameraPose& pose) override { Place(info, m, false, pose); }

private:
    void Place(const CameraTargetInfo& info, int mode, bool damp, CameraPose& pose) {
        bool mx, mz;
        m_Mirrors.Decode(mode, mx, mz);
        // Both ends are mirrored before the projection, so the subject is measured against the
        // rail where it really stands in this mode.
        const Vec4 a = Mirrors::Apply(m_Start, mx, mz), b = Mirrors::Apply(m_End, mx, mz);
        const Vec4 ab{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
        float t;
        if (m_Manual) {
            // The step is per call, not per second: an axis reading of 1 moves a tenth of the
            // rail, so about five calls lead from the middle to an end. A missing input counts as
            // 0 and the lens stays put.
            m_T = PosClamp(m_T + 0.1f * (m_pInput != nullptr ? m_pInput->Axis(m_Axis) : 0.0f), 0.0f, 1.0f);
            t = m_T;
        } else {
            // Projects the subject on the rail: the dot product with ab over its squared length.
            // For a rail from (0, 0, 0) to (1000, 0, 0) and a subject at (250, 0, 500), that is
            // 250000 / 1000000, so t is 0.25 and the lens stands at x 250.
            const float length2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
            // A rail of no length stands at its start.
            t = length2 > 0.0f ? ((info.subject.x - a.x) * ab.x + (info.subject.y - a.y) * ab.y +
                                  (info.subject.z - a.z) * ab.z) /
                                     length2
                               : 0.0f;
        }
        // The projected t is not yet clamped here, so a subject beyond an end feeds the damper a
        // value outside 0 to 1. The branches below then hold the lens on the rail.
        if (damp && m_pDamper != nullptr) t = m_pDamper->Damp(t);
        if (t <= 0.0f)
            pose.position = a;
        else if (t >= 1.0f)
            pose.position = b;
        else
            pose.position = Vec4{a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t, 1.0f};
        pose.flags |= CameraPose::kPosition;
    }
    Vec4 m_Start, m_End;
    Mirrors m_Mirrors;
    ScalarDamper* m_pDamper = nullptr;
    CameraInputDefinition* m_pInput = nullptr;
    int m_Axis = 0;
    bool m_Manual = false;
    // Where a manual rail stands, carried from call to call. A rail that follows the subject does
    // not use it.
    float m_T = 0.5f;
    int m_Mode = 0;
};

// The four orbits: a distance and two angles about a centre.
class Orbital : public CameraComponent {
public:
    Orbital(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
        m_MaxDist = Float(node, "MaxDist", 0.0f);
        m_MinDist = Float(node, "MinDist", 0.0f);
        m_Offset = Vector(node, "Offset", Vec4{0.0f, 0.0f, 0.0f, 0.0f});
        m_pBound = CreateVectorBound(node, owner);
        // Needs the two distances read above. The call is qualified because derived parts do not
        // exist yet during this constructor; derived classes that override Reset add their own
        // damper's reset.
        Orbital::Reset();
    }
    ~Orbital() override { delete m_pBound; }
    void Reset() override {
        m_Angles = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        // Starts halfway between the limits: 500 and 1500 give 1000.
        m_Distance = m_MinDist + (m_MaxDist - m_MinDist) * 0.5f;
    }

protected:
    // Angle x is the elevation and angle y the turn about the vertical, in degrees. At (0, 0) the
    // lens stands along +x from the centre, at (0, 90) along +z, and at elevation 90 straight
    // above. The offset is added in world axes and does not turn with the orbit. The bound comes
    // last, so the offset cannot carry the lens outside it.
    void Place(const Vec4& centre, float distance, CameraPose& pose) const {
        const float a = m_Angles.x * CameraAngles::kRadians, b = m_Angles.y * CameraAngles::kRadians;
        Vec4 p{centre.x + distance * std::cos(a) * std::cos(b) + m_Offset.x,
               centre.y + distance * std::sin(a) + m_Offset.y,
               centre.z + distance * std::cos(a) * std::sin(b) + m_Offset.z, 1.0f};
        if (m_pBound != nullptr) p = m_pBound->Bound(p);
        pose.position = p;
        pose.flags |= CameraPose::kPosition;
    }
    float m_MaxDist, m_MinDist;
    Vec4 m_Offset;
    VectorBound* m_pBound = nullptr;
    Vec4 m_Angles{};
    float m_Distance = 0.0f;
};

// Circles the subject by a fixed angle per Update. Elevation and distance keep their Reset values,
// 0 and the midpoint of the limits, so only the offset and the bound alter the height.
class AutoOrbital : public Orbital {
public:
    AutoOrbital(const XmlNode* node, GameCamera* owner) : Orbital(node, owner), m_Spin(Float(node, "SpinSpeed", 0.0f)) {}
    void Update(const CameraTargetInfo& info, CameraPose& pose) override {
        // Reduce keeps the angle from growing without end: 179 with a spin of 2 becomes -179, the
        // same direction as 181.
        m_Angles.y = CameraAngles::Reduce(m_Angles.y + m_Spin);
        Place(info.subject, m_Distance, pose);
    }

private:
    float m_Spin;
};

// An orbit round the subject steered by input. Elevation and distance stop at their limits while
// the turn wraps round. Without an input the axes read 0, and the orbit still follows the subject.
class ManualOrbital : public Orbital {
public:
    ManualOrbital(const XmlNode* node, GameCamera* owner)
        : Orbital(node, owner),
          m_pInput(CameraParams::Input(node)),
          m_Speed(Vector(node, "Speed", Vec4{0.0f, 0.0f, 0.0f, 1.0f})),
          m_MaxX(Float(node, "MaxX", 45.0f)),
          m_MinX(Float(node, "MinX", 0.0f)) {}
    void Update(const CameraTargetInfo& info, CameraPose& pose) override {
        auto axis = [this](int n) { return m_pInput != nullptr ? m_pInput->Axis(n) : 0.0f; };
        // The clamp applies even with no input, so if m_MinX is above 0 the first Update lifts the
        // elevation from its reset value of 0 to m_MinX.
        m_Angles.x = PosClamp(m_Angles.x + m_Speed.x * axis(CameraInputDefinition::kPitch), m_MinX, m_MaxX);
        m_Angles.y = CameraAngles::Reduce(m_Angles.y + m_Speed.y * axis(CameraInputDefinition::kYaw));
        m_Distance = PosClamp(m_Distance + m_Speed.z * axis(CameraInputDefinition::kForwardMovement), m_MinDist, m_MaxDist);
        Place(info.subject, m_Distance, pose);
    }

private:
    CameraInputDefinition* m_pInput;
    Vec4 m_Speed;
    float m_MaxX, m_MinX;
};

// Orbits the second point, not the subject, on the side where the subject is. Without damping,
// offset or bound, the second point, the subject and the lens lie on one line, and m_Distance
// decides whether the lens is nearer than the subject or beyond it.
class TargetedOrbital : public Orbital {
public:
    TargetedOrbital(const XmlNode* node, GameCamera* owner) : Orbital(node, owner) {
        // The cast is not checked at run time, so CreateAngleDamper has to give a
        // StandardAngleDamp or null for this node.
        m_pDamper = static_cast<StandardAngleDamp*>(CreateAngleDamper(node, owner));
    }
    ~TargetedOrbital() override { delete m_pDamper; }
    void Reset() override {
        Orbital::Reset();
        if (m_pDamper) m_pDamper->Reset();
    }
    int StartModeCount(const CameraTargetInfo& info, const CameraPose&) override {
        // Without a second point there is nothing to orbit, so no start mode is offered.
        return (info.flags & CameraTargetInfo::kSecondPoint) ? 1 : 0;
    }
    void Update(const CameraTargetInfo& info, CameraPose& pose) override {
        const Vec4& c = info.secondPoint;
        const float dx = info.subject.x - c.x, dy = info.subject.y - c.y, dz = info.subject.z - c.z;
        // The direction from the second point to the subject, in the form Place expects. A subject
        // 300 along both x and z at equal height gives elevation 0 and turn 45. If the points
        // coincide, both angles are 0.
        Vec4 angles{CameraAngles::Reduce(std::atan2(dy, std::sqrt(dx * dx + dz * dz)) / CameraAngles::kRadians),
                    CameraAngles::Reduce(std::atan2(dz, dx) / CameraAngles::kRadians), 0.0f, 0.0f};
        if (m_pDamper != nullptr) angles = m_pDamper->DampAngles(angles, 0.0f);
        m_Angles = angles;
        Place(c, m_Distance, pose);
    }

private:
    StandardAngleDamp* m_pDamper = nullptr;
};

// Orbits the second point at angles supplied with the target. It uses its own fixed "Dist", so the
// inherited limits and m_Distance have no effect on where it stands.
class DirectionalOrbital : public Orbital {
public:
    DirectionalOrbital(const XmlNode* node, GameCamera* owner) : Orbital(node, owner), m_Dist(Float(node, "Dist", 0.0f)) {
        m_pDamper = static_cast<StandardAngleDamp*>(CreateAngleDamper(node, owner));
    }
    ~DirectionalOrbital() override { delete m_pDamper; }
    void Reset() override {
        Orbital::Reset();
        if (m_pDamper) m_pDamper->Reset();
    }
    void Update(const CameraTargetInfo& info, CameraPose& pose) override {
        // Without orbit angles the pose is left untouched, kPosition included, and the damper is
        // not advanced.
        if ((info.flags & CameraTargetInfo::kOrbitAngles) == 0) return;
        m_Angles = m_pDamper != nullptr ? m_pDamper->DampAngles(info.orbitAngles, 0.0f) : info.orbitAngles;
        Place(info.secondPoint, m_Dist, pose);
    }

private:
    float m_Dist;
    StandardAngleDamp* m_pDamper = nullptr;
};

// Maps the subject's place in a four-cornered ground area to a place between four camera corners.
// Corner 0 is (u, v) = (0, 0), corner 2 is (1, 0), corner 1 is (0, 1) and corner 3 is (1, 1), and
// both sets must be numbered alike. The subject's height has no part in the mapping; the lens
// height comes from the camera corners.
class VolumeMap : public CameraComponent {
public:
    VolumeMap(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
        const XmlNode* target = CameraChild(node, "TargetVol");
        const XmlNode* camera = CameraChild(node, "CameraVol");
        static const char* const kCorners[4] = {"Num0", "Num1", "Num2", "Num3"};
        for (int i = 0; i < 4; ++i) {
            m_T[i] = Vector(target, kCorners[i], kOrigin);
            m_C[i] = Vector(camera, kCorners[i], kOrigin);
        }
        // The bound limits the subject before it is mapped, not the lens. It is first sought
        // inside "TargetBound"; if that gives none although the child exists, the node itself is
        // tried.
        m_pBound = CreateVectorBound(CameraChild(node, "TargetBound"), owner);
        if (m_pBound == nullptr && CameraChild(node, "TargetBound") != nullptr)
            m_pBound = CreateVectorBound(node, owner);
    }
    ~VolumeMap() override { delete m_pBound; }
    void Update(const CameraTargetInfo& info, CameraPose& pose) override {
        Vec4 t = info.subject;
        if (m_pBound != nullptr) t = m_pBound->Bound(t);
        // Solve writes u and v only on success, and a flat target area leaves m_U and m_V alone,
        // so the lens then holds its last mapping, or corner 0 if there was none.
        float u = m_U, v = m_V;
        if (Solve(t, m_T[0], m_T[2], m_T[1], u, v)) {
            // Past the diagonal between corners 1 and 2 the far triangle is solved from corner 3,
            // with both parameters counted backwards. On a square of side 1000, a point at u 0.75
            // and v 0.5 sums to 1.25; from corner 3 it gives 0.25 and 0.5, which turn back into
            // 0.75 and 0.5. In a square both triangles agree; in an uneven area they differ.
            if (u + v > 1.0f) {
                float u3, v3;
                if (Solve(t, m_T[3], m_T[1], m_T[2], u3, v3)) {
                    u = 1.0f - u3;
                    v = 1.0f - v3;
                }
            }
            // A subject outside the area is held at its edge, so the lens never leaves the span of
            // the camera corners.
            m_U = PosClamp(u, 0.0f, 1.0f);
            m_V = PosClamp(v, 0.0f, 1.0f);
        }
        const float uu = m_U, vv = m_V;
        // Bilinear blend: at (0, 0) it gives c0, at (1, 0) c2, at (0, 1) c1, and at (1, 1) the
        // terms cancel to leave c3.
        auto mix = [&](float c0, float c1, float c2, float c3) {
            return c0 + uu * (c2 - c0) + vv * (c1 - c0) + uu * vv * (c3 - c2 - c1 + c0);
        };
        pose.position = Vec4{mix(m_C[0].x, m_C[1].x, m_C[2].x, m_C[3].x), mix(m_C[0].y, m_C[1].y, m_C[2].y, m_C[3].y),
                             mix(m_C[0].z, m_C[1].z, m_C[2].z, m_C[3].z), 1.0f};
        pose.flags |= CameraPose::kPosition;
    }

    // t - o = u (a - o) + v (b - o) in the x-z plane; false for a flat cell
    // (the last values stand).
    static bool Solve(const Vec4& t, const Vec4& o, const Vec4& a, const Vec4& b, float& u, float& v) {
        const float ax = a.x - o.x, az = a.z - o.z, bx = b.x - o.x, bz = b.z - o.z;
        const float dx = t.x - o.x, dz = t.z - o.z;
        // Twice the signed area of the triangle; near zero the sides are parallel and the
        // divisions below would blow up.
        const float det = ax * bz - az * bx;
        if (std::fabs(det) < 1e-6f) return false;
        u = (dx * bz - dz * bx) / det;
        v = (ax * dz - az * dx) / det;
        return true;
    }

private:
    Vec4 m_T[4], m_C[4];
    VectorBound* m_pBound = nullptr;
    float m_U = 0.0f, m_V = 0.0f;
};

// A lens flown by input, with an optional list of places to jump to. m_Position is the undamped
// place and is carried between Updates; the pose receives a damped copy.
class ManualPos : public CameraComponent {
public:
    ManualPos(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
        m_Speed = Vector(node, "Speed", Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        m_pDamper = CreateVectorDamper(node, owner);
        m_pBound = CreateVectorBound(node, owner);
        if (const XmlNode* jumps = CameraChild(node, "JumpList"))
            for (const XmlNode* c = jumps->FirstChild(); c; c = c->NextSibling()) {
                const XmlNode::Vector3Value v = c->NodeVector3Value();
                m_Jumps.push_back(Vec4{v.x, v.y, v.z, 1.0f});
            }
        m_pInput = CameraParams::Input(node);
        m_StartPos = Vector(node, "StartPos", Vec4{0.0f, 408.0f, 3472.0f, 1.0f});
        // Comes last because it reads the jump list, the start position and the damper set up
        // above.
        ManualPos::Reset();
    }
    ~ManualPos() override {
        delete m_pDamper;
        delete m_pBound;
    }
    void Reset() override {
        // Goes back to the jump last chosen, not to the first; the start position counts only when
        // there are no jumps.
        m_Position = m_Jumps.empty() ? m_StartPos : m_Jumps[std::size_t(m_Jump) % m_Jumps.size()];
        if (m_pDamper) m_pDamper->Reset();
    }
    void Update(const CameraTargetInfo&, CameraPose& pose) override {
        if (m_pInput != nullptr && m_pInput->SpecialActive(0) && !m_Jumps.empty()) {
            // Construction stands at jump 0, so the first jump leads to entry 1; with three
            // entries the order is 1, 2, 0. Reset also clears the damper, so its past from the old
            // place is dropped.
            m_Jump = (m_Jump + 1) % int(m_Jumps.size());
            Reset();
        } else if (m_pInput != nullptr) {
            Vec4 d{m_Speed.x * m_pInput->Axis(CameraInputDefinition::kHorizontalStrafe),
                   m_Speed.y * m_pInput->Axis(CameraInputDefinition::kVerticalStrafe),
                   -m_Speed.z * m_pInput->Axis(CameraInputDefinition::kForwardMovement), 0.0f};
            // The move is made relative to the view by the angles the pose holds on entry. At zero
            // angles, positive forward input with a positive speed moves along -z.
            d = Rotate(d, pose.angles);
            m_Position = Vec4{m_Position.x + d.x, m_Position.y + d.y, m_Position.z + d.z, 1.0f};
        }
        Vec4 p = m_Position;
        if (m_pBound != nullptr) p = m_pBound->Bound(p);
        // The bounded place is stored, so pushing against a limit builds up no hidden distance to
        // undo. The damped value is not stored, as that would feed the lag back into the movement.
        m_Position = p;
        if (m_pDamper != nullptr) p = m_pDamper->Damp(p);
        pose.position = p;
        pose.flags |= CameraPose::kPosition;
    }

    // The row vector turned about x, then y, then z (degrees).
    static Vec4 Rotate(const Vec4& v, const Vec4& angles) {
        Vec4 r = v;
        const float ax[3] = {angles.x, angles.y, angles.z};
        for (int axis = 0; axis < 3; ++axis) {
            const float s = std::sin(ax[axis] * CameraAngles::kRadians), c = std::cos(ax[axis] * CameraAngles::kRadians);
            float* e[3] = {&r.x, &r.y, &r.z};
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            // Both components are copied first, as the first assignment below would otherwise
            // spoil the input of the second.
            const float pa = *e[a], pb = *e[b];
            *e[a] = pa * c - pb * s;
            *e[b] = pa * s + pb * c;
        }
        return r;
    }

private:
    Vec4 m_Speed;
    VectorDamper* m_pDamper = nullptr;
    VectorBound* m_pBound = nullptr;
    std::vector<Vec4> m_Jumps;
    CameraInputDefinition* m_pInput = nullptr;
    Vec4 m_StartPos;
    Vec4 m_Position{};
    int m_Jump = 0;
};

template <class U>
CameraComponent* MakePosition(const XmlNode* node, GameCamera* owner) {
    // The new object is handed to the caller, who has to delete it; nothing here keeps a pointer
    // to it.
    return new U(node, owner);
}
CameraComponent* MakePosList(const XmlNode* node, GameCamera* owner) {
    return new CameraAnimList(node, owner, CameraAnimList::kPositions);
}

}  // namespace

// The extern gives this const array external linkage, which it would otherwise lack. In each row
// the size and the maker must name the same type; AnimPosList therefore uses the size of
// CameraAnimList, which MakePosList builds. The closing "EOL" row has no maker and must stay last.
extern const CameraComponentRow<CameraComponent> kPositionComponents[] = {
    {"HeightDollyPos", sizeof(HeightDollyPos), &MakePosition<HeightDollyPos>, 2, 0},
    {"RailPos", sizeof(RailPos), &MakePosition<RailPos>, 2, 0},
    {"AutoOrbital", sizeof(AutoOrbital), &MakePosition<AutoOrbital>, 2, 0},
    {"TargetedOrbital", sizeof(TargetedOrbital), &MakePosition<TargetedOrbital>, 6, 0},
    {"ManualOrbital", sizeof(ManualOrbital), &MakePosition<ManualOrbital>, 2, 0},
    {"DirectionalOrbital", sizeof(DirectionalOrbital), &MakePosition<DirectionalOrbital>, 2, 0},
    {"VolumeMap", sizeof(VolumeMap), &MakePosition<VolumeMap>, 2, 0},
    {"FixedPos", sizeof(FixedPos), &MakePosition<FixedPos>, 0, 0},
    {"FixedShakePos", sizeof(FixedShakePos), &MakePosition<FixedShakePos>, 0, 0},
    {"ManualPos", sizeof(ManualPos), &MakePosition<ManualPos>, 0, 0},
    {"FixedPosList", sizeof(FixedPosList), &MakePosition<FixedPosList>, 0, 0},
    {"AnimPosList", sizeof(CameraAnimList), &MakePosList, 1, 0},
    {"EOL", 0, nullptr, 0, 0},
};
