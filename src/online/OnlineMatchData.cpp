/*
 * Defines the two match flags, home team and not manager until written.
 */
#include "online/OnlineMatchData.h"

bool OnlineMatchData::m_IsHomeTeam = true;
bool OnlineMatchData::m_IsAManager = false;
