"""The decoders people open recordings with, each giving the sample or frame bytes it read from a file in
the file's own encoding (so that no dither or conversion stands between two readings), or None when it
could not open the file at all."""
import contextlib
import dataclasses
import pathlib
import shutil
import subprocess
import tempfile
import warnings

with warnings.catch_warnings():
    # Python 3.11 warns that aifc is going; the corpus uses it while it is there.
    warnings.simplefilter("ignore", DeprecationWarning)
    try:
        import aifc
    except ImportError:
        aifc = None
import wave

TIMEOUT_SECONDS = 300
# The time an erring gst-launch-1.0 gets to end by itself; what it wrote is complete by then.
GST_SHUTDOWN_SECONDS = 1


@dataclasses.dataclass(frozen=True)
class TDecoder:
    name: str
    extensions: tuple
    program: str  # what must be installed, or "" for a Python module
    decode: object  # path -> bytes or None


def _output(argv: list):
    run = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT_SECONDS)
    # A decoder that gave up part way still played what it read before.
    return run.stdout if run.returncode == 0 or run.stdout else None


def sox(path: pathlib.Path):
    return _output(["sox", "-V0", "-D", str(path), "-t", "raw", "-"])


def ffmpeg_audio(path: pathlib.Path):
    return _output(["ffmpeg", "-v", "quiet", "-nostdin", "-i", str(path), "-map", "0:a:0", "-c:a", "copy",
                    "-f", "data", "-"])


def ffmpeg_video(path: pathlib.Path):
    return _output(["ffmpeg", "-v", "quiet", "-nostdin", "-i", str(path), "-map", "0:v:0", "-c:v", "copy",
                    "-f", "rawvideo", "-"])


def _run_gst_launch(argv: list) -> None:
    """gst-launch-1.0 to its end; after an error it may hang as it shuts down, and is killed then."""
    process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        for line in process.stderr:
            if line.startswith(b"ERROR:"):
                break
        process.wait(timeout=GST_SHUTDOWN_SECONDS)
    except subprocess.TimeoutExpired:
        pass
    finally:
        process.kill()
        process.wait()
        process.stderr.close()


def gstreamer_avidemux(path: pathlib.Path):
    with tempfile.TemporaryDirectory() as folder:
        frames = pathlib.Path(folder) / "frames"
        _run_gst_launch(["gst-launch-1.0", "-q", "filesrc", f"location={path}", "!", "avidemux", "!", "filesink",
                         f"location={frames}"])
        return frames.read_bytes() if frames.exists() else None


def _python_module(module):
    def decode(path: pathlib.Path):
        with contextlib.suppress(Exception), module.open(str(path), "rb") as reader:
            return reader.readframes(reader.getnframes())
        return None

    return decode


def installed(extension: str) -> list:
    """The decoders of files named so that are installed here."""
    candidates = [
        TDecoder("sox", ("wav", "aiff"), "sox", sox),
        TDecoder("ffmpeg", ("wav", "aiff"), "ffmpeg", ffmpeg_audio),
        TDecoder("wave", ("wav",), "", _python_module(wave)),
        TDecoder("ffmpeg", ("avi",), "ffmpeg", ffmpeg_video),
        TDecoder("gst-avidemux", ("avi",), "gst-launch-1.0", gstreamer_avidemux),
    ]
    if aifc:
        candidates.append(TDecoder("aifc", ("aiff",), "", _python_module(aifc)))
    return [decoder for decoder in candidates
            if extension in decoder.extensions and (not decoder.program or shutil.which(decoder.program))]
