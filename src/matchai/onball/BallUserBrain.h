// The ball-user decision object of a player (shared by the roles that use
// it, counted by its users), and the eight rating vectors of the ball-user
// assessments.
//
// This first version holds the user count, the state a rebuilt brain takes
// over and the brain's memory of the other players (its mental map, whose
// focus it sets when it is made); it decides nothing yet.
#pragma once

#include "matchai/team/openplay/MentalMap.h"

#include <cstddef>
#include <cstdint>

class AiCharacter;
class AiPlayer;

class BallUserBrain : public MentalMapOwner {
public:
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* block) noexcept;

    // A new brain for the player, on the match engine's heap.
    static BallUserBrain* CreateFor(AiPlayer* player);

    // The per-frame step and the world update (a character touched the ball).
    void Update() {}
    void UpdateWorld(AiCharacter* other) { (void)other; }
    // Takes over the decision state of the brain it replaces.
    void CopyStateFrom(const BallUserBrain& other) { decisionState = other.decisionState; }

    std::uint8_t userCount = 0;
    int decisionState = 0;
    MentalMap mentalMap;
};

class BallUserRatingVectors {
public:
    static constexpr int kVectors = 8;

    static void Create();
    static void Destroy();
    static bool Exists() { return ms_pVectors != nullptr; }

private:
    static float (*ms_pVectors)[4];
};
