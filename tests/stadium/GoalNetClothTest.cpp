// The cloth nets: the ball's gate and sweep against a small cloth, the
// groups a contact pushes, the step, the replay's compression, strings, the
// rest shape's file and its name, reset, and the node file read from disc.
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "stadium/nets/GoalNet.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float kLine = 5000.0f, kHalf = 5000.0f;

// A flat back of the net: an n x n grid 100 cm behind the goal line at +x,
// cells of `cell`, the rim fixed; neighbours listed in turn round each node.
GoalNetCloth Sheet(int n = 5, float cell = 50.0f) {
    GoalNetCloth c(kLine, -1.0f, kHalf);
    const float z0 = -cell * (n - 1) / 2;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const bool rim = i == 0 || j == 0 || i == n - 1 || j == n - 1;
            c.AddNode({kLine + 100.0f, 10.0f + cell * j, z0 + cell * i, rim ? 1.0f : 0.0f});
        }
    auto id = [n](int i, int j) { return i * n + j; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // +z, +y, -z, -y: each two in a row make a triangle.
            if (i + 1 < n) c.AddNeighbour(id(i, j), id(i + 1, j), cell);
            if (j + 1 < n) c.AddNeighbour(id(i, j), id(i, j + 1), cell);
        }
    return c;
}

void SetPhysics(float kappa = 200.0f, float lambda = 0.9f) {
    NetPhysics& p = GetNetPhysics();
    p = NetPhysics{};
    p.kappa = kappa;
    p.lambda = lambda;
    p.stringKappa = 100.0f;
    p.gravity.y = -981.0f;
}

TEST(GoalNetCloth, TheGateAndTheSweepDecideAContact) {
    SetPhysics();
    struct Row {
        const char* what;
        NetVec centre, move;
        bool hit;
    };
    const Row rows[] = {
        {"a shot into the middle of the back", {kLine + 60.0f, 110.0f, 0.0f, 1}, {30.0f, 0.0f, 0.0f, 0}, true},
        {"short of the back this frame and the ball's width", {kLine + 20.0f, 110.0f, 0.0f, 1}, {30.0f, 0, 0, 0}, false},
        {"at the other end of the pitch", {-kLine - 60.0f, 110.0f, 0.0f, 1}, {-30.0f, 0, 0, 0}, false},
        {"inside the gate's 95 per cent", {0.94f * kHalf, 110.0f, 0.0f, 1}, {400.0f, 0, 0, 0}, false},
        {"wide of the sheet", {kLine + 60.0f, 110.0f, 300.0f, 1}, {30.0f, 0, 0, 0}, false},
        {"a ball at rest", {kLine + 90.0f, 110.0f, 0.0f, 1}, {0.0f, 0, 0, 0}, false},
    };
    for (const Row& row : rows) {
        GoalNetCloth c = Sheet();
        GoalNetCloth::Contact contact;
        EXPECT_EQ(c.BallContact(row.centre, row.move, &contact), row.hit) << row.what;
        EXPECT_EQ(c.IsMoving(), row.hit) << row.what;
        if (!row.hit) continue;
        EXPECT_GT(contact.t, 0.0f);
        EXPECT_LE(contact.t, 1.0f);
        // The normal faces the incoming ball; the point lies on the sheet.
        EXPECT_LT(contact.normal.x, -0.9f) << row.what;
        EXPECT_NEAR(contact.point.x, kLine + 100.0f, 0.01f) << row.what;
        EXPECT_EQ(contact.mouth, 1) << "came through the mouth: " << row.what;
    }
}

