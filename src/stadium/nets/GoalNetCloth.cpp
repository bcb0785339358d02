/*
 * Simulates a goal net, in centimetres, as nodes joined by springs. Nodes, links and strings are
 * added first; then a stored rest shape is loaded or Settle finds one. In play, a ball sweep that
 * hits the net leaves pushes on nodes, and the next Step applies them, lets the springs act and
 * goes idle once nothing moves enough. Node positions are then copied into the mapped mesh
 * vertices. Replays store each node's offset from the rest shape in one byte per axis, so playback
 * needs the same rest shape.
 */
#include "stadium/nets/GoalNetCloth.h"

#include "foundation/XmlNode.h"
#include "match/BallVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

NetVec Sub(const NetVec& a, const NetVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
// Keeps the w of its first argument, whereas Sub and Scale set it to zero. As w tells how a node
// is held, the node has to come first here.
NetVec Add(const NetVec& a, const NetVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w}; }
NetVec Scale(const NetVec& a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
float Dot(const NetVec& a, const NetVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
NetVec Cross(const NetVec& a, const NetVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Length(const NetVec& a) { return std::sqrt(Dot(a, a)); }

// The segment p + s d (s in 0..1) against the triangle a b c: s, or -1.
float SegmentTriangle(const NetVec& p, const NetVec& d, const NetVec& a, const NetVec& b, const NetVec& c) {
    // Solves for the crossing in the triangle's own coordinates, u along a to b and v along a to
    // c, and accepts either face. With p (0, 0, -1), d (0, 0, 4) and a triangle around the origin
    // in the plane z = 0, s is 0.25.
    const NetVec e1 = Sub(b, a), e2 = Sub(c, a);
    const NetVec q = Cross(d, e2);
    const float det = Dot(e1, q);
    // Near zero the segment runs parallel to the triangle or the triangle has no area, and the
    // division below would blow up.
    if (std::fabs(det) < 1e-9f) return -1.0f;
    const float inv = 1.0f / det;
    const NetVec r = Sub(p, a);
    const float u = Dot(r, q) * inv;
    if (u < 0.0f || u > 1.0f) return -1.0f;
    const NetVec k = Cross(r, e1);
    const float v = Dot(d, k) * inv;
    if (v < 0.0f || u + v > 1.0f) return -1.0f;
    const float s = Dot(e2, k) * inv;
    return s >= 0.0f && s <= 1.0f ? s : -1.0f;
}

float ReadFloat(const std::uint8_t* p) {
    // Put together low byte first, so the result does not depend on the machine's byte order.
    // WriteFloat is the exact inverse.
    const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

void WriteFloat(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

std::int16_t ToShort(float v) {
    const float r = std::round(v);
    // Clamped before the cast, because converting a float beyond the 16-bit range is undefined:
    // 12.6 gives 13 and 40000 gives 32767.
    return static_cast<std::int16_t>(std::clamp(r, -32768.0f, 32767.0f));
}

}  // namespace

// One set is shared by all nets. Step reads it on every call, so a change also affects a net
// already in motion.
NetPhysics& GetNetPhysics() {
    static NetPhysics s_Physics;
    return s_Physics;
}

// Looks up twice: goalPhysics selects a "Physics" element, whose goal attribute then selects the
// "Goal" elements to read. Values that are missing or not finite keep what out already holds, and
// a false return leaves out unchanged.
bool ReadNetPhysics(const XmlNode* root, int goalPhysics, NetPhysics& out) {
    if (root == nullptr) return false;
    int goalType = -1;
    for (const XmlNode* n = root->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (std::strcmp(n->NodeName(), "Physics") != 0) continue;
        const XmlNode* stadium = n->GetAttribute("stadium");
        const XmlNode* goal = n->GetAttribute("goal");
        if (stadium == nullptr || goal == nullptr || stadium->AttributeIntValue() != goalPhysics) continue;
        goalType = goal->AttributeIntValue();
        break;
    }
    if (goalType < 0) return false;
    bool found = false;
    for (const XmlNode* n = root->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (std::strcmp(n->NodeName(), "Goal") != 0) continue;
        const XmlNode* type = n->GetAttribute("goaltype");
        if (type == nullptr || type->AttributeIntValue() != goalType) continue;
        auto value = [n](const char* key, float* v) {
            const XmlNode* c = n->SelectSingleNode(key);
            if (c == nullptr) return false;
            const float f = c->NodeFloatValue();
            if (!std::isfinite(f)) return false;
            *v = f;
            return true;
        };
        value("Kappa", &out.kappa);
        value("Lambda", &out.lambda);
        value("String_Kappa", &out.stringKappa);
        value("Tension", &out.tension);
        float m = 1.0f;
        // Scales the gravity already in out, so out must arrive with the unscaled value; the time
        // step, by contrast, is worked out afresh from 0.02.
        if (value("Gravity_Multiplier", &m)) out.gravity = Scale(out.gravity, m);
        out.timeStep = 0.02f;
        if (value("Time_Multiplier", &m) && m > 0.0f) out.timeStep = 0.02f * m;
        found = true;
    }
    return found;
}

// The letter is the third character from the end and the last four are cut off:
// "stadiums\arena.dat" with index 0 gives "PHYSICS\arena/RawData0_d.net", the leaf bringing its
// own slash. A name under four characters gives an empty string.
std::string RestShapeFileName(const char* pickedStadium, int index) {
    if (pickedStadium == nullptr) return {};
    std::string name = pickedStadium;
    if (name.size() < 4) return {};
    const char c = name[name.size() - 3];
    name.resize(name.size() - 4);
    const std::size_t slash = name.find_last_of("\\/");
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash);
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s%s/%s%d_%c%s", "PHYSICS", leaf.c_str(), "RawData", index, c, ".net");
    return buffer;
}

// Neighbours are packed from the front and the first negative id ends the list, so a gap would
// hide those after it.
int GoalNetCloth::Node::NeighbourCount() const {
    int n = 0;
    while (n < kMaxNeighbours && neighbours[n] >= 0) ++n;
    return n;
}

GoalNetCloth::GoalNetCloth(float goalLineX, float intoField, float halfLength)
    : m_GoalLineX(goalLineX), m_IntoField(intoField >= 0.0f ? 1.0f : -1.0f), m_HalfLength(halfLength) {
    // The box starts inside out, so the first node sets both corners.
    m_BoxMin = {9.22337e18f, 9.22337e18f, 9.22337e18f, 1.0f};
    m_BoxMax = {-9.22337e18f, -9.22337e18f, -9.22337e18f, 1.0f};
}

// Nodes, current, rest and previous positions share one index and must grow together. Previous
// equals current, so a new node starts without speed.
int GoalNetCloth::AddNode(const NetVec& position) {
    m_Nodes.emplace_back();
    m_Current.push_back(position);
    m_Rest.push_back(position);
    m_Previous.push_back(position);
    m_BoxMin = {std::min(m_BoxMin.x, position.x), std::min(m_BoxMin.y, position.y), std::min(m_BoxMin.z, position.z), 1.0f};
    m_BoxMax = {std::max(m_BoxMax.x, position.x), std::max(m_BoxMax.y, position.y), std::max(m_BoxMax.z, position.z), 1.0f};
    return static_cast<int>(m_Nodes.size()) - 1;
}

// Links both ways. The order of calls matters, because BallContact builds its triangles from
// consecutive neighbours. Unknown ids, self links and negative or non-finite separations are
// ignored.
void GoalNetCloth::AddNeighbour(int node, int neighbour, float separation) {
    const int count = GetCount();
    if (node < 0 || node >= count || neighbour < 0 || neighbour >= count || node == neighbour) return;
    if (!std::isfinite(separation) || separation < 0.0f) return;
    auto add = [&](int a, int b) {
        Node& n = m_Nodes[static_cast<std::size_t>(a)];
        for (int k = 0; k < kMaxNeighbours; ++k) {
            // A repeated link keeps its first separation. When all slots are taken, the new link
            // is dropped for this node.
            if (n.neighbours[k] == b) return;
            if (n.neighbours[k] < 0) {
                n.neighbours[k] = static_cast<std::int16_t>(b);
                n.separation[k] = separation;
                n.largest = std::max(n.largest, separation);
                return;
            }
        }
    };
    add(node, neighbour);
    add(neighbour, node);
}

// Ties the string to the nearest node within 2 units of p1, or failing that of p2, and adds the
// other end as a held node. Returns false when neither end is near a node.
bool GoalNetCloth::AddString(const NetVec& p1, const NetVec& p2) {
    auto nearest = [this](const NetVec& p) {
        int best = -1;
        float bestD = 2.0f;
        for (int i = 0; i < GetCount(); ++i) {
            const float d = Length(Sub(m_Current[static_cast<std::size_t>(i)], p));
            if (d <= bestD) {
                bestD = d;
                best = i;
            }
        }
        return best;
    };
    int attached = nearest(p1);
    NetVec anchor = p2;
    if (attached < 0) {
        attached = nearest(p2);
        anchor = p1;
    }
    // Neighbour ids are 16-bit, so the count stops at 32767 and the last id is 32766.
    if (attached < 0 || GetCount() >= 32767) return false;
    // The attached node becomes free, so that the string holds it in place of the frame. The rest
    // copy matters too, since w is saved with the rest shape.
    m_Current[static_cast<std::size_t>(attached)].w = 0.0f;
    m_Rest[static_cast<std::size_t>(attached)].w = 0.0f;
    m_Previous[static_cast<std::size_t>(attached)].w = 0.0f;
    // Step recognises a string's end by this 2 and uses the string stiffness for the node tied to
    // it.
    anchor.w = 2.0f;
    const int a = AddNode(anchor);
    // The rest length is a third of the span, so a string 30 long wants to be 10 and pulls from
    // the start.
    AddNeighbour(attached, a, Length(Sub(p1, p2)) / 3.0f);
    m_Strings.push_back(attached);
    m_Strings.push_back(a);
    return true;
}

// Add the strings before loading: their ends are nodes, and the size must be exactly 16 bytes per
// node. The file's w values replace the held flags as well.
bool GoalNetCloth::LoadRestShape(const void* bytes, std::size_t size) {
    if (bytes == nullptr || size != m_Current.size() * 16) return false;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // Read into a copy, so a bad value halfway through leaves the cloth as it was.
    std::vector<NetVec> shape(m_Current.size());
    for (std::size_t i = 0; i < shape.size(); ++i) {
        NetVec& v = shape[i];
        v = {ReadFloat(p + 16 * i), ReadFloat(p + 16 * i + 4), ReadFloat(p + 16 * i + 8), ReadFloat(p + 16 * i + 12)};
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w)) return false;
        if (std::fabs(v.x) > 30000.0f || std::fabs(v.y) > 30000.0f || std::fabs(v.z) > 30000.0f) return false;
    }
    m_Current = shape;
    MakeRest();
    return true;
}

void GoalNetCloth::MakeRest() {
    m_Rest = m_Current;
    m_Previous = m_Current;
    m_Moving = false;
    // Cleared because WriteMesh would otherwise return early and leave the old shape in the mesh.
    m_MeshAtRest = false;
    WriteMesh();
}

std::vector<std::uint8_t> GoalNetCloth::RestShapeBytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(m_Rest.size() * 16);
    for (const NetVec& v : m_Rest) {
        WriteFloat(out, v.x);
        WriteFloat(out, v.y);
        WriteFloat(out, v.z);
        WriteFloat(out, v.w);
    }
    return out;
}

