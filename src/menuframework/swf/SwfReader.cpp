/*
 * Reads an uncompressed SWF movie and builds menu graphics from it in a target list. SwfReadFile
 * and SwfReadImage each make a one-use CInputScript, which checks the header and then walks the
 * tags. Shape tags become drawables under m_pRoot, counted by character id; placement tags turn
 * those ids into graphics with a stream of frame records, so a definition must come before its
 * placement. Sprites go through the same tag walk into lists of their own, held by a library list
 * that joins the target at the end.
 */
#include "menuframework/swf/SwfReader.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "menuframework/anim/MenuAnim.h"
#include "menuframework/graphics/MenuGraphic.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

namespace {

// The lists of a movie's sprites: kept at the end of the list the movie was
// read into, so that they live as long as the instances that show them.
// Drawn, stepped and measured only through those instances.
class MenuSpriteLibrary : public MenuGraphicList {
public:
    MenuSpriteLibrary() {
        m_Flags |= kOwnsChildren;
        SetLabel("sprites");
    }
    // A call that reaches the library ends here: these overrides touch at most its own fields and
    // do not pass anything on to the sprite lists.
    void SetFlag(std::uint32_t flag) override { m_Flags |= flag; }
    void RemoveFlag(std::uint32_t flag) override { m_Flags &= ~flag; }
    void Draw(ViewPort*, DrawList&, TextureList*) override {}
    void SetFromFrame(unsigned int) override {}
    void SetupFrame(unsigned int) override {}
    void ResetAttributes() override {}
    void Localise() override {}
    unsigned int AnimLen() override { return 0; }
    void CalcWH() override { m_Width = m_Height = 0.0f; }
    void SetDepth(float) override {}
    bool HoldsSprite() override { return false; }
    void SetScale(float) override {}
    void SetSR(const Matrix22&) override {}
    void ConcatSR(const Matrix22&) override {}
    void SetRotation(float) override {}
    void SetColourCXF(const CXFORM*) override {}
    void CombineCXF(const CXFORM*) override {}
    void SetAlpha(unsigned char) override {}
    void Prune() override {}
    MenuAnim* Trigger(Menu*, std::uint32_t) override { return nullptr; }
    void TriggerSprites(Menu*, std::uint32_t) override {}
};

constexpr int kTagEnd = 0, kTagShowFrame = 1, kTagDefineShape = 2, kTagPlaceObject = 4, kTagDefineBits = 6,
              kTagDefineFont = 10, kTagDoAction = 12, kTagDefineBitsLossless = 20, kTagDefineBitsJpeg2 = 21,
              kTagDefineShape2 = 22, kTagPlaceObject2 = 26, kTagDefineShape3 = 32, kTagDefineBitsJpeg3 = 35,
              kTagDefineBitsLossless2 = 36, kTagDefineSprite = 39, kTagFrameLabel = 43, kTagDefineMorphShape = 46,
              kTagDefineFont2 = 48;

// What one movie may make: the menus' own movies stay far below these;
// a damaged one stops growing there.
constexpr int kMaxPlacements = 4096;
constexpr int kMaxGraphics = 16384;
constexpr int kMaxSpriteActions = 1024;
// Caps the size a new MenuAnimStream is made with, because the frame count comes from the movie:
// 60000 frames ask for 256.
constexpr std::size_t kMaxReserve = 256;

// Gives a length as a fraction of the frame: 3200 twips in a frame 12800 wide is 0.25. ReadHeader
// refuses a frame size of 0, which would be the divisor here.
float Fraction(std::int32_t twips, float frame) { return float(twips) / frame; }

// Unpacks what ReadColour packs, red in the top byte and alpha in the lowest: 0xFF800080 gives r
// 255, g 128, b 0, a 128.
void SetColour(XML_COLOUR& c, std::uint32_t colour) {
    c.r = std::uint8_t(colour >> 24);
    c.g = std::uint8_t(colour >> 16);
    c.b = std::uint8_t(colour >> 8);
    c.a = std::uint8_t(colour);
}

}  // namespace

CInputScript::CInputScript() = default;

// m_pFill and m_pLine are set only while an outline is open. CloseFill and CloseLine clear them as
// they pass the shape on, so a shape handed to m_pRoot is not deleted through them as well.
CInputScript::~CInputScript() {
    delete m_pRoot;
    delete m_pFill;
    delete m_pLine;
    for (auto& [id, action] : m_SpriteActions) delete action;
    // Sprites never placed into the library (a failed read) go with the reader.
    if (m_pLibrary != nullptr && m_pLibrary->GetParent() == nullptr) delete m_pLibrary;
}

// ---- Bits and bytes ----

void CInputScript::Attach(const std::uint8_t* data, std::size_t size) {
    m_pData = data;
    m_DataEnd = size;
    m_Pos = 0;
    m_TagEnd = size;
    m_BitsLeft = 0;
    m_Overrun = false;
}

// Sets the limit at which GetByte and ReadBits stop, held to the end of the data. Bits left from
// the tag before are dropped, so the next one starts on a whole byte.
void CInputScript::SetTagEnd(std::size_t end) {
    m_TagEnd = std::min(end, m_DataEnd);
    m_BitsLeft = 0;
}

