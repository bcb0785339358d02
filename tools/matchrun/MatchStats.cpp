/*
 * Turns one match into a row of figures and prints a table of such rows. Calls from the match
 * runner are passed on to m_Play, which tallies the play itself, while two handlers held in
 * gEventManager's lists count incidents and restarts straight into row. OnMatchEnd then copies the
 * tallies, the score and the saves in beside those live counts, so row is complete only after it
 * has run. Print needs no match: it works on rows the caller has collected.
 */
#include "MatchStats.h"

#include "app/MatchLog.h"
#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiIncident.h"
#include "match/AiTeam.h"
#include "foundation/EventManager.h"
#include "matchai/team/setpieces/GsSetPiece.h"

// The handlers are bound to this object's address, so they must leave the global lists before it
// dies, even when OnMatchEnd never ran.
MatchStats::~MatchStats() { Unsubscribe(); }

void MatchStats::Unsubscribe()
{
    // Both OnMatchEnd and the destructor come here; the flag makes the second call do nothing.
    if (!m_Subscribed) return;
    HandlerList::Remove(gEventManager.m_IncidentEvents, m_IncidentHandler);
    HandlerList::Remove(gEventManager.m_GameStateChangeEvents, m_StateHandler);
    m_Subscribed = false;
}

void MatchStats::OnMatchBuilt(MatchLog& log)
{
    m_Play.OnMatchBuilt(log);
    // A repeated call still reaches m_Play, but must not add the handlers to the lists again.
    if (m_Subscribed) return;
    StorableHandlerMaker::ConstructHandlerImpl(m_IncidentHandler, this, &MatchStats::OnIncident);
    StorableHandlerMaker::ConstructHandlerImpl(m_StateHandler, this, &MatchStats::OnStateChange);
    HandlerList::Add(gEventManager.m_IncidentEvents, m_IncidentHandler);
    HandlerList::Add(gEventManager.m_GameStateChangeEvents, m_StateHandler);
    m_Subscribed = true;
}

void MatchStats::OnIncident(const void* event)
{
    const auto* report = static_cast<const IncidentReport*>(event);
    // The index goes straight into row.teams, which has two entries, so a report for neither team
    // is dropped here.
    if (report == nullptr || report->teamIndex < 0 || report->teamIndex > 1) return;
    Team& team = row.teams[report->teamIndex];
    // As the log's FOUL and CARD lines count them.
    if (MatchLog::IsFoulCommitted(*report)) ++team.fouls;
    // The tests are independent, not a chain: one report may raise more than one count.
    if (MatchLog::IsCard(*report)) ++team.cards;
    if (report->eventKind == 1) ++team.offsides;
}

void MatchStats::OnStateChange(const void* event)
{
    const auto* e = static_cast<const GameStateChangeEvent*>(event);
    const AiGame* game = gAiGame;
    if (e == nullptr || (e->newId != AiClassId::GSCORNER && e->newId != AiClassId::GSTHROWIN) || game == nullptr) return;
    // The restart is the team's of the new state.
    if (IsA(game->gameState, AiClassId::GSSETPIECE) == 0) return;
    // The cast holds only because of the IsA test above. The team comes from the game's current
    // state, not from the event, so the count relies on the new state being in place already.
    const AiTeam* team = static_cast<const GsSetPiece*>(game->gameState)->team;
    if (team == nullptr || (team->index != 0 && team->index != 1)) return;
    Team& counts = row.teams[team->index];
    ++(e->newId == AiClassId::GSCORNER ? counts.corners : counts.throwIns);
}

void MatchStats::OnMatchEnd(MatchLog& log)
{
    // m_Play closes its tallies before they are read below.
    m_Play.OnMatchEnd(log);
    Unsubscribe();
    const long possession = m_Play.Tally(0).possessionFrames + m_Play.Tally(1).possessionFrames;
    for (int t = 0; t < 2; ++t) {
        const MatchEventLog::TeamTally& play = m_Play.Tally(t);
        Team& team = row.teams[t];
        team.goals = t == 0 ? gMatchAdmin.m_HomeGoals : gMatchAdmin.m_AwayGoals;
        team.shots = play.shots;
        team.onTarget = play.onTarget;
        team.passes = play.passes;
        team.completed = play.completed;
        team.dribbles = play.dribbles;
        team.headers = play.headers;
        team.handballs = play.handballs;
        team.saves = log.m_ShotsSaved[t];
        // Shares of the frames either side had the ball: 300 against 100 gives 75 and 25. With no
        // such frames both sides get 50.
        team.possession = possession > 0 ? 100.0 * double(play.possessionFrames) / double(possession) : 50.0;
    }
    row.stalls = m_Play.Stalls();
}

