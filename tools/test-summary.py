#!/usr/bin/env python3
"""The closing summary of a test run: each suite's passed, failed and skipped
tests, every failure by name, the reason of every skip, the checks of the run
itself, and the total, from the result files that ctest (--output-junit) and
GoogleTest (--gtest_output=xml) write.

    test-summary.py [--check NAME=CAUSE_FILE ...] NAME=RESULTS.xml [NAME=RESULTS.xml ...]

A suite whose result file is missing did not run (its build failed): it counts
as one failure. A check counts as one test: passed when its file is empty,
failed with the file's lines as its cause otherwise, or when the file is
missing (the check did not run). The last line counts every failure and names
each. Exit status 1 when anything failed, else 0.
"""
import sys
import xml.etree.ElementTree as ElementTree


def skip_reason(case):
    """The message GoogleTest gave the skip: in the test's output the line after
    "Skipped" (ctest), else the skip's own message less its source line."""
    lines = (case.findtext("system-out") or "").splitlines()
    for at, line in enumerate(lines):
        if line.endswith("Skipped") and at + 1 < len(lines):
            return lines[at + 1].strip()
    skipped = case.find("skipped")
    message = skipped.get("message", "") if skipped is not None else ""
    message_lines = [line.strip() for line in message.splitlines() if line.strip()]
    return message_lines[-1] if message_lines else "no reason given"


def outcome(case):
    """passed, failed or skipped, in either file's terms."""
    if case.find("failure") is not None or case.find("error") is not None:
        return "failed"
    if case.get("status") == "fail":
        return "failed"
    if case.find("skipped") is not None or case.get("status") in ("notrun", "disabled"):
        return "skipped"
    if case.get("result") == "skipped":
        return "skipped"
    return "passed"


def count(path):
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    skips, failures = [], []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        result = outcome(case)
        counts[result] += 1
        name = case.get("name")
        if case.get("classname") and not name.startswith(case.get("classname")):
            name = case.get("classname") + "." + name
        if result == "skipped":
            skips.append((name, skip_reason(case)))
        elif result == "failed":
            failures.append(name)
    return counts, skips, failures


def check_outcome(path):
    """None when the check passed, else its cause as lines."""
    try:
        with open(path, encoding="utf-8", errors="replace") as cause:
            lines = [line.rstrip() for line in cause if line.strip()]
    except OSError:
        return ["did not run (no result in %s)" % path]
    return lines or None


def main(arguments):
    total = {"passed": 0, "failed": 0, "skipped": 0}
    lines, notes, failed = [], [], []
    suites, checks = [], []
    at = 0
    while at < len(arguments):
        if arguments[at] == "--check" and at + 1 < len(arguments):
            checks.append(arguments[at + 1])
            at += 2
        else:
            suites.append(arguments[at])
            at += 1
    for argument in suites:
        name, _, path = argument.partition("=")
        try:
            counts, skips, failures = count(path)
        except (OSError, ElementTree.ParseError):
            lines.append("%-26s did not run (no results in %s)" % (name + ":", path))
            total["failed"] += 1
            failed.append("%s: did not run" % name)
            continue
        for key in total:
            total[key] += counts[key]
        lines.append("%-26s %5d passed, %d failed, %d skipped" %
                     (name + ":", counts["passed"], counts["failed"], counts["skipped"]))
        notes += ["  failed in %s: %s" % (name, failure) for failure in failures]
        notes += ["  skipped in %s: %s: %s" % (name, test, reason) for test, reason in skips]
        failed += ["%s: %s" % (name, failure) for failure in failures]
    for argument in checks:
        name, _, path = argument.partition("=")
        cause = check_outcome(path)
        if cause is None:
            total["passed"] += 1
            lines.append("%-26s passed" % (name + ":"))
            continue
        total["failed"] += 1
        failed.append(name)
        lines.append("%-26s failed" % (name + ":"))
        notes += ["  failed: %s: %s" % (name, cause[0])] + ["    " + line for line in cause[1:]]
    print("run-tests: summary")
    for line in lines + notes:
        print(line)
    print("total: %d passed, %d failed%s, %d skipped" %
          (total["passed"], total["failed"], " (%s)" % "; ".join(failed) if failed else "",
           total["skipped"]))
    return 1 if total["failed"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
