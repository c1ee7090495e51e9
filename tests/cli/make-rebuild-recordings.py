#!/usr/bin/env python3
"""Writes recordings whose first bytes are gone, as file-system recovery leaves them, beside the intact
original and a sibling from the same writer and settings.

Usage: make-rebuild-recordings.py OUT_DIR

For each recording NAME, OUT_DIR gets NAME-intact.wav as its writer left it, NAME-sibling.wav written by
the same command from other samples, NAME-zeroed-512.wav and NAME-zeroed-4096.wav: the intact file
with its first 512 or 4096 bytes set to zero, and NAME-random-512.wav and NAME-random-4096.wav: those bytes
overwritten with seeded random bytes instead. ffmpeg-meta-foreign-512.wav has its first 512 bytes
overwritten with the first 512 of sox-16-sibling.wav, as a card's cluster handed to another file leaves it.
The samples are noise from a seeded generator, so every run writes the same bytes.
- sox-16: sox writing 16-bit stereo (fmt of 16 bytes, data right after it).
- ffmpeg-16: ffmpeg writing 16-bit stereo, bit-exact (no LIST naming the encoder).
- ffmpeg-24x6: ffmpeg writing 24-bit 6-channel audio (WAVE_FORMAT_EXTENSIBLE), bit-exact.
- ffmpeg-meta: ffmpeg writing 16-bit stereo with a bext chunk and a LIST INFO of its metadata options,
  so that the data header lies past the first 512 bytes.
- sox-float: sox writing 32-bit float stereo (fmt of 18 bytes and a fact chunk of the frame count).
- ffmpeg-rf64: ffmpeg writing 16-bit stereo as RF64 (ds64 first, 0xFFFFFFFF in the 32-bit sizes).
"""
import pathlib
import random
import struct
import subprocess
import sys

RATE = 16000
SECONDS = 1
ZEROED = (512, 4096)
FOREIGN = ("ffmpeg-meta", "sox-16-sibling", 512)
FFMPEG = ["ffmpeg", "-v", "error", "-nostdin", "-y"]


def noise(seed: int, channels: int, width: int) -> bytes:
    """Seeded noise, Width bytes a sample: 16-bit, or 32-bit whose top 24 bits ffmpeg keeps."""
    generator = random.Random(seed)
    count = RATE * SECONDS * channels
    if width == 2:
        return struct.pack(f"<{count}h", *(generator.randrange(-20000, 20000) for _ in range(count)))
    return struct.pack(f"<{count}i", *(generator.randrange(-(1 << 30), 1 << 30) for _ in range(count)))


def sox_16(samples: bytes, path: pathlib.Path) -> None:
    raw = ["-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "2", "-"]
    subprocess.run(["sox"] + raw + ["-b", "16", str(path)], input=samples, check=True)


def ffmpeg_input(sample_format: str, channels: int) -> list:
    return FFMPEG + ["-f", sample_format, "-ar", str(RATE), "-ac", str(channels), "-i", "-"]


def ffmpeg_16(samples: bytes, path: pathlib.Path) -> None:
    command = ffmpeg_input("s16le", 2) + ["-c:a", "pcm_s16le", "-fflags", "+bitexact", str(path)]
    subprocess.run(command, input=samples, check=True)


def ffmpeg_24x6(samples: bytes, path: pathlib.Path) -> None:
    command = ffmpeg_input("s32le", 6) + ["-c:a", "pcm_s24le", "-fflags", "+bitexact", str(path)]
    subprocess.run(command, input=samples, check=True)


def ffmpeg_meta(samples: bytes, path: pathlib.Path) -> None:
    metadata = ["-write_bext", "1", "-metadata", "description=Take 4, card recovery",
                "-metadata", "originator=Chunkwell tests", "-metadata", "title=Rebuilt take",
                "-metadata", "artist=The test suite", "-metadata", "comment=" + "recorded on a card " * 8]
    command = ffmpeg_input("s16le", 2) + ["-c:a", "pcm_s16le"] + metadata + [str(path)]
    subprocess.run(command, input=samples, check=True)


def sox_float(samples: bytes, path: pathlib.Path) -> None:
    raw = ["-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "2", "-"]
    subprocess.run(["sox"] + raw + ["-e", "floating-point", "-b", "32", str(path)], input=samples, check=True)


def ffmpeg_rf64(samples: bytes, path: pathlib.Path) -> None:
    command = ffmpeg_input("s16le", 2) + ["-c:a", "pcm_s16le", "-fflags", "+bitexact", "-rf64", "always"]
    subprocess.run(command + [str(path)], input=samples, check=True)


RECORDINGS = {
    "sox-16": (sox_16, 2, 2),
    "ffmpeg-16": (ffmpeg_16, 2, 2),
    "ffmpeg-24x6": (ffmpeg_24x6, 6, 4),
    "ffmpeg-meta": (ffmpeg_meta, 2, 2),
    "sox-float": (sox_float, 2, 2),
    "ffmpeg-rf64": (ffmpeg_rf64, 2, 2),
}


def main() -> None:
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, (write, channels, width) in RECORDINGS.items():
        intact = out / f"{name}-intact.wav"
        write(noise(11, channels, width), intact)
        write(noise(12, channels, width), out / f"{name}-sibling.wav")
        for count in ZEROED:
            broken = bytearray(intact.read_bytes())
            broken[:count] = bytes(count)
            (out / f"{name}-zeroed-{count}.wav").write_bytes(bytes(broken))
            broken[:count] = random.Random(count).randbytes(count)
            (out / f"{name}-random-{count}.wav").write_bytes(bytes(broken))
    name, other, count = FOREIGN
    broken = bytearray((out / f"{name}-intact.wav").read_bytes())
    broken[:count] = (out / f"{other}.wav").read_bytes()[:count]
    (out / f"{name}-foreign-{count}.wav").write_bytes(bytes(broken))


if __name__ == "__main__":
    main()
