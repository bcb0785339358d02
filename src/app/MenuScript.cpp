/*
 * Runs a text script that plays the menus and the match by key presses. Parse turns the text into
 * a list of commands; Start loads that list into the single Runner, and Frame then gives the
 * current command one Step per frame until it reports that it is done. Steps don't call the menus
 * to change things: they set bits in the Runner's button array, which Frame clears first and
 * injects last, or send USB keyboard keys. Debug output is copied aside under a mutex for the
 * await command. A command that cannot be carried out ends the program through Fail.
 */
#include "app/MenuScript.h"

#include "app/ProgramManager.h"
#include "foundation/TextSystem.h"
#include "frontend/InGameMenuState.h"
#include "frontend/MenuClassNames.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiClassRegistry.h"
#include "match/MatchQuery.h"
#include "menuframework/Menu.h"
#include "menuframework/TextEntry.h"
#include "menuframework/anim/MenuAnim.h"
#include "platform/host/HostConfig.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/PadHost.h"
#include "platform/usb/UsbKb.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace MenuScript {

namespace {

// Serves both as the frame limit of a wait or await that names none and as the fixed limit in
// WaitExpired and the pause step.
constexpr int kDefaultWait = 1000;
constexpr int kMaxValueSteps = 64;
constexpr int kFramesPerSecond = 50;
constexpr std::uint16_t kUsbEnter = 0x28;

// The USB keyboard's raw code of a character the script types, and whether
// it takes Shift; 0 for one it cannot type.
std::uint16_t UsbKeyOf(char c, bool* shift = nullptr) {
    // A capital shares its letter's code and differs only by Shift: 'b' and 'B' both give 0x05.
    // Digits run from '1' at 0x1E to '9' at 0x26, with '0' after them, so it needs its own case.
    bool shifted = c >= 'A' && c <= 'Z';
    std::uint16_t code = 0;
    if (c >= 'a' && c <= 'z') code = std::uint16_t(0x04 + (c - 'a'));
    else if (shifted) code = std::uint16_t(0x04 + (c - 'A'));
    else if (c >= '1' && c <= '9') code = std::uint16_t(0x1E + (c - '1'));
    else if (c == '0') code = 0x27;
    else if (c == ' ') code = 0x2C;
    else if (c == '-') code = 0x2D;
    else if (c == '_') code = 0x2D, shifted = true;
    else if (c == '.') code = 0x37;
    if (shift != nullptr) *shift = shifted;
    return code;
}

// Takes a whole decimal text from 0 to 10000000. Trailing characters make it fail, and an
// overflowing text fails too, since strtol then returns an extreme value outside the range. On
// failure *out keeps its old value; Parse relies on this to keep a default when the last word is
// no number.
bool Number(const std::string& text, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < 0 || v > 10000000) return false;
    *out = int(v);
    return true;
}

// The number is stored before the range check, so *out may hold a pad beyond the limit when this
// returns false; callers must drop the command then.
bool PadNumber(const std::string& text, int* out) { return Number(text, out) && *out < MatchData::kPads; }

// "TITLE = VALUE" after the command word.
bool SplitAssignment(const std::string& rest, std::string* title, std::string* value) {
    // The first " = " divides the text, so "A = B = C" gives the title "A" and the value "B = C".
    // A title therefore cannot hold " = ", but a value can.
    const auto eq = rest.find(" = ");
    if (eq == std::string::npos) return false;
    *title = rest.substr(0, eq);
    *value = rest.substr(eq + 3);
    return !title->empty() && !value->empty();
}

// Strips '\r' as well, so a script with CRLF line ends reads the same as one with plain newlines.
std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

}  // namespace

