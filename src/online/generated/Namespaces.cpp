// The program's namespace tables for the SOAP runtime. The login service's
// is the global one the runtime library itself refers to; every lobby
// client installs its own service's table before its call.
#include "KOBLogin.nsmap"

#define namespaces KOBLobby_namespaces
#include "KOBLobby.nsmap"
#undef namespaces

#define namespaces KOBUserProfiles_namespaces
#include "KOBUserProfiles.nsmap"
#undef namespaces

#define namespaces KOBUserRankings_namespaces
#include "KOBUserRankings.nsmap"
#undef namespaces

#define namespaces KOBMessenger_namespaces
#include "KOBMessenger.nsmap"
#undef namespaces
