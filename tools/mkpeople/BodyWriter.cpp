#include "mkpeople/BodyWriter.h"

#include "common/AnimClipWriter.h"
#include "common/DataFormats.h"
#include "people/appearance/GenericHead.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace H = DataFormat::HardMesh;
namespace S = DataFormat::SoftMesh;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutFloat(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}
void Put16(std::vector<std::uint8_t>& out, std::int32_t v) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp(v, -32768, 32767)));
    out.push_back(static_cast<std::uint8_t>(u));
    out.push_back(static_cast<std::uint8_t>(u >> 8));
}
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Pad16(std::vector<std::uint8_t>& out) {
    while (out.size() % 16 != 0) out.push_back(0);
}
std::int32_t Round(float v) { return static_cast<std::int32_t>(std::lround(v)); }
std::uint32_t Code(std::uint32_t format, std::uint32_t count, std::uint32_t address) {
    return format << 24 | (count & 0xFF) << 16 | H::kTopsRelative | address;
}

std::vector<std::uint8_t> HardPackets(const MeshBuilder& b, const std::vector<std::array<float, 3>>& bind, bool shadow) {
    std::vector<std::uint8_t> p;
    for (const auto& batch : b.Batches()) {
        const auto n = static_cast<std::uint32_t>(batch.size());
        if (!shadow) {
            Put32(p, Code(H::kUnpackV2_16, n, 0));
            for (const auto& v : batch) {
                Put16(p, Round(v.v.s * 4096.0f));
                Put16(p, Round(v.v.t * 4096.0f));
            }
            Pad16(p);
            Put32(p, Code(H::kUnpackV3_8, n, 1));
            for (const auto& v : batch) {
                p.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(Round(v.v.nx * 127.0f))));
                p.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(Round(v.v.ny * 127.0f))));
                const int z = (Round(v.v.nz * 127.0f) & ~1) | (v.draw ? 1 : 0);
                p.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(z)));
            }
            Pad16(p);
        }
        Put32(p, Code(H::kUnpackV4_32, n, shadow ? 0 : 2));
        for (const auto& v : batch) {
            const int j = std::max(v.v.joint, 1);
            const std::array<float, 3> at = static_cast<std::size_t>(j) < bind.size() ? bind[std::size_t(j)]
                                                                                    : std::array<float, 3>{0, 0, 0};
            PutFloat(p, v.v.x - at[0]);
            PutFloat(p, v.v.y - at[1]);
            PutFloat(p, v.v.z - at[2]);
            float w = static_cast<float>(j - 1);
            if (shadow && !v.draw) w += H::kNoDrawJoint;
            PutFloat(p, w);
        }
        Pad16(p);
    }
    return p;
}

}  // namespace

int TriangleCount(const MeshBuilder& b) {
    int n = 0;
    for (const auto& batch : b.Batches())
        for (const auto& v : batch) n += v.draw ? 1 : 0;
    return n;
}

std::vector<std::uint8_t> WriteHardMesh(const std::vector<HardSubMeshSource>& subs,
                                        const std::vector<std::array<float, 3>>& bind, bool shadow,
                                        std::uint32_t unitScale) {
    std::vector<std::vector<std::uint8_t>> packets;
    for (const HardSubMeshSource& s : subs) packets.push_back(HardPackets(*s.builder, bind, shadow));
    std::vector<std::uint8_t> out;
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(subs.size()));
    Put32(out, shadow ? H::kFlagShadow : 0);
    Put32(out, unitScale);
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < subs.size(); ++i) {
        Put32(out, static_cast<std::uint32_t>(packets[i].size()));
        Put32(out, offset);
        char name[H::kNameBytes] = {};
        std::snprintf(name, sizeof name, "%s", subs[i].name.c_str());
        out.insert(out.end(), name, name + H::kNameBytes);
        offset += static_cast<std::uint32_t>(packets[i].size());
    }
    for (const auto& p : packets) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<std::uint8_t> WriteSoftMesh(const std::vector<SoftSubMeshSource>& subs, int layout, float unitScale) {
    std::uint32_t total = 0;
    for (const auto& s : subs) total += static_cast<std::uint32_t>(s.vertices.size());
    std::vector<std::uint8_t> out;
    Put32(out, total);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(subs.size()));
    Put32(out, layout == 2 ? S::kFlagsLayout2 : 0);
    PutFloat(out, unitScale);
    out.resize(S::kHeaderBytes, 0);
    std::uint32_t first = 0;
    for (const auto& s : subs) {
        std::uint8_t d[S::kDescriptorBytes] = {};
        const auto count = static_cast<std::uint16_t>(s.vertices.size());
        std::memcpy(d + S::kDescriptorCountOffset, &count, 2);
        const auto at = static_cast<std::uint16_t>(first);
        std::memcpy(d + S::kDescriptorFirstOffset, &at, 2);
        out.insert(out.end(), d, d + S::kDescriptorBytes);
        first += count;
    }
    auto joint = [](const SoftVertex& v, int i) { return static_cast<std::uint8_t>(std::clamp(v.joints[i], 0, 255)); };
    for (const auto& s : subs)
        for (std::size_t i = 0; i + 1 < s.vertices.size() || i < s.vertices.size(); i += 2) {
            const SoftVertex& a = s.vertices[i];
            const SoftVertex& b = i + 1 < s.vertices.size() ? s.vertices[i + 1] : s.vertices[i];
            if (layout == 2) {
                auto vertex = [&](const SoftVertex& v) {
                    for (int k = 0; k < 4; ++k) out.push_back(joint(v, k));
                    Put16(out, Round(v.v.x * S::kPositionScale));
                    Put16(out, Round(v.v.y * S::kPositionScale));
                    Put16(out, Round(v.v.z * S::kPositionScale));
                    Put16(out, Round(v.v.nx * S::kNormalScale));
                    Put16(out, Round(v.v.ny * S::kNormalScale));
                    Put16(out, (Round(v.v.nz * S::kNormalScale) & ~1) | (v.draw ? 1 : 0));
                };
                vertex(a);
                for (const SoftVertex* v : {&a, &b})
                    for (int k = 0; k < 4; ++k) PutU16(out, static_cast<std::uint32_t>(Round(v->weights[k] * 65535.0f)));
                vertex(b);
            } else {
                out.push_back(joint(a, 0));
                out.push_back(joint(a, 1));
                out.push_back(joint(b, 0));
                out.push_back(joint(b, 1));
                for (const SoftVertex* v : {&a, &b})
                    for (int k = 0; k < 2; ++k)
                        out.push_back(static_cast<std::uint8_t>(std::clamp(Round(v->weights[k] * 255.0f), 0, 255)));
                for (int k = 0; k < 8; ++k) out.push_back(0);
                for (const SoftVertex* v : {&a, &b}) {
                    PutFloat(out, v->v.x);
                    PutFloat(out, v->v.y);
                    PutFloat(out, v->v.z);
                    PutFloat(out, 1.0f);
                    PutFloat(out, v->v.nx);
                    PutFloat(out, v->v.ny);
                    PutFloat(out, v->v.nz);
                    PutFloat(out, v->draw ? 1.0f : 0.0f);
                }
            }
        }
    for (const auto& s : subs)
        for (const auto& v : s.vertices) {
            Put16(out, Round(v.v.s * 4096.0f));
            Put16(out, Round(v.v.t * 4096.0f));
        }
    for (const auto& s : subs) {
        char name[S::kNameBytes] = {};
        std::snprintf(name, sizeof name, "%s", s.name.c_str());
        out.insert(out.end(), name, name + S::kNameBytes);
    }
    return out;
}

