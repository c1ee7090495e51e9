#!/usr/bin/env python3
"""Writes recordings whose sample counts (a fact chunk's, an RF64 ds64's, an AIFF COMM's) went unset with
their sizes, each beside its intact original.

Usage: make-counted-recordings.py OUT_DIR

For each recording NAME, OUT_DIR gets NAME.wav (NAME.aiff) as it was left and NAME-intact.wav
(NAME-intact.aiff) as its writer leaves it when it finishes. The samples are noise from a seeded
generator, so every run writes the same bytes.
- sox-float: sox writing 32-bit float, whose header holds a placeholder data size and a fact count of
  the frames of that size until it closes. The writer reads the samples from a pipe that is never
  closed and is killed once its file stops growing.
- sox-float-zeroed: the intact sox-float with its RIFF and data sizes and its fact count set to 0.
- ffmpeg-rf64: ffmpeg writing RF64 to a pipe, which leaves every ds64 size and the sample count at 0,
  killed as sox is; its intact original is ffmpeg's RF64 written to a file, which it can seek back in.
- ffmpeg-aiff: ffmpeg writing 16-bit AIFF to a file, killed as the recovery corpus kills its writers
  (once it has read every byte it was given and its file has stopped growing): FORM, SSND and COMM's
  numSampleFrames stay 0. It is given more samples than it takes to judge its input, 5 seconds, before
  it writes any.
"""
import pathlib
import random
import struct
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts" / "recovery-corpus"))
import killed_writer  # noqa: E402

RATE = 16000
SECONDS = 3
AIFF_SECONDS = 10
RAW_INPUT = ["-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "1", "-"]
FFMPEG_INPUT = ["ffmpeg", "-v", "error", "-nostdin", "-f", "s16le", "-ar", str(RATE), "-ac", "1"]


def noise(seconds: int) -> bytes:
    generator = random.Random(7)
    count = RATE * seconds
    return struct.pack(f"<{count}h", *(generator.randrange(-20000, 20000) for _ in range(count)))


def killed_once_still(command: list, samples: bytes, path: pathlib.Path, to_stdout: bool) -> None:
    """Runs Command with the samples on a pipe left open, and kills it once Path stops growing."""
    with open(path, "wb") as out:
        writer = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=out if to_stdout else None)
        writer.stdin.write(samples)
        writer.stdin.flush()
        size, still = -1, 0
        while still < 3:
            time.sleep(0.1)
            now = path.stat().st_size
            still = still + 1 if now == size and now > 0 else 0
            size = now
        writer.kill()
        writer.wait()
        writer.stdin.close()


def finished(command: list, samples: bytes) -> None:
    subprocess.run(command, input=samples, check=True)


def zeroed_counts(intact: bytes) -> bytes:
    """The file with its RIFF and data sizes and its fact count at 0."""
    zeroed = bytearray(intact)
    zeroed[4:8] = bytes(4)
    at = 12
    while at + 8 <= len(zeroed):
        chunk_id = bytes(zeroed[at:at + 4])
        size = struct.unpack_from("<I", zeroed, at + 4)[0]
        # The data chunk's size, in its header; the fact chunk's count, the first bytes of its data.
        field = {b"data": at + 4, b"fact": at + 8}.get(chunk_id)
        if field is not None:
            zeroed[field:field + 4] = bytes(4)
        at += 8 + size + (size & 1)
    return bytes(zeroed)


def main() -> None:
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    samples = noise(SECONDS)
    sox_float = ["-b", "32", "-e", "floating-point"]
    finished(["sox"] + RAW_INPUT + sox_float + [str(out / "sox-float-intact.wav")], samples)
    killed_once_still(["sox"] + RAW_INPUT + sox_float + [str(out / "sox-float.wav")], samples,
                      out / "sox-float.wav", False)
    (out / "sox-float-zeroed-intact.wav").write_bytes((out / "sox-float-intact.wav").read_bytes())
    (out / "sox-float-zeroed.wav").write_bytes(zeroed_counts((out / "sox-float-intact.wav").read_bytes()))
    rf64 = ["-i", "-", "-rf64", "always", "-f", "wav"]
    finished(FFMPEG_INPUT + rf64 + ["-y", str(out / "ffmpeg-rf64-intact.wav")], samples)
    killed_once_still(FFMPEG_INPUT + rf64 + ["-"], samples, out / "ffmpeg-rf64.wav", True)
    aiff = FFMPEG_INPUT + ["-i", "-", "-c:a", "pcm_s16be", "-f", "aiff", "-y"]
    aiff_samples = noise(AIFF_SECONDS)
    killed_writer.run_to_end(aiff + [str(out / "ffmpeg-aiff-intact.aiff")], aiff_samples,
                             out / "ffmpeg-aiff-intact.aiff")
    killed_writer.run_killed(aiff + [str(out / "ffmpeg-aiff.aiff")], aiff_samples, out / "ffmpeg-aiff.aiff")


if __name__ == "__main__":
    main()
