// The restart team role and player roles: who takes the restart, which
// routine records are kept and who gets them, the pitch and clash limits of
// a set position, the shared phases, the jittered target, the runs after the
// kick and the hand-over to open play on any touch.
#include "match/AiWorldFixture.h"
#include "foundation/XmlDocument.h"
#include "match/AiBall.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/openplay/TeamTactics.h"
#include "matchai/team/setpieces/PrRestartRoles.h"
#include "matchai/team/setpieces/RestartRoles.h"
#include "matchai/team/setpieces/TrSetPiece.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace AiClassId;

float HalfLength() { return 0.5f * Pitch::Instance()->length; }
float HalfWidth() { return 0.5f * Pitch::Instance()->width; }

// A restart role whose taker ratings the test gives, which counts its
// ball-played hook.
class RatedRole : public TrSetPiece {
public:
    explicit RatedRole(AiTeam* owner) : TrSetPiece(owner) {}
    float RateTaker(const AiPlayer* player) const override
    {
        const auto it = ratings.find(player);
        return it != ratings.end() ? it->second : 0.0f;
    }
    void OnBallPlayed() override { ++played; }
    std::map<const AiPlayer*, float> ratings;
    int played = 0;
};

SetPiecePosition Record(int placeCode, float x, float z)
{
    SetPiecePosition r;
    r.placeCode = placeCode;
    r.position = Vec4{x, 0.0f, z, 1.0f};
    r.points[0] = r.position;
    r.pointCount = 1;
    return r;
}

class RestartRoleWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        home = game->teams[0];
        away = game->teams[1];
    }
    // A restart role for the team, made its newest role (the team frees it).
    RatedRole* PushRole(AiTeam* team, int defending)
    {
        auto* role = new RatedRole(team);
        role->defending = defending;
        team->roleChain.PushFront(role);
        return role;
    }
    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
};

TEST_F(RestartRoleWorld, TheBetterPasserTakesUnlessANearerOneIsWithinATenth)
{
    // Two candidates in team order: the first far from the ball, the second
    // near it; the others rated too low to matter.
    struct Case {
        const char* what;
        float first, second;
        int expected;  // 0 the first, 1 the second
    };
    const Case cases[] = {
        {"0.80 then a nearer 0.75: within a tenth, the nearer", 0.80f, 0.75f, 1},
        {"0.80 then a nearer 0.65: the better passer stays", 0.80f, 0.65f, 0},
        {"0.70 then a nearer 0.80: the better passer", 0.70f, 0.80f, 1},
    };
    game->PlaceBallAt(Vec4{20.0f, 0.0f, 10.0f, 1.0f});
    AiPlayer* a = home->players[3];
    AiPlayer* b = home->players[7];
    a->position = Vec4{-10.0f, 0.0f, 0.0f, 1.0f};
    b->position = Vec4{19.0f, 0.0f, 10.0f, 1.0f};
    for (const Case& c : cases) {
        RatedRole role(home);
        for (AiPlayer* p : home->players) {
            role.ratings[p] = 0.1f;
        }
        role.ratings[a] = c.first;
        role.ratings[b] = c.second;
        role.ChooseTaker();
        EXPECT_EQ(role.taker, c.expected == 0 ? a : b) << c.what;
    }

    // The keeper and the injured never take it.
    RatedRole role(home);
    AiPlayer* keeper = home->players[0];
    keeper->position = Vec4{20.0f, 0.0f, 10.0f, 1.0f};
    role.ratings[keeper] = 1.0f;
    role.ratings[a] = 0.9f;
    b->status |= AiCharacter::Injured;
    role.ratings[b] = 0.95f;
    role.ChooseTaker();
    EXPECT_EQ(role.taker, a);
    b->status &= ~AiCharacter::Injured;

    // A role that finds nobody fit still names a taker: the first outfield
    // player on the pitch, an injured one only when nobody else can.
    class NobodyFit : public TrSetPiece {
    public:
        using TrSetPiece::TrSetPiece;
        bool CanTake(const AiPlayer*) const override { return false; }
    };
    NobodyFit none(home);
    none.ChooseTaker();
    EXPECT_EQ(none.taker, home->players[1]);
    for (AiPlayer* p : home->players) {
        p->status |= AiCharacter::Injured;
    }
    home->players[1]->discipline = 2;  // sent off
    none.ChooseTaker();
    EXPECT_EQ(none.taker, home->players[2]);
    for (AiPlayer* p : home->players) {
        p->status &= ~AiCharacter::Injured;
    }
    home->players[1]->discipline = -1;
}

