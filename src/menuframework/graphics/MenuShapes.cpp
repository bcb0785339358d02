/*
 * Turns menu layout nodes and Flash movie shapes into rectangles, pictures, lines, filled polygons
 * and contours, and writes them as drawing packets. Reading a shape stores its points, size and
 * colour; Setup then derives what drawing needs, such as resolved pictures, thick-line outlines or
 * convex pieces; Draw places the result through MenuScreenX, MenuScreenY and MenuScreenZ and
 * reports its box to the view port. Edge lists have no Draw of their own here: their Setup
 * flattens curves into points and adds MenuPolyFill or MenuPolyLine children that do the drawing.
 * Setup therefore has to run after reading and again whenever the edges change.
 */
#include "menuframework/graphics/MenuShapes.h"

#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "menuframework/graphics/ShapeElements.h"
#include "platform/gs/Gs.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "render/frame/DrawList.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/SpritePackets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A POSITION-form value; (0, 0) when it holds no numbers.
NDCPoint ShapePoint(const XmlNode* node, float z) {
    // A missing node gives the same result as an unreadable one: the origin at the depth passed
    // in.
    NDCPoint p(0.0f, 0.0f, z, 1.0f);
    if (node == nullptr) return p;
    float x = 0.0f, y = 0.0f;
    // Both numbers must parse, so "0.5" alone gives (0, 0) and not (0.5, 0). The finite test is
    // needed because sscanf accepts "nan" and "inf", which would otherwise reach the screen
    // conversions.
    if (std::sscanf(node->NodeValue(), "%f,%f", &x, &y) == 2 && std::isfinite(x) && std::isfinite(y)) {
        p.x = x;
        p.y = y;
    }
    return p;
}

// Alpha 128 is opaque, so blending is left out for exactly that value. Other alphas blend,
// including those above it: 125 and 255 both set the bit.
std::uint64_t BlendBit(std::uint32_t rgba) { return (rgba >> 24) == 128 ? 0 : SpritePrim::kBlended; }

int ShapeScreenX(float x, const ViewPort* viewport) { return MenuScreenX(x, viewport); }
int ShapeScreenY(float y, const ViewPort* viewport) { return MenuScreenY(y, viewport); }

// Interpolates one 8-bit channel and returns it at its own bit position, so the results for shifts
// 0, 8, 16 and 24 can be ORed together. From 200 to 100 at t = 0.25 it gives 175. The clamp keeps
// a t outside 0 to 1 from spilling into the neighbouring channel.
std::uint32_t ChannelLerp(std::uint32_t a, std::uint32_t b, float t, int shift) {
    const float ca = static_cast<float>(a >> shift & 0xFF), cb = static_cast<float>(b >> shift & 0xFF);
    return static_cast<std::uint32_t>(std::clamp(ca + t * (cb - ca), 0.0f, 255.0f)) << shift;
}

// Bit 15 of a VIF UNPACK code makes its address relative to TOPS, the half of the VU1 double
// buffer now being filled.
constexpr std::uint32_t kUnpackAtTops = 1u << 15;
constexpr int kFanProgram = 42;

}  // namespace

// The scale is multiplied into the matrix once here, so the points passed through the transform
// need no separate scaling.
MenuShapeTransform::MenuShapeTransform(const MenuGraphic& g, float placeX, float placeY, bool aspect)
    : a(g.m_SR.a * g.m_Scale), b(g.m_SR.b * g.m_Scale), c(g.m_SR.c * g.m_Scale), d(g.m_SR.d * g.m_Scale), x(placeX),
      y(placeY) {
    // Corrects for pixels that are not square by changing the cross terms alone, so a graphic that
    // is scaled but not rotated is unaffected. The two factors are reciprocal (10/7 times 0.7 is
    // 1), which leaves the product b * c, and so the determinant, as it was.
    if (aspect) {
        b *= 10.0f / 7.0f;
        c *= 0.7f;
    }
}

// ---- Pictures and rectangles ----

int BitMapStore::m_CurrentGroupId = 0;

void BitMapStore::Draw(DrawList& list, TextureList* textures) const {
    if (m_pTexture != nullptr) m_pTexture->Draw(list, textures, 0);
}

// 20 by 20 pixels in normalised units.
MenuRect::MenuRect() : MenuRect(20.0f / 512.0f, 20.0f / 512.0f) {}

MenuRect::MenuRect(float width, float height) {
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kRect);
    m_Colour = 239u | 151u << 8 | 3u << 16 | 125u << 24;
    m_Width = width;
    m_Height = height;
}

// The size read replaces the one from the constructor even when WH is missing or malformed, in
// which case it is 0 by 0.
int MenuRect::Read(const XmlNode* node) {
    if (!MenuGraphic::Read(node)) return 0;
    const XmlNode* wh = MenuChildNamed(node, "WH");
    const NDCPoint size = ShapePoint(wh, 0.5f);
    SetWH(size.x, size.y);
    return 1;
}

