/*
 * Plays a fixed, timed script on a match world and prints what the characters do. RunScene parses
 * the script into Lines, builds the world and has Cast fill s_Cast with the named players and
 * officials. It then steps frame by frame, and Perform turns each due line into a request or,
 * through SubmitPlan, a plan. Contacts and ball events come back through callbacks that use s_Cast
 * and s_Now. FoldMatrices hashes every frame's poses into one digest, so two runs can be compared
 * by a single number, and the leftover objects are counted once the world is gone.
 */
#include "animtool/Scene.h"

#include "anim/ActionDesc.h"
#include "anim/AnimManager.h"
#include "anim/CharacterMotionTable.h"
#include "anim/ChunkRecord.h"
#include "anim/ClipPlayer.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Events.h"
#include "anim/MotionBase.h"
#include "anim/MotionEntry.h"
#include "anim/MotionQuery.h"
#include "anim/SelectAnim.h"
#include "anim/ServerSidePlan.h"
#include "animtool/PlanText.h"
#include "app/MatchRun.h"
#include "app/MatchSetUp.h"
#include "foundation/Clock.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiCharacter.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/AiHeap.h"
#include "match/AiManager.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Plan = MotionUnit::CServerSidePlan;

constexpr int kFramesPerSecond = 50;
constexpr float kFrame = 1.0f / kFramesPerSecond;

// The scene. Each line: the second it starts at, who (H1-H11 the home side
// and A1-A11 the away side, 1 the keeper; REF, LM1, LM2 the officials; all)
// and what:
//   lineup              everyone placed at his place of the line-up
//   walk|jog|sprint X Z to the point (metres; x along the pitch)
//   stop                stand where he is
//   turn X Z            stand turning to face along (X, Z)
//   plan KIND SETTINGS  a plan of the motion kind, with the settings that
//                       `animtool request` reads, given in his own frame
//                       (z ahead, x to his left); at=WHO aims it at
//                       another: the kick target, the ball's travel or the
//                       player tackled
constexpr const char* kScript = R"(
0.0  all  lineup
0.5  H7   walk   -20 -12
0.5  H8   jog    -12 14
0.5  H10  sprint 12 3
0.5  A7   walk   20 12
0.5  A8   jog    14 -10
0.5  H11  sprint 6 -4
0.5  A11  sprint -6 -4
1.0  REF  jog    8 -6
1.0  LM1  jog    10 -34
1.0  LM2  jog    -10 34
2.5  H7   stop
2.6  H7   turn   1 0
3.0  H8   stop
3.0  A8   jog    13.5 1
3.2  H6   plan 1 p10=2 at=H8
3.8  H8   turn   1 0
4.0  H8   plan 7 p1=2 ct=0.3
5.0  H10  plan 2 ct=0.5 dest=0,0.11,0.45 at=A1
5.2  A1   plan 6 p1=7 dest=1,0.5,0 at=H10
5.9  A8   turn   -0.2 1
6.0  A8   plan 11 p1=26 at=H10
6.3  H10  plan 15 p1=32 at=A8
7.0  A10  plan 2 ct=0.5 dest=0,0.11,0.45 at=H1
7.2  H1   plan 6 p1=11 dest=0.5,1,0 at=A10
8.0  REF  plan 26 p6=3
8.0  LM1  plan 27 p7=0
8.0  LM2  plan 27 p7=4
9.0  H9   walk   -25 0
9.5  A8   jog    20 -15
10.0 H10  turn   -1 0
)";

