// The game's effects: which effect a kick, a ball hit, a referee's signal
// and a menu code play, on which voice and with which pan; the whistle's
// follow-ups, the menus' gap and voice rotation, the variants.
#include "foundation/EventManager.h"
#include "foundation/FrameNum.h"
#include "match/AiIncident.h"
#include "match/MatchEventRecords.h"
#include "match/MatchFlowEvents.h"
#include "sound/GameSfxModule.h"
#include "sound/NetworkLink.h"
#include "sound/SoundInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Both lists are at file level because the observer's callbacks are free functions with no test
// object to write to; SetUp empties them before each test.
std::vector<std::pair<int, int>> s_Played;  // effect, voice
std::vector<int> s_Whistles;

void OnEffect(int effect, int voice) { s_Played.emplace_back(effect, voice); }
void OnWhistle(int blasts) { s_Whistles.push_back(blasts); }

class GameSfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_Played.clear();
        s_Whistles.clear();
        GameSfx::Observer observer;
        observer.effect = &OnEffect;
        observer.whistle = &OnWhistle;
        GameSfx::SetObserver(observer);
        // A fixed start, so the menu gap, which is measured in frames, runs the same whatever test
        // ran before.
        gFrameNum = 1000;
    }
    void TearDown() override {
        // The module stops hearing the referee's signals on this message, so a test that started a
        // match does not leave it listening.
        Post(Sound::kLeavingMatch);
        GameSfx::SetObserver(GameSfx::Observer{});
    }
    void Post(int code) { m_Module.OnMessage(&code); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Post(Sound::kUpdate);
    }
    void Menu(int code) { m_Module.OnMusic(&code); }
    void Whistle(int n) {
        const WhistleEvent e{n};
        m_Module.OnWhistle(&e);
    }
    void Kick(int type) {
        const PlayEventRecord r(type, 0, 0, Vec4{}, Vec4{}, 1, 0, -1, 20.0f);
        m_Module.OnKick(&r);
    }
    GameSfxModule m_Module{"/sound/none.xml"};
};

TEST(GameSfxTables, KickTypesAndMenuCodesPickTheirEffects) {
    // Types 7 and 14 have no effect of their own and use 2, so the numbers slip by one after each:
    // 8 plays 7, 15 plays 13 and 27 plays 25. Types outside 0-27 use 2 as well.
    const int kicks[][2] = {{0, 0}, {6, 6}, {7, 2}, {8, 7}, {13, 12}, {14, 2}, {15, 13}, {27, 25}, {28, 2}, {-1, 2}};
    for (const auto& [type, effect] : kicks) EXPECT_EQ(GameSfx::KickEffect(type), effect) << "type " << type;
    struct Menu { int code, effect, voice; };
    // A voice of -1 leaves the choice to the menu's rotation; the secret and the wipes name their
    // own. The wipes follow their code: 13 is two past 11, so it plays kWipeBottom + 2.
    const Menu menus[] = {{0, GameSfx::kMenuBack, -1},       {2, GameSfx::kMenuMove, -1},
                          {4, GameSfx::kMenuVolume, -1},     {6, GameSfx::kOsdClose, -1},
                          {9, GameSfx::kMenuSecretEnabled, 17}, {11, GameSfx::kWipeBottom, 22},
                          {13, GameSfx::kWipeBottom + 2, 22}, {14, GameSfx::kMenuLock, -1},
                          {19, 65, -1}};
    for (const Menu& m : menus) {
        int effect = -1, voice = 0;
        ASSERT_TRUE(GameSfx::MenuEffect(m.code, effect, voice)) << m.code;
        EXPECT_EQ(effect, m.effect) << m.code;
        EXPECT_EQ(voice, m.voice) << m.code;
    }
    int effect = 0, voice = 0;
    for (int silent : {7, 8, 20, -1}) EXPECT_FALSE(GameSfx::MenuEffect(silent, effect, voice)) << silent;
    EXPECT_STREQ(GameSfx::EffectName(65), "MENU_TEAMSELECT");
    EXPECT_EQ(GameSfx::EffectFromName("BALLHITNET"), GameSfx::kBallHitNet);
    EXPECT_EQ(GameSfx::EffectFromName("nothing"), -1);
    for (int t = 0; t < 28; ++t) EXPECT_FALSE(GameSfx::IsShotKickType(t) && GameSfx::IsLongPassKickType(t)) << t;
    EXPECT_TRUE(GameSfx::IsShotKickType(24));
    EXPECT_TRUE(GameSfx::IsLongPassKickType(26));
}

