#!/usr/bin/env python3
"""Measures how long ffmpeg takes to start decoding in the middle of an AVI whose recording stopped:
the intact file, the file with its sizes mended (no idx1, frame counts of 0) and the file mended and
then rebuilt by chunkwell-edit --rebuild-index.

Usage: measure-avi-seek.py BIN_DIR [--seconds N] [--runs N]

The recording is ffmpeg's MJPEG and PCM of its test sources, N seconds long (200 by default); the stopped
version is the intact one without its idx1, with the RIFF and movi sizes and the frame counts at 0, as a
killed ffmpeg leaves them. Each file is timed with `ffmpeg -ss MIDDLE -i FILE -frames:v 1 -f null -`;
the median of the runs is printed, with ffprobe's duration of each. Run it on a core of its own
(taskset -c 1).
"""
import argparse
import pathlib
import statistics
import struct
import subprocess
import tempfile
import time


def run(argv: list) -> str:
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


def stopped_copy(intact: bytes) -> bytes:
    data = bytearray(intact[:intact.rfind(b"idx1")])
    movi = data.find(b"movi") - 8
    data[4:8] = bytes(4)
    data[movi + 4:movi + 8] = bytes(4)
    data[0x30:0x34] = bytes(4)  # avih total frames
    at = 0
    while (at := data.find(b"strh", at + 1)) > 0 and at < movi:
        data[at + 8 + 32:at + 8 + 36] = bytes(4)  # dwLength
    return bytes(data)


def seek_seconds(path: pathlib.Path, middle: float, runs: int) -> float:
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        run(["ffmpeg", "-v", "error", "-nostdin", "-ss", str(middle), "-i", str(path), "-frames:v", "1",
             "-f", "null", "-"])
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("bin")
    parser.add_argument("--seconds", type=int, default=200)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    edit = str(pathlib.Path(args.bin) / "chunkwell-edit")
    with tempfile.TemporaryDirectory() as folder:
        intact = pathlib.Path(folder) / "intact.avi"
        run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
             f"testsrc=size=320x240:rate=25:duration={args.seconds}", "-f", "lavfi", "-i",
             f"sine=frequency=440:sample_rate=8000:duration={args.seconds}", "-c:v", "mjpeg", "-c:a",
             "pcm_s16le", str(intact)])
        mended = pathlib.Path(folder) / "mended.avi"
        mended.write_bytes(stopped_copy(intact.read_bytes()))
        run([edit, "--mend-sizes", str(mended)])
        rebuilt = pathlib.Path(folder) / "rebuilt.avi"
        run([edit, "--rebuild-index", "--output", str(rebuilt), str(mended)])
        middle = args.seconds / 2
        for name, path in (("intact", intact), ("mended", mended), ("rebuilt", rebuilt)):
            duration = run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                            str(path)]).strip()
            print(f"{name:8} duration {duration:>12}  ffmpeg -ss {middle:g}: "
                  f"{seek_seconds(path, middle, args.runs):.3f} s")


if __name__ == "__main__":
    main()
