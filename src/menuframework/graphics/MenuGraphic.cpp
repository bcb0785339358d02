/*
 * Builds, holds and draws a menu's graphics: a tree of lists, shapes and instances read from XML
 * layouts or SWF files. A reader makes the children and a list takes them in; a trigger puts an
 * animation in the menu's manager, and frames then set matrices, places and colours through
 * SetFromFrame. Drawing goes down the tree, with a list standing at its place on screen while its
 * children draw. An instance draws a graphic it shares with others, so it writes its own
 * attributes into that graphic before drawing. A view port gathers graphics for one frame, turns
 * them into a DMA chain and then forgets them.
 */
#include "menuframework/graphics/MenuGraphic.h"

#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/graphics/MenuShapes.h"
#include "menuframework/graphics/MenuString.h"
#include "menuframework/graphics/ShapeElements.h"
#include "menuframework/swf/SwfReader.h"
#include "platform/gs/Gs.h"
#include "render/frame/DrawList.h"
#include "render/nodes/SpritePackets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

// ---- Identity records ----

bool MenuGraphicInfo::IsDerivedFrom(Id id) const {
    // The walk starts at the parent, so a record does not count as derived from itself. Record 11
    // has the chain 10, 7, 1: asking for 7 gives true, asking for 11 gives false.
    for (const MenuGraphicInfo* p = m_pParent; p != nullptr; p = p->m_pParent)
        if (p->m_Id == id) return true;
    return false;
}

namespace MenuGraphicIds {
namespace {

// Every class record, built before main: (id, parent id), parents first.
const std::uint32_t kGraphicRecordTable[][2] = {
    {1, 0},   {2, 1},   {3, 2},   {4, 1},   {6, 2},   {7, 1},   {8, 7},   {9, 7},   {10, 7},  {11, 10}, {12, 1},  {13, 1},  {14, 1},
    {15, 14}, {16, 14}, {17, 14}, {18, 14}, {19, 14}, {20, 14}, {21, 14}, {22, 14}, {23, 14}, {24, 14},
    {25, 24}, {26, 14}, {27, 14}, {28, 27}, {29, 14}, {30, 29}, {31, 30}, {32, 30}, {33, 30}, {34, 29},
    {35, 34}, {36, 29}, {37, 29}, {38, 29}, {39, 29}, {40, 29}, {41, 29}, {42, 29}, {43, 29}, {44, 29},
    {45, 29}, {46, 45}, {47, 45}, {48, 29}, {49, 29}, {50, 29}, {51, 29}, {52, 29}, {53, 14}, {54, 14},
    {55, 1},  {56, 1},  {57, 1},  {58, 1},  {59, 58}, {60, 58}, {61, 60}, {62, 1},  {63, 1},  {64, 1},
    {65, 1},  {66, 1},  {67, 29},
};

// Owns the records, indexed by id. Ids 0 and 5 have no table row, so their slots stay null.
struct GraphicRecords {
    std::vector<std::unique_ptr<MenuGraphicInfo>> byId;
    GraphicRecords() {
        byId.resize(68);
        // The parent's pointer is fetched from byId while the child is built, so a row placed
        // before its parent's row would get a null parent and IsDerivedFrom would stop short.
        for (const auto& r : kGraphicRecordTable)
            byId[r[0]] = std::make_unique<MenuGraphicInfo>(r[0], r[1] ? byId[r[1]].get() : nullptr);
    }
};
const GraphicRecords s_GraphicRecords;

}  // namespace

// Null for an id past the table as well as for an id without a record.
const MenuGraphicInfo* Record(MenuGraphicInfo::Id id) {
    return id < s_GraphicRecords.byId.size() ? s_GraphicRecords.byId[id].get() : nullptr;
}

}  // namespace MenuGraphicIds

// ---- Reading ----

