#!/usr/bin/env python3
"""Measures the repairs on the recovery corpus and prints a table of what each did to each case.

Usage: run_corpus.py [--make small|full] [--tools DIR] [--repairs LIST] [--markdown FILE]
                     [--never-worse [--known-worse FILE]] [--jobs N] CORPUS_DIR

For every case, each decoder that reads the intact original reads the broken file as it is and after
each repair. A repair "recovered" the case when every such decoder reads every frame the broken file
still holds, byte-identical, with no junk frames after them, and the metadata chunks the broken file
holds whole are still there byte-identical; it "made worse" the case when a decoder reads fewer good
frames after it than before; else the case is "unchanged".
With --never-worse, exits 1 when Chunkwell made a case worse or moved or changed a sample byte the
broken file holds, but for the cases FILE names (one a line, # starts a comment): faults known and
still open, printed every run, and named when they are gone. Exits 77 when a program it needs is not
installed.
"""
import sys

# The modules beside this script are read from the source tree, which a test run must leave as it is.
sys.dont_write_bytecode = True

import argparse
import collections
import concurrent.futures
import json
import pathlib
import shutil
import tempfile

import measure
import repairs
from make_corpus import make_corpus

REPAIRS = ("chunkwell", "sox", "ffmpeg")
HEADINGS = {"chunkwell": "Chunkwell", "sox": "sox --ignore-length", "ffmpeg": "ffmpeg -c copy"}
NEEDED = ("sox", "ffmpeg", "gst-launch-1.0", "espeak-ng")
SKIPPED = 77


def _repair(name: str, tools: pathlib.Path, broken: pathlib.Path, folder: pathlib.Path) -> repairs.TRepaired:
    out = folder / f"{name}{broken.suffix}"
    if name == "chunkwell":
        return repairs.chunkwell(tools, broken, out)
    if name == "sox":
        return repairs.sox_ignore_length(broken, out)
    return repairs.ffmpeg_copy(broken, out)


def _measure_case(case: dict, corpus: pathlib.Path, original, tools, names: list) -> dict:
    broken_path = corpus / case["broken"]
    broken = measure.TBroken.read(broken_path, original)
    before = measure.read_file(broken_path, original, broken)
    row = {"name": case["name"], "held": broken.frames, "before": before, "whole": before.recovered(broken.frames)}
    with tempfile.TemporaryDirectory() as folder:
        for name in names:
            if name == "sox" and broken_path.suffix == ".avi":
                continue
            repaired = _repair(name, tools, broken_path, pathlib.Path(folder))
            after = measure.read_file(repaired.path, original, broken)
            row[name] = (measure.outcome(before, after, broken.frames), after, repaired.steps)
    return row


def _measure_group(cases: list, corpus: pathlib.Path, tools, names: list) -> list:
    """The cases of one original, which is read and decoded once for them all."""
    original = measure.TOriginal.read(corpus / cases[0]["intact"])
    return [_measure_case(case, corpus, original, tools, names) for case in cases]


def _detail(result: measure.TResult, held: int) -> str:
    faults = [f"{name} {reading.text(held)}" for name, reading in result.readings.items()
              if reading.good != held or reading.junk]
    if not result.metadata_kept:
        faults.append("metadata lost")
    return "; ".join(faults)


def _cell(row: dict, name: str) -> str:
    return row[name][0] if name in row else "n/a"


def _totals(rows: list, names: list) -> list:
    """The count of each verdict; of the recovered cases, those no decoder read whole before."""
    totals = collections.Counter()
    for row in rows:
        totals["whole"] += row["whole"]
        for name in names:
            if name in row:
                totals[(name, row[name][0])] += 1
                totals[(name, "broken")] += row[name][0] == measure.RECOVERED and not row["whole"]
    return ["total", str(len(rows)), f"{totals['whole']} whole"] + [
        f"{totals[(name, measure.RECOVERED)]} {measure.RECOVERED} ({totals[(name, 'broken')]} broken as is) / "
        f"{totals[(name, measure.UNCHANGED)]} {measure.UNCHANGED} / {totals[(name, measure.WORSE)]} {measure.WORSE}"
        for name in names]


def _table(rows: list, names: list, markdown: bool) -> str:
    """A line per case with each repair's verdict, and the totals."""
    headings = ["case", "frames held", "as is"] + [HEADINGS[name] for name in names]
    lines = [[row["name"], str(row["held"]), "whole" if row["whole"] else "broken"] +
             [_cell(row, name) for name in names] for row in rows] + [_totals(rows, names)]
    if markdown:
        return "\n".join(["| " + " | ".join(headings) + " |", "|" + "---|" * len(headings)] +
                         ["| " + " | ".join(line) + " |" for line in lines]) + "\n"
    widths = [max(len(line[column]) for line in [headings] + lines) for column in range(len(headings))]
    return "\n".join("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip()
                     for line in [headings] + lines) + "\n"


