/*
 * Holds the lobby's server addresses, key and two time limits, read from XML over built-in
 * defaults. Load opens the file and passes its root to LoadFrom, which resets everything and then
 * takes over each entry that passes its check. A bad or absent entry is logged and costs only
 * itself: its default stays and the others are still read.
 */
#include "online/soapbase/LobbySettings.h"

#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace VRAN_SOAP {

namespace {

const char* const kDefaultServers[LobbySettings::kServerCount] = {"http://127.0.0.1", "http://localhost"};
// The key shared with the loopback lobby server.
constexpr char kDefaultKeyText[] = "LoopbackKey";
// sizeof counts the terminator, so this holds the default to exactly the length that KeyOf copies.
static_assert(sizeof kDefaultKeyText == LobbyKey::kTextLength + 1);
constexpr int kDefaultTimeoutSeconds = 10;
constexpr int kDefaultTransferSeconds = 30;
constexpr int kLongestSeconds = 3600;
constexpr std::size_t kLongestHost = 253;

// Copies kTextLength bytes without looking for a terminator, so the text must already have that
// length; IsValidKeyText checks it for loaded keys.
LobbyKey KeyOf(const char* text) {
    LobbyKey key{};
    std::memcpy(key.bytes, text, LobbyKey::kTextLength);
    return key;
}

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// A whole number of seconds in 1..kLongestSeconds.
bool ReadSeconds(const char* text, int& seconds) {
    if (text == nullptr || *text == '\0') return false;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    // "30" with trailing blanks gives 30; "30s" stops at the s, and "0" and "3601" are out of
    // range. Text without digits gives 0 and fails too.
    if (errno != 0 || *end != '\0' || value < 1 || value > kLongestSeconds) return false;
    seconds = static_cast<int>(value);
    return true;
}

// seconds comes in holding the default and is written only when the text is valid.
void ReadTime(const XmlNode* root, const char* name, int& seconds) {
    const XmlNode* node = root->SelectSingleNode(name);
    if (node == nullptr) {
        kvoPrintf("LobbySettings: no %s: %d seconds kept\n", name, seconds);
    } else if (!ReadSeconds(node->NodeStringValue(), seconds)) {
        kvoPrintf("LobbySettings: %s is not 1 to %d seconds: %d kept\n", name, kLongestSeconds, seconds);
    }
}

}  // namespace

LobbySettings::LobbySettings()
    : m_Servers{kDefaultServers[0], kDefaultServers[1]},
      m_Key(KeyOf(kDefaultKeyText)),
      m_TimeoutSeconds(kDefaultTimeoutSeconds),
      m_TransferSeconds(kDefaultTransferSeconds) {}

LobbySettings& LobbySettings::Instance() {
    static LobbySettings s_Settings;
    return s_Settings;
}

bool LobbySettings::Load(const char* file) {
    XmlFile xml(file);
    const XmlNode* root = xml.RootNode();
    if (root == nullptr) kvoPrintf("LobbySettings: \"%s\" could not be read: defaults kept\n", file);
    // Called for a null root too, so a failed load returns to the defaults rather than keeping
    // values from an earlier one.
    LoadFrom(root);
    return root != nullptr;
}

void LobbySettings::LoadFrom(const XmlNode* root) {
    *this = LobbySettings();
    if (root == nullptr) return;

    XmlNodeList servers;
    root->SelectNodes("SERVER", servers);
    int index = 0;
    while (const XmlNode* node = servers.NextNode()) {
        // With two slots, a third entry ends the loop.
        if (index == kServerCount) {
            kvoPrintf("LobbySettings: more than %d SERVER entries: the rest ignored\n", kServerCount);
            break;
        }
        const char* text = node->NodeStringValue();
        if (IsValidServer(text)) {
            m_Servers[index] = text;
        } else {
            kvoPrintf("LobbySettings: SERVER %d is not \"http://\" and a host: %s kept\n", index,
                      m_Servers[index].c_str());
        }
        // A rejected entry still uses up its place: if the first is bad, default 0 stays and the
        // second entry still becomes server 1.
        ++index;
    }
    if (index < kServerCount) kvoPrintf("LobbySettings: %d SERVER entries of %d: defaults kept\n", index, kServerCount);

    const XmlNode* key = root->SelectSingleNode("KEY");
    if (key == nullptr) {
        kvoPrintf("LobbySettings: no KEY: the default kept\n");
    } else if (!IsValidKeyText(key->NodeStringValue())) {
        kvoPrintf("LobbySettings: KEY is not %d printable characters: the default kept\n", LobbyKey::kTextLength);
    } else {
        m_Key = KeyOf(key->NodeStringValue());
    }

    ReadTime(root, "TIMEOUT", m_TimeoutSeconds);
    ReadTime(root, "TRANSFER", m_TransferSeconds);
}

const std::string& LobbySettings::Server(int index) const {
    // An index out of range gives server 0.
    return m_Servers[index >= 0 && index < kServerCount ? index : 0];
}

bool LobbySettings::IsDefaultKey() const {
    const LobbyKey def = KeyOf(kDefaultKeyText);
    // Compares the whole array; KeyOf zeroes it before copying, so equal texts give equal bytes.
    return std::memcmp(def.bytes, m_Key.bytes, LobbyKey::kSize) == 0;
}

bool LobbySettings::IsValidServer(const std::string& address) {
    static constexpr char kScheme[] = "http://";
    constexpr std::size_t schemeLength = sizeof kScheme - 1;
    // The scheme must be in lower case. Text shorter than the scheme fails here too, so the
    // subtraction below cannot wrap.
    if (address.compare(0, schemeLength, kScheme) != 0) return false;
    const std::size_t hostLength = address.size() - schemeLength;
    if (hostLength == 0 || hostLength > kLongestHost) return false;
    for (std::size_t i = schemeLength; i < address.size(); ++i) {
        if (!IsHostCharacter(address[i])) return false;
    }
    return true;
}

bool LobbySettings::IsValidKeyText(const char* text) {
    if (text == nullptr) return false;
    int length = 0;
    for (; text[length] != '\0'; ++length) {
        // Reached only when there is a character beyond the permitted length, so an overlong text
        // is refused without being read to its end.
        if (length == LobbyKey::kTextLength) return false;
        const unsigned char c = static_cast<unsigned char>(text[length]);
        if (c < 0x20 || c > 0x7e) return false;
    }
    return length == LobbyKey::kTextLength;
}

}  // namespace VRAN_SOAP