const XmlNode* MenuChildNamed(const XmlNode* node, const char* name) {
    // A null node gives null, which lets callers chain lookups without testing each step.
    if (node == nullptr) return nullptr;
    for (const XmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
        if (std::strcmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

// Adding one parent is enough during a draw, because MenuGraphicList::Draw has already moved the
// parent to its full place. With an outer list at x 0.1, an inner one at 0.2 and a graphic at
// 0.05, the inner list stands at 0.3 while drawing and the graphic lands at 0.35. Outside a draw,
// GetAbsolutePosition gives the full sum.
void MenuDrawPlace(const MenuGraphic& graphic, float& x, float& y) {
    x = graphic.m_Position.x;
    y = graphic.m_Position.y;
    if (const MenuGraphic* parent = graphic.GetParent()) {
        x += parent->m_Position.x;
        y += parent->m_Position.y;
    }
}

namespace {

// "x,y[,z]"; the depth stays as it was.
bool ReadPointValue(const XmlNode* node, NDCPoint& p) {
    if (node == nullptr) return false;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    const int n = std::sscanf(node->NodeValue(), "%f,%f,%f", &x, &y, &z);
    // Two good numbers are needed. Fewer than two put the point at 0,0, while two that are not
    // both finite leave the old x and y. The result is true in these cases too: it tells that the
    // node exists, not that its text was good.
    if (n >= 2 && std::isfinite(x) && std::isfinite(y)) {
        p.x = x;
        p.y = y;
    } else if (n < 2) {
        p.x = p.y = 0.0f;
    }
    p.w = 1.0f;
    return true;
}

}  // namespace

bool NDCPoint::Read(const XmlNode* node) { return ReadPointValue(MenuChildNamed(node, "POSITION"), *this); }
// Goes down two levels: the child called name, then the POSITION inside that child.
bool NDCPoint::Read(const XmlNode* node, const char* name) { return Read(MenuChildNamed(node, name)); }

// True means the child exists. Text that does not parse, or is not finite, leaves value alone, so
// callers should set their default first.
bool MenuGraphic::ReadValue(const XmlNode* node, const char* name, float& value) {
    const XmlNode* c = MenuChildNamed(node, name);
    if (c == nullptr) return false;
    float v = 0.0f;
    if (std::sscanf(c->NodeValue(), "%f", &v) == 1 && std::isfinite(v)) value = v;
    return true;
}

bool MenuGraphic::ReadValue(const XmlNode* node, const char* name, int& value) {
    const XmlNode* c = MenuChildNamed(node, name);
    if (c == nullptr) return false;
    int v = 0;
    if (std::sscanf(c->NodeValue(), "%d", &v) == 1) value = v;
    return true;
}

// Cuts the text to size - 1 characters and ends it with a zero. Text that starts with a space
// gives an empty string; a missing child leaves the buffer untouched.
bool MenuGraphic::ReadValue(const XmlNode* node, const char* name, char* value, std::size_t size) {
    const XmlNode* c = MenuChildNamed(node, name);
    if (c == nullptr || size == 0) return false;
    const char* text = c->NodeValue();
    std::size_t n = 0;
    while (text[n] != 0 && text[n] != ' ' && n + 1 < size) ++n;  // "%s": up to the first space
    std::memcpy(value, text, n);
    value[n] = 0;
    return true;
}

bool MenuGraphic::ReadColour(const XmlNode* node) {
    const XmlNode* c = MenuChildNamed(node, "COLOUR");
    if (c == nullptr) return false;
    int r = 0, g = 0, b = 0, a = 255;
    const int n = std::sscanf(c->NodeValue(), "%d,%d,%d,%d", &r, &g, &b, &a);
    // Fewer than three numbers keep the old colour, yet the result is true because the element is
    // there.
    if (n < 3) return true;
    if (n == 3) a = 255;
    // Red goes in the lowest byte and alpha in the highest: "255,128,0" gives 0xFF0080FF. The mask
    // wraps values out of range instead of clamping them, so 256 becomes 0.
    const auto Byte = [](int v) { return static_cast<std::uint32_t>(v & 0xFF); };
    m_Colour = Byte(r) | Byte(g) << 8 | Byte(b) << 16 | Byte(a) << 24;
    return true;
}

bool MenuGraphic::ReadPosition(const XmlNode* node, const char* name) {
    return m_Position.Read(MenuChildNamed(node, name));
}

// POSITION and COLOUR are both optional; only a null node gives 0.
int MenuGraphic::Read(const XmlNode* node) {
    if (node == nullptr) return 0;
    m_Position.Read(node);
    ReadColour(node);
    return 1;
}

// ---- The base graphic ----

std::vector<std::uint32_t> MenuGraphic::m_StandardColours;
FontManager* MenuGraphic::ms_pFontManager = nullptr;

MenuGraphic::MenuGraphic() : MenuGraphicBase(MenuGraphicIds::Record(MenuGraphicIds::kGraphic)) {}

MenuGraphic::~MenuGraphic() {
    // No animation is left pointing at the graphic.
    MenuAnimManager::GraphicDeleted(this);
    // The graphic owns its stream unless kBorrowedStream is set. Whoever lends a stream must set
    // that flag, or the stream would be deleted twice.
    if (!(m_Flags & kBorrowedStream)) delete m_pStream;
    delete[] m_pLabel;
}

void MenuGraphic::Draw(ViewPort*, DrawList&, TextureList*) {}

void MenuGraphic::SetFromFrame(unsigned int frame) {
    // A graphic without a stream keeps its attributes.
    if (m_pStream == nullptr) return;
    // GetFrame gives the last record for a frame past the end, so a graphic with a short stream
    // holds its final pose while longer ones play on.
    const MenuAnimFrame* f = m_pStream->GetFrame(frame);
    if (f == nullptr) return;
    if (f->flags & MenuAnimFrame::kHasMatrix) SetSR(Matrix22{f->m[0], f->m[1], f->m[2], f->m[3]});
    // A record holds no depth, so a frame with a translation also puts the graphic at depth 0.5.
    if (f->flags & MenuAnimFrame::kHasTranslation) SetPosition(NDCPoint(f->t[0], f->t[1], 0.5f, 1.0f));
    if (f->flags & MenuAnimFrame::kHasCxf) {
        // With kFrameColour the graphic keeps its own red, green and blue terms and takes only the
        // two alpha terms from the frame, so a fade still plays on a graphic tinted by other
        // means.
        if (m_Flags & kFrameColour) {
            CXFORM c = m_Cxf;
            c.aMul = f->cxf.aMul;
            c.aAdd = f->cxf.aAdd;
            SetColourCXF(&c);
        } else {
            SetColourCXF(&f->cxf);
        }
    }
}

void MenuGraphic::Localise() {
    if (m_pStream != nullptr) m_pStream->Localise();
}

unsigned int MenuGraphic::AnimLen() { return m_pStream ? m_pStream->Size() : 0; }

// The manager owns the animation and deletes it once finished, so the returned pointer must not be
// kept beyond that. It starts after a delay of 1 and lasts one step per record.
MenuAnim* MenuGraphic::Trigger(Menu* menu, std::uint32_t flags) {
    if (m_pStream == nullptr) return nullptr;
    auto* anim = new MenuTriggerAnim(this, 1, std::uint16_t(m_pStream->Size()), m_pStream);
    anim->SetFlags(std::uint16_t(flags));
    MenuAnimManagerOf(menu).Add(anim);
    return anim;
}

void MenuGraphic::Reset() { m_Position.x = m_Position.y = 0.0f; }

// Goes back to an untransformed state but keeps the depth, m_Colour, label and stream. An instance
// relies on this before it writes its own attributes into a shared graphic.
void MenuGraphic::ResetAttributes() {
    m_Position.x = m_Position.y = 0.0f;
    m_Cxf = CXFORM{};
    m_SR = Matrix22{};
    m_Scale = 1.0f;
}

void MenuGraphic::SetXYZ(float x, float y, float z) { m_Position = NDCPoint(x, y, z, 1.0f); }

void MenuGraphic::MoveTo(NDCPoint& point, unsigned int) {
    m_Position.x = point.x;
    m_Position.y = point.y;
}

void MenuGraphic::SetScale(float scale) {
    m_Scale = scale;
    SetFlag(kRefresh);
}

void MenuGraphic::SetSR(const Matrix22& m) {
    m_SR = m;
    SetFlag(kRefresh);
}

// kRefresh makes an instance apply its attributes to the shared graphic again at its next draw.
// SetXYZ and MoveTo write the position without raising it.
void MenuGraphic::SetPosition(float x, float y) {
    m_Position.x = x;
    m_Position.y = y;
    SetFlag(kRefresh);
}

void MenuGraphic::SetPosition(const NDCPoint& p) {
    m_Position.x = p.x;
    m_Position.y = p.y;
    m_Position.z = p.z;
    SetFlag(kRefresh);
}

void MenuGraphic::ConcatSR(const Matrix22& m) {
    // The product is m_SR times m. The old matrix is copied first because each result needs terms
    // that the lines before it have already overwritten.
    const Matrix22 s = m_SR;
    m_SR.a = s.a * m.a + s.b * m.c;
    m_SR.b = s.a * m.b + s.b * m.d;
    m_SR.c = s.c * m.a + s.d * m.c;
    m_SR.d = s.c * m.b + s.d * m.d;
}

// Replaces the matrix instead of multiplying it, so a stretch or turn set before is lost. A
// quarter turn gives 0, -1, 1, 0.
void MenuGraphic::SetRotation(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    m_SR = Matrix22{c, -s, s, c};
}

// Null leaves the transform as it is and only asks for a refresh.
void MenuGraphic::SetColourCXF(const CXFORM* cxf) {
    if (cxf != nullptr) m_Cxf = *cxf;
    SetFlag(kRefresh);
}

// Multipliers are joined as fractions of 256 and offsets are summed, both clamped to 0..255. Two
// red multipliers of 128 give 128 * 128 >> 8 = 64; offsets of 200 and 100 give 255.
CXFORM MenuGraphic::Combine(const CXFORM& into, const CXFORM& with) {
    const auto Mul = [](int a, int b) { return static_cast<std::uint8_t>(std::clamp((a * b) >> 8, 0, 255)); };
    const auto Add = [](int a, int b) { return static_cast<std::uint8_t>(std::clamp(a + b, 0, 255)); };
    CXFORM r;
    r.aMul = Mul(with.aMul, into.aMul);
    r.rMul = Mul(with.rMul, into.rMul);
    r.gMul = Mul(with.gMul, into.gMul);
    r.bMul = Mul(with.bMul, into.bMul);
    r.aAdd = Add(with.aAdd, into.aAdd);
    r.rAdd = Add(with.rAdd, into.rAdd);
    r.gAdd = Add(with.gAdd, into.gAdd);
    r.bAdd = Add(with.bAdd, into.bAdd);
    return r;
}

void MenuGraphic::CombineCXF(const CXFORM* cxf) {
    if (cxf != nullptr) m_Cxf = Combine(m_Cxf, *cxf);
}

// Keeps a private copy, so the caller's text may go away afterwards. Null keeps the present label.
void MenuGraphic::SetLabel(const char* label) {
    if (label == nullptr) return;
    delete[] m_pLabel;
    const std::size_t n = std::strlen(label);
    m_pLabel = new char[n + 1];
    std::memcpy(m_pLabel, label, n + 1);
}

void MenuGraphic::SetAlpha(unsigned char alpha) {
    m_Colour = (m_Colour & 0x00FFFFFFu) | static_cast<std::uint32_t>(alpha) << 24;
}

bool MenuGraphic::HasLabel(const char* label) const {
    return m_pLabel != nullptr && label != nullptr && std::strcmp(m_pLabel, label) == 0;
}

// Sums x, y and depth up to the topmost parent. It is meant for use outside a draw: a list being
// drawn already has its parent's place added in.
NDCPoint MenuGraphic::GetAbsolutePosition() const {
    if (m_pParent == nullptr) return m_Position;
    NDCPoint p = m_pParent->GetAbsolutePosition();
    p.x += m_Position.x;
    p.y += m_Position.y;
    p.z += m_Position.z;
    return p;
}

std::uint32_t MenuGraphic::TransformColour(std::uint32_t colour) const {
    const auto Channel = [](std::uint32_t value, int mul, int add) {
        return static_cast<std::uint32_t>(std::clamp(add + static_cast<int>(value) * mul / 256, 0, 255));
    };
    // Multiplies first, then adds, then clamps. Red 200 with a multiplier of 128 and an offset of
    // 10 gives 100 + 10 = 110.
    const std::uint32_t r = Channel(colour & 0xFF, m_Cxf.rMul, m_Cxf.rAdd);
    const std::uint32_t g = Channel(colour >> 8 & 0xFF, m_Cxf.gMul, m_Cxf.gAdd);
    const std::uint32_t b = Channel(colour >> 16 & 0xFF, m_Cxf.bMul, m_Cxf.bAdd);
    // Alpha counts 128 as one, unlike the colour channels with 256, and is then halved to the GS
    // range, where 128 is opaque. Values from 252 up become exactly 128, as 255 / 2 would give 127
    // and leave a solid graphic slightly see-through. An alpha of 200 with a multiplier of 128
    // gives 100.
    const int alpha = std::clamp(m_Cxf.aAdd + static_cast<int>(colour >> 24) * m_Cxf.aMul / 128, 0, 255);
    const std::uint32_t a = alpha >= 252 ? 128u : static_cast<std::uint32_t>(alpha / 2);
    return r | g << 8 | b << 16 | a << 24;
}

// ---- View port ----

int MenuScreenX(float x, const ViewPort* viewport) {
    // GS vertices are in sixteenths of a pixel and 0x8000 is pixel 2048, the middle of the drawing
    // space. With a width of 512, x 0.5 gives 0x8000 and x 0 gives 0x7000, which is 256 pixels to
    // the left.
    const float w = viewport ? viewport->m_Width : 512.0f;
    return static_cast<int>((x * 512.0f - w / 2.0f) * 16.0f) + 0x8000;
}

int MenuScreenY(float y, const ViewPort* viewport) {
    const float h = viewport ? viewport->m_Height : 512.0f;
    return static_cast<int>((y * 512.0f - h / 2.0f) * 16.0f) + 0x8000;
}

std::uint32_t MenuScreenZ(float z) {
    // Clamped so that the result stays within 24 bits: depth 1 gives 0xFFFFFF.
    const float clamped = std::clamp(z, 0.0f, 1.0f);
    return static_cast<std::uint32_t>(clamped * 16777215.0f);
}

void ViewPort::WriteEnvironment(DrawList& list) {
    list.OpenCnt(kVifNop, kVifDirect);
    list.OpenDirect();
    AddDrawEnvironment(list, false, false);
    list.CloseTag();
    // Scissor edges are inclusive, hence the - 1: an x of 0 and a width of 512 give 0 to 511.
    AddScissorPacket(list, m_X, static_cast<std::uint32_t>(m_X + m_Width - 1), m_Y,
                     static_cast<std::uint32_t>(m_Y + m_Height - 1));
}

void ViewPort::LogOnce(const char* what, const char* name) {
    // An FNV-1a hash of the name alone is the key, so a second message about the same name is not
    // printed even when its wording differs. A null name counts as an empty one.
    std::uint32_t hash = 2166136261u;
    for (const char* p = name; p && *p; ++p) hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
    if (std::find(m_Logged.begin(), m_Logged.end(), hash) != m_Logged.end()) return;
    m_Logged.push_back(hash);
    std::printf("menu: %s \"%s\"\n", what, name ? name : "");
}

void ViewPort::ReportBox(const MenuGraphic& graphic, const char* kind, float x0, float y0, float x1, float y1) {
    if (m_pReport == nullptr) return;
    // Writes the box in 512ths of the screen, with the corners sorted so that it has no negative
    // size: 0.25 becomes 128.
    const auto Px = [](float v) { return static_cast<int>(std::lround(v * 512.0f)); };
    std::fprintf(m_pReport, "graphic %s %s %d %d %d %d\n", graphic.GetLabel() ? graphic.GetLabel() : "-", kind,
                 Px(std::min(x0, x1)), Px(std::min(y0, y1)), Px(std::max(x0, x1)), Px(std::max(y0, y1)));
}

// ---- Lists ----

int MenuGraphicList::ms_Edition = 60321;

MenuGraphicList::MenuGraphicList() {
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kList);
    // A list owns its children until told otherwise. ViewPort::Graphics takes that flag off for
    // graphics that belong to others.
    m_Flags |= kOwnsChildren | kPassFrames;
}

MenuGraphicList::~MenuGraphicList() { MenuGraphicList::Reset(); }

void MenuGraphicList::SetFlag(std::uint32_t flag) {
    m_Flags |= flag;
    for (MenuGraphic* g : m_Children) g->SetFlag(flag);
}

// The flag is taken from the children too. Removing kOwnsChildren from a filled list would also
// make its nested lists give up theirs, so do it while the list is empty.
void MenuGraphicList::RemoveFlag(std::uint32_t flag) {
    m_Flags &= ~flag;
    for (MenuGraphic* g : m_Children) g->RemoveFlag(flag);
}

void MenuGraphicList::SetFromFrame(unsigned int frame) {
    if (m_Flags & kPassFrames)
        for (MenuGraphic* g : m_Children) g->SetFromFrame(frame);
    MenuGraphic::SetFromFrame(frame);
}

// Differs from SetFromFrame in that the children get SetupFrame, which lets an instance with
// kOwnSprites keep the frame it is at.
void MenuGraphicList::SetupFrame(unsigned int frame) {
    if (m_Flags & kPassFrames)
        for (MenuGraphic* g : m_Children) g->SetupFrame(frame);
    MenuGraphic::SetFromFrame(frame);
}

// Children are deleted when owned and merely forgotten otherwise. The list keeps its own position,
// unlike the base Reset.
void MenuGraphicList::Reset() {
    if (m_Flags & kOwnsChildren) DeleteList();
    m_Children.clear();
}

void MenuGraphicList::DeleteList() {
    std::vector<MenuGraphic*> children;
    // The list is emptied before the first delete, so that code run by a child's destructor does
    // not find dead pointers in m_Children.
    children.swap(m_Children);
    for (MenuGraphic* g : children) delete g;
}

void MenuGraphicList::ResetAttributes() {
    MenuGraphic::ResetAttributes();
    for (MenuGraphic* g : m_Children) g->ResetAttributes();
}

void MenuGraphicList::Localise() {
    MenuGraphic::Localise();
    for (MenuGraphic* g : m_Children) g->Localise();
}

// The longest stream in the tree counts, so an animation of the list lasts until its slowest child
// is done: lengths of 10 and 25 give 25.
unsigned int MenuGraphicList::AnimLen() {
    unsigned int n = MenuGraphic::AnimLen();
    for (MenuGraphic* g : m_Children) n = std::max(n, g->AnimLen());
    return n;
}

// Takes the largest width and height among the children; their positions play no part.
void MenuGraphicList::CalcWH() {
    m_Width = m_Height = 0.0f;
    for (MenuGraphic* g : m_Children) {
        g->CalcWH();
        m_Width = std::max(m_Width, g->Width());
        m_Height = std::max(m_Height, g->Height());
    }
}

// Depth, scale and matrix changes go to the children only, and the list's own values stay. Colour
// transforms and alpha are set on the list as well as on its children.
void MenuGraphicList::SetDepth(float z) {
    for (MenuGraphic* g : m_Children) g->SetDepth(z);
}

bool MenuGraphicList::HoldsSprite() {
    return std::any_of(m_Children.begin(), m_Children.end(), [](MenuGraphic* g) { return g->HoldsSprite(); });
}

void MenuGraphicList::SetScale(float scale) {
    for (MenuGraphic* g : m_Children) g->SetScale(scale);
}

void MenuGraphicList::SetSR(const Matrix22& m) {
    for (MenuGraphic* g : m_Children) g->SetSR(m);
}

void MenuGraphicList::ConcatSR(const Matrix22& m) {
    for (MenuGraphic* g : m_Children) g->ConcatSR(m);
}

void MenuGraphicList::SetRotation(float radians) {
    for (MenuGraphic* g : m_Children) g->SetRotation(radians);
}

void MenuGraphicList::SetColourCXF(const CXFORM* cxf) {
    MenuGraphic::SetColourCXF(cxf);
    for (MenuGraphic* g : m_Children) g->SetColourCXF(cxf);
}

void MenuGraphicList::CombineCXF(const CXFORM* cxf) {
    MenuGraphic::CombineCXF(cxf);
    for (MenuGraphic* g : m_Children) g->CombineCXF(cxf);
}

void MenuGraphicList::SetAlpha(unsigned char alpha) {
    MenuGraphic::SetAlpha(alpha);
    for (MenuGraphic* g : m_Children) g->SetAlpha(alpha);
}

void MenuGraphicList::PruneChildren() {
    // A pruned child list hands its children to this list while the walk
    // goes on: walk a copy.
    const std::vector<MenuGraphic*> walk = m_Children;
    for (MenuGraphic* g : walk) g->Prune();
    // Goes through m_Children again, not the copy, so that children just adopted are kept; their
    // old list has pruned them already. Adopted graphics join at the end: A, L(x, y), B becomes A,
    // B, x, y when L is pruned.
    std::vector<MenuGraphic*> kept;
    for (MenuGraphic* g : m_Children) {
        if (g->m_Flags & kPruned)
            delete g;
        else
            kept.push_back(g);
    }
    m_Children.swap(kept);
}

void MenuGraphicList::Prune() {
    PruneChildren();
    // A list with a stream must stay, since its frames move its children as a group. A list whose
    // parent is not a list stays too, having nobody to take its children.
    if (m_pStream != nullptr) return;
    auto* parent = dynamic_cast<MenuGraphicList*>(m_pParent);
    if (parent == nullptr) return;
    // A list that does not animate hands its children to its parent.
    for (MenuGraphic* g : m_Children) parent->Add(g);
    // Must come before the parent deletes this list: the destructor deletes owned children, which
    // now belong to the parent. The list only marks itself, because the parent is still walking
    // over it.
    m_Children.clear();
    m_Flags |= kPruned;
}

// Null is ignored, so results of ReadShape and CreateShapeGraphic can be passed in directly. The
// graphic is not taken out of a list it was in before.
void MenuGraphicList::Add(MenuGraphic* graphic) {
    if (graphic == nullptr) return;
    graphic->SetParent(this);
    m_Children.push_back(graphic);
}

void MenuGraphicList::AddBefore(MenuGraphic* graphic, MenuGraphic* before) {
    if (graphic == nullptr) return;
    graphic->SetParent(this);
    const auto at = std::find(m_Children.begin(), m_Children.end(), before);
    if (at != m_Children.end()) m_Children.insert(at, graphic);
}

// Children draw in list order, so this one is drawn before its siblings.
void MenuGraphicList::Prepend(MenuGraphic* graphic) {
    if (graphic == nullptr) return;
    graphic->SetParent(this);
    m_Children.insert(m_Children.begin(), graphic);
}

// The graphic is not deleted, even by an owning list; from here on the caller must free it.
void MenuGraphicList::Remove(MenuGraphic* graphic) {
    m_Children.erase(std::remove(m_Children.begin(), m_Children.end(), graphic), m_Children.end());
}

void MenuGraphicList::RemoveLast() {
    if (!m_Children.empty()) m_Children.pop_back();
}

bool MenuGraphicList::ReadSwf(const char* directory, const char* name, const char* prefix) {
    char path[256];
    std::snprintf(path, sizeof path, "%s%s", directory ? directory : "", name ? name : "");
    // The old children go before the file is opened, so a failed read does not bring them back.
    Reset();
    return SwfReadFile(this, path, prefix);
}

// Runs even when the list has no stream of its own, because its children may have one; hence the
// length from AnimLen.
MenuAnim* MenuGraphicList::Trigger(Menu* menu, std::uint32_t flags) {
    auto* anim = new MenuTriggerAnim(this, 1, std::uint16_t(AnimLen()), m_pStream);
    anim->SetFlags(std::uint16_t(flags));
    MenuAnimManagerOf(menu).Add(anim);
    return anim;
}

void MenuGraphicList::TriggerSprites(Menu* menu, std::uint32_t flags) {
    for (MenuGraphic* g : m_Children) g->TriggerSprites(menu, flags);
}

// Looks at direct children only and gives the first stream with that id. The child still owns it.
MenuAnimStream* MenuGraphicList::FindChildStream(std::uint16_t id) const {
    for (MenuGraphic* g : m_Children)
        if (g->m_pStream != nullptr && g->m_pStream->m_Id == id) return g->m_pStream;
    return nullptr;
}

// Depth first: a child is tested before its own children, and the whole branch before the next
// sibling. The list itself is not tested.
MenuGraphic* MenuGraphicList::FindLabelled(const char* label) const {
    for (MenuGraphic* g : m_Children) {
        if (g->HasLabel(label)) return g;
        if (const auto* list = dynamic_cast<const MenuGraphicList*>(g))
            if (MenuGraphic* found = list->FindLabelled(label)) return found;
    }
    return nullptr;
}

namespace {
// Groups in groups, as deep as a layout may nest them.
constexpr int kMaxGroupDepth = 32;
// How many ReadShape calls are open at the moment; the count spans the recursion through
// MenuGraphicList::Read.
int s_GroupDepth = 0;
}  // namespace

MenuGraphic* MenuGraphicList::CreateShapeGraphic(const XML_DRAW_SHAPE* shape) {
    if (shape == nullptr) return nullptr;
    const char* name = shape->GetName();
    MenuGraphic* g = nullptr;
    if (std::strcmp(name, "BITMAP") == 0) g = new MenuBitmap;
    else if (std::strcmp(name, "EDGELIST") == 0) g = new MenuEdgeList;
    else if (std::strcmp(name, "EDGELISTLINE") == 0) g = new MenuEdgeListLine;
    if (g == nullptr) return nullptr;
    // Setup comes after the reading because it works on what was read.
    g->ReadSwf(shape);
    g->Setup();
    return g;
}

int MenuGraphicList::CreateList(shapes& drawables, int id) {
    if (drawables.drawables.empty()) return 0;
    auto* list = new MenuGraphicList;
    // Only shapes of the given character go in, without text markers. The new list is added even
    // when no shape matched; 0 is returned only when there were no shapes at all.
    for (const XML_DRAW_SHAPE* shape : drawables.drawables)
        if (shape->m_CharacterId == id && std::strcmp(shape->GetName(), "textmarker__") != 0)
            list->Add(CreateShapeGraphic(shape));
    Add(list);
    return 1;
}

MenuGraphic* MenuGraphicList::ReadShape(const XmlNode* element) {
    if (element == nullptr) return nullptr;
    // Bounds the recursion on deeply nested layouts: the 32nd nested group is still read, with the
    // count at 31, and the 33rd gives null, which Add ignores. Other shapes inside the 32nd are
    // read as usual.
    if (s_GroupDepth >= kMaxGroupDepth && std::strcmp(element->NodeName(), "GROUP") == 0) return nullptr;
    const char* name = element->NodeName();
    MenuGraphic* g = nullptr;
    if (std::strcmp(name, "LINE") == 0) g = new MenuLine;
    else if (std::strcmp(name, "TLINE") == 0) g = new MenuThickLine;
    else if (std::strcmp(name, "POLYLINE") == 0) g = new MenuPolyLine;
    else if (std::strcmp(name, "POLYFILL") == 0) g = new MenuPolyFill;
    else if (std::strcmp(name, "RECT") == 0) g = new MenuRect;
    else if (std::strcmp(name, "BITMAP") == 0) g = new MenuBitmap;
    else if (std::strcmp(name, "GROUP") == 0) g = new MenuGraphicList;
    else if (std::strcmp(name, "EDGELIST") == 0) g = new MenuEdgeList;
    else if (std::strcmp(name, "EDGELISTLINE") == 0) g = new MenuEdgeListLine;
    else if (std::strcmp(name, "INSTANCE") == 0) g = new MenuGraphicInstance;
    if (g == nullptr) return nullptr;
    ++s_GroupDepth;
    g->Read(element);
    --s_GroupDepth;
    char label[64];
    if (ReadValue(element, "NAME", label, sizeof label)) g->SetLabel(label);
    // Must follow Read: an instance's Setup measures the graphic that its Read has looked up.
    g->Setup();
    return g;
}

int MenuGraphicList::Read(const XmlNode* node) {
    if (node == nullptr || node->FirstChild() == nullptr) return 0;
    // The children made below belong to this list, so it must own them even if the flag was taken
    // off before.
    m_Flags |= kOwnsChildren;
    MenuGraphic::Read(node);
    const XmlNode* list = MenuChildNamed(node, "SHAPES");
    if (list == nullptr) return 1;
    for (const XmlNode* e = list->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if (std::strcmp(e->NodeName(), "SKU_ALTERATION") != 0) {
            Add(ReadShape(e));
            continue;
        }
        // The element holds alternatives, each with an SKU. Those equal to ms_Edition are added;
        // an SKU of 0 is the fallback, used only when none matched, the last one winning. With
        // ms_Edition at 60321, SKUs 0 and 60321 add the second, while 0 and 5 add the first. An
        // unreadable SKU stays -1 and an alternative without one is skipped.
        bool matched = false;
        const XmlNode* fallback = nullptr;
        for (const XmlNode* alt = e->FirstChild(); alt != nullptr; alt = alt->NextSibling()) {
            int sku = -1;
            if (!ReadValue(alt, "SKU", sku)) continue;
            if (sku == ms_Edition) {
                Add(ReadShape(alt));
                matched = true;
            } else if (sku == 0) {
                fallback = alt;
            }
        }
        if (!matched && fallback != nullptr) Add(ReadShape(fallback));
    }
    return 1;
}

void MenuGraphicList::DrawChildren(ViewPort* viewport, DrawList& list, TextureList* textures) {
    for (MenuGraphic* g : m_Children)
        if (!(g->m_Flags & kHidden)) g->Draw(viewport, list, textures);
}

void MenuGraphicList::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_Flags & kHidden) return;
    // While drawing, the list stands at its place on screen (its parent's
    // place plus its own); the move is not an attribute change.
    const float x = m_Position.x, y = m_Position.y;
    if (m_pParent != nullptr) {
        m_Position.x = x + m_pParent->m_Position.x;
        m_Position.y = y + m_pParent->m_Position.y;
    }
    // Text queued by earlier graphics goes out before the scissor changes, or it would be cut to
    // this list's box. The flush after the children keeps their text inside that box.
    MenuString::FlushTextQueue(viewport, list, textures);
    const int left = viewport ? viewport->m_X : 0, top = viewport ? viewport->m_Y : 0;
    if (m_Flags & kClip) {
        // Only the top and bottom follow the list; the sides span 512 pixels from the view port's
        // left edge. With y 0.25, a height of 0.5 and a top of 0, rows 128 to 384 show. The clamp
        // keeps the rows within the 11 bits of a GS scissor field.
        const int y0 = top + static_cast<int>(m_Position.y * 512.0f);
        const int y1 = y0 + static_cast<int>(m_Height * 512.0f);
        AddScissorPacket(list, static_cast<std::uint32_t>(std::max(left, 0)), static_cast<std::uint32_t>(left + 511),
                         static_cast<std::uint32_t>(std::clamp(y0, 0, 2047)),
                         static_cast<std::uint32_t>(std::clamp(y1, 0, 2047)));
    }
    DrawChildren(viewport, list, textures);
    MenuString::FlushTextQueue(viewport, list, textures);
    if ((m_Flags & kClip) && viewport != nullptr)
        AddScissorPacket(list, viewport->m_X, static_cast<std::uint32_t>(viewport->m_X + viewport->m_Width - 1),
                         viewport->m_Y, static_cast<std::uint32_t>(viewport->m_Y + viewport->m_Height - 1));
    // Without this the parent's place would be added again on each draw and the list would drift.
    m_Position.x = x;
    m_Position.y = y;
}

