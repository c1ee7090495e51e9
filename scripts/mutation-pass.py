#!/usr/bin/env python3
"""The mutation pass with decoders: every file of tests/data and samples/ (or the files given) damaged as
files are damaged in the field, then mended with chunkwell-edit --mend-sizes and given each change
chunkwell-dump --check advises (Add Pad Byte, Cut Trailing Bytes, deleting an index cut short), on the
damaged file and on the mended one. Each decoder that reads the intact file (sox, ffmpeg, Python's wave
and aifc for audio; ffmpeg's frame hashes for AVI and WebP) decodes the damaged file and every result; a
result is made worse when a decoder reads fewer good frames from it than from the damaged file (good:
equal to the intact file's decoding, from the start). tests/document/MutationPassTest.cpp checks in the
test suite that no sample byte changes; this takes minutes, as it runs the decoders.

  scripts/mutation-pass.py [--build DIR] [--jobs N] [FILE...]

Prints one line per mutant that a change made worse, then the counts by damage kind and in all ("changes":
the advised changes written; "known": made worse, and listed in KNOWN_WORSE with the reason). The exit
status is 1 when a mutant not listed there was made worse.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import warnings

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DECODE_SECONDS = 20

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import aifc
import wave


def run(args, timeout=DECODE_SECONDS):
    try:
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return done


# Each decoder gives a list of units (frames of audio as bytes, or frame hashes), or None when it cannot
# open the file.
def sox_units(path):
    # Without dither, which would make every decoding of the same samples differ.
    done = run(["sox", "-D", path, "-t", "raw", "-e", "signed", "-b", "16", "-"])
    return chunks_of(done.stdout, 2) if done and done.returncode == 0 else None


def ffmpeg_audio_units(path):
    done = run(["ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:a", "-ac", "1", "-f", "s16le", "-"])
    return chunks_of(done.stdout, 2) if done and done.returncode == 0 else None


def ffmpeg_frame_units(path):
    done = run(["ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "framemd5", "-"])
    if not done or done.returncode != 0:
        return None
    lines = done.stdout.decode("latin-1").splitlines()
    # "stream, dts, pts, duration, size, hash": the stream and the hash tell a frame.
    return [(fields[0], fields[-1]) for fields in (line.split(",") for line in lines if not line.startswith("#"))
            if len(fields) >= 6]


def python_units(module):
    def units(path):
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                with module.open(path) as audio:
                    width = audio.getsampwidth() * audio.getnchannels()
                    return chunks_of(audio.readframes(audio.getnframes()), width)
        except Exception:
            return None
    return units


def chunks_of(data, width):
    return [data[i:i + width] for i in range(0, len(data) - width + 1, width)]


DECODERS = {
    ".wav": [("sox", sox_units), ("ffmpeg", ffmpeg_audio_units), ("python wave", python_units(wave))],
    ".aiff": [("sox", sox_units), ("ffmpeg", ffmpeg_audio_units), ("python aifc", python_units(aifc))],
    ".aifc": [("sox", sox_units), ("ffmpeg", ffmpeg_audio_units), ("python aifc", python_units(aifc))],
    ".8svx": [("sox", sox_units), ("ffmpeg", ffmpeg_audio_units)],
    ".avi": [("ffmpeg", ffmpeg_frame_units)],
    ".webp": [("ffmpeg", ffmpeg_frame_units)],
}


def good_units(units, intact):
    """How many of the units, from the first, are the intact decoding's."""
    if units is None:
        return 0
    count = 0
    for got, want in zip(units, intact):
        if got != want:
            break
        count += 1
    return count


def put_size(data, at, value, big_endian):
    data[at:at + 4] = struct.pack(">I" if big_endian else "<I", value & 0xFFFFFFFF)