// Ties a script name to a character, which the scene points at but does not own. facePoint is a
// spot on the pitch to look at, not a direction.
struct Member {
    std::string name;
    AiCharacter* character = nullptr;
    Vec4 place{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 facePoint{0.0f, 0.0f, 0.0f, 1.0f};
};

// The line-up of a side attacking towards +x: the keeper, a back four, four
// in midfield and two up front; the away side's is mirrored.
constexpr float kLineUp[11][2] = {{-50.0f, 0.0f},  {-35.0f, -20.0f}, {-37.0f, -7.0f}, {-37.0f, 7.0f},
                                  {-35.0f, 20.0f}, {-20.0f, -18.0f}, {-22.0f, -6.0f}, {-22.0f, 6.0f},
                                  {-20.0f, 18.0f}, {-6.0f, -8.0f},   {-6.0f, 8.0f}};

// Filled once by Cast. The event subscriptions keep pointers to its elements, so it must not grow
// or be reordered while the skeletons can still send events.
std::vector<Member> s_Cast;
// Scene time of the current frame in seconds, kept here because the callbacks are not handed a
// time.
float s_Now = 0.0f;

const char* NameOf(const AiCharacter* c)
{
    for (const Member& m : s_Cast)
        if (m.character == c) return m.name.c_str();
    return "?";
}

Member* Find(const std::string& name)
{
    for (Member& m : s_Cast)
        if (m.name == name) return &m;
    return nullptr;
}

void PrintContact(const CharacterContactReport& r)
{
    std::printf("t=%.2f contact %s %s kind %d\n", s_Now, NameOf(r.first), NameOf(r.second), r.kind);
}

// The clips' ball contacts as they reach the character (foot plants left out).
int PrintBallEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct* e, void* user)
{
    // The kind is the word at byte 12, so a payload needs at least 16 bytes to be read.
    if (e == nullptr || e->payload == nullptr || e->size < 16) return 0;
    const float value = std::bit_cast<float>(ChunkRecord::ReadWord(e->payload));
    const std::uint32_t kind = ChunkRecord::ReadWord(e->payload + 12);
    static const char* const kNames[] = {nullptr, "kick", "catch", "release"};
    // Only events whose first word is 0.0 and whose kind is 1 to 3 are printed, so the null name
    // at index 0 is not reached.
    if (value == 0.0f && kind >= 1 && kind <= 3)
        std::printf("t=%.2f %s event %s\n", s_Now, static_cast<const Member*>(user)->name.c_str(), kNames[kind]);
    return 0;
}

// The newest plan of the global list.
Plan* NewestPlan()
{
    // Relies on new plans joining at the tail. It gives null for an empty list, which RunScene
    // takes to mean that every plan found afterwards is new.
    Plan* p = Plan::GetFirst();
    while (p != nullptr && p->listNext != nullptr) p = p->listNext;
    return p;
}

// What the plan chose to play: its query's action row and clip.
void PrintStarted(const Plan& plan, const char* who)
{
    // The first query found wins: the plan's current one, then those of its steps in order.
    const MotionUnit::CParamIdList* q = plan.queries[plan.queryIndex].query;
    for (int s = 0; q == nullptr && s < plan.stepCount; ++s) q = plan.steps[s].query;
    // Else the first of the motions it made to be merged in at take-over.
    for (const MotionBase* m = plan.chain.first; q == nullptr && m != nullptr; m = m->chained) q = m->query;
    std::printf("t=%.2f %s %d", s_Now, who, plan.GetParam(0));
    if (q == nullptr) {
        // No query of its own to name: its state (1 the running motion
        // serves it, 3 it could not start, 4 started).
        std::printf(" - - - state %d\n", plan.GetState());
        return;
    }
    auto& query = const_cast<MotionUnit::CParamIdList&>(*q);
    const int action = query.Current().action;
    const ActionDesc* row = ActionTable::Get(action);
    const char* clip = q->choice != nullptr && q->choice->clip != nullptr && q->choice->clip->name != nullptr
                           ? q->choice->clip->name
                           : "-";
    std::printf(" %d %s %s %s\n", action, row != nullptr ? row->name : "?", clip,
                q->choiceMirrored ? "mirrored" : "normal");
}

// A point of the character's own frame (z ahead, x to his left) in the world.
Vec4 FromFrame(const AiCharacter& c, const Vec4& v, bool point)
{
    // Normalised here, so the facing need not have unit length; one shorter than a millimetre
    // counts as facing +z. For a character at x = 12, z = 3 facing +x, sx is 1 and cz is 0, so the
    // point 0,0.11,0.45 becomes x = 12.45, y = 0.11, z = 3. The height is passed through, without
    // adding the character's own.
    const float fx = c.facing.x, fz = c.facing.z;
    const float len = std::sqrt(fx * fx + fz * fz);
    const float sx = len > 1e-3f ? fx / len : 0.0f, cz = len > 1e-3f ? fz / len : 1.0f;
    Vec4 w{v.x * cz + v.z * sx, v.y, -v.x * sx + v.z * cz, point ? 1.0f : 0.0f};
    if (point) {
        w.x += c.position.x;
        w.z += c.position.z;
    }
    return w;
}

