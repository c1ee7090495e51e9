#!/usr/bin/env bash
# The reading of takes over 4 GiB, once chunkwell-edit --to-rf64 made them RF64, by the decoders too slow
# on them for the test suite: sox reads every frame of an RF64 before the last (half a minute per 5 GiB,
# even for --i). A short take of sox and of ffmpeg gives the header, laid over a sparse file of 5 and of
# 9 GiB with its sizes wrapped and known bytes in its last frames; each is converted by copy, then sox
# and ffmpeg decode its last frames, which must be those bytes. Python's wave reads no RF64: it is asked
# to, and its refusal is printed.
#
# usage: scripts/check-rf64-decoders.sh [BIN_DIR]   (BIN_DIR: build/release/bin)
set -euo pipefail

bin_dir=$(realpath "${1:-build/release/bin}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Lays the header of SHORT over a sparse OUT of GIB GiB of samples, its sizes wrapped, its last 8 frames
# the bytes 1, 2, 3...; prints the block align and the rate.
make_take() {
    python3 - "$@" <<'EOF'
import struct, sys
short, out, gib = sys.argv[1], sys.argv[2], int(sys.argv[3])
b = open(short, "rb").read()
at, align, rate = 12, 0, 0
while b[at:at + 4] != b"data":
    size = struct.unpack("<I", b[at + 4:at + 8])[0]
    if b[at:at + 4] == b"fmt ":
        rate = struct.unpack("<I", b[at + 12:at + 16])[0]
        align = struct.unpack("<H", b[at + 20:at + 22])[0]
    at += 8 + size + (size & 1)
data = gib * 2**30 // align * align
header = bytearray(b[:at + 8])
struct.pack_into("<I", header, 4, (len(header) - 8 + data) % 2**32)
struct.pack_into("<I", header, at + 4, data % 2**32)
last = bytes((i * 7 + 1) % 256 for i in range(8 * align))
with open(out, "wb") as f:
    f.write(header)
    f.truncate(len(header) + data)
    f.seek(len(header) + data - len(last))
    f.write(last)
print(align, rate, data // align)
EOF
}

sox -n -r 48000 -c 2 -b 16 "$work/sox.wav" synth 0.01 sine 440
ffmpeg -v error -f lavfi -i "sine=f=440:d=0.01:r=48000" -ac 2 -c:a pcm_s16le "$work/ffmpeg.wav"
failed=0
for writer in sox ffmpeg; do
    for gib in 5 9; do
        take="$work/$writer-$gib.wav"
        read -r align rate frames < <(make_take "$work/$writer.wav" "$take" "$gib")
        start=$(date +%s.%N)
        "$bin_dir/chunkwell-edit" --to-rf64 "$take" >/dev/null
        converted=$(date +%s.%N)
        python3 -c "import sys; sys.stdout.buffer.write(bytes((i * 7 + 1) % 256 for i in range(8 * $align)))" \
            >"$work/last.raw"
        sox "$take" -t raw "$work/sox.raw" trim "$((frames - 8))s"
        decoded=$(date +%s.%N)
        ffmpeg -v error -ss "$((frames / rate - 1))" -i "$take" -f s16le - | tail -c "$((8 * align))" >"$work/ffmpeg.raw"
        for decoder in sox ffmpeg; do
            if cmp -s "$work/last.raw" "$work/$decoder.raw"; then
                verdict="the last 8 frames byte-identical"
            else
                verdict="OTHER last frames"
                failed=1
            fi
            echo "$writer $gib GiB, by copy in $(echo "$converted - $start" | bc) s: $decoder reads $verdict"
        done
        echo "  (sox took $(echo "$decoded - $converted" | bc) s)"
        python3 -c "import sys, wave; wave.open(sys.argv[1])" "$take" 2>&1 | tail -1 | sed 's/^/  Python wave: /' || true
        rm -f "$take"
    done
done
exit "$failed"
