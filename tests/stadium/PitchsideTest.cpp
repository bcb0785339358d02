// The ball, its shadow, the props and the assistants' flags without a
// scene: the replay blend of the ball's spin, the shadow's blobs under the
// lights, the ball's pictures by weather and language, the props' table and
// culling, the corner switch and the flags' hands.
#include "anim/IAL0_Events.h"
#include "foundation/XmlDocument.h"
#include "render/Camera.h"
#include "render/LightSet.h"
#include "render/frame/DrawList.h"
#include "people/Hands.h"
#include "stadium/ball/BallNode.h"
#include "stadium/props/PitchsideProps.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

float QuatDot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

BallNode::State FreeBall(float x, const Vec4& spin, const Vec4& orientation, int held) {
    BallNode::State s{};
    s.position = {x, 20.0f, 0.0f, 1.0f};
    s.angularVelocity = spin;
    s.orientation = orientation;
    s.held = held;
    return s;
}

TEST(BallNodeReplay, AFreeBallKeepsSpinningAboutItsAxisAndAHeldOneSlerps) {
    BallNode ball;
    const Vec4 identity{0, 0, 0, 1};
    // Half a turn about y between the recorded frames: the blend at 0.5 has
    // turned a quarter of the spin's frame angle, not halfway to the next
    // recorded orientation.
    const float s = std::sin(0.5f), c = std::cos(0.5f);
    const Vec4 next{0, s, 0, c};
    BallNode::State a = FreeBall(0.0f, {0.0f, 50.0f, 0.0f, 0.0f}, identity, 0);
    BallNode::State b = FreeBall(100.0f, {0.0f, 50.0f, 0.0f, 0.0f}, next, 0);
    ball.Interpolate(&a, &b, 0.5f);
    EXPECT_FLOAT_EQ(ball.m_Position.x, 50.0f);
    const float half = 0.5f * 50.0f * 0.5f * BallNode::ms_FrameStep;  // half the spun angle
    EXPECT_NEAR(ball.m_Orientation.y, std::sin(half), 1e-5f);
    EXPECT_NEAR(ball.m_Orientation.w, std::cos(half), 1e-5f);
    // Held: the shorter arc from the first to the second, even when the
    // second is given negated.
    b.held = 1;
    b.orientation = {0, -s, 0, -c};
    ball.Interpolate(&a, &b, 0.5f);
    EXPECT_NEAR(std::fabs(QuatDot(ball.m_Orientation, {0, std::sin(0.25f), 0, std::cos(0.25f)})), 1.0f, 1e-5f);
    // Nearly equal orientations fall back to the linear blend.
    EXPECT_NEAR(QuatDot(BallQuatSlerp(identity, identity, 0.3f), identity), 1.0f, 1e-6f);
}

TEST(BallNodeReplay, SaveStateWritesTheSliceLayout) {
    BallNode ball;
    ball.m_Position = {1, 2, 3, 1};
    ball.m_Speed = 7.0f;
    ball.m_Held = 1;
    unsigned char slice[BallNode::kStateBytes] = {};
    ball.SaveState(slice);
    float x = 0, speed = 0;
    std::int32_t held = 0;
    std::memcpy(&x, slice + 0, 4);
    std::memcpy(&speed, slice + 64, 4);
    std::memcpy(&held, slice + 96, 4);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(speed, 7.0f);
    EXPECT_EQ(held, 1);
}

struct ShadowLights {
    LightSet set;
    DirectionalLight* lights[3];
    ShadowLights() {
        for (int i = 0; i < 3; ++i) {
            lights[i] = new DirectionalLight(nullptr);
            lights[i]->m_ShadowColour = 0x80101010u;
            set.m_pLights[i] = lights[i];
        }
        set.m_nLights = 3;
    }
};

TEST(BallShadow, OneBlobPerShadowCastingLightThatIsNotLevel) {
    ShadowLights l;
    l.lights[0]->m_Direction = {0.0f, 1.0f, 0.0f, 0.0f};  // overhead
    l.lights[1]->m_Direction = {1.0f, 0.0f, 0.0f, 0.0f};  // level: no blob
    l.lights[2]->m_Direction = {0.0f, 1.0f, 1.0f, 0.0f};  // from 45 degrees
    BallShadowNode shadow;
    shadow.UpdateBlobs({100.0f, 200.0f, 0.0f, 1.0f}, &l.set);
    ASSERT_EQ(shadow.m_BlobCount, 2);
    EXPECT_FLOAT_EQ(shadow.m_Blobs[0].centre.x, 100.0f);
    EXPECT_FLOAT_EQ(shadow.m_Blobs[1].centre.z, -200.0f);
    EXPECT_FLOAT_EQ(shadow.m_Blobs[0].radius, 18.0f);
    // Fade 1 - 200^2/360000 of the shadow colour's alpha, RGB kept.
    EXPECT_EQ(shadow.m_Blobs[0].colour >> 24, static_cast<unsigned>(128 * (1.0f - 40000.0f / 360000.0f)));
    EXPECT_EQ(shadow.m_Blobs[0].colour & 0xFFFFFFu, 0x101010u);
    // A light that casts no shadow gives none; 600 units up, none is left.
    l.lights[0]->m_CastShadow = false;
    shadow.UpdateBlobs({0.0f, 200.0f, 0.0f, 1.0f}, &l.set);
    EXPECT_EQ(shadow.m_BlobCount, 1);
    shadow.UpdateBlobs({0.0f, 600.0f, 0.0f, 1.0f}, &l.set);
    EXPECT_EQ(shadow.m_BlobCount, 0);
    shadow.UpdateBlobs({0.0f, 10.0f, 0.0f, 1.0f}, nullptr);
    EXPECT_EQ(shadow.m_BlobCount, 0);
}

