// The application state machine: the steps of each transition in order,
// with the program's own services doing the work behind a recorder.
#include "MenusModuleImage.h"

#include "app/FrontEndManager.h"
#include "app/GameManager.h"
#include "app/ProgramManager.h"
#include "app/SoundTask.h"
#include "app/StaticInitialisers.h"
#include "foundation/DllManager.h"
#include "foundation/ExportTable.h"
#include "foundation/MemPool.h"
#include "foundation/VBlank.h"
#include "match/AiHeap.h"
#include "menuframework/Menu.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/View.h"

#include "support/TestPack.h"

#include <gtest/gtest.h>

#include <map>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Thrown by the recorder's Quit and Stop, which never return in the program.
struct Ended {};

// Records every step and lets the program's services do it, except the
// end of the program, and the menus module, which loads as the test says.
class Recorder : public ProgramServices {
public:
    // Callers clear this before an update, so afterwards it holds the steps of that one update, in
    // call order.
    Log log;
    // The answer LoadMenusModule gives while realModule is false. Nothing is loaded or linked
    // then, whichever way this is set.
    bool moduleLoads = true;
    bool realModule = false;  // the program's own loading from the disc

    // The qualified call in the lambda bypasses virtual dispatch and so reaches the program's own
    // service. A plain call by name would come back to this override and recurse without end. The
    // overrides below that go through Do follow the same pattern.
    void RecyclePacketMemory() override { Do("recycle packet memory", [this] { ProgramServices::RecyclePacketMemory(); }); }
    void UnloadAllModules() override { Do("unload all modules", [this] { ProgramServices::UnloadAllModules(); }); }
    void ResetImageDecoder() override { Do("reset image decoder", [this] { ProgramServices::ResetImageDecoder(); }); }
    void RealignVibration() override { Do("realign vibration", [this] { ProgramServices::RealignVibration(); }); }
    void WaitForGraphicsIdle() override { Do("wait for graphics", [this] { ProgramServices::WaitForGraphicsIdle(); }); }
    void WaitForVBlank() override { Do("wait for vblank", [this] { ProgramServices::WaitForVBlank(); }); }
    void AddTransitionCallback() override { Do("add transition", [this] { ProgramServices::AddTransitionCallback(); }); }
    void RemoveTransitionCallback() override { Do("remove transition", [this] { ProgramServices::RemoveTransitionCallback(); }); }
    void ResetFades() override { Do("reset fades", [this] { ProgramServices::ResetFades(); }); }
    void SetFadeTime(float seconds) override {
        // Hundredths of a second keep floats out of the expected text. The half added before the
        // cut to int rounds to the nearest: 0.65 gives "fade time 65cs" even if the product falls
        // just short of 65.
        log.push_back("fade time " + std::to_string(int(seconds * 100 + 0.5f)) + "cs");
        ProgramServices::SetFadeTime(seconds);
    }
    void SetFadeStep(float alpha) override {
        // The fraction is cut off, not rounded, so 255.0 is logged as "fade step 255".
        log.push_back("fade step " + std::to_string(int(alpha)));
        ProgramServices::SetFadeStep(alpha);
    }
    void StartFadeIn() override { Do("fade in", [this] { ProgramServices::StartFadeIn(); }); }
    void StartFadeOut() override { Do("fade out", [this] { ProgramServices::StartFadeOut(); }); }
    void WaitForFade() override { Do("wait for fade", [this] { ProgramServices::WaitForFade(); }); }
    void SendLoadingIcon() override { Do("send loading icon", [this] { ProgramServices::SendLoadingIcon(); }); }
    void PulseLoadingIcon() override { Do("pulse loading icon", [this] { ProgramServices::PulseLoadingIcon(); }); }
    void FreeLoadingIcon() override { Do("free loading icon", [this] { ProgramServices::FreeLoadingIcon(); }); }
    void ResetMemory(int request) override {
        // The request number becomes part of the step, which lets a log tell the reset for the
        // front end, "reset memory 1", from the one for a match, "reset memory 3".
        log.push_back("reset memory " + std::to_string(request));
        ProgramServices::ResetMemory(request);
    }
    void SetDeferredRelease(bool on) override {
        log.push_back(on ? "deferred release on" : "deferred release off");
        ProgramServices::SetDeferredRelease(on);
    }
    void ReserveMatchHeap() override { Do("reserve match heap", [this] { ProgramServices::ReserveMatchHeap(); }); }
    void ReleaseMatchHeap() override { Do("release match heap", [this] { ProgramServices::ReleaseMatchHeap(); }); }
    bool LoadMenusModule() override {
        // The attempt is logged before its result is known, so a load that fails still leaves this
        // step in the log.
        log.push_back("load menus module");
        return realModule ? ProgramServices::LoadMenusModule() : moduleLoads;
    }
    void UnloadMenusModule() override { Do("unload menus module", [this] { ProgramServices::UnloadMenusModule(); }); }
    void RestoreStartUpFonts() override { Do("restore fonts", [this] { ProgramServices::RestoreStartUpFonts(); }); }
    FrontEndManager* NewFrontEnd() override {
        log.push_back("new front end");
        return ProgramServices::NewFrontEnd();
    }
    void DeleteFrontEnd(FrontEndManager* frontEnd) override {
        log.push_back("delete front end");
        ProgramServices::DeleteFrontEnd(frontEnd);
    }
    GameManager* NewMatch() override {
        log.push_back("new match");
        return ProgramServices::NewMatch();
    }
    void DeleteMatch(GameManager* match) override {
        log.push_back("delete match");
        ProgramServices::DeleteMatch(match);
    }
    void Quit() override {
        log.push_back("quit");
        throw Ended{};
    }
    void Stop(const char* message) override {
        // The message is joined to the step, so a test that compares logs also pins the exact
        // wording. The pointer must not be null, as it is appended as a C string.
        log.push_back(std::string("stop: ") + message);
        throw Ended{};
    }

private:
    // (A pointer to a virtual member would call the override again.)
    template <class Real>
    void Do(const char* step, Real real) {
        // Logging comes before the work, so a service called from inside another one appears after
        // its caller, and a step that throws is still on record.
        log.push_back(step);
        real();
    }
};

