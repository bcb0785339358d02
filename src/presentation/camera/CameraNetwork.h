// What the match cameras tell the other consoles of a network match, and
// whether this console decides them. The serving console runs the match
// engine and chooses the cameras; a client shows what it is told.
#pragma once

#include "presentation/camera/CameraTypes.h"

namespace CameraNetwork {

// Outside network matches this console decides everything.
bool IsClient();
bool IsServer();

// The camera the serving console made current with its start modes; the
// record carries camera ids 0-63 only, a larger id is not told (the client
// keeps its own choice; one debug line a match).
void TellChoice(const CameraSettings& settings);
// The person the serving console's camera frames, with a target kind;
// nothing for nobody.
void TellTarget(const void* model, int kind);

// The debug line of a camera too large to tell is printed again.
void ResetWarnings();

}  // namespace CameraNetwork
