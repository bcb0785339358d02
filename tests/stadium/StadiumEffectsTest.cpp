// The stadium's atmosphere: the effect's states, the roof flags' placement
// and wind, the breath's staggered puffs, the cloud's window, and the
// thrown objects' physics file, flight and replay state.
#include "foundation/Clock.h"
#include "foundation/References.h"
#include "foundation/XmlDocument.h"
#include "render/Camera.h"
#include "render/PresentationRandom.h"
#include "render/frame/DrawList.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/ParticleSystem.h"
#include "render/effects/Weather.h"
#include "render/mesh/MeshDescription.h"
#include "render/nodes/ClothGrid.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Replayable.h"
#include "stadium/effects/AtmosphereEffects.h"
#include "stadium/effects/CloudShadow.h"
#include "stadium/effects/StadiumFlagsAndFloodlights.h"
#include "stadium/effects/ThrownObjects.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Xml {
    explicit Xml(const std::string& xml) : bytes(testsupport::CompileXml(xml)) {
        words.resize((bytes.size() + 7) / 8);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        document.Attach(words.data(), bytes.size());
    }
    const XmlNode* Root() const { return document.RootNode(); }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> words;
    XmlDocument document;
};

std::string Hex(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    char s[16];
    std::snprintf(s, sizeof s, "%x", b);
    return s;
}

// A locator of placements, each two points.
std::unique_ptr<Locator> MakeLocator(const char* label, const std::vector<Vec4>& points) {
    std::string x = std::string("<LOCATOR><LABEL>") + label + "</LABEL><NUM>" + std::to_string(points.size()) + "</NUM>";
    for (const Vec4& p : points) x += "<PTH>" + Hex(p.x) + ", " + Hex(p.y) + ", " + Hex(p.z) + "</PTH>";
    x += "</LOCATOR>";
    const Xml doc(x);
    return std::make_unique<Locator>(doc.Root());
}

const char kParticles[] = R"(<R>
  <PARTICLE_SYSTEM><PLABEL>PUFF</PLABEL><NUMBER>16</NUMBER><LIFE_RANGE>0.1, 0</LIFE_RANGE>
    <EMITTER><RATE>200</RATE></EMITTER></PARTICLE_SYSTEM>
  <TEMPLATE><LABEL>BREATH_TEMPLATE</LABEL><SYSTEM>PUFF</SYSTEM></TEMPLATE>
</R>)";

TEST(StadiumEffectStates, DurationWatchByteAndSystems) {
    const Xml doc(kParticles);
    ParticleSystem::LoadTemplates(doc.Root(), "");
    PresentationRandom::SetSeed(5);
    struct Row {
        float seconds;
        int framesEmitting;  // updates after which the effect still emits
    } rows[] = {{0.0f, 0}, {0.1f, 4}, {1.0f, 49}};
    for (const Row& row : rows) {
        std::unique_ptr<ParticleEffect> e(ParticleEffect::CreateFromTemplate(*ParticleSystem::FindTemplate("BREATH_TEMPLATE")));
        ASSERT_EQ(e->SystemCount(), 1);
        EXPECT_EQ(e->GetSystem(1), nullptr);
        EXPECT_EQ(e->GetSystem(-1), nullptr);
        std::uint8_t watch = 1;
        e->StartEmitting(&watch, row.seconds);
        int emitting = 0;
        for (int f = 0; f < 200 && e->IsEmitting(); ++f) {
            e->UpdateEffect(1.0f);
            emitting += e->IsEmitting() ? 1 : 0;
        }
        // Duration 0 emits past no update; others about their seconds' frames
        // (the step of 1/50 s is not exact in floats).
        if (row.seconds == 0.0f)
            EXPECT_EQ(emitting, 0);
        else
            EXPECT_NEAR(emitting, row.framesEmitting, 1) << row.seconds;
        // The watch byte is cleared only once the last particle has died.
        for (int f = 0; f < 50 && e->LiveCount() > 0; ++f) {
            EXPECT_EQ(watch, 1);
            e->UpdateEffect(1.0f);
        }
        e->UpdateEffect(1.0f);
        EXPECT_EQ(e->LiveCount(), 0);
        EXPECT_EQ(watch, 0) << row.seconds;
    }
    ParticleSystem::ReleaseTemplates();
}