bool SubmitPlan(Member& m, const std::string& settings)
{
    // at=WHO is the scene's own; the rest is the request's.
    std::istringstream words(settings);
    std::string word, rest;
    Member* at = nullptr;
    while (words >> word) {
        if (word.rfind("at=", 0) == 0) {
            at = Find(word.substr(3));
            // An unknown name fails before a plan is created, so there is nothing to give back.
            if (at == nullptr) return false;
        } else {
            rest += (rest.empty() ? "" : " ") + word;
        }
    }
    Plan* plan = Plan::Create();
    if (plan == nullptr) return false;
    std::string label;
    if (!FillPlan(*plan, rest.c_str(), &label)) {
        // The plan was never started, so a reference is taken and dropped again to dispose of it.
        plan->AddRef();
        plan->Release();
        return false;
    }
    AiCharacter& c = *m.character;
    // RunScene recognises the plans a script line caused by this owner, so a plan without it would
    // not be printed.
    plan->owner = &c;
    plan->SetPresent(Plan::kPresentOwner);
    if (plan->IsPresent(Plan::kPresentDestination)) plan->destination = FromFrame(c, plan->destination, true);
    // FillPlan sets no flag for travel, so it is turned unconditionally; a zero vector stays zero.
    plan->travel = FromFrame(c, plan->travel, false);
    if (plan->IsPresent(26)) plan->direction = FromFrame(c, plan->direction, false);
    if (at != nullptr) {
        // These positions are already in world space and must not go through FromFrame. They
        // replace any kick= setting.
        const Vec4 there = at->character->position;
        plan->targetCharacter = at->character;
        plan->kickTarget = there;
        plan->SetPresent(Plan::kPresentKickTarget);
        // A ball on its way from him: the travel towards the character.
        const float dx = c.position.x - there.x, dz = c.position.z - there.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // Gives the travel a length of 20 whatever the distance: from him at (0, 0) to a character
        // at (3, 4), d is 5 and the travel is (12, 0, 16). It replaces a travel= setting, unless
        // the two stand within a millimetre, where no direction can be had.
        if (d > 1e-3f) plan->travel = Vec4{20.0f * dx / d, 0.0f, 20.0f * dz / d, 0.0f};
    }
    plan->Start();
    plan->Activate();
    return true;
}

// One line of the script for one member; false when it does not read.
bool Perform(Member& m, const std::string& verb, std::istringstream& args)
{
    AiCharacter& c = *m.character;
    float x = 0.0f, z = 0.0f;
    if (verb == "lineup") {
        c.PlaceAt(m.place, m.facePoint, 0, 0);
    } else if (verb == "walk" || verb == "jog" || verb == "sprint") {
        if (!(args >> x >> z)) return false;
        c.target = Vec4{x, 0.0f, z, 1.0f};
        const float factor = verb == "walk" ? 0.25f : verb == "jog" ? 0.6f : 1.0f;
        c.RequestMove(0, verb == "sprint" ? 1 : 0, 0, 0, factor);
    } else if (verb == "stop") {
        // The target moves to where he stands, so the point of an earlier walk or sprint does not
        // linger.
        c.target = c.position;
        c.RequestStand(0, 0, 0);
    } else if (verb == "turn") {
        if (!(args >> x >> z)) return false;
        c.RequestStandFacingDirection(Vec4{x, 0.0f, z, 0.0f}, 0);
    } else if (verb == "plan") {
        std::string settings;
        // Takes the whole remainder of the line, as the number of settings varies; SubmitPlan
        // splits it at white space, so the leading blank does no harm.
        std::getline(args, settings);
        return SubmitPlan(m, settings);
    } else {
        return false;
    }
    return true;
}

struct Line {
    float t;
    std::string who, verb, args;
};

bool ReadScript(std::vector<Line>* lines)
{
    std::istringstream in(kScript);
    std::string text;
    while (std::getline(in, text)) {
        // The raw string opens with a line break, so the first line read is empty and has to be
        // skipped.
        if (text.empty() || text[0] == '#') continue;
        std::istringstream fields(text);
        Line l;
        if (!(fields >> l.t >> l.who >> l.verb)) return false;
        // The arguments keep their leading blank, which is why the error message in RunScene
        // prints verb and arguments with no space between.
        std::getline(fields, l.args);
        lines->push_back(l);
    }
    // Lines may be written out of order. The stable sort keeps lines of the same second in script
    // order, which matters when two of them address one character.
    std::stable_sort(lines->begin(), lines->end(), [](const Line& a, const Line& b) { return a.t < b.t; });
    return true;
}

