/*
 * Returns at once from each call and touches no state.
 */
#include "render/IPUManager.h"

void IPUManager::Initialise() {}
void IPUManager::Synchronise() {}
void IPUManager::Reset() {}