void MatchStats::Print(std::FILE* out, const std::vector<Row>& rows)
{
    // The columns, each "home-away": its title, its figure in a row's
    // values and whether it is a percentage.
    struct Column {
        const char* title;
        int figure;
        bool percent;
    };
    // The second number is an index into v below, not the column's place: passes stand fourth in
    // the table but at index 9.
    static const Column kColumns[] = {{"goals", 0, false},       {"shots", 1, false},      {"on target", 2, false},
                                      {"passes", 9, false},      {"completion", 3, true},  {"possession", 4, true},
                                      {"fouls", 5, false},       {"cards", 6, false},      {"corners", 7, false},
                                      {"offsides", 8, false},    {"throw-ins", 15, false}, {"dribbles", 10, false},
                                      {"headers", 11, false},    {"handballs", 12, false}, {"saves", 13, false},
                                      {"save %", 14, true}};
    // One more than the highest index in kColumns, 15; a new figure needs this raised and its v[t]
    // entry filled.
    constexpr int kFigures = 16;
    constexpr int kWidth = 13;
    std::fprintf(out, "%-6s", "seed");
    for (const Column& c : kColumns) std::fprintf(out, " %-*s", kWidth, c.title);
    std::fprintf(out, " %s\n", "stalls");
    double sum[2][kFigures] = {};
    double stalls = 0.0;
    auto line = [out](const char* label, const double v[2][kFigures], double stallCount) {
        std::fprintf(out, "%-6s", label);
        for (const Column& c : kColumns) {
            char cell[32];
            if (c.percent) {
                std::snprintf(cell, sizeof cell, "%.0f%%-%.0f%%", v[0][c.figure], v[1][c.figure]);
            } else {
                std::snprintf(cell, sizeof cell, "%.1f-%.1f", v[0][c.figure], v[1][c.figure]);
            }
            std::fprintf(out, " %-*s", kWidth, cell);
        }
        std::fprintf(out, " %g\n", stallCount);
    };
    for (const Row& r : rows) {
        double v[2][kFigures] = {};
        for (int t = 0; t < 2; ++t) {
            const Team& s = r.teams[t];
            v[t][0] = s.goals;
            v[t][1] = s.shots;
            v[t][2] = s.onTarget;
            // Multiplying by 100.0 first keeps the division out of integers: 30 of 40 gives 75.
            v[t][3] = s.passes > 0 ? 100.0 * s.completed / s.passes : 0.0;
            v[t][4] = s.possession;
            v[t][5] = s.fouls;
            v[t][6] = s.cards;
            v[t][7] = s.corners;
            v[t][8] = s.offsides;
            v[t][9] = s.passes;
            v[t][10] = s.dribbles;
            v[t][11] = s.headers;
            v[t][12] = s.handballs;
            v[t][13] = s.saves;
            // The keeper's saves of the other side's shots on target.
            const int against = r.teams[1 - t].onTarget;
            v[t][14] = against > 0 ? 100.0 * s.saves / against : 100.0;
            v[t][15] = s.throwIns;
            // Percentages are summed like counts, so the mean line weighs matches equally: 50% and
            // 100% average 75% however many passes each had.
            for (int k = 0; k < kFigures; ++k) sum[t][k] += v[t][k];
        }
        stalls += r.stalls;
        char label[16];
        std::snprintf(label, sizeof label, "%u", r.seed);
        line(label, v, r.stalls);
    }
    // Without rows only the header is printed, and the divisions below never meet a zero.
    if (rows.empty()) return;
    for (auto& team : sum)
        for (double& k : team) k /= double(rows.size());
    line("mean", sum, stalls / double(rows.size()));
}
