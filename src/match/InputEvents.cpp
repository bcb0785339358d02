/*
 * Reads the match engine's input events and their triggers from XML and hands out per-behaviour
 * copies of them. Loading starts from an empty state: the master becomes the first configuration,
 * then each readable configuration file gets a clone of the master, to which its triggers are
 * added before the clone joins the list. MakeBinding later copies an activity chain out of one
 * configuration, and Evaluate runs an event's triggers against a pad and calls the listener. Event
 * definitions and interned names are shared by pointer between the master, the clones and the
 * bindings, and Clear frees them, so a binding must be destroyed before the next load or Destroy.
 */
#include "match/InputEvents.h"

#include "foundation/PadDevice.h"
#include "foundation/SmallBlockAllocator.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "match/AiClassRegistry.h"
#include "match/AiObject.h"
#include "platform/kernel/Kernel.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Null until Create succeeds and again after Destroy; a Create that found no memory leaves it
// null, so a later call tries again.
InputEvents* s_Instance = nullptr;

// Load builds the configurations in this order. A file that can't be read adds no entry, so a
// position in the configuration list doesn't identify a file; look configurations up by name.
const char* const kConfigFiles[3] = {"Ai/InputConfig_T.xml", "Ai/InputConfig_P.xml", "Ai/InputConfig_A.xml"};

// Allocates and constructs in two steps, so running out of memory gives null and the constructor
// isn't run. Objects made here go back through HeapDelete.
template <class T, class... Args>
T* HeapNew(Args&&... args)
{
    void* block = AiAlloc(sizeof(T));
    return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Runs the destructor by hand because the block came from AiAlloc and was filled with placement
// new; plain delete doesn't fit such a block. Null is accepted.
template <class T>
void HeapDelete(T* object)
{
    if (object != nullptr) {
        object->~T();
        AiFree(object);
    }
}

bool Is(const XmlNode* node, const char* name) { return std::strcmp(node->NodeName(), name) == 0; }

// The text of the first child element of that name (the names asked for
// hold no pattern characters, so the match is exact).
const char* ChildText(const XmlNode* node, const char* name)
{
    const XmlNode* c = node->SelectSingleNode(name);
    return c != nullptr ? c->NodeStringValue() : nullptr;
}

// Splits text into words at the separators; each word (cut at 63
// characters) goes to the visitor, which answers false to stop.
template <class Visit>
void ForEachWord(const char* text, const char* separators, Visit visit)
{
    if (text == nullptr) {
        return;
    }
    // One buffer serves all the words, so a visitor must use or copy the word before it returns.
    // Intern or a comparison does that; keeping the pointer would not.
    char word[64];
    while (*text != '\0') {
        // The test for the end of the text has to come first: strchr also finds the terminating
        // zero of the separator string, so without it the loop would run past the end of the text.
        while (*text != '\0' && std::strchr(separators, *text) != nullptr) {
            ++text;
        }
        int n = 0;
        while (*text != '\0' && std::strchr(separators, *text) == nullptr) {
            // Characters beyond the 63rd are still consumed, otherwise the tail of a long word
            // would come out as a second word.
            if (n < static_cast<int>(sizeof word) - 1) {
                word[n++] = *text;
            }
            ++text;
        }
        // Only reached with nothing collected when the text ended in separators or was empty, so
        // no empty word goes to the visitor. " ONTAP | ONHOLD " gives two visits, then the
        // trailing blank ends here.
        if (n == 0) {
            return;
        }
        word[n] = '\0';
        if (!visit(static_cast<const char*>(word))) {
            return;
        }
    }
}

// The class a tag names; null for none (the registry answers an unknown or
// missing tag with the empty class record).
const AiClassInfo* ClassOfTag(const char* tag)
{
    const AiClassInfo* cls = AiClassRegistry::FindByName(tag);
    return cls != nullptr && cls->id != 0 ? cls : nullptr;
}

// The activity's group of that name, added when it has none; null when
// memory ran out.
InputEventSet* GroupOf(InputActivity* activity, const char* name)
{
    InputEventSet* group = activity->FindGroup(name);
    // The new group keeps the name pointer as it is, so callers pass an interned name. Asking
    // twice for one name gives the same group, which lets repeated elements in the file fill one
    // group.
    if (group == nullptr && (group = InputEventSet::Create(name)) != nullptr) {
        activity->AddGroup(group);
    }
    return group;
}

// Stages may be joined with bars, as in "ONTAP|ONHOLD", and class tags with commas; the plain word
// lists split at white space only.
constexpr const char* kStageSeparators = " |\t\r\n";
constexpr const char* kTagSeparators = " ,\t\r\n";
constexpr const char* kWordSeparators = " \t\r\n";

// The comparison is exact and case-sensitive. An unknown word gives 0, which changes nothing when
// the caller ORs it into its stage mask.
std::uint32_t StageFromWord(const char* word)
{
    static const struct {
        const char* name;
        std::uint32_t bit;
    } kStages[] = {{"ONSTART", INPUT_ONSTART}, {"ONTAP", INPUT_ONTAP},   {"ONHOLD", INPUT_ONHOLD},
                   {"ONREPEAT", INPUT_ONREPEAT}, {"ONSTOP", INPUT_ONSTOP}, {"ONCOMBO", INPUT_ONCOMBO}};
    for (const auto& s : kStages) {
        if (std::strcmp(word, s.name) == 0) {
            return s.bit;
        }
    }
    return 0;
}

}  // namespace