// Stops at the first line it cannot take. Commands from earlier lines are already in the vector by
// then, so on false the caller should not run what it holds.
bool Parse(const std::string& text, std::vector<Command>* commands, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    const auto fail = [&](const std::string& what) {
        *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, raw)) {
        // Counts blank and comment lines too, so that the number in a message is the line of the
        // file.
        ++number;
        // A comment starts with '#' and a blank (a "#ID" text does not).
        std::string line = raw;
        // A '#' that ends the line or stands before another '#' cuts as well. "choose #12 # note"
        // becomes "choose #12", because the first '#' is followed by a digit.
        for (std::size_t i = 0; i < line.size(); ++i)
            if (line[i] == '#' && (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '#')) {
                line.erase(i);
                break;
            }
        line = Trim(line);
        if (line.empty()) continue;
        const auto space = line.find(' ');
        const std::string word = line.substr(0, space);
        // Titles, values and typed text come from this string, which keeps the inner spacing; the
        // word list below splits on any white space and serves the commands with plain arguments.
        const std::string rest = space == std::string::npos ? "" : Trim(line.substr(space + 1));
        std::istringstream args(rest);
        std::vector<std::string> a;
        for (std::string w; args >> w;) a.push_back(w);
        Command c;
        c.line = number;
        if (word == "wait") {
            c.kind = Command::kWait;
            if (a.empty() || a.size() > 2) return fail("wait NAME[|NAME] [FRAMES]");
            std::string names = a[0];
            // Cuts the names at each bar: "A|B" gives "A", then "B". A bar at either end or two in
            // a row leaves an empty name, which is refused.
            for (std::size_t at = 0;;) {
                const auto bar = names.find('|', at);
                const std::string name = names.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
                if (name.empty()) return fail("an empty screen name");
                c.names.push_back(name);
                if (bar == std::string::npos) break;
                at = bar + 1;
            }
            c.number = kDefaultWait;
            if (a.size() == 2 && !Number(a[1], &c.number)) return fail("\"" + a[1] + "\" is no frame count");
        } else if (word == "choose") {
            c.kind = Command::kChoose;
            c.title = rest;
            if (rest.empty()) return fail("choose TITLE");
        } else if (word == "set" || word == "expect") {
            c.kind = word == "set" ? Command::kSet : Command::kExpect;
            if (!SplitAssignment(rest, &c.title, &c.value)) return fail(word + " TITLE = VALUE");
        } else if (word == "side") {
            c.kind = Command::kSide;
            if (a.size() != 2 || !PadNumber(a[0], &c.pad)) return fail("side PAD home|away|centre");
            if (a[1] == "home") c.number = MatchData::PAD_TEAM_HOME;
            else if (a[1] == "away") c.number = MatchData::PAD_TEAM_AWAY;
            else if (a[1] == "centre") c.number = MatchData::PAD_TEAM_NONE;
            else return fail("\"" + a[1] + "\" is not home, away or centre");
        } else if (word == "accept" || word == "back") {
            c.kind = word == "accept" ? Command::kAccept : Command::kBack;
            if (a.size() > 1 || (a.size() == 1 && !PadNumber(a[0], &c.pad))) return fail(word + " [PAD]");
        } else if (word == "press") {
            c.kind = Command::kPress;
            if (a.size() < 2 || !PadNumber(a[0], &c.pad)) return fail("press PAD BUTTON... [FRAMES]");
            c.number = 1;
            for (std::size_t i = 1; i < a.size(); ++i) {
                // Only the last word may be the frame count, and it is tried as a number before it
                // is tried as a button. A number earlier in the line goes to the button lookup.
                if (i + 1 == a.size() && Number(a[i], &c.number)) {
                    if (c.number < 1) return fail("a button is held at least one frame");
                    break;
                }
                const std::uint16_t button = PadHostButtonFromName(a[i]);
                if (button == 0) return fail("\"" + a[i] + "\" is no button");
                c.buttons |= button;
            }
            // Catches a line such as "press 0 5", where the only word after the pad was taken as
            // the frame count.
            if (c.buttons == 0) return fail("press PAD BUTTON... [FRAMES]");
        } else if (word == "skip") {
            c.kind = Command::kSkip;
            if (a.size() != 2 || !PadNumber(a[0], &c.pad) || (a[1] != "on" && a[1] != "off"))
                return fail("skip PAD on|off");
            // The test above let only "on" and "off" through, so anything but "on" is "off" here.
            c.on = a[1] == "on";
        } else if (word == "pause") {
            c.kind = Command::kPause;
            if (a.size() != 1 || !PadNumber(a[0], &c.pad)) return fail("pause PAD");
        } else if (word == "type") {
            c.kind = Command::kType;
            // An empty text is allowed: the command then sends Enter alone.
            c.title = rest;
            for (const char ch : rest)
                if (UsbKeyOf(ch) == 0) return fail(std::string("\"") + ch + "\" cannot be typed");
        } else if (word == "pull" || word == "plug") {
            // The runner's pad in port 0 pulled out or plugged back in.
            c.kind = word == "pull" ? Command::kPull : Command::kPlug;
            if (!a.empty()) return fail(word + " takes nothing");
        } else if (word == "frames") {
            c.kind = Command::kFrames;
            if (a.size() != 1 || !Number(a[0], &c.number)) return fail("frames N");
        } else if (word == "await") {
            c.kind = Command::kAwait;
            c.number = kDefaultWait;
            std::string limit;
            if (!rest.empty() && rest[0] == '"') {
                // A quoted text may end in a number of its own.
                const auto close = rest.find('"', 1);
                if (close == std::string::npos) return fail("await \"TEXT\" [FRAMES]: the quote is not closed");
                c.title = rest.substr(1, close - 1);
                limit = Trim(rest.substr(close + 1));
            } else if (const auto last = rest.rfind(' '); last != std::string::npos && Number(rest.substr(last + 1), &c.number)) {
                // Without quotes a last word that is a number is the limit: "await loaded 3 500"
                // looks for "loaded 3" within 500 frames, while "await loaded 3" looks for
                // "loaded" within 3.
                c.title = Trim(rest.substr(0, last));
            } else {
                c.title = rest;
            }
            if (!limit.empty() && !Number(limit, &c.number)) return fail("\"" + limit + "\" is no frame count");
            // An empty text would be found in any output at once, so the await would wait for
            // nothing.
            if (c.title.empty()) return fail("await TEXT [FRAMES]");
        } else if (word == "end") {
            c.kind = Command::kEnd;
            if (!a.empty()) return fail("end takes nothing");
        } else {
            return fail("\"" + word + "\" is no command");
        }
        commands->push_back(std::move(c));
    }
    return true;
}

