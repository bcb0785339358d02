/*
 * Reads camera controls from XML and turns pad state into seven axis values and a set of on/off
 * specials. LoadFrom fills one shared list of definitions, translating button and channel names to
 * numbers once, so the update works on numbers alone. UpdateAll then refreshes each definition
 * from the pad picked by the shared mode, and users read the results from the definition they
 * found by id. Modifier buttons select which bindings are live, and they count only inside the
 * definition that names them.
 */
#include "presentation/camera/CameraInput.h"

#include "foundation/Controller.h"
#include "foundation/PadDevice.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "menuframework/ActiveController.h"
#include "platform/kernel/Kernel.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The position in this list is the axis number and indexes both the bindings and the results. The
// same strings are the element names Read looks for, so order and spelling both matter.
const char* const kAxisNames[CameraInputDefinition::kAxes] = {
    "HorizontalStrafe", "VerticalStrafe", "ForwardMovement", "Pitch", "Yaw", "Roll", "Zoom"};

struct NamedValue {
    const char* name;
    std::int32_t value;
};

// Bits of the pad's button words. The second table holds positions in the pad's channel array
// instead, so values from the two must not be mixed.
const NamedValue kButtons[] = {
    {"Triangle", 0x10}, {"Circle", 0x20},    {"Cross", 0x40},     {"Square", 0x80},
    {"DPadUp", 0x1000}, {"DPadLeft", 0x8000}, {"DPadRight", 0x2000}, {"DPadDown", 0x4000},
    {"L1", 0x4},        {"L2", 0x1},          {"R1", 0x8},         {"R2", 0x2},
    {"L3", 0x200},      {"R3", 0x400},        {"Start", 0x800},    {"Select", 0x100},
};

const NamedValue kAnalogue[] = {
    {"Triangle", 8},     {"Circle", 9},      {"Cross", 10},       {"Square", 11},
    {"DPadUp", 6},       {"DPadLeft", 5},    {"DPadRight", 4},    {"DPadDown", 7},
    {"L1", 12},          {"R1", 13},         {"L2", 14},          {"R2", 15},
    {"LeftStickUD", 3},  {"LeftStickLR", 2}, {"RightStickUD", 1}, {"RightStickLR", 0},
};

// Names must match exactly, case included. Null and unknown names give -1, which as a mask would
// have all bits set, so users must test for it before masking.
template <std::size_t N>
std::int32_t Lookup(const NamedValue (&table)[N], const char* name) {
    if (name == nullptr) return -1;
    for (const NamedValue& v : table)
        if (std::strcmp(v.name, name) == 0) return v.value;
    return -1;
}

const char* ChildText(const XmlNode* node, const char* name) {
    const XmlNode* c = node != nullptr ? node->SelectSingleNode(name) : nullptr;
    return c != nullptr ? c->NodeStringValue() : nullptr;
}

// 0 follows the pad controlling the menu, 1 uses the fixed pad in s_Pad, and 2 switches input off.
// s_Pad counts only in mode 1.
int s_Mode = 2;
int s_Pad = -1;

// Pointers given out by At and Find point into this vector, so they must be fetched again after a
// load or Free.
std::vector<CameraInputDefinition>& Definitions() {
    static std::vector<CameraInputDefinition> s_Definitions;
    return s_Definitions;
}

}  // namespace

// Unknown and null names give 0, which is also the number of HorizontalStrafe, so the result can't
// be used to detect a bad name.
int CameraAxisNumber(const char* name) {
    if (name == nullptr) return 0;
    for (int i = 0; i < CameraInputDefinition::kAxes; ++i)
        if (std::strcmp(kAxisNames[i], name) == 0) return i;
    return 0;
}

std::int32_t CameraButtonMask(const char* name) { return Lookup(kButtons, name); }
std::int32_t CameraAnalogueIndex(const char* name) { return Lookup(kAnalogue, name); }

void SetCameraInputPad(int pad) {
    s_Mode = 1;
    s_Pad = pad;
}
void DisableCameraInputs() { s_Mode = 2; }
void UseMenuCameraInputPad() { s_Mode = 0; }
int GetCameraInputMode() { return s_Mode; }
int GetCameraInputPad() { return s_Mode == 0 ? GetMenuControllingPad() : s_Mode == 1 ? s_Pad : -1; }

