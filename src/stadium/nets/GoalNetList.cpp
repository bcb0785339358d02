/*
 * Turns a stadium's goal net mesh into a cloth, keeps the cloths in a short shared list, and hands
 * the ball something to hit at each goal. GoalNet's constructor gathers vertex pointers from the
 * mesh packets, BuildGoalNetCloth turns them into nodes, springs and strings, and the finished
 * cloth joins the list. StepGoalNets then moves every listed cloth and writes it back through
 * those pointers into the drawn mesh. The list only borrows cloths; each GoalNet owns its own.
 * BallNets works from the list, so Build has to follow the scene's creation and GiveToBall has to
 * follow Build; with an empty list it makes GoalNetBox colliders instead.
 */
#include "stadium/nets/GoalNet.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/Stadiums.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/BallVector.h"
#include "match/Pitch.h"
#include "platform/kernel/Kernel.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/Replayable.h"
#include "stadium/scene/SceneReferences.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace BallVec;

// ------------------------------------------------------------ the list

namespace {

// Filled from the front without gaps: entries below s_NetCount are set, the rest are null. The
// pointers are borrowed, so a cloth must leave the list before it is deleted.
GoalNetCloth* s_Nets[GoalNetList::kNets] = {};
int s_NetCount = 0;

constexpr std::uint32_t kUnpackPositions = 0x69;  // V3-16
constexpr std::uint32_t kUnpackColours = 0x6E;    // V4-8

// Accepts a null parent, so calls can be nested: a missing outer element simply gives null for the
// inner one.
const XmlNode* Child(const XmlNode* n, const char* name) {
    for (const XmlNode* c = n ? n->FirstChild() : nullptr; c != nullptr; c = c->NextSibling())
        if (std::strcmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

// On false the output is left as it was, so callers set their fallback before the call, such as an
// id of -1.
bool IntAttribute(const XmlNode* n, const char* name, int* out) {
    const XmlNode* a = n ? n->GetAttribute(name) : nullptr;
    if (a == nullptr || a->AttributeValue() == nullptr) return false;
    *out = a->AttributeIntValue();
    return true;
}

bool FloatAttribute(const XmlNode* n, const char* name, float* out) {
    const XmlNode* a = n ? n->GetAttribute(name) : nullptr;
    if (a == nullptr || a->AttributeValue() == nullptr) return false;
    const float f = a->AttributeFloatValue();
    // A NaN or infinity would spread through positions and spring lengths, so it counts as a
    // missing attribute.
    if (!std::isfinite(f)) return false;
    *out = f;
    return true;
}

// The constants, once: the first net of the first match reads them.
void LoadNetPhysicsOnce() {
    NetPhysics& p = GetNetPhysics();
    // A kappa of 0 stands for "not read yet". If the read finds nothing the value stays 0, and the
    // next net built tries again.
    if (p.kappa != 0.0f) return;
    char path[64];
    std::snprintf(path, sizeof path, "%s\\%s", "Physics", "NetPhysics.xml");
    XmlFile file(path);
    const int goalPhysics = Stadiums::m_PickedStadium.m_GoalPhysics;
    if (!ReadNetPhysics(file.RootNode(), goalPhysics, p))
        kvoPrintf("goal net: no constants for goal physics %d in \"%s\"; the nets hang still\n", goalPhysics, path);
}

}  // namespace

bool GoalNetList::Add(GoalNetCloth* cloth) {
    if (cloth == nullptr || s_NetCount >= kNets) return false;
    s_Nets[s_NetCount++] = cloth;
    return true;
}

void GoalNetList::Remove(GoalNetCloth* cloth) {
    for (int i = 0; i < s_NetCount; ++i)
        if (s_Nets[i] == cloth) {
            // Closing the gap keeps the order, so a cloth behind the removed one moves down a
            // place: with two listed, removing place 0 puts the other at 0.
            for (int j = i + 1; j < s_NetCount; ++j) s_Nets[j - 1] = s_Nets[j];
            s_Nets[--s_NetCount] = nullptr;
            return;
        }
}

int GoalNetList::GetCount() { return s_NetCount; }
GoalNetCloth* GoalNetList::Get(int i) { return i >= 0 && i < s_NetCount ? s_Nets[i] : nullptr; }

void StepGoalNets() {
    Vec4 ball{0.0f, 1e4f, 0.0f, 1.0f};
    if (gAiGame != nullptr && gAiGame->ball != nullptr) ball = gAiGame->ball->GetPosition();
    const NetVec centre{ball.x * 100.0f, ball.y * 100.0f, ball.z * 100.0f, 1.0f};
    for (int i = 0; i < s_NetCount; ++i) {
        s_Nets[i]->Step(centre);
        // Written after the step so that the drawn vertices show this frame's node positions.
        s_Nets[i]->WriteMesh();
    }
}

void ResetGoalNets() {
    for (int i = 0; i < s_NetCount; ++i) s_Nets[i]->Reset();
}

// Has the plain function form that GiveToBall registers with the ball's body, which lets the ball
// clear contacts without knowing the list.
void ClearGoalNetContacts() {
    for (int i = 0; i < s_NetCount; ++i) s_Nets[i]->ClearContacts();
}

// ------------------------------------------------------------ building a cloth

GoalNetCloth* BuildGoalNetCloth(const XmlNode* nodeFile, const XmlNode* element, std::int16_t* const* positions,
                                const bool* fixed, int vertexCount, float goalLineX, float intoField, float halfLength) {
    // Works in passes because later ones need earlier results: collect the ids and their vertices,
    // create all nodes, map the vertices, then join neighbours and strings. Node index and file id
    // are the same number throughout. The caller owns the returned cloth; null means the file gave
    // no usable id.
    if (nodeFile == nullptr) return nullptr;
    // The nodes by id: each at its first vertex, fixed when any is flagged.
    struct Found {
        bool made = false, fixed = false;
        NetVec at;
        std::vector<int> rows;
    };
    std::vector<Found> found;
    // Bounds the table, since a single large id in the file would otherwise size it.
    constexpr int kMaxNodes = 4096;
    for (const XmlNode* n = nodeFile->FirstChild(); n != nullptr; n = n->NextSibling()) {
        int id = -1;
        if (std::strcmp(n->NodeName(), "GOAL_NET_NODE") != 0 || !IntAttribute(n, "id", &id)) continue;
        if (id < 0 || id >= kMaxNodes) continue;
        // The table grows to the highest id seen, whatever order the file lists them in. Ids 0, 1
        // and 3 give four entries, with 2 left unmade.
        if (static_cast<int>(found.size()) <= id) found.resize(static_cast<std::size_t>(id) + 1);
        Found& f = found[static_cast<std::size_t>(id)];
        for (const XmlNode* v = Child(Child(n, "TIC_VERTS"), "TIC_VERT"); v != nullptr; v = v->NextSibling()) {
            int row = -1;
            if (std::strcmp(v->NodeName(), "TIC_VERT") != 0 || !IntAttribute(v, "row", &row)) continue;
            // A row indexes the caller's positions and fixed arrays, so one outside the mesh is
            // dropped before it is used.
            if (row < 0 || row >= vertexCount) continue;
            const std::int16_t* p = positions[row];
            if (!f.made) f.at = {float(p[0]), float(p[1]), float(p[2]), 0.0f};
            f.made = true;
            f.fixed = f.fixed || fixed[row];
            // All rows are kept, not just the first, because a node shared by several mesh
            // vertices has to move every one of them.
            f.rows.push_back(row);
        }
    }
    // Ids the file leaves out, or with no vertex, stay as unjoined nodes at
    // the origin's floor (the step keeps them there).
    if (found.empty()) return nullptr;
    auto* cloth = new GoalNetCloth(goalLineX, intoField, halfLength);
    for (const Found& f : found) {
        // An unmade entry still gets a node; skipping it would shift every later index away from
        // its id and break the neighbour links and vertex mapping. It is marked fixed through w =
        // 1.
        NetVec at = f.made ? f.at : NetVec{goalLineX, 0.1f, 0.0f, 0.0f};
        at.w = f.fixed || !f.made ? 1.0f : 0.0f;
        cloth->AddNode(at);
    }
    for (std::size_t id = 0; id < found.size(); ++id)
        for (int row : found[id].rows) cloth->MapVertex(positions[row], static_cast<int>(id));
    // A second pass over the file, because a neighbour's id may belong to a node listed further on
    // and AddNeighbour needs both nodes to exist.
    for (const XmlNode* n = nodeFile->FirstChild(); n != nullptr; n = n->NextSibling()) {
        int id = -1;
        if (std::strcmp(n->NodeName(), "GOAL_NET_NODE") != 0 || !IntAttribute(n, "id", &id)) continue;
        for (const XmlNode* b = Child(Child(n, "NEIGHBOURS"), "NEIGHBOUR"); b != nullptr; b = b->NextSibling()) {
            int other = -1;
            float separation = 0.0f;
            if (std::strcmp(b->NodeName(), "NEIGHBOUR") != 0 || !IntAttribute(b, "id", &other) ||
                !FloatAttribute(b, "separation", &separation))
                continue;
            cloth->AddNeighbour(id, other, separation);  // ids outside the nodes are skipped
        }
    }
    // Strings come last because AddString looks for an existing node near one of the two ends. A
    // string missing any of its six coordinates is left out.
    for (const XmlNode* s = element ? element->FirstChild() : nullptr; s != nullptr; s = s->NextSibling()) {
        if (std::strcmp(s->NodeName(), "STRING") != 0) continue;
        NetVec p1, p2;
        if (FloatAttribute(s, "x1", &p1.x) && FloatAttribute(s, "y1", &p1.y) && FloatAttribute(s, "z1", &p1.z) &&
            FloatAttribute(s, "x2", &p2.x) && FloatAttribute(s, "y2", &p2.y) && FloatAttribute(s, "z2", &p2.z))
            cloth->AddString(p1, p2);
    }
    return cloth;
}

// ------------------------------------------------------------ the scene's net

// The cloth's shape, frame by frame, for the replays: each node's offset
// from rest, compressed.
class GoalNet::Replay : public Replayable {
public:
    // The state size is taken once, from the node count at this moment, so the cloth must already
    // have all its nodes.
    explicit Replay(GoalNetCloth* cloth)
        : Replayable(static_cast<unsigned>(cloth->StateBytes())), m_pCloth(cloth) {}
    void SaveState(void* state) override { m_pCloth->SaveState(static_cast<std::int8_t*>(state)); }
    void Interpolate(const void* previous, const void* next, float fraction, float) override {
        m_pCloth->Interpolate(static_cast<const std::int8_t*>(previous), static_cast<const std::int8_t*>(next), fraction);
    }

private:
    GoalNetCloth* m_pCloth;
};

// Each early return leaves the net as a plain mesh that is drawn but never stepped or listed. Past
// the last return the order matters: the cloth is built, given its rest shape, and only then
// listed where stepping can reach it.
GoalNet::GoalNet(const XmlNode* element) : MeshSceneNode("StadiumNode", ResourcesOf(element), false) {
    if (GoalNetList::GetCount() >= GoalNetList::kNets) {
        kvoPrintf("goal net: a third net \"%s\" is refused\n", ResourcesOf(element) ? ResourcesOf(element) : "");
        return;
    }
    // The mesh's positions and frame flags, in the order of its batches.
    std::vector<std::int16_t*> positions;
    std::vector<bool> flags;
    if (m_pEntity != nullptr)
        for (Mesh* child : m_pEntity->m_Children)
            if (auto* rigid = dynamic_cast<RigidMesh*>(child))
                for (RenderNode* node : rigid->m_Nodes) {
                    // The order of this walk defines the row numbers that the node file refers to,
                    // so changing which batches are visited, or their order, would attach nodes to
                    // the wrong vertices.
                    if (node == nullptr || node->m_pPackets == nullptr || node->m_pSubMesh == nullptr) continue;
                    std::uint8_t* p = node->m_pPackets;
                    std::uint8_t* const end = p + node->m_pSubMesh->m_Bytes;
                    // Flags wait here for the positions record that follows their colours in the
                    // same packet data.
                    std::vector<bool> colourFlags;
                    while (end - p >= 4) {
                        std::uint32_t word;
                        std::memcpy(&word, p, 4);
                        const std::uint32_t cmd = word >> 24, num = (word >> 16) & 0xFF;
                        const std::uint32_t bytes = UnpackRecordBytes(word);
                        // Stops at the first word that is not an unpack command with data, or
                        // whose record would run past the batch's end, so nothing beyond the
                        // buffer is read.
                        if ((cmd & 0x60) != 0x60 || num == 0 || UnpackElementBytes(cmd) == 0 ||
                            static_cast<std::uint32_t>(end - p) < bytes)
                            break;
                        if (cmd == kUnpackColours) {
                            colourFlags.assign(num, false);
                            // The lowest bit of a colour's first byte marks a vertex attached to
                            // the frame.
                            for (std::uint32_t i = 0; i < num; ++i) colourFlags[i] = (p[4 + 4 * i] & 1) != 0;
                        } else if (cmd == kUnpackPositions) {
                            for (std::uint32_t i = 0; i < num; ++i) {
                                // The pointer goes into the packet itself, six bytes per vertex
                                // after the four-byte header, so writing a node's position there
                                // changes the drawn mesh directly. The packets must therefore
                                // outlive the cloth.
                                positions.push_back(reinterpret_cast<std::int16_t*>(p + 4 + 6 * i));
                                // A vertex with no matching colour counts as free.
                                flags.push_back(i < colourFlags.size() && colourFlags[i]);
                            }
                            // Cleared so that the next positions record cannot inherit flags from
                            // this one.
                            colourFlags.clear();
                        }
                        p += bytes;
                    }
                }
    const Pitch* pitch = Pitch::Instance();
    // Half the length in metres times 100 is length times 50: a 105 m pitch gives 5250, the same
    // figure used when there is no pitch yet.
    const float halfLength = pitch != nullptr ? pitch->length * 50.0f : 5250.0f;
    // The net's end: the side its vertices lie on.
    float sumX = 0.0f;
    for (std::int16_t* p : positions) sumX += p[0];
    const float side = sumX >= 0.0f ? 1.0f : -1.0f;
    const float goalLineX = side * halfLength;
    const XmlNode* nodes = element ? element->SelectSingleNode("GOAL_NET_NODES") : nullptr;
    const XmlNode* pathAttribute = nodes ? nodes->GetAttribute("PATH") : nullptr;
    const char* path = pathAttribute ? pathAttribute->AttributeValue() : nullptr;
    if (path == nullptr || positions.empty()) {
        kvoPrintf("goal net \"%s\": no %s; the net stays rigid\n", ResourcesOf(element) ? ResourcesOf(element) : "",
                  positions.empty() ? "mesh" : "GOAL_NET_NODES");
        return;
    }
    char name[192];
    std::snprintf(name, sizeof name, "resources\\%s\\%s", Stadiums::m_PickedStadium.m_Path, path);
    for (char* c = name; *c; ++c)
        if (*c == '/') *c = '\\';
    XmlFile file(name);
    // A vector<bool> packs its values into bits and offers no array to point at, so the flags are
    // spread to one byte each.
    std::vector<char> fixed(flags.begin(), flags.end());
    m_pCloth = BuildGoalNetCloth(file.RootNode(), element, positions.data(), reinterpret_cast<const bool*>(fixed.data()),
                                 static_cast<int>(positions.size()), goalLineX, -side, halfLength);
    if (m_pCloth == nullptr) {
        kvoPrintf("goal net: the node file \"%s\" names no node; the net stays rigid\n", name);
        return;
    }
    LoadNetPhysicsOnce();
    // The settled shape: the net's place in the list names it.
    const int index = GoalNetList::GetCount();
    const std::string shape = RestShapeFileName(Stadiums::m_PickedStadium.m_Path, index);
    std::uint32_t size = 0;
    void* block = LoadFile_func(nullptr, shape.c_str(), &size);
    // A missing or refused file is not fatal: MakeRest takes the mesh's own positions as the rest
    // shape.
    if (block == nullptr || !m_pCloth->LoadRestShape(block, size)) {
        kvoPrintf("goal net: the rest shape \"%s\" is %s; the net keeps the mesh's shape\n", shape.c_str(),
                  block == nullptr ? "missing" : "not of the net's nodes");
        m_pCloth->MakeRest();
    }
    Free(block);
    m_Listed = GoalNetList::Add(m_pCloth);
    m_pReplay = new Replay(m_pCloth);
}

GoalNet::~GoalNet() {
    // The replay holds a bare pointer to the cloth, and so does the list, so both let go before
    // the cloth is deleted.
    delete m_pReplay;
    if (m_Listed) GoalNetList::Remove(m_pCloth);
    delete m_pCloth;
}

// ------------------------------------------------------------ the rigid boxes

GoalNetBox::GoalNetBox(float goalLineX, float intoField, float width, float height)
    : m_GoalLineX(goalLineX), m_IntoField(intoField >= 0.0f ? 1.0f : -1.0f), m_HalfWidth(width * 0.5f), m_Height(height) {}

// Only the sign of the direction is used. When it has no x part, the opposite sign of the goal
// line stands in, pointing towards the pitch's centre: a line at 52.5 gives -1.
GoalNetBox::GoalNetBox(const PitchGoal& goal)
    : GoalNetBox(goal.goalLineX, goal.direction.x != 0.0f ? goal.direction.x : -goal.goalLineX, goal.goalWidth,
                 goal.height) {}
// Finds the earliest face that the ball's surface reaches during the move, from inside or outside
// the box. Unlike the cloth, it works directly in the pitch's units. The hit is written only when
// true is returned.
bool GoalNetBox::SweepBall(const Vec4& start, const Vec4& move, float radius, BallNetHit& hit) {
    // The box's faces as planes: a point p on the face, the normal n (into
    // the box) and the face's extent along the other two axes.
    const float back = m_GoalLineX - m_IntoField * kDepth;
    // The back lies at greater or smaller x than the goal line depending on the end, so the two
    // are sorted for the range test below.
    const float behind0 = std::fmin(m_GoalLineX, back), behind1 = std::fmax(m_GoalLineX, back);
    struct Face {
        Vec4 point, normal;
    };
    const Face faces[] = {
        {Vec4{back, 0.0f, 0.0f, 1.0f}, Vec4{m_IntoField, 0.0f, 0.0f, 0.0f}},
        {Vec4{0.0f, 0.0f, -m_HalfWidth, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}},
        {Vec4{0.0f, 0.0f, m_HalfWidth, 1.0f}, Vec4{0.0f, 0.0f, -1.0f, 0.0f}},
        {Vec4{0.0f, m_Height, 0.0f, 1.0f}, Vec4{0.0f, -1.0f, 0.0f, 0.0f}},
    };
    bool found = false;
    // Any accepted t is below 1, so the first hit always beats this start value.
    float best = 2.0f;
    for (int f = 0; f < 4; ++f) {
        const Face& face = faces[f];
        const float d0 = Dot(Sub(start, face.point), face.normal);
        const float d1 = d0 + Dot(move, face.normal);
        // Either side of the net: the ball's surface reaches the face.
        const float side = d0 >= 0.0f ? 1.0f : -1.0f;
        // Multiplying by side makes the starting distance positive from either side, and taking
        // off the radius leaves the gap between ball and face.
        const float a0 = side * d0 - radius, a1 = side * d1 - radius;
        // Skips a ball already overlapping or past the face at the start, and one that does not
        // reach it. What remains has a0 >= 0 and a1 < 0, so the division below cannot be by zero.
        if (a0 < 0.0f || a1 >= 0.0f) continue;
        // With radius 0.11, a start 0.61 from the face and a move of 1.0 straight at it, a0 is 0.5
        // and a1 is -0.5, so t is 0.5.
        const float t = a0 / (a0 - a1);
        const Vec4 at = AddScaled(start, move, t);
        // Within the face (the ball's radius beyond its edges still meets it).
        const bool inX = at.x >= behind0 - radius && at.x <= behind1 + radius;
        const bool inZ = std::fabs(at.z) <= m_HalfWidth + radius;
        const bool inY = at.y >= 0.0f && at.y <= m_Height + radius;
        // Each face skips the test along its own normal, where the contact point is set by the
        // plane, and is checked along the other two axes.
        if (!((f == 0 || inX) && (f == 1 || f == 2 || inZ) && (f == 3 || inY))) continue;
        if (t >= best) continue;
        best = t;
        found = true;
        const Vec4 n = Scale(face.normal, side);  // from the net towards the ball
        hit.t = t;
        hit.position = Point(at);
        hit.normal = n;
        // The net gives way and drops the ball: it leaves mostly downwards,
        // a little away from the net; a ball landing on the roof is thrown
        // off upwards.
        hit.response = n.y > 0.0f ? n : Normalised(Direction(Vec4{n.x * 0.25f, n.y * 0.25f - 1.0f, n.z * 0.25f, 0.0f}));
        hit.factor = GoalNetCloth::kResponseFactor;
        // From the ball's centre to the point on its surface that touches the net.
        hit.arm = Scale(n, -radius);
    }
    return found;
}

// ------------------------------------------------------------ the ball's nets

void BallNets::Build() {
    Clear();
    const Pitch* pitch = Pitch::Instance();
    if (GoalNetList::GetCount() > 0) {
        for (int g = 0; g < GoalNetList::GetCount(); ++g) {
            GoalNetCloth* net = GoalNetList::Get(g);
            // The scene is made before the match's pitch: the goal line and
            // the gate come from the pitch now.
            if (pitch != nullptr) {
                // The sign of the bounding box's middle tells which end the net stands at,
                // whatever goal line it was built with.
                const float side = net->GetBoxMin().x + net->GetBoxMax().x >= 0.0f ? 1.0f : -1.0f;
                net->m_HalfLength = pitch->length * 50.0f;
                net->m_GoalLineX = side * net->m_HalfLength;
                net->m_IntoField = -side;
            }
            m_pColliders[g] = net;
        }
        m_Count = GoalNetList::GetCount();
        return;
    }
    if (pitch == nullptr) return;
    for (int g = 0; g < GoalNetList::kNets; ++g) {
        // Boxes are owned here and deleted by Clear, whereas cloths in m_pColliders stay the
        // property of their GoalNet.
        m_pBoxes[g] = new GoalNetBox(pitch->goals[g]);
        m_pColliders[g] = m_pBoxes[g];
    }
    m_Count = GoalNetList::kNets;
}

void BallNets::GiveToBall() const {
    if (gAiGame != nullptr && gAiGame->ball != nullptr) {
        gAiGame->ball->body.SetNetColliders(m_pColliders, m_Count);
        gAiGame->ball->body.SetNetContactsClear(&ClearGoalNetContacts);
    }
}

void BallNets::Clear() {
    // The ball is told to drop the colliders before the boxes behind them are deleted. With a
    // count of 0 there is nothing to take back, so the ball is left alone.
    if (gAiGame != nullptr && gAiGame->ball != nullptr && m_Count > 0) gAiGame->ball->body.SetNetColliders(nullptr, 0);
    for (int g = 0; g < GoalNetList::kNets; ++g) {
        delete m_pBoxes[g];
        m_pBoxes[g] = nullptr;
        m_pColliders[g] = nullptr;
    }
    m_Count = 0;
}
