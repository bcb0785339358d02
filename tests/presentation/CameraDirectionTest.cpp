// Directing the match: the camera state chosen for each match situation,
// the goal delay and the in-air hold, suspending and resuming the set, the
// set-piece cameras' mirrored places, and the shot selector's scoring.
#include "foundation/EventManager.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "match/AiClassRegistry.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "presentation/camera/CameraInput.h"
#include "presentation/camera/ShotSelector.h"
#include "support/NetworkMatchDouble.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The compiled bytes stay in a member beside the document attached to them, so both live as long
// as the Doc. Members are destroyed in reverse order, so the document goes before its buffer. Keep
// a Doc alive while nodes from Root() are in use.
struct Doc {
    std::vector<std::uint8_t> image;
    XmlDocument doc;
    explicit Doc(const std::string& xml) : image(testsupport::CompileXml(xml)) {
        EXPECT_TRUE(doc.Attach(image.data(), image.size())) << xml;
    }
    const XmlNode* Root() const { return doc.RootNode(); }
};

// What the behaviours asked of the camera task.
struct TaskLog : CameraTaskLink {
    // Requests in call order, from both ways of selecting. Tests read the size to see how many
    // selections were made and clear the list to look at one step alone.
    std::vector<CameraSettings> selected;
    std::vector<GameCamera*> cameras;
    void SelectCamera(int id) override {
        CameraSettings s;
        s.cameraId = id;
        s.spare = 1;  // selected without settings
        selected.push_back(s);
    }
    void ResetCameras(bool) override {}
    // Keeps a copy, so the settings can be checked after the behaviour has changed or dropped its
    // own.
    void SelectCameraWithSettings(const CameraSettings& s) override { selected.push_back(s); }
    GameCamera* FindCamera(int id) const override {
        for (GameCamera* c : cameras)
            if (c->id == id) return c;
        return nullptr;
    }
    CameraInputDefinition* FindCameraDefinition(int) const override { return nullptr; }
};

// Only the three state numbers are set. Everything else keeps its CameraSituation default, which
// the tests treat as a ball on the near side with no set piece under way.
CameraSituation In(int gameState, int next = 0, int cutscene = 0) {
    CameraSituation s;
    s.gameState = gameState;
    s.nextGameState = next;
    s.cutsceneState = cutscene;
    return s;
}

using namespace AiClassId;

