// The player selector's switch requests and automatic switching, and the
// markers and cursors drawn over the players, on a small world of loose
// players.
#include "AiWorldFixture.h"

#include "gamedata/MatchData.h"
#include "match/AiBall.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/InputMapping.h"
#include "match/MatchPresentationLink.h"
#include "match/PadInputState.h"
#include "match/PlayerMarkers.h"
#include "match/PlayerSelector.h"
#include "matchai/onball/PaPass.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/setpieces/PrRestartTaker.h"
#include "matchai/team/setpieces/TrSetPiece.h"
#include "support/NetworkMatchDouble.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace AiClassId;

class ClassRole : public AiPlayerRole {
public:
    ClassRole(AiCharacter* owner, int classId) : AiPlayerRole(owner) { SetClass(classId); }
    int OnGroupAssigned(AiTeamRole*) override { return 0; }
};

class SelectorWorld : public aiworld::HeapTest {
protected:
    void SetUp() override
    {
        HeapTest::SetUp();
        game = new AiGame;
        gAiGame = game;
        for (int side = 0; side < 2; ++side) {
            game->teams[side] = new AiTeam(game);
            game->teams[side]->index = side;
            game->teams[side]->end = side;
        }
        Enter(GSNORMALPLAY);
        game->PlaceBallAt(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
        for (int pad = 0; pad < 8; ++pad) {
            gMatchData.m_PadOption[pad] = 1;
            pads.push_back(std::make_unique<PadInputState>(pad));
        }
    }
    void TearDown() override
    {
        for (AiTeam* team : game->teams) {
            delete team->playerSelector;
            team->playerSelector = nullptr;
            for (AiPlayer* p : team->players) {
                p->role = nullptr;
                p->action = nullptr;
                p->pad = nullptr;
            }
        }
        roles.clear();
        delete game->gameState;
        game->gameState = nullptr;
        for (AiTeam*& team : game->teams) {
            delete team;
            team = nullptr;
        }
        gAiGame = nullptr;
        delete game;
        for (int pad = 0; pad < 8; ++pad) gMatchData.m_PadOption[pad] = 0;
        HeapTest::TearDown();
    }
    void Enter(int stateId)
    {
        delete game->gameState;
        game->gameState = static_cast<AiGameState*>(AiClassRegistry::Create(stateId, game));
    }
    // A player of team 0 at (x, 0, z); the focus without a pass lies 3.5 m
    // from the ball towards the team's own goal, so z puts him at a known
    // distance from it.
    AiPlayer* Add(float x, float z, int side = 0)
    {
        AiTeam* team = game->teams[side];
        AiPlayer* p = new AiPlayer(team);
        p->index = team->players.size();
        p->id = static_cast<short>(side * 100 + p->index);
        p->position = Vec4{x, 0.0f, z, 1.0f};
        team->players.push_back(p);
        team->aiPlayers.push_back(p);
        return p;
    }
    // At the given distance from the selector's focus.
    AiPlayer* AddAt(float distance) { return Add(Focus().x, distance); }
    Vec4 Focus() { return Selector()->ComputeFocus(false, true, true); }
    PlayerSelector* Selector(int side = 0)
    {
        AiTeam* team = game->teams[side];
        if (team->playerSelector == nullptr) team->playerSelector = new PlayerSelector(team);
        return team->playerSelector;
    }
    void Rebuild() { Selector()->Rebuild(); }
    void GivePad(AiPlayer* p, int pad)
    {
        if (p->team->pads.find(pads[pad].get()) < 0) p->team->pads.push_back(pads[pad].get());
        p->AttachPadController(pads[pad].get());
    }
    void GiveRole(AiPlayer* p, int classId)
    {
        roles.push_back(std::make_unique<ClassRole>(p, classId));
        p->role = roles.back().get();
    }
    // The players of earlier cases go far off, out of the lock-out slots.
    void Scatter()
    {
        for (AiPlayer* p : game->teams[0]->players) {
            p->pad = nullptr;
            p->index = 20;
            p->position.z = 500.0f;
        }
        for (auto& pad : pads) pad->player = nullptr;
    }
    static void MakeLying(AiPlayer* p) { p->status |= AiCharacter::LyingComputed | AiCharacter::LyingOnGround; }
    AiPlayer* Switch(int pad) { return Selector()->SwitchPlayer(pads[pad].get(), Vec4{0.0f, 0.0f, 0.0f, 0.0f}); }

    AiGame* game = nullptr;
    std::vector<std::unique_ptr<PadInputState>> pads;
    std::vector<std::unique_ptr<ClassRole>> roles;
};

TEST_F(SelectorWorld, TheFocusIsTheBallShiftedTowardsAGoalAndAlongTheMotion)
{
    const float ownGoal = Pitch::Instance()->goals[0].goalLineX;
    const float sign = ownGoal < 0.0f ? -1.0f : 1.0f;
    EXPECT_FLOAT_EQ(Selector()->ComputeFocus(false, true, false).x, 3.5f * sign);
    EXPECT_FLOAT_EQ(Selector()->ComputeFocus(true, true, false).x, -3.5f * sign);
    EXPECT_FLOAT_EQ(Selector()->ComputeFocus(false, false, false).x, 0.0f);

    // A pass to a receiver: half way between the ball and its target. A
    // pass into space has nobody to meet it and keeps the ball.
    AiPlayer* passer = Add(0.0f, 0.0f);
    AiPlayer* receiver = Add(20.0f, 10.0f);
    auto* pass = new PaPass(passer);
    pass->launchTarget = Vec4{20.0f, 0.0f, 10.0f, 1.0f};
    game->ball->history.PushFront(pass);
    EXPECT_FLOAT_EQ(Selector()->ComputeFocus(false, false, false).x, 0.0f);
    pass->receiver = receiver;
    const Vec4 f = Selector()->ComputeFocus(false, false, false);
    EXPECT_FLOAT_EQ(f.x, 10.0f);
    EXPECT_FLOAT_EQ(f.z, 5.0f);
    EXPECT_FLOAT_EQ(f.y, 0.0f);
}

// A pad that left A for B cannot take A back by a request within 1 s in
// normal play (5 s elsewhere), unless a pass or shot cleared its lock-outs.
TEST_F(SelectorWorld, ASwitchIsLockedOutOfThePlayerItJustLeft)
{
    struct Case {
        int state;
        float after;
        bool ballPlayed;
        bool backToA;
    };
    const Case cases[] = {
        {GSNORMALPLAY, 0.9f, false, false}, {GSNORMALPLAY, 1.1f, false, true},
        {GSCORNER, 4.9f, false, false},     {GSCORNER, 5.1f, false, true},
        {GSNORMALPLAY, 0.2f, true, true},
    };
    AiPlayer* a = AddAt(1.0f);
    AiPlayer* b = AddAt(2.0f);
    AiPlayer* c = AddAt(30.0f);
    Rebuild();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.after);
        Selector()->ResetScores();
        Enter(k.state);
        SetTime(10.0f);
        GivePad(a, 0);
        AiPlayer* first = Switch(0);
        ASSERT_EQ(first, b);
        EXPECT_FLOAT_EQ(Selector()->GetTakenTime(a, 0), 10.0f);
        GivePad(b, 0);
        if (k.ballPlayed) PlayerSelector::OnBallPlayed();
        SetTime(10.0f + k.after);
        EXPECT_EQ(Switch(0), k.backToA ? a : c);
    }
}

