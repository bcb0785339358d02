// The motion instance a clip player is made for: what the players ask of
// it. The motion kinds and the owner's speed; the instances themselves
// (single clips, dynamic runs, steered sequences) build on this.
#pragma once

class MotionBase {
public:
    enum Kind : int { kDynamicRun = 0, kSingleClip = 1, kSequence = 2 };

    virtual ~MotionBase() = default;
    virtual int Kind() const = 0;

    float speed = 0.0f;  // the owner's speed, m/s
    float scale = 1.0f;  // the clip scale: speeds of the clips are divided by it
};
