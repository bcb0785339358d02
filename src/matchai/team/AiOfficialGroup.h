// The officials of a match: their group (OFFICIALGROUP), the referee and
// the two linesmen (REFEREEE, LINESMAN) and their roles (ERREFEREE,
// ERLINESMAN).
//
// The referee follows play ten metres off the ball and steps up-field when a
// keeper holds it; each linesman patrols his own touch line in his own half,
// level with the last defender but one. At restarts each takes his
// set-piece point once, facing the ball (the linesmen face into the pitch).
#pragma once

#include "match/AiBehaviourBases.h"
#include "match/AiExtra.h"
#include "match/AiGroup.h"

class AiOfficialGroup : public AiGroup {
public:
    static constexpr int kClassId = AiClassId::OFFICIALGROUP;
    static constexpr int kOfficials = 3;

    explicit AiOfficialGroup(AiGame* owner);

    // Slot 1: the members made when there are none yet.
    void Load(int groupIndex) override;
    // The referee and the two linesmen, placed at their start points; each
    // takes his default role.
    virtual void CreateMembers();
    // Slot 6: every official's positioning mode from the new state's id.
    void OnGameStateChanged(int stateId) override;

    // The positioning mode of a game-state id; -1 leaves the mode unchanged.
    static int ModeOf(int stateId);
};

class AiOfficial : public AiExtra {
public:
    explicit AiOfficial(AiGroup* owner);
    // The current action, when there is one, is finished (its follow-up
    // starts, else the role resumes).
    void EndCurrentAction();
};

class AiReferee : public AiOfficial {
public:
    explicit AiReferee(AiGroup* owner);
};

class AiLinesman : public AiOfficial {
public:
    AiLinesman(AiGroup* owner, int sideValue);
    // 0 the first linesman, 1 the second.
    int side = 0;
};

class ErReferee : public AiExtraRole {
public:
    static constexpr int kClassId = AiClassId::ERREFEREE;
    explicit ErReferee(AiExtra* owner);

    // A referee without a motion yet stands at his kick-off point facing the
    // ball; he starts in open play.
    void Enter() override;
    // On even frames: the end-of-period signal when the end is near, else
    // the positioning.
    void Update() override;
    // Ten metres off the ball, a radian off its line on his side; a step
    // up-field when a keeper holds it.
    void PositionOpenPlay() override;
    Vec4 GetKickOffPoint() override;
    Vec4 GetGoalKickPoint() override;
    Vec4 GetFreeKickPoint() override;
    Vec4 GetThrowInPoint() override;
    Vec4 GetCornerPoint() override;
    Vec4 GetShootoutPoint() override;
    Vec4 GetFacingPoint(const Vec4& from) override;

    // Arriving from the walk off, he stands where he is.
    int Idle() override;

    // Where open play sends him now.
    Vec4 OpenPlayTarget() const;
    // 1 on the rare frame the end of the period is near enough to signal.
    static int IsPeriodEndNear();
};

class ErLinesman : public AiExtraRole {
public:
    static constexpr int kClassId = AiClassId::ERLINESMAN;
    explicit ErLinesman(AiExtra* owner);

    // In a restart, or without a motion yet, he stands at his standard
    // point facing into the pitch; he starts in open play.
    void Enter() override;
    // The positioning on odd frames.
    void Update() override;
    // Towards his standard point at most every 0.25 s.
    void PositionOpenPlay() override;
    Vec4 GetKickOffPoint() override;
    Vec4 GetGoalKickPoint() override { return GetKickOffPoint(); }
    Vec4 GetFreeKickPoint() override;
    Vec4 GetThrowInPoint() override;
    Vec4 GetCornerPoint() override;
    Vec4 GetShootoutPoint() override;
    Vec4 GetFacingPoint(const Vec4& from) override;

    // On his touch line level with the followed team's last defender but
    // one, never beyond the halfway line.
    Vec4 GetStandardPoint() const;

private:
    // +1 for the first linesman (the +z touch line), -1 for the second.
    float Side() const;
    float TouchLineOffset() const;
};

// Installs the factories of the team AI's classes built so far (the
// start-up list runs it after the class table is registered).
void RegisterTeamAiClasses();
