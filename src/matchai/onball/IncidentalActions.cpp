#include "matchai/onball/IncidentalActions.h"

void IncidentalActionList::Update() {}

void IncidentalActionList::Release() {}

int IncidentalActionList::GetCount() { return 0; }

void CollisionResponseRegistry::Destroy() {}

void PaIncidental::SpawnForIncident(const AiIncident*, int) {}

int PaIncidental::QueueShootoutCelebration(AiPlayer*, AiCharacter*) { return 0; }

int PaIncidental::QueueNearMiss(AiPlayer*, AiCharacter*) { return 0; }
