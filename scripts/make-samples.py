#!/usr/bin/env python3
"""Writes the broken files that README's examples read, each as the program that leaves such files does:

samples/cut.wav        a WAVE of 0.1 s cut short after 400 of its 1600 data bytes, as a crash or a broken
                       download leaves it: the RIFF and data sizes still count the whole recording;
samples/streamed.wav   0.02 s of WAVE written to a pipe: the writer could not go back, so the RIFF and data
                       sizes stay at the placeholder 0xFFFFFFFF;
samples/streamed.aiff  the same as AIFF, big-endian: the FORM and SSND sizes and the frame count stay 0.

Only the standard library is used, and a rerun gives the same bytes. samples/tone.wav, the sound file, is
made by make-sample-wave.py.
"""
import math
import pathlib
import struct

RATE = 8000
PLACEHOLDER = 0xFFFFFFFF


def tone(frames: int) -> list[int]:
    return [int(12000 * math.sin(2 * math.pi * 440 * n / RATE)) for n in range(frames)]


def wave(frames: int, size_of) -> bytes:
    """A mono 16-bit WAVE; size_of(true_size) gives the size field written for each size."""
    data = struct.pack(f"<{frames}h", *tone(frames))
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    riff_size = 4 + 8 + len(fmt) + 8 + len(data)
    return (b"RIFF" + struct.pack("<I", size_of(riff_size)) + b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) +
            fmt + b"data" + struct.pack("<I", size_of(len(data))) + data)


def extended(value: int) -> bytes:
    """An integer as AIFF's 80-bit extended float, which holds the sample rate."""
    exponent = value.bit_length() - 1
    return struct.pack(">HQ", 16383 + exponent, value << (63 - exponent))


def streamed_aiff(frames: int) -> bytes:
    comm = struct.pack(">hIh", 1, 0, 16) + extended(RATE)
    data = struct.pack(f">{frames}h", *tone(frames))
    ssnd = struct.pack(">II", 0, 0) + data
    return (b"FORM" + struct.pack(">I", 0) + b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm +
            b"SSND" + struct.pack(">I", 0) + ssnd)


def main() -> None:
    samples = pathlib.Path(__file__).resolve().parent.parent / "samples"
    files = {
        "cut.wav": wave(800, lambda size: size)[:44 + 400],
        "streamed.wav": wave(160, lambda size: PLACEHOLDER),
        "streamed.aiff": streamed_aiff(160),
    }
    for name, data in files.items():
        (samples / name).write_bytes(data)
        print(samples / name)


if __name__ == "__main__":
    main()
