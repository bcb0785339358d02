// The ball-user decision object of a player (shared by the roles that use
// it, counted by its users), and the eight rating vectors of the ball-user
// assessments.
//
// This first version holds the user count and the state a rebuilt brain
// takes over; it decides nothing yet.
#pragma once

#include <cstddef>
#include <cstdint>

class AiCharacter;
class AiPlayer;

class BallUserBrain {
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

    AiPlayer* player = nullptr;
    std::uint8_t userCount = 0;
    int decisionState = 0;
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