// Past the tag's end this returns 0, leaves the position alone and raises m_Overrun. The flag
// stays up until ReadTagList clears it for the next tag, so a caller can read several fields and
// check once.
std::uint8_t CInputScript::GetByte() {
    m_BitsLeft = 0;
    if (m_Pos >= m_TagEnd) {
        m_Overrun = true;
        return 0;
    }
    return m_pData[m_Pos++];
}

std::uint16_t CInputScript::GetWord() {
    const std::uint16_t lo = GetByte();
    return std::uint16_t(lo | GetByte() << 8);
}

std::uint32_t CInputScript::GetDWord() {
    const std::uint32_t lo = GetWord();
    return lo | std::uint32_t(GetWord()) << 16;
}

// Takes bits from the top of each byte down, the first bit becoming the highest: 3 bits from 0xA0
// give 5 and leave 5 bits for the next call. Running out of tag raises m_Overrun and returns 0,
// not the bits gathered so far.
std::uint32_t CInputScript::ReadBits(int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        if (m_BitsLeft == 0) {
            if (m_Pos >= m_TagEnd) {
                m_Overrun = true;
                return 0;
            }
            m_BitBuf = m_pData[m_Pos++];
            m_BitsLeft = 8;
        }
        --m_BitsLeft;
        v = v << 1 | ((m_BitBuf >> m_BitsLeft) & 1u);
    }
    return v;
}

// Widens an n-bit two's complement number: the 5 bits 11101 read as 29, and as the top bit is set,
// filling the bits above gives -3.
std::int32_t CInputScript::ReadSignedBits(int n) {
    const std::uint32_t v = ReadBits(n);
    // Width 0 has no sign bit and 32 bits need no widening; both would also lead to a shift that
    // C++ leaves undefined.
    if (n <= 0 || n >= 32) return std::int32_t(v);
    if (v & (1u << (n - 1))) return std::int32_t(v | ~((1u << n) - 1u));
    return std::int32_t(v);
}

CInputScript::Rect CInputScript::ReadRect() {
    m_BitsLeft = 0;
    const int n = int(ReadBits(5));
    Rect r;
    r.xmin = ReadSignedBits(n);
    r.xmax = ReadSignedBits(n);
    r.ymin = ReadSignedBits(n);
    r.ymax = ReadSignedBits(n);
    m_BitsLeft = 0;
    return r;
}

// The values come back raw, a to d in 16.16 fixed point and tx, ty in twips. ReadPlacement divides
// them for its frame record, while ApplyPlacement gets them as they are.
Matrix23 CInputScript::ReadMatrix() {
    m_BitsLeft = 0;
    Matrix23 m;
    // A matrix without a scale part means scale 1, which is 65536 in this form.
    m.a = m.d = 65536.0f;
    if (ReadBits(1)) {
        const int n = int(ReadBits(5));
        m.a = float(ReadSignedBits(n));
        m.d = float(ReadSignedBits(n));
    }
    if (ReadBits(1)) {
        const int n = int(ReadBits(5));
        m.b = float(ReadSignedBits(n));
        m.c = float(ReadSignedBits(n));
    }
    const int n = int(ReadBits(5));
    m.tx = float(ReadSignedBits(n));
    m.ty = float(ReadSignedBits(n));
    m_BitsLeft = 0;
    return m;
}

// The flag for adding comes before the one for multiplying, yet the multiply values are stored
// first, so the order of these reads must stay as it is.
CXFORM CInputScript::ReadCxform(bool alpha) {
    m_BitsLeft = 0;
    const bool add = ReadBits(1) != 0, mul = ReadBits(1) != 0;
    const int n = int(ReadBits(4));
    // The stored numbers can be wider than a byte: 256, the format's multiplier for "unchanged",
    // becomes 255.
    const auto Clamp = [](std::int32_t v) { return std::uint8_t(std::clamp(v, 0, 255)); };
    CXFORM c;
    if (mul) {
        c.rMul = Clamp(ReadSignedBits(n));
        c.gMul = Clamp(ReadSignedBits(n));
        c.bMul = Clamp(ReadSignedBits(n));
        if (alpha) c.aMul = Clamp(ReadSignedBits(n));
    }
    if (add) {
        c.rAdd = Clamp(ReadSignedBits(n));
        c.gAdd = Clamp(ReadSignedBits(n));
        c.bAdd = Clamp(ReadSignedBits(n));
        if (alpha) c.aAdd = Clamp(ReadSignedBits(n));
    }
    m_BitsLeft = 0;
    return c;
}

std::uint32_t CInputScript::ReadColour(bool alpha) {
    const std::uint32_t r = GetByte(), g = GetByte(), b = GetByte();
    std::uint32_t a = alpha ? GetByte() : 255u;
    // The menus' alpha scale: 128 opaque.
    a >>= 1;
    // Both 254 and 255 halve to 127 and end as 128, while 128 becomes 64.
    if (a == 127) a = 128;
    return r << 24 | g << 16 | b << 8 | a;
}

// ---- The movie ----

