// Menu scripts (--menu-script FILE): the program's runner presses the keys
// a person would, on the menus module's screens and in the match, through
// the injection beside the pad stand-in's sources. It runs each frame
// before the state machine; a failed line prints "menu-script: line L: ..."
// and ends the program with status 3.
//
// Lines ('#' starts a comment; "#ID" in a title or value is game text ID):
//   wait NAME[|NAME] [N]    stream 0's current menu is of the class and takes
//                           input within N frames (1000)
//   choose TITLE            pad 0 moves to the entry and accepts it (on a
//                           two-team screen: on a half pad 0 drives)
//   set TITLE = VALUE       left/right on the entry until it reads VALUE
//   expect TITLE = VALUE    the entry reads VALUE
//   side PAD home|away|centre   moves the pad's controller on the pad screen
//   accept [PAD] / back [PAD]   the accept or back key
//   press PAD BUTTON... [FRAMES]  held FRAMES (1), then let go a frame
//   skip PAD on|off         while on, a key once a second whenever the match
//                           waits for one (the start and end of a period or
//                           of the match)
//   pause PAD               Start on the pad once a second until an in-game
//                           menu opens (within 1000 frames)
//   type TEXT               the characters (letters, digits, space, - . _) and
//                           Enter on the USB keyboard, one key a frame, once
//                           a text entry screen or popup takes input
//   frames N                N frames pass
//   await TEXT [N]          until a debug line holding TEXT is printed,
//                           within N frames (1000); "TEXT" in quotes may
//                           end in a number
//   end                     the program is asked to quit
#pragma once

#include <string>
#include <vector>

namespace MenuScript {

struct Command {
    enum Kind { kWait, kChoose, kSet, kExpect, kSide, kAccept, kBack, kPress, kSkip, kPause, kFrames, kEnd, kAwait, kType, kPull, kPlug };
    Kind kind = kEnd;
    int line = 0;
    std::vector<std::string> names;  // wait: the classes
    std::string title, value;        // choose, set, expect; await, type: the text
    int pad = 0;
    int number = 0;                  // wait: the frame limit; frames: N; press: frames held; side: 0-2
    unsigned buttons = 0;            // press
    bool on = false;                 // skip
};

// Reads a script; false with "line L: ..." in error for a line it cannot
// take.
bool Parse(const std::string& text, std::vector<Command>* commands, std::string* error);

// Loads --menu-script's file and starts the runner (status 3 when it cannot
// be read or parsed). Without the option nothing runs.
void Start();
// One frame of the runner, before the state machine.
void Frame();
bool IsRunning();

}  // namespace MenuScript