namespace {

// A body mesh: its file name stem, the bones it wears, the sub-mesh name
// the dressing patterns look for and the kit region of its texture
// coordinates (texels of the 256 x 256 kit pictures).
struct BodyPart {
    const char* name;
    std::vector<const char*> bones;
    const char* subMesh;
    float u0, v0, u1, v1;
};

const BodyPart kHighParts[] = {
    {"SHIRT_TORSO", {"Spine", "Spine1", "Chest", "Neck", "L_Clavicle", "R_Clavicle"}, "SHIRT_SHORTS", 0, 0, 256, 154},
    {"SHORTS_SHIRT_IN", {"L_Thigh", "R_Thigh", "L_Calf", "R_Calf"}, "SHIRT_SHORTS", 0, 154, 256, 256},
    {"LF_SSLEEVE", {"L_UpperArm", "L_ArmTwist"}, "SLEEVE_SOCKS", 0, 0, 88, 128},
    {"RT_SSLEEVE", {"R_UpperArm", "R_ArmTwist"}, "SLEEVE_SOCKS", 88, 0, 176, 128},
    {"LF_ARM", {"L_Forearm", "L_Wrist"}, "W_M_SKIN", 0, 0, 64, 64},
    {"RT_ARM", {"R_Forearm", "R_Wrist"}, "W_M_SKIN", 0, 0, 64, 64},
    {"LF_MID_LEG", {"L_Ankle"}, "SLEEVE_SOCKS", 176, 0, 216, 256},
    {"RT_MID_LEG", {"R_Ankle"}, "SLEEVE_SOCKS", 216, 0, 256, 256},
    {"LF_BOOT", {"L_Foot"}, "BOOT", 0, 0, 64, 64},
    {"RT_BOOT", {"R_Foot"}, "BOOT", 0, 0, 64, 64},
    {"HEAD", {"Head", "HeadBox"}, "W_M_SKIN", 0, 0, 64, 64},
};
const BodyPart kLowParts[] = {
    {"TORSO_LOW", {"Spine1", "Chest"}, "SHIRT_SHORTS", 0, 0, 256, 154},
    // The head in the skin's colour, as the near levels' HEAD, not the shirt's.
    {"HEAD_LOW", {"Head", "HeadBox"}, "W_M_SKIN", 0, 0, 64, 64},
    {"SHORTS_SHIRT_IN_LOW", {"L_Calf", "R_Calf"}, "SHIRT_SHORTS", 0, 154, 256, 256},
    {"SSLEEVES_LOW", {"L_ArmTwist", "R_ArmTwist"}, "SLEEVE_SOCKS", 0, 0, 176, 128},
    {"ARMS_LOW", {"L_Forearm", "R_Forearm", "L_Wrist", "R_Wrist"}, "W_M_SKIN", 0, 0, 64, 64},
    {"MID_LEGS_LOW", {"L_Ankle", "R_Ankle"}, "SLEEVE_SOCKS", 176, 0, 256, 256},
};
const BodyPart kLowestParts[] = {
    {"PLAYER_4N", {"Chest", "HeadBox", "L_Calf", "R_Calf", "L_Ankle"}, "SHIRT_SHORTS", 0, 0, 256, 256},
};
const std::vector<const char*> kShadowBones = {"Chest", "L_Calf", "R_Calf", "L_Ankle", "R_Ankle"};

struct Level {
    const char* suffix;
    const BodyPart* parts;
    std::size_t count;
    float thickness;
    int budget;
};
const Level kLevels[4] = {
    {"_high", kHighParts, std::size(kHighParts), 1.0f, 1200},
    {"_mid", kHighParts, std::size(kHighParts), 1.0f, 600},
    {"_low", kLowParts, std::size(kLowParts), 1.05f, 250},
    {"_4N", kLowestParts, std::size(kLowestParts), 1.1f, 60},
};

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "mkpeople: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

HumanoidParts Parts(const std::vector<const char*>& bones, float thickness, float u0, float v0, float u1, float v1,
                    std::vector<std::array<float, 3>>* joints) {
    HumanoidParts p;
    const std::set<std::string> keep(bones.begin(), bones.end());
    p.keep = [keep](const std::string& bone) { return keep.count(bone) != 0; };
    p.thickness = thickness;
    p.texture = [=](MeshVertex& v, const std::string&) {
        v.s = (u0 + v.s * (u1 - u0)) / 256.0f;
        v.t = (v0 + v.t * (v1 - v0)) / 256.0f;
    };
    p.jointPositions = joints;
    return p;
}

// The shirt's torso on the kit picture's "SHIRT_SHORTS" layout: the front
// across columns 0-128 read left to right as seen from the front (the
// figure's right, -x, at 0), the back across 128-256 as seen from behind,
// the sides on the seams between them; rows 0-154 from the shoulders' top
// (rows above the shoulders are the collar's) down to the waist. So the
// badge square (32 x 32 texels from column 69, row 32) sits on the left of
// the chest, as large as a badge is on a shirt.
HumanoidParts TorsoParts(const std::vector<const char*>& bones, float thickness,
                         std::vector<std::array<float, 3>>* joints) {
    HumanoidParts p = Parts(bones, thickness, 0, 0, 256, 154, joints);
    constexpr float kShoulders = 148.0f, kWaist = 98.0f, kRows = 154.0f;
    const float half = 13.0f * thickness;
    p.texture = [=](MeshVertex& v, const std::string&) {
        const float across = std::clamp(v.x / half, -1.0f, 1.0f);
        const float deep = std::clamp(v.z / half, -1.0f, 1.0f);
        float column = 64.0f + 64.0f * across;                            // front, tops and undersides
        if (v.nz < -0.5f) column = 192.0f - 64.0f * across;               // back
        else if (v.nx > 0.5f) column = 128.0f - 4.0f * deep;              // left side, on the seam
        else if (v.nx < -0.5f) column = 256.0f + 4.0f * deep;             // right side, over the wrap
        const float row = std::clamp((kShoulders - v.y) / (kShoulders - kWaist), 0.0f, 1.0f) * kRows;
        v.s = column / 256.0f;
        v.t = row / 256.0f;
    };
    return p;
}

// The soft hands: a box on each wrist, its near end blended between the
// forearm and the wrist, padded to a multiple of four vertices.
bool SoftHands(const std::string& skeleton, std::vector<SoftSubMeshSource>& out, std::string* error) {
    for (const char* side : {"L_", "R_"}) {
        std::vector<std::array<float, 3>> joints;
        const std::string hand = std::string(side) + "Hand";
        HumanoidParts parts = Parts({hand.c_str()}, 1.2f, 0, 0, 64, 64, &joints);
        MeshBuilder b(MeshBuilder::kLit);
        if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, b, error, &parts)) return false;
        SoftSubMeshSource sub;
        sub.name = "W_M_SKIN";
        const int wrist = b.Batches().empty() || b.Batches()[0].empty() ? 0 : b.Batches()[0][0].v.joint;
        for (const auto& batch : b.Batches())
            for (const auto& bv : batch) {
                SoftVertex v;
                v.v = bv.v;
                v.draw = bv.draw;
                v.joints[0] = bv.v.joint;
                v.joints[1] = wrist > 1 ? wrist - 1 : wrist;  // the forearm's twist
                const float far = std::clamp((bv.v.y - joints[std::size_t(bv.v.joint)][1]) / -8.0f, 0.0f, 1.0f);
                v.weights[0] = 0.5f + 0.5f * far;
                v.weights[1] = 1.0f - v.weights[0];
                sub.vertices.push_back(v);
            }
        while (sub.vertices.size() % 4 != 0) {
            sub.vertices.push_back(sub.vertices.back());
            sub.vertices.back().draw = false;
        }
        out.push_back(std::move(sub));
    }
    return true;
}

