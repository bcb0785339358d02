// Particle systems (reading, spawning, the VU0 step against a reference,
// deaths and spawned systems, flicker), effect sets and the weather's
// schedule, levels, fog and drift, and the lens flares.
#include "foundation/XmlDocument.h"
#include "platform/vu/Vu0.h"
#include "platform/vu/programs/Vu0Programs.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/PresentationRandom.h"
#include "render/Camera.h"
#include "render/effects/LensFlare.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/ParticleSystem.h"
#include "render/effects/StadiumEffects.h"
#include "render/effects/Weather.h"
#include "render/scene/FogSettings.h"
#include "render/scene/Scene.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Compiles XML text and keeps the bytes together with the document attached to them. image is
// declared before doc, so it is filled first and destroyed last. Nodes from Root() are good for as
// long as the Doc lives. The check is an EXPECT because a fatal ASSERT can't be used in a
// constructor.
struct Doc {
    std::vector<std::uint8_t> image;
    XmlDocument doc;
    explicit Doc(const std::string& xml) : image(testsupport::CompileXml(xml.c_str())) {
        EXPECT_TRUE(doc.Attach(image.data(), image.size()));
    }
    const XmlNode* Root() const { return doc.RootNode(); }
};

// The Doc is destroyed on return, so the system must not hold on to any of its nodes.
ParticleSystem Make(const std::string& body) {
    Doc d("<PARTICLE_SYSTEM>" + body + "</PARTICLE_SYSTEM>");
    return ParticleSystem(d.Root(), "");
}

}  // namespace

TEST(ParticleTest, ReadingGivesDefaultsCapacitiesGravityAndModes) {
    const ParticleSystem bare = Make("<TYPE>Tile</TYPE>");
    EXPECT_EQ(bare.m_Name, "Unnamed System");
    EXPECT_EQ(bare.Capacity(), 496);
    EXPECT_FLOAT_EQ(bare.m_LifeMean, 5.0f);
    EXPECT_FLOAT_EQ(bare.m_LifeSpread, 1.0f);
    EXPECT_FLOAT_EQ(bare.m_Gravity.y, -97.5f);
    EXPECT_EQ(bare.m_Type, ParticleSystem::kTile);

    struct Case {
        const char* body;
        int capacity;
        float gravityY;
        int type;
        int frames;
    };
    // Capacities are rounded up to a multiple of 16 and kept in range: 100 gives 112, 70000 gives
    // 65520 and -5 gives 0. A given gravity is multiplied by -100, so 0.5 becomes -50. An unknown
    // type becomes kOtherType, while a missing one stays kTile, and a FLICK of 300 is held at 127.
    const Case cases[] = {
        {"<NUMBER>100</NUMBER><GRAVITY>0.5</GRAVITY><TYPE>Line</TYPE>", 112, -50.0f, ParticleSystem::kLine, 1},
        {"<NUMBER>70000</NUMBER><TYPE>Sparks</TYPE><FLICK>300</FLICK>", 65520, -97.5f, ParticleSystem::kOtherType, 127},
        {"<NUMBER>-5</NUMBER><FLICK>3</FLICK>", 0, -97.5f, ParticleSystem::kTile, 3},
    };
    for (const Case& c : cases) {
        const ParticleSystem s = Make(c.body);
        EXPECT_EQ(s.Capacity(), c.capacity) << c.body;
        EXPECT_FLOAT_EQ(s.m_Gravity.y, c.gravityY) << c.body;
        EXPECT_EQ(s.m_Type, c.type) << c.body;
        EXPECT_EQ(s.m_Frames, c.frames) << c.body;
    }

    const ParticleSystem full = Make(
        "<PLABEL>SMOKE</PLABEL><START_COL>10, 20, 30</START_COL><END_COL>50, 60, 70, 0</END_COL>"
        "<EMITTER><TYPE>Rectangle</TYPE><AXIS1>300,0,0</AXIS1><AXIS2>0,0,40</AXIS2><RATE>10</RATE></EMITTER>"
        "<EMITTER><TYPE>Disc</TYPE><DIRECTION>0,0,2</DIRECTION></EMITTER>"
        "<SPAWN><STATE>Explode</STATE><SYSTEM>NOWHERE</SYSTEM></SPAWN><COLLISIONPLANE>0,1,0,-5</COLLISIONPLANE>");
    EXPECT_EQ(full.m_Name, "SMOKE");
    EXPECT_FLOAT_EQ(full.m_StartColour[3], 128.0f);  // three values: alpha 0x80
    // The difference is end minus start, 0 - 128, so adding it in full at the end of a life gives
    // the end colour.
    EXPECT_FLOAT_EQ(full.m_ColourDiff[3], -128.0f);
    ASSERT_EQ(full.m_Emitters.size(), 2u);
    EXPECT_FLOAT_EQ(full.m_Emitters[0].extent1, 300.0f);
    EXPECT_FLOAT_EQ(full.m_Emitters[0].extent2, 40.0f);
    EXPECT_FLOAT_EQ(full.m_Emitters[1].direction.z, 1.0f);
    EXPECT_FLOAT_EQ(full.m_Emitters[1].extent1, 0.0f);  // no radius given
    EXPECT_EQ(full.m_Spawn.state, ParticleSpawn::kOther);
    EXPECT_EQ(full.m_Spawn.system, nullptr);
    EXPECT_TRUE(full.m_HasCollisionPlane);
    EXPECT_FLOAT_EQ(full.m_CollisionMatrix.m[3][0], -5.0f);
}

