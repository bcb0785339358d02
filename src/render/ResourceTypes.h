// The renderer's three resource registries: the bitmap store (".BMP"
// images), the colour-table store (".ACT" tables) and the run-stream file
// manager (compressed files). The start-up makes them; they live for the
// whole run and stay empty until the renderer's loaders register their
// records in them.
#pragma once

#include "foundation/ResourceRegistry.h"

class BmpResourceType : public ResourceRegistry {
public:
    static inline BmpResourceType* m_pInstance = nullptr;
};

class ActResourceType : public ResourceRegistry {
public:
    static inline ActResourceType* m_pInstance = nullptr;
};

class RunStreamFileManager : public ResourceRegistry {
public:
    static inline RunStreamFileManager* m_pInstance = nullptr;
};

// Makes the three registries, each empty (once: a second start-up in one
// process keeps them).
void CreateResourceRegistries();
