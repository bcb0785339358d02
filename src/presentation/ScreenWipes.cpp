#include "presentation/ScreenWipes.h"

#include <cstdio>

ScreenWipes* ScreenWipes::ms_pInstance = nullptr;

ScreenWipes* ScreenWipes::Create() {
    Destroy();
    ms_pInstance = new ScreenWipes;
    MatchPresentationLink::SetWipes(ms_pInstance);
    return ms_pInstance;
}

void ScreenWipes::Destroy() {
    MatchPresentationLink::SetWipes(nullptr);
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

void ScreenWipes::Start(int slot) {
    if (ms_pInstance == nullptr || slot < 0 || slot >= kSlots) return;
    ms_pInstance->m_LastStarted = slot;
    ++ms_pInstance->m_Starts;
    ms_pInstance->m_Pending = true;
}

void ScreenWipes::SetSlot(int slot, const char* file, int kind) {
    if (slot < 0 || slot >= kSlots) return;
    std::snprintf(m_Slots[slot].file, kNameLength, "%s", file ? file : "");
    m_Slots[slot].kind = kind;
}

const char* ScreenWipes::GetFile(int slot) const { return slot >= 0 && slot < kSlots ? m_Slots[slot].file : ""; }
int ScreenWipes::GetKind(int slot) const { return slot >= 0 && slot < kSlots ? m_Slots[slot].kind : 0; }