// The seeded spawn and one step against the reference arithmetic.
TEST(ParticleTest, SpawnAndStepFollowTheReference) {
    ParticleSystem s = Make(
        "<NUMBER>32</NUMBER><MASS_RANGE>2.0, 0.0</MASS_RANGE><LIFE_RANGE>1.0, 0.0</LIFE_RANGE>"
        "<EMITTER><TYPE>Point</TYPE><POSITION>1,2,3</POSITION><ANG_DEV>0</ANG_DEV><SPEED_RANGE>10, 0</SPEED_RANGE>"
        "<RATE>75</RATE></EMITTER>");
    PresentationRandom::SetSeed(1234);
    // The step time is set by hand because Spawn and Integrate are called directly here, without
    // Update.
    s.m_StepTime = 0.02f;
    s.Spawn();
    ASSERT_EQ(s.LiveCount(), 2);  // 75 x 0.02 rounds up to 2
    // The reference, as the emitter's rules give it: straight up at 10.
    const Vec4 p0 = s.m_Positions[0], v0 = s.m_Velocities[0], second = s.m_Velocities[1];
    EXPECT_FLOAT_EQ(p0.x, 1.0f);
    EXPECT_FLOAT_EQ(p0.w, 0.0f);
    EXPECT_NEAR(v0.y, 10.0f, 1e-5f);
    EXPECT_FLOAT_EQ(v0.w, 1.0f / 50.0f);
    s.Integrate();
    const Vec4 p1 = s.m_Positions[0], v1 = s.m_Velocities[0];
    // The position moves with the velocity from before the step, 2 + 10 x 0.02 = 2.2. The sideways
    // push of 50 is divided by the mass of 2 and adds 0.5 to x, while gravity ignores the mass and
    // takes 1.95 from y.
    EXPECT_FLOAT_EQ(p1.y, p0.y + v0.y * 0.02f);
    EXPECT_FLOAT_EQ(v1.x, v0.x + (50.0f / 2.0f) * 0.02f);
    EXPECT_FLOAT_EQ(v1.y, v0.y - 97.5f * 0.02f);
    // The position's w is the age and the velocity's w its rate: 1/50 x 60 x 0.02 = 0.024 of a
    // life after one step.
    EXPECT_FLOAT_EQ(p1.w, v0.w * 60.0f * 0.02f);

    // The same seed spawns the same particles.
    ParticleSystem again(s);
    PresentationRandom::SetSeed(1234);
    again.m_StepTime = 0.02f;
    again.Spawn();
    // second was saved before the step, so a match at index 1 means that the copy took over the
    // settings but started without live particles. Comparing the 16 bytes demands the same bits,
    // not merely close values.
    EXPECT_EQ(std::memcmp(&again.m_Velocities[1], &second, 16), 0);
}

