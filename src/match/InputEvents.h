// The named input events of the match engine and the control
// configurations that say which gesture produces each event, for which kind
// of behaviour.
//
// "Ai/InputEvents.xml" gives the master: per behaviour class an activity
// with its events, placed directly in the activity (the "DEFAULT" group) or
// in named groups that behaviours switch on and off. Each of
// "Ai/InputConfig_T.xml", "_P" and "_A" is applied to its own copy of the
// master and gives the events their triggers. A behaviour binds a copy of
// the activity chain of its class (or nearest ancestor with one) for its
// pad, registers the events it listens to on it, and is called when a
// trigger of one of them fires (InputEventHandler).
//
// Configurations, activities and groups live on the match engine's heap,
// events come from the small-block allocator and triggers from their two
// record stacks; all of it goes with InputEvents::Destroy.
#pragma once

#include "match/InputTrigger.h"

#include <cstdint>

class InputEventHandler;
class PadInputState;
class XmlNode;
struct AiClassInfo;

// Appends to a singly linked list of the input records (linked by `next`).
template <class T>
void AppendInputLink(T*& head, T* item)
{
    item->next = nullptr;
    T** at = &head;
    while (*at != nullptr) {
        at = &(*at)->next;
    }
    *at = item;
}

// Destroys every record of such a list, first to last; the head is left null.
template <class T, class Destroy>
void DestroyInputList(T*& head, Destroy destroy)
{
    while (head != nullptr) {
        T* item = head;
        head = item->next;
        destroy(item);
    }
}

// The listener's function: its answer decides the poll (1 ends it).
using InputEventFunction = int (*)(InputEventHandler* listener, const InputTrigger& trigger);

// What an event's copies share.
struct InputEventInfo {
    enum Arbitration : int { kExclusive = 0, kFirstServed = 1 };
    static constexpr int kMaxExclusions = 16;

    const char* name = nullptr;
    int excludedClasses[kMaxExclusions] = {};
    int excludedCount = 0;
    int arbitration = kExclusive;
    InputEventInfo* next = nullptr;  // the owner's list

    // 1 when the class is, or derives from, one of the excluded classes.
    int Excludes(const AiClassInfo* cls) const;
};

struct InputEvent {
    // From the small-block allocator; null when it has no room.
    static InputEvent* Create(InputEventInfo* info);
    // Its triggers back to their pools, then the event.
    static void Destroy(InputEvent* event);
    // A copy with copies of the triggers, not enabled, without listener.
    InputEvent* Clone() const;
    // Appends a trigger; the event owns it.
    void AddTrigger(InputTrigger* trigger);
    // Every trigger reset, none marked as fired.
    void ResetTriggers();
    // The sum of the triggers' stage weights.
    void ComputePriority();
    // The triggers against the pad: the listener's answer when one fired,
    // -1 when none did.
    int Evaluate(const PadInputState& pad);
    const char* GetName() const { return definition != nullptr ? definition->name : ""; }

    int enabled = 0;
    InputEventInfo* definition = nullptr;
    InputEventHandler* listener = nullptr;
    InputEventFunction function = nullptr;
    InputTrigger* triggers = nullptr;
    InputTrigger* lastFired = nullptr;
    int priority = 0;
    InputEvent* next = nullptr;
};

class InputActivity;

// A group of events ("DEFAULT" for the events placed in the activity).
class InputEventSet {
public:
    static InputEventSet* Create(const char* name);
    static void Destroy(InputEventSet* set);

    // The first group of that name in the activity chain.
    static InputEventSet* FindByName(InputActivity* activity, const char* name);
    // The enabled flag of the group and of every group it inherits from.
    static void SetStateChain(InputEventSet* set, int value);

    // The first event of that name, or null.
    InputEvent* FindEvent(const char* eventName) const;
    // Appends an event; the group owns it.
    void AddEvent(InputEvent* event);
    // Highest priority first; events of equal priority keep their order.
    void SortByPriority();

