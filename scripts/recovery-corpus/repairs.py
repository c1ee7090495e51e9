"""What a user can do to a broken file: Chunkwell's mend and the operations its check advises, sox's
--ignore-length and ffmpeg's stream copy. Each repair writes its result to a new path and returns it
with the steps it took; a repair that writes nothing leaves the user the broken file as it was."""
import dataclasses
import json
import pathlib
import shutil
import subprocess

TIMEOUT_SECONDS = 300
# The problems whose text advises an operation, and the operation.
ADVISED = {
    "trailing-chunk": "--cut-trailing",
    "unlisted-bytes": "--cut-trailing",
    "index-cut-short": "--delete",
    "missing-pad": "--add-pad",
    "no-pad-before-next": "--add-pad",
}
MOST_ROUNDS = 8


@dataclasses.dataclass
class TRepaired:
    path: pathlib.Path
    steps: list


def _run(argv: list) -> subprocess.CompletedProcess:
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT_SECONDS)


def _advised_operations(dump: pathlib.Path, path: pathlib.Path) -> list:
    check = _run([str(dump), "--check", "--json", str(path)])
    problems = json.loads(check.stdout.decode(errors="replace")).get("problems", []) if check.stdout else []
    operations = []
    for problem in problems:
        option = ADVISED.get(problem.get("kind"))
        if option == "--cut-trailing":
            operations.append((option,))
        elif option:
            operations.append((str(problem["offset"]), option))
    return operations


def chunkwell(tools: pathlib.Path, broken: pathlib.Path, out: pathlib.Path) -> TRepaired:
    """The mend, then each operation the check advises, one at a time, checked again after each."""
    edit, dump = tools / "chunkwell-edit", tools / "chunkwell-dump"
    shutil.copyfile(broken, out)
    steps = []
    tried = set()
    for _ in range(MOST_ROUNDS):
        mend = _run([str(edit), "--mend-sizes", str(out)])
        if mend.returncode == 0 and b"nothing to mend" not in mend.stdout.lower():
            steps.append("mend")
        operation = next((op for op in _advised_operations(dump, out) if op not in tried), None)
        if operation is None:
            break
        tried.add(operation)
        applied = _run([str(edit), str(out)] + list(operation))
        steps.append(" at ".join(reversed(operation)) + ("" if applied.returncode == 0 else " (refused)"))
    return TRepaired(out, steps)


def sox_ignore_length(broken: pathlib.Path, out: pathlib.Path) -> TRepaired:
    run = _run(["sox", "-V1", "-D", "--ignore-length", str(broken), str(out)])
    return TRepaired(out if run.returncode == 0 and out.exists() else broken, ["sox --ignore-length"])


def ffmpeg_copy(broken: pathlib.Path, out: pathlib.Path) -> TRepaired:
    run = _run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", str(broken), "-map", "0", "-c", "copy",
                str(out)])
    return TRepaired(out if run.returncode == 0 and out.exists() else broken, ["ffmpeg -c copy"])
