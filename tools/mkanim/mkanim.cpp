// mkanim SOURCE_DIR OUT_DIR
//
// Writes the demo disc's animation data from the readable sources in
// SOURCE_DIR (data/demo/anim):
//   OUT_DIR/animation/<SKELETON>.hir   one hierarchy per skeleton source
//                                      <SKELETON>.txt
//   OUT_DIR/animation/anim-pack.taf    the animation pack of anim-pack.txt:
//                                      its skeleton sets, their clips keyed
//                                      by procedure, and the pack tables
//   OUT_DIR/animation/group-pack.taf   the motion database's actions and
//                                      clips of group-pack.txt
//   OUT_DIR/animation/menu.taf         the menus' pack of menu-pack.txt
//   OUT_DIR/animation/crowdPack.taf    the crowd figures' pack of crowd-pack.txt
//                                      (same lines as anim-pack.txt), when
//                                      that list is there
// The files follow the byte layouts in common/DataFormats.h; the sources
// say what their lines mean.
#include "common/AnimClipWriter.h"
#include "common/DataFormats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace AnimClipWriter;
namespace GP = DataFormat::GroupPack;

// ---------------------------------------------------------------- group pack

std::unique_ptr<Node> NameRecord(std::uint32_t id, const std::string& name)
{
    // The count includes the terminating zero, so a four-letter name becomes five one-byte
    // elements and a reader can take the data as a C string.
    auto n = Array(id, 1, static_cast<std::uint32_t>(name.size() + 1));
    std::memcpy(n->data.data(), name.c_str(), name.size() + 1);
    return n;
}