TEST_F(SelectorWorld, WhenEveryoneIsLockedOutThePadStartsAfresh)
{
    AiPlayer* a = AddAt(1.0f);
    AiPlayer* b = AddAt(2.0f);
    Rebuild();
    SetTime(3.0f);
    GivePad(a, 2);
    ASSERT_EQ(Switch(2), b);
    GivePad(b, 2);
    EXPECT_EQ(Switch(2), a);  // A is locked out and nobody else is free
    // An injured player and the keeper are never taken.
    a->status |= AiCharacter::Injured;
    EXPECT_EQ(Switch(2), nullptr);
}

// The stick's term is its dot product with the way from the player to the
// focus: pushing right picks the player left of the focus, who has that way
// to go.
TEST_F(SelectorWorld, TheStickPicksThePlayerWhoseWayToTheFocusItFollows)
{
    const Vec4 f = Focus();
    AiPlayer* left = Add(f.x - 4.0f, f.z);
    AiPlayer* right = Add(f.x + 4.0f, f.z);
    AiPlayer* holder = Add(f.x, f.z + 0.5f);
    Rebuild();
    SetTime(2.0f);
    const struct {
        float stickX;
        AiPlayer* expected;
    } cases[] = {{1.0f, left}, {-1.0f, right}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.stickX);
        Selector()->ResetScores();
        GivePad(holder, 1);
        EXPECT_EQ(Selector()->SwitchPlayer(pads[1].get(), Vec4{k.stickX, 0.0f, 0.0f, 0.0f}), k.expected);
    }
}