// ---- InputEventInfo ---------------------------------------------------------

int InputEventInfo::Excludes(const AiClassInfo* cls) const
{
    for (int i = 0; i < excludedCount; ++i) {
        if (IsA(cls, excludedClasses[i]) != 0) {
            return 1;
        }
    }
    return 0;
}

// ---- InputEvent -------------------------------------------------------------

InputEvent* InputEvent::Create(InputEventInfo* info)
{
    // Events don't use the AiAlloc heap, so HeapDelete must not be used on them; Destroy hands the
    // block back to this allocator with the same size.
    void* block = SmallBlockAllocator::Alloc(sizeof(InputEvent));
    if (block == nullptr) {
        return nullptr;
    }
    InputEvent* event = new (block) InputEvent;
    event->definition = info;
    return event;
}

void InputEvent::Destroy(InputEvent* event)
{
    if (event == nullptr) {
        return;
    }
    // The trigger list hangs on the event itself, so it has to be emptied before the event's block
    // is given back.
    DestroyInputList(event->triggers, InputTrigger::Destroy);
    event->~InputEvent();
    SmallBlockAllocator::OutlineFree(event, sizeof(InputEvent));
}

InputEvent* InputEvent::Clone() const
{
    // The copy points to the same definition, so names and exclusions exist once however many
    // copies there are. Triggers are cloned in list order, which matters because Evaluate lets the
    // first one that fires decide.
    InputEvent* copy = Create(definition);
    if (copy == nullptr) {
        return nullptr;
    }
    // The priority comes along with the triggers it was summed from, so a binding needs neither a
    // new sum nor a new sort.
    copy->priority = priority;
    for (const InputTrigger* t = triggers; t != nullptr; t = t->next) {
        if (InputTrigger* c = t->Clone()) {
            copy->AddTrigger(c);
        }
    }
    return copy;
}

void InputEvent::AddTrigger(InputTrigger* trigger) { AppendInputLink(triggers, trigger); }

void InputEvent::ResetTriggers()
{
    for (InputTrigger* t = triggers; t != nullptr; t = t->next) {
        t->Reset();
    }
    lastFired = nullptr;
}

void InputEvent::ComputePriority()
{
    // Starting from zero makes a repeated call harmless: when a second "Input" element adds
    // triggers to the same event, the sum is taken over the whole list again.
    priority = 0;
    for (const InputTrigger* t = triggers; t != nullptr; t = t->next) {
        priority += t->GetPriorityWeight();
    }
}

// Walks the triggers in order and stops at the first that answers 1; those behind it aren't
// evaluated in this call. A result of -1 can also mean that a trigger fired while no listener or
// function was registered.
int InputEvent::Evaluate(const PadInputState& pad)
{
    for (InputTrigger* t = triggers; t != nullptr; t = t->next) {
        const int r = t->Evaluate(pad);
        if (r == 1) {
            // Set before the call, so the listener already finds the fired trigger recorded in the
            // event.
            lastFired = t;
            const int answer = listener != nullptr && function != nullptr ? function(listener, *t) : -1;
            // A tap the listener didn't accept with 1 is reset at once. The trigger is read here
            // after the call, so a function that answers anything but 1 must leave the event's
            // triggers alive.
            if (answer != 1 && t->stage == INPUT_ONTAP) {
                t->Reset();
            }
            return answer;
        }
        // Any result other than 0 or 1 puts the trigger back to its start, and the search goes on
        // with the next one; 0 leaves its progress untouched.
        if (r != 0) {
            t->Reset();
        }
    }
    return -1;
}

