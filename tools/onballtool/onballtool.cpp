// onballtool: the ball user's ratings in a scene, for a person to judge.
//   onballtool rate SCENE [--disc DIR] [--seed N]
// runs the match process headless on the disc's default teams into open
// play, places the players and the ball as the scene file says, and prints
// one line per option of the ball user ("option <kind> <team-mate> reward
// <r> risk <k> rating <x>"), whom he sees, and the threat score the
// defending side gives each of his team.
//   onballtool plan SCENE [--steps] [--runner SLOT] [--disc DIR] [--seed N]
// prints the ball user's reach circle and its free arcs (the dribble
// plan's), each team-mate's pass plan as the brain starts it (its reach
// and its reach and lead proposals, "proposal <list> <x> <z> <heading>
// <arc width>", list 0 reach, 1 lead, 3 dribble; degrees), the dribble
// proposals and a run plan for an attacker (the most advanced team-mate
// unless --runner names one). --steps walks each running plan with the
// brain's AdvancePlan, one proposal at a time.
//
//   onballtool pass SCENE [--difficulty N] [--disc DIR] [--seed N]
// plays the scene's pass frame by frame on the animation engine: the ball
// user (a computer player) plans the pass the scene names and plays it.
// It prints the planning ("plan ENTRY receiver ID target X Z travel T
// mode M"), each receiver check and re-aim ("check", "reaim"), the launch
// ("launch speed S contact X Z target X Z", with "steer" when the pass was
// turned clear of a player), and the receiver's role and run ("receiver
// ROLE at X Z heading for X Z") until he has the ball or a few seconds have
// passed. --difficulty overrides the scene's level.
//
//   onballtool chase SCENE [--difficulty N] [--disc DIR] [--seed N]
// sets the ball loose as the scene says and runs the ball chase frame by
// frame on the animation engine: each slot's chaser ("slot S player ID at
// X Z meets X Z at T"), the "active" slot and its lock, yields, touch
// windows, reaction handicaps and fifty-fifty odds, and who takes the ball
// ("taken by ID") until the chase stops or the scene's frames have run.
// --difficulty overrides the scene's level (0..4 here: the hand-over's reach
// differs at 4).
//
//   onballtool shoot SCENE [--disc DIR] [--seed N]
// plays each of the scene's shots on the animation engine, one after the
// other from a fresh open play: the ball user stands with the ball where the
// shot says and shoots, the computer's way or by the stick. It prints a
// "shot" line for each (speed m/s, elevation and spin, the aim point and the
// open interval chosen, degrees), the "launch" and where the ball is half a
// second later.
//   onballtool cross SCENE [--disc DIR] [--seed N]
// the ball user (a computer player on a wing) plans a cross and plays it:
// "cross style S band B window Z0 Z1 candidates N target X Z receiver ID
// motion M", then the launch. B is high, low or none (the band whose
// search found the receiver, or the last one searched).
//
//   onballtool skill SCENE [--disc DIR] [--seed N]
// plays the scene's skill moves one after another from the scene's places:
// "skill REQUESTED played CLASS side S offset X Z", then "knock D target X
// Z" at the touch. A "nearmiss" statement instead lets the ball go out
// after the user's shot during a corner: the reaction queued ("pending
// CLASS by ID"), its wait while the player is committed and its start.
//
//   onballtool tackle SCENE [--disc DIR] [--seed N]
// the scene's defender tackles the ball user on the animation engine: his
// tackle brain (his role's, else a pressing player's) before the tackle and
// on each of its frames ("brain frame F target ID reason R state S
// eagerness E kind K ratings ...", "brain chose KIND" when it would start
// one), the six kinds' ratings ("rating KIND R veto V"), the start ("tackle KIND
// prepared|aimed|refused"), then frame by frame the time to contact, the
// ball touch, the body contact and who was first, until the "outcome"
// line (clean, foul or miss, the reaction started and the injury roll).
//
//   onballtool decide SCENE [--disc DIR] [--seed N]
// gives the ball user (a computer player) the possessor's role and runs the
// match frame by frame: on each of his brain's turns "turn N frame F tick K
// category C" (the category of the option cycle run, or "plan" while a
// pass plan is walked), one "option KIND MATE rating R" line per rated
// option, the "chosen KIND MATE R" line, "dribble PACONTROL" for each of his
// dribble touches and "action CLASS" when the role starts anything else;
// then a few frames more. A "brain SIDE SLOT" statement gives
// that player a brain too, so that two brains take turns.
//
// Scene file, one statement a line (# starts a comment); positions are
// metres with x towards the goal the ball user's side attacks and z to its
// left, facings degrees from that x axis:
//   difficulty LEVEL             0..3
//   ball X Z
//   user SIDE SLOT               the ball user (side 0 home, 1 away)
//   player SIDE SLOT X Z FACING  any number; players not named stay put
//   pass KIND DIRECTION [SLOT]   for "pass": ground, through, air, clearance
//                                or kickoff, along DIRECTION degrees (a
//                                kick-off goes to the feet of team-mate SLOT)
//   loose VX VY VZ               for "chase": the ball's velocity as it goes
//                                loose (m/s; nobody possesses it)
//   pad SIDE SLOT [OFFSET]       for "chase": that player is steered by a pad
//                                at the ball, or OFFSET metres to its left;
//                                for "skill": the user's tricks are aimed as
//                                a pad's are
//   deadball FRAME               for "chase": play stops at that frame
//   frames N                     for "chase" and "decide": at most N frames
//                                (default 150)
//   brain SIDE SLOT              for "decide": that player holds a brain
//   shot auto X Z                for "shoot": a computer shot from X Z
//   shot lob X Z                 for "shoot": a computer lob (no target named)
//   shot aim X Z DIRECTION CHARGE  for "shoot": a stick shot, the stick
//                                DIRECTION degrees off the line to the goal,
//                                charged 0..1
//   skill KIND [DIRECTION]       for "skill": knockahead, spinfeint, stepover,
//                                shimmy or felvarro, the requested offset
//                                along DIRECTION degrees (default 0)
//   tackle SIDE SLOT KIND        for "tackle": that defender tackles the ball
//                                user with KIND (foul, block, hook, slide,
//                                grab or knockaway)
//   nearmiss [KEEPERBUSY]        for "skill": the shot goes out; the
//                                reacting player is committed for
//                                KEEPERBUSY frames (default 25)
#include "common/HelpOption.h"
#include "anim/MotionRunner.h"
#include "anim/ServerSidePlan.h"
#include "app/GameManager.h"
#include "app/MatchRun.h"
#include "app/MatchSetUp.h"
#include "app/ProgramManager.h"
#include "foundation/Clock.h"
#include "gamedata/MatchData.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiObject.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/AiBallOutIncident.h"
#include "match/IncidentList.h"
#include "match/PadInputState.h"
#include "match/Pitch.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/BallChaser.h"
#include "matchai/onball/BallUserBrain.h"
#include "matchai/onball/BallUserOption.h"
#include "matchai/onball/CpuBallUserBrain.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/onball/DribbleOptions.h"
#include "matchai/onball/DribblePlan.h"
#include "matchai/onball/IncidentalActions.h"
#include "matchai/onball/CrossAssessment.h"
#include "matchai/onball/PaCross.h"
#include "matchai/onball/PaSpecialPass.h"
#include "matchai/onball/PassAssessments.h"
#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaGroundPass.h"
#include "matchai/onball/PassPlayPlan.h"
#include "matchai/onball/PaShot.h"
#include "matchai/onball/ShotTarget.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/TackleAssessments.h"
#include "matchai/onball/TackleBrain.h"
#include "matchai/onball/TackleHooks.h"
#include "matchai/onball/RestartKicks.h"
#include "matchai/onball/RunPlayPlan.h"
#include "matchai/onball/TeamMarking.h"
#include "matchai/team/MarkingAssignment.h"
#include "matchai/team/openplay/PlayerDistanceTable.h"
#include "matchai/team/openplay/TeamShape.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ScenePlayer {
    int side, slot;
    float x, z, facing;
};

