#!/usr/bin/env python3
"""The smoke wrapper's verdicts on stand-in benchmark programs that write a known report."""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

WRAPPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                       "bench_smoke.py")

# A program that answers the wrapper's flags as Google Benchmark would: it writes the report
# named by --benchmark_out, prints the log line given, and exits with the status given.
PROGRAM = """#!/usr/bin/env python3
import json, sys
out = [a.split("=", 1)[1] for a in sys.argv if a.startswith("--benchmark_out=")]
if out:
    with open(out[0], "w") as f:
        f.write(%(report)r)
print(%(line)r)
sys.exit(%(status)d)
"""

OK = '{"benchmarks": [{"name": "BM_A", "iterations": 1}]}'
ERROR = ('{"benchmarks": [{"name": "BM_A", "iterations": 1}, {"name": "BM_B", '
         '"error_occurred": true, "error_message": "not the busy shop"}]}')


class BenchSmokeTest(unittest.TestCase):
    def verdict(self, report, line="", status=0, flags=()):
        with tempfile.TemporaryDirectory() as folder:
            program = os.path.join(folder, "bench_fake")
            with open(program, "w") as f:
                f.write(PROGRAM % {"report": report, "line": line, "status": status})
            os.chmod(program, os.stat(program).st_mode | stat.S_IXUSR)
            run = subprocess.run([sys.executable, WRAPPER, *flags, program],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            return run.returncode, run.stdout

    def test_verdicts(self):
        error_line = "[08:00:00][   COTutorial.cpp: 241][error] the tutorial ends"
        cases = [
            # report, log line, exit status, flags, passes
            (OK, "", 0, (), True),
            (ERROR, "", 0, (), False),
            ('{"benchmarks": []}', "", 0, (), False),
            ("not json", "", 0, (), False),
            (OK, "", 3, (), False),
            (OK, error_line, 0, (), False),
            (OK, "[08:00:00][   Game.cpp:  1][lua_error] a script failed", 0, (), False),
            (OK, "[08:00:00][   Game.cpp:  1][debug] fine", 0, (), True),
            (OK, "the word [error] inside a line of its own", 0, (), True),
            # after part of a line the benchmark has flushed
            (OK, "BM_A/real_time   12.5 ms" + error_line, 0, (), False),
            (OK, "BM_A/real_time   12.5 ms" + error_line, 0,
             ("--expected-error=the tutorial ends",), True),
            ("ignored", "", 0, ("--plain",), True),
            ("ignored", "", 1, ("--plain",), False),
            ("ignored", error_line, 0, ("--plain",), False),
            (OK, error_line, 0, ("--expected-error=the tutorial ends",), True),
            (OK, error_line, 0, ("--expected-error=the day ends",), False),
            ("ignored", "peak resident 79.9 MB, at the end 70.0 MB", 0,
             ("--plain", "--max-resident=80"), True),
            ("ignored", "peak resident 80.1 MB, at the end 70.0 MB", 0,
             ("--plain", "--max-resident=80"), False),
            ("ignored", "at the end 70.0 MB", 0, ("--plain", "--max-resident=80"), False),
        ]
        for report, line, status, flags, passes in cases:
            with self.subTest(report=report, line=line, status=status, flags=flags):
                code, output = self.verdict(report, line, status, flags)
                self.assertEqual(code == 0, passes, output)

    def test_names_the_error_line(self):
        line = "[08:00:00][   COItem.cpp: 121][error] no picture"
        code, output = self.verdict(OK, line)
        self.assertNotEqual(code, 0)
        self.assertIn("error line: " + line, output)

    def test_names_the_failed_benchmark(self):
        code, output = self.verdict(ERROR)
        self.assertNotEqual(code, 0)
        self.assertIn("BM_B: not the busy shop", output)


if __name__ == "__main__":
    unittest.main()