// ---- InputEventSet ----------------------------------------------------------

InputEventSet* InputEventSet::Create(const char* name)
{
    InputEventSet* set = HeapNew<InputEventSet>();
    if (set != nullptr) {
        // The pointer is stored, not the text. It has to stay valid for the life of the group,
        // which the name table ensures until Clear.
        set->name = name;
        set->isDefault = name != nullptr && std::strcmp(name, "DEFAULT") == 0 ? 1 : 0;
    }
    return set;
}

void InputEventSet::Destroy(InputEventSet* set)
{
    if (set == nullptr) {
        return;
    }
    DestroyInputList(set->events, InputEvent::Destroy);
    HeapDelete(set);
}

// The search begins with the given activity itself and climbs through the parents, so a group in a
// nearer activity hides one of the same name further up.
InputEventSet* InputEventSet::FindByName(InputActivity* activity, const char* name)
{
    for (InputActivity* a = activity; a != nullptr; a = a->parent) {
        if (InputEventSet* g = a->FindGroup(name)) {
            return g;
        }
    }
    return nullptr;
}

// Follows the group links set by LinkGroupParents. On a group that hasn't been linked yet, only
// its own flag changes.
void InputEventSet::SetStateChain(InputEventSet* set, int value)
{
    for (InputEventSet* g = set; g != nullptr; g = g->parent) {
        g->enabled = value;
    }
}

// The name must not be null, as it goes straight to strcmp; an event without a definition takes
// part with an empty name.
InputEvent* InputEventSet::FindEvent(const char* eventName) const
{
    for (InputEvent* e = events; e != nullptr; e = e->next) {
        if (std::strcmp(e->GetName(), eventName) == 0) {
            return e;
        }
    }
    return nullptr;
}

void InputEventSet::AddEvent(InputEvent* event) { AppendInputLink(events, event); }

void InputEventSet::SortByPriority()
{
    // Insertion into a new list keeps equal priorities in their order.
    InputEvent* sorted = nullptr;
    while (events != nullptr) {
        InputEvent* e = events;
        events = e->next;
        InputEvent** at = &sorted;
        // Passing over equal priorities is what keeps the sort stable. With priorities 2, 5, 2 the
        // 5 goes in front of the first 2, then the last 2 steps over both and lands at the end: 5,
        // 2, 2. With a strict comparison the two 2s would change places.
        while (*at != nullptr && (*at)->priority >= e->priority) {
            at = &(*at)->next;
        }
        e->next = *at;
        *at = e;
    }
    events = sorted;
}

// ---- InputActivity ----------------------------------------------------------

InputActivity* InputActivity::Create(int classId) { return HeapNew<InputActivity>(InputActivity{classId}); }

void InputActivity::Destroy(InputActivity* activity)
{
    if (activity == nullptr) {
        return;
    }
    DestroyInputList(activity->groups, InputEventSet::Destroy);
    HeapDelete(activity);
}

InputEventSet* InputActivity::FindGroup(const char* groupName) const
{
    for (InputEventSet* g = groups; g != nullptr; g = g->next) {
        if (std::strcmp(g->name, groupName) == 0) {
            return g;
        }
    }
    return nullptr;
}

void InputActivity::AddGroup(InputEventSet* group) { AppendInputLink(groups, group); }

bool InputActivity::CopyGroupsFrom(const InputActivity& source)
{
    // The new groups have no parent yet, since the source's group links lead into the source's
    // chain. The caller runs LinkGroupParents once the copies themselves are chained.
    for (const InputEventSet* g = source.groups; g != nullptr; g = g->next) {
        InputEventSet* group = InputEventSet::Create(g->name);
        if (group == nullptr) {
            return false;
        }
        group->enabled = g->enabled;
        AddGroup(group);
        for (const InputEvent* e = g->events; e != nullptr; e = e->next) {
            if (InputEvent* c = e->Clone()) {
                group->AddEvent(c);
            }
        }
    }
    return true;
}

