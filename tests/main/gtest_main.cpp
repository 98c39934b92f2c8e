// The main of every GoogleTest binary. GoogleTest exits with 0 when tests
// skip, and ctest would show "Passed" for what never ran; here a binary whose
// tests passed except some that skipped exits with LUMBRIO_SKIP_EXIT_CODE,
// which lumbrio_test gives ctest as SKIP_RETURN_CODE, and one that selected no
// test at all (a filter that matches nothing) fails.
#include <gtest/gtest.h>

#include <cstdio>

namespace {

void print_skipped(const testing::UnitTest& unit) {
  std::printf("[  SKIPPED ] %d of %d tests:\n", unit.skipped_test_count(), unit.test_to_run_count());
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const testing::TestInfo& info = *suite.GetTestInfo(t);
      if (!info.should_run() || !info.result()->Skipped()) continue;
      std::printf("[  SKIPPED ] %s.%s", info.test_suite_name(), info.name());
      for (int p = 0; p < info.result()->total_part_count(); ++p) {
        const testing::TestPartResult& part = info.result()->GetTestPartResult(p);
        if (part.skipped() && *part.message()) std::printf(": %s", part.message());
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  if (failed != 0 || GTEST_FLAG_GET(list_tests)) return failed;
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (unit.test_to_run_count() == 0) {
    std::printf("no test matches the filter \"%s\"\n", GTEST_FLAG_GET(filter).c_str());
    return 1;
  }
  if (unit.skipped_test_count() == 0) return 0;
  print_skipped(unit);
  std::fflush(stdout);
  return LUMBRIO_SKIP_EXIT_CODE;
}
