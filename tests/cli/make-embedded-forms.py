#!/usr/bin/env python3
"""Writes files that hold WAVEs of real writers somewhere past their start.

Usage: make-embedded-forms.py OUT_DIR

OUT_DIR gets the WAVEs as their writers made them (sox.wav, ffmpeg.wav with its LIST INFO, wave.wav of
Python's wave with an odd number of data bytes; those of a writer that is not installed are left out),
an AVI of ffmpeg (ffmpeg.avi, MJPEG pictures and PCM sound), and:
- image.bin: the forms inside bytes of a seeded generator, at odd offsets, one after 64 KiB of zeros,
  as a card image whose file system is gone holds them;
- joined.bin: the WAVEs one after another, as cat joins them;
- overlapped.bin: the first WAVE cut in the middle of its samples, the last form right after it, as a card
  holds a recording cut short whose space the next one took.
forms.txt has a line per WAVE held: "FILE OFFSET WAVE".
"""
import pathlib
import random
import shutil
import subprocess
import sys
import wave


def make_waves(out: pathlib.Path) -> list:
    made = []
    if shutil.which("sox"):
        subprocess.run(["sox", "-n", "-r", "8000", "-c", "1", "-b", "16", str(out / "sox.wav"),
                        "synth", "0.4", "sine", "440"], check=True)
        made.append("sox.wav")
    if shutil.which("ffmpeg"):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=300:duration=0.3", "-ac", "2", str(out / "ffmpeg.wav")], check=True)
        made.append("ffmpeg.wav")
    generator = random.Random(2801)
    with wave.open(str(out / "wave.wav"), "wb") as writer:
        writer.setnchannels(1)
        writer.setsampwidth(1)
        writer.setframerate(11025)
        writer.writeframes(bytes(generator.randrange(256) for _ in range(3001)))
    made.append("wave.wav")
    if shutil.which("ffmpeg"):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=size=32x24:rate=10:duration=0.5", "-f", "lavfi", "-i",
                        "sine=frequency=500:sample_rate=8000:duration=0.5", "-c:v", "mjpeg", "-c:a",
                        "pcm_s16le", "-bitexact", str(out / "ffmpeg.avi")], check=True)
        made.append("ffmpeg.avi")
    return made


def main() -> int:
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    names = make_waves(out)
    generator = random.Random(2802)
    lines = []
    image = bytearray(generator.randbytes(1001))
    for index, name in enumerate(names):
        if index == 1:
            image += bytes(65536)
        if len(image) % 2 == 0:
            image += generator.randbytes(1)
        lines.append(f"image.bin {len(image)} {name}")
        image += (out / name).read_bytes()
        image += generator.randbytes(3333 + 2 * index)
    (out / "image.bin").write_bytes(image)
    joined = bytearray()
    for name in names:
        lines.append(f"joined.bin {len(joined)} {name}")
        joined += (out / name).read_bytes()
    (out / "joined.bin").write_bytes(joined)
    first = (out / names[0]).read_bytes()
    overlapped = first[:len(first) // 2 + 1]
    lines.append(f"overlapped.bin 0 {names[0]}")
    lines.append(f"overlapped.bin {len(overlapped)} {names[-1]}")
    (out / "overlapped.bin").write_bytes(overlapped + (out / names[-1]).read_bytes())
    (out / "forms.txt").write_text("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
