// The defensive wall of a free kick: its size by the kick's distance and
// angle to goal, its members 0.6 m from each other, 9.144 m from the ball on the line
// to the near post, the human's sideways moves (at most 1.2 m, a step each
// 0.2 s, stopped before it leaves the keeper's side of the goal bare), the
// members' reactions to the kick ("jumps") and their breaking away once the
// ball has been played.
#pragma once

#include "foundation/MathUtil.h"

#include <vector>

class AiPlayer;
class AiRandom;
class TrSetPiece;

class FreeKickWall {
public:
    static constexpr float kDistance = 9.144f;
    static constexpr float kSpacing = 0.6f;
    static constexpr float kMaxDrift = 1.2f;
    static constexpr float kStepInterval = 0.2f;
    static constexpr float kUnset = 9e20f;
    // Flags.
    static constexpr int kMoving = 1;
    static constexpr int kJumping = 2;
    static constexpr int kAutoJumped = 4;

    struct Member {
        AiPlayer* player = nullptr;
        Vec4 nominal{0.0f, 0.0f, 0.0f, 1.0f};
        // Where he stands in the wall (the nominal slot spaced by chance).
        Vec4 place{0.0f, 0.0f, 0.0f, 1.0f};
        int pending = -1;
    };

    // The spot, the goal the attackers attack (its line x and width) and the
    // defending keeper (may be null).
    FreeKickWall(TrSetPiece* owner, const Vec4& spot, float goalLineX, float goalWidth, AiPlayer* keeper);

    // The size: 0 out of shooting range (or for a flat angle far out), else
    // 2 to 6 by distance d to the goal centre and the cosine c of the angle
    // to the pitch's axis; a requested size above 0 (held to 2..4) is the
    // least.
    static int ChooseSize(float d, float c, bool inShootingRange, int requested);
    // ChooseSize from the spot and the attacked goal's centre.
    static int ChooseSize(const Vec4& spot, const Vec4& goalCentre, bool inShootingRange, int requested);

    // The wall's centre, facing and lateral axis for this size: 9.144 m
    // from the spot towards the near-post aim point, its ends slid back
    // onto the pitch.
    void Frame(int wallSize);
    Vec4 Slot(int i) const;
    // The members in order at their slots, each placed 0.6 m (plus up to
    // a fifth of that at random) on from the one before.
    void SetUp(const std::vector<AiPlayer*>& players);

    // One frame of the human's sideways move (-1 none, 0 left, 1 right);
    // answers the direction applied.
    int Move(int direction);
    // Each member a reaction variant (see the source); none while moving,
    // jumping or waiting (answers false then).
    bool ChooseJumps();
    void ApplyJumps();
    // Members who left their role leave the wall; the timers; the pending
    // reactions; the automatic jump once the kick is taken. Answers 0 when
    // the wall has fallen below two members.
    int Update(float dt, int phase);
    // A member keeps his place until the kick is taken and the newest
    // touch is 0.3 s old (0.4 s after a restart shot).
    static bool MayBreak();
    // The reaction test of an end member past whom the ball goes: the
    // draw must exceed this for the save-like reaction (rating 0..100).
    static float ReactionThreshold(int rating);
    void Remove(const AiPlayer* player);
    int IndexOf(const AiPlayer* player) const;
    int Size() const { return static_cast<int>(members.size()); }

    // A sidestep (speed factor 0.15) along the ground direction, standing
    // with the variant after it (the wall's members and the keepers).
    static void SubmitSidestep(AiPlayer* player, const Vec4& direction, int standVariant);
    // The keepers' shared last shuffle direction.
    static int ms_KeeperShuffle;

    TrSetPiece* owner = nullptr;
    std::vector<Member> members;
    Vec4 spot{0.0f, 0.0f, 0.0f, 1.0f};
    AiPlayer* keeper = nullptr;
    float goalLineX = 0.0f;
    float goalWidth = 7.32f;
    Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 facing{1.0f, 0.0f, 0.0f, 0.0f};
    Vec4 axis{0.0f, 0.0f, 1.0f, 0.0f};
    int size = 0;
    int flags = 0;
    int jumpDecision = 0;
    float jumpTime = kUnset;
    float stepTime = kUnset;
    int lastDirection = -1;
    int latched = 0;
    int latchIncreasing = 0;
    float latchDistance = kUnset;
    Vec4 farPoint{kUnset, 0.0f, 0.0f, 1.0f};
    int farPointSet = 0;
};
