#!/usr/bin/env python3
"""Writes AVIs as recordings that stopped leave them, each beside its intact original.

Usage: make-stopped-avis.py OUT_DIR

For each writer NAME (ffmpeg with MJPEG and PCM, with MPEG-4 Part 2 and PCM, with H.264 when the installed
ffmpeg encodes it, and GStreamer's avimux with MJPEG), OUT_DIR gets:
- NAME-intact.avi: the writer given all its input and its end, as it leaves a file it finishes;
- NAME-stopped.avi: the writer given the same input and killed once it has read it all and its file has
  stopped growing, as the recovery corpus kills its writers: no idx1, its sizes and frame counts unset;
- NAME-cut-movi.avi: the intact file cut in the middle of its LIST movi;
- NAME-cut-index.avi: the intact file cut in the middle of its idx1.
The pictures and the sound come from ffmpeg's and GStreamer's test sources, so every run writes the same
bytes. A writer that is not installed is left out.
"""
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts" / "recovery-corpus"))
import killed_writer  # noqa: E402

SECONDS = 4
WIDTH, HEIGHT = 96, 64
PICTURE_BYTES = WIDTH * HEIGHT * 3 // 2  # I420
FFMPEG = ["ffmpeg", "-v", "error", "-nostdin", "-y"]


def source_stream(with_audio: bool) -> bytes:
    """Raw pictures (and sound) in NUT on a pipe: what the writers encode as a camera's frames come."""
    command = FFMPEG + ["-f", "lavfi", "-i", f"testsrc=size={WIDTH}x{HEIGHT}:rate=25:duration={SECONDS}"]
    if with_audio:
        command += ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate=8000:duration={SECONDS}"]
    command += ["-c:v", "rawvideo", "-pix_fmt", "yuv420p"]
    if with_audio:
        command += ["-c:a", "pcm_s16le"]
    command += ["-f", "nut", "pipe:1"]
    return subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout


def ffmpeg_writer(codec: list):
    def argv(out: pathlib.Path) -> list:
        # One packet at a time to the file, as a recorder writes; one thread, so that no frame waits.
        return FFMPEG + ["-threads", "1", "-f", "nut", "-i", "pipe:0"] + codec + [
            "-c:a", "pcm_s16le", "-flush_packets", "1", "-f", "avi", str(out)]
    return argv


def gst_writer(out: pathlib.Path) -> list:
    return ["gst-launch-1.0", "-q", "fdsrc", "fd=0", f"blocksize={PICTURE_BYTES}", "!", "rawvideoparse",
            "use-sink-caps=false", f"width={WIDTH}", f"height={HEIGHT}", "format=i420", "framerate=25/1", "!",
            "jpegenc", "!", "avimux", "!", "filesink", f"location={out}"]


def gst_input() -> bytes:
    command = FFMPEG + ["-f", "lavfi", "-i", f"testsrc=size={WIDTH}x{HEIGHT}:rate=25:duration={SECONDS}",
                        "-c:v", "rawvideo", "-pix_fmt", "yuv420p", "-f", "rawvideo", "pipe:1"]
    return subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout


def encodes(name: str) -> bool:
    listing = subprocess.run(["ffmpeg", "-hide_banner", "-encoders"], capture_output=True, text=True).stdout
    return any(line.split()[1:2] == [name] for line in listing.splitlines() if line.strip())


def cut_inside(intact: bytes, tag: bytes, out: pathlib.Path) -> None:
    at = intact.find(tag)
    size = int.from_bytes(intact[at - 4:at], "little") if tag == b"movi" else int.from_bytes(
        intact[at + 4:at + 8], "little")
    out.write_bytes(intact[:at + size // 2])


def main() -> None:
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    writers = []
    if shutil.which("ffmpeg"):
        writers.append(("ffmpeg-mjpeg", ffmpeg_writer(["-c:v", "mjpeg"]), source_stream(True)))
        writers.append(("ffmpeg-mpeg4", ffmpeg_writer(["-c:v", "mpeg4", "-g", "12"]), source_stream(True)))
        if encodes("libx264"):
            writers.append(("ffmpeg-h264", ffmpeg_writer(["-c:v", "libx264", "-tune", "zerolatency", "-g",
                                                          "12", "-pix_fmt", "yuv420p"]), source_stream(True)))
    if shutil.which("gst-launch-1.0") and shutil.which("ffmpeg"):
        writers.append(("gst-avimux", gst_writer, gst_input()))
    for name, argv, data in writers:
        intact = out / f"{name}-intact.avi"
        killed_writer.run_to_end(argv(intact), data, intact)
        stopped = out / f"{name}-stopped.avi"
        killed_writer.run_killed(argv(stopped), data, stopped)
        whole = intact.read_bytes()
        cut_inside(whole, b"movi", out / f"{name}-cut-movi.avi")
        cut_inside(whole, b"idx1", out / f"{name}-cut-index.avi")


if __name__ == "__main__":
    main()
