/*
 * Checks the two vertical-blank call-back lists: list 0 runs from the graphics library's hook with
 * cause 2, list 1 from an interrupt handler with cause 3. Numbered call-backs record themselves in
 * a shared list, and each test steps one blank at a time and compares what was recorded, in order.
 * The call-back lists outlive a test, so each test has to remove what it added.
 */
#include "foundation/InterruptServices.h"
#include "foundation/VBlank.h"
#include "platform/gs/GsLib.h"
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex s_Mutex;
std::vector<std::pair<int, int>> s_Calls;  // (call-back, cause)

// Each N gives a function of its own, so the lists can tell the call-backs apart and the record
// shows which one ran.
template <int N>
int Callback(int cause) {
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Calls.emplace_back(N, cause);
    return 0;
}

// Empties the record while reading it, so a result holds only the calls made since the last take.
std::vector<std::pair<int, int>> TakeCalls() {
    std::lock_guard<std::mutex> lock(s_Mutex);
    return std::exchange(s_Calls, {});
}

std::string s_Debug;
void CaptureDebug(const char* text, std::size_t length, void*) { s_Debug.append(text, length); }

class VBlankTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stepping is switched on before the record is emptied, so calls made under the earlier
        // mode do not reach the test's first result.
        kvoSetVBlankMode(KvoVBlankMode::Stepped);
        TakeCalls();
        s_Debug.clear();
    }
    void TearDown() override {
        ASSERT_EQ(GetVBlankCallbackCount(0), 0) << "a test left call-backs behind";
        ASSERT_EQ(GetVBlankCallbackCount(1), 0) << "a test left call-backs behind";
    }
    std::vector<std::pair<int, int>> Blank() {
        kvoVBlankStep(1);
        return TakeCalls();
    }
    using Calls = std::vector<std::pair<int, int>>;
};

TEST_F(VBlankTest, EndListHandlerIsInstalledOnce) {
    // Uses are counted from this starting value, so the test checks only the change its own
    // call-backs make.
    int usesBefore = GetInterruptUseCount(KVO_INTC_VBLANK_END);
    AddVBlankCallback(1, Callback<1>);
    int id = GetVBlankEndHandlerId();
    EXPECT_NE(id, -1);
    EXPECT_TRUE(kvoIsIntcEnabled(KVO_INTC_VBLANK_END));
    EXPECT_EQ(GetInterruptUseCount(KVO_INTC_VBLANK_END), usesBefore + 1);
    EXPECT_EQ(Blank(), (Calls{{1, 3}}));

    RemoveVBlankCallback(1, Callback<1>);
    EXPECT_EQ(GetInterruptUseCount(KVO_INTC_VBLANK_END), usesBefore);
    EXPECT_FALSE(kvoIsIntcEnabled(KVO_INTC_VBLANK_END));
    EXPECT_EQ(GetVBlankEndHandlerId(), id);  // stays installed
    EXPECT_EQ(Blank(), Calls{});

    AddVBlankCallback(1, Callback<2>);
    EXPECT_EQ(GetVBlankEndHandlerId(), id);  // no second handler
    EXPECT_EQ(Blank(), (Calls{{2, 3}}));     // called once, not once per handler
    RemoveVBlankCallback(1, Callback<2>);
}

