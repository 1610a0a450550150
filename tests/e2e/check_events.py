#!/usr/bin/env python3
"""Checks an event stream of orvaneflash: every line is one JSON object that the JSON Schema
accepts (Debian's python3-jsonschema judges, not code of ours), and the stream agrees with what
happened: the sequence has no gaps, runs are numbered and each ends, the process's status is
the last run end's and the program end's, the transfers' bytes add up to each run end's, and
progress reaches 100 only in a run that succeeded (and there always).

usage: check_events.py SCHEMA STREAM STATUS
Prints one line of figures when all holds; else every problem, and exits with 1.
"""

import json
import sys

import jsonschema


def check(schema_path, stream_path, status):
    with open(schema_path) as f:
        schema = json.load(f)
    validator = jsonschema.Draft7Validator(schema, format_checker=jsonschema.FormatChecker())
    problems = []
    events = []
    with open(stream_path, "rb") as f:
        raw = f.read()
    if raw and not raw.endswith(b"\n"):
        problems.append("the stream does not end with a line end")
    for number, line in enumerate(raw.split(b"\n")[:-1], 1):
        try:
            event = json.loads(line.decode("utf-8"))
        except (UnicodeDecodeError, json.JSONDecodeError) as error:
            problems.append("line %d is no JSON object: %s" % (number, error))
            continue
        for error in validator.iter_errors(event):
            problems.append("line %d (%s): %s" % (number, event.get("type"), error.message))
        events.append(event)
    if not events:
        return ["the stream is empty"]

    for index, event in enumerate(events):
        if event.get("seq") != index:
            problems.append("event %d has seq %s" % (index, event.get("seq")))
            break
    times = [e.get("t", 0) for e in events]
    if times != sorted(times):
        problems.append("t goes back")
    if events[0].get("type") != "program_start":
        problems.append("the first event is %s" % events[0].get("type"))
    end = events[-1]
    if end.get("type") != "program_end":
        problems.append("the last event is %s" % end.get("type"))
    elif end.get("exit_status") != status:
        problems.append("program_end says status %s, the process ended with %d"
                        % (end.get("exit_status"), status))

    runs = {}
    current = 0
    for event in events:
        kind = event.get("type")
        if kind == "run_start":
            current += 1
            if event.get("run") != current:
                problems.append("run_start numbered %s after run %d" % (event.get("run"), current - 1))
            runs[current] = {"delivered": {}, "percents": [], "end": None}
        elif event.get("run") != current:
            problems.append("%s (seq %s) says run %s in run %d"
                            % (kind, event.get("seq"), event.get("run"), current))
        run = runs.get(current)
        if run is None:
            continue
        if kind == "transfer_start":
            run["key"] = (event.get("what"), event.get("block"))
        elif kind == "transfer_end" and event.get("outcome") == "delivered":
            run["delivered"][run.get("key")] = event.get("bytes")
        elif kind == "progress":
            run["percents"].append(event.get("percent"))
        elif kind == "run_end":
            run["end"] = event

    for number, run in sorted(runs.items()):
        end = run["end"]
        if end is None:
            problems.append("run %d has no run_end" % number)
            continue
        sent = sum(run["delivered"].values())
        if sent != end.get("bytes"):
            problems.append("run %d: the transfers delivered %d bytes, run_end says %s"
                            % (number, sent, end.get("bytes")))
        succeeded = end.get("result") == "ok"
        if (100 in run["percents"]) != succeeded:
            problems.append("run %d (%s): progress %s 100" % (
                number, end.get("result"), "reached" if 100 in run["percents"] else "never reached"))
    if runs:
        last = runs[max(runs)]["end"]
        if last is not None and last.get("exit_status") != status:
            problems.append("the last run_end says status %s, the process ended with %d"
                            % (last.get("exit_status"), status))
    if problems:
        return problems
    counts = {}
    for event in events:
        counts[event["type"]] = counts.get(event["type"], 0) + 1
    print("ok: %d events valid and consistent, %d run(s), %d progress; %s" % (
        len(events), len(runs), counts.get("progress", 0),
        ", ".join("%s %d" % item for item in sorted(counts.items()))))
    return []


def main():
    problems = check(sys.argv[1], sys.argv[2], int(sys.argv[3]))
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