// Gives each test a new manager that works through a recorder. The inactivity counters, the
// call-back list, the match heap and the load flag are global and outlive a test, so SetUp and
// TearDown have to bring them back to a known state.
class ProgramManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunStaticInitialisers();
        m_SavedLimit = gInactivityLimit;
        // High enough that the handful of updates in a test does not reach it. The tests of the
        // inactivity exit set their own limit after this.
        gInactivityLimit = 1000;
        gInactivityQuit = 0;
        Menu::ms_InactivityFrames = 0;
        // From here on debug text is appended to m_Debug. The sink keeps the address of that
        // member, so TearDown has to take it off before the fixture is destroyed.
        kvoSetDebugSink(&Capture, &m_Debug);
        m_Manager.SetServices(&m_Services);
    }
    void TearDown() override {
        // The manager goes first because it may still run a match, and that match has to be gone
        // before the match heap is released below. m_Manager refers to the deleted object from
        // here on and must not be used.
        m_pManager.reset();
        kvoSetDebugSink(nullptr, nullptr);
        // The program never takes the transition call-back off once it is
        // leaving a match; a test must.
        while (IsVBlankCallbackRegistered(1, &View::FlipOnVBlank)) RemoveVBlankCallback(1, &View::FlipOnVBlank);
        // Needed when a test ends with a match still running, since no transition has then
        // released the heap. It also runs after tests that never reserved one.
        m_Services.ReleaseMatchHeap();
        gInactivityLimit = m_SavedLimit;
        gInactivityQuit = 0;
        gImmediateLoads = 0;
    }

    // Runs one update; true when it ended the program.
    bool Update(int request) {
        // The request is written straight into the manager, replacing one left from before.
        // PROGRAM_NONE therefore gives a frame without a transition.
        m_Manager.m_Request = request;
        m_Services.log.clear();
        try {
            m_Manager.Update();
        } catch (const Ended&) {
            // The throw leaves the manager as it was at the step that ended the program. Tests
            // look at that half-finished state, for example to see that no front end was built.
            return true;
        }
        return false;
    }

    // The processes of the list, in order, by kind.
    std::vector<std::string> Kinds() {
        // A process is recognised by comparing its address with the manager's own pointers. One
        // that the manager lists but holds in none of the three shows up as "other" and fails the
        // comparison.
        std::vector<std::string> kinds;
        m_Manager.ForEachTask([&](TaskBase* task) {
            if (task == m_Manager.m_pSoundTask)
                kinds.push_back("sound");
            else if (task == m_Manager.m_pFrontEnd)
                kinds.push_back("frontend");
            else if (task == m_Manager.m_pMatch)
                kinds.push_back("match");
            else
                kinds.push_back("other");
        });
        return kinds;
    }

    static void Capture(const char* text, std::size_t length, void* user) {
        // The user pointer is the string registered in SetUp. The length is passed on, so the text
        // needs no terminating zero.
        static_cast<std::string*>(user)->append(text, length);
    }

    std::string m_Debug;
    // Declared before the manager, which is given its address. Members are destroyed in reverse
    // order, so the recorder outlives the manager even if TearDown did not run.
    Recorder m_Services;
    // Deleted by TearDown, while the debug channel is still captured.
    std::unique_ptr<ProgramManager> m_pManager = std::make_unique<ProgramManager>();
    // Bound to the object made by the member above, so it has to be declared after it.
    ProgramManager& m_Manager = *m_pManager;
    std::uint16_t m_SavedLimit = 0;
};