def _readings(rows: list, names: list) -> str:
    """What the decoders read where a file is not whole: good frames of those held, and junk after them."""
    lines = []
    for row in rows:
        results = [("as is", row["before"], [])] + [(HEADINGS[name],) + row[name][1:] for name in names if name in row]
        faults = [f"{label}: {_detail(result, row['held'])}" + (f" [{', '.join(steps)}]" if steps else "")
                  for label, result, steps in results if _detail(result, row["held"])]
        if faults:
            lines.append(f"{row['name']} ({row['held']} frames held)\n" + "".join(f"    {f}\n" for f in faults))
    return "".join(lines)


def _chunkwell_faults(rows: list) -> dict:
    """The cases Chunkwell made worse or whose samples it changed, with what it did to them."""
    faults = collections.defaultdict(list)
    for row in rows:
        verdict, after, steps = row["chunkwell"]
        if verdict == measure.WORSE:
            faults[row["name"]].append(f"made worse by {', '.join(steps)}: {_detail(after, row['held'])}")
        if not after.payload_kept:
            faults[row["name"]].append(f"sample bytes moved or changed by {', '.join(steps)}")
    return faults


def _known_faults(path) -> set:
    if not path:
        return set()
    lines = (line.split("#")[0].strip() for line in path.read_text().splitlines())
    return {line for line in lines if line}


def _report_faults(faults: dict, known: set) -> int:
    """Prints the faults; fails on any but the known ones, and tells the known ones that are gone."""
    for name, texts in sorted(faults.items()):
        for text in texts:
            print(("KNOWN " if name in known else "FAIL ") + f"{name}: {text}", file=sys.stderr)
    for name in sorted(known - faults.keys()):
        print(f"FIXED {name}: neither made worse nor changed now; take it off the known list", file=sys.stderr)
    return 1 if faults.keys() - known else 0


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("corpus", type=pathlib.Path)
    parser.add_argument("--make", choices=("small", "full"), help="make the corpus in CORPUS_DIR first")
    parser.add_argument("--tools", type=pathlib.Path, help="the folder of chunkwell-dump and chunkwell-edit")
    parser.add_argument("--repairs", default=",".join(REPAIRS), help="of " + ",".join(REPAIRS))
    parser.add_argument("--markdown", type=pathlib.Path, help="write the table in Markdown to this file too")
    parser.add_argument("--never-worse", action="store_true", help="fail when Chunkwell made a case worse")
    parser.add_argument("--known-worse", type=pathlib.Path,
                        help="with --never-worse: a file naming the cases a fault still open makes worse")
    parser.add_argument("--jobs", type=int, default=2)
    arguments = parser.parse_args()
    names = [name for name in arguments.repairs.split(",") if name]
    unknown = [name for name in names if name not in REPAIRS]
    if unknown:
        parser.error(f"no repair named {', '.join(unknown)}")
    missing = [program for program in NEEDED if not shutil.which(program)]
    if missing:
        print(f"run_corpus: not installed: {', '.join(missing)}", file=sys.stderr)
        return SKIPPED
    if "chunkwell" in names and not arguments.tools:
        parser.error("--tools is needed to run Chunkwell")
    if arguments.make:
        make_corpus(arguments.corpus, arguments.make == "full", arguments.jobs)
    cases = json.loads((arguments.corpus / "manifest.json").read_text())
    groups = collections.defaultdict(list)
    for case in cases:
        groups[case["intact"]].append(case)
    with concurrent.futures.ThreadPoolExecutor(max_workers=arguments.jobs) as pool:
        measured = pool.map(lambda group: _measure_group(group, arguments.corpus, arguments.tools, names),
                            groups.values())
        rows = sorted((row for group in measured for row in group), key=lambda row: row["name"])
    print(_table(rows, names, markdown=False) + "\n" + _readings(rows, names), end="")
    if arguments.markdown:
        arguments.markdown.write_text(_table(rows, names, markdown=True) + "\n```\n" + _readings(rows, names) + "```\n")
    if arguments.never_worse and "chunkwell" in names:
        return _report_faults(_chunkwell_faults(rows), _known_faults(arguments.known_worse))
    return 0


if __name__ == "__main__":
    sys.exit(main())