void MenuRect::Draw(ViewPort* viewport, DrawList& list, TextureList*) {
    float x = 0.0f, y = 0.0f;
    MenuDrawPlace(*this, x, y);
    const float w = m_Width * m_Scale, h = m_Height * m_Scale;
    const std::uint32_t rgba = TransformedColour();
    // Width and height are taken as differences of two converted edges. Converting w or h directly
    // would add the origin offset that is part of a screen coordinate. The rectangle follows
    // m_Scale but not m_SR, so a rotation does not turn it.
    const int x0 = ShapeScreenX(x, viewport), y0 = ShapeScreenY(y, viewport);
    AddSpritePacket(list, FlatSpritePacket(BlendBit(rgba), x0, y0, ShapeScreenX(x + w, viewport) - x0,
                                           ShapeScreenY(y + h, viewport) - y0, MenuScreenZ(m_Depth),
                                           static_cast<int>(rgba & 0xFF), static_cast<int>(rgba >> 8 & 0xFF),
                                           static_cast<int>(rgba >> 16 & 0xFF), static_cast<int>(rgba >> 24)));
    if (viewport) viewport->ReportBox(*this, "rect", x, y, x + w, y + h);
}

MenuBitmap::MenuBitmap() { m_Info = MenuGraphicIds::Record(MenuGraphicIds::kBitmap); }

int MenuBitmap::Read(const XmlNode* node) {
    if (!MenuRect::Read(node)) return 0;
    char name[kNameSize];
    if (ReadValue(node, "LABEL", name, sizeof name)) SetName(name);
    // The picture covers the rectangle read.
    m_TopLeft = NDCPoint();
    // The corners have to agree with the size read, because Setup calls CalcWH, which recomputes
    // the size from them.
    m_BottomRight = NDCPoint(m_Width, m_Height);
    return 1;
}

// A shape of another type leaves the bitmap untouched. The movie gives the corners directly, so
// the position becomes 0 and the corners carry the placement.
void MenuBitmap::ReadSwf(const XML_DRAW_SHAPE* shape) {
    const auto* bitmap = dynamic_cast<const XML_BITMAP*>(shape);
    if (bitmap == nullptr) return;
    SetFlag(kOwnsChildren);
    m_Position.x = m_Position.y = 0.0f;
    m_TopLeft = NDCPoint(bitmap->TOPLEFT.x, bitmap->TOPLEFT.y);
    m_BottomRight = NDCPoint(bitmap->BOTTOMRIGHT.x, bitmap->BOTTOMRIGHT.y);
    SetWH(m_BottomRight.x - m_TopLeft.x, m_BottomRight.y - m_TopLeft.y);
    char name[kNameSize];
    // Takes at most 24 characters of the label and appends "pim", so "logo" becomes "logopim".
    // This is the name Setup looks up.
    std::snprintf(name, sizeof name, "%.24spim", bitmap->LABEL.text);
    SetName(name);
}

// A null name is stored as the empty string. strncpy writes no terminator when the source fills
// the space, so the last byte is set by hand. A name changed after Setup has no effect on the
// picture until Setup runs again.
void MenuBitmap::SetName(const char* name) {
    std::strncpy(m_Name, name ? name : "", kNameSize - 1);
    m_Name[kNameSize - 1] = 0;
}

// Finds the picture by name once, so that Draw needs no lookup. It has to run after the name is
// set and after the picture store has been filed in the shared references; otherwise Draw finds no
// store and shows nothing.
void MenuBitmap::Setup() {
    m_TexId = TexManager::GetTexId(m_Name);
    m_pStore = static_cast<const BitMapStore*>(MenuReferences().ResolveReference(m_Name, kMenuPictureReference));
    CalcWH();
    // Sets red, green and blue to 128, the neutral factor when the GS modulates a texture, and
    // keeps the alpha so that a faded picture stays faded.
    m_Colour = (m_Colour & 0xFF000000u) | 0x808080u;
}

void MenuBitmap::CalcWH() {
    m_Width = m_BottomRight.x - m_TopLeft.x;
    m_Height = m_BottomRight.y - m_TopLeft.y;
}

void MenuBitmap::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_pStore == nullptr || m_pStore->m_pTexture == nullptr) {
        // Only pictures of loaded menus are shown; a missing one draws nothing.
        if (viewport) viewport->LogOnce("no picture for bitmap", m_Name);
        return;
    }
    // The picture goes into the list ahead of the quad that is textured with it.
    m_pStore->Draw(list, textures);
    float px = 0.0f, py = 0.0f;
    MenuDrawPlace(*this, px, py);
    const MenuShapeTransform t(*this, px, py, true);
    // The order is top left, top right, bottom left, bottom right, so the last two corners must
    // not be swapped into a walk around the edge.
    const NDCPoint corners[4] = {m_TopLeft, NDCPoint(m_BottomRight.x, m_TopLeft.y),
                                 NDCPoint(m_TopLeft.x, m_BottomRight.y), m_BottomRight};
    QuadCorner quad[4];
    // The box starts inside out, so the first corner replaces all four limits. It is gathered from
    // transformed corners and therefore encloses a rotated picture.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 4; ++i) {
        const float x = t.X(corners[i]), y = t.Y(corners[i]);
        quad[i] = {ShapeScreenX(x, viewport), ShapeScreenY(y, viewport)};
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    // Blending stays on here even at alpha 128, unlike the flat shapes that go through BlendBit.
    // The depth is an offset from the middle, 0.5, whereas MenuRect passes m_Depth as the depth
    // itself.
    AddSpritePacket(list, QuadPacketSt(SpritePrim::kBlended, TransformedColour(), quad, MenuScreenZ(0.5f + m_Depth)));
    if (viewport) viewport->ReportBox(*this, "bitmap", x0, y0, x1, y1);
}

