// The binary the main's exit codes are tried on: one test that passes, one
// that skips, one that fails.
#include <gtest/gtest.h>

TEST(Probe, Passes) { SUCCEED(); }
TEST(Probe, Skips) { GTEST_SKIP() << "nothing to try here"; }
TEST(Probe, Fails) { FAIL() << "as asked"; }