TEST(StadiumEffectScene, AParticleSystemEntityEmitsForGood) {
    const Xml doc(kParticles);
    ParticleSystem::LoadTemplates(doc.Root(), "");
    const Xml both("<PARTICLE_SYSTEM><RESOURCES>BREATH_TEMPLATE</RESOURCES><RESOURCES>NONE</RESOURCES>"
                   "<RESOURCES>BREATH_TEMPLATE</RESOURCES><DIRECTION>1,0,0</DIRECTION></PARTICLE_SYSTEM>");
    std::unique_ptr<ParticleEffect> e(MakeSceneParticleEffect(both.Root()));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->SystemCount(), 2);  // both named templates' systems, the unknown skipped
    EXPECT_TRUE(e->IsEmitting());
    EXPECT_FLOAT_EQ(e->GetSystem(0)->m_Emitters[0].direction.x, 1.0f);
    const Xml none("<PARTICLE_SYSTEM><RESOURCES>NONE</RESOURCES></PARTICLE_SYSTEM>");
    EXPECT_EQ(MakeSceneParticleEffect(none.Root()), nullptr);
    e.reset();
    ForgetStadiumEffectNodes();
    ParticleSystem::ReleaseTemplates();
}

// A name that labels a running system of the scene shares it: the second
// effect lists it but neither steps it nor frees it, nor takes its force.
TEST(StadiumEffectScene, ARunningSystemsLabelSharesItAndTheForceIsTheElements) {
    const Xml doc(kParticles);
    ParticleSystem::LoadTemplates(doc.Root(), "");
    const Xml first("<PARTICLE_SYSTEM><RESOURCES>BREATH_TEMPLATE</RESOURCES>"
                    "<GLOBAL_FORCE>5,0,-2,1</GLOBAL_FORCE></PARTICLE_SYSTEM>");
    const Xml second("<PARTICLE_SYSTEM><RESOURCES>PUFF</RESOURCES><RESOURCES>BREATH_TEMPLATE</RESOURCES>"
                     "</PARTICLE_SYSTEM>");
    std::unique_ptr<ParticleEffect> a(MakeSceneParticleEffect(first.Root()));
    ASSERT_NE(a, nullptr);
    ParticleSystem* puff = a->GetSystem(0);
    EXPECT_FLOAT_EQ(puff->m_Force.x, 5.0f);
    EXPECT_FLOAT_EQ(puff->m_Force.z, -2.0f);
    std::unique_ptr<ParticleEffect> b(MakeSceneParticleEffect(second.Root()));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->SystemCount(), 2);  // its own system first, the shared one after
    EXPECT_EQ(b->GetSystem(1), puff);
    EXPECT_FALSE(b->Owns(puff));
    EXPECT_TRUE(b->Owns(b->GetSystem(0)));
    // Without the element's force the system's is none.
    EXPECT_FLOAT_EQ(b->GetSystem(0)->m_Force.x, 0.0f);
    b->UpdateEffect(1.0f);
    EXPECT_EQ(puff->LiveCount(), 0);  // the sharer does not step it
    a->UpdateEffect(1.0f);
    EXPECT_GT(puff->LiveCount(), 0);
    b.reset();  // the shared system stays with its owner
    EXPECT_GT(a->LiveCount(), 0);
    a.reset();
    ForgetStadiumEffectNodes();
    ParticleSystem::ReleaseTemplates();
}

// Slots 0-10 and 12-21 have players (side 1's first is missing).
bool SomeHeads(int slot, Matrix44& head, Vec4& motion) {
    if (slot == 11) return false;
    head = Matrix44{};
    for (int k = 0; k < 4; ++k) head.m[k][k] = 1.0f;
    head.m[3][0] = 100.0f * static_cast<float>(slot);
    motion = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
    return true;
}

