/*
 * Builds small collision blocks in memory and checks how they are validated, registered and
 * searched, then flies a ball against them. Block writes nested tables of nodes, meshes and faces,
 * whose offsets count from the start of the block; Walls() is the sample that most tests share. A
 * registered volume is global state that Find() returns, so a test that registers one destroys it
 * before it ends. The flight tests also create a Pitch and count ball events through a handler on
 * the global event manager. The last test repeats the flight with a stadium volume from the demo
 * disc.
 */
#include "foundation/PackFile.h"
#include "foundation/References.h"
#include "foundation/StorableHandlerMaker.h"
#include "match/MatchEventRecords.h"
#include "match/BallLaunch.h"
#include "match/BallTrajectory.h"
#include "match/CollisionVolume.h"
#include "foundation/EventManager.h"
#include "foundation/HandlerList.h"
#include "match/Pitch.h"
#include "platform/host/HostConfig.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds a collision volume block from the format: nodes of meshes of faces,
// coordinates in centimetres.
struct Block {
    struct Node {
        std::vector<std::int16_t> outline;  // x, z pairs
        std::vector<std::vector<std::vector<std::int16_t>>> meshes;  // faces of x, y, z triples
    };
    std::vector<Node> nodes;

    // Writes v low byte first over four bytes that must already exist; Bytes() uses it to fill in
    // offsets once they are known.
    static void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) {
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    static void Add(std::vector<std::uint8_t>& b, std::uint32_t v)
    {
        b.resize(b.size() + 4);
        Put(b, b.size() - 4, v);
    }
    // A vertex takes 8 bytes: three 16-bit coordinates, low byte first, and a zero pad.
    static void Vertex(std::vector<std::uint8_t>& b, std::int16_t x, std::int16_t y, std::int16_t z)
    {
        for (std::int16_t c : {x, y, z, std::int16_t(0)}) {
            b.push_back(static_cast<std::uint8_t>(c));
            b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(c) >> 8));
        }
    }
    // Each table of offsets is first reserved as zeros, then patched as its entries are reached,
    // because an entry's offset is the size of the block at the moment it starts. Walls() gives
    // one node at 8, its mesh at 52, faces at 64 and 108, and 152 bytes in all.
    std::vector<std::uint8_t> Bytes() const
    {
        std::vector<std::uint8_t> b;
        Add(b, static_cast<std::uint32_t>(nodes.size()));
        const std::size_t table = b.size();
        b.resize(b.size() + 4 * nodes.size());
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            Put(b, table + 4 * n, static_cast<std::uint32_t>(b.size()));
            Add(b, static_cast<std::uint32_t>(nodes[n].meshes.size()));
            // Kept as an index, not a pointer, since the vector may reallocate while the outline
            // and the meshes are appended.
            const std::size_t meshTable = b.size();
            b.resize(b.size() + 4 * nodes[n].meshes.size());
            Add(b, static_cast<std::uint32_t>(nodes[n].outline.size() / 2));
            // A leftover x without its z is dropped, in line with the rounded-down count written
            // above.
            for (std::size_t i = 0; i + 1 < nodes[n].outline.size(); i += 2) {
                Vertex(b, nodes[n].outline[i], 0, nodes[n].outline[i + 1]);
            }
            for (std::size_t m = 0; m < nodes[n].meshes.size(); ++m) {
                Put(b, meshTable + 4 * m, static_cast<std::uint32_t>(b.size()));
                const auto& faces = nodes[n].meshes[m];
                Add(b, static_cast<std::uint32_t>(faces.size()));
                const std::size_t faceTable = b.size();
                b.resize(b.size() + 4 * faces.size());
                for (std::size_t f = 0; f < faces.size(); ++f) {
                    Put(b, faceTable + 4 * f, static_cast<std::uint32_t>(b.size()));
                    // Eight filler bytes precede the vertex count, which is why the refusal test
                    // finds that count at face + 8.
                    b.resize(b.size() + 8, 0xee);
                    Add(b, static_cast<std::uint32_t>(faces[f].size() / 3));
                    for (std::size_t i = 0; i + 2 < faces[f].size(); i += 3) {
                        Vertex(b, faces[f][i], faces[f][i + 1], faces[f][i + 2]);
                    }
                }
            }
        }
        return b;
    }
};