    const char* name = nullptr;
    InputEventSet* parent = nullptr;
    int enabled = 1;
    int isDefault = 0;
    InputEvent* events = nullptr;
    InputEventSet* next = nullptr;
};

// The activity of one behaviour class; a binding is a copy of an activity
// chain for one behaviour and one pad.
class InputActivity {
public:
    static InputActivity* Create(int classId);
    // The groups and their events go too (not the parent).
    static void Destroy(InputActivity* activity);

    // The group of that name in this activity only.
    InputEventSet* FindGroup(const char* groupName) const;
    // Appends a group; the activity owns it.
    void AddGroup(InputEventSet* group);
    // An activity of the class with copies of the groups and events
    // (triggers reset, no listeners), linked to no parent and no pad; null
    // when memory ran out.
    InputActivity* Clone() const;
    // Each group's parent: the group of its name further up the chain.
    void LinkGroupParents();
    // The first event of the name in any of its groups.
    InputEvent* FindEvent(const char* eventName) const;
    bool IsEmpty() const { return groups == nullptr; }

    int classId;
    InputActivity* parent = nullptr;
    PadInputState* padState = nullptr;
    int holdWord = 0;
    InputEventSet* groups = nullptr;
    InputActivity* next = nullptr;  // the configuration's list, or a handler's bindings

private:
    // Copies of the source's groups and events (triggers reset, no
    // listeners); false when memory ran out.
    bool CopyGroupsFrom(const InputActivity& source);
};

// One configuration: the master, or a copy with one file applied.
class InputConfiguration {
public:
    static InputConfiguration* Create();
    static void Destroy(InputConfiguration* config);

    // The activity of exactly that class.
    InputActivity* FindActivity(int classId) const;
    // The activity of the class or of its nearest ancestor that has one.
    InputActivity* FindActivityFor(const AiClassInfo* cls) const;
    // Links every activity to the activity of its nearest ancestor class,
    // and every group to the group of its name further up.
    void LinkParents();
    // A copy of the activity and its parent chain for a pad: groups and
    // events copied, triggers reset, groups linked to their parents. Null
    // when the class has no activity or memory runs out.
    InputActivity* MakeBinding(const AiClassInfo* cls, PadInputState* pad) const;
    // Deletes a binding made by MakeBinding (its whole chain).
    static void DestroyBinding(InputActivity* binding);

    int cloned = 0;
    const char* name = nullptr;
    InputActivity* activities = nullptr;
    InputConfiguration* next = nullptr;
};

class InputEvents {
public:
    static InputEvents* Create();
    static void Destroy();
    static InputEvents* Instance();

    // The master from "Ai/InputEvents.xml", then one configuration per file
    // of "Ai/InputConfig_T.xml", "_P", "_A" that exists.
    void Load();
    // The same from loaded documents (a null root is a missing file).
    void LoadFrom(const XmlNode* master, const XmlNode* const* configs, int configCount);

    // The configuration of that name; null when there is none.
    InputConfiguration* FindSet(const char* setName) const;
    int GetConfigurationCount() const;
    InputConfiguration* GetMaster() const { return configurations; }

    // The name table: every name stored once.
    const char* Intern(const char* text);

    ~InputEvents();

    InputConfiguration* configurations = nullptr;

private:
    InputEvents() = default;

    bool ReadMaster(const XmlNode* root);
    InputConfiguration* CloneMaster();
    bool ApplyConfiguration(InputConfiguration* config, const XmlNode* root);
    // Appends the event an "Event" element gives to the group (nothing
    // without a group).
    void ReadEvent(const XmlNode* node, InputEventSet* group);
    InputTrigger* ReadTrigger(const XmlNode* node);
    void AddConfiguration(InputConfiguration* config);
    void Clear();

    struct Name {
        Name* next;
        char text[1];
    };
    Name* m_Names = nullptr;
    InputEventInfo* m_Infos = nullptr;
};