// The parameter types the sources may name: tN=, tN.min=, tN.max= go to
// these record ids of group 18, with the value type written in the pack's
// value-type table.
struct ParamType {
    // The number after the t in a source key. The three ids that follow are the records for the
    // plain value, the minimum and the maximum, with -1 where the type has no such role.
    int type;
    int value, minimum, maximum;
    std::uint32_t code;
};
// The id columns are value, minimum, maximum, in that order, and the minimum often has the higher
// id: t0.min goes to record 680 and t0.max to 679. The table has no type 33, so t33 is refused.
constexpr ParamType kParamTypes[] = {
    {0, -1, 680, 679, GP::kTypeFloat},
    {1, 681, -1, -1, GP::kTypeFloat},
    {2, -1, 683, 682, GP::kTypeFloat},
    {3, -1, 668, 667, GP::kTypeFloat},
    {4, -1, 670, 669, GP::kTypeFloat},
    {5, -1, 672, 671, GP::kTypeFloat},
    {6, -1, 674, 673, GP::kTypeFloat},
    {7, -1, 652, 651, GP::kTypeFloat},
    {8, -1, 656, 655, GP::kTypeFloat},
    {9, -1, 664, 663, GP::kTypeFloat},
    {10, -1, 666, 665, GP::kTypeFloat},
    {11, -1, 676, 675, GP::kTypeFloat},
    {12, 686, -1, -1, GP::kTypeFloat},
    {13, 684, -1, -1, GP::kTypeFloat},
    {14, 685, -1, -1, GP::kTypeFloat},
    {15, 688, -1, -1, GP::kTypeFloat},
    {16, 677, -1, -1, GP::kTypeFloat},
    {17, 678, -1, -1, GP::kTypeFloat},
    {18, 690, 689, 691, GP::kTypeFloat},
    {19, 693, 692, 694, GP::kTypeFloat},
    {20, -1, 695, 696, GP::kTypeInt},
    {21, -1, 697, 698, GP::kTypeInt},
    {22, 699, -1, -1, GP::kTypeInt},
    {23, 700, -1, -1, GP::kTypeInt},
    {24, 701, -1, -1, GP::kTypeInt},
    {25, 702, -1, -1, GP::kTypeInt},
    {26, 704, -1, -1, GP::kTypeInt},
    {27, 706, 705, 707, GP::kTypeFloat},
    {28, 709, 708, 710, GP::kTypeFloat},
    {29, 715, 714, 716, GP::kTypeFloat},
    {30, 712, 711, 713, GP::kTypeFloat},
    {31, 721, 720, 722, GP::kTypeFloat},
    {32, 717, -1, -1, GP::kTypeInt},
    {34, 718, -1, -1, GP::kTypeInt},
    {35, 723, -1, -1, GP::kTypeInt},
    {36, -1, 654, 653, GP::kTypeFloat},
    {37, -1, 658, 657, GP::kTypeFloat},
    {38, 687, -1, -1, GP::kTypeInt},
    {39, 703, -1, -1, GP::kTypeInt},
    {40, 731, -1, -1, GP::kTypeInt},
    {41, -1, 743, 742, GP::kTypeFloat},
    {42, 740, -1, -1, GP::kTypeInt},
    {43, 738, -1, -1, GP::kTypeInt},
    {44, 739, -1, -1, GP::kTypeInt},
    {45, 741, -1, -1, GP::kTypeInt},
    {46, 729, -1, -1, GP::kTypeInt},
    {47, 730, -1, -1, GP::kTypeInt},
    {48, -1, 725, 724, GP::kTypeFloat},
    {49, 726, -1, -1, GP::kTypeInt},
    {50, 744, 746, 745, GP::kTypeFloat},
    {51, -1, 728, 727, GP::kTypeFloat},
    {52, -1, 660, 659, GP::kTypeFloat},
    {53, -1, 662, 661, GP::kTypeFloat},
    {54, -1, 732, 733, GP::kTypeFloat},
    {55, 736, 735, 737, GP::kTypeFloat},
    {56, 734, -1, -1, GP::kTypeInt},
    {57, 749, -1, -1, GP::kTypeInt},
    {58, 750, 751, 752, GP::kTypeFloat},
    {59, 754, -1, -1, GP::kTypeFloat},
    {60, 755, -1, -1, GP::kTypeFloat},
    {61, 747, -1, -1, GP::kTypeInt},
    {62, 748, -1, -1, GP::kTypeInt},
    {63, 753, -1, -1, GP::kTypeInt},
    {64, 756, -1, -1, GP::kTypeInt},
    {65, 757, -1, -1, GP::kTypeFloat},
    {66, -1, 759, 758, GP::kTypeFloat},
    {67, -1, 761, 760, GP::kTypeFloat},
    {68, -1, 763, 762, GP::kTypeFloat},
};
// Timing values of group 19 by name.
const std::map<std::string, std::uint32_t> kTimingIds = {
    {"start_angle", 614}, {"start_value", 615}, {"end_value", 635}, {"end_speed", 634},
    {"offset_angle", 622}, {"offset_distance", 633}, {"speed", 618}, {"speed_word", 619}, {"speed_class", 620},
    // A trajectory clip's contact: its ground offset (forward, side), the
    // contact point (x, y, z) and the contact time.
    {"contact_forward", 627}, {"contact_side", 625}, {"contact_x", 628}, {"contact_y", 629}, {"contact_z", 630},
    {"contact_time", 636},
};

// Adds one parameter record to params and notes its value type in codes. It returns false for a
// key or role the table does not have, while text that is no number throws from the conversion and
// is caught by MakeGroupPack.
bool ParamRecord(const std::string& key, const std::string& text, Node& params, std::map<std::uint32_t, std::uint32_t>& codes)
{
    const auto dot = key.find('.');
    if (key.size() < 2 || key[0] != 't') return false;
    // The count dot - 1 leaves out the leading t: for t18.min the dot is at 3, so two characters
    // from position 1 give 18. Without a dot the rest of the key is taken.
    const int type = std::atoi(key.substr(1, dot == std::string::npos ? std::string::npos : dot - 1).c_str());
    const std::string role = dot == std::string::npos ? "" : key.substr(dot + 1);
    for (const ParamType& t : kParamTypes) {
        if (t.type != type) continue;
        // For type 18 this picks 690 for t18, 689 for t18.min and 691 for t18.max. A role with
        // another name, or one the type lacks, such as plain t0, gives -1 and is refused.
        const int id = role.empty() ? t.value : role == "min" ? t.minimum : role == "max" ? t.maximum : -1;
        if (id < 0) return false;
        const std::uint32_t uid = static_cast<std::uint32_t>(id);
        if (t.code == GP::kTypeInt) {
            // Base 0 lets the sources write hexadecimal, so 0x10 is 16. Going through a 64-bit
            // integer keeps values above 2147483647, and a negative number is stored as its two's
            // complement, -1 as 0xFFFFFFFF.
            params.Add(U32Value(uid, static_cast<std::uint32_t>(std::stoll(text, nullptr, 0))));
        } else {
            params.Add(F32Value(uid, std::stof(text)));
        }
        // Keyed by record id, so a parameter used by many clips still gets one entry in the
        // value-type table.
        codes[uid] = t.code;
        return true;
    }
    return false;
}

