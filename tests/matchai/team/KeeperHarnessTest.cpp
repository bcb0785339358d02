// The keeper against scripted balls: each launch of a table (spot, speed,
// aim, with or without a shooter's action in the touch history) is struck
// at the home goal of the demo teams' world and played until the keeper
// holds the ball, the ball leaves the pitch or three seconds pass. Each
// line prints the shot's category and difficulty, the keeper's decision and
// what came of it; scripted back-passes print whether he may handle.
#include "gamedata/MatchAdmin.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/BallPhysics.h"
#include "match/Pitch.h"
#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/PaOneTime.h"
#include "matchai/team/setpieces/KeeperState.h"
#include "matchai/team/setpieces/PaKeeperActions.h"
#include "matchai/team/setpieces/PrKeeper.h"
#include "matchai/team/setpieces/PrKeeperRcv.h"

#include "OpenPlayFixture.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// A touch of the class the ball is struck with: a pass of the pass family's
// own classes, else a plain one-touch action.
template <class Base>
class StrikeOf : public Base {
public:
    // The class id and kick kind are set on the instance, so one template stands in for whichever
    // registered class the test asks for, while Base decides the real C++ type. The members are
    // reached through this-> because Base is a template parameter and plain names would not be
    // looked up in it.
    StrikeOf(AiCharacter* owner, int classId, int kind) : Base(owner)
    {
        this->SetClass(classId);
        this->kickKind = kind;
        this->oneTimeFlags |= PaOneTime::kKicked;
    }
};

// Picks the C++ base by the registry's ancestry of the class id, so code that casts a touch by its
// id finds a matching object. Air passes are tested first; whatever else counts as a pass becomes
// a ground pass. The caller gets a new object and must hold a reference of its own around the
// launch.
PaOneTime* MakeStrike(AiPlayer* by, int classId, int kind)
{
    if (IsA(AiClassRegistry::Get(classId), AiClassId::PAAIRPASS) != 0) {
        return new StrikeOf<PaAirPass>(by, classId, kind);
    }
    if (IsA(AiClassRegistry::Get(classId), AiClassId::PAPASS) != 0) {
        return new StrikeOf<PaGroundPass>(by, classId, kind);
    }
    return new StrikeOf<PaOneTime>(by, classId, kind);
}

struct Launch {
    const char* name;
    float depth;    // metres out from the goal line
    float across;   // metres across from the goal's centre
    float speed;    // m/s
    float aimZ;     // where it crosses the goal line, across
    float aimY;     // and how high
    bool shot;      // a shooter's action in the touch history
    // Read only when shot is false. It and aimDepth have defaults, so table rows may stop after
    // the shot flag.
    int classId = 0;  // else the action of this class (0: a plain touch)
    float aimDepth = 0.0f;  // the aim lies this far out from the goal line
};

struct Result {
    int category = -1;
    float difficulty = 0.0f;
    std::string decision = "none";
    std::string outcome = "in play";
    // Kept apart from outcome, whose text can join a touch and a goal, as in "blocked, conceded".
    bool conceded = false;
};

class KeeperHarness : public openplaytest::DemoTeamsWorld {
protected:
    void SetUp() override
    {
        openplaytest::DemoTeamsWorld::SetUp();
        home = game->teams[0];
        away = game->teams[1];
        keeper = home->GetKeeper();
        // A fatal failure here makes the test framework skip the test body, so the tests use
        // keeper and his state without checking again.
        ASSERT_NE(keeper, nullptr);
        ASSERT_NE(keeper->keeperState, nullptr);
        const PitchGoal* goal = home->GetOwnGoal();
        X = goal->goalLineX;
        // The sign of the home goal's end. Multiplying by it makes "out from the goal line" point
        // into the pitch at either end: with X at 50 a depth of 8 gives 42, with X at -50 it gives
        // -42.
        sx = X > 0.0f ? 1.0f : -1.0f;
        shooter = away->players[9];
        mate = home->players[4];
    }
    void TearDown() override
    {
        // Emptied before the base class takes its world down, while the game and its ball can
        // still be reached.
        game->ball->history.Clear();
        openplaytest::DemoTeamsWorld::TearDown();
    }