struct Scene {
    int difficulty = 2;
    float ballX = 0.0f, ballZ = 0.0f;
    int userSide = -1, userSlot = -1;
    std::vector<ScenePlayer> players;
    std::string passKind;
    float passDirection = 0.0f;
    int passSlot = -1;
    Vec4 loose{0.0f, 0.0f, 0.0f, 0.0f};
    struct Pad {
        int side, slot;
        float offset;
    };
    std::vector<Pad> pads;
    int deadBallFrame = -1;
    int frames = 150;
    std::vector<std::pair<int, int>> brains;
    struct Shot {
        std::string kind;
        float x, z, direction, charge;
    };
    std::vector<Shot> shots;
    struct Skill {
        std::string kind;
        float direction;
    };
    std::vector<Skill> skills;
    int nearMissBusy = -1;
    int tackleSide = -1, tackleSlot = -1, tackleKind = -1;
};

// False with "line N: ..." in *error for the first statement that does not
// read.
bool ReadScene(const std::string& text, Scene* scene, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool haveBall = false;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream fields(line);
        std::string word, rest;
        if (!(fields >> word)) {
            continue;
        }
        if (word == "difficulty") {
            if (!(fields >> scene->difficulty) || (fields >> rest) || scene->difficulty < 0 || scene->difficulty > 3) {
                return fail("is not \"difficulty 0..3\"");
            }
        } else if (word == "ball") {
            if (!(fields >> scene->ballX >> scene->ballZ) || (fields >> rest)) {
                return fail("is not \"ball X Z\"");
            }
            haveBall = true;
        } else if (word == "user") {
            if (!(fields >> scene->userSide >> scene->userSlot) || (fields >> rest) || scene->userSide < 0 ||
                scene->userSide > 1 || scene->userSlot < 0 || scene->userSlot > 10) {
                return fail("is not \"user SIDE SLOT\" (side 0 or 1, slot 0..10)");
            }
        } else if (word == "player") {
            ScenePlayer p{};
            if (!(fields >> p.side >> p.slot >> p.x >> p.z >> p.facing) || (fields >> rest) || p.side < 0 ||
                p.side > 1 || p.slot < 0 || p.slot > 10) {
                return fail("is not \"player SIDE SLOT X Z FACING\" (side 0 or 1, slot 0..10)");
            }
            scene->players.push_back(p);
        } else if (word == "pass") {
            if (!(fields >> scene->passKind >> scene->passDirection)) {
                return fail("is not \"pass KIND DIRECTION [SLOT]\"");
            }
            if (fields >> scene->passSlot) {
                if ((fields >> rest) || scene->passSlot < 0 || scene->passSlot > 10) {
                    return fail("is not \"pass KIND DIRECTION [SLOT]\" (slot 0..10)");
                }
            }
            if (scene->passKind != "ground" && scene->passKind != "through" && scene->passKind != "air" &&
                scene->passKind != "clearance" && scene->passKind != "kickoff") {
                return fail("pass kind \"" + scene->passKind + "\" is not ground, through, air, clearance or kickoff");
            }
        } else if (word == "loose") {
            if (!(fields >> scene->loose.x >> scene->loose.y >> scene->loose.z) || (fields >> rest)) {
                return fail("is not \"loose VX VY VZ\"");
            }
        } else if (word == "pad") {
            Scene::Pad pad{-1, -1, 0.0f};
            if (!(fields >> pad.side >> pad.slot) || pad.side < 0 || pad.side > 1 || pad.slot < 0 || pad.slot > 10) {
                return fail("is not \"pad SIDE SLOT [OFFSET]\" (side 0 or 1, slot 0..10)");
            }
            if ((fields >> pad.offset) && (fields >> rest)) {
                return fail("is not \"pad SIDE SLOT [OFFSET]\"");
            }
            scene->pads.push_back(pad);
        } else if (word == "deadball") {
            if (!(fields >> scene->deadBallFrame) || (fields >> rest) || scene->deadBallFrame < 0) {
                return fail("is not \"deadball FRAME\"");
            }
        } else if (word == "shot") {
            Scene::Shot shot{"", 0.0f, 0.0f, 0.0f, 0.0f};
            if (!(fields >> shot.kind >> shot.x >> shot.z) ||
                (shot.kind != "auto" && shot.kind != "lob" && shot.kind != "aim")) {
                return fail("is not \"shot auto|lob X Z\" or \"shot aim X Z DIRECTION CHARGE\"");
            }
            if (shot.kind == "aim" && (!(fields >> shot.direction >> shot.charge) || shot.charge < 0.0f ||
                                       shot.charge > 1.0f)) {
                return fail("is not \"shot aim X Z DIRECTION CHARGE\" (charge 0..1)");
            }
            if (fields >> rest) {
                return fail("has more than a shot statement");
            }
            scene->shots.push_back(shot);
        } else if (word == "skill") {
            Scene::Skill skill{"", 0.0f};
            if (!(fields >> skill.kind)) {
                return fail("is not \"skill KIND [DIRECTION]\"");
            }
            if (skill.kind != "knockahead" && skill.kind != "spinfeint" && skill.kind != "stepover" &&
                skill.kind != "shimmy" && skill.kind != "felvarro") {
                return fail("skill kind \"" + skill.kind + "\" is not knockahead, spinfeint, stepover, shimmy or felvarro");
            }
            if (!(fields >> skill.direction)) {
                skill.direction = 0.0f;
            }
            scene->skills.push_back(skill);
        } else if (word == "nearmiss") {
            if (!(fields >> scene->nearMissBusy)) {
                scene->nearMissBusy = 25;
            }
            if (scene->nearMissBusy < 0 || scene->nearMissBusy > 500) {
                return fail("is not \"nearmiss [KEEPERBUSY 0..500]\"");
            }
        } else if (word == "tackle") {
            std::string kind;
            if (!(fields >> scene->tackleSide >> scene->tackleSlot >> kind) || (fields >> rest) ||
                scene->tackleSide < 0 || scene->tackleSide > 1 || scene->tackleSlot < 0 || scene->tackleSlot > 10) {
                return fail("is not \"tackle SIDE SLOT KIND\" (side 0 or 1, slot 0..10)");
            }
            for (int k = 0; k < PaTackle::kKindCount; ++k) {
                if (kind == PaTackle::KindName(k)) {
                    scene->tackleKind = k;
                }
            }
            if (scene->tackleKind < 0) {
                return fail("tackle kind \"" + kind + "\" is not foul, block, hook, slide, grab or knockaway");
            }
        } else if (word == "brain") {
            int side = -1, slot = -1;
            if (!(fields >> side >> slot) || (fields >> rest) || side < 0 || side > 1 || slot < 0 || slot > 10) {
                return fail("is not \"brain SIDE SLOT\" (side 0..1, slot 0..10)");
            }
            scene->brains.emplace_back(side, slot);
        } else if (word == "frames") {
            if (!(fields >> scene->frames) || (fields >> rest) || scene->frames < 1 || scene->frames > 3000) {
                return fail("is not \"frames N\" (1..3000)");
            }
        } else {
            return fail("unknown statement \"" + word + "\"");
        }
    }
    if (scene->userSide < 0) {
        *error = "no \"user\" line";
        return false;
    }
    if (!haveBall) {
        *error = "no \"ball\" line";
        return false;
    }
    return true;
}

const char* KindName(int kind)
{
    switch (kind) {
    case BallUserOptionKind::kRoughPass:
        return "roughpass";
    case BallUserOptionKind::kGroundPass:
        return "groundpass";
    case BallUserOptionKind::kClearance:
        return "clearance";
    case BallUserOptionKind::kKeepBall:
        return "keepball";
    case BallUserOptionKind::kBeatPlayer:
        return "beatplayer";
    case BallUserOptionKind::kDribbleTowardsGoal:
        return "dribbletogoal";
    case BallUserOptionKind::kDive:
        return "dive";
    case BallUserOptionKind::kShot:
        return "shot";
    case BallUserOptionKind::kLobShot:
        return "lob";
    case BallUserOptionKind::kAirPassToHead:
        return "airpasstohead";
    case BallUserOptionKind::kAirPassToFeet:
        return "airpasstofeet";
    case BallUserOptionKind::kCross:
        return "cross";
    default:
        return "other";
    }
}

void PrintOption(BallUserOption& o)
{
    o.Evaluate();
    std::printf("option %s %d reward %.3f risk %.3f rating %.3f\n", KindName(o.kind), o.targetIndex, o.reward, o.risk,
                o.rating);
}

