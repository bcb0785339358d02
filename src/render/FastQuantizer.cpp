/*
 * Builds a palette by growing an octree from the pixels and folding its least-used deep nodes into
 * averaged leaves. ProcessImage has to come first, since it settles the leaves and numbers them;
 * GetColorTable then writes their means in that numbering and ReduceColours maps pixels to the
 * same numbers. The per-level lists are kept sorted during each insertion, helped by a count table
 * that all instances share.
 */
#include "render/FastQuantizer.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <thread>

namespace {

using Node = CFastQuantizer::Node;

// The first node of each level's list with each pixel count below 64.
Node* gFirstWithCount[CFastQuantizer::kLevels][CFastQuantizer::kCountedBelow];

// One bit of each channel picks the child, from bit 7 at level 0 downwards. For (200, 100, 50)
// level 0 gives 4, and level 1, testing bit 6, gives 4 + 2 = 6.
int ChildIndex(const std::uint8_t* colour, int level) {
    const unsigned mask = 128u >> level;
    return (colour[0] & mask ? 4 : 0) | (colour[1] & mask ? 2 : 0) | (colour[2] & mask ? 1 : 0);
}

int CacheKey(const std::uint8_t* colour) { return colour[0] >> 3 | (colour[1] >> 3) << 5 | (colour[2] >> 3) << 10; }

}  // namespace

void CheckQuantizerThread() {
    // The first caller's thread becomes the owner for the rest of the run.
    static const std::thread::id owner = std::this_thread::get_id();
    assert(owner == std::this_thread::get_id() && "the colour quantizers run on the main thread only");
    (void)owner;
}

// At most 256 colours keeps each palette index within the byte that ReduceColours writes; at most
// 8 bits leaves ChildIndex a mask bit to test at every interior level.
CFastQuantizer::CFastQuantizer(unsigned int maxColours, unsigned int colourBits)
    : m_MaxColours(std::clamp(maxColours, 1u, 256u)), m_ColourBits(std::clamp(colourBits, 1u, 8u)) {
    CheckQuantizerThread();
    m_pCache = new std::uint16_t[32768];
    std::memset(m_pCache, 0xFF, 32768 * sizeof *m_pCache);
    std::memset(gFirstWithCount, 0, sizeof gFirstWithCount);
}

CFastQuantizer::~CFastQuantizer() {
    DeleteTree(m_pRoot);
    delete[] m_pCache;
}

void CFastQuantizer::DeleteTree(Node* node) {
    if (node == nullptr) return;
    for (Node* child : node->children) DeleteTree(child);
    delete node;
}

void CFastQuantizer::Unlink(Node* node, int level) {
    (node->prev ? node->prev->next : m_Heads[level]) = node->next;
    (node->next ? node->next->prev : m_Tails[level]) = node->prev;
    node->next = node->prev = nullptr;
}

void CFastQuantizer::InsertAfter(Node* node, Node* after, int level) {
    node->prev = after;
    node->next = after->next;
    (after->next ? after->next->prev : m_Tails[level]) = node;
    after->next = node;
}

void CFastQuantizer::AddColour(const std::uint8_t* colour) {
    Node** slot = &m_pRoot;
    for (int level = 0;; ++level) {
        if (*slot == nullptr) {
            Node* made = new Node{};
            *slot = made;
            // Leaves join no list, so ReduceTree finds only interior nodes there.
            if (std::uint32_t(level) == m_ColourBits) {
                made->leaf = 1;
                ++m_LeafCount;
            } else {
                made->next = m_Heads[level];
                (m_Heads[level] ? m_Heads[level]->prev : m_Tails[level]) = made;
                m_Heads[level] = made;
                gFirstWithCount[level][0] = made;
            }
        }
        Node* node = *slot;
        if (node->leaf) {
            ++node->count;
            for (int c = 0; c < 3; ++c) node->sum[c] += colour[c];
            return;
        }
        const int count = ++node->count;
        Node*(&first)[kCountedBelow] = gFirstWithCount[level];
        Node* after = node;
        // Counts grow by one, so the node only has to pass others still at its old count. The
        // table entry for the new count gives the end of that run directly; without one the list
        // is walked.
        if (node != m_Tails[level] && node->next->count < count) {
            if (count < kCountedBelow && first[count] != nullptr) {
                after = first[count]->prev;
            } else {
                while (after != m_Tails[level] && after->next->count < count) after = after->next;
            }
        }
        if (count < kCountedBelow) first[count] = node;
        // Must run before Unlink clears node->next, which becomes the first of the old count when
        // the node moves away.
        if (count - 1 < kCountedBelow && first[count - 1] == node) first[count - 1] = after == node ? nullptr : node->next;
        if (after != node) {
            Unlink(node, level);
            InsertAfter(node, after, level);
        }
        slot = &node->children[ChildIndex(colour, level)];
    }
}

