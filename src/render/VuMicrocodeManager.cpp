#include "render/VuMicrocodeManager.h"

void VuMicrocodeManager::Initialise() {}
