// A bounding volume: the eight corner points of a box (x, y, z, 1), read
// from the "BOX" child of a labelled element of a mesh or scene description
// or made from extents. Meshes, the scene and the cloth hold them; the
// visibility test runs against the view volume the scene loads into vector
// unit 0 before each drawing pass (SetupVolumeCulling, then
// LoadVolumeCullingIntoVu0).
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class Camera;
class XmlNode;

// Answers of the visibility tests: the vector-unit test says outside or
// visible (kVolumeCrossing); the host's plane test also tells inside.
constexpr int kVolumeOutside = 0;
constexpr int kVolumeInside = 2;
constexpr int kVolumeCrossing = 5;
constexpr int kVolumeVisible = kVolumeCrossing;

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
    // Against the view volume loaded into vector unit 0, the points moved by
    // the world matrix when one is given (program 11, else 12, run to its
    // end): kVolumeOutside when every corner lies outside one plane, else
    // kVolumeVisible. Conservative: a box that may touch the view is never
    // outside, and a test that cannot run says visible.
    int Visible(const Matrix44* world = nullptr) const;
    // The same test on the host, reading the planes from vector unit 0:
    // kVolumeOutside, kVolumeInside when all corners lie inside every plane,
    // else kVolumeCrossing (the programs' reference).
    int VisibleOnHost(const Matrix44* world = nullptr) const;

    int m_Count = kPoints;
    alignas(128) Vec4 m_Points[kPoints];
};

// The camera's five culling planes (unit normal, d; a point is inside when
// n . p + d <= 0 for all) for its viewport, kept for the next load.
void SetupVolumeCulling(const Camera& camera);
// Copies them into vector unit 0's data memory, vectors 0-4.
void LoadVolumeCullingIntoVu0();

// The micro address of the box test with or without a matrix (programs 11
// and 12 of vector unit 0's set), made resident when it is not; the none
// address when the microcode cannot hold it.
std::uint32_t VolumeTestProgram(bool withMatrix);
// Starts the test at a program's address without waiting: the eight points
// go into vector unit 0 quadwords 10-17 and the matrix's rows, when given,
// into VF04-VF07. False when the program could not be started.
bool StartVolumeTest(std::uint32_t program, const Volume& volume, const Matrix44* world);
// Waits for the started test and returns kVolumeVisible or kVolumeOutside.
int CollectVolumeTest();
