#include "gamedata/SkuManager.h"

void CSkuManager::Initialise() {
    m_Edition = 60321;
    m_Recognised = false;
}