InputActivity* InputActivity::Clone() const
{
    InputActivity* copy = Create(classId);
    // A copy that stopped halfway is destroyed with the groups it already holds, so callers get a
    // full set of groups or null.
    if (copy != nullptr && !copy->CopyGroupsFrom(*this)) {
        Destroy(copy);
        return nullptr;
    }
    return copy;
}

void InputActivity::LinkGroupParents()
{
    for (InputEventSet* g = groups; g != nullptr; g = g->next) {
        // The search starts at the parent activity, so a group can't become its own parent. For an
        // activity without a parent the result is null.
        g->parent = InputEventSet::FindByName(parent, g->name);
    }
}

InputEvent* InputActivity::FindEvent(const char* eventName) const
{
    for (InputEventSet* g = groups; g != nullptr; g = g->next) {
        if (InputEvent* e = g->FindEvent(eventName)) {
            return e;
        }
    }
    return nullptr;
}

// ---- InputConfiguration -----------------------------------------------------

InputConfiguration* InputConfiguration::Create() { return HeapNew<InputConfiguration>(); }

void InputConfiguration::Destroy(InputConfiguration* config)
{
    if (config == nullptr) {
        return;
    }
    DestroyInputList(config->activities, InputActivity::Destroy);
    HeapDelete(config);
}

InputActivity* InputConfiguration::FindActivity(int classId) const
{
    for (InputActivity* a = activities; a != nullptr; a = a->next) {
        if (a->classId == classId) {
            return a;
        }
    }
    return nullptr;
}

// Tries the class itself, then climbs through parentId until a class has an activity. If C derives
// from B and B from A, and only A has an activity, C gets the activity of A. Class id 0 ends the
// climb.
InputActivity* InputConfiguration::FindActivityFor(const AiClassInfo* cls) const
{
    // The class table's parent walk is bounded by its depth.
    for (int guard = 0; cls != nullptr && cls->id != 0 && guard < AiClassRegistry::kSlots; ++guard) {
        if (InputActivity* a = FindActivity(cls->id)) {
            return a;
        }
        cls = AiClassRegistry::Get(cls->parentId);
    }
    return nullptr;
}

void InputConfiguration::LinkParents()
{
    for (InputActivity* a = activities; a != nullptr; a = a->next) {
        const AiClassInfo* cls = AiClassRegistry::Get(a->classId);
        // The search starts at the parent class; starting at the activity's own class would find
        // the activity itself and close the chain into a loop.
        a->parent = cls != nullptr && cls->parentId != 0 ? FindActivityFor(AiClassRegistry::Get(cls->parentId)) : nullptr;
    }
    // A second pass, because the group search climbs the whole parent chain, and a parent may
    // stand later in the list than its child.
    for (InputActivity* a = activities; a != nullptr; a = a->next) {
        a->LinkGroupParents();
    }
}

// Copies the activity found for the class and then each parent, hooking every copy into the
// previous one's parent field. The result is a chain apart from the configuration, so enabling
// groups or registering listeners in it doesn't touch the configuration or other bindings.
InputActivity* InputConfiguration::MakeBinding(const AiClassInfo* cls, PadInputState* pad) const
{
    const InputActivity* source = FindActivityFor(cls);
    if (source == nullptr) {
        return nullptr;
    }
    InputActivity* head = nullptr;
    InputActivity** link = &head;
    for (const InputActivity* a = source; a != nullptr; a = a->parent) {
        InputActivity* copy = a->Clone();
        if (copy == nullptr) {
            // A fresh copy has a null parent, so the unfinished chain is properly ended and can be
            // released like a complete one.
            DestroyBinding(head);
            return nullptr;
        }
        copy->padState = pad;
        *link = copy;
        link = &copy->parent;
    }
    // Waits until the chain is complete, so that the group links lead to groups of this binding
    // and not to those of the configuration.
    for (InputActivity* a = head; a != nullptr; a = a->parent) {
        a->LinkGroupParents();
    }
    return head;
}

