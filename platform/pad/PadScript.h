// Pads scripts: scripted controller input, for tests and the game's
// --pads FILE.
//
// One command per line; '#' starts a comment. Frames count vertical blanks
// since the pad library started (the game reads its pads once per frame).
// A command takes effect at the frame of the last "frame" line above it (0
// before any) and what it sets stays until changed. Ports are 0-1, slots
// 0-3 (slots 1-3 answer only behind a multitap); buttons are TRIANGLE,
// CROSS, SQUARE, CIRCLE, UP, DOWN, LEFT, RIGHT, L1, L2, L3, R1, R2, R3,
// START, SELECT.
//
//   frame N                       later commands act from frame N (N never goes back)
//   multitap PORT on|off          a multitap on the port, or none
//   pad PORT SLOT KIND            plug in: none, digital, analog, pressure, or
//                                 "id 0xNN" for another kind answering with that id
//   hold PORT SLOT BUTTON...      exactly these buttons are held ("-": none)
//   press PORT SLOT BUTTON...     these are held as well
//   release PORT SLOT BUTTON...   these are let go
//   stick PORT SLOT RX RY LX LY   the stick bytes, 0-255 (128 the centre)
//   pressure PORT SLOT BUTTON V   the button's pressure byte, 0-255, or "auto"
//                                 (255 while held, else 0; the default)
//   option PORT SLOT requests accept|refuse|fail|hang
//                                 how the pad answers mode requests
//   option PORT SLOT request-frames N   blanks a mode request takes (default 3)
//   option PORT SLOT align accept|refuse   the actuator alignment
//   option PORT SLOT actuators N  motors reported (default 2 for analog and pressure)
//
// A match with a scripted pad on a team (the game's --debug-match gives pad
// 0 to the home team) plays as a human's: each start of a period (before the
// second half and each period of extra time) waits until a player on the
// pads skips it, and any button newly pressed on a pad in the match does (say
// "press 0 0 CROSS", then "release 0 0 CROSS" a few frames on); without that
// press the match stands at half time for good.
//
// Example: a pressure pad on port 0 whose user holds START and SELECT from
// frame 100:
//   pad 0 0 pressure
//   frame 100
//   hold 0 0 START SELECT
#pragma once

#include "platform/pad/PadHost.h"

#include <memory>
#include <string>

// The script source over a script's text. Null with "line N: what" in
// *error when the text is not a valid script.
std::unique_ptr<PadSource> MakePadScriptSource(const std::string& text, std::string* error);
// The same from a file; the message starts with the file's name.
std::unique_ptr<PadSource> LoadPadScriptSource(const std::string& path, std::string* error);
