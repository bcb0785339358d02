// The menu graphics: every picture a menu shows is a retained tree of these
// (texts, rectangles, bitmaps, vector shapes, instances of shared symbols
// and lists of them), read from the menus' XML layouts and drawn each frame
// into a view port.
//
// Positions are normalised: 1.0 is 512 pixels on both axes, from the view
// port's top-left corner, y downwards; a graphic's position is relative to
// its parent's. Colours are RGBA32 words (red in the low byte), alpha 128
// opaque.
#pragma once

#include "render/frame/RenderLayer.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class DrawList;
class FontManager;
class Menu;
class MenuAnim;
class MenuAnimStream;
class TextureList;
class VramBuffer;
class XmlNode;
class XML_DRAW_SHAPE;
class shapes;

struct alignas(16) NDCPoint {
    float x = 0.0f, y = 0.0f, z = 0.5f, w = 1.0f;
    NDCPoint() = default;
    NDCPoint(float px, float py, float pz = 0.5f, float pw = 1.0f) : x(px), y(py), z(pz), w(pw) {}
    // Reads the node's POSITION child ("x,y[,z]"; the depth stays).
    bool Read(const XmlNode* node);
    bool Read(const XmlNode* node, const char* name);
};

// A 2 x 2 scale-rotation matrix, rows (a b / c d).
struct Matrix22 {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
};

// A colour transform: multiplier and offset per channel, alpha first.
struct CXFORM {
    std::uint8_t aMul = 255, aAdd = 0, rMul = 255, rAdd = 0, gMul = 255, gAdd = 0, bMul = 255, bAdd = 0;
};

// The class identity records that stand in for run-time type information.
class MenuGraphicInfo {
public:
    using Id = std::uint32_t;
    MenuGraphicInfo(Id id, const MenuGraphicInfo* parent) : m_Id(id), m_pParent(parent) {}
    virtual ~MenuGraphicInfo() = default;
    // True when an ancestor (not the record itself) has the id.
    bool IsDerivedFrom(Id id) const;
    Id m_Id;
    const MenuGraphicInfo* m_pParent;
};

namespace MenuGraphicIds {
enum : MenuGraphicInfo::Id {
    kGraphic = 1, kString = 2, kStatString = 3, kRect = 7, kScrollBar = 10, kScrollBarListView = 11, kBitmap = 8, kMultiPassBitmap = 9, kList = 14, kInstanceList = 18,
    kEdgeList = 27, kEdgeListLine = 28, kBoxedString = 54, kInstance = 55, kLine = 56, kOutlineShape = 58,
    kThickLine = 59, kPolyFill = 60,
};
// The record of a class id; null for an id no record was made for.
const MenuGraphicInfo* Record(MenuGraphicInfo::Id id);
}  // namespace MenuGraphicIds

class MenuGraphicBase {
public:
    // Each class's constructor puts its own record in, so the most-derived
    // class's stays.
    MenuGraphicBase() : m_Info(MenuGraphicIds::Record(MenuGraphicIds::kGraphic)) {}
    explicit MenuGraphicBase(const MenuGraphicInfo* info) : m_Info(info) {}
    virtual ~MenuGraphicBase() = default;
    const MenuGraphicInfo* m_Info;
};

class ViewPort;
class MenuGraphicList;

class MenuGraphic : public virtual MenuGraphicBase {
public:
    enum GraphicFlags : std::uint32_t {
        kLowerCase = 0x8, kOwnsChildren = 0x4, kUpperCase = 0x10, kVertical = 0x20, kClip = 0x80,
        kShadow = 0x100, kTextOption = 0x200, kHidden = 0x400, kPruned = 0x800, kPointColours = 0x1000,
        kFrameColour = 0x2000, kBorrowedStream = 0x4000, kPassFrames = 0x8000, kRefresh = 0x10000,
        kOwnSprites = 0x20000, kOwnAlpha = 0x40000,
    };
    static constexpr std::uint32_t kDefaultColour = 0x80E6E6E6u;  // 230, 230, 230, 128