// Only for chains from MakeBinding. The activities of a configuration are owned by its list, and
// their parents are members of that same list, so following them here would free records still in
// use.
void InputConfiguration::DestroyBinding(InputActivity* binding)
{
    while (binding != nullptr) {
        // Read before the activity is destroyed, because the link goes with it.
        InputActivity* parent = binding->parent;
        InputActivity::Destroy(binding);
        binding = parent;
    }
}

// ---- InputEvents ------------------------------------------------------------

InputEvents* InputEvents::Create()
{
    if (s_Instance == nullptr) {
        // The pools must exist before loading, since ReadTrigger takes its triggers from them.
        InputTrigger::CreatePools();
        // The constructor is private, so HeapNew can't call it and its two steps are repeated
        // here.
        void* block = AiAlloc(sizeof(InputEvents));
        s_Instance = block != nullptr ? new (block) InputEvents : nullptr;
    }
    return s_Instance;
}

void InputEvents::Destroy()
{
    HeapDelete(s_Instance);
    s_Instance = nullptr;
}

InputEvents* InputEvents::Instance() { return s_Instance; }

InputEvents::~InputEvents() { Clear(); }

void InputEvents::Clear()
{
    DestroyInputList(configurations, InputConfiguration::Destroy);
    DestroyInputList(m_Infos, HeapDelete<InputEventInfo>);
    DestroyInputList(m_Names, AiFree);
}

// Equal texts give the same pointer, valid until Clear. Null comes back for null text and when
// memory ran out, so callers check the result where a name is required.
const char* InputEvents::Intern(const char* text)
{
    if (text == nullptr) {
        return nullptr;
    }
    for (Name* n = m_Names; n != nullptr; n = n->next) {
        if (std::strcmp(n->text, text) == 0) {
            return n->text;
        }
    }
    const std::size_t length = std::strlen(text);
    // The record ends in a one-character array that is stretched to the text's length. "MASTER"
    // takes the link plus seven bytes: six characters and the terminating zero.
    Name* n = static_cast<Name*>(AiAlloc(offsetof(Name, text) + length + 1));
    if (n == nullptr) {
        return nullptr;
    }
    std::memcpy(n->text, text, length + 1);
    n->next = m_Names;
    m_Names = n;
    return n->text;
}

InputConfiguration* InputEvents::FindSet(const char* setName) const
{
    if (setName == nullptr) {
        return nullptr;
    }
    for (InputConfiguration* c = configurations; c != nullptr; c = c->next) {
        // A configuration's name can be null when the name table had no memory for it, so it is
        // tested before the comparison. With equal names the earliest configuration wins.
        if (c->name != nullptr && std::strcmp(c->name, setName) == 0) {
            return c;
        }
    }
    return nullptr;
}

int InputEvents::GetConfigurationCount() const
{
    int n = 0;
    for (const InputConfiguration* c = configurations; c != nullptr; c = c->next) {
        ++n;
    }
    return n;
}

void InputEvents::AddConfiguration(InputConfiguration* config) { AppendInputLink(configurations, config); }

void InputEvents::Load()
{
    const char* const masterFile = "Ai/InputEvents.xml";
    XmlFile master(masterFile);
    XmlFile t(kConfigFiles[0]);
    XmlFile p(kConfigFiles[1]);
    XmlFile a(kConfigFiles[2]);
    // The file objects stay in scope until LoadFrom returns, because it walks their nodes. A
    // missing file is reported but not fatal here; its null root is sorted out in LoadFrom.
    const XmlNode* configs[3] = {t.RootNode(), p.RootNode(), a.RootNode()};
    if (master.RootNode() == nullptr) {
        kvoPrintf("InputEvents: %s is missing or damaged\n", masterFile);
    }
    for (int i = 0; i < 3; ++i) {
        if (configs[i] == nullptr) {
            kvoPrintf("InputEvents: %s is missing or damaged\n", kConfigFiles[i]);
        }
    }
    LoadFrom(master.RootNode(), configs, 3);
}

