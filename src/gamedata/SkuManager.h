// The edition of the disc, read from "cdrom0:\SKU.TXT". Its reader is not
// built yet: the edition is taken as the default one, unrecognised.
#pragma once

class CSkuManager {
public:
    void Initialise();

    bool m_Recognised = false;
    int m_Edition = 60321;
};
