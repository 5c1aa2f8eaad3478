#!/usr/bin/python3
"""scripts/bench's closing table on programs that stand in for benchmarks (already built, so the
script builds nothing): each fault is one line, and the exit status follows the verdicts.

    bench_table_test.py <source dir>
"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))

MET = "VELMO-RESULT\\tfast path\\t1 ms\\t2 ms\\t0.50\\tratio <= 2.00\\tmet"
MISSED = "VELMO-RESULT\\tslow path\\t9 ms\\t2 ms\\t4.50\\tratio <= 2.00\\tMISSED"


def run_bench(programs):
    """programs: name -> (printed lines, exit status). Returns (exit status, table rows)."""
    with tempfile.TemporaryDirectory(prefix="velmo-bench-table-") as build:
        os.makedirs(os.path.join(build, "bench"))
        for name, (lines, status) in programs.items():
            path = os.path.join(build, "bench", name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n")
                for line in lines:
                    f.write("printf '%s\\n'\n" % line)
                f.write("exit %d\n" % status)
            os.chmod(path, 0o755)
        with open(os.path.join(build, "bench", "benchmarks.txt"), "w") as f:
            f.write("\n".join(sorted(programs)) + "\n")
        env = dict(os.environ, VELMO_BENCH_DIR=build, VELMO_BENCH_NO_DEPS="1", VELMO_BENCH_NO_BUILD="1")
        env.pop("VELMO_BENCH_ONLY", None)
        done = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "bench")], env=env, capture_output=True,
                              text=True, timeout=60)
        with open(os.path.join(build, "bench-logs", "results.tsv")) as f:
            rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
        return done.returncode, rows


class BenchTable(unittest.TestCase):
    def test_each_fault_is_one_line(self):
        # (program's lines, its exit status, the table's rows for it, of them missed)
        cases = {
            "met_and_ok": ([MET], 0, 1, 0),
            "missed_and_exit_1": ([MET, MISSED], 1, 2, 1),
            "no_figure_and_exit_3": (["starting"], 3, 1, 1),
            "no_figure_and_exit_0": (["nothing measured"], 0, 1, 1),
            "met_but_exit_1": ([MET], 1, 2, 1),
            "missed_then_crashed": ([MISSED], 139, 2, 2),
        }
        for name, (lines, status, rows_expected, missed_expected) in cases.items():
            with self.subTest(name):
                status_seen, rows = run_bench({"bench_" + name: (lines, status)})
                self.assertEqual(len(rows), rows_expected, rows)
                self.assertEqual(sum(row[-1] == "MISSED" for row in rows), missed_expected, rows)
                self.assertEqual(status_seen, 1 if missed_expected else 0, rows)
                if status != 0 and rows_expected == missed_expected:
                    self.assertTrue(any("exit status %d" % status in "\t".join(row) for row in rows), rows)

    def test_a_program_not_built_is_missed(self):
        with tempfile.TemporaryDirectory(prefix="velmo-bench-table-") as build:
            os.makedirs(os.path.join(build, "bench"))
            with open(os.path.join(build, "bench", "benchmarks.txt"), "w") as f:
                f.write("bench_left_out\n")
            env = dict(os.environ, VELMO_BENCH_DIR=build, VELMO_BENCH_NO_DEPS="1", VELMO_BENCH_NO_BUILD="1")
            done = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "bench")], env=env, capture_output=True,
                                  text=True, timeout=60)
            self.assertEqual(done.returncode, 1)
            self.assertIn("missed: 1 of 1", done.stdout)


if __name__ == "__main__":
    unittest.main()
