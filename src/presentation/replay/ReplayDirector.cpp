#include "presentation/replay/ReplayDirector.h"

int ReplayDirector::ms_RequestedKind = ReplayDirector::kGoal;
int ReplayDirector::ms_RequestedTeam = -1;

void ReplayDirector::Request(int kind, int team) {
    ms_RequestedKind = kind;
    ms_RequestedTeam = team;
}

void ReplayDirector::Start(int pass, bool) {
    m_Kind = ms_RequestedKind;
    m_Pass = pass;
    m_Speed = kPassSpeed;
}