void InputEvents::LoadFrom(const XmlNode* master, const XmlNode* const* configs, int configCount)
{
    // Pointers to configurations, groups, definitions and interned names from an earlier load are
    // invalid from here on.
    Clear();
    // ReadMaster puts the master at the head of the list, which GetMaster and CloneMaster rely on;
    // it must run before any other configuration is added.
    if (master == nullptr || !ReadMaster(master)) {
        kvoPrintf("InputEvents::Load: no input events, the pads get no configuration\n");
        return;
    }
    for (int i = 0; i < configCount; ++i) {
        if (configs[i] == nullptr) {
            continue;
        }
        InputConfiguration* config = CloneMaster();
        if (config == nullptr) {
            continue;
        }
        if (!ApplyConfiguration(config, configs[i])) {
            InputConfiguration::Destroy(config);
            continue;
        }
        // Added only after the file was applied, so a rejected one leaves no trace in the list.
        // With the first of three files missing and the others good, the list is the master plus
        // two and the count is 3.
        AddConfiguration(config);
    }
}

void InputEvents::ReadEvent(const XmlNode* node, InputEventSet* group)
{
    if (group == nullptr) {
        return;
    }
    const char* name = Intern(ChildText(node, "Name"));
    if (name == nullptr || *name == '\0') {
        return;
    }
    InputEventInfo* info = HeapNew<InputEventInfo>();
    if (info == nullptr) {
        return;
    }
    // Linked into the owner's list before anything else can fail, so Clear frees it even if no
    // event can be made for it below.
    info->next = m_Infos;
    m_Infos = info;
    info->name = name;
    ForEachWord(ChildText(node, "Exclusions"), kTagSeparators, [info](const char* tag) {
        const AiClassInfo* cls = ClassOfTag(tag);
        // An unknown tag ends the reading, and tags behind it aren't looked at: with two known
        // tags, an unknown one and a further known one, two ids are stored.
        if (cls == nullptr) {
            return false;
        }
        // Checked before the write, so the index stays inside the array: sixteen ids fit, and a
        // seventeenth known tag brings the message and ends the list.
        if (info->excludedCount >= InputEventInfo::kMaxExclusions) {
            kvoPrintf("InputEvents: \"%s\" excludes more than %d classes, the rest are left out\n", info->name,
                      InputEventInfo::kMaxExclusions);
            return false;
        }
        info->excludedClasses[info->excludedCount++] = cls->id;
        return true;
    });
    const char* arbitration = ChildText(node, "Arbitration");
    // Any other text, or no element at all, leaves the default kExclusive.
    if (arbitration != nullptr && std::strcmp(arbitration, "FIRSTSERVED") == 0) {
        info->arbitration = InputEventInfo::kFirstServed;
    }
    if (InputEvent* event = InputEvent::Create(info)) {
        group->AddEvent(event);
    }
}

bool InputEvents::ReadMaster(const XmlNode* root)
{
    if (!Is(root, "InputEvents")) {
        return false;
    }
    InputConfiguration* config = InputConfiguration::Create();
    if (config == nullptr) {
        return false;
    }
    config->name = Intern("MASTER");
    InputActivity** tail = &config->activities;
    for (const XmlNode* a = root->FirstChild(); a != nullptr; a = a->NextSibling()) {
        if (!Is(a, "Activity")) {
            continue;
        }
        const AiClassInfo* cls = ClassOfTag(ChildText(a, "Name"));
        // The first element for a class wins. The search also sees activities read a moment ago,
        // as they are linked into the configuration at the end of each round.
        if (cls == nullptr || config->FindActivity(cls->id) != nullptr) {
            continue;
        }
        InputActivity* activity = InputActivity::Create(cls->id);
        if (activity == nullptr) {
            break;
        }
        for (const XmlNode* c = a->FirstChild(); c != nullptr; c = c->NextSibling()) {
            if (Is(c, "Event")) {
                // The default group comes into being with the first event placed directly in the
                // activity, so an activity with named groups alone has none.
                ReadEvent(c, GroupOf(activity, Intern("DEFAULT")));
            } else if (Is(c, "Group")) {
                const char* name = Intern(ChildText(c, "Name"));
                if (name == nullptr || *name == '\0') {
                    continue;
                }
                // A second "Group" element of the same name adds to the existing group, and one
                // named "DEFAULT" shares the group of the directly placed events.
                InputEventSet* group = GroupOf(activity, name);
                for (const XmlNode* e = c->FirstChild(); e != nullptr; e = e->NextSibling()) {
                    if (Is(e, "Event")) {
                        ReadEvent(e, group);
                    }
                }
            }
        }
        // Empty means without groups: an activity whose only group holds no events is kept. One
        // that is dropped was not linked yet, so the tail stays where it is.
        if (activity->IsEmpty()) {
            InputActivity::Destroy(activity);
            continue;
        }
        *tail = activity;
        tail = &activity->next;
    }
    // Needs the complete list, because a class may appear in the file before its ancestor.
    config->LinkParents();
    AddConfiguration(config);
    return true;
}