// The steps of a front-end request when neither a front end nor a match is running. Deferred
// release is off while the module is loaded and the front end is built, and comes on again as the
// last step. The first two entries open other transitions too, which is why the way back from a
// match leaves them out when it reuses this list.
const Log kFrontEnd = {"reset image decoder",  "realign vibration",     "reset memory 1",
                       "deferred release off", "load menus module",     "new front end",
                       "fade time 65cs",       "fade in",               "deferred release on"};

TEST_F(ProgramManagerTest, FirstUpdateBuildsTheSoundTaskFirstAndRecyclesMemory) {
    EXPECT_EQ(m_Manager.m_State, PROGRAM_NONE);
    // The constructor builds no process. The sound task appears only with the first update, even
    // when nothing was requested.
    EXPECT_EQ(m_Manager.GetCount(), 0u);
    EXPECT_FALSE(Update(PROGRAM_NONE));
    EXPECT_EQ(m_Services.log, (Log{"recycle packet memory", "unload all modules"}));
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"sound"}));
    // Comparing the whole text, not searching in it, also shows that the sound task was
    // constructed just once.
    EXPECT_EQ(m_Debug, "SoundTask::SoundTask\n");
    EXPECT_EQ(m_Manager.m_State, PROGRAM_NONE);
    EXPECT_EQ(gPHeapSize, kDrawPacketHalf * kHostPacketScale);
    EXPECT_EQ(gUploadHeapSize, kSmallUploadPacketHalf * kHostPacketScale);

    // Later updates do neither again; the sound task stays first.
    EXPECT_FALSE(Update(PROGRAM_FRONT_END));
    EXPECT_EQ(m_Services.log, kFrontEnd);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"sound", "frontend"}));
    EXPECT_EQ(m_Manager.m_State, PROGRAM_FRONT_END);
    // The update uses the request up. Were it left standing, the next frame would run the
    // transition again.
    EXPECT_EQ(m_Manager.m_Request, PROGRAM_NONE);
    EXPECT_EQ(gImmediateLoads, 1);
}

// Each case runs its requests in order; the log and the list are those of
// the last one.
struct Transition {
    const char* name;
    // Raw request numbers: 1 is the front end, 2 the end of the program, 3 a match and 4 a rebuild
    // of the front end. Thus {1, 3, 1} goes into a match and back again.
    std::vector<int> requests;
    Log log;
    std::vector<std::string> kinds;
    bool ends;
    // Copied to the manager only when the front end is requested while a match exists, so it has
    // no effect on a case that never leaves a match.
    bool quitAfterMatch = false;  // the debug hook's match
};

