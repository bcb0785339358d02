#include "render/ResourceTypes.h"

void CreateResourceRegistries() {
    if (!BmpResourceType::m_pInstance) BmpResourceType::m_pInstance = new BmpResourceType;
    if (!ActResourceType::m_pInstance) ActResourceType::m_pInstance = new ActResourceType;
    if (!RunStreamFileManager::m_pInstance) RunStreamFileManager::m_pInstance = new RunStreamFileManager;
}