    MenuGraphic();
    ~MenuGraphic() override;
    MenuGraphic(const MenuGraphic&) = delete;
    MenuGraphic& operator=(const MenuGraphic&) = delete;

    virtual void SetFlag(std::uint32_t flag) { m_Flags |= flag; }
    virtual void RemoveFlag(std::uint32_t flag) { m_Flags &= ~flag; }
    virtual void Update() {}
    virtual void Draw(ViewPort* viewport, DrawList& list, TextureList* textures);
    virtual void SetFromFrame(unsigned int frame);
    virtual void SetupFrame(unsigned int frame) { SetFromFrame(frame); }
    virtual void Reset();
    virtual void ResetAttributes();
    virtual void Setup() {}
    virtual void Localise();
    virtual unsigned int AnimLen();
    virtual void CalcWH() { m_Width = m_Height = 0.0f; }
    virtual void SetXY(float x, float y) { SetPosition(x, y); }
    virtual void SetXYZ(float x, float y, float z);
    virtual void SetDepth(float z) { (void)z; }
    // Plays the stream once on the menu's animations (the shared ones for
    // null); the animation, or null without a stream.
    virtual MenuAnim* Trigger(Menu* menu, std::uint32_t flags);
    virtual void TriggerSprites(Menu* menu, std::uint32_t flags) {
        (void)menu;
        (void)flags;
    }
    virtual bool HoldsSprite() { return false; }
    virtual void MoveTo(NDCPoint& point, unsigned int unused);
    virtual float Width() const { return m_Width; }
    virtual float Height() const { return m_Height; }
    virtual void SetScale(float scale);
    virtual void SetSR(const Matrix22& m);
    virtual void SetPosition(float x, float y);
    virtual void SetPosition(const NDCPoint& p);
    virtual void ConcatSR(const Matrix22& m);
    virtual void SetRotation(float radians);
    virtual int Read(const XmlNode* node);
    virtual void ReadSwf(const XML_DRAW_SHAPE* shape) { (void)shape; }
    virtual void SetColourCXF(const CXFORM* cxf);
    virtual void CombineCXF(const CXFORM* cxf);
    virtual void SetLabel(const char* label);
    virtual void SetParent(MenuGraphic* parent) { m_pParent = parent; }
    virtual void SetAlpha(unsigned char alpha);
    virtual void Prune() {}

    bool ReadColour(const XmlNode* node);
    static bool ReadValue(const XmlNode* node, const char* name, float& value);
    static bool ReadValue(const XmlNode* node, const char* name, int& value);
    // At most size - 1 characters.
    static bool ReadValue(const XmlNode* node, const char* name, char* value, std::size_t size);
    bool ReadPosition(const XmlNode* node, const char* name);
    bool HasLabel(const char* label) const;
    NDCPoint GetAbsolutePosition() const;
    std::uint32_t TransformColour(std::uint32_t colour) const;
    std::uint32_t TransformedColour() const { return TransformColour(m_Colour); }
    const char* GetLabel() const { return m_pLabel; }
    MenuGraphic* GetParent() const { return m_pParent; }
    bool IsA(MenuGraphicInfo::Id id) const { return m_Info->m_Id == id || m_Info->IsDerivedFrom(id); }

    static void SetFontManager(FontManager* fm) { ms_pFontManager = fm; }
    static FontManager* GetFontManager() { return ms_pFontManager; }
    // The standard colours the menu framework reads from its layout file.
    static std::vector<std::uint32_t> m_StandardColours;

    // The combination of two transforms (multipliers >> 8, offsets added).
    static CXFORM Combine(const CXFORM& into, const CXFORM& with);

    NDCPoint m_Position;
    Matrix22 m_SR;
    CXFORM m_Cxf;
    std::uint32_t m_Colour = kDefaultColour;
    std::uint32_t m_SecondColour = kDefaultColour;
    float m_Width = 0.0f, m_Height = 0.0f;
    float m_Scale = 1.0f;
    std::uint32_t m_Flags = 0;
    char* m_pLabel = nullptr;
    MenuGraphic* m_pParent = nullptr;
    MenuAnimStream* m_pStream = nullptr;
    // The instance this shared graphic was last laid out for (its serial
    // number; 0 none). A number, not a pointer: an instance may outlive the
    // graphic it shows, and its address may be reused by another.
    std::uint64_t m_SharedUser = 0;

private:
    static FontManager* ms_pFontManager;
};

