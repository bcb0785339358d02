// The lobby service clients. None exist yet.
#pragma once

class QandrimexClients {
public:
    // Drops all lobby clients (when a match ends).
    static void DiscardAllClients();
};