TEST(ParticleTest, LifetimesWithAndWithoutRandomForce) {
    for (const bool random : {false, true}) {
        ParticleSystem s = Make(std::string("<NUMBER>16</NUMBER><LIFE_RANGE>1.2, 0.0</LIFE_RANGE>") +
                                (random ? "<RANDOM_FORCE>1.0</RANDOM_FORCE>" : "") +
                                "<EMITTER><RATE>1</RATE></EMITTER>");
        PresentationRandom::SetSeed(7);
        s.m_StepTime = 0.02f;
        ASSERT_EQ(s.EmitAt(Vec4{0, 0, 0, 1}, Vec4{0, 0, 0, 0}, 1), 1);
        int frames = 0;
        // The limit of 1000 turns a particle that doesn't die into a failed check instead of an
        // endless loop. A life of 1.2 has a rate of 1/60. The plain step multiplies it by 60 x
        // 0.02 = 1.2 and needs 50 frames, while the random-force step adds it unscaled and needs
        // 60.
        while (s.LiveCount() > 0 && frames < 1000) {
            s.Integrate();
            ++frames;
        }
        // 50 x L / 1.2 frames plain, 50 x L with the random force.
        EXPECT_NEAR(frames, random ? 60 : 50, 1) << random;
    }
}

TEST(ParticleTest, FreeSlotsScaleTheEmittersAndDeathsSpawnIntoTheirSystem) {
    ParticleSystem s = Make(
        "<NUMBER>10</NUMBER><EMITTER><RATE>250</RATE></EMITTER><EMITTER><RATE>500</RATE></EMITTER>");
    ASSERT_EQ(s.Capacity(), 16);
    PresentationRandom::SetSeed(3);
    s.m_StepTime = 0.02f;
    // Six taken: ten free against fifteen wanted, each share x 10/15.
    ASSERT_EQ(s.EmitAt(Vec4{0, 0, 0, 1}, Vec4{0, 0, 0, 0}, 6), 6);
    s.Spawn();
    // 5 x 2/3 and 10 x 2/3 rounded up (4 and 7), cut at the last free slot.
    EXPECT_EQ(s.LiveCount(), 16);
    s.Spawn();
    EXPECT_EQ(s.LiveCount(), 16);

    // A parent whose particles die at once with NUM 3, PROB 0.5 into a child of 8.
    Doc d("<R><PARTICLE_SYSTEM><PLABEL>CHILD</PLABEL><NUMBER>8</NUMBER></PARTICLE_SYSTEM>"
          "<PARTICLE_SYSTEM><PLABEL>PARENT</PLABEL><NUMBER>64</NUMBER><LIFE_RANGE>0.001, 0</LIFE_RANGE>"
          "<SPAWN><STATE>InheritVelocity</STATE><SYSTEM>CHILD</SYSTEM><PROB>0.5</PROB><NUM>3</NUM></SPAWN>"
          "</PARTICLE_SYSTEM><TEMPLATE><LABEL>T</LABEL><SYSTEM>PARENT</SYSTEM><SYSTEM>CHILD</SYSTEM></TEMPLATE></R>");
    ParticleSystem::LoadTemplates(d.Root(), "");
    ASSERT_NE(ParticleSystem::FindTemplate("T"), nullptr);
    ParticleEffect* effect = ParticleEffect::CreateFromTemplate(*ParticleSystem::FindTemplate("T"));
    ParticleSystem* parent = effect->GetSystem(0);
    ParticleSystem* child = effect->GetSystem(1);
    // The spawn target must be the child inside this effect, not the system of the template, or
    // particles would be born where the effect doesn't show them.
    ASSERT_EQ(parent->m_Spawn.system, child);
    EXPECT_EQ(effect->GetSystem(2), nullptr);
    PresentationRandom::SetSeed(11);
    parent->m_StepTime = 0.02f;
    // A life of 0.001 gives a rate of 20 a frame, far past a full life of 1, so both particles die
    // in the first Integrate.
    parent->EmitAt(Vec4{0, 0, 0, 1}, Vec4{1, 2, 3, 0}, 2);
    parent->Integrate();
    EXPECT_EQ(parent->LiveCount(), 0);
    // A death gives three particles or none, so two deaths leave 0, 3 or 6. The remainder is
    // checked because the count itself depends on the random draws.
    EXPECT_EQ(child->LiveCount() % 3, 0);
    // Forty deaths at a chance of one half ask for about 60 particles, well over the child's
    // slots, so the limit is bound to matter.
    parent->EmitAt(Vec4{0, 0, 0, 1}, Vec4{1, 2, 3, 0}, 40);
    parent->Integrate();
    EXPECT_EQ(child->LiveCount(), child->Capacity());  // no more than its slots
    EXPECT_FLOAT_EQ(child->m_Velocities[0].z, 3.0f);  // the dead particle's, after its last step
    delete effect;
    ParticleSystem::ReleaseTemplates();
}

