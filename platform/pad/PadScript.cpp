/*
 * Turns a text script into a pad source that replays it by blank number. MakePadScriptSource cuts
 * the text into words, gives each command the frame in force at its line and has Check test it;
 * the first bad line ends the reading with a message. PadScriptSource then applies the commands
 * that are due whenever it is sampled, to a state it keeps, and hands out a copy. Apply parses the
 * words a second time without testing them, so a new command or option must be added to Check and
 * Apply together.
 */
#include "platform/pad/PadScript.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// The frame is that of the last "frame" line above the command, 0 before the first. Frames never
// decrease along the list, which lets Sample stop at the first command not yet due.
struct Command {
    std::uint64_t frame;
    std::vector<std::string> words;
};

// Kept apart from PadHostInput because a pressure held at 0 must differ from one that follows its
// button.
struct PadExtra {
    int pressureOverride[12];  // -1: follow the button
};

class PadScriptSource final : public PadSource {
public:
    explicit PadScriptSource(std::vector<Command> commands) : m_Commands(std::move(commands)) {
        for (auto& port : m_Extra)
            for (PadExtra& pad : port)
                for (int& p : pad.pressureOverride) p = -1;
    }

    // The cursor only moves forward. If blanks are skipped, the overdue commands are applied
    // together in script order, so a press and its release in the gap cancel out and the press is
    // never seen.
    void Sample(std::uint64_t frame, PadHostState& state) override {
        while (m_Next < m_Commands.size() && m_Commands[m_Next].frame <= frame) Apply(m_Commands[m_Next++].words);
        for (int port = 0; port < 2; ++port) {
            for (int slot = 0; slot < 4; ++slot) {
                PadHostInput& pad = m_State.pads[port][slot];
                // Pressures are worked out afresh each time: first the override or 0, then 255 for
                // held buttons without an override. Holding CROSS gives pressures[6] = 255; after
                // "pressure 0 0 CROSS 40" it is 40, held or not.
                for (int i = 0; i < 12; ++i) {
                    int o = m_Extra[port][slot].pressureOverride[i];
                    pad.pressures[i] = static_cast<std::uint8_t>(o >= 0 ? o : 0);
                }
                for (int bit = 0; bit < 16; ++bit) {
                    std::uint16_t b = static_cast<std::uint16_t>(1u << bit);
                    int index = PadHostPressureIndex(b);
                    if (index >= 0 && m_Extra[port][slot].pressureOverride[index] < 0 && (pad.buttons & b))
                        pad.pressures[index] = 255;
                }
            }
        }
        state = m_State;
    }

private:
    void Apply(const std::vector<std::string>& w);

    std::vector<Command> m_Commands;
    std::size_t m_Next = 0;
    PadHostState m_State;
    PadExtra m_Extra[2][4];
};