// Every live skeleton's world matrices of the frame, folded into the digest.
std::uint64_t FoldMatrices(std::uint64_t h)
{
    std::vector<Matrix44> world;
    for (const Member& m : s_Cast) {
        const IAL0_AnimatedSkeleton* s = m.character->model != nullptr ? m.character->model->GetSkeleton() : nullptr;
        if (s == nullptr || s->joints.count == 0) continue;
        world.resize(s->joints.count);
        s->GetWorldMatrices(world.data());
        for (const Matrix44& w : world)
            for (const auto& row : w.m)
                for (float f : row) {
                    // Works on the bit pattern, not the value, so even a difference in the last
                    // bit, or between 0.0 and -0.0, changes the digest. Each step depends on the
                    // one before, so the order of cast, joints and rows counts as well.
                    h ^= std::bit_cast<std::uint32_t>(f);
                    h *= 1099511628211ull;
                }
    }
    return h;
}

// Names follow the order of each team's player list, so index 0 becomes H1 or A1 and takes the
// first place of the line-up. The away side has both axes negated: H2 stands at (-35, -20) and A2
// at (35, 20), each facing a point 10 m towards the other's goal. A missing team or officials'
// group is left out.
void Cast(AiGame& game)
{
    s_Cast.clear();
    for (int side = 0; side < 2; ++side) {
        const AiTeam* team = game.teams[side];
        if (team == nullptr) continue;
        const float sign = side == 0 ? 1.0f : -1.0f;
        for (int i = 0; i < team->players.size() && i < 11; ++i) {
            Member m;
            m.name = std::string(side == 0 ? "H" : "A") + std::to_string(i + 1);
            m.character = team->players[i];
            m.place = Vec4{sign * kLineUp[i][0], 0.0f, sign * kLineUp[i][1], 1.0f};
            m.facePoint = Vec4{m.place.x + 10.0f * sign, 0.0f, m.place.z, 1.0f};
            s_Cast.push_back(m);
        }
    }
    static const char* const kOfficials[] = {"REF", "LM1", "LM2"};
    static const float kOfficialPlaces[3][2] = {{0.0f, 6.0f}, {0.0f, -34.5f}, {0.0f, 34.5f}};
    for (int i = 0; game.officialGroup != nullptr && i < game.officialGroup->members.size() && i < 3; ++i) {
        Member m;
        m.name = kOfficials[i];
        m.character = game.officialGroup->members[i];
        m.place = Vec4{kOfficialPlaces[i][0], 0.0f, kOfficialPlaces[i][1], 1.0f};
        m.facePoint = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        s_Cast.push_back(m);
    }
}

}  // namespace

