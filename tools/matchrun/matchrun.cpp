// The headless match runner: one match of the game's match process on the
// disc's data, without pictures or front end (app/MatchRun.h).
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
    return RunMatch(options);
}
