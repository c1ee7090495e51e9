#!/usr/bin/env bash
# Renders the application icon's PNG sizes from data/desktop/icons/chunkwell.svg. The PNGs are committed,
# so only a change to the drawing needs this script (and rsvg-convert, from Debian's librsvg2-bin).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
icons="$root/data/desktop/icons"

if ! command -v rsvg-convert >/dev/null; then
    echo "make-icons: rsvg-convert is missing (apt-get install librsvg2-bin)" >&2
    exit 1
fi

for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --output "$icons/chunkwell-$size.png" "$icons/chunkwell.svg"
done
