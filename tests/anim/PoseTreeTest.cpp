// Clips sampled into poses: packed rotations, golden matrices of a small
// skeleton, the blend, add and hold cards by their command words, mirrored
// play, clock wrapping, events, root motion and malformed clips.
#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "foundation/FrameScratch.h"
#include "gamedata/WorldFixture.h"

#include "anim/ClipBuilder.h"
#include "anim/HirBuilder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

namespace {

using cliptest::AxisAngle;
using cliptest::Quat;

constexpr float kHalfPi = 1.5707963f;

// A card that records its pose calls and pushes the rest pose.
class CountingCard : public IAL0_Card {
public:
    void ClearEvents() override {}
    void WantEvent(std::uint32_t) override {}
    float GetDuration() const override { return 0.0f; }
    std::uint8_t* EmitPose(const IAL0_JointMask&, std::uint8_t* job, IAL0_PoseProgram& program) override
    {
        ++emitted;
        program.Push(marker);
        return job;
    }
    float GetSyncTimeFirst() const override { return time; }
    float GetSyncTimeSecond() const override { return time; }
    float GetSyncTimeThird() const override { return time; }
    int GetType() const override { return 99; }

    std::uint32_t marker = IAL0_PoseProgram::kPushPose;
    int emitted = 0;
};

class PoseTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        IAL0_CreatePools();
        const auto bytes = hirtest::Image(1, hirtest::Chain(3));
        ASSERT_TRUE(chain.Parse(nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }
    void TearDown() override
    {
        EXPECT_EQ(IAL0_AnimatedSkeleton::CountLive(), 0);
        EXPECT_EQ(IAL0_EventStruct::g_Pool->GetUsed(), 0u);
    }

    // The clip described, kept alive in the fixture.
    IAL0_Animation& Clip(const cliptest::Clip& desc)
    {
        records.push_back(cliptest::Build(desc));
        const auto& bytes = records.back();
        const ChunkRecord* record = ChunkRecord::At(bytes.data(), bytes.size());
        clips.emplace_back();
        EXPECT_TRUE(clips.back().InitFromRecord(record));
        return clips.back();
    }

    static std::vector<std::uint32_t> Words(IAL0_Card& card, std::uint32_t joints = 4)
    {
        alignas(64) static std::uint8_t jobs[16384];
        IAL0_PoseProgram program;
        program.jointCount = joints;
        program.jobEnd = jobs + sizeof jobs;
        card.EmitPose(IAL0_JointMask::AllOf(joints), jobs, program);
        return {program.words, program.words + program.count};
    }

    static Vec4 Position(const IAL0_AnimatedSkeleton* s, int joint)
    {
        Matrix44 m;
        s->GetWorldMatrix(joint, m);
        return Vec4{m.m[3][0], m.m[3][1], m.m[3][2], 1.0f};
    }

    // A clip turning joint 1 of the chain about z from 0 to `angle` over
    // three frames keyed on even frames (keys at frames 0 and 2).
    cliptest::Clip Turning(float angle)
    {
        cliptest::Clip c;
        c.rotationMask = 0x2;
        c.keys = {{{Quat{}}, {}}, {{AxisAngle(0, 0, 1, angle)}, {}}};
        return c;
    }

    // A clip turning joints 1 and 2 and moving joints 0 and 2 over three
    // frames keyed on even frames.
    cliptest::Clip Moving()
    {
        cliptest::Clip c;
        c.rotationMask = 0x6;
        c.translationMask = 0x5;
        c.keys = {{{Quat{}, Quat{}}, {{0, 0, 0}, {0, 1, 0}}},
                  {{AxisAngle(1, 0, 0, 0.7f), AxisAngle(0, 1, 0, -0.4f)}, {{5, 0, 2}, {0, 3, 1}}}};
        return c;
    }

    SkeletonHierarchy chain;
    std::vector<std::vector<std::uint8_t>> records;
    std::deque<IAL0_Animation> clips;
};

TEST(PackedRotationTest, DecodingAnEncodedRotationComesBackWithinThePackingsStep)
{
    const Quat table[] = {
        Quat{},
        AxisAngle(1, 0, 0, 0.3f),
        AxisAngle(0, 1, 0, -1.2f),
        AxisAngle(0, 0, 1, 3.1f),
        AxisAngle(0.57735027f, 0.57735027f, 0.57735027f, 2.0f),
        AxisAngle(0.0f, 0.6f, -0.8f, 0.05f),
        AxisAngle(-0.8f, 0.0f, 0.6f, 1.57f),
    };
    for (const Quat& q : table) {
        const Vec4 d = IAL0_DecodeRotation(cliptest::Pack(q));
        // The same rotation up to sign: |dot| near 1 (a step of pi / 1023 in
        // the axis or pi / 2047 in the angle).
        const float dot = std::fabs(d.x * q.x + d.y * q.y + d.z * q.z + d.w * q.w);
        EXPECT_GT(dot, 0.9999f) << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w, 1.0f, 1e-5f);
    }
}

TEST(PackedRotationTest, ARotationDecodedAgainAfterOthersIsTheSame)
{
    // Decoded rotations are kept by their packed word: words that share a
    // place in the cache, and the first again after them, decode alike.
    std::vector<std::uint32_t> words;
    for (std::uint32_t i = 0; i < 20000; i += 7) {
        words.push_back(i * 2654435761u);
    }
    std::vector<Vec4> first;
    for (const std::uint32_t w : words) {
        first.push_back(IAL0_DecodeRotation(w));
    }
    for (std::size_t k = words.size(); k-- > 0;) {
        const Vec4 again = IAL0_DecodeRotation(words[k]);
        EXPECT_EQ(std::memcmp(&again, &first[k], sizeof again), 0) << words[k];
    }
}

