#!/usr/bin/env python3
"""The end of a test run: tools/check-run-home.sh over a home that the run's
processes wrote into or left alone, and tools/test-summary.py's last line, which
counts and names every failure, the home check's included.

    run_summary_test.py TOOLS_DIR
"""
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

TOOLS = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else ".")

# One suite's results as ctest writes them: a pass, a failure and a skip.
CTEST_RESULTS = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Linux" tests="3" failures="1" skipped="1">
  <testcase name="Codec.Reads" classname="Codec.Reads" status="run"/>
  <testcase name="Codec.Fails" classname="Codec.Fails" status="fail">
    <failure message="Failed"/>
  </testcase>
  <testcase name="Codec.Skips" classname="Codec.Skips" status="notrun">
    <skipped message="Skipped"/>
    <system-out>[  SKIPPED ] Skipped
no tmpfs of its own</system-out>
  </testcase>
</testsuite>
"""
# One GoogleTest wrote: two passes.
GTEST_RESULTS = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="2" failures="0">
  <testsuite name="Dialog" tests="2">
    <testcase name="Shows" classname="Dialog" status="run" result="completed"/>
    <testcase name="Closes" classname="Dialog" status="run" result="completed"/>
  </testsuite>
</testsuites>
"""


def run(command):
    done = subprocess.run(command, capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


class Work(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.work = pathlib.Path(self.directory.name)

    def tearDown(self):
        self.directory.cleanup()

    def write(self, name, text):
        path = self.work / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path


class HomeCheck(Work):
    def test_anything_left_in_the_runs_home_fails_and_is_named(self):
        cases = [
            # (what the run left, status, lines naming it)
            ([], 0, []),
            ([".config/fio/Tamso32.INI"], 1, ["    .config", "    .config/fio",
                                              "    .config/fio/Tamso32.INI"]),
            ([".wine/system.reg", "notes"], 1, ["    .wine", "    .wine/system.reg",
                                                "    notes"]),
        ]
        for left, status, named in cases:
            with self.subTest(left=left):
                home = self.work / ("home-%d" % len(left))
                home.mkdir()
                for name in left:
                    self.write(home.name + "/" + name, "written by the run")
                code, out, _ = run([str(TOOLS / "check-run-home.sh"), str(home)])
                self.assertEqual(code, status)
                lines = out.splitlines()
                if status == 0:
                    self.assertEqual(out, "")
                else:
                    self.assertEqual(lines[0], "the run wrote into its home (%s), where the "
                                     "user's would be:" % home)
                    self.assertEqual(lines[1:], named)

    def test_a_home_that_is_gone_fails(self):
        code, out, _ = run([str(TOOLS / "check-run-home.sh"), str(self.work / "gone")])
        self.assertEqual(code, 1)
        self.assertEqual(out, "the run's home %s is gone\n" % (self.work / "gone"))


class Summary(Work):
    def summary(self, *arguments):
        return run([sys.executable, str(TOOLS / "test-summary.py")] + list(arguments))

    def test_the_last_line_counts_and_names_every_failure(self):
        linux = self.write("linux.xml", CTEST_RESULTS)
        dialogs = self.write("dialogs.xml", GTEST_RESULTS)
        passed = self.write("passed.txt", "")
        failed = self.write("failed.txt", "the run wrote into its home (/h):\n    .wine\n")
        missing = self.work / "none.xml"
        cases = [
            # (arguments, status, last line)
            (["Linux=%s" % linux, "Dialogs=%s" % dialogs], 1,
             "total: 3 passed, 1 failed (Linux: Codec.Fails), 1 skipped"),
            (["--check", "home check=%s" % passed, "Dialogs=%s" % dialogs], 0,
             "total: 3 passed, 0 failed, 0 skipped"),
            (["--check", "home check=%s" % failed, "Dialogs=%s" % dialogs], 1,
             "total: 2 passed, 1 failed (home check), 0 skipped"),
            (["--check", "home check=%s" % failed, "Linux=%s" % linux, "Wine=%s" % missing], 1,
             "total: 1 passed, 3 failed (Linux: Codec.Fails; Wine: did not run; home check), "
             "1 skipped"),
            (["--check", "home check=%s" % missing, "Dialogs=%s" % dialogs], 1,
             "total: 2 passed, 1 failed (home check), 0 skipped"),
        ]
        for arguments, status, last in cases:
            with self.subTest(arguments=arguments):
                code, out, _ = self.summary(*arguments)
                self.assertEqual(code, status)
                self.assertEqual(out.splitlines()[-1], last)

    def test_a_failed_check_shows_with_its_cause(self):
        failed = self.write("failed.txt", "the run wrote into its home (/h):\n    .wine\n")
        _, out, _ = self.summary("--check", "home check=%s" % failed)
        self.assertIn("home check:                failed\n", out)
        self.assertIn("  failed: home check: the run wrote into its home (/h):\n"
                      "        .wine\n", out)

    def test_the_home_check_of_a_home_written_into_fails_the_summary(self):
        home = self.work / "home"
        self.write("home/.config/fio/Tamso32.INI", "[PNG]\nSpeed=1\n")
        cause = self.work / "cause.txt"
        with open(cause, "w") as out:
            code = subprocess.run([str(TOOLS / "check-run-home.sh"), str(home)],
                                  stdout=out).returncode
        self.assertEqual(code, 1)
        dialogs = self.write("dialogs.xml", GTEST_RESULTS)
        code, out, _ = self.summary("--check", "home check=%s" % cause, "Dialogs=%s" % dialogs)
        self.assertEqual(code, 1)
        self.assertIn("    .config/fio/Tamso32.INI\n", out)
        self.assertEqual(out.splitlines()[-1], "total: 2 passed, 1 failed (home check), 0 skipped")


if __name__ == "__main__":
    unittest.main(verbosity=2)