TEST(StadiumEffectBreath, PuffsAreStaggeredAndStopInReplays) {
    const Xml doc(kParticles);
    ParticleSystem::LoadTemplates(doc.Root(), "");
    Weather::SetCurrentWeather(3, 0, 45);
    BreathNode::ms_Head = &SomeHeads;
    BreathNode breath;
    EXPECT_EQ(breath.PuffCounter(), 0);
    std::vector<int> started;
    for (int frame = 0; frame < BreathNode::kCycle + 3; ++frame) {
        breath.Step(false);
        for (int s = 0; s < BreathNode::kSlots; ++s)
            if (breath.Effect(s)->IsEmitting() && (started.size() <= std::size_t(s) || started[s] < 0)) {
                if (started.size() <= std::size_t(s)) started.resize(std::size_t(s) + 1, -1);
                if (started[s] < 0) started[s] = frame;
            }
        for (int s = 0; s < BreathNode::kSlots; ++s) breath.Effect(s)->UpdateEffect(1.0f);
    }
    EXPECT_EQ(breath.ActiveCount(), 21);
    EXPECT_EQ(breath.PuffCounter(), 3);  // 153 frames: wrapped at 150
    started.resize(BreathNode::kSlots, -1);
    for (int s = 0; s < BreathNode::kSlots; ++s) EXPECT_EQ(started[s], s == 11 ? -1 : 3 * s) << s;
    EXPECT_FLOAT_EQ(breath.Effect(3)->GetSystem(0)->m_Emitters[0].position.x, 300.0f + 15.0f * 0.0f);
    // In a replay nothing starts and what emits stops.
    breath.Effect(0)->StartEmitting(nullptr, 1.0f);
    breath.Step(true);
    for (int s = 0; s < BreathNode::kSlots; ++s) EXPECT_FALSE(breath.Effect(s)->IsEmitting()) << s;
    EXPECT_EQ(breath.PuffCounter(), 3);
    // Out of the cold no puff starts.
    Weather::SetCurrentWeather(0, 0, 45);
    for (int f = 0; f < BreathNode::kCycle; ++f) breath.Step(false);
    for (int s = 0; s < BreathNode::kSlots; ++s) EXPECT_FALSE(breath.Effect(s)->IsEmitting()) << s;
    BreathNode::ms_Head = nullptr;
    ParticleSystem::ReleaseTemplates();
}

TEST(StadiumEffectCloud, TheWindowSlidesAndStartsOver) {
    CloudScroll c;
    c.Advance(128);
    EXPECT_FLOAT_EQ(c.v, 0.3f);
    EXPECT_FLOAT_EQ(c.vLimit, 96.0f);
    EXPECT_FLOAT_EQ(c.u, 0.0f);  // no u speed and a limit of 0: stays at 0
    int frames = 1;
    while (c.v > 0.0f && frames < 1000) {
        c.Advance(128);
        ++frames;
    }
    EXPECT_EQ(frames, 320);  // 96 / 0.3 frames, then back to the top at once
    CloudScroll small;
    small.Advance(32);  // a picture no taller than the window never moves
    EXPECT_FLOAT_EQ(small.v, 0.0f);
}

TEST(StadiumEffectFlags, PlacementColourWindAndNetworkMatches) {
    ClothGrid::ClearRegistry();
    struct OrderNode : RenderOrderNode {
        void DrawPass(const Camera&, DrawList&, TextureList*, int) override {}
        void Clear() override {}
        void RefreshAll() override {}
    } stadiumNode;
    References::AddReference("StadiumNode", 6, &stadiumNode);
    auto flags = MakeLocator("ROOF_FLAGS", {{100, 2000, 300, 1}, {0.5f, 2, 0, 1}, {-100, 2100, 400, 1}, {1.5f, 0, 0, 1}});
    References::AddReference("ROOF_FLAGS", kMeshObjectLocator, flags.get());
    {
        StadiumFlagsAndFloodlights f(false);
        ASSERT_EQ(f.FlagCount(), 2);
        EXPECT_EQ(f.FlareCount(), 0);
        // (x, y, z + 33 s); a size factor of 0 counts as 1.
        EXPECT_FLOAT_EQ(f.FlagMatrix(0).m[3][0], 100.0f);
        EXPECT_FLOAT_EQ(f.FlagMatrix(0).m[3][1], 2000.0f);
        EXPECT_FLOAT_EQ(f.FlagMatrix(0).m[3][2], 366.0f);
        EXPECT_FLOAT_EQ(f.FlagMatrix(1).m[3][2], 433.0f);
        // The last flag's brightness, clamped, greys the cloths.
        EXPECT_TRUE(f.HasColourOverride());
        EXPECT_EQ(f.OverrideGrey(), 255);
        DrawList list;
        const Camera camera;
        EXPECT_EQ(f.Cull(list, camera), 2);

        // Each flag draws one number, a second when the jitter is not 0; an
        // overhead camera draws none and keeps the wind.
        PresentationRandom::SetSeed(9);
        f.UpdateWind(false);
        const Vec4 wind = f.FlagWind(0);
        const std::uint32_t after = PresentationRandom::GetState();
        f.UpdateWind(true);
        EXPECT_EQ(PresentationRandom::GetState(), after);
        EXPECT_FLOAT_EQ(f.FlagWind(0).x, wind.x);
        EXPECT_FLOAT_EQ(f.FlagWind(0).y, 0.0f);
    }
    {
        StadiumFlagsAndFloodlights network(true);
        EXPECT_EQ(network.FlagCount(), 0);
        EXPECT_FALSE(network.HasColourOverride());
        DrawList list;
        const Camera camera;
        EXPECT_EQ(network.Cull(list, camera), 0);
    }
    References::RemoveReference("ROOF_FLAGS", kMeshObjectLocator);
    References::RemoveReference("StadiumNode", 6);
    ClothGrid::ClearRegistry();
}