MenuLine::MenuLine() {
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kLine);
    m_Colour = 0xFFFFFFFFu;
}

// The result of reading ENDPOINT is not checked, so a line without one still counts as read.
int MenuLine::Read(const XmlNode* node) {
    if (!MenuGraphic::Read(node)) return 0;
    m_End.Read(node, "ENDPOINT");
    return 1;
}

void MenuLine::Draw(ViewPort* viewport, DrawList& list, TextureList*) {
    if (m_LineWidth > 1.0f) return;
    float x = 0.0f, y = 0.0f;
    MenuDrawPlace(*this, x, y);
    const std::uint32_t z = MenuScreenZ(0.5f);
    // The end point is an offset from the line's place, not a position of its own. Neither the
    // scale nor the matrix is applied to it.
    const GifVertex v[2] = {{ShapeScreenX(x, viewport), ShapeScreenY(y, viewport), z, m_Colour},
                            {ShapeScreenX(x + m_End.x, viewport), ShapeScreenY(y + m_End.y, viewport), z, m_Colour}};
    AddVertexPacket(list, SpritePrim::kLine | BlendBit(m_Colour), v, 2);
    if (viewport) viewport->ReportBox(*this, "line", x, y, x + m_End.x, y + m_End.y);
}

// ---- Outline shapes ----

MenuOutlineShape::MenuOutlineShape() {
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kOutlineShape);
    m_Colour = 200u | 20u << 8 | 20u << 16 | 255u << 24;
}

void MenuOutlineShape::SetPointCount(int n) {
    // Replaces the whole array: points set earlier are lost, not kept up to the new count. A count
    // outside 0 to kMaxPoints is clamped.
    m_Points.assign(static_cast<std::size_t>(std::clamp(n, 0, kMaxPoints)), NDCPoint());
}

// An index outside the colour array is ignored, so the array has to be sized first, as AddPiece
// does with AllocPointColours.
void MenuOutlineShape::SetPointColour(int index, std::uint32_t colour) {
    if (index >= 0 && index < static_cast<int>(m_PointColours.size()))
        m_PointColours[static_cast<std::size_t>(index)] = colour;
}

// Spreads each transformed colour over four 32-bit words, red first: 0x80E6E6E6 becomes 230, 230,
// 230, 128. The caller's array must hold four words per point colour, which makes one quadword per
// colour for the vector unit.
void MenuOutlineShape::GetPointColours(std::int32_t* out) const {
    for (std::size_t i = 0; i < m_PointColours.size(); ++i) {
        const std::uint32_t c = TransformColour(m_PointColours[i]);
        for (int k = 0; k < 4; ++k) out[i * 4 + static_cast<std::size_t>(k)] = static_cast<std::int32_t>(c >> (8 * k) & 0xFF);
    }
}

// MenuPolyFill::Draw takes its depth from m_Depth and sends z as 0 for its points, so the three
// copies are kept in step here.
void MenuOutlineShape::SetDepth(float z) {
    m_Centre.z = z;
    for (NDCPoint& p : m_Points) p.z = z;
    m_Depth = z;
}

// The centre is the mean of the points, not the middle of the box: (0, 0), (1, 0), (1, 1) give
// about (0.67, 0.33). For a convex ring this mean lies inside, which is what lets MenuPolyFill
// draw it as a fan about the centre.
void MenuOutlineShape::CalcWH() {
    m_Centre.x = m_Centre.y = 0.0f;
    float minX = 100.0f, minY = 100.0f, maxX = -100.0f, maxY = -100.0f;
    const bool colours = (m_Flags & kPointColours) && m_PointColours.size() == m_Points.size();
    std::uint32_t sums[4] = {};
    for (std::size_t i = 0; i < m_Points.size(); ++i) {
        const NDCPoint& p = m_Points[i];
        m_Centre.x += p.x;
        m_Centre.y += p.y;
        if (colours)
            for (int k = 0; k < 4; ++k) sums[k] += m_PointColours[i] >> (8 * k) & 0xFF;
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    if (!m_Points.empty()) {
        const auto n = static_cast<float>(m_Points.size());
        m_Centre.x /= n;
        m_Centre.y /= n;
        // The shape's own colour becomes the average of its point colours, channel by channel and
        // rounded down: 100 and 201 give 150. MenuPolyFill uses it as the colour of the fan's
        // centre.
        if (colours) {
            const auto count = static_cast<std::uint32_t>(m_Points.size());
            m_Colour = 0;
            for (int k = 0; k < 4; ++k) m_Colour |= (sums[k] / count & 0xFF) << (8 * k);
        }
    }
    m_Width = std::fabs(minX - maxX);
    m_Height = std::fabs(minY - maxY);
}

namespace {

// Where the two offset lines meet: p0 + t (p1 - p0) and q0 + u (q1 - q0);
// parallel lines give q0.
NDCPoint OffsetLinesMeet(const NDCPoint& p0, const NDCPoint& p1, const NDCPoint& q0, const NDCPoint& q1) {
    const float dx1 = p1.x - p0.x, dy1 = p1.y - p0.y, dx2 = q1.x - q0.x, dy2 = q1.y - q0.y;
    const float det = dx1 * dy2 - dy1 * dx2;
    // Parallel lines mean the two segments run straight on. In BuildOutline q0 is the shared point
    // moved out along the second normal, which is then the right corner.
    if (std::fabs(det) < 1e-12f) return q0;
    const float t = ((q0.x - p0.x) * dy2 - (q0.y - p0.y) * dx2) / det;
    return NDCPoint(p0.x + t * dx1, p0.y + t * dy1);
}

// The perpendicular (-dy, dx) brought to length h: from (0, 0) to (2, 0) with h = 0.01 it is (0,
// 0.01). Two equal points have no direction and give a zero offset, which avoids a division by
// zero.
NDCPoint SegmentNormal(const NDCPoint& a, const NDCPoint& b, float h) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f) return NDCPoint(0.0f, 0.0f);
    return NDCPoint(-dy / length * h, dx / length * h);
}

}  // namespace

