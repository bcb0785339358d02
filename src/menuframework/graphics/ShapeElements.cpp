/*
 * Builds a tree of shape elements from layout nodes and prints it as indented XML text. The reader
 * checks the root, then fills each edge list or bitmap before handing it to the shape list, which
 * from then on owns it. Edge lists own their edges in the same way, while fixed parts such as
 * positions and colours are plain members. Parent links are set as elements are joined and serve
 * the printing, where an element's depth gives its indent. All printing goes through one shared
 * file pointer and does nothing while that is null.
 */
#include "menuframework/graphics/ShapeElements.h"

#include "foundation/XmlNode.h"
#include "menuframework/graphics/MenuGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>

std::FILE* XML_ELEMENT::ms_pDump = nullptr;
// A frame size of 1 leaves placements undivided until the real size is set.
float XML_DRAW_SHAPE::ms_FrameWidth = 1.0f;
float XML_DRAW_SHAPE::ms_FrameHeight = 1.0f;

void XML_ELEMENT::SetName(const char* name) {
    std::strncpy(m_Name, name ? name : "", sizeof m_Name - 1);
    // strncpy writes no closing zero when the source fills the space, so it is set here; names are
    // cut to 31 characters.
    m_Name[sizeof m_Name - 1] = 0;
}

int XML_ELEMENT::Depth() const {
    int depth = 0;
    // The cap also ends the walk if the parent links ever form a loop.
    for (const XML_ELEMENT* p = m_pParent; p != nullptr && depth < 29; p = p->m_pParent) ++depth;
    return depth;
}