void MenuGraphicList::DrawInto(ViewPort& viewport, DrawList& list) {
    viewport.WriteEnvironment(list);
    // Depth does not hide anything here: what is drawn later lies on top, so list order decides.
    AddDepthTestPacket(list, kDepthAlways);
    Draw(&viewport, list, nullptr);
    MenuString::FlushTextQueue(&viewport, list, nullptr);
}

// Deletes the list but not the graphics in it, as the list made by Graphics does not own them.
ViewPort::~ViewPort() { delete m_pGraphics; }

MenuGraphicList& ViewPort::Graphics() {
    // Made on first use. The flag is removed while the list is empty, so nested lists added later
    // keep their own children.
    if (m_pGraphics == nullptr) {
        m_pGraphics = new MenuGraphicList;
        m_pGraphics->RemoveFlag(MenuGraphic::kOwnsChildren);
    }
    return *m_pGraphics;
}

void ViewPort::BuildDmaChains(std::uint8_t** first, std::uint8_t** second, int bufferIndex, int field) {
    if (m_pGraphics != nullptr && m_pGraphics->Count() > 0) {
        DrawList list;
        list.BeginOnDrawHeap();
        // The graphics are drawn into a chain before the base class builds the frame's chains, so
        // they appear in this frame. The Reset then forgets them without deleting: a graphic must
        // be added again for each frame it is to show in, and must live until this call.
        m_pGraphics->DrawInto(*this, list);
        AddChain(list.End(), 0);
        m_pGraphics->Reset();
    }
    RenderLayer::BuildDmaChains(first, second, bufferIndex, field);
}

