#include "render/VuMicrocodeManager.h"

bool VuMicrocodeManager::ms_ResidencyCaches = false;

void VuMicrocodeManager::Initialise() {}
void VuMicrocodeManager::CreateResidencyCaches() { ms_ResidencyCaches = true; }
void VuMicrocodeManager::DestroyResidencyCaches() { ms_ResidencyCaches = false; }
