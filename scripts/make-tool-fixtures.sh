#!/usr/bin/env bash
# Makes the small files in tests/data with independent tools, so the scanner and the decoder are checked
# against files they did not write. The files are committed; rerun only to renew them. It installs
# nothing: it needs the Debian packages ffmpeg, sox, webp (cwebp, img2webp) and abcmidi (abc2midi).
# After renewing, remake the strict goldens in tests/data/strict with the dump tool of the last release.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/tests/data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 0.05 s of 8 kHz mono 16-bit PCM: a 44-byte header and 800 data bytes.
sox -R -n -r 8000 -c 1 -b 16 "$out/sox-pcm16-mono-8k.wav" synth 0.05 sine 440

# Two 16x8 MJPEG frames at 5 fps with 0.1 s of 11025 Hz stereo PCM.
ffmpeg -v error -y -f lavfi -i testsrc=size=16x8:rate=5 -f lavfi -i sine=frequency=440:sample_rate=11025 \
    -t 0.4 -ac 2 -c:v mjpeg -c:a pcm_s16le "$out/ffmpeg-mjpeg-pcm.avi"

# A 20x10 picture with alpha: cwebp writes the extended format (VP8X, ALPH, VP8).
ffmpeg -v error -y -f lavfi -i "color=c=red@0.5:s=20x10,format=rgba" -frames:v 1 "$work/alpha.png"
cwebp -quiet -exact "$work/alpha.png" -o "$out/cwebp-alpha-20x10.webp"

# Big-endian IFF: 10 ms of 8 kHz stereo 16-bit AIFF, and 8-bit 8SVX.
sox -R -n -r 8000 -c 2 -b 16 "$out/sox-stereo-8k.aiff" synth 0.01 sine 440
sox -R -n -r 8000 -c 1 -b 8 "$out/sox-mono-8k.8svx" synth 0.01 sine 440
# AIFF-C (FVER, COMM with its compression name, SSND): the base of the zeroed-size repair fixture.
sox -R -n -r 8000 -c 1 -b 16 "$out/sox-mono-8k.aifc" synth 0.01 sine 440

# A broadcast wave: bext with a description, an originator and a time reference of 12345 samples.
ffmpeg -v error -y -f lavfi -i sine=sample_rate=8000 -t 0.01 -write_bext 1 -metadata description=Chunkwell \
    -metadata originator=ffmpeg -metadata time_reference=12345 -fflags +bitexact "$out/ffmpeg-bext.wav"
# The same with a description in Latin-1, one byte per character ("Café à Zürich"): every view must show
# those bytes as the same characters.
ffmpeg -v error -y -f lavfi -i sine=sample_rate=8000 -t 0.01 -write_bext 1 \
    -metadata description=$'Caf\xe9 \xe0 Z\xfcrich' -fflags +bitexact -c:a pcm_s16le "$out/ffmpeg-bext-latin1.wav"

# An animated WebP: two 8x6 frames of 120 ms, looping three times.
ffmpeg -v error -y -f lavfi -i "color=c=blue:s=8x6" -frames:v 1 "$work/f1.png"
ffmpeg -v error -y -f lavfi -i "color=c=red:s=8x6" -frames:v 1 "$work/f2.png"
img2webp -loop 3 -d 120 "$work/f1.png" "$work/f2.png" -o "$out/img2webp-anim-8x6.webp" >/dev/null

# Files whose sizes the writer could not go back and fill in. Every one is small and made with
# -fflags +bitexact, so that no encoder name or version lands in it and a rerun gives the same bytes.

# WAVE streamed to a pipe: ffmpeg leaves the RIFF and data sizes at the placeholder 0xFFFFFFFF.
# 0.02 s of 8 kHz mono 16-bit: 320 data bytes.
ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.02 -fflags +bitexact -c:a pcm_s16le \
    -f wav pipe:1 | cat >"$out/ffmpeg-pipe-pcm16-8k.wav"

# AVI streamed to a pipe: the RIFF and movi sizes stay 0xFFFFFFFF and no idx1 follows. One 16x8 MJPEG
# frame with 0.2 s of 8 kHz mono PCM.
ffmpeg -v error -f lavfi -i testsrc=size=16x8:rate=5 -f lavfi -i sine=frequency=440:sample_rate=8000 \
    -t 0.2 -c:v mjpeg -c:a pcm_s16le -fflags +bitexact -f avi pipe:1 | cat >"$out/ffmpeg-pipe-mjpeg-pcm.avi"

# RF64 written to a file: the 32-bit sizes are 0xFFFFFFFF and the ds64 chunk holds the real ones.
ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.01 -fflags +bitexact -rf64 always \
    "$out/ffmpeg-rf64-pcm16-8k.wav"
# The same streamed to a pipe: ffmpeg cannot go back to the ds64 chunk either, so all its sizes stay 0.
ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.01 -fflags +bitexact -rf64 always \
    -f wav pipe:1 | cat >"$out/ffmpeg-pipe-rf64-pcm16-8k.wav"
# sox 14.4.2 writes no RF64: its wav handler has no such option and its libsndfile bridge finds no
# output encoding for the rf64 type, so there is no sox RF64 here.

# A WAVE cut short, as an interrupted copy leaves it: 0.05 s of 8 kHz stereo 16-bit (a 44-byte header
# and 1600 data bytes) cut after 400 data bytes, a whole number of 4-byte sample frames.
ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.05 -ac 2 -fflags +bitexact \
    -c:a pcm_s16le "$work/full-stereo.wav"
head -c 444 "$work/full-stereo.wav" >"$out/ffmpeg-truncated-stereo-8k.wav"

# AIFF streamed to a pipe: ffmpeg leaves the FORM and SSND sizes at 0. 10 ms of 8 kHz mono 16-bit.
ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=8000 -t 0.01 -fflags +bitexact -c:a pcm_s16be \
    -f aiff pipe:1 | cat >"$out/ffmpeg-pipe-mono-8k.aiff"

# A standard MIDI file of format 1: a tempo track and one track for each of the two voices; the tracks
# have odd sizes and, as MIDI requires, no pad bytes.
cat >"$work/notes.abc" <<'ABC'
X:1
T:Chunkwell
M:4/4
L:1/4
Q:1/4=120
K:C
V:1
CDEF|G4|
V:2
C,4|G,4|
ABC
abc2midi "$work/notes.abc" -o "$out/abc2midi-two-voices.mid" >/dev/null
