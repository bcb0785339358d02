// The lobby client's long-lived objects, built in one unit in this order:
// the log, the session, the event service and the network link. Start-up
// then installs the event service's three entry points: the display's wait
// thread polls, the menus' frame hands the events out and raises the
// request.
#pragma once

void OutgameStaticInit();

#include <string>

// After the disc is mounted: the lobby settings from the disc, the first
// server replaced by `server` when it is given, the log at `level` (OFF,
// ERROR, WARN, INFO, DEBUG; empty keeps OFF). False when the server is no
// "http://" address.
bool ConfigureLobby(const std::string& server, const std::string& level);
