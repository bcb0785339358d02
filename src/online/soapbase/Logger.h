// The lobby client's log: one line per request, input, output and failure
// of a lobby call, filtered by the level the logger was built with. The
// program's logger, gLobbyLogger, writes to the standard output stream with
// the level OFF, so nothing is written until the level is raised.
//
// A line: "n/a: [INFO  ] KOBLogin::Client::loginPlayer [request]"; with an
// empty tag the text follows the bracket directly.
//
// A value whose name ends in "Password", or that is the "SessionID", is
// written as '********' whatever it holds: WriteValue tells it by the tag's
// last word ("... [in] Password"), so no caller can forget the mask, and the
// masked value's text is never built.
#pragma once

#include "online/soapbase/Value.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace VRAN_SOAP {

class SessionBase;

class Logger {
public:
    enum Level : int { OFF = 0, ERROR = 1, WARN = 2, INFO = 3, DEBUG = 4 };

    // The log name that starts every line.
    static constexpr const char* kLogName = "n/a";
    static constexpr const char* kMask = "'********'";

    Logger(std::ostream& out, int level);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;
    virtual ~Logger();

    // One line when the configured level is at least level.
    virtual void Write(int level, const char* text, const char* tag);
    void WriteText(int level, const std::string& text, const std::string& tag);
    // The value's text form as the line's text, built only when the line is
    // written; masked when the tag names a secret.
    void WriteValue(int level, const Value& value, const std::string& tag);
    void WriteValue(int level, std::int64_t number, const std::string& tag);
    // At WARN, a copy of the session's error record (Session.cpp).
    void WriteError(const SessionBase& session, const std::string& tag);

    int GetLevel() const { return m_Level; }
    void SetLevel(int level) { m_Level = level; }
    bool Admits(int level) const { return m_Level >= level; }

    // Whether the value a tag names is a secret: the tag's last word ends
    // in "Password" or is "SessionID".
    static bool IsMasked(std::string_view tag);

private:
    int m_Level;
    std::ostream* m_pOut;
};

extern Logger gLobbyLogger;

}  // namespace VRAN_SOAP
