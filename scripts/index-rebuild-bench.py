#!/usr/bin/env python3
"""Times chunkwell-edit --rebuild-index on an AVI of many frames, as a recording that stopped leaves it
once its sizes are mended: no idx1, frame counts of 0.

Usage: index-rebuild-bench.py EDIT_EXE [--frames N] [--codec mjpg|fmp4] [--runs N]

The AVI holds one video stream of N frames of 16 bytes each (MJPEG frames are flagged without being
read; MPEG-4 Part 2 frames hold a VOP header, so every frame's first bytes are read). It is written in a
temporary folder, rebuilt to a new file there --runs times, and the fastest run is printed in seconds.
Run it on a core of its own (taskset -c 1) for steady figures.
"""
import argparse
import pathlib
import struct
import subprocess
import tempfile
import time

FRAME_BYTES = 16


def chunk(fourcc: bytes, data: bytes) -> bytes:
    return fourcc + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def make_avi(path: pathlib.Path, frames: int, codec: bytes) -> None:
    avih = struct.pack("<14I", 40000, 0, 0, 0x10, 0, 0, 1, 0, 16, 16, 0, 0, 0, 0)
    strh = b"vids" + codec + struct.pack("<I2H8I", 0, 0, 0, 0, 1, 25, 0, 0, 0, 0, 0) + struct.pack("<4h", 0, 0, 16, 16)
    strf = struct.pack("<IiiHH", 40, 16, 16, 1, 24) + codec + struct.pack("<5I", 0, 0, 0, 0, 0)
    strl = b"LIST" + struct.pack("<I", 4 + 8 + len(strh) + 8 + len(strf)) + b"strl" + chunk(b"strh", strh) + chunk(b"strf", strf)
    hdrl_data = b"hdrl" + chunk(b"avih", avih) + strl
    hdrl = b"LIST" + struct.pack("<I", len(hdrl_data)) + hdrl_data
    # An intra VOP, then P VOPs: a keyframe every 25 frames.
    intra = b"\0\0\1\xb6\x10" + b"\x55" * (FRAME_BYTES - 5)
    predicted = b"\0\0\1\xb6\x50" + b"\x55" * (FRAME_BYTES - 5)
    movi_size = 4 + frames * (8 + FRAME_BYTES)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + len(hdrl) + 8 + movi_size) + b"AVI " + hdrl)
        out.write(b"LIST" + struct.pack("<I", movi_size) + b"movi")
        block = bytearray()
        for n in range(frames):
            block += b"00dc" + struct.pack("<I", FRAME_BYTES) + (intra if n % 25 == 0 else predicted)
            if len(block) > 1 << 20:
                out.write(block)
                block.clear()
        out.write(block)


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("edit")
    parser.add_argument("--frames", type=int, default=1_000_000)
    parser.add_argument("--codec", choices=["mjpg", "fmp4"], default="mjpg")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        source = pathlib.Path(folder) / "stopped.avi"
        make_avi(source, args.frames, b"MJPG" if args.codec == "mjpg" else b"FMP4")
        best = None
        for run in range(args.runs):
            target = pathlib.Path(folder) / f"rebuilt-{run}.avi"
            start = time.perf_counter()
            done = subprocess.run([args.edit, "--rebuild-index", "--output", str(target), str(source)],
                                  capture_output=True, text=True)
            seconds = time.perf_counter() - start
            if done.returncode != 0:
                raise SystemExit(done.stderr)
            best = seconds if best is None else min(best, seconds)
            target.unlink()
        print(f"{args.frames} frames ({args.codec}, {source.stat().st_size} bytes): rebuilt in {best:.3f} s")


if __name__ == "__main__":
    main()