// The pass straight to the team-mate, its lane as wide as the nearest
// opponent's angle off the line (the whole circle with nobody near it).
PassProposal ProposalTo(const AiPlayer* user, const AiPlayer* mate, const AiTeam* opponents)
{
    PassProposal p;
    const Vec4 from = user->GetPosition();
    p.targetPoint = mate->GetPosition();
    const float dx = p.targetPoint.x - from.x, dz = p.targetPoint.z - from.z;
    p.passDistance = std::sqrt(dx * dx + dz * dz);
    float dir = std::atan2(dz, dx);
    p.passDirection = dir < 0.0f ? dir + kAiTwoPi : dir;
    float half = 9e20f;
    for (const AiPlayer* o : opponents->players) {
        const float ox = o->position.x - from.x, oz = o->position.z - from.z;
        const float along = (ox * dx + oz * dz) / (p.passDistance > 0.0f ? p.passDistance : 1.0f);
        if (along <= 0.0f || along > p.passDistance + 2.0f) {
            continue;
        }
        float a = std::atan2(oz, ox);
        a = a < 0.0f ? a + kAiTwoPi : a;
        half = std::fmin(half, std::fabs(AngleDifference(a, p.passDirection)));
    }
    if (half < 3.0f) {
        p.laneStart = AngleAdd(p.passDirection, -half);
        p.laneEnd = AngleAdd(p.passDirection, half);
    }
    return p;
}

// Puts the scene's players and ball in place; the ball user, or null when
// his side has no such player.
AiPlayer* PlaceScene(const Scene& scene)
{
    AiGame* game = gAiGame;
    AiTeam* own = game->teams[scene.userSide];
    if (scene.userSlot >= own->players.size()) {
        std::fprintf(stderr, "onballtool: side %d has no player %d\n", scene.userSide, scene.userSlot);
        return nullptr;
    }
    // Scene coordinates run along the ball user's attack.
    const float s = -own->GetEndSign();
    for (const ScenePlayer& sp : scene.players) {
        AiTeam* t = game->teams[sp.side];
        if (sp.slot >= t->players.size()) {
            continue;
        }
        AiPlayer* p = t->players[sp.slot];
        const float f = sp.facing * 0.017453292f;
        p->position = Vec4{sp.x * s, 0.0f, sp.z * s, 1.0f};
        // The running motion moves him from its own record each frame: it
        // starts from the scene's place, at rest.
        if (p->motionPlan != nullptr && p->motionPlan->GetRunner() != nullptr) {
            KinematicRecord& r = p->motionPlan->GetRunner()->record;
            r.position = PolarVec2::FromGround(p->position);
            r.position.Complete();
            r.velocity = PolarVec2::Cartesian(0.0f, 0.0f);
        }
        p->previousPosition = p->position;
        p->target = p->position;
        p->velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        p->facing = Vec4{std::cos(f) * s, 0.0f, std::sin(f) * s, 1.0f};
        p->motionVector = p->facing;
    }
    AiPlayer* user = own->players[scene.userSlot];
    game->PlaceBallAt(Vec4{scene.ballX * s, 0.0f, scene.ballZ * s, 1.0f});
    game->ball->possessor = user;
    for (AiTeam* t : game->teams) {
        t->SetPossessionMode(t == own ? 0 : 1, 1);
        t->shape->Invalidate();
    }
    if (game->distanceTable != nullptr) {
        game->distanceTable->Invalidate();
    }

    return user;
}

void Rate(const Scene& scene)
{
    AiPlayer* user = PlaceScene(scene);
    if (user == nullptr) {
        return;
    }
    AiGame* game = gAiGame;
    AiTeam* own = game->teams[scene.userSide];
    AiTeam* other = game->teams[1 - scene.userSide];
    const float s = -own->GetEndSign();
    user->AcquireBallUserBrain();
    BallUserBrain* brain = user->ballUserBrain;
    brain->TurnSetup();
    brain->UpdateGeometry();
    std::printf("scene ball user %d:%d at %.1f %.1f, difficulty %d\n", scene.userSide, scene.userSlot,
                user->position.x * s, user->position.z * s, scene.difficulty);

    ClearanceAssessment* clearance = new ClearanceAssessment(brain);
    PrintOption(*clearance);
    delete clearance;
    // The dribbles: keep the ball, run at goal, and take on the opponent
    // ahead (aimed 5 m past the ball user along his facing).
    DribbleOption* dribbles[3] = {
        new KeepBallOption(brain), new DribbleTowardsGoalOption(brain),
        new BeatPlayerOption(brain, Vec4{user->position.x + 5.0f * user->facing.x, 0.0f,
                                         user->position.z + 5.0f * user->facing.z, 1.0f})};
    static const char* const kMoves[4] = {"stand", "dribble", "sprint", "skillmove"};
    for (DribbleOption* d : dribbles) {
        PrintOption(*d);
        std::printf("  move %s speed %.2f skill %d to %.1f %.1f\n", d->moveKind >= 0 && d->moveKind < 4 ? kMoves[d->moveKind] : "-",
                    d->speed, d->skillMoveClass, d->target.x * s, d->target.z * s);
        delete d;
    }
    DiveOption* dive = new DiveOption(brain);
    PrintOption(*dive);
    delete dive;
    for (int i = 0; i < own->players.size(); ++i) {
        if (i == scene.userSlot) {
            continue;
        }
        if (brain->mentalMap.GetEntryValues(i, own->index).known == 0) {
            std::printf("option - %d not known\n", i);
            continue;
        }
        RoughPassAssessment* rough = new RoughPassAssessment(brain, i);
        PrintOption(*rough);
        delete rough;
        brain->planStepTime = -9e20f;
        PassOption* ground =
            new PassOption(brain, i, BallUserOptionKind::kGroundPass, ProposalTo(user, own->players[i], other));
        PrintOption(*ground);
        delete ground;
    }

    std::string seen = "sees";
    for (AiTeam* t : game->teams) {
        for (int i = 0; i < t->players.size(); ++i) {
            const AiPlayer* p = t->players[i];
            if (p != user && brain->view.CanSee(user->GetPosition(), p->GetPosition()).seen) {
                seen += " " + std::to_string(t->index == own->index ? 0 : 1) + ":" + std::to_string(i);
            }
        }
    }
    std::printf("%s   (0: team-mates, 1: opponents)\n", seen.c_str());

    // The defending side's table over a full turn, one opponent a frame.
    TeamMarking* marking = other->marking;
    marking->Restart(0);
    for (int k = 0; k < own->players.size(); ++k) {
        marking->BeginFrame();
        marking->Update();
    }
    std::printf("thresholds mark %.3f cover %.3f\n", marking->markThreshold, marking->coverThreshold);
    for (int i = 0; i < own->players.size(); ++i) {
        const AiPlayer* p = own->players[i];
        const AiPlayer* by = nullptr;
        for (const AiPlayer* d : other->players) {
            if (d->marking != nullptr && d->marking->mark == p) {
                by = d;
            }
        }
        std::printf("threat %d %.3f marked-by %s\n", i, marking->GetThreat(p),
                    by != nullptr ? std::to_string(by->squadIndex).c_str() : "-");
    }
    user->ReleaseBallUserBrain();
}


// ---- the computer ball user's decisions

const char* CategoryName(int category)
{
    static const char* const kNames[BallUserBrain::kCategories] = {"passes", "dribbling", "shots",
                                                                   "clearance", "cross", "dive"};
    return category >= 0 && category < BallUserBrain::kCategories ? kNames[category] : "-";
}

void PrintRated(const char* what, const BallUserOption* o)
{
    if (o != nullptr && o->GetRating() >= 0.0f) {
        std::printf("  %s %s %d rating %.3f\n", what, KindName(o->kind), o->targetIndex, o->GetRating());
    }
}

