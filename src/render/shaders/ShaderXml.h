// Reading the elements of shader files: element names are matched without
// regard to case, values are text.
#pragma once

#include "foundation/XmlNode.h"

#include <cstddef>
#include <cstring>
#include <strings.h>

namespace ShaderXml {

// The first child element named name (any case), or null.
inline XmlNode* Child(const XmlNode* node, const char* name) {
    if (node == nullptr) return nullptr;
    for (XmlNode* c = node->FirstChild(); c; c = c->NextSibling())
        if (strcasecmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

// The next sibling element after node with the same name (any case).
inline XmlNode* NextNamed(const XmlNode* node, const char* name) {
    for (XmlNode* c = node->NextSibling(); c; c = c->NextSibling())
        if (strcasecmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

// The stages of a SHADER or SHADER_REF element: its RENDER_STAGE children,
// or, without any, the element itself.
inline const XmlNode* FirstStage(const XmlNode* element) {
    const XmlNode* s = Child(element, "RENDER_STAGE");
    return s ? s : element;
}
inline const XmlNode* NextStage(const XmlNode* element, const XmlNode* stage) {
    return stage == element ? nullptr : NextNamed(stage, "RENDER_STAGE");
}

// The text of the child element named name, or null when there is none.
inline const char* ChildText(const XmlNode* node, const char* name) {
    const XmlNode* c = Child(node, name);
    return c ? c->NodeStringValue() : nullptr;
}

inline bool Is(const char* text, const char* value) { return text != nullptr && std::strcmp(text, value) == 0; }

// The index of text in a table of names, or fallback when it is not there.
template <std::size_t N>
int Lookup(const char* text, const char* const (&names)[N], int fallback) {
    if (text == nullptr) return fallback;
    for (std::size_t i = 0; i < N; ++i)
        if (std::strcmp(text, names[i]) == 0) return static_cast<int>(i);
    return fallback;
}

}  // namespace ShaderXml
