#include "stadium/scene/Floodlights.h"

#include "render/effects/LensFlare.h"
#include "render/scene/Scene.h"

int CreateFloodlightFlares(const Scene& scene) {
    int made = 0;
    for (const Scene::PositionList* list : scene.m_PositionLists)
        if (list->name == "FLOODLIGHTS")
            for (const Vec4& p : list->positions) made += LensFlare::Create(p, -1) != nullptr ? 1 : 0;
    return made;
}