// Empty parts are dropped: "a,,b," gives a and b, and an empty value gives no names at all.
std::vector<std::string> SplitCommas(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, ',');) {
        if (!part.empty()) out.push_back(part);
    }
    return out;
}

// group-pack.txt: "action NAME" then its "clip NAME key=value ..." lines.
// The speed (m/s) at which a clip's keys move its root forward over the
// clip: its travel from the first frame to the last over its duration.
using KeyedSpeeds = std::map<std::string, double>;

// Only the net forward travel counts, in root[2], which is divided by 100 to get metres. With 51
// frames at rate 50 there are 50 steps, or one second, so a root going from 0 to 300 gives 3 m/s.
// A clip that ends behind its start gives a negative speed.
double KeyedSpeed(const Clip& clip)
{
    // One frame has no duration and a rate of zero would divide by zero. Writing the test as a
    // negated comparison also catches a rate that is NaN. Such clips count as standing still.
    if (clip.frames.size() < 2 || !(clip.rate > 0.0f)) {
        return 0.0;
    }
    const double travel = (clip.frames.back().root[2] - clip.frames.front().root[2]) / 100.0;
    return travel / ((clip.frames.size() - 1) / double(clip.rate));
}

// An element clip moves the character at its declared speed, which is what
// the speed tables blend by: feet slide unless the keys travel it.
bool SpeedMatchesKeys(const std::string& clip, const std::string& anim, double declared, const KeyedSpeeds& keyed)
{
    // The lookup covers only the clips that the caller's MakeAnimPack run recorded, so an
    // animation from another pack is reported as not found.
    const auto it = keyed.find(anim);
    if (it == keyed.end()) {
        std::fprintf(stderr, "mkanim: clip %s: no animation %s\n", clip.c_str(), anim.c_str());
        return false;
    }
    // The tolerance is half a percent of the declared speed, but never less than 0.005 m/s: 4 m/s
    // may be off by 0.02, while 0.5 m/s may be off by 0.005. The floor keeps slow and standing
    // clips from needing an exact match.
    if (std::fabs(it->second - declared) > 0.005 * std::max(1.0, declared)) {
        std::fprintf(stderr, "mkanim: clip %s declares %.3f m/s but the keys of %s travel %.3f m/s\n", clip.c_str(),
                     declared, anim.c_str(), it->second);
        return false;
    }
    return true;
}

