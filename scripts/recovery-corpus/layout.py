"""Where the chunks of an intact original lie, read with no leniency at all: the corpus's originals are
whole, so their own sizes hold. Everything the measurement knows about a broken file it learns by
comparing that file's bytes with these places."""
import dataclasses
import struct

FORMS = {b"RIFF": "<", b"RF64": "<", b"FORM": ">"}
# Chunks whose bytes describe or index the samples, and are rewritten by any writer that rewrites the
# file: the decoders' readings tell whether they still do their work. All others are metadata.
STRUCTURAL = {b"fmt ", b"COMM", b"ds64", b"fact", b"JUNK", b"FLLR", b"PAD ", b"data", b"SSND", b"idx1",
              b"hdrl", b"movi", b"odml", b"FVER"}


@dataclasses.dataclass(frozen=True)
class TChunk:
    id: bytes
    offset: int
    size: int  # as its header says (for RF64 data, as ds64 says)
    list_type: bytes  # of a LIST, else b""
    whole_length: int  # header, data and pad byte

    @property
    def name(self) -> bytes:
        return self.list_type if self.id == b"LIST" else self.id

    @property
    def end(self) -> int:
        return self.offset + self.whole_length


@dataclasses.dataclass(frozen=True)
class TLayout:
    form: bytes
    form_type: bytes
    order: str  # struct's byte order
    chunks: list
    samples: TChunk  # data, SSND or LIST movi
    payload_start: int
    payload_length: int
    frame_bytes: int  # of one sample frame, or of one video frame as the decoders give it
    frames: list  # for an AVI, where each frame chunk of movi lies: (offset, whole length)

    def metadata(self) -> list:
        return [chunk for chunk in self.chunks if chunk.name not in STRUCTURAL]

    def chunk(self, name: bytes) -> TChunk:
        return next(chunk for chunk in self.chunks if chunk.name == name)


def _walk(data: bytes, start: int, end: int, order: str) -> list:
    chunks, at = [], start
    while at + 8 <= end:
        chunk_id = data[at:at + 4]
        (size,) = struct.unpack(order + "I", data[at + 4:at + 8])
        list_type = data[at + 8:at + 12] if chunk_id == b"LIST" else b""
        chunks.append(TChunk(chunk_id, at, size, list_type, 8 + size + (size & 1)))
        at += 8 + size + (size & 1)
    return chunks


def _rf64_data_size(data: bytes, chunks: list) -> int:
    ds64 = next(chunk for chunk in chunks if chunk.id == b"ds64")
    return struct.unpack("<Q", data[ds64.offset + 16:ds64.offset + 24])[0]


def _movi_frames(data: bytes, movi: TChunk) -> list:
    return [(chunk.offset, chunk.whole_length)
            for chunk in _walk(data, movi.offset + 12, movi.offset + 8 + movi.size, "<")
            if chunk.id[2:] in (b"dc", b"db")]


def read_layout(data: bytes, video_frame_bytes: int) -> TLayout:
    form = data[:4]
    order = FORMS[form]
    form_type = data[8:12]
    chunks = _walk(data, 12, len(data), order)
    if form == b"RF64":
        size = _rf64_data_size(data, chunks)
        chunks = [dataclasses.replace(chunk, size=size, whole_length=8 + size + (size & 1))
                  if chunk.id == b"data" else chunk for chunk in chunks]
    names = {chunk.name: chunk for chunk in chunks}
    if form_type == b"AVI ":
        movi = names[b"movi"]
        return TLayout(form, form_type, order, chunks, movi, movi.offset + 12, movi.size - 4,
                       video_frame_bytes, _movi_frames(data, movi))
    if form_type in (b"AIFF", b"AIFC"):
        comm, ssnd = names[b"COMM"], names[b"SSND"]
        channels, _, bits = struct.unpack(">HIH", data[comm.offset + 8:comm.offset + 16])
        return TLayout(form, form_type, order, chunks, ssnd, ssnd.offset + 16, ssnd.size - 8,
                       channels * ((bits + 7) // 8), [])
    fmt, samples = names[b"fmt "], names[b"data"]
    (block_align,) = struct.unpack("<H", data[fmt.offset + 20:fmt.offset + 22])
    return TLayout(form, form_type, order, chunks, samples, samples.offset + 8, samples.size, block_align, [])


def common_prefix(first, second) -> int:
    """How many bytes two byte strings share from their starts."""
    length = min(len(first), len(second))
    block = 1 << 20
    at = 0
    while at < length and first[at:at + block] == second[at:at + block]:
        at += block
    if at >= length:
        return length
    end = min(at + block, length)
    while at < end and first[at] == second[at]:
        at += 1
    return at


def held_frames(layout: TLayout, intact: bytes, broken: bytes) -> int:
    """The frames of the original that the broken file still holds whole, in their places."""
    if layout.frames:
        held = 0
        for offset, length in layout.frames:
            if broken[offset:offset + length] != intact[offset:offset + length]:
                break
            held += 1
        return held
    start = layout.payload_start
    payload = memoryview(intact)[start:start + layout.payload_length]
    return common_prefix(payload, memoryview(broken)[start:]) // layout.frame_bytes


def held_metadata(layout: TLayout, intact: bytes, broken: bytes) -> list:
    """The original's metadata chunks that the broken file holds whole: their bytes."""
    pieces = (intact[chunk.offset:chunk.offset + 8 + chunk.size] for chunk in layout.metadata())
    return [piece for piece in pieces if piece in broken]