// The expected logs are put together from shared pieces, so a changed step is corrected in one
// place. Where a case has several requests, the earlier ones only set the scene for the last.
TEST_F(ProgramManagerTest, TransitionsRunTheirStepsInOrder) {
    const Log match = {"unload menus module", "reset memory 3", "deferred release off", "reserve match heap",
                       "new match",           "deferred release on", "fade time 25cs",   "fade out",
                       "wait for fade",       "fade time 10cs",      "fade in"};
    // With a front end on screen there is a picture to fade, so the transition call-back is added
    // before the old front end is deleted and removed as the very last step.
    Log matchFromFrontEnd = {"reset image decoder", "realign vibration", "wait for graphics",  "wait for vblank",
                             "add transition",      "send loading icon", "reset fades",        "fade time 65cs",
                             "pulse loading icon",  "free loading icon", "delete front end"};
    matchFromFrontEnd.insert(matchFromFrontEnd.end(), match.begin(), match.end());
    matchFromFrontEnd.push_back("remove transition");
    // From the start there is no front end to fade or delete. The call-back is not added, and so
    // "remove transition" is missing at the end too.
    Log matchFromStart = {"reset image decoder", "realign vibration"};
    matchFromStart.insert(matchFromStart.end(), match.begin(), match.end());
    // The match is deleted before its heap is released, and the fade out started earlier is waited
    // for only after both.
    const Log leaveMatch = {"reset image decoder", "realign vibration", "wait for graphics", "wait for vblank",
                            "add transition",      "reset fades",       "wait for vblank",   "fade step 255",
                            "fade out",            "delete match",      "release match heap", "wait for fade"};
    Log backToFrontEnd = leaveMatch;
    backToFrontEnd.push_back("restore fonts");
    // Skips "reset image decoder" and "realign vibration", with which leaveMatch already begins.
    // Seven of the nine front-end steps are added, which makes 12 + 1 + 7 + 1 = 21 entries in the
    // finished log.
    backToFrontEnd.insert(backToFrontEnd.end(), kFrontEnd.begin() + 2, kFrontEnd.end());
    backToFrontEnd.push_back("remove transition");
    Log leaveAndQuit = leaveMatch;
    leaveAndQuit.push_back("quit");
    // A rebuild exchanges the front end alone: it neither resets memory nor loads the menus module
    // again, and it starts no fade.
    const Log rebuild = {"reset image decoder", "delete front end", "new front end"};

    const Transition cases[] = {
        {"front end", {1}, kFrontEnd, {"sound", "frontend"}, false},
        {"match from the front end", {1, 3}, matchFromFrontEnd, {"sound", "match"}, false},
        {"match with no front end still fades", {3}, matchFromStart, {"sound", "match"}, false},
        {"leaving the match brings the front end back", {1, 3, 1}, backToFrontEnd, {"sound", "frontend"}, false},
        {"a match from the start leaves for a front end", {3, 1}, backToFrontEnd, {"sound", "frontend"}, false},
        {"the debug hook's match ends the program", {1, 3, 1}, leaveAndQuit, {"sound"}, true, true},
        {"a match after the front end came back", {1, 3, 1, 3}, matchFromFrontEnd, {"sound", "match"}, false},
        {"end of the program", {1, 2}, {"reset image decoder", "quit"}, {"sound", "frontend"}, true},
        {"rebuilt front end", {1, 4}, rebuild, {"sound", "frontend"}, false},
        {"rebuild with no front end builds one", {4}, {"reset image decoder", "new front end"}, {"sound", "frontend"},
         false},
        {"a second front-end request rebuilds", {1, 1}, {"reset image decoder", "realign vibration", "delete front end",
                                                         "new front end"},
         {"sound", "frontend"}, false},
        {"match from a rebuilt front end", {4, 3}, matchFromFrontEnd, {"sound", "match"}, false},
        {"an unknown request is only the new state", {1, 7}, {"reset image decoder"}, {"sound", "frontend"}, false},
    };
    for (const Transition& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder services;
        // The manager, and a match it still runs, go before the match heap.
        {
            ProgramManager manager;
            manager.SetServices(&services);
            // Takes the one-time steps, such as building the sound task, out of the way so that
            // they do not turn up in the log of a case with a single request.
            manager.Update();  // the first update
            bool ended = false;
            for (int request : c.requests) {
                // In {1, 3, 1} the first request finds no match and leaves the flag alone. The
                // last one finds the match and sets the flag just before the update that reads it.
                if (request == PROGRAM_FRONT_END && manager.m_pMatch != nullptr)
                    manager.m_QuitAfterMatch = c.quitAfterMatch;
                manager.m_Request = request;
                services.log.clear();
                try {
                    manager.Update();
                } catch (const Ended&) {
                    // The loop goes on after a throw. That does no harm to the table, where only
                    // the last request of a case ends the program.
                    ended = true;
                }
            }
            EXPECT_EQ(services.log, c.log);
            EXPECT_EQ(ended, c.ends);
            std::vector<std::string> kinds;
            manager.ForEachTask([&](TaskBase* task) {
                kinds.push_back(task == manager.m_pSoundTask ? "sound"
                                : task == manager.m_pFrontEnd ? "frontend"
                                : task == manager.m_pMatch    ? "match"
                                                              : "other");
            });
            EXPECT_EQ(kinds, c.kinds);
            // An update cut short by the throw does not get to the end of its transition, so state
            // and request are compared only for cases that ran through. The unknown request 7 is
            // among them and becomes the state like the others.
            if (!ended) {
                EXPECT_EQ(manager.m_State, c.requests.back());
                EXPECT_EQ(manager.m_Request, PROGRAM_NONE);
            }
            while (IsVBlankCallbackRegistered(1, &View::FlipOnVBlank)) RemoveVBlankCallback(1, &View::FlipOnVBlank);
        }
        // Runs after the inner scope has destroyed the manager, for the cases that finish with a
        // match still holding the heap.
        services.ReleaseMatchHeap();
    }
}