TEST(GoalNetCloth, AContactPushesTheNodeItsNeighboursAndTheirsByHalf) {
    SetPhysics();
    GoalNetCloth c = Sheet(7);
    const NetVec move{40.0f, 0.0f, 0.0f, 0.0f};
    GoalNetCloth::Contact contact;
    // Straight at the middle node (3, 3).
    ASSERT_TRUE(c.BallContact({kLine + 50.0f, 160.0f, 0.0f, 1}, move, &contact));
    const int hit = contact.node;
    ASSERT_GE(hit, 0);
    const GoalNetCloth::Node& n = c.GetNode(hit);
    const int count = n.NeighbourCount();
    ASSERT_EQ(count, 4);
    const float sweep = 40.0f + 2 * GoalNetCloth::kBallRadius;
    std::vector<int> full{hit};
    for (int k = 0; k + 1 < count; ++k) full.push_back(n.neighbours[k]);
    // The last neighbour is not in the first group: it may be in the second.
    for (int k = 0; k < c.GetCount(); ++k) {
        const GoalNetCloth::Node& node = c.GetNode(k);
        if (!node.contact) {
            EXPECT_EQ(node.pending.x, 0.0f) << k;
            continue;
        }
        const bool first = std::find(full.begin(), full.end(), k) != full.end();
        bool second = false;
        for (std::size_t f = 1; f < full.size(); ++f)
            for (int j = 0; j < c.GetNode(full[f]).NeighbourCount(); ++j)
                second = second || (c.GetNode(full[f]).neighbours[j] == k && k != hit && c.GetPosition(k).w == 0.0f);
        EXPECT_TRUE(first || second) << k;
        EXPECT_FLOAT_EQ(node.pending.x, second ? sweep / 2 : sweep) << k;
    }
    // The step moves the pushed free nodes back by the sweep; the cloth
    // bulges and, left alone, comes back near its rest.
    c.Step({kLine + 50.0f + 40.0f, 160.0f, 0.0f, 1});
    EXPECT_NEAR(c.GetPosition(hit).x - c.GetRest(hit).x, sweep, 0.01f);
    EXPECT_GE(c.LargestDisplacement(), sweep - 0.01f);
    for (int s = 0; s < 3000 && c.IsMoving(); ++s) c.Step({0, 1e6f, 0, 1});
    EXPECT_LT(c.GetPosition(hit).x - c.GetRest(hit).x, 0.3f * sweep);
}

TEST(GoalNetCloth, TheStepFollowsGravityDampingAndSprings) {
    SetPhysics(200.0f, 0.5f);
    const float h = 0.02f;
    // A lone free node: gravity and damping alone, down to the floor.
    GoalNetCloth lone(kLine, -1.0f, kHalf);
    lone.AddNode({kLine + 50, 100, 0, 0});
    lone.Settle(1);  // a step from rest
    const float y = 100.0f - 981.0f * h * h;
    EXPECT_NEAR(lone.GetPosition(0).y, y, 1e-3f);
    lone.Settle(100000);
    EXPECT_FLOAT_EQ(lone.GetPosition(0).y, 0.1f);
    // A free node between two fixed ones, its springs stretched: the
    // reference step a = g - k (S - R), x += a h^2 + lambda (x - prev).
    GoalNetCloth c(kLine, -1.0f, kHalf);
    c.AddNode({kLine + 50, 100, -60, 1});
    c.AddNode({kLine + 50, 100, 0, 0});
    c.AddNode({kLine + 50, 100, 60, 1});
    c.AddNeighbour(1, 0, 50.0f);
    c.AddNeighbour(1, 2, 50.0f);
    c.Settle(1);
    // Both springs pull along z and cancel; tension 0; gravity alone in y.
    EXPECT_NEAR(c.GetPosition(1).z, 0.0f, 1e-4f);
    EXPECT_NEAR(c.GetPosition(1).y, y, 1e-3f);
    // Off centre: the nearer fixed node's spring is less stretched.
    GoalNetCloth d(kLine, -1.0f, kHalf);
    d.AddNode({kLine + 50, 100, -60, 1});
    d.AddNode({kLine + 50, 100, 10, 0});
    d.AddNode({kLine + 50, 100, 60, 1});
    d.AddNeighbour(1, 0, 50.0f);
    d.AddNeighbour(1, 2, 50.0f);
    d.Settle(1);
    // S - R along z: (70 - 50) + (-(50 - 50)) = 20: a.z = -200 x 20.
    EXPECT_NEAR(d.GetPosition(1).z, 10.0f - 200.0f * 20.0f * h * h, 1e-3f);
}