void GoalNetCloth::Reset() {
    for (std::size_t i = 0; i < m_Current.size(); ++i) {
        const float w = m_Current[i].w;
        // Restores the place but keeps each w, so held nodes stay held. Setting the previous
        // position too removes the node's speed.
        m_Current[i] = {m_Rest[i].x, m_Rest[i].y, m_Rest[i].z, w};
        m_Previous[i] = {m_Rest[i].x, m_Rest[i].y, m_Rest[i].z, m_Previous[i].w};
    }
    m_MeshAtRest = false;
    WriteMesh();
    m_Moving = false;
    ClearContacts();
    m_LastHitT = -1.0f;
}

void GoalNetCloth::ClearContacts() {
    for (Node& n : m_Nodes) {
        n.contact = false;
        n.pending = {};
    }
}

// A push replaces an earlier one instead of adding to it, so for a node pushed twice before a step
// the last call counts.
void GoalNetCloth::Push(int node, const NetVec& by) {
    Node& n = m_Nodes[static_cast<std::size_t>(node)];
    n.contact = true;
    n.pending = by;
}

// More than a query: a hit queues pushes, wakes the cloth and counts up m_Hits even when contact
// is null, so call it once per ball move.
bool GoalNetCloth::BallContact(const NetVec& centre, const NetVec& move, Contact* contact) {
    if (m_Current.empty()) return false;
    // Only near this net's end of the pitch, on its side.
    const float boxX = 0.5f * (m_BoxMin.x + m_BoxMax.x);
    if (std::fabs(centre.x) <= 0.95f * m_HalfLength || (centre.x > 0.0f) != (boxX > 0.0f)) return false;
    const float moveLength = Length(move);
    if (moveLength <= 0.0f) return false;
    // The move, lengthened by the ball's width: the sweep vector.
    const NetVec sweep = Scale(move, (moveLength + 2.0f * kBallRadius) / moveLength);
    // Ends here unless the lengthened move gets past the end of the pitch: with a half length of
    // 5250, x 5100 plus a sweep of 100 stops short.
    if (std::fabs(centre.x + sweep.x) < m_HalfLength) return false;
    // Through the mouth or from outside.
    int mouth = 0;
    if (sweep.x != 0.0f) {
        // Fraction of the sweep at which the ball's centre crosses the goal line: from 5200 with a
        // sweep of 100 towards 5250 it is 0.5. Height and z at that point decide between the mouth
        // (1) and outside (2).
        const float s = (m_GoalLineX - centre.x) / sweep.x;
        if (s >= 0.0f && s <= 1.0f) {
            const float y = centre.y + s * sweep.y, z = centre.z + s * sweep.z;
            mouth = y < kMouthHeight && std::fabs(z) < kMouthHalfWidth ? 1 : 2;
        }
    }
    if (mouth == 0) {
        // No crossing this frame: inside the net's box is as through the mouth.
        const bool behind = (centre.x - m_GoalLineX) * m_IntoField < 0.0f;
        mouth = behind && centre.y < kMouthHeight && std::fabs(centre.z) < kMouthHalfWidth ? 1 : 2;
    }
    // Starts above the largest possible fraction of 1.
    float keptS = 2.0f, keptD = 0.0f;
    int kept = -1;
    NetVec keptNormal;
    for (int i = 0; i < GetCount(); ++i) {
        const Node& n = m_Nodes[static_cast<std::size_t>(i)];
        const int count = n.NeighbourCount();
        if (count < 2) continue;
        const NetVec& a = m_Current[static_cast<std::size_t>(i)];
        for (int k = 0; k < count; ++k) {
            const NetVec& b = m_Current[static_cast<std::size_t>(n.neighbours[k])];
            // The wrap-around closes the fan, pairing the last neighbour with the first.
            const NetVec& c = m_Current[static_cast<std::size_t>(n.neighbours[(k + 1) % count])];
            const float s = SegmentTriangle(centre, sweep, a, b, c);
            if (s < 0.0f) continue;
            const NetVec at = Add(centre, Scale(sweep, s));
            const float d = Length(Sub(a, at));
            // A clearly earlier crossing wins outright; one that is earlier by a hair must also be
            // no farther from its node. Against s 0.5 and distance 8, s 0.49995 wins at distance 5
            // but not at 9, while s 0.4 wins at either.
            if (kept >= 0 && !(s < keptS && d < keptD + 1e-3f) && !(s < keptS - 1e-4f)) continue;
            keptS = s;
            keptD = d;
            kept = i;
            keptNormal = Cross(Sub(b, a), Sub(c, a));
        }
    }
    if (kept < 0) return false;
    // The hit node and its neighbours but the last take the sweep; their
    // free neighbours half of it.
    const Node& hit = m_Nodes[static_cast<std::size_t>(kept)];
    const int count = hit.NeighbourCount();
    std::vector<int> first{kept};
    for (int k = 0; k + 1 < count; ++k) first.push_back(hit.neighbours[k]);
    for (int f : first) Push(f, sweep);
    std::vector<int> second;
    for (std::size_t f = 1; f < first.size(); ++f) {
        const Node& n = m_Nodes[static_cast<std::size_t>(first[f])];
        for (int k = 0; k < n.NeighbourCount(); ++k) {
            const int j = n.neighbours[k];
            if (j == kept || m_Current[static_cast<std::size_t>(j)].w != 0.0f) continue;
            if (std::find(second.begin(), second.end(), j) == second.end()) second.push_back(j);
        }
    }
    // Runs after the full pushes, and Push replaces, so the order of the two loops decides what a
    // node in both groups gets.
    for (int j : second) Push(j, Scale(sweep, 0.5f));
    m_Moving = true;
    m_MeshAtRest = false;
    m_LastHitT = keptS;
    ++m_Hits;
    if (contact != nullptr) {
        // The hit node's triangles whose far corner is clear of the ball,
        // faced towards the incoming ball.
        NetVec sum;
        const NetVec& a = m_Current[static_cast<std::size_t>(kept)];
        for (int k = 0; k < count; ++k) {
            const NetVec& b = m_Current[static_cast<std::size_t>(hit.neighbours[k])];
            const NetVec& c = m_Current[static_cast<std::size_t>(hit.neighbours[(k + 1) % count])];
            NetVec n = Cross(Sub(b, a), Sub(c, a));
            const float l = Length(n);
            // Triangles without area have no usable normal, and a far corner within the ball's
            // radius is left out of the average.
            if (l < 1e-6f || Length(Sub(b, centre)) <= kBallRadius) continue;
            n = Scale(n, 1.0f / l);
            if (Dot(n, sweep) > 0.0f) n = Scale(n, -1.0f);
            sum = {sum.x + n.x, sum.y + n.y, sum.z + n.z, 0.0f};
        }
        // When no triangle qualified or their normals cancel out, the struck triangle's own normal
        // is used, and failing that the direction against the sweep.
        if (Length(sum) < 1e-6f) sum = keptNormal;
        if (Dot(sum, sweep) > 0.0f) sum = Scale(sum, -1.0f);
        const float l = Length(sum);
        contact->normal = l > 1e-6f ? Scale(sum, 1.0f / l) : Scale(sweep, -1.0f / Length(sweep));
        // A fraction of the lengthened sweep, not of the move itself; SweepBall converts it.
        contact->t = keptS;
        contact->point = Add(centre, Scale(sweep, keptS));
        contact->node = kept;
        contact->mouth = mouth;
    }
    return true;
}

