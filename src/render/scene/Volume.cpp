/*
 * Holds a box as eight corner points and tests it against the camera's five culling planes, either
 * with a vector unit 0 program or in plain host code. The planes travel from the camera to
 * s_CullingPlanes and from there to the unit's data memory, where both tests expect them, so setup
 * and load must come before a test. The unit's test is split into finding the program, starting it
 * and collecting the answer; Visible runs the three in a row. The points and VI06 are shared by
 * all such tests, so an answer has to be collected before the next start.
 */
#include "render/scene/Volume.h"

#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/Vu0.h"
#include "platform/vu/VuMemory.h"
#include "platform/vu/programs/Vu0Programs.h"
#include "render/Camera.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/mesh/MeshXml.h"

#include <cstring>
#include <string>
#include <strings.h>

Volume::Volume() {
    for (Vec4& p : m_Points) p = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

Volume::Volume(const XmlNode* box) : Volume() {
    int i = 0;
    // Points after the eighth are ignored, and corners without a PT child keep the 0, 0, 0, 1 of
    // the default constructor.
    for (const XmlNode* c = box ? box->FirstChild() : nullptr; c != nullptr && i < kPoints; c = c->NextSibling())
        if (strcasecmp(c->NodeName(), "PT") == 0) ReadVector4FromXml(c, m_Points[i++]);
}

Volume::Volume(float x1, float x2, float y1, float y2, float z1, float z2) {
    // The order matters: corners 1 (x2, y2, z1) and 7 (x1, y1, z2) differ on all three axes, which
    // FirstCorner and SecondCorner rely on.
    const float xs[8] = {x2, x2, x1, x1, x2, x2, x1, x1};
    const float ys[8] = {y2, y2, y2, y2, y1, y1, y1, y1};
    const float zs[8] = {z2, z1, z1, z2, z2, z1, z1, z2};
    for (int i = 0; i < kPoints; ++i) m_Points[i] = Vec4{xs[i], ys[i], zs[i], 1.0f};
}

Volume* Volume::CreateFromXml(const XmlNode* element) {
    for (const XmlNode* c = element ? element->FirstChild() : nullptr; c != nullptr; c = c->NextSibling())
        if (strcasecmp(c->NodeName(), "BOX") == 0) return new Volume(c);
    return nullptr;
}

void Volume::SetFromMinMax(const Vec4& min, const Vec4& max) {
    *this = Volume(min.x, max.x, min.y, max.y, min.z, max.z);
}

// Works for corners in any order, as it scans all eight. The w of both results is left as the
// caller had it.
void Volume::GetMinMaxPoints(Vec4& min, Vec4& max) const {
    min.x = max.x = m_Points[0].x;
    min.y = max.y = m_Points[0].y;
    min.z = max.z = m_Points[0].z;
    for (const Vec4& p : m_Points) {
        if (p.x < min.x) min.x = p.x;
        if (p.y < min.y) min.y = p.y;
        if (p.z < min.z) min.z = p.z;
        if (p.x > max.x) max.x = p.x;
        if (p.y > max.y) max.y = p.y;
        if (p.z > max.z) max.z = p.z;
    }
}

namespace {

// All zero until the first setup. Loaded like that, no point gives a sum above 0, so the host test
// answers inside.
Vec4 s_CullingPlanes[5] = {};

}  // namespace

void SetupVolumeCulling(const Camera& camera) {
    camera.GetFrustumPlanes(s_CullingPlanes, static_cast<float>(camera.m_Viewport[2]),
                            static_cast<float>(camera.m_Viewport[3]));
}

void LoadVolumeCullingIntoVu0() { std::memcpy(kvoVu0DataMemory(), s_CullingPlanes, sizeof s_CullingPlanes); }

int Volume::VisibleOnHost(const Matrix44* world) const {
    Vec4 planes[5];
    std::memcpy(planes, kvoVu0DataMemory(), sizeof planes);
    Vec4 points[kPoints];
    for (int i = 0; i < kPoints; ++i) {
        const Vec4& p = m_Points[i];
        if (world == nullptr) {
            points[i] = p;
            continue;
        }
        const Matrix44& m = *world;
        // Points are row vectors: the translation is row 3 of the matrix, and w is taken as 1
        // whatever the stored point holds.
        points[i] = Vec4{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                         p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                         p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 1.0f};
    }
    bool crossing = false;
    for (const Vec4& n : planes) {
        int outside = 0;
        // The comparison applies to the whole sum and adds 0 or 1. A point exactly on a plane
        // gives 0 and counts as inside.
        for (const Vec4& p : points) outside += n.x * p.x + n.y * p.y + n.z * p.z + n.w > 0.0f;
        // All eight corners must be beyond the same plane. With four beyond one plane and the
        // other four beyond another, the answer is crossing, even if nothing of the box is in
        // view.
        if (outside == kPoints) return kVolumeOutside;
        crossing = crossing || outside > 0;
    }
    return crossing ? kVolumeCrossing : kVolumeInside;
}

std::uint32_t VolumeTestProgram(bool withMatrix) {
    VuProgramSet* set = VuMicrocodeManager::GetSet(1);
    if (set == nullptr) return kVuNoneMicroAddress;
    const int id = withMatrix ? Vu0Programs::kBoxWithMatrix : Vu0Programs::kBoxNoMatrix;
    std::uint32_t address = set->MicroAddress(id);
    // A program that is already resident is used where it lies; an upload is tried just when it
    // has no address.
    if (address == kVuNoneMicroAddress) address = set->UploadProgramNow(id);
    // Outside a drawing pass the set keeps no residency: start it afresh
    // (the next pass resets it again).
    if (address == kVuNoneMicroAddress && set->HasCache()) {
        set->ResetResidency();
        address = set->UploadProgramNow(id);
    }
    // May still be the none address, which StartVolumeTest turns into false.
    return address;
}

bool StartVolumeTest(std::uint32_t program, const Volume& volume, const Matrix44* world) {
    if (program == kVuNoneMicroAddress) return false;
    // Byte 160 is quadword 10, well past the planes in quadwords 0 to 4, so the planes survive
    // from one test to the next.
    std::memcpy(kvoVu0UncachedDataMemory() + 10 * 16, volume.m_Points, sizeof volume.m_Points);
    if (world != nullptr)
        for (int r = 0; r < 4; ++r) kvoVu0SetVf(4 + r, world->m[r]);
    // VI06 starts as visible. CollectVolumeTest reports outside just for 0, so the program has to
    // clear it to reject the box.
    kvoVu0SetVi(6, 1);
    std::string error;
    if (kvoVuStart(0, program, 0, false, &error)) return true;
    // Tests run for many boxes a frame, so a failing start is reported once per run of the
    // program.
    static bool s_Told = false;
    if (!s_Told) kvoPrintf("volume test: %s\n", error.c_str());
    s_Told = true;
    return false;
}

// The host routine has run by the time the start returns.
int CollectVolumeTest() { return kvoVu0GetVi(6) != 0 ? kVolumeVisible : kVolumeOutside; }

int Volume::Visible(const Matrix44* world) const {
    // After a failed start VI06 may still hold the answer of an earlier test, so it is not read.
    if (!StartVolumeTest(VolumeTestProgram(world != nullptr), *this, world)) return kVolumeVisible;
    return CollectVolumeTest();
}
