"""The damage a whole file suffers, each as a function from the original's bytes and layout to the
broken bytes: copies cut short, sizes zeroed, set to a placeholder, stale or with one bit flipped, and
AVIs whose recording stopped."""
import struct

from layout import TLayout

PLACEHOLDERS = {"0": 0, "ffffffff": 0xFFFFFFFF, "7fffffff": 0x7FFFFFFF, "80000000": 0x80000000}


def _with_size(data: bytes, layout: TLayout, offset: int, size: int) -> bytes:
    changed = bytearray(data)
    changed[offset + 4:offset + 8] = struct.pack(layout.order + "I", size)
    return bytes(changed)


def _sample_size_offset(layout: TLayout) -> int:
    """Where the sample chunk's 32-bit size lies; RF64 keeps the true one in ds64."""
    if layout.form == b"RF64":
        return layout.chunk(b"ds64").offset + 16 - 4
    return layout.samples.offset


def cut(at: int):
    return lambda data, _layout: data[:at]


def cut_in_samples(fraction: float):
    """Cut where a fraction of the samples has been written, off any frame boundary."""
    return lambda data, layout: data[:layout.payload_start + int(layout.payload_length * fraction) | 1]


def cut_after_samples(into_next: int):
    """Cut a few bytes into what follows the samples."""
    return lambda data, layout: data[:layout.samples.end + into_next]


def sample_size(value: int):
    def apply(data, layout):
        broken = _with_size(data, layout, _sample_size_offset(layout), value)
        both = value in (0, 0xFFFFFFFF) and layout.form != b"RF64"
        return _with_size(broken, layout, 0, value) if both else broken

    return apply


def stale_sizes(fraction: float):
    """The header as a writer that rewrites it now and then left it: sizes of an early moment."""
    def apply(data, layout):
        early = int(layout.payload_length * fraction)
        early -= early % layout.frame_bytes
        shrink = layout.payload_length - early
        broken = _with_size(data, layout, _sample_size_offset(layout), layout.samples.size - shrink)
        (form_size,) = struct.unpack(layout.order + "I", data[4:8])
        return _with_size(broken, layout, 0, form_size - shrink) if layout.form != b"RF64" else broken

    return apply


def flipped_size_bit(bit: int):
    def apply(data, layout):
        return _with_size(data, layout, _sample_size_offset(layout), layout.samples.size ^ (1 << bit))

    return apply


def stopped_avi(movi_size: int, index: str):
    """An AVI whose writer stopped: the form and movi sizes never written; index is kept, gone or cut."""
    def apply(data, layout):
        idx1 = layout.chunk(b"idx1")
        if index == "gone":
            data = data[:idx1.offset]
        elif index == "cut":
            data = data[:idx1.offset + 8 + idx1.size // 2 + 3]
        broken = _with_size(data, layout, layout.samples.offset, movi_size)
        return _with_size(broken, layout, 0, 0 if movi_size == 0 else movi_size)

    return apply