// Moves each free node by its acceleration times the squared time step plus lambda times its last
// move, so speed is kept as the difference between current and previous positions. An idle cloth
// costs nothing until BallContact or Settle wakes it.
void GoalNetCloth::Step(const NetVec& ball) {
    if (!m_Moving) return;
    const NetPhysics& p = GetNetPhysics();
    const float h2 = p.timeStep * p.timeStep;
    bool moving = false;
    // The ball's pushes first, then every node's move from the positions
    // all nodes had before the step (each reads its neighbours unmoved).
    for (std::size_t i = 0; i < m_Nodes.size(); ++i) {
        Node& n = m_Nodes[i];
        if (!n.contact || m_Current[i].w != 0.0f) continue;
        NetVec& x = m_Current[i];
        x = Add(x, n.pending);
        x.y = std::max(x.y, 0.1f);
        // With previous equal to the pushed position, the push shifts the node without giving it
        // speed.
        m_Previous[i] = x;
        n.pending = {};
        moving = true;
    }
    m_Next.resize(m_Current.size());
    for (std::size_t i = 0; i < m_Nodes.size(); ++i) {
        Node& n = m_Nodes[i];
        const NetVec& x = m_Current[i];
        const NetVec& prev = m_Previous[i];
        NetVec& next = m_Next[i];
        next = x;
        float k = p.kappa;
        // d points from the neighbour to this node, and s minus r sums how far each link is
        // stretched. A neighbour 12 away with separation 10 adds 2, which times k pulls the node
        // back towards it.
        NetVec s, r, ft;
        for (int j = 0; j < kMaxNeighbours && n.neighbours[j] >= 0; ++j) {
            const NetVec& xj = m_Current[static_cast<std::size_t>(n.neighbours[j])];
            const NetVec d = Sub(x, xj);
            const float l = Length(d);
            if (l <= 0.0f) continue;
            const NetVec u = Scale(d, 1.0f / l);
            s = {s.x + d.x, s.y + d.y, s.z + d.z, 0.0f};
            r = {r.x + u.x * n.separation[j], r.y + u.y * n.separation[j], r.z + u.z * n.separation[j], 0.0f};
            // Each held neighbour adds a constant pull, whatever its distance.
            if (xj.w > 0.0f) ft = {ft.x + u.x * p.tension, ft.y + u.y * p.tension, ft.z + u.z * p.tension, 0.0f};
            // One string end among the neighbours switches the stiffness for all of this node's
            // links, not just the string.
            if (xj.w == 2.0f) k = p.stringKappa;
        }
        const bool contact = n.contact;
        n.contact = false;
        // Held nodes and those pushed in this step keep their position; the springs act on a
        // pushed node from the next step.
        if (x.w != 0.0f || contact) continue;
        const NetVec spring = Scale(Sub(s, r), k);
        const NetVec a{p.gravity.x - ft.x - spring.x, p.gravity.y - ft.y - spring.y, p.gravity.z - ft.z - spring.z, 0.0f};
        NetVec delta{a.x * h2 + p.lambda * (x.x - prev.x), a.y * h2 + p.lambda * (x.y - prev.y),
                     a.z * h2 + p.lambda * (x.z - prev.z), 0.0f};
        next = Add(x, delta);
        // A node does not pass through the ball.
        if (Dot(Sub(x, ball), Sub(next, ball)) < 0.0f) {
            // Zeroed as well, so a node stopped at the ball does not count as moving.
            delta = {};
            next = x;
        }
        next.w = x.w;
        next.y = std::max(next.y, 0.1f);
        // Compares squared length with the threshold, which saves a square root.
        if (Dot(delta, delta) > kMovingThreshold) moving = true;
        m_BoxMin = {std::min(m_BoxMin.x, next.x), std::min(m_BoxMin.y, next.y), std::min(m_BoxMin.z, next.z), 1.0f};
        m_BoxMax = {std::max(m_BoxMax.x, next.x), std::max(m_BoxMax.y, next.y), std::max(m_BoxMax.z, next.z), 1.0f};
    }
    for (std::size_t i = 0; i < m_Nodes.size(); ++i) {
        // Held nodes are left out of the update, so their positions stay exactly as set.
        if (m_Current[i].w != 0.0f) continue;
        m_Previous[i] = m_Current[i];
        m_Previous[i].y = std::max(m_Previous[i].y, 0.1f);
        m_Current[i] = m_Next[i];
    }
    m_Moving = moving;
}