TEST(GameSfxTables, PositionPanAtTheCornersAndTheCentre) {
    const float w = 6800.0f, l = 10500.0f;
    const Pan centre = GameSfx::PositionPan(0.0f, 0.0f, w, l, false);
    EXPECT_NEAR(centre.left, 1.0f, 1e-5f);  // 2 x (1 - 0.25) clamped to 1
    EXPECT_NEAR(centre.right, 1.0f, 1e-5f);
    // A step is 1 - d / 2, where d is the distance to that channel's corner, with the pitch's
    // diagonal as 1 and each side as 0.7071. The centre is half a diagonal from both corners, so 1
    // - 0.25 = 0.75. The corner tested next is a whole diagonal from the left one, giving 0.5, and
    // one side from the right one, giving 0.6464.
    EXPECT_NEAR(centre.leftStep, 0.75f, 1e-3f);
    // At a corner of the pitch (and past it: clamped) the corners' gains
    // fall with the distance: 2c across a side, 2c x root 2 across.
    const Pan corner = GameSfx::PositionPan(-w / 2, -l / 2, w, l, false);
    EXPECT_NEAR(corner.leftStep, 0.5f, 1e-3f);
    EXPECT_NEAR(corner.rightStep, 1.0f - 0.7071f / 2.0f, 1e-3f);
    const Pan past = GameSfx::PositionPan(w, -l, w, l, false);
    EXPECT_NEAR(past.leftStep, 1.0f - 0.7071f / 2.0f, 1e-3f);
    EXPECT_NEAR(past.rightStep, 0.5f, 1e-3f);
    // Ball hits take the root of the distance.
    const Pan hit = GameSfx::PositionPan(w, -l, w, l, true);
    // The root of 0.7071 is 0.8409, so this step falls to 0.5796 instead of 0.6464. At a full
    // diagonal the root of 1 is still 1, and the step stays 0.5.
    EXPECT_NEAR(hit.leftStep, 1.0f - std::sqrt(0.7071f) / 2.0f, 1e-3f);
    EXPECT_NEAR(hit.rightStep, 0.5f, 1e-3f);
    Pan scaled = centre;
    GameSfx::ScalePan(scaled, 2.0f);
    EXPECT_FLOAT_EQ(scaled.left, centre.left);
    GameSfx::ScalePan(scaled, -1.0f);
    EXPECT_FLOAT_EQ(scaled.right, 0.0f);
}

TEST_F(GameSfxTest, MenuSoundsKeepAGapAndRotateTheirVoices) {
    const int gap = GameSfxModule::MenuGap();
    ASSERT_GT(gap, 0);
    std::vector<int> voices;
    for (int i = 0; i < 5; ++i) {
        Menu(2);
        gFrameNum = gFrameNum + 1;
        Menu(3);  // too soon: ignored
        gFrameNum = gFrameNum + std::uint32_t(gap);
    }
    ASSERT_EQ(s_Played.size(), 5u);
    for (const auto& [effect, voice] : s_Played) voices.push_back(voice);
    // Four voices take turns, 9, 10, 11 and 13; 12 is the kicks' voice. The ignored codes take no
    // turn, or the second sound would not be on 10.
    EXPECT_EQ(voices, (std::vector<int>{9, 10, 11, 13, 9}));
    // A music start uses up a turn and a voice: the next code is too soon,
    // and the one after takes the voice after the music start's.
    s_Played.clear();
    gFrameNum = gFrameNum + std::uint32_t(gap) + 1;
    Menu(Sound::kMusicPlay);
    gFrameNum = gFrameNum + 1;
    Menu(2);
    gFrameNum = gFrameNum + std::uint32_t(gap) + 1;
    Menu(2);
    ASSERT_EQ(s_Played.size(), 1u);
    // The loop ended on voice 9, so the music start used 10, the code one frame later was dropped
    // without taking a voice, and this one gets 11.
    EXPECT_EQ(s_Played[0].second, 11);
}

