#!/usr/bin/env python3
"""Times chunkwell-dump --find-forms on a large file of random bytes holding three WAVEs (a card image
with its file system gone), on a warm cache.

usage: find-forms-bench.py CHUNKWELL-DUMP [MEGABYTES] [FOLDER]
"""
import os
import random
import struct
import subprocess
import sys
import tempfile
import time


def wave(frames, rate):
    samples = b"".join(struct.pack("<h", (i * 37) % 20000 - 10000) for i in range(frames))
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    dump = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    folder = sys.argv[3] if len(sys.argv) > 3 else tempfile.gettempdir()
    rng = random.Random(28)
    size = megabytes << 20
    waves = [(size // 7 + 1, wave(8000, 8000)), (size // 2 + 3, wave(12345, 22050)), (size - 200001, wave(40000, 44100))]
    path = os.path.join(folder, "find-forms-bench.img")
    block = 64 << 20
    with open(path, "wb") as image:
        for start in range(0, size, block):
            image.write(rng.randbytes(min(block, size - start)))
        for offset, data in waves:
            image.seek(offset)
            image.write(data)
    try:
        subprocess.run([dump, "--find-forms", path], check=True, capture_output=True)  # warms the cache
        begin = time.perf_counter()
        listed = subprocess.run([dump, "--find-forms", "--json", path], check=True, capture_output=True, text=True)
        seconds = time.perf_counter() - begin
    finally:
        os.remove(path)
    found = listed.stdout.count('"id":"RIFF"')
    print(f"{megabytes} MiB, {found} of {len(waves)} WAVEs found: {seconds:.3f} s, {megabytes / seconds:.0f} MiB/s")
    return 0 if found == len(waves) else 1


if __name__ == "__main__":
    sys.exit(main())