TEST(GoalNetCloth, ReplayCompressionKeepsSmallDifferencesFine) {
    struct Row {
        float v;
        int byte;
    };
    const Row rows[] = {
        {0.0f, 0}, {0.5f, 16}, {-0.5f, -16}, {5.0f, 48}, {50.0f, 80}, {500.0f, 112}, {-500.0f, -112}, {999.0f, 127},
        {1000.0f, 0}, {-2500.0f, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(GoalNetCloth::Compress(row.v), row.byte) << row.v;
        if (row.byte != 0 && std::fabs(row.v) < 1000.0f)
            EXPECT_NEAR(GoalNetCloth::Decompress(GoalNetCloth::Compress(row.v)), row.v, std::fabs(row.v) * 0.04f + 0.04f)
                << row.v;
    }
    // A cloth at rest records zeros, and replaying them restores the rest.
    SetPhysics();
    GoalNetCloth c = Sheet();
    std::vector<std::int8_t> a(c.StateBytes()), b(c.StateBytes());
    EXPECT_EQ(c.StateBytes() % 16, 0u);
    c.SaveState(a.data());
    for (std::int8_t x : a) EXPECT_EQ(x, 0);
    ASSERT_TRUE(c.BallContact({kLine + 60.0f, 110.0f, 0.0f, 1}, {30, 0, 0, 0}, nullptr));
    c.Step({0, 1e6f, 0, 1});
    c.SaveState(b.data());
    const float moved = c.LargestDisplacement();
    c.Interpolate(a.data(), b.data(), 1.0f);
    EXPECT_NEAR(c.LargestDisplacement(), moved, moved * 0.05f);
    c.Interpolate(a.data(), b.data(), 0.0f);
    EXPECT_EQ(c.LargestDisplacement(), 0.0f);
}

TEST(GoalNetCloth, StringsAnchorTheNodeNearOneEnd) {
    GoalNetCloth c = Sheet(3);
    const int before = c.GetCount();
    // Near the second end: the node hangs on an anchor at the first.
    EXPECT_TRUE(c.AddString({kLine + 160.0f, 60.0f, 0.0f, 0}, {kLine + 100.0f, 60.0f + 1.0f, 0.0f, 0}));
    ASSERT_EQ(c.GetCount(), before + 1);
    const int node = c.GetStringNode(0, 0), anchor = c.GetStringNode(0, 1);
    EXPECT_EQ(node, 4);  // the middle
    EXPECT_EQ(anchor, before);
    EXPECT_EQ(c.GetPosition(anchor).w, 2.0f);
    EXPECT_EQ(c.GetPosition(anchor).x, kLine + 160.0f);
    EXPECT_EQ(c.GetPosition(node).w, 0.0f);
    const GoalNetCloth::Node& n = c.GetNode(node);
    EXPECT_EQ(n.neighbours[n.NeighbourCount() - 1], anchor);
    EXPECT_NEAR(n.separation[n.NeighbourCount() - 1], std::hypot(60.0f, 1.0f) / 3.0f, 1e-4f);
    // Further than 2 from every node: no string.
    EXPECT_FALSE(c.AddString({kLine + 300.0f, 60.0f, 0.0f, 0}, {kLine + 103.0f, 60.0f, 0.0f, 0}));
    EXPECT_EQ(c.GetStringCount(), 1);
}

TEST(GoalNetCloth, TheRestShapeFileIsNamedByTheStadiumAndTheNetsPlace) {
    EXPECT_EQ(RestShapeFileName("stadiums/europe1_d_c", 0), "PHYSICS/europe1/RawData0_d.net");
    EXPECT_EQ(RestShapeFileName("stadiums/europe1_n_c", 1), "PHYSICS/europe1/RawData1_n.net");
    EXPECT_EQ(RestShapeFileName("stadiums\\asia1_d_c", 1), "PHYSICS\\asia1/RawData1_d.net");
    EXPECT_EQ(RestShapeFileName("castle_n_c", 0), "PHYSICScastle/RawData0_n.net");
    EXPECT_EQ(RestShapeFileName("_c", 0), "");
    // The file: exactly the nodes' records, every value a number.
    GoalNetCloth c = Sheet(3);
    std::vector<std::uint8_t> bytes = c.RestShapeBytes();
    ASSERT_EQ(bytes.size(), 9u * 16);
    const float moved = 33.0f;
    std::memcpy(&bytes[16 * 4 + 4], &moved, 4);  // the middle node's y
    EXPECT_FALSE(c.LoadRestShape(bytes.data(), bytes.size() - 16));
    std::vector<std::uint8_t> bad = bytes;
    const float nan = std::nanf("");
    std::memcpy(&bad[16 * 2], &nan, 4);
    EXPECT_FALSE(c.LoadRestShape(bad.data(), bad.size()));
    EXPECT_NE(c.GetRest(4).y, 33.0f);
    ASSERT_TRUE(c.LoadRestShape(bytes.data(), bytes.size()));
    EXPECT_EQ(c.GetRest(4).y, 33.0f);
    EXPECT_EQ(c.GetPosition(4).y, 33.0f);
    EXPECT_FALSE(c.IsMoving());
}

TEST(GoalNetCloth, ResetPutsEveryNodeBackAndListsHoldTwo) {
    SetPhysics();
    GoalNetCloth a = Sheet(), b = Sheet(), third = Sheet();
    ASSERT_TRUE(GoalNetList::Add(&a));
    ASSERT_TRUE(GoalNetList::Add(&b));
    EXPECT_FALSE(GoalNetList::Add(&third));
    // At rest: reset leaves the nets as they are, at rest.
    ResetGoalNets();
    EXPECT_FALSE(a.IsMoving());
    EXPECT_EQ(a.LargestDisplacement(), 0.0f);
    ASSERT_TRUE(a.BallContact({kLine + 60.0f, 110.0f, 0.0f, 1}, {30, 0, 0, 0}, nullptr));
    a.Step({0, 1e6f, 0, 1});
    EXPECT_GT(a.LargestDisplacement(), 10.0f);
    ASSERT_TRUE(b.BallContact({kLine + 60.0f, 110.0f, 0.0f, 1}, {30, 0, 0, 0}, nullptr));
    ClearGoalNetContacts();
    for (int i = 0; i < b.GetCount(); ++i) EXPECT_FALSE(b.GetNode(i).contact);
    // One net gone: the other still resets.
    GoalNetList::Remove(&b);
    EXPECT_EQ(GoalNetList::GetCount(), 1);
    ResetGoalNets();
    EXPECT_EQ(a.LargestDisplacement(), 0.0f);
    EXPECT_FALSE(a.IsMoving());
    GoalNetList::Remove(&a);
    EXPECT_EQ(GoalNetList::GetCount(), 0);
    ResetGoalNets();
}

TEST(GoalNetCloth, TheNodeFileSkipsWhatLiesOutsideTheCounts) {
    // Four vertices of a square, the first two on the frame.
    std::int16_t v[4][3] = {{5100, 0, 0}, {5100, 0, 50}, {5100, 50, 0}, {5100, 50, 50}};
    std::int16_t* positions[4] = {v[0], v[1], v[2], v[3]};
    const bool fixed[4] = {true, true, false, false};
    const std::string xml =
        "<GOAL_NET_NODES>"
        "<GOAL_NET_NODE id=\"0\"><TIC_VERTS><TIC_VERT row=\"0\"/><TIC_VERT row=\"99\"/></TIC_VERTS>"
        "<NEIGHBOURS><NEIGHBOUR id=\"1\" separation=\"50\"/><NEIGHBOUR id=\"2\" separation=\"50\"/>"
        "<NEIGHBOUR id=\"77\" separation=\"50\"/><NEIGHBOUR id=\"-3\" separation=\"50\"/></NEIGHBOURS></GOAL_NET_NODE>"
        "<GOAL_NET_NODE id=\"1\"><TIC_VERTS><TIC_VERT row=\"1\"/></TIC_VERTS></GOAL_NET_NODE>"
        "<GOAL_NET_NODE id=\"2\"><TIC_VERTS><TIC_VERT row=\"2\"/><TIC_VERT row=\"-1\"/></TIC_VERTS>"
        "<NEIGHBOURS><NEIGHBOUR id=\"3\" separation=\"50\"/><NEIGHBOUR id=\"3\" separation=\"60\"/></NEIGHBOURS></GOAL_NET_NODE>"
        "<GOAL_NET_NODE id=\"3\"><TIC_VERTS><TIC_VERT row=\"3\"/></TIC_VERTS></GOAL_NET_NODE>"
        "<GOAL_NET_NODE id=\"100000\"/>"
        "</GOAL_NET_NODES>";
    const std::vector<std::uint8_t> image = testsupport::CompileXml(xml);
    std::vector<std::uint8_t> copy = image;
    XmlDocument doc;
    ASSERT_TRUE(doc.Attach(copy.data(), copy.size()));
    GoalNetCloth* c = BuildGoalNetCloth(doc.RootNode(), nullptr, positions, fixed, 4, kLine, -1.0f, kHalf);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCount(), 4);
    EXPECT_EQ(c->GetPosition(0).w, 1.0f);
    EXPECT_EQ(c->GetPosition(2).w, 0.0f);
    EXPECT_EQ(c->GetPosition(3).y, 50.0f);
    EXPECT_EQ(c->GetNode(0).NeighbourCount(), 2);
    EXPECT_EQ(c->GetNode(2).NeighbourCount(), 2);  // 0 and 3 once
    EXPECT_EQ(c->GetMappedVertexCount(), 4);
    delete c;
    EXPECT_EQ(BuildGoalNetCloth(nullptr, nullptr, positions, fixed, 4, kLine, -1.0f, kHalf), nullptr);
}

}  // namespace