// Calls the choice directly, without Update, so the delays and holds that depend on earlier frames
// play no part in the expected numbers.
TEST(CameraStateChoice, FollowsTheMatchSituation) {
    struct Case {
        const char* what;
        CameraSituation s;
        int expected;
    };
    // Takes the situation by value and returns the changed copy, so a table row can adjust a few
    // fields inline. The lambdas passed in must capture nothing, because the parameter is a plain
    // function pointer.
    auto with = [](CameraSituation s, void (*change)(CameraSituation&)) {
        change(s);
        return s;
    };
    // Some rows set two conditions at once to fix which one wins: a free kick both in range and
    // zonal gives 5, not 7, and one both struck and under way gives 6, not 0. The sign of the
    // ball's z picks the side, so -1 is already enough for the far throw-in camera.
    const Case cases[] = {
        {"kick-off", In(GSKICKOFF), 8},
        {"penalty", In(GSPENALTY), 12},
        {"shoot-out", In(GSPENALTYSHOOTOUT), 12},
        {"goal kick before its phase 1", In(GSGOALKICK), 11},
        {"corner on the near side", In(GSCORNER), 1},
        {"corner on the far side", with(In(GSCORNER), [](CameraSituation& s) { s.ball.z = -10.0f; }), 2},
        {"far corner, wide screen",
         with(In(GSCORNER), [](CameraSituation& s) { s.ball.z = -10.0f; s.wideScreen = true; }), 3},
        {"near throw-in", In(GSTHROWIN), 9},
        {"far throw-in", with(In(GSTHROWIN), [](CameraSituation& s) { s.ball.z = -1.0f; }), 10},
        {"throw-in close-up", with(In(GSTHROWIN), [](CameraSituation& s) { s.throwInCloseUp = true; }), 29},
        {"free kick", In(GSFREEKICK), 4},
        {"zonal free kick", with(In(GSFREEKICK), [](CameraSituation& s) { s.zonalFreeKick = true; }), 7},
        {"free kick in range",
         with(In(GSFREEKICK), [](CameraSituation& s) { s.inShootingRange = true; s.zonalFreeKick = true; }), 5},
        {"free kick under way", with(In(GSFREEKICK), [](CameraSituation& s) { s.setPieceUnderWay = true; }), 0},
        {"free kick struck",
         with(In(GSFREEKICK), [](CameraSituation& s) { s.setPieceShotStruck = true; s.setPieceUnderWay = true; }), 6},
        {"another set piece", In(GSSETPIECE), 0},
        {"start of match, idle", In(GSSTARTOFMATCH), 0},
        {"start of match, playing", In(GSSTARTOFMATCH, 0, 5), 30},
        {"start of period", In(GSSTARTOFPERIOD), 13},
        {"end of period, idle", In(GSENDOFPERIOD), 13},
        {"end of period, preparing", In(GSENDOFPERIOD, 0, 2), 25},
        {"end of match, playing", In(GSENDOFMATCH, 0, 5), 30},
        {"substitution", In(GSSUBSTITUTION), 13},
        {"substitution, playing", In(GSSUBSTITUTION, 0, 5), 30},
        {"booking, idle", In(GSBOOKING), 0},
        {"booking, preparing", In(GSBOOKING, 0, 4), 22},
        {"normal play", In(GSNORMALPLAY), 0},
        {"dead ball before a corner", In(GSDEADBALL, GSCORNER), 18},
        {"dead ball before a throw-in", In(GSDEADBALL, GSTHROWIN), 17},
        {"dead ball before a goal kick", In(GSDEADBALL, GSGOALKICK), 19},
        {"dead ball before a free kick", In(GSDEADBALL, GSFREEKICK), 20},
        {"dead ball before a kick-off", In(GSDEADBALL, GSKICKOFF), 8},
        {"dead ball before a shoot-out", In(GSDEADBALL, GSPENALTYSHOOTOUT), 21},
        {"dead ball before a substitution", In(GSDEADBALL, GSSUBSTITUTION), 13},
        {"dead ball before nothing", In(GSDEADBALL), 0},
        {"player swap", In(GSPLAYERSWAP), 13},
        {"automatic replay", In(GSAUTOREPLAY), -1},
    };
    for (const Case& c : cases) {
        // A fresh set for each row, so that no earlier situation can affect the answer. The choice
        // needs neither of the two links, hence the nulls.
        CameraBehaviourSet set(nullptr, nullptr);
        EXPECT_EQ(set.ChooseCameraState(c.s), c.expected) << c.what;
    }
}

// The delay belongs to the path from open play into a goal, so the set must first be brought to
// state 0. The second set below arrives from a kick-off and gets no delay.
TEST(CameraStateChoice, AGoalKeepsOpenPlayForTheGoalDelayThenShowsTheTransition) {
    TaskLog task;
    CameraBehaviourSet set(&task, nullptr);
    EXPECT_EQ(set.InAirHold(), 16);
    EXPECT_EQ(set.GoalDelay(), 75);
    set.Update(In(GSNORMALPLAY));
    ASSERT_EQ(set.GetCurrentState(), 0);
    set.Update(In(GSGOALSCORED));
    EXPECT_EQ(set.GetCurrentState(), 0);  // the cut-scene manager is idle
    int frames = 0;
    // The frame that leaves state 0 is counted too: 74 updates keep open play and the 75th
    // switches, so frames ends at 75, the value of GoalDelay(). The limit of 200 turns a state
    // that never changes into a failed check instead of an endless loop.
    while (set.GetCurrentState() == 0 && frames < 200) {
        set.Update(In(GSGOALSCORED, 0, 1));
        ++frames;
    }
    EXPECT_EQ(frames, 75);  // 74 frames of preparation keep open play
    EXPECT_EQ(set.GetCurrentState(), 23);
    // Cut-scene state 5 means playing, as in the table above, and moves from 23 to 30 on its first
    // frame with no further delay.
    set.Update(In(GSGOALSCORED, 0, 5));
    EXPECT_EQ(set.GetCurrentState(), 30);
    // Not from open play, the transition comes with the first frame of
    // preparation.
    CameraBehaviourSet other(&task, nullptr);
    other.Update(In(GSKICKOFF));
    other.Update(In(GSGOALSCORED, 0, 1));
    EXPECT_EQ(other.GetCurrentState(), 23);
}