void Decide(const Scene& scene, GameManager* match)
{
    // The kick-off's roles hand the players over to open play first.
    for (int frame = 0; frame < 200; ++frame) {
        bool restart = false;
        for (AiTeam* t : gAiGame->teams) {
            for (AiPlayer* p : t->players) {
                restart = restart || IsA(p->role, AiClassId::PRKICKOFF) != 0 || IsA(p->role, AiClassId::PRKICKOFFTAKER) != 0;
            }
        }
        if (!restart) {
            break;
        }
        match->Update();
        Clock::m_Instance.Tick();
        match->PostFrame();
    }
    AiPlayer* user = PlaceScene(scene);
    if (user == nullptr) {
        return;
    }
    AiGame* game = gAiGame;
    std::vector<AiPlayer*> holders;
    for (const auto& [side, slot] : scene.brains) {
        AiPlayer* p = game->teams[side]->players[slot];
        if (p != user) {
            p->AcquireBallUserBrain();
            holders.push_back(p);
        }
    }
    // The kick-off's chase ends: the scene's ball user is his side's ball
    // user.
    if (BallChase* chase = BallChase::Instance()) {
        chase->Stop();
    }
    game->ball->SetPossessor(user, 0);
    if (!IsA(user->role, AiClassId::PRPOSSESSOR)) {
        (new PrPossessor(user))->Start();
    }
    auto* brain = dynamic_cast<CpuBallUserBrain*>(user->ballUserBrain);
    if (brain == nullptr) {
        std::printf("the ball user has no computer brain\n");
        return;
    }
    std::printf("scene ball user %d:%d, brains %d\n", scene.userSide, scene.userSlot, BallUserBrain::LiveCount());
    int turns = brain->turnsTaken;
    int after = -1;
    const AiPlayerAction* last = user->action;
    for (int frame = 0; frame < scene.frames && after != 0; ++frame) {
        match->Update();
        Clock::m_Instance.Tick();
        match->PostFrame();
        if (user->ballUserBrain != brain) {
            break;
        }
        if (brain->turnsTaken != turns) {
            turns = brain->turnsTaken;
            const BrainTurnTimer* timer = BallUserBrain::TurnTimer();
            std::printf("turn %d frame %d tick %d category %s\n", turns, frame, timer != nullptr ? timer->ticks : -1,
                        brain->lastTurnWasPlan != 0 ? "plan" : CategoryName(brain->cyclePosition));
            PrintRated("option", brain->shotOption);
            for (int i = 0; i < BallUserBrain::kMates; ++i) {
                PrintRated("option", brain->PickBetterOption(i));
            }
            PrintRated("option", brain->crossOption);
            PrintRated("option", brain->clearanceOption);
            PrintRated("option", brain->keepBallOption);
            PrintRated("option", brain->beatPlayerOption);
            PrintRated("option", brain->dribbleToGoalOption);
            PrintRated("option", brain->diveOption);
            if (const BallUserOption* c = brain->chosenOption) {
                std::printf("  chosen %s %d %.3f\n", KindName(c->kind), c->targetIndex, c->GetRating());
            } else {
                std::printf("  chosen -\n");
            }
        }
        if (user->action != nullptr && user->action != last && after < 0) {
            // His dribble touches go on while he thinks: the first other
            // action is what he decided.
            const bool dribble = IsA(user->action, AiClassId::PACONTROL) != 0 &&
                                 (static_cast<const PaOneTime*>(user->action)->oneTimeFlags & PaOneTime::kNotPossessor) == 0;
            std::printf("%s %s frame %d\n", dribble ? "dribble" : "action", user->action->classInfo->tag, frame);
            after = dribble ? -1 : 10;
        }
        last = user->action;
        if (after > 0) {
            --after;
        }
    }
    for (AiPlayer* p : holders) {
        p->ReleaseBallUserBrain();
    }
}

// ---- the play plans

// Degrees in [0, 360) of a heading in the scene's frame (x along the ball
// user's attack).
float SceneDegrees(float heading, float s)
{
    float a = s > 0.0f ? heading : heading + kAiPi;
    a = a >= kAiTwoPi ? a - kAiTwoPi : a;
    return a * 57.29578f;
}

void PrintArcs(const char* what, const AngleIntervalSet& arcs, float s)
{
    std::printf("%s", what);
    if (arcs.IsEmpty()) {
        std::printf(" none");
    }
    for (const AngleIntervalSet::Node* n = arcs.First(); n != nullptr; n = arcs.Next(n)) {
        if (n->interval.IsFull()) {
            std::printf(" all");
        } else {
            std::printf(" [%.1f %.1f]", SceneDegrees(n->interval.start, s), SceneDegrees(n->interval.end, s));
        }
    }
    std::printf("\n");
}

void PrintProposal(int list, const PlanProposal& p, float s)
{
    std::printf("  proposal %d %.2f %.2f %.1f %.1f\n", list, p.targetPoint.x * s, p.targetPoint.z * s,
                SceneDegrees(p.heading, s), p.arc.Width() * 57.29578f);
}

void PrintPlanLists(const PlayPlan& plan, float s)
{
    for (int list = 0; list < 2; ++list) {
        for (int i = 0; const PlanProposal* p = plan.GetProposal(list, i); ++i) {
            PrintProposal(list, *p, s);
        }
    }
}

void Plan(const Scene& scene, bool steps, int runnerSlot)
{
    AiPlayer* user = PlaceScene(scene);
    if (user == nullptr) {
        return;
    }
    AiTeam* own = user->team;
    const float s = -own->GetEndSign();
    user->AcquireBallUserBrain();
    BallUserBrain* brain = user->ballUserBrain;
    brain->TurnSetup();
    brain->UpdateGeometry();
    std::printf("scene ball user %d:%d at %.1f %.1f\n", scene.userSide, scene.userSlot, user->position.x * s,
                user->position.z * s);

    // His own reach: the dribble plan's circle, its free arcs, its proposals.
    DribblePlan* dribble = new DribblePlan(brain);
    if (dribble != nullptr) {
        dribble->Build();
        std::printf("reach %.2f %.2f radius %.2f\n", dribble->reach.centre.x * s, dribble->reach.centre.z * s,
                    dribble->reach.radius);
        PrintArcs("free", dribble->free, s);
        std::printf("dribble look-ahead %.2f s, spread %.1f degrees\n", dribble->travelTime,
                    dribble->dribbleAngle * 57.29578f);
        for (int i = 0; i < dribble->ProposalCount(); ++i) {
            PrintProposal(3, *dribble->GetProposal(i), s);
        }
        delete dribble;
    }

    // Each team-mate's pass plan, as the brain starts it.
    for (int i = 0; i < own->players.size(); ++i) {
        if (i == scene.userSlot) {
            continue;
        }
        brain->planStep = i;
        brain->planState = 0;
        brain->StartPlan(0);
        const PassPlayPlan* plan = brain->runningPlan;
        if (plan == nullptr) {
            std::printf("plan %d none\n", i);
            continue;
        }
        std::printf("plan %d reach %.2f %.2f radius %.2f mode %d\n", i, plan->reach.centre.x * s,
                    plan->reach.centre.z * s, plan->reach.radius, plan->passHeightMode);
        PrintArcs("  free", plan->free, s);
        PrintPlanLists(*plan, s);
        if (steps) {
            brain->planPhase = 0;
            brain->planSubStep = -1;
            while (brain->HasNextProposal()) {
                const PlanProposal* p = brain->AdvancePlan();
                if (p == nullptr) {
                    break;
                }
                std::printf("  step phase %d index %d:", brain->planPhase, brain->planSubStep);
                PrintProposal(brain->planPhase, *p, s);
            }
        }
    }
    brain->DestroyPlan();

    // A run plan for the chosen attacker, with the ball user as reference.
    int slot = runnerSlot;
    if (slot < 0) {
        // The most advanced team-mate.
        float best = -9e20f;
        for (int i = 0; i < own->players.size(); ++i) {
            const float x = own->players[i]->position.x * s;
            if (i != scene.userSlot && x > best) {
                best = x;
                slot = i;
            }
        }
    }
    if (slot >= 0 && slot < own->players.size() && slot != scene.userSlot) {
        RunPlayPlan* run = new RunPlayPlan;
        if (run != nullptr) {
            run->StartRun(user, own->players[slot], 0);
            run->Build();
            std::printf("run %d reach %.2f %.2f radius %.2f\n", slot, run->reach.centre.x * s,
                        run->reach.centre.z * s, run->reach.radius);
            PrintArcs("  free", run->free, s);
            PrintPlanLists(*run, s);
            delete run;
        }
    }
    user->ReleaseBallUserBrain();
}

// The player's id, -1 for none.
int IdOf(const AiPlayer* p) { return p != nullptr ? p->GetDatabaseId() : -1; }