void MenuGraphicList::DrawToViewPort(ViewPort& viewport) {
    if (m_Children.empty()) return;
    DrawList list;
    list.BeginOnDrawHeap();
    DrawInto(viewport, list);
    std::uint8_t* chain = list.End();
    // One chain, built once, is added under both 0 and 1.
    viewport.AddChain(chain, 0);
    viewport.AddChain(chain, 1);
}

// ---- Instances ----

PrivateReferences& MenuReferences() {
    // A local static is built at the first call, so it is ready even for graphics made while other
    // statics are being set up.
    static PrivateReferences references;
    return references;
}

MenuGraphicInstance::MenuGraphicInstance() {
    // Serials start at 1 and are not handed out again. A shared graphic remembers its last user by
    // serial, so a new instance at a deleted one's address is not mistaken for it.
    static std::uint64_t serials = 0;
    m_Serial = ++serials;
    m_Info = MenuGraphicIds::Record(MenuGraphicIds::kInstance);
    m_Flags |= kRefresh;
}

void MenuGraphicInstance::SetLabel(const char* label) {
    // The label is also the key of the shared graphic, so setting it changes what the instance
    // draws. The instance does not own that graphic; with a null one it draws nothing and measures
    // 0.
    m_pGraphic = static_cast<MenuGraphic*>(MenuReferences().ResolveReference(label, kMenuGraphicReference));
    MenuGraphic::SetLabel(label);
}

