// A bounding volume: the eight corner points of a box (x, y, z, 1), read
// from the "BOX" child of a labelled element of a mesh or scene description
// or made from extents. Meshes, the scene and the cloth hold them; the
// visibility test runs against the view volume the scene loads into vector
// unit 0 before each drawing pass (SetupVolumeCulling, then
// LoadVolumeCullingIntoVu0).
#pragma once

#include "foundation/MathUtil.h"

class Camera;
class XmlNode;

// Answers of the visibility test.
constexpr int kVolumeOutside = 0;
constexpr int kVolumeInside = 2;
constexpr int kVolumeCrossing = 5;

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
    // Against the view volume in vector unit 0, the points moved by the
    // world matrix when one is given: kVolumeOutside when every corner lies
    // outside one plane, kVolumeInside when all lie inside every plane,
    // else kVolumeCrossing. Conservative: a box that may touch the view is
    // never outside.
    int Visible(const Matrix44* world = nullptr) const;

    int m_Count = kPoints;
    alignas(128) Vec4 m_Points[kPoints];
};

// The camera's five culling planes (unit normal, d; a point is inside when
// n . p + d <= 0 for all) for its viewport, kept for the next load.
void SetupVolumeCulling(const Camera& camera);
// Copies them into vector unit 0's data memory, vectors 0-4.
void LoadVolumeCullingIntoVu0();
