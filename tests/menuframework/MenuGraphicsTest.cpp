// The menu graphics: lists, transforms and inheritance, the outline and
// edge-list geometry, layouts read from compiled XML, and the packets drawn.
#include "foundation/XmlFile.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/graphics/MenuString.h"
#include "menuframework/graphics/ShapeElements.h"
#include "render/frame/DrawList.h"
#include "render/nodes/SpritePackets.h"
#include "platform/vu/VuMemory.h"
#include "platform/vu/programs/Vu1Programs.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Twice the signed area of a piece (positive: the ring's own turn).
float Area2(const std::vector<NDCPoint>& p) {
    // The cross products of neighbouring corners are summed. For the unit square (0,0), (1,0),
    // (1,1), (0,1) the four terms are 0, 1, 1 and 0, giving 2, twice its area; the same ring
    // listed backwards gives -2.
    float a = 0.0f;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const NDCPoint& u = p[i];
        // The modulo pairs the last point with the first, so a ring is passed without repeating
        // its first point.
        const NDCPoint& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a;
}

// A piece is convex here when no corner turns clockwise. The direction matters: a square listed
// clockwise fails, so this also checks the order in which the pieces are wound.
bool IsConvex(const std::vector<NDCPoint>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Adding the size before taking 1 away keeps the unsigned index from wrapping at i = 0;
        // with four points the corner before 0 is (0 + 4 - 1) % 4 = 3.
        const NDCPoint& a = p[(i + p.size() - 1) % p.size()];
        const NDCPoint& b = p[i];
        const NDCPoint& c = p[(i + 1) % p.size()];
        // This is the cross product of the edges into and out of b. The small negative limit lets
        // three points in a straight line pass despite float rounding.
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) < -1e-6f) return false;
    }
    return true;
}

// The points are copied out, so the result does not depend on the list living on. The static_cast
// is unchecked: call this on lists filled by Decompose, whose children are MenuPolyFill pieces.
std::vector<std::vector<NDCPoint>> Pieces(const MenuEdgeList& list) {
    std::vector<std::vector<NDCPoint>> out;
    for (const MenuGraphic* g : list.Children()) out.push_back(static_cast<const MenuPolyFill*>(g)->m_Points);
    return out;
}

// The ring goes straight to Decompose, without edges or Flatten, so a test can give the exact
// corners to be split.
std::unique_ptr<MenuEdgeList> RingList(const std::vector<NDCPoint>& ring) {
    auto list = std::make_unique<MenuEdgeList>();
    list->Decompose(ring);
    return list;
}

}  // namespace

TEST(MenuGraphic, TransformsAndFlagsReachEveryGraphicDownAList) {
    MenuGraphicList outer;
    // The inner list and the rectangle are on the heap because a list with kOwnsChildren set
    // deletes its children; the instance test further down clears that flag for children on the
    // stack.
    auto* inner = new MenuGraphicList;
    auto* rect = new MenuRect;
    inner->Add(rect);
    outer.Add(inner);
    EXPECT_EQ(rect->GetParent(), inner);
    EXPECT_EQ(inner->GetParent(), &outer);

    // The flag is set two levels above the rectangle, so it must pass through the inner list to
    // arrive.
    outer.SetFlag(MenuGraphic::kHidden);
    EXPECT_TRUE(rect->m_Flags & MenuGraphic::kHidden);
    outer.RemoveFlag(MenuGraphic::kHidden);
    EXPECT_FALSE(rect->m_Flags & MenuGraphic::kHidden);

    // Two identity transforms combine to multipliers of 254; offsets add and clamp.
    CXFORM half;
    // The alpha multiplier is out of 256 with whole-number shifts: 255 becomes 128 x 255 >> 8 =
    // 127 after the first combine and 128 x 127 >> 8 = 63 after the second. The red offset would
    // reach 400 and stops at 255.
    half.aMul = 128;
    half.rAdd = 200;
    outer.CombineCXF(&half);
    outer.CombineCXF(&half);
    EXPECT_EQ(rect->m_Cxf.aMul, (128 * ((128 * 255) >> 8)) >> 8);
    EXPECT_EQ(rect->m_Cxf.rAdd, 255);
    // Identity multipliers are 255, not 256, so each combine loses a little: 255 x 255 >> 8 = 254.
    // Expected colours must allow for how many transforms were combined.
    const CXFORM identity;
    const CXFORM twice = MenuGraphic::Combine(identity, identity);
    EXPECT_EQ(twice.rMul, 254);

    // A colour through a transform: red offset + red x multiplier / 256; the
    // alpha doubled through its 128 scale and halved again for the display.
    MenuRect r;
    // Red is in the lowest byte and alpha in the highest. Through the identity 100, 50 and 10 come
    // out as 99, 49 and 9, since the division by 256 drops the fraction.
    r.m_Colour = 100u | 50u << 8 | 10u << 16 | 128u << 24;
    EXPECT_EQ(r.TransformedColour(), (100u * 255 / 256) | (50u * 255 / 256) << 8 | (10u * 255 / 256) << 16 | 128u << 24);
    CXFORM faded;
    faded.aMul = 64;
    faded.rAdd = 20;
    r.SetColourCXF(&faded);
    // Red is 20 + 99 = 119; below, alpha is 128 x 64 / 128 / 2 = 32.
    EXPECT_EQ(r.TransformedColour() & 0xFF, 20u + 100u * 255 / 256);
    EXPECT_EQ(r.TransformedColour() >> 24, 128u * 64 / 128 / 2);

    // Class records: ids and ancestry.
    EXPECT_TRUE(outer.IsA(MenuGraphicIds::kList));
    EXPECT_TRUE(MenuBitmap().IsA(MenuGraphicIds::kRect));
    // IsDerivedFrom looks at the ancestors alone, so a bitmap's record answers no for the bitmap
    // id itself; IsA is the test that includes the class.
    EXPECT_FALSE(MenuBitmap().m_Info->IsDerivedFrom(MenuGraphicIds::kBitmap));
    EXPECT_TRUE(MenuEdgeListLine().IsA(MenuGraphicIds::kList));
}

