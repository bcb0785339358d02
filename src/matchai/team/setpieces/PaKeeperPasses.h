// The keeper's passes out of his hands: the air pass (kick out, long throw,
// punt, drop to his feet) and the ground pass (short throw). Until the
// release the ball stays in his hands; a release that the animation does not
// deliver in time is made by the clock.
#pragma once

#include "matchai/onball/PaAirPass.h"
#include "matchai/onball/PaGroundPass.h"

namespace PaKeeperPass {

// Release styles.
enum Style { kLongThrow = 4, kShortThrow = 5, kKick = 6, kDrop = 7 };
// The release comes at the latest this long after the pass began.
constexpr float kReleaseDeadline = 1.0f;

// The distance of a keeper pass: with a target point its distance held
// within the range, else the range's share by power (0..1).
float DistanceFor(const float range[2], float power, float toTarget, bool toPoint);

}  // namespace PaKeeperPass

class PaKeeperAirPass : public PaAirPass {
public:
    explicit PaKeeperAirPass(AiCharacter* owner);
    // Aims the pass at the target (toPoint) or along the direction to it;
    // false when it cannot be planned.
    bool SetUp(float minRange, float maxRange, float power, int style, const Vec4& target, bool toPoint);
    void Update() override;
    void ChooseTarget(Vec4& out, Vec4 direction) override;

    float distanceRange[2] = {0.0f, 0.0f};
    int releaseStyle = PaKeeperPass::kKick;
    float releasePower = 1.0f;
    float targetDistance = -1.0f;
    bool aimedAtPoint = false;
};

class PaKeeperGroundPass : public PaGroundPass {
public:
    explicit PaKeeperGroundPass(AiCharacter* owner);
    bool SetUp(float minRange, float maxRange, float power, int style, const Vec4& target, bool toPoint);
    void Update() override;
    void ChooseTarget(Vec4& out, Vec4 direction) override;

    float distanceRange[2] = {0.0f, 0.0f};
    int releaseStyle = PaKeeperPass::kShortThrow;
    float releasePower = 1.0f;
    float targetDistance = -1.0f;
    bool aimedAtPoint = false;
};