TEST_F(GameSfxTest, RefereeSignalsBlowTheirBlastsAndFollowUpsAreEchoesOnly) {
    Post(Sound::kStartOfMatch);
    const std::pair<int, int> signals[] = {{0, 1}, {6, 1}, {3, 2}, {13, 2}, {14, 3}, {8, 0}, {9, 0}};
    for (const auto& [code, blasts] : signals) {
        s_Whistles.clear();
        // A hundred updates pass between signals so that no blast is taken for the echo of the one
        // before.
        Frames(100);
        SendRefereeSignal(code);
        EXPECT_EQ(s_Whistles, blasts ? std::vector<int>{blasts} : std::vector<int>{}) << "code " << code;
    }
    // Half time's double whistle and its single echo in the next frame: the
    // double only; the second half's kick-off later is heard.
    s_Played.clear();
    Frames(100);
    // The event's number is one less than the blasts: 1 plays the double, 0 the single. The quiet
    // time is counted in updates, as this test never moves gFrameNum: one update later the single
    // is dropped, 300 later it plays.
    Whistle(1);
    Frames(1);
    Whistle(0);
    Frames(300);
    Whistle(0);
    ASSERT_EQ(s_Played.size(), 2u);
    EXPECT_EQ(s_Played[0], std::make_pair(int(GameSfx::kWhistleTwice), 15));
    EXPECT_EQ(s_Played[1], std::make_pair(int(GameSfx::kWhistleOnce), 15));
    // After leaving the match the lists are not heard.
    Post(Sound::kLeavingMatch);
    s_Whistles.clear();
    SendRefereeSignal(0);
    EXPECT_TRUE(s_Whistles.empty());
}

TEST_F(GameSfxTest, BallHitsByKindSpeedAndVariant) {
    struct Hit { int kind; float speed; int variant; int effect; };
    // An effect of -1 means nothing may play. For a collision the speed is scaled by 0.05: 0.5
    // gives 0.025, too little to be heard, while 3.0 gives 0.15 and plays. The net goes by speed,
    // silent at 7 and swishing at 9.
    const Hit hits[] = {
        {BallEventRecord::kCollisionVolume, 0.5f, GameSfx::kOrdinary, -1},  // x 0.05: nothing
        {BallEventRecord::kCollisionVolume, 3.0f, GameSfx::kOrdinary, GameSfx::kBallHitAdBoard},
        {BallEventRecord::kCollisionVolume, 3.0f, GameSfx::kCircus, GameSfx::kCircusHoarding},
        {BallEventRecord::kPost, 12.0f, GameSfx::kOrdinary, GameSfx::kBallHitGoal},
        {BallEventRecord::kCrossbar, 12.0f, GameSfx::kCircus, GameSfx::kCircusPostHit},
        // The net swishes on a firm hit whatever the fader (none is set here).
        {BallEventRecord::kNet, 9.0f, GameSfx::kOrdinary, GameSfx::kBallHitNet},
        {BallEventRecord::kNet, 7.0f, GameSfx::kOrdinary, -1},
        {BallEventRecord::kNet, 9.0f, GameSfx::kCircus, -1},
        {5, 9.0f, GameSfx::kOrdinary, 0},
    };
    for (const Hit& h : hits) {
        s_Played.clear();
        m_Module.SetVariant(h.variant);
        const BallEventRecord r(h.kind, Vec4{}, h.speed);
        m_Module.OnBallHit(&r);
        if (h.effect < 0) {
            EXPECT_TRUE(s_Played.empty()) << "kind " << h.kind << " speed " << h.speed;
        } else {
            ASSERT_EQ(s_Played.size(), 1u) << "kind " << h.kind;
            EXPECT_EQ(s_Played[0], std::make_pair(h.effect, 9)) << "kind " << h.kind;
        }
    }
}

