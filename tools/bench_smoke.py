#!/usr/bin/env python3
"""Runs one benchmark program for a moment and fails when it does not measure.

usage: bench_smoke.py [--plain] [--expected-error=REGEX] [--max-resident=MB] PROGRAM [ARG...]

A Google Benchmark program runs with MERCANTO_BENCH_SMOKE set, a tiny minimum time and JSON
output; it fails on a non-zero exit, on a benchmark that stopped with an error (Google Benchmark
exits 0 then) and on a run that measured nothing. --plain runs a program of its own pacing with
the given arguments and checks its exit. Either fails on an error line of the game's log: a
benchmark that meets one measures a path no player's game takes. --expected-error names the
error lines of a limit a benchmark times on purpose (a deal stopped at its cap), which pass.
--max-resident fails a run whose "peak resident N MB" line is missing or above MB.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

# Anywhere in a line: the game's log line may follow part of a line a benchmark has flushed.
ERROR_LINE = re.compile(r"\[\d\d:\d\d:\d\d\]\[[^\]]*\]\[(error|lua_error)\].*$", re.M)

# The closing line of a program that reports its resident memory.
PEAK_RESIDENT = re.compile(r"^peak resident ([0-9.]+) MB", re.M)


def main(argv):
    plain = "--plain" in argv
    expected = [re.compile(a.split("=", 1)[1]) for a in argv if a.startswith("--expected-error=")]
    bounds = [float(a.split("=", 1)[1]) for a in argv if a.startswith("--max-resident=")]
    args = [a for a in argv if a != "--plain" and not a.startswith(("--expected-error=",
                                                                      "--max-resident="))]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    env = dict(os.environ, MERCANTO_BENCH_SMOKE="1")
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    with tempfile.TemporaryDirectory(prefix="bench-smoke-") as folder:
        env["XDG_DATA_HOME"] = env["XDG_RUNTIME_DIR"] = folder
        report = os.path.join(folder, "report.json")
        command = list(args)
        if not plain:
            command += ["--benchmark_min_time=0.001", "--benchmark_format=console",
                        "--benchmark_out_format=json", "--benchmark_out=" + report]
        run = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             text=True, errors="replace")
        sys.stdout.write(run.stdout)
        failures = []
        if run.returncode != 0:
            failures.append("exit status %d" % run.returncode)
        if not plain:
            try:
                with open(report) as f:
                    benchmarks = json.load(f).get("benchmarks", [])
            except (OSError, ValueError) as e:
                benchmarks = []
                failures.append("no report: %s" % e)
            if not benchmarks and not failures:
                failures.append("no benchmark ran")
            for b in benchmarks:
                if b.get("error_occurred"):
                    failures.append("%s: %s" % (b.get("name"), b.get("error_message")))
        errors = ["error line: " + m.group(0) for m in ERROR_LINE.finditer(run.stdout)
                  if not any(e.search(m.group(0)) for e in expected)]
        failures += errors[:10]
        if len(errors) > 10:
            failures.append("%d more error lines" % (len(errors) - 10))
        for bound in bounds:
            peaks = [float(m.group(1)) for m in PEAK_RESIDENT.finditer(run.stdout)]
            if not peaks:
                failures.append("no peak resident memory reported")
            elif max(peaks) > bound:
                failures.append("peak resident %.1f MB, above %.1f MB" % (max(peaks), bound))
    for failure in failures:
        print("SMOKE FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
