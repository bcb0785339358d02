// The presentation behind the match engine's and the teams' doors: the
// installed calls reach the presentation's services and the people models,
// and the presentation's objects stand in their slots while they exist.
#include "app/CameraTask.h"
#include "gamedata/TeamPresentationLink.h"
#include "match/MatchPresentationLink.h"
#include "people/PeopleAssets.h"
#include "presentation/CutsceneManager.h"
#include "presentation/GameCamera.h"
#include "presentation/Paramedics.h"
#include "presentation/PlayerCursor.h"
#include "presentation/PresentationLinks.h"
#include "presentation/replay/ReplayBuffer.h"
#include "render/scene/Replayable.h"
#include "presentation/ScreenWipes.h"
#include "sound/IopSoundDriver.h"
#include "sound/SoundInterface.h"

#include <gtest/gtest.h>

namespace {

// Checks that calls made through the match engine's and the teams' link classes arrive at the
// presentation's own state. The fixture installs the links before each test and removes them
// afterwards. One test drives calls through the links and reads the results from the cursor lists,
// the sound driver's batch and the replay ring. The other creates and destroys presentation
// objects and watches the link's getters follow them. Much of this state is static and outlasts a
// test, so teardown also resets the paramedics flag and the cursor state.
class PresentationLinks : public ::testing::Test {
protected:
    void SetUp() override { InstallPresentationLinks(); }
    void TearDown() override
    {
        RemovePresentationLinks();
        SetParamedicsReady(0);
        PlayerCursor::BeginFrame();
        PlayerCursor::SetMode8();
    }
};

TEST_F(PresentationLinks, TheEnginesCallsReachThePresentation)
{
    ASSERT_TRUE(MatchPresentationLink::IsInstalled());
    ASSERT_TRUE(TeamPresentationLink::IsInstalled());

    // Ending on 0 matters as well as trying both values: a link that returned a constant would
    // fail one of the two passes.
    for (int ready : {1, 0}) {
        SetParamedicsReady(ready);
        EXPECT_EQ(MatchPresentationLink::AreParamedicsReady(), ready);
    }
    // This runs the queue twice, once through the link and once directly, in no fixed order, so it
    // holds only while both runs return the same result.
    EXPECT_EQ(MatchPresentationLink::ProcessPeopleAssetQueue(), ProcessPeopleAssetQueue());

    MatchPresentationLink::AttachRefereeWhistle(1);
    EXPECT_EQ(GetRefereeWhistleHand(), 1);
    MatchPresentationLink::DetachRefereeWhistle(0);  // not the hand that holds it
    EXPECT_EQ(GetRefereeWhistleHand(), 1);
    MatchPresentationLink::DetachRefereeWhistle(1);
    // -1 means that neither hand holds the whistle.
    EXPECT_EQ(GetRefereeWhistleHand(), -1);

    // Each cursor carries the mode the match set before asking for it.
    PlayerCursor::BeginFrame();
    MatchPresentationLink::SetCursorMode(2);
    EXPECT_TRUE(MatchPresentationLink::DrawPlayerCursor(Vec4{100.0f, 0.0f, 200.0f, 1.0f}, 1, 2, 3));
    MatchPresentationLink::SetCursorMode(8);
    MatchPresentationLink::DrawPlayerCursor(Vec4{300.0f, 0.0f, 0.0f, 1.0f}, 4, 5, 6);
    ASSERT_EQ(PlayerCursor::GetCursorCount(), 2);
    EXPECT_EQ(PlayerCursor::GetCursor(0).mode, 2);
    // The three numbers after the position are colour parts, so g is the middle one of 1, 2, 3.
    EXPECT_EQ(PlayerCursor::GetCursor(0).g, 2);
    EXPECT_EQ(PlayerCursor::GetCursor(1).mode, 8);
    EXPECT_FLOAT_EQ(PlayerCursor::GetCursor(1).position.x, 300.0f);
    MatchPresentationLink::DrawPlayerMarker(PlayerMarkerRequest{Vec4{}, 3, 0, 0, 0, 1, 0});
    ASSERT_EQ(PlayerCursor::GetMarkerCount(), 1);
    EXPECT_EQ(PlayerCursor::GetMarker(0).pad, 3);
    MatchPresentationLink::DrawSetPieceIcon(SetPieceIconRequest{1, 2, 3, 4, Vec4{}});
    ASSERT_EQ(PlayerCursor::GetIconCount(), 1);
    EXPECT_EQ(PlayerCursor::GetIcon(0).value, 3);
    MatchPresentationLink::DrawAimArrow(AimArrowRequest{Vec4{}, 0.5f, 0.25f});
    ASSERT_NE(PlayerCursor::GetAimArrow(), nullptr);
    EXPECT_FLOAT_EQ(PlayerCursor::GetAimArrow()->progress, 0.25f);
    MatchPresentationLink::DrawFlightMarker(Vec4{700.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(PlayerCursor::GetFlightMarker(), nullptr);
    EXPECT_FLOAT_EQ(PlayerCursor::GetFlightMarker()->x, 700.0f);
    PlayerCursor::AllowFlightMarker(false);
    EXPECT_FALSE(MatchPresentationLink::IsFlightMarkerAllowed());
    PlayerCursor::AllowFlightMarker(true);
    EXPECT_TRUE(MatchPresentationLink::IsFlightMarkerAllowed());

    InitSoundSystem();
    Sound::Interface* sound = Sound::Interface::Instance();
    ASSERT_NE(sound, nullptr);
    // The counter is compared with its value just before the call, so updates made earlier do not
    // matter.
    const unsigned updates = sound->m_Updates;
    MatchPresentationLink::UpdateSound();
    EXPECT_EQ(sound->m_Updates, updates + 1);
    // The match's challenge tally goes to the driver (opcode 86: value, count).
    sound->ResetCodeOnIop();
    MatchPresentationLink::AccumulateChallengeCode(30, 2);
    const std::uint16_t* batch = IopSoundDriver::Instance().GetBatch();
    // The write index names the last word written, not the one after it: the four-word record runs
    // from end - 3 (the opcode) to end (the count). The check for at least 4 keeps these reads
    // inside the batch.
    const int end = IopSoundDriver::Instance().GetWriteIndex();
    ASSERT_GE(end, 4);
    EXPECT_EQ(batch[end - 3], 86);
    EXPECT_EQ(batch[end - 2], 2);
    EXPECT_EQ(batch[end - 1], 30);
    EXPECT_EQ(batch[end], 2);

    {
        // A rebuilt team sheet starts the ring afresh.
        Replayable::AllocateSnapshotBuffers();
        // The link call takes no buffer, yet it must reach this one. The inner scope ends the
        // buffer's life before the snapshot buffers are freed.
        ReplayBuffer buffer;
        for (int i = 0; i < 5; ++i) buffer.RecordFrame();
        TeamPresentationLink::ResetReplayRecord();
        EXPECT_EQ(buffer.GetRecordedFrames(), 0);
        EXPECT_EQ(buffer.GetFramesInRing(), 0);
    }
    Replayable::FreeSnapshotBuffers();
    TeamPresentationLink::DetachSubstitutePerson(1, 0);  // nobody built: nothing to take off
}

TEST_F(PresentationLinks, ThePresentationsObjectsStandInTheirSlotsWhileTheyExist)
{
    CutsceneManager* made = CutsceneManager::Create();
    EXPECT_EQ(MatchPresentationLink::GetCutscenes(), made);
    MatchPresentationLink::GetCutscenes()->BlockInstantReplays(true);
    EXPECT_TRUE(made->HasFlag(CutsceneManager::kInstantReplaysBlocked));
    MatchPresentationLink::GetCutscenes()->Queue(7);
    bool queued = false;
    EXPECT_EQ(made->GetRequest(0, &queued), 7);
    EXPECT_TRUE(queued);
    auto* standIn = new CutsceneManager;
    // The slot follows whichever manager was installed last, and Destroy empties it even though
    // this one did not come from Create.
    CutsceneManager::Install(standIn);
    EXPECT_EQ(MatchPresentationLink::GetCutscenes(), standIn);
    CutsceneManager::Destroy();
    EXPECT_EQ(MatchPresentationLink::GetCutscenes(), nullptr);

    ScreenWipes* wipes = ScreenWipes::Create();
    ASSERT_EQ(MatchPresentationLink::GetWipes(), wipes);
    // No wipe is loaded: a start starts nothing and nobody waits.
    MatchPresentationLink::GetWipes()->StartWipe(3);
    EXPECT_EQ(wipes->GetStarts(), 0);
    EXPECT_FALSE(MatchPresentationLink::GetWipes()->IsBusy());
    MatchPresentationLink::GetWipes()->SetEndOfCutscene(true);
    // The end-of-cutscene setting is kept even with no wipe loaded.
    EXPECT_EQ(wipes->m_Reversed, 1);
    ScreenWipes::Destroy();
    EXPECT_EQ(MatchPresentationLink::GetWipes(), nullptr);

    {
        // Constructing the task fills the pitch view slot and leaving the scope empties it; no
        // separate install call is needed.
        CameraTask cameras;
        ASSERT_EQ(MatchPresentationLink::GetPitchView(), &cameras);
        ASSERT_NE(cameras.GetCurrentCamera(), nullptr);
        // Addresses are compared, not values: the view must point at the current camera's own
        // forward vector, so a copy would fail.
        EXPECT_EQ(MatchPresentationLink::GetPitchView()->GetViewForward(),
                  &cameras.GetCurrentCamera()->camera.forward);
    }
    EXPECT_EQ(MatchPresentationLink::GetPitchView(), nullptr);
}

}  // namespace
