/*
 * Turns camera XML into working parts: a factory walks an element's children, takes the first name
 * found in a family's table and constructs that row's class from the child. The dampers, the bound
 * and the blend live here too, with the angle arithmetic and parameter readers they rest on.
 * Dampers keep state: the first value after construction or Reset passes straight through, and
 * later calls move the stored value towards the input by a step per call, with no elapsed time in
 * it. The replay speed is one shared value that halts the angle dampers when it is zero.
 */
#include "presentation/camera/CameraComponents.h"

#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/CameraComponentKinds.h"
#include "presentation/camera/CameraInput.h"

#include <cctype>
#include <cmath>

namespace {

float s_PlaybackSpeed = 1.0f;

// The loop ends with the shorter name, so the last comparison tells a prefix from a match: "Pan"
// against "Panel" ends on the terminator and 'e' and fails. The casts are needed because tolower
// is undefined for negative char values.
bool SameNameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// The first child named (any case).
const XmlNode* Child(const XmlNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    for (const XmlNode* c = node->FirstChild(); c; c = c->NextSibling())
        if (SameNameNoCase(c->NodeName(), name)) return c;
    return nullptr;
}

// The first child of the element whose name stands in the table; its
// row's needs go to the camera.
template <class T>
T* CreateFrom(const CameraComponentRow<T>* table, const XmlNode* element, GameCamera* camera) {
    // A missing element yields null, so callers can pass the result of a failed child search
    // straight in.
    if (element == nullptr) return nullptr;
    // Children form the outer loop, so the order in the XML decides which part is made, not the
    // order of the table. Later matching children are ignored. The inner loop stops at the null
    // create pointer, not at the name "EOL".
    for (const XmlNode* c = element->FirstChild(); c; c = c->NextSibling())
        for (const CameraComponentRow<T>* r = table; r->create != nullptr; ++r) {
            const CameraComponentRow<T>& row = *r;
            if (!SameNameNoCase(row.name, c->NodeName())) continue;
            // Merged before the part is built. A part that builds further parts for the same
            // camera, as the blend does, adds their needs in the same way.
            if (camera != nullptr) camera->needs.Merge(row.needs, row.needsValue);
            return row.create(c, camera);
        }
    return nullptr;
}

// ---- dampers and the bound

class StandardVectorDamp : public VectorDamper {
public:
    explicit StandardVectorDamp(const XmlNode* node)
        : m_Coeff(CameraParams::Vector(node, "VectorDampCoeff", Vec4{1.0f, 1.0f, 1.0f, 0.0f})) {}
    Vec4 Damp(const Vec4& v) override {
        // Starting on the input itself avoids a sweep from the origin. After that each call covers
        // a fixed share of the gap: with a coefficient of 0.25 and a jump from 0 to 100 the value
        // goes to 25, then 43.75. A coefficient of 1 follows the input at once.
        if (m_First) {
            m_Value = Vec4{v.x, v.y, v.z, 1.0f};
            m_First = false;
        } else {
            m_Value.x += (v.x - m_Value.x) * m_Coeff.x;
            m_Value.y += (v.y - m_Value.y) * m_Coeff.y;
            m_Value.z += (v.z - m_Value.z) * m_Coeff.z;
        }
        return m_Value;
    }
    void Reset() override { m_First = true; }

private:
    Vec4 m_Coeff;
    Vec4 m_Value{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_First = true;
};

// Follows the input with limited speed and acceleration on each axis separately, so the path to a
// diagonal target need not be straight. Max and Acc are per call, not per second.
class VelocityVectorDamp : public VectorDamper {
public:
    explicit VelocityVectorDamp(const XmlNode* node)
        : m_Max(CameraParams::Vector(node, "Max", Vec4{0.0f, 0.0f, 0.0f, 0.0f})),
          m_Acc(CameraParams::Vector(node, "Acc", Vec4{0.0f, 0.0f, 0.0f, 0.0f})) {}
    Vec4 Damp(const Vec4& v) override {
        if (m_First) {
            m_Value = Vec4{v.x, v.y, v.z, 1.0f};
            // The speed has to be cleared with the value, or motion from before the Reset would
            // carry into the new shot.
            m_Velocity = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
            m_First = false;
            return m_Value;
        }
        Axis(v.x, m_Value.x, m_Velocity.x, m_Max.x, m_Acc.x);
        Axis(v.y, m_Value.y, m_Velocity.y, m_Max.y, m_Acc.y);
        Axis(v.z, m_Value.z, m_Velocity.z, m_Max.z, m_Acc.z);
        return m_Value;
    }
    void Reset() override { m_First = true; }