TEST(CameraStateChoice, TheInAirCameraHoldsWhileTheFreeKickFlies) {
    TaskLog task;
    // Brings a set into state 6, from which both halves of the test start. The assertion inside
    // returns from the lambda only, so the caller carries on after a failure.
    auto struck = [&](CameraBehaviourSet& set) {
        CameraSituation s = In(GSFREEKICK);
        s.setPieceShotStruck = true;
        set.Update(s);
        ASSERT_EQ(set.GetCurrentState(), 6);
    };
    // The match state is already normal play, which would choose 0 by itself. Only the two ball
    // flags keep the in-air camera.
    CameraSituation flying = In(GSNORMALPLAY);
    flying.ballInFlight = true;
    flying.ballFromSetPieceShot = true;
    {
        // Straight from the shot it holds; the flight's end gives open play
        // on that frame.
        CameraBehaviourSet set(&task, nullptr);
        struck(set);
        // 30 frames is well past the hold of 16, so this shows that the hold does not run down
        // while the ball still comes from the shot.
        for (int i = 0; i < 30; ++i) set.Update(flying);
        EXPECT_EQ(set.GetCurrentState(), 6);
        set.Update(In(GSNORMALPLAY));
        EXPECT_EQ(set.GetCurrentState(), 0);
    }
    {
        // Touched in flight: 15 more frames, then open play.
        CameraBehaviourSet set(&task, nullptr);
        struck(set);
        // The ball is still in flight, but no longer from the set-piece shot. That one flag is
        // what starts the count.
        CameraSituation touched = flying;
        touched.ballFromSetPieceShot = false;
        int frames = 0;
        while (set.GetCurrentState() == 6 && frames < 100) {
            set.Update(touched);
            ++frames;
        }
        // Equal to InAirHold(): updates 1 to 15 stay in state 6 and the 16th, which is counted as
        // well, gives open play.
        EXPECT_EQ(frames, 16);
    }
}

TEST(CameraBehaviours, ResumeReEntersOnlyWhenTheChoiceChanged) {
    TaskLog task;
    CameraBehaviourSet set(&task, nullptr);
    // The element names tie a camera to its state. The siblings are walked in this order below, so
    // reordering them would give the cameras to other states.
    const Doc states("<InGame><CAM_STATE_KICK_OFF/><CAM_STATE_NEAR_CORNER/><CAM_STATE_OPEN_PLAY/></InGame>");
    const XmlNode* kickOff = states.Root()->FirstChild();
    set.AddCamera(20, kickOff);
    set.AddCamera(101, kickOff->NextSibling());
    set.AddCamera(11, kickOff->NextSibling()->NextSibling());
    set.SelectUserCamera(11);
    set.Update(In(GSKICKOFF));
    ASSERT_EQ(set.GetCurrentState(), 8);
    // The two views differ: a kick-off is a match view but not a play view, while the corner
    // reached at the end of the test is a play view.
    EXPECT_FALSE(set.IsPlayView());
    EXPECT_TRUE(set.IsMatchView());
    set.Suspend();
    // Suspending replaces the state with -1. Updates made meanwhile select no camera, even though
    // the situation still calls for the kick-off.
    EXPECT_EQ(set.GetCurrentState(), -1);
    EXPECT_FALSE(set.IsMatchView());
    // Drops the selection made on entering the kick-off, so that what follows counts only requests
    // made after the suspension.
    task.selected.clear();
    set.Update(In(GSKICKOFF));
    EXPECT_TRUE(task.selected.empty());
    // The same state: its own resume selects the saved camera again.
    set.Resume(In(GSKICKOFF));
    EXPECT_EQ(set.GetCurrentState(), 8);
    ASSERT_EQ(task.selected.size(), 1u);
    EXPECT_EQ(task.selected[0].cameraId, 20);
    // Another state: the change is made as a frame would make it.
    set.Suspend();
    // Cleared again, so that the single entry expected next is the corner's camera 101 and not the
    // one the first resume selected.
    task.selected.clear();
    set.Resume(In(GSCORNER));
    EXPECT_EQ(set.GetCurrentState(), 1);
    ASSERT_EQ(task.selected.size(), 1u);
    EXPECT_EQ(task.selected[0].cameraId, 101);
    EXPECT_TRUE(set.IsPlayView());
    DisableCameraInputs();
}

