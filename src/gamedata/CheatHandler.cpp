/*
 * Loads button sequences from XML and follows all of them at once as presses arrive. Each cheat
 * keeps its own cursor, which a matching press advances and any other press sets back to 0; too
 * long a pause sets back all of them.
 */
#include "gamedata/CheatHandler.h"

#include "foundation/XmlFile.h"
#include "platform/kernel/Kernel.h"

#include <cstring>

CheatHandler gCheatHandler;

namespace {

const struct {
    const char* name;
    int mask;
} kButtons[] = {
    {"L2", 0x0001},     {"R2", 0x0002},     {"L1", 0x0004},     {"R1", 0x0008},
    {"Rup", 0x0010},    {"Rright", 0x0020}, {"Rdown", 0x0040},  {"Rleft", 0x0080},
    {"Select", 0x0100}, {"L3", 0x0200},     {"R3", 0x0400},     {"Start", 0x0800},
    {"Lup", 0x1000},    {"Lright", 0x2000}, {"Ldown", 0x4000},  {"Lleft", 0x8000},
};

}  // namespace

int CheatHandler::ButtonMask(const char* name) {
    // The comparison is case-sensitive, so names in the file must be spelled exactly as in the
    // table.
    for (const auto& button : kButtons)
        if (std::strcmp(button.name, name) == 0) return button.mask;
    return -1;
}

void CheatHandler::LoadCheats(const char* path) {
    m_Cheats.clear();
    // Stays 0 if the file gives no delay; then only presses with the same time can continue a
    // sequence.
    m_MaximumDelay = 0;
    m_LastPressTime = 0;
    XmlFile file(path);
    XmlNode* root = file.RootNode();
    if (!root) {
        kvoPrintf("CheatHandler: %s not read\n", path);
        return;
    }
    if (XmlNode* delay = root->SelectSingleNode("MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES"))
        m_MaximumDelay = unsigned(delay->NodeIntValue());
    XmlNodeList cheats;
    root->SelectNodes("CHEAT", cheats);
    while (XmlNode* node = cheats.NextNode()) {
        Cheat cheat;
        if (XmlNode* name = node->SelectSingleNode("NAME")) cheat.m_Id = RewardNames::FromName(name->NodeValue());
        if (XmlNode* sequence = node->SelectSingleNode("SEQUENCE")) {
            XmlNodeList keys;
            sequence->SelectNodes("KEY", keys);
            while (XmlNode* key = keys.NextNode()) cheat.m_Keys.push_back(ButtonMask(key->NodeValue()));
        }
        m_Cheats.push_back(cheat);
    }
}

void CheatHandler::ResetCursors() {
    for (Cheat& cheat : m_Cheats) cheat.m_Cursor = 0;
}

int CheatHandler::DetectCheatEntry(unsigned int time, unsigned short buttons) {
    // The unsigned difference stays right when the time wraps around. A gap equal to the maximum
    // still continues a sequence.
    if (time - m_LastPressTime > m_MaximumDelay) {
        ResetCursors();
        m_LastPressTime = time;
    }
    // Within the delay a release leaves m_LastPressTime alone, so it does not extend the time
    // allowed for the next press.
    if (buttons == 0) return -1;
    for (Cheat& cheat : m_Cheats) {
        // The size check keeps a cheat without keys from being indexed. The whole pad state must
        // equal the mask: L1 held with R1 is 0x000c and matches neither.
        if (cheat.m_Cursor < cheat.m_Keys.size() && cheat.m_Keys[cheat.m_Cursor] == int(buttons)) {
            if (++cheat.m_Cursor == cheat.m_Keys.size()) {
                ResetCursors();
                m_LastPressTime = time;
                return cheat.m_Id;
            }
        } else {
            // The press is not tried again as the sequence's first key.
            cheat.m_Cursor = 0;
        }
    }
    m_LastPressTime = time;
    return -1;
}
