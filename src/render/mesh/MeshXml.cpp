/*
 * Turns an element's text into floats or colour bytes with sscanf. The text readers treat a null
 * element and empty text alike and return false for both. True means only that at least one value
 * was parsed, not that all were.
 */
#include "render/mesh/MeshXml.h"

#include "foundation/XmlNode.h"

#include <cstdio>

namespace {

const char* XmlValueText(const XmlNode* node) {
    if (node == nullptr) return nullptr;
    const char* t = node->NodeStringValue();
    return t != nullptr && t[0] != '\0' ? t : nullptr;
}

}  // namespace

bool ReadVector3FromXml(const XmlNode* node, Vec4& out) {
    const char* t = XmlValueText(node);
    out.w = 1.0f;
    return t != nullptr && std::sscanf(t, "%f,%f,%f", &out.x, &out.y, &out.z) > 0;
}

bool ReadVector4FromXml(const XmlNode* node, Vec4& out) {
    const char* t = XmlValueText(node);
    return t != nullptr && std::sscanf(t, "%f,%f,%f,%f", &out.x, &out.y, &out.z, &out.w) > 0;
}

bool ReadSpacedVector3FromXml(const XmlNode* node, Vec4& out) {
    const char* t = XmlValueText(node);
    return t != nullptr && std::sscanf(t, "%f, %f, %f", &out.x, &out.y, &out.z) > 0;
}

bool ReadSpacedVector4FromXml(const XmlNode* node, Vec4& out) {
    const char* t = XmlValueText(node);
    if (t == nullptr) return false;
    const int n = std::sscanf(t, "%f, %f, %f, %f", &out.x, &out.y, &out.z, &out.w);
    // With "1, 2, 3" w becomes 1; with "1, 2" both z and w keep the caller's values.
    if (n == 3) out.w = 1.0f;
    return n > 0;
}

bool ReadColourFromXml(const XmlNode* node, std::uint8_t out[4]) {
    const char* t = XmlValueText(node);
    if (t == nullptr) return false;
    int v[4] = {0, 0, 0, 0x80};
    const int n = std::sscanf(t, "%d, %d, %d, %d", &v[0], &v[1], &v[2], &v[3]);
    if (n <= 0) return false;
    if (n == 3) v[3] = 0x80;
    // Parsing into v first leaves out untouched on failure. "10, 20" writes two bytes only, and
    // "10, 20, 300" writes 10, 20, 44 and 0x80, since 300 & 0xFF is 44.
    for (int i = 0; i < 4; ++i)
        if (i < n || (n == 3 && i == 3)) out[i] = static_cast<std::uint8_t>(v[i] & 0xFF);
    return true;
}

float ReadFloatFromXml(const XmlNode* node, float fallback) { return node ? node->NodeFloatValue() : fallback; }
