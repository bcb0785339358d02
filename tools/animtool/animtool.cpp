// animtool [--disc DIR] skeleton
// animtool [--disc DIR] clip NAME [--mirrored] [--blend NAME2 W]
// animtool [--disc DIR] db
// animtool [--disc DIR] select ACTION [TYPE/FLAGS/COMPARE=VALUE ...] [--repeat N] [--speed S]
//
// Runs the game's skeleton layer on the demo disc's animation data
// ("animation/PLAYER01_SKEL.hir", "animation/anim-pack.taf"):
//   skeleton   prints every joint of the player's skeleton as
//              "INDEX NAME PARENT x y z" (its rest position in metres) and
//              "joints N"
//   clip       plays the clip (mirrored, or blended with NAME2 by weight W)
//              for one length of it at 50 frames per second, printing per
//              frame the heights of the feet (joints 22, 26), the hands (12,
//              18) and the head (6) and the root's forward travel, in metres,
//              and every foot-plant event the clip passes
//   db         builds the motion database from the animation and group
//              packs as a match does and prints a line per action row that
//              has clips, "ROW NAME kind K clips N" with the characteristic
//              range of dynamic moves and composites ("range LO HI") or the
//              speeds of element moves ("speeds S1 S2 ..."), then "actions A
//              animations N clips C arena U of R bytes"
//   select     builds the database and a query of one proposition over the
//              action row ACTION with the given parameters, then N times
//              (default 1) selects and creates the motion over the one
//              playing (so the play counts rise), printing "choice CLIP normal|mirrored" and
//              "TYPE score S" per parameter; with --speed the motion runs at
//              S m/s and a speed-table clip prints its "segment I weight W".
//              Each selection plays in a selection slot for four frames:
//              the line names its player ("player KIND", a composite's
//              "fade W") and ends with "fraction F blending B follow-on A":
//              the played fraction, the older selections still blending out
//              and the action the clip leads on to
// DIR defaults to the build's disc folder beside the tools folder.
#include "anim/ActionDesc.h"
#include "anim/AnimManager.h"
#include "anim/ChunkRecord.h"
#include "anim/ClipPlayer.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "anim/MotionBase.h"
#include "anim/MotionDatabase.h"
#include "anim/MotionEntry.h"
#include "anim/MotionParamType.h"
#include "anim/MotionQuery.h"
#include "anim/SelectAnim.h"
#include "anim/SelectionSlot.h"
#include "anim/SkeletonFileCache.h"
#include "foundation/PackFile.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kSkeletonFile = "animation/PLAYER01_SKEL.hir";
constexpr const char* kPackFile = "animation/anim-pack.taf";
constexpr float kMetresPerUnit = 0.01f;  // skeleton space is centimetres
constexpr float kFrameMs = 20.0f;

int Usage()
{
    std::fprintf(stderr,
                 "usage: animtool [--disc DIR] skeleton\n"
                 "       animtool [--disc DIR] clip NAME [--mirrored] [--blend NAME2 W]\n"
                 "       animtool [--disc DIR] db\n"
                 "       animtool [--disc DIR] select ACTION [TYPE/FLAGS/COMPARE=VALUE ...] [--repeat N] [--speed S]\n");
    return 2;
}

bool Mount(const std::string& disc)
{
    GetHostConfig().discDir = disc;
    IopPackModuleRegister();
    IopStreamModuleRegister();
    return InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1", nullptr,
                              nullptr) == 0 &&
           OpenPackFile("\\KOBROOT\\pack_ee.pak") == 0;
}

int PrintEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card* root, IAL0_EventStruct* event, void*)
{
    std::uint32_t kind = 0;
    if (event->payload != nullptr && event->size >= 16) {
        std::memcpy(&kind, event->payload + DataFormat::AnimPack::kEventKindOffset - 4, 4);
    }
    std::printf("event t=%.3f id=%u kind=%u\n", root->GetTime() * 0.001f, event->id, kind);
    return 0;
}