TEST_F(PoseTreeTest, ATwoKeyClipGivesGoldenMatricesAtFractionsZeroHalfAndOne)
{
    IAL0_Animation& clip = Clip(Turning(kHalfPi));
    ASSERT_TRUE(clip.HasKeys());
    IAL0_AnimationCard* card = IAL0_AnimationCard::Create(&clip, 0.0f);
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(card && s && s->SetHierarchy(&chain));
    s->SetRootCard(card);
    struct Golden {
        float time;  // frames 0, 1 (half way between the keys) and 2
        float angle;
    };
    for (const Golden g : {Golden{0.0f, 0.0f}, Golden{20.0f, kHalfPi / 2}, Golden{40.0f, kHalfPi}}) {
        card->SetTime(g.time);
        IAL0_BeginFrame();
        IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
        const float c = std::cos(g.angle), sn = std::sin(g.angle);
        // Joint 2's model matrix: rotated by joint 1, one unit along its x.
        const float golden[4][4] = {{c, sn, 0, 0}, {-sn, c, 0, 0}, {0, 0, 1, 0}, {1 + c, sn, 0, 1}};
        const Matrix44& m = s->ModelMatrix(2);
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_NEAR(m.m[r][k], golden[r][k], 5e-3f) << "t=" << g.time << " [" << r << "][" << k << "]";
            }
        }
        EXPECT_NEAR(Position(s, 3).x, 1 + 2 * c, 1e-2f);
        EXPECT_NEAR(Position(s, 3).y, 2 * sn, 1e-2f);
        IAL0_EndFrame();
    }
    s->SetRootCard(nullptr);
    delete s;
    delete card;
}

TEST_F(PoseTreeTest, ABlendCardEmitsOnlyOneChildNearItsEndsAndBothBetween)
{
    CountingCard a, b;
    a.marker = 41;
    b.marker = 42;
    const std::uint32_t half = std::bit_cast<std::uint32_t>(0.5f);
    struct Case {
        float weight;
        std::vector<std::uint32_t> words;
    };
    for (const Case& c : {Case{0.00005f, {41}}, Case{0.99995f, {42}}, Case{0.5f, {41, 42, 5, half}}}) {
        IAL0_BlendCard* blend = IAL0_BlendCard::Create(&a, &b, c.weight);
        ASSERT_NE(blend, nullptr);
        EXPECT_EQ(Words(*blend), c.words) << c.weight;
        blend->mirrored = 1;
        std::vector<std::uint32_t> mirrored = {4};
        mirrored.insert(mirrored.end(), c.words.begin(), c.words.end());
        mirrored.push_back(3);
        EXPECT_EQ(Words(*blend), mirrored);
        delete blend;
    }
}

TEST_F(PoseTreeTest, AnAddCardComposesRotationsAndAHoldCardPosesItsChildOnce)
{
    // Joint 1 turns a quarter about z in A and another quarter in B: added,
    // half a turn.
    IAL0_AnimationCard* a = IAL0_AnimationCard::Create(&Clip(Turning(kHalfPi)), 0.0f);
    IAL0_AnimationCard* b = IAL0_AnimationCard::Create(&Clip(Turning(kHalfPi)), 0.0f);
    a->SetTime(40.0f);
    b->SetTime(40.0f);
    IAL0_AddCard add(a, b);
    const std::vector<std::uint32_t> words = Words(add);
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[2], 1u);
    EXPECT_EQ(words[4], 8u);
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(s && s->SetHierarchy(&chain));
    s->SetRootCard(&add);
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_NEAR(Position(s, 2).x, 0.0f, 1e-2f);  // joint 1 at x 1, joint 2 one back along -x
    EXPECT_NEAR(Position(s, 2).y, 0.0f, 1e-2f);

    // The hold card captures A's pose at its first evaluation and shows it
    // while A moves on.
    CountingCard counting;
    IAL0_HoldPositionCard countingHold(&counting);
    Words(countingHold);
    const std::vector<std::uint32_t> later = Words(countingHold);
    EXPECT_EQ(counting.emitted, 1);
    EXPECT_EQ(later, (std::vector<std::uint32_t>{11, static_cast<std::uint32_t>(countingHold.slot)}));

    IAL0_HoldPositionCard hold(a);
    s->SetRootCard(&hold);
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    const Vec4 held = Position(s, 2);
    a->SetTime(0.0f);
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_NEAR(Position(s, 2).x, held.x, 1e-4f);
    EXPECT_NEAR(Position(s, 2).y, held.y, 1e-4f);
    s->SetRootCard(nullptr);
    delete s;
    delete a;
    delete b;
}