    Vec4 Front(float depth, float z) const { return Vec4{X - sx * depth, 0.0f, z, 1.0f}; }

    // Everybody but the keeper and the shooter far from the goal, the keeper
    // in his role at his guard position.
    void Reset(const Vec4& ball)
    {
        gMatchAdmin.m_HomeGoals = gMatchAdmin.m_AwayGoals = 0;
        if (game->GetGameStateId() != AiClassId::GSNORMALPLAY) {
            IntoOpenPlay();
        }
        // The previous ball may have left him in the middle of a save, so that ends before he is
        // moved.
        if (keeper->action != nullptr) {
            keeper->EndAction();
        }
        // An earlier launch can finish with the ball in the keeper's hands, so the hold is
        // released before the ball is placed.
        game->ReleaseBallHeld(1);
        game->PlaceBallAt(ball);
        game->ball->history.Clear();
        game->ball->possessor = nullptr;
        game->ball->lastToucher = nullptr;
        // Play stops on a non-zero incident kind, so one left from the previous launch would end
        // the next after a single frame.
        game->ball->lastIncidentKind = 0;
        game->ball->lastIncidentPlayer = nullptr;
        for (AiTeam* t : game->teams) {
            for (AiPlayer* p : t->players) {
                if (p != keeper) {
                    // Ten metres beyond the halfway line from the keeper's goal, spread by squad
                    // index: index 4 stands at z = -20. The shooter is parked here too and brought
                    // back just below.
                    aiworld::Teleport(p, Vec4{-sx * 10.0f, 0.0f, -30.0f + 2.5f * float(p->squadIndex), 1.0f});
                }
            }
        }
        // One metre behind the ball as seen from the goal.
        aiworld::Teleport(shooter, Vec4{ball.x - sx * 1.0f, 0.0f, ball.z, 1.0f});
        KeeperState* state = keeper->keeperState;
        state->Init();
        if (IsA(keeper->role, AiClassId::PRKEEPER) == 0) {
            keeper->SetRole(new PrKeeper(keeper));
        }
        // The guard position is asked for only after the ball is placed, the state initialised and
        // the role restored, so it is worked out from this launch's setup.
        aiworld::Teleport(keeper, state->GetGuardPosition(true));
        Step(2);
    }

    // The ball struck from where it lies by the player with the velocity,
    // as an action of the class.
    void Strike(AiPlayer* by, const Vec4& velocity, int classId, int kind = 2)
    {
        BallLaunch launch;
        game->ball->body.MakeLaunch(launch, velocity);
        launch.m_BodyState = BallPhysics::kAirborne;
        PaOneTime* action = MakeStrike(by, classId, kind);
        // This reference keeps the action alive through Launch. After Release it lives on only if
        // something else holds it, so it must not be used past that point.
        action->AddRef();
        game->ball->Launch(action, launch);
        action->Release();
    }

    static std::string Describe(const AiPlayerAction* a)
    {
        char text[96];
        switch (a->GetClassId()) {
        case AiClassId::PAKEEPERSAVE: {
            const auto* s = static_cast<const PaKeeperSave*>(a);
            static const char* kOutcomes[4] = {"parry", "beaten", "catch", "parry or tip"};
            // The mask keeps the index within the four names.
            std::snprintf(text, sizeof text, "save %s%s", kOutcomes[s->outcome & 3], s->late != 0 ? " (late)" : "");
            return text;
        }
        case AiClassId::PAKEEPERBLOCK:
            std::snprintf(text, sizeof text, "block variant %d", static_cast<const PaKeeperBlock*>(a)->variant);
            return text;
        case AiClassId::PAKEEPERMISS:
            std::snprintf(text, sizeof text, "miss cause %d", static_cast<const PaKeeperMiss*>(a)->cause);
            return text;
        case AiClassId::PAKEEPERCROSSPUNCH: return "cross punch";
        case AiClassId::PAKEEPERCROSSCATCH: return "cross catch";
        default: return AiClassRegistry::Get(a->GetClassId())->tag;
        }
    }