TEST_F(GameSfxTest, KicksPlayByTypeOrVariantOnTheKickVoice) {
    Kick(10);
    m_Module.SetVariant(GameSfx::kToilet);
    Kick(10);
    Kick(3);
    m_Module.SetVariant(GameSfx::kCircus);
    Kick(3);
    ASSERT_EQ(s_Played.size(), 4u);
    EXPECT_EQ(s_Played[0], std::make_pair(9, 12));
    EXPECT_EQ(s_Played[1], std::make_pair(int(GameSfx::kToiletKick), 12));
    EXPECT_EQ(s_Played[2], std::make_pair(int(GameSfx::kToiletKick), 12));
    // The circus has four kick effects and may play any of them, so only the range is checked; the
    // toilet plays its one effect for both types.
    EXPECT_GE(s_Played[3].first, GameSfx::kCircusKick1);
    EXPECT_LE(s_Played[3].first, GameSfx::kCircusKick1 + 3);
}

TEST_F(GameSfxTest, IncidentsShoutAtOrdinaryGrounds) {
    struct Case { int kind, decision, effect; };
    // Kind 6 is split by the decision: 3 shouts for the yellow card, 5 for the red.
    const Case cases[] = {{3, 0, GameSfx::kShoutDive}, {4, 2, GameSfx::kShoutDelFoul}, {6, 3, GameSfx::kShoutYellow},
                          {6, 5, GameSfx::kShoutRed},  {0, 7, -1}};
    for (const Case& c : cases) {
        s_Played.clear();
        IncidentReport r;
        r.eventKind = c.kind;
        r.decision = c.decision;
        m_Module.OnIncident(&r);
        if (c.effect < 0)
            EXPECT_TRUE(s_Played.empty()) << c.kind;
        else
            EXPECT_EQ(s_Played, (std::vector<std::pair<int, int>>{{c.effect, 16}})) << c.kind;
    }
}

std::vector<std::pair<int, int>> s_Sent;  // effect, voice
bool s_Serving = false;

TEST_F(GameSfxTest, OnlyTheServingConsoleSendsWhatItPlaysLoadedOrNot) {
    s_Sent.clear();
    Sound::NetworkLink link;
    link.isServingConsole = [] { return s_Serving; };
    link.sendNetworkSound = [](int effect, int voice) { s_Sent.emplace_back(effect, voice); };
    // The link is a local and its lambdas capture nothing, hence s_Sent and s_Serving at file
    // level. It is uninstalled before it goes out of scope.
    Sound::InstallNetworkLink(&link);
    ASSERT_FALSE(m_Module.IsLoaded(GameSfx::kBallHitNet));
    s_Serving = false;
    m_Module.PlayEffect(GameSfx::kBallHitNet, 9, Pan{});
    s_Serving = true;
    m_Module.PlayEffect(GameSfx::kBallHitNet, 9, Pan{});
    Whistle(0);
    Sound::InstallNetworkLink(nullptr);
    m_Module.PlayEffect(GameSfx::kBallHitNet, 9, Pan{});
    // Of the four sounds, the one played while not serving and the one after the link was removed
    // are not sent. Sending does not depend on the sample being loaded, and a whistle goes out the
    // same way.
    EXPECT_EQ(s_Sent, (std::vector<std::pair<int, int>>{{GameSfx::kBallHitNet, 9}, {GameSfx::kWhistleOnce, 15}}));
    // A client plays the effects of the network sound list (kind 0) only.
    s_Played.clear();
    for (int kind = 0; kind < 3; ++kind) {
        NetworkSoundEvent e;
        e.kind = kind;
        e.a = GameSfx::kShoutAway;
        e.b = 16;
        // In this event a is the effect and b the voice; kinds 1 and 2 must play nothing.
        m_Module.OnNetworkEffect(&e);
    }
    EXPECT_EQ(s_Played, (std::vector<std::pair<int, int>>{{GameSfx::kShoutAway, 16}}));
}

}  // namespace