// A view port: a render layer whose lists are drawn into it each frame.
class ViewPort : public RenderLayer {
public:
    ViewPort(VramBuffer& target, int x, int y, int width, int height) : RenderLayer(target, x, y, width, height) {}
    explicit ViewPort(VramBuffer& target) : RenderLayer(target) {}
    ~ViewPort() override;
    // What the menus put on show this frame: drawn into the layer's chains
    // when the frame is built, then emptied (it does not own them).
    MenuGraphicList& Graphics();
    void BuildDmaChains(std::uint8_t** first, std::uint8_t** second, int bufferIndex, int field) override;
    // The layer's drawing environment (offset and scissor).
    void WriteEnvironment(DrawList& list);
    // Logs a message about a graphic once per text (the bitmaps whose
    // picture is missing).
    void LogOnce(const char* what, const char* name);
    // A caller that wants to know what was drawn gives a file: every leaf
    // graphic drawn prints "graphic NAME KIND X0 Y0 X1 Y1" (pixels).
    std::FILE* m_pReport = nullptr;
    void ReportBox(const MenuGraphic& graphic, const char* kind, float x0, float y0, float x1, float y1);

private:
    std::vector<std::uint32_t> m_Logged;
    MenuGraphicList* m_pGraphics = nullptr;
};

class MenuGraphicList : public MenuGraphic {
public:
    MenuGraphicList();
    ~MenuGraphicList() override;

    void SetFlag(std::uint32_t flag) override;
    void RemoveFlag(std::uint32_t flag) override;
    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    void SetFromFrame(unsigned int frame) override;
    void SetupFrame(unsigned int frame) override;
    void Reset() override;
    void ResetAttributes() override;
    void Localise() override;
    unsigned int AnimLen() override;
    void CalcWH() override;
    void SetDepth(float z) override;
    MenuAnim* Trigger(Menu* menu, std::uint32_t flags) override;
    void TriggerSprites(Menu* menu, std::uint32_t flags) override;
    bool HoldsSprite() override;
    void SetScale(float scale) override;
    void SetSR(const Matrix22& m) override;
    void ConcatSR(const Matrix22& m) override;
    void SetRotation(float radians) override;
    int Read(const XmlNode* node) override;
    void SetColourCXF(const CXFORM* cxf) override;
    void CombineCXF(const CXFORM* cxf) override;
    void SetAlpha(unsigned char alpha) override;
    void Prune() override;

    using MenuGraphic::ReadSwf;
    // Empties the list and reads the Flash movie directory + name into it
    // (its bitmaps named after prefix); false when it could not be read.
    virtual bool ReadSwf(const char* directory, const char* name, const char* prefix);
    // The graphic of one layout element, read and set up; null for none.
    virtual MenuGraphic* ReadShape(const XmlNode* element);
    virtual void Add(MenuGraphic* graphic);
    virtual void AddBefore(MenuGraphic* graphic, MenuGraphic* before);
    virtual void Prepend(MenuGraphic* graphic);
    virtual void Remove(MenuGraphic* graphic);
    virtual void RemoveLast();
    // From a movie's drawables: a new child list of the graphics of every
    // drawable of the character id (0 when there are none at all).
    virtual int CreateList(shapes& drawables, int id);
    static MenuGraphic* CreateShapeGraphic(const XML_DRAW_SHAPE* shape);