int GoalNetCloth::Settle(int maxSteps) {
    // The ball is put far above the net, so the test against passing through it does not
    // interfere.
    const NetVec far{0.0f, 1e6f, 0.0f, 1.0f};
    m_Moving = true;
    int steps = 0;
    while (m_Moving && steps < maxSteps) {
        Step(far);
        ++steps;
    }
    // Whatever shape is reached becomes the rest shape, even when maxSteps ran out first.
    MakeRest();
    return steps;
}

float GoalNetCloth::LargestDisplacement() const {
    float best = 0.0f;
    for (std::size_t i = 0; i < m_Current.size(); ++i) best = std::max(best, Length(Sub(m_Current[i], m_Rest[i])));
    return best;
}

// Squeezes an offset into a signed byte, with steps that widen from 1/32 below 1 to about 31 below
// 1000. For example 5.3 gives 3.2 * 5.3 + 32 = 48.96, cut to 48, which Decompress turns back into
// 5. Offsets of 1000 or more are stored as zero.
std::int8_t GoalNetCloth::Compress(float v) {
    const float a = std::fabs(v);
    float c;
    if (a < 1.0f)
        c = 32.0f * a;
    else if (a < 10.0f)
        c = 3.2f * a + 32.0f;
    else if (a < 100.0f)
        c = 0.32f * a + 64.0f;
    else if (a < 1000.0f)
        c = 0.032f * a + 96.0f;
    else
        c = 0.0f;
    if (!(c < 128.0f)) c = 0.0f;  // a NaN records no change
    const int i = static_cast<int>(c);
    return static_cast<std::int8_t>(v < 0.0f ? -i : i);
}