bool CInputScript::ReadHeader() {
    if (m_DataEnd < 8 || std::memcmp(m_pData, "FWS", 3) != 0) {
        if (m_DataEnd >= 3 && std::memcmp(m_pData, "CWS", 3) == 0)
            kvoPrintf("Swf: \"%s\" is compressed; only uncompressed movies are read\n", m_Name.c_str());
        else
            kvoPrintf("Swf: \"%s\" is not a movie\n", m_Name.c_str());
        return false;
    }
    const std::uint32_t length =
        m_pData[4] | std::uint32_t(m_pData[5]) << 8 | std::uint32_t(m_pData[6]) << 16 | std::uint32_t(m_pData[7]) << 24;
    if (length <= 20) {
        kvoPrintf("Swf: \"%s\" is too short (%u bytes by its header)\n", m_Name.c_str(), length);
        return false;
    }
    // The header's length can only shorten the data. If it claims more than there is, the real
    // size stays the limit.
    if (length < m_DataEnd) m_DataEnd = length;
    m_Version = m_pData[3];
    m_TagEnd = m_DataEnd;
    m_Pos = 8;
    const Rect frame = ReadRect();
    GetWord();  // the frame rate
    m_FrameCount = GetWord();
    const float width = float(frame.xmax - frame.xmin), height = float(frame.ymax - frame.ymin);
    // Both sizes serve as divisors later, so an empty or reversed frame is refused before it
    // reaches the shared frame size.
    if (m_Overrun || !(width > 0.0f) || !(height > 0.0f)) {
        kvoPrintf("Swf: \"%s\" has no frame size\n", m_Name.c_str());
        return false;
    }
    XML_DRAW_SHAPE::ms_FrameWidth = width;
    XML_DRAW_SHAPE::ms_FrameHeight = height;
    return true;
}

// The image is needed only during the call. A false result does not mean an empty target: a movie
// cut inside a tag leaves the graphics made up to there, with their sprite library.
bool CInputScript::ReadMovieImage(const std::uint8_t* image, std::size_t size, MenuGraphicList* target) {
    if (image == nullptr || target == nullptr) return false;
    // The frame size is shared while the movie is read; afterwards it is
    // what it was.
    struct KeepFrame {
        float w = XML_DRAW_SHAPE::ms_FrameWidth, h = XML_DRAW_SHAPE::ms_FrameHeight;
        ~KeepFrame() { XML_DRAW_SHAPE::ms_FrameWidth = w, XML_DRAW_SHAPE::ms_FrameHeight = h; }
    } keep;
    Attach(image, size);
    if (!ReadHeader()) return false;
    if (m_pRoot == nullptr) m_pRoot = new XML_BORDERS;
    const bool read = ReadTagList(target, -1);
    if (!read) kvoPrintf("Swf: \"%s\" ends inside a tag; what was read is kept\n", m_Name.c_str());
    // The sprites' lists stay with the list that shows them.
    if (m_pLibrary != nullptr) target->Add(m_pLibrary);
    if (m_PrintTree) m_pRoot->Print();
    return read;
}

bool CInputScript::ReadMovieFile(const char* path, MenuGraphicList* target) {
    if (m_Name.empty()) m_Name = path ? path : "";
    std::uint32_t size = 0;
    void* data = path ? LoadFile_func(nullptr, path, &size) : nullptr;
    if (data == nullptr || size == 0) {
        if (data) Free(data);
        kvoPrintf("Swf: \"%s\" is missing\n", m_Name.c_str());
        return false;
    }
    const bool read = ReadMovieImage(static_cast<const std::uint8_t*>(data), size, target);
    Free(data);
    return read;
}