// The near levels' head: the face picture (256 x 128, the face's centre on
// column 128, the crown at the top row, the neck at the bottom) wrapped
// round the head box from the front (+z) to the back, where column 0 and
// 256 meet: the back side runs on past 1.0 into the repeated picture. The
// crown shows the hair at the top's middle, the underside the neck.
HumanoidParts HeadParts(float thickness, std::vector<std::array<float, 3>>* joints, const std::string& skeleton,
                        std::string* error) {
    HumanoidParts p = Parts({"Head", "HeadBox"}, thickness, 0, 0, 1, 1, joints);
    // The head joint's bind place first (from a build of the head alone).
    MeshBuilder probe(MeshBuilder::kLit);
    std::vector<std::array<float, 3>> at;
    HumanoidParts where = Parts({"HeadBox"}, thickness, 0, 0, 1, 1, &at);
    float cx = 0, cz = 0, base = 0;
    if (MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, probe, error, &where) && !probe.Batches().empty() &&
        !probe.Batches()[0].empty()) {
        const auto j = static_cast<std::size_t>(probe.Batches()[0][0].v.joint);
        if (j < at.size()) cx = at[j][0], base = at[j][1], cz = at[j][2];
    }
    constexpr float kHeadHeight = 22.0f, kTwoPi = 6.28318531f;
    p.texture = [=](MeshVertex& v, const std::string&) {
        if (v.ny > 0.5f) {
            v.s = 0.5f, v.t = 0.06f;
            return;
        }
        if (v.ny < -0.5f) {
            v.s = 0.5f, v.t = 0.97f;
            return;
        }
        float a = std::atan2(v.x - cx, v.z - cz);  // 0 straight ahead
        if (v.nz < -0.5f && a < 0) a += kTwoPi;     // the back side across the seam
        v.s = 0.5f + a / kTwoPi;
        v.t = std::clamp((base + kHeadHeight - v.y) / kHeadHeight, 0.0f, 1.0f);
    };
    return p;
}

// The shirt's back print at the near levels: the name across the shoulders
// and the number below it, each a quad a little behind the torso's back
// (so it never fights the shirt for depth) on the upper spine's joint,
// textured by the player's own name and number pictures (128 x 32 and 64 x
// 64, read left to right as seen from behind).
bool BackPrint(const std::string& skeleton, float thickness, bool number, MeshBuilder& out,
               std::vector<std::array<float, 3>>& joints, std::string* error) {
    // The joint the chest's box hangs on, and the joints' bind places.
    MeshBuilder chest(MeshBuilder::kLit);
    HumanoidParts parts = Parts({"Chest"}, thickness, 0, 0, 1, 1, &joints);
    if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, chest, error, &parts)) return false;
    if (chest.Batches().empty() || chest.Batches()[0].empty()) {
        if (error) *error = skeleton + " has no chest";
        return false;
    }
    const int joint = chest.Batches()[0][0].v.joint;
    const float back = -13.0f * thickness - 0.4f;
    const float halfWidth = number ? 7.5f : 11.0f;
    const float top = number ? 125.0f : 134.5f, bottom = number ? 110.0f : 129.0f;
    auto corner = [&](float x, float y, float s, float t) {
        MeshVertex v;
        v.x = x, v.y = y, v.z = back;
        v.nx = 0, v.ny = 0, v.nz = -1;
        v.s = s, v.t = t;
        v.joint = joint;
        return v;
    };
    out = MeshBuilder(MeshBuilder::kLit);
    out.AddQuad(corner(halfWidth, top, 0, 0), corner(-halfWidth, top, 1, 0), corner(-halfWidth, bottom, 1, 1),
                corner(halfWidth, bottom, 0, 1));
    return true;
}