void PrintReceiver(const AiPlayer* r, float s)
{
    if (r == nullptr) {
        return;
    }
    const AiClassInfo* role = r->role != nullptr ? r->role->GetClass() : nullptr;
    std::printf("receiver %d %s at %.1f %.1f heading for %.1f %.1f\n", IdOf(r), role != nullptr ? role->tag : "-",
                r->position.x * s, r->position.z * s, r->target.x * s, r->target.z * s);
}

void PlayPass(const Scene& scene, GameManager* match)
{
    AiPlayer* user = PlaceScene(scene);
    if (user == nullptr) {
        return;
    }
    AiGame* game = gAiGame;
    const float s = -user->team->GetEndSign();
    user->AcquireBallUserBrain();
    user->ballUserBrain->TurnSetup();
    user->ballUserBrain->UpdateGeometry();
    const float a = scene.passDirection * 0.017453292f;
    const Vec4 direction{std::cos(a) * s, 0.0f, std::sin(a) * s, 0.0f};
    PaPass* pass = nullptr;
    if (scene.passKind == "ground") {
        pass = new PaGroundPass(user);
    } else if (scene.passKind == "through") {
        pass = new PaThroughGroundPass(user);
    } else if (scene.passKind == "air") {
        pass = new PaAirPass(user);
    } else if (scene.passKind == "clearance") {
        pass = new PaDefensiveClearance(user);
    } else {
        pass = new PaKickOffPass(user);
    }
    pass->AddRef();
    pass->oneTimeFlags &= ~PaOneTime::kNotPossessor;
    std::printf("scene %s pass by %d at %.1f %.1f, difficulty %d\n", scene.passKind.c_str(), IdOf(user),
                user->position.x * s, user->position.z * s, gMatchData.m_Difficulty);
    int planned = 0;
    const char* entry = "PlanPass";
    if (scene.passKind == "kickoff") {
        AiTeam* own = user->team;
        AiPlayer* mate = scene.passSlot >= 0 && scene.passSlot < own->players.size() ? own->players[scene.passSlot]
                                                                                    : nullptr;
        entry = "PlanToPoint";
        planned = mate != nullptr ? pass->PlanToPoint(mate, mate->position) : 0;
    } else {
        planned = pass->PlanPass(direction, 0.5f);
    }
    const float distance = std::hypot(pass->launchTarget.x - pass->contactPoint.x,
                                      pass->launchTarget.z - pass->contactPoint.z);
    std::printf("plan %s %s receiver %d target %.1f %.1f travel %.2f mode %d plan %s\n", entry,
                planned != 0 ? "ok" : "refused", IdOf(pass->receiver), pass->launchTarget.x * s,
                pass->launchTarget.z * s, pass->GetTravelTime(distance), pass->receiverMode,
                pass->playPlan != nullptr ? "yes" : "no");
    if (planned == 0) {
        pass->Release();
        user->ReleaseBallUserBrain();
        return;
    }
    pass->Start();
    float checked = pass->receiverCheckTime;
    Vec4 aimed = pass->launchTarget;
    bool launched = false;
    int after = 0;
    for (int frame = 0; frame < 400 && after < 200; ++frame) {
        match->Update();
        Clock::m_Instance.Tick();
        match->PostFrame();
        const bool kickedNow = !launched && pass->HasKicked();
        if (!launched && !kickedNow && pass->receiverCheckTime != checked) {
            checked = pass->receiverCheckTime;
            std::printf("check at %.2f receiver %d mode %d\n", checked, IdOf(pass->receiver), pass->receiverMode);
        }
        if (!launched && !kickedNow && (pass->launchTarget.x != aimed.x || pass->launchTarget.z != aimed.z)) {
            aimed = pass->launchTarget;
            std::printf("reaim target %.1f %.1f receiver %d%s\n", aimed.x * s, aimed.z * s, IdOf(pass->receiver),
                        (pass->passFlags & PaPass::kMotionReplaced) != 0 ? " new kick motion" : "");
        }
        if (!launched && pass->HasKicked()) {
            launched = true;
            const float d = std::hypot(pass->launchTarget.x - pass->contactPoint.x,
                                       pass->launchTarget.z - pass->contactPoint.z);
            if (pass->steered != 0) {
                std::printf("steer clear: turned %.1f deg to %.1f %.1f\n", pass->steerTurn * 57.29578f,
                            pass->launchTarget.x * s, pass->launchTarget.z * s);
            }
            std::printf("launch speed %.1f contact %.1f %.1f target %.1f %.1f travel %.2f\n",
                        pass->travelTime > 0.0f ? d / pass->travelTime : 0.0f, pass->contactPoint.x * s,
                        pass->contactPoint.z * s, pass->launchTarget.x * s, pass->launchTarget.z * s,
                        pass->travelTime);
            PrintReceiver(pass->receiver, s);
        }
        if (launched) {
            ++after;
            AiPlayer* r = pass->receiver;
            if (r != nullptr && after % 10 == 0) {
                PrintReceiver(r, s);
            }
            if (r != nullptr && game->GetBallPossessor() == r) {
                PrintReceiver(r, s);
                std::printf("received by %d at %.1f %.1f after %.2f s\n", IdOf(r), r->position.x * s,
                            r->position.z * s, after * AiFrameTime());
                break;
            }
        }
    }
    if (!launched) {
        std::printf("no launch\n");
    }
    pass->Release();
}

// The scene's shots, each from a fresh open play.
void PlayShots(const Scene& scene, GameManager* match)
{
    AiGame* game = gAiGame;
    for (const Scene::Shot& shot : scene.shots) {
        if (game->GetGameStateId() != AiClassId::GSNORMALPLAY) {
            AiGame::SetGameState(game, static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSNORMALPLAY, game)));
        }
        // Each shot is a scene of its own: what the last one raised (its
        // goal) does not stop this one.
        if (IncidentList* incidents = IncidentList::Instance()) {
            incidents->Clear();
        }
        Scene placed = scene;
        placed.ballX = shot.x;
        placed.ballZ = shot.z;
        placed.players.push_back(ScenePlayer{scene.userSide, scene.userSlot, shot.x - 0.4f, shot.z, 0.0f});
        game->ball->history.Clear();
        AiPlayer* user = PlaceScene(placed);
        if (user == nullptr) {
            return;
        }
        // The ball lies still at his feet: no chase of the last shot's ball
        // decides where his memory thinks he plays it.
        game->ball->body.m_Velocity = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
        game->ball->body.m_State = BallPhysics::kAtRest;
        if (BallChase* chase = BallChase::Instance()) {
            chase->Stop();
        }
        const float s = -user->team->GetEndSign();
        user->AcquireBallUserBrain();
        user->ballUserBrain->TurnSetup();
        user->ballUserBrain->UpdateGeometry();
        PaShot* kick = new PaShot(user);
        kick->AddRef();
        kick->oneTimeFlags &= ~PaOneTime::kNotPossessor;
        bool planned = false;
        if (shot.kind == "aim") {
            // The stick's direction off the line to the goal's centre.
            const Vec4 g = kick->GoalCentre();
            const float base = std::atan2(g.z - user->position.z, g.x - user->position.x);
            const float a = base + shot.direction * 0.017453292f;
            planned = kick->PlanShot(Vec4{std::cos(a), 0.0f, std::sin(a), 0.0f}, 0, shot.charge);
        } else {
            planned = kick->PlanAutoShot(shot.kind == "lob" ? 1 : 0);
        }
        const AngleInterval chosen = kick->shotTarget != nullptr ? kick->shotTarget->GetChosen() : AngleInterval();
        const int open = kick->shotTarget != nullptr ? kick->shotTarget->OpenCount() : 0;
        const float distance = std::hypot(kick->GoalCentre().x - kick->contactPoint.x, kick->contactPoint.z);
        std::printf("shot %s from %.1f m: %s speed %.1f elevation %.1f aim %.2f %.2f %.2f "
                    "open %d chosen %.1f %.1f lob %d accuracy %.2f\n",
                    shot.kind.c_str(), distance, planned ? "planned" : "refused", kick->speed,
                    kick->elevation >= 0.0f ? kick->elevation * 57.29578f : -1.0f, kick->launchTarget.x * s, kick->launchTarget.y, kick->launchTarget.z * s, open,
                    chosen.start * 57.29578f, chosen.end * 57.29578f, kick->lob, kick->accuracy);
        if (!planned) {
            kick->Release();
            user->ReleaseBallUserBrain();
            continue;
        }
        kick->Start();
        int after = -1;
        for (int frame = 0; frame < 200 && after < 25; ++frame) {
            match->Update();
            Clock::m_Instance.Tick();
            match->PostFrame();
            if (after < 0 && (kick->oneTimeFlags & PaOneTime::kLaunched) != 0) {
                after = 0;
                std::printf("  launch speed %.1f elevation %.1f spin %.3f %.3f %.3f target %.2f %.2f %.2f%s "
                            "quality %.2f %.2f %.2f %.2f\n",
                            kick->speed, kick->elevation >= 0.0f ? kick->elevation * 57.29578f : -1.0f, kick->spin.x,
                            kick->spin.y, kick->spin.z,
                            kick->launchTarget.x * s, kick->launchTarget.y, kick->launchTarget.z * s,
                            kick->keeperPlaced != 0 ? " against the keeper" : "", kick->quality[0], kick->quality[1],
                            kick->quality[2], kick->quality[3]);
            } else if (after >= 0) {
                ++after;
            }
        }
        const Vec4 b = game->GetBallPosition();
        if (after < 0) {
            std::printf("  no launch\n");
        } else {
            std::printf("  ball at %.1f %.1f %.1f\n", b.x * s, b.y, b.z * s);
        }
        kick->Release();
        user->ReleaseBallUserBrain();
    }
}