// Returns true at an end tag and false if the data runs out before one. The movie itself has
// sprite -1; a sprite tag calls this again with its id, and the limit set for that tag becomes the
// inner list's end. The frame count belongs to this call, so a sprite's frames start again at 0.
bool CInputScript::ReadTagList(MenuGraphicList* target, int sprite) {
    const std::size_t listEnd = m_TagEnd;
    int frame = 0;
    for (;;) {
        // The previous tag narrowed the limit to itself; it must be widened again before the next
        // header can be read.
        SetTagEnd(listEnd);
        if (m_Pos + 2 > listEnd) return false;
        const std::uint16_t header = GetWord();
        // Header 0x00BF gives code 2 and length 63, and 63 means that the real length follows in
        // four bytes.
        const int code = header >> 6;
        std::size_t length = header & 63;
        if (length == 63) {
            if (m_Pos + 4 > listEnd) return false;
            length = GetDWord();
        }
        // Subtracting avoids the sum m_Pos + length, which could wrap where size_t has 32 bits.
        // The checks above keep m_Pos from passing listEnd.
        if (length > listEnd - m_Pos) return false;
        const std::size_t end = m_Pos + length;
        SetTagEnd(end);
        // Damage stays within one tag: the flag starts clear each time, and setting m_Pos to end
        // below skips whatever the tag's reader left.
        m_Overrun = false;
        switch (code) {
        case kTagEnd: m_Pos = end; return true;
        case kTagShowFrame: ++frame; break;
        case kTagDefineShape:
        case kTagDefineShape2:
        case kTagDefineShape3: ReadShape(code == kTagDefineShape3, code != kTagDefineShape); break;
        case kTagPlaceObject: {
            const int id = GetWord();
            GetWord();  // depth
            const Matrix23 m = ReadMatrix();
            if (!m_Overrun) m_pRoot->SHAPES.ApplyPlacement(m, id);
            break;
        }
        case kTagDefineBits:
        case kTagDefineBitsLossless:
        case kTagDefineBitsJpeg2:
        case kTagDefineBitsJpeg3:
        case kTagDefineBitsLossless2: NameBitmap(); break;
        case kTagDefineFont:
        case kTagDefineFont2:
        case kTagDefineMorphShape:
            // Their glyph and morph shapes are read over; nothing is built.
            break;
        case kTagDoAction: ReadActions(sprite, frame); break;
        case kTagPlaceObject2: ReadPlacement(target, sprite, frame); break;
        case kTagDefineSprite: {
            if (sprite >= 0) break;  // a sprite inside a sprite is read over
            const int id = GetWord();
            const int frames = GetWord();
            if (m_Overrun) break;
            m_SpriteFrames[id] = frames;
            if (m_Sprites.count(id) == 0) {
                if (m_pLibrary == nullptr) m_pLibrary = new MenuSpriteLibrary;
                auto* list = new MenuGraphicList;
                m_pLibrary->Add(list);
                m_Sprites[id] = list;
            }
            // Placements inside the sprite change m_CharacterId, which a later placement without
            // an id still passes to ApplyPlacement.
            const int saved = m_CharacterId;
            const bool inner = ReadTagList(target, id);
            m_CharacterId = saved;
            if (!inner) kvoPrintf("Swf: \"%s\": sprite %d ends inside a tag\n", m_Name.c_str(), id);
            break;
        }
        case kTagFrameLabel: target->AddLabeledFrame(std::uint32_t(frame)); break;
        default: break;  // sound, text, buttons and the rest are read over
        }
        m_Pos = end;
    }
}

// With the prefix "menu", bitmap tags are named menu, menu2, menu3 in the order they come.
// MakeBitmapFromFill takes the latest name, so the shape showing a bitmap has to come after its
// tag and before the next bitmap's.
void CInputScript::NameBitmap() {
    GetWord();  // the character id; the pixels come from the menu pictures
    ++m_BitmapCount;
    if (m_BitmapCount == 1)
        std::snprintf(m_BitmapName, sizeof m_BitmapName, "%s", m_pPrefix);
    else
        std::snprintf(m_BitmapName, sizeof m_BitmapName, "%s%d", m_pPrefix, m_BitmapCount);
}

// ---- Shapes ----

void CInputScript::ReadStyleArrays(bool alpha, bool extendedCounts) {
    // The indexes count from 1, with 0 for no style, and are reset together with the arrays they
    // point into.
    m_FillIndex = m_LineIndex = 0;
    m_Fills.clear();
    m_Lines.clear();
    int fills = GetByte();
    // A count byte of 0xFF announces a 16-bit count, except in the first shape tag, where it is a
    // plain 255.
    if (fills == 0xFF && extendedCounts) fills = GetWord();
    for (int i = 0; i < fills && !m_Overrun; ++i) {
        Fill f;
        const int type = GetByte();
        // Bit 0x10 marks a gradient and 0x40 a bitmap; other types are read as a plain colour.
        // Each branch has to read its whole record, or the next style would start at the wrong
        // byte.
        if (type & 0x10) {
            ReadMatrix();
            const int records = GetByte();
            for (int r = 0; r < records && !m_Overrun; ++r) {
                GetByte();  // ratio
                const std::uint32_t c = ReadColour(alpha);
                // A gradient keeps only its first and last colours: from red, green and blue
                // records, colour is red and colour2 blue.
                if (r == 0) f.colour = c;
                f.colour2 = c;
            }
            f.kind = 2;
        } else if (type & 0x40) {
            f.bitmap = GetWord();
            ReadMatrix();
            f.kind = 1;
        } else {
            f.colour = ReadColour(alpha);
        }
        if (!m_Overrun) m_Fills.push_back(f);
    }
    int lines = GetByte();
    if (lines == 0xFF && extendedCounts) lines = GetWord();
    for (int i = 0; i < lines && !m_Overrun; ++i) {
        Line l;
        l.width = GetWord();
        l.colour = ReadColour(alpha);
        if (!m_Overrun) m_Lines.push_back(l);
    }
}

// Reads the styles, then lets ReadShapeRecord build fills and lines until it returns false. The
// bounds are read only to step past them; MakeBitmapFromFill works out its own box from the edges.
void CInputScript::ReadShape(bool alpha, bool extendedCounts) {
    m_ParseOnly = false;
    m_CharacterId = GetWord();
    ReadRect();
    ReadStyleArrays(alpha, extendedCounts);
    m_BitsLeft = 0;
    m_FillBits = int(ReadBits(4));
    m_LineBits = int(ReadBits(4));
    m_PenX = m_PenY = m_OffX = m_OffY = 0;
    m_pExtend = nullptr;
    while (!m_Overrun && ReadShapeRecord(alpha)) {
    }
    // A shape cut short keeps what it drew.
    if (!m_ParseOnly) {
        CloseFill();
        CloseLine();
    }
    // Left set, this shape's fill would stop the next shape's lines from being built if that shape
    // drew before moving the pen.
    m_MoveFill = m_MoveLine = 0;
}

