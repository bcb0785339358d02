// The headless match runner: one match of the game's match process on the
// disc's data, without pictures or front end (app/MatchRun.h), with the
// log of play (MatchEventLog.h) in its log.
#include "AnimCensus.h"
#include "MatchEventLog.h"
#include "MatchStats.h"
#include "app/MatchRun.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    MatchRunOptions options;
    std::string error;
    if (!ParseMatchRunOptions(argc, argv, &options, &error)) {
        if (error.empty()) {
            std::fputs(MatchRunUsage(), stdout);
            return 0;
        }
        std::fprintf(stderr, "matchrun: %s\n%s", error.c_str(), MatchRunUsage());
        return 2;
    }
    if (options.stats) {
        // One match per seed, each with its own figures, then the table.
        std::vector<MatchStats::Row> rows;
        for (std::uint64_t seed = options.firstSeed; seed <= options.lastSeed; ++seed) {
            MatchStats stats;
            stats.row.seed = unsigned(seed);
            MatchRunOptions one = options;
            one.seed = std::uint32_t(seed);
            one.listener = &stats;
            // Each match keeps its own log: F.N for seed N.
            if (!options.logFile.empty() && options.logFile != "-") one.logFile = options.logFile + "." + std::to_string(seed);
            if (RunMatch(one) != 0) return 1;
            rows.push_back(stats.row);
        }
        MatchStats::Print(stdout, rows);
        return 0;
    }
    if (options.animCensus) {
        AnimCensus census;
        options.listener = &census;
        return RunMatch(options);
    }
    // The log of play joins the match log when there is one.
    MatchEventLog play;
    if (!options.logFile.empty()) options.listener = &play;
    return RunMatch(options);
}