// A print on the front of a bone's box (the chest's number, the number on
// the right leg of the shorts): a quad 0.4 cm before the box's front face,
// centred across it, from `top` to `bottom` (fractions of the box's height
// down from its top, past 1 reaching below the box), halfWidth each way, on
// the box's joint.
bool FrontPrint(const std::string& skeleton, const char* bone, float thickness, float top, float bottom,
                float halfWidth, MeshBuilder& out, std::vector<std::array<float, 3>>& joints, std::string* error) {
    MeshBuilder box(MeshBuilder::kLit);
    HumanoidParts parts = Parts({bone}, thickness, 0, 0, 1, 1, &joints);
    if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, box, error, &parts)) return false;
    if (box.Batches().empty() || box.Batches()[0].empty()) {
        if (error) *error = skeleton + " has no " + bone;
        return false;
    }
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f, front = -1e9f;
    for (const auto& batch : box.Batches())
        for (const auto& v : batch) {
            x0 = std::min(x0, v.v.x), x1 = std::max(x1, v.v.x);
            y0 = std::min(y0, v.v.y), y1 = std::max(y1, v.v.y);
            front = std::max(front, v.v.z);
        }
    const int joint = box.Batches()[0][0].v.joint;
    const float cx = (x0 + x1) / 2, yt = y1 - top * (y1 - y0), yb = y1 - bottom * (y1 - y0);
    auto corner = [&](float x, float y, float s, float t) {
        MeshVertex v;
        v.x = x, v.y = y, v.z = front + 0.4f;
        v.nx = 0, v.ny = 0, v.nz = 1;
        v.s = s, v.t = t;
        v.joint = joint;
        return v;
    };
    // Read left to right as seen from the front (the figure's right is -x).
    out = MeshBuilder(MeshBuilder::kLit);
    out.AddQuad(corner(cx - halfWidth, yt, 0, 0), corner(cx + halfWidth, yt, 1, 0), corner(cx + halfWidth, yb, 1, 1),
                corner(cx - halfWidth, yb, 0, 1));
    return true;
}

// The hair at the near levels: a cap a little outside the head box over
// its crown, down the back to the nape, the sides to the temples and a
// fringe over the forehead, every vertex on the crown's texel of the face
// picture (its sub-mesh "A_HAIR.pim" wears the player's face texture), so
// it takes his hair colour; the face stays bare.
// The head box's bounds (grown by `grow` on every side) and its joint.
struct HeadBox {
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    int joint = 0;
};
bool FindHeadBox(const std::string& skeleton, float thickness, float grow, HeadBox& out,
                 std::vector<std::array<float, 3>>& joints, std::string* error) {
    MeshBuilder box(MeshBuilder::kLit);
    HumanoidParts parts = Parts({"HeadBox"}, thickness, 0, 0, 1, 1, &joints);
    if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, box, error, &parts)) return false;
    if (box.Batches().empty() || box.Batches()[0].empty()) {
        if (error) *error = skeleton + " has no head box";
        return false;
    }
    for (const auto& batch : box.Batches())
        for (const auto& v : batch) {
            const float p[3] = {v.v.x, v.v.y, v.v.z};
            for (int k = 0; k < 3; ++k) out.lo[k] = std::min(out.lo[k], p[k]), out.hi[k] = std::max(out.hi[k], p[k]);
        }
    out.joint = box.Batches()[0][0].v.joint;
    for (int k = 0; k < 3; ++k) out.lo[k] -= grow, out.hi[k] += grow;
    return true;
}

// Quads on the head's joint, each from its corners as seen from outside
// (top left, top right, bottom right, bottom left), all at one texel.
struct HeadQuads {
    MeshBuilder& out;
    int joint;
    float s = 0.5f, t = 0.06f;
    void Face(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c, std::array<float, 3> d,
              std::array<float, 3> n) {
        auto vertex = [&](const std::array<float, 3>& p) {
            MeshVertex v;
            v.x = p[0], v.y = p[1], v.z = p[2];
            v.nx = n[0], v.ny = n[1], v.nz = n[2];
            v.s = s, v.t = t;
            v.joint = joint;
            return v;
        };
        out.AddQuad(vertex(a), vertex(b), vertex(c), vertex(d));
    }
    // The four sides and the top of a box from y0 up to y1.
    void Box(float x0, float x1, float y0, float y1, float z0, float z1) {
        Face({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0});
        Face({x1, y1, z0}, {x0, y1, z0}, {x0, y0, z0}, {x1, y0, z0}, {0, 0, -1});
        Face({x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}, {x0, y0, z1}, {0, 0, 1});
        Face({x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {x0, y0, z0}, {-1, 0, 0});
        Face({x1, y1, z1}, {x1, y1, z0}, {x1, y0, z0}, {x1, y0, z1}, {1, 0, 0});
    }
    // A flat ring at height y between the inner and outer rectangles, seen
    // from above and below.
    void Brim(const float in[4], const float outer[4], float y) {
        // in/outer: x0, x1, z0, z1
        const float ix0 = in[0], ix1 = in[1], iz0 = in[2], iz1 = in[3];
        const float ox0 = outer[0], ox1 = outer[1], oz0 = outer[2], oz1 = outer[3];
        for (const float ny : {1.0f, -1.0f}) {
            auto quad = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c,
                            std::array<float, 3> d) {
                if (ny > 0) Face(a, b, c, d, {0, 1, 0});
                else Face(b, a, d, c, {0, -1, 0});
            };
            quad({ox0, y, oz0}, {ox1, y, oz0}, {ix1, y, iz0}, {ix0, y, iz0});  // back
            quad({ix0, y, iz1}, {ix1, y, iz1}, {ox1, y, oz1}, {ox0, y, oz1});  // front
            quad({ox0, y, oz0}, {ix0, y, iz0}, {ix0, y, iz1}, {ox0, y, oz1});  // one side
            quad({ix1, y, iz0}, {ox1, y, oz0}, {ox1, y, oz1}, {ix1, y, iz1});  // the other
        }
    }
};

