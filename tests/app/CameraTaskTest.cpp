// The camera task: the stadium's camera files, the current camera, the
// replay cameras' cycle and a paused replay's still camera.
#include "app/CameraTask.h"
#include "app/MatchTasks.h"
#include "foundation/XmlDocument.h"
#include "presentation/CutsceneManager.h"
#include "presentation/GameCamera.h"
#include "presentation/replay/ReplayBuffer.h"
#include "render/scene/Replayable.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the pointers that CameraFiles writes into owned strings, so the tests compare text and
// not addresses. The returned count limits the copy: entries of the local array beyond it were
// never set and must not be read.
std::vector<std::string> Files(int cutsceneId) {
    const char* files[CameraTask::kMaxFiles];
    const int n = CameraTask::CameraFiles(cutsceneId, files);
    return std::vector<std::string>(files, files + n);
}

TEST(CameraTask, TheStadiumsCutsceneIdChoosesItsCameraFiles) {
    const std::vector<std::string> ordinary = {"/camera/cameras.xml",  "/camera/corner.xml",  "/camera/goalkick.xml",
                                               "/camera/throwin.xml",  "/camera/freekick.xml", "/camera/penalty.xml",
                                               "/camera/director.xml"};
    EXPECT_EQ(Files(3), ordinary);
    std::vector<std::string> t21 = ordinary;
    // The list is positional: slot 2 is the goal kick, 4 the free kick and 6 the director. A
    // stadium with its own file swaps that slot and leaves the length and order alone.
    t21[4] = "/camera/freekick21.xml";
    t21[6] = "/camera/directorstad21.xml";
    EXPECT_EQ(Files(21), t21);
    std::vector<std::string> t20 = ordinary;
    t20[2] = "/camera/goalkick20.xml";
    t20[6] = "/camera/directorstad20.xml";
    EXPECT_EQ(Files(20), t20);
    EXPECT_EQ(Files(12)[2], "/camera/goalkick.xml");
    // Id 12 has its own director file but keeps the ordinary goal kick, so having one special file
    // does not imply the others.
    EXPECT_EQ(Files(12)[6], "/camera/directorstad12.xml");
    EXPECT_EQ(Files(4)[2], "/camera/goalkick4.xml");
}

class Cameras : public ::testing::Test {
protected:
    // The manager is created before the task and, in TearDown, destroyed after it, so it exists
    // for the task's whole life. Cameras 1 and 4 become replay cameras; 7 is left as the one play
    // camera.
    void SetUp() override {
        CutsceneManager::Create();
        task = new CameraTask(GAMESTATE_PLAY);
        for (int id : {1, 4, 7}) task->AddCamera(id)->replay = id != 7;
    }
    void TearDown() override {
        delete task;
        CutsceneManager::Destroy();
    }
    // The user's camera 7 joins open play, and a frame of play shows it.
    void ShowsSevenInOpenPlay() {
        // A test may call this helper repeatedly, as the loop over replay kinds does. The check
        // adds camera 7 to the open-play list only the first time.
        if (task->GetBehaviourSet()->Cameras(CameraBehaviourSet::kOpenPlay).empty()) {
            // Declared before doc, so the bytes outlive the document attached to them.
            std::vector<std::uint8_t> image = testsupport::CompileXml("<CAM_STATE_OPEN_PLAY/>");
            XmlDocument doc;
            // An ASSERT here returns from this helper alone; the calling test carries on with its
            // next statement.
            ASSERT_TRUE(doc.Attach(image.data(), image.size()));
            ASSERT_TRUE(task->GetBehaviourSet()->AddCamera(7, doc.RootNode()));
            task->GetBehaviourSet()->SelectUserCamera(7);
        }
        task->Update();
        ASSERT_EQ(task->GetCurrentCamera()->id, 7);
    }
    // Without a manager this reads false, the same as a lowered flag.
    static bool ReplayCameraFlag() {
        const CutsceneManager* cutscenes = CutsceneManager::Instance();
        return cutscenes != nullptr && cutscenes->HasFlag(CutsceneManager::kReplayCamera);
    }
    CameraTask* task = nullptr;
};

TEST_F(Cameras, SelectingTheCurrentCameraDoesNotRestartIt) {
    task->SelectCamera(7);
    GameCamera* seven = task->GetCurrentCamera();
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->starts, 1);
    task->SelectCamera(7);
    // The start count is what tells a kept camera from a restarted one, since the current pointer
    // would be the same in both cases.
    EXPECT_EQ(seven->starts, 1);
    // No such camera: the current camera stays.
    task->SelectCamera(99);
    EXPECT_EQ(task->GetCurrentCamera(), seven);
    EXPECT_EQ(task->GetCurrentLens(), &seven->camera);
}

