// What the stadium's scene objects share when they read the scene file and
// find their render graph nodes.
#pragma once

#include "foundation/XmlNode.h"

// The reference type under which the render graphs list their order nodes.
inline constexpr int kOrderNodeReferenceType = 6;

// The RESOURCES text of a scene-file element; null without one.
inline const char* ResourcesOf(const XmlNode* element) {
    const XmlNode* r = element ? element->SelectSingleNode("RESOURCES") : nullptr;
    return r ? r->NodeValue() : nullptr;
}
