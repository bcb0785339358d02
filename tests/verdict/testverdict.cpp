// testverdict: CTest's view of a test program run once for all its tests.
//
//   testverdict --run RESULTS PROGRAM ARGS...
//       runs the program with GAME_TEST_RESULTS=RESULTS (the verdicts the
//       program writes as each test ends), then adds how it ended. Exits 0
//       when the program ended by itself (all passed, or some failed: the
//       tests' own entries report those); a crash, a sanitizer's report or
//       any other end fails the run, whose output then shows it.
//   testverdict NAME RESULTS...
//       the verdict of test NAME (Suite.Case) in the files: prints its
//       failures; exits 0 when it passed, 77 when skipped, else 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kSkipped = 77;

int Run(const char* results, char** program) {
    std::remove(results);
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("testverdict: fork");
        return 1;
    }
    if (pid == 0) {
        setenv("GAME_TEST_RESULTS", results, 1);
        execv(program[0], program);
        std::perror(program[0]);
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    std::string how = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
    std::FILE* f = std::fopen(results, "a");
    if (!f) {
        std::fprintf(stderr, "testverdict: cannot add to %s\n", results);
        return 1;
    }
    std::fprintf(f, "END %s\n", how.c_str());
    std::fclose(f);
    // 0: all passed, 1: some failed; either way the verdicts are there.
    bool ended = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    if (ended) return 0;
    std::fprintf(stderr, "testverdict: %s ended with %s\n", program[0], how.c_str());
    return 1;
}

int Verdict(const std::string& name, int count, char** files) {
    for (int i = 0; i < count; ++i) {
        std::ifstream in(files[i]);
        std::string line, failures, current;
        bool running = false;
        while (std::getline(in, line)) {
            if (line.compare(0, 2, "| ") == 0 || line == "|") {
                if (running) failures += line.substr(line.size() > 1 ? 2 : 1) + "\n";
                continue;
            }
            std::size_t space = line.find(' ');
            std::string word = line.substr(0, space);
            std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
            if (word == "RUN") {
                running = rest == name;
                current = rest;
                continue;
            }
            if (word == "END") {
                if (running) {
                    std::fputs(failures.c_str(), stdout);
                    std::printf("%s: the test program stopped during this test (%s)\n", name.c_str(), rest.c_str());
                    return 1;
                }
                continue;
            }
            if (!running || rest != name) continue;
            std::fputs(failures.c_str(), stdout);
            if (word == "OK") return 0;
            if (word == "SKIPPED") {
                std::printf("[  SKIPPED ] %s\n", name.c_str());
                return kSkipped;
            }
            std::printf("[  FAILED  ] %s\n", name.c_str());
            return 1;
        }
        if (running) {
            std::fputs(failures.c_str(), stdout);
            std::printf("%s: the test program stopped during this test (it did not end)\n", name.c_str());
            return 1;
        }
    }
    std::printf("%s: no verdict (the test program did not reach it)\n", name.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::strcmp(argv[1], "--run") == 0) return Run(argv[2], argv + 3);
    if (argc >= 3 && argv[1][0] != '-') return Verdict(argv[1], argc - 2, argv + 2);
    std::fputs("usage: testverdict --run RESULTS PROGRAM ARGS... | testverdict NAME RESULTS...\n", stderr);
    return 2;
}