bool Hair(const std::string& skeleton, float thickness, MeshBuilder& out, std::vector<std::array<float, 3>>& joints,
          std::string* error) {
    HeadBox box;
    if (!FindHeadBox(skeleton, thickness, 0.8f, box, joints, error)) return false;
    out = MeshBuilder(MeshBuilder::kLit);
    HeadQuads q{out, box.joint};
    const float x0 = box.lo[0], x1 = box.hi[0], y1 = box.hi[1], z0 = box.lo[2], z1 = box.hi[2];
    const float height = box.hi[1] - box.lo[1], depth = z1 - z0;
    const float nape = box.lo[1] + 0.3f * height, temple = y1 - 0.45f * height, fringe = y1 - 0.18f * height;
    const float sideFront = z1 - 0.35f * depth;
    q.Face({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0});                  // crown
    q.Face({x1, y1, z0}, {x0, y1, z0}, {x0, nape, z0}, {x1, nape, z0}, {0, 0, -1});              // back
    q.Face({x0, y1, z0}, {x0, y1, sideFront}, {x0, temple, sideFront}, {x0, temple, z0}, {-1, 0, 0});  // one side
    q.Face({x1, y1, sideFront}, {x1, y1, z0}, {x1, temple, z0}, {x1, temple, sideFront}, {1, 0, 0});   // the other
    q.Face({x0, y1, z1}, {x1, y1, z1}, {x1, fringe, z1}, {x0, fringe, z1}, {0, 0, 1});           // fringe
    return true;
}

// The cut-scene supporters' hats, worn in the hair's place: a top hat (a
// tall crown on a brim), a beanie (pulled down to the brows and ears) and
// a cap (a low crown with a peak over the eyes). One sub-mesh "HAT", in
// the hat's own plain colour.
enum class HatShape { kTopHat, kBeanie, kCap };
bool Hat(const std::string& skeleton, HatShape shape, MeshBuilder& out, std::string* error) {
    std::vector<std::array<float, 3>> joints;
    HeadBox box;
    if (!FindHeadBox(skeleton, 1.0f, 1.2f, box, joints, error)) return false;
    out = MeshBuilder(MeshBuilder::kLit);
    HeadQuads q{out, box.joint};
    const float x0 = box.lo[0], x1 = box.hi[0], y1 = box.hi[1], z0 = box.lo[2], z1 = box.hi[2];
    const float height = box.hi[1] - box.lo[1];
    switch (shape) {
        case HatShape::kTopHat: {
            const float band = y1 - 0.12f * height, inset = 0.6f;
            q.Box(x0 + inset, x1 - inset, band, y1 + 16.0f, z0 + inset, z1 - inset);
            const float in[4] = {x0 + inset, x1 - inset, z0 + inset, z1 - inset};
            const float brim[4] = {x0 - 3.5f, x1 + 3.5f, z0 - 3.5f, z1 + 3.5f};
            q.Brim(in, brim, band);
            break;
        }
        case HatShape::kBeanie: q.Box(x0, x1, y1 - 0.38f * height, y1 + 2.5f, z0, z1); break;
        case HatShape::kCap: {
            const float brow = y1 - 0.3f * height;
            q.Box(x0, x1, brow, y1 + 1.5f, z0, z1);
            // The peak: out over the eyes, tipped a little down.
            q.Face({x0, brow, z1}, {x1, brow, z1}, {x1, brow - 1.0f, z1 + 7.0f}, {x0, brow - 1.0f, z1 + 7.0f},
                   {0, 1, 0});
            q.Face({x1, brow, z1}, {x0, brow, z1}, {x0, brow - 1.0f, z1 + 7.0f}, {x1, brow - 1.0f, z1 + 7.0f},
                   {0, -1, 0});
            break;
        }
    }
    return true;
}

// The sleeves the dressing chooses between at the near levels: short (the
// upper arm) and long (down to the wrist), the goalkeeper's long ones, and
// the left sleeve of a captain with his armband (a band round the upper arm,
// a sub-mesh "ARMBAND" of its own, the dressing gives it the team's armband
// colour).
struct SleeveMesh {
    const char* name;
    bool left, longSleeve, captain;
};
const SleeveMesh kSleeves[] = {
    {"LF_SSLEEVE_CAPTAIN", true, false, true},       {"LF_LSLEEVE", true, true, false},
    {"LF_KEEPER_LSLEEVE", true, true, false},        {"LF_LSLEEVE_CAPTAIN", true, true, true},
    {"LF_KEEPER_CAPTAIN_LSLEEVE", true, true, true}, {"RT_LSLEEVE", false, true, false},
    {"RT_KEEPER_LSLEEVE", false, true, false},
};

bool WriteSleeves(const std::filesystem::path& root, const std::string& skeleton, const Level& level,
                  std::string* error) {
    for (const SleeveMesh& m : kSleeves) {
        const char* const upper[] = {m.left ? "L_UpperArm" : "R_UpperArm", m.left ? "L_ArmTwist" : "R_ArmTwist"};
        const char* const lower[] = {m.left ? "L_Forearm" : "R_Forearm", m.left ? "L_Wrist" : "R_Wrist"};
        std::vector<const char*> bones(upper, upper + 2);
        if (m.longSleeve) bones.insert(bones.end(), lower, lower + 2);
        const float u0 = m.left ? 0.0f : 88.0f;
        std::vector<std::array<float, 3>> joints;
        HumanoidParts parts = Parts(bones, level.thickness * (m.longSleeve ? 1.04f : 1.0f), u0, 0, u0 + 88,
                                    m.longSleeve ? 256.0f : 128.0f, &joints);
        MeshBuilder sleeve(MeshBuilder::kLit), band(MeshBuilder::kLit);
        if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, sleeve, error, &parts)) return false;
        std::vector<HardSubMeshSource> subs = {{"SLEEVE_SOCKS", &sleeve}};
        if (m.captain) {
            std::vector<std::array<float, 3>> unused;
            HumanoidParts ring = Parts({upper[1]}, level.thickness * 1.14f, 0, 0, 1, 1, &unused);
            if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, band, error, &ring)) return false;
            subs.push_back({"ARMBAND", &band});
        }
        if (!WriteFile(root / (std::string(m.name) + level.suffix + ".hsm"), WriteHardMesh(subs, joints, false)))
            return false;
    }
    return true;
}

