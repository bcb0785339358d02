// The headless match runner: one match of the game's match process on the
// disc's data, without pictures or front end (app/MatchRun.h), with the
// log of play (MatchEventLog.h) in its log.
#include "MatchEventLog.h"
#include "app/MatchRun.h"

#include <cstdio>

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
    // The log of play joins the match log when there is one.
    MatchEventLog play;
    if (!options.logFile.empty()) options.listener = &play;
    return RunMatch(options);
}