// A restart role that reads a routine of the test's.
class RoutineRole : public TrSetPiece {
public:
    RoutineRole(AiTeam* owner, const std::string& xml) : TrSetPiece(owner), image(testsupport::CompileXml(xml))
    {
        if (!image.empty()) {
            EXPECT_TRUE(doc.Attach(image.data(), image.size()));
        }
    }
    const XmlDocument* GetRoutine() const override { return &doc; }
    std::vector<std::uint8_t> image;
    XmlDocument doc;
};

TEST_F(RestartRoleWorld, TheRoutinesKeeperGoesToTheKeepersSlotTheOthersToTheListWithTheirRuns)
{
    RoutineRole role(home,
                     "<R><ATTACKINGDEFENCELINE value=\"-20\"/>"
                     "<ATTACKINGPLAYERS><P role=\"Stand\" posX=\"30\" posZ=\"4\"/>"
                     "<P role=\"Keeper\" posX=\"-45\" posZ=\"0\"/>"
                     "<P posX=\"35\" posZ=\"8\"><W posX=\"38\" posZ=\"6\"/><W posX=\"40\" posZ=\"2\"/></P>"
                     "</ATTACKINGPLAYERS></R>");
    role.defending = 0;
    // Written for a team attacking +x with the spot on the +z side.
    const float xs = home->end != 0 ? -1.0f : 1.0f;
    role.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    role.ReadLines(role.GetRoutine());
    EXPECT_FLOAT_EQ(role.lines[0], -20.0f * xs);
    EXPECT_FLOAT_EQ(role.lines[1], -11.0f * xs);  // missing: the default
    SetPiecePositionList list;
    role.ParseRoutinePlayers(role.GetRoutine(), list);
    EXPECT_EQ(role.slots[0].placeCode, SetPiecePosition::kKeeper);
    EXPECT_FLOAT_EQ(role.slots[0].position.x, -45.0f * xs);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].placeCode, SetPiecePosition::kStand);
    EXPECT_EQ(list[1].placeCode, SetPiecePosition::kNoPlacing);
    EXPECT_EQ(list[1].roleId, PRSETPEICEINVOLVED);
    ASSERT_EQ(list[1].pointCount, 3);
    EXPECT_FLOAT_EQ(list[1].points[0].x, 35.0f * xs);
    EXPECT_FLOAT_EQ(list[1].points[2].z, 2.0f);
    EXPECT_EQ(list[1].currentPoint, -1);

    // Without a document: the default lines and no records.
    RatedRole plain(home);
    plain.defending = 1;
    plain.ReadLines(nullptr);
    EXPECT_FLOAT_EQ(plain.lines[0], 26.0f * (away->end != 0 ? -1.0f : 1.0f));
    SetPiecePositionList none;
    plain.ParseRoutinePlayers(nullptr, none);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(plain.slots[0].HasPosition());
}

TEST_F(RestartRoleWorld, TrimmingKeepsTheHigherPlacingsAndTheNearerToGoal)
{
    // The restart team's attack third holds n players; two more records
    // than that are read. The first to go: no "role", then the lower codes;
    // within a code, the farther from the attacked goal.
    RatedRole* role = PushRole(home, 0);
    const int n = TeamTactics::Of(home)->thirds[2].GetCount();
    ASSERT_GE(n, 2);
    const Vec4 goal = role->AttackedGoalCentre();
    const float toward = goal.x > 0.0f ? 1.0f : -1.0f;
    SetPiecePositionList list;
    list.push_back(Record(SetPiecePosition::kNoPlacing, goal.x - toward * 5.0f, 0.0f));
    list.push_back(Record(SetPiecePosition::kStandAndAttack, goal.x - toward * 30.0f, 0.0f));
    list.push_back(Record(SetPiecePosition::kStandAndAttack, goal.x - toward * 10.0f, 0.0f));
    for (int i = 3; i < n + 2; ++i) {
        list.push_back(Record(SetPiecePosition::kOtherPlacing, goal.x - toward * float(i), 5.0f));
    }
    role->TrimRoutinePlayers(list);
    ASSERT_EQ(static_cast<int>(list.size()), n);
    // Sorted: the other texts first, then the nearer "StandAndAttack".
    EXPECT_EQ(list.front().placeCode, SetPiecePosition::kOtherPlacing);
    EXPECT_EQ(list.back().placeCode, SetPiecePosition::kStandAndAttack);
    EXPECT_FLOAT_EQ(list.back().position.x, goal.x - toward * 10.0f);
    for (const SetPiecePosition& r : list) {
        EXPECT_NE(r.placeCode, SetPiecePosition::kNoPlacing);
    }

    // A list that fits is left as it is.
    SetPiecePositionList few;
    few.push_back(Record(SetPiecePosition::kNoPlacing, 0.0f, 0.0f));
    role->TrimRoutinePlayers(few);
    EXPECT_EQ(few.size(), 1u);
}

