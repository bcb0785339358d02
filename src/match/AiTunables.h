// The registry of tunable-parameter groups. Each class or assessment with
// tunable values registers a named group and its loader at start-up; when a
// match is built the 17 "Ai/" files are opened once, each group's node is
// found as a child of a file's root (the first file in table order that has
// one) and handed to its loader, or null when no file holds it.
#pragma once

#include "tools/common/DataFormats.h"

class XmlNode;

using TunablesLoader = void (*)(const XmlNode* node);

// Appends a group to the registry (start-up only).
void RegisterTunables(const char* name, TunablesLoader loader);

class AiTunables {
public:
    static constexpr int kFileCount = DataFormat::Tunables::kFileCount;
    static constexpr int kCapacity = 128;

    struct Entry {
        const char* name;
        TunablesLoader loader;
    };

    // The tunable files in search order.
    static constexpr const auto& kFiles = DataFormat::Tunables::kFiles;

    // Opens the 17 files, calls every loader in registration order with its
    // group's node (or null), and closes the files.
    static void LoadAll();
    // The same over documents already open: roots[i] is the root node of
    // file i (null for a file that could not be read).
    static void LoadFromRoots(const XmlNode* const roots[kFileCount]);
    // The node of a group: the first matching child of the first root that
    // has one, or null.
    static const XmlNode* FindGroup(const char* name, const XmlNode* const roots[kFileCount]);

    // Registers the match services' own group ("AiAbilityStats").
    static void RegisterServiceGroups();

    static int GetCount() { return ms_Count; }
    static const Entry& GetEntry(int i) { return ms_Entries[i]; }
    // Empties the registry (tests only: the game never removes a group).
    static void ClearForTests() { ms_Count = 0; }

private:
    friend void RegisterTunables(const char*, TunablesLoader);
    static Entry ms_Entries[kCapacity];
    static int ms_Count;
};
