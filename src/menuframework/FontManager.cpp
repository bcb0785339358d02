/*
 * Both font loads are empty, so calling them changes nothing.
 */
#include "menuframework/FontManager.h"

void FontManager::LoadMenuFonts() {}
void FontManager::LoadPlayerFonts() {}