// A wall across x = 100 cm (z from -100 to 100 cm, up to 200 cm), and one at
// x = 150 cm behind it, in a node whose outline covers x 0-300 cm.
Block Walls()
{
    Block block;
    Block::Node node;
    node.outline = {0, -200, 300, -200, 300, 200, 0, 200};
    // The nearer wall comes first in the mesh; the search order test depends on this order.
    node.meshes.push_back({{100, 0, -100, 100, 0, 100, 100, 200, 100, 100, 200, -100},
                           {150, 0, -100, 150, 0, 100, 150, 200, 100, 150, 200, -100}});
    block.nodes.push_back(node);
    return block;
}

std::int32_t Read32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // The top byte is widened to unsigned before the shift, so a set high bit does not overflow an
    // int.
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24));
}

// Listens for ball events for as long as it lives. The handler is bound to this object's address,
// so the object must stay where it was built, and the destructor takes the handler off the list
// before that address goes stale.
struct EventCount {
    EventCount()
    {
        StorableHandlerMaker::ConstructHandlerImpl(handler, this, &EventCount::On);
        HandlerList::Add(gEventManager.m_BallEvents, handler);
    }
    ~EventCount() { HandlerList::Remove(gEventManager.m_BallEvents, handler); }
    void On(const void* e) { kinds.push_back(static_cast<const BallEventRecord*>(e)->code); }
    StorableHandler handler;
    std::vector<int> kinds;
};

}  // namespace

TEST(CollisionVolume, MoveCrossingTwoFacesHitsTheLaterOneInSearchOrder)
{
    const std::vector<std::uint8_t> bytes = Walls().Bytes();
    CollisionVolume* volume = CollisionVolume::Register(bytes.data(), bytes.size());
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(CollisionVolume::Find(), volume);
    CollisionVolume::Hit hit;
    // The move ends at x = 2 m, inside the outline, and crosses both walls. The nearer one would
    // give t = 0.5 / 1.5; the hit kept is the one found last.
    EXPECT_EQ(volume->Search(Vec4{0.5f, 1, 0, 1}, Vec4{1.5f, 0, 0, 0}, hit), 2);
    EXPECT_NEAR(hit.t, 1.0f / 1.5f, 1e-5f);  // the wall at 1.5 m
    // The sign of the offset follows the direction of the face normal, so only its size is
    // checked.
    EXPECT_NEAR(std::fabs(hit.offset), 1.5f, 1e-5f);
    // This move stops at x = 1.3 m, between the walls.
    EXPECT_EQ(volume->Search(Vec4{0.5f, 1, 0, 1}, Vec4{0.8f, 0, 0, 0}, hit), 1);
    EXPECT_NEAR(hit.t, 0.5f / 0.8f, 1e-5f);
    // Passing beside the walls, or above them.
    EXPECT_EQ(volume->Search(Vec4{0.5f, 1, 1.5f, 1}, Vec4{1.5f, 0, 0, 0}, hit), 0);
    // The walls are 2 m high and the move runs level at 2.5 m.
    EXPECT_EQ(volume->Search(Vec4{0.5f, 2.5f, 0, 1}, Vec4{1.5f, 0, 0, 0}, hit), 0);
    // A move that ends outside every outline meets nothing, even through a face.
    EXPECT_EQ(volume->Search(Vec4{0.5f, 1, 0, 1}, Vec4{3.0f, 0, 0, 0}, hit), 0);
    CollisionVolume::Destroy(volume);
    EXPECT_EQ(CollisionVolume::Find(), nullptr);
}