TEST_F(ProgramManagerTest, AMatchGetsItsHeapAndPacketMemoryAndLeavingGivesTheHeapBack) {
    // One call does both the first-update work and the transition to the front end.
    Update(PROGRAM_FRONT_END);
    EXPECT_EQ(gPHeapSize, kDrawPacketHalf * kHostPacketScale);
    EXPECT_EQ(gUploadHeapSize, kSmallUploadPacketHalf * kHostPacketScale);

    EXPECT_FALSE(Update(PROGRAM_MATCH));
    // An assertion that stops the test, because the next lines use the pointer.
    ASSERT_NE(AiHeap::Instance(), nullptr);
    EXPECT_EQ(AiHeap::Instance()->GetSize(), AiHeap::GetAreaSize());
    // The heap's base address has to be a multiple of 128.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(AiHeap::Instance()->GetBase()) % 128, 0u);
    EXPECT_EQ(gPHeapSize, kLargeDrawPacketHalf * kHostPacketScale);
    EXPECT_EQ(gUploadHeapSize, kUploadPacketHalf * kHostPacketScale);
    // The transition call-back is off again, the fades have run, and the
    // match process is built in the play state.
    EXPECT_FALSE(IsVBlankCallbackRegistered(1, &View::FlipOnVBlank));
    // Fails only if a transition is still running and it is a fade out. A fade in may go on after
    // the update has returned.
    EXPECT_FALSE(View::m_instance.IsTransitionRunning() && View::m_instance.m_FadingOut);
    ASSERT_NE(m_Manager.m_pMatch, nullptr);
    EXPECT_EQ(m_Manager.m_pMatch->GetState(), GAMESTATE_PLAY);

    // Leaving gives the heap back and the front end comes again, with its
    // packet memory; the front end draws its own frames.
    EXPECT_FALSE(Update(PROGRAM_FRONT_END));
    EXPECT_EQ(AiHeap::Instance(), nullptr);
    EXPECT_EQ(m_Manager.m_pMatch, nullptr);
    EXPECT_NE(m_Manager.m_pFrontEnd, nullptr);
    EXPECT_EQ(gPHeapSize, kDrawPacketHalf * kHostPacketScale);
    EXPECT_EQ(gUploadHeapSize, kSmallUploadPacketHalf * kHostPacketScale);
    EXPECT_FALSE(IsVBlankCallbackRegistered(1, &View::FlipOnVBlank));
}