int RunScene(const std::string& disc, float seconds)
{
    std::vector<Line> script;
    // The script is read before anything is set up, so a bad one can return without any teardown.
    if (!ReadScript(&script)) {
        std::fprintf(stderr, "animtool: the scene's script does not read\n");
        return 2;
    }
    MatchRunOptions options;
    options.disc = disc;
    if (!StartUpMatchData(options)) return 1;
    const UserProfile& profile = X5GameSettings::m_UserProfile;
    SetUpMatch(profile.GetDefaultTeam1(), profile.GetDefaultTeam2(), false);
    gMatchData.m_OfficialsFlag = 1;
    Clock::m_Instance.m_FrameCount = 1;

    // The match heap lives inside this block, so the block is freed last, after AiHeap::Destroy.
    void* area = std::aligned_alloc(128, AiHeap::GetAreaSize());
    AiHeap::Create(area, AiHeap::GetAreaSize());
    IAL0_CreatePools();
    IAL0_InitAngleLimits();
    AnimManager* anim = new AnimManager;
    AnimManager::LoadAnimationData();
    AiManager::CreateAll();
    AiGame* game = gAiGame;
    int result = 0;
    if (game == nullptr || AnimManager::GetMotionDatabase() == nullptr) {
        std::fprintf(stderr, "animtool: no match world or no motion database\n");
        result = 1;
    } else {
        AiManager::LoadAll(game);
        // Needs the teams and officials that LoadAll has set up, since it copies their character
        // pointers.
        Cast(*game);
        for (int side = 0; side < 2; ++side)
            if (const AiTeam* team = game->teams[side])
                for (int i = 0; i < team->players.size(); ++i)
                    CreatePlayerModel(side, short(team->players[i]->id), team->players[i]->IsKeeper() != 0);
        for (int i = 0; i < 3; ++i) CreateOfficialModel(i);
        // Runs after the models are created, because the subscription goes to the model's
        // skeleton. The member's own address is the user pointer that PrintBallEvent reads the
        // name from.
        for (Member& m : s_Cast) {
            m.character->AttachAnimEventHandler(0);
            if (m.character->model != nullptr && m.character->model->GetSkeleton() != nullptr)
                m.character->model->GetSkeleton()->SubscribeEvent(AiCharacter::kAnimEventId, &m, &PrintBallEvent);
        }
        // The scene reports the contacts itself.
        AnimManager::SetContactHandler(&PrintContact);

        std::uint64_t digest = 1469598103934665603ull;
        // The loop includes the last frame: 12 seconds give 600, so frames 0 to 600 run and a line
        // due at exactly 12.0 is still performed.
        const long frames = std::lround(seconds * kFramesPerSecond);
        std::size_t next = 0;
        for (long frame = 0; frame <= frames && result == 0; ++frame) {
            // Computed from the frame number rather than summed, so rounding errors do not build
            // up over a long run.
            s_Now = static_cast<float>(frame) * kFrame;
            // The roles are idle: only the characters' motion step runs.
            for (Member& m : s_Cast) m.character->UpdateMotionState();
            // The small margin lets a line start on its own frame when the float product falls
            // just short of the written second. Several lines can fall due in one frame.
            while (next < script.size() && script[next].t <= s_Now + 1e-4f) {
                const Line& l = script[next++];
                for (Member& m : s_Cast) {
                    if (l.who != "all" && l.who != m.name) continue;
                    // Marks the end of the plan list before the line is performed; whatever
                    // follows it afterwards is new. This covers plans that a walk or stop request
                    // may create, not just the plan verb.
                    Plan* before = NewestPlan();
                    std::istringstream args(l.args);
                    if (!Perform(m, l.verb, args)) {
                        std::fprintf(stderr, "animtool: the scene cannot do \"%s %s%s\"\n", l.who.c_str(),
                                     l.verb.c_str(), l.args.c_str());
                        // The rest of this frame still runs; the loop condition then ends the
                        // scene, and the normal teardown follows.
                        result = 2;
                    }
                    for (Plan* p = before != nullptr ? before->listNext : Plan::GetFirst(); p != nullptr; p = p->listNext)
                        if (p->owner == m.character) PrintStarted(*p, m.name.c_str());
                }
            }
            // The matrices are folded after the models have been posed and before the frame is
            // closed, so the digest sees this frame's pose.
            IAL0_BeginFrame();
            anim->Update();
            UpdatePlayerModels();
            digest = FoldMatrices(digest);
            IAL0_EndFrame();
            if (frame > 0 && frame % kFramesPerSecond == 0) {
                for (Member& m : s_Cast)
                    std::printf("t=%.2f %s x=%.2f z=%.2f speed=%.2f\n", s_Now, m.name.c_str(), m.character->position.x,
                                m.character->position.z, m.character->GetSpeed());
            }
            // The match clock is moved on by hand, 0.02 s a frame.
            if (MatchClock* clock = MatchClock::Instance()) clock->matchTime += kFrame;
        }
        int characters = 0;
        for (const Member& m : s_Cast)
            if (m.character->model != nullptr && m.character->model->GetSkeleton() != nullptr) ++characters;
        std::printf("characters %d\n", characters);

        // The models go first, while the characters they belong to still exist.
        ReleaseAllPlayerModels();
        AiManager::Shutdown(game, 1);
        AiManager::DestroyAll();
        // One more update runs with the world gone, and only then are the leftovers counted.
        anim->Update();
        int selections = 0;
        if (MotionUnit::CSelectAnim::g_Pool != nullptr) selections += int(MotionUnit::CSelectAnim::g_Pool->GetUsed());
        if (MotionUnit::CSelectAnimImpact::g_Pool != nullptr)
            selections += int(MotionUnit::CSelectAnimImpact::g_Pool->GetUsed());
        std::printf("leaked plans %d queries %d selections %d players %d\n", AnimManager::CountPlans(),
                    MotionUnit::CParamIdList::LiveCount(), selections, ClipPlayerBase::Count());
        std::printf("digest %016" PRIx64 "\n", digest);
        s_Cast.clear();
    }
    // Covers the path where the world was created but no motion database was found, which skips
    // the teardown above.
    if (gAiGame != nullptr) AiManager::DestroyAll();
    delete anim;
    AnimManager::UnloadAnimationData();
    AiHeap::Destroy();
    std::free(area);
    return result;
}