// The clothes of the cut-scene people (managers, coaches, physios,
// paramedics, supporters, the trophy presenter): soft meshes on the
// player's skeleton, one joint a vertex, each wearing the whole of its
// texture except the shirts on the kit's layout. Their sub-meshes carry
// the names the dressing sets textures by.
struct ClothesMesh {
    const char* name;
    std::vector<const char*> bones;
    const char* subMesh;
    float thickness;
    bool kitTorso;
};
const std::vector<const char*> kTorsoBones = {"Spine", "Spine1", "Chest", "Neck", "L_Clavicle", "R_Clavicle"};
const std::vector<const char*> kUpperArms = {"L_UpperArm", "L_ArmTwist", "R_UpperArm", "R_ArmTwist"};
const std::vector<const char*> kLowerArms = {"L_Forearm", "L_Wrist", "R_Forearm", "R_Wrist"};
const std::vector<const char*> kLegBones = {"L_Thigh", "R_Thigh", "L_Calf", "R_Calf", "L_Ankle", "R_Ankle"};

std::vector<const char*> Join(std::initializer_list<const std::vector<const char*>*> lists) {
    std::vector<const char*> out;
    for (const auto* l : lists) out.insert(out.end(), l->begin(), l->end());
    return out;
}

std::vector<ClothesMesh> ClothesMeshes() {
    const auto longTop = Join({&kTorsoBones, &kUpperArms, &kLowerArms});
    const auto shortTop = Join({&kTorsoBones, &kUpperArms});
    std::vector<ClothesMesh> m = {
        {"SUIT_JACKET_high", longTop, "SUIT_JACKET", 1.05f, false},
        {"LSLEEVE_SHIRT_high", longTop, "SMART_SHIRT", 1.0f, false},
        {"SSLEEVE_SHIRT_high", shortTop, "SMART_SHIRT", 1.0f, false},
        {"POLO_SHIRT_high", shortTop, "POLO_SHIRT", 1.0f, false},
        {"TRACKSUIT_TOP_high", longTop, "TRACKSUIT_TOP.pim", 1.05f, false},
        {"PUFFER_JACKET_high", longTop, "MANAGER_PUFFER", 1.15f, false},
        {"JACKET_high", longTop, "JACKET", 1.08f, false},
        {"FLEECE_high", longTop, "FLEECE", 1.08f, false},
        {"CROWD_PUFFER_high", longTop, "CROWD_PUFFER", 1.15f, false},
        {"HOODED_TOP_high", longTop, "SUB.pim", 1.08f, false},
        {"SHIRT_TORSO_high", kTorsoBones, "SHIRT_SHORTS", 1.0f, true},
        {"CROWD_SHIRT_IN_high", {"Spine"}, "SLEEVE_SOCKS", 1.02f, false},
        {"LF_SSLEEVE_high", {"L_UpperArm", "L_ArmTwist"}, "SLEEVE_SOCKS", 1.0f, false},
        {"RT_SSLEEVE_high", {"R_UpperArm", "R_ArmTwist"}, "SLEEVE_SOCKS", 1.0f, false},
        {"LF_ARM_high", {"L_Forearm", "L_Wrist"}, "W_M_SKIN", 1.0f, false},
        {"RT_ARM_high", {"R_Forearm", "R_Wrist"}, "W_M_SKIN", 1.0f, false},
        {"TRACKSUIT_BOTTOMS_high", kLegBones, "TRACKSUIT_BOTTOMS", 1.05f, false},
        {"TROUSERS_high", kLegBones, "TROUSERS", 1.02f, false},
        {"JEANS_high", kLegBones, "JEANS", 1.02f, false},
        {"LF_BOOT_high", {"L_Foot"}, "BOOT", 1.0f, false},
        {"RT_BOOT_high", {"R_Foot"}, "BOOT", 1.0f, false},
        {"LF_SHOE_high", {"L_Foot"}, "SHOES", 1.0f, false},
        {"RT_SHOE_high", {"R_Foot"}, "SHOES", 1.0f, false},
        {"WATCH_high", {"L_Wrist"}, "WATCH", 1.15f, false},
    };
    for (const char* collar : {"COLLAR_POLO_A_high", "COLLAR_POLO_B_high", "COLLAR_VNECK_A_high", "COLLAR_VNECK_B_high",
                               "COLLAR_ROUND_high", "COLLAR_SPLIT_high"})
        m.push_back({collar, {"Neck"}, "SHIRT_SHORTS", 1.3f, true});
    return m;
}

// A builder's vertices as one soft sub-mesh on their own joints, padded to
// a multiple of four.
SoftSubMeshSource SoftFrom(const MeshBuilder& b, const std::string& name) {
    SoftSubMeshSource sub;
    sub.name = name;
    for (const auto& batch : b.Batches())
        for (const auto& bv : batch) {
            SoftVertex v;
            v.v = bv.v;
            v.draw = bv.draw;
            v.joints[0] = bv.v.joint;
            sub.vertices.push_back(v);
        }
    while (!sub.vertices.empty() && sub.vertices.size() % 4 != 0) {
        sub.vertices.push_back(sub.vertices.back());
        sub.vertices.back().draw = false;
    }
    return sub;
}

}  // namespace

