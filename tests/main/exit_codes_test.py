#!/usr/bin/env python3
"""The test main's exit codes, which ctest reads: 0 when all passed, the skip
code when some skipped and none failed, 1 on a failure or an empty filter."""
import subprocess
import sys
import unittest

PROBE, SKIP_CODE = sys.argv[1], int(sys.argv[2])


class ExitCodes(unittest.TestCase):
    CASES = [
        # (proves, filter, code, printed)
        ("all passed", "Probe.Passes", 0, ""),
        ("a skip among passes is a skip, with its reason", "Probe.Passes:Probe.Skips", SKIP_CODE,
         "Probe.Skips: nothing to try here"),
        ("a failure wins over a skip", "Probe.Skips:Probe.Fails", 1, ""),
        ("a filter that selects nothing fails", "Probe.Nothing", 1, 'no test matches the filter "Probe.Nothing"'),
    ]

    def test_table(self):
        for proves, test_filter, code, printed in self.CASES:
            run = subprocess.run([PROBE, "--gtest_brief=1", f"--gtest_filter={test_filter}"],
                                 capture_output=True, text=True, timeout=60)
            self.assertEqual(run.returncode, code, proves)
            self.assertIn(printed, run.stdout, proves)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