TEST(ParticleTest, ThreeFramesCycleThroughEveryFrame) {
    ParticleSystem s = Make("<NUMBER>16</NUMBER><FLICK>3</FLICK>");
    ASSERT_EQ(s.m_FrameFirst.size(), 3u);
    EXPECT_FLOAT_EQ(s.m_FrameFirst[1].x, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(s.m_FrameSecond[2].x, 1.0f);
    ParticleSystem::ResetFlickerTimer();
    // The byte holds twice the frame number, hence 4 for frame 2 and the division by 2 below.
    s.m_FrameBytes[0] = 4;  // frame 2
    std::vector<int> seen;
    for (int update = 0; update < 20; ++update) {
        s.Update(1.0f);
        // Notes a frame when it differs from the last one noted, so the order is checked without
        // depending on the exact number of updates per frame.
        if (seen.empty() || seen.back() != s.m_FrameBytes[0] / 2) seen.push_back(s.m_FrameBytes[0] / 2);
    }
    // Every 0.1 s one frame on: 2, 0, 1, 2, ...
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0], 2);
    EXPECT_EQ(seen[1], 0);
    EXPECT_EQ(seen[2], 1);
    EXPECT_EQ(seen[3], 2);
}

TEST(ParticleTest, EffectSetsKeepCrowdedPlacesAndStartOneIdleInstanceAtATime) {
    Doc d("<R><PARTICLE_SYSTEM><PLABEL>TAPE</PLABEL><NUMBER>16</NUMBER><EMITTER><RATE>10</RATE></EMITTER>"
          "</PARTICLE_SYSTEM><TEMPLATE><LABEL>TT</LABEL><SYSTEM>TAPE</SYSTEM></TEMPLATE></R>");
    ParticleSystem::LoadTemplates(d.Root(), "");
    // The hook reports a crowd from x = 0 upwards. The loop makes twelve places, from -1 to 10,
    // and the one at -1 is turned down.
    SetCrowdAtPositionHook([](const Vec4& p) { return p.x >= 0.0f ? 1 : 0; });
    std::vector<Vec4> at, dirs;
    for (int i = -1; i < 11; ++i) {
        at.push_back(Vec4{float(i), 0, 0, 1});
        dirs.push_back(Vec4{0, 1, 0, 0});
    }
    ParticleEffectSet set(at, dirs, *ParticleSystem::FindTemplate("TT"), 10, nullptr);
    EXPECT_EQ(set.KeptCount(), 11);  // the place without crowd goes before the limit
    EXPECT_EQ(set.InstanceCount(), 10);
    PresentationRandom::SetSeed(5);
    // Twelve calls for ten instances: the count rises by one a call and then has to stay at ten.
    for (int frame = 1; frame <= 12; ++frame) {
        set.Emit(1.0f, 5.0f);
        EXPECT_EQ(set.BusyCount(), std::min(frame, 10)) << frame;
    }
    EXPECT_EQ(set.UsedCount(), 10);
    // Share 0.1 of ten: at most two at once.
    ParticleEffectSet few(at, dirs, *ParticleSystem::FindTemplate("TT"), 10, nullptr);
    // The share of ten is 1, yet a second start is still let through; the three calls after that
    // must add nothing.
    for (int i = 0; i < 5; ++i) few.Emit(0.1f, 5.0f);
    EXPECT_EQ(few.BusyCount(), 2);
    // All places taken: a further start finds none (and ends).
    ParticleEffectSet one(std::vector<Vec4>(1, Vec4{1, 0, 0, 1}), dirs, *ParticleSystem::FindTemplate("TT"), 4, nullptr);
    EXPECT_TRUE(one.Emit(1.0f, 5.0f));
    EXPECT_FALSE(one.Emit(1.0f, 5.0f));
    // The run-out effect frees its place.
    for (int f = 0; f < 1000 && one.UsedCount() > 0; ++f) one.Update(1.0f);
    EXPECT_EQ(one.UsedCount(), 0);
    SetCrowdAtPositionHook(nullptr);
    ParticleSystem::ReleaseTemplates();
}