TEST_F(RestartRoleWorld, RecordsGoAcrossTheThirdFromItsLowestSlotByWidth)
{
    RatedRole* role = PushRole(home, 0);
    const TeamTactics* tactics = TeamTactics::Of(home);
    const FormationThird& third = tactics->thirds[2];
    const int n = third.GetCount();
    ASSERT_GE(n, 2);
    // The walk the records follow: the lowest occupied slot, then each
    // neighbour on.
    std::vector<AiPlayer*> walk;
    for (const FormationSlot& slot : third.slots) {
        if (slot.player != nullptr) {
            walk.push_back(slot.player);
            break;
        }
    }
    while (static_cast<int>(walk.size()) < n) {
        AiPlayer* next = tactics->GetNeighbour(walk.back(), 1, 1);
        ASSERT_NE(next, nullptr);
        walk.push_back(next);
    }
    // Records in a shuffled order of z; they are handed out by z x s, larger
    // first (s = +1 for a team whose end flag is set).
    const float s = home->end != 0 ? 1.0f : -1.0f;
    SetPiecePositionList list;
    for (int i = 0; i < n; ++i) {
        const int k = (i * 3) % n;
        list.push_back(Record(SetPiecePosition::kStand, 10.0f, s * (float(k) * 4.0f - 10.0f)));
    }
    role->AssignPositions(list);
    EXPECT_TRUE(list.empty());
    float previous = 9e20f;
    for (AiPlayer* p : walk) {
        const SetPiecePosition& slot = role->slots[p->index];
        ASSERT_TRUE(slot.HasPosition()) << p->index;
        EXPECT_LT(slot.position.z * s, previous);
        previous = slot.position.z * s;
    }
}

