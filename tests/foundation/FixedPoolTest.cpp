// Fixed-size object pools: capacity and growth rules, runs across state
// words, the resume position and the release of runs.
#include "foundation/FixedPool.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

// A pooled class; each test uses its own instance of it (its own pool).
template <int Tag>
struct Pooled : FixedPooled<Pooled<Tag>> {
    static inline int s_Destroyed = 0;
    static inline int s_FlagDuringDestruction = -1;
    int value = 0;
    char payload[20] = {};
    ~Pooled() {
        ++s_Destroyed;
        s_FlagDuringDestruction = Pooled::g_bFirstArrayElement;
    }
};

template <class T>
T* Make(std::uint32_t n = 1) {
    void* p = FixedPool<T>::Alloc(T::g_Pool, n);
    EXPECT_NE(p, nullptr);
    T* first = static_cast<T*>(p);
    for (std::uint32_t i = 0; i < n; ++i) new (first + i) T;
    return first;
}

TEST(FixedPool, CapacityIsOneGroupMoreThanTheWholeGroups) {
    struct Case {
        std::uint32_t count, capacity;
    };
    for (Case c : {Case{30, 32}, Case{320, 336}, Case{16, 32}, Case{15, 16}, Case{0, 16}, Case{20, 32}})
        EXPECT_EQ(FixedPool<Pooled<0>>::CapacityFor(c.count), c.capacity) << c.count;

    using T = Pooled<1>;
    FixedPool<T>* page = FixedPool<T>::Init(30);
    EXPECT_EQ(T::g_Pool, page);
    EXPECT_EQ(page->GetCapacity(), 32u);
    EXPECT_EQ(page->GetUsed(), 0u);
    EXPECT_EQ(page->GetNext(), nullptr);
}

TEST(FixedPool, PageWithoutSpareSlotIsSkippedAndThePoolGrows) {
    using T = Pooled<2>;
    FixedPool<T>::Init(30);
    std::vector<T*> objects;
    for (int i = 0; i < 31; ++i) objects.push_back(Make<T>());
    EXPECT_EQ(T::g_Pool->GetUsed(), 31u);
    EXPECT_EQ(T::g_Pool->GetNext(), nullptr);
    // One slot is free, but a page serves only with more than n free.
    T* next = Make<T>();
    FixedPool<T>* second = T::g_Pool->GetNext();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCapacity(), 48u);
    EXPECT_EQ(second->GetUsed(), 1u);
    EXPECT_EQ(T::g_Pool->GetUsed(), 31u);
    delete next;
    EXPECT_EQ(second->GetUsed(), 0u);
}

TEST(FixedPool, LargeRunMakesAPageOfThreeTimesItsLength) {
    using T = Pooled<3>;
    FixedPool<T>::Init(10);  // 16 slots
    T* run = Make<T>(20);
    FixedPool<T>* second = T::g_Pool->GetNext();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCapacity(), FixedPool<T>::CapacityFor(60));
    EXPECT_EQ(second->GetUsed(), 20u);
    T::s_Destroyed = 0;
    delete run;
    EXPECT_EQ(T::s_Destroyed, 20);
    EXPECT_EQ(second->GetUsed(), 0u);
}

TEST(FixedPool, RunAcrossTwoStateWordsAndItsRelease) {
    using T = Pooled<4>;
    FixedPool<T>* page = FixedPool<T>::Init(30);
    for (int i = 0; i < 14; ++i) Make<T>();
    T* run = Make<T>(3);
    EXPECT_EQ(page->State(14), FixedPool<T>::kRunContinues);
    EXPECT_EQ(page->State(15), FixedPool<T>::kRunContinues);
    EXPECT_EQ(page->State(16), FixedPool<T>::kLastOfRun);
    EXPECT_EQ(page->StateWord(0), 0xF5555555u);
    EXPECT_EQ(page->StateWord(1), 0x1u);
    EXPECT_EQ(page->GetResumeGroup(), 1u);
    EXPECT_EQ(page->GetResumeMask(), 3u << 2);  // slot 1 of group 1
    EXPECT_EQ(page->GetUsed(), 17u);

    T::s_Destroyed = 0;
    delete run;
    EXPECT_EQ(T::s_Destroyed, 3);                 // the first by delete, the others by the pool
    EXPECT_EQ(T::s_FlagDuringDestruction, 0);     // the later elements saw the flag down
    EXPECT_EQ(T::g_bFirstArrayElement, 1);
    EXPECT_EQ(page->StateWord(0), 0x05555555u);
    EXPECT_EQ(page->StateWord(1), 0u);
    EXPECT_EQ(page->GetUsed(), 14u);
    EXPECT_EQ(page->GetResumeGroup(), 1u);        // a release leaves the resume position
}

TEST(FixedPool, SearchResumesAfterTheLastRunAndWraps) {
    using T = Pooled<5>;
    FixedPool<T>* page = FixedPool<T>::Init(30);  // 32 slots
    std::vector<T*> objects;
    for (int i = 0; i < 30; ++i) objects.push_back(Make<T>());
    for (int i = 0; i < 6; ++i) delete objects[i];
    // Slots 30 and 31 are free but too few for a run of 3; the search wraps
    // to slot 0 instead of crossing the page's end.
    T* run = Make<T>(3);
    EXPECT_EQ(run, objects[0]);
    EXPECT_EQ(page->State(30), FixedPool<T>::kFree);
    // The next single slot comes right after the run.
    EXPECT_EQ(Make<T>(), objects[3]);
    EXPECT_EQ(page->GetNext(), nullptr);
}

TEST(FixedPool, ReleasesOutsideThePoolOrOfFreeSlotsAreIgnored) {
    using T = Pooled<6>;
    FixedPool<T>* page = FixedPool<T>::Init(16);
    T* a = Make<T>();
    T* b = Make<T>();
    T stranger;
    FixedPool<T>::Free(T::g_Pool, &stranger);
    EXPECT_EQ(page->GetUsed(), 2u);
    delete a;
    FixedPool<T>::Free(T::g_Pool, a);  // already free
    EXPECT_EQ(page->GetUsed(), 1u);
    EXPECT_EQ(page->State(1), FixedPool<T>::kLastOfRun);
    delete b;
    EXPECT_EQ(page->GetUsed(), 0u);
    // `stranger` is destroyed normally: T's delete operator is not involved.
}

}  // namespace