// Gives point i two outline entries, 2i on one side and 2i + 1 on the other, so that consecutive
// pairs form a triangle strip along the line. h is half the thickness. Inner points get mitred
// corners, and the ends of an open line are cut square.
void MenuOutlineShape::BuildOutline(float h) {
    AllocOutline();
    const std::size_t n = m_Points.size();
    if (n == 0) return;
    const auto Mitre = [&](const NDCPoint& prev, const NDCPoint& p, const NDCPoint& next, std::size_t at) {
        const NDCPoint n1 = SegmentNormal(prev, p, h), n2 = SegmentNormal(p, next, h);
        const NDCPoint a0(prev.x + n1.x, prev.y + n1.y), a1(p.x + n1.x, p.y + n1.y);
        const NDCPoint b0(p.x + n2.x, p.y + n2.y), b1(next.x + n2.x, next.y + n2.y);
        // For (0, 0), (1, 0), (1, 1) and h = 0.1 the offset lines are y = 0.1 and x = 0.9. They
        // meet at (0.9, 0.1), and mirroring that through the point gives the other side, (1.1,
        // -0.1).
        NDCPoint v = OffsetLinesMeet(a0, a1, b0, b1);
        m_Outline[at * 2] = NDCPoint(v.x, v.y, p.z);
        m_Outline[at * 2 + 1] = NDCPoint(2.0f * p.x - v.x, 2.0f * p.y - v.y, p.z);
    };
    const auto Cap = [&](const NDCPoint& a, const NDCPoint& b, const NDCPoint& p, std::size_t at) {
        const NDCPoint nn = SegmentNormal(a, b, h);
        m_Outline[at * 2] = NDCPoint(p.x + nn.x, p.y + nn.y, p.z);
        m_Outline[at * 2 + 1] = NDCPoint(p.x - nn.x, p.y - nn.y, p.z);
    };
    if (n == 1) {
        m_Outline[0] = m_Outline[1] = m_Points[0];
        return;
    }
    // A line counts as closed when its last point repeats the first exactly, which takes at least
    // three points.
    const bool closed = n > 2 && m_Points[0].x == m_Points[n - 1].x && m_Points[0].y == m_Points[n - 1].y;
    for (std::size_t i = 1; i + 1 < n; ++i) Mitre(m_Points[i - 1], m_Points[i], m_Points[i + 1], i);
    if (closed) {
        // The last point is a copy of point 0, so the neighbour before point 0 is n - 2. The final
        // pair then repeats the first, so that the strip joins without a gap.
        Mitre(m_Points[n - 2], m_Points[0], m_Points[1], 0);
        m_Outline[(n - 1) * 2] = m_Outline[0];
        m_Outline[(n - 1) * 2 + 1] = m_Outline[1];
    } else {
        Cap(m_Points[0], m_Points[1], m_Points[0], 0);
        Cap(m_Points[n - 2], m_Points[n - 1], m_Points[n - 1], n - 1);
    }
}

// Replaces the points held so far and takes at most kMaxPoints; later ones are dropped. An
// unreadable POINT is kept as (0, 0) and still counts.
void MenuOutlineShape::ReadPoints(const XmlNode* node) {
    m_Points.clear();
    for (const XmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (std::strcmp(c->NodeName(), "POINT") != 0) continue;
        if (static_cast<int>(m_Points.size()) >= kMaxPoints) break;
        m_Points.push_back(ShapePoint(c, m_Position.z));
    }
}

MenuThickLine::MenuThickLine() { m_Info = MenuGraphicIds::Record(MenuGraphicIds::kThickLine); }

int MenuThickLine::Read(const XmlNode* node) {
    if (!MenuGraphic::Read(node)) return 0;
    m_End.Read(node, "ENDPOINT");
    float thickness = 1.0f;
    // The outline is offset to both sides of the line, so half the thickness is stored: 0.02
    // becomes 0.01. Without the element the earlier value stays.
    if (ReadValue(node, "THICKNESS", thickness)) m_HalfWidth = thickness / 2.0f;
    return 1;
}

// The line runs from the graphic's own origin to m_End. The points must be in place before
// BuildOutline, which turns the two of them into the four entries Draw requires. The size comes
// from the points and does not include the thickness.
void MenuThickLine::Setup() {
    m_Points = {NDCPoint(0.0f, 0.0f, m_Position.z), m_End};
    BuildOutline(m_HalfWidth);
    CalcWH();
}

