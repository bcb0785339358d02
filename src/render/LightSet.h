// A set of lights for a scene, made from one "LIGHT_SET" element. The lights
// themselves come with the renderer; for now a set is its label.
#pragma once

class XmlNode;

class LightSet {
public:
    // The set of a "LIGHT_SET" element; its label is the value of the
    // element's "PLABEL" child (empty when it has none).
    explicit LightSet(const XmlNode& node);

    const char* GetLabel() const { return m_Label; }

private:
    char m_Label[64] = {};
};
