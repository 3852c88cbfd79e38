#!/usr/bin/env python3
"""Runs the whole CTest suite of a built tree several times in a row and
prints, per test, how many runs it failed, with each run's time: the check
that a suite passes every time, also on a machine busy with other work (run
a second copy on another build tree at the same time for that).

  scripts/soak_tests.py BUILD_DIR RUNS [LOG_DIR]

Each run's full output goes to LOG_DIR/run-N.log (default: BUILD_DIR/soak).
"""
import collections
import os
import re
import subprocess
import sys
import time

RESULT_LINE = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) \.+\s*(\*\*\*)?(\w[\w ]*?)\s+[\d.]+ sec")


def run_once(build_dir, log_path):
    started = time.monotonic()
    with open(log_path, "w") as log:
        code = subprocess.run(["ctest", "--test-dir", build_dir, "--output-on-failure", "-j", "4"],
                              stdout=log, stderr=subprocess.STDOUT).returncode
    seconds = time.monotonic() - started
    results = {}
    with open(log_path, errors="replace") as log:
        for line in log:
            found = RESULT_LINE.match(line)
            if found:
                results[found.group(1)] = found.group(3).strip()
    return code, seconds, results


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build_dir, runs = argv[0], int(argv[1])
    log_dir = argv[2] if len(argv) > 2 else os.path.join(build_dir, "soak")
    os.makedirs(log_dir, exist_ok=True)
    failures = collections.Counter()
    seen = set()
    for run in range(1, runs + 1):
        code, seconds, results = run_once(build_dir, os.path.join(log_dir, "run-%d.log" % run))
        seen.update(results)
        failed = sorted(name for name, status in results.items() if status != "Passed")
        failures.update(failed)
        print("run %d: exit %d, %.0f s, %d tests, failed: %s" % (run, code, seconds, len(results),
                                                               ", ".join(failed) or "none"), flush=True)
    print("failures per test over %d runs:" % runs)
    for name in sorted(seen):
        print("  %-28s %d" % (name, failures[name]))
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