// A set-piece player scores his distance + 100, anyone else 1.2 x his
// distance.
TEST_F(SelectorWorld, ASetPieceRoleIsPreferredOnlyFromFarEnough)
{
    struct Case {
        float setPiece, other;
        bool setPieceChosen;
    };
    const Case cases[] = {{1.0f, 84.0f, false}, {1.0f, 85.0f, true}, {10.0f, 91.0f, false}, {10.0f, 92.0f, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.other);
        Scatter();
        AiPlayer* holder = AddAt(-200.0f);
        AiPlayer* sp = AddAt(k.setPiece);
        AiPlayer* other = AddAt(-k.other);
        GiveRole(sp, PRSETPIECE);
        Rebuild();
        Selector()->ResetScores();
        GivePad(holder, 0);
        EXPECT_EQ(Switch(0), k.setPieceChosen ? sp : other);
        EXPECT_FLOAT_EQ(Selector()->ScoreOf(sp), k.setPiece + 100.0f);
    }
}

// The automatic switching hands a due pad over only to a player scoring
// more than 6 better, unless the player lies on the ground.
TEST_F(SelectorWorld, TheAutomaticSwitchNeedsAMarginOfSixUnlessThePlayerLies)
{
    struct Case {
        float near;     // the free player's distance; the pad's player is at 10 (score 12)
        float held;     // seconds since the pad was attached
        int option;     // the pad's switching setting
        // 0 standing, 1 lying without an action, 2 lying in an action, 3
        // lying in a tackle, 4 lying in a tackle that forces the switch
        int lying;
        bool switched;
    };
    const Case cases[] = {
        {4.9f, 1.0f, 1, 0, true},  {5.1f, 1.0f, 1, 0, false}, {4.9f, 0.5f, 1, 0, false},
        {4.9f, 1.0f, 0, 0, false}, {9.5f, 0.1f, 1, 1, true},  {9.5f, 1.0f, 1, 2, false},
        {9.5f, 0.1f, 1, 3, false}, {9.5f, 0.1f, 1, 4, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.near << " " << k.held << " " << k.option << " " << k.lying);
        Scatter();
        AiPlayer* controlled = AddAt(10.0f);
        AiPlayer* free = AddAt(-k.near);
        Rebuild();
        gMatchData.m_PadOption[1] = k.option;
        SetTime(20.0f);
        GivePad(controlled, 1);
        if (k.lying != 0) MakeLying(controlled);
        std::unique_ptr<aiworld::CountedAction> action;
        if (k.lying >= 2) {
            action = std::make_unique<aiworld::CountedAction>(controlled, nullptr, k.lying == 2 ? PLAYERACTION : PATACKLE);
            action->forcesSwitch = k.lying == 4 ? 1 : 0;
            controlled->action = action.get();
        }
        SetTime(20.0f + k.held);
        Selector()->Update();
        EXPECT_EQ(pads[1]->player, k.switched ? free : controlled);
        controlled->action = nullptr;
        controlled->status &= ~(AiCharacter::LyingComputed | AiCharacter::LyingOnGround);
    }
}

// The selector's player never has the ball's holder's pad taken away.
TEST_F(SelectorWorld, TheAutomaticSwitchLeavesThePlayerOnTheBall)
{
    AiPlayer* controlled = AddAt(30.0f);
    AddAt(1.0f);
    Rebuild();
    GivePad(controlled, 0);
    game->ball->possessor = controlled;
    SetTime(5.0f);
    Selector()->Update();
    EXPECT_EQ(pads[0]->player, controlled);
    game->ball->possessor = nullptr;
    Selector()->Update();
    EXPECT_NE(pads[0]->player, controlled);
}