float GoalNetCloth::Decompress(std::int8_t b) {
    const int m = std::abs(static_cast<int>(b));
    float v;
    if (m < 32)
        v = m / 32.0f;
    else if (m < 64)
        v = (m - 32) / 3.2f;
    else if (m < 96)
        v = (m - 64) / 0.32f;
    else
        v = (m - 96) / 0.032f;
    return b < 0 ? -v : v;
}

void GoalNetCloth::SaveState(std::int8_t* out) const {
    std::memset(out, 0, StateBytes());
    for (std::size_t i = 0; i < m_Current.size(); ++i) {
        const NetVec d = Sub(m_Current[i], m_Rest[i]);
        // Stored in the order x, z, y; Interpolate reads the same order back.
        out[3 * i] = Compress(d.x);
        out[3 * i + 1] = Compress(d.z);
        out[3 * i + 2] = Compress(d.y);
    }
}

void GoalNetCloth::Interpolate(const std::int8_t* a, const std::int8_t* b, float f) {
    bool moved = false;
    for (std::size_t i = 0; i < m_Current.size(); ++i) {
        float d[3];
        for (int c = 0; c < 3; ++c) {
            const float da = Decompress(a[3 * i + c]), db = Decompress(b[3 * i + c]);
            // Blends the expanded offsets rather than the bytes, whose scale is not linear: 1 and
            // 3 at f 0.25 give 1.5.
            d[c] = da + (db - da) * f;
            moved = moved || d[c] != 0.0f;
        }
        const NetVec& r = m_Rest[i];
        m_Current[i] = {r.x + d[0], r.y + d[2], r.z + d[1], m_Current[i].w};
        // Removes any speed, so a cloth stepped after a replay does not jump.
        m_Previous[i] = m_Current[i];
    }
    m_MeshAtRest = false;
    WriteMesh();
    // With all offsets zero the mesh already shows the rest shape, and later calls can skip it.
    m_MeshAtRest = !moved;
}

