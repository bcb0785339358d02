// The language, the game version and the user profile.
#pragma once

#include "gamedata/UserProfile.h"

class X5GameSettings {
public:
    static void SetLanguageAndEdition(int language, int version);
    static int GetLanguage() { return ms_Language; }

    static int m_GameVersion;
    static UserProfile m_UserProfile;

private:
    static unsigned char ms_Language;
};