void CInputScript::CloseLine() {
    if (m_pLine == nullptr) return;
    // A later edge must not be added to a line that has already been handed over.
    if (m_pExtend == m_pLine) m_pExtend = nullptr;
    AddDrawable(m_pLine);
    m_pLine = nullptr;
}

// A first bit of 0 is a change of pen or styles, 1 is an edge. False ends the shape: at the end
// record, on overrun, or at an edge with nothing to add it to. Fills and lines are opened late, at
// the first edge after a change, with the styles in force by then.
bool CInputScript::ReadShapeRecord(bool alpha) {
    const float fw = XML_DRAW_SHAPE::ms_FrameWidth, fh = XML_DRAW_SHAPE::ms_FrameHeight;
    if (ReadBits(1) == 0) {
        const std::uint32_t flags = ReadBits(5);
        if (m_Overrun) return false;
        if (flags == 0) return false;  // the end of the shape
        // An outline has one fill or line style, so a change closes what is open, and the next
        // edge starts a new outline with offsets from its own start.
        const auto Changed = [this] {
            m_OffX = m_OffY = 0;
            if (!m_ParseOnly) {
                CloseFill();
                CloseLine();
            }
        };
        if (flags & 0x01) {
            const int n = int(ReadBits(5));
            m_PenX = ReadSignedBits(n);
            m_PenY = ReadSignedBits(n);
            Changed();
        }
        if (flags & 0x02) {
            m_FillIndex = int(ReadBits(m_FillBits));
            Changed();
        }
        if (flags & 0x04) {
            const int f1 = int(ReadBits(m_FillBits));
            // An edge can name a fill on either side, but one is kept: with m_FillIndex 2, an f1
            // of 3 takes over, while an f1 of 0 leaves 2.
            if (m_FillIndex == 0 || f1 != 0) m_FillIndex = f1;
            Changed();
        }
        if (flags & 0x08) {
            m_LineIndex = int(ReadBits(m_LineBits));
            Changed();
        }
        // Done after the style fields, so that a move remembers the styles set by its own record.
        if (flags & 0x01) {
            m_MoveFill = m_FillIndex;
            m_MoveLine = m_LineIndex;
        }
        if (flags & 0x10) {
            ReadStyleArrays(alpha, true);
            m_BitsLeft = 0;
            m_FillBits = int(ReadBits(4));
            m_LineBits = int(ReadBits(4));
            Changed();
        }
        return !m_Overrun;
    }

    if (!m_ParseOnly) {
        if (m_pFill == nullptr && m_FillIndex > 0 && m_FillIndex <= int(m_Fills.size())) {
            const Fill& f = m_Fills[std::size_t(m_FillIndex - 1)];
            m_pFill = new XML_EDGELIST(m_CharacterId);
            m_pFill->lineStyle = m_LineIndex;
            m_pFill->Start(Fraction(m_PenX, fw), Fraction(m_PenY, fh));
            SetColour(m_pFill->COLOUR, f.colour);
            if (f.kind == 2) {
                SetColour(m_pFill->COLOUR2, f.colour2);
                m_pFill->twoColour = 1;
            }
            m_pExtend = m_pFill;
            m_OffX = m_OffY = 0;
        }
        // A line is built directly only where the last pen move had no fill in force; MakeOutlines
        // makes the lines of filled contours from the styles on their edges.
        if (m_pLine == nullptr && m_LineIndex > 0 && m_LineIndex <= int(m_Lines.size()) && m_MoveFill == 0) {
            const Line& l = m_Lines[std::size_t(m_LineIndex - 1)];
            m_pLine = new XML_EDGELISTLINE(m_CharacterId);
            m_pLine->lineStyle = m_LineIndex;
            m_pLine->Start(Fraction(m_PenX, fw), Fraction(m_PenY, fh));
            SetColour(m_pLine->COLOUR, l.colour);
            m_pLine->THICKNESS.value = float(l.width) / fw;
            m_pExtend = m_pLine;
            m_OffX = m_OffY = 0;
        }
        if (m_pExtend == nullptr) return false;  // an edge with neither a fill nor a line
    }

    const bool straight = ReadBits(1) != 0;
    // The stored width is two less than the real one, so 0 means 2 bits.
    const int n = int(ReadBits(4)) + 2;
    if (straight) {
        std::int32_t dx = 0, dy = 0;
        if (ReadBits(1)) {
            dx = ReadSignedBits(n);
            dy = ReadSignedBits(n);
        } else if (ReadBits(1)) {
            dy = ReadSignedBits(n);
        } else {
            dx = ReadSignedBits(n);
        }
        if (m_Overrun) return false;
        // The pen keeps the place for the next Start, while the offsets count from the start of
        // the current outline: edges (100, 0) and (0, 50) are stored as (100, 0) and (100, 50).
        m_PenX += dx, m_PenY += dy, m_OffX += dx, m_OffY += dy;
        if (!m_ParseOnly && m_pExtend->AddEdge(Fraction(m_OffX, fw), Fraction(m_OffY, fh)))
            m_pExtend->edges.back()->m_LineStyle = m_LineIndex;
    } else {
        const std::int32_t cx = ReadSignedBits(n), cy = ReadSignedBits(n);
        const std::int32_t ax = ReadSignedBits(n), ay = ReadSignedBits(n);
        if (m_Overrun) return false;
        // The control point is relative to the pen and the end point to the control point: from
        // the start, (10, 0) then (0, 10) put the control at (10, 0) and the end at (10, 10).
        m_OffX += cx, m_OffY += cy;
        const std::int32_t controlX = m_OffX, controlY = m_OffY;
        m_OffX += ax, m_OffY += ay;
        m_PenX += cx + ax, m_PenY += cy + ay;
        if (!m_ParseOnly && m_pExtend->AddCurvedEdge(Fraction(m_OffX, fw), Fraction(m_OffY, fh),
                                                     Fraction(controlX, fw), Fraction(controlY, fh)))
            m_pExtend->edges.back()->m_LineStyle = m_LineIndex;
    }
    return true;
}

