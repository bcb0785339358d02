// mkballskel OUT_DIR
//
// Writes the match ball's skeleton and its animation resource for the demo
// disc:
//   OUT_DIR/animation/BALL_SKEL.hir     the ball's hierarchy: one joint "BALL"
//                                       at the root, unit scale
//   OUT_DIR/animation/anim-pack.taf     an animation pack whose tables name
//                                       the ball's skeleton set "BALL_SKEL"
//                                       (one still clip, "BALL_STILL") and
//                                       list the clip by name
// Both are written from the byte layouts in common/DataFormats.h.
#include "common/DataFormats.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace AP = DataFormat::AnimPack;
namespace Hir = DataFormat::Hir;

using Bytes = std::vector<std::uint8_t>;

void PutU16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = std::uint8_t(v >> (8 * i));
    }
}

void PutF32(Bytes& b, std::size_t at, float f)
{
    std::uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    PutU32(b, at, v);
}

// A record to write: a group of children or an array of elements.
struct Node {
    std::uint32_t id = 0;
    bool group = false;
    std::vector<std::unique_ptr<Node>> children;
    std::uint32_t elementSize = 0;
    std::uint32_t count = 0;
    Bytes data;  // an array's elements
    // Table entries to fill once the file's layout is known.
    std::vector<std::pair<const Node*, std::string>> entries;

    Node* Add(std::unique_ptr<Node> child)
    {
        children.push_back(std::move(child));
        return children.back().get();
    }
};

std::unique_ptr<Node> Group(std::uint32_t id)
{
    auto n = std::make_unique<Node>();
    n->id = id;
    n->group = true;
    return n;
}

std::unique_ptr<Node> Array(std::uint32_t id, std::uint32_t elementSize, std::uint32_t count)
{
    auto n = std::make_unique<Node>();
    n->id = id;
    n->elementSize = elementSize;
    n->count = count;
    n->data.assign(std::size_t{elementSize} * count, 0);
    return n;
}

std::unique_ptr<Node> U32Value(std::uint32_t id, std::uint32_t v)
{
    auto n = Array(id, 4, 1);
    PutU32(n->data, 0, v);
    return n;
}

std::unique_ptr<Node> F32Value(std::uint32_t id, float f)
{
    auto n = Array(id, 4, 1);
    PutF32(n->data, 0, f);
    return n;
}

std::unique_ptr<Node> Table(std::uint32_t id, std::vector<std::pair<const Node*, std::string>> entries)
{
    auto n = Array(id, AP::kTableElementSize, static_cast<std::uint32_t>(entries.size()));
    n->entries = std::move(entries);
    return n;
}

std::size_t Padded(std::size_t n) { return (n + 7) & ~std::size_t{7}; }

// Writes the node at the end of out; remembers where every node went.
void Write(const Node& n, Bytes& out, std::map<const Node*, std::uint32_t>& where)
{
    const std::size_t at = out.size();
    where[&n] = static_cast<std::uint32_t>(at);
    out.resize(at + AP::kHeaderSize);
    const std::uint32_t count = n.group ? static_cast<std::uint32_t>(n.children.size()) : n.count;
    PutU16(out, at, static_cast<std::uint16_t>(n.id << 1 | (n.group ? AP::kGroupFlag : 0)));
    PutU16(out, at + 2, static_cast<std::uint16_t>(count));
    if (n.group) {
        for (const auto& c : n.children) {
            Write(*c, out, where);
        }
        PutU32(out, at + 4, static_cast<std::uint32_t>(out.size() - at));
    } else {
        PutU32(out, at + 4, n.elementSize);
        out.insert(out.end(), n.data.begin(), n.data.end());
        out.resize(at + AP::kHeaderSize + Padded(n.data.size()), 0);
    }
}

// Fills the table entries with the offsets of the records they name.
void FillTables(const Node& n, Bytes& out, const std::map<const Node*, std::uint32_t>& where)
{
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
        const std::size_t element = where.at(&n) + AP::kHeaderSize + i * AP::kTableElementSize;
        PutU32(out, element, where.at(n.entries[i].first));
        const std::string& name = n.entries[i].second;
        std::memcpy(&out[element + 4], name.c_str(), name.size() + 1);
    }
    for (const auto& c : n.children) {
        FillTables(*c, out, where);
    }
}

// A clip of `frames` frames without channels: its skeleton's still pose.
std::unique_ptr<Node> StillClip(std::uint32_t frames, float rate)
{
    auto clip = Group(AP::kClipRecordId);
    Node* header = clip->Add(Group(AP::kClipHeaderId));
    header->Add(U32Value(AP::kClipFramesId, frames));
    header->Add(U32Value(AP::kClipLoopingId, 1));
    header->Add(F32Value(AP::kClipRateId, rate));
    // The three joint masks (no joint has keys), then one key entry per
    // frame, all naming the data just after the masks.
    auto channels = Array(AP::kClipChannelsId, 2, AP::kClipMaskWords * 2 + frames);
    for (std::uint32_t f = 0; f < frames; ++f) {
        PutU16(channels->data, AP::kClipMaskWords * 4 + 2 * f, static_cast<std::uint16_t>(AP::kClipMaskWords));
    }
    clip->Add(std::move(channels));
    return clip;
}

Bytes MakeAnimPack()
{
    auto set = Group(AP::kSkeletonSetRecordId);
    Node* clips = set->Add(Group(AP::kSkeletonSetAnimationsId));
    const Node* still = clips->Add(StillClip(3, 30.0f));

    auto tables = Group(AP::kPackTablesId);
    tables->Add(Table(AP::kAnimNameTableId, {{still, "BALL_STILL"}}));
    tables->Add(Table(AP::kSkeletonSetTableId, {{set.get(), "BALL_SKEL"}}));

    Bytes out;
    std::map<const Node*, std::uint32_t> where;
    Write(*tables, out, where);
    Write(*set, out, where);
    FillTables(*tables, out, where);
    return out;
}

struct HirJoint {
    std::string parent, name, alias;
    float matrix[16];
};

Bytes MakeHir(std::uint16_t scale, const std::vector<HirJoint>& joints)
{
    Bytes out(Hir::kHeaderSize + joints.size() * Hir::kRecordSize, 0);
    PutU16(out, Hir::kScaleOffset, scale);
    out[Hir::kCountOffset] = static_cast<std::uint8_t>(joints.size());
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const std::size_t r = Hir::kHeaderSize + i * Hir::kRecordSize;
        const HirJoint& j = joints[i];
        std::memcpy(&out[r + Hir::kParentNameOffset], j.parent.c_str(), j.parent.size());
        std::memcpy(&out[r + Hir::kJointNameOffset], j.name.c_str(), j.name.size());
        std::memcpy(&out[r + Hir::kAliasNameOffset], j.alias.c_str(), j.alias.size());
        for (int k = 0; k < 16; ++k) {
            PutF32(out, r + Hir::kMatrixOffset + 4 * k, j.matrix[k]);
        }
    }
    return out;
}

bool WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "mkballskel: cannot write %s\n", path.string().c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("usage: mkballskel OUT_DIR\n");
        return 0;
    }
    // An option is never taken for the folder to write.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: mkballskel OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "animation";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const HirJoint ball{"ROOT", "BALL", "", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const bool ok = WriteFile(dir / "BALL_SKEL.hir", MakeHir(1, {ball})) &&
                    WriteFile(dir / "anim-pack.taf", MakeAnimPack());
    return ok ? 0 : 1;
}