int MenuGraphicInstance::Read(const XmlNode* node) {
    if (node == nullptr) return 0;
    m_Position.Read(node);
    char label[64];
    if (ReadValue(node, "LABEL", label, sizeof label)) SetLabel(label);
    return 1;
}

void MenuGraphicInstance::Setup() {
    m_Frame = 0;
    CalcWH();
    SetFlag(kRefresh);
}

// Lets go of the shared graphic without deleting it, since other instances may still show it.
void MenuGraphicInstance::Reset() {
    m_pGraphic = nullptr;
    m_Flags &= ~std::uint32_t(kOwnAlpha);
}

void MenuGraphicInstance::CalcWH() {
    if (m_pGraphic == nullptr) {
        m_Width = m_Height = 0.0f;
        return;
    }
    m_pGraphic->CalcWH();
    m_Width = m_pGraphic->Width();
    m_Height = m_pGraphic->Height();
}

bool MenuGraphicInstance::HoldsSprite() {
    if (m_Flags & kOwnSprites) return true;
    return m_pGraphic != nullptr && m_pGraphic->HoldsSprite();
}

void MenuGraphicInstance::SetFromFrame(unsigned int frame) {
    // The frame is mostly just noted; Draw applies it to the shared graphic through SetupFrame.
    // Only when sprites are involved are the streams applied at once.
    m_Frame = frame;
    m_Flags |= kRefresh;
    if (HoldsSprite()) {
        MenuGraphic::SetFromFrame(frame);
        if (m_pGraphic) m_pGraphic->SetFromFrame(frame);
    }
}