TEST(BallTextures, TheMatchPicksByWeatherTimeOfDayAndLanguage) {
    struct Case {
        int weather, timeOfDay, language;
        const char *environment, *ball;
    };
    const Case cases[] = {
        {0, 0, 0, "_ball_env_day1.pim", nullptr},         {2, 0, 0, "_ball_env_night1.pim", nullptr},
        {0, 1, 0, "_ball_env_night1.pim", nullptr},       {3, 0, 0, "_ball_env_day1.pim", "ballsnow.pim"},
        {3, 0, 3, "_ball_env_day1.pim", "ball_spanish_snow.pim"}, {1, 0, 3, "_ball_env_day1.pim", "ball_spanish.pim"},
    };
    for (const Case& c : cases) {
        const BallTextureChoice got = ChooseBallTextures(c.weather, c.timeOfDay, c.language);
        EXPECT_STREQ(got.environment, c.environment) << c.weather << " " << c.timeOfDay << " " << c.language;
        EXPECT_EQ(got.ball == nullptr, c.ball == nullptr);
        if (got.ball && c.ball) EXPECT_STREQ(got.ball, c.ball);
    }
}

TEST(SceneProps, AHiddenPropIsCulledAndItsPostClothStaysStill) {
    {
        SceneProp card("REDCARDPRIM", 0);
        SceneProp post("POST_high", SceneProp::kClothPost);
        EXPECT_EQ(SceneProp::Get(0), &card);
        EXPECT_EQ(SceneProp::Get(SceneProp::kClothPost), &post);
        EXPECT_EQ(SceneProp::Get(13), nullptr);
        DrawList list;
        const Camera camera;
        EXPECT_EQ(card.Cull(list, camera), 0);
        ASSERT_NE(post.m_pCloth, nullptr);
        post.Update();
        EXPECT_EQ(post.m_pCloth->m_bFrozen, 1);
        EXPECT_FALSE(post.m_pCloth->ShouldSimulate());
        // Shown: drawn, placed, the cloth hangs 125 up the post.
        post.m_Visible = 1;
        post.m_Position = {500.0f, 0.0f, 200.0f, 1.0f};
        post.Update();
        EXPECT_EQ(post.Cull(list, camera), 5);
        EXPECT_EQ(post.m_pCloth->m_bFrozen, 0);
        EXPECT_FLOAT_EQ(post.m_pAttach->m[3][0], 500.0f);
        EXPECT_FLOAT_EQ(post.m_pAttach->m[3][1], 125.0f);
        EXPECT_FLOAT_EQ(post.m_pAttach->m[3][2], 210.0f);
    }
    EXPECT_EQ(SceneProp::Get(0), nullptr);
}

TEST(CornerFlags, StandAtTheCorners) {
    for (int corner = 0; corner < 4; ++corner) {
        CornerFlag flag(corner);
        EXPECT_EQ(flag.m_World.m[3][0], CornerFlag::kPositions[corner].x);
        EXPECT_EQ(flag.m_World.m[3][2], CornerFlag::kPositions[corner].z);
    }
    EXPECT_EQ(CornerFlag::kPositions[1].z, -3615.0f);
    EXPECT_EQ(CornerFlag::kPositions[2].x, -5185.0f);
}

// A person whose hand is where the test puts it.
struct FakePerson {
    Matrix44 hand{};
    bool mirrored = false;
    int lastBone = 0;
};