TEST(RestartRolePitch, APositionOffThePitchIsBroughtJustInside)
{
    Pitch::Create(1.0f);
    const float hl = HalfLength();
    const float hw = HalfWidth();
    struct Case {
        const char* what;
        Vec4 in;
        int on;
        float x, z;  // after the clamp with adjust
    };
    const Case cases[] = {
        {"on the pitch", {10.0f, 0.0f, 5.0f, 1.0f}, 1, 10.0f, 5.0f},
        {"beyond the +x goal line", {hl + 3.0f, 0.0f, 5.0f, 1.0f}, 0, hl - 0.00001f, 5.0f},
        {"beyond the -x goal line", {-hl - 3.0f, 0.0f, 5.0f, 1.0f}, 0, -hl + 0.00001f, 5.0f},
        {"beyond the +z touch line", {10.0f, 0.0f, hw + 1.0f, 1.0f}, 0, 10.0f, hw - 2.0f},
        {"beyond a corner", {-hl - 1.0f, 0.0f, -hw - 1.0f, 1.0f}, 0, -hl + 0.00001f, -hw + 2.0f},
    };
    for (const Case& c : cases) {
        Vec4 kept = c.in;
        EXPECT_EQ(TrSetPiece::ClampToPitch(kept, 0), c.on) << c.what;
        EXPECT_FLOAT_EQ(kept.x, c.in.x) << c.what;
        Vec4 moved = c.in;
        EXPECT_EQ(TrSetPiece::ClampToPitch(moved, 1), c.on) << c.what;
        EXPECT_FLOAT_EQ(moved.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(moved.z, c.z) << c.what;
    }
    Pitch::Destroy();
}

TEST_F(RestartRoleWorld, AClashIsPushedAwayFromGoalAMetreAtATimeAndAtMostTwentyTimes)
{
    RatedRole* role = PushRole(home, 0);
    AiPlayer* p = home->players[5];
    const Vec4 goal = role->OwnGoalCentre();
    const float out = goal.x > 0.0f ? -1.0f : 1.0f;  // away from the own goal

    // One slot half a metre away along the line from goal: pushed clear.
    role->slots[3].position = Vec4{goal.x + out * 20.0f, 0.0f, 0.0f, 1.0f};
    Vec4 at{goal.x + out * 20.5f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(role->ResolvePositionClash(p, at, 0), 1);
    EXPECT_EQ(role->ResolvePositionClash(p, at, 1), 0);
    EXPECT_NEAR(at.x, goal.x + out * 21.5f, 1e-4f);
    // His own slot never clashes with him.
    role->slots[p->index].position = at;
    EXPECT_EQ(role->ResolvePositionClash(p, at, 0), 0);
    role->slots[p->index].Reset();
    role->slots[3].Reset();

    // On the goal centre itself there is no direction away from it: the
    // record still moves up the pitch, never to a point that is not a
    // number.
    role->slots[3].position = goal;
    Vec4 centre = goal;
    EXPECT_EQ(role->ResolvePositionClash(p, centre, 1), 0);
    EXPECT_TRUE(std::isfinite(centre.x) && std::isfinite(centre.z));
    EXPECT_GE((centre.x - goal.x) * out, 1.0f);
    role->slots[3].Reset();

    // A wall of records of both sides, 1.5 m apart up the pitch from the
    // position: after twenty moves, each kept on the pitch, the clash that
    // remains is reported.
    RatedRole* theirs = PushRole(away, 1);
    const float start = goal.x + out * 5.0f;
    int k = 0;
    for (int i = 1; i < TrSetPiece::kSlots; ++i) {
        if (i != p->index) {
            role->slots[i].position = Vec4{start + out * 1.5f * float(k++), 0.0f, 0.0f, 1.0f};
        }
    }
    for (SetPiecePosition& slot : theirs->slots) {
        slot.position = Vec4{start + out * 1.5f * float(k++), 0.0f, 0.0f, 1.0f};
    }
    Vec4 crowded{start, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(role->ResolvePositionClash(p, crowded, 1), 1);
    EXPECT_NEAR((crowded.x - start) * out, float(TrSetPiece::kMaxClashMoves), 1e-3f);
    EXPECT_EQ(TrSetPiece::ClampToPitch(crowded, 0), 1);
}

TEST_F(RestartRoleWorld, BothSidesShareThePhaseAndHearTheBallPlayed)
{
    RatedRole* mine = PushRole(home, 0);
    RatedRole* theirs = PushRole(away, 1);
    EXPECT_EQ(mine->phase, -1);
    Step(1);
    mine->SetPhase(0);
    EXPECT_EQ(theirs->phase, 0);
    EXPECT_FLOAT_EQ(theirs->phaseTime, mine->phaseTime);
    mine->SetPhase(1);
    EXPECT_EQ(theirs->phase, 1);
    EXPECT_EQ(mine->played + theirs->played, 0);
    theirs->SetPhase(2);
    EXPECT_EQ(mine->phase, 2);
    EXPECT_EQ(mine->played, 1);
    EXPECT_EQ(theirs->played, 1);
    // Every phase change is written into both.
    TrSetPiece::SetPhaseOfBoth(0);
    EXPECT_EQ(mine->phase, 0);
    EXPECT_EQ(theirs->phase, 0);
}

// A corner for the away side, played out in the world.
class CornerWorld : public aiworld::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_GE(StepUntilState(GSNORMALPLAY), 0);
        restart = game->teams[1];
        game->PlaceBallAt(Vec4{restart->GetEndSign() * -40.0f, 0.0f, 20.0f, 1.0f});
        auto* corner = static_cast<GsSetPiece*>(AiClassRegistry::Create(GSCORNER, game));
        corner->SetTeam(restart);
        AiGame::SetGameState(game, corner);
        Step(2);
        ASSERT_EQ(game->GetGameStateId(), GSCORNER);
        role = TrSetPiece::Of(restart);
        other = TrSetPiece::Of(restart->GetOpponents());
        ASSERT_NE(role, nullptr);
        ASSERT_NE(other, nullptr);
    }
    AiTeam* restart = nullptr;
    TrSetPiece* role = nullptr;
    TrSetPiece* other = nullptr;
};

TEST_F(CornerWorld, TheTakerIsReadyAfterItsDelayAndAnyTouchHandsOverToOpenPlay)
{
    EXPECT_EQ(role->GetClassId(), TRCORNER);
    EXPECT_EQ(other->defending, 1);
    ASSERT_NE(role->taker, nullptr);
    EXPECT_EQ(role->taker->GetRoleId(), PRCORNERTAKER);
    // Without a routine every outfield player keeps the corner role of his
    // empty slot and the keepers keep goal.
    for (AiTeam* team : game->teams) {
        for (AiPlayer* p : team->players) {
            if (p == role->taker) continue;
            EXPECT_EQ(p->GetRoleId(), p->IsKeeper() ? PRSETPEICEKEEPER : PRCORNER) << p->GetId();
        }
    }
    EXPECT_EQ(role->SelectPlayerRole(restart->players[5]), PRCORNER);
    EXPECT_EQ(role->phase, -1);
    // Ready 0.8 s after his role began: both sides wait for the kick.
    for (int i = 0; i < 60 && role->phase == -1; ++i) {
        Step();
    }
    EXPECT_EQ(role->phase, other->phase);
    EXPECT_GE(role->phase, 0);

    // A defender plays the ball before the kick: the corner is over at once.
    AiPlayer* defender = restart->GetOpponents()->players[4];
    auto* touch = new aiworld::CountedAction(defender, nullptr, PAGROUNDPASS);
    touch->AddRef();
    game->ball->OnPlayerTouch(touch, 1);
    touch->Release();
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    EXPECT_EQ(role->phase, 2);
    EXPECT_EQ(other->phase, 2);
}

TEST_F(CornerWorld, TheComputerTakerKicksAndPlayGoesOn)
{
    AiPlayer* taker = role->taker;
    ASSERT_NE(taker, nullptr);
    int frames = 0;
    for (; frames < 1000 && game->GetGameStateId() == GSCORNER; ++frames) {
        Step();
    }
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    const AiPlayerAction* kick = game->GetBallNewestTouch();
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->owner, taker);
    EXPECT_TRUE(IsA(kick, PAPASS) != 0) << kick->GetClassId();
}

