#!/usr/bin/env python3
"""Runs the examples of README.md as a reader would run them from the repository's root, and compares
what each prints with what README shows.

An example is a fenced block marked `console`. Each of its lines that starts with "$ " is a command, run
by bash; the lines after it, up to the next command or the end of the block, are what it prints, standard
output and standard error together. A command must exit with status 0: one that exits otherwise says so
in its own line (`|| echo "exit status $?"`), so that README shows the status too.

The commands run in a temporary folder laid out as the root is after README's build: the samples, a copy
of samples/, and the programs in build/release/bin. An example that edits a file therefore never touches
the repository; one that edits a sample instead of a copy of it fails all the same. The locale is C, in
which the totals group no digits.

usage: check-readme-examples.py README BIN_DIR SAMPLES_DIR
"""
import difflib
import filecmp
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

# Where README's build puts the programs, as the examples name them.
EXAMPLE_BIN_DIR = "build/release/bin"


def examples(readme: pathlib.Path) -> list[tuple[int, str, str]]:
    """(line number, command, output) of every example, in README's order."""
    found = []
    in_block = False
    block = 0  # the number of the block, so that output never runs on from an earlier block
    for number, line in enumerate(readme.read_text(encoding="utf-8").splitlines(), start=1):
        if not in_block:
            in_block = line.strip() == "```console"
            block += in_block
            continue
        if line.strip() == "```":
            in_block = False
        elif line.startswith("$ "):
            found.append([number, line[2:], "", block])
        elif not found or found[-1][3] != block:
            raise SystemExit(f"{readme.name}:{number}: output before the first command of its block")
        else:
            found[-1][2] += line + "\n"
    if in_block:
        raise SystemExit(f"{readme.name}: a console block is not closed")
    return [(number, command, output) for number, command, output, _ in found]


def lay_out_root(root: pathlib.Path, bin_dir: pathlib.Path, samples: pathlib.Path) -> None:
    shutil.copytree(samples, root / "samples")
    (root / EXAMPLE_BIN_DIR).parent.mkdir(parents=True)
    (root / EXAMPLE_BIN_DIR).symlink_to(bin_dir.resolve(), target_is_directory=True)


def run(root: pathlib.Path, command: str) -> tuple[int, str]:
    environment = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "HOME": str(root), "TMPDIR": str(root)}
    done = subprocess.run(["bash", "-c", command], cwd=root, env=environment, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", errors="backslashreplace")


def changed_samples(root: pathlib.Path, samples: pathlib.Path) -> list[str]:
    compared = filecmp.dircmp(samples, root / "samples")
    return compared.left_only + compared.right_only + compared.diff_files + compared.funny_files


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    readme, bin_dir, samples = (pathlib.Path(arg) for arg in sys.argv[1:])
    found = examples(readme)
    if not found:
        print(f"{readme.name} holds no console examples", file=sys.stderr)
        return 1
    failures = 0
    with tempfile.TemporaryDirectory(prefix="chunkwell-readme-") as temp:
        root = pathlib.Path(temp)
        lay_out_root(root, bin_dir, samples)
        for number, command, expected in found:
            status, output = run(root, command)
            if status != 0:
                failures += 1
                print(f"{readme.name}:{number}: exit status {status}: {command}\n{output}")
            elif output != expected:
                failures += 1
                diff = difflib.unified_diff(expected.splitlines(keepends=True), output.splitlines(keepends=True),
                                            readme.name, "printed")
                print(f"{readme.name}:{number}: {command}\n{''.join(diff)}")
        for name in changed_samples(root, samples):
            failures += 1
            print(f"an example changed samples/{name}: edit a copy of it instead")
    print(f"{len(found)} examples, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