TEST(CameraBehaviours, SetPieceCamerasStandMirroredByTheBall) {
    struct Case {
        int gameState;
        float x, z;
        int camera, mode;
    };
    // For a corner, a negative x gives mode 1. For a goal kick, a negative z adds 1 and a negative
    // x adds 2, so (-5000, -100) gives 2 + 1 = 3. Both corners have a positive z, which keeps them
    // in the near-corner state that owns camera 101.
    const Case cases[] = {
        {GSCORNER, 5000.0f, 3000.0f, 101, 0},   {GSCORNER, -5000.0f, 3000.0f, 101, 1},
        {GSGOALKICK, 5000.0f, 100.0f, 111, 0},  {GSGOALKICK, 5000.0f, -100.0f, 111, 1},
        {GSGOALKICK, -5000.0f, 100.0f, 111, 2}, {GSGOALKICK, -5000.0f, -100.0f, 111, 3},
    };
    const Doc states("<InGame><CAM_STATE_NEAR_CORNER/><CAM_STATE_GOAL_KICK/></InGame>");
    for (const Case& c : cases) {
        // The log and the set are new for each case, so exactly one selection is expected and no
        // state carries over that would make Update see no change.
        TaskLog task;
        CameraBehaviourSet set(&task, nullptr);
        set.AddCamera(101, states.Root()->FirstChild());
        set.AddCamera(111, states.Root()->FirstChild()->NextSibling());
        CameraSituation s = In(c.gameState);
        s.ball = Vec4{c.x, 0.0f, c.z, 1.0f};
        set.Update(s);
        ASSERT_EQ(task.selected.size(), 1u);
        EXPECT_EQ(task.selected[0].cameraId, c.camera);
        EXPECT_EQ(task.selected[0].positionMode, c.mode) << c.x << " " << c.z;
    }
    DisableCameraInputs();
}

TEST(CameraBehaviours, AStateWithoutCamerasKeepsTheCurrentCamera) {
    TaskLog task;
    CameraBehaviourSet set(&task, nullptr);
    set.Update(In(GSKICKOFF));   // a random choice among none
    set.Update(In(GSSTARTOFPERIOD));
    set.Update(In(GSNORMALPLAY));
    // No camera was added for any state, so each change finds nothing to select. The state itself
    // still moves on and ends at open play.
    EXPECT_TRUE(task.selected.empty());
    EXPECT_EQ(set.GetCurrentState(), 0);
}

TEST(CameraBehaviours, TheCameraChangeHandlersHearWhetherTheStateShowsACamera) {
    // Static because the handler below is a lambda without captures, which can reach only
    // variables of static lifetime. It keeps its contents between runs of the test in one process,
    // so it is cleared first.
    static std::vector<int> heard;
    heard.clear();
    StorableHandler listener;
    StorableHandlerMaker::ConstructFunctionHandler(
        listener, [](const void* e) { heard.push_back(*static_cast<const std::int32_t*>(e)); });
    HandlerList::Add(gEventManager.m_CameraChangeEvents, listener);
    TaskLog task;
    CameraBehaviourSet set(&task, nullptr);
    set.Update(In(GSKICKOFF));
    set.Update(In(GSKICKOFF));                  // no change, no event
    set.Update(In(GSSTARTOFMATCH, 0, 5));       // the cut-scene shows none
    set.Update(In(GSNORMALPLAY));
    // The event list is global. Without this, camera changes in later tests would still reach this
    // listener.
    HandlerList::Remove(gEventManager.m_CameraChangeEvents, listener);
    // The value is 1 when the state shows no camera of its own: 0 for the kick-off, 1 for the
    // cut-scene, 0 for normal play. The repeated kick-off adds no entry.
    EXPECT_EQ(heard, (std::vector<int>{0, 1, 0}));
}

// ---- the shot selector

std::string V(float x, float y, float z) {
    // The stream writes six significant digits, so coordinates up to the thousands come out
    // exactly as given, while 1000000 would be written as 1e+06.
    std::ostringstream s;
    s << "<Pos><X>" << x << "</X><Y>" << y << "</Y><Z>" << z << "</Z></Pos>";
    return s.str();
}

