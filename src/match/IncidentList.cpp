#include "match/IncidentList.h"

#include "match/AiObject.h"

#include <new>

IncidentList* IncidentList::ms_pInstance = nullptr;

IncidentList* IncidentList::Create()
{
    if (ms_pInstance == nullptr) {
        if (void* block = AiAlloc(sizeof(IncidentList))) {
            ms_pInstance = new (block) IncidentList;
        }
    }
    return ms_pInstance;
}

void IncidentList::Destroy()
{
    if (ms_pInstance != nullptr) {
        ms_pInstance->~IncidentList();
        AiFree(ms_pInstance);
        ms_pInstance = nullptr;
    }
}

// Until the incidents are built on the list, what the ball raises is dropped.
void AiRaiseGoalIncident(AiPlayer*) {}

void AiRaiseBallOutIncident(AiPlayer*) {}

void AiRaiseOffsideIncident(int) {}

int AiIsAnyTeamMateOffside(int) { return 0; }
