/*
 * Exercises two name-to-pointer lookups: a static registry that keeps a separate list for each
 * numeric type, and a PrivateReferences object that holds its own entries, each tagged with a
 * kind. In both, entries under one name queue up, the oldest answers a lookup, and removing it
 * uncovers the next. The registry outlives each test, so the fixture empties it in TearDown;
 * otherwise it would go on holding pointers to members of a destroyed fixture.
 */
#include "foundation/References.h"

#include <gtest/gtest.h>

namespace {

class ReferencesTest : public ::testing::Test {
protected:
    void TearDown() override { References::RemoveAll(); }
    int first = 1, second = 2, third = 3;
};

TEST_F(ReferencesTest, DuplicateNamesResolveInRegistrationOrder) {
    References::AddReference("DefaultLightSet", 3, &first);
    References::AddReference("DefaultLightSet", 3, &second);
    References::AddReference("DefaultLightSet", 6, &third);  // another type, another list
    EXPECT_EQ(References::FindReference("DefaultLightSet", 3), &first);
    EXPECT_EQ(References::ResolveReference("DefaultLightSet", 6), &third);
    // Removal goes by name and type, not by object, and takes out just the oldest match, so second
    // moves up.
    References::RemoveReference("DefaultLightSet", 3);
    EXPECT_EQ(References::FindReference("DefaultLightSet", 3), &second);
    References::RemoveReference("DefaultLightSet", 3);
    EXPECT_EQ(References::FindReference("DefaultLightSet", 3), nullptr);
    References::RemoveReference("DefaultLightSet", 3);  // nothing left: nothing happens
    EXPECT_EQ(References::FindReference("DefaultLightSet", 6), &third);
}

TEST_F(ReferencesTest, NamesAreCopiedAndComparedExactly) {
    char name[] = "EntityNode";
    References::AddReference(name, 6, &first);
    name[0] = 'X';  // the registry kept its own copy
    EXPECT_EQ(References::FindReference("EntityNode", 6), &first);
    // Case counts here, and on the next line a name that is merely the beginning of a registered
    // one does not match either.
    EXPECT_EQ(References::FindReference("entitynode", 6), nullptr);
    EXPECT_EQ(References::FindReference("EntityNod", 6), nullptr);
    EXPECT_EQ(References::FindReference(nullptr, 6), nullptr);
    EXPECT_EQ(References::FindReference("EntityNode", 9), nullptr);   // no such type
    EXPECT_EQ(References::FindReference("EntityNode", -1), nullptr);
    References::AddReference("Out", 12, &first);                    // refused, no crash
}

TEST_F(ReferencesTest, FirstOfType) {
    EXPECT_EQ(References::GetFirstOfType(2), nullptr);
    References::RemoveFirstOfType(2);  // empty stays empty
    References::AddReference("a", 2, &first);
    References::AddReference("b", 2, &second);
    EXPECT_EQ(References::GetFirstOfType(2), &first);
    References::RemoveFirstOfType(2);
    EXPECT_EQ(References::GetFirstOfType(2), &second);
    References::RemoveAll();
    for (int type = 0; type < References::kTypeCount; ++type) EXPECT_EQ(References::GetFirstOfType(type), nullptr);
}

TEST_F(ReferencesTest, PrivateReferences) {
    PrivateReferences refs;
    EXPECT_EQ(refs.ResolveReference(nullptr), nullptr);
    refs.AddReference("icon", &first);
    refs.AddReference("icon", &second);
    refs.AddReference("cursor", &third);
    EXPECT_EQ(refs.GetCount(), 3);
    EXPECT_EQ(refs.ResolveReference("icon"), &first);
    // Removal here goes by object instead of by name, so the other "icon" entry stays and becomes
    // the answer.
    refs.RemoveByObject(&first);
    EXPECT_EQ(refs.GetCount(), 2);
    EXPECT_EQ(refs.ResolveReference("icon"), &second);
    refs.RemoveByObject(&first);  // no longer held: nothing
    EXPECT_EQ(refs.GetCount(), 2);
    refs.Clear();
    EXPECT_EQ(refs.GetCount(), 0);
    EXPECT_EQ(refs.ResolveReference("icon"), nullptr);
    EXPECT_EQ(refs.ResolveReference("cursor"), nullptr);
    // Entries of other kinds under one name are found only by their kind.
    refs.AddReference("name", &first, 1);
    refs.AddReference("name", &second, 2);
    EXPECT_EQ(refs.ResolveReference("name", 2), &second);
    EXPECT_EQ(refs.ResolveReference("name", 1), &first);
    EXPECT_EQ(refs.ResolveReference("name", 3), nullptr);
    // Leaving out the kind is no wildcard: it asks for a default kind, which is neither 1 nor 2,
    // so nothing is found.
    EXPECT_EQ(refs.ResolveReference("name"), nullptr);
}

}  // namespace