TEST(CollisionVolume, OutlineTestAndItsClosingEdge)
{
    // Outline vertices as the block holds them (x, y, z, pad).
    const auto outline = [](std::initializer_list<std::int16_t> xz) {
        std::vector<std::uint8_t> v;
        const std::vector<std::int16_t> c(xz);
        for (std::size_t i = 0; i + 1 < c.size(); i += 2) {
            Block::Vertex(v, c[i], 0, c[i + 1]);
        }
        return v;
    };
    // This square gives every inside point c < 0, and so does the closing
    // edge (from (0, 100) to (0, 0)) for a point on its line (c = 0 counts as
    // the negative side): such a point is inside.
    const std::vector<std::uint8_t> a = outline({0, 0, 100, 0, 100, 100, 0, 100});
    // The arguments are the raw vertices, their number, and the point's x and z in the same units
    // as the vertices.
    EXPECT_TRUE(CollisionVolume::OutlineContains(a.data(), 4, 50, 50));
    EXPECT_FALSE(CollisionVolume::OutlineContains(a.data(), 4, 150, 50));
    EXPECT_TRUE(CollisionVolume::OutlineContains(a.data(), 4, 0, 50));
    EXPECT_TRUE(CollisionVolume::OutlineContains(a.data(), 4, 50, 0));  // c = 0 on another edge passes
    // The same square the other way round gives inside points c > 0: a point
    // on the closing edge's line (z = 0) takes the negative side, which the
    // other edges contradict, so it is outside.
    const std::vector<std::uint8_t> b = outline({0, 0, 0, 100, 100, 100, 100, 0});
    EXPECT_TRUE(CollisionVolume::OutlineContains(b.data(), 4, 50, 50));
    EXPECT_FALSE(CollisionVolume::OutlineContains(b.data(), 4, 50, 0));
    // This point lies on the first edge, not the closing one, so its c = 0 does not count against
    // it.
    EXPECT_TRUE(CollisionVolume::OutlineContains(b.data(), 4, 0, 50));
    EXPECT_FALSE(CollisionVolume::OutlineContains(b.data(), 4, -50, 50));
    // Fewer than two vertices hold every point.
    EXPECT_TRUE(CollisionVolume::OutlineContains(b.data(), 1, -5000, 9000));
    EXPECT_TRUE(CollisionVolume::OutlineContains(b.data(), 0, -5000, 9000));
}

TEST(CollisionVolume, BlocksWhoseCountsOrOffsetsLeaveThemAreRefused)
{
    const std::vector<std::uint8_t> good = Walls().Bytes();
    ASSERT_TRUE(CollisionVolume::Validate(good.data(), good.size()));
    // Follows the first entry of each table down to a face: the node offset is at 4, the mesh
    // offset at node + 4 and the face offset at mesh + 4. With a single mesh, the node's outline
    // count falls at node + 8.
    const std::size_t node = static_cast<std::size_t>(Read32(good, 4));
    const std::size_t mesh = static_cast<std::size_t>(Read32(good, node + 4));
    const std::size_t face = static_cast<std::size_t>(Read32(good, mesh + 4));
    struct Damage {
        const char* what;
        std::size_t at;
        std::int32_t value;
    };
    // Each entry spoils one 32-bit field. The last count is chosen for its size: 0x7fffffff
    // vertices of 8 bytes wrap to -8 in 32 bits, so a bounds check done in that width would let it
    // through.
    const Damage damages[] = {
        {"node count beyond the block", 0, 1000},
        {"negative node count", 0, -1},
        {"node offset beyond the block", 4, 100000},
        {"negative node offset", 4, -8},
        {"mesh count beyond the block", node, 0x10000000},
        {"outline count beyond the block", node + 8, 5000},
        {"mesh offset beyond the block", node + 4, static_cast<std::int32_t>(good.size())},
        {"face count beyond the block", mesh, 300},
        {"face offset beyond the block", mesh + 4, static_cast<std::int32_t>(good.size() - 2)},
        {"vertex count beyond the block", face + 8, 0x7fffffff},
    };
    for (const Damage& d : damages) {
        std::vector<std::uint8_t> bad = good;
        Block::Put(bad, d.at, static_cast<std::uint32_t>(d.value));
        EXPECT_FALSE(CollisionVolume::Validate(bad.data(), bad.size())) << d.what;
        // A refused block must also leave nothing registered, or Find() would hand out a volume
        // over bad data.
        EXPECT_EQ(CollisionVolume::Register(bad.data(), bad.size()), nullptr) << d.what;
        EXPECT_EQ(CollisionVolume::Find(), nullptr) << d.what;
    }
    // Lengths 0 and 3 cannot hold even the node count; the last one lacks only the final pad byte,
    // and that is enough to refuse the block.
    for (std::size_t cut : {std::size_t(0), std::size_t(3), good.size() / 2, good.size() - 1}) {
        EXPECT_FALSE(CollisionVolume::Validate(good.data(), cut)) << cut;
    }
    EXPECT_FALSE(CollisionVolume::Validate(nullptr, 100));
}

