// The network game's pad block: the eight local pad devices, built in index
// order 0 to 7 so that they take gController's entries, and the eight
// network pad devices for pads played on other consoles, which the network
// game fills from received controller messages.
#pragma once

#include "foundation/PadDevice.h"

// Static initialiser of the network unit; a second call does nothing.
void InitNetworkPadDevices();

extern NetworkPadDevice* gNetworkPadDevices[8];