TEST_F(Cameras, TheReplayCamerasCycleAndComeBackToTheFirst) {
    ShowsSevenInOpenPlay();
    task->OnGameStateChange(GAMESTATE_INSTANT_REPLAY, GAMESTATE_PLAY);
    ASSERT_NE(task->GetCurrentCamera(), nullptr);
    const int first = task->GetCurrentCamera()->id;
    std::vector<int> seen = {first};
    // Three switches after the first camera give four entries. With two replay cameras that is 1,
    // 4, 1, 4 or 4, 1, 4, 1, so entry 2 repeats entry 0 whichever comes first.
    for (int i = 0; i < 3; ++i) {
        task->SwitchReplayCamera();
        seen.push_back(task->GetCurrentCamera()->id);
    }
    // Only replay cameras, in list order, wrapping.
    for (int id : seen) EXPECT_NE(id, 7);
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_NE(seen[1], seen[0]);
    // The presentation's replay-camera flag marks camera 4.
    EXPECT_EQ(ReplayCameraFlag(), seen[3] == 4);
    // Back to play: the play camera from before the replay, and the flag
    // is down.
    task->OnGameStateChange(GAMESTATE_PLAY, GAMESTATE_INSTANT_REPLAY);
    EXPECT_EQ(task->GetCurrentCamera()->id, 7);
    EXPECT_FALSE(ReplayCameraFlag());
}

TEST_F(Cameras, ThePlayCameraComesBackAfterEveryKindOfReplay) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> states;  // from play, back to play
        int fromUser;
    };
    const Case cases[] = {
        {"an instant replay from the pause menu", {GAMESTATE_PAUSED, GAMESTATE_INSTANT_REPLAY}, 0},
        {"an instant replay straight from play", {GAMESTATE_INSTANT_REPLAY}, 1},
        {"an automatic replay", {GAMESTATE_AUTO_REPLAY}, 0},
    };
    for (const Case& c : cases) {
        ShowsSevenInOpenPlay();
        gInstantReplayFromUser = c.fromUser;
        std::uint32_t at = GAMESTATE_PLAY;
        // OnGameStateChange takes the new state first and the old one second. For the pause menu
        // case the calls are play to paused, paused to instant replay and, after the loop, instant
        // replay to play.
        for (std::uint32_t next : c.states) {
            task->OnGameStateChange(next, at);
            at = next;
        }
        EXPECT_EQ(task->GetBehaviourSet()->IsSuspended(), c.fromUser == 0) << c.what;
        // Moves away from camera 7, so that finding 7 afterwards proves it was restored and not
        // merely left alone.
        task->SelectCamera(1);  // the replay's camera
        task->OnGameStateChange(GAMESTATE_PLAY, at);
        // Reset after the change back to play, so the user's flag from the second case cannot
        // reach the third.
        gInstantReplayFromUser = 0;
        EXPECT_FALSE(task->GetBehaviourSet()->IsSuspended()) << c.what;
        EXPECT_EQ(task->GetCurrentCamera()->id, 7) << c.what;
    }
}

TEST_F(Cameras, APausedAutomaticReplayHoldsItsShot) {
    Replayable::AllocateSnapshotBuffers();
    ReplayBuffer buffer;
    for (int i = 0; i < 20; ++i) buffer.RecordFrame();
    AutoReplayTask replay(GAMESTATE_AUTO_REPLAY);
    replay.Activate();
    task->SelectCamera(1);
    task->OnGameStateChange(GAMESTATE_AUTO_REPLAY, GAMESTATE_PLAY);
    GameCamera* camera = task->GetCurrentCamera();
    ASSERT_NE(camera, nullptr);
    const int before = camera->updates;
    gReplayHold = 1;
    // The replay task updates before the camera task, the order in which the match lists them, so
    // the camera's update follows the replay's handling of the hold in the same frame.
    replay.Update();
    task->Update();
    EXPECT_EQ(camera->updates, before);
    gReplayHold = 0;
    replay.Update();
    task->Update();
    // Exactly one more update: the held frame is not made up for once the hold ends.
    EXPECT_EQ(camera->updates, before + 1);
    replay.Deactivate();
    Replayable::FreeSnapshotBuffers();
}

}  // namespace
