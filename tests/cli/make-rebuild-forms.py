#!/usr/bin/env python3
"""Writes AIFF and AVI files whose first bytes are gone, as file-system recovery leaves them, beside the
intact original and a sibling from the same writer and settings (make-rebuild-recordings.py for WAVE).

Usage: make-rebuild-forms.py OUT_DIR

For each file NAME, OUT_DIR gets NAME-intact.EXT as its writer left it, NAME-sibling.EXT written by the
same command from other samples (and, for the AVI, other pictures), NAME-zeroed-N.EXT with the intact
file's first N bytes set to zero, and NAME-random-512.EXT with its first 512 overwritten with seeded random
bytes. The samples are noise from a seeded generator, so every run writes the same samples.
- sox-aiff: sox writing 16-bit stereo AIFF (a COMT chunk, COMM, SSND).
- ffmpeg-aiff-24: ffmpeg writing 24-bit stereo AIFF, bit-exact (COMM, SSND).
- ffmpeg-aifc: ffmpeg writing 16-bit little-endian stereo, an AIFF-C of type sowt (FVER, COMM, SSND).
- ffmpeg-aiff-meta: ffmpeg writing 16-bit stereo AIFF with NAME, AUTH and a long ANNO before COMM, so
  that COMM and SSND lie past the first 512 bytes.
- ffmpeg-avi: ffmpeg writing MJPEG pictures and 16-bit mono PCM into an AVI, bit-exact (its LIST movi
  starts past 9 KiB, so NAME-zeroed-12288.avi also loses the first of its frames), and
  ffmpeg-avi-video-only.avi, the same pictures with no sound: a good file of other settings.
"""
import pathlib
import random
import struct
import subprocess
import sys

RATE = 16000
FFMPEG = ["ffmpeg", "-v", "error", "-nostdin", "-y"]


def noise(seed: int, count: int) -> bytes:
    generator = random.Random(seed)
    return struct.pack(f"<{count}h", *(generator.randrange(-20000, 20000) for _ in range(count)))


def stereo(seed: int) -> bytes:
    """Half a second of stereo noise."""
    return noise(seed, RATE)


def ffmpeg_stereo(extra: list, path: pathlib.Path, samples: bytes) -> None:
    command = FFMPEG + ["-f", "s16le", "-ar", str(RATE), "-ac", "2", "-i", "-", "-fflags", "+bitexact"]
    subprocess.run(command + extra + [str(path)], input=samples, check=True)


def sox_aiff(seed: int, path: pathlib.Path) -> None:
    raw = ["-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "2", "-"]
    subprocess.run(["sox"] + raw + ["-b", "16", str(path)], input=stereo(seed), check=True)


def ffmpeg_aiff_24(seed: int, path: pathlib.Path) -> None:
    ffmpeg_stereo(["-c:a", "pcm_s24be"], path, stereo(seed))


def ffmpeg_aifc(seed: int, path: pathlib.Path) -> None:
    ffmpeg_stereo(["-f", "aiff", "-c:a", "pcm_s16le"], path, stereo(seed))


def ffmpeg_aiff_meta(seed: int, path: pathlib.Path) -> None:
    metadata = ["-metadata", "title=Rebuilt take", "-metadata", "author=The test suite",
                "-metadata", "comment=" + "recorded on a card " * 40]
    ffmpeg_stereo(metadata, path, stereo(seed))


def ffmpeg_avi(seed: int, path: pathlib.Path, sound: bool = True) -> None:
    pictures = "testsrc" if seed == 11 else "testsrc2"
    command = FFMPEG + ["-f", "lavfi", "-i", f"{pictures}=size=64x48:rate=10"]
    if sound:
        command += ["-f", "s16le", "-ar", "8000", "-ac", "1", "-i", "-", "-c:a", "pcm_s16le"]
    command += ["-t", "1", "-c:v", "mjpeg", "-fflags", "+bitexact", str(path)]
    subprocess.run(command, input=noise(seed, 8000), check=True)


FILES = {
    "sox-aiff": (sox_aiff, ".aiff", (512, 4096)),
    "ffmpeg-aiff-24": (ffmpeg_aiff_24, ".aiff", (512, 4096)),
    "ffmpeg-aifc": (ffmpeg_aifc, ".aifc", (512, 4096)),
    "ffmpeg-aiff-meta": (ffmpeg_aiff_meta, ".aiff", (512, 4096)),
    "ffmpeg-avi": (ffmpeg_avi, ".avi", (512, 4096, 12288)),
}


def main() -> None:
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for name, (write, extension, zeroed) in FILES.items():
        intact = out / f"{name}-intact{extension}"
        write(11, intact)
        write(12, out / f"{name}-sibling{extension}")
        for count in zeroed:
            broken = bytearray(intact.read_bytes())
            broken[:count] = bytes(count)
            (out / f"{name}-zeroed-{count}{extension}").write_bytes(bytes(broken))
        broken = bytearray(intact.read_bytes())
        broken[:512] = random.Random(512).randbytes(512)
        (out / f"{name}-random-512{extension}").write_bytes(bytes(broken))
    ffmpeg_avi(11, out / "ffmpeg-avi-video-only.avi", sound=False)


if __name__ == "__main__":
    main()
