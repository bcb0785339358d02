// The test programs' main. With GAME_TEST_RESULTS set it also writes each
// test's verdict to that file as the test ends (flushed at once, so a program
// that stops part-way leaves the verdicts it reached): testverdict reads them
// back for CTest, one entry per test, while the program runs once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Under the address sanitizer the tests also catch a pointer into a returned
// function's frame (a test's local still referenced by what tear-down deletes).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }
#endif

namespace {

class VerdictWriter : public ::testing::EmptyTestEventListener {
public:
    explicit VerdictWriter(std::FILE* file) : m_File(file) {}

    void OnTestStart(const ::testing::TestInfo& test) override { Line("RUN", Name(test)); }

    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.type() == ::testing::TestPartResult::kSuccess) return;
        std::string text;
        if (result.file_name()) text = std::string(result.file_name()) + ":" + std::to_string(result.line_number()) + ": ";
        text += result.type() == ::testing::TestPartResult::kSkip ? "Skipped" : "Failure";
        text += "\n";
        text += result.message();
        // Every line of the message is marked, so none reads as a verdict.
        std::string marked = "| ";
        for (char c : text) {
            marked += c;
            if (c == '\n') marked += "| ";
        }
        std::fprintf(m_File, "%s\n", marked.c_str());
        std::fflush(m_File);
    }

    void OnTestEnd(const ::testing::TestInfo& test) override {
        const ::testing::TestResult& r = *test.result();
        Line(r.Failed() ? "FAILED" : r.Skipped() ? "SKIPPED" : "OK", Name(test));
    }

private:
    static std::string Name(const ::testing::TestInfo& test) {
        return std::string(test.test_suite_name()) + "." + test.name();
    }
    void Line(const char* verdict, const std::string& name) {
        std::fprintf(m_File, "%s %s\n", verdict, name.c_str());
        std::fflush(m_File);
    }

    std::FILE* m_File;
};

}  // namespace

int main(int argc, char** argv) {
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) deathTestChild = true;
    ::testing::InitGoogleTest(&argc, argv);
    const char* results = std::getenv("GAME_TEST_RESULTS");
    if (results && *results && !deathTestChild) {
        std::FILE* file = std::fopen(results, "w");
        if (!file) {
            std::fprintf(stderr, "cannot write the verdicts to %s\n", results);
            return 2;
        }
        ::testing::UnitTest::GetInstance()->listeners().Append(new VerdictWriter(file));
    }
    return RUN_ALL_TESTS();
}
