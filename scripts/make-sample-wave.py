#!/usr/bin/env python3
"""Writes samples/tone.wav: a short mono PCM tone with an INFO list, the file the Quick start opens."""
import math
import pathlib
import struct


def chunk(chunk_id: bytes, data: bytes) -> bytes:
    pad = b"\0" if len(data) % 2 else b""
    return chunk_id + struct.pack("<I", len(data)) + data + pad


def main() -> None:
    rate = 8000
    samples = [int(12000 * math.sin(2 * math.pi * 440 * n / rate)) for n in range(800)]
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    info = b"INFO" + chunk(b"INAM", b"Chunkwell sample tone\0") + chunk(b"ISFT", b"make-sample-wave.py\0")
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"LIST", info) + chunk(
        b"data", struct.pack(f"<{len(samples)}h", *samples))
    out = pathlib.Path(__file__).resolve().parent.parent / "samples" / "tone.wav"
    out.write_bytes(chunk(b"RIFF", body))
    print(out)


if __name__ == "__main__":
    main()
