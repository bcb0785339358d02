#include "matchai/onball/IncidentalActions.h"

void IncidentalActionList::Update() {}

void IncidentalActionList::Release() {}

int IncidentalActionList::GetCount() { return 0; }

void PaIncidental::SpawnForIncident(const AiIncident*, int) {}