TEST_F(PoseTreeTest, MirroredPlayPosesTheOtherSideReflected)
{
    // Root joint 1 "Mid" with "L_Arm" (+x) and "R_Arm" (-x).
    const auto bytes = hirtest::Image(1, {{"ROOT", "Mid", "", 0, 1, 0},
                                          {"Mid", "L_Arm", "", 1, 0, 0},
                                          {"Mid", "R_Arm", "", -1, 0, 0},
                                          {"L_Arm", "L_Hand", "", 1, 0, 0},
                                          {"R_Arm", "R_Hand", "", -1, 0, 0}});
    SkeletonHierarchy body;
    ASSERT_TRUE(body.Parse(nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    EXPECT_EQ(body.MirrorOf(2), 3u);
    EXPECT_EQ(body.MirrorOf(5), 4u);
    EXPECT_EQ(body.MirrorOf(1), 1u);
    // A second joint of a paired name stays its own mirror.
    const auto twice = hirtest::Image(1, {{"ROOT", "L_A", ""}, {"ROOT", "R_A", ""}, {"ROOT", "L_A", ""}});
    SkeletonHierarchy repeated;
    ASSERT_TRUE(repeated.Parse(nullptr, twice.data(), static_cast<std::uint32_t>(twice.size())));
    EXPECT_EQ(repeated.MirrorOf(1), 2u);
    EXPECT_EQ(repeated.MirrorOf(2), 1u);
    EXPECT_EQ(repeated.MirrorOf(3), 3u);
    // The left arm turns up a quarter about z: the left hand rises.
    cliptest::Clip desc;
    desc.rotationMask = 0x4;
    desc.keys = {{{AxisAngle(0, 0, 1, kHalfPi)}, {}}, {{AxisAngle(0, 0, 1, kHalfPi)}, {}}};
    IAL0_AnimationCard* card = IAL0_AnimationCard::Create(&Clip(desc), 0.0f);
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(card && s && s->SetHierarchy(&body));
    s->SetRootCard(card);
    for (const std::uint32_t mirrored : {0u, 1u}) {
        card->mirrored = mirrored;
        IAL0_BeginFrame();
        IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
        const int raised = mirrored != 0 ? 5 : 4;
        const int still = mirrored != 0 ? 4 : 5;
        EXPECT_NEAR(Position(s, raised).y, 2.0f, 1e-2f) << mirrored;
        EXPECT_NEAR(std::fabs(Position(s, raised).x), 1.0f, 1e-2f);
        EXPECT_NEAR(Position(s, still).y, 1.0f, 1e-2f);
        EXPECT_NEAR(std::fabs(Position(s, still).x), 2.0f, 1e-2f);
    }
    s->SetRootCard(nullptr);
    delete s;
    delete card;
}

TEST_F(PoseTreeTest, ALoopingClockSubtractsWholeLengthsSoTheEndStaysTheEnd)
{
    cliptest::Clip desc;
    desc.frames = 31;
    desc.rate = 30.0f;
    IAL0_AnimationCard* card = IAL0_AnimationCard::Create(&Clip(desc), 0.0f);
    ASSERT_NE(card, nullptr);
    EXPECT_FLOAT_EQ(card->GetDuration(), 1000.0f);
    struct Case {
        float from, step, time;
        bool wrapped;
    };
    for (const Case& c : {Case{990, 20, 10, true}, Case{1000, 1000, 1000, true}, Case{500, 500, 1000, false},
                          Case{10, -20, 990, true}, Case{0, 5000.5f, 0.5f, true}}) {
        card->SetTime(c.from);
        card->Advance(c.step);
        EXPECT_NEAR(card->GetTime(), c.time, 1e-2f) << c.from << " + " << c.step;
        EXPECT_EQ((card->flags & IAL0_AnimationCard::kWrapped) != 0, c.wrapped) << c.from << " + " << c.step;
    }
    delete card;

    // A clip of almost no length with an event, far ahead or by a step that
    // is not a number: the clock and the cursor stay inside it at once.
    cliptest::Clip tiny;
    tiny.rate = 1e30f;
    tiny.events = {{128, {{1, 0}}}};
    IAL0_AnimationCard* fast = IAL0_AnimationCard::Create(&Clip(tiny), 0.0f);
    fast->WantEvent(128);
    for (const float step : {1e6f, -3e7f, std::nanf("")}) {
        fast->Advance(step);
        EXPECT_GE(fast->GetTime(), 0.0f);
        EXPECT_LE(fast->GetTime(), fast->GetDuration());
        ASSERT_EQ(fast->eventCursors.size(), 1u);
        EXPECT_LE(fast->eventCursors[0].time, fast->GetDuration());
    }
    delete fast;
}

// Events ------------------------------------------------------------------

struct Heard {
    std::uint32_t id, kind, chain;
    float time;
};

int Listen(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct* e, void* user)
{
    std::uint32_t kind = 0;
    if (e->payload != nullptr && e->size >= 16) std::memcpy(&kind, e->payload + 12, 4);
    static_cast<std::vector<Heard>*>(user)->push_back(Heard{e->id, kind, e->chain, e->time});
    return 0;
}

class EventTest : public PoseTreeTest {
protected:
    // 31 frames at rate 30 (1000 ms), events of id 128 at frames 0 and 15.
    cliptest::Clip Eventful(std::vector<cliptest::Event> events = {{0, 7}, {15, 8}})
    {
        cliptest::Clip c;
        c.frames = 31;
        c.rate = 30.0f;
        c.events = {{128, events}};
        return c;
    }
    std::vector<std::uint32_t> Kinds() const
    {
        std::vector<std::uint32_t> k;
        for (const Heard& h : heard) k.push_back(h.kind);
        return k;
    }

    std::vector<Heard> heard;
};

TEST_F(EventTest, CursorsQueueWhatTheClockPassesAcrossLoopsBothWaysAndAtExactTimes)
{
    IAL0_AnimationCard* card = IAL0_AnimationCard::Create(&Clip(Eventful()), 0.0f);
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(card && s && s->SetHierarchy(&chain));
    card->SetTime(100.0f);
    s->SetRootCard(card);
    ASSERT_TRUE(s->SubscribeEvent(128, &heard, Listen));
    const auto frame = [&](float dt) {
        heard.clear();
        IAL0_BeginFrame();
        s->AdvanceRootCard(dt);
        IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
        return Kinds();
    };
    EXPECT_EQ(frame(300), (std::vector<std::uint32_t>{}));   // 100 -> 400
    EXPECT_EQ(frame(200), (std::vector<std::uint32_t>{8}));  // -> 600 passes frame 15 (500 ms)
    EXPECT_EQ(frame(500), (std::vector<std::uint32_t>{7}));  // -> 100 across the end: stamp 0 again
    EXPECT_EQ(frame(-200), (std::vector<std::uint32_t>{7})); // backwards across 0 -> 900
    EXPECT_EQ(frame(-500), (std::vector<std::uint32_t>{8})); // -> 400 back over 500
    // Setting the time exactly onto an event queues it at once.
    card->SetTime(500.0f);
    EXPECT_EQ(frame(0), (std::vector<std::uint32_t>{8}));
    s->SetRootCard(nullptr);
    delete s;
    delete card;
}

TEST_F(EventTest, ABlendDeliversPairedEventsInChainOrderAndDropsThoseWithoutAPartner)
{
    IAL0_AnimationCard* a = IAL0_AnimationCard::Create(&Clip(Eventful({{15, 1}})), 0.0f);
    IAL0_AnimationCard* b = IAL0_AnimationCard::Create(&Clip(Eventful({{15, 2}})), 0.0f);
    IAL0_AnimationCard* silent = IAL0_AnimationCard::Create(&Clip(Eventful({})), 0.0f);
    IAL0_BlendCard* blend = IAL0_BlendCard::Create(a, b, 0.5f);
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(a && b && silent && blend && s && s->SetHierarchy(&chain));
    ASSERT_TRUE(s->SubscribeEvent(128, &heard, Listen));
    s->SetRootCard(blend);
    IAL0_BeginFrame();
    s->AdvanceRootCard(600.0f);
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    // A's event first, B's as the last of the chain, then the merged one
    // with B's payload.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].chain, IAL0_EventStruct::kFirst);
    EXPECT_EQ(heard[0].kind, 1u);
    EXPECT_EQ(heard[1].chain, IAL0_EventStruct::kLast);
    EXPECT_EQ(heard[1].kind, 2u);
    EXPECT_EQ(heard[2].chain, IAL0_EventStruct::kSingle);
    EXPECT_EQ(heard[2].kind, 2u);

    // A second child that raises nothing: nothing is reported.
    heard.clear();
    blend->childB = silent;
    a->SetTime(0.0f);
    silent->SetTime(0.0f);
    s->SetRootCard(blend);
    IAL0_BeginFrame();
    s->AdvanceRootCard(600.0f);
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_TRUE(heard.empty());
    s->SetRootCard(nullptr);
    delete s;
    delete blend;
    delete silent;
    delete b;
    delete a;
}

TEST_F(EventTest, TheLastUnsubscribeRemovesTheIdsElement)
{
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_NE(s, nullptr);
    int other = 0;
    s->SubscribeEvent(128, &heard, Listen);
    s->SubscribeEvent(128, &heard, Listen);  // a second call for the same user
    s->SubscribeEvent(131, &other, Listen);
    ASSERT_EQ(s->Subscriptions().size(), 2u);
    EXPECT_EQ(s->Subscriptions()[0]->subscribers.size(), 2u);
    const std::uint32_t before = AL0_EventElem::g_Pool->GetUsed();
    s->UnsubscribeEvent(128, &heard);
    ASSERT_EQ(s->Subscriptions().size(), 1u);
    EXPECT_EQ(AL0_EventElem::g_Pool->GetUsed(), before - 1);
    s->SubscribeEvent(128, &heard, Listen);
    ASSERT_EQ(s->Subscriptions().size(), 2u);
    EXPECT_EQ(s->Subscriptions()[1]->id, 128u);  // a new element at the end
    IAL0_DetachAllCards();
    EXPECT_TRUE(s->Subscriptions().empty());
    delete s;
    EXPECT_EQ(AL0_EventElem::g_Pool->GetUsed(), before - 2);
}

// Evaluation ----------------------------------------------------------------

TEST_F(PoseTreeTest, ASkeletonIsEvaluatedOnceAFrameAndSwitchesSetsAtTheFramesEnd)
{
    CountingCard card;
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(s && s->SetHierarchy(&chain));
    s->SetRootCard(&card);
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_EQ(card.emitted, 1);
    const Matrix44* written = s->CurrentMatrices();
    const float x = written[3].m[3][0];
    IAL0_EndFrame();
    // The frame on screen keeps the set just written; the next frame writes
    // the other.
    EXPECT_EQ(s->DrawnMatrices(), written);
    EXPECT_NE(s->CurrentMatrices(), written);
    EXPECT_FLOAT_EQ(s->DrawnMatrices()[3].m[3][0], x);
    // A skeleton not evaluated in a frame keeps its set.
    IAL0_BeginFrame();
    IAL0_EndFrame();
    EXPECT_EQ(s->DrawnMatrices(), written);
    s->SetRootCard(nullptr);
    delete s;
}

TEST_F(PoseTreeTest, TheFramesDrawingBuiltBeforeTheSetsSwitchShowsThePoseJustWritten)
{
    // The people are drawn while the frame runs, before its end switches
    // the sets: the drawn joints must be those of the root just placed, in
    // every frame of a skeleton posed every other frame (a cut-scene's).
    CountingCard card;
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(s && s->SetHierarchy(&chain));
    s->SetRootCard(&card);
    for (int frame = 0; frame < 4; ++frame) {
        IAL0_BeginFrame();
        const Matrix44* latest = s->DrawnMatrices();
        if (frame % 2 == 0) {
            IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
            latest = s->CurrentMatrices();
        }
        EXPECT_EQ(s->DrawnMatrices(), latest) << frame;
        IAL0_EndFrame();
        EXPECT_EQ(s->DrawnMatrices(), latest) << frame;
    }
    s->SetRootCard(nullptr);
    delete s;
}

TEST_F(PoseTreeTest, ADeferredSkeletonGivesTheMatricesOfAnEagerOneWhenRead)
{
    // Each case: a skeleton working its matrices out at once and one that
    // defers them, posed by like trees: a clip; a hold card, which stores and
    // recalls a pose as its program runs; a blend of the clip and a mirrored
    // clip moving two joints, whose pose is written from the cards' state
    // when the matrices are read, after the cards have moved on.
    IAL0_Animation& clip = Clip(Turning(kHalfPi));
    IAL0_Animation& moving = Clip(Moving());
    enum Tree { kClip, kHold, kBlend };
    for (const Tree tree : {kClip, kHold, kBlend}) {
        IAL0_AnimationCard* cards[2] = {IAL0_AnimationCard::Create(&clip, 0.0f),
                                        IAL0_AnimationCard::Create(&clip, 0.0f)};
        IAL0_AnimationCard* others[2] = {IAL0_AnimationCard::Create(&moving, 0.0f),
                                         IAL0_AnimationCard::Create(&moving, 0.0f)};
        IAL0_AnimatedSkeleton* skeletons[2] = {IAL0_AnimatedSkeleton::Create(), IAL0_AnimatedSkeleton::Create()};
        std::unique_ptr<IAL0_HoldPositionCard> holds[2];
        IAL0_BlendCard* blends[2] = {nullptr, nullptr};
        for (int k = 0; k < 2; ++k) {
            ASSERT_TRUE(cards[k] && others[k] && skeletons[k] && skeletons[k]->SetHierarchy(&chain));
            others[k]->mirrored = 1;
            IAL0_Card* root = cards[k];
            if (tree == kHold) {
                holds[k] = std::make_unique<IAL0_HoldPositionCard>(cards[k]);
                root = holds[k].get();
            } else if (tree == kBlend) {
                blends[k] = IAL0_BlendCard::Create(cards[k], others[k], 0.4f);
                ASSERT_NE(blends[k], nullptr);
                root = blends[k];
            }
            skeletons[k]->SetRootCard(root);
        }
        skeletons[1]->deferMatrices = true;
        const auto same = [&](const Matrix44* a, const Matrix44* b) {
            return std::memcmp(a, b, chain.joints.count * sizeof(Matrix44)) == 0;
        };
        // Frame 2 is read before its end and before frame 1, which is read
        // only once frame 2 has been evaluated; the others only on screen.
        // Frame 3 reads one joint first: the rest follow as they were.
        for (const float t : {0.0f, 20.0f, 40.0f, 30.0f}) {
            IAL0_BeginFrame();
            for (int k = 0; k < 2; ++k) {
                cards[k]->SetTime(t);
                others[k]->SetTime(t * 0.5f);
                IAL0_UpdateHierarchy(skeletons[k], IAL0_AnimatedSkeleton::kAllSteps);
                cards[k]->SetTime(t + 10.0f);
                others[k]->SetTime(t + 10.0f);
            }
            if (t == 40.0f) {
                const Matrix44& joint = skeletons[1]->PosedJoint(skeletons[1]->joints.buffer, 2);
                EXPECT_EQ(std::memcmp(&joint, &skeletons[0]->CurrentMatrices()[2], sizeof joint), 0) << tree;
                EXPECT_TRUE(same(skeletons[0]->CurrentMatrices(), skeletons[1]->CurrentMatrices())) << tree;
            }
            if (t == 20.0f) {
                EXPECT_TRUE(same(skeletons[0]->CurrentMatrices(), skeletons[1]->CurrentMatrices())) << tree;
                Matrix44 a, b;
                skeletons[0]->GetWorldMatrix(3, a);
                skeletons[1]->GetWorldMatrix(3, b);
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << tree;
            }
            EXPECT_TRUE(same(skeletons[0]->DrawnMatrices(), skeletons[1]->DrawnMatrices())) << tree << " " << t;
            IAL0_EndFrame();
        }
        for (int k = 0; k < 2; ++k) {
            skeletons[k]->SetRootCard(nullptr);
            delete skeletons[k];
            holds[k].reset();
            delete blends[k];
            delete cards[k];
            delete others[k];
        }
    }
}

TEST_F(PoseTreeTest, ASnapshotWritesWhatItsTreeWrites)
{
    // A clip, a blend of two clips (one mirrored) and blends with that blend
    // as child A or as child B: the snapshot of each tree writes the words
    // and job records the tree writes.
    IAL0_Animation& turning = Clip(Turning(kHalfPi));
    IAL0_Animation& moving = Clip(Moving());
    IAL0_AnimationCard* a = IAL0_AnimationCard::Create(&turning, 0.0f);
    IAL0_AnimationCard* b = IAL0_AnimationCard::Create(&moving, 0.0f);
    IAL0_AnimationCard* c = IAL0_AnimationCard::Create(&turning, 0.0f);
    ASSERT_TRUE(a && b && c);
    a->SetTime(10.0f);
    b->SetTime(20.0f);
    b->mirrored = 1;
    c->SetTime(35.0f);
    IAL0_BlendCard* inner = IAL0_BlendCard::Create(a, b, 0.3f);
    IAL0_BlendCard* onA = IAL0_BlendCard::Create(inner, c, 0.6f);
    IAL0_BlendCard* onB = IAL0_BlendCard::Create(c, inner, 0.5f);
    ASSERT_TRUE(inner && onA && onB);
    alignas(64) static std::uint8_t jobs[2][16384];
    for (IAL0_Card* tree : std::initializer_list<IAL0_Card*>{a, inner, onA, onB}) {
        IAL0_CardSnapshot snapshot;
        ASSERT_TRUE(snapshot.Take(tree));
        IAL0_PoseProgram programs[2];
        std::uint8_t* ends[2];
        for (int k = 0; k < 2; ++k) {
            std::memset(jobs[k], 0, sizeof jobs[k]);
            programs[k].jointCount = chain.joints.count;
            programs[k].jobEnd = jobs[k] + sizeof jobs[k];
            const IAL0_JointMask mask = IAL0_JointMask::AllOf(chain.joints.count);
            ends[k] = k == 0 ? tree->EmitPose(mask, jobs[k], programs[k]) : snapshot.EmitPose(mask, jobs[k], programs[k]);
            ASSERT_NE(ends[k], nullptr);
        }
        ASSERT_EQ(programs[1].count, programs[0].count);
        EXPECT_EQ(std::memcmp(programs[1].words, programs[0].words, sizeof programs[0].words), 0);
        ASSERT_EQ(ends[1] - jobs[1], ends[0] - jobs[0]);
        EXPECT_EQ(std::memcmp(jobs[1], jobs[0], static_cast<std::size_t>(ends[0] - jobs[0])), 0);
    }
    delete onB;
    delete onA;
    delete inner;
    delete c;
    delete b;
    delete a;
}

TEST_F(PoseTreeTest, AClipsJobHoldsEachJointsKeysAsTheJointIsSampledAlone)
{
    // Joints with rotations, translations, both or neither: the keys a
    // clip card copies for the whole skeleton pose each joint as sampling
    // that joint alone does, and the root's translation alone is the
    // translation of its pose, mirrored or not.
    cliptest::Clip desc;
    desc.rotationMask = 0xa;     // joints 1 and 3
    desc.translationMask = 0x7;  // joints 0, 1 and 2
    desc.keys = {{{Quat{}, AxisAngle(0, 0, 1, 0.2f)}, {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}},
                 {{AxisAngle(1, 0, 0, 0.9f), AxisAngle(0, 1, 0, 1.3f)}, {{4, 5, 6}, {-1, 0, 2}, {7, 0, -3}}}};
    IAL0_Animation& clip = Clip(desc);
    IAL0_AnimationCard* card = IAL0_AnimationCard::Create(&clip, 0.0f);
    ASSERT_NE(card, nullptr);
    alignas(64) static std::uint8_t jobs[16384];
    const IAL0_PoseProgram::Context context{&chain, jobs, jobs + sizeof jobs};
    for (const std::uint32_t mirrored : {0u, 1u}) {
        card->mirrored = mirrored;
        for (const float t : {0.0f, 10.0f, 30.0f, 55.0f}) {
            card->SetTime(t);
            IAL0_PoseProgram program;
            program.jointCount = chain.joints.count;
            program.jobEnd = jobs + sizeof jobs;
            ASSERT_NE(card->EmitPose(IAL0_JointMask::AllOf(program.jointCount), jobs, program), nullptr);
            program.Push(IAL0_PoseProgram::kWriteMatrix);
            program.Push(IAL0_PoseProgram::kEnd);
            for (std::uint32_t j = 1; j < chain.joints.count; ++j) {
                JointPose run, alone;
                ASSERT_TRUE(program.Run(context, j, run));
                const std::uint32_t source = mirrored != 0 ? chain.MirrorOf(j) : j;
                const JointPose rest = source < chain.restPoseCount
                                           ? chain.restPoses[source]
                                           : JointPose{.flags = JointPose::kRotation | JointPose::kTranslation |
                                                                JointPose::kScale};
                clip.SampleJoint(card->time, source, rest, alone);
                if (mirrored != 0) {
                    alone.rotation = Vec4{alone.rotation.x, -alone.rotation.y, -alone.rotation.z, alone.rotation.w};
                    alone.translation.x = -alone.translation.x;
                }
                EXPECT_EQ(std::memcmp(&run.rotation, &alone.rotation, sizeof(Vec4)), 0) << j << " " << t;
                EXPECT_EQ(std::memcmp(&run.translation, &alone.translation, sizeof(Vec4)), 0) << j << " " << t;
            }
            JointPose root;
            Vec4 translation;
            card->RootPoseAt(card->time, root);
            card->RootTranslationAt(card->time, translation);
            EXPECT_EQ(std::memcmp(&translation, &root.translation, sizeof(Vec4)), 0) << mirrored << " " << t;
        }
    }
    delete card;
}

TEST_F(PoseTreeTest, TranslationsAndRootPosesKeptByFrameGoWhenTheClipIsInitialisedAnew)
{
    // A clip keeps the translations and the root poses it sampled by frame:
    // sampled again they are those of a clip sampling them for the first
    // time, and once the clip is initialised from another record they are
    // that record's.
    cliptest::Clip a;
    a.translationMask = 0x3;  // joints 0 and 1
    a.keys = {{{}, {{1, 2, 3}, {4, 5, 6}}}, {{}, {{-3, 0, 9}, {8, -2, 1}}}};
    cliptest::Clip b = a;
    b.keys = {{{}, {{7, 7, 7}, {0, 1, 0}}}, {{}, {{5, -5, 5}, {2, 2, 2}}}};
    IAL0_Animation& clip = Clip(a);
    const ChunkRecord* recordA = ChunkRecord::At(records.back().data(), records.back().size());
    Clip(b);
    const ChunkRecord* recordB = ChunkRecord::At(records.back().data(), records.back().size());
    const Vec4 rest{0.0f, 0.0f, 0.0f, 1.0f};
    for (const std::uint32_t joint : {0u, 1u}) {
        for (const ChunkRecord* record : {recordA, recordB}) {
            ASSERT_TRUE(clip.InitFromRecord(record));
            for (const float t : {0.0f, 25.0f, 45.0f, 0.0f, 25.0f}) {
                IAL0_Animation first;
                ASSERT_TRUE(first.InitFromRecord(record));
                Vec4 kept, once;
                clip.SampleTranslation(t, joint, rest, kept);
                first.SampleTranslation(t, joint, rest, once);
                EXPECT_EQ(std::memcmp(&kept, &once, sizeof(Vec4)), 0) << t << " " << joint;
                JointPose keptRoot, onceRoot;
                clip.SampleRoot(t, keptRoot);
                first.SampleRoot(t, onceRoot);
                EXPECT_EQ(std::memcmp(&keptRoot.rotation, &onceRoot.rotation, sizeof(Vec4)), 0) << t;
                EXPECT_EQ(std::memcmp(&keptRoot.translation, &onceRoot.translation, sizeof(Vec4)), 0) << t;
                EXPECT_EQ(keptRoot.flags, onceRoot.flags) << t;
            }
        }
    }
}

TEST_F(PoseTreeTest, AnAttachedSkeletonEvaluatesItsParentAndCopiesLinkedJoints)
{
    IAL0_AnimatedSkeleton* body = IAL0_AnimatedSkeleton::Create();
    IAL0_AnimatedSkeleton* extra = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(body && extra && body->SetHierarchy(&chain) && extra->SetHierarchy(&chain));
    body->root.m[3][2] = 4.0f;
    Attachment attachment;
    attachment.parent = body;
    attachment.parentJoint = 1;
    ASSERT_TRUE(attachment.links.Add(3, 2));
    extra->SetAttachment(&attachment);
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(extra, IAL0_AnimatedSkeleton::kAllSteps);
    // The parent was evaluated on the way (its frame is done).
    EXPECT_EQ(body->done, IAL0_AnimatedSkeleton::kAllSteps);
    // Placed on the body's joint 1 (x 1, z 4); joint 3 holds the body's
    // joint 2 model matrix.
    EXPECT_FLOAT_EQ(Position(extra, 1).x, 2.0f);
    EXPECT_FLOAT_EQ(Position(extra, 1).z, 4.0f);
    EXPECT_FLOAT_EQ(extra->ModelMatrix(3).m[3][0], body->ModelMatrix(2).m[3][0]);
    extra->SetAttachment(nullptr);
    delete extra;
    delete body;
}

TEST_F(PoseTreeTest, AChainOfAttachmentsLongerThanTheScratchStackStopsWithoutHarm)
{
    std::vector<IAL0_AnimatedSkeleton*> chainOf;
    std::vector<std::unique_ptr<Attachment>> records;
    for (int i = 0; i < 12; ++i) {
        chainOf.push_back(IAL0_AnimatedSkeleton::Create());
        ASSERT_TRUE(chainOf.back()->SetHierarchy(&chain));
        if (i > 0) {
            records.push_back(std::make_unique<Attachment>());
            records.back()->parent = chainOf[i - 1];
            records.back()->parentJoint = 1;
            chainOf.back()->SetAttachment(records.back().get());
        }
    }
    // A loop as well: the first follows the last.
    records.push_back(std::make_unique<Attachment>());
    records.back()->parent = chainOf.back();
    chainOf.front()->SetAttachment(records.back().get());
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(chainOf.back(), IAL0_AnimatedSkeleton::kAllSteps);
    EXPECT_EQ(FrameScratch::Used(), 0u);
    for (IAL0_AnimatedSkeleton* s : chainOf) {
        s->SetAttachment(nullptr);
        delete s;
    }
}

TEST_F(PoseTreeTest, TheSharedLinkTableRefusesALinkWhenFull)
{
    const int free = JointLinkList::CountFree();
    {
        JointLinkList all;
        for (int i = 0; i < free; ++i) {
            ASSERT_TRUE(all.Add(1, 1));
        }
        EXPECT_FALSE(all.Add(1, 1));
        EXPECT_EQ(all.Count(), static_cast<std::uint32_t>(free));
    }
    EXPECT_EQ(JointLinkList::CountFree(), free);
}

TEST_F(PoseTreeTest, RootMotionPlacesTheSkeletonOrAccumulatesIntoIt)
{
    // Joint 0 travels 10 units along z per frame; the clip loops over 2
    // frames of travel (40 ms).
    cliptest::Clip desc;
    desc.translationMask = 0x1;
    desc.everyFrame = true;
    desc.keys = {{{}, {{0, 0, 0}}}, {{}, {{0, 0, 10}}}, {{}, {{0, 0, 20}}}};
    IAL0_AnimationCard* card = IAL0_AnimationCard::Create(&Clip(desc), 0.0f);
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    ASSERT_TRUE(card && s && s->SetHierarchy(&chain));
    s->SetRootCard(card);
    const auto frame = [&](std::uint32_t mask) {
        IAL0_BeginFrame();
        s->AdvanceRootCard(20.0f);
        IAL0_UpdateHierarchy(s, mask);
        return s->root.m[3][2];
    };
    const std::uint32_t absolute = IAL0_AnimatedSkeleton::kAllSteps | IAL0_AnimatedSkeleton::kAbsoluteRoot;
    EXPECT_NEAR(frame(absolute), 10.0f, 1e-3f);
    EXPECT_NEAR(frame(absolute), 20.0f, 1e-3f);
    EXPECT_NEAR(frame(absolute), 10.0f, 1e-3f);  // looped: the clip's own place
    // Accumulated: each frame adds its change, on across the loop.
    EXPECT_NEAR(frame(IAL0_AnimatedSkeleton::kAllSteps), 20.0f, 1e-3f);
    EXPECT_NEAR(frame(IAL0_AnimatedSkeleton::kAllSteps), 30.0f, 1e-3f);
    EXPECT_NEAR(frame(IAL0_AnimatedSkeleton::kAllSteps), 40.0f, 1e-3f);
    s->SetRootCard(nullptr);
    delete s;
    delete card;
}

TEST_F(PoseTreeTest, AClipWhoseKeysOrMasksReachPastItsRecordPosesAtRest)
{
    cliptest::Clip pastEntry = Turning(kHalfPi);
    pastEntry.entryPastRecord = true;
    cliptest::Clip shortMasks = Turning(kHalfPi);
    shortMasks.shortMasks = true;
    for (const cliptest::Clip& desc : {pastEntry, shortMasks}) {
        IAL0_Animation& clip = Clip(desc);
        EXPECT_FALSE(clip.HasKeys());
        IAL0_AnimationCard* card = IAL0_AnimationCard::Create(&clip, 0.0f);
        IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
        ASSERT_TRUE(card && s && s->SetHierarchy(&chain));
        s->SetRootCard(card);
        card->SetTime(40.0f);
        IAL0_BeginFrame();
        IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
        EXPECT_FLOAT_EQ(Position(s, 3).x, 3.0f);
        EXPECT_FLOAT_EQ(Position(s, 3).y, 0.0f);
        s->SetRootCard(nullptr);
        delete s;
        delete card;
    }
}

}  // namespace

namespace {

// The demo disc's gait clips on the player: the feet lift in turn while the
// root travels at the clip's pace (a walk keeps a foot on the ground, a run
// may leave it); mirrored, the feet swap.
TEST(DemoClipTest, TheGaitsLiftTheFeetInTurnAndTravelAtTheirPace)
{
    worldtest::MountedDisc disc(worldtest::DemoDiscDir());
    ASSERT_TRUE(disc.Mounted());
    IAL0_CreatePools();
    SkeletonHierarchy* player = SkeletonFileCache::Acquire("animation/PLAYER01_SKEL.hir");
    ASSERT_NE(player, nullptr);
    ChunkBlock pack;
    ASSERT_TRUE(pack.LoadFromFile("animation/anim-pack.taf"));
    struct Gait {
        const char* name;
        float speed;  // metres per second
    };
    for (const Gait& g : {Gait{"walk", 1.5f}, Gait{"jog", 3.6f}, Gait{"sprint", 7.2f}}) {
        IAL0_Animation clip;
        ASSERT_TRUE(IAL0_Animation::SetFromPack(pack, clip, g.name)) << g.name;
        ASSERT_TRUE(clip.HasKeys());
        for (const std::uint32_t mirrored : {0u, 1u}) {
            IAL0_AnimationCard card;
            card.SetAnimation(&clip, 0.0f);
            card.mirrored = mirrored;
            IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
            ASSERT_TRUE(s && s->SetHierarchy(player));
            s->SetRootCard(&card);
            // The highest lift of each foot, and when the left one is highest.
            float highest[2] = {0.0f, 0.0f};
            float leftHighestAt = 0.0f;
            const int frames = static_cast<int>(card.GetDuration() / 20.0f);
            for (int f = 0; f <= frames; ++f) {
                IAL0_BeginFrame();
                if (f > 0) s->AdvanceRootCard(20.0f);
                IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
                Matrix44 foot[2];
                s->GetWorldMatrix(22, foot[0]);
                s->GetWorldMatrix(26, foot[1]);
                const float y[2] = {foot[0].m[3][1] * 0.01f, foot[1].m[3][1] * 0.01f};
                EXPECT_LT(std::fmin(y[0], y[1]), g.speed < 3.0f ? 0.03f : 0.2f) << g.name << " frame " << f;
                if (y[0] > highest[0]) {
                    highest[0] = y[0];
                    leftHighestAt = static_cast<float>(f) / frames;
                }
                highest[1] = std::fmax(highest[1], y[1]);
                IAL0_EndFrame();
            }
            EXPECT_GT(highest[0], 0.1f) << g.name;
            EXPECT_GT(highest[1], 0.1f) << g.name;
            // Unmirrored the left foot swings through at the cycle's start
            // and end; mirrored it is the right one, so the left's highest
            // point comes half a cycle later.
            const bool nearEnds = leftHighestAt < 0.2f || leftHighestAt > 0.8f;
            EXPECT_EQ(nearEnds, mirrored == 0) << g.name << " at " << leftHighestAt;
            const float seconds = static_cast<float>(frames) * 0.02f;
            EXPECT_NEAR(s->root.m[3][2] * 0.01f / seconds, g.speed, 0.05f * g.speed) << g.name;
            s->SetRootCard(nullptr);
            delete s;
        }
    }
    SkeletonFileCache::Release("animation/PLAYER01_SKEL.hir");
}

}  // namespace
