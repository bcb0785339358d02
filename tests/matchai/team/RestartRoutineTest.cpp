// The restart state's routine: the background load of the routine file as
// the routine index names it, the routine document's lines and placings
// mirrored for the real restart, and the restart re-created while its taker
// waits.
#include "foundation/BackgroundFileLoad.h"
#include "foundation/XmlDocument.h"
#include "gamedata/MatchManager.h"
#include "gamedata/TeamManager.h"
#include "match/AiGame.h"
#include "match/AiTeam.h"
#include "match/AiWorldFixture.h"
#include "match/MatchClock.h"
#include "match/RestartConfig.h"
#include "matchai/team/GsStates.h"
#include "matchai/team/setpieces/GsSetPiece.h"
#include "matchai/team/setpieces/RestartRoutine.h"
#include "matchai/team/setpieces/TrSetPiece.h"
#include "support/TestFiles.h"
#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace AiClassId;

// The last x in the whole path is the one replaced, in either case and wherever it stands, and the
// new letter is a lowercase c. So EXIT.XML loses the X of its extension and keeps the one in EXIT,
// while box.cml, already compiled, turns into boc.cml.
TEST(RestartRoutineName, TheLastXBecomesCAndANameWithoutOneIsKept)
{
    const struct {
        const char* name;
        const char* compiled;
    } cases[] = {
        {"Ai/SetPieces/corner_near.xml", "Ai/SetPieces/corner_near.cml"},
        {"Ai/SetPieces/EXIT.XML", "Ai/SetPieces/EXIT.cML"},
        {"Ai/SetPieces/box.cml", "Ai/SetPieces/boc.cml"},
        {"Ai/SetPieces/penalty.cml", "Ai/SetPieces/penalty.cml"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GsSetPiece::CompiledRoutineName(c.name), c.compiled) << c.name;
    }
}

// ---- the load machine -------------------------------------------------------------

const char* const kRoutine =
    "<ROUTINE><ATTACKINGDEFENCELINE value=\"-20\"/><ATTACKINGMIDFIELDLINE value=\"-5\"/>"
    "<ATTACKINGATTACKLINE value=\"10\"/><DEFENDINGDEFENCELINE value=\"40\"/>"
    "<DEFENDINGMIDFIELDLINE value=\"30\"/><DEFENDINGATTACKLINE value=\"15\"/></ROUTINE>";

// Builds an index section that offers a single file, so the choice of a routine can fall on index
// 0 alone and the tests need not allow for a draw.
std::string Section(const char* name, const char* file)
{
    return std::string("<") + name + "><NUMBERAVAILABLE>1</NUMBERAVAILABLE><FILES><FILE>" + file +
           "</FILE></FILES></" + name + ">";
}

