// A bounding volume: the eight corner points of a box (x, y, z, 1), read
// from the "BOX" child of a labelled element of a mesh or scene description
// or made from extents. Meshes, the scene and the cloth hold them; the
// visibility tests come with the scene's culling.
#pragma once

#include "foundation/MathUtil.h"

class XmlNode;

class Volume {
public:
    static constexpr int kPoints = 8;

    Volume();
    // From a "BOX" element: its "PT" children in order ("%f,%f,%f,%f").
    explicit Volume(const XmlNode* box);
    // The corners (x2,y2,z2), (x2,y2,z1), (x1,y2,z1), (x1,y2,z2), (x2,y1,z2),
    // (x2,y1,z1), (x1,y1,z1), (x1,y1,z2).
    Volume(float x1, float x2, float y1, float y2, float z1, float z2);
    virtual ~Volume() = default;

    // The volume of an element's first "BOX" child; null without one.
    static Volume* CreateFromXml(const XmlNode* element);
    // The eight combinations of the two points' coordinates.
    void SetFromMinMax(const Vec4& min, const Vec4& max);
    void GetMinMaxPoints(Vec4& min, Vec4& max) const;
    // The box's two opposite corners.
    const Vec4& FirstCorner() const { return m_Points[1]; }
    const Vec4& SecondCorner() const { return m_Points[7]; }

    int m_Count = kPoints;
    alignas(128) Vec4 m_Points[kPoints];
};
