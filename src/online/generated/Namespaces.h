// The namespace tables of the services besides the login's (whose table is
// the runtime's global "namespaces").
#pragma once

struct Namespace;

extern struct Namespace KOBLobby_namespaces[];
