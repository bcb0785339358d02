// The namespace tables of the services besides the login's (whose table is
// the runtime's global "namespaces").
#pragma once

struct Namespace;

extern struct Namespace KOBLobby_namespaces[];
extern struct Namespace KOBUserProfiles_namespaces[];
extern struct Namespace KOBUserRankings_namespaces[];
extern struct Namespace KOBMessenger_namespaces[];
