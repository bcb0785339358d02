#include "foundation/XmlDocument.h"

#include "tools/common/DataFormats.h"

#include <cstring>
#include <vector>

namespace {

namespace CmlF = DataFormat::Cml;

// Written over the image's 16 unread bytes once its names are offsets.
constexpr char kAttachedMark[16] = {'c', 'm', 'l', ' ', 'a', 't', 't', 'a', 'c', 'h', 'e', 'd', 0, 0, 0, 1};

std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

struct Layout {
    const std::uint8_t* bytes;
    std::size_t size;
    std::size_t stringsBegin, stringsEnd;
    std::vector<std::uint32_t> stringStarts;
    bool attached;
};

// One chain of siblings to check: from its first node up to limit.
struct Chain {
    std::size_t first, limit;
};

std::uint32_t Distance(const std::uint8_t* node) {
    return std::uint32_t(node[CmlF::kNodeDistanceOffset]) | std::uint32_t(node[CmlF::kNodeDistanceOffset + 1]) << 8 |
           std::uint32_t(node[CmlF::kNodeDistanceHighOffset] & CmlF::kNodeDistanceHighMask) << 16;
}

// Calls visit(offset) for every node of the tree after checking it; false
// at the first node that does not fit the image.
template <class Visit>
bool WalkTree(const Layout& l, std::size_t root, Visit visit) {
    std::vector<Chain> pending{{root, l.size}};
    while (!pending.empty()) {
        Chain chain = pending.back();
        pending.pop_back();
        for (std::size_t at = chain.first;;) {
            if (at % 4 != 0 || at + CmlF::kNodeHeaderSize > chain.limit) return false;
            const std::uint8_t* node = l.bytes + at;
            std::uint8_t flags = node[CmlF::kNodeFlagsOffset];
            // The root is the only node of its chain.
            bool last = at == root || (node[CmlF::kNodeDistanceHighOffset] & CmlF::kNodeLastBit);
            std::size_t distance = Distance(node);
            std::size_t end = chain.limit;
            if (!last) {
                if (distance < CmlF::kNodeHeaderSize || distance % 4 != 0 || at + distance > chain.limit) return false;
                end = at + distance;
            }
            std::uint32_t name = Get32(node + CmlF::kNodeNameOffset);
            if (l.attached) {
                std::int64_t target = std::int64_t(at) + std::int32_t(name);
                if (target < std::int64_t(l.stringsBegin) || target >= std::int64_t(l.stringsEnd)) return false;
            } else if (name >= l.stringStarts.size()) {
                return false;
            }
            bool children = flags & (CmlF::kFlagHasElements | CmlF::kFlagHasAttributes);
            std::size_t value = at + (children ? CmlF::kNodeFirstChildOffset : CmlF::kNodeValueOffset);
            int kind = flags & CmlF::kKindMask;
            if (children) {
                // A node with children has no value: its value address is
                // its first child, whose name is rewritten on attaching.
                if (kind != CmlF::kKindNone || value + CmlF::kNodeHeaderSize > end) return false;
                pending.push_back({value, end});
            } else if (kind != CmlF::kKindNone) {
                // A stored number is its four bytes (read as text, it is
                // given its own text); any other value is text and needs a
                // NUL inside the node.
                if (kind == CmlF::kKindInt || kind == CmlF::kKindFloat) {
                    if (value + 4 > end) return false;
                } else if (kind == CmlF::kKindBinary) {
                    if (value + 4 > end || Get32(l.bytes + value) > end - value - 4) return false;
                } else if (value + 1 > end || !std::memchr(l.bytes + value, 0, end - value)) {
                    return false;
                }
            }
            visit(at);
            if (last) break;
            at = end;
        }
    }
    return true;
}

}  // namespace

bool XmlDocument::Attach(void* image, std::size_t size) {
    Detach();
    if (!image || size < CmlF::kMinImageSize) return false;
    Layout l;
    l.bytes = static_cast<const std::uint8_t*>(image);
    l.size = size;
    l.attached = std::memcmp(l.bytes, kAttachedMark, sizeof kAttachedMark) == 0;
    std::uint64_t count = Get32(l.bytes + CmlF::kStringCountOffset);
    std::uint64_t at = CmlF::kStringSlotsOffset + 4 * count;
    if (at > size) return false;
    l.stringsBegin = std::size_t(at);
    l.stringStarts.reserve(std::size_t(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const void* nul = std::memchr(l.bytes + at, 0, size - std::size_t(at));
        if (!nul) return false;
        l.stringStarts.push_back(std::uint32_t(at));
        at = std::size_t(static_cast<const std::uint8_t*>(nul) - l.bytes) + 1;
    }
    l.stringsEnd = std::size_t(at);
    std::size_t root = (l.stringsEnd + 3) & ~std::size_t(3);
    if (!WalkTree(l, root, [](std::size_t) {})) return false;

    std::uint8_t* bytes = static_cast<std::uint8_t*>(image);
    if (!l.attached) {
        WalkTree(l, root, [&](std::size_t node) {
            std::uint32_t index = Get32(bytes + node + CmlF::kNodeNameOffset);
            std::int32_t offset = std::int32_t(std::int64_t(l.stringStarts[index]) - std::int64_t(node));
            Put32(bytes + node + CmlF::kNodeNameOffset, std::uint32_t(offset));
        });
        std::memcpy(bytes, kAttachedMark, sizeof kAttachedMark);
    }
    // The root is the only node of its chain, whatever its header says: it
    // is marked last, so a walk to its sibling stops inside the image.
    if (!(bytes[root + CmlF::kNodeDistanceHighOffset] & CmlF::kNodeLastBit))
        bytes[root + CmlF::kNodeDistanceHighOffset] |= CmlF::kNodeLastBit;
    m_pImage = bytes;
    m_pStringCount = bytes + CmlF::kStringCountOffset;
    m_pRoot = reinterpret_cast<XmlNode*>(bytes + root);
    return true;
}

void XmlDocument::Detach() {
    m_pImage = nullptr;
    m_pStringCount = nullptr;
    m_pRoot = nullptr;
}