// Runs the load state machine against a small pack mounted by the test itself. The configuration
// holds the index between states, so it is made anew around each test and a later test does not
// meet an index read from an earlier pack.
class RoutineLoadTest : public aiworld::HeapTest {
protected:
    void SetUp() override
    {
        HeapTest::SetUp();
        config = SetPieceConfig::Create();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the configuration goes before the heap fixture it was created
        // under.
        SetPieceConfig::Destroy();
        HeapTest::TearDown();
    }
    // Steps the load until it finishes (the pack reads on its own thread:
    // up to 20 s); answers the frames it took, -1 when it never finished.
    static int LoadToEnd(GsSetPiece& state)
    {
        // 20000 steps with a sleep of at least 1 ms give the reading thread some 20 s of real
        // time; a loop without the sleep could use up its steps before the read is done.
        for (int frame = 0; frame < 20000; ++frame) {
            // Asked before the step, so a state that has already finished answers 0 and is not
            // stepped again. Callers therefore test for >= 0, not > 0.
            if (state.IsRoutineLoaded() != 0) return frame;
            state.UpdateRoutineLoad();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return -1;
    }

    SetPieceConfig* config = nullptr;
};

TEST_F(RoutineLoadTest, EveryAnswerOfTheIndexEndsTheLoadWithOrWithoutADocument)
{
    // FREEKICKZONE1's file is no compiled image; THROWINZONE1's is empty;
    // GOALKICKS names a file the disc lacks; PENALTIES a name without "x";
    // there is no KICKOFFS section.
    const std::string index = "<SETPIECES>" + Section("CORNERS", "Ai/SetPieces/corner.xml") +
                              Section("GOALKICKS", "Ai/SetPieces/missing.xml") +
                              Section("PENALTIES", "Ai/SetPieces/penalty.cml") +
                              Section("FREEKICKZONE1", "Ai/SetPieces/broken.xml") +
                              Section("THROWINZONE1", "Ai/SetPieces/empty.xml") + "</SETPIECES>";
    // The damaged and the empty file are stored under their .cml names, which is what
    // CompiledRoutineName makes of the .xml names in the index. The good routines are given as
    // .xml text.
    testsupport::TestPack pack({{"ai/setpieces.xml", index},
                                {"Ai/SetPieces/corner.xml", kRoutine},
                                {"Ai/SetPieces/penalty.xml", kRoutine},
                                {"Ai/SetPieces/broken.cml", "not a compiled document at all"},
                                {"Ai/SetPieces/empty.cml", ""}});
    ASSERT_TRUE(pack.Mounted());

    const struct {
        const char* what;
        int classId;
        bool document;
    } cases[] = {
        {"a routine", GSCORNER, true},
        {"a file that is not there", GSGOALKICK, false},
        {"a name without x, used as it is", GSPENALTY, true},
        {"a damaged file", GSFREEKICK, false},
        {"an empty file", GSTHROWIN, false},
        {"no section", GSKICKOFF, false},
    };
    // The configuration is shared by the cases, so the index load can be seen starting just once,
    // at the first state's first step.
    bool first = true;
    for (const auto& c : cases) {
        // The registry hands back an object the caller must delete. The unique_ptr does so at the
        // end of the pass, before the next case creates its state.
        std::unique_ptr<GsSetPiece> state(static_cast<GsSetPiece*>(AiClassRegistry::Create(c.classId, nullptr)));
        ASSERT_NE(state, nullptr) << c.what;
        if (first) {
            // The first ask starts the index load: nothing is chosen yet.
            state->UpdateRoutineLoad();
            EXPECT_EQ(state->loadState, GsSetPiece::LOAD_NOT_STARTED);
            EXPECT_EQ(state->IsRoutineLoaded(), 0);
            first = false;
        }
        // Loaded means finished here, not successful: the cases without a document must also get
        // to a non-zero IsRoutineLoaded, or a restart would wait for ever.
        ASSERT_GE(LoadToEnd(*state), 0) << c.what << ": the load never ended";
        // A null routine is how a finished load tells that there is no document, whatever the
        // cause.
        EXPECT_EQ(state->routine != nullptr, c.document) << c.what;
        // The background load object must be gone once the load has ended, after a failure as well
        // as after a success.
        EXPECT_EQ(state->routineLoad, nullptr) << c.what;
        if (c.document) {
            EXPECT_EQ(state->routineIndex, 0) << c.what;
            // Reads a value back to show that the document is usable and not merely attached. With
            // both signs at 1 the attacking line comes out as written in kRoutine, 10.
            const RestartRoutine::Side side = RestartRoutine::ReadSide(state->routine, true, 1.0f, 1.0f);
            EXPECT_FLOAT_EQ(side.lines.attack, 10.0f) << c.what;
        }
    }
}

// Two ways to have no index: a pack that lacks ai/setpieces.xml, and no configuration object at
// all. Both must end as loaded with a null routine.
TEST_F(RoutineLoadTest, WithoutAnIndexOrAConfigurationNoRoutineIsLoaded)
{
    testsupport::TestPack pack({{"other.txt", "x"}});
    ASSERT_TRUE(pack.Mounted());
    GsCorner corner(nullptr);
    ASSERT_GE(LoadToEnd(corner), 0);
    EXPECT_EQ(corner.routine, nullptr);

    // With no configuration there is nothing to wait for, so a single step has to finish the load;
    // LoadToEnd is not used, as it would hide a slower end.
    SetPieceConfig::Destroy();
    GsCorner alone(nullptr);
    alone.UpdateRoutineLoad();
    EXPECT_EQ(alone.IsRoutineLoaded(), 1);
    EXPECT_EQ(alone.routine, nullptr);
    // Puts a configuration back, so that TearDown has one to destroy.
    config = SetPieceConfig::Create();
}

TEST_F(RoutineLoadTest, AReadThatFailsEndsTheLoadAndARunningReadIsWaitedFor)
{
    const std::string index = "<SETPIECES>" + Section("CORNERS", "Ai/SetPieces/corner.xml") + "</SETPIECES>";
    testsupport::TestPack pack({{"ai/setpieces.xml", index}, {"Ai/SetPieces/corner.xml", kRoutine}});
    ASSERT_TRUE(pack.Mounted());

    // A load that cannot start (no destination) reports failure once.
    GsCorner failing(nullptr);
    // The state is set by hand to the point where a read is under way, which skips the index and
    // lets the test supply its own load object. The state takes that object over, as the null
    // routineLoad below shows.
    failing.loadState = GsSetPiece::LOAD_RUNNING;
    failing.routineLoad = CreateBackgroundFileLoad("Ai/SetPieces/corner.cml", nullptr);
    ASSERT_GE(LoadToEnd(failing), 0);
    EXPECT_EQ(failing.routine, nullptr);
    EXPECT_EQ(failing.routineLoad, nullptr);

    // A restart deleted while its file is being read waits for the read
    // before the image goes.
    auto* running = new GsCorner(nullptr);
    // The index has to be read before the file can be chosen, so this takes several steps. The
    // loop stops at the first sight of LOAD_RUNNING; going on would let the load finish and leave
    // no running read to delete.
    for (int frame = 0; frame < 20000 && running->loadState != GsSetPiece::LOAD_RUNNING; ++frame) {
        running->UpdateRoutineLoad();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(running->loadState, GsSetPiece::LOAD_RUNNING);
    ASSERT_NE(running->routineLoad, nullptr);
    // Steps the load object directly and not through UpdateRoutineLoad, so the state gets no
    // chance to act on the outcome and is still in LOAD_RUNNING when it is deleted.
    running->routineLoad->Update(false);
    // No expectation follows: the test passes when the destructor comes back.
    delete running;
}

// ---- the routine document ---------------------------------------------------------

// A routine compiled from text, bound to a document.
class Routine {
public:
    explicit Routine(const std::string& xml) : m_Image(testsupport::CompileXml(xml))
    {
        // An empty image is not attached. The document then stays bare, and the tests fail on the
        // values they expect from it.
        if (!m_Image.empty()) {
            EXPECT_TRUE(m_Doc.Attach(m_Image.data(), m_Image.size()));
        }
    }
    // The pointer is good for as long as this Routine lives, so the tests keep the Routine in a
    // named local while they read from it.
    const XmlDocument* Doc() const { return &m_Doc; }

private:
    // Declared before the document attached to its bytes, so it is built first and destroyed last.
    // Swapping the two members would have the constructor fill the image after the document and
    // would free the bytes while the document still exists.
    std::vector<std::uint8_t> m_Image;
    XmlDocument m_Doc;
};

// Writes one player element. A null role leaves the attribute out, which is not the same as an
// unknown role text. Waypoints step away from the set position by +1 in x and -1 in z: x 40, z 6
// with two waypoints gives (41, 5) and (42, 4).
std::string Player(const char* role, float x, float z, int waypoints = 0)
{
    std::string s = "<P";
    if (role != nullptr) s += std::string(" role=\"") + role + "\"";
    s += " posX=\"" + std::to_string(x) + "\" posZ=\"" + std::to_string(z) + "\">";
    for (int i = 0; i < waypoints; ++i) {
        s += "<W posX=\"" + std::to_string(x + float(i + 1)) + "\" posZ=\"" + std::to_string(z - float(i + 1)) + "\"/>";
    }
    return s + "</P>";
}

// The x sign turns the lines and the x of the points, the z sign turns the z of the points and
// nothing else. For a team attacking -x the defence line -30 becomes 30 and the point (41, 5)
// becomes (-41, 5).
TEST(RestartRoutineDocument, LinesPlacingsAndRunsAreMirroredByTheTeamsEndAndTheSpotsSide)
{
    // Element names in any case; the attacking side's lines and one runner.
    const Routine routine("<R><attackingDefenceLine value=\"-30\"/><ATTACKINGMIDFIELDLINE value=\"-12\"/>"
                          "<ATTACKINGATTACKLINE value=\"20\"/><DEFENDINGDEFENCELINE value=\"45\"/>"
                          "<DEFENDINGMIDFIELDLINE value=\"35\"/><DEFENDINGATTACKLINE value=\"25\"/>"
                          "<attackingPlayers>" +
                          Player("FarPost", 40.0f, 6.0f, 2) + "</attackingPlayers></R>");
    struct Case {
        const char* what;
        float xSign;
        float zSign;
    };
    const Case cases[] = {
        {"as written", 1.0f, 1.0f},
        {"the spot on the -z side", 1.0f, -1.0f},
        {"a team attacking -x", -1.0f, 1.0f},
        {"both", -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        const RestartRoutine::Side att = RestartRoutine::ReadSide(routine.Doc(), true, c.xSign, c.zSign);
        EXPECT_FLOAT_EQ(att.lines.defence, -30.0f * c.xSign) << c.what;
        EXPECT_FLOAT_EQ(att.lines.midfield, -12.0f * c.xSign) << c.what;
        EXPECT_FLOAT_EQ(att.lines.attack, 20.0f * c.xSign) << c.what;
        ASSERT_EQ(att.players.size(), 1u) << c.what;
        const RestartRoutine::Placing& p = att.players[0];
        EXPECT_EQ(p.placeCode, RestartRoutine::PLACE_FAR_POST);
        // The set position comes first, followed by the two waypoints in document order.
        ASSERT_EQ(p.points.size(), 3u) << c.what;
        const float expected[3][2] = {{40.0f, 6.0f}, {41.0f, 5.0f}, {42.0f, 4.0f}};
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(p.points[i].x, expected[i][0] * c.xSign) << c.what << " point " << i;
            EXPECT_FLOAT_EQ(p.points[i].z, expected[i][1] * c.zSign) << c.what << " point " << i;
            EXPECT_EQ(p.points[i].y, 0.0f);
        }
        // The same document read for the other side: the DEFENDING lines are taken, with the same
        // signs. The document has no defending players, and that gives an empty list, not a
        // failure.
        const RestartRoutine::Side def = RestartRoutine::ReadSide(routine.Doc(), false, c.xSign, c.zSign);
        EXPECT_FLOAT_EQ(def.lines.defence, 45.0f * c.xSign) << c.what;
        EXPECT_TRUE(def.players.empty()) << c.what << ": no defending players element";
    }
}

class RoutineSignTest : public aiworld::HeapTest {};

// End 0 gives +1 in x and end 1 gives -1. In z the sign is negative for a spot below zero, and a
// spot exactly on the middle line counts as positive, as the last case shows.
TEST_F(RoutineSignTest, XFollowsTheRestartTeamsEndFlagAndZTheSpotsSide)
{
    const struct {
        int end;
        float z;
        float xSign;
        float zSign;
    } cases[] = {{0, 5.0f, 1.0f, 1.0f}, {1, 5.0f, -1.0f, 1.0f}, {0, -0.5f, 1.0f, -1.0f}, {1, 0.0f, -1.0f, 1.0f}};
    for (const auto& c : cases) {
        AiTeam team(nullptr);
        team.end = c.end;
        EXPECT_EQ(RestartRoutine::XSignFor(&team), c.xSign) << c.end;
        EXPECT_EQ(RestartRoutine::ZSignFor(Vec4{0.0f, 0.0f, c.z, 1.0f}), c.zSign) << c.z;
    }
    // Without a team the coordinates are left as written.
    EXPECT_EQ(RestartRoutine::XSignFor(nullptr), 1.0f);
}

// Checks both limits by going one past them: 12 players against 11 and 31 waypoints against 30.
// What is over the limit is dropped and the rest is kept.
TEST(RestartRoutineDocument, AtMostElevenPlayersAndThirtyWaypointsAndTheKeeperApart)
{
    std::string players;
    // 12 children: a keeper among the first 11 counts; the 12th is not read.
    for (int i = 0; i < 12; ++i) {
        // Child 0 has no role, child 1 an unknown one, child 3 is the keeper and the others stand
        // at the near post.
        const char* role = i == 3 ? "Keeper" : (i == 0 ? nullptr : (i == 1 ? "stand" : "NearPost"));
        // The x of a player is his child number, so the positions below tell which child was read.
        players += Player(role, float(i), 1.0f, i == 2 ? 31 : 0);
    }
    const Routine routine("<R><DEFENDINGPLAYERS>" + players + "</DEFENDINGPLAYERS></R>");
    const RestartRoutine::Side side = RestartRoutine::ReadSide(routine.Doc(), false, 1.0f, 1.0f);
    ASSERT_TRUE(side.hasKeeper);
    EXPECT_FLOAT_EQ(side.keeper.Position().x, 3.0f);
    // Eleven children are read and the keeper is taken out of the list: 11 - 1 = 10. Entries after
    // him move up by one, so players[3] is child 4 and the last entry is child 10.
    ASSERT_EQ(side.players.size(), 10u);
    EXPECT_FLOAT_EQ(side.players.back().Position().x, 10.0f) << "the 12th child is not read";
    EXPECT_EQ(side.players[0].placeCode, RestartRoutine::PLACE_NONE);
    EXPECT_EQ(side.players[1].placeCode, RestartRoutine::PLACE_OTHER) << "role texts keep their case";
    EXPECT_EQ(side.players[2].placeCode, RestartRoutine::PLACE_NEAR_POST);
    ASSERT_EQ(side.players[2].points.size(), 31u) << "the set position and 30 waypoints";
    // Waypoint 30 of the child at x 2 lies at 32; a 31st would have ended the run at 33.
    EXPECT_FLOAT_EQ(side.players[2].points.back().x, 2.0f + 30.0f);
    // Without the line elements the default lines apply.
    EXPECT_FLOAT_EQ(side.lines.defence, 26.0f);
    EXPECT_FLOAT_EQ(side.lines.midfield, 12.0f);
    EXPECT_FLOAT_EQ(side.lines.attack, 3.0f);
}

// Both sides are given the restart team's sign, not their own. With it attacking +x its defence
// line is at -27 and the opponents' at 26; with -x the two become 27 and -26.
TEST(RestartRoutineDocument, WithoutADocumentTheDefaultLinesFollowTheRestartTeamsDirection)
{
    const struct {
        bool restartTeam;
        float xSign;
        RestartRoutine::Lines lines;
    } cases[] = {
        {true, 1.0f, {-27.0f, -11.0f, -0.1f}},
        {true, -1.0f, {27.0f, 11.0f, 0.1f}},
        {false, 1.0f, {26.0f, 12.0f, 3.0f}},
        {false, -1.0f, {-26.0f, -12.0f, -3.0f}},
    };
    for (const auto& c : cases) {
        const RestartRoutine::Side side = RestartRoutine::ReadSide(nullptr, c.restartTeam, c.xSign, 1.0f);
        EXPECT_FLOAT_EQ(side.lines.defence, c.lines.defence);
        EXPECT_FLOAT_EQ(side.lines.midfield, c.lines.midfield);
        EXPECT_FLOAT_EQ(side.lines.attack, c.lines.attack);
        EXPECT_TRUE(side.players.empty());
        EXPECT_FALSE(side.hasKeeper);
    }
}

// ---- re-creating a waiting restart --------------------------------------------------

// A restart team role whose taker choice the test sets.
class ChoosingRole : public TrSetPiece {
public:
    explicit ChoosingRole(AiTeam* owner) : TrSetPiece(owner) {}
    // Puts the test's choice in place of the real search for a taker; null stands for nobody able
    // to take the restart.
    void ChooseTaker() override { taker = choice; }
    AiPlayer* choice = nullptr;
};

// Puts a restart in its waiting or another phase by hand and looks at what CheckRestartChanges
// makes current in its stead.
class RestartChangesTest : public aiworld::WorldTest {
protected:
    void TearDown() override
    {
        // The queue belongs to the global match manager and outlives the world of one test. Left
        // uncleared, a queued substitution could interrupt the restarts of the next test.
        gMatchManager.GetTeamManager(0).ClearPendingSubstitutions();
        WorldTest::TearDown();
    }
    // A restart of the class for the home team, current, with routine 3, its
    // taker home player 7 and a role in the phase that would choose `choice`.
    GsSetPiece* Enter(int classId, int phase, AiPlayer* choice)
    {
        auto* state = static_cast<GsSetPiece*>(MakeGameState(game, classId));
        state->SetTeam(game->teams[0]);
        // Any index other than the 0 that the one-file sections give would do: it shows that the
        // routine is carried over and not chosen again.
        state->routineIndex = 3;
        AiGame::SetGameState(game, state);
        auto* role = new ChoosingRole(game->teams[0]);
        // The role is set once the state is current, and its phase and taker after that, so these
        // are the values that stand when the test calls CheckRestartChanges.
        game->teams[0]->SetTeamRole(role);
        role->phase = phase;
        role->taker = game->teams[0]->players[7];
        role->choice = choice;
        return state;
    }
    // The pending restart of the current state (class and routine).
    std::pair<int, int> Pending() const
    {
        const AiGameState* next = game->gameState->nextState;
        // With no restart pending the answer is a pair that cannot equal an expected one, as the
        // tests look for routine 3.
        if (IsA(next, GSSETPIECE) == 0) return {0, -9};
        return {next->GetClassId(), static_cast<const GsSetPiece*>(next)->routineIndex};
    }
};

// Phase -1 is set-up, 0 is waiting and 1 is a committed kick. A swap needs phase 0, a corner or a
// free kick, and a choice that differs from the present taker; each refused case breaks one of
// these.
TEST_F(RestartChangesTest, ABetterTakerBringsADeadBallSwapOnlyWhileWaitingAndNotAtEveryRestart)
{
    AiTeam* home = game->teams[0];
    AiPlayer* better = home->players[9];
    const struct {
        const char* what;
        int classId;
        int phase;
        bool better;
        bool swap;
    } cases[] = {
        {"a corner waiting", GSCORNER, 0, true, true},
        {"a free kick waiting", GSFREEKICK, 0, true, true},
        {"a corner in set-up", GSCORNER, -1, true, false},
        {"a corner whose kick is committed", GSCORNER, 1, true, false},
        {"the same taker", GSFREEKICK, 0, false, false},
        {"a throw-in", GSTHROWIN, 0, true, false},
        {"a kick-off", GSKICKOFF, 0, true, false},
    };
    for (const auto& c : cases) {
        GsSetPiece* state = Enter(c.classId, c.phase, c.better ? better : home->players[7]);
        EXPECT_EQ(state->CheckRestartChanges(), c.swap ? 1 : 0) << c.what;
        // A refusal must leave no trace: the same state object stays current and the role still
        // has player 7, although ChooseTaker would have put another in.
        if (!c.swap) {
            EXPECT_EQ(game->gameState, state) << c.what;
            EXPECT_EQ(static_cast<TrSetPiece*>(home->GetNewestTeamRole())->taker, home->players[7])
                << c.what << ": the taker is kept";
            continue;
        }
        ASSERT_EQ(game->GetGameStateId(), GSDEADBALL) << c.what;
        const auto* dead = static_cast<const GsDeadBall*>(game->gameState);
        EXPECT_EQ(dead->swapMode, 1) << c.what;
        EXPECT_EQ(dead->newTaker, better) << c.what;
        EXPECT_EQ(dead->oldTaker, home->players[7]) << c.what;
        // Pending compares class and routine, not the object, since the restart behind the dead
        // ball may be a new one.
        EXPECT_EQ(Pending(), std::make_pair(c.classId, 3)) << c.what << ": the same restart and routine";
    }
    // Nobody able to take it: no swap to nobody.
    GsSetPiece* state = Enter(GSCORNER, 0, nullptr);
    EXPECT_EQ(state->CheckRestartChanges(), 0);
}

TEST_F(RestartChangesTest, AQueuedSubstitutionGoesInFrontOfTheSameRestartEvenAtAThrowIn)
{
    AiTeam* home = game->teams[0];
    TeamManager& manager = gMatchManager.GetTeamManager(0);
    // The request has to be accepted, or the throw-in below would have no reason to be
    // interrupted.
    ASSERT_NE(manager.RequestSubstitution(static_cast<short>(home->players[8]->id),
                                          manager.GetPlayer(12, false)->m_PlayerId, SUBSTITUTION_USER),
              0);
    // Once the kick is committed nothing interrupts it.
    GsSetPiece* committed = Enter(GSTHROWIN, 1, nullptr);
    // The refusal also leaves the substitution queued, and the second throw-in depends on that.
    EXPECT_EQ(committed->CheckRestartChanges(), 0);
    EXPECT_EQ(game->gameState, committed);

    // The role chooses nobody and a throw-in takes no swap of the taker, so the queued
    // substitution is the sole reason for a change.
    GsSetPiece* waiting = Enter(GSTHROWIN, 0, nullptr);
    EXPECT_EQ(waiting->CheckRestartChanges(), 1);
    ASSERT_EQ(game->GetGameStateId(), GSSUBSTITUTION);
    EXPECT_EQ(Pending(), std::make_pair(int(GSTHROWIN), 3));
}

TEST_F(RestartChangesTest, ADiscWithoutCornersStillGivesTheCornerAfterTheDeadBallsTwoSeconds)
{
    // The index is valid but has no CORNERS section, so the corner's load must end without a
    // document and not hold the corner back.
    const std::string index = "<SETPIECES>" + Section("GOALKICKS", "Ai/SetPieces/goalkick.xml") + "</SETPIECES>";
    testsupport::TestPack pack({{"ai/setpieces.xml", index}});
    ASSERT_TRUE(pack.Mounted());
    auto* corner = static_cast<GsSetPiece*>(MakeGameState(game, GSCORNER));
    corner->SetTeam(game->teams[0]);
    AiGameState* dead = MakeGameState(game, GSDEADBALL);
    // The corner waits behind the dead ball as its next state and becomes current in the course of
    // the steps below.
    dead->nextState = corner;
    AiGame::SetGameState(game, dead);
    const float start = dead->startTime;
    MatchClock* clock = MatchClock::Instance();
    // Stays at -1 until the corner is current, which also ends the loop.
    float came = -1.0f;
    // The index is read on the pack's thread: the frames leave it time.
    for (int frame = 1; frame <= 1000 && came < 0.0f; ++frame) {
        clock->frames = frame;
        // The match clock is driven by hand at 0.02 s a frame, so frame 100 is the 2 s mark and
        // 1000 frames cover 20 s of match time.
        clock->matchTime = start + float(frame) * 0.02f;
        Step();
        if (game->GetGameStateId() == GSCORNER) {
            came = float(frame) * 0.02f;
            EXPECT_EQ(static_cast<GsSetPiece*>(game->gameState)->routine, nullptr);
            // Both sides stand on the default lines.
            const float xs = RestartRoutine::XSignFor(game->teams[0]);
            // The first row is the side taking the corner, the second its opponents. Both are
            // turned by the sign of the first team's end.
            const float expected[2][3] = {{-27.0f, -11.0f, -0.1f}, {26.0f, 12.0f, 3.0f}};
            for (int side = 0; side < 2; ++side) {
                AiTeamRole* newest = game->teams[side]->GetNewestTeamRole();
                ASSERT_NE(IsA(newest, TRSETPIECE), 0) << side;
                for (int i = 0; i < 3; ++i) {
                    EXPECT_FLOAT_EQ(static_cast<TrSetPiece*>(newest)->lines[i], expected[side][i] * xs) << side;
                }
            }
        }
        // Match time does not depend on real time here. The sleep gives the reading thread at
        // least 2 s over 1000 frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One check for two failures: a corner before the 2 s are over and, through the -1, a corner
    // that does not come at all.
    ASSERT_GE(came, 2.0f) << "the corner never came";
}

}  // namespace
