// The test programs' main.
#include <gtest/gtest.h>

// Under the address sanitizer the tests also catch a pointer into a returned
// function's frame (a test's local still referenced by what tear-down deletes).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_stack_use_after_return=1"; }
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