// What the markers ask to have drawn in a frame, as the presentation would
// be handed it.
struct DrawnCursor {
    Vec4 position;
    int r, g, b;
    int mode;  // the shared cursor's mode when it was asked for
};
struct Drawn {
    int mode = 8;
    std::vector<DrawnCursor> cursors;
    std::vector<SetPieceIconRequest> icons;
    std::vector<AimArrowRequest> aimArrows;
    std::vector<Vec4> flightMarkers;
    void BeginFrame()
    {
        cursors.clear();
        icons.clear();
        aimArrows.clear();
        flightMarkers.clear();
    }
    const AimArrowRequest* AimArrow() const { return aimArrows.empty() ? nullptr : &aimArrows.back(); }
    const Vec4* FlightMarker() const { return flightMarkers.empty() ? nullptr : &flightMarkers.back(); }
};
Drawn s_Drawn;
const MatchPresentationLink::Calls kDrawing = {
    .setCursorMode = [](int mode) { s_Drawn.mode = mode; },
    .drawPlayerCursor =
        [](const Vec4& position, int r, int g, int b) {
            s_Drawn.cursors.push_back(DrawnCursor{position, r, g, b, s_Drawn.mode});
            return true;
        },
    .drawSetPieceIcon = [](const SetPieceIconRequest& request) { s_Drawn.icons.push_back(request); },
    .drawAimArrow = [](const AimArrowRequest& request) { s_Drawn.aimArrows.push_back(request); },
    .drawFlightMarker = [](const Vec4& position) { s_Drawn.flightMarkers.push_back(position); },
};

class MarkerWorld : public SelectorWorld {
protected:
    void SetUp() override
    {
        SelectorWorld::SetUp();
        s_Drawn = Drawn{};
        MatchPresentationLink::Install(&kDrawing);
    }
    void TearDown() override
    {
        MatchPresentationLink::Install(nullptr);
        SelectorWorld::TearDown();
    }
    int CursorsAt(const AiPlayer* p)
    {
        int n = 0;
        for (const DrawnCursor& c : s_Drawn.cursors) {
            if (c.position.x == p->position.x * 100.0f && c.position.z == p->position.z * 100.0f) ++n;
        }
        return n;
    }
    void Frame()
    {
        s_Drawn.BeginFrame();
        markers.DrawMarkers(false);
    }
    PlayerMarkers markers;
};

// An offside human player's cursor blinks 8 frames on, 8 off; onside it
// always shows. A set-piece taker's icons stand for his cursor.
TEST_F(MarkerWorld, AnOffsideHumanPlayerBlinks)
{
    AiPlayer* p = Add(5.0f, 5.0f);
    GivePad(p, 3);
    std::vector<int> shown;
    for (int frame = 0; frame < 20; ++frame) {
        p->cacheFlags = AiPlayer::kOffsideComputed | AiPlayer::kOffsideFlag;
        Frame();
        shown.push_back(CursorsAt(p));
    }
    const std::vector<int> expected = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(shown, expected);
    const DrawnCursor& last = s_Drawn.cursors.back();
    int r = 0, g = 0, b = 0;
    InputMapping::GetPadColour(3, r, g, b);
    EXPECT_EQ((std::vector<int>{last.r, last.g, last.b}), (std::vector<int>{r, g, b}));

    p->cacheFlags = AiPlayer::kOffsideComputed;  // onside again: shown at once
    for (int frame = 0; frame < 9; ++frame) {
        Frame();
        EXPECT_EQ(CursorsAt(p), 1);
    }
    GiveRole(p, PRSETPIECETAKER);
    Frame();
    EXPECT_EQ(CursorsAt(p), 0);
    // Outside play and set pieces nothing is drawn.
    p->role = nullptr;
    Enter(GSDEADBALL);
    Frame();
    EXPECT_TRUE(s_Drawn.cursors.empty());
}

