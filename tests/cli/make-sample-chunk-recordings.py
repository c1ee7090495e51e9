#!/usr/bin/env python3
"""Writes recordings through real writers, for the reading of their chunks of samples.

Usage: make-sample-chunk-recordings.py OUT_DIR [NAME...]

With NAMEs (file names without their extension), only those files are written.

The samples are noise from a seeded generator, fed to each writer through a pipe or a raw file, so that
every run writes the same bytes. 32-bit float noise holds many runs of four printable bytes, some with a
size after them that fits the file.
- sox-f32-killed-N.wav and gst-f32-killed-N.wav: sox and GStreamer's wavenc writing 32-bit float samples
  from a pipe, killed once their output stopped growing after N bytes of samples were fed;
  sox-f32-intact.wav and gst-f32-intact.wav hold all the samples, the writer closed. Both leave their
  placeholder sizes (0x7FFFF000, 0x7FFF0000) until they close. The samples GStreamer writes hold, as
  noise now and then does, runs that read as a JUNK chunk of 16 bytes followed by a chunk the file cuts
  short (sox would round such samples).
- Chunks after the audio, each file as its writer finished it:
  gst-f32-tags.wav (GStreamer's wavenc with tags: LIST INFO after data), ffmpeg-s16-peak.wav (ffmpeg's
  -write_peak: levl after data) and ffmpeg-s16-id3.aiff (ffmpeg's AIFF with -write_id3v2: ID3 after SSND).
A writer that is not installed is left out.
"""
import os
import pathlib
import random
import shutil
import struct
import subprocess
import sys
import time

RATE = 16000
SECONDS = 40  # about 2.5 MB of float samples: more than the first MiB after the data header
KILL_AFTER = [200_000, 700_000, 1_300_000, 2_100_000]


def float_noise(count: int, seed: int) -> bytes:
    generator = random.Random(seed)
    return struct.pack(f"<{count}f", *(generator.uniform(-0.7, 0.7) for _ in range(count)))


# Where the runs that read as chunks lie in the samples GStreamer writes, and their bytes.
RUNS_AT = [100_003, 1_000_001]
RUN = b"JUNK" + struct.pack("<I", 16) + bytes(range(16)) + b"abcd" + struct.pack("<I", 0x3FFFFF3F)


def with_runs(samples: bytes) -> bytes:
    planted = bytearray(samples)
    for at in RUNS_AT:
        planted[at:at + len(RUN)] = RUN
    return bytes(planted)


def int16_noise(count: int, seed: int) -> bytes:
    generator = random.Random(seed)
    return struct.pack(f"<{count}h", *(generator.randrange(-20000, 20000) for _ in range(count)))


def wait_until_still(path: pathlib.Path) -> None:
    """Returns once the file has kept its size for a quarter of a second."""
    last, still = -1, 0
    while still < 5:
        time.sleep(0.05)
        size = path.stat().st_size if path.exists() else -1
        still = still + 1 if size == last else 0
        last = size


def sox_float_command(out: pathlib.Path) -> list:
    return ["sox", "-t", "f32", "-r", str(RATE), "-c", "1", "-", "-e", "floating-point", "-b", "32", str(out)]


def gstreamer_float_command(out: pathlib.Path) -> list:
    return ["gst-launch-1.0", "-q", "fdsrc", "fd=0", "!", "rawaudioparse", "use-sink-caps=false", "format=pcm",
            "pcm-format=f32le", f"sample-rate={RATE}", "num-channels=1", "!", "wavenc", "!", "filesink",
            f"location={out}"]


def write_killed(out: pathlib.Path, writer_name: str, command, samples: bytes, wanted) -> None:
    """Writes the killed recordings of one writer and its intact one."""
    for fed in KILL_AFTER:
        killed = out / f"{writer_name}-killed-{fed}.wav"
        if not wanted(killed.stem):
            continue
        writer = subprocess.Popen(command(killed), stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        writer.stdin.write(samples[:fed])
        writer.stdin.flush()
        wait_until_still(killed)
        writer.kill()
        writer.wait()
        writer.stdin.close()
    if wanted(f"{writer_name}-intact"):
        subprocess.run(command(out / f"{writer_name}-intact.wav"), input=samples, stdout=subprocess.DEVNULL,
                       check=True)


def write_gstreamer_tags(out: pathlib.Path, raw: pathlib.Path) -> None:
    subprocess.run(["gst-launch-1.0", "-q", "filesrc", f"location={raw}", "!", "rawaudioparse",
                    "use-sink-caps=false", "format=pcm", "pcm-format=f32le", f"sample-rate={RATE}",
                    "num-channels=1", "!", "taginject", "tags=title=Noise,artist=Chunkwell", "!", "wavenc",
                    "!", "filesink", f"location={out / 'gst-f32-tags.wav'}"], check=True)


def write_ffmpeg(out: pathlib.Path, raw: pathlib.Path, wanted) -> None:
    source = ["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "s16le", "-ar", str(RATE), "-ac", "1", "-i",
              str(raw), "-metadata", "title=Noise", "-fflags", "+bitexact"]
    if wanted("ffmpeg-s16-peak"):
        subprocess.run(source + ["-write_peak", "on", str(out / "ffmpeg-s16-peak.wav")], check=True)
    if wanted("ffmpeg-s16-id3"):
        subprocess.run(source + ["-write_id3v2", "1", str(out / "ffmpeg-s16-id3.aiff")], check=True)


def main() -> None:
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    names = set(sys.argv[2:])

    def wanted(name: str) -> bool:
        return not names or name in names

    floats = float_noise(RATE * SECONDS, 26)
    float_raw = out / "noise-f32.raw"
    float_raw.write_bytes(floats)
    int16_raw = out / "noise-s16.raw"
    int16_raw.write_bytes(int16_noise(RATE * SECONDS, 16))
    if shutil.which("sox"):
        write_killed(out, "sox-f32", sox_float_command, floats, wanted)
    if shutil.which("gst-launch-1.0"):
        write_killed(out, "gst-f32", gstreamer_float_command, with_runs(floats), wanted)
        if wanted("gst-f32-tags"):
            write_gstreamer_tags(out, float_raw)
    if shutil.which("ffmpeg"):
        write_ffmpeg(out, int16_raw, wanted)
    os.remove(float_raw)
    os.remove(int16_raw)


if __name__ == "__main__":
    main()
