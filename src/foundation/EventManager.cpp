/*
 * Holds the program's single EventManager in a union whose empty destructor leaves the manager
 * undestroyed at exit.
 */
#include "foundation/EventManager.h"

namespace {

union EventManagerStorage {
    EventManager manager;
    constexpr EventManagerStorage() : manager() {}
    ~EventManagerStorage() {}
};

// constinit stops the build if this ever needs code to run at start-up.
constinit EventManagerStorage s_EventManager;

}  // namespace

EventManager& gEventManager = s_EventManager.manager;