namespace {

// State of the one script run. The progress counters start from zero for each command, while
// released, the settled menu and the skip fields carry over from one command to the next.
struct Runner {
    std::vector<Command> commands;
    std::size_t at = 0;
    bool running = false;
    // The current command's progress.
    int frames = 0;
    // Cursor moves for choose and set, taps for side, and the position in the text for type.
    int steps = 0;
    bool released = true;  // a tap lets go for a frame before the next
    int held = 0;
    std::string lastValue;  // set: the value before the last step
    bool leftwards = false;
    // The menu taking input, and for how many frames in a row.
    Menu* settled = nullptr;
    int settledFrames = 0;
    bool skipOn = false;
    int skipPad = 0;
    // Frames since the skip key last went down. It starts at a full period so that the first wait
    // is answered at once.
    int skipSince = kFramesPerSecond;
    std::uint16_t buttons[MatchData::kPads] = {};
};

// The debug lines the await command looks for: every debug write passes
// here on its way to the channel.
struct AwaitWatch {
    std::mutex mutex;
    // What was written since the last command other than an await began.
    std::string recent;
};
AwaitWatch& Watch() {
    static AwaitWatch s_Watch;
    return s_Watch;
}

void WatchDebugWrite(const char* text, std::size_t length, void*) {
    AwaitWatch& w = Watch();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        // Writes are joined end to end, so a text that arrives in several pieces can still be
        // found.
        w.recent.append(text, length);
        // Keeps the newest 16384 characters once the buffer passes 65536, which bounds memory
        // during a long command. An await can no longer find what was cut.
        if (w.recent.size() > 65536) w.recent.erase(0, w.recent.size() - 16384);
    }
    // On to the channel itself.
    kvoSetDebugSink(nullptr, nullptr);
    kvoDebugWrite(text, length);
    kvoSetDebugSink(&WatchDebugWrite, nullptr);
}

