// The animation engine's object for a match: it owns the pool of motion
// plans, takes submitted plans over and moves every character by its
// current plan once per frame, after the match engine's update.
//
// This first engine moves a character straight towards its plan's target at
// the plan's speed: locomotion towards the destination, the target point or
// the target character; stick runs along the plan's direction; stands stop.
// The motion database, the clip players and the contact table come with the
// animation engine proper.
#pragma once

class AiCharacter;

class AnimManager {
public:
    // Builds the plan pool (once per run) and becomes the instance.
    AnimManager();
    // Destroys every live plan; clears the instance.
    ~AnimManager();
    AnimManager(const AnimManager&) = delete;
    AnimManager& operator=(const AnimManager&) = delete;

    static AnimManager* Instance() { return ms_pInstance; }

    // One frame: plans nobody holds are destroyed, submitted plans take
    // over, then every character of the motion table moves by its plan.
    void Update();
    // Stops every plan of the character: the character loses its current
    // plan and each plan loses the reference its submission gave it.
    void CancelPlansOf(AiCharacter* character);

    unsigned GetFrame() const { return m_frame; }
    // Live plans (tests and leak checks).
    static int CountPlans();

private:
    void TakeOver();
    void Advance(float dt);

    unsigned m_frame = 0;

    static AnimManager* ms_pInstance;
};