// The heads the cut-scene people wear: a generic head for every head shape
// of every race (the name tables' soft "HIGH4n" head, its hair for every
// style of the race and its face skeleton) and the managers' 25 heads with
// their three hair lengths and glasses. Each is the footballer's near head
// (the face picture wrapped round the head box) and hair cap as one-joint
// soft meshes on the body's head joint; the face skeleton is the body's.
bool WriteCutsceneHeads(const std::string& skeleton, const std::filesystem::path& dir, std::string* error) {
    std::vector<std::array<float, 3>> headJoints, hairJoints;
    HumanoidParts headParts = HeadParts(1.0f, &headJoints, skeleton, error);
    MeshBuilder head(MeshBuilder::kLit), hair(MeshBuilder::kLit);
    if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, head, error, &headParts) ||
        !Hair(skeleton, 1.0f, hair, hairJoints, error))
        return false;
    AnimClipWriter::Skeleton bones;
    if (!AnimClipWriter::ReadSkeleton(skeleton, bones)) {
        if (error) *error = "cannot read " + skeleton;
        return false;
    }
    const std::vector<std::uint8_t> hir = AnimClipWriter::MakeHir(bones);
    const std::vector<std::uint8_t> genericHead = WriteSoftMesh({SoftFrom(head, "PLAYER_HEAD_FACE.pim")}, 0);
    const std::vector<std::uint8_t> genericHair = WriteSoftMesh({SoftFrom(hair, "A_HAIR.pim")}, 0);
    std::set<std::string> heads, hairs, skeletons;
    for (int race = 0; race < RACE_COUNT; ++race)
        for (int shape = 0; shape < 100; ++shape) {
            GenericHeadInfo info;
            info.m_Race = Race(race);
            info.m_HeadShape = std::uint8_t(shape);
            char name[128];
            if (GetGenericHeadModelFilenames(info, FILE_HEAD_MODEL, HEAD_HIGH, name, false)) heads.insert(name);
            if (GetGenericHeadModelFilenames(info, FILE_SKELETON, HEAD_HIGH, name, false)) skeletons.insert(name);
            for (int style = 0; style < 32; ++style) {
                info.m_HairStyle = std::uint8_t(style);
                if (GetGenericHeadModelFilenames(info, FILE_HAIR_MODEL, HAIR_HIGH, name, false)) hairs.insert(name);
            }
        }
    // The hats: a top hat and a beanie for every head, a cap for each
    // race's head family and shape (the dressing names it so).
    const std::filesystem::path hats = dir / "resources/entity/cutscene";
    MeshBuilder hat(MeshBuilder::kLit);
    for (const auto& [shape, file] : {std::pair{HatShape::kTopHat, "TOPHAT_high.ssm"},
                                      std::pair{HatShape::kBeanie, "BEANIE_high.ssm"}})
        if (!Hat(skeleton, shape, hat, error) || !WriteFile(hats / file, WriteSoftMesh({SoftFrom(hat, "HAT")}, 0)))
            return false;
    if (!Hat(skeleton, HatShape::kCap, hat, error)) return false;
    const std::vector<std::uint8_t> cap = WriteSoftMesh({SoftFrom(hat, "HAT")}, 0);
    std::set<std::string> caps;
    for (int race = 0; race < RACE_COUNT; ++race)
        for (int shape = 0; shape < 100; ++shape) {
            GenericHeadInfo info;
            info.m_Race = Race(race);
            info.m_HeadShape = std::uint8_t(shape);
            // Every shape a head has, and the four a supporter's head may
            // be drawn with.
            char name[128] = {};
            const bool head = GetGenericHeadModelFilenames(info, FILE_HEAD_MODEL, HEAD_HIGH, name, false);
            if ((head || shape < 4) && GetGenericHeadShapeName(name, info))
                caps.insert(std::string("CAP_") + name + "_HIGH.ssm");
        }
    for (const std::string& n : caps)
        if (!WriteFile(hats / n, cap)) return false;
    const std::filesystem::path generic = dir / "resources/head/generic";
    for (const std::string& n : heads)
        if (!WriteFile(generic / n, genericHead)) return false;
    for (const std::string& n : hairs)
        if (!WriteFile(generic / n, genericHair)) return false;
    for (const std::string& n : skeletons)
        if (!WriteFile(generic / n, hir)) return false;
    // The managers': the composed head picture on the face and the hair.
    const std::vector<std::uint8_t> managerHead = WriteSoftMesh({SoftFrom(head, "FACE_LABEL.pim")}, 0);
    const std::vector<std::uint8_t> managerHair = WriteSoftMesh({SoftFrom(hair, "FACE_LABEL.pim")}, 0);
    // The trophy presenter's own head.
    const std::filesystem::path unique = dir / "resources/head/unique/files";
    if (!WriteFile(unique / "60000c.hir", hir) || !WriteFile(unique / "60000a.ssm", genericHead) ||
        !WriteFile(unique / "60000b_hair.ssm", genericHair))
        return false;
    const std::filesystem::path managers = dir / "resources/head/managers/models";
    for (int n = 1; n <= 25; ++n) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "MANAGER_%02d", n);
        const std::string m = stem;
        if (!WriteFile(managers / (m + ".hir"), hir) ||
            !WriteFile(managers / (m + "_HIGH4n.ssm"), managerHead))
            return false;
        for (const char* length : {"BALD", "RECEDED", "FULL"})
            if (!WriteFile(managers / (m + "_" + length + "_HIGH4n.ssm"), managerHair)) return false;
    }
    return true;
}

bool WriteCutsceneClothes(const std::string& skeleton, const std::string& dir) {
    const std::filesystem::path root = std::filesystem::path(dir) / "resources/entity/cutscene/bodies";
    std::string error;
    auto build = [&](const std::vector<const char*>& bones, float thickness, bool kitTorso, MeshBuilder& b) {
        std::vector<std::array<float, 3>> joints;
        HumanoidParts parts = kitTorso ? TorsoParts(bones, thickness, &joints) : Parts(bones, thickness, 0, 0, 256, 256, &joints);
        return MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, b, &error, &parts);
    };
    for (const ClothesMesh& m : ClothesMeshes()) {
        MeshBuilder b(MeshBuilder::kLit);
        if (!build(m.bones, m.thickness, m.kitTorso, b)) {
            std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
            return false;
        }
        if (std::string(m.name) == "WATCH_high") {
            // A strap at the wrist: the wrist bone's box (the forearm's
            // length, the arm hanging) drawn in to its lowest 4 cm.
            float lowest = 1e9f;
            for (const auto& batch : b.Batches())
                for (const auto& v : batch) lowest = std::min(lowest, v.v.y);
            std::vector<std::array<float, 3>> joints;
            HumanoidParts parts = Parts(m.bones, m.thickness, 0, 0, 256, 256, &joints);
            const auto texture = parts.texture;
            parts.texture = [=](MeshVertex& v, const std::string& bone) {
                texture(v, bone);
                v.y = std::min(v.y, lowest + 4.0f);
            };
            if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, b, &error, &parts)) {
                std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
                return false;
            }
        }
        if (!WriteFile(root / (std::string(m.name) + ".ssm"), WriteSoftMesh({SoftFrom(b, m.subMesh)}, 0))) return false;
    }
    if (!WriteCutsceneHeads(skeleton, dir, &error)) {
        std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
        return false;
    }
    // The paramedic's overalls: a top and bottoms of their own.
    MeshBuilder top(MeshBuilder::kLit), bottoms(MeshBuilder::kLit);
    if (!build(Join({&kTorsoBones, &kUpperArms}), 1.05f, false, top) || !build(kLegBones, 1.05f, false, bottoms)) {
        std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
        return false;
    }
    return WriteFile(root / "PARAMEDIC_high.ssm",
                     WriteSoftMesh({SoftFrom(top, "PARAMEDIC_TOP"), SoftFrom(bottoms, "PARAMEDIC_BOTTOMS")}, 0));
}