TEST_F(ProgramManagerTest, ResetMemoryReleasesDeferredBlocksAndSizesThePacketMemory) {
    void* block = MemAlign(64, 256);
    ASSERT_NE(block, nullptr);
    // Type 2 makes Free set the block aside instead of releasing it at once, which the statistics
    // then show. At least one is asked for, as other blocks may already be waiting.
    CMemPoolGlobal::globalHeap.SetBlockType(block, 2);
    Free(block);
    ASSERT_GE(CMemPoolGlobal::globalHeap.GetStatistics().deferredBlocks, 1u);

    const struct {
        int request;
        std::uint32_t draw, upload;
    } cases[] = {
        {PROGRAM_FRONT_END, kDrawPacketHalf, kSmallUploadPacketHalf},
        {PROGRAM_MATCH, kLargeDrawPacketHalf, kUploadPacketHalf},
        {PROGRAM_QUIT, kDrawPacketHalf, kSmallUploadPacketHalf},
        {PROGRAM_REBUILD_FRONT_END, 0, 0},
    };
    for (const auto& c : cases) {
        // ResetMemory is called directly here and takes its sizes from the manager's request, so
        // that has to be set first. A rebuild request leaves both sizes at 0.
        m_Manager.m_Request = c.request;
        m_Manager.ResetMemory();
        EXPECT_EQ(CMemPoolGlobal::globalHeap.GetStatistics().deferredBlocks, 0u) << c.request;
        EXPECT_EQ(gPHeapSize, c.draw * kHostPacketScale) << c.request;
        EXPECT_EQ(gUploadHeapSize, c.upload * kHostPacketScale) << c.request;
    }
    m_Manager.m_Request = PROGRAM_NONE;
    // The last case leaves no packet memory behind. These two calls allocate it again for whatever
    // runs next.
    AllocateDrawPacketBuffers();
    AllocateUploadPacketBuffers(1);
}

TEST_F(ProgramManagerTest, AMenusModuleThatCannotBeUsedStopsTheProgramWithoutAFrontEnd) {
    // Done separately so that the steps of the first update stay out of the log compared below.
    Update(PROGRAM_NONE);
    m_Services.moduleLoads = false;
    EXPECT_TRUE(Update(PROGRAM_FRONT_END));
    // Deferred release is turned on again before the program stops, although the load failed. No
    // front end and no fade follow the failed load.
    const Log expected = {"reset image decoder", "realign vibration", "reset memory 1", "deferred release off",
                          "load menus module", "deferred release on",
                          "stop: ProgramManager: the menus module cannot be used, so the front end cannot start"};
    EXPECT_EQ(m_Services.log, expected);
    EXPECT_EQ(m_Manager.m_pFrontEnd, nullptr);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"sound"}));
}