// Builds the whole record tree before writing, so out stays untouched when a line is refused. The
// speeds must already hold the clips of the main animation pack, because declared speeds are
// checked against them.
bool MakeGroupPack(const std::filesystem::path& source, const KeyedSpeeds& speeds, Bytes& out)
{
    bool ok = false;
    const auto lines = ReadLines(source, ok);
    if (!ok) {
        std::fprintf(stderr, "mkanim: cannot read %s\n", source.string().c_str());
        return false;
    }
    std::vector<std::unique_ptr<Node>> actions;
    // These entries point at nodes owned by the tree under actions. Growing that vector moves the
    // owning pointers but not the nodes, so the addresses stay good until the tables are filled;
    // actions must outlive that step.
    std::vector<std::pair<const Node*, std::string>> actionEntries, clipEntries;
    std::map<std::uint32_t, std::uint32_t> codes;
    Node* list = nullptr;
    for (const auto& w : lines) {
        // The length limit leaves four bytes of the table element beside the name and its
        // terminating zero. An action line with a longer name or extra words falls through to the
        // error below.
        if (w[0] == "action" && w.size() == 2 && w[1].size() < GP::kTableElementSize - 4) {
            actions.push_back(Group(GP::kActionGroupId));
            list = actions.back()->Add(Group(GP::kClipListId));
            // The table entry names the action's clip list, not the action group around it.
            actionEntries.emplace_back(list, w[1]);
            continue;
        }
        // A clip belongs to the latest action line, so one that comes before the first action is
        // refused here.
        if (w[0] != "clip" || w.size() < 2 || list == nullptr || w[1].size() >= GP::kTableElementSize - 4) {
            std::fprintf(stderr, "mkanim: group-pack.txt: cannot read line \"%s ...\"\n", w[0].c_str());
            return false;
        }
        auto clip = Group(GP::kClipGroupId);
        clip->Add(NameRecord(GP::kClipNameId, w[1]));
        // The four groups are filled apart from the clip because the keys may come in mixed order,
        // and those that stay empty are left out of the record.
        auto parts = Group(GP::kClipPartsId);
        auto timing = Group(GP::kTimingId);
        auto params = Group(GP::kParamsId);
        auto links = Group(GP::kLinksId);
        std::string anim;
        // Negative means there is no declared speed to check.
        double declared = -1.0;
        for (std::size_t i = 2; i < w.size(); ++i) {
            // A word without an equals sign becomes a key with an empty value. For parts or links
            // that adds no names; for a numeric key the conversion throws and the line is refused.
            const auto eq = w[i].find('=');
            const std::string key = w[i].substr(0, eq);
            const std::string value = eq == std::string::npos ? "" : w[i].substr(eq + 1);
            try {
                // The value is kept whole for the speed check and is also stored among the parts
                // below. Animations given through parts are stored the same way but not checked.
                if (key == "anim") anim = value;
                // The speed is read twice: here for the check against the keys, and again below as
                // the timing record that goes into the pack.
                if (key == "speed") declared = std::stod(value);
                if (key == "anim" || key == "parts") {
                    for (const auto& name : SplitCommas(value)) parts->Add(NameRecord(GP::kNameId, name));
                } else if (key == "links") {
                    for (const auto& name : SplitCommas(value)) links->Add(NameRecord(GP::kNameId, name));
                } else if (kTimingIds.count(key) != 0) {
                    // Of the timing values only speed_class is stored as a whole number; the
                    // others are floats.
                    timing->Add(key == "speed_class" ? U32Value(kTimingIds.at(key), std::stoul(value))
                                                     : F32Value(kTimingIds.at(key), std::stof(value)));
                } else if (!ParamRecord(key, value, *params, codes)) {
                    std::fprintf(stderr, "mkanim: clip %s: cannot read %s\n", w[1].c_str(), w[i].c_str());
                    return false;
                }
            } catch (const std::exception&) {
                std::fprintf(stderr, "mkanim: clip %s: %s is not a number\n", w[1].c_str(), w[i].c_str());
                return false;
            }
        }
        // This has to wait until all words are read, since anim and speed may come in either
        // order. A clip that lacks one of them is accepted without the check.
        if (declared >= 0.0 && !anim.empty() && !SpeedMatchesKeys(w[1], anim, declared, speeds)) {
            return false;
        }
        // The groups always go in as parts, timing, params, links, whatever order the source line
        // used.
        for (auto* g : {&parts, &timing, &params, &links}) {
            if (!(*g)->children.empty()) clip->Add(std::move(*g));
        }
        // The address comes from Add because the local pointer is empty once the clip has been
        // moved into the list.
        clipEntries.emplace_back(list->Add(std::move(clip)), w[1]);
    }
    auto tables = Group(AP::kPackTablesId);
    tables->Add(Table(GP::kActionListId, actionEntries, GP::kTableElementSize));
    tables->Add(Table(GP::kClipTableId, clipEntries, GP::kTableElementSize));
    auto valueTypes = tables->Add(Group(GP::kValueTypesId));
    auto keyed = valueTypes->Add(Group(GP::kValueTypeSetId))->Add(Group(GP::kValueTypeGroupId));
    // The map iterates by ascending id, so the value-type records come out sorted and without
    // repeats.
    for (const auto& [id, code] : codes) {
        keyed->Add(U32Value(id, code));
    }
    // The tables are written ahead of the records they name, so the offsets are not known yet.
    // Each Write notes positions in where, and FillTables must run last to put them into the table
    // entries.
    std::map<const Node*, std::uint32_t> where;
    Write(*tables, out, where);
    for (const auto& a : actions) {
        Write(*a, out, where);
    }
    FillTables(*tables, out, where);
    return true;
}

void Usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: mkanim SOURCE_DIR OUT_DIR\n"
                 "  Reads SOURCE_DIR/anim-pack.txt and the skeleton sources it names\n"
                 "  (SOURCE_DIR/<SKELETON>.txt) and writes OUT_DIR/animation/<SKELETON>.hir\n"
                 "  and OUT_DIR/animation/anim-pack.taf; and SOURCE_DIR/group-pack.txt,\n"
                 "  written as OUT_DIR/animation/group-pack.taf; SOURCE_DIR/menu-pack.txt,\n"
                 "  when present, as OUT_DIR/animation/menu.taf; SOURCE_DIR/crowd-pack.txt,\n"
                 "  when present, as OUT_DIR/animation/crowdPack.taf.\n");
}

}  // namespace

// One animation pack from its list in the source folder: its skeleton sets
// (each skeleton written once) and their clips, into dir / packName.
bool MakeAnimPack(const std::filesystem::path& source, const std::filesystem::path& dir, const char* listName,
                  const char* packName, std::map<std::string, Skeleton>& skeletons, KeyedSpeeds& keyed)
{
    bool ok = false;
    const auto lines = ReadLines(source / listName, ok);
    if (!ok) {
        std::fprintf(stderr, "mkanim: cannot read %s\n", (source / listName).string().c_str());
        return false;
    }
    std::vector<std::unique_ptr<Node>> sets;
    std::vector<std::pair<const Node*, std::string>> setEntries, clipEntries;
    const Skeleton* skeleton = nullptr;
    Node* clips = nullptr;
    for (const auto& w : lines) {
        if (w[0] == "set" && w.size() == 3) {
            // The map is shared by the packs of one run, so a skeleton that an earlier set or pack
            // used is neither read nor written again. It is entered only after both reading and
            // writing its hierarchy succeeded.
            if (skeletons.count(w[2]) == 0) {
                Skeleton s;
                if (!ReadSkeleton(source / (w[2] + ".txt"), s) || !WriteFile(dir / (w[2] + ".hir"), MakeHir(s))) {
                    return false;
                }
                skeletons[w[2]] = s;
            }
            // Entries of a std::map do not move when others are added, so this pointer stays good
            // for the clip lines that follow.
            skeleton = &skeletons[w[2]];
            sets.push_back(Group(AP::kSkeletonSetRecordId));
            clips = sets.back()->Add(Group(AP::kSkeletonSetAnimationsId));
            // Here the entry names the set record itself, not its list of clips.
            setEntries.emplace_back(sets.back().get(), w[1]);
        } else if (w[0] == "clip" && w.size() >= 3 && skeleton != nullptr) {
            Clip clip;
            clip.name = w[1];
            Params params;
            // Words 1 and 2 are the clip's name and kind; from word 3 on, each must be a key with
            // a number.
            for (std::size_t i = 3; i < w.size(); ++i) {
                const auto eq = w[i].find('=');
                if (eq == std::string::npos) {
                    std::fprintf(stderr, "mkanim: clip %s: %s is not key=value\n", w[1].c_str(), w[i].c_str());
                    return false;
                }
                params[w[i].substr(0, eq)] = std::stod(w[i].substr(eq + 1));
            }
            clip.rate = static_cast<float>(Get(params, "rate", 50));
            // The five bytes beyond the name are the four of the entry's offset and the
            // terminating zero.
            if (clip.name.size() + 5 > AP::kTableElementSize) {
                std::fprintf(stderr, "mkanim: clip name %s is longer than %u characters\n", clip.name.c_str(),
                             unsigned(AP::kTableElementSize - 5));
                return false;
            }
            if (!MakeClip(*skeleton, w[2], params, clip)) {
                std::fprintf(stderr, "mkanim: clip %s: cannot make a clip of kind %s\n", clip.name.c_str(), w[2].c_str());
                return false;
            }
            // This must follow MakeClip, which supplies the frames being measured. If a name
            // occurs twice, the later clip's speed replaces the earlier one.
            keyed[clip.name] = KeyedSpeed(clip);
            auto record = ClipRecord(clip, static_cast<std::uint32_t>(skeleton->joints.size() + 1));
            if (record == nullptr) {
                std::fprintf(stderr, "mkanim: clip %s has too many keys\n", clip.name.c_str());
                return false;
            }
            clipEntries.emplace_back(clips->Add(std::move(record)), clip.name);
        } else {
            std::fprintf(stderr, "mkanim: %s: cannot read line \"%s ...\"\n", listName, w[0].c_str());
            return false;
        }
    }
    // The name table is sorted without regard to case, as its search expects.
    std::stable_sort(clipEntries.begin(), clipEntries.end(),
                     [](const auto& a, const auto& b) { return FoldedLess(a.second, b.second); });
    // Only the name table's entries were sorted. The clip records keep their source order, and so
    // do the skeleton sets in their table.
    auto tables = Group(AP::kPackTablesId);
    tables->Add(Table(AP::kAnimNameTableId, clipEntries));
    tables->Add(Table(AP::kSkeletonSetTableId, setEntries));

    Bytes out;
    std::map<const Node*, std::uint32_t> where;
    Write(*tables, out, where);
    for (const auto& s : sets) {
        Write(*s, out, where);
    }
    // Needs the positions of every set and clip, so it follows the last Write.
    FillTables(*tables, out, where);
    return WriteFile(dir / packName, out);
}

