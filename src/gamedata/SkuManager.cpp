/*
 * Turns the number at the start of the disc's SKU.TXT into the stored edition and, where
 * GameVersionOfEdition knows it, into the global game version.
 */
#include "gamedata/SkuManager.h"

#include "gamedata/X5GameSettings.h"
#include "platform/iop/IopFile.h"

int CSkuManager::GameVersionOfEdition(int edition) {
    switch (edition) {
    case 60321:
    case 60322:
    case 60323: return 0;
    case 60324: return 2;
    case 60325: return 1;
    case 60328: return 3;
    default: return -1;
    }
}

void CSkuManager::Initialise() {
    const int fd = kvoOpen("cdrom0:\\SKU.TXT", KVO_O_RDONLY);
    if (fd < 0) {
        m_Edition = kDefaultEdition;
        m_Recognised = false;
        return;
    }
    char text[32];
    const int length = kvoRead(fd, text, int(sizeof text));
    kvoClose(fd);
    // A failed read counts as empty text: it parses to edition 0, which is unrecognised and leaves
    // the game version alone, whereas a file that does not open gives the default edition.
    InitialiseFromText(text, length < 0 ? 0 : length);
}

void CSkuManager::InitialiseFromText(const char* text, int length) {
    // The decimal number at the start (after blanks, with a sign), as the
    // C library reads it, kept within the int range.
    int i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value < 1000000000LL) value = value * 10 + (text[i] - '0');
    if (negative) value = -value;
    m_Edition = int(value);
    const int version = GameVersionOfEdition(m_Edition);
    if (version >= 0) X5GameSettings::m_GameVersion = version;
    // Narrower than the version table: 60322, for example, sets game version 0 and still stays
    // unrecognised.
    m_Recognised = m_Edition == 60321 || m_Edition == 60323;
}