void MenuGraphicInstance::SetupFrame(unsigned int frame) {
    // An instance with kOwnSprites runs on its own time: it ignores the frame passed down and
    // reapplies the one it last got from SetFromFrame.
    if (m_Flags & kOwnSprites)
        MenuGraphic::SetFromFrame(m_Frame);
    else
        SetFromFrame(frame);
}

MenuAnim* MenuGraphicInstance::Trigger(Menu* menu, std::uint32_t flags) {
    const unsigned int length = AnimLen();
    if (length == 0) return nullptr;
    auto* anim = new MenuTriggerAnim(this, 0, std::uint16_t(length), m_pGraphic ? m_pGraphic->m_pStream : nullptr);
    anim->SetFlags(std::uint16_t(flags));
    MenuAnimManager& manager = MenuAnimManagerOf(menu);
    // Animations still running on this instance go first, so triggering again restarts it instead
    // of having two animations step the same frame. It must come before Add, as it would delete
    // the new one too.
    manager.Remove(this, nullptr);
    manager.Add(anim);
    anim->AddActions(m_Actions);
    if (m_pGraphic) m_pGraphic->TriggerSprites(menu, flags);
    return anim;
}

void MenuGraphicInstance::TriggerSprites(Menu* menu, std::uint32_t flags) {
    // Trigger already passes the call on to the shared graphic, so the two branches must stay
    // exclusive or the sprites inside would be triggered twice.
    if (m_Flags & kOwnSprites)
        Trigger(menu, flags);
    else if (m_pGraphic)
        m_pGraphic->TriggerSprites(menu, flags);
}

