#include "career/MatchSimulation.h"

MatchSimulation* MatchSimulation::ms_pInstance = nullptr;

void MatchSimulation::Load() {
    if (ms_pInstance == nullptr) ms_pInstance = new MatchSimulation;
    // The simulation probabilities come with the simulation itself.
    ms_pInstance->m_Loaded = true;
}

void MatchSimulation::Unload() {
    if (ms_pInstance) ms_pInstance->m_Loaded = false;
}
