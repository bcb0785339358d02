// animtool [--disc DIR] skeleton
// animtool [--disc DIR] clip NAME [--mirrored] [--blend NAME2 W]
// animtool [--disc DIR] db
// animtool [--disc DIR] select ACTION [TYPE/FLAGS/COMPARE=VALUE ...] [--repeat N] [--speed S]
// animtool [--disc DIR] request
// animtool [--disc DIR] run DISTANCE [--sprint]
// animtool [--disc DIR] scene [--seconds S]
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
//   request    builds the motion query of a plan for every motion kind and
//              the variants of its builder over the database, for a
//              character at the origin facing along the first ground axis,
//              printing "kind K [variant V] [pN=V ...] -> ROW NAME CLIP
//              normal|mirrored", "-> ROW NAME no clip" when nothing matches,
//              "-> no query" when the builder refuses the request and
//              "-> none" for the kind without a query
//   run        plays a steered run for one character from the origin to a
//              point DISTANCE metres ahead at a jog (a sprint with --sprint)
//              over the normal run's speed table, printing every 0.1 s
//              "t= x= z= speed= clip=A/B w=W" (the two blended elements and
//              the weight of the second), then the stand it ends in and
//              "arrived t= error=" (metres from the point); first the
//              run's plan: a dynamic run fitted to the distance and the
//              points where its speed crosses the table's bands, "plan t=
//              d= clip=A/B A=" (the value the bands' coefficients add up)
//   scene      a headless match world with both demo teams and the three
//              officials, placed and driven by the scene's script through
//              motion plans while their roles stay idle (tools/animtool/
//              Scene.cpp): a line per plan started "t=T WHO KIND ROW NAME
//              CLIP normal|mirrored" ("- - - state N" for a plan without
//              a query of its own), each contact between two of them and
//              each kick, catch and release that reaches one, every second
//              "t=T WHO x= z= speed=", then "characters N", "leaked plans P
//              queries Q selections S players C" after the world is gone and
//              the "digest" of every skeleton's joint matrices of every frame;
//              --seconds S (default 12) runs that long
// DIR defaults to the build's disc folder beside the tools folder.
#include "common/HelpOption.h"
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
#include "anim/MotionInstance.h"
#include "anim/MotionKinds.h"
#include "anim/MotionQuery.h"
#include "anim/MotionRequest.h"
#include "anim/MotionRunner.h"
#include "anim/PlanQueries.h"
#include "anim/ServerSidePlan.h"
#include "anim/SelectAnim.h"
#include "anim/SelectionSlot.h"
#include "anim/SkeletonFileCache.h"
#include "anim/SpeedProfile.h"
#include "animtool/PlanText.h"
#include "animtool/Scene.h"
#include "foundation/PackFile.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"

#include <algorithm>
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