// Returns 0 on success or asked-for help, 1 when a pack cannot be made or written, and 2 for a
// wrong number of arguments. The main pack comes first because the group pack is checked against
// its speeds.
int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    if (argc != 3) {
        Usage(stderr);
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const std::filesystem::path dir = std::filesystem::path(argv[2]) / "animation";
    std::error_code ec;
    // A folder that already exists is no error, and this form reports failure through ec instead
    // of throwing. Since ec is not read, a folder that cannot be made shows up as a failed file
    // write.
    std::filesystem::create_directories(dir, ec);

    std::map<std::string, Skeleton> skeletons;
    KeyedSpeeds keyed;
    if (!MakeAnimPack(source, dir, "anim-pack.txt", "anim-pack.taf", skeletons, keyed)) {
        return 1;
    }
    // The menus' pack: the clips a player shown in a menu plays.
    KeyedSpeeds menuKeyed;
    // A missing list is skipped, but one that is there and fails ends the run. The menu speeds go
    // to a map of their own, so a group clip cannot refer to a menu animation and a shared name
    // does not replace the main pack's speed.
    if (std::filesystem::exists(source / "menu-pack.txt") &&
        !MakeAnimPack(source, dir, "menu-pack.txt", "menu.taf", skeletons, menuKeyed)) {
        return 1;
    }
    // The crowd's pack: what the figures in the stands play.
    KeyedSpeeds crowdKeyed;
    if (std::filesystem::exists(source / "crowd-pack.txt") &&
        !MakeAnimPack(source, dir, "crowd-pack.txt", "crowdPack.taf", skeletons, crowdKeyed)) {
        return 1;
    }
    Bytes groups;
    // The group list is required, unlike the menu and crowd lists. The file is written only after
    // the whole pack was built; the packs made before it stay on disk even if this step fails.
    return MakeGroupPack(source / "group-pack.txt", keyed, groups) && WriteFile(dir / "group-pack.taf", groups) ? 0 : 1;
}