// One line per filled slot of the ball chase, in scene coordinates.
void PrintChase(const BallChase& chase, float s, float now)
{
    for (int i = 0; i < BallChase::kSlots; ++i) {
        const BallChaser* c = chase.slots[i];
        if (c == nullptr) {
            continue;
        }
        const float in = c->arrivalTime >= 9e19f ? -1.0f : c->arrivalTime - now;
        std::printf("  slot %d player %d at %.1f %.1f meets %.1f %.1f in %.2f flags 0x%x window %.2f %.2f "
                    "handicap %.2f odds %d%s\n",
                    i, IdOf(c->player), c->player->position.x * s, c->player->position.z * s, c->meetingPoint.x * s,
                    c->meetingPoint.z * s, in, c->flags, c->earliestTouch < -9e19f ? -1.0f : c->earliestTouch,
                    c->latestTouch > 9e19f ? -1.0f : c->latestTouch, c->reactionHandicap, c->fiftyFiftyPercent,
                    c->HasGivenUp() ? " gives up" : "");
    }
    std::printf("  active %d lock %d flight %d odds winner %d preferred %d\n", chase.activeSlot, chase.activeLocked,
                chase.flightState, chase.fiftyFiftyWinner, chase.preferredSlot);
}

void RunChase(const Scene& scene, GameManager* match, int difficulty)
{
    AiPlayer* user = PlaceScene(scene);
    BallChase* chase = BallChase::Instance();
    if (user == nullptr || chase == nullptr) {
        return;
    }
    AiGame* game = gAiGame;
    const float s = -user->team->GetEndSign();
    // The ball comes loose off the user: nobody possesses it.
    gMatchData.m_Difficulty = difficulty;
    game->ball->possessor = nullptr;
    game->ball->state = AiBall::kLoose;
    game->ball->lastToucher = user;
    BallLaunch launch;
    game->ball->body.MakeLaunch(launch, Vec4{scene.loose.x * s, scene.loose.y, scene.loose.z * s, 0.0f});
    launch.m_BodyState = scene.loose.y > 0.0f ? BallPhysics::kAirborne : BallPhysics::kRolling;
    game->ball->body.StartFlight(launch);
    for (AiTeam* t : game->teams) {
        t->SetPossessionMode(2, 1);
    }
    std::vector<std::unique_ptr<PadInputState>> pads;
    std::vector<AiPlayer*> steered;
    std::vector<float> offsets;
    for (const Scene::Pad& pad : scene.pads) {
        AiTeam* t = game->teams[pad.side];
        const int slot = pad.slot;
        if (slot < t->players.size()) {
            offsets.push_back(pad.offset * s);
            pads.push_back(std::make_unique<PadInputState>(static_cast<int>(pads.size())));
            t->players[slot]->AttachPadController(pads.back().get());
            steered.push_back(t->players[slot]);
        }
    }
    std::printf("scene chase: ball at %.1f %.1f loose %.1f %.1f %.1f, difficulty %d, reach %.2f m\n", scene.ballX,
                scene.ballZ, scene.loose.x, scene.loose.y, scene.loose.z, difficulty,
                BallChase::HandOverRadius(difficulty));
    chase->Start();
    for (int frame = 0; frame < scene.frames; ++frame) {
        if (frame == scene.deadBallFrame) {
            AiGame::SetGameState(game,
                                 static_cast<AiGameState*>(AiClassRegistry::Create(AiClassId::GSDEADBALL, game)));
            std::printf("frame %d: dead ball\n", frame);
        }
        // A pad steers its player straight at the ball.
        for (std::size_t i = 0; i < steered.size(); ++i) {
            const Vec4 b = game->GetBallPosition();
            // Aim beside the ball by the offset, across its path.
            const float dx = b.x - steered[i]->position.x;
            const float dz = b.z + offsets[i] - steered[i]->position.z;
            const float len = std::hypot(dx, dz);
            pads[i]->leftStickX = len > 1e-3f ? dx / len : 0.0f;
            pads[i]->leftStickZ = len > 1e-3f ? dz / len : 0.0f;
        }
        const int before = chase->chaserCount;
        match->Update();
        Clock::m_Instance.Tick();
        match->PostFrame();
        const float now = AiNow();
        const Vec4 b = game->GetBallPosition();
        std::printf("frame %d ball %.1f %.1f %.2f chasers %d%s\n", frame, b.x * s, b.z * s, b.y, chase->chaserCount,
                    (chase->stateFlags & BallChase::kRunning) != 0 ? "" : " (no chase)");
        if (chase->lastYield >= 0) {
            std::printf("  yield slot %d\n", chase->lastYield);
            chase->lastYield = -1;
        }
        if (chase->chaserCount < before && chase->chaserCount == 0) {
            std::printf("  chasers removed\n");
        }
        PrintChase(*chase, s, now);
        if (chase->lastTaker != nullptr) {
            std::printf("  hand-over to %d\n", IdOf(chase->lastTaker));
            chase->lastTaker = nullptr;
        }
        if (AiPlayer* owner = game->GetBallPossessor()) {
            std::printf("taken by %d (%s) at %.1f %.1f\n", IdOf(owner), owner->IsHumanControlled() != 0 ? "pad" : "computer",
                        owner->position.x * s, owner->position.z * s);
            break;
        }
    }
    for (AiPlayer* p : steered) {
        p->DetachPad();
    }
}

// Runs frames until done() answers true or the frame limit passes; the
// frames run.
template <class Done>
int RunFrames(GameManager* match, int limit, Done done)
{
    int frame = 0;
    for (; frame < limit && !done(frame); ++frame) {
        match->Update();
        Clock::m_Instance.Tick();
        match->PostFrame();
    }
    return frame;
}

void PlayCross(const Scene& scene, GameManager* match)
{
    AiPlayer* user = PlaceScene(scene);
    if (user == nullptr) {
        return;
    }
    const float s = -user->team->GetEndSign();
    user->AcquireBallUserBrain();
    user->ballUserBrain->TurnSetup();
    user->ballUserBrain->UpdateGeometry();
    const float rating = user->ballUserBrain->MakeCrossOption();
    auto* cross = new PaCross(user);
    cross->AddRef();
    cross->oneTimeFlags &= ~PaOneTime::kNotPossessor;
    std::printf("scene cross by %d at %.1f %.1f, option rating %.3f style %d\n", IdOf(user), user->position.x * s,
                user->position.z * s, rating,
                user->ballUserBrain->GetCrossOption() != nullptr ? user->ballUserBrain->GetCrossOption()->style : -1);
    const int planned = cross->PlanPass(cross->crossDirection, 0.6f);
    static const char* const kBands[] = {"high", "low"};
    std::printf("cross style %d band %s window %.1f %.1f candidates %d target %.1f %.1f %.1f receiver %d motion %d %s\n",
                cross->crossStyle, cross->searchedBand >= 0 ? kBands[cross->searchedBand] : "none",
                cross->searchedWindow[0] * s, cross->searchedWindow[1] * s, cross->searchedCandidates,
                cross->launchTarget.x * s, cross->launchTarget.z * s, cross->launchTarget.y, IdOf(cross->receiver),
                cross->motionCode, planned != 0 ? "planned" : "refused");
    if (planned != 0) {
        cross->Start();
        RunFrames(match, 300, [&](int) { return cross->HasKicked(); });
        if (cross->HasKicked()) {
            const float d = std::hypot(cross->launchTarget.x - cross->contactPoint.x,
                                       cross->launchTarget.z - cross->contactPoint.z);
            std::printf("launch speed %.1f contact %.1f %.1f target %.1f %.1f travel %.2f receiver %d\n",
                        cross->travelTime > 0.0f ? d / cross->travelTime : 0.0f, cross->contactPoint.x * s,
                        cross->contactPoint.z * s, cross->launchTarget.x * s, cross->launchTarget.z * s,
                        cross->travelTime, IdOf(cross->receiver));
        } else {
            std::printf("no launch\n");
        }
    }
    cross->Release();
    user->ReleaseBallUserBrain();
}

