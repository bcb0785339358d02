// The Flash movie reader: an uncompressed SWF movie ("FWS") read into a menu
// graphic list. Vector shapes go through the shape element tree and become
// menu graphics; sprites become graphic lists shown through instances;
// every placement gets a stream of frame records carrying its matrix and
// colour transform for each frame; sprite actions (play, stop, go to frame)
// and frame labels are kept for the animations. Sound, fonts, text, buttons,
// morph shapes and bitmaps' pixels are read over.
//
// Movies come from the disc and are read as untrusted: every read is bounded
// by its tag's end and the data's end. A tag past the data ends the read
// (false); what was built until then is kept.
#pragma once

#include "menuframework/graphics/MenuGraphic.h"
#include "menuframework/graphics/ShapeElements.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class MenuAnimStream;
class MenuGraphicList;
class MenuGraphicInstance;

// One action of a sprite's frames.
struct SwfAction {
    enum Kind : std::int32_t { kPlay = 1, kStop = 2, kGotoFrame = 3 };
    std::int32_t kind = 0;
    std::int32_t frame = 0;
    std::int32_t target = 0;
};

class CInputScript {
public:
    CInputScript();
    ~CInputScript();
    CInputScript(const CInputScript&) = delete;
    CInputScript& operator=(const CInputScript&) = delete;

    bool ReadMovieFile(const char* path, MenuGraphicList* target);
    // The image stays the caller's; size bounds every read.
    bool ReadMovieImage(const std::uint8_t* image, std::size_t size, MenuGraphicList* target);

    // The bit and value readers (public for the tests).
    void Attach(const std::uint8_t* data, std::size_t size);
    std::uint32_t ReadBits(int n);
    std::int32_t ReadSignedBits(int n);
    std::uint8_t GetByte();
    std::uint16_t GetWord();
    std::uint32_t GetDWord();
    struct Rect {
        std::int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    };
    Rect ReadRect();
    Matrix23 ReadMatrix();  // scales and skews in 16.16, translation in twips
    CXFORM ReadCxform(bool alpha);
    std::uint32_t ReadColour(bool alpha);
    // True once a read ran past the tag or the data.
    bool Overrun() const { return m_Overrun; }

    XML_BORDERS* m_pRoot = nullptr;
    const char* m_pPrefix = "";
    // Where the movie's name is given in messages.
    std::string m_Name;
    // The shape tree's printed form goes to XML_ELEMENT::ms_pDump after the
    // read when set.
    bool m_PrintTree = false;
    std::uint16_t m_FrameCount = 0;

private:
    struct Fill {
        std::uint32_t colour = 0, colour2 = 0, bitmap = 0;
        int kind = 0;  // 0 solid, 1 bitmap, 2 gradient
    };
    struct Line {
        std::uint32_t colour = 0;
        std::uint16_t width = 0;
    };

    bool ReadHeader();
    bool ReadTagList(MenuGraphicList* target, int sprite);
    void ReadShape(bool alpha, bool extendedCounts);
    void ReadStyleArrays(bool alpha, bool extendedCounts);
    bool ReadShapeRecord(bool alpha);
    void CloseFill();
    void CloseLine();
    void MakeOutlines(XML_EDGELIST* fill);
    XML_BITMAP* MakeBitmapFromFill(XML_EDGELIST* fill);
    void ReadPlacement(MenuGraphicList* target, int sprite, int frame);
    void ReadActions(int sprite, int frame);
    void NameBitmap();
    void SetTagEnd(std::size_t end);
    void AddDrawable(XML_DRAW_SHAPE* shape);
    // False (once with a line) when the movie has placed all it may.
    bool MayPlace(int graphics);
    // Stream records up to the frame; the record the placement fills (null
    // when the stream already held it, or the pool is exhausted).
    struct MenuAnimFrame* GrowStream(MenuAnimStream* stream, int frame);

    const std::uint8_t* m_pData = nullptr;
    std::size_t m_DataEnd = 0;
    std::size_t m_Pos = 0;
    std::size_t m_TagEnd = 0;
    std::uint8_t m_BitBuf = 0;
    int m_BitsLeft = 0;
    bool m_Overrun = false;
    int m_Version = 0;

    std::vector<Fill> m_Fills;
    std::vector<Line> m_Lines;
    int m_FillBits = 0, m_LineBits = 0;
    std::int32_t m_PenX = 0, m_PenY = 0;
    std::int32_t m_OffX = 0, m_OffY = 0;
    XML_EDGELIST* m_pFill = nullptr;
    XML_EDGELISTLINE* m_pLine = nullptr;
    XML_EDGELIST* m_pExtend = nullptr;
    int m_FillIndex = 0, m_LineIndex = 0;
    int m_MoveFill = 0, m_MoveLine = 0;
    int m_CharacterId = 0;
    bool m_ParseOnly = false;

    int m_BitmapCount = 0;
    char m_BitmapName[64] = {};
    bool m_StreamFull = false;
    std::map<int, int> m_DrawablesOf;
    int m_Placements = 0, m_Graphics = 0;
    bool m_PlacementsFull = false;

    std::map<int, MenuGraphicList*> m_Sprites;
    std::multimap<int, SwfAction*> m_SpriteActions;
    std::map<int, int> m_SpriteFrames;
    std::set<int> m_Instanced;
    // The sprites' lists, which the target list keeps at its end (hidden)
    // so that they outlive the instances that show them.
    MenuGraphicList* m_pLibrary = nullptr;
};

// Reads a movie file from the disc into the list; false when it is missing
// or not an uncompressed movie.
bool SwfReadFile(MenuGraphicList* target, const char* path, const char* prefix);
// Reads a movie held in memory (the image stays the caller's).
bool SwfReadImage(MenuGraphicList* target, const void* image, std::size_t size, const char* prefix);
