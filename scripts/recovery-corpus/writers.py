"""The real writers of the corpus, each as the command line that reads its samples or frames from standard
input and writes one file: ffmpeg, sox, libsndfile (through sox), GStreamer's wavenc and avimux and
Python's wave module. espeak-ng, which reads all its text before it speaks, streams to a pipe instead."""
import dataclasses
import pathlib
import subprocess
import sys

from payloads import TEncoding, TPayload

# Without spaces: gst-launch reads its pipeline from words joined by spaces.
TAGS = {"title": "Recovery-corpus", "artist": "Chunkwell", "comment": "tags-after-the-audio"}

# Python's wave as a recorder uses it: every block read goes to writeframesraw at once, and the header
# keeps the sizes of the first write until close.
PYTHON_WAVE_RECORDER = """
import sys, wave
writer = wave.open(sys.argv[1], "wb")
writer.setnchannels(int(sys.argv[2]))
writer.setsampwidth(int(sys.argv[3]))
writer.setframerate(int(sys.argv[4]))
block = int(sys.argv[5])
while True:
    data = sys.stdin.buffer.read(block)
    if not data:
        break
    writer.writeframesraw(data)
    writer._file.flush()
writer.close()
"""


@dataclasses.dataclass(frozen=True)
class TWriter:
    name: str
    extension: str
    # The command line for an output path and the payload it is fed.
    command: object
    # The encodings it writes: ffmpeg's peak chunk is for 16-bit only, AIFF and Python's wave have no float.
    encodings: tuple = ("s16", "s24", "f32")


def _raw_input_ffmpeg(payload: TPayload) -> list:
    return ["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", payload.encoding.ffmpeg_format, "-ar",
            str(payload.rate), "-ac", str(payload.channels), "-i", "pipe:0"]


def _pcm_codec(encoding: TEncoding, big_endian: bool) -> str:
    return "pcm_" + encoding.ffmpeg_format[:-2] + ("be" if big_endian else "le")


def _metadata(option: str = "-metadata") -> list:
    return [part for key, value in TAGS.items() for part in (option, f"{key}={value}")]


def ffmpeg_wav(extra: list):
    return lambda out, payload: (_raw_input_ffmpeg(payload) + ["-c:a", _pcm_codec(payload.encoding, False)] +
                                 extra + ["-f", "wav", str(out)])


def ffmpeg_aiff(extra: list):
    return lambda out, payload: (_raw_input_ffmpeg(payload) + ["-c:a", _pcm_codec(payload.encoding, True)] +
                                 extra + ["-f", "aiff", str(out)])


def _sox_raw_input(payload: TPayload) -> list:
    return ["sox", "-V1", "-D", "-t", "raw", "-r", str(payload.rate), "-c", str(payload.channels), "-e",
            payload.encoding.sox_encoding, "-b", str(payload.encoding.bits), "-"]


def sox(out, payload):
    return _sox_raw_input(payload) + [str(out)]


def sndfile(out, payload):
    return _sox_raw_input(payload) + ["-t", "sndfile", str(out)]


def gst_wavenc(tagged: bool):
    def command(out, payload):
        parse = ["fdsrc", "fd=0", "!", "rawaudioparse", "use-sink-caps=false", "format=pcm",
                 f"pcm-format={payload.encoding.ffmpeg_format}", f"sample-rate={payload.rate}",
                 f"num-channels={payload.channels}", "!"]
        tags = ["taginject", "tags=" + ",".join(f"{key}={value}" for key, value in TAGS.items()), "!"]
        return (["gst-launch-1.0", "-q"] + parse + (tags if tagged else []) +
                ["wavenc", "!", "filesink", f"location={out}"])

    return command


def python_wave(out, payload):
    return [sys.executable, "-c", PYTHON_WAVE_RECORDER, str(out), str(payload.channels),
            str(payload.encoding.sample_bytes), str(payload.rate), "65536"]


AUDIO_WRITERS = [
    TWriter("ffmpeg-wav", "wav", ffmpeg_wav([])),
    TWriter("ffmpeg-rf64", "wav", ffmpeg_wav(["-rf64", "always"])),
    TWriter("ffmpeg-wav-peak", "wav", ffmpeg_wav(["-write_peak", "on"]), ("s16",)),
    TWriter("ffmpeg-wav-info", "wav", ffmpeg_wav(_metadata())),
    TWriter("ffmpeg-aiff", "aiff", ffmpeg_aiff([]), ("s16", "s24")),
    TWriter("ffmpeg-aiff-id3", "aiff", ffmpeg_aiff(["-write_id3v2", "1"] + _metadata()), ("s16", "s24")),
    TWriter("sox-wav", "wav", sox),
    TWriter("sox-aiff", "aiff", sox, ("s16", "s24")),
    TWriter("sndfile-wav", "wav", sndfile),
    TWriter("gst-wavenc", "wav", gst_wavenc(False)),
    TWriter("gst-wavenc-tags", "wav", gst_wavenc(True)),
    TWriter("python-wave", "wav", python_wave, ("s16", "s24")),
]
AUDIO_WRITERS_BY_NAME = {writer.name: writer for writer in AUDIO_WRITERS}

VIDEO_WIDTH, VIDEO_HEIGHT = 320, 240
VIDEO_FRAME_BYTES = VIDEO_WIDTH * VIDEO_HEIGHT  # gray, a byte a pixel


def ffmpeg_avi(out, _frames):
    return ["ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "rawvideo", "-pix_fmt", "gray", "-s",
            f"{VIDEO_WIDTH}x{VIDEO_HEIGHT}", "-r", "25", "-i", "pipe:0", "-c:v", "rawvideo", "-f", "avi",
            str(out)]


def gst_avimux(out, _frames):
    return ["gst-launch-1.0", "-q", "fdsrc", "fd=0", f"blocksize={VIDEO_FRAME_BYTES}", "!", "rawvideoparse",
            "use-sink-caps=false", f"width={VIDEO_WIDTH}", f"height={VIDEO_HEIGHT}", "format=gray8",
            "framerate=25/1", "!", "avimux", "!", "filesink", f"location={out}"]


VIDEO_WRITERS = [TWriter("ffmpeg-avi", "avi", ffmpeg_avi, ()), TWriter("gst-avimux", "avi", gst_avimux, ())]


def espeak_stream(text: str) -> bytes:
    """espeak-ng's WAV written to a pipe: it cannot seek back, so its sizes stay placeholders."""
    return subprocess.run(["espeak-ng", "--stdout", text], check=True, stdout=subprocess.PIPE).stdout


def espeak_file(text: str, out: pathlib.Path) -> None:
    subprocess.run(["espeak-ng", "-w", str(out), text], check=True)