TEST(ParticleTest, RainIntensityLevelsFogAndDrift) {
    const std::uint32_t start = 100000, length = 3000;
    EXPECT_FLOAT_EQ(Weather::IntensityAt(start, start, length), 1.0f);
    EXPECT_NEAR(Weather::IntensityAt(start + length, start, length), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Weather::IntensityAt(start + 4 * length / 3 + 1, start, length), 0.0f);
    // Past 8L/3 the curve would rise again.
    EXPECT_FLOAT_EQ(Weather::IntensityAt(start + 3 * length, start, length), 0.0f);
    // The first 40 seconds add their share; a length of 0 counts as one frame.
    EXPECT_FLOAT_EQ(Weather::IntensityAt(0, 5000, 10), 1.0f);
    // Frame 1000 is half way through the first 40 seconds, which are 2000 frames at 50 a second.
    // The start at 50000 is too far off to add to the 0.5.
    EXPECT_NEAR(Weather::IntensityAt(1000, 50000, 10), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(Weather::IntensityAt(50000, 50000, 0), 1.0f);
    // 0.6 x 4 = 2.4 is cut to level 2. Full intensity would give 4, one past the last level, and
    // is held at 3. Without levels the result is -1, which must not be used as an index.
    EXPECT_EQ(Weather::RainLevelFor(0.6f, 4), 2);
    EXPECT_EQ(Weather::RainLevelFor(1.0f, 4), 3);
    EXPECT_EQ(Weather::RainLevelFor(0.0f, 4), 0);
    EXPECT_EQ(Weather::RainLevelFor(0.5f, 0), -1);

    // Clear weather makes no effects; the fog comes from the table.
    Weather::SetCurrentWeather(0, 1, 45);
    Weather::SetUpWeather(nullptr, "nowhere\\");
    EXPECT_EQ(Weather::EffectCount(), 0);
    EXPECT_EQ(gFogSettings.m_Colour[0], 122);
    // Rain at night keeps entry 5.
    Weather::SetCurrentWeather(2, 1, 45);
    Weather::SetUpWeather(nullptr, "nowhere\\");
    Weather::UpdateWeather();
    EXPECT_EQ(gFogSettings.m_Colour[0], 115);
    // By day it blends towards entry 4.
    Weather::SetCurrentWeather(2, 0, 45);
    Weather::SetUpWeather(nullptr, "nowhere\\");
    Weather::SetSchedule(5000, 5000, 1000);
    Weather::UpdateWeather();
    EXPECT_EQ(gFogSettings.m_Colour[0], 135);
    EXPECT_EQ(Weather::FrameCounter(), 5001u);

    // Starting at 0.69 with a step of 0.01 puts the upper limit of 0.7 within reach at once. The
    // checks allow one step of overshoot at either end, so the drift may turn after passing a
    // limit.
    Weather::SetDrift(0.69f, 0.01f);
    for (int i = 0; i < 2000; ++i) {
        Weather::UpdateWeatherDrift(false);
        EXPECT_LE(Weather::DriftValue(), 0.7f + 0.01f);
        EXPECT_GE(Weather::DriftValue(), -0.01f);
    }
    Weather::ReleaseWeather();
}

TEST(ParticleTest, LensFlareTemplatesLevelsAndFade) {
    Doc d("<LENS_FLARES><TEMPLATE><START_COLOUR R=\"200\" G=\"100\" B=\"50\" A=\"128\"/>"
          "<END_COLOUR R=\"0\" G=\"100\" B=\"250\" A=\"0\"/><SIZE WidthAndHeight=\"40\" Growth=\"0.5\"/>"
          "<LEVELS Distance=\"0.5\" Num=\"3\"/><SHARPNESS Value=\"1.0\"/><MIN_FLARE Value=\"0.2\"/>"
          "<FADE_FACTOR Value=\"4\"/><TEXTURE Name=\"ring.pim\"/></TEMPLATE><TEMPLATE/></LENS_FLARES>");
    LensFlare::ReadTemplates(d.Root());
    ASSERT_EQ(LensFlare::TemplateCount(), 2);
    const LensFlareTemplate* t = LensFlare::Template(-1);
    ASSERT_EQ(t, LensFlare::Template(0));
    EXPECT_EQ(LensFlare::Template(2), nullptr);
    EXPECT_EQ(t->count, 3);
    EXPECT_EQ(t->texture, "ring.pim");
    EXPECT_FLOAT_EQ(t->colourDiff[2], 200.0f);
    // Level 2 of a light at (100, 56) on a 512 x 512 screen: one whole
    // distance from the light to the centre, twice the size.
    float x = 0, y = 0, side = 0;
    // The level's distance is 2 x 0.5 = 1, so 100 + 156 and 56 + 200 both reach 256. The side is
    // 40 x (1 + 2 x 0.5) = 80.
    LensFlare::LevelPlace(*t, 2, 100.0f, 56.0f, 512.0f, 512.0f, &x, &y, &side);
    EXPECT_FLOAT_EQ(x, 256.0f);
    EXPECT_FLOAT_EQ(y, 256.0f);
    EXPECT_FLOAT_EQ(side, 80.0f);
    EXPECT_FLOAT_EQ(LensFlare::DistanceFactor(*t, 256.0f, 256.0f, 512.0f, 512.0f), 1.0f);
    EXPECT_FLOAT_EQ(LensFlare::DistanceFactor(*t, 0.0f, 256.0f, 512.0f, 512.0f), 0.2f);  // at least MIN_FLARE

    Camera camera;
    camera.LookAt(Vec4{0, 0, -1000, 1}, Vec4{0, 0, 0, 1});
    camera.UpdateMatrices();
    LensFlare* ahead = LensFlare::Create(Vec4{0, 0, 0, 1}, -1);
    LensFlare* behind = LensFlare::Create(Vec4{0, 0, -3000, 1}, 0);
    ASSERT_NE(ahead, nullptr);
    for (int i = 0; i < 2; ++i) LensFlare::UpdateAll(camera);
    EXPECT_FLOAT_EQ(ahead->Fade(), 0.5f);  // four frames to full
    EXPECT_FALSE(behind->InView());
    EXPECT_FLOAT_EQ(behind->Fade(), 0.0f);
    // With the two updates above this makes six, more than the four needed, so the fade has to
    // stop at 1.
    for (int i = 0; i < 4; ++i) ahead->Update(camera);
    EXPECT_FLOAT_EQ(ahead->Fade(), 1.0f);
    // The matrices are rebuilt after the camera moves, since the flare judges its view from them.
    // One update out of view takes off a quarter; the flare does not vanish at once.
    camera.LookAt(Vec4{0, 0, 1000, 1}, Vec4{0, 0, 2000, 1});  // the light now behind the lens
    camera.UpdateMatrices();
    ahead->Update(camera);
    EXPECT_FLOAT_EQ(ahead->Fade(), 0.75f);
    EXPECT_EQ(LensFlare::Create(Vec4{0, 0, 0, 1}, 5), nullptr);
    LensFlare::ReleaseLensFlares();
    EXPECT_EQ(LensFlare::TemplateCount(), 0);
}

namespace {
// The kick sink is a plain function and carries no state, so the captured words are kept in a
// global.
std::vector<std::uint32_t> g_Kicked;
// Copies the packet, four words to a quadword, so that it can be read after the program has ended.
// A further kick would replace the earlier one.
void CaptureKick(const void* packet, std::size_t qwc) {
    const auto* w = static_cast<const std::uint32_t*>(packet);
    g_Kicked.assign(w, w + qwc * 4);
}
}  // namespace

// Program 40 over a hand-made batch: sprites at the projected centres with
// the radius and colour at their age, the particle below the plane dropped.
TEST(ParticleTest, DrawProgramMakesSpritesAtTheirAgeAndDropsThoseBelowThePlane) {
    std::vector<std::uint8_t> vu(KVO_VU1_DATA_SIZE, 0);
    auto put = [&](std::uint32_t qw, const void* v) { std::memcpy(vu.data() + qw * 16, v, 16); };
    // An identity matrix makes the projected centres equal to the particle positions, so the
    // expected corners can be worked out by hand.
    const float rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    for (std::uint32_t r = 0; r < 4; ++r) put(Vu1Programs::kAddrObjectToScreen + r, rows[r]);
    const std::uint32_t top = 50;
    const std::int32_t head[4] = {3, ParticleSystem::kTile, 0x58, 1};
    // The second radius value is growth over a whole life: 20 + 0.5 x 20 = 30 at age 0.5. The
    // colour differences work in the same way.
    const float start[4] = {200, 100, 0, 128}, diff[4] = {-200, 0, 100, -128}, radius[4] = {20, 20, 0, 0};
    const float plane[4] = {0, 1, 0, -10}, right[4] = {1, 0, 0, 0}, up[4] = {0, 1, 0, 0};
    put(top, head);
    put(top + 1, start);
    put(top + 2, diff);
    put(top + 3, radius);
    put(top + 4, plane);
    put(top + 5, right);
    put(top + 6, up);
    // A particle takes three quadwords. The age is the w of the first, and the third holds the
    // part of the texture for its frame.
    const float particles[3][3][4] = {
        {{100, 50, 10, 0.0f}, {0, 0, 0, 0}, {0, 0, 0.5f, 1}},
        {{100, 5, 10, 0.5f}, {0, 0, 0, 0}, {0, 0, 1, 1}},  // below y = 10
        {{300, 60, 10, 0.5f}, {0, 0, 0, 0}, {0.5f, 0, 1, 1}},
    };
    for (std::uint32_t i = 0; i < 3; ++i)
        for (std::uint32_t k = 0; k < 3; ++k) put(top + Vu1Programs::kParticleHeader + i * 3 + k, particles[i][k]);
    Vu1Programs::SetKickSink(&CaptureKick);
    g_Kicked.clear();
    const KvoVuCall call{1, 0, Vu1Programs::kParticleProgram, 0, top, false, vu.data()};
    Vu1Programs::Routine(Vu1Programs::kParticleProgram)(call, nullptr);
    Vu1Programs::SetKickSink(nullptr);
    // One quadword of tag and five for each of two sprites make 11, or 44 words, so the dropped
    // particle leaves no gap.
    ASSERT_EQ(g_Kicked.size(), (1u + 2u * 5u) * 4u);
    EXPECT_EQ(g_Kicked[0] & 0x7FFF, 2u);  // two sprites
    // PRIM starts at bit 47 of the tag, which is bit 15 of its second word. The low three bits of
    // 0x58 are 0, so the type 6 was put in by the program.
    EXPECT_EQ((g_Kicked[1] >> 15) & 7, 6u);  // PRIM sprite with the shader's other bits
    // First: age 0, start colour, half side 20 about (100, 50).
    EXPECT_EQ(g_Kicked[4], 200u);
    EXPECT_EQ(g_Kicked[7], 128u);
    // The corners are the centre less and plus the radius: 100 - 20 = 80 and 50 - 20 = 30, then
    // 100 + 20 = 120.
    EXPECT_EQ(g_Kicked[12], 80u);
    EXPECT_EQ(g_Kicked[13], 30u);
    EXPECT_EQ(g_Kicked[20], 120u);
    // Second drawn: age 0.5, the colour half way, radius 30.
    EXPECT_EQ(g_Kicked[24], 100u);
    // A sprite takes 20 words, so the second starts at word 24. Its blue is 0 + 0.5 x 100 = 50,
    // and its left edge is 300 - 30 = 270.
    EXPECT_EQ(g_Kicked[26], 50u);
    EXPECT_EQ(g_Kicked[32], 270u);
    EXPECT_EQ(std::bit_cast<float>(g_Kicked[28]), 0.5f);  // its frame's u
}
