#!/usr/bin/env python3
"""Makes the recovery corpus: broken files from real writers, each beside its intact original.

Usage: make_corpus.py [--full] [--jobs N] OUT_DIR

OUT_DIR gets the files and manifest.json, which names each case's broken file and intact original.
The small set (the default) holds payloads of a few hundred KB, for the test suite; --full holds
payloads of over 100 MB, so that printable runs with plausible sizes occur inside the samples.
Every run with the same set writes the same samples and frames; only the times that libsndfile, sox's
AIFF and ffmpeg's peak chunk put in their headers differ.
"""
import sys

# The modules beside this script are read from the source tree, which a test run must leave as it is.
sys.dont_write_bytecode = True

import argparse
import concurrent.futures
import dataclasses
import json
import pathlib
import random
import shutil

import damage
import killed_writer
import payloads
import writers
from layout import read_layout


@dataclasses.dataclass(frozen=True)
class TSet:
    audio_bytes: int
    video_frames: int
    speech_repeats: int
    cut_fractions: tuple
    placeholders: tuple
    flipped_bits: tuple


# ffmpeg writes nothing before it has read about half a MB.
SMALL = TSet(700_000, 20, 1, (0.5,), ("0", "ffffffff"), (9,))
FULL = TSet(120_000_000, 1600, 300, (0.1, 0.25, 0.5, 0.75, 0.99), tuple(damage.PLACEHOLDERS), (0, 8, 9, 30))

# Writer, samples, encoding and channels of the recordings killed mid-write.
KILLED = [
    ("ffmpeg-wav", "noise", "f32", 2), ("ffmpeg-wav", "speech", "s16", 1), ("ffmpeg-rf64", "noise", "s24", 2),
    ("ffmpeg-wav-peak", "noise", "s16", 2), ("ffmpeg-aiff", "speech", "s16", 1), ("sox-wav", "noise", "f32", 1),
    ("sox-aiff", "noise", "s24", 2), ("sndfile-wav", "noise", "f32", 2), ("gst-wavenc", "speech", "s16", 1),
    ("python-wave", "noise", "s24", 2), ("python-wave", "speech", "s16", 1),
]
# The whole recordings that the damage is done to; some end in chunks after the audio.
DAMAGED = [
    ("ffmpeg-wav", "speech", "s16", 1), ("ffmpeg-wav-peak", "noise", "s16", 2), ("ffmpeg-wav-info", "noise", "f32", 2),
    ("ffmpeg-rf64", "noise", "s16", 2), ("ffmpeg-aiff-id3", "speech", "s16", 1), ("sox-aiff", "noise", "s24", 1),
    ("sndfile-wav", "noise", "f32", 1), ("gst-wavenc-tags", "noise", "f32", 2), ("python-wave", "noise", "s16", 2),
]


@dataclasses.dataclass
class TCorpus:
    out: pathlib.Path
    set: TSet
    cases: list = dataclasses.field(default_factory=list)

    def add(self, name: str, broken: pathlib.Path, intact: pathlib.Path) -> None:
        self.cases.append({"name": name, "broken": str(broken.relative_to(self.out)),
                           "intact": str(intact.relative_to(self.out))})


def _payload(corpus: TCorpus, writer: writers.TWriter, source: str, encoding: str, channels: int):
    if encoding not in writer.encodings:
        raise ValueError(f"{writer.name} writes no {encoding}")
    return payloads.make_payload(source, payloads.ENCODINGS[encoding], channels, corpus.set.audio_bytes)


def _video_frames(corpus: TCorpus) -> bytes:
    return random.Random(25).randbytes(writers.VIDEO_FRAME_BYTES * corpus.set.video_frames)


def _write_pair(corpus: TCorpus, writer: writers.TWriter, label: str, payload, data: bytes) -> tuple:
    folder = corpus.out / "killed"
    intact = folder / f"{label}-intact.{writer.extension}"
    broken = folder / f"{label}.{writer.extension}"
    killed_writer.run_to_end(writer.command(intact, payload), data, intact)
    killed_writer.run_killed(writer.command(broken, payload), data, broken)
    return f"killed/{label}", broken, intact


def _killed_jobs(corpus: TCorpus) -> list:
    jobs = []
    for name, source, encoding, channels in KILLED:
        writer = writers.AUDIO_WRITERS_BY_NAME[name]
        payload = _payload(corpus, writer, source, encoding, channels)
        jobs.append((writer, f"{name}-{source}-{encoding}", payload, payload.data))
    for writer in writers.VIDEO_WRITERS:
        jobs.append((writer, writer.name, None, _video_frames(corpus)))
    return jobs