// The ball's cursor: it follows the ball, easing in while someone is on
// it; the grey team-mate cursors appear only once the cursor has taken the
// controlled team.
TEST_F(MarkerWorld, TheBallCursorTakesTheTeamOnlyOnceFaded)
{
    AiPlayer* human = Add(5.0f, 5.0f);
    AiPlayer* mate = Add(-5.0f, 5.0f, 1);
    AiPlayer* ai = Add(20.0f, -5.0f, 0);
    GivePad(human, 0);
    game->ball->lastToucher = mate;
    game->PlaceBallAt(Vec4{1.0f, 0.0f, 2.0f, 1.0f});
    Frame();
    // The code is 1 (the second team has no pad): a new team without anyone
    // on the ball restarts the fade, and nothing is taken yet.
    EXPECT_EQ(markers.ballCursor.team, -1);
    EXPECT_FLOAT_EQ(markers.ballCursor.fade, 0.0f);
    EXPECT_FLOAT_EQ(markers.ballCursor.position.x, 100.0f);
    EXPECT_EQ(CursorsAt(ai), 0);

    // Someone on the ball: the fade is complete at once, the cursor eases
    // towards the ball (0.2 of the way a frame).
    game->PlaceBallAt(Vec4{6.0f, 0.0f, 2.0f, 1.0f});
    game->ball->possessor = mate;
    Frame();
    EXPECT_EQ(markers.ballCursor.team, 1);
    EXPECT_EQ(markers.ballCursor.playerId, mate->id);
    EXPECT_FLOAT_EQ(markers.ballCursor.position.x, 0.2f * 600.0f + 0.8f * 100.0f);
    EXPECT_EQ(s_Drawn.mode, 8);

    // Loose again: the count runs on from the fade length.
    game->ball->possessor = nullptr;
    Frame();
    EXPECT_FLOAT_EQ(markers.ballCursor.fade, 21.0f);
    EXPECT_FLOAT_EQ(markers.ballCursor.position.x, 600.0f);

    // Once both teams play with pads the code is 0 and team 0's free
    // players get grey cursors after the next touch.
    GivePad(mate, 1);
    game->ball->possessor = human;
    Frame();
    EXPECT_EQ(markers.ballCursor.team, 0);
    EXPECT_EQ(CursorsAt(ai), 1);
    bool grey = false;
    for (const DrawnCursor& c : s_Drawn.cursors) {
        grey = grey || (c.r == 128 && c.g == 128 && c.b == 128 && c.position.x == ai->position.x * 100.0f);
    }
    EXPECT_TRUE(grey);
}

