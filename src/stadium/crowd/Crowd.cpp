#include "stadium/crowd/Crowd.h"

#include "render/PresentationRandom.h"

namespace {

CrowdAnimationRequest s_Requests[2];
int s_Counts[2] = {0, 0};

void Set(int side, int kind, int groups, int exciteLevel)
{
    if (side != 0 && side != 1) {
        return;
    }
    CrowdAnimationRequest& r = s_Requests[side];
    r.active = 1;
    r.kind = kind;
    r.side = side;
    r.groupsDone = 0;
    r.exciteLevel = static_cast<std::int8_t>(exciteLevel);
    r.happyLevel = -1;
    r.groupsWanted = static_cast<std::uint8_t>(groups);
    ++s_Counts[side];
}

}  // namespace

void Crowd::RequestGeneral(int side) { Set(side, 0, kFigures, -1); }

void Crowd::RequestCelebration(int side, int exciteLevel) { Set(side, 1, kFigures, exciteLevel); }

void Crowd::RequestChant(int side, int groups)
{
    Set(side, 2, groups == -1 ? int(PresentationRandom::IntFastRand(8)) + 1 : groups, 1);
}

void Crowd::RequestSuddenAnger(int side, int groups) { Set(side, 3, groups, 1); }

void Crowd::RequestNearMiss(int side, int groups) { Set(side, 4, groups, 1); }

void Crowd::RequestLightClapping(int side, int groups) { Set(side, 5, groups, 1); }

const CrowdAnimationRequest& Crowd::GetRequest(int side) { return s_Requests[side == 1 ? 1 : 0]; }

int Crowd::GetRequestCount(int side) { return side == 0 || side == 1 ? s_Counts[side] : 0; }

void Crowd::ResetRequests()
{
    for (int side = 0; side < 2; ++side) {
        s_Requests[side] = CrowdAnimationRequest{};
        s_Requests[side].side = side;
        s_Counts[side] = 0;
    }
}