InputConfiguration* InputEvents::CloneMaster()
{
    // The head of the list is the master. Its events carry no triggers, as ReadMaster reads none,
    // so every clone starts with empty trigger lists.
    const InputConfiguration* master = configurations;
    InputConfiguration* config = InputConfiguration::Create();
    if (master == nullptr || config == nullptr) {
        InputConfiguration::Destroy(config);
        return nullptr;
    }
    config->cloned = 1;
    // Stays as the name when the configuration file gives none.
    config->name = Intern("CLONED");
    InputActivity** tail = &config->activities;
    for (const InputActivity* a = master->activities; a != nullptr; a = a->next) {
        InputActivity* copy = a->Clone();
        if (copy == nullptr) {
            InputConfiguration::Destroy(config);
            return nullptr;
        }
        *tail = copy;
        tail = &copy->next;
    }
    // The cloned activities come without parents; linking them here makes the chains run inside
    // this configuration and not back into the master.
    config->LinkParents();
    return config;
}

// Builds one trigger from its element, or answers null when the type is missing or unknown, no
// known stage is named, a combo is incomplete or no trigger can be allocated. The caller then
// skips that element and keeps the rest.
InputTrigger* InputEvents::ReadTrigger(const XmlNode* node)
{
    const char* type = ChildText(node, "Type");
    int inputType = -1;
    if (type != nullptr) {
        if (std::strcmp(type, "BUTTON") == 0) {
            inputType = InputTrigger::kButton;
        } else if (std::strcmp(type, "LSTICK") == 0) {
            inputType = InputTrigger::kLeftStick;
        } else if (std::strcmp(type, "RSTICK") == 0) {
            inputType = InputTrigger::kRightStick;
        }
    }
    if (inputType < 0) {
        return nullptr;
    }
    std::uint32_t stages = 0;
    ForEachWord(ChildText(node, "Stages"), kStageSeparators, [&stages](const char* word) {
        stages |= StageFromWord(word);
        return true;
    });
    if (stages == 0) {
        return nullptr;
    }
    // A stage limit counts for taps and holds only.
    const XmlNode* limit =
        (stages & (INPUT_ONTAP | INPUT_ONHOLD)) != 0 ? node->SelectSingleNode("StageLimit") : nullptr;
    const char* stickMode = ChildText(node, "StickMode");
    const char* modifier = ChildText(node, "Modifier");

    InputTrigger* trigger = nullptr;
    if (inputType == InputTrigger::kButton) {
        ButtonTrigger* b = ButtonTrigger::Create();
        if (b == nullptr) {
            return nullptr;
        }
        const char* mode = ChildText(node, "Mode");
        if (mode != nullptr && std::strcmp(mode, "PRESSURE") == 0) {
            b->mode = ButtonTrigger::kPressure;
            b->stageLimit = ButtonTrigger::kPressureLimit;
        }
        // Comes after the mode, so an explicit limit in the file replaces the one that pressure
        // mode sets.
        if (limit != nullptr) {
            b->stageLimit = limit->NodeFloatValue();
        }
        if ((stages & INPUT_ONCOMBO) != 0) {
            int count = 0;
            ForEachWord(ChildText(node, "Buttons"), kWordSeparators, [b, &count](const char* name) {
                b->buttons[count++] = GetPadButtonFromName(name);
                // Stops after the third button, so further names are ignored; a combo with fewer
                // than two is given up below.
                return count < 3;
            });
            if (count < 2) {
                InputTrigger::Destroy(b);
                return nullptr;
            }
        } else {
            const char* button = ChildText(node, "Button");
            if (button != nullptr && std::strcmp(button, "ANY") == 0) {
                b->buttons[0] = 0xF0;
            } else if (button != nullptr) {
                b->buttons[0] = GetPadButtonFromName(button);
            }
        }
        // Only the default for buttons, as kPhysical is for sticks; a valid "StickMode" further
        // down replaces either.
        b->stickMode = InputTrigger::kAdjusted;
        trigger = b;
    } else {
        StickTrigger* s = StickTrigger::Create(inputType);
        if (s == nullptr) {
            return nullptr;
        }
        s->stickMode = InputTrigger::kPhysical;
        if (limit != nullptr) {
            s->stageLimit = limit->NodeFloatValue();
        }
        const char* independent = ChildText(node, "ButtonIndependent");
        // Only the first letter counts, so "Yes", "yes" and "y" all switch it on.
        if (independent != nullptr && (independent[0] == 'Y' || independent[0] == 'y')) {
            s->buttonIndependent = 1;
        }
        if ((stages & INPUT_ONCOMBO) != 0) {
            int count = 0;
            ForEachWord(ChildText(node, "Angles"), kWordSeparators, [s, &count](const char* word) {
                char* end = nullptr;
                const long value = std::strtol(word, &end, 10);
                // The whole word has to be a number from 0 to 360. "45" is stored, while "90x" and
                // "400" are passed over without using up a slot.
                if (end != word && *end == '\0' && value >= 0 && value <= 360) {
                    s->angles[count++] = static_cast<float>(value);
                }
                // Ends the reading as soon as the array is full, so the next write can't go past
                // it.
                return count < StickTrigger::kMaxAngles;
            });
            if (count == 0) {
                InputTrigger::Destroy(s);
                return nullptr;
            }
            s->angleCount = static_cast<std::uint8_t>(count);
            stickMode = nullptr;  // combos read the physical stick
        } else if (const XmlNode* angle = node->SelectSingleNode("Angle")) {
            s->angle = angle->NodeFloatValue();
        }
        trigger = s;
    }
    trigger->stagesWanted = stages;
    if (stickMode != nullptr) {
        if (std::strcmp(stickMode, "PHYSICAL") == 0) {
            trigger->stickMode = InputTrigger::kPhysical;
        } else if (std::strcmp(stickMode, "ADJUSTED") == 0) {
            trigger->stickMode = InputTrigger::kAdjusted;
        }
    }
    if (modifier != nullptr && *modifier != '\0') {
        trigger->modifier = GetPadButtonFromName(modifier);
    }
    return trigger;
}

