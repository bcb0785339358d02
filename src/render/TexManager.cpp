#include "render/TexManager.h"

void TexManager::ApplyWeatherTint(int) {}