int SkillClassOf(const std::string& kind)
{
    if (kind == "knockahead") {
        return AiClassId::PAKNOCKAHEAD;
    }
    if (kind == "spinfeint") {
        return AiClassId::PASPINFEINT;
    }
    if (kind == "stepover") {
        return AiClassId::PASTEPOVER;
    }
    return kind == "shimmy" ? AiClassId::PASHIMMY : AiClassId::PAFELVARRO;
}

void PlaySkills(const Scene& scene, GameManager* match)
{
    for (const Scene::Skill& skill : scene.skills) {
        AiPlayer* user = PlaceScene(scene);
        if (user == nullptr) {
            return;
        }
        AiGame* game = gAiGame;
        const float s = -user->team->GetEndSign();
        const float a = skill.direction * 0.017453292f;
        const Vec4 offset{std::cos(a) * s, 0.0f, std::sin(a) * s, 0.0f};
        // A pad on the user aims the trick away from the pressure.
        PadInputState pad(0);
        const bool padded = std::any_of(scene.pads.begin(), scene.pads.end(), [&](const Scene::Pad& p) {
            return p.side == scene.userSide && p.slot == scene.userSlot;
        });
        if (padded) {
            user->AttachPadController(&pad);
        }
        PaSpecialPass* move = PaSpecialPass::StartFor(user, SkillClassOf(skill.kind), offset);
        if (move == nullptr) {
            if (padded) {
                user->DetachPad();
            }
            std::printf("skill %s refused\n", skill.kind.c_str());
            continue;
        }
        move->AddRef();
        std::printf("skill %s played %s side %d offset %.2f %.2f\n", skill.kind.c_str(),
                    AiClassRegistry::Get(move->GetClassId())->tag, move->side, move->trickOffset.x * s,
                    move->trickOffset.z * s);
        RunFrames(match, 150, [&](int) { return (move->oneTimeFlags & PaOneTime::kKicked) != 0 || user->action != move; });
        if ((move->oneTimeFlags & PaOneTime::kLaunched) != 0) {
            std::printf("knock %.2f target %.1f %.1f\n", move->knockDistance, move->launchTarget.x * s,
                        move->launchTarget.z * s);
        } else {
            std::printf("no touch (%s)\n", user->action != nullptr ? AiClassRegistry::Get(user->action->GetClassId())->tag
                                                                   : "action over");
        }
        move->Release();
        // The next trick starts from the scene again, with the ball back at the feet.
        RunFrames(match, 60, [&](int) { return user->action == nullptr; });
        if (padded) {
            user->DetachPad();
        }
        game->ball->possessor = user;
    }
    if (scene.nearMissBusy < 0) {
        return;
    }
    AiPlayer* shooter = PlaceScene(scene);
    if (shooter == nullptr) {
        return;
    }
    AiGame* game = gAiGame;
    const float s = -shooter->team->GetEndSign();
    AiGame::SetGameState(game, AiIncident::MakeRestart(AiClassId::GSCORNER, shooter->team));
    AiPlayer* keeper = shooter->team->GetKeeper();
    // The shooter's keeper is busy with a committed move when the ball goes out.
    if (keeper != nullptr) {
        if (PaStumble* busy = PaStumble::Create(keeper)) {
            busy->Start();
        }
    }
    shooter->lastActionId = AiClassId::PASHOT;
    auto* out = new AiBallOutIncident(shooter);
    const Pitch* pitch = Pitch::Instance();
    // Just wide of the post.
    out->position = Vec4{(pitch != nullptr ? 0.5f * pitch->length + 0.5f : 53.0f) * s, 0.5f, 4.2f * s, 1.0f};
    std::printf("scene near miss at a corner by %d at %.1f %.1f, keeper %d at %.1f %.1f%s\n", IdOf(shooter),
                shooter->position.x * s, shooter->position.z * s, IdOf(keeper),
                keeper != nullptr ? keeper->position.x * s : 0.0f, keeper != nullptr ? keeper->position.z * s : 0.0f,
                keeper != nullptr && keeper->action != nullptr ? " (committed)" : "");
    const int queued = PaIncidental::SpawnForDraw(out, AiClassId::GSGOALKICK, 0.3f);
    // Only the reaction is wanted of the incident: the restart is not.
    if (IncidentList* list = IncidentList::Instance()) {
        list->Clear();
    }
    if (queued == 0 || IncidentalActionList::GetCount() == 0) {
        std::printf("no reaction\n");
        return;
    }
    PaIncidental* reaction = IncidentalActionList::Get(IncidentalActionList::GetCount() - 1);
    AiPlayer* by = reaction->GetPlayer();
    std::printf("pending %s by %d towards %d\n", AiClassRegistry::Get(reaction->GetClassId())->tag, IdOf(by),
                IdOf(dynamic_cast<AiPlayer*>(reaction->target)));
    const int waited = RunFrames(match, scene.nearMissBusy + 200, [&](int frame) {
        if (frame == scene.nearMissBusy && by->action != nullptr && by->action->GetClassId() == AiClassId::PASTUMBLE) {
            by->action->flags &= ~AiCharacterBehaviour::kLocked;
        }
        return IncidentalActionList::GetCount() == 0;
    });
    if (IncidentalActionList::GetCount() == 0) {
        std::printf("started after %d frames (%.2f s): %s\n", waited, waited * AiFrameTime(),
                    by->action != nullptr ? AiClassRegistry::Get(by->action->GetClassId())->tag : "already over");
    } else {
        std::printf("still pending after %d frames\n", waited);
    }
}

const PaTackle* g_DecidedTackle = nullptr;

void NoteTackleOutcome(const PaTackle* tackle) { g_DecidedTackle = tackle; }

// One frame of the defender's own tackle brain: target, reason code,
// decision state, eagerness, brain kind and the kinds' last ratings; a
// tackle it would start is named and put aside (the scene's kind is
// played).
void ShowTackleBrain(AiPlayer* defender, int frame)
{
    BaseTackleBrain* brain = defender->tackleBrain;
    if (brain == nullptr) {
        std::printf("brain frame %d none (role %d)\n", frame, defender->GetRoleId());
        return;
    }
    AiPlayerAction* chosen = brain->ChooseTackle();
    const float* r = brain->kindRatings;
    std::printf("brain frame %d target %d reason %d state %d eagerness %.2f kind %d ratings %.2f %.2f %.2f %.2f %.2f "
                "%.2f\n",
                frame, brain->target != nullptr ? IdOf(brain->target) : -1, brain->lastReason, brain->decision.state,
                double(brain->eagerness), brain->brainKind, double(r[0]), double(r[1]), double(r[2]), double(r[3]),
                double(r[4]), double(r[5]));
    if (chosen != nullptr) {
        std::printf("brain chose %s\n", PaTackle::KindName(static_cast<PaTackle*>(chosen)->GetKindIndex()));
        delete chosen;
        defender->tackleCoolDown = -9e20f;
    }
}