// Base 0 takes 0x41 as hexadecimal and 010 as octal 8. Trailing characters are rejected, and a
// value too large for long is clamped by strtol and so falls outside the callers' ranges. On
// failure *out is untouched.
bool ParseNumber(const std::string& text, long low, long high, long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

// A name that is no button adds nothing, which is how "hold 0 0 -" comes to release everything.
std::uint16_t ButtonsOf(const std::vector<std::string>& w, std::size_t from) {
    std::uint16_t bits = 0;
    for (std::size_t i = from; i < w.size(); ++i) bits |= PadHostButtonFromName(w[i]);
    return bits;
}

void PadScriptSource::Apply(const std::vector<std::string>& w) {
    // The words were checked when the script was read.
    long port = std::strtol(w[1].c_str(), nullptr, 0);
    // Handled before the slot is read, since the third word here is on or off.
    if (w[0] == "multitap") {
        m_State.multitap[port] = w[2] == "on";
        return;
    }
    long slot = std::strtol(w[2].c_str(), nullptr, 0);
    PadHostInput& pad = m_State.pads[port][slot];
    const std::string& c = w[0];
    // Changes the kind, and the id for an Unknown pad; buttons, sticks and options set earlier for
    // this slot stay in force.
    if (c == "pad") {
        static const std::pair<const char*, PadKind> kinds[] = {
            {"none", PadKind::None}, {"digital", PadKind::Digital}, {"analog", PadKind::Analog},
            {"pressure", PadKind::Pressure}, {"id", PadKind::Unknown}};
        for (auto& k : kinds)
            if (w[3] == k.first) pad.kind = k.second;
        if (pad.kind == PadKind::Unknown) pad.unknownId = static_cast<std::uint8_t>(std::strtol(w[4].c_str(), nullptr, 0));
    } else if (c == "hold") {
        // Replaces the whole set, while press and release change single buttons: hold CROSS, then
        // press L1 gives 0x0044, and release CROSS leaves 0x0004.
        pad.buttons = ButtonsOf(w, 3);
    } else if (c == "press") {
        pad.buttons |= ButtonsOf(w, 3);
    } else if (c == "release") {
        pad.buttons &= static_cast<std::uint16_t>(~ButtonsOf(w, 3));
    } else if (c == "stick") {
        for (int i = 0; i < 4; ++i) pad.sticks[i] = static_cast<std::uint8_t>(std::strtol(w[3 + i].c_str(), nullptr, 0));
    } else if (c == "pressure") {
        int index = PadHostPressureIndex(PadHostButtonFromName(w[3]));
        // Check has refused names without a pressure; an index of -1 would write before the array.
        m_Extra[port][slot].pressureOverride[index] = w[4] == "auto" ? -1 : static_cast<int>(std::strtol(w[4].c_str(), nullptr, 0));
    } else if (c == "option") {
        const std::string& key = w[3];
        const std::string& value = w[4];
        if (key == "requests") {
            pad.modeRequests = value == "accept"   ? PadRequestAnswer::Accept
                               : value == "refuse" ? PadRequestAnswer::Refuse
                               : value == "fail"   ? PadRequestAnswer::Fail
                                                   : PadRequestAnswer::Hang;
        } else if (key == "request-frames") {
            pad.requestFrames = static_cast<int>(std::strtol(value.c_str(), nullptr, 0));
        } else if (key == "align") {
            pad.alignAccepted = value == "accept";
        } else {
            pad.actuators = static_cast<int>(std::strtol(value.c_str(), nullptr, 0));
        }
    }
}

// Checks one command's words; empty when they are valid.
std::string Check(const std::vector<std::string>& w) {
    // The caller passes at least one word. The lambdas test the word count before they index, so a
    // short line gives a message instead of reading past the end.
    const std::string& c = w[0];
    long v;
    auto portOk = [&] { return w.size() > 1 && ParseNumber(w[1], 0, 1, &v); };
    auto slotOk = [&] { return w.size() > 2 && ParseNumber(w[2], 0, 3, &v); };
    auto byteOk = [&](const std::string& s) { return ParseNumber(s, 0, 255, &v); };
    if (c == "multitap") {
        if (w.size() != 3 || !portOk() || (w[2] != "on" && w[2] != "off")) return "multitap PORT on|off";
        return "";
    }
    static const char* const padCommands[] = {"pad", "hold", "press", "release", "stick", "pressure", "option"};
    bool known = false;
    for (const char* p : padCommands) known = known || c == p;
    if (!known) return "unknown command \"" + c + "\"";
    if (!portOk()) return "port must be 0 or 1";
    if (!slotOk()) return "slot must be 0 to 3";
    if (c == "pad") {
        if (w.size() == 4 && (w[3] == "none" || w[3] == "digital" || w[3] == "analog" || w[3] == "pressure")) return "";
        if (w.size() == 5 && w[3] == "id" && byteOk(w[4])) return "";
        return "pad PORT SLOT none|digital|analog|pressure|id 0xNN";
    }
    if (c == "hold" || c == "press" || c == "release") {
        if (w.size() < 4) return c + " needs buttons";
        for (std::size_t i = 3; i < w.size(); ++i) {
            // The dash is accepted only as the sole word after the slot; beside a button name it
            // is reported as an unknown button.
            if (c == "hold" && w[i] == "-" && w.size() == 4) break;
            if (PadHostButtonFromName(w[i]) == 0) return "unknown button \"" + w[i] + "\"";
        }
        return "";
    }
    if (c == "stick") {
        if (w.size() != 7) return "stick PORT SLOT RX RY LX LY";
        for (int i = 3; i < 7; ++i)
            if (!byteOk(w[i])) return "stick values are 0 to 255";
        return "";
    }
    if (c == "pressure") {
        if (w.size() != 5) return "pressure PORT SLOT BUTTON VALUE|auto";
        if (PadHostPressureIndex(PadHostButtonFromName(w[3])) < 0) return "no pressure for \"" + w[3] + "\"";
        if (w[4] != "auto" && !byteOk(w[4])) return "pressure values are 0 to 255";
        return "";
    }
    // option
    if (w.size() != 5) return "option PORT SLOT KEY VALUE";
    const std::string& key = w[3];
    const std::string& value = w[4];
    if (key == "requests") {
        if (value == "accept" || value == "refuse" || value == "fail" || value == "hang") return "";
        return "option requests accept|refuse|fail|hang";
    }
    if (key == "request-frames") return ParseNumber(value, 1, 100000, &v) ? "" : "request-frames must be 1 to 100000";
    if (key == "align") return value == "accept" || value == "refuse" ? "" : "option align accept|refuse";
    // The -1 for the kind's own count cannot be written, so a script that has set a number cannot
    // go back to it.
    if (key == "actuators") return ParseNumber(value, 0, 2, &v) ? "" : "actuators must be 0 to 2";
    return "unknown option \"" + key + "\"";
}

}  // namespace