void MenuThickLine::Draw(ViewPort* viewport, DrawList& list, TextureList*) {
    if (m_Outline.size() < 4) return;
    float px = 0.0f, py = 0.0f;
    MenuDrawPlace(*this, px, py);
    const MenuShapeTransform t(*this, px, py, false);
    GifVertex v[4];
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 4; ++i) {
        const NDCPoint& o = m_Outline[static_cast<std::size_t>(i)];
        const float x = t.X(o), y = t.Y(o);
        v[i] = {ShapeScreenX(x, viewport), ShapeScreenY(y, viewport), MenuScreenZ(0.5f), m_Colour};
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    AddVertexPacket(list, SpritePrim::kTriangleStrip | BlendBit(m_Colour), v, 4);
    if (viewport) viewport->ReportBox(*this, "thickline", x0, y0, x1, y1);
}

MenuPolyFill::MenuPolyFill() { m_Info = MenuGraphicIds::Record(MenuGraphicIds::kPolyFill); }

int MenuPolyFill::Read(const XmlNode* node) {
    if (!MenuGraphic::Read(node)) return 0;
    ReadPoints(node);
    return 1;
}

// Sends the polygon to the VU1 fan program as a transform, the centre and the points around it.
// The fan about the mean covers the shape properly when the ring is convex, which is what
// MenuEdgeList::Decompose prepares.
void MenuPolyFill::Draw(ViewPort* viewport, DrawList& list, TextureList*) {
    const int n = PointCount();
    if (n < 2) return;
    // Clears the flag on the graphic itself, so a polygon with too many points stays flat in later
    // frames too, and not just in this one.
    if ((m_Flags & kPointColours) && n > kMaxGradientPoints) m_Flags &= ~std::uint32_t(kPointColours);
    const bool gouraud = (m_Flags & kPointColours) && static_cast<int>(m_PointColours.size()) == n;
    float px = 0.0f, py = 0.0f;
    MenuDrawPlace(*this, px, py);
    const MenuShapeTransform t(*this, px, py, true);
    const std::uint32_t flat = TransformedColour();
    std::vector<std::int32_t> colours(gouraud ? static_cast<std::size_t>(n) * 4 : 0);
    if (gouraud) GetPointColours(colours.data());
    const VuProgramSet* set = VuMicrocodeManager::GetSet(0);
    // Without the program there is nothing to run the data, so the polygon is not drawn.
    const std::uint32_t program = set ? set->MicroAddress(kFanProgram) : kVuNoneMicroAddress;
    if (program == kVuNoneMicroAddress) return;
    // The fan: the centre, every point and the first again; long outlines
    // go as several fans about the same centre.
    const float scale = 512.0f * 16.0f;
    const float matrix[4] = {t.a * scale, t.b * scale, t.c * scale, t.d * scale};
    const float offset[4] = {static_cast<float>(ShapeScreenX(px, viewport)), static_cast<float>(ShapeScreenY(py, viewport)),
                             static_cast<float>(MenuScreenZ(m_Depth)), 0.0f};
    const std::uint64_t prim = SpritePrim::kTriangleFan | (gouraud ? SpritePrim::kGouraud : 0) | BlendBit(flat);
    // Bit 46 of a GIF tag (PRE) makes the GIF take the primitive from the bits starting at 47. The
    // registers per vertex are colour, then position; that order matters because writing XYZ2
    // submits the vertex with the colour current at that moment.
    const std::uint64_t tag = GifTagLow(0, true, 0, 2) | 1ull << 46 | prim << 47;
    const std::uint64_t regs = KVO_GS_RGBAQ | static_cast<std::uint64_t>(KVO_GS_XYZ2) << 4;
    const int perFan = Vu1Programs::kMaxFanVertices - 1;  // points after the centre
    // The n points plus the repeated first make n + 1 to send. Fans advance by one less than they
    // hold, so neighbours share a point and leave no gap. With room for 5 points after the centre
    // and n = 10, the fans hold points 0 to 4, 4 to 8, and 8, 9, 0.
    for (int first = 0; first < n; first += perFan - 1) {
        const int points = std::min(perFan, n + 1 - first);
        if (points < 2) break;
        const int count = points + 1;
        const auto Point = [&](int k) -> const NDCPoint& {
            // The remainder brings index n back to the first point, which closes the ring.
            return m_Points[static_cast<std::size_t>((first + k) % n)];
        };
        const auto ColourOf = [&](int k, std::int32_t out[4]) {
            if (!gouraud) {
                for (int c = 0; c < 4; ++c) out[c] = static_cast<std::int32_t>(flat >> (8 * c) & 0xFF);
            } else if (k < 0) {
                for (int c = 0; c < 4; ++c) out[c] = static_cast<std::int32_t>(flat >> (8 * c) & 0xFF);
            } else {
                std::memcpy(out, &colours[static_cast<std::size_t>((first + k) % n) * 4], 16);
            }
        };
        // A flat polygon sends a single colour row; a shaded one sends a row per vertex, the
        // centre's first.
        const int colourRows = gouraud ? count : 1;
        // The unpack size must equal the quadwords appended below: matrix, offset with flags, GIF
        // tag and count make four, then vertices and colours. A square has 5 points and a centre,
        // so 4 + 6 + 1 = 11 rows flat, or 4 + 6 + 6 = 16 shaded.
        const int rows = 4 + count + colourRows;
        list.OpenCnt(kVifStcycl11, VifUnpackV4_32(static_cast<std::uint32_t>(rows), 0) | kUnpackAtTops);
        list.AppendBytes(matrix, 16);
        std::uint32_t flags = gouraud ? 1u : 0u;
        float head[4];
        std::memcpy(head, offset, 12);
        // The fourth word holds the integer flag bit for bit. It is copied rather than assigned,
        // since an assignment would convert it to a float.
        std::memcpy(&head[3], &flags, 4);
        list.AppendBytes(head, 16);
        list.AppendQuadword(tag, regs);
        list.AppendWords(static_cast<std::uint32_t>(count), 0, 0, 0);
        const float centre[4] = {m_Centre.x, m_Centre.y, 0.0f, 1.0f};
        list.AppendBytes(centre, 16);
        for (int k = 0; k < points; ++k) {
            // The z is 0 because the depth comes from the offset row, the same for the whole
            // polygon.
            const float p[4] = {Point(k).x, Point(k).y, 0.0f, 1.0f};
            list.AppendBytes(p, 16);
        }
        std::int32_t rgba[4];
        ColourOf(-1, rgba);
        list.AppendBytes(rgba, 16);
        if (gouraud)
            for (int k = 0; k < points; ++k) {
                ColourOf(k, rgba);
                list.AppendBytes(rgba, 16);
            }
        list.CloseTag();
        // Starts the program once the data before it has been unpacked, so this tag has to follow
        // the data's tag.
        list.OpenCnt(kVifMscal | program, kVifNop);
        list.CloseTag();
        if (first + points >= n + 1) break;
    }
    if (viewport) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const NDCPoint& p : m_Points) {
            x0 = std::min(x0, t.X(p));
            y0 = std::min(y0, t.Y(p));
            x1 = std::max(x1, t.X(p));
            y1 = std::max(y1, t.Y(p));
        }
        viewport->ReportBox(*this, gouraud ? "polyfill_gouraud" : "polyfill", x0, y0, x1, y1);
    }
}

