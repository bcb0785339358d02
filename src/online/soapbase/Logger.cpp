/*
 * Writes the lobby client's log lines to the stream the logger was built with. The level test, the
 * line layout and the flushing sit in Write; WriteText and both WriteValue forms end there.
 * WriteValue also tests the level and the tag first, so a filtered or masked line costs no
 * conversion to text.
 */
#include "online/soapbase/Logger.h"

#include <cstring>
#include <iterator>
#include <iostream>
#include <ostream>

namespace VRAN_SOAP {

// gLobbyLogger is built with the lobby's other long-lived objects
// (online/session/OutgameStaticInit.cpp).

namespace {

const char* const kLevelNames[] = {"OFF", "ERROR", "WARN", "INFO", "DEBUG"};

// The size test comes first: with a shorter text the unsigned difference would wrap and substr
// would throw.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

Logger::Logger(std::ostream& out, int level) : m_Level(level), m_pOut(&out) {}

Logger::~Logger() = default;

void Logger::Write(int level, const char* text, const char* tag) {
    if (m_Level < level) return;
    std::ostream& out = *m_pOut;
    out.flush();
    // The level's name over six spaces.
    char field[7] = "      ";
    // A level outside 0 to 4 keeps the six spaces; INFO overwrites four of them and gives "INFO
    // ".
    if (level >= 0 && level < static_cast<int>(std::size(kLevelNames))) {
        std::memcpy(field, kLevelNames[level], std::strlen(kLevelNames[level]));
    }
    out << kLogName << ": [" << field << "]";
    if (tag != nullptr && tag[0] != '\0') out << ' ' << tag << ' ';
    out << (text != nullptr ? text : "") << std::endl;
    out.flush();
}

void Logger::WriteText(int level, const std::string& text, const std::string& tag) {
    Write(level, text.c_str(), tag.c_str());
}

void Logger::WriteValue(int level, const Value& value, const std::string& tag) {
    if (!Admits(level)) return;
    if (IsMasked(tag)) {
        Write(level, kMask, tag.c_str());
        return;
    }
    Write(level, ToString(value).c_str(), tag.c_str());
}

void Logger::WriteValue(int level, std::int64_t number, const std::string& tag) {
    if (!Admits(level)) return;
    if (IsMasked(tag)) {
        Write(level, kMask, tag.c_str());
        return;
    }
    Write(level, std::to_string(static_cast<long long>(number)).c_str(), tag.c_str());
}

bool Logger::IsMasked(std::string_view tag) {
    // The tag "call [in] NewPassword" gives the name NewPassword, which is masked; "Password hint"
    // gives hint, which is not.
    const std::size_t space = tag.find_last_of(' ');
    const std::string_view name = space == std::string_view::npos ? tag : tag.substr(space + 1);
    return EndsWith(name, "Password") || name == "SessionID";
}

}  // namespace VRAN_SOAP