void CameraInputDefinition::Read(const XmlNode* node) {
    *this = CameraInputDefinition{};
    if (node == nullptr) return;
    if (const XmlNode* name = node->GetAttribute("name")) id = name->AttributeIntValue();
    for (int axis = 0; axis < kAxes; ++axis) {
        const XmlNode* element = node->SelectSingleNode(kAxisNames[axis]);
        if (element == nullptr) continue;
        AxisBinding& binding = bindings[axis];
        for (const XmlNode* e = element->FirstChild(); e != nullptr; e = e->NextSibling()) {
            // Tested before the slot is taken, so the count cannot pass the array's end. The break
            // drops the rest of this axis only; the other axes are still read.
            if (binding.count == kEntries) {
                kvoPrintf("CameraInputDefinition %d: %s holds more than %d bindings; the rest are ignored\n", id,
                          kAxisNames[axis], kEntries);
                break;
            }
            Entry& entry = binding.entries[binding.count++];
            const char* kind = e->NodeName();
            if (std::strcmp(kind, "DigiButton") == 0) {
                entry.kind = kDigiButton;
            } else if (std::strcmp(kind, "DigiButtonPair") == 0) {
                entry.kind = kDigiButtonPair;
                entry.a = CameraButtonMask(ChildText(e, "Pos"));
                entry.b = CameraButtonMask(ChildText(e, "Neg"));
                entry.modifier = CameraButtonMask(ChildText(e, "Modifier"));
            } else if (std::strcmp(kind, "AnaButtonPair") == 0) {
                entry.kind = kAnaButtonPair;
                entry.a = CameraAnalogueIndex(ChildText(e, "Pos"));
                entry.b = CameraAnalogueIndex(ChildText(e, "Neg"));
                entry.modifier = CameraButtonMask(ChildText(e, "Modifier"));
            } else if (std::strcmp(kind, "AnaStick") == 0) {
                entry.kind = kAnaStick;
                entry.a = CameraAnalogueIndex(ChildText(e, "Stick"));
                // A stick needs one channel, so b serves as the reversed flag here rather than as
                // a second channel.
                entry.b = e->SelectSingleNode("Reversed") != nullptr ? 1 : 0;
                entry.modifier = CameraButtonMask(ChildText(e, "Modifier"));
            }
        }
    }
    const XmlNode* specialsNode = node->SelectSingleNode("Specials");
    for (int n = 0; n < kSpecials && specialsNode != nullptr; ++n) {
        char name[8];
        // The number in the element name is the slot, so a gap such as Sp0 and Sp2 leaves slot 1
        // disabled and does not shift the others.
        std::snprintf(name, sizeof name, "Sp%d", n);
        const XmlNode* sp = specialsNode->SelectSingleNode(name);
        if (sp == nullptr) continue;
        Special& s = specialBindings[n];
        s.enabled = 1;
        s.button = CameraButtonMask(ChildText(sp, "DigiButton"));
        s.toggle = sp->SelectSingleNode("NoToggle") != nullptr ? 0 : 1;
        s.modifier = CameraButtonMask(ChildText(sp, "Modifier"));
    }
    // Every distinct modifier, axes first, then the specials.
    auto addModifier = [this](std::int32_t mask) {
        // The list gathers the modifiers of the whole definition, so an update can tell whether
        // one is held before judging any binding. A modifier that finds the list full is never
        // seen as held, and the bindings that need it stay inactive.
        if (mask == -1) return;
        for (int i = 0; i < modifierCount; ++i)
            if (modifiers[i] == mask) return;
        if (modifierCount == kModifiers) {
            kvoPrintf("CameraInputDefinition %d: more than %d modifiers; 0x%x is ignored\n", id, kModifiers,
                      unsigned(mask));
            return;
        }
        modifiers[modifierCount++] = mask;
    };
    for (const AxisBinding& b : bindings)
        for (int i = 0; i < b.count; ++i)
            if (b.entries[i].kind >= kDigiButtonPair) addModifier(b.entries[i].modifier);
    for (const Special& s : specialBindings)
        if (s.enabled) addModifier(s.modifier);
}

void CameraInputDefinition::Update() {
    // Must come before the pad lookup: with input off the pad number is -1 and can't index
    // gController. The null pad zeroes the results, so no axis stays deflected.
    if (s_Mode == 2) {
        UpdateFrom(nullptr);
        return;
    }
    UpdateFrom(gController[GetCameraInputPad()]);
}