int MenuPolyLine::Read(const XmlNode* node) {
    if (!MenuPolyFill::Read(node)) return 0;
    float thickness = 0.0f;
    if (ReadValue(node, "THICKNESS", thickness)) m_HalfWidth = thickness / 2.0f;
    return 1;
}

// Joins the points in the order given, n points making n - 1 segments. No closing segment is
// added, so a contour is closed when its last point repeats the first.
void MenuPolyLine::Draw(ViewPort* viewport, DrawList& list, TextureList*) {
    const int n = PointCount();
    if (n < 2) return;
    float px = 0.0f, py = 0.0f;
    MenuDrawPlace(*this, px, py);
    const MenuShapeTransform t(*this, px, py, true);
    const std::uint32_t rgba = TransformedColour();
    std::vector<GifVertex> v(static_cast<std::size_t>(n));
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < n; ++i) {
        const NDCPoint& p = m_Points[static_cast<std::size_t>(i)];
        const float x = t.X(p), y = t.Y(p);
        v[static_cast<std::size_t>(i)] = {ShapeScreenX(x, viewport), ShapeScreenY(y, viewport), MenuScreenZ(0.5f), rgba};
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    AddVertexPacket(list, SpritePrim::kLineStrip | BlendBit(rgba), v.data(), n);
    if (viewport) viewport->ReportBox(*this, "polyline", x0, y0, x1, y1);
}

// ---- Edge lists ----

NDCPoint MenuEdge::Segment(int i) const {
    if (!m_Curved) return m_End;
    const float t = static_cast<float>(i + 1) / 9.0f, s = 1.0f - t;
    return NDCPoint(s * s * m_Start.x + 2.0f * t * s * m_Control.x + t * t * m_End.x,
                    s * s * m_Start.y + 2.0f * t * s * m_Control.y + t * t * m_End.y);
}

MenuEdgeList::MenuEdgeList() { m_Info = MenuGraphicIds::Record(MenuGraphicIds::kEdgeList); }

MenuEdgeList::~MenuEdgeList() = default;

// OFFSET and CONTROL are measured from the graphic's origin, not from the edge before; the
// previous end is kept just as the start of a curve. The point limit counts flattened segments,
// and a curve that does not fit is left out whole.
void MenuEdgeList::ReadEdges(const XmlNode* node) {
    NDCPoint previous(0.0f, 0.0f);
    int points = 0;
    for (const XmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
        const char* name = c->NodeName();
        const std::size_t len = std::strlen(name);
        if (len < 4 || std::strcmp(name + len - 4, "EDGE") != 0) continue;
        MenuEdge e;
        if (std::strcmp(name, "EDGE") == 0) {
            e.m_End = ShapePoint(MenuChildNamed(c, "OFFSET"), 0.5f);
        } else if (std::strcmp(name, "CURVEDEDGE") == 0) {
            e.m_Curved = true;
            e.m_Start = previous;
            e.m_End = ShapePoint(MenuChildNamed(c, "OFFSET"), 0.5f);
            e.m_Control = ShapePoint(MenuChildNamed(c, "CONTROL"), 0.5f);
        } else {
            continue;
        }
        // Shapes from disc data are cut at the point limit.
        if (points + e.SegmentCount() > MenuOutlineShape::kMaxPoints) break;
        points += e.SegmentCount();
        previous = e.m_End;
        m_Edges.push_back(e);
    }
}