void XML_ELEMENT::PrintDump(const char* format, ...) {
    if (ms_pDump == nullptr) return;
    char piece[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    // The finished piece goes out through fputs, so a "%" in an element's text is not taken as a
    // format again.
    std::fputs(piece, ms_pDump);
}

void XML_ELEMENT::Indent() const {
    for (int i = Depth(); i > 0; --i) PrintDump("\t");
}

void XML_LEAF::PrintOpen() const {
    Indent();
    PrintDump("<%s>", m_Name);
    if (m_MultiLine) {
        // The tab here and those from Indent put the value one level deeper than its tag: three
        // tabs for a leaf at depth 2.
        PrintDump("\n\t");
        Indent();
    } else {
        PrintDump("  ");
    }
}

void XML_LEAF::PrintClose() const {
    if (m_MultiLine) {
        PrintDump("\n");
        Indent();
    } else {
        PrintDump("  ");
    }
    PrintDump("</%s>\n", m_Name);
}

void XML_POINT::PrintValue() const {
    // "%Lf" reads a long double from the variable arguments, so the casts have to stay: a float
    // would arrive as a double.
    PrintDump("%.5Lf, %.5Lf", static_cast<long double>(x), static_cast<long double>(y));
}
void XML_COLOUR::PrintValue() const { PrintDump("%d, %d, %d, %d", r, g, b, a); }
void XML_VALUE::PrintValue() const { PrintDump("%.5Lf", static_cast<long double>(value)); }
void XML_TEXT::PrintValue() const { PrintDump("%s", text); }

XML_TEXT::XML_TEXT(const char* name, const char* value) : XML_LEAF(name) {
    // The array starts zeroed and its last byte is never written here, so the text is closed even
    // when cut to 63 characters.
    std::strncpy(text, value ? value : "", sizeof text - 1);
}

void XML_CONTAINER::PrintOpen() const {
    Indent();
    PrintDump("<%s>\n", m_Name);
}

void XML_CONTAINER::PrintClose() const {
    Indent();
    PrintDump("</%s>\n", m_Name);
}

// ---- Edge lists ----

XML_EDGELIST::XML_EDGELIST(const char* name, int characterId) : XML_DRAW_SHAPE(name, characterId) {
    POSITION.SetParent(this);
    COLOUR.SetParent(this);
    COLOUR2.SetParent(this);
}

XML_EDGELIST::~XML_EDGELIST() {
    for (auto it = edges.rbegin(); it != edges.rend(); ++it) delete *it;
}

void XML_EDGELIST::PrintContents() const {
    POSITION.Print();
    COLOUR.Print();
    COLOUR2.Print();
    for (const XML_EDGE* e : edges) e->Print();
}

void XML_EDGELISTLINE::PrintContents() const {
    XML_EDGELIST::PrintContents();
    THICKNESS.Print();
}

// The starting point is kept twice, as POSITION and as a first edge. That edge counts in edgeCount
// but not in segmentCount: a start and three added edges give 4 and 3. On a full list just
// POSITION changes.
void XML_EDGELIST::Start(float x, float y) {
    POSITION.Set(x, y);
    if (edgeCount >= kMaxEdges) return;
    auto* e = new XML_EDGE;
    e->OFFSET.Set(x, y);
    e->SetParent(this);
    edges.push_front(e);
    ++edgeCount;
}

// Takes ownership of the edge and does not check the limit; both callers do that before they
// allocate, so a refused edge leaks nothing. The edge takes the line style current at this moment.
bool XML_EDGELIST::Append(XML_EDGE* edge, float x, float y) {
    edge->OFFSET.Set(x, y);
    edge->m_LineStyle = lineStyle;
    edge->SetParent(this);
    edges.push_back(edge);
    ++edgeCount;
    ++segmentCount;
    return true;
}

bool XML_EDGELIST::AddEdge(float x, float y) {
    if (edgeCount >= kMaxEdges) return false;
    return Append(new XML_EDGE, x, y);
}

bool XML_EDGELIST::AddCurvedEdge(float x, float y, float controlX, float controlY) {
    if (edgeCount >= kMaxEdges) return false;
    auto* e = new XML_CURVEDEDGE;
    e->CONTROL.Set(controlX, controlY);
    return Append(e, x, y);
}

void XML_EDGELIST::CountEdges(int* straight, int* curved) const {
    int s = 0, c = 0;
    for (const XML_EDGE* e : edges) (e->IsCurved() ? c : s) += 1;
    // Takes off the edge that Start put in, so the count relies on Start having run: a start, two
    // straight edges and one curve give 2 and 1. The max keeps a list without straight edges at 0.
    if (straight) *straight = std::max(s - 1, 0);
    if (curved) *curved = c;
}

// ---- Bitmaps, lists, the root ----

XML_BITMAP::XML_BITMAP(int characterId) : XML_DRAW_SHAPE("BITMAP", characterId) {
    COLOUR.SetParent(this);
    TOPLEFT.SetParent(this);
    BOTTOMRIGHT.SetParent(this);
    LABEL.SetParent(this);
}

// A bitmap with another id stays put and answers its own id. Just the translation is used, as a
// share of the frame: tx 320 in a frame 640 wide adds 0.5. Repeated calls add up.
int XML_BITMAP::ApplyPlacement(const Matrix23& matrix, int id) {
    if (id != m_CharacterId) return m_CharacterId;
    TOPLEFT.x += matrix.tx / ms_FrameWidth;
    TOPLEFT.y += matrix.ty / ms_FrameHeight;
    return 0;
}

void XML_BITMAP::PrintContents() const {
    COLOUR.Print();
    TOPLEFT.Print();
    BOTTOMRIGHT.Print();
    LABEL.Print();
}

// The list deletes its drawables, so a shape given to Add must come from new and belong to no
// other list.
shapes::~shapes() {
    for (auto it = drawables.rbegin(); it != drawables.rend(); ++it) delete *it;
}

void shapes::PrintContents() const {
    for (const XML_DRAW_SHAPE* d : drawables) d->Print();
}

void shapes::Add(XML_DRAW_SHAPE* shape) {
    if (shape == nullptr) return;
    shape->SetParent(this);
    drawables.push_back(shape);
    ++count;
}

// The results are ignored and the walk goes on after a match, so one id can move several bitmaps.
void shapes::ApplyPlacement(const Matrix23& matrix, int id) {
    for (XML_DRAW_SHAPE* d : drawables) d->ApplyPlacement(matrix, id);
}

XML_BORDERS::XML_BORDERS() : XML_CONTAINER("BORDERS") {
    POSITION.SetParent(this);
    COLOUR.SetParent(this);
    SHAPES.SetParent(this);
}

void XML_BORDERS::PrintContents() const {
    POSITION.Print();
    COLOUR.Print();
    SHAPES.Print();
}

// ---- From a compiled layout ----

namespace {

void TreePoint(const XmlNode* node, XML_POINT& p) {
    if (node == nullptr) return;
    float x = 0.0f, y = 0.0f;
    // "%f" also accepts "nan" and "inf", hence the finite checks. On failure p keeps the value it
    // came with.
    if (std::sscanf(node->NodeValue(), "%f,%f", &x, &y) == 2 && std::isfinite(x) && std::isfinite(y)) p.Set(x, y);
}

void TreeColour(const XmlNode* node, XML_COLOUR& c) {
    if (node == nullptr) return;
    int r = 0, g = 0, b = 0, a = 255;
    // Three numbers are enough, and alpha is then 255. With fewer the colour is unchanged. Values
    // are cut to their low byte, so 256 becomes 0.
    if (std::sscanf(node->NodeValue(), "%d,%d,%d,%d", &r, &g, &b, &a) < 3) return;
    c.r = static_cast<std::uint8_t>(r & 0xFF);
    c.g = static_cast<std::uint8_t>(g & 0xFF);
    c.b = static_cast<std::uint8_t>(b & 0xFF);
    c.a = static_cast<std::uint8_t>(a & 0xFF);
}

void TreeEdges(const XmlNode* node, XML_EDGELIST& list) {
    XML_POINT start("POSITION");
    TreePoint(MenuChildNamed(node, "POSITION"), start);
    // Start runs before the edges are read, even without a POSITION (the point is then 0, 0),
    // because CountEdges expects a starting edge.
    list.Start(start.x, start.y);
    TreeColour(MenuChildNamed(node, "COLOUR"), list.COLOUR);
    if (const XmlNode* second = MenuChildNamed(node, "COLOUR2")) {
        TreeColour(second, list.COLOUR2);
        // The node's presence sets this, whether or not its value could be read.
        list.twoColour = 1;
    }
    for (const XmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
        XML_POINT offset("OFFSET"), control("CONTROL");
        TreePoint(MenuChildNamed(c, "OFFSET"), offset);
        bool added = true;
        if (std::strcmp(c->NodeName(), "EDGE") == 0) {
            added = list.AddEdge(offset.x, offset.y);
        } else if (std::strcmp(c->NodeName(), "CURVEDEDGE") == 0) {
            TreePoint(MenuChildNamed(c, "CONTROL"), control);
            added = list.AddCurvedEdge(offset.x, offset.y, control.x, control.y);
        }
        // Other children, such as POSITION, leave added true and are passed over; a full list ends
        // the walk. The starting edge uses one place, so at most 4095 of the node's edges fit.
        if (!added) break;
    }
}

}  // namespace

// A wrong root returns false before the tree is touched. A root without SHAPES still succeeds,
// with its position and colour read.
bool ReadShapeTree(const XmlNode* root, XML_BORDERS& tree) {
    if (root == nullptr || std::strcmp(root->NodeName(), "BORDERS") != 0) return false;
    TreePoint(MenuChildNamed(root, "POSITION"), tree.POSITION);
    TreeColour(MenuChildNamed(root, "COLOUR"), tree.COLOUR);
    const XmlNode* list = MenuChildNamed(root, "SHAPES");
    if (list == nullptr) return true;
    for (const XmlNode* e = list->FirstChild(); e != nullptr; e = e->NextSibling()) {
        const char* name = e->NodeName();
        if (std::strcmp(name, "EDGELIST") == 0) {
            auto* shape = new XML_EDGELIST;
            TreeEdges(e, *shape);
            tree.SHAPES.Add(shape);
        } else if (std::strcmp(name, "EDGELISTLINE") == 0) {
            auto* shape = new XML_EDGELISTLINE;
            TreeEdges(e, *shape);
            // Read into a local, so that a value that is not finite never replaces the default
            // thickness.
            float thickness = shape->THICKNESS.value;
            if (const XmlNode* t = MenuChildNamed(e, "THICKNESS"))
                if (std::sscanf(t->NodeValue(), "%f", &thickness) == 1 && std::isfinite(thickness))
                    shape->THICKNESS.value = thickness;
            tree.SHAPES.Add(shape);
        } else if (std::strcmp(name, "BITMAP") == 0) {
            auto* shape = new XML_BITMAP;
            TreeColour(MenuChildNamed(e, "COLOUR"), shape->COLOUR);
            TreePoint(MenuChildNamed(e, "TOPLEFT"), shape->TOPLEFT);
            TreePoint(MenuChildNamed(e, "BOTTOMRIGHT"), shape->BOTTOMRIGHT);
            if (const XmlNode* label = MenuChildNamed(e, "LABEL")) {
                std::strncpy(shape->LABEL.text, label->NodeValue(), sizeof shape->LABEL.text - 1);
                shape->LABEL.text[sizeof shape->LABEL.text - 1] = 0;
            }
            tree.SHAPES.Add(shape);
        }
        // The edge limit also bounds the number of shapes; unknown elements are not counted.
        if (tree.SHAPES.count >= XML_EDGELIST::kMaxEdges) break;
    }
    return true;
}
