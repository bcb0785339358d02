// The program's one namespace table for the SOAP runtime: the login
// service's. Every lobby client installs its own service's table before its
// call; this global is what the runtime library itself refers to.
#include "KOBLogin.nsmap"
