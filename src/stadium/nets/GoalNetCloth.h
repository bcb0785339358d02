// A goal's net as cloth: point masses joined by springs of given rest
// lengths, hanging on the goal frame (fixed nodes) and on support strings
// (anchors), moved by gravity and pushed by the ball.
//
// Positions are (x, y, z, w) in centimetres; w is 0 for a free node, 1 for
// a node on the frame and 2 for a string's anchor. The cloth is stepped only
// while it moves; the ball's contact wakes it. The match ball asks the nets
// for contact through BallNetCollider (metres there, centimetres here).
#pragma once

#include "match/BallFrameContacts.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct NetVec {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// The constants every net shares.
struct NetPhysics {
    float kappa = 0.0f, lambda = 0.0f, stringKappa = 0.0f, tension = 0.0f;
    NetVec gravity{0.0f, -9.81f, 0.0f, 0.0f};
    float timeStep = 0.02f;
};
NetPhysics& GetNetPhysics();
class XmlNode;
// From the physics file's root: the first "Physics" element whose "stadium"
// is goalPhysics names the goal type; its "Goal" elements give the
// constants. False (constants untouched) when nothing matches.
bool ReadNetPhysics(const XmlNode* root, int goalPhysics, NetPhysics& out);

class GoalNetCloth : public BallNetCollider {
public:
    static constexpr int kMaxNeighbours = 5;
    static constexpr float kBallRadius = 10.8f;        // centimetres
    static constexpr float kMouthHeight = 234.0f;      // a crossing below this ...
    static constexpr float kMouthHalfWidth = 366.0f;   // ... and this near the centre line is in the mouth
    static constexpr float kResponseFactor = 0.5f;     // the share of the ball's speed the net gives back
    static constexpr float kMovingThreshold = 1e-5f;   // squared movement of a cloth still moving

    struct Node {
        std::int16_t neighbours[kMaxNeighbours] = {-1, -1, -1, -1, -1};
        float separation[kMaxNeighbours] = {};
        float largest = 0.0f;
        bool contact = false;
        NetVec pending;
        int NeighbourCount() const;
    };

    // What a contact gives besides its time.
    struct Contact {
        float t = 0.0f;        // along the sweep segment, 0 to 1
        NetVec point;          // where the segment meets the net (centimetres)
        NetVec normal;         // unit, from the net towards the incoming ball
        int node = -1;
        int mouth = 0;         // 1 the ball came in through the goal's mouth, 2 otherwise
    };

    // The net behind the goal whose line is at x = goalLineX (centimetres),
    // the field on the side of intoField's sign; halfLength is half the
    // pitch's length (centimetres).
    GoalNetCloth(float goalLineX, float intoField, float halfLength);

    int AddNode(const NetVec& position);
    // Joins two nodes both ways (an index outside the nodes is skipped, a
    // neighbour already listed or a full list keeps what it has).
    void AddNeighbour(int node, int neighbour, float separation);
    // A support string from p1 to p2: the node within 2 of one end hangs
    // on an anchor at the other; false (no string) when neither end is near.
    bool AddString(const NetVec& p1, const NetVec& p2);
    int GetCount() const { return static_cast<int>(m_Current.size()); }
    const Node& GetNode(int i) const { return m_Nodes[static_cast<std::size_t>(i)]; }
    const NetVec& GetPosition(int i) const { return m_Current[static_cast<std::size_t>(i)]; }
    const NetVec& GetRest(int i) const { return m_Rest[static_cast<std::size_t>(i)]; }
    bool IsMoving() const { return m_Moving; }
    int GetStringCount() const { return static_cast<int>(m_Strings.size() / 2); }
    // The two nodes of string s.
    int GetStringNode(int s, int end) const { return m_Strings[static_cast<std::size_t>(2 * s + end)]; }

    // The rest shape: count records of four little-endian floats. Refused
    // (false, the shape kept) unless the size is exactly count x 16 and every
    // value a number.
    bool LoadRestShape(const void* bytes, std::size_t size);
    // The current positions become the rest shape; the cloth is at rest.
    void MakeRest();
    // The rest shape as the file stores it.
    std::vector<std::uint8_t> RestShapeBytes() const;
    // Every node back to rest; contacts cleared; the cloth at rest.
    void Reset();
    void ClearContacts();

    // Ball contact for a frame: the ball's centre and its move over the
    // step (centimetres). True with the contact when the ball meets the net
    // (and the touched nodes are pushed, the cloth wakes).
    bool BallContact(const NetVec& centre, const NetVec& move, Contact* contact);
    // One step of the cloth (nothing while at rest); ball the ball's centre.
    void Step(const NetVec& ball);
    // Steps with the ball far away until the cloth rests (at most maxSteps);
    // the steps taken.
    int Settle(int maxSteps);
    // The largest distance of a node from its rest position.
    float LargestDisplacement() const;
    const NetVec& GetBoxMin() const { return m_BoxMin; }
    const NetVec& GetBoxMax() const { return m_BoxMax; }

    // The replay state: 3 signed bytes per node (x, z, y differences from
    // rest), padded to 16.
    std::size_t StateBytes() const { return (m_Current.size() * 3 + 15) / 16 * 16; }
    void SaveState(std::int8_t* out) const;
    // Blends two saved states by f (0 the first) onto the rest shape.
    void Interpolate(const std::int8_t* a, const std::int8_t* b, float f);
    static std::int8_t Compress(float v);
    static float Decompress(std::int8_t b);

    // The drawn mesh's positions (three 16-bit values each) and the node each
    // follows; WriteMesh stores the nodes' positions there.
    void MapVertex(std::int16_t* position, int node);
    void WriteMesh();
    int GetMappedVertexCount() const { return static_cast<int>(m_Vertices.size()); }

    // BallNetCollider: metres to centimetres and back.
    bool SweepBall(const Vec4& start, const Vec4& move, float radius, BallNetHit& hit) override;

    float m_GoalLineX, m_IntoField, m_HalfLength;
    // The last contact's place along the sweep (-1 none since the reset) and
    // the count of contacts (for the log).
    float m_LastHitT = -1.0f;
    int m_Hits = 0;

private:
    struct Vertex {
        std::int16_t* position;
        int node;
    };
    std::vector<Node> m_Nodes;
    std::vector<NetVec> m_Current, m_Rest, m_Previous, m_Next;
    std::vector<int> m_Strings;
    std::vector<Vertex> m_Vertices;
    NetVec m_BoxMin, m_BoxMax;
    bool m_Moving = false;
    bool m_MeshAtRest = false;
    void Push(int node, const NetVec& by);
};

// The rest shape's file: "PHYSICS" + the picked stadium's folder (from its
// last slash, the four-character suffix cut) + "/RawData" + index + "_" +
// the suffix's day or night letter + ".net"; index is the net's place in the
// list (0 or 1). Empty for a name shorter than its suffix.
std::string RestShapeFileName(const char* pickedStadium, int index);