// Keeps the pointer itself, so the mesh's positions must outlive the cloth's use of them. Several
// vertices may follow one node.
void GoalNetCloth::MapVertex(std::int16_t* position, int node) {
    if (position != nullptr && node >= 0 && node < GetCount()) m_Vertices.push_back({position, node});
}

void GoalNetCloth::WriteMesh() {
    // Code that moves nodes outside Step has to clear m_MeshAtRest first, or its change does not
    // reach the mesh.
    if (m_MeshAtRest && !m_Moving) return;
    for (const Vertex& v : m_Vertices) {
        const NetVec& p = m_Current[static_cast<std::size_t>(v.node)];
        v.position[0] = ToShort(p.x);
        v.position[1] = ToShort(p.y);
        v.position[2] = ToShort(p.z);
    }
    // Written once more after the cloth comes to rest, then left.
    m_MeshAtRest = !m_Moving;
}

bool GoalNetCloth::SweepBall(const Vec4& start, const Vec4& move, float radius, BallNetHit& hit) {
    // The caller works in metres, the cloth in centimetres.
    const NetVec c{start.x * 100.0f, start.y * 100.0f, start.z * 100.0f, 1.0f};
    const NetVec m{move.x * 100.0f, move.y * 100.0f, move.z * 100.0f, 0.0f};
    Contact contact;
    if (!BallContact(c, m, &contact)) return false;
    // Where along the move the ball's surface meets the net.
    const float moveLength = Length(m);
    // Distance along the path to the net, less the ball's radius. Taking 10 for both radii, a move
    // of 40 gives a sweep of 60; contact at 0.5 lies 30 away, the surface arrives after 20, and t
    // is 0.5.
    const float reach = contact.t * (moveLength + 2.0f * kBallRadius) - radius * 100.0f;
    // The division holds because BallContact rejects a move of zero length. A ball already
    // touching gives 0, and a net beyond the move's end gives 1.
    const float t = std::clamp(reach / moveLength, 0.0f, 1.0f);
    const Vec4 n{contact.normal.x, contact.normal.y, contact.normal.z, 0.0f};
    hit.t = t;
    hit.position = BallVec::Point(BallVec::AddScaled(start, move, t));
    hit.normal = n;
    // The net gives way and drops the ball: it leaves mostly downwards, a
    // little away from the net; a ball landing on the roof is thrown off
    // upwards.
    hit.response = n.y > 0.5f ? n
                              : BallVec::Normalised(BallVec::Direction(
                                    Vec4{n.x * 0.25f, n.y * 0.25f - 1.0f, n.z * 0.25f, 0.0f}));
    hit.factor = kResponseFactor;
    // From the ball's centre to the touching point on its surface, in the caller's units.
    hit.arm = BallVec::Scale(n, -radius);
    return true;
}
