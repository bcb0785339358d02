/*
 * Starts or stops a task only when its mask's answer to the game state changes.
 */
#include "app/Task.h"

void Task::OnGameStateChange(std::uint32_t newBits, std::uint32_t /*oldBits*/) {
    int wanted = (newBits & m_Mask) != 0 ? 1 : 0;
    if (wanted == m_Active) return;
    if (m_Active)
        Deactivate();
    else
        Activate();
}