std::unique_ptr<PadSource> MakePadScriptSource(const std::string& text, std::string* error) {
    std::vector<Command> commands;
    std::istringstream lines(text);
    std::string line;
    std::uint64_t frame = 0;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Splitting at white space also drops the carriage return of files with Windows line ends,
        // which are read in binary mode.
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        if (words.empty()) continue;
        std::string problem;
        if (words[0] == "frame") {
            long long v = -1;
            char* end = nullptr;
            // strtoll sets errno but never clears it. A number that is too large comes back as the
            // largest long long and would pass for a valid frame without the ERANGE test. Base 10
            // here means 010 is ten, unlike in the commands.
            errno = 0;
            if (words.size() == 2) v = std::strtoll(words[1].c_str(), &end, 10);
            if (words.size() != 2 || *end != '\0' || v < 0) {
                problem = "frame N";
            } else if (errno == ERANGE) {
                problem = "frame " + words[1] + " is past the largest frame number";
            } else if (static_cast<std::uint64_t>(v) < frame) {
                problem = "frame " + words[1] + " goes back";
            } else {
                frame = static_cast<std::uint64_t>(v);
            }
        } else {
            problem = Check(words);
            if (problem.empty()) commands.push_back(Command{frame, words});
        }
        if (!problem.empty()) {
            if (error) *error = "line " + std::to_string(number) + ": " + problem;
            return nullptr;
        }
    }
    // A script without commands is valid and gives a source with no pads.
    return std::make_unique<PadScriptSource>(std::move(commands));
}

std::unique_ptr<PadSource> LoadPadScriptSource(const std::string& path, std::string* error) {
    // A folder opens as a stream too, and reads as an empty script.
    std::error_code ec;
    // With the error code a missing path does not throw; it falls through to the open below, which
    // reports it.
    if (std::filesystem::is_directory(path, ec)) {
        if (error) *error = path + ": is a folder, not a script";
        return nullptr;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = path + ": cannot be read";
        return nullptr;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // Only the file is tested: an empty one sets the fail bit of the output stream, and counts as
    // an empty script.
    if (file.bad()) {
        if (error) *error = path + ": cannot be read";
        return nullptr;
    }
    std::string problem;
    std::unique_ptr<PadSource> source = MakePadScriptSource(text.str(), &problem);
    if (!source && error) *error = path + ": " + problem;
    return source;
}
