// The tackles (PATACKLE and its kinds PABLOCKTACKLE, PAHOOKTACKLE,
// PASLIDETACKLE, PADELIBERATEFOUL): a defender goes in on the player with
// the ball, or on the ball itself.
//
// This first version is the tackle a defender's pad starts: its set-up takes
// the role's input state, the kind and the role's stance and picks the
// target; the tackler then lunges at the tackle point for the tackle's time
// and the action ends. Winning the ball, fouls and the tackled player's
// reaction come with the full tackles.
#pragma once

#include "matchai/onball/PaOneTime.h"

class AiPlayer;

// The defensive stance a defender's role held when he pressed a tackle
// button: the frame's decision and when it was made.
struct TackleStance {
    int stance = 0;
    float time = -1.0f;
};

class PaTackle : public PaOneTime {
public:
    static constexpr int kClassId = 132;
    // How long a lunge lasts, seconds.
    static constexpr float kDuration = 0.5f;

    PaTackle(AiCharacter* owner, AiPlayer* tackleTarget);

    // The set-up of a tackle from the pad: the role's input-state word, the
    // tackle's class, the role's stance and a time offset (a remote pad's
    // latency, seconds; 0 otherwise). True when the tackle may start.
    bool SetUpFromPad(int inputWord, int classId, const TackleStance& roleStance, float timeOffset);
    // The lunge at the tackle point; the action ends when its time is up.
    void Update() override;
    // 0 deliberate foul, 1 block, 2 hook, 3 slide.
    virtual int GetKindIndex() const = 0;

    // The opponent the tackle goes for; null for the ball only.
    AiPlayer* target;
    Vec4 tacklePoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 direction{0.0f, 0.0f, 0.0f, 0.0f};
    int inputState = 0;
    int kind = 0;
    TackleStance stance;
    float timeOffset = 0.0f;
    // Match time by which the lunge is over (-1: not set up).
    float deadline = -1.0f;
};

class PaBlockTackle : public PaTackle {
public:
    static constexpr int kClassId = 133;
    explicit PaBlockTackle(AiCharacter* owner);
    int GetKindIndex() const override { return 1; }
};

class PaHookTackle : public PaTackle {
public:
    static constexpr int kClassId = 134;
    explicit PaHookTackle(AiCharacter* owner);
    int GetKindIndex() const override { return 2; }
};

class PaSlideTackle : public PaTackle {
public:
    static constexpr int kClassId = 135;
    explicit PaSlideTackle(AiCharacter* owner);
    int GetKindIndex() const override { return 3; }
};

class PaDeliberateFoul : public PaTackle {
public:
    static constexpr int kClassId = 136;
    explicit PaDeliberateFoul(AiCharacter* owner);
    int GetKindIndex() const override { return 0; }
};

// Installs the four kinds' factories in the class registry.
void RegisterTackleClasses();