TEST(MenuGraphic, ListsMeasureTheirWidestAndTallestChildAndInsertInOrder) {
    MenuGraphicList outer;
    auto* inner = new MenuGraphicList;
    // One child is the widest and the other the tallest, so the list's 0.3 x 0.4 matches neither:
    // the two sizes are taken separately.
    inner->Add(new MenuRect(0.3f, 0.1f));
    inner->Add(new MenuRect(0.1f, 0.4f));
    outer.Add(inner);
    auto* wide = new MenuRect(0.5f, 0.05f);
    outer.Add(wide);
    // Measuring the outer list measures the inner one on the way, as the checks on the inner list
    // show without a CalcWH call of its own.
    outer.CalcWH();
    EXPECT_FLOAT_EQ(inner->Width(), 0.3f);
    EXPECT_FLOAT_EQ(inner->Height(), 0.4f);
    EXPECT_FLOAT_EQ(outer.Width(), 0.5f);
    EXPECT_FLOAT_EQ(outer.Height(), 0.4f);

    auto* first = new MenuRect;
    outer.AddBefore(first, inner);
    EXPECT_EQ(outer.First(), first);
    MenuRect stranger;
    // The unique_ptr keeps ownership because AddBefore does not take the graphic when its anchor
    // is not a child. After a successful insert the list would own it and a second owner would
    // delete it twice.
    auto lost = std::make_unique<MenuRect>();
    outer.AddBefore(lost.get(), &stranger);  // not a child: nothing inserted
    EXPECT_EQ(outer.Count(), 3);
    // Remove unlinks the child without deleting it, which is why the caller deletes it two lines
    // down.
    outer.Remove(wide);
    EXPECT_EQ(outer.Last(), inner);
    delete wide;

    // A list without a stream hands its children to its parent when pruned.
    outer.PruneChildren();
    // Before pruning the list holds the new first rectangle and the inner list; the inner list's
    // two rectangles take its place, giving 1 + 2 = 3.
    EXPECT_EQ(outer.Count(), 3);
    EXPECT_EQ(outer.Last()->GetParent(), &outer);
}

TEST(MenuGraphic, RotatedPointsAreCorrectedForTheScreenAspect) {
    MenuPolyFill shape;
    shape.SetRotation(static_cast<float>(M_PI / 2));
    shape.m_Scale = 2.0f;
    // The transform is fixed at construction from the shape's rotation and scale and the given
    // origin; the last argument switches the aspect correction on. X and Y each take the whole
    // point because a rotation mixes both coordinates.
    const MenuShapeTransform t(shape, 0.5f, 0.25f, true);
    // (1, 0) turned a quarter: b = -sin x scale x 10/7; c = sin x scale x 0.7.
    const NDCPoint p(0.1f, 0.0f);
    EXPECT_NEAR(t.X(p), 0.5f, 1e-6f);
    // With the numbers put in: 0.25 - 0.1 x 2 x 10/7 is about -0.0357. The X case below uses the
    // reciprocal factor, 0.5 + 0.1 x 2 x 0.7 = 0.64.
    EXPECT_NEAR(t.Y(p), 0.25f - 0.1f * 2.0f * 10.0f / 7.0f, 1e-6f);
    const NDCPoint q(0.0f, 0.1f);
    EXPECT_NEAR(t.X(q), 0.5f + 0.1f * 2.0f * 0.7f, 1e-6f);
    EXPECT_NEAR(t.Y(q), 0.25f, 1e-6f);
    const MenuShapeTransform plain(shape, 0.0f, 0.0f, false);
    // Without the correction the quarter turn gives just the scaled length, -0.1 x 2 = -0.2.
    EXPECT_NEAR(plain.Y(p), -0.2f, 1e-6f);
}

