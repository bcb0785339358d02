// The value readers of mesh descriptions and light files: each reads an
// element's text with one format into four floats or four bytes. A null
// element, or text that gives fewer values, leaves the rest as the rule of
// each reader says.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class XmlNode;

// "%f,%f,%f"; w is always 1. False when nothing was read.
bool ReadVector3FromXml(const XmlNode* node, Vec4& out);
// "%f,%f,%f,%f"; components not read keep their value.
bool ReadVector4FromXml(const XmlNode* node, Vec4& out);
// "%f, %f, %f"; components not read keep their value.
bool ReadSpacedVector3FromXml(const XmlNode* node, Vec4& out);
// "%f, %f, %f, %f"; with three values w is 1.
bool ReadSpacedVector4FromXml(const XmlNode* node, Vec4& out);
// "%d, %d, %d, %d" stored as low bytes; with three values alpha is 0x80.
bool ReadColourFromXml(const XmlNode* node, std::uint8_t out[4]);
// The element's number, whether the file stores it as text or as a value.
float ReadFloatFromXml(const XmlNode* node, float fallback);
