#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the tests a CTest JUnit report (ctest --output-junit) lists as
# skipped, one line each with the reason the test gave: a case script's
# "SKIP: ..." line (the convention of every script here), or the message
# of GoogleTest's GTEST_SKIP.
# Usage: skipped-tests.py STAGE REPORT.xml
import sys
import xml.etree.ElementTree as ET


def reason(case):
    out = (case.findtext("system-out") or "").splitlines()
    for line in reversed(out):
        if line.startswith("SKIP: "):
            return line[len("SKIP: "):]
    for i, line in enumerate(out):
        if line.endswith(": Skipped") and i + 1 < len(out) and out[i + 1].strip():
            return out[i + 1].strip()
    skipped = case.find("skipped")
    return skipped.get("message", "") if skipped is not None else ""


def main():
    stage, report = sys.argv[1], sys.argv[2]
    cases = [c for c in ET.parse(report).getroot().iter("testcase") if c.find("skipped") is not None]
    print("%s: %d skipped" % (stage, len(cases)))
    for case in cases:
        print("  %s: %s" % (case.get("name"), reason(case)))


main()