// Adds triggers to the events the clone already has and creates no events of its own. Elements for
// an unknown class or event are skipped; false comes back only for a wrong root element, and the
// caller then destroys the clone.
bool InputEvents::ApplyConfiguration(InputConfiguration* config, const XmlNode* root)
{
    if (!Is(root, "InputConfig")) {
        return false;
    }
    const char* name = ChildText(root, "Name");
    if (name != nullptr && *name != '\0') {
        config->name = Intern(name);
    }
    for (const XmlNode* a = root->FirstChild(); a != nullptr; a = a->NextSibling()) {
        if (!Is(a, "Activity")) {
            continue;
        }
        const AiClassInfo* cls = ClassOfTag(ChildText(a, "Name"));
        // Looks for exactly this class. An ancestor's activity isn't used instead, since triggers
        // added there would reach its other descendants too.
        InputActivity* activity = cls != nullptr ? config->FindActivity(cls->id) : nullptr;
        if (activity == nullptr) {
            continue;
        }
        for (const XmlNode* input = a->FirstChild(); input != nullptr; input = input->NextSibling()) {
            if (!Is(input, "Input")) {
                continue;
            }
            const char* eventName = ChildText(input, "Name");
            // If two groups hold an event of this name, the one in the earlier group gets the
            // triggers.
            InputEvent* event = eventName != nullptr ? activity->FindEvent(eventName) : nullptr;
            if (event == nullptr) {
                continue;
            }
            for (const XmlNode* t = input->FirstChild(); t != nullptr; t = t->NextSibling()) {
                if (Is(t, "Trigger")) {
                    if (InputTrigger* trigger = ReadTrigger(t)) {
                        event->AddTrigger(trigger);
                    }
                }
            }
            // Has to follow the trigger loop, as the sum covers the triggers the event holds at
            // this moment.
            event->ComputePriority();
        }
        // Sorting waits until all inputs of the activity are read and their priorities are known.
        // Events that got no triggers keep priority 0.
        for (InputEventSet* g = activity->groups; g != nullptr; g = g->next) {
            g->SortByPriority();
        }
    }
    return true;
}