int Skeleton(const SkeletonHierarchy& h)
{
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    if (s == nullptr || !s->SetHierarchy(&h)) {
        return 1;
    }
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
    for (std::uint32_t j = 0; j < h.GetJointCount(); ++j) {
        Matrix44 m;
        s->GetWorldMatrix(static_cast<int>(j), m);
        const std::uint32_t parent = h.joints.Parent(j);
        std::printf("%u %s %d %.3f %.3f %.3f\n", j, j == 0 ? "root" : h.GetJointName(j),
                    parent == JointArray::kNoParent ? -1 : static_cast<int>(parent), m.m[3][0] * kMetresPerUnit,
                    m.m[3][1] * kMetresPerUnit, m.m[3][2] * kMetresPerUnit);
    }
    std::printf("joints %u\n", h.GetJointCount());
    IAL0_EndFrame();
    delete s;
    return 0;
}

int Play(const SkeletonHierarchy& h, const ChunkBlock& pack, const char* name, bool mirrored, const char* blendName,
         float weight)
{
    IAL0_Animation* clips = IAL0_Animation::NewArray(2);
    if (clips == nullptr || !IAL0_Animation::SetFromPack(pack, clips[0], name) ||
        (blendName != nullptr && !IAL0_Animation::SetFromPack(pack, clips[1], blendName))) {
        std::fprintf(stderr, "animtool: no clip %s in %s\n", blendName != nullptr ? blendName : name, kPackFile);
        return 1;
    }
    IAL0_AnimationCard* a = IAL0_AnimationCard::Create(&clips[0], 0.0f);
    IAL0_AnimationCard* b = blendName != nullptr ? IAL0_AnimationCard::Create(&clips[1], 0.0f) : nullptr;
    IAL0_BlendCard* blend = b != nullptr ? IAL0_BlendCard::Create(a, b, weight) : nullptr;
    IAL0_Card* root = blend != nullptr ? static_cast<IAL0_Card*>(blend) : a;
    root->mirrored = mirrored ? 1 : 0;
    IAL0_AnimatedSkeleton* s = IAL0_AnimatedSkeleton::Create();
    if (a == nullptr || s == nullptr || !s->SetHierarchy(&h)) {
        return 1;
    }
    s->SubscribeEvent(DataFormat::AnimPack::kFootPlantEventId, nullptr, PrintEvent);
    s->SetRootCard(root);
    const float duration = root->GetDuration();
    const int frames = static_cast<int>(std::lround(duration / kFrameMs)) + 1;
    for (int f = 0; f < frames; ++f) {
        IAL0_BeginFrame();
        if (f > 0) {
            s->AdvanceRootCard(kFrameMs);
        }
        IAL0_UpdateHierarchy(s, IAL0_AnimatedSkeleton::kAllSteps);
        const auto height = [&](int joint) {
            Matrix44 m;
            s->GetWorldMatrix(joint, m);
            return m.m[3][1] * kMetresPerUnit;
        };
        std::printf("t=%.3f j22=%.3f j26=%.3f j12=%.3f j18=%.3f j6=%.3f root=%.3f\n", f * kFrameMs * 0.001f,
                    height(22), height(26), height(12), height(18), height(6), s->root.m[3][2] * kMetresPerUnit);
        IAL0_EndFrame();
    }
    s->SetRootCard(nullptr);
    delete s;
    delete blend;
    delete b;
    delete a;
    delete clips;
    return 0;
}

// The motion database built as a match builds it; null (reported) when none.
const MotionDatabase* LoadDatabase()
{
    AnimManager::LoadAnimationData();
    const MotionDatabase* db = AnimManager::GetMotionDatabase();
    if (db == nullptr) {
        std::fprintf(stderr, "animtool: no motion database\n");
        AnimManager::UnloadAnimationData();
    }
    return db;
}

