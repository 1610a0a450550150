#!/usr/bin/env python3
"""The help text, the manual page and the bash completion describe the same options, the
manual page lists every exit status the help text lists, and the program's reference in docs/
shows the help text as the program prints it. For orvaneflash and for orvaneflash-line alike.

usage: docs_agree_test.py <program> <manual page> <bash completion> <reference>
"""

import re
import subprocess
import sys

PROGRAM, MANUAL, COMPLETION, REFERENCE = sys.argv[1:5]
# Options a person types; the completion offers those that take no free text of their own.
OPTION = re.compile(r"(?<![\w/=-])(--[a-z-]+=?|-[hV]\b|/\?|port=|c=|stdout|noninteractive|"
                    r"singleinstance)")
NOT_COMPLETED = {"/?"}


def main():
    usage = subprocess.run([PROGRAM, "--help"], capture_output=True, text=True, check=True).stdout
    # From the first list of options to the part after them (flag letters, or what PORT is).
    options_part = re.split(r"\n(?:Port|Options):\n", usage, maxsplit=1)[1]
    options_part = re.split(r"\n(?:Flag letters|PORT is)", options_part)[0]
    options = set(OPTION.findall(options_part))
    if len(options) < 12:
        raise AssertionError("too few options found in the help text: %s" % sorted(options))

    with open(MANUAL) as page:
        manual = page.read().replace("\\-", "-").replace("\\fB", "").replace("\\fR", "")
    with open(COMPLETION) as script:
        completion = script.read()
    problems = []
    for option in sorted(options):
        bare = option.rstrip("=")
        if bare not in manual:
            problems.append("the manual page lacks %s" % option)
        if option not in NOT_COMPLETED and bare not in completion:
            problems.append("the completion lacks %s" % option)

    statuses = re.findall(r"^ +(\d+)  (.+)$", usage.split("Exit status")[1], re.M)
    manual_statuses = dict(re.findall(r"^\.TP\n\.B (\d+)\n(.+)$", manual, re.M))
    for status, meaning in statuses:
        if status != "0" and not manual_statuses.get(status, "").startswith(meaning):
            problems.append("the manual page lacks status %s: %s" % (status, meaning))
    with open(REFERENCE) as reference:
        shown = reference.read()
    indented = "".join("    " + line if line.strip() else "\n" for line in usage.splitlines(True))
    if indented not in shown:
        problems.append("%s does not show the help text as printed" % REFERENCE)
    if problems:
        raise AssertionError("\n".join(problems))
    print("ok: %d options, %d statuses" % (len(options), len(statuses)))


if __name__ == "__main__":
    main()