Runner& R() {
    static Runner s_Runner;
    return s_Runner;
}

// Does not return, so callers need no return of their own after it.
[[noreturn]] void Fail(const Command& c, const std::string& what) {
    kvoPrintf("menu-script: line %d: %s\n", c.line, what.c_str());
    kvoExit(3);
}

std::string Ascii(const UnicodeString& text) {
    std::string out;
    const unsigned short* units = text.GetBuffer();
    // Keeps the low byte of each unit, so characters above 0xFF are folded: 0x0141 comes out as
    // 'A'. Game texts named by "#ID" take the same path, so both sides of a comparison are folded
    // alike.
    for (int i = 0; i < text.GetLength(); ++i) out.push_back(char(units[i] & 0xFF));
    return out;
}

// A title or value of the script: "#ID" is the game text.
std::string Resolve(const std::string& text) {
    if (text.size() > 1 && text[0] == '#') {
        int id = 0;
        // A '#' followed by something other than a number falls through and is taken literally.
        if (Number(text.substr(1), &id)) return Ascii(GetText(TextID(id)));
    }
    return text;
}

bool OpenOrClosePending() {
    for (const MenuAnim* anim : Menu::mStaticAnimManager.Animations())
        if (dynamic_cast<const MenuControlAnim*>(anim) != nullptr) return true;
    return Menu::mMenuState != 0;
}

// Stream 0's current menu when it has taken input two frames in a row.
Menu* TakingInput(Runner& r) {
    Menu* menu = Menu::CurrentMenu[0];
    const bool takes = menu != nullptr && menu->GetState() == Menu::kActive && menu->InputDelay() == 0 &&
                       menu->IsEditable() && !OpenOrClosePending();
    if (!takes) {
        r.settled = nullptr;
        r.settledFrames = 0;
        return nullptr;
    }
    if (menu != r.settled) r.settled = menu, r.settledFrames = 0;
    return ++r.settledFrames >= 2 ? menu : nullptr;
}

// Returns the first entry whose title matches exactly, or null. Of two entries with the same title
// the later one cannot be reached.
MenuItem* FindItem(Menu* menu, const std::string& title) {
    const std::string wanted = Resolve(title);
    for (MenuItem* item = menu->FirstItem(); item != nullptr; item = item->m_pNext)
        if (Ascii(item->GetTitleText()) == wanted) return item;
    return nullptr;
}

std::string ValueOf(MenuItem* item) {
    // Refreshes the entry first, so that the text read reflects the last key press.
    item->Update();
    return Ascii(item->GetValueString().m_Text);
}

// Taps a key on a pad: pressed this frame, let go the next.
bool Tap(Runner& r, int pad, std::uint16_t buttons) {
    if (!r.released) {
        r.released = true;
        return false;
    }
    r.buttons[pad] |= buttons;
    r.released = false;
    return true;
}

// Gives the screen column of a side from 0 to 2. With the away team first, 0 and 2 change places
// and 1 stays.
int ColumnOf(int side) { return X5GameSettings::GetIsHomeTeamFirst() ? side : 2 - side; }

// Moves stream 0's cursor to the entry; true once it is selected.
bool MoveTo(Runner& r, const Command& c, Menu* menu, MenuItem* item) {
    if (menu->GetSelected() == item) return true;
    // The limit leaves room for entries the cursor skips or a wrong first direction: a menu of 10
    // entries allows 24 taps before the script fails.
    if (++r.steps > 2 * menu->ItemCount() + 4) Fail(c, "the cursor does not reach \"" + c.title + "\"");
    const int target = menu->GetItemPositionInMenu(item);
    // With nothing selected the position counts as -1, so the first tap goes down.
    const int now = menu->GetSelected() != nullptr ? menu->GetItemPositionInMenu(menu->GetSelected()) : -1;
    Tap(r, 0, target > now ? PAD_HOST_DOWN : PAD_HOST_UP);
    return false;
}

// Returns false or ends the program, never true. The first 1000 calls of a command return false
// and the next one fails.
bool WaitExpired(Runner& r, const Command& c, const char* what) {
    if (++r.frames <= kDefaultWait) return false;
    Fail(c, what);
}

