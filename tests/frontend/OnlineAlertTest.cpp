/*
 * Drives the online alert overlay with lobby events and a hand-set clock, and checks what it
 * shows, for how long and what waits behind it. The fixture swaps the overlay's static hooks for
 * fakes that read their answers from, and count their calls in, one AlertWorld. A test sends an
 * event, moves the clock and calls Update, which closes an alert past its limit and brings up the
 * next queued one. The menu flag and current menu are globals that decide whether an alert may
 * show, so tests set them before sending.
 */
#include "frontend/OnlineKobAlertString.h"

#include "foundation/Clock.h"
#include "menuframework/Menu.h"
#include "menuframework/online/MenuOnline.h"
#include "online/session/QandrimexUtils.h"
#include "platform/cdvd/CdLib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The stand-ins the overlay reaches: the profile look-up, the settings, the
// pad's vibration and the menus' sound.
struct AlertWorld {
    // Indexed by the overlay's Setting values; 1 is on, so a test only has to switch off what it
    // is about.
    std::int32_t settings[5] = {1, 1, 1, 1, 1};
    bool lookUpFails = false;
    std::vector<std::pair<std::int64_t, bool>> lookUps;  // user, with retries
    int vibrations = 0;
    int sounds = 0;
};
// The hooks are plain function pointers and cannot capture the fixture, so they reach its world
// through this pointer. It is valid only between SetUp and TearDown.
AlertWorld* s_World = nullptr;

// The call is recorded before the refusal, so a failed look-up still counts as asked. The name is
// written only on success.
bool FakeLookUp(std::int64_t user, bool retries, std::string* name) {
    s_World->lookUps.emplace_back(user, retries);
    if (s_World->lookUpFails) return false;
    *name = "user" + std::to_string(user);
    return true;
}
std::int32_t FakeSetting(OnlineKobAlertString::Setting setting) { return s_World->settings[setting]; }
void FakeVibrate(int, bool) { ++s_World->vibrations; }
void FakeSound(int) { ++s_World->sounds; }

const MenuInfo s_WaitingInfo(176, &Menu::m_Info);
// Its parent is the waiting screen's info, so it matches only a check that walks up the class
// chain, not one that compares for equality.
const MenuInfo s_DerivedInfo(900, &s_WaitingInfo);
const MenuInfo* FakeWaitingInfo() { return &s_WaitingInfo; }

// A screen of a given class.
class ClassedScreen : public Menu {
public:
    explicit ClassedScreen(const MenuInfo* info) { SetInfo(info); }
};

// The code carries the user the event is about: the overlay hands it to the look-up and keeps it
// as m_UserId.
QueuedLobbyEvent EventOf(std::int32_t kind, std::int64_t code = 7) {
    KOBLobby::Event event;
    event.SetCode(code);
    return QueuedLobbyEvent(kind, event);
}

class OnlineAlert : public ::testing::Test {
protected:
    void SetUp() override {
        s_World = &world;
        saveWaiting = OnlineKobAlertString::ms_WaitingScreenInfo;
        OnlineKobAlertString::ms_Lookup = &FakeLookUp;
        OnlineKobAlertString::ms_ReadSetting = &FakeSetting;
        OnlineKobAlertString::ms_Vibrate = &FakeVibrate;
        OnlineKobAlertString::ms_PlaySound = &FakeSound;
        Menu::m_IsOutGame = true;
        Menu::CurrentMenu[0] = nullptr;
        // The clock is overridden before the alert is initialised, so no test starts from the real
        // time.
        At(0);
        alert.Initialise();
    }
    void TearDown() override {
        alert.Kill();
        Menu::mStaticAnimManager.KillAll();
        Menu::CurrentMenu[0] = nullptr;
        // The override was given the address of a fixture member, so it is withdrawn before the
        // fixture goes away.
        kvoCdSetClockOverride(nullptr);
        OnlineKobAlertString::ms_Lookup = &OnlineKobAlertString::LookUpProfileName;
        OnlineKobAlertString::ms_WaitingScreenInfo = saveWaiting;
        s_World = nullptr;
    }
    // The console clock `seconds` after 23:59:30 on the last day of a year
    // (the minute and the year turn within a minute).
    void At(int seconds) {
        // Seconds are counted from 23:59:00. At(29) gives 59, still the old year; At(30) gives 60,
        // which is 00:00:00 of the new one; At(90) gives 120, which is 00:01:00.
        const int total = 30 + seconds;
        if (total < 60) clock = kvoCdClockFromTime(126, 11, 31, 23, 59, total);
        else clock = kvoCdClockFromTime(127, 0, 1, 0, (total - 60) / 60, (total - 60) % 60);
        kvoCdSetClockOverride(&clock);
    }
    void Send(std::int32_t kind, std::int64_t code = 7) {
        // This event dies when Send returns, though tests later read the user of a queued one, so
        // the queue cannot rely on this address.
        const QueuedLobbyEvent event = EventOf(kind, code);
        alert.OnLobbyEvent(&event);
    }

