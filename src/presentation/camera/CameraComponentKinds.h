// The rows of the component tables: a name (any case), the object's size,
// how it is made from its element, and the needs it gives its camera. A
// table ends with the row "EOL", which makes nothing.
#pragma once

#include <cstdint>

class CameraComponent;
class GameCamera;
class ManualTarget;
class XmlNode;

template <class T>
struct CameraComponentRow {
    const char* name;
    std::uint32_t size;
    T* (*create)(const XmlNode* element, GameCamera* camera);
    std::uint32_t needs;
    std::int32_t needsValue;
};

extern const CameraComponentRow<CameraComponent> kPositionComponents[];
extern const CameraComponentRow<CameraComponent> kPanComponents[];
extern const CameraComponentRow<CameraComponent> kFocalComponents[];
extern const CameraComponentRow<ManualTarget> kManualTargets[];

// The first child of the node with the name, any case.
const XmlNode* CameraChild(const XmlNode* node, const char* name);