TEST(StadiumEffectThrown, PhysicsFileElementsAndDefaults) {
    const Xml file(R"(<THROWN_OBJECTS>
  <toiletroll><MASS>10</MASS><MAX_VEL>fast</MAX_VEL><BOUNCE_COEF>2</BOUNCE_COEF></toiletroll>
  <bottle/>
</THROWN_OBJECTS>)");
    struct Row {
        const char* name;
        bool found;
        float mass, maxVelocity, bounce, restitution;
    } rows[] = {
        {"toiletroll", true, 10.0f, 600.0f, 2.0f, 0.3f},  // an unreadable number keeps its default
        {"bottle", true, 30.0f, 600.0f, 1.4f, 0.3f},
        {"shoe", false, 30.0f, 600.0f, 1.4f, 0.3f},
    };
    for (const Row& r : rows) {
        ThrownObjectPhysics p;
        EXPECT_EQ(ReadThrownObjectPhysics(file.Root(), r.name, p), r.found) << r.name;
        EXPECT_FLOAT_EQ(p.mass, r.mass) << r.name;
        EXPECT_FLOAT_EQ(p.maxVelocity, r.maxVelocity) << r.name;
        EXPECT_FLOAT_EQ(p.bounceCoefficient, r.bounce) << r.name;
        EXPECT_FLOAT_EQ(p.restitution, r.restitution) << r.name;
    }
    ThrownObjectPhysics p;
    EXPECT_FALSE(ReadThrownObjectPhysics(nullptr, "toiletroll", p));
}

TEST(StadiumEffectThrown, AThrowFliesBouncesRestsAndReplays) {
    Replayable::ClearRegistry();
    ThrownObject thrown("none");
    thrown.RequestThrow(3);
    for (int i = 0; i < ThrownObject::kItems; ++i) EXPECT_EQ(thrown.GetItem(i).state, ThrownObject::kInactive);
    PresentationRandom::SetSeed(1);
    const float u = PresentationRandom::Uniform() * 2.0f;
    PresentationRandom::SetSeed(1);
    thrown.Throw(1, Vec4{0.0f, 500.0f, 4000.0f, 1.0f});
    const ThrownObject::Item& it = thrown.GetItem(1);
    const float speed = 600.0f * (1.0f + u * 0.2f);
    const float len = std::sqrt(600.0f * 600.0f + 4000.0f * 4000.0f);
    EXPECT_NEAR(it.velocity.y, 600.0f / len * speed, 1e-2f);
    EXPECT_NEAR(it.velocity.z, -4000.0f / len * speed, 1e-2f);
    std::uint8_t saved[ThrownObject::kStateBytes];
    thrown.Step();
    EXPECT_NEAR(it.position.z, 4000.0f + -4000.0f / len * speed * 0.02f, 1e-2f);
    thrown.SaveState(saved);
    int frames = 1;
    float lowest = it.position.y;
    while (it.state == ThrownObject::kFlying && frames < 5000) {
        thrown.Step();
        lowest = std::min(lowest, it.position.y);
        ++frames;
    }
    ASSERT_EQ(it.state, ThrownObject::kLanded);
    EXPECT_GT(frames, 50);
    EXPECT_GT(lowest, -20.0f);  // bounces back off the grass
    EXPECT_EQ(thrown.RestTimer(1), 6 * FramesPerSecond);
    thrown.Step();
    EXPECT_EQ(thrown.RestTimer(1), 6 * FramesPerSecond - 1);
    EXPECT_TRUE(thrown.IsMoving(1));
    EXPECT_FALSE(thrown.IsMoving(0));
    // A replay shows the recorded flight again.
    std::uint8_t now[ThrownObject::kStateBytes];
    thrown.SaveState(now);
    thrown.Interpolate(now, saved, 1.0f, 0.02f);
    EXPECT_EQ(thrown.GetItem(1).state, ThrownObject::kFlying);
    EXPECT_NEAR(thrown.GetItem(1).position.y, 500.0f + 600.0f / len * speed * 0.02f, 1e-2f);
    Replayable::ClearRegistry();
}

}  // namespace
