// The restart kicks of the restart takers: the restart ground pass, the
// kick-off pass, the throw-in, the restart air pass, the restart cross and
// the goal kick.
// A restart starts from a dead ball the taker already owns: it never
// prepares its motion for a moving ball, never predicts its flight in
// advance, and ignores possession changes while it runs.
#pragma once

#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaCross.h"
#include "matchai/onball/PaGroundPass.h"

namespace RestartKick {

// The x of the corner kick's aim: 35 m along the length axis on the ball's
// side of it.
constexpr float kCornerAimX = 35.0f;
// The goal kick's distance range (metres).
constexpr float kGoalKickRange[2] = {20.0f, 65.0f};

// The restart kick motion shared by the restart passes: motion kind 1 from
// the ball's position, aimed at the pass target (during a corner at
// (+-35, 0, 0) on the ball's side); 1 when it validates and is kept.
int KickMotion(PaPass& pass, float time, int kickStyle);
// The same kick motion of any dead-ball kick at the target; time (seconds
// from now) is the contact's when above 0.
int KickMotionAt(PaOneTime& action, const Vec4& target, int heightClass, int motionStyle, float time, int kickStyle);
// The restart kick motion of a ball in the air: the kick motion, then the
// flight time to the target and the kick prepared; 1 when it was built.
int AirKickMotion(PaPass& pass, float time, int kickStyle);
// The restart kicks' constructor settings: the taker has the ball, no
// preparation and no advance prediction.
void TakeBall(PaOneTime& kick);
// The throw-in assessment's rating term d^2 / a + b; with a = 0 the term
// is b.
float QuadraticRating(float d, float a, float b);

}  // namespace RestartKick

class PaSetPieceGroundPass : public PaGroundPass {
public:
    static constexpr float kRange[2] = {5.0f, 35.0f};

    explicit PaSetPieceGroundPass(AiCharacter* owner);
    void Enter() override;
    void OnPossessionChange(int gained) override { (void)gained; }
    int BuildKickMotion(float time) override;
};

class PaKickOffPass : public PaSetPieceGroundPass {
public:
    explicit PaKickOffPass(AiCharacter* owner);
    int BuildKickMotion(float time) override;
    // Predicts the pass's flight with the kick-off's factors.
    void ComputeLaunch(BallLaunch& record) override;
    // A ball someone else has played since the pass began is not struck.
    void Kick() override;

private:
    float startTouchTime = -1.0f;
};

class PaSetPieceAirPass : public PaAirPass {
public:
    explicit PaSetPieceAirPass(AiCharacter* owner);
    void Enter() override;
    void OnPossessionChange(int gained) override { (void)gained; }
    int BuildKickMotion(float time) override;
};

// The cross of a corner or wide free kick, with the restart kick motion.
class PaSetPieceCross : public PaCross {
public:
    // The restart's cross mode: the flight rows of the far, high cross.
    static constexpr int kRestartMode = 2;

    explicit PaSetPieceCross(AiCharacter* owner);
    // The cross style and its flight rows (0 .. 2).
    void SetCrossMode(int mode);
    void Enter() override;
    void OnPossessionChange(int gained) override { (void)gained; }
    int BuildKickMotion(float time) override;
};

class PaGoalKick : public PaSetPieceAirPass {
public:
    explicit PaGoalKick(AiCharacter* owner);
};

class PaThrowIn : public PaAirPass {
public:
    // Throws farther than this (squared, 12 m) take the long throw's time.
    static constexpr float kLongThrowSquared = 144.0f;

    explicit PaThrowIn(AiCharacter* owner);
    void Enter() override;
    void Update() override;
    void OnPossessionChange(int gained) override { (void)gained; }
    int BuildKickMotion(float time) override;
    float TravelTime(float distance) override;
};
