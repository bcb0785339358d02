// The stoppages inside a period that show a presentation: a goal, a booking
// (with the stretcher for an injured player) and the substitutions. Each
// stops the displayed clock while it runs. The goal and the booking put an
// automatic replay between themselves and the restart they hold.
#pragma once

#include <cstdint>

#include "foundation/MathUtil.h"
#include "matchai/team/flow/GsCutscene.h"
#include "matchai/team/flow/PrCutscene.h"

class GsBooking : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSBOOKING;
    // The stretcher cut-scene queued after the booking's own.
    static constexpr int kStretcherCutscene = 39;

    explicit GsBooking(AiGame* owner);
    // The stretcher decision, then the replay put in front of the restart.
    void Enter() override;
    AiCharacter* GetFocusCharacter() override;
    int CanSkip(int teamIndex) override;
    AiPlayer* ChooseActor(int kind) override;
    int GetSubjectTeam() override;
    int GetCutsceneId() override;
    // A booked player the team manager has sent off leaves the pitch; normal
    // play when no restart is pending.
    void PrepareNextState() override;

    // The cut-scene of a booking kind (1 dive, 2 foul, 4 the third player
    // incident), its flag and the booked player's discipline value (1-3);
    // -1 when none plays.
    static int CutsceneIdFor(int kind, int flag, int discipline);

    // Set from the incident: the booked player is its offender, the fouled
    // player its victim, the booking flag its from-dive flag (kind 2 only).
    AiPlayer* bookedPlayer = nullptr;
    AiPlayer* fouledPlayer = nullptr;
    int bookingKind = 0;
    int bookingFlag = 0;
    int stretcher = 0;
};

class GsGoalScored : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSGOALSCORED;
    static constexpr int kVariants = 5;

    explicit GsGoalScored(AiGame* owner);
    // The celebration variant drawn, then the replay put in front of the
    // restart.
    void Enter() override;
    AiCharacter* GetFocusCharacter() override;
    int CanSkip(int teamIndex) override;
    AiPlayer* ChooseActor(int kind) override;
    int GetSubjectTeam() override;
    int GetCutsceneId() override;
    // Normal play when no restart is pending.
    void PrepareNextState() override;

    // The scorer's team-mate whose touch set up the goal, null when none.
    AiPlayer* FindAssist() const;
    // The camera's test (its position, then its target, in metres): 1 when
    // the camera stands inside the net the ball went into, where the
    // recorded frames would show the goal from within its netting. The
    // target does not change the answer.
    int TestCameraValues(const float camera[6]) const;

    AiPlayer* scorer = nullptr;
    int ownGoal = 0;
    int celebrationVariant = 1;
    // The goal's record as the match administration holds it (the scorer's
    // id, the minute, the own-goal and penalty marks); 0 when it was not
    // recorded.
    std::uint32_t goalRecord = 0;
};

class GsSubstitution : public GsCutscene {
public:
    static constexpr int kClassId = AiClassId::GSSUBSTITUTION;

    explicit GsSubstitution(AiGame* owner);
    void Enter() override;
    // The substitution step once (second frame, or when waiting for the
    // walk-off's people models, once the cut-scene manager is idle).
    void Update() override;
    AiCharacter* GetFocusCharacter() override { return nullptr; }
    AiPlayer* ChooseActor(int kind) override;
    int GetSubjectTeam() override { return subjectTeam; }
    int GetCutsceneId() override { return waitForPeopleAssets != 0 ? 40 : 29; }
    // The substitutions are applied to the team sheets.
    void PrepareNextState() override;

    int subjectTeam = 0;
    int prepared = 0;
    int frameCounter = 0;
    AiPlayer* walkingOffPlayer = nullptr;

private:
    void RunSubstitutionStep();
};

// The point where a player of the team lines up to celebrate: by the
// celebration variant (1-5, anything else as 3), his index (0-10), his
// team's end and the pitch's length and width.
Vec4 CelebrationLineUpPoint(int variant, int index, int end, float length, float width);

class PrGoalScored : public PrCutscene {
public:
    static constexpr int kClassId = AiClassId::PRGOALSCORED;
    explicit PrGoalScored(AiCharacter* owner);
    // The scorer and the team-mates near him line up to celebrate; after an
    // own goal the opponent who touched it last celebrates; everybody else
    // walks back to his place.
    void ChooseCutsceneTarget() override;

    // -1 none, 1 or 2.
    int celebrationStyle = -1;

private:
    int DrawStyle(float threshold) const;
};

class PrBooking : public PrCutscene {
public:
    static constexpr int kClassId = AiClassId::PRBOOKING;
    explicit PrBooking(AiCharacter* owner);
    // Players near the booked player or the referee gather round the
    // referee; the rest stay where they are.
    void ChooseCutsceneTarget() override;
};

class PrSubstitution : public PrCutscene {
public:
    static constexpr int kClassId = AiClassId::PRSUBSTITUTION;
    explicit PrSubstitution(AiCharacter* owner);
    // Everybody stands; the player going off is moved out of view beside
    // the touch line.
    void Enter() override;
    void ChooseCutsceneTarget() override {}
};
