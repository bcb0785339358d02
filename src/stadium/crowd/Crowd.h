// The crowd's animation requests: the crowd reactions ask a number of one
// side's animated crowd figures to celebrate, chant, get angry, gasp at a
// near miss or clap. A new request replaces the side's current one.
//
// The stands' figures are not drawn yet: the request operations only record
// each side's last request and count them, for the figures to carry out
// once they exist.
#pragma once

#include <cstdint>

struct CrowdAnimationRequest {
    std::int32_t active = 0;
    std::int32_t kind = -1;  // category 0 general, 1 celebration, 2 chant, 3 sudden anger, 4 near miss, 5 light clapping
    std::int32_t side = 0;
    std::int32_t allGroups = 0;
    std::uint8_t groupsDone = 0;
    std::int8_t exciteLevel = -1;
    std::int8_t happyLevel = -1;
    std::uint8_t groupsWanted = 0;
};

class Crowd {
public:
    static constexpr int kFigures = 8;

    static void RequestGeneral(int side);
    static void RequestCelebration(int side, int exciteLevel);
    // groups -1: a draw of 1 to 8.
    static void RequestChant(int side, int groups);
    static void RequestSuddenAnger(int side, int groups);
    static void RequestNearMiss(int side, int groups);
    static void RequestLightClapping(int side, int groups);

    // The side's current request, and how many were made for it since the
    // last reset (side 0 or 1).
    static const CrowdAnimationRequest& GetRequest(int side);
    static int GetRequestCount(int side);
    static void ResetRequests();
};