TEST(MenuOutlineShape, OutlinesMitreInnerAndClosedJointsAndKeepParallelOnes) {
    MenuOutlineShape line;
    // An L: (0,0) -> (1,0) -> (1,1); half width 0.1.
    line.m_Points = {NDCPoint(0, 0), NDCPoint(1, 0), NDCPoint(1, 1)};
    line.BuildOutline(0.1f);
    // Each input point i yields a pair, at 2i on the left of the direction of travel and 2i + 1 on
    // the right, so three points make six.
    ASSERT_EQ(line.m_Outline.size(), 6u);
    // Ends are square: the normal (0, 0.1) of the first segment.
    EXPECT_NEAR(line.m_Outline[0].y, 0.1f, 1e-6f);
    EXPECT_NEAR(line.m_Outline[1].y, -0.1f, 1e-6f);
    // The inner joint where both offset lines meet, mirrored through the point.
    EXPECT_NEAR(line.m_Outline[2].x, 0.9f, 1e-6f);
    // The left offset lines are y = 0.1 for the first segment and x = 0.9 for the second, meeting
    // at (0.9, 0.1). Mirrored through the joint (1, 0), that gives (1.1, -0.1).
    EXPECT_NEAR(line.m_Outline[2].y, 0.1f, 1e-6f);
    EXPECT_NEAR(line.m_Outline[3].x, 1.1f, 1e-6f);
    EXPECT_NEAR(line.m_Outline[3].y, -0.1f, 1e-6f);
    EXPECT_NEAR(line.m_Outline[4].x, 0.9f, 1e-6f);

    // Straight on through a middle point: the parallel joint takes the offset start.
    MenuOutlineShape straight;
    // Both segments have the same offset line, so there is no single crossing to compute; the
    // joint falls back to (1, 0) plus the normal (0, 0.1).
    straight.m_Points = {NDCPoint(0, 0), NDCPoint(1, 0), NDCPoint(2, 0)};
    straight.BuildOutline(0.1f);
    EXPECT_NEAR(straight.m_Outline[2].x, 1.0f, 1e-6f);
    EXPECT_NEAR(straight.m_Outline[2].y, 0.1f, 1e-6f);

    // A closed square is mitred at its first point as well.
    MenuOutlineShape square;
    // Repeating the first point at the end is what marks the shape as closed. Left open, the
    // outline would start square at (0, 0.1) instead of at the mitre (0.1, 0.1).
    square.m_Points = {NDCPoint(0, 0), NDCPoint(1, 0), NDCPoint(1, 1), NDCPoint(0, 1), NDCPoint(0, 0)};
    square.BuildOutline(0.1f);
    EXPECT_NEAR(square.m_Outline[0].x, 0.1f, 1e-6f);
    EXPECT_NEAR(square.m_Outline[0].y, 0.1f, 1e-6f);
    // Five points make ten outline points, so index 8 starts the last pair; it must match index 0
    // for the outline to join up.
    EXPECT_NEAR(square.m_Outline[8].x, square.m_Outline[0].x, 1e-6f);

    // No points: the size comes out as 200 x 200.
    MenuOutlineShape empty;
    empty.CalcWH();
    EXPECT_FLOAT_EQ(empty.Width(), 200.0f);
}

TEST(MenuEdgeList, ACurvedEdgeFlattensToNinePointsEndingAtItsOffset) {
    MenuEdgeList list;
    MenuEdge start;
    // The first edge is a straight one whose end supplies the starting point of the outline; the
    // curve then runs on from it.
    start.m_End = NDCPoint(0, 0);
    MenuEdge curve;
    curve.m_Curved = true;
    curve.m_Start = NDCPoint(0, 0);
    curve.m_Control = NDCPoint(0.5f, 1.0f);
    curve.m_End = NDCPoint(1, 0);
    list.m_Edges = {start, curve};
    list.Flatten();
    // One point comes from the starting edge and nine from the curve, at t = 1/9 up to 9/9. The
    // curve's own start is not added a second time.
    ASSERT_EQ(list.Segments().size(), 10u);
    EXPECT_FLOAT_EQ(list.Segments().back().x, 1.0f);
    EXPECT_FLOAT_EQ(list.Segments().back().y, 0.0f);
    // B(1/9) = 2 (1/9)(8/9) control + (1/9)^2 end.
    EXPECT_NEAR(list.Segments()[1].y, 2.0f * (1.0f / 9) * (8.0f / 9), 1e-6f);
    // The numbers are 8/81 + 1/81 = 1/9 for x, and 16/81 for y in the check before.
    EXPECT_NEAR(list.Segments()[1].x, 2.0f * (1.0f / 9) * (8.0f / 9) * 0.5f + 1.0f / 81, 1e-6f);
    list.CalcWH();
    EXPECT_NEAR(list.Width(), 1.0f, 1e-6f);
    // The size comes from the flattened points: the true curve peaks at 0.5 for t = 1/2, which
    // lies between two samples, while t = 4/9 gives 2 x 4/9 x 5/9 = 40/81.
    EXPECT_NEAR(list.Height(), 40.0f / 81.0f, 1e-6f);  // the highest of the nine points (t = 4/9)
}