// One frame of the command; true when it is done.
bool Step(Runner& r, const Command& c) {
    switch (c.kind) {
    case Command::kWait: {
        Menu* menu = TakingInput(r);
        const char* name = menu != nullptr ? MenuClassNames::Of(menu) : nullptr;
        if (name != nullptr)
            for (const std::string& wanted : c.names)
                if (wanted == name) {
                    kvoPrintf("menu-script: blank %lu screen %s\n", static_cast<unsigned long>(kvoVBlankCount()), name);
                    return true;
                }
        // Tested after the screen check, so a screen that turns up on the last allowed frame still
        // counts.
        if (++r.frames > c.number) {
            std::string names;
            for (const std::string& n : c.names) names += (names.empty() ? "" : "|") + n;
            const char* current = Menu::CurrentMenu[0] ? MenuClassNames::Of(Menu::CurrentMenu[0]) : nullptr;
            Fail(c, "no " + names + " within " + std::to_string(c.number) + " frames (the screen is " +
                        (current ? current : "none") + ")");
        }
        return false;
    }
    case Command::kChoose:
    case Command::kSet:
    case Command::kExpect: {
        // A key still down from the command before is let go first, at the cost of one frame;
        // otherwise the next press would not be seen as a new one.
        if (!r.released) return Tap(r, 0, 0), false;
        Menu* menu = TakingInput(r);
        if (menu == nullptr) return WaitExpired(r, c, "no screen takes input"), false;
        // Stream 0's menu has the first claim on the title. The other streams are searched only if
        // it lacks the entry, and even then the taps below go to pad 0.
        MenuItem* item = FindItem(menu, c.title);
        // A two-team screen's entries stand on its halves' streams.
        for (int stream = 1; item == nullptr && stream < Menu::kStreams; ++stream)
            if (Menu* half = Menu::CurrentMenu[stream]; half != nullptr && half->IsEditable() &&
                                                       half->GetState() == Menu::kActive && half->InputDelay() == 0)
                if ((item = FindItem(half, c.title)) != nullptr) menu = half;
        if (item == nullptr) {
            const char* name = MenuClassNames::Of(menu);
            if (r.frames++ > kDefaultWait) Fail(c, "no entry \"" + c.title + "\" on " + (name ? name : "the screen"));
            return false;
        }
        if (c.kind == Command::kExpect) {
            const std::string value = ValueOf(item);
            // An entry that is found but reads otherwise fails at once; only a missing screen or
            // entry is waited for.
            if (value != Resolve(c.value)) Fail(c, "\"" + c.title + "\" reads \"" + value + "\", not \"" + c.value + "\"");
            return true;
        }
        // Left and right act on the selected entry, so the cursor must be there before the value
        // is stepped.
        if (!MoveTo(r, c, menu, item)) return false;
        if (c.kind == Command::kChoose) {
            Tap(r, 0, PAD_HOST_CROSS);
            return true;
        }
        const std::string value = ValueOf(item);
        // Read before any tap, so an entry that already has the value gets no key.
        if (value == Resolve(c.value)) return true;
        if (++r.held > kMaxValueSteps)
            Fail(c, "\"" + c.title + "\" does not come to \"" + c.value + "\" (it reads \"" + value + "\")");
        // Right until the value stops changing (a slider at its end), then left.
        if (r.held > 1 && value == r.lastValue) r.leftwards = !r.leftwards;
        r.lastValue = value;
        Tap(r, 0, r.leftwards ? PAD_HOST_LEFT : PAD_HOST_RIGHT);
        return false;
    }
    case Command::kSide: {
        if (!r.released) return Tap(r, c.pad, 0), false;
        Menu* menu = TakingInput(r);
        if (menu == nullptr || !MenuClassNames::IsA(menu, "PadMenu")) return WaitExpired(r, c, "no pad screen"), false;
        // Read anew each time, so a tap that had no effect is simply tried again, up to four taps
        // in all.
        const int side = gMatchData.m_PadTeam[c.pad];
        if (side == c.number) return true;
        if (++r.steps > 4) Fail(c, "the pad screen does not move pad " + std::to_string(c.pad) + " there");
        // Columns are compared, not sides: from side 1 to side 0 the tap goes left when the home
        // team stands first (0 against 1) and right when it does not (2 against 1).
        Tap(r, c.pad, ColumnOf(c.number) > ColumnOf(side) ? PAD_HOST_RIGHT : PAD_HOST_LEFT);
        return false;
    }
    case Command::kAccept:
    case Command::kBack: {
        // On a screen, once it takes input; in a match at once.
        if (Menu::CurrentMenu[0] != nullptr && TakingInput(r) == nullptr)
            return WaitExpired(r, c, "no screen takes input"), false;
        if (!r.released) return Tap(r, c.pad, 0), false;
        Tap(r, c.pad, c.kind == Command::kAccept ? PAD_HOST_CROSS : PAD_HOST_TRIANGLE);
        return true;
    }
    case Command::kPress:
        // Sets the buttons again on each frame, since Frame clears them. With a count of 3 they
        // are down for three steps, and the fourth step leaves them up and ends the command. No
        // screen is waited for.
        if (r.held < c.number) {
            r.buttons[c.pad] |= std::uint16_t(c.buttons);
            ++r.held;
            return false;
        }
        r.released = false;  // let go a frame
        return true;
    case Command::kSkip:
        // There is one skip setting for the whole run: a later skip replaces the pad, and "off"
        // stops the key whichever pad it names.
        r.skipOn = c.on;
        r.skipPad = c.pad;
        r.skipSince = kFramesPerSecond;
        return true;
    case Command::kPause: {
        // Held a tenth of a second, as the match reads its pads on its own
        // frames.
        if (InGameMenuState::Instance().IsOpen() && Menu::CurrentMenu[0] != nullptr) {
            kvoPrintf("menu-script: blank %lu paused\n", static_cast<unsigned long>(kvoVBlankCount()));
            return true;
        }
        if (r.frames++ > kDefaultWait) Fail(c, "no in-game menu opens");
        // The count is raised before this test, so the first press covers counts 1 to 4 and later
        // ones five frames each, such as 50 to 54.
        if (r.frames % kFramesPerSecond < kFramesPerSecond / 10) r.buttons[c.pad] |= PAD_HOST_START;
        return false;
    }
    case Command::kPull:
    case Command::kPlug:
        PadHostInjectPad(c.kind == Command::kPlug);
        kvoPrintf("menu-script: blank %lu pad %s\n", static_cast<unsigned long>(kvoVBlankCount()),
                  c.kind == Command::kPlug ? "plugged in" : "pulled out");
        return true;
    case Command::kFrames:
        // True on the step after N full frames: "frames 2" returns false twice, then true.
        return ++r.frames > c.number;
    case Command::kAwait: {
        AwaitWatch& w = Watch();
        bool seen = false;
        {
            std::lock_guard<std::mutex> lock(w.mutex);
            // Finding a text does not use it up. Awaits in a row search the same output, so they
            // may match in any order, or even on the same line.
            seen = w.recent.find(c.title) != std::string::npos;
        }
        if (seen) return true;
        if (++r.frames > c.number)
            Fail(c, "no line holding \"" + c.title + "\" within " + std::to_string(c.number) + " frames");
        return false;
    }
    case Command::kType: {
        // Once a text entry screen takes input, a key a frame, Enter last.
        if (r.steps == 0) {
            Menu* menu = TakingInput(r);
            TextEntryPopupMenu* popup = TextEntryPopupMenu::Target();
            const bool popupTakes =
                popup != nullptr && popup->GetState() == Menu::kActive && popup->InputDelay() == 0;
            if (!popupTakes && (menu == nullptr || !MenuClassNames::IsA(menu, "TextEntryMenu")))
                return WaitExpired(r, c, "no text entry takes keys"), false;
        }
        const std::size_t at = std::size_t(r.steps++);
        if (at < c.title.size()) {
            bool shift = false;
            const std::uint16_t code = UsbKeyOf(c.title[at], &shift);
            // 0x02 is the left Shift bit of the USB keyboard's modifier byte.
            kvoUsbKbHostKeyDown(shift ? 0x02 : 0, 0, code);
            return false;
        }
        kvoUsbKbHostKeyDown(0, 0, kUsbEnter);
        return true;
    }
    case Command::kEnd:
        // Only files the request. Frame goes on being called and injecting pads until the program
        // acts on it.
        gProgramManager.m_Request = PROGRAM_QUIT;
        return true;
    }
    return true;
}

}  // namespace