TEST_F(CornerWorld, AHumanSidesTakerGetsItsPadAndKicksWhenHisTimeRunsOut)
{
    // The corner again, for a side with a pad.
    PadInputState pad(0);
    restart->AddPadState(&pad);
    auto* corner = static_cast<GsSetPiece*>(AiClassRegistry::Create(GSCORNER, game));
    corner->SetTeam(restart);
    AiGame::SetGameState(game, corner);
    Step(2);
    role = TrSetPiece::Of(restart);
    ASSERT_NE(role, nullptr);
    AiPlayer* taker = role->taker;
    ASSERT_NE(taker, nullptr);
    EXPECT_EQ(taker->pad, &pad);
    for (int i = 0; i < 1000 && game->GetGameStateId() == GSCORNER; ++i) {
        Step();
    }
    EXPECT_EQ(game->GetGameStateId(), GSNORMALPLAY);
    const AiPlayerAction* kick = game->GetBallNewestTouch();
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->owner, taker);
    taker->DetachPad();
    restart->RemovePadState(&pad);
}

// The generic role's target variations and its stand check.
TEST_F(CornerWorld, AJitteredTargetLiesAroundHisPlaceAndClearOfWhereHeStands)
{
    AiPlayer* p = nullptr;
    for (AiPlayer* q : restart->players) {
        if (q != role->taker && !q->IsKeeper()) {
            p = q;
            break;
        }
    }
    ASSERT_NE(p, nullptr);
    auto* generic = static_cast<PrSetPiece*>(p->role);
    ASSERT_TRUE(IsA(generic, PRSETPIECE));
    const Vec4 base = generic->GetOwnerTargetPosition();
    struct Case {
        int phase;
        float r;
    };
    for (const Case& c : {Case{0, 2.0f}, Case{2, 8.0f}}) {
        role->phase = c.phase;
        for (int i = 0; i < 20; ++i) {
            // He stands on his place: the target is moved off it.
            p->position = base;
            const Vec4 t = generic->JitterPosition();
            EXPECT_LE(std::fabs(t.x - base.x), c.r + 1e-4f);
            EXPECT_LE(std::fabs(t.z - base.z), c.r + 1e-4f);
            Vec4 kept = t;
            EXPECT_EQ(TrSetPiece::ClampToPitch(kept, 0), 1);
            const float dx = t.x - p->position.x;
            const float dz = t.z - p->position.z;
            // Three draws almost always leave sqrt(3) m between them.
            if (c.r > 2.0f) {
                EXPECT_GE(dx * dx + dz * dz, 3.0f);
            }
        }
    }
}

