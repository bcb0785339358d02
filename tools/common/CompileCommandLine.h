// The command line of a data tool that compiles SOURCE into OUTPUT, or with
// --check only reads SOURCE: "TOOL [--check] SOURCE [OUTPUT]", --help prints
// the usage.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct CompileCommandLine {
    bool checkOnly = false;
    std::vector<std::string> positional;
};

// -1 when the tool goes on with line filled, else the exit code: 0 after
// --help, 2 for an unknown option or a wrong count of names.
inline int ReadCompileCommandLine(const char* tool, const char* usage, int argc, char** argv, CompileCommandLine& line)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "--check") {
            line.checkOnly = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "%s: unknown option %s\n%s", tool, a.c_str(), usage);
            return 2;
        } else {
            line.positional.push_back(a);
        }
    }
    if (line.positional.size() != (line.checkOnly ? 1u : 2u)) {
        std::fputs(usage, stderr);
        return 2;
    }
    return -1;
}
