#include "render/LightSet.h"

#include "foundation/XmlNode.h"

#include <cstdio>

LightSet::LightSet(const XmlNode& node) {
    if (const XmlNode* label = node.SelectSingleNode("PLABEL"))
        std::snprintf(m_Label, sizeof m_Label, "%s", label->NodeStringValue());
}
