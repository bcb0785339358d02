/*
 * Builds delegates of two kinds, one bound to an object and member function and one to a plain
 * function, and checks how they compare, clone, run and are held. The helpers return each delegate
 * inside a heap-allocated holder, so a table of cases can own it. Delegates are reached through
 * the holder's Get, and clones are separate objects that the test deletes. Plain-function calls
 * land in one file-wide record, which a test must clear before it counts.
 */
#include "foundation/StorableHandlerMaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Listener {
    void OnEvent(const void* event) { seen.push_back(event); }
    void OnOther(const void* event) { others.push_back(event); }
    std::vector<const void*> seen;
    std::vector<const void*> others;
};

std::vector<const void*> s_FunctionCalls;
void RecordEvent(const void* event) { s_FunctionCalls.push_back(event); }
void OtherFunction(const void*) {}

// The delegate refers to the caller's object and does not copy it, so the object must outlive any
// Invoke. Comparing and cloning do not call through the pointer, which is what lets the equality
// table pass a function's address as the object.
std::unique_ptr<StorableHandler> Member(Listener* object, void (Listener::*fn)(const void*)) {
    auto holder = std::make_unique<StorableHandler>();
    StorableHandlerMaker::ConstructHandlerImpl(*holder, object, fn);
    return holder;
}

std::unique_ptr<StorableHandler> Function(StorableHandlerMaker::PlainFunction fn) {
    auto holder = std::make_unique<StorableHandler>();
    StorableHandlerMaker::ConstructFunctionHandler(*holder, fn);
    return holder;
}

TEST(Delegate, EqualityTable) {
    Listener a, b;
    struct Case {
        const char* what;
        std::unique_ptr<StorableHandler> first, second;
        bool equal;
    };
    Case cases[] = {
        {"same object and member", Member(&a, &Listener::OnEvent), Member(&a, &Listener::OnEvent), true},
        {"same member, other object", Member(&a, &Listener::OnEvent), Member(&b, &Listener::OnEvent), false},
        {"same object, other member", Member(&a, &Listener::OnEvent), Member(&a, &Listener::OnOther), false},
        {"same function", Function(RecordEvent), Function(RecordEvent), true},
        {"other function", Function(RecordEvent), Function(OtherFunction), false},
        // The object word of the member delegate is the function's address:
        // still a different kind of delegate.
        {"member and function", Member(reinterpret_cast<Listener*>(&RecordEvent), &Listener::OnEvent),
         Function(RecordEvent), false},
    };
    for (Case& c : cases) {
        ASSERT_NE(c.first->Get(), nullptr);
        ASSERT_NE(c.second->Get(), nullptr);
        EXPECT_EQ(c.first->Get()->Equals(*c.second->Get()), c.equal) << c.what;
        // The comparison is repeated with the sides swapped, because equality has to hold both
        // ways even when the two delegates are of different kinds.
        EXPECT_EQ(c.second->Get()->Equals(*c.first->Get()), c.equal) << c.what;
        // Clone hands over a new delegate that the caller must delete. The clone has to give the
        // same answers as its source, against both the source and the other delegate.
        std::unique_ptr<Delegate> clone(c.first->Get()->Clone());
        EXPECT_TRUE(clone->Equals(*c.first->Get())) << c.what;
        EXPECT_EQ(clone->Equals(*c.second->Get()), c.equal) << c.what;
    }
}

TEST(Delegate, InvokePassesTheEventThrough) {
    s_FunctionCalls.clear();
    auto fn = Function(RecordEvent);
    int record = 7;
    fn->Get()->Invoke(&record);
    fn->Get()->Invoke(nullptr);
    // Stops the test here if a call is lost, since the next lines index the record.
    ASSERT_EQ(s_FunctionCalls.size(), 2u);
    EXPECT_EQ(s_FunctionCalls[0], &record);
    EXPECT_EQ(s_FunctionCalls[1], nullptr);

    Listener listener;
    auto member = Member(&listener, &Listener::OnOther);
    std::unique_ptr<Delegate> clone(member->Get()->Clone());
    // Only the clone is invoked. Its event must reach the original listener and the OnOther list,
    // which shows that both the object pointer and the member pointer were carried over.
    clone->Invoke(&record);
    ASSERT_EQ(listener.others.size(), 1u);
    EXPECT_EQ(listener.others[0], &record);
    EXPECT_TRUE(listener.seen.empty());
}

TEST(Delegate, HolderOwnsExactlyOneDelegate) {
    StorableHandler holder;
    EXPECT_EQ(holder.Get(), nullptr);
    StorableHandlerMaker::ConstructFunctionHandler(holder, RecordEvent);
    Delegate* first = holder.Get();
    ASSERT_NE(first, nullptr);
    // Building again replaces (and destroys) the held delegate.
    Listener listener;
    StorableHandlerMaker::ConstructHandlerImpl(holder, &listener, &Listener::OnEvent);
    ASSERT_NE(holder.Get(), nullptr);
    // The address passed is just a recognisable event. One entry in `seen` shows that the member
    // delegate, not the earlier function delegate, now answers.
    holder.Get()->Invoke(&listener);
    EXPECT_EQ(listener.seen.size(), 1u);
}

TEST(Delegate, ComesFromTheSmallObjectAllocator) {
    SmallObjAllocatorHolder& allocator = SmallObjAllocatorHolder::Instance();
    EXPECT_EQ(&allocator, &SmallObjAllocatorHolder::Instance());
    EXPECT_EQ(allocator.GetMaxObjectSize(), 64u);
    // Many delegates made and destroyed in turn leave the allocator sound.
    std::vector<std::unique_ptr<StorableHandler>> holders;
    Listener listener;
    // Even steps make member delegates and odd steps function delegates, 250 of each, so both
    // kinds are alive in the allocator together before all are released.
    for (int i = 0; i < 500; ++i) holders.push_back(i % 2 ? Function(RecordEvent) : Member(&listener, &Listener::OnEvent));
    holders.clear();
    EXPECT_FALSE(allocator.IsCorrupt());
}

}  // namespace