    AlertWorld world;
    KvoCdClock clock{};
    const MenuInfo* (*saveWaiting)() = nullptr;
    OnlineKobAlertString alert;
};

// Type 0 in the table marks kinds that raise nothing. Kinds 14 and 15 share one type, and only
// kinds 6, 7 and 13 have a setting of their own.
TEST_F(OnlineAlert, EachKindRaisesItsTypeLimitLookUpAndVibrationWhereItsSettingAllows) {
    struct Case {
        std::int32_t kind;
        std::int32_t type;
        int limit;
        int setting;  // -1: none
        bool lookUp, retries, vibrates;
    };
    const Case cases[] = {
        {6, 2, 5, OnlineKobAlertString::kKind6Setting, true, false, true},
        {7, 1, 30, OnlineKobAlertString::kChallengeSetting, true, true, true},
        {9, 5, 3, -1, true, true, false},
        {10, 6, 3, -1, true, true, false},
        {13, 4, 5, OnlineKobAlertString::kKind13Setting, false, false, true},
        {14, 3, 5, -1, false, false, true},
        {15, 3, 5, -1, false, false, true},
        {8, 0, 0, -1, false, false, false},
        {11, 0, 0, -1, false, false, false},
        {12, 0, 0, -1, false, false, false},
        {2, 0, 0, -1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // Assigning in place resets the counters for each kind while s_World keeps pointing at the
        // same object.
        world = AlertWorld();
        Send(c.kind, 42);
        EXPECT_EQ(alert.m_Type, c.type);
        EXPECT_EQ(alert.m_Shown, c.type != 0 ? 1 : 0);
        if (c.type != 0) {
            EXPECT_EQ(int(alert.m_Limit), c.limit);
        }
        ASSERT_EQ(world.lookUps.size(), c.lookUp ? 1u : 0u);
        if (c.lookUp) {
            EXPECT_EQ(world.lookUps[0].first, 42);
            EXPECT_EQ(world.lookUps[0].second, c.retries);
            EXPECT_EQ(alert.m_UserId, 42);
        }
        EXPECT_EQ(world.vibrations, c.vibrates ? 1 : 0);
        EXPECT_EQ(world.sounds, c.type != 0 ? 1 : 0);
        // The alert must be closed here, or the next kind would meet one already on show and be
        // queued or lost.
        alert.Clear(false, false);
        // Its setting off: nothing shows and nothing is asked.
        if (c.setting < 0) continue;
        world = AlertWorld();
        world.settings[c.setting] = 0;
        Send(c.kind, 42);
        EXPECT_EQ(alert.m_Shown, 0);
        EXPECT_TRUE(world.lookUps.empty());
    }
}

TEST_F(OnlineAlert, SoundAndVibrationSettingsOffAndAFailedLookUpShowNothingOfThem) {
    world.settings[OnlineKobAlertString::kSoundSetting] = 0;
    world.settings[OnlineKobAlertString::kVibrationSetting] = 0;
    Send(7);
    EXPECT_EQ(alert.m_Type, OnlineKobAlertString::kIncomingChallenge);
    EXPECT_EQ(world.sounds, 0);
    EXPECT_EQ(world.vibrations, 0);
    alert.Clear(false, false);
    // A refused look-up shows nothing, and the event is not tried again.
    world = AlertWorld();
    world.lookUpFails = true;
    Send(9);
    EXPECT_EQ(alert.m_Shown, 0);
    EXPECT_EQ(alert.m_Type, OnlineKobAlertString::kNone);
    EXPECT_EQ(alert.QueuedCount(), 0);
    // Nothing comes up, which shows the refused event was consumed and not put back in the queue.
    EXPECT_FALSE(alert.ShowNextQueued());
}

TEST_F(OnlineAlert, AChallengeCountsDownToZeroAndClosesASecondLaterForTheNextQueued) {
    Send(7, 3);
    ASSERT_EQ(alert.m_Type, OnlineKobAlertString::kIncomingChallenge);
    EXPECT_EQ(alert.m_Name.GetLength(), 5);  // "user3"
    Send(9, 4);  // waits behind it
    EXPECT_EQ(alert.QueuedCount(), 1);
    // The countdown runs across the minute and the year: still on show at
    // 0 seconds left.
    for (int s = 1; s <= 30; ++s) {
        At(s);
        alert.Update();
        ASSERT_EQ(alert.m_Shown, 1) << s;
    }
    // The limit is 30, so 30 seconds elapsed leaves 0 and the alert stays; 31 is the first time
    // past it. The same Update closes the challenge and raises the queued arrival.
    At(31);
    alert.Update();
    EXPECT_EQ(alert.m_Type, OnlineKobAlertString::kUserArrived);
    EXPECT_EQ(alert.m_UserId, 4);
    EXPECT_EQ(alert.QueuedCount(), 0);
}

TEST_F(OnlineAlert, ATimeOutOverAMinuteIsMeasuredWhole) {
    alert.ShowTimeOut(90);
    // The samples straddle the one-minute mark: at 61 seconds a difference taken from the seconds
    // field alone would read 1, and it could never reach 90.
    for (int s : {30, 59, 61, 89, 90}) {
        At(s);
        alert.Update();
        EXPECT_EQ(alert.m_Shown, 1) << s;
    }
    At(91);
    alert.Update();
    EXPECT_EQ(alert.m_Shown, 0);
}

TEST_F(OnlineAlert, EightWaitANinthIsLostAndAChallengeIsNeverQueued) {
    Send(14);
    ASSERT_EQ(alert.m_Shown, 1);
    // A challenge while another alert shows is lost, though there is room.
    Send(7);
    EXPECT_EQ(alert.QueuedCount(), 0);
    // Users 100 to 108 are sent behind the alert on show; 108 finds the eight places taken.
    for (int i = 0; i < 9; ++i) Send(9, 100 + i);
    EXPECT_EQ(alert.QueuedCount(), OnlineKobAlertString::kQueueSize);
    // They come oldest first; the ninth never does.
    for (int i = 0; i < 8; ++i) {
        // Clearing with true, true closes the alert but keeps the waiting events, so each pass
        // brings up the next: user 100 with 7 left, down to 107 with none.
        alert.Clear(true, true);
        ASSERT_TRUE(alert.ShowNextQueued());
        EXPECT_EQ(alert.m_UserId, 100 + i);
        EXPECT_EQ(alert.QueuedCount(), 7 - i);
    }
    alert.Clear(true, true);
    EXPECT_FALSE(alert.ShowNextQueued());
    // Clear without keeping the queue empties it.
    Send(14);
    Send(9);
    alert.Clear(false, false);
    EXPECT_EQ(alert.QueuedCount(), 0);
}

TEST_F(OnlineAlert, RemovingChallengeAlertsClosesOnlyAChallenge) {
    Send(13);
    alert.RemoveIncomingChallengeAlerts();
    EXPECT_EQ(alert.m_Type, OnlineKobAlertString::kKind13Notice);
    alert.Clear(false, false);
    Send(7);
    // The departure waits behind the challenge, so closing the challenge also brings it up within
    // the same call.
    Send(10, 8);
    alert.RemoveIncomingChallengeAlerts();
    EXPECT_EQ(alert.m_Type, OnlineKobAlertString::kUserLeft);
}

TEST_F(OnlineAlert, NothingShowsInAMatchAndTheWaitingScreenTakesOnlyComingsAndGoings) {
    Menu::m_IsOutGame = false;
    EXPECT_FALSE(OnlineKobAlertString::CanShowAlert());
    Send(9);
    EXPECT_EQ(alert.m_Shown, 0);
    Menu::m_IsOutGame = true;
    EXPECT_TRUE(OnlineKobAlertString::CanShowAlert()) << "no menu";
    // The waiting screen's class, and one derived from it.
    OnlineKobAlertString::ms_WaitingScreenInfo = &FakeWaitingInfo;
    ClassedScreen other(&Menu::m_Info);
    Menu::CurrentMenu[0] = &other;
    EXPECT_TRUE(OnlineKobAlertString::CanShowAlert()) << "another screen";
    for (const MenuInfo* info : {&s_WaitingInfo, &s_DerivedInfo}) {
        ClassedScreen screen(info);
        Menu::CurrentMenu[0] = &screen;
        EXPECT_FALSE(OnlineKobAlertString::CanShowAlert());
        for (std::int32_t kind : {6, 7, 13, 14, 15}) {
            Send(kind);
            EXPECT_EQ(alert.m_Shown, 0) << kind;
        }
        EXPECT_EQ(alert.QueuedCount(), 0);
        // These two kinds show even though CanShowAlert is false here, so that answer alone does
        // not decide what an event may raise.
        for (std::int32_t kind : {9, 10}) {
            Send(kind);
            EXPECT_EQ(alert.m_Shown, 1) << kind;
            alert.Clear(false, false);
        }
        // The screen is destroyed at the end of this pass, so the global must stop pointing at it
        // first.
        Menu::CurrentMenu[0] = nullptr;
    }
}

// In a network match the in-game menus put the time-out up over themselves:
// one overlay only, the one before gone with its queue, counting down once
// a second of frames, and down again with the screen.
TEST_F(OnlineAlert, AnInGameTimeOutReplacesTheOverlayAndCountsDownOnceASecondOfFrames) {
    OnlineKobAlertString* before = OnlineKobAlertString::CreateInGeneralSymbols();
    const QueuedLobbyEvent waiting = EventOf(9);
    before->ShowTimeOut(5);
    before->OnLobbyEvent(&waiting);
    ASSERT_EQ(before->QueuedCount(), 1);
    // The switch to a match comes after the queue is filled, since an arrival sent during a match
    // shows nothing.
    Menu::m_IsOutGame = false;
    const int symbols = Menu::mGeneralSymbols.Count();
    OnlineKobAlertString::ShowInGameTimeOut(2);
    // The old pointer must not be used from here on; the new overlay is found by its label. The
    // unchanged symbol count shows that it took the old one's place.
    auto* shown = dynamic_cast<OnlineKobAlertString*>(Menu::mGeneralSymbols.FindLabelled("KOB_ALERT"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(Menu::mGeneralSymbols.Count(), symbols);
    EXPECT_EQ(shown->m_Type, OnlineKobAlertString::kTimeOut);
    EXPECT_EQ(shown->m_Limit, 2);
    EXPECT_EQ(shown->QueuedCount(), 0);
    // The clock says three seconds on; only a whole second of frames asks it.
    At(3);
    const int perSecond = FramesPerSecond > 0 ? FramesPerSecond : 50;
    // One frame short of a second the alert is still up, although the clock is already past its
    // limit of 2; the next frame makes the second whole and closes it.
    for (int frame = 1; frame < perSecond; ++frame) OnlineKobAlertString::InGameFrame();
    EXPECT_EQ(shown->m_Shown, 1);
    OnlineKobAlertString::InGameFrame();
    EXPECT_EQ(shown->m_Shown, 0);
    RemoveOnlineAlert();
    EXPECT_EQ(Menu::mGeneralSymbols.FindLabelled("KOB_ALERT"), nullptr);
    // Removing again with no overlay left must do no harm.
    RemoveOnlineAlert();
    // The symbol list is static, so a box still in it is taken out and deleted here to keep it
    // from the next test.
    if (MenuGraphic* box = Menu::mGeneralSymbols.FindLabelled("kob_alert_box")) {
        Menu::mGeneralSymbols.Remove(box);
        delete box;
    }
}

}  // namespace