    void AddToDrawList(MenuGraphic* graphic) { Add(graphic); }
    void DeleteList();
    void PruneChildren();
    MenuGraphic* First() const { return m_Children.empty() ? nullptr : m_Children.front(); }
    MenuGraphic* Last() const { return m_Children.empty() ? nullptr : m_Children.back(); }
    int Count() const { return static_cast<int>(m_Children.size()); }
    const std::vector<MenuGraphic*>& Children() const { return m_Children; }
    void AddLabeledFrame(std::uint32_t frame) { m_LabeledFrames.push_back(frame); }
    std::uint32_t GetNthLabeledFrame(int n) const { return m_LabeledFrames.at(static_cast<std::size_t>(n)); }
    // The first child (depth-first) with the label; null when none has it.
    MenuGraphic* FindLabelled(const char* label) const;
    // The stream of the first child whose stream carries the id; null for
    // none.
    MenuAnimStream* FindChildStream(std::uint16_t id) const;
    int LabeledFrames() const { return static_cast<int>(m_LabeledFrames.size()); }

    // Opens a draw list, writes the view port's environment, draws the list
    // with the depth test always passing, flushes the queued text and links
    // the chain in front of the view port's two chains.
    void DrawToViewPort(ViewPort& viewport);
    // The same drawing into a draw list the caller opened.
    void DrawInto(ViewPort& viewport, DrawList& list);

    // The disc's edition, against which SKU alternatives are chosen.
    static int ms_Edition;

protected:
    // Draws the children that are not hidden, in order.
    void DrawChildren(ViewPort* viewport, DrawList& list, TextureList* textures);
    std::vector<MenuGraphic*> m_Children;
    std::vector<std::uint32_t> m_LabeledFrames;
};

class MenuGraphicInstance : public MenuGraphic {
public:
    MenuGraphicInstance();

    void Draw(ViewPort* viewport, DrawList& list, TextureList* textures) override;
    void SetFromFrame(unsigned int frame) override;
    void SetupFrame(unsigned int frame) override;
    void Reset() override;
    void Setup() override;
    unsigned int AnimLen() override { return m_pGraphic ? m_pGraphic->AnimLen() : 0; }
    void CalcWH() override;
    void SetDepth(float z) override {
        if (m_pGraphic) m_pGraphic->SetDepth(z);
    }
    MenuAnim* Trigger(Menu* menu, std::uint32_t flags) override;
    void TriggerSprites(Menu* menu, std::uint32_t flags) override;
    bool HoldsSprite() override;
    int Read(const XmlNode* node) override;
    void SetAlpha(unsigned char alpha) override;
    // Looks the name up among the named menu graphics.
    void SetLabel(const char* label) override;
    void SetGraphic(MenuGraphic* graphic) { m_pGraphic = graphic; }
    MenuGraphic* GetGraphic() const { return m_pGraphic; }
    float GraphicWidth() const { return m_pGraphic ? m_pGraphic->Width() : 0.0f; }

    // Records of three words {kind, frame, target frame} copied into every
    // animation the instance starts.
    std::vector<std::uint32_t> m_Actions;
    MenuGraphic* m_pGraphic = nullptr;
    std::uint32_t m_Frame = 0;
    unsigned char m_OwnAlpha = 128;
    std::uint64_t m_Serial = 0;
};

// The graphics and pictures layouts refer to by name (symbols, picture
// stores) and the layouts themselves: a shared table the menu loader fills,
// each entry filed and found by its kind (a name read from a layout never
// finds an object of another kind).
class PrivateReferences;
PrivateReferences& MenuReferences();
enum MenuReferenceKind : int {
    kMenuLayoutReference = 1,   // a layout's root node (const XmlNode)
    kMenuPictureReference = 2,  // a picture store (BitMapStore)
    kMenuGraphicReference = 3,  // a graphic (MenuGraphic): symbols, cursors, shapes
};

// The first child element of the name; null when there is none.
const XmlNode* MenuChildNamed(const XmlNode* node, const char* name);
// Where a graphic stands while it is drawn: its place plus its parent's.
void MenuDrawPlace(const MenuGraphic& graphic, float& x, float& y);

// Screen coordinates of a view port: normalised units to 12.4 GS
// coordinates about the 0x8000 drawing centre, and depths to 24 bits.
int MenuScreenX(float x, const ViewPort* viewport);
int MenuScreenY(float y, const ViewPort* viewport);
std::uint32_t MenuScreenZ(float z);
