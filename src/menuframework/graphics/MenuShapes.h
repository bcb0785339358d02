// The leaf graphics of the menus besides texts: pictures, rectangles, thin
// and thick lines, filled polygons, poly-lines and the edge lists that turn
// a path of straight and curved edges into filled convex pieces or a line.
//
// A rotated shape's 2 x 2 matrix is scaled by the graphic's scale and its
// off-diagonal terms corrected for the screen's aspect (b x 10/7, c x 0.7);
// a point p becomes (a p.x + c p.y, b p.x + d p.y) plus the graphic's place.
// Rectangles, lines and fans blend unless their alpha is exactly 128.
#pragma once

#include "menuframework/graphics/MenuGraphic.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Texture;

// One loaded menu picture.
class BitMapStore {
public:
    explicit BitMapStore(Texture* texture) : m_pTexture(texture), m_GroupId(m_CurrentGroupId) {}
    virtual ~BitMapStore() = default;
    void Draw(DrawList& list, TextureList* textures) const;
    Texture* m_pTexture;
    int m_GroupId;
    static int m_CurrentGroupId;
};

class MenuRect : public MenuGraphic {
public:
    MenuRect();
    MenuRect(float width, float height);
    int Read(const XmlNode* node) override;
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    // A rectangle keeps the size it was given (a list measuring its
    // children must not wipe it).
    void CalcWH() override {}
    void SetWH(float width, float height) {
        m_Width = width;
        m_Height = height;
    }
    float m_Depth = 0.5f;
};

class MenuBitmap : public MenuRect {
public:
    static constexpr std::size_t kNameSize = 28;
    MenuBitmap();
    int Read(const XmlNode* node) override;
    void ReadSwf(const XML_DRAW_SHAPE* shape) override;
    void Setup() override;
    void CalcWH() override;
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    void SetName(const char* name);
    const char* GetName() const { return m_Name; }

    NDCPoint m_TopLeft, m_BottomRight;
    char m_Name[kNameSize] = {};
    int m_TexId = 0;
    const BitMapStore* m_pStore = nullptr;
};

class MenuLine : public MenuGraphic {
public:
    MenuLine();
    int Read(const XmlNode* node) override;
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    NDCPoint m_End;
    float m_LineWidth = 1.0f;
};

class MenuOutlineShape : public MenuGraphic {
public:
    // Shapes from disc data hold at most this many points.
    static constexpr int kMaxPoints = 4096;
    MenuOutlineShape();
    void Setup() override { CalcWH(); }
    void CalcWH() override;
    void SetDepth(float z) override;

    void SetPointCount(int n);
    void AllocOutline() { m_Outline.assign(m_Points.size() * 2, NDCPoint()); }
    void AllocPointColours() { m_PointColours.assign(m_Points.size(), m_Colour); }
    void SetPointColour(int index, std::uint32_t colour);
    // Each point colour through the colour transform as r, g, b, a.
    void GetPointColours(std::int32_t* out) const;
    // The two sides of a line of half width h through the points (mitred
    // joints; a closed shape is mitred at its first point too).
    void BuildOutline(float halfWidth);
    int PointCount() const { return static_cast<int>(m_Points.size()); }

    std::vector<NDCPoint> m_Outline;
    std::vector<NDCPoint> m_Points;
    NDCPoint m_Centre;
    std::vector<std::uint32_t> m_PointColours;
    float m_Depth = 0.5f;

protected:
    // Reads every POINT child (a POSITION-form value) in order.
    void ReadPoints(const XmlNode* node);
};

class MenuThickLine : public MenuOutlineShape {
public:
    MenuThickLine();
    int Read(const XmlNode* node) override;
    void Setup() override;
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    NDCPoint m_End;
    float m_HalfWidth = 0.5f;
};

class MenuPolyFill : public MenuOutlineShape {
public:
    // More gradient points than this draw in one colour.
    static constexpr int kMaxGradientPoints = 120;
    MenuPolyFill();
    int Read(const XmlNode* node) override;
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
};

class MenuPolyLine : public MenuPolyFill {
public:
    int Read(const XmlNode* node) override;
    void Setup() override { CalcWH(); }
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    float m_HalfWidth = 0.0f;
};

// One edge of an edge list: its end point, or for a curved edge the nine
// points of its quadratic curve from the previous edge's end.
struct MenuEdge {
    NDCPoint m_End, m_Start, m_Control;
    bool m_Curved = false;
    int SegmentCount() const { return m_Curved ? 9 : 1; }
    NDCPoint Segment(int i) const;
};

class MenuEdgeList : public MenuGraphicList {
public:
    MenuEdgeList();
    ~MenuEdgeList() override;
    int Read(const XmlNode* node) override;
    using MenuGraphicList::ReadSwf;
    void ReadSwf(const XML_DRAW_SHAPE* shape) override;
    void Reset() override;
    void Setup() override;
    void CalcWH() override;

    // The segment end points of every edge, in order.
    void Flatten();
    // Splits a ring of points into convex pieces, each a filled child.
    void Decompose(std::vector<NDCPoint> ring);
    void AddPiece(const std::vector<NDCPoint>& points);
    const std::vector<NDCPoint>& Segments() const { return m_Segments; }

    std::vector<MenuEdge> m_Edges;
    std::vector<NDCPoint> m_Segments;
    // Where the first edge starts (an outline is drawn from here).
    NDCPoint m_StartPoint{0.0f, 0.0f};
    float m_GradientX = 0.0f;

protected:
    void ReadEdges(const XmlNode* node);
};

class MenuEdgeListLine : public MenuEdgeList {
public:
    MenuEdgeListLine();
    int Read(const XmlNode* node) override;
    void ReadSwf(const XML_DRAW_SHAPE* shape) override;
    void Setup() override;
    float m_HalfWidth = 0.01f;
};

// The aspect-corrected transform of a point about a graphic's place.
struct MenuShapeTransform {
    float a, b, c, d, x, y;
    MenuShapeTransform(const MenuGraphic& g, float placeX, float placeY, bool aspect);
    float X(const NDCPoint& p) const { return x + a * p.x + c * p.y; }
    float Y(const NDCPoint& p) const { return y + b * p.x + d * p.y; }
};
