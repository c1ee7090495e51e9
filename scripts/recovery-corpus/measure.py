"""What each decoder reads of a file, held against what it reads of the intact original, and what that
makes of a repair: recovered, unchanged or made worse."""
import dataclasses
import pathlib

import decoders
from layout import TLayout, common_prefix, held_frames, held_metadata, read_layout
from writers import VIDEO_FRAME_BYTES

RECOVERED, UNCHANGED, WORSE = "recovered", "unchanged", "made worse"


@dataclasses.dataclass(frozen=True)
class TReading:
    good: int  # frames of the original, read byte-identical, up to those the broken file holds
    junk: int  # frames read after them that are not the original's, counting a part of one as one

    def text(self, held: int) -> str:
        return f"{self.good}/{held}" + (f" +{self.junk} junk" if self.junk else "")


@dataclasses.dataclass
class TOriginal:
    """An intact original with the readings of the decoders that read it."""
    data: bytes
    layout: TLayout
    decodings: dict  # decoder name -> bytes

    @classmethod
    def read(cls, path: pathlib.Path) -> "TOriginal":
        data = path.read_bytes()
        decodings = {}
        for decoder in decoders.installed(path.suffix[1:]):
            decoded = decoder.decode(path)
            if decoded:
                decodings[decoder.name] = decoded
        return cls(data, read_layout(data, VIDEO_FRAME_BYTES), decodings)

    def decoders(self, extension: str) -> list:
        return [decoder for decoder in decoders.installed(extension) if decoder.name in self.decodings]


@dataclasses.dataclass
class TBroken:
    """A broken file: what of its original it still holds."""
    path: pathlib.Path
    data: bytes
    frames: int
    metadata: list  # bytes of the original's metadata chunks it holds whole

    @classmethod
    def read(cls, path: pathlib.Path, original: TOriginal) -> "TBroken":
        data = path.read_bytes()
        return cls(path, data, held_frames(original.layout, original.data, data),
                   held_metadata(original.layout, original.data, data))


@dataclasses.dataclass
class TResult:
    readings: dict  # decoder name -> TReading
    metadata_kept: bool
    payload_kept: bool  # the samples the broken file holds are where they were, every byte

    def recovered(self, held: int) -> bool:
        return self.metadata_kept and all(r.good == held and r.junk == 0 for r in self.readings.values())


def read_file(path: pathlib.Path, original: TOriginal, broken: TBroken) -> TResult:
    frame = original.layout.frame_bytes
    readings = {}
    for decoder in original.decoders(path.suffix[1:]):
        decoded = decoder.decode(path) or b""
        matching = common_prefix(memoryview(decoded), memoryview(original.decodings[decoder.name]))
        # The start of a frame the file was cut in is the original's, not junk.
        readings[decoder.name] = TReading(min(matching // frame, broken.frames),
                                          -(-(len(decoded) - matching) // frame))
    data = path.read_bytes() if path != broken.path else broken.data
    return TResult(readings, all(piece in data for piece in broken.metadata), _payload_kept(original, broken, data))


def _payload_kept(original: TOriginal, broken: TBroken, data: bytes) -> bool:
    layout = original.layout
    if layout.frames:
        return all(data[offset:offset + length] == broken.data[offset:offset + length]
                   for offset, length in layout.frames[:broken.frames])
    start, end = layout.payload_start, layout.payload_start + broken.frames * layout.frame_bytes
    return data[start:end] == broken.data[start:end]


def outcome(before: TResult, after: TResult, held: int) -> str:
    if after.recovered(held):
        return RECOVERED
    if any(after.readings[name].good < reading.good for name, reading in before.readings.items()):
        return WORSE
    return UNCHANGED