void PlayTackle(const Scene& scene, GameManager* match)
{
    AiPlayer* user = PlaceScene(scene);
    if (user == nullptr) {
        return;
    }
    if (scene.tackleSide < 0) {
        std::fprintf(stderr, "onballtool: the scene has no \"tackle\" line\n");
        return;
    }
    AiPlayer* defender = gAiGame->teams[scene.tackleSide]->players[scene.tackleSlot];
    // His role's brain, else a pressing player's, seen before the tackle
    // (the first look notes the target) and on every frame of it.
    defender->EnsureTackleBrain();
    if (defender->tackleBrain == nullptr) {
        defender->tackleBrain = new TackleBrain(defender);
    }
    ShowTackleBrain(defender, -2);
    ShowTackleBrain(defender, -1);
    for (int k = 0; k < PaTackle::kKindCount; ++k) {
        TackleKindAssessment rating(k);
        const float r = rating.Rate(defender, user);
        std::printf("rating %s %.3f veto %d\n", PaTackle::KindName(k), r, rating.lastVeto);
    }
    PaTackle* tackle = PaTackle::CreateKind(scene.tackleKind, defender, user);
    if (tackle == nullptr) {
        std::printf("tackle %s refused: no class\n", PaTackle::KindName(scene.tackleKind));
        return;
    }
    tackle->AddRef();
    const char* how = "prepared";
    if (!tackle->Prepare(false)) {
        // The plan of the ball contact failed: the aimed start at the man.
        how = tackle->AimAt(user->position, -1.0f) ? "aimed" : nullptr;
    }
    if (how == nullptr) {
        std::printf("tackle %s refused (planning reason %d)\n", PaTackle::KindName(scene.tackleKind),
                    PaOneTime::ms_PlanningReason);
        tackle->Release();
        return;
    }
    std::printf("tackle %s %s by %d on %d\n", PaTackle::KindName(scene.tackleKind), how, IdOf(defender), IdOf(user));
    g_DecidedTackle = nullptr;
    TackleHooks::InstallOutcomeListener(NoteTackleOutcome);
    tackle->Start();
    RunFrames(match, scene.frames, [&](int frame) {
        ShowTackleBrain(defender, frame);
        const float gap = std::hypot(defender->position.x - user->position.x, defender->position.z - user->position.z);
        const Vec4 ball = gAiGame->GetBallPosition();
        const float toBall = std::hypot(defender->position.x - ball.x, defender->position.z - ball.z);
        const int kindNow = defender->motionPlan != nullptr ? defender->motionPlan->GetParam(0) : -1;
        std::printf("frame %d gap %.2f ball %.2f motion %d contact-in %.2f ball-touch %s body-contact %s first %s\n",
                    frame, double(gap), double(toBall), kindNow,
                    double(tackle->touchTime >= 0.0f ? tackle->touchTime - AiNow() : -1.0f),
                    tackle->touchKind != PaTackle::kNoTouch ? "yes" : "no", tackle->contact ? "yes" : "no",
                    tackle->contact ? (tackle->tacklerFirst ? "tackler" : "opponent") : "-");
        return g_DecidedTackle == tackle || defender->action != tackle;
    });
    if (!tackle->outcomeDecided) {
        tackle->DecideOutcome();
    }
    const char* reaction = tackle->reactionClass != 0 ? AiClassRegistry::Get(tackle->reactionClass)->tag : "none";
    if (tackle->injuryRolled) {
        std::printf("outcome %s reaction %s injury roll %.2f chance %.2f %s\n", PaTackle::OutcomeName(tackle->GetOutcome()),
                    reaction, double(tackle->injuryRoll), double(tackle->injuryChance),
                    tackle->injured ? "injured" : "not injured");
    } else {
        std::printf("outcome %s reaction %s injury none\n", PaTackle::OutcomeName(tackle->GetOutcome()), reaction);
    }
    TackleHooks::InstallOutcomeListener(nullptr);
    tackle->Release();
}

// What the command line asks for.
struct Command {
    bool decide = false;
    bool shoot = false;
    bool pass = false;
    bool chase = false;
    bool cross = false;
    bool skill = false;
    bool tackle = false;
    int difficulty = -1;
    bool plan = false;
    bool steps = false;
    int runner = -1;
};

int RunScene(const std::string& path, const MatchRunOptions& options, const Command& command)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    Scene scene;
    std::string error;
    if (!file || !ReadScene(text.str(), &scene, &error)) {
        std::fprintf(stderr, "onballtool: %s: %s\n", path.c_str(), file ? error.c_str() : "cannot be read");
        return 2;
    }
    if (!StartUpMatchData(options)) {
        return 1;
    }
    const UserProfile& profile = X5GameSettings::m_UserProfile;
    SetUpMatch(profile.GetDefaultTeam1(), profile.GetDefaultTeam2(), false);
    // The hand-over's level 4 is set once the match runs (the abilities
    // know levels 0..3).
    gMatchData.m_Difficulty = std::min(command.difficulty >= 0 ? command.difficulty : scene.difficulty, 3);
    Clock::m_Instance.m_FrameCount = options.seed;
    ProgramServices& services = ProgramServices::Program();
    services.ReserveMatchHeap();
    GameManager* match = new GameManager(&services);
    int status = 1;
    for (int frame = 0; frame < 3000; ++frame) {
        match->Update();
        Clock::m_Instance.Tick();
        match->PostFrame();
        if (gAiGame != nullptr && gAiGame->GetGameStateId() == AiClassId::GSNORMALPLAY) {
            if (command.tackle) {
                PlayTackle(scene, match);
            } else if (command.decide) {
                Decide(scene, match);
            } else if (command.cross) {
                PlayCross(scene, match);
            } else if (command.skill) {
                PlaySkills(scene, match);
            } else if (command.chase) {
                RunChase(scene, match, command.difficulty >= 0 ? command.difficulty : scene.difficulty);
            } else if (command.pass) {
                PlayPass(scene, match);
            } else if (command.shoot) {
                PlayShots(scene, match);
            } else if (command.plan) {
                Plan(scene, command.steps, command.runner);
            } else {
                Rate(scene);
            }
            status = 0;
            break;
        }
    }
    if (status != 0) {
        std::fprintf(stderr, "onballtool: the match never reached open play\n");
    }
    delete match;
    services.ReleaseMatchHeap();
    return status;
}

}  // namespace

const char kUsage[] =
    "usage: onballtool rate SCENE [--disc DIR] [--seed N]\n"
    "       onballtool plan SCENE [--steps] [--runner SLOT] [--disc DIR] [--seed N]\n"
    "       onballtool pass SCENE [--difficulty N] [--disc DIR] [--seed N]\n"
    "       onballtool chase SCENE [--difficulty N] [--disc DIR] [--seed N]\n"
    "       onballtool shoot SCENE [--disc DIR] [--seed N]\n"
    "       onballtool cross SCENE [--disc DIR] [--seed N]\n"
    "       onballtool skill SCENE [--disc DIR] [--seed N]\n"
    "       onballtool tackle SCENE [--disc DIR] [--seed N]\n"
    "       onballtool decide SCENE [--disc DIR] [--seed N]\n";

int main(int argc, char** argv)
{
    if (HelpAsked(argc, argv)) return ShowUsage(kUsage, true);
    MatchRunOptions options;
    Command command;
    std::string scene;
    bool ok = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "rate" || a == "plan" || a == "pass" || a == "chase" || a == "shoot" || a == "cross" ||
             a == "skill" || a == "tackle" || a == "decide") &&
            i + 1 < argc && scene.empty()) {
            ok = true;
            command.decide = a == "decide";
            command.shoot = a == "shoot";
            command.cross = a == "cross";
            command.skill = a == "skill";
            command.tackle = a == "tackle";
            command.plan = a == "plan";
            command.pass = a == "pass";
            command.chase = a == "chase";
            scene = argv[++i];
        } else if (a == "--difficulty" && (command.pass || command.chase) && i + 1 < argc) {
            char* end = nullptr;
            const long level = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || level < 0 || level > (command.chase ? 4 : 3)) {
                ok = false;
                break;
            }
            command.difficulty = static_cast<int>(level);
        } else if (a == "--steps" && command.plan) {
            command.steps = true;
        } else if (a == "--runner" && command.plan && i + 1 < argc) {
            char* end = nullptr;
            const long slot = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || slot < 0 || slot > 10) {
                ok = false;
                break;
            }
            command.runner = static_cast<int>(slot);
        } else if (a == "--disc" && i + 1 < argc) {
            options.disc = argv[++i];
        } else if (a == "--seed" && i + 1 < argc) {
            options.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            ok = false;
            break;
        }
    }
    if (!ok) {
        return ShowUsage(kUsage, false);
    }
    return RunScene(scene, options, command);
}
