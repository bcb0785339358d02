// The ground pass (PAGROUNDPASS) and the time model that every pass along
// the ground uses: the through pass, the set-piece and kick-off passes and
// the keeper's ground pass derive from it, and the ball-user brain asks the
// model for estimates before any pass exists.
#pragma once

#include "matchai/onball/PaPass.h"

class PaGroundPass : public PaPass {
public:
    explicit PaGroundPass(AiCharacter* owner);

    // The time model (also known as PassTimeCurve): a places the floor
    // between the fastest (0) and the slowest (1) curve, d is the distance,
    // t a proposed time. The time is t held between the floor and the
    // slowest curve, rounded to whole frames, plus 0.000001 s.
    static float FitTravelTime(float a, float d, float t);
    // A passer's pass over d (no passer: middling kick power), never faster
    // than his kick allows nor than t.
    static float TravelTime(const AiPlayer* passer, float d, float t);
    // A ground pass's own time with m as its earliest arrival: slower with
    // space around the pass line, faster with opponents near it.
    static float ChooseTravelTime(const PaPass* pass, float m);

    // The ground pass ignores the distance: ChooseTravelTime with the
    // earliest arrival time.
    float GetTravelTime(float distance) override;
    float TravelTime(float distance) override { return GetTravelTime(distance); }
    // The open-play spread, narrowed by the passer's "PassingVision".
    void SetAimSpread(float power) override;
    int HeightClass() const override { return 1; }
    // The kick-and-run form of the candidate's motion (motion kind 3).
    using PaPass::FillCandidateMotion;
    int FillCandidateMotion(float time);
    // A little back-spin, and side-spin from how far the pass turns away
    // from the passer's facing (none for one-touch kinds 0 and 5).
    void SetSpin() override;
};

// The through ground pass (PATHROUGHGROUNDPASS): played ahead of the
// receiver, its direction turned towards the attack when it is planned.
class PaThroughGroundPass : public PaGroundPass {
public:
    explicit PaThroughGroundPass(AiCharacter* owner);
};