    // After a catch: how the keeper lets the ball go.
    std::string ReleaseAfterCatch()
    {
        const float caught = AiNow();
        // At the rate where Play's 150 frames make three seconds, this waits up to twelve.
        for (int frame = 0; frame < 600; ++frame) {
            Step();
            const AiPlayerAction* newest = game->GetBallNewestTouch();
            // Both conditions are needed: the ball must have left the held state, and its newest
            // touch must be one of the keeper's two passes.
            if (game->ball->state != AiBall::kHeld && newest != nullptr && newest->GetPlayer() == keeper &&
                (newest->GetClassId() == AiClassId::PAKEEPERAIRPASS ||
                 newest->GetClassId() == AiClassId::PAKEEPERGROUNDPASS)) {
                char text[64];
                std::snprintf(text, sizeof text, ", %s after %.1f s", AiClassRegistry::Get(newest->GetClassId())->tag,
                              AiNow() - caught);
                return text;
            }
        }
        return ", still held";
    }

    Result Play(const Launch& l, std::uint32_t seed, bool followRelease = false)
    {
        // Seeded before Reset, which already steps the world, so a launch repeated with the same
        // seed starts from the same random sequence.
        AiRandom::SeedGlobals(seed);
        const Vec4 from = Front(l.depth, l.across);
        Reset(from);
        const Vec4 aim{X - sx * l.aimDepth, l.aimY, l.aimZ, 1.0f};
        const float dx = aim.x - from.x;
        const float dz = aim.z - from.z;
        const float ground = std::sqrt(dx * dx + dz * dz);
        // Speed is along the ground only; the climb comes on top. For a depth of 8, across from 2
        // to 3.2 at 30 m/s, the ground distance is 8.09 m and t is 0.27 s, so gravity adds about
        // 1.32 m/s to the climb. Spot and aim must differ, or t is zero and the velocity divides
        // by it.
        const float t = ground / l.speed;
        // Rising to the aim's height against gravity over the flight.
        const float vy = (l.aimY - BallPhysics::kRadius) / t + 0.5f * 9.81f * t;
        const int cls = l.shot ? AiClassId::PASHOT : (l.classId != 0 ? l.classId : AiClassId::PAONETIME);
        Strike(shooter, Vec4{dx / t, vy, dz / t, 0.0f}, cls);
        Result r;
        KeeperState* state = keeper->keeperState;
        // Category and difficulty are read before the first step, so they describe the ball as
        // struck and not a later touch.
        r.category = state->GetShotCategory();
        r.difficulty = state->GetShotDifficulty();
        const AiPlayerAction* decided = nullptr;
        int decidedId = -1;
        int success = 0;
        int outcome = -1;
        int tipped = 0;
        int kind = -1;
        for (int frame = 0; frame < 150; ++frame) {
            Step();
            // Only the first action he takes is recorded. Its text is made at once, because later
            // frames may use the pointer only for comparison.
            if (decided == nullptr && keeper->action != nullptr) {
                decided = keeper->action;
                decidedId = decided->GetClassId();
                r.decision = Describe(decided);
            }
            // Read only while it runs (it is gone once it ended).
            const bool keeperAction = decidedId >= AiClassId::PAKEEPERSAVE && decidedId <= AiClassId::PAKEEPERCROSSCATCH;
            if (keeperAction && keeper->action == decided) {
                const auto* k = static_cast<const PaKeeperAction*>(decided);
                success = k->success;
                kind = decided->GetClassId();
                // Stays -1 for anything but a save, so the tests for 0 and 3 after the loop can
                // match saves only. These values are rewritten each frame the action runs, and the
                // last such frame counts.
                outcome = kind == AiClassId::PAKEEPERSAVE ? k->outcome : -1;
                tipped = success != 0 && outcome == 3 && game->ball->GetVelocity().y > 5.0f ? 1 : 0;
            }
            // A held ball returns at once, with conceded still false.
            if (game->GetBallPossessor() == keeper && game->ball->state == AiBall::kHeld) {
                r.outcome = "held";
                if (followRelease) {
                    r.outcome += ReleaseAfterCatch();
                }
                return r;
            }
            if ((game->ball->stateFlags & AiBall::kOutOfPlay) != 0 || game->ball->lastIncidentKind != 0) {
                break;
            }
        }
        const bool goal = game->ball->lastIncidentKind == 6;
        r.conceded = goal;
        if (success != 0) {
            // The order matters. A successful save with outcome 3 reads "tipped over" if the ball
            // was rising faster than 5 m/s, otherwise "parried"; a successful catch that did not
            // end in a hold falls through to "touched".
            r.outcome = tipped != 0                                ? "tipped over"
                        : kind == AiClassId::PAKEEPERBLOCK        ? "blocked"
                        : kind == AiClassId::PAKEEPERCROSSPUNCH   ? "punched"
                        : outcome == 0 || outcome == 3             ? "parried"
                                                                   : "touched";
            if (goal) {
                r.outcome += ", conceded";
            }
        } else if (goal) {
            // With no successful touch, a ball that neither scored nor went out keeps the default
            // "in play".
            r.outcome = "conceded";
        } else if ((game->ball->stateFlags & AiBall::kOutOfPlay) != 0 || game->ball->lastIncidentKind == 8) {
            r.outcome = "wide";
        }
        return r;
    }

