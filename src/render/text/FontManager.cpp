#include "render/text/FontManager.h"

void FontManager::LoadMenuFonts() {}
void FontManager::LoadPlayerFonts() {}