TEST(MenuEdgeList, RingsSplitIntoConvexPiecesThatCoverThemExactly) {
    struct Case {
        const char* name;
        std::vector<NDCPoint> ring;
        int pieces;  // -1: any number
    };
    // Ten points at steps of 36 degrees alternate between radius 1.0 and 0.4, so every second
    // corner is concave and has to be cut away.
    std::vector<NDCPoint> star;
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 ? 0.4f : 1.0f, a = static_cast<float>(i) * static_cast<float>(M_PI) / 5.0f;
        star.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    // The two L rings are the same shape listed in opposite directions. Both must give two pieces,
    // and both cover a doubled area of 6.
    const Case cases[] = {
        {"square", {NDCPoint(0, 0), NDCPoint(1, 0), NDCPoint(1, 1), NDCPoint(0, 1)}, 1},
        {"L", {NDCPoint(0, 0), NDCPoint(2, 0), NDCPoint(2, 1), NDCPoint(1, 1), NDCPoint(1, 2), NDCPoint(0, 2)}, 2},
        {"L backwards", {NDCPoint(0, 2), NDCPoint(1, 2), NDCPoint(1, 1), NDCPoint(2, 1), NDCPoint(2, 0), NDCPoint(0, 0)}, 2},
        {"star", star, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = RingList(c.ring);
        const auto pieces = Pieces(*list);
        if (c.pieces >= 0) {
            EXPECT_EQ(static_cast<int>(pieces.size()), c.pieces);
        }
        float covered = 0.0f;
        for (const auto& p : pieces) {
            EXPECT_TRUE(IsConvex(p));
            // A positive area is required for the backwards ring too, so Decompose has to bring
            // every ring to the same turn before cutting.
            EXPECT_GT(Area2(p), 0.0f);
            covered += Area2(p);
        }
        // The pieces' areas add up to the ring's: no gaps, no overlaps.
        EXPECT_NEAR(covered, std::fabs(Area2(c.ring)), 1e-4f);
    }
    // A ring crossing itself never offers a cut: it ends as one fan.
    const auto bow = RingList({NDCPoint(0, 0), NDCPoint(1, 1), NDCPoint(1, 0), NDCPoint(0, 1),
                                       NDCPoint(0.5f, 0.2f)});
    // Neither convexity nor area can be asked of a crossing ring; what is checked is that
    // Decompose comes to an end and still leaves something to draw.
    EXPECT_GE(bow->Count(), 1);
}

TEST(MenuLayout, ReadingMakesTheKnownShapesAndLeavesMissingValuesAlone) {
    const std::vector<std::uint8_t> image = testsupport::CompileXml(R"(<LAYOUT>
  <POSITION>0.1,0.2,0.9</POSITION>
  <SHAPES>
    <RECT><POSITION>0.5,0.5</POSITION><COLOUR>10,20,30</COLOUR></RECT>
    <RECT><WH>0.2,0.1</WH></RECT>
    <POINT><POSITION>0,0</POSITION></POINT>
    <MYSTERY/>
    <POLYFILL><POINT>0.1,0.1</POINT><POINT/><POINT>0.2,0</POINT></POLYFILL>
    <GROUP><SHAPES><LINE><ENDPOINT><POSITION>0.1,0</POSITION></ENDPOINT></LINE></SHAPES></GROUP>
    <SKU_ALTERATION>
      <RECT><SKU>0</SKU><WH>0.3,0.3</WH></RECT>
      <RECT><SKU>3</SKU><WH>0.4,0.4</WH></RECT>
      <RECT><WH>0.5,0.5</WH></RECT>
    </SKU_ALTERATION>
    <EDGELIST><EDGE><OFFSET>0,0</OFFSET></EDGE><EDGE><OFFSET>1,0</OFFSET></EDGE><EDGE/><EDGE><OFFSET>1,1</OFFSET></EDGE></EDGELIST>
  </SHAPES>
</LAYOUT>)");
    ASSERT_FALSE(image.empty());
    XmlFile file;
    // The compiled image is const, so Attach is given a writable copy, which stays alive as long
    // as the file is read.
    std::vector<std::uint8_t> copy = image;
    ASSERT_TRUE(file.Attach(copy.data(), copy.size()));
    MenuGraphicList list;
    // The depth is set beforehand so that the 0.9 in the layout's POSITION would show if Read
    // stored it.
    list.m_Position.z = 0.5f;
    ASSERT_EQ(list.Read(file.RootNode()), 1);
    EXPECT_FLOAT_EQ(list.m_Position.x, 0.1f);
    EXPECT_FLOAT_EQ(list.m_Position.z, 0.5f);  // the depth stays
    // Eight elements stand under SHAPES. POINT and MYSTERY make no graphic there, and
    // SKU_ALTERATION adds one chosen alternative, which leaves six; the indices below depend on
    // this order.
    ASSERT_EQ(list.Count(), 6);
    const auto& c = list.Children();
    const auto* first = dynamic_cast<const MenuRect*>(c[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Colour, 10u | 20u << 8 | 30u << 16 | 255u << 24);  // three numbers: alpha 255
    EXPECT_FLOAT_EQ(first->Width(), 0.0f);                                // no WH
    const auto* second = dynamic_cast<const MenuRect*>(c[1]);
    EXPECT_FLOAT_EQ(second->m_Position.x, 0.0f);
    // Comparing with a fresh rectangle, not a fixed number, states the rule: a missing COLOUR
    // leaves what the constructor set.
    EXPECT_EQ(second->m_Colour, MenuRect().m_Colour);
    const auto* fill = dynamic_cast<const MenuPolyFill*>(c[2]);
    ASSERT_NE(fill, nullptr);
    // The empty POINT still counts as a point, at (0, 0); dropping it would change the polygon's
    // corners.
    ASSERT_EQ(fill->PointCount(), 3);
    EXPECT_FLOAT_EQ(fill->m_Points[1].x, 0.0f);  // a POINT without a value
    EXPECT_EQ(dynamic_cast<const MenuGraphicList*>(c[3])->Count(), 1);
    // Edition 60321 has no alternative of its own: the edition-0 one.
    EXPECT_FLOAT_EQ(c[4]->Width(), 0.3f);
    const auto* edges = dynamic_cast<const MenuEdgeList*>(c[5]);
    ASSERT_NE(edges, nullptr);
    // All four edges count, including the empty one, and each straight edge gives one point.
    EXPECT_EQ(edges->Segments().size(), 4u);

    MenuGraphicList none;
    EXPECT_EQ(none.Read(nullptr), 0);
}

TEST(MenuString, ReadingTakesTheFirstLetterOfJustificationAndCase) {
    const std::vector<std::uint8_t> image = testsupport::CompileXml(
        "<S><A><JUST>Centre</JUST><CASE>upper</CASE></A><B><JUST>right</JUST><CASE>Mixed</CASE><SCALE>2</SCALE></B></S>");
    ASSERT_FALSE(image.empty());
    std::vector<std::uint8_t> copy = image;
    XmlFile file;
    ASSERT_TRUE(file.Attach(copy.data(), copy.size()));
    MenuString a, b;
    // Lower case is set first to show that reading a CASE clears the old flags even when its
    // letter matches neither case.
    a.m_Flags |= MenuGraphic::kLowerCase;
    a.Read(file.RootNode(), "A");
    EXPECT_EQ(a.m_Justification, MenuString::kCentre);
    EXPECT_EQ(a.m_Flags & (MenuGraphic::kUpperCase | MenuGraphic::kLowerCase), 0u);  // "u" is not "U"
    b.Read(file.RootNode(), "B");
    EXPECT_EQ(b.m_Justification, MenuString::kLeft);  // "r" is not "R"
    EXPECT_FLOAT_EQ(b.m_TextScale, 2.0f);
    MenuString c;
    // The two fallbacks differ: an unmatched JUST value reads as left, while Reset puts the
    // justification to right.
    c.Reset();
    EXPECT_EQ(c.m_Justification, MenuString::kRight);
    EXPECT_EQ(c.m_Font, 0u);
}

TEST(ShapeElements, TreesPrintAsXmlAndCountTheirEdges) {
    XML_BORDERS root;
    auto* edges = new XML_EDGELIST;
    edges->Start(0.5f, 0.25f);
    // Starting at -1 makes the zeros below prove that CountEdges wrote both results; Start alone
    // adds no edge.
    int straight = -1, curved = -1;
    edges->CountEdges(&straight, &curved);
    EXPECT_EQ(straight, 0);
    EXPECT_EQ(curved, 0);
    edges->AddEdge(1.0f, 0.0f);
    edges->AddCurvedEdge(1.0f, 1.0f, 1.5f, 0.5f);
    edges->CountEdges(&straight, &curved);
    EXPECT_EQ(straight, 1);
    EXPECT_EQ(curved, 1);
    root.SHAPES.Add(edges);
    // The constructor's 7 is the id that ApplyPlacement compares, so a placement for 8 leaves the
    // corner where it was.
    auto* bitmap = new XML_BITMAP(7);
    root.SHAPES.Add(bitmap);
    Matrix23 m;
    m.tx = 0.25f;
    root.SHAPES.ApplyPlacement(m, 8);  // no bitmap carries 8
    EXPECT_FLOAT_EQ(bitmap->TOPLEFT.x, 0.0f);
    root.SHAPES.ApplyPlacement(m, 7);
    EXPECT_FLOAT_EQ(bitmap->TOPLEFT.x, 0.25f);

    char* text = nullptr;
    std::size_t size = 0;
    // open_memstream makes text and size dependable after a flush or close, so the stream is
    // closed before the string is built. The buffer is the caller's to free.
    std::FILE* out = open_memstream(&text, &size);
    // Print writes to this shared static file pointer. It is put back to null before the stream is
    // closed, or a later Print would write to a closed file.
    XML_ELEMENT::ms_pDump = out;
    root.Print();
    XML_ELEMENT::ms_pDump = nullptr;
    std::fclose(out);
    const std::string printed(text, size);
    std::free(text);
    EXPECT_NE(printed.find("<BORDERS>\n"), std::string::npos);
    // Each level is indented by one tab, with SHAPES between BORDERS and EDGELIST, and positions
    // print with five decimals.
    EXPECT_NE(printed.find("\t\t<EDGELIST>\n\t\t\t<POSITION>\n\t\t\t\t0.50000, 0.25000\n\t\t\t</POSITION>\n"),
              std::string::npos);
    EXPECT_NE(printed.find("0, 0, 0, 255"), std::string::npos);
    EXPECT_NE(printed.find("<CURVEDEDGE>"), std::string::npos);
    EXPECT_NE(printed.find("this is a file"), std::string::npos);
    // Nothing is printed without a file.
    root.Print();
}

TEST(MenuPackets, ARectangleIsOneFlatSpriteAtItsScreenPlace) {
    alignas(16) static std::uint8_t heap[4096];
    DrawList list;
    list.Begin(heap, nullptr, sizeof heap);
    MenuGraphicList parent;
    parent.m_Position = NDCPoint(0.25f, 0.125f);
    auto* rect = new MenuRect(0.5f, 0.25f);
    rect->m_Position = NDCPoint(0.125f, 0.0f);
    rect->m_Colour = 10u | 20u << 8 | 30u << 16 | 128u << 24;
    // The rectangle must be in its parent before it is drawn: its own Draw adds the parent's
    // offset, 0.25 + 0.125 = 0.375 across and 0.125 down.
    parent.Add(rect);
    rect->Draw(nullptr, list, nullptr);
    const std::size_t used = static_cast<std::size_t>(list.m_pWrite - heap);
    // (x 512 - 256) x 16 + 0x8000: x = 0.375 -> 192 px -> 0x7000 + 3072.
    const FlatSpritePacket expected(0, 0x7000 + 192 * 16, 0x7000 + 64 * 16, 256 * 16, 128 * 16, 0x7FFFFF, 9, 19, 29,
                                    128);
    // The draw list may hold other data around the sprite, so the exact bytes of the packet are
    // searched for in everything written. The colours are 9, 19 and 29 because 10, 20 and 30 pass
    // through the 255 / 256 multiplier.
    const auto* found = std::search(heap, heap + used, reinterpret_cast<const std::uint8_t*>(&expected),
                                    reinterpret_cast<const std::uint8_t*>(&expected) + sizeof expected);
    EXPECT_NE(found, heap + used);
}

namespace {
// The kick sink is a plain function with nowhere to carry state, so the captured packet goes into
// this global; clear it before each run.
std::vector<std::uint32_t> g_Kicked;
void KeepKick(const void* packet, std::size_t qwc) {
    const auto* w = static_cast<const std::uint32_t*>(packet);
    // A quadword is four 32-bit words, hence the factor 4. The words are copied, and a further
    // kick replaces them.
    g_Kicked.assign(w, w + qwc * 4);
}
}  // namespace

TEST(MenuPackets, TheVectorFanProgramTransformsAsAPlainFanWould) {
    std::vector<std::uint8_t> memory(KVO_VU1_DATA_SIZE, 0);
    const std::uint32_t top = Vu1Programs::kBufferBase;
    // Addresses on the vector unit count quadwords, so they are multiplied by 16 to index the byte
    // buffer.
    const auto Put = [&](std::uint32_t at, const void* q) { std::memcpy(&memory[at * 16], q, 16); };
    const float m[4] = {100.0f, 20.0f, -10.0f, 50.0f};
    std::uint32_t head[4];
    const float ox = 30000.0f, oy = 31000.0f, depth = 4096.0f;
    std::memcpy(&head[0], &ox, 4);
    std::memcpy(&head[1], &oy, 4);
    std::memcpy(&head[2], &depth, 4);
    head[3] = 1;  // a colour per vertex
    // The loop count in the tag is left at 0; the program fills it in from the count quadword, as
    // the check for 4 below shows. Each loop carries a colour, then a position.
    const std::uint64_t tag[2] = {GifTagLow(0, true, 0, 2) | 1ull << 46 | (5ull | 8ull) << 47, 0x51};
    const std::uint32_t count[4] = {4, 0, 0, 0};
    const float points[4][4] = {{0.5f, 0.5f, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}};
    // The third colour goes out of range on purpose: 300 must be clamped to 255 and -5 to 0.
    const std::int32_t colours[4][4] = {{1, 2, 3, 4}, {10, 20, 30, 128}, {300, -5, 7, 64}, {0, 0, 255, 128}};
    Put(top, m);
    Put(top + 1, head);
    Put(top + 2, tag);
    Put(top + 3, count);
    for (std::uint32_t i = 0; i < 4; ++i) {
        Put(top + 4 + i, points[i]);
        // All positions come first and the colours follow them, so the colours start at 4 + 4 = 8
        // quadwords; another vertex count would move them.
        Put(top + 8 + i, colours[i]);
    }
    KvoVuCall call{1, 0, 42, 0, top, false, memory.data()};
    Vu1Programs::SetKickSink(&KeepKick);
    g_Kicked.clear();
    Vu1Programs::Routine(Vu1Programs::kFanProgram)(call, nullptr);
    Vu1Programs::SetKickSink(nullptr);
    // One tag quadword and two quadwords for each of four vertices make 9, or 36 words. The
    // assertion stops the test before the loop could read past a shorter packet.
    ASSERT_EQ(g_Kicked.size(), (1u + 2u * 4u) * 4u);
    EXPECT_EQ(g_Kicked[0] & 0x7FFF, 4u);  // NLOOP
    EXPECT_TRUE(g_Kicked[0] & 0x8000);    // EOP
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t* rgba = &g_Kicked[4 + i * 8];
        const std::uint32_t* xyz = rgba + 4;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(rgba[k], static_cast<std::uint32_t>(std::clamp(colours[i][k], 0, 255)));
        // For the vertex (1, 1) this is 30000 + 100 - 10 = 30090, and y is 31000 + 20 + 50 =
        // 31070. The inputs give whole numbers, so the conversion to integers loses nothing.
        const float x = ox + m[0] * points[i][0] + m[2] * points[i][1];
        const float y = oy + m[1] * points[i][0] + m[3] * points[i][1];
        EXPECT_EQ(xyz[0], static_cast<std::uint32_t>(x));
        EXPECT_EQ(xyz[1], static_cast<std::uint32_t>(y));
        EXPECT_EQ(xyz[2], 4096u);
    }
    // A count past the buffer draws nothing.
    const std::uint32_t tooMany[4] = {Vu1Programs::kMaxFanVertices + 1, 0, 0, 0};
    Put(top + 3, tooMany);
    // The earlier packet has to go and the sink has to be set again, or an empty result would not
    // show that the program held back.
    g_Kicked.clear();
    Vu1Programs::SetKickSink(&KeepKick);
    Vu1Programs::Routine(Vu1Programs::kFanProgram)(call, nullptr);
    Vu1Programs::SetKickSink(nullptr);
    EXPECT_TRUE(g_Kicked.empty());
}

TEST(MenuPackets, ABitmapWithoutAPictureWritesNothing) {
    alignas(16) static std::uint8_t heap[4096];
    DrawList list;
    list.Begin(heap, nullptr, sizeof heap);
    const std::uint8_t* before = list.m_pWrite;
    MenuBitmap bitmap;
    bitmap.SetName("nosuchpicturepim");
    bitmap.m_BottomRight = NDCPoint(0.1f, 0.1f);
    bitmap.Setup();
    EXPECT_EQ(bitmap.m_pStore, nullptr);
    // The width comes from the corners set on the bitmap, so it is known even though no picture
    // was found.
    EXPECT_FLOAT_EQ(bitmap.Width(), 0.1f);
    EXPECT_EQ(bitmap.m_Colour & 0xFFFFFFu, 0x808080u);
    bitmap.Draw(nullptr, list, nullptr);
    EXPECT_EQ(list.m_pWrite, before);
}

TEST(MenuGraphicInstance, EachInstanceDrawsTheSharedGraphicAtItsOwnPlaceAndAlpha) {
    alignas(16) static std::uint8_t heap[8192];
    DrawList list;
    list.Begin(heap, nullptr, sizeof heap);
    MenuRect shared(0.125f, 0.125f);
    shared.m_Colour = 0x80FFFFFFu;
    MenuGraphicList screen;
    // The instances live on the stack, so the list must not own them; otherwise it would delete
    // them.
    screen.m_Flags &= ~std::uint32_t(MenuGraphic::kOwnsChildren);
    MenuGraphicInstance a, b;
    a.SetGraphic(&shared);
    b.SetGraphic(&shared);
    a.m_Position = NDCPoint(0.25f, 0.0f);
    b.m_Position = NDCPoint(0.5f, 0.25f);
    b.SetAlpha(64);
    screen.Add(&a);
    screen.Add(&b);
    a.Setup();
    EXPECT_FLOAT_EQ(a.Width(), 0.125f);
    const auto Drawn = [&](float x, float y, int alpha) {
        const std::size_t used = static_cast<std::size_t>(list.m_pWrite - heap);
        // Full alpha is expected as an unblended sprite and anything else as a blended one. The
        // size 0.125 is 64 pixels, in sixteenths of a pixel.
        const FlatSpritePacket expected(alpha == 128 ? 0 : SpritePrim::kBlended, MenuScreenX(x, nullptr),
                                        MenuScreenY(y, nullptr), 64 * 16, 64 * 16, MenuScreenZ(0.5f), 253, 253, 253,
                                        alpha);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&expected);
        return std::search(heap, heap + used, bytes, bytes + sizeof expected) != heap + used;
    };
    screen.Draw(nullptr, list, nullptr);
    EXPECT_TRUE(Drawn(0.25f, 0.0f, 128));
    EXPECT_TRUE(Drawn(0.5f, 0.25f, 63));  // 64 through the combined multiplier of 254, halved
    // Combining with the identity gives multipliers of 254: 255 x 254 / 256 = 253.
    // The last instance drawn configured the graphic; its own alpha is put back.
    EXPECT_EQ(shared.m_SharedUser, b.m_Serial);
    // The second instance drew with alpha 64; had that stayed on the shared rectangle, the next
    // user would start from a faded colour.
    EXPECT_EQ(shared.m_Colour >> 24, 128u);
    // The instances are declared after the list and so are destroyed before it; unlinking them
    // keeps the list from holding pointers to dead objects.
    screen.Remove(&a);
    screen.Remove(&b);
}