def mutants(intact, chunks, big_endian):
    """(kind, where, bytes) for every damage kind at every chunk header, and cuts at seven points."""
    for chunk in chunks:
        offset, size = chunk["offset"], chunk["size"]
        if offset + 8 > len(intact):
            continue
        where = "chunk at %d" % offset
        for byte in (0, 3):
            data = bytearray(intact)
            data[offset + byte] = 1
            yield "id byte %d" % byte, where, bytes(data)
        # A size off by a few from the one the reading means (for an RF64 form, its ds64 riffSize).
        for kind, value in (("size 0", 0), ("size 0xFFFFFFFF", 0xFFFFFFFF), ("size +1", size + 1),
                            ("size -1", size - 1), ("size +2", size + 2), ("size -2", size - 2),
                            ("size +16", size + 16), ("size -16", size - 16)):
            data = bytearray(intact)
            put_size(data, offset + 4, value, big_endian)
            yield kind, where, bytes(data)
        data = bytearray(intact)
        data[offset:offset + 8] = bytes(8)
        yield "zeroed header", where, bytes(data)
        if offset > 0:
            yield "cut in a header", where, intact[:offset + 4]
    for eighth in range(1, 8):
        yield "cut %d/8" % eighth, "", intact[:len(intact) * eighth // 8]


# The mutants still made worse, by fixture, damage kind and place, each with the reason, until the
# repair reading's own changes fix them: they are listed apart and do not fail the run. Remove an entry
# once its mutant passes (the run then names it).
KNOWN_WORSE = {
    ("ffmpeg-pipe-mjpeg-pcm.avi", "id byte 0", "chunk at 1412"):
        "the movi list's ID damaged while its size is 0, so no size leads on from it: the mend stretches "
        "JUNK over its header",
    ("ffmpeg-pipe-mjpeg-pcm.avi", "id byte 3", "chunk at 1412"):
        "the movi list's ID damaged while its size is 0, so no size leads on from it: the mend stretches "
        "JUNK over its header",
    ("ffmpeg-rf64-pcm16-8k.wav", "size -1", "chunk at 0"):
        "an RF64 header size (not 0xFFFFFFFF) below the ds64 riffSize: the check judges the ds64 dataSize "
        "by it, and the mend shortens data, which ends at the file's end",
    ("ffmpeg-rf64-pcm16-8k.wav", "size -2", "chunk at 0"):
        "an RF64 header size (not 0xFFFFFFFF) below the ds64 riffSize: the check judges the ds64 dataSize "
        "by it, and the mend shortens data, which ends at the file's end",
    ("ffmpeg-rf64-pcm16-8k.wav", "size -16", "chunk at 0"):
        "an RF64 header size (not 0xFFFFFFFF) below the ds64 riffSize: the check judges the ds64 dataSize "
        "by it, and the mend shortens data, which ends at the file's end",
}

ADVICE = [
    (re.compile(r"^0x([0-9A-F]{8}): \[.*no pad byte"), "--add-pad"),
    (re.compile(r"^0x([0-9A-F]{8}): \[.*is cut short: players may trust"), "--delete"),
    (re.compile(r"^0x([0-9A-F]{8}): .*(bytes after the last chunk form no chunk|trailing data)"), "--cut-trailing"),
]


def form_options(form):
    options = []
    if form.get("bigEndian"):
        options.append("--big-endian")
    if not form.get("padding", True):
        options.append("--no-padding")
    return options


def advised_changes(build, path, options):
    """(title, arguments) of each change chunkwell-dump --check advises for the file."""
    done = run([os.path.join(build, "chunkwell-dump"), "--check"] + options + [path])
    changes = []
    for line in (done.stdout.decode("utf-8", "replace").splitlines() if done else []):
        for pattern, option in ADVICE:
            match = pattern.match(line)
            if not match:
                continue
            if option == "--cut-trailing":
                changes.append((option, (option,)))
            else:
                changes.append((option + " 0x" + match.group(1), ("0x" + match.group(1), option)))
    return list(dict.fromkeys(changes))


def judge_mutant(task):
    build, name, suffix, options, intact_units, kind, where, data = task
    outcome = {"kind": kind, "mended": False, "changes": 0, "worse": []}
    with tempfile.TemporaryDirectory() as scratch:
        damaged = os.path.join(scratch, "damaged" + suffix)
        with open(damaged, "wb") as out:
            out.write(data)
        decoders = [(label, decode) for label, decode in DECODERS[suffix] if label in intact_units]
        before = {label: good_units(decode(damaged), intact_units[label]) for label, decode in decoders}
        edit = os.path.join(build, "chunkwell-edit")

        def check(result, title):
            for label, decode in decoders:
                after = good_units(decode(result), intact_units[label])
                if after < before[label]:
                    outcome["worse"].append("%s: %s reads %d good frames, %d before" % (title, label, after,
                                                                                      before[label]))

        def apply_changes(source, stage):
            for title, arguments in advised_changes(build, source, options):
                result = os.path.join(scratch, "changed" + suffix)
                done = run([edit] + options + ["--output", result, source] + list(arguments))
                if done and done.returncode == 0 and os.path.exists(result):
                    outcome["changes"] += 1
                    check(result, stage + title)
                    os.remove(result)

        apply_changes(damaged, "")
        mended = os.path.join(scratch, "mended" + suffix)
        done = run([edit, "--mend-sizes"] + options + ["--output", mended, damaged])
        if done and done.returncode == 0 and os.path.exists(mended):
            with open(mended, "rb") as result:
                outcome["mended"] = result.read() != data
            check(mended, "Mend Sizes")
            apply_changes(mended, "after Mend Sizes, ")
    outcome["name"] = "%s, %s (%s)" % (name, kind, where) if where else "%s, %s" % (name, kind)
    outcome["known"] = (name, kind, where)
    return outcome


def fixture_tasks(build, path):
    name = os.path.basename(path)
    suffix = os.path.splitext(name)[1].lower()
    with open(path, "rb") as source:
        intact = source.read()
    dump = run([os.path.join(build, "chunkwell-dump"), "--json", "--no-fields", path])
    if not dump or dump.returncode != 0:
        return []
    reading = json.loads(dump.stdout)
    form = reading.get("detectedForm") or {}
    options = form_options(form)
    intact_units = {}
    for label, decode in DECODERS.get(suffix, []):
        units = decode(path)
        if units:
            intact_units[label] = units
    decoders = [(label, decode) for label, decode in DECODERS.get(suffix, []) if label in intact_units]
    if not decoders:
        return []
    return [(build, name, suffix, options, intact_units, kind, where, data)
            for kind, where, data in mutants(intact, reading["chunks"], form.get("bigEndian", False))]


def main():
    parser = argparse.ArgumentParser(description="Mutation pass with decoders.")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "release", "bin"))
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("files", nargs="*")
    arguments = parser.parse_args()
    for tool in ("sox", "ffmpeg"):
        if not shutil.which(tool):
            sys.exit("mutation-pass: %s is not installed" % tool)
    files = arguments.files
    if not files:
        for folder in (os.path.join(ROOT, "tests", "data"), os.path.join(ROOT, "samples")):
            files += sorted(os.path.join(folder, entry) for entry in os.listdir(folder)
                            if os.path.isfile(os.path.join(folder, entry)))
    tasks = [task for path in files for task in fixture_tasks(arguments.build, path)]
    by_kind = collections.defaultdict(lambda: collections.Counter())
    known_seen = set()
    with concurrent.futures.ProcessPoolExecutor(arguments.jobs) as pool:
        for outcome in pool.map(judge_mutant, tasks, chunksize=4):
            counts = by_kind[outcome["kind"]]
            counts["mutants"] += 1
            counts["mended"] += outcome["mended"]
            counts["changes"] += outcome["changes"]
            known = outcome["known"] in KNOWN_WORSE
            if outcome["worse"]:
                counts["known" if known else "worse"] += 1
                if known:
                    known_seen.add(outcome["known"])
            for line in outcome["worse"]:
                print("%s: %s, %s" % ("known, made worse" if known else "made worse", outcome["name"], line))
    checked = {(os.path.basename(path)) for path in files}
    for key, reason in sorted(KNOWN_WORSE.items()):
        if key[0] in checked and key not in known_seen:
            print("known no more (remove it from KNOWN_WORSE): %s, %s (%s): %s" % (key + (reason,)))
    total = collections.Counter()
    row = "%-18s %8s %8s %8s %8s %8s"
    print(row % ("kind", "mutants", "mended", "changes", "worse", "known"))
    for kind in sorted(by_kind):
        counts = by_kind[kind]
        total.update(counts)
        print(row % (kind, counts["mutants"], counts["mended"], counts["changes"], counts["worse"],
                     counts["known"]))
    print(row % ("all", total["mutants"], total["mended"], total["changes"], total["worse"], total["known"]))
    return 1 if total["worse"] else 0


if __name__ == "__main__":
    sys.exit(main())