def _espeak_cases(corpus: TCorpus) -> None:
    text = " ".join([payloads.SPEECH_TEXT] * corpus.set.speech_repeats)
    intact = corpus.out / "killed" / "espeak-ng-intact.wav"
    writers.espeak_file(text, intact)
    stream = writers.espeak_stream(text)
    for label, data in (("espeak-ng-pipe", stream), ("espeak-ng-pipe-cut", stream[:len(stream) // 2 | 1])):
        broken = corpus.out / "killed" / f"{label}.wav"
        broken.write_bytes(data)
        corpus.add(f"killed/{label}", broken, intact)


def _damages(corpus: TCorpus, layout) -> dict:
    named = {f"cut-samples-{fraction}": damage.cut_in_samples(fraction) for fraction in corpus.set.cut_fractions}
    named["cut-header"] = damage.cut(30)
    if layout.samples.end < layout.chunks[-1].end:
        named["cut-after-samples"] = damage.cut_after_samples(5)
    if layout.form_type == b"AVI ":
        named["cut-index"] = damage.cut(layout.chunk(b"idx1").offset + 8 + layout.chunk(b"idx1").size // 2)
        named["stopped-movi-0"] = damage.stopped_avi(0, "kept")
        named["stopped-movi-0-no-index"] = damage.stopped_avi(0, "gone")
        named["stopped-movi-ffffffff-no-index"] = damage.stopped_avi(0xFFFFFFFF, "gone")
        named["stopped-movi-0-index-cut"] = damage.stopped_avi(0, "cut")
        return named
    for placeholder in corpus.set.placeholders:
        named[f"size-{placeholder}"] = damage.sample_size(damage.PLACEHOLDERS[placeholder])
    named["size-stale"] = damage.stale_sizes(0.3)
    for bit in corpus.set.flipped_bits:
        named[f"size-bit-{bit}"] = damage.flipped_size_bit(bit)
    return named


def _damaged_cases(corpus: TCorpus, label: str, intact: pathlib.Path) -> None:
    original = intact.read_bytes()
    layout = read_layout(original, writers.VIDEO_FRAME_BYTES)
    for name, apply in _damages(corpus, layout).items():
        broken = corpus.out / "damaged" / f"{label}-{name}{intact.suffix}"
        broken.write_bytes(apply(original, layout))
        corpus.add(f"damaged/{label}-{name}", broken, intact)


def _damaged_originals(corpus: TCorpus) -> list:
    originals = []
    for name, source, encoding, channels in DAMAGED:
        writer = writers.AUDIO_WRITERS_BY_NAME[name]
        payload = _payload(corpus, writer, source, encoding, channels)
        label = f"{name}-{source}-{encoding}"
        intact = corpus.out / "damaged" / f"{label}-intact.{writer.extension}"
        killed_writer.run_to_end(writer.command(intact, payload), payload.data, intact)
        originals.append((label, intact))
    for writer in writers.VIDEO_WRITERS:
        intact = corpus.out / "damaged" / f"{writer.name}-intact.avi"
        killed_writer.run_to_end(writer.command(intact, None), _video_frames(corpus), intact)
        originals.append((writer.name, intact))
    return originals


def make_corpus(out: pathlib.Path, full: bool, jobs: int) -> list:
    shutil.rmtree(out, ignore_errors=True)
    for folder in ("killed", "damaged"):
        (out / folder).mkdir(parents=True)
    corpus = TCorpus(out, FULL if full else SMALL)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        pairs = list(pool.map(lambda job: _write_pair(corpus, *job), _killed_jobs(corpus)))
    for name, broken, intact in pairs:
        corpus.add(name, broken, intact)
    _espeak_cases(corpus)
    for label, intact in _damaged_originals(corpus):
        _damaged_cases(corpus, label, intact)
    (out / "manifest.json").write_text(json.dumps(corpus.cases, indent=1) + "\n")
    return corpus.cases


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--full", action="store_true", help="payloads of over 100 MB")
    parser.add_argument("--jobs", type=int, default=2, help="writers run at once")
    arguments = parser.parse_args()
    cases = make_corpus(arguments.out, arguments.full, arguments.jobs)
    print(f"{len(cases)} cases in {arguments.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
