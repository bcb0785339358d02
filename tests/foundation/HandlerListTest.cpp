/*
 * Exercises a list of delegates that is called in order by Send. The subscribers append letters to
 * one shared log, so a single string shows who was called, in which order and with which event.
 * Adding and removing go by delegate equality, so the helpers build a fresh delegate each time
 * instead of keeping the first. Some handlers change the list from inside their own call, reaching
 * it through a file-wide pointer.
 */
#include "foundation/EventManager.h"
#include "foundation/HandlerList.h"
#include "foundation/StorableHandlerMaker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string s_Log;

struct Subscriber {
    explicit Subscriber(char name) : m_Name(name) {}
    // Writes the name and, for an event that is not null, the character it points to. An event
    // sent to a Subscriber must therefore be null or point to a char.
    void OnEvent(const void* event) {
        s_Log += m_Name;
        if (event) s_Log += *static_cast<const char*>(event);
    }
    char m_Name;
};

// The holder dies when this returns, yet later sends still reach the subscriber, so the list
// cannot depend on the caller's holder.
void Subscribe(HandlerList& list, Subscriber* s, bool* added = nullptr) {
    StorableHandler holder;
    StorableHandlerMaker::ConstructHandlerImpl(holder, s, &Subscriber::OnEvent);
    bool result = HandlerList::Add(list, holder);
    if (added) *added = result;
}

bool Unsubscribe(HandlerList& list, Subscriber* s) {
    StorableHandler holder;
    StorableHandlerMaker::ConstructHandlerImpl(holder, s, &Subscriber::OnEvent);
    return HandlerList::Remove(list, holder);
}

void LogFunction(const void*) { s_Log += 'f'; }

class HandlerListTest : public ::testing::Test {
protected:
    void SetUp() override { s_Log.clear(); }
};

TEST_F(HandlerListTest, AddRefusesAnEqualDelegate) {
    HandlerList list;
    Subscriber a('a');
    bool added = false;
    Subscribe(list, &a, &added);
    EXPECT_TRUE(added);
    Subscribe(list, &a, &added);  // the same object and member function again
    EXPECT_FALSE(added);
    EXPECT_EQ(list.GetCount(), 1);
    list.Send(nullptr);
    EXPECT_EQ(s_Log, "a");

    StorableHandler empty;  // a holder without a delegate always appends
    EXPECT_FALSE(HandlerList::Contains(list, empty));
    EXPECT_TRUE(HandlerList::Add(list, empty));
    EXPECT_TRUE(HandlerList::Add(list, empty));
    EXPECT_EQ(list.GetCount(), 3);
    // An empty holder matches nothing, not even the two empty entries just added, so it cannot be
    // used to take them out again.
    EXPECT_FALSE(HandlerList::Remove(list, empty));
}

TEST_F(HandlerListTest, RemoveTakesTheFirstEqualDelegate) {
    HandlerList list;
    EXPECT_FALSE(Unsubscribe(list, nullptr));  // empty list
    Subscriber a('a'), b('b');
    Subscribe(list, &a);
    Subscribe(list, &b);
    // Has the same letter as `a` on purpose: the object's address decides equality, not its
    // content.
    Subscriber other('a');
    EXPECT_FALSE(Unsubscribe(list, &other));  // same member function, another object
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(Unsubscribe(list, &a));
    EXPECT_FALSE(Unsubscribe(list, &a));
    EXPECT_EQ(list.GetCount(), 1);

    StorableHandler fn;
    StorableHandlerMaker::ConstructFunctionHandler(fn, LogFunction);
    EXPECT_TRUE(HandlerList::Add(list, fn));
    EXPECT_TRUE(HandlerList::Contains(list, fn));
    char event = '!';
    list.Send(&event);
    EXPECT_EQ(s_Log, "b!f");
}

// Subscribers that change the list they are called from.
HandlerList* s_pList = nullptr;
Subscriber s_Late('l');
Subscriber s_Victim('v');

void AddLate(const void*) {
    s_Log += 'A';
    Subscribe(*s_pList, &s_Late);
}

void RemoveVictimAndSelf(const void*) {
    s_Log += 'R';
    Unsubscribe(*s_pList, &s_Victim);
    // An equal delegate is enough to name the running handler, which takes itself off the list in
    // the middle of its own call.
    StorableHandler self;
    StorableHandlerMaker::ConstructFunctionHandler(self, RemoveVictimAndSelf);
    HandlerList::Remove(*s_pList, self);
}

TEST_F(HandlerListTest, ChangesDuringASendTakeEffectSafely) {
    HandlerList list;
    s_pList = &list;
    StorableHandler adder, remover;
    StorableHandlerMaker::ConstructFunctionHandler(adder, AddLate);
    StorableHandlerMaker::ConstructFunctionHandler(remover, RemoveVictimAndSelf);
    // The order matters: the remover stands before the victim, so the victim is gone by the time
    // its turn would come.
    HandlerList::Add(list, adder);
    HandlerList::Add(list, remover);
    Subscribe(list, &s_Victim);

    list.Send(nullptr);  // the late one is not called yet; the victim, removed, is not called
    EXPECT_EQ(s_Log, "AR");
    // Three entries, plus the late one, minus the victim and the remover, leaves two.
    EXPECT_EQ(list.GetCount(), 2);  // adder and late
    s_Log.clear();
    list.Send(nullptr);
    EXPECT_EQ(s_Log, "Al");  // adding late again is refused
    EXPECT_EQ(list.GetCount(), 2);
    s_pList = nullptr;
}

TEST_F(HandlerListTest, EventManagerListsStartEmpty) {
    EXPECT_EQ(gEventManager.m_KickEvents.GetCount(), 0);
    Subscriber a('a');
    Subscribe(gEventManager.m_StopEvents, &a);
    gEventManager.m_StopEvents.Send(nullptr);
    EXPECT_EQ(s_Log, "a");
    // The event manager outlives this test and `a` does not, so the subscription has to be taken
    // off before the function ends.
    EXPECT_TRUE(Unsubscribe(gEventManager.m_StopEvents, &a));
    EXPECT_EQ(gEventManager.m_StopEvents.GetCount(), 0);
}

}  // namespace
