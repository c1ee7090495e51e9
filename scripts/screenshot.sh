#!/usr/bin/env bash
# Saves a picture of the main window on FILE, shown on a virtual X server: scripts/screenshot.sh FILE OUT.png
# The program comes from build/release (built if missing), or from the directory in CHUNKWELL_BIN.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -ne 2 ]; then
    echo "usage: scripts/screenshot.sh FILE OUT.png" >&2
    exit 2
fi
bin="${CHUNKWELL_BIN:-$root/build/release/bin}"
if [ ! -x "$bin/chunkwell" ]; then
    "$root/scripts/install-deps.sh"
    "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release
fi
file="$(realpath "$1")"
out="$(realpath -m "$2")"
rm -f "$out"

# Under the virtual server: start the window, wait until it is mapped and has painted, take it.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
xvfb-run --auto-servernum --server-args="-screen 0 1024x640x24" bash -c '
    "$1/chunkwell" "$2" &
    app=$!
    trap "kill $app 2>/dev/null || true" EXIT
    dump="$(mktemp --suffix=.xwd)"
    for _ in $(seq 100); do
        if xwd -silent -name "Kestrune Chunkwell 13.02.02" -out "$dump" 2>/dev/null; then
            sleep 1
            xwd -silent -name "Kestrune Chunkwell 13.02.02" -out "$dump"
            convert "xwd:$dump" "$3"
            rm -f "$dump"
            exit 0
        fi
        sleep 0.1
    done
    rm -f "$dump"
    echo "screenshot: the window did not appear" >&2
    exit 1
' screenshot "$bin" "$file" "$out"
echo "saved $out"