// Stands in for a bitmap fill with the upright box around it: start (0.1, 0.2) and offsets (0.3,
// 0) and (0.3, 0.4) give corners (0.1, 0.2) and (0.4, 0.6). The fill still belongs to the caller.
XML_BITMAP* CInputScript::MakeBitmapFromFill(XML_EDGELIST* fill) {
    auto* bitmap = new XML_BITMAP(m_CharacterId);
    float x0 = fill->POSITION.x, y0 = fill->POSITION.y, x1 = x0, y1 = y0;
    bool first = true;
    for (const XML_EDGE* e : fill->edges) {
        if (first) {
            first = false;  // the starting edge stands at the start point
            continue;
        }
        const float x = fill->POSITION.x + e->OFFSET.x, y = fill->POSITION.y + e->OFFSET.y;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bitmap->TOPLEFT.Set(x0, y0);
    bitmap->BOTTOMRIGHT.Set(x1, y1);
    std::snprintf(bitmap->LABEL.text, sizeof bitmap->LABEL.text, "%s", m_BitmapName);
    return bitmap;
}

// A colour or gradient fill passes to m_pRoot, where MakeOutlines may still add its closing edge.
// A bitmap fill serves only for its box and outlines, and is deleted last because MakeOutlines
// reads its edges.
void CInputScript::CloseFill() {
    XML_EDGELIST* fill = m_pFill;
    if (fill == nullptr) return;
    m_pFill = nullptr;
    if (m_pExtend == fill) m_pExtend = nullptr;
    // Judged by the fill style current now.
    const bool bitmap = m_FillIndex > 0 && m_FillIndex <= int(m_Fills.size()) &&
                        m_Fills[std::size_t(m_FillIndex - 1)].kind == 1;
    if (bitmap) {
        AddDrawable(MakeBitmapFromFill(fill));
        MakeOutlines(fill);
        delete fill;
    } else {
        AddDrawable(fill);
        MakeOutlines(fill);
    }
}

// Neighbouring edges with the same line style form a run, each run becomes one line shape, and
// style 0 makes a gap. On a contour already closed, styles 1, 1, 0, 2, 2 give two lines of two
// edges each.
void CInputScript::MakeOutlines(XML_EDGELIST* fill) {
    // The first edge is only the start point, so alone it needs no closing. A contour that stops
    // elsewhere gets a straight edge back to (0, 0) in the style of its last edge.
    if (fill->edges.size() > 1) {
        const XML_EDGE* last = fill->edges.back();
        if (last->OFFSET.x != 0.0f || last->OFFSET.y != 0.0f) {
            const int style = last->m_LineStyle;
            if (fill->AddEdge(0.0f, 0.0f)) fill->edges.back()->m_LineStyle = style;
        }
    }
    const float fw = XML_DRAW_SHAPE::ms_FrameWidth;
    std::vector<const XML_EDGE*> run;
    int runStyle = 0;
    float startX = 0.0f, startY = 0.0f;  // where the run starts, relative to the fill
    const auto Finish = [&] {
        if (run.empty()) return;
        auto* line = new XML_EDGELISTLINE(m_CharacterId);
        line->lineStyle = runStyle;
        if (run.size() >= 2) {
            // A run of one edge keeps the element's defaults.
            const Line& l = m_Lines[std::size_t(runStyle - 1)];
            line->Start(fill->POSITION.x + startX, fill->POSITION.y + startY);
            SetColour(line->COLOUR, l.colour);
            line->THICKNESS.value = float(l.width) / fw;
        } else {
            line->Start(line->POSITION.x, line->POSITION.y);
        }
        for (const XML_EDGE* e : run) {
            // Offsets are moved from the fill's start to the run's: an edge at 0.5 in a run
            // starting at 0.3 is stored at 0.2.
            const float x = e->OFFSET.x - startX, y = e->OFFSET.y - startY;
            bool added;
            if (const auto* c = dynamic_cast<const XML_CURVEDEDGE*>(e))
                added = line->AddCurvedEdge(x, y, c->CONTROL.x - startX, c->CONTROL.y - startY);
            else
                added = line->AddEdge(x, y);
            if (added) line->edges.back()->m_LineStyle = runStyle;
        }
        AddDrawable(line);
        run.clear();
    };
    float prevX = 0.0f, prevY = 0.0f;
    bool first = true;
    for (const XML_EDGE* e : fill->edges) {
        if (first) {
            first = false;  // the starting edge: the contour starts at (0, 0)
            continue;
        }
        const int style = e->m_LineStyle;
        if (style <= 0 || style > int(m_Lines.size())) {
            Finish();
        } else {
            if (!run.empty() && style != runStyle) Finish();
            if (run.empty()) {
                runStyle = style;
                startX = prevX, startY = prevY;
            }
            run.push_back(e);
        }
        prevX = e->OFFSET.x, prevY = e->OFFSET.y;
    }
    // The last run has no later edge to end it.
    Finish();
}

// ---- Placements and actions ----

void CInputScript::AddDrawable(XML_DRAW_SHAPE* shape) {
    // ReadPlacement takes this count to ask MayPlace for room before CreateList builds the
    // graphics.
    ++m_DrawablesOf[shape->m_CharacterId];
    m_pRoot->SHAPES.Add(shape);
}

// Counts a placement only when both limits allow it. With 16380 graphics counted, a shape of 4
// drawables fits and one of 5 does not.
bool CInputScript::MayPlace(int graphics) {
    if (m_Placements < kMaxPlacements && m_Graphics + graphics <= kMaxGraphics) {
        ++m_Placements;
        m_Graphics += graphics;
        return true;
    }
    if (!m_PlacementsFull)
        kvoPrintf("Swf: \"%s\" places more than a menu movie may; the rest is not shown\n", m_Name.c_str());
    m_PlacementsFull = true;
    return false;
}

// Fills the stream up to the given frame and returns the last record pushed, for the caller to
// write into. With 2 records and frame 4, records 2, 3 and 4 are pushed and 4 is returned. Null
// means that the pool ran out or that the stream already reached this frame.
MenuAnimFrame* CInputScript::GrowStream(MenuAnimStream* stream, int frame) {
    MenuAnimFrame* filled = nullptr;
    while (int(stream->Size()) < frame + 1) {
        MenuAnimFrame* f = MenuAnimFrame::Allocate();
        if (f == nullptr) {
            if (!m_StreamFull)
                kvoPrintf("Swf: \"%s\" needs more frame records than the pool holds; its animation stops there\n",
                          m_Name.c_str());
            m_StreamFull = true;
            return nullptr;
        }
        // Copying lets frames without a placement repeat the state before them, and lets a
        // placement with only a colour keep the old matrix.
        if (MenuAnimFrame* last = stream->Last()) *f = *last;
        stream->Push(f);
        filled = f;
    }
    return filled;
}

// With a character id (0x02) this makes a new graphic and its stream; without one it changes the
// graphic already at that depth. The fields are read even when there is no record to store them
// in, since each is found only by reading past the ones before it.
void CInputScript::ReadPlacement(MenuGraphicList* target, int sprite, int frame) {
    const int flags = GetByte();
    const int depth = GetWord();
    MenuAnimStream* stream = nullptr;
    MenuGraphicList* spriteList = nullptr;
    if (sprite >= 0) {
        auto it = m_Sprites.find(sprite);
        if (it != m_Sprites.end()) spriteList = it->second;
    }
    const std::uint16_t streamFrames = sprite >= 0 ? std::uint16_t(m_SpriteFrames[sprite]) : m_FrameCount;
    if (flags & 0x02) {
        const int id = GetWord();
        if (m_Overrun) return;
        m_CharacterId = id;
        auto it = m_Sprites.find(id);
        const auto drawables = m_DrawablesOf.find(id);
        const int graphics = drawables == m_DrawablesOf.end() ? 0 : drawables->second;
        if (!MayPlace(it != m_Sprites.end() ? 1 : graphics)) {
            // Nothing is made; the placement's fields are read over.
        } else if (it != m_Sprites.end()) {
            auto* instance = new MenuGraphicInstance;
            instance->SetGraphic(it->second);
            instance->m_pStream =
                new MenuAnimStream(std::min(std::size_t(m_SpriteFrames[id]), kMaxReserve), std::uint16_t(depth));
            instance->SetFlag(MenuGraphic::kOwnSprites);
            // The instances of a sprite share one list, and insert reports true once for each id,
            // so only the first instance gets kOwnsChildren.
            if (m_Instanced.insert(id).second) instance->SetFlag(MenuGraphic::kOwnsChildren);
            const auto range = m_SpriteActions.equal_range(id);
            for (auto a = range.first; a != range.second; ++a) {
                // Each action becomes three numbers, copied because the reader deletes its own
                // SwfAction objects.
                instance->m_Actions.push_back(std::uint32_t(a->second->kind));
                instance->m_Actions.push_back(std::uint32_t(a->second->frame));
                instance->m_Actions.push_back(std::uint32_t(a->second->target));
            }
            instance->SetDepth(float(depth) * 0.001f);
            target->Add(instance);
            stream = instance->m_pStream;
        } else {
            // If CreateList makes nothing, Last would be an older graphic; comparing the counts
            // rules that out.
            const int before = target->Count();
            target->CreateList(m_pRoot->SHAPES, id);
            if (target->Count() > before) {
                MenuGraphic* made = target->Last();
                made->m_pStream = new MenuAnimStream(std::min(std::size_t(streamFrames), kMaxReserve), std::uint16_t(depth));
                made->SetDepth(float(depth) * 0.001f);
                stream = made->m_pStream;
                if (spriteList != nullptr) {
                    // CreateList built the graphic in target, so it is taken off there before it
                    // joins the sprite's list.
                    target->RemoveLast();
                    spriteList->Add(made);
                }
            }
        }
    } else {
        stream = (spriteList ? spriteList : target)->FindChildStream(std::uint16_t(depth));
    }
    MenuAnimFrame* record = stream ? GrowStream(stream, frame) : nullptr;
    Matrix23 matrix;
    matrix.a = matrix.d = 0.0f;
    if (flags & 0x04) {
        matrix = ReadMatrix();
        if (record) {
            // A raw 32768 scales by 0.5, and a tx of 3200 in a frame 12800 wide moves by 0.25.
            record->SetSR(matrix.a / 65536.0f, matrix.b / 65536.0f, matrix.c / 65536.0f, matrix.d / 65536.0f);
            record->SetTranslation(matrix.tx / XML_DRAW_SHAPE::ms_FrameWidth,
                                   matrix.ty / XML_DRAW_SHAPE::ms_FrameHeight);
        }
    }
    if (flags & 0x08) {
        const CXFORM c = ReadCxform(true);
        if (record) record->SetCXF(c);
    }
    if (flags & 0x10) GetWord();  // ratio
    if (flags & 0x20)
        while (!m_Overrun && GetByte() != 0) {
        }
    if (flags & 0x40) {
        const std::uint16_t clip = GetWord();
        if (stream && !m_Overrun) stream->m_ClipDepth = clip;
    }
    if (!(flags & 0x04)) matrix = Matrix23{0, 0, 0, 0, 0, 0};
    m_pRoot->SHAPES.ApplyPlacement(matrix, m_CharacterId);
}

// Keeps the play, stop and go-to-frame actions of sprites together with the frame they stand in;
// the movie's own actions are stepped over. ReadPlacement copies them into instances placed
// afterwards.
void CInputScript::ReadActions(int sprite, int frame) {
    for (;;) {
        const int code = GetByte();
        if (code == 0 || m_Overrun) return;
        std::size_t length = 0;
        // Codes from 0x80 up carry a 16-bit length and data; the lower ones are a single byte, so
        // their length stays 0.
        if (code >= 0x80) length = GetWord();
        if (m_Overrun || length > m_TagEnd - m_Pos) return;
        const std::size_t next = m_Pos + length;
        if (sprite >= 0 && (code == 0x06 || code == 0x07 || code == 0x81) &&
            m_SpriteActions.count(sprite) < std::size_t(kMaxSpriteActions)) {
            auto* a = new SwfAction;
            a->kind = code == 0x06 ? SwfAction::kPlay : code == 0x07 ? SwfAction::kStop : SwfAction::kGotoFrame;
            a->frame = frame;
            if (code == 0x81 && length >= 2) a->target = GetWord();
            m_SpriteActions.emplace(sprite, a);
        }
        m_Pos = next;
    }
}

// ---- Entry points ----

namespace {
// Gives each movie a fresh reader, so its names, sprite tables and limits start anew. The reader
// and its parsed shapes are deleted at the end, while the graphics stay in target.
bool ReadWith(MenuGraphicList* target, const char* prefix, const char* name,
              const std::function<bool(CInputScript&)>& read) {
    auto* reader = new (std::nothrow) CInputScript;
    if (reader == nullptr) {
        std::fprintf(stderr, "Couldn't allocate CInputScript\n");
        return false;
    }
    reader->m_pPrefix = prefix ? prefix : "";
    reader->m_Name = name ? name : "";
    reader->m_PrintTree = XML_ELEMENT::ms_pDump != nullptr;
    reader->m_pRoot = new XML_BORDERS;
    reader->m_pRoot->SetName("SYMBOLS");
    const bool result = read(*reader);
    if (target) target->m_pStream = nullptr;
    delete reader;
    return result;
}
}  // namespace

bool SwfReadFile(MenuGraphicList* target, const char* path, const char* prefix) {
    return ReadWith(target, prefix, path, [&](CInputScript& r) { return r.ReadMovieFile(path, target); });
}

// There is no path here, so messages name the movie by its prefix.
bool SwfReadImage(MenuGraphicList* target, const void* image, std::size_t size, const char* prefix) {
    return ReadWith(target, prefix, prefix, [&](CInputScript& r) {
        return r.ReadMovieImage(static_cast<const std::uint8_t*>(image), size, target);
    });
}