int MenuEdgeList::Read(const XmlNode* node) {
    if (node == nullptr) return 0;
    SetFlag(kOwnsChildren);
    // Calls the plain graphic's Read and bypasses the list's, since the children of this node are
    // edges, not graphics.
    MenuGraphic::Read(node);
    const XmlNode* second = MenuChildNamed(node, "COLOUR2");
    if (second != nullptr) {
        // A second colour fills the list with a horizontal gradient.
        int r = 0, g = 0, b = 0, a = 255;
        // The alpha may be left out and is then 255; fewer than three numbers leave the list in
        // one colour.
        if (std::sscanf(second->NodeValue(), "%d,%d,%d,%d", &r, &g, &b, &a) >= 3) {
            m_SecondColour = static_cast<std::uint32_t>(r & 0xFF) | static_cast<std::uint32_t>(g & 0xFF) << 8 |
                             static_cast<std::uint32_t>(b & 0xFF) << 16 | static_cast<std::uint32_t>(a & 0xFF) << 24;
            m_Flags |= kPointColours;
        }
    }
    ReadEdges(node);
    return 1;
}

void MenuEdgeList::ReadSwf(const XML_DRAW_SHAPE* shape) {
    const auto* edges = dynamic_cast<const XML_EDGELIST*>(shape);
    if (edges == nullptr) return;
    // Emptied first because edges are appended below; without this a second movie shape would add
    // to the first. A shape of the wrong type has already returned, with the old edges intact.
    Reset();
    SetFlag(kOwnsChildren);
    m_Position.x = m_Position.y = 0.0f;
    const auto Colour = [](const XML_COLOUR& c) {
        return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
               static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
    };
    m_Colour = Colour(edges->COLOUR);
    m_SecondColour = Colour(edges->COLOUR2);
    if (edges->twoColour) SetFlag(kPointColours);
    // The edges are relative to where the contour starts (POSITION); the
    // graphic stands at 0, so the start goes into its points, which a
    // reset of the graphic's attributes leaves alone.
    const float px = edges->POSITION.x, py = edges->POSITION.y;
    m_StartPoint = NDCPoint(px, py);
    NDCPoint previous(px, py);
    bool first = true;
    int points = 0;
    for (const XML_EDGE* edge : edges->edges) {
        if (first) {
            first = false;
            continue;  // the starting edge
        }
        MenuEdge e;
        // Offsets are made relative to the graphic by adding the contour's start: a start x of
        // 0.25 and an offset of 0.5 give 0.75.
        e.m_End = NDCPoint(px + edge->OFFSET.x, py + edge->OFFSET.y);
        if (const auto* curved = dynamic_cast<const XML_CURVEDEDGE*>(edge)) {
            e.m_Curved = true;
            e.m_Start = previous;
            e.m_Control = NDCPoint(px + curved->CONTROL.x, py + curved->CONTROL.y);
        }
        if (points + e.SegmentCount() > MenuOutlineShape::kMaxPoints) break;
        points += e.SegmentCount();
        previous = e.m_End;
        m_Edges.push_back(e);
    }
}

void MenuEdgeList::Reset() {
    MenuGraphicList::Reset();
    m_Edges.clear();
    m_Segments.clear();
    m_StartPoint = NDCPoint(0.0f, 0.0f);
}

void MenuEdgeList::Flatten() {
    m_Segments.clear();
    for (const MenuEdge& e : m_Edges)
        for (int i = 0; i < e.SegmentCount(); ++i) m_Segments.push_back(e.Segment(i));
}

// Measures the flattened points, so Flatten has to run first. The left edge is kept as the zero
// point of the gradient in AddPiece.
void MenuEdgeList::CalcWH() {
    float minX = 10.0f, minY = 10.0f, maxX = -10.0f, maxY = -10.0f;
    for (const NDCPoint& p : m_Segments) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    m_Width = maxX - minX;
    m_Height = maxY - minY;
    m_GradientX = minX;
}

void MenuEdgeList::Setup() {
    // Drops the list's state through the base class on purpose: this class's own Reset would also
    // clear the edges that are about to be flattened. The width must be known before Decompose,
    // because AddPiece colours by it.
    MenuGraphicList::Reset();
    Flatten();
    CalcWH();
    Decompose(m_Segments);
}

// Adds one convex piece as a child. Gradient colours are worked out here, so a later change to
// either colour needs a new Setup.
void MenuEdgeList::AddPiece(const std::vector<NDCPoint>& points) {
    auto* piece = new MenuPolyFill;
    piece->m_Points = points;
    piece->m_Colour = m_Colour;
    if (m_Flags & kPointColours) {
        piece->m_Flags |= kPointColours;
        piece->AllocPointColours();
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The position across the whole list, not the piece, so the gradient runs on unbroken
            // from piece to piece. With a left edge of 0.1 and a width of 0.5, x = 0.225 gives t =
            // 0.25. A list without width takes the first colour.
            const float t = m_Width > 0.0f ? (points[i].x - m_GradientX) / m_Width : 0.0f;
            std::uint32_t c = 0;
            for (int k = 0; k < 4; ++k) c |= ChannelLerp(m_Colour, m_SecondColour, t, 8 * k);
            piece->SetPointColour(static_cast<int>(i), c);
        }
    }
    // With a colour per point the set-up makes the centre their average.
    piece->Setup();
    Add(piece);
}

