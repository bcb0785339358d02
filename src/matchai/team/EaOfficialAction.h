// The officials' signals: the referee's whistle and arm signals and the
// linesmen's flags (EAOFFICIALACTION, EAREFEREESIGNAL, EALINESMANSIGNAL).
//
// In these first versions a signal is an official action that holds its kind,
// its extra value and where it was given, and ends by itself after a second;
// its motion and the referee's whistle come with the officials' animation.
#pragma once

#include "match/AiBehaviourBases.h"

class EaOfficialAction : public AiExtraAction {
public:
    static constexpr float kSignalSeconds = 1.0f;

    EaOfficialAction(AiExtra* official, int signalKind, int signalExtra);
    // Deletes a follow-up that never started.
    ~EaOfficialAction() override;
    // Ends the action once it has run for kSignalSeconds.
    void Update() override;

    // The officials' group member of the index (0 the referee, 1 and 2 the
    // linesmen), null without officials.
    static AiExtra* GetOfficial(int index);

    int kind;
    // For the direction signals: 1 towards +x, 0 towards -x.
    int extra;
    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
};

class EaRefereeSignal : public EaOfficialAction {
public:
    static constexpr int kClassId = AiClassId::EAREFEREESIGNAL;

    EaRefereeSignal(AiExtra* official, int signalKind, int signalExtra);

    // With officials only: a new signal of the kind for the referee (the
    // group's first member), started as his current action; a follow-up kind
    // other than -1 chains a second signal with the same position and extra.
    static void Issue(int signalKind, int followUpKind, const Vec4& where, int signalExtra);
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
};
