"""The samples the corpus's writers are fed: speech from espeak-ng and noise from sox's seeded generator,
as raw little-endian PCM in 16 or 24-bit integers or 32-bit float."""
import dataclasses
import subprocess
import tempfile

SPEECH_TEXT = ("The quick brown fox jumps over the lazy dog. A recorder that stops before it closes its file "
               "leaves the samples without the sizes that tell where they end.")


@dataclasses.dataclass(frozen=True)
class TEncoding:
    name: str  # s16, s24 or f32
    sox_encoding: str
    bits: int

    @property
    def sample_bytes(self) -> int:
        return self.bits // 8

    @property
    def ffmpeg_format(self) -> str:
        return {"s16": "s16le", "s24": "s24le", "f32": "f32le"}[self.name]


ENCODINGS = {
    "s16": TEncoding("s16", "signed-integer", 16),
    "s24": TEncoding("s24", "signed-integer", 24),
    "f32": TEncoding("f32", "floating-point", 32),
}


@dataclasses.dataclass(frozen=True)
class TPayload:
    source: str  # speech or noise
    encoding: TEncoding
    rate: int
    channels: int
    data: bytes


def _raw_options(encoding: TEncoding, rate: int, channels: int) -> list:
    return ["-t", "raw", "-r", str(rate), "-c", str(channels), "-e", encoding.sox_encoding, "-b",
            str(encoding.bits)]


def _sox(argv: list) -> bytes:
    return subprocess.run(["sox", "-R", "-D", "-V1"] + argv, check=True, stdout=subprocess.PIPE).stdout


def make_payload(source: str, encoding: TEncoding, channels: int, size: int) -> TPayload:
    """About size bytes of whole frames of source."""
    rate = 22050 if source == "speech" else 48000
    frame = encoding.sample_bytes * channels
    seconds = size / (frame * rate) + 0.01
    if source == "noise":
        data = _sox(["-n"] + _raw_options(encoding, rate, channels) + ["-", "synth", f"{seconds:.3f}",
                                                                       "whitenoise", "vol", "0.7"])
    else:
        with tempfile.NamedTemporaryFile(suffix=".wav") as spoken:
            subprocess.run(["espeak-ng", "-w", spoken.name, SPEECH_TEXT], check=True)
            once = _sox([spoken.name] + _raw_options(encoding, rate, channels) + ["-"])
        data = once * (size // len(once) + 1)
    return TPayload(source, encoding, rate, channels, data[:size - size % frame])