// Where an air pass comes down: at its first bounce ahead of the ball (or
// the flight's last sample when that comes first), on the ground, only
// while the ball is loose after an air pass and has not got there.
TEST_F(MarkerWorld, TheLandingMarkerShowsWhereAnAirPassComesDown)
{
    AiPlayer* passer = Add(0.0f, 0.0f);
    BallTrajectory& body = game->ball->body;
    for (unsigned i = 0; i < 60; ++i) body.m_Samples[i] = BallSample{float(i), 2.0f, -float(i), 0.0f};
    auto airPass = [&](int classId) {
        game->ball->history.Clear();
        auto* pass = new aiworld::CountedAction(passer, nullptr, classId);
        pass->AddRef();
        game->ball->history.PushFront(pass);
        pass->Release();
    };
    struct Case {
        const char* name;
        unsigned current, last, bounce;
        int lastAction;
        bool possessed, inReplay;
        float x;  // -1: no marker
    };
    const Case cases[] = {
        {"in flight", 10, 50, 30, PAAIRPASS, false, false, 30.0f},
        {"the bounce past the flight's end", 10, 50, 55, PAAIRPASS, false, false, 50.0f},
        {"past the bounce: the flight's end", 35, 50, 30, PAAIRPASS, false, false, 50.0f},
        {"at the flight's end", 50, 50, 30, PAAIRPASS, false, false, -1.0f},
        {"a ground pass", 10, 50, 30, PAGROUNDPASS, false, false, -1.0f},
        {"someone on the ball", 10, 50, 30, PAAIRPASS, true, false, -1.0f},
        {"an instant replay", 10, 50, 30, PAAIRPASS, false, true, -1.0f},
    };
    for (const Case& c : cases) {
        airPass(c.lastAction);
        body.m_CurrentSample = c.current;
        body.m_SampleCount = c.last;
        body.m_BounceTable[0] = c.bounce;
        body.m_BounceCount = 1;
        body.m_State = BallPhysics::kAirborne;
        game->ball->possessor = c.possessed ? passer : nullptr;
        s_Drawn.BeginFrame();
        markers.DrawFlightMarker(c.inReplay);
        const Vec4* marker = s_Drawn.FlightMarker();
        if (c.x < 0.0f) {
            EXPECT_EQ(marker, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(marker, nullptr) << c.name;
        EXPECT_FLOAT_EQ(marker->x, c.x * 100.0f) << c.name;
        EXPECT_FLOAT_EQ(marker->z, -c.x * 100.0f) << c.name;
        EXPECT_EQ(marker->y, 0.0f) << c.name;
    }
    // The serving console tells the clients how many frames are to go.
    gMatchData.m_NetworkGame = 1;
    gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 1;
    testsupport::NetworkMatchDouble network;
    for (const auto& [current, bounce, countdown] : {std::tuple{10u, 30u, 20}, std::tuple{1u, 59u, 58}}) {
        airPass(PAAIRPASS);
        game->ball->possessor = nullptr;
        body.m_CurrentSample = current;
        body.m_SampleCount = 59;
        body.m_BounceTable[0] = bounce;
        markers.DrawFlightMarker(false);
        EXPECT_EQ(network.landingMarkerCountdown, countdown);
    }
    gMatchData.m_NetworkGame = 0;
    gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = 0;
    game->ball->history.Clear();
    body.ClearSamples();
}

// A human taker's icons while they show and his aim arrow while he aims.
TEST_F(MarkerWorld, ATakersIconsAndAimArrow)
{
    AiPlayer* taker = Add(10.0f, 0.0f, 1);
    AiPlayer* mate = Add(20.0f, 5.0f, 1);
    Enter(GSFREEKICK);
    static_cast<GsSetPiece*>(game->gameState)->SetTeam(game->teams[1]);
    auto* teamRole = new TrSetPiece(game->teams[1]);
    game->teams[1]->roleChain.PushFront(teamRole);
    teamRole->taker = taker;
    PrSetPieceTaker role(taker);
    taker->role = &role;
    auto targets = std::make_unique<SetPieceTargetIconSet>(&role, taker);
    targets->playerIcons = {1};
    targets->zoneIcons = {0, 2, 3};
    targets->members.resize(1);
    targets->members[0].player = mate;
    for (int i = 0; i < 6; ++i) {
        targets->AddZone(SetPieceZone{});
    }
    targets->shown = {2, 5};
    auto aimSet = std::make_unique<SetPieceAimIconSet>(&role, taker);
    aimSet->direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    aimSet->flags = SetPieceIconSet::kAiming;
    aimSet->aimTimer = 1.0f;
    aimSet->aimTime = 4.0f;
    game->PlaceBallAt(Vec4{12.0f, 0.0f, 3.0f, 1.0f});

    role.iconSet = std::move(targets);  // the icons show
    Frame();
    ASSERT_EQ(s_Drawn.icons.size(), 3u);
    const SetPieceIconRequest& zone0 = s_Drawn.icons[0];
    EXPECT_EQ((std::vector<int>{zone0.kind, zone0.slot, zone0.value, zone0.stateId}),
              (std::vector<int>{0, 0, 2, GSFREEKICK}));
    EXPECT_EQ(s_Drawn.icons[1].value, 5);
    const SetPieceIconRequest& teamMate = s_Drawn.icons[2];
    EXPECT_EQ(teamMate.kind, 1);
    EXPECT_EQ(teamMate.slot, 1);
    EXPECT_FLOAT_EQ(teamMate.position.x, 2000.0f);
    EXPECT_EQ(s_Drawn.AimArrow(), nullptr);

    role.iconSet = std::move(aimSet);  // aiming: the arrow only for a human taker
    Frame();
    EXPECT_TRUE(s_Drawn.icons.empty());
    EXPECT_EQ(s_Drawn.AimArrow(), nullptr);
    GivePad(taker, 2);
    Frame();
    const AimArrowRequest* arrow = s_Drawn.AimArrow();
    ASSERT_NE(arrow, nullptr);
    EXPECT_FLOAT_EQ(arrow->position.x, 1200.0f);
    EXPECT_FLOAT_EQ(arrow->angle, std::atan2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(arrow->progress, 0.25f);
    taker->role = nullptr;
}

}  // namespace
