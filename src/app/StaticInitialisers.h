// The program's static initialisers: one explicit list, run once by the
// first step of the start-up, from its last entry to its first. Globals
// that do work when built (singletons that allocate, registrations) are
// built by these entries, never by C++ global constructors, whose order
// across files is not fixed.
#pragma once

// Runs the list; a second call does nothing.
void RunStaticInitialisers();