    AiTeam* home = nullptr;
    AiTeam* away = nullptr;
    AiPlayer* keeper = nullptr;
    AiPlayer* shooter = nullptr;
    AiPlayer* mate = nullptr;
    float X = 0.0f;
    float sx = 1.0f;
};

TEST_F(KeeperHarness, ScriptedBallsAtTheGoal)
{
    const Launch kLaunches[] = {
        {"close hard, low corner", 8.0f, 2.0f, 30.0f, 3.2f, 0.4f, true},
        {"close hard, high corner", 8.0f, -2.0f, 30.0f, -3.2f, 2.1f, true},
        {"close hard, at him", 8.0f, 0.0f, 28.0f, 0.5f, 1.0f, true},
        {"close hard, wide", 10.0f, 4.0f, 28.0f, 5.5f, 0.5f, true},
        {"edge of area, hard", 17.0f, 3.0f, 27.0f, -2.8f, 0.8f, true},
        {"edge of area, placed", 17.0f, -5.0f, 20.0f, 3.0f, 1.5f, true},
        {"long, hard", 27.0f, 0.0f, 26.0f, 2.5f, 1.5f, true},
        {"long, soft", 28.0f, 6.0f, 16.0f, -1.5f, 1.0f, true},
        {"long, soft, high", 28.0f, -6.0f, 16.0f, 0.0f, 3.5f, true},
        {"long, soft, wide", 26.0f, 10.0f, 15.0f, 8.0f, 0.5f, true},
        {"rolled in, no shooter", 20.0f, 4.0f, 12.0f, 1.0f, 0.1f, false},
        {"lobbed in, no shooter", 22.0f, -4.0f, 15.0f, -0.5f, 1.2f, false},
        {"cross to the penalty spot", 14.0f, 28.0f, 19.0f, 0.0f, 2.4f, false, AiClassId::PACROSS, 11.0f},
        {"cross to the six-yard line", 8.0f, -27.0f, 20.0f, 2.0f, 2.8f, false, AiClassId::PACROSS, 5.5f},
    };
    int closeConceded = 0;
    int closeShots = 0;
    int longConceded = 0;
    int longShots = 0;
    constexpr int kRepeats = 4;
    std::printf("%-28s %4s %6s  %-22s %s\n", "ball", "cat", "diff", "keeper", "came of it");
    for (const Launch& l : kLaunches) {
        for (int rep = 0; rep < kRepeats; ++rep) {
            // Every row plays the same four seeds, 1000, 1017, 1034 and 1051, so rows differ by
            // their launch and not by their luck. Only the first repeat also follows the keeper's
            // release.
            const Result r = Play(l, 1000u + 17u * static_cast<std::uint32_t>(rep), rep == 0);
            std::printf("%-28s %4d %6.1f  %-22s %s\n", l.name, r.category, r.difficulty, r.decision.c_str(),
                        r.outcome.c_str());
            // The limits match the table's first four rows exactly at their edges (depth 10, speed
            // 28), so changing a row can drop it from the count. The category then decides which
            // balls count.
            if (l.shot && l.depth <= 10.0f && l.speed >= 28.0f && r.category == 4) {
                ++closeShots;
                closeConceded += r.conceded ? 1 : 0;
            }
            // Depth and speed admit the three "long, soft" rows; "long, hard" fails on its 26 m/s.
            if (l.shot && l.depth >= 26.0f && l.speed <= 20.0f && r.category >= 3) {
                ++longShots;
                longConceded += r.conceded ? 1 : 0;
            }
        }
    }
    std::printf("close hard on target: %d of %d conceded; long soft on target: %d of %d conceded\n", closeConceded,
                closeShots, longConceded, longShots);
    // Both groups must be non-empty, or the rates below would divide by zero.
    ASSERT_GT(closeShots, 0);
    ASSERT_GT(longShots, 0);
    // Rates are compared because the groups differ in size: 6 of 12 against 1 of 8 is 0.5 against
    // 0.125. Equal rates pass, even two zeros.
    EXPECT_GE(float(closeConceded) / float(closeShots), float(longConceded) / float(longShots));
}