    // One axis: accelerate towards the input, or brake to stop on it. An
    // acceleration of 0 cannot move or stop the value: it stays.
    static void Axis(float input, float& value, float& velocity, float max, float acc) {
        auto sign = [](float t) { return t < 0.0f ? -1.0f : 1.0f; };
        const float d = input - value;
        float a;
        if (acc <= 0.0f) {
            a = 0.0f;
        } else if (sign(d) != sign(velocity) || std::fabs(d) > max * max / (1.6f * acc)) {
            a = 0.8f * acc * sign(d);
        } else if (d == 0.0f) {
            a = -velocity;
        } else {
            // The constant deceleration that stops in the remaining distance, v * v / 2d. At speed
            // 8 with 20 to go it is 64 / 40 = 1.6. From full speed at the edge of the braking
            // distance it comes to 0.8 * acc, equal to the push, which leaves a margin below the
            // clamp.
            a = -sign(d) * velocity * velocity / (2.0f * std::fabs(d));
        }
        a = a < -acc ? -acc : a > acc ? acc : a;
        velocity += a;
        velocity = velocity < -max ? -max : velocity > max ? max : velocity;
        // The velocity is updated and clamped first, so the step taken in this call already
        // respects max.
        value += velocity;
    }

private:
    Vec4 m_Max, m_Acc;
    Vec4 m_Value{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 m_Velocity{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_First = true;
};

class StandardScalarDamp : public ScalarDamper {
public:
    explicit StandardScalarDamp(const XmlNode* node) : m_Coeff(CameraParams::Float(node, "DampCoeff", 1.0f)) {}
    float Damp(float x) override {
        if (m_First) {
            m_Value = x;
            m_First = false;
        } else {
            m_Value += (x - m_Value) * m_Coeff;
        }
        return m_Value;
    }
    void Reset() override { m_First = true; }

private:
    float m_Coeff;
    float m_Value = 0.0f;
    bool m_First = true;
};

// Limits x, y and z independently and passes w through. An absent BoundMax or BoundMin leaves that
// side at 1e30, in effect unlimited.
class StandardVectorBound : public VectorBound {
public:
    explicit StandardVectorBound(const XmlNode* node)
        : m_Max(CameraParams::Vector(node, "BoundMax", Vec4{1e30f, 1e30f, 1e30f, 1.0f})),
          m_Min(CameraParams::Vector(node, "BoundMin", Vec4{-1e30f, -1e30f, -1e30f, 1.0f})) {}
    Vec4 Bound(const Vec4& v) const override {
        auto clamp = [](float x, float lo, float hi) { return x < lo ? lo : x > hi ? hi : x; };
        return Vec4{clamp(v.x, m_Min.x, m_Max.x), clamp(v.y, m_Min.y, m_Max.y), clamp(v.z, m_Min.z, m_Max.z), v.w};
    }

private:
    Vec4 m_Max, m_Min;
};

// ---- the blend

class BlendPos : public CameraComponent {
public:
    BlendPos(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
        m_Additive = CameraParams::Flag(node, "Additive");
        m_Primary = m_Additive ? 1.0f : CameraParams::Float(node, "PrimaryWeight", 0.5f);
        // Both halves come from the position table and belong to the blend, which deletes them.
        // Either may be null when its element is absent or names no known component.
        m_pFirst = CreatePositionComponent(Child(node, "Primary"), owner);
        m_pSecond = CreatePositionComponent(Child(node, "Secondary"), owner);
    }
    ~BlendPos() override {
        delete m_pFirst;
        delete m_pSecond;
    }
    void Update(const CameraTargetInfo& info, CameraPose& pose) override { Start(info, 0, pose); }
    void Reset() override {
        if (m_pFirst) m_pFirst->Reset();
        if (m_pSecond) m_pSecond->Reset();
    }
    // Update comes here as well, so the start mode makes no difference to a blend. The weights add
    // up to 1: with PrimaryWeight 0.25, x of 100 and 200 gives 25 + 150 = 175. Additive sums the
    // two points instead, which suits a secondary that is an offset.
    void Start(const CameraTargetInfo& info, int, CameraPose& pose) override {
        const Vec4 p1 = Run(m_pFirst, info, pose), p2 = Run(m_pSecond, info, pose);
        if (m_Additive)
            pose.position = Vec4{p1.x + p2.x, p1.y + p2.y, p1.z + p2.z, 1.0f};
        else {
            const float a = m_Primary, b = 1.0f - m_Primary;
            pose.position = Vec4{p1.x * a + p2.x * b, p1.y * a + p2.y * b, p1.z * a + p2.z * b, 1.0f};
        }
        pose.flags |= CameraPose::kPosition;
    }

private:
    static Vec4 Run(CameraComponent* c, const CameraTargetInfo& info, const CameraPose& pose) {
        // Each half works on its own copy, so the second does not see what the first wrote and
        // other channels they touch are dropped. A null half counts as the origin. The flags are
        // copied too, so if the incoming pose already has a position, a half that writes none
        // returns that one.
        CameraPose scratch = pose;
        if (c != nullptr) c->Update(info, scratch);
        return c != nullptr && (scratch.flags & CameraPose::kPosition) ? scratch.position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    bool m_Additive = false;
    float m_Primary = 0.5f;
    CameraComponent* m_pFirst = nullptr;
    CameraComponent* m_pSecond = nullptr;
};

// These two adapt constructors to the function pointer type of the table rows. MakePlain drops the
// camera because dampers and bounds keep no owner.
template <class T, class U>
T* MakeComponent(const XmlNode* node, GameCamera* owner) {
    return new U(node, owner);
}
template <class T, class U>
T* MakePlain(const XmlNode* node, GameCamera*) {
    return new U(node);
}

// New rows go before "EOL": the search ends at the first null create pointer, and anything after
// it would not be found.
const CameraComponentRow<VectorDamper> kVectorDampers[] = {
    {"StandardVectorDamp", sizeof(StandardVectorDamp), &MakePlain<VectorDamper, StandardVectorDamp>, 0, 0},
    {"VelocityVectorDamp", sizeof(VelocityVectorDamp), &MakePlain<VectorDamper, VelocityVectorDamp>, 0, 0},
    {"EOL", 0, nullptr, 0, 0},
};
const CameraComponentRow<CameraComponent> kAngleDampers[] = {
    {"StandardAngleDamp", sizeof(StandardAngleDamp), &MakeComponent<CameraComponent, StandardAngleDamp>, 0, 0},
    {"EOL", 0, nullptr, 0, 0},
};
const CameraComponentRow<ScalarDamper> kScalarDampers[] = {
    {"StandardScalarDamp", sizeof(StandardScalarDamp), &MakePlain<ScalarDamper, StandardScalarDamp>, 0, 0},
    {"EOL", 0, nullptr, 0, 0},
};
const CameraComponentRow<VectorBound> kVectorBounds[] = {
    {"StandardVectorBound", sizeof(StandardVectorBound), &MakePlain<VectorBound, StandardVectorBound>, 0, 0},
    {"EOL", 0, nullptr, 0, 0},
};
const CameraComponentRow<CameraComponent> kBlends[] = {
    {"BlendPos", sizeof(BlendPos), &MakeComponent<CameraComponent, BlendPos>, 2, 0},
    {"EOL", 0, nullptr, 0, 0},
};

}  // namespace

namespace CameraReplay {
void SetPlaybackSpeed(float speed) { s_PlaybackSpeed = speed; }
float PlaybackSpeed() { return s_PlaybackSpeed; }
}  // namespace CameraReplay

namespace CameraAngles {

// Brings an angle into the range above -180 up to and including 180: 270 becomes -90, and -180
// becomes 180. fmod leaves less than a full turn either way, so one correction is enough. A
// non-finite angle becomes 0, which keeps it out of the dampers' stored state.
float Reduce(float a) {
    if (!std::isfinite(a)) return 0.0f;
    a = std::fmod(a, 360.0f);
    if (a > 180.0f) a -= 360.0f;
    if (a <= -180.0f) a += 360.0f;
    return a;
}

// The signed short way from a to b. From 350 to 10 the raw difference is -340, which reduces to
// +20.
float Difference(float a, float b) {
    float d = std::fmod(b, 360.0f) - std::fmod(a, 360.0f);
    return Reduce(d);
}

// Takes the short way by lifting the smaller angle a full turn when the two lie more than 180
// apart. From 170 to -170 at t 0.75, b becomes 190 and the result 185 folds to -175. Only one turn
// is added, so pass angles less than a turn apart.
float Lerp(float a, float b, float t) {
    if (std::fabs(a - b) > 180.0f) {
        if (a < b)
            a += 360.0f;
        else
            b += 360.0f;
    }
    float r = a + (b - a) * t;
    if (r > 180.0f) r -= 360.0f;
    return r;
}

// Degrees from 0 to 360, a different range from Reduce. The half turn is built in: q straight
// along +z from p gives 180, and q along +x gives 270.
float Heading(const Vec4& p, const Vec4& q) { return std::atan2(q.x - p.x, q.z - p.z) / kRadians + 180.0f; }

// Positive when q is higher than p, and 90 when it is straight above. Coinciding points give 0.
float Elevation(const Vec4& p, const Vec4& q) {
    const float dx = q.x - p.x, dz = q.z - p.z;
    return std::atan2(q.y - p.y, std::sqrt(dx * dx + dz * dz)) / kRadians;
}

}  // namespace CameraAngles

namespace CameraParams {

float Float(const XmlNode* node, const char* name, float fallback) {
    const XmlNode* c = Child(node, name);
    return c != nullptr ? c->NodeFloatValue() : fallback;
}

Vec4 Vector(const XmlNode* node, const char* name, const Vec4& fallback) {
    const XmlNode* c = Child(node, name);
    if (c == nullptr) return fallback;
    const XmlNode::Vector3Value v = c->NodeVector3Value();
    return Vec4{v.x, v.y, v.z, 1.0f};
}

// Mere presence counts; the element's content is not read, so a flag is switched off by removing
// its element.
bool Flag(const XmlNode* node, const char* name) { return Child(node, name) != nullptr; }

CameraInputDefinition* Input(const XmlNode* node) {
    const XmlNode* manual = Child(node, "ManualInput");
    const XmlNode* name = manual != nullptr ? manual->GetAttribute("name") : nullptr;
    // Without a ManualInput child or its name, id 0 is looked up. Find then falls back to the
    // first loaded definition, so the result is null only when none are loaded.
    return CameraInputs::Find(name != nullptr ? name->AttributeIntValue() : 0);
}

}  // namespace CameraParams

const XmlNode* CameraChild(const XmlNode* node, const char* name) { return Child(node, name); }

StandardAngleDamp::StandardAngleDamp(const XmlNode* node, GameCamera* owner) : CameraComponent(owner) {
    // Read before the far vector, which uses it as its fallback. FarDist likewise falls back to
    // NearDist.
    m_Coeff = CameraParams::Vector(node, "VectorDampCoeff", m_Coeff);
    if (const XmlNode* dist = Child(node, "DistDampCoeff")) {
        m_HasDistance = true;
        m_FarCoeff = CameraParams::Vector(dist, "FarDistDampCoeff", m_Coeff);
        m_NearDist = CameraParams::Float(dist, "NearDist", 0.0f);
        m_FarDist = CameraParams::Float(dist, "FarDist", m_NearDist);
    }
}

Vec4 StandardAngleDamp::DampAngles(const Vec4& angles, float d) {
    if (m_First) {
        m_Damped = angles;
        m_First = false;
        return m_Damped;
    }
    // Playback standing still holds the last angles, so the view does not creep on while the
    // picture is frozen. The first-call test comes earlier, so a camera started during the halt
    // still takes its proper angles.
    if (std::fabs(CameraReplay::PlaybackSpeed()) < 1e-5f) return m_Damped;
    Vec4 k = m_Coeff;
    if (m_HasDistance) {
        // The interpolation below is reached only with NearDist < d < FarDist, so its divisor is
        // positive. With 1000 and 3000, d 1500 gives t 0.25, and coefficients 0.2 and 0.6 blend to
        // 0.3.
        if (d >= m_FarDist && d > m_NearDist) {
            k = m_FarCoeff;
        } else if (d > m_NearDist) {
            // Between the two (a zero span takes the near vector).
            const float t = (d - m_NearDist) / (m_FarDist - m_NearDist);
            k = Vec4{m_Coeff.x + (m_FarCoeff.x - m_Coeff.x) * t, m_Coeff.y + (m_FarCoeff.y - m_Coeff.y) * t,
                     m_Coeff.z + (m_FarCoeff.z - m_Coeff.z) * t, 0.0f};
        }
    }
    // Damping the short-way difference, not the raw angles, keeps the view from spinning round at
    // the wrap: 170 towards -170 with 0.5 moves by 10 to 180, not back through 0.
    m_Damped.x = CameraAngles::Reduce(m_Damped.x + CameraAngles::Difference(m_Damped.x, angles.x) * k.x);
    m_Damped.y = CameraAngles::Reduce(m_Damped.y + CameraAngles::Difference(m_Damped.y, angles.y) * k.y);
    m_Damped.z = CameraAngles::Reduce(m_Damped.z + CameraAngles::Difference(m_Damped.z, angles.z) * k.z);
    return m_Damped;
}

// Needs this frame's position and raw angles already in the pose: the distance is measured from
// that position, and the angles are replaced by their damped form.
void StandardAngleDamp::Update(const CameraTargetInfo& info, CameraPose& pose) {
    const float dx = info.subject.x - pose.position.x, dy = info.subject.y - pose.position.y,
                dz = info.subject.z - pose.position.z;
    pose.angles = DampAngles(pose.angles, std::sqrt(dx * dx + dy * dy + dz * dz));
    pose.flags |= CameraPose::kAngles;
}

CameraComponent* CreatePositionComponent(const XmlNode* element, GameCamera* camera) {
    return CreateFrom(kPositionComponents, element, camera);
}
CameraComponent* CreatePanComponent(const XmlNode* element, GameCamera* camera) {
    return CreateFrom(kPanComponents, element, camera);
}
CameraComponent* CreateFocalComponent(const XmlNode* element, GameCamera* camera) {
    return CreateFrom(kFocalComponents, element, camera);
}
CameraComponent* CreateAngleDamper(const XmlNode* element, GameCamera* camera) {
    return CreateFrom(kAngleDampers, element, camera);
}
CameraComponent* CreateBlend(const XmlNode* element, GameCamera* camera) { return CreateFrom(kBlends, element, camera); }
VectorDamper* CreateVectorDamper(const XmlNode* element, GameCamera* camera) {
    return CreateFrom(kVectorDampers, element, camera);
}
ScalarDamper* CreateScalarDamper(const XmlNode* element, GameCamera* camera) {
    return CreateFrom(kScalarDampers, element, camera);
}
VectorBound* CreateVectorBound(const XmlNode* element, GameCamera* camera) {
    return CreateFrom(kVectorBounds, element, camera);
}
ManualTarget* CreateManualTarget(const XmlNode* element, GameCamera* camera) {
    return CreateFrom(kManualTargets, element, camera);
}

namespace CameraComponentFactory {
namespace {
int s_Prepared = 0;
}
void Prepare() { ++s_Prepared; }
// An extra Release leaves the count at 0, so a later Prepare still counts as the first.
void Release() {
    if (s_Prepared > 0) --s_Prepared;
}
}  // namespace CameraComponentFactory