TEST(MenuGraphicInstance, OutlivesTheGraphicItShows) {
    // The menus' resources (the symbols) are released before the screens
    // that show them: an instance's end must not reach into its graphic.
    alignas(16) static std::uint8_t heap[4096];
    DrawList list;
    list.Begin(heap, nullptr, sizeof heap);
    auto shared = std::make_unique<MenuRect>(0.125f, 0.125f);
    {
        MenuGraphicInstance instance;
        instance.SetGraphic(shared.get());
        instance.Setup();
        instance.Draw(nullptr, list, nullptr);
        EXPECT_EQ(shared->m_SharedUser, instance.m_Serial);
        // The graphic is destroyed while the instance still refers to it; the instance's
        // destructor then runs at the closing brace and must not touch it.
        shared.reset();
    }
    // Each instance has its own mark, whatever address it is given.
    MenuGraphicInstance first, second;
    // An address can be reused by a later object, which would then pass for the graphic's last
    // user; a serial number of its own rules that out.
    EXPECT_NE(first.m_Serial, second.m_Serial);
}

TEST(MenuString, JustificationMovesAlongTheWayTheTextRuns) {
    struct Case {
        int justification;
        bool vertical;
        float x, y;
    };
    // With a width of 0.1, centring moves the start back by 0.05 and right justification by 0.1.
    // For vertical text the same distances are added to y and x stays.
    const Case cases[] = {
        {MenuString::kLeft, false, 0.5f, 0.5f},   {MenuString::kCentre, false, 0.45f, 0.5f},
        {MenuString::kRight, false, 0.4f, 0.5f},  {MenuString::kCentre, true, 0.5f, 0.55f},
        {MenuString::kRight, true, 0.5f, 0.6f},
    };
    for (const Case& c : cases) {
        MenuString s;
        // The width is set by hand, so the result does not depend on a font or on measuring any
        // text.
        s.m_Width = 0.1f;
        s.m_Justification = c.justification;
        if (c.vertical) s.SetFlag(MenuGraphic::kVertical);
        float x = 0.5f, y = 0.5f;
        s.Justify(x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.justification << c.vertical;
        EXPECT_FLOAT_EQ(y, c.y) << c.justification << c.vertical;
    }
}