TEST_F(KeeperHarness, ScriptedBackPasses)
{
    struct BackPass {
        const char* name;
        // A value of -1 means the opponent strikes, with a ground pass. The first and last rows
        // then differ only in the striker's team.
        int classId;
        int kind;
        float height;
        bool setLoose;
        bool handles;
    };
    const BackPass kPasses[] = {
        {"kicked back by a team-mate", AiClassId::PAGROUNDPASS, 2, 0.1f, false, false},
        {"headed back by a team-mate", AiClassId::PAONETIME, 4, 1.8f, false, true},
        {"deflected off a team-mate", AiClassId::PAONETIME, 2, 0.5f, true, true},
        {"kicked in by an opponent", -1, 2, 0.1f, false, true},
    };
    for (const BackPass& b : kPasses) {
        const Vec4 from = Front(25.0f, 3.0f);
        Reset(from);
        AiPlayer* by = b.classId < 0 ? shooter : mate;
        // Reset parked the team-mate far off and the shooter a metre behind the ball, so the
        // striker is put on the spot itself.
        aiworld::Teleport(by, from);
        PaOneTime* touch = MakeStrike(by, b.classId < 0 ? AiClassId::PAGROUNDPASS : b.classId, b.kind);
        // The contact height is set before the launch, so the touch already carries it when the
        // ball takes it.
        touch->contactPoint = Vec4{from.x, b.height, from.z, 1.0f};
        touch->AddRef();
        BallLaunch launch;
        // Towards the goal at 12 m/s, but no step follows: the question is put straight after the
        // strike, and the ball never has to arrive.
        game->ball->body.MakeLaunch(launch, Vec4{sx * 12.0f, 0.5f, -1.0f, 0.0f});
        launch.m_BodyState = BallPhysics::kAirborne;
        game->ball->Launch(touch, launch);
        touch->Release();
        // Comes after the launch, so the ball is made loose with the team-mate's touch already
        // given to it.
        if (b.setLoose) {
            game->ball->SetLoose();
        }
        const bool handles = PrKeeperRcv::MayHandleBall(keeper);
        std::printf("%-30s keeper %s\n", b.name, handles ? "handles" : "may not handle");
        // A non-fatal check, so a wrong answer is reported by name and the remaining passes still
        // run.
        EXPECT_EQ(handles, b.handles) << b.name;
    }
}

}  // namespace
