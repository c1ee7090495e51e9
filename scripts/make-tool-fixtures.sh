#!/usr/bin/env bash
# Makes the small files in tests/data with independent tools (sox, ffmpeg, cwebp from Debian), so the
# decoder is checked against files it did not write. The files are committed; rerun only to renew them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/tests/data"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 0.05 s of 8 kHz mono 16-bit PCM: a 44-byte header and 800 data bytes.
sox -n -r 8000 -c 1 -b 16 "$out/sox-pcm16-mono-8k.wav" synth 0.05 sine 440

# Two 16x8 MJPEG frames at 5 fps with 0.1 s of 11025 Hz stereo PCM.
ffmpeg -v error -y -f lavfi -i testsrc=size=16x8:rate=5 -f lavfi -i sine=frequency=440:sample_rate=11025 \
    -t 0.4 -ac 2 -c:v mjpeg -c:a pcm_s16le "$out/ffmpeg-mjpeg-pcm.avi"

# A 20x10 picture with alpha: cwebp writes the extended format (VP8X, ALPH, VP8).
ffmpeg -v error -y -f lavfi -i "color=c=red@0.5:s=20x10,format=rgba" -frames:v 1 "$work/alpha.png"
cwebp -quiet -exact "$work/alpha.png" -o "$out/cwebp-alpha-20x10.webp"

# Big-endian IFF: 10 ms of 8 kHz stereo 16-bit AIFF, and 8-bit 8SVX.
sox -n -r 8000 -c 2 -b 16 "$out/sox-stereo-8k.aiff" synth 0.01 sine 440
sox -n -r 8000 -c 1 -b 8 "$out/sox-mono-8k.8svx" synth 0.01 sine 440

# A broadcast wave: bext with a description, an originator and a time reference of 12345 samples.
ffmpeg -v error -y -f lavfi -i sine=sample_rate=8000 -t 0.01 -write_bext 1 -metadata description=Chunkwell \
    -metadata originator=ffmpeg -metadata time_reference=12345 -fflags +bitexact "$out/ffmpeg-bext.wav"

# An animated WebP: two 8x6 frames of 120 ms, looping three times.
ffmpeg -v error -y -f lavfi -i "color=c=blue:s=8x6" -frames:v 1 "$work/f1.png"
ffmpeg -v error -y -f lavfi -i "color=c=red:s=8x6" -frames:v 1 "$work/f2.png"
img2webp -loop 3 -d 120 "$work/f1.png" "$work/f2.png" -o "$out/img2webp-anim-8x6.webp" >/dev/null