int Db()
{
    const MotionDatabase* db = LoadDatabase();
    if (db == nullptr) {
        return 1;
    }
    int clips = 0;
    for (int a = 0; a < db->GetActionCount(); ++a) {
        const int n = db->GetClipCount(a);
        const ActionDesc* row = ActionTable::Get(a);
        if (n == 0 || row == nullptr) continue;
        clips += n;
        std::printf("%d %s kind %u clips %d", a, row->name, row->kind, n);
        if (row->kind == ActionDesc::kElement) {
            std::printf(" speeds");
            const MotionDatabase::SpeedRecord* s = db->GetSpeedRecords(a);
            for (int i = 0; i < n; ++i) std::printf(" %.2f", s[i].speed);
        } else if (row->kind >= ActionDesc::kDynamic) {
            std::printf(" range %.2f %.2f", db->GetLowest(a), db->GetHighest(a));
        }
        std::printf("\n");
    }
    std::printf("actions %d animations %d clips %d arena %zu of %zu bytes\n", db->GetActionCount(),
                db->GetAnimationCount(), clips, db->GetArenaUsed(), db->GetArenaSize());
    AnimManager::UnloadAnimationData();
    return 0;
}

struct ToolMotion : MotionBase {
    int kind = kSingleClip;
    int Kind() const override { return kind; }
};

// Parameter types whose values are whole numbers rather than floats.
bool IsWhole(const MotionParamType* t)
{
    using T = MotionParamType;
    return t->compare == &T::ShortValue || t->compare == &T::ShortDistance || t->compare == &T::ShortRange ||
           t->compare == &T::ShortMatrix6 || t->compare == &T::ShortMatrix4 || t->compare == &T::BitMask;
}

// The frames each selection plays before the next one is chosen: fewer
// than a blend-in lasts, so a repeated choice blends from the last one.
constexpr int kSelectFrames = 4;

const char* PlayerName(const ClipPlayerBase* p)
{
    if (dynamic_cast<const CrossFadePlayer*>(p) != nullptr) return "cross-fade";
    if (dynamic_cast<const FittedSequencePlayer*>(p) != nullptr) return "fitted-sequence";
    if (dynamic_cast<const SpeedTablePlayer*>(p) != nullptr) return "speed-table";
    if (dynamic_cast<const TimedClipPlayer*>(p) != nullptr) return "timed";
    if (dynamic_cast<const RunClipPlayer*>(p) != nullptr) return "run-clip";
    return "single-clip";
}

