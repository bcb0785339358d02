// Reduces a picture of 3-byte pixels (red, green, blue in practice) to a
// palette of at most a given number of colours with an octree.
//
// Every pixel is added to a tree of depth `colour bits` (8 in use: a leaf
// per distinct colour); interior nodes sit in one list per level ordered by
// ascending pixel count, with a table of the first node of each count below
// 64, so that a reduction folds the deepest level's node of fewest pixels
// into a leaf by taking its list's head. Pixels are then mapped through a
// 5-5-5 colour cache that a shallow leaf fills for its whole cube: a later
// pixel of a cached cell takes the cell's index even where it would descend
// to another leaf.
//
// The count table is shared: only one octree quantizer may run at a time,
// and only on the main thread (each picture starts with the table empty, so
// quantizers used one after the other do not meet).
#pragma once

#include <cstdint>

class CFastQuantizer {
public:
    CFastQuantizer(unsigned int maxColours, unsigned int colourBits);
    virtual ~CFastQuantizer();
    CFastQuantizer(const CFastQuantizer&) = delete;
    CFastQuantizer& operator=(const CFastQuantizer&) = delete;

    // Adds width x height pixels row by row, reducing while the tree holds
    // more leaves than max(maximum colours, 256), and at the end until it
    // holds at most the maximum.
    void ProcessImage(const std::uint8_t* rgb, int width, int height);
    // The leaf count.
    int GetColorCount() const { return int(m_LeafCount); }
    // Writes GetColorCount() entries {mean red, green, blue, 128}, leaves in
    // depth-first order of children 0 to 7.
    void GetColorTable(std::uint8_t (*palette)[4]);
    // The palette index of each pixel. When expectedColours is not the leaf
    // count nothing is written; returns the leaf count.
    int ReduceColours(const std::uint8_t* rgb, int pixels, std::uint8_t* out, int expectedColours);

    struct Node {
        std::int32_t leaf;
        std::int32_t count;
        std::int32_t sum[3];
        Node* children[8];
        Node* next;
        Node* prev;
        std::int32_t paletteIndex;
    };
    static constexpr int kLevels = 9;
    static constexpr int kCountedBelow = 64;

private:
    void AddColour(const std::uint8_t* colour);
    void ReduceTree();
    void Unlink(Node* node, int level);
    void InsertAfter(Node* node, Node* after, int level);
    void DeleteTree(Node* node);
    int NumberLeaves(Node* node, int next, std::uint8_t (*palette)[4]);
    int Lookup(const std::uint8_t* colour);

    Node* m_pRoot = nullptr;
    std::uint32_t m_LeafCount = 0;
    Node* m_Heads[kLevels] = {};
    Node* m_Tails[kLevels] = {};
    std::uint32_t m_MaxColours;
    std::uint32_t m_ColourBits;
    std::uint16_t* m_pCache = nullptr;  // 32,768 entries, 0xFFFF empty
};

// Debug builds check that the quantizers run on one thread only.
void CheckQuantizerThread();