// One camera with a fixed list of places, built from XML. The id goes in as the name attribute and
// comes back as cameraId; a place's index in the list comes back as positionMode.
struct Rig {
    // Must stay ahead of the camera: members are built in declaration order and the camera's
    // initialiser reads doc.Root(). In destruction the camera goes first, while the document still
    // exists.
    Doc doc;
    std::unique_ptr<GameCamera> camera;
    Rig(int id, const std::string& positions)
        : doc("<Camera name=\"" + std::to_string(id) + "\"><Dynamics><Crane><FixedPosList>" + positions +
              "</FixedPosList></Crane><Pan><FixedPan/></Pan><Truck><FixedFocal><FocalLength>5</FocalLength>"
              "</FixedFocal></Truck></Dynamics></Camera>"),
          camera(new GameCamera(CameraFrame{}, doc.Root(), "test.xml")) {}
};

TEST(ShotSelector, DistanceWeightsByTheFlags) {
    // The default flags. They include both limits, since the table expects 0 at 100 as well as at
    // 9000.
    const std::uint32_t all = ShotChoiceParams{}.flags;
    const std::uint32_t near = ShotChoiceParams::kDistance | ShotChoiceParams::kTooNear;
    const std::uint32_t far = ShotChoiceParams::kDistance | ShotChoiceParams::kTooFar;
    struct Case {
        std::uint32_t flags;
        float d, w;
    };
    // With both limits the weight rises to 1 and falls again: 0.5 at 300, 1 at 2000, 0.5 at 6000.
    // Leaving out one limit flattens that side, so 9000 weighs 1 with only the near limit and 100
    // weighs 1 with only the far one. With neither, distance does not matter.
    const Case cases[] = {
        {all, 100.0f, 0.0f},   {all, 300.0f, 0.5f},  {all, 2000.0f, 1.0f}, {all, 6000.0f, 0.5f},
        {all, 9000.0f, 0.0f},  {near, 9000.0f, 1.0f}, {near, 300.0f, 0.5f}, {far, 100.0f, 1.0f},
        {far, 8000.0f, 0.0f},  {ShotChoiceParams::kDistance, 9000.0f, 1.0f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ShotSelector::DistanceWeight(c.flags, c.d), c.w) << c.flags << " " << c.d;
}

TEST(ShotSelector, FacingAndTheLookaheadsClosestApproach) {
    CameraTargetInfo info;
    CameraPose pose;
    const std::uint32_t facing = ShotChoiceParams::kFacing;
    // 0.5 is the neutral value. It is returned when the target has no direction flag and, at the
    // end, when the caller does not ask for facing.
    EXPECT_EQ(ShotSelector::FacingTerm(facing, info, pose), 0.5f);  // no direction
    info.flags = CameraTargetInfo::kDirection;
    info.direction = Vec4{0.0f, 0.0f, -1.0f, 0.0f};  // the reversed direction's heading: 180
    pose.angles.y = 170.0f;
    EXPECT_EQ(ShotSelector::FacingTerm(facing, info, pose), 1.0f);
    // Plain subtraction from 180 would give 340 degrees. The difference has to wrap round to 20,
    // which still earns the full 1.0, whereas the 90 degrees tested next earns 0.8.
    pose.angles.y = -160.0f;  // 20 degrees the other way round
    EXPECT_EQ(ShotSelector::FacingTerm(facing, info, pose), 1.0f);
    pose.angles.y = 90.0f;
    EXPECT_EQ(ShotSelector::FacingTerm(facing, info, pose), 0.8f);
    EXPECT_EQ(ShotSelector::FacingTerm(0, info, pose), 0.5f);
    const Vec4 o{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(ShotSelector::LookaheadT(Vec4{100, 0, 0, 1}, o, Vec4{0, 0, 0, 1}, o), 0.0f);
    EXPECT_FLOAT_EQ(ShotSelector::LookaheadT(Vec4{-100, 0, 0, 1}, o, Vec4{50, 0, 0, 1}, o), 1.0f);
}

TEST(ShotSelector, ChoosesTheBestShotAvoidsUsedOnesAndBreaksTiesInListOrder) {
    // The places get indices 0, 1 and 2. By the distance weights 100 is too near and scores 0,
    // while 6000 gets only half, so the order expected below is 1 and then 2.
    Rig rig(30, V(100, 0, 0) + V(3000, 0, 0) + V(6000, 0, 0));
    TaskLog task;
    ShotSelector selector(&task);
    selector.AddRig(rig.camera->rig);
    CameraTargetInfo now;
    ShotChoiceParams params;
    params.weight = 0.0f;  // no random share: the same choice every time
    // Choose both returns the winner and sends it to the camera task, so the result and the log
    // must agree.
    const CameraSettings* first = selector.Choose(params, now);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cameraId, 30);
    EXPECT_EQ(first->positionMode, 1);
    ASSERT_EQ(task.selected.size(), 1u);
    EXPECT_EQ(task.selected[0].positionMode, 1);
    // Used shots score 0: the next best is the far one.
    EXPECT_EQ(selector.Choose(params, now)->positionMode, 2);
    EXPECT_EQ(selector.History().size(), 2u);
    ShotChoiceParams reuse = params;
    // Without this flag the history is not held against a shot, so place 1 wins again although it
    // has already been used.
    reuse.flags &= ~ShotChoiceParams::kExcludeUsed;
    EXPECT_EQ(selector.Choose(reuse, now)->positionMode, 1);
    selector.ClearHistory();
    EXPECT_TRUE(selector.History().empty());
    // Equal shots: the first in list order.
    Rig twin(31, V(3000, 0, 0));
    ShotSelector tie(&task);
    // Added before the other rig on purpose: its only place equals place 1 of rig 30, so the two
    // score the same and the order of adding decides for 31.
    tie.AddRig(twin.camera->rig);
    tie.AddRig(rig.camera->rig);
    EXPECT_EQ(tie.Choose(reuse, now)->cameraId, 31);
    // With a random share the choice stays among the better shots.
    params.weight = 1.0f;
    // Index 0 stands both for rig 30's place that is too near and for rig 31's only place, which
    // was chosen just above. params still excludes used shots, so neither may win, whatever the
    // random share adds.
    EXPECT_NE(tie.Choose(params, now)->positionMode, 0);
    // No rig: nothing is chosen and the camera stays.
    ShotSelector empty(&task);
    task.selected.clear();
    // A null result is an ordinary outcome that callers must check before reading the settings.
    EXPECT_EQ(empty.Choose(params, now), nullptr);
    EXPECT_TRUE(task.selected.empty());
}

TEST(ShotSelector, TheLookaheadPrefersAShotThatNeedNotTurn) {
    // Camera 40 turns through 90 degrees to follow the subject from the
    // near post to the centre spot; camera 41, far behind both, hardly turns.
    Rig side(40, V(0, 0, 2000));
    // Seen from here the subject moves from straight ahead to 2000 across at 8000 along, a turn of
    // about 14 degrees against the 90 of camera 40.
    Rig behind(41, V(-6000, 0, 0));
    TaskLog task;
    ShotSelector selector(&task);
    selector.AddRig(side.camera->rig);
    selector.AddRig(behind.camera->rig);
    CameraTargetInfo now;
    now.subject = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    CameraTargetInfo later;
    later.subject = Vec4{2000.0f, 0.0f, 2000.0f, 1.0f};
    ShotChoiceParams params;
    params.weight = 0.0f;
    const CameraSettings* chosen = selector.ChooseWithLookahead(params, now, later);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->cameraId, 41);
    // Without the lookahead distance decides: camera 40 stands 2000 away with full weight, camera
    // 41 stands 6000 away with half.
    EXPECT_EQ(selector.Choose(params, now)->cameraId, 40);
}

}  // namespace