int Select(int argc, char** argv, int i)
{
    if (i >= argc) return Usage();
    const ActionDesc* row = ActionTable::FindByName(argv[i++]);
    if (row == nullptr) {
        std::fprintf(stderr, "animtool: no action %s\n", argv[i - 1]);
        return 2;
    }
    struct Param {
        int type, flags, compare;
        const char* value;
    };
    std::vector<Param> params;
    int repeat = 1;
    float speed = -1.0f;
    for (; i < argc; ++i) {
        Param p{};
        int used = 0;
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--speed") == 0 && i + 1 < argc) {
            speed = static_cast<float>(std::atof(argv[++i]));
        } else if (std::sscanf(argv[i], "%d/%d/%d=%n", &p.type, &p.flags, &p.compare, &used) == 3 && used > 0 &&
                   MotionParamType::Get(p.type) != nullptr) {
            p.value = argv[i] + used;
            params.push_back(p);
        } else {
            return Usage();
        }
    }
    const MotionDatabase* db = LoadDatabase();
    if (db == nullptr) {
        return 1;
    }
    ClipPlayerCreatePools();
    MotionUnit::SelectAnimCreatePools();
    MotionUnit::CParamIdList query;
    query.Setup(1, db, 0, 1.0f);
    MotionUnit::CParamIdProposition& prop = query.Current();
    prop.Init(static_cast<int>(params.size()), row->index);
    for (std::size_t k = 0; k < params.size(); ++k) {
        const Param& p = params[k];
        if (IsWhole(MotionParamType::Get(p.type))) {
            prop.SetInt(static_cast<int>(k), p.type, std::atoi(p.value), p.flags, p.compare);
        } else {
            prop.SetFloat(static_cast<int>(k), p.type, p.flags, p.compare, static_cast<float>(std::atof(p.value)));
        }
    }
    prop.Evaluate();
    ToolMotion motion;
    motion.speed = speed > 0.0f ? speed : 0.0f;
    // The selections play in a running motion's slot, a few frames each.
    MotionUnit::SelectionSlot slot;
    float ownerTime = 0.0f;
    slot.ownerTime = &ownerTime;
    int result = 0;
    for (int r = 0; r < repeat; ++r) {
        if (!query.Select()) {
            std::printf("no choice\n");
            result = 1;
            break;
        }
        MotionEntry* e = query.choice;
        const MotionClipBase* c = e->clip;
        motion.kind = c != nullptr && c->Kind() == MotionClipBase::kSingle ? MotionBase::kSingleClip
                                                                          : MotionBase::kSequence;
        std::printf("choice %s %s", c != nullptr && c->name != nullptr ? c->name : "?",
                    query.choiceMirrored ? "mirrored" : "normal");
        for (const MotionUnit::SParamId& p : prop.items) {
            std::printf(" %d score %.4f", p.type, p.best);
        }
        if (!slot.Start(query, motion)) {
            std::printf(" not started\n");
            continue;
        }
        MotionUnit::CSelectAnim* s = slot.selection;
        std::printf(" player %s", PlayerName(s->player));
        if (speed > 0.0f && c->Kind() == MotionClipBase::kSpeedTable) {
            const auto* t = static_cast<const SequencePlayer*>(s->player);
            std::printf(" segment %d weight %.4f", t->index, t->weight);
        } else if (const auto* x = dynamic_cast<const CrossFadePlayer*>(s->player)) {
            std::printf(" fade %.2f", x->fade);
        }
        for (int f = 0; f < kSelectFrames; ++f) {
            slot.Update(0.02f, ownerTime, false);
            ownerTime += 0.02f;
        }
        std::printf(" fraction %.3f blending %d follow-on %d\n", s->player->PlayedFraction(), slot.FadingCount(),
                    s->followOnAction);
    }
    AnimManager::UnloadAnimationData();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string disc = (std::filesystem::path(argv[0]).parent_path().parent_path() / "disc").string();
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--disc") == 0) {
        disc = argv[i + 1];
        i += 2;
    }
    if (i + 1 == argc && std::strcmp(argv[i], "db") == 0) {
        if (!Mount(disc)) {
            std::fprintf(stderr, "animtool: cannot open the disc at %s\n", disc.c_str());
            return 1;
        }
        IAL0_CreatePools();
        return Db();
    }
    if (i < argc && std::strcmp(argv[i], "select") == 0) {
        if (!Mount(disc)) {
            std::fprintf(stderr, "animtool: cannot open the disc at %s\n", disc.c_str());
            return 1;
        }
        IAL0_CreatePools();
        return Select(argc, argv, i + 1);
    }
    if (i >= argc || (std::strcmp(argv[i], "skeleton") != 0 && std::strcmp(argv[i], "clip") != 0)) {
        return Usage();
    }
    const bool clip = std::strcmp(argv[i], "clip") == 0;
    const char* name = nullptr;
    const char* blendName = nullptr;
    float weight = 0.0f;
    bool mirrored = false;
    if (clip) {
        if (++i >= argc) return Usage();
        name = argv[i++];
        for (; i < argc; ++i) {
            if (std::strcmp(argv[i], "--mirrored") == 0) {
                mirrored = true;
            } else if (std::strcmp(argv[i], "--blend") == 0 && i + 2 < argc) {
                blendName = argv[i + 1];
                weight = static_cast<float>(std::atof(argv[i + 2]));
                i += 2;
            } else {
                return Usage();
            }
        }
    } else if (i + 1 != argc) {
        return Usage();
    }
    if (!Mount(disc)) {
        std::fprintf(stderr, "animtool: cannot open the disc at %s\n", disc.c_str());
        return 1;
    }
    IAL0_CreatePools();
    IAL0_InitAngleLimits();
    SkeletonHierarchy* h = SkeletonFileCache::Acquire(kSkeletonFile);
    if (h == nullptr) {
        std::fprintf(stderr, "animtool: no skeleton %s\n", kSkeletonFile);
        return 1;
    }
    int result = 0;
    if (clip) {
        ChunkBlock pack;
        pack.LoadFromFile(kPackFile);
        result = Play(*h, pack, name, mirrored, blendName, weight);
    } else {
        result = Skeleton(*h);
    }
    SkeletonFileCache::Release(kSkeletonFile);
    return result;
}
