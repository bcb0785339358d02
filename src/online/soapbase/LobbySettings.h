// The lobby's settings, read from the disc's "config/lobby.xml":
//
//   <LOBBY>
//     <SERVER>http://127.0.0.1</SERVER>   the first of the two servers
//     <SERVER>http://localhost</SERVER>   the second
//     <KEY>...</KEY>                      the login cipher's shared key
//     <TIMEOUT>10</TIMEOUT>               seconds to connect, send, receive
//     <TRANSFER>30</TRANSFER>             seconds for a whole call
//   </LOBBY>
//
// Every entry has a default. A missing file or entry keeps it, and so does
// an entry that is refused: a server that is not "http://" and a host name,
// a key that is not 11 printable characters, a time that is not 1 to 3600
// seconds. Each such case leaves a debug line, which never shows the key.
#pragma once

#include <cstdint>
#include <string>

class XmlNode;

namespace VRAN_SOAP {

// The cipher's 16 bytes: 11 printable characters and five zero bytes.
struct LobbyKey {
    static constexpr int kTextLength = 11;
    static constexpr int kSize = 16;
    unsigned char bytes[kSize];
};

class LobbySettings {
public:
    static constexpr const char* kFile = "config/lobby.xml";
    static constexpr int kServerCount = 2;

    // The defaults.
    LobbySettings();

    // The settings the lobby client uses.
    static LobbySettings& Instance();

    // Back to the defaults, then the file's entries; false when the file
    // could not be read.
    bool Load(const char* file = kFile);
    // The same from a document's root element (null: the defaults).
    void LoadFrom(const XmlNode* root);

    // The base address of server index ("http://" and a host, no port).
    const std::string& Server(int index) const;
    const LobbyKey& Key() const { return m_Key; }
    // Whether the key is the shared default (for the tools: the key itself
    // is never shown).
    bool IsDefaultKey() const;
    int TimeoutSeconds() const { return m_TimeoutSeconds; }
    int TransferSeconds() const { return m_TransferSeconds; }

    static bool IsValidServer(const std::string& address);
    static bool IsValidKeyText(const char* text);

private:
    std::string m_Servers[kServerCount];
    LobbyKey m_Key;
    int m_TimeoutSeconds;
    int m_TransferSeconds;
};

}  // namespace VRAN_SOAP