void CFastQuantizer::ReduceTree() {
    // The search starts one level above the deepest leaves. Nothing interior lies below the level
    // found, so the node's children are all leaves and their sums cover all its pixels; its own
    // count already includes them.
    int level = int(m_ColourBits) - 1;
    while (level > 0 && m_Heads[level] == nullptr) --level;
    Node* node = m_Heads[level];
    if (node == nullptr) return;
    if (node->count < kCountedBelow && gFirstWithCount[level][node->count] == node)
        gFirstWithCount[level][node->count] = node->next && node->next->count == node->count ? node->next : nullptr;
    Unlink(node, level);
    int children = 0;
    for (Node*& child : node->children) {
        if (child == nullptr) continue;
        for (int c = 0; c < 3; ++c) node->sum[c] += child->sum[c];
        DeleteTree(child);
        child = nullptr;
        ++children;
    }
    node->leaf = 1;
    // One leaf is gained and the children are lost: folding 5 takes 300 leaves to 296, while
    // folding a single child leaves the number as it was.
    m_LeafCount = m_LeafCount + 1 - std::uint32_t(children);
}

void CFastQuantizer::ProcessImage(const std::uint8_t* rgb, int width, int height) {
    CheckQuantizerThread();
    if (rgb == nullptr || width <= 0 || height <= 0) return;
    // The count table may still point into another quantizer's tree (one
    // made and used since): its entries are only short cuts of the walk,
    // so it starts empty for this picture.
    std::memset(gFirstWithCount, 0, sizeof gFirstWithCount);
    const std::uint32_t ceiling = std::max(m_MaxColours, 256u);
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    for (std::size_t i = 0; i < pixels; ++i) {
        AddColour(rgb + 3 * i);
        while (m_LeafCount > ceiling) ReduceTree();
    }
    while (m_LeafCount > m_MaxColours) ReduceTree();
    NumberLeaves(m_pRoot, 0, nullptr);
}

// Visits children in a fixed order, so repeated walks of an unchanged tree give the same numbers;
// GetColorTable relies on this to match the indices Lookup returns.
int CFastQuantizer::NumberLeaves(Node* node, int next, std::uint8_t (*palette)[4]) {
    if (node == nullptr) return next;
    if (node->leaf) {
        node->paletteIndex = next;
        if (palette != nullptr) {
            const int count = std::max(node->count, 1);
            for (int c = 0; c < 3; ++c) palette[next][c] = std::uint8_t(node->sum[c] / count);
            palette[next][3] = 128;
        }
        return next + 1;
    }
    for (Node* child : node->children) next = NumberLeaves(child, next, palette);
    return next;
}

void CFastQuantizer::GetColorTable(std::uint8_t (*palette)[4]) { NumberLeaves(m_pRoot, 0, palette); }

int CFastQuantizer::Lookup(const std::uint8_t* colour) {
    const int key = CacheKey(colour);
    if (m_pCache[key] != 0xFFFF) return m_pCache[key];
    const Node* node = m_pRoot;
    int depth = 0;
    while (node != nullptr && !node->leaf) {
        const Node* child = node->children[ChildIndex(colour, depth)];
        // A colour the picture did not hold: the first branch there is.
        for (int i = 0; child == nullptr && i < 8; ++i) child = node->children[i];
        node = child;
        ++depth;
    }
    const int index = node != nullptr ? node->paletteIndex : 0;
    // A leaf at depth d spans 2^(5 - d) cache cells on each axis. At depth 3 that is 4: red 200 is
    // cell 25, rounded down to 24, so red cells 24 to 27 are filled, 64 cells over the three axes.
    if (depth < 5) {
        const int cells = 1 << (5 - depth);
        const int r0 = (colour[0] >> 3) & ~(cells - 1), g0 = (colour[1] >> 3) & ~(cells - 1),
                  b0 = (colour[2] >> 3) & ~(cells - 1);
        for (int b = b0; b < b0 + cells; ++b)
            for (int g = g0; g < g0 + cells; ++g)
                for (int r = r0; r < r0 + cells; ++r) m_pCache[r | g << 5 | b << 10] = std::uint16_t(index);
    } else {
        m_pCache[key] = std::uint16_t(index);
    }
    return index;
}

int CFastQuantizer::ReduceColours(const std::uint8_t* rgb, int pixels, std::uint8_t* out, int expectedColours) {
    CheckQuantizerThread();
    if (expectedColours != int(m_LeafCount) || rgb == nullptr || out == nullptr) return int(m_LeafCount);
    for (int i = 0; i < pixels; ++i) out[i] = std::uint8_t(Lookup(rgb + 3 * i));
    return int(m_LeafCount);
}
