#!/usr/bin/env python3
"""Writes recordings whose writer stopped before it set its sizes, each beside its intact original.

Usage: make-unclosed-recordings.py OUT_DIR

For each recording NAME, OUT_DIR gets NAME.wav as the writer left it and NAME-intact.wav as the writer
leaves it when it finishes. The samples are noise from a seeded generator, so every run writes the same
bytes.
- wave16, wave8-odd: Python's wave module, the frames given to writeframesraw and the file never
  closed, as a recorder killed while it records leaves it: the header keeps the sizes of the first write.
  wave8-odd holds an odd number of data bytes in both its header and its file.
- float32: a recorder that rewrites its header after every second of 32-bit float samples, stopped
  half a second after its last rewrite.
"""
import os
import pathlib
import random
import struct
import sys
import wave

RATE = 16000


def noise(count: int, width: int, seed: int) -> bytes:
    generator = random.Random(seed)
    if width == 1:
        return bytes(generator.randrange(256) for _ in range(count))
    return struct.pack(f"<{count}h", *(generator.randrange(-20000, 20000) for _ in range(count)))


def write_with_wave(path: pathlib.Path, frames: list, channels: int, width: int, close: bool):
    """Writes the blocks of frames through writeframesraw; without close, returns the open writer."""
    writer = wave.open(str(path), "wb")
    writer.setnchannels(channels)
    writer.setsampwidth(width)
    writer.setframerate(RATE)
    for block in frames:
        writer.writeframesraw(block)
    if close:
        writer.close()
        return None
    # What a killed process leaves: the bytes written so far, no header patched at close.
    writer._file.flush()
    return writer


def float_header(data_bytes: int) -> bytes:
    fmt = struct.pack("<HHIIHH", 3, 1, RATE, RATE * 4, 4, 32)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + data_bytes) + b"WAVE" + b"fmt " +
            struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", data_bytes))


def write_float_rewriter(path: pathlib.Path, seconds: float, finish: bool) -> None:
    generator = random.Random(32)
    samples = struct.pack(f"<{int(RATE * seconds)}f",
                          *(generator.uniform(-0.7, 0.7) for _ in range(int(RATE * seconds))))
    with open(path, "wb") as out:
        out.write(float_header(0))
        second = RATE * 4
        for start in range(0, len(samples), second):
            out.write(samples[start:start + second])
            if start + second <= len(samples):
                out.seek(0)
                out.write(float_header(start + second))
                out.seek(0, os.SEEK_END)
        if finish:
            out.seek(0)
            out.write(float_header(len(samples)))


def main() -> None:
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    cases = {
        # Three seconds of stereo in blocks of a quarter second.
        "wave16": ([noise(RATE // 2, 2, 16 + n) for n in range(12)], 2, 2),
        # 1001 mono frames first, then 24000 more: odd sizes in the header and in the file.
        "wave8-odd": ([noise(1001, 1, 8), noise(24000, 1, 9)], 1, 1),
    }
    writers = []
    for name, (frames, channels, width) in cases.items():
        write_with_wave(out / f"{name}-intact.wav", frames, channels, width, close=True)
        writers.append(write_with_wave(out / f"{name}.wav", frames, channels, width, close=False))
    write_float_rewriter(out / "float32-intact.wav", 2.5, finish=True)
    write_float_rewriter(out / "float32.wav", 2.5, finish=False)
    # Ended as a kill ends it: the open writers never close.
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    main()
