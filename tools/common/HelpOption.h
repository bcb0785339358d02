// "--help" on a tool's command line: its usage on standard output and
// status 0. A wrong argument still gives the usage on standard error and
// status 2.
#pragma once

#include <cstdio>
#include <cstring>

inline bool HelpAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

// Prints the usage where it belongs and gives the tool's status.
inline int ShowUsage(const char* usage, bool asked) {
    std::fputs(usage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}