bool WriteBodies(const std::string& skeleton, const std::string& dir) {
    const std::filesystem::path root = std::filesystem::path(dir) / "resources/entity/player/bodies";
    std::string error;
    for (const Level& level : kLevels) {
        int triangles = 0;
        const bool near = &level - kLevels < 2;
        for (std::size_t i = 0; i < level.count; ++i) {
            const BodyPart& part = level.parts[i];
            std::vector<std::array<float, 3>> joints;
            const bool face = near && std::string(part.name) == "HEAD";
            const bool torso = std::string(part.name) == "SHIRT_TORSO" || std::string(part.name) == "TORSO_LOW";
            HumanoidParts parts = face    ? HeadParts(level.thickness, &joints, skeleton, &error)
                                  : torso ? TorsoParts(part.bones, level.thickness, &joints)
                                          : Parts(part.bones, level.thickness, part.u0, part.v0, part.u1, part.v1, &joints);
            MeshBuilder b(MeshBuilder::kLit);
            if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, b, &error, &parts)) {
                std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
                return false;
            }
            triangles += TriangleCount(b);
            // The far levels' names carry their level already.
            const std::string stem = std::string(part.name) + (&level - kLevels < 2 ? level.suffix : "");
            if (!WriteFile(root / (stem + ".hsm"),
                           WriteHardMesh({{face ? "PLAYER_HEAD_FACE.pim" : part.subMesh, &b}}, joints, false)))
                return false;
        }
        // The name and number on the back at the near levels.
        for (int print = 0; print < 2 && near; ++print) {
            MeshBuilder b(MeshBuilder::kLit);
            std::vector<std::array<float, 3>> joints;
            if (!BackPrint(skeleton, level.thickness, print == 1, b, joints, &error)) {
                std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
                return false;
            }
            triangles += TriangleCount(b);
            const std::string stem = std::string(print == 1 ? "BK_SHIRT_NUMBER" : "BK_SHIRT_NAME") + level.suffix;
            if (!WriteFile(root / (stem + ".hsm"), WriteHardMesh({{print == 1 ? "NUMBER" : "NAME", &b}}, joints, false)))
                return false;
        }
        // The sleeves to choose from, the number on the chest (worn with
        // front numbers; centred below the badge, which it would hide higher
        // up) and on the right leg of the shorts.
        if (near) {
            if (!WriteSleeves(root, skeleton, level, &error)) {
                std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
                return false;
            }
            MeshBuilder hair(MeshBuilder::kLit);
            std::vector<std::array<float, 3>> hairJoints;
            if (!Hair(skeleton, level.thickness, hair, hairJoints, &error)) {
                std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
                return false;
            }
            triangles += TriangleCount(hair);
            if (!WriteFile(root / (std::string("HAIR") + level.suffix + ".hsm"), WriteHardMesh({{"A_HAIR.pim", &hair}}, hairJoints, false)))
                return false;
            struct Print {
                const char* name;
                const char* bone;
                const char* subMesh;
                float top, bottom, halfWidth;
            };
            for (const Print& p : {Print{"FT_SHIRT_NUMBER", "Chest", "NUMBER", 0.72f, 1.28f, 4.5f},
                                   Print{"RT_SHORTS_NUMBER", "R_Calf", "SHORTS_NUMBER", 0.12f, 0.32f, 3.0f}}) {
                MeshBuilder b(MeshBuilder::kLit);
                std::vector<std::array<float, 3>> joints;
                if (!FrontPrint(skeleton, p.bone, level.thickness, p.top, p.bottom, p.halfWidth, b, joints, &error)) {
                    std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
                    return false;
                }
                triangles += TriangleCount(b);
                if (!WriteFile(root / (std::string(p.name) + level.suffix + ".hsm"), WriteHardMesh({{p.subMesh, &b}}, joints, false)))
                    return false;
            }
        } else if (&level - kLevels == 2) {
            // The far level's long sleeves: both arms to the wrists.
            std::vector<std::array<float, 3>> joints;
            HumanoidParts parts = Parts({"L_ArmTwist", "R_ArmTwist", "L_Forearm", "R_Forearm", "L_Wrist", "R_Wrist"},
                                        level.thickness, 0, 0, 176, 256, &joints);
            MeshBuilder b(MeshBuilder::kLit);
            if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, b, &error, &parts) ||
                !WriteFile(root / "LSLEEVES_LOW.hsm", WriteHardMesh({{"SLEEVE_SOCKS", &b}}, joints, false))) {
                std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
                return false;
            }
        }
        // The soft fists at the two near levels; the far ones have none.
        std::vector<SoftSubMeshSource> hands;
        if (&level - kLevels < 2 && !SoftHands(skeleton, hands, &error)) {
            std::fprintf(stderr, "mkpeople: %s\n", error.c_str());
            return false;
        }
        for (std::size_t h = 0; h < hands.size(); ++h) {
            triangles += static_cast<int>(hands[h].vertices.size()) - 2;
            if (!WriteFile(root / (std::string(h == 0 ? "LF_FIST" : "RT_FIST") + level.suffix + ".ssm"),
                           WriteSoftMesh({hands[h]}, h == 0 ? 0 : 2)))
                return false;
        }
        if (triangles > level.budget) {
            std::fprintf(stderr, "mkpeople: level %s has %d triangles, more than %d\n", level.suffix, triangles,
                         level.budget);
            return false;
        }
        std::vector<std::array<float, 3>> joints;
        HumanoidParts parts = Parts(kShadowBones, 1.0f, 0, 0, 1, 1, &joints);
        MeshBuilder shadow(MeshBuilder::kLit);
        if (!MeshBuilder::Humanoid(skeleton, MeshBuilder::kLit, shadow, &error, &parts)) return false;
        if (TriangleCount(shadow) > 64) {
            std::fprintf(stderr, "mkpeople: the shadow has %d triangles, more than 64\n", TriangleCount(shadow));
            return false;
        }
        if (!WriteFile(root / (std::string("SHADOW") + level.suffix + ".sha"), WriteHardMesh({{"SHADOW", &shadow}}, joints, true)))
            return false;
    }
    return true;
}