// ---- a network match: the serving console tells, a client follows

namespace {

// A network match on this console while it lives, as server or client.
struct NetworkRole {
    // Initialised before the constructor body changes the globals, so it holds the state from
    // before the role, which the destructor puts back. A test declares its role first so that it
    // outlives the sets and selectors using it.
    MatchData saved = gMatchData;
    testsupport::NetworkMatchDouble network;
    explicit NetworkRole(bool server) {
        gMatchData.m_NetworkGame = 1;
        gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] = server ? 1 : 0;
    }
    ~NetworkRole() { gMatchData = saved; }
};

using Choice = testsupport::NetworkMatchDouble::CameraChoice;

}  // namespace

TEST(CameraNetwork, TheServerTellsItsStatesDrawsAndMirroredCornersWithinTheRecordsIds) {
    NetworkRole role(true);
    const Doc states("<InGame><CAM_STATE_KICK_OFF/><CAM_STATE_NEAR_CORNER/><CAM_STATE_GOAL_KICK/></InGame>");
    const XmlNode* kickOff = states.Root()->FirstChild();
    // 40 fits in six bits, whose largest value is 63, and 101 does not. Each pass uses one of them
    // as the corner camera.
    for (int corner : {40, 101}) {
        // The network double lives through both passes, unlike the task and the set, so its record
        // must be emptied by hand.
        role.network.choices.clear();
        TaskLog task;
        CameraBehaviourSet set(&task, nullptr);
        set.AddCamera(20, kickOff);
        set.AddCamera(corner, kickOff->NextSibling());
        set.AddCamera(50, kickOff->NextSibling()->NextSibling());
        set.Update(In(GSKICKOFF));
        EXPECT_EQ(role.network.cameraMode, 8);
        CameraSituation s = In(GSCORNER);
        // A near-side corner with a negative x, so the mirrored mode 1 has to appear in what is
        // told, not just in the local selection.
        s.ball = Vec4{-5000.0f, 0.0f, 3000.0f, 1.0f};
        set.Update(s);
        EXPECT_EQ(role.network.cameraMode, 1);
        set.Update(In(GSGOALKICK));  // a goal kick's camera is not told
        EXPECT_EQ(task.selected.size(), 3u);
        // Camera 101 does not fit the record's six bits: the clients mirror
        // the corner camera themselves.
        std::vector<Choice> told{{20, 0, 0}};
        // The comparison covers the whole list in order, so it also proves that the goal kick's
        // camera 50 was not told and that 101 was left out altogether.
        if (corner < 64) told.push_back({corner, 1, 0});
        EXPECT_EQ(role.network.choices, told) << corner;
    }
    DisableCameraInputs();
    // The shot selector's choice is told too.
    Rig rig(30, V(3000, 0, 0));
    TaskLog task;
    ShotSelector selector(&task);
    selector.AddRig(rig.camera->rig);
    role.network.choices.clear();
    ShotChoiceParams params;
    params.weight = 0.0f;
    ASSERT_NE(selector.Choose(params, CameraTargetInfo{}), nullptr);
    // The rig has a single place, so the position told is 0.
    EXPECT_EQ(role.network.choices, (std::vector<Choice>{{30, 0, 0}}));
}