int Usage(bool asked = false)
{
    std::fputs("usage: animtool [--disc DIR] skeleton\n"
               "       animtool [--disc DIR] clip NAME [--mirrored] [--blend NAME2 W]\n"
               "       animtool [--disc DIR] db\n"
               "       animtool [--disc DIR] select ACTION [TYPE/FLAGS/COMPARE=VALUE ...] [--repeat N] [--speed S]\n"
               "       animtool [--disc DIR] request\n"
               "       animtool [--disc DIR] run DISTANCE [--sprint]\n"
               "       animtool [--disc DIR] queries ACTION\n"
               "       animtool [--disc DIR] scene [--seconds S]\n",
               asked ? stdout : stderr);
    return asked ? 0 : 2;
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

// The requests: the kind, then the plan's settings: pN=V a parameter, fN a
// presence flag, ct= the contact time (with flag 38), sf= and ef= the speed
// factors, dest=, travel=, dir=, kick=, face= and move= vectors (x,y,z,
// each with its flag), rnd= the plan's random number, side= the side value.
constexpr const char* kRequests[] = {
    "0", "0 p19=0", "0 p1=0", "0 p1=5", "0 p1=1", "0 p1=6", "0 p1=0 f49 p49=1",
    "1 p10=2", "1 p19=2", "1 p19=0", "1 p10=11", "1 p10=4 p2=3", "1 p10=10 p21=0", "1 p10=10 p21=0 p19=2",
    "1 p10=10", "1 p10=10 p19=2", "1 p1=0", "1 p1=1", "1 p1=3", "1 p1=4", "1 kick=0,0,30 ct=0.5",
    "2 ct=0.5 dest=0,0.11,0.45", "3 ct=0.5 dest=0,0.11,0.45", "9",
    "4", "4 f38 ct=0.4 sf=0.5 ef=0.9", "4 f38 ct=0.4 sf=0.9 ef=0.5", "4 f38 ct=0.4 sf=0.1 ef=0.1",
    "4 f38 ct=0.4 sf=0.9 ef=0", "4 f38 ct=0.4 sf=0.5 ef=0", "4 ef=0.1", "4 ef=0.5", "4 ef=0.9",
    "4 f38 ct=0.4 sf=0.9 ef=0.9 p53=1",
    "5", "5 p10=15", "5 p5=1 move=0,0,10", "5 p10=4 p5=1 move=0,0,10", "5 p10=5 p5=1 move=0,0,10",
    "5 p10=6 p5=1 move=0,0,10", "5 p10=7 p5=1 move=0,0,10", "5 p10=14 p5=1 move=0,0,10",
    "5 p10=18 p5=1 move=0,0,10", "5 p10=19 p5=1 move=0,0,10", "5 p10=21 p5=1 move=0,0,10",
    "5 p10=22 p5=1 move=0,0,10", "5 p10=23 p5=1 move=0,0,10", "5 p10=24 p5=1 move=0,0,10",
    "6 p1=7 dest=1,0.5,0 travel=0,0,-20", "6 p1=8 dest=1,1.5,0 travel=0,0,-20", "6 p1=9 dest=-1,2,0 travel=0,0,-20",
    "6 p1=10 dest=1,0.2,0 travel=0,0,-20", "6 p1=11 dest=0.5,1,0 travel=0,0,-20",
    "6 p1=12 dest=0.5,2,0 travel=0,0,-20", "6 p1=13 dest=1,2.2,0 travel=0,0,-20",
    "6 p1=14 dest=1,0.2,0 travel=0,0,-20", "6 p1=15 dest=1,2,0 travel=0,0,-20", "6 p1=16 dest=1,2.5,0 travel=0,0,-20",
    "7 p1=0 dest=0,1,0.5", "7 p1=0 p46=1 dest=0,1.2,0.5", "7 p1=2 ct=0.3", "7 p1=2 f37 ef=0.1 ct=0.3",
    "7 p1=2 f37 ef=0.5 ct=0.3 dir=0,0,1 travel=0,0,5", "7 p1=2 f37 ef=0.5 ct=0.3 dir=0,0,1 travel=0,0,-5",
    "7 p1=2 f37 ef=0.9 ct=0.3", "7 p1=5",
    "8", "8 p10=4", "8 p10=4 p51=1", "8 p10=10 rnd=10", "8 p10=10 rnd=11", "8 p10=11", "8 p10=18",
    "8 p10=15", "8 p10=6 f32", "8 p10=13 rnd=20",
    "10 p1=36", "10 p1=35", "10 p1=33", "10 p1=32", "10 p1=34",
    "11 rnd=25", "11 rnd=26", "11 p1=25", "11 p1=26", "11 p1=27", "11 p1=28", "11 p1=29", "11 p1=30", "11 p1=31",
    "11 p1=40", "11 p1=26 ct=0.5 p51=1",
    "12", "13 p3=0", "13 p3=1", "13 p3=2", "14", "15 p1=32", "16 p1=26", "17",
    "18 p1=37", "18 p1=38", "18 p1=39", "18 p1=40", "18 p1=41", "18 p1=42", "19 p1=39 dir=0,0,1",
    "20 travel=0,0,-8", "21", "22 p1=43", "22 p1=44", "22 p1=45",
    "23 p1=46", "23 p1=47", "23 p1=48", "23 p1=49", "23 p1=50", "23 p1=51", "24 p1=50",
    "25 p6=0", "25 p6=4", "25 p6=17", "25 p6=18", "25 p6=19", "26 p6=3", "27 p7=0", "27 p7=4",
};

int Request()
{
    using namespace MotionUnit;
    AnimManager manager;
    const MotionDatabase* db = LoadDatabase();
    if (db == nullptr) {
        return 1;
    }
    int result = 0;
    for (const char* request : kRequests) {
        CServerSidePlan* plan = CServerSidePlan::Create();
        if (plan == nullptr) {
            return 1;
        }
        plan->AddRef();
        plan->database = db;
        std::string label;
        if (!FillPlan(*plan, request, &label)) {
            std::fprintf(stderr, "animtool: cannot read request %s\n", request);
            return 2;
        }
        MotionRunner runner;
        RequestContext context{.record = &runner.record, .runner = &runner, .pace = 60};
        const MotionKindRow* row = MotionKinds::Get(plan->GetParam(0));
        std::printf("%s -> ", label.c_str());
        CParamIdList* q = nullptr;
        if (row == nullptr || row->build == nullptr) {
            std::printf("none\n");
        } else {
            q = row->category == 0 ? BuildSelectionQuery(*plan, context)
                                   : BuildMotionQuery(*plan, nullptr, nullptr, context);
            if (q == nullptr) {
                std::printf("no query\n");
            } else {
                const int action = q->Current().action;
                const ActionDesc* a = ActionTable::Get(action);
                std::printf("%d %s ", action, a != nullptr ? a->name : "?");
                if (q->choice == nullptr || q->choice->clip == nullptr) {
                    std::printf("no clip\n");
                    result = 1;
                } else {
                    std::printf("%s %s\n", q->choice->clip->name != nullptr ? q->choice->clip->name : "?",
                                q->choiceMirrored ? "mirrored" : "normal");
                }
            }
        }
        MotionUnit::CParamIdList::Release(q);
        plan->Recycle();
        plan->Release();
    }
    AnimManager::UnloadAnimationData();
    return result;
}

// A query of one proposition over the action row, selected.
MotionUnit::CParamIdList* OneRowQuery(const MotionDatabase* db, int action)
{
    MotionUnit::CParamIdList* q = MotionUnit::CParamIdList::Create();
    if (q == nullptr) return nullptr;
    q->AddRef();
    q->Setup(1, db, 0, 1.0f);
    q->Current().Init(0, action);
    q->Current().Evaluate();
    q->Select();
    return q;
}

const char* ClipName(const MotionClipBase* c) { return c != nullptr && c->name != nullptr ? c->name : "?"; }

// The run planned as a dynamic run over the distance at the given top
// speed and rates, and where its speed crosses the bands of the table.
void PrintRunPlan(const SpeedTableClip& table, float distance, float top, float up, float down)
{
    if (table.count < 2 || table.segments == nullptr) {
        return;
    }
    const PolarVec2 to = PolarVec2::Cartesian(distance, 0.0f);
    const float T = TimeToCover(PolarVec2::Cartesian(0.0f, 0.0f), to, top, 0.0f, up, down);
    MotionDynamic run;
    if (!run.FitRun(PolarVec2::Cartesian(0.0f, 0.0f), to, T, 0.0f, -down, up, 0.0f, top)) {
        std::printf("plan none\n");
        return;
    }
    const int n = table.count;
    std::vector<float> speeds(n), c1(n - 1), c2(n - 1);
    for (int i = 0; i < n; ++i) speeds[i] = table.elements[i].speed;
    for (int i = 0; i + 1 < n; ++i) {
        c1[i] = table.segments[2 * i];
        c2[i] = table.segments[2 * i + 1];
    }
    const int room = 1 + MotionDynamic::kMaxSegments * n;
    std::vector<float> t(room), d(room), A(room), B(room), I(room);
    std::vector<int> band(room);
    const int points = run.SpeedBandCrossings(t.data(), d.data(), band.data(), speeds.data(), n, c1.data(),
                                              c2.data(), A.data(), B.data(), I.data());
    for (int k = 0; k < points; ++k) {
        std::printf("plan t=%.2f d=%.2f clip=%s/%s A=%.2f\n", t[k], d[k],
                    ClipName(table.elements[band[k]].clip), ClipName(table.elements[band[k] + 1].clip), A[k]);
    }
    std::printf("plan end t=%.2f d=%.2f\n", T, distance);
}

// The speed of the run's jog element (the second of its table).
float JogSpeed(const MotionUnit::CParamIdList& run)
{
    const auto* table = dynamic_cast<const SpeedTableClip*>(run.choice->clip);
    return table != nullptr && table->count > 1 ? table->elements[1].speed : 3.6f;
}

int Run(float distance, bool sprint)
{
    using namespace MotionUnit;
    constexpr int kRunRow = 130;  // ACTION_MOVE_DYN_NORMAL_FAST
    constexpr int kStandRow = 20;  // ACTION_STAND
    constexpr float kDt = MotionBase::kFrame;
    AnimManager manager;
    const MotionDatabase* db = LoadDatabase();
    if (db == nullptr) {
        return 1;
    }
    CParamIdList* run = OneRowQuery(db, kRunRow);
    CParamIdList* stand = OneRowQuery(db, kStandRow);
    MotionSequence* seq = MotionSequence::Create();
    if (run == nullptr || stand == nullptr || run->choice == nullptr || stand->choice == nullptr || seq == nullptr) {
        std::fprintf(stderr, "animtool: no run or stand in the database\n");
        return 1;
    }
    MotionRunner runner;
    SelectionSlot slot;
    runner.AddSelectionSlot(&slot);
    const PolarVec2 target = PolarVec2::Cartesian(distance, 0.0f);
    seq->Init(MotionBase::kSteerToTarget | MotionBase::kStopAtTarget, runner.record.position, runner.record.velocity,
              target, 0.0f, sprint ? db->GetHighest(kRunRow) : JogSpeed(*run));
    seq->steering.acceleration = 3.0f;
    seq->steering.deceleration = 4.0f;
    seq->clipSpeeds[0] = db->GetLowest(kRunRow);
    seq->clipSpeeds[1] = db->GetHighest(kRunRow);
    seq->steps[0].SetQuery(run);
    seq->steps[0].conditionKind = -1;  // the run ends by arriving
    seq->stepCount = 1;
    seq->SetQuery(run);
    if (const auto* table = dynamic_cast<const SpeedTableClip*>(run->choice->clip)) {
        PrintRunPlan(*table, distance, seq->steering.desiredSpeed, seq->steering.acceleration,
                     seq->steering.deceleration);
    }
    MotionChain chain;
    chain.Append(seq);
    runner.Insert(chain, 0, -1.0f);
    float t = 0.0f;
    int result = 1;
    for (int frame = 1; frame <= 60 * 50; ++frame) {
        t = frame * kDt;
        runner.Update(kDt);
        PolarVec2 p = runner.record.position;
        p.Complete();
        runner.record.velocity.Complete();
        const float speed = runner.record.velocity.length;
        // The blend the engine chose for the speed.
        const CSelectAnim* playing = slot.selection != nullptr ? slot.selection : seq->selection;
        const auto* table = playing != nullptr ? dynamic_cast<const SpeedTablePlayer*>(playing->player) : nullptr;
        if (frame % 5 == 0 && table != nullptr) {
            const SpeedTableClip& c = *table->table;
            const int next = std::min(table->index + 1, c.count - 1);
            std::printf("t=%.1f x=%.2f z=%.2f speed=%.2f clip=%s/%s w=%.2f\n", t, p.y, p.x, speed,
                        ClipName(c.elements[table->index].clip), ClipName(c.elements[next].clip), table->weight);
        }
        if (seq->finished != 0) {
            // Arrived: the character stops and stands.
            MotionObject* still = MotionObject::Create();
            if (still == nullptr) break;
            still->SetQuery(stand);
            runner.record.velocity = PolarVec2::Cartesian(0.0f, 0.0f);
            MotionChain last;
            last.Append(still);
            runner.Insert(last, 0, 0.0f);
            const MotionClipBase* now = still->selection != nullptr && still->selection->entry != nullptr
                                            ? still->selection->entry->clip
                                            : nullptr;
            std::printf("t=%.2f x=%.2f z=%.2f speed=0.00 clip=%s\n", t, p.y, p.x, ClipName(now));
            std::printf("arrived t=%.2f error=%.3f\n", t, std::hypot(p.x - distance, p.y));
            result = 0;
            break;
        }
    }
    if (result != 0) {
        std::printf("not arrived t=%.2f\n", t);
    }
    runner.DeleteAll();
    CParamIdList::Release(run);
    CParamIdList::Release(stand);
    AnimManager::UnloadAnimationData();
    return result;
}

// What a plan playing each clip of the action answers: the foot in either
// form, the tackle window, and the action's means.
int Queries(const char* name)
{
    using namespace MotionUnit;
    const ActionDesc* row = ActionTable::FindByName(name);
    if (row == nullptr) {
        std::fprintf(stderr, "animtool: no action %s\n", name);
        return 1;
    }
    const MotionDatabase* db = LoadDatabase();
    if (db == nullptr) {
        return 1;
    }
    const int action = row->index;
    const int n = db->GetClipCount(action);
    for (int c = 0; c < n; ++c) {
        const MotionEntry* entry = db->FindEntry(action, c);
        if (entry == nullptr) continue;
        std::printf("%s %s length %.3f", row->name, entry->clip != nullptr && entry->clip->name != nullptr
                                                         ? entry->clip->name : "-",
                    PlanQueries::ClipLength(*entry));
        for (bool mirrored : {false, true}) {
            int foot = 0;
            if (PlanQueries::FootOf(*entry, mirrored, &foot)) {
                std::printf(" foot %s %d", mirrored ? "mirrored" : "normal", foot);
            }
        }
        float from = 0.0f, to = 0.0f;
        if (PlanQueries::TackleWindow(*entry, false, &from, &to)) {
            std::printf(" window [%.3f, %.3f]", from, to);
        }
        std::printf("\n");
    }
    float means[6];
    const int clips = PlanQueries::ActionMeans(*db, action, means);
    std::printf("%s clips %d means31 %.3f %.3f means19 %.3f %.3f contact %.3f %.3f\n", row->name, clips, means[0],
                means[1], means[2], means[3], means[4], means[5]);
    AnimManager::UnloadAnimationData();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (HelpAsked(argc, argv)) return Usage(true);
    std::string disc = (std::filesystem::path(argv[0]).parent_path().parent_path() / "disc").string();
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--disc") == 0) {
        disc = argv[i + 1];
        i += 2;
    }
    if (i < argc && std::strcmp(argv[i], "scene") == 0) {
        float seconds = 12.0f;
        if (i + 3 == argc && std::strcmp(argv[i + 1], "--seconds") == 0) {
            seconds = static_cast<float>(std::atof(argv[i + 2]));
        } else if (i + 1 != argc) {
            return Usage();
        }
        if (!(seconds > 0.0f)) return Usage();
        return RunScene(disc, seconds);
    }
    if (i + 1 == argc && std::strcmp(argv[i], "db") == 0) {
        if (!Mount(disc)) {
            std::fprintf(stderr, "animtool: cannot open the disc at %s\n", disc.c_str());
            return 1;
        }
        IAL0_CreatePools();
        return Db();
    }
    if (i + 1 == argc && std::strcmp(argv[i], "request") == 0) {
        if (!Mount(disc)) {
            std::fprintf(stderr, "animtool: cannot open the disc at %s\n", disc.c_str());
            return 1;
        }
        IAL0_CreatePools();
        return Request();
    }
    if (i + 1 < argc && std::strcmp(argv[i], "run") == 0) {
        const float distance = static_cast<float>(std::atof(argv[i + 1]));
        const bool sprint = i + 2 < argc && std::strcmp(argv[i + 2], "--sprint") == 0;
        if (!(distance > 0.0f) || i + 2 + (sprint ? 1 : 0) != argc) return Usage();
        if (!Mount(disc)) {
            std::fprintf(stderr, "animtool: cannot open the disc at %s\n", disc.c_str());
            return 1;
        }
        IAL0_CreatePools();
        return Run(distance, sprint);
    }
    if (i + 2 == argc && std::strcmp(argv[i], "queries") == 0) {
        if (!Mount(disc)) {
            std::fprintf(stderr, "animtool: cannot open the disc at %s\n", disc.c_str());
            return 1;
        }
        IAL0_CreatePools();
        return Queries(argv[i + 1]);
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
