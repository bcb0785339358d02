#include "gamedata/X5GameSettings.h"

int X5GameSettings::m_GameVersion = 0;
UserProfile X5GameSettings::m_UserProfile;
unsigned char X5GameSettings::ms_Language = 0;

void X5GameSettings::SetLanguageAndEdition(int language, int version) {
    ms_Language = static_cast<unsigned char>(language);
    m_GameVersion = version;
}
