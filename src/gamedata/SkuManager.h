// The edition of the disc, read from "cdrom0:\SKU.TXT": a decimal edition
// number that gives the game version.
#pragma once

class CSkuManager {
public:
    static constexpr int kDefaultEdition = 60321;

    // Reads the edition file and sets X5GameSettings::m_GameVersion from it;
    // without the file the default edition is assumed, unrecognised.
    void Initialise();
    // The same from the file's first bytes (at most 32).
    void InitialiseFromText(const char* text, int length);

    // The game version of an edition number; -1 leaves the version unchanged.
    static int GameVersionOfEdition(int edition);

    bool m_Recognised = false;
    int m_Edition = kDefaultEdition;
};