TEST(CollisionVolume, BallBouncesOffAWallWithOneEventPerFace)
{
    Pitch::Create(1.0f);
    const std::vector<std::uint8_t> bytes = Walls().Bytes();
    CollisionVolume* volume = CollisionVolume::Register(bytes.data(), bytes.size());
    ASSERT_NE(volume, nullptr);
    EventCount events;
    BallTrajectory body(BallTrajectory::Scratch{});
    BallLaunch launch;
    // The ball starts 0.8 m short of the first wall, level with its middle, and heads straight at
    // it.
    launch.m_Position = Vec4{0.2f, 1.0f, 0, 1};
    launch.m_Velocity = Vec4{8.0f, 1.0f, 0, 0};
    launch.m_Kind = BallLaunch::kSimulate;
    body.StartFlight(launch);
    // Stops at the first event, so the checks below see the body at the end of the frame in which
    // it bounced; 20 frames cap the wait.
    for (int f = 0; f < 20 && events.kinds.empty(); ++f) {
        body.AdvanceFrame();
    }
    ASSERT_EQ(events.kinds.size(), 1u);
    EXPECT_EQ(events.kinds[0], BallEventRecord::kCollisionVolume);
    EXPECT_LT(body.m_Velocity.x, 0.0f);
    EXPECT_LT(body.m_Position.x, 1.0f);
    EXPECT_FLOAT_EQ(body.m_Restitution, 0.6f);
    CollisionVolume::Destroy(volume);
    Pitch::Destroy();
}

TEST(CollisionVolume, DemoDiscVolumeHoldsTheBallInTheStadium)
{
    HostConfig& config = GetHostConfig();
    // A copy, because config refers to the shared host settings that are overwritten next.
    const std::string saved = config.discDir;
    config.discDir = testsupport::DiscDir();
    ASSERT_TRUE(testsupport::StartPackFileSystem());
    ASSERT_EQ(OpenPackFile("\\KOBROOT\\pack_ee.pak"), 0) << "no demo disc at " << config.discDir;
    CollisionVolume* volume = CollisionVolume::Load("resources\\stadiums/europe1_d_c\\collisions.bin");
    // Put back before the null check, so a volume that fails to load does not leave later tests
    // with the changed directory.
    config.discDir = saved;
    ASSERT_NE(volume, nullptr);
    Pitch::Create(1.0f);
    // Cleared over the touch line, into the goal and wide of it: the stand
    // walls and the goal box stop every one inside the stadium.
    const Vec4 kicks[][2] = {{{10, 0.108f, 30, 1}, {2, 6, 14, 0}},
                             {{40, 0.108f, 0, 1}, {25, 1, 0, 0}},
                             {{-40, 0.108f, -20, 1}, {-22, 3, -2, 0}}};
    for (const auto& kick : kicks) {
        // A fresh counter for each kick, so every kick has to cause an event of its own.
        EventCount events;
        BallTrajectory body(BallTrajectory::Scratch{});
        BallLaunch launch;
        launch.m_Position = kick[0];
        launch.m_Velocity = kick[1];
        launch.m_Kind = BallLaunch::kSimulate;
        body.StartFlight(launch);
        // A ball that never comes to rest is followed for 900 frames, then judged where it is.
        for (int f = 0; f < 900 && body.m_State != BallPhysics::kAtRest; ++f) {
            body.AdvanceFrame();
        }
        EXPECT_FALSE(events.kinds.empty());
        EXPECT_LT(std::fabs(body.m_Position.x), 56.0f);
        EXPECT_LT(std::fabs(body.m_Position.z), 40.0f);
    }
    Pitch::Destroy();
    CollisionVolume::Destroy(volume);
}
