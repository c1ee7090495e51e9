#!/usr/bin/env python3
"""Fixtures for the readable fields' tool test, made with Python's struct and wave modules.

make-readable-fields.py OUT            writes OUT/cues.wav: a mono 8 kHz tone with three cue points, a
                                       label for each and a note on the second (LIST adtl)
make-readable-fields.py OUT presets F  prints the first three preset headers of the soundfont F, one
                                       "name<TAB>preset<TAB>bank" line each, their count, and the first
                                       instrument's "name<TAB>first zone", read here without Chunkwell
"""
import os
import struct
import sys
import wave

CUES = [(1, 100), (2, 400), (3, 1234)]
LABELS = {1: "Intro", 2: "Verse", 3: "Chorus begins"}
NOTE = (2, "Sung an octave down")


def chunk(chunk_id, data):
    padded = data + (b"\0" if len(data) % 2 else b"")
    return chunk_id + struct.pack("<I", len(data)) + padded


def write_cues(out):
    path = os.path.join(out, "cues.wav")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", (i % 40 - 20) * 500) for i in range(2000)))
    with open(path, "rb") as f:
        riff = f.read()
    points = b"".join(struct.pack("<II4sIII", ident, position, b"data", 0, 0, position) for ident, position in CUES)
    cue = chunk(b"cue ", struct.pack("<I", len(CUES)) + points)
    adtl = b"adtl"
    for ident, text in LABELS.items():
        adtl += chunk(b"labl", struct.pack("<I", ident) + text.encode("latin-1") + b"\0")
    adtl += chunk(b"note", struct.pack("<I", NOTE[0]) + NOTE[1].encode("latin-1") + b"\0")
    body = riff[12:] + cue + chunk(b"LIST", adtl)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)


def print_presets(font):
    with open(font, "rb") as f:
        data = f.read()
    at = data.index(b"phdr")
    size = struct.unpack_from("<I", data, at + 4)[0]
    records = [data[at + 8 + i : at + 8 + i + 38] for i in range(0, size, 38)]
    for record in records[:3]:
        name, preset, bank = struct.unpack_from("<20sHH", record)
        print("%s\t%d\t%d" % (name.split(b"\0")[0].decode("latin-1"), preset, bank))
    print(len(records))
    at = data.index(b"inst", at)
    while data[at + 4 : at + 8] == b"\0\0\0\0" or struct.unpack_from("<I", data, at + 4)[0] % 22:
        at = data.index(b"inst", at + 4)
    name, zone = struct.unpack_from("<20sH", data, at + 8)
    print("%s\t%d" % (name.split(b"\0")[0].decode("latin-1"), zone))


def main():
    out = sys.argv[1]
    if len(sys.argv) > 3 and sys.argv[2] == "presets":
        print_presets(sys.argv[3])
        return
    os.makedirs(out, exist_ok=True)
    write_cues(out)


main()
