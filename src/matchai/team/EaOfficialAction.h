// The officials' signals: the referee's whistle and arm signals and the
// linesmen's flags (EAOFFICIALACTION, EAREFEREESIGNAL, EALINESMANSIGNAL).
//
// A signal is an official action that plays one motion plan (kind 26 for
// the referee, 27 for a linesman) and ends when the motion ends. A plan the
// motion system refuses leaves the action without one: it then lasts until
// a stoppage ends it.
#pragma once

#include "match/AiBehaviourBases.h"

namespace MotionUnit {
class CServerSidePlan;
}

class EaOfficialAction : public AiExtraAction {
public:
    EaOfficialAction(AiExtra* official, int signalKind, int signalExtra);
    // Deletes a follow-up that never started.
    ~EaOfficialAction() override;
    // Builds the plan and submits it when the motion system accepts it.
    void Enter() override;
    // Lets go of the plan.
    void Exit() override;
    // The signal's motion ended: the action ends (its follow-up starts, else
    // the role resumes).
    int Idle() override;

    // The plan of the signal, null when it was refused; the action holds
    // one reference to it.
    virtual MotionUnit::CServerSidePlan* BuildPlan() = 0;
    // The way the signal points.
    virtual Vec4 GetSignalDirection() const;
    virtual float GetPlanSpeed() const { return 1.0f; }

    // The officials' group member of the index (0 the referee, 1 and 2 the
    // linesmen), null without officials.
    static AiExtra* GetOfficial(int index);

    int kind;
    // For the direction signals: 1 towards +x, 0 towards -x.
    int extra;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    MotionUnit::CServerSidePlan* plan = nullptr;

protected:
    // A new plan of the motion kind for the official, with one reference
    // for this action; null without a plan pool.
    MotionUnit::CServerSidePlan* NewPlan(int motionKind);
    // The plan is started; a refused one is released and null answered.
    MotionUnit::CServerSidePlan* Started(MotionUnit::CServerSidePlan* built);
};

class EaRefereeSignal : public EaOfficialAction {
public:
    static constexpr int kClassId = AiClassId::EAREFEREESIGNAL;

    EaRefereeSignal(AiExtra* official, int signalKind, int signalExtra);
    // Puts the whistle away when the action goes without its exit.
    ~EaRefereeSignal() override;

    // With officials only: a new signal of the kind for the referee (the
    // group's first member), started as his current action; a follow-up kind
    // other than -1 chains a second signal with the same position and extra.
    static void Issue(int signalKind, int followUpKind, const Vec4& where, int signalExtra);

    // The plan, then the whistle shown in the hand of the signal.
    void Enter() override;
    // The plan released, the whistle put away.
    void Exit() override;
    // Kind 26, stand variant 14, the signal kind in parameter 6, pointing
    // along GetSignalDirection while facing GetFacing.
    MotionUnit::CServerSidePlan* BuildPlan() override;
    // Kind 13 (a corner) points at the corner flag of the signal's quarter,
    // kind 12 (a goal kick) into the goal area of its end, the others along
    // the x axis the way the restart goes.
    Vec4 GetSignalDirection() const override;
    // Along the x axis towards the ball.
    Vec4 GetFacing() const;
    Vec4 GetOrigin() const;

    // 1 when the signal points to the positive side of the facing (the
    // signed angle from the direction to the facing lies in (0, pi)).
    int hand = 0;

private:
    int whistleShown = 0;
};

class EaLinesmanSignal : public EaOfficialAction {
public:
    static constexpr int kClassId = AiClassId::EALINESMANSIGNAL;

    EaLinesmanSignal(AiExtra* official, int signalKind, int signalExtra);

    // With officials only: the linesman of the position (by z for kind 3, z >
    // 0 the first; by x for the others, x > 0 the first) starts a signal of
    // the kind unless he is already giving one.
    static void Issue(int signalKind, const Vec4& where, int signalExtra);
    // The linesman Issue would choose, null without officials.
    static AiExtra* ChooseLinesman(int signalKind, const Vec4& where);

    // Kind 27, stand variant 15 (16 on the -z touch line), the signal kind
    // in parameter 7, the flag along GetSignalDirection, at GetStandPoint.
    MotionUnit::CServerSidePlan* BuildPlan() override;
    // On his own touch line: 3 m from the end line of his half for kinds 2
    // and 4, else level with the signal.
    Vec4 GetStandPoint() const;
};
