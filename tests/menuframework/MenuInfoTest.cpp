/*
 * Checks lookups by number along a chain of parent records, 59 under 58 under 1, both on the
 * records themselves and through MenuBase, where an object given record 59 also answers to 58 and
 * one given no record refuses 1.
 */
#include "menuframework/MenuInfo.h"

#include <gtest/gtest.h>

namespace {

const MenuInfo kRoot(1, nullptr);
const MenuInfo kMenu(58, &kRoot);
const MenuInfo kPopup(59, &kMenu);
const MenuInfo kSameIdAsMenu(58, &kRoot);

struct Story : virtual MenuBase {
    Story() : MenuBase(&kPopup) {}
};

TEST(MenuInfo, ClassTestsWalkTheParentsButDerivedFromSkipsTheRecordItself) {
    EXPECT_TRUE(kPopup.Is(59));
    EXPECT_FALSE(kPopup.IsDerivedFrom(59));
    EXPECT_TRUE(kPopup.IsDerivedFrom(58));
    EXPECT_TRUE(kPopup.IsDerivedFrom(1));
    EXPECT_FALSE(kRoot.IsDerivedFrom(1));
    EXPECT_FALSE(kMenu.IsA(59));
    // Two records with one number answer alike.
    EXPECT_TRUE(kSameIdAsMenu.IsA(58));

    Story s;
    EXPECT_TRUE(s.IsA(58));
    EXPECT_FALSE(s.IsA(2));
    MenuBase none;
    EXPECT_FALSE(none.IsA(1));
}

}  // namespace
