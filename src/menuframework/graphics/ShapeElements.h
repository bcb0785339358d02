// The shape element tree: the movie reader's intermediate form of vector
// shapes, a small tree of named elements shaped like an XML document
// (BORDERS at the root, a SHAPES list of drawables, each with its edges,
// positions and colours) from which the menu graphics are made. Every
// element can print itself as XML text to a file the caller gives (none
// by default).
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>

class XML_ELEMENT {
public:
    XML_ELEMENT() = default;
    explicit XML_ELEMENT(const char* name) { SetName(name); }
    virtual ~XML_ELEMENT() = default;
    XML_ELEMENT(const XML_ELEMENT&) = delete;
    XML_ELEMENT& operator=(const XML_ELEMENT&) = delete;

    virtual void PrintOpen() const = 0;
    virtual void PrintContents() const = 0;
    virtual void PrintClose() const = 0;
    void Print() const {
        PrintOpen();
        PrintContents();
        PrintClose();
    }

    void SetName(const char* name);
    const char* GetName() const { return m_Name; }
    void SetParent(XML_ELEMENT* parent) { m_pParent = parent; }
    XML_ELEMENT* GetParent() const { return m_pParent; }
    // Tabs: one per ancestor, at most 29.
    int Depth() const;

    // Where the printed form goes; null prints nothing.
    static std::FILE* ms_pDump;

    XML_ELEMENT* m_pParent = nullptr;
    char m_Name[32] = {};
    int m_MultiLine = 1;

protected:
    // One piece of the printed form (at most 127 characters).
    static void PrintDump(const char* format, ...);
    void Indent() const;
};

class XML_LEAF : public XML_ELEMENT {
public:
    explicit XML_LEAF(const char* name) : XML_ELEMENT(name) {}
    void PrintOpen() const override;
    void PrintContents() const override { PrintValue(); }
    void PrintClose() const override;
    virtual void PrintValue() const = 0;
};

class XML_POINT : public XML_LEAF {
public:
    explicit XML_POINT(const char* name) : XML_LEAF(name) {}
    void Set(float px, float py) {
        x = px;
        y = py;
    }
    void PrintValue() const override;
    float x = 0.0f, y = 0.0f;
};

class XML_COLOUR : public XML_LEAF {
public:
    explicit XML_COLOUR(const char* name) : XML_LEAF(name) {}
    void PrintValue() const override;
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

class XML_VALUE : public XML_LEAF {
public:
    XML_VALUE(const char* name, float v) : XML_LEAF(name), value(v) {}
    void PrintValue() const override;
    float value;
};

class XML_TEXT : public XML_LEAF {
public:
    XML_TEXT(const char* name, const char* value);
    void PrintValue() const override;
    char text[64] = {};
};

class XML_CONTAINER : public XML_ELEMENT {
public:
    explicit XML_CONTAINER(const char* name) : XML_ELEMENT(name) {}
    void PrintOpen() const override;
    void PrintClose() const override;
};

struct Matrix23 {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
};

class XML_DRAW_SHAPE : public XML_CONTAINER {
public:
    XML_DRAW_SHAPE(const char* name, int characterId) : XML_CONTAINER(name), m_CharacterId(characterId) {}
    // Moves the drawable by a placement; returns 0 when it applied.
    virtual int ApplyPlacement(const Matrix23& matrix, int id) = 0;
    int m_CharacterId;
    // The movie's frame, by which placements are divided.
    static float ms_FrameWidth, ms_FrameHeight;
};

class XML_EDGE : public XML_CONTAINER {
public:
    XML_EDGE() : XML_CONTAINER("EDGE") { OFFSET.SetParent(this); }
    explicit XML_EDGE(const char* name) : XML_CONTAINER(name) { OFFSET.SetParent(this); }
    void PrintContents() const override { OFFSET.Print(); }
    virtual bool IsCurved() const { return false; }
    XML_POINT OFFSET{"OFFSET"};
    int m_LineStyle = 0;
};

class XML_CURVEDEDGE : public XML_EDGE {
public:
    XML_CURVEDEDGE() : XML_EDGE("CURVEDEDGE") { CONTROL.SetParent(this); }
    void PrintContents() const override {
        OFFSET.Print();
        CONTROL.Print();
    }
    bool IsCurved() const override { return true; }
    XML_POINT CONTROL{"CONTROL"};
};

class XML_EDGELIST : public XML_DRAW_SHAPE {
public:
    // Edge lists from disc data hold at most this many edges.
    static constexpr int kMaxEdges = 4096;
    explicit XML_EDGELIST(int characterId = 0) : XML_EDGELIST("EDGELIST", characterId) {}
    ~XML_EDGELIST() override;
    int ApplyPlacement(const Matrix23&, int) override { return 0; }
    void PrintContents() const override;

    void Start(float x, float y);
    // False (nothing added) once the list holds kMaxEdges.
    bool AddEdge(float x, float y);
    bool AddCurvedEdge(float x, float y, float controlX, float controlY);
    // The curved edges and the straight ones after the starting edge.
    void CountEdges(int* straight, int* curved) const;

    std::list<XML_EDGE*> edges;
    int edgeCount = 0;
    int segmentCount = 0;
    XML_POINT POSITION{"POSITION"};
    XML_COLOUR COLOUR{"COLOUR"};
    XML_COLOUR COLOUR2{"COLOUR"};
    int twoColour = 0;
    int lineStyle = 0;

protected:
    XML_EDGELIST(const char* name, int characterId);

private:
    bool Append(XML_EDGE* edge, float x, float y);
};

class XML_EDGELISTLINE : public XML_EDGELIST {
public:
    explicit XML_EDGELISTLINE(int characterId = 0) : XML_EDGELIST("EDGELISTLINE", characterId) {
        THICKNESS.SetParent(this);
    }
    void PrintContents() const override;
    XML_VALUE THICKNESS{"THICKNESS", 0.01f};
};

class XML_BITMAP : public XML_DRAW_SHAPE {
public:
    explicit XML_BITMAP(int characterId = 0);
    int ApplyPlacement(const Matrix23& matrix, int id) override;
    void PrintContents() const override;
    XML_COLOUR COLOUR{"COLOUR"};
    XML_POINT TOPLEFT{"TOPLEFT"};
    XML_POINT BOTTOMRIGHT{"BOTTOMRIGHT"};
    XML_TEXT LABEL{"LABEL", "this is a file"};
};

// The drawables of a movie (owned by the list's owner).
class shapes : public XML_CONTAINER {
public:
    shapes() : XML_CONTAINER("SHAPES") {}
    ~shapes() override;
    void PrintContents() const override;
    void Add(XML_DRAW_SHAPE* shape);
    void ApplyPlacement(const Matrix23& matrix, int id);
    std::list<XML_DRAW_SHAPE*> drawables;
    int count = 0;
};

class XML_BORDERS : public XML_CONTAINER {
public:
    XML_BORDERS();
    void PrintContents() const override;
    XML_POINT POSITION{"POSITION"};
    XML_COLOUR COLOUR{"COLOUR"};
    shapes SHAPES;
};

class XmlNode;
// Builds a tree from a compiled layout of the same form (BORDERS with
// POSITION, COLOUR and SHAPES of EDGELIST, EDGELISTLINE and BITMAP
// elements); false when the root is not BORDERS. Edge lists are bounded.
bool ReadShapeTree(const XmlNode* root, XML_BORDERS& tree);
