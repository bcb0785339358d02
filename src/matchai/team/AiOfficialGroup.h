// The officials of a match: their group (OFFICIALGROUP), the referee and
// the two linesmen (REFEREEE, LINESMAN) and their roles (ERREFEREE,
// ERLINESMAN).
//
// In these first versions the referee keeps a few metres off the ball on
// the far side and the linesmen follow the ball along their touchlines, each
// in his own half; at restarts each is placed once at his restart point,
// facing the ball.
#pragma once

#include "match/AiBehaviourBases.h"
#include "match/AiExtra.h"
#include "match/AiGroup.h"

class AiOfficialGroup : public AiGroup {
public:
    static constexpr int kClassId = AiClassId::OFFICIALGROUP;
    static constexpr int kOfficials = 3;

    explicit AiOfficialGroup(AiGame* owner);

    // Slot 1: the referee and the two linesmen, placed at their start
    // points; each takes his default role.
    void Load(int groupIndex) override;
    // Slot 6: every official's restart code from the new state's id.
    void OnGameStateChanged(int stateId) override;

    // The restart code of a game-state id; -1 leaves the code unchanged.
    static int RestartCodeOf(int stateId);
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
    explicit AiLinesman(AiGroup* owner);
};

class ErReferee : public AiExtraRole {
public:
    static constexpr int kClassId = AiClassId::ERREFEREE;
    explicit ErReferee(AiExtra* owner);

    void Update() override { UpdatePositioning(); }
    void PositionOpenPlay() override;
    Vec4 GetKickOffPoint() override;
    Vec4 GetGoalKickPoint() override;
    Vec4 GetFreeKickPoint() override;
    Vec4 GetThrowInPoint() override;
    Vec4 GetCornerPoint() override;
    Vec4 GetShootoutPoint() override;
    Vec4 GetFacingPoint(const Vec4& from) override;
};

class ErLinesman : public AiExtraRole {
public:
    static constexpr int kClassId = AiClassId::ERLINESMAN;
    explicit ErLinesman(AiExtra* owner);

    void Update() override { UpdatePositioning(); }
    void PositionOpenPlay() override;
    Vec4 GetKickOffPoint() override;
    Vec4 GetGoalKickPoint() override { return GetKickOffPoint(); }
    Vec4 GetFreeKickPoint() override;
    Vec4 GetThrowInPoint() override { return GetFreeKickPoint(); }
    Vec4 GetCornerPoint() override;
    Vec4 GetShootoutPoint() override;
    Vec4 GetFacingPoint(const Vec4& from) override;

private:
    // -1 for the linesman at -z (index 1), +1 for the one at +z.
    float Side() const;
};

// Installs the factories of the team AI's classes built so far (the
// start-up list runs it after the class table is registered).
void RegisterTeamAiClasses();
