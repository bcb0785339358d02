#include "gamedata/records/SeasonAdmin.h"

SeasonAdmin gSeason;
SeasonAdmin* gpSeason = &gSeason;

const Competition* SeasonAdmin::GetCompetition(unsigned id) const {
    if (id == 255) return m_Competitions.empty() ? nullptr : &m_Competitions.front();
    for (const Competition& c : m_Competitions)
        if (c.m_CompetitionId == id) return &c;
    return nullptr;
}