// Exits with status 3 on an unreadable file or a bad line, so the runner is marked as running only
// with a fully parsed script.
void Start() {
    const std::string& path = GetHostConfig().menuScript;
    if (path.empty()) return;
    std::ifstream file(path);
    if (!file) {
        kvoPrintf("menu-script: %s cannot be read\n", path.c_str());
        kvoExit(3);
    }
    std::stringstream text;
    text << file.rdbuf();
    Runner& r = R();
    std::string error;
    if (!Parse(text.str(), &r.commands, &error)) {
        kvoPrintf("menu-script: %s\n", error.c_str());
        kvoExit(3);
    }
    r.running = true;
    kvoSetDebugSink(&WatchDebugWrite, nullptr);
    // The runner's keys need a pad to press them on.
    PadHostInjectPad(true);
}

// Stays true after the last command, as nothing clears the flag; it tells that a script was
// loaded, not that commands remain.
bool IsRunning() { return R().running; }

void Frame() {
    Runner& r = R();
    if (!r.running) return;
    // Buttons last one frame: whatever is to stay down must be set again by this frame's step or
    // by the skip key.
    for (std::uint16_t& b : r.buttons) b = 0;
    // A command under way counts as input for the idle rule.
    if (r.at < r.commands.size()) {
        // Done only while commands remain, so the menus' idle counting resumes once the script has
        // run out.
        Menu::ms_InactivityFrames = 0;
        Menu::ms_RootIdleFrames = 0;
        // At most one command ends per frame; the next gets its first step on the following frame.
        if (Step(r, r.commands[r.at])) {
            ++r.at;
            // An await looks at the lines its previous command printed too.
            if (r.at < r.commands.size() && r.commands[r.at].kind != Command::kAwait) {
                AwaitWatch& w = Watch();
                std::lock_guard<std::mutex> lock(w.mutex);
                // Cleared before the next command takes its first step, so whatever that command
                // causes to be printed is kept for an await after it.
                w.recent.clear();
            }
            // The released flag and the settled menu are left as they are, because the next
            // command still has to let go of the last key and may be on the same screen.
            r.frames = r.steps = r.held = 0;
            r.lastValue.clear();
            r.leftwards = false;
        }
    }
    // At the start and end of a period or of the match the presentation
    // waits for a key of a human side.
    const int state = gProgramManager.m_pMatch != nullptr ? MatchQuery::GetGameStateId() : -1;
    const bool waits = state == AiClassId::GSSTARTOFMATCH || state == AiClassId::GSSTARTOFPERIOD ||
                       state == AiClassId::GSENDOFPERIOD || state == AiClassId::GSENDOFMATCH;
    // The key is held a tenth of a second, as a person presses it: the
    // match reads the pads on its own frames, and a key down for a single
    // frame may fall between two of them.
    if (r.skipOn && waits) {
        // The counter moves only while the match waits. From 50 it wraps to 0, and the key is down
        // for counts 0 to 4 and up for 5 to 49. This runs beside the commands, and its key is
        // added to theirs.
        if (++r.skipSince >= kFramesPerSecond) r.skipSince = 0;
        if (r.skipSince < kFramesPerSecond / 10) r.buttons[r.skipPad] |= PAD_HOST_CROSS;
    }
    // Every pad is sent each frame, also with no buttons, since that is how a release gets
    // through. Pads are numbered in groups of four: pad 1 goes as 0 and 1.
    for (int pad = 0; pad < MatchData::kPads; ++pad) PadHostInject(pad / 4, pad % 4, r.buttons[pad]);
}

}  // namespace MenuScript