TEST(CameraNetwork, AClientTakesTheServersStateDrawsNothingAndTellsNothing) {
    NetworkRole role(false);
    const Doc states("<InGame><CAM_STATE_KICK_OFF/><CAM_STATE_NEAR_CORNER/></InGame>");
    TaskLog task;
    CameraBehaviourSet set(&task, nullptr);
    set.AddCamera(20, states.Root()->FirstChild());
    set.AddCamera(101, states.Root()->FirstChild()->NextSibling());
    // Told the kick-off while its own match runs on: the server's draw
    // comes over the network, none is made here.
    role.network.toldCameraMode = 8;
    set.Update(In(GSNORMALPLAY));
    EXPECT_EQ(set.GetCurrentState(), 8);
    // Camera 20 belongs to the kick-off state, so a local draw would have had something to select.
    // The empty log shows that none was made.
    EXPECT_TRUE(task.selected.empty());
    // A corner's camera it mirrors by the ball it shows.
    role.network.toldCameraMode = 1;
    // The client's own situation still says normal play. The corner comes only from the told mode,
    // and the local ball supplies just the side: its negative x gives position mode 1.
    CameraSituation s = In(GSNORMALPLAY);
    s.ball = Vec4{-5000.0f, 0.0f, 3000.0f, 1.0f};
    set.Update(s);
    ASSERT_EQ(task.selected.size(), 1u);
    EXPECT_EQ(task.selected[0].cameraId, 101);
    EXPECT_EQ(task.selected[0].positionMode, 1);
    // A state it does not have keeps its own choice.
    role.network.toldCameraMode = 99;
    // 99 matches no state, so the set falls back to what normal play chooses for itself, which is
    // 0.
    set.Update(In(GSNORMALPLAY));
    EXPECT_EQ(set.GetCurrentState(), 0);
    // Checked at the end, so it covers all three updates, including the corner camera that this
    // console did select for itself.
    EXPECT_TRUE(role.network.choices.empty());
    EXPECT_EQ(role.network.cameraMode, -2);
    DisableCameraInputs();
}
