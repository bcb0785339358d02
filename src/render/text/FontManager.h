// The menu and player fonts. No fonts are loaded yet.
#pragma once

class FontManager {
public:
    static void LoadMenuFonts();
    static void LoadPlayerFonts();
};