void MenuGraphicInstance::SetAlpha(unsigned char alpha) {
    // Kept in the instance and applied to the shared graphic only in Draw, so that other users of
    // that graphic do not take on this alpha.
    m_OwnAlpha = alpha;
    m_Flags |= kOwnAlpha | kRefresh;
}

void MenuGraphicInstance::Draw(ViewPort* viewport, DrawList& list, TextureList* textures) {
    if (m_pGraphic == nullptr || (m_Flags & kHidden)) return;
    MenuGraphic& g = *m_pGraphic;
    // The attributes are written again only when another instance has used the graphic since, or
    // when this one has changed. Two instances drawn in turn therefore rewrite them each time,
    // while a lone unchanged one skips the work.
    if (g.m_SharedUser != m_Serial || (m_Flags & kRefresh)) {
        g.m_SharedUser = m_Serial;
        m_Flags &= ~std::uint32_t(kRefresh);
        g.ResetAttributes();
        if (m_pParent != nullptr) {
            g.SetSR(m_pParent->m_SR);
            g.SetPosition(m_pParent->m_Position);
        }
        g.SetScale(m_Scale);
        if (m_Flags & kFrameColour)
            g.SetFlag(kFrameColour);
        else
            g.RemoveFlag(kFrameColour);
        // The frame comes before the instance's own matrix, offset and colour, because a frame's
        // record overwrites those attributes while the lines below add to them. A frame
        // translation of 0.1 and an instance at 0.25 put the graphic at 0.35.
        g.SetupFrame(m_Frame);
        g.ConcatSR(m_SR);
        g.SetPosition(g.m_Position.x + m_Position.x, g.m_Position.y + m_Position.y);
        g.CombineCXF(&m_Cxf);
    }
    if (!(m_Flags & kOwnSprites)) AddDepthTestPacket(list, kDepthAlways);
    const std::uint32_t saved = g.m_Colour;
    if (m_Flags & kOwnAlpha) g.SetAlpha(m_OwnAlpha);
    // The shared graphic is drawn on its own (it has no parent position of
    // its own while it stands for this instance).
    MenuGraphic* parent = g.m_pParent;
    g.m_pParent = nullptr;
    g.Draw(viewport, list, textures);
    g.m_pParent = parent;
    if (m_Flags & kOwnAlpha) g.m_Colour = saved;
}