TEST(LinesmanFlags, HandsFollowTheirOwnPersonAndAJumpResetsTheCloth) {
    LinesmanPersonHooks hooks;
    hooks.handMatrix = [](void* p, int bone, Matrix44& out) {
        auto* person = static_cast<FakePerson*>(p);
        person->lastBone = bone;
        out = person->hand;
        return true;
    };
    hooks.mirrored = [](void* p) { return static_cast<FakePerson*>(p)->mirrored; };
    SetLinesmanPersonHooks(hooks);
    FakePerson a, b;
    Matrix44Vu0::Identity(a.hand);
    Matrix44Vu0::Identity(b.hand);
    LinesmanFlag flag(0, &a, "linesman_flag_1");
    EXPECT_EQ(LinesmanFlag::Get(0), &flag);
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kRightHand);
    // Hand changes: the other linesman's and unknown codes change nothing.
    SendHandChange({0, 0, &b});
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kRightHand);
    SendHandChange({7, 0, &a});
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kRightHand);
    SendHandChange({0, 0, &a});
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kLeftHand);
    SendHandChange({1, 0, &a});
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kRightHand);
    // Skeleton events: a mirrored clip asking for the left hand gives the right.
    a.mirrored = true;
    flag.OnSkeletonHandEvent(0, 1);
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kRightHand);
    a.mirrored = false;
    flag.OnSkeletonHandEvent(0, 1);
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kLeftHand);
    flag.OnSkeletonHandEvent(1, 0);
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kLeftHand);
    // The skeleton's call-back: the payload's hand for the flag its user
    // data names; the other flag's index, or a short payload, changes nothing.
    auto send = [](std::uint32_t kind, std::uint32_t hand, std::uint32_t size, int index) {
        const std::uint32_t words[4] = {0, 0, hand, kind};
        std::uint8_t payload[16];
        std::memcpy(payload, words, sizeof payload);
        IAL0_EventStruct e;
        e.id = LinesmanFlag::kHandEvent;
        e.payload = payload;
        e.size = size;
        LinesmanFlag::OnHandSkeletonEvent(0, nullptr, nullptr, &e, reinterpret_cast<void*>(std::intptr_t{index + 1}));
        e.payload = nullptr;  // the stack's
    };
    send(0, 0, 16, 1);
    send(0, 0, 8, 0);
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kLeftHand);
    send(0, 0, 16, 0);
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kRightHand);
    send(0, 1, 16, 0);
    EXPECT_EQ(flag.m_HandBone, LinesmanFlag::kLeftHand);
    flag.Update();
    EXPECT_EQ(a.lastBone, LinesmanFlag::kLeftHand);
    // A small move swings the cloth; a jump of more than a metre resets it.
    const int resets = flag.m_Resets;
    a.hand.m[3][0] = 50.0f;
    flag.Update();
    EXPECT_EQ(flag.m_Resets, resets);
    a.hand.m[3][0] = 500.0f;
    flag.Update();
    EXPECT_EQ(flag.m_Resets, resets + 1);
    SetLinesmanPersonHooks({});
}

TEST(LinesmanFlags, TheHandBonesAreTheSkeletonsHandJoints) {
    // The flag's bones count the person's skeleton's leading matrix: one
    // past the wrist joints the person's hands hang on.
    EXPECT_EQ(LinesmanFlag::kRightHand - 1, kRightHandJoint);
    EXPECT_EQ(LinesmanFlag::kLeftHand - 1, kLeftHandJoint);
}

TEST(LinesmanFlags, DefaultsGiveEachHandItsOffsets) {
    const char* xml =
        "<DEFAULTS><ID value=\"1\"><LEFT><TRANSLATION x=\"1\" y=\"2\" z=\"3\"/></LEFT></ID>"
        "<ID value=\"0\"><RIGHT><TRANSLATION x=\"4\" y=\"5\" z=\"6\"/><ROTATION x=\"nan\"/>"
        "<CLOTH_TRANSLATION x=\"0\" y=\"50\" z=\"0\"/></RIGHT></ID></DEFAULTS>";
    std::vector<std::uint8_t> image = testsupport::CompileXml(xml);
    XmlDocument doc;
    ASSERT_TRUE(doc.Attach(image.data(), image.size()));
    LinesmanFlag flag("linesman_flag_1");
    flag.LoadDefaults(doc.RootNode());
    EXPECT_FLOAT_EQ(flag.m_Hold[1].m[3][0], 4.0f);
    EXPECT_FLOAT_EQ(flag.m_Hold[1].m[3][2], 6.0f);
    EXPECT_FLOAT_EQ(flag.m_Hold[1].m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(flag.m_ClothOffset[1].m[3][1], 50.0f);
    EXPECT_FLOAT_EQ(flag.m_Hold[0].m[3][0], 0.0f);  // ID 1's left hand is another flag's
    // A flag standing by itself keeps its place frame after frame: the
    // offsets apply to where it stands, not to the last frame's matrix.
    flag.m_Stand.m[3][0] = 100.0f;
    for (int f = 0; f < 3; ++f) flag.Update();
    EXPECT_FLOAT_EQ(flag.m_World.m[3][0], 104.0f);
    EXPECT_FLOAT_EQ(flag.m_World.m[3][2], 6.0f);
}

}  // namespace