TEST_F(VBlankTest, FifthCallbackIsRefusedAndLogged) {
    AddVBlankCallback(1, Callback<1>);
    AddVBlankCallback(1, Callback<2>);
    AddVBlankCallback(1, Callback<3>);
    AddVBlankCallback(1, Callback<4>);
    // The sink is swapped in for the refused add alone and put back before the checks, so s_Debug
    // holds just that one message.
    KvoDebugSink previous = kvoSetDebugSink(CaptureDebug, nullptr);
    AddVBlankCallback(1, Callback<5>);
    kvoSetDebugSink(previous, nullptr);
    EXPECT_EQ(s_Debug, "AddVBlankCallback: list 1 is full, call-back not added\n");
    EXPECT_EQ(GetVBlankCallbackCount(1), 4);
    EXPECT_EQ(IsVBlankCallbackRegistered(1, Callback<5>), 0);
    EXPECT_EQ(Blank(), (Calls{{1, 3}, {2, 3}, {3, 3}, {4, 3}}));

    RemoveVBlankCallback(1, Callback<2>);
    AddVBlankCallback(1, Callback<5>);  // room again
    EXPECT_EQ(IsVBlankCallbackRegistered(1, Callback<5>), 1);
    // Slot order, not registration order: 5 took the freed slot 1.
    EXPECT_EQ(Blank(), (Calls{{1, 3}, {5, 3}, {3, 3}, {4, 3}}));
    for (VBlankCallback f : {Callback<1>, Callback<3>, Callback<4>, Callback<5>}) RemoveVBlankCallback(1, f);
}

TEST_F(VBlankTest, TwiceAddedRunsTwiceAndNeedsTwoRemovals) {
    AddVBlankCallback(1, Callback<7>);
    AddVBlankCallback(1, Callback<7>);
    EXPECT_EQ(Blank(), (Calls{{7, 3}, {7, 3}}));
    RemoveVBlankCallback(1, Callback<7>);
    EXPECT_EQ(GetVBlankCallbackCount(1), 1);
    EXPECT_EQ(Blank(), (Calls{{7, 3}}));
    RemoveVBlankCallback(1, Callback<7>);
    EXPECT_EQ(Blank(), Calls{});

    // Removing what is not there changes nothing.
    AddVBlankCallback(1, Callback<1>);
    // A removal that finds nothing must not give up a use of the interrupt, since Callback<1>
    // still depends on it. Callback<1> is in list 1 only, so asking list 0 to remove it must find
    // nothing too.
    int uses = GetInterruptUseCount(KVO_INTC_VBLANK_END);
    RemoveVBlankCallback(1, Callback<2>);
    RemoveVBlankCallback(0, Callback<1>);
    EXPECT_EQ(GetVBlankCallbackCount(1), 1);
    EXPECT_EQ(GetInterruptUseCount(KVO_INTC_VBLANK_END), uses);
    EXPECT_EQ(Blank(), (Calls{{1, 3}}));
    RemoveVBlankCallback(1, Callback<1>);
}

TEST_F(VBlankTest, StartListRunsThroughTheGraphicsHookAndSurvivesAReset) {
    AddVBlankCallback(2, Callback<1>);  // both lists, list 0 first
    EXPECT_EQ(IsVBlankCallbackRegistered(0, Callback<1>), 1);
    EXPECT_EQ(IsVBlankCallbackRegistered(1, Callback<1>), 1);
    // 2 means both lists when adding or removing, but the query takes a single list and answers 0
    // for it.
    EXPECT_EQ(IsVBlankCallbackRegistered(2, Callback<1>), 0);
    EXPECT_EQ(Blank(), (Calls{{1, 2}, {1, 3}}));

    // Only list 0 depends on the hook, so list 1 keeps running. The registration in list 0 stays
    // as well, which lets RestoreVBlankHook bring its calls back without a new add.
    kvoGsSetVSyncCallback(nullptr);  // a reset of the graphics library empties the hook
    EXPECT_EQ(Blank(), (Calls{{1, 3}}));
    RestoreVBlankHook();
    EXPECT_EQ(Blank(), (Calls{{1, 2}, {1, 3}}));

    RemoveVBlankCallback(2, Callback<1>);
    EXPECT_EQ(Blank(), Calls{});
    RestoreVBlankHook();  // list 0 empty: nothing is installed
    // Setting the hook returns the one it replaces, so a null result shows that the restore
    // installed nothing.
    EXPECT_EQ(kvoGsSetVSyncCallback(nullptr), nullptr);
    EXPECT_EQ(Blank(), Calls{});
}

}  // namespace