// The program's own loading from the disc: a missing file, one that does not
// link and one that links without a main menu all stop the program with the
// reason and leave nothing linked.
TEST_F(ProgramManagerTest, AMissingOrBrokenMenusModuleGivesACleanError) {
    MenusModuleImageOptions noMainMenu;
    // Leaves the main menu out of the image, so the module links but has nothing to start the
    // front end with.
    noMainMenu.withoutName = "MainMenu::MainMenu";
    std::vector<std::uint8_t> badMagic = BuildMenusModuleImage();
    // Spoils the first byte of an otherwise good image, so it is turned down as not being a
    // module.
    badMagic[0] = 'X';
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
        const char* reason;
    } cases[] = {
        {"missing", {{"dll/other.rel", AsText(BuildMenusModuleImage())}}, "\"dll/ogmenus.rel\" is missing"},
        {"not a module", {{"dll/ogmenus.rel", AsText(badMagic)}}, "not an SNR1 module (code 1)"},
        {"no main menu", {{"dll/ogmenus.rel", AsText(BuildMenusModuleImage(noMainMenu))}},
         "the menus module has no main menu"},
    };
    Update(PROGRAM_NONE);
    m_Services.realModule = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one pass of the loop, so each case sees only its own files.
        testsupport::TestPack pack(c.files);
        ASSERT_TRUE(pack.Mounted());
        m_Debug.clear();
        EXPECT_TRUE(Update(PROGRAM_FRONT_END));
        ASSERT_FALSE(m_Services.log.empty());
        EXPECT_EQ(m_Services.log.back(),
                  "stop: ProgramManager: the menus module cannot be used, so the front end cannot start");
        // The stop message is the same for the three cases. What tells them apart is the reason on
        // the debug channel, which was cleared before the update so that an earlier case cannot
        // satisfy this.
        EXPECT_NE(m_Debug.find(c.reason), std::string::npos) << m_Debug;
        EXPECT_EQ(m_Manager.m_pFrontEnd, nullptr);
        EXPECT_FALSE(DllManager::IsMenusModuleLoaded());
        // A value of 0 means the name is not registered, so a rejected module has left no export
        // behind.
        EXPECT_EQ(ExportTable::GetImportValue("MainMenu::MainMenu"), 0u);
    }

    // The file of the demo disc loads, and the front end gets its main menu.
    testsupport::TestPack pack({{"dll/ogmenus.rel", AsText(BuildMenusModuleImage())}});
    ASSERT_TRUE(pack.Mounted());
    // The same manager has been through three failed starts by now, so this also shows that none
    // of them blocks a later good one.
    EXPECT_FALSE(Update(PROGRAM_FRONT_END));
    EXPECT_TRUE(DllManager::IsMenusModuleLoaded());
    ASSERT_NE(m_Manager.m_pFrontEnd, nullptr);
    EXPECT_NE(Menu::CurrentMenu[0], nullptr);
    EXPECT_FALSE(Update(PROGRAM_MATCH));  // the match unloads it
    EXPECT_FALSE(DllManager::IsMenusModuleLoaded());
    // The menu belonged to the unloaded module, so a pointer kept here would dangle.
    EXPECT_EQ(Menu::CurrentMenu[0], nullptr);
}

TEST_F(ProgramManagerTest, RequestMenusAsksForTheFrontEndUnlessItIsThere) {
    // The state is set by hand and no update runs, so only the request made by RequestMenus is
    // tested.
    m_Manager.m_State = PROGRAM_MATCH;
    m_Manager.RequestMenus();
    EXPECT_EQ(m_Manager.m_Request, PROGRAM_FRONT_END);
    m_Manager.m_Request = PROGRAM_NONE;
    m_Manager.m_State = PROGRAM_FRONT_END;
    m_Manager.RequestMenus();
    EXPECT_EQ(m_Manager.m_Request, PROGRAM_NONE);
}

TEST_F(ProgramManagerTest, IdleFrontEndRaisesTheInactivityExitAtTheLimit) {
    gInactivityLimit = 3;
    Update(PROGRAM_FRONT_END);
    Update(PROGRAM_NONE);
    // With a limit of 3, two front-end frames are not enough and the third raises the flag. The
    // update that builds the front end counts as the first of them.
    EXPECT_EQ(gInactivityQuit, 0);
    Update(PROGRAM_NONE);
    EXPECT_EQ(gInactivityQuit, 1);
}

TEST_F(ProgramManagerTest, ZeroLimitQuitsAtTheFirstFrontEndFrame) {
    // Zero does not switch the inactivity exit off: the very first front-end frame already meets
    // the limit.
    gInactivityLimit = 0;
    Update(PROGRAM_FRONT_END);
    EXPECT_EQ(gInactivityQuit, 1);
}

}  // namespace