TEST_F(CornerWorld, OnlyEveryTwentiethFrameChecksTheStand)
{
    AiPlayer* p = nullptr;
    for (AiPlayer* q : restart->players) {
        if (q != role->taker && !q->IsKeeper()) {
            p = q;
            break;
        }
    }
    ASSERT_NE(p, nullptr);
    auto* generic = static_cast<PrSetPiece*>(p->role);
    // A pending move is cleared on the check's frame only.
    int checks = 0;
    for (int i = 0; i < 40; ++i) {
        generic->moving = 1;
        generic->mustMove = 0;
        generic->PositionFirstSteps(0.6f);
        checks += generic->moving == 0 ? 1 : 0;
        Step();
    }
    EXPECT_EQ(checks, 2);
}

TEST_F(CornerWorld, RunnersGoToTheirSetPlaceThenAlongTheirWaypointsAfterTheKick)
{
    // A routine player of the restart team with a run of two waypoints, and
    // one on the far post who never runs.
    AiPlayer* runner = nullptr;
    AiPlayer* post = nullptr;
    for (AiPlayer* q : restart->players) {
        if (q == role->taker || q->IsKeeper()) continue;
        (runner == nullptr ? runner : post) = q;
        if (post != nullptr) break;
    }
    ASSERT_NE(post, nullptr);
    const float s = -restart->GetEndSign();
    SetPiecePosition& run = role->slots[runner->index];
    run = Record(SetPiecePosition::kStandAndAttack, s * 30.0f, 10.0f);
    run.points[1] = Vec4{s * 35.0f, 0.0f, 5.0f, 1.0f};
    run.points[2] = Vec4{s * 40.0f, 0.0f, 0.0f, 1.0f};
    run.pointCount = 3;
    run.roleId = PRSETPEICEINVOLVED;
    role->slots[post->index] = Record(SetPiecePosition::kFarPost, s * 45.0f, -3.0f);
    role->slots[post->index].roleId = PRSETPEICEINVOLVED;
    for (AiPlayer* q : {runner, post}) {
        q->SetRole(static_cast<AiPlayerRole*>(AiClassRegistry::Create(PRSETPEICEINVOLVED, q)));
        ASSERT_EQ(q->GetRoleId(), PRSETPEICEINVOLVED);
    }
    auto* involved = static_cast<PrSetPeiceInvolved*>(runner->role);
    EXPECT_EQ(involved->mode, PrSetPeiceInvolved::kAttack);  // "StandAndAttack"
    EXPECT_EQ(static_cast<PrSetPeiceInvolved*>(post->role)->mode, PrSetPeiceInvolved::kPost);

    // Before the kick nobody runs.
    role->UpdateRuns();
    EXPECT_EQ(run.currentPoint, -1);
    // The ball played: after his reaction delay (at most 0.2 s) the runner
    // heads for his set place, then for each waypoint once he is there.
    role->phase = 2;
    role->phaseTime = AiNow() - 0.25f;
    role->UpdateRuns();
    EXPECT_EQ(run.currentPoint, 1);
    EXPECT_FLOAT_EQ(run.position.x, s * 30.0f);
    EXPECT_EQ(involved->mode, PrSetPeiceInvolved::kRun);
    EXPECT_EQ(involved->newTarget, 1);
    // Not there yet: no advance.
    runner->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    runner->target = run.position;
    role->UpdateRuns();
    EXPECT_EQ(run.currentPoint, 1);
    for (int point = 1; point < 3; ++point) {
        runner->position = runner->target = run.position;
        role->UpdateRuns();
        EXPECT_EQ(run.currentPoint, point + 1);
        EXPECT_FLOAT_EQ(run.position.x, run.points[point].x);
    }
    EXPECT_EQ(role->slots[post->index].currentPoint, -1);
}

}  // namespace