namespace {

// The cross product of two successive steps: positive when the ring turns the same way as a ring
// of positive area, 0 when it runs straight on. (0, 0), (1, 0), (1, 1) give 1.
float RingCross(const NDCPoint& p, const NDCPoint& q, const NDCPoint& r) {
    return (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
}

}  // namespace

// Splits the ring into convex pieces by cutting off a convex run at an inward corner and treating
// both parts the same way. The ring is taken by value because it is reversed and rotated here.
void MenuEdgeList::Decompose(std::vector<NDCPoint> ring) {
    if (ring.size() < 3) return;
    float area = 0.0f;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const NDCPoint& a = ring[(i + ring.size() - 1) % ring.size()];
        const NDCPoint& b = ring[i];
        area += a.x * b.y - b.x * a.y;
    }
    // The sum is twice the signed area. Making it positive fixes the direction, so that a negative
    // cross product means an inward corner in the tests below.
    if (area < 0.0f) std::reverse(ring.begin(), ring.end());
    const int n = static_cast<int>(ring.size());
    // Wraps indexes from either side, as s below can go negative: -1 is the last point.
    const auto At = [&](int i) -> const NDCPoint& { return ring[static_cast<std::size_t>(((i % n) + n) % n)]; };
    const auto Convex = [&](int p, int q, int r) { return RingCross(At(p), At(q), At(r)) >= 0.0f; };
    // A self-crossing ring may never offer a cut: after one full turn what
    // is left is drawn as one fan.
    for (int turn = 0; turn < n; ++turn) {
        int e = 0;
        while (e < n && Convex(e - 1, e, e + 1)) ++e;
        // No inward corner was found, so the ring is convex and makes one piece.
        if (e == n) {
            AddPiece(ring);
            return;
        }
        // From the inward corner e the run grows backwards while adding s keeps it convex at e, at
        // s and at s + 1. The points taken are s + 1 to e.
        int s = e - 2;
        int taken = 2;  // e - 1 and e
        while (taken < n && Convex(e - 1, e, s) && Convex(e, s, s + 1) && Convex(s, s + 1, s + 2)) {
            --s;
            ++taken;
        }
        const bool whole = taken >= n;
        const bool wraps = e == 0 && ((s + 1) % n + n) % n == n - 1;
        if (whole || wraps || taken < 3) {
            // No usable cut from this corner. Moving the last point to the front makes the next
            // search start elsewhere and may find another inward corner first.
            std::rotate(ring.begin(), ring.end() - 1, ring.end());
            continue;
        }
        std::vector<NDCPoint> run, rest;
        // Both parts keep the ends of the cut, e and s + 1, so their sizes add up to n + 2. As the
        // run has at least 3 points and fewer than n, both are smaller than the ring and the
        // recursion ends. The L shape (0,0), (2,0), (2,1), (1,1), (1,2), (0,2) has e = 3 and s =
        // -1, and splits into two pieces of 4 points along (0,0) to (1,1).
        for (int i = s + 1; i <= e; ++i) run.push_back(At(i));
        for (int i = e; i <= s + 1 + n; ++i) rest.push_back(At(i));
        Decompose(std::move(run));
        Decompose(std::move(rest));
        return;
    }
    AddPiece(ring);
}

MenuEdgeListLine::MenuEdgeListLine() { m_Info = MenuGraphicIds::Record(MenuGraphicIds::kEdgeListLine); }

int MenuEdgeListLine::Read(const XmlNode* node) {
    if (!MenuEdgeList::Read(node)) return 0;
    float thickness = 0.02f;
    if (ReadValue(node, "THICKNESS", thickness)) m_HalfWidth = thickness / 2.0f;
    return 1;
}

void MenuEdgeListLine::ReadSwf(const XML_DRAW_SHAPE* shape) {
    MenuEdgeList::ReadSwf(shape);
    if (const auto* line = dynamic_cast<const XML_EDGELISTLINE*>(shape)) m_HalfWidth = line->THICKNESS.value / 2.0f;
}

// Follows MenuEdgeList::Setup but keeps the contour as one open line in place of filled pieces, so
// the ring is not decomposed. The line takes the list's first colour and has no gradient.
void MenuEdgeListLine::Setup() {
    MenuGraphicList::Reset();
    Flatten();
    CalcWH();
    auto* line = new MenuPolyLine;
    // An outline is drawn from its start: without it the first edge is lost.
    if (!m_Segments.empty()) line->m_Points.push_back(m_StartPoint);
    // The flattened points are ends of segments, so with the start in front, k segments give k + 1
    // points.
    line->m_Points.insert(line->m_Points.end(), m_Segments.begin(), m_Segments.end());
    line->m_Colour = m_Colour;
    line->m_HalfWidth = m_HalfWidth;
    line->Setup();
    Add(line);
}