void CameraInputDefinition::UpdateFrom(const PadDevice* pad) {
    if (pad == nullptr) {
        for (float& a : axes) a = 0.0f;
        for (std::uint8_t& s : specials) s = 0;
        return;
    }
    const std::uint32_t held = pad->m_Buttons;
    bool modifierHeld[kModifiers] = {};
    bool anyModifier = false;
    for (int i = 0; i < modifierCount; ++i) {
        modifierHeld[i] = (held & std::uint32_t(modifiers[i])) != 0;
        anyModifier = anyModifier || modifierHeld[i];
    }
    // Answers from the states gathered above. A mask outside the list, -1 included, counts as not
    // held.
    auto isHeldModifier = [&](std::int32_t mask) {
        for (int i = 0; i < modifierCount; ++i)
            if (modifiers[i] == mask) return modifierHeld[i];
        return false;
    };
    // A channel the pad does not have reads as 0, the same as one at rest.
    auto channel = [pad](int index) {
        return index >= 0 && std::uint32_t(index) < pad->m_ChannelCount && pad->m_pChannels != nullptr
                   ? pad->m_pChannels[index]
                   : 0.0f;
    };
    auto button = [held](std::int32_t mask) { return mask != -1 && (held & std::uint32_t(mask)) != 0; };
    // Both directions together cancel to 0.
    auto digitalPair = [&](bool pos, bool neg) { return pos && !neg ? 1.0f : neg && !pos ? -1.0f : 0.0f; };
    for (int axis = 0; axis < kAxes; ++axis) {
        const AxisBinding& binding = bindings[axis];
        float sum = 0.0f;
        int n = 0;
        for (int i = 0; i < binding.count; ++i) {
            const Entry& e = binding.entries[i];
            if (e.kind >= kDigiButtonPair) {
                // A plain binding works only while no modifier of this definition is held, and a
                // modified one only while its own is. With a stick bound plainly to Yaw and with
                // L1 to Zoom, holding L1 silences Yaw and wakes Zoom.
                const bool active = e.modifier == -1 ? !anyModifier : isHeldModifier(e.modifier);
                if (!active) continue;
            }
            ++n;
            switch (e.kind) {
            case kDigiButtonPair: sum += digitalPair(button(e.a), button(e.b)); break;
            case kAnaButtonPair:
                // Without pressure values the channels are mapped back to buttons and give a full
                // 1 or -1. A missing channel stays -1, which the button test rejects.
                if (pad->m_Type != PAD_TYPE_PRESSURE) {
                    const int pos = e.a >= 0 ? GetPadButtonForChannel(e.a) : -1;
                    const int neg = e.b >= 0 ? GetPadButtonForChannel(e.b) : -1;
                    sum += digitalPair(button(pos), button(neg));
                } else {
                    const float p = channel(e.a), m = channel(e.b);
                    // The dead zone is subtracted, not just cut off, so the value rises from 0
                    // without a jump: 0.5 gives 0.3. The positive side wins when both are pressed.
                    sum += p > 0.2f ? p - 0.2f : m > 0.2f ? -(m - 0.2f) : 0.0f;
                }
                break;
            case kAnaStick: {
                // The channel's sign is turned round before the dead zone: a raw -0.65 becomes
                // 0.65 and then 0.5. Reversed undoes the turn.
                const float x = -channel(e.a);
                float v = x > 0.15f ? x - 0.15f : x < -0.15f ? x + 0.15f : 0.0f;
                sum += e.b ? -v : v;
                break;
            }
            default: break;
            }
        }
        // Averages over the live bindings, so inactive ones don't weaken the result while an idle
        // live one does: 0.6 and 0 give 0.3.
        axes[axis] = n > 0 ? sum / float(n) : 0.0f;
    }
    for (int n = 0; n < kSpecials; ++n) {
        const Special& s = specialBindings[n];
        specials[n] = 0;
        if (!s.enabled) continue;
        bool live;
        if (s.modifier != -1)
            live = isHeldModifier(s.modifier);
        else
            live = !anyModifier || isHeldModifier(s.button);
        if (!live) continue;
        // A toggling special reads the pad's pressed word; one with NoToggle reads the held word
        // and stays 1 as long as the button is down.
        const std::uint32_t word = s.toggle ? pad->m_Pressed : held;
        specials[n] = button(s.button) && (word & std::uint32_t(s.button)) != 0 ? 1 : 0;
    }
}

namespace CameraInputs {

int LoadFrom(const XmlNode* root) {
    std::vector<CameraInputDefinition>& defs = Definitions();
    // Cleared before the null test, so a load without a root leaves the list empty rather than
    // keeping the old definitions.
    defs.clear();
    if (root == nullptr) return 0;
    for (const XmlNode* n = root->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (std::strcmp(n->NodeName(), "ManualInput") != 0) continue;
        defs.emplace_back();
        defs.back().Read(n);
    }
    return int(defs.size());
}

int Load(const char* path) {
    XmlFile file(path);
    // Read stores numbers, not nodes, so the file may go at the end of this call.
    return LoadFrom(file.RootNode());
}

void Free() {
    Definitions().clear();
    // clear alone would keep the vector's memory; this asks for it back.
    Definitions().shrink_to_fit();
}

void UpdateAll() {
    for (CameraInputDefinition& d : Definitions()) d.Update();
}

int Count() { return int(Definitions().size()); }

CameraInputDefinition* At(int index) {
    return index >= 0 && index < Count() ? &Definitions()[std::size_t(index)] : nullptr;
}

// The first of several equal ids wins. An unknown id gets the first definition instead of null, so
// null means that nothing is loaded.
CameraInputDefinition* Find(int id) {
    for (CameraInputDefinition& d : Definitions())
        if (d.id == id) return &d;
    return Count() > 0 ? &Definitions()[0] : nullptr;
}

}  // namespace CameraInputs
