// The cross (PACROSS): an air pass from a wide position into the area in
// front of the attacked goal. Its default target lies along a direction of
// its own towards the goal; when it looks for a receiver it searches the
// team-mates standing in a band in front of the goal (first a high band
// played to the head, then a low one played to the feet) and aims at a
// spot on one player's run towards the goal. The flight times and
// distances come from five curve rows of 14 values (5 m bands), one set
// per cross style.
#pragma once

#include "matchai/onball/PaAirPass.h"

class AiPlayer;

class PaCross : public PaAirPass {
public:
    static constexpr int kStyles = 3;
    static constexpr int kRows = 5;
    // The flight-curve rows by style: row 1 low times (s), row 2 high
    // distances (m), row 3 high times (s), row 4 values (m), row 5 times (s).
    static const float kCurveRows[kStyles][kRows][kRowValues];
    static constexpr float kDefaultRange[2] = {20.0f, 70.0f};
    // The search bands: the players' distance from the goal line, and the
    // window of the target's distance from his goal point.
    struct SearchBandLimits {
        float player[2];
        float target[2];
    };
    static constexpr SearchBandLimits kHighBand{{6.0f, 27.0f}, {3.0f, 13.0f}};
    static constexpr SearchBandLimits kLowBand{{8.0f, 35.0f}, {4.0f, 20.0f}};
    static constexpr float kAimSpread = 0.17f;
    static constexpr int kMaxCandidates = 16;

    explicit PaCross(AiCharacter* owner);

    // Both distance ranges become the pair (motion code 16); without one,
    // the default (20, 70) m.
    void SetRanges(const float* pair);
    // The style for a pad's sideways input s (mirrored by wing: negated for
    // a crosser at z < 0): 2 below -0.33, 0 above 0.33, else 1.
    static int StyleFromStick(float stickZ, float crosserZ);
    // The style from the stick when one is set, else from the brain's cross
    // option (1 without one).
    int ChooseStyle();
    // The motion code for a planned target: 21 when the target stays more
    // than 5 m on the crosser's side of the centre line, 1 when more than
    // 12 m beyond it, else the code as it is.
    static int MotionCodeForTarget(int code, float targetZ, float contactZ);
    // A row's value at a distance, with the distance held to the default
    // range's far end.
    static float BandValue(const float* row, float distance);

    int PlanPass(const Vec4& direction, float power) override;
    // The plan-less target, kept a metre inside the pitch.
    void ChooseTarget(Vec4& out, Vec4 direction) override;
    void SetAimSpread(float power) override;
    int ReplanForReceiver(float time) override;
    void ComputeLaunch(BallLaunch& record) override;
    int HeightClass() const override { return 2; }
    float TravelTime(float distance) override;
    int MakePlayPlan(float time) override;

    // Reads the style's rows at both ends of the target range.
    void SetUpBands();
    // The receiver and his target, or null.
    AiPlayer* FindTarget(Vec4& out);
    float CrossHeading(float zMid) const;
    // The team-mates in the player band and in the cone in front of the
    // goal, in team order; the count.
    int ReceiverCandidates(const float window[2], const float playerBand[2], AiPlayer** out) const;
    // The best candidate and his target, or null.
    AiPlayer* TargetSearch(AiPlayer* const* candidates, int count, const float window[2], const float targetWindow[2],
                           Vec4& out) const;
    AiPlayer* SearchBand(const float window[2], const SearchBandLimits& band, Vec4& out);
    // Where a candidate at his position gets to on his way towards t0
    // within the cross's travel time.
    Vec4 RunReach(const AiPlayer* him, const Vec4& t0) const;

    // The attacked goal line's x for the crosser.
    float AttackedGoalLineX() const;

    int crossStyle = -1;
    Vec4 crossDirection{-9e20f, -9e20f, -9e20f, 1.0f};
    Vec4 stickDirection{-9e20f, -9e20f, -9e20f, 1.0f};
    float goalLineX = 0.0f;
    float lowTimes[2] = {-9e20f, -9e20f};
    float highDistances[2] = {-9e20f, -9e20f};
    float highTimes[2] = {-9e20f, -9e20f};
    float row4Values[2] = {-9e20f, -9e20f};
    float row5Times[2] = {-9e20f, -9e20f};
    float leastDistance = 0.0f;
    const float* curveRows[kRows] = {};

    // What the last search saw (the tools print it): the band (0 high, 1
    // low, -1 none found), its z window and the candidates of that band.
    int searchedBand = -1;
    float searchedWindow[2] = {0.0f, 0.0f};
    int searchedCandidates = 0;
};

void RegisterCrossClass();
