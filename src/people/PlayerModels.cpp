#include "people/PlayerModels.h"

void UpdateCaptainArmband(int) {}
